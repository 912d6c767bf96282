/*
 * Checks display_status against a table of settings; each row gives the exact usage message
 * expected, or an empty one for a window that can open.
 */
#include "common/window_display.h"

#include <gtest/gtest.h>

namespace xv {
namespace {

TEST(WindowDisplay, MissingWhenNothingCouldShowTheWindow) {
  struct Case {
    DisplaySettings settings;
    std::string missing;  // why not, or "" when the window can open
  } cases[] = {
      {{"", "", "", false}, "DISPLAY and WAYLAND_DISPLAY are not set"},
      {{"", ":0", "", false}, ""},
      {{"", "", "wayland-0", false}, ""},
      {{"xcb", "", "wayland-0", false}, "QT_QPA_PLATFORM is xcb but DISPLAY is not set"},
      {{"xcb", ":0", "", false}, ""},
      {{"offscreen", "", "", false}, ""},
      {{"vnc:size=800x600", "", "", false}, ""},
      {{"", "", "", true}, ""},  // -platform NAME: left to Qt
  };
  for (const Case& c : cases) {
    const Status status = display_status(c.settings);
    EXPECT_EQ(status.is(StatusKind::usage), !c.missing.empty());
    // The three variables are printed so a failing row can be told apart; rows that differ only in
    // platform_argument print alike.
    EXPECT_EQ(status.message(), c.missing)
        << "[" << c.settings.qpa_platform << "][" << c.settings.display << "]["
        << c.settings.wayland_display << "]";
  }
}

}  // namespace
}  // namespace xv
