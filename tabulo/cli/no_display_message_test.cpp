/*
 * Checks the no-display message for window command lines. Each row is parsed with parse_options
 * first, so its paths arrive the same way as they do for the window.
 */
#include "tabulo/cli/no_display_message.h"

#include <gtest/gtest.h>

namespace xv::tabulo {
namespace {

TEST(NoDisplayMessage, TheMessageSaysHowToExportWithoutAWindow) {
  const std::string reason = "DISPLAY and WAYLAND_DISPLAY are not set";
  const std::string start =
      "Tabulo: the window needs a display, and " + reason + "; to export without one: Tabulo --db ";
  const std::string hint = "\nTry 'Tabulo --help'.\n";
  struct Case {
    std::vector<std::string> args;
    std::string command;
  } cases[] = {
      {{}, "DATABASE --out FILE"},
      {{"lexon.mdb", "out.xv1"}, "lexon.mdb --out out.xv1"},
      {{"lexon.mdb"}, "lexon.mdb --out FILE"},
      {{"my lexon.mdb", "it's.xv1"}, "'my lexon.mdb' --out 'it'\\''s.xv1'"},
      {{"--", "-odd.mdb", "out.xv1"}, "'-odd.mdb' --out out.xv1"},
      // The toolkit's options and their values are not paths.
      {{"-platform", "xcb", "lexon.mdb"}, "lexon.mdb --out FILE"},
  };
  for (const Case& c : cases) {
    // Each row must give the window action, since only window lines reach this message; with
    // "-platform xcb", only lexon.mdb counts as a path.
    const Options options = parse_options(c.args).options;
    ASSERT_EQ(options.action, Options::Action::window);
    EXPECT_EQ(no_display_message(options, reason), start + c.command + hint);
  }
}

}  // namespace
}  // namespace xv::tabulo
