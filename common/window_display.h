// Whether a window can open, decided before the window toolkit starts: Qt
// aborts the program (SIGABRT, exit status 134) when it finds no display,
// so a program with a window checks first and says in words what is
// missing.
#pragma once

#include <string>
#include <vector>

namespace xv {

// What decides whether a display is there.
struct DisplaySettings {
  std::string qpa_platform;        // QT_QPA_PLATFORM
  std::string display;             // DISPLAY (X11)
  std::string wayland_display;     // WAYLAND_DISPLAY
  bool platform_argument = false;  // -platform NAME among the arguments
};

// The settings of this process: its environment and `args` (after the
// program name; "--" ends the search for -platform).
DisplaySettings display_settings(const std::vector<std::string>& args);

// Why a window cannot open with `settings` ("DISPLAY and WAYLAND_DISPLAY are
// not set"), or an empty string when it may: a platform that needs no
// display (offscreen, vnc, ...), or one that Qt is left to try. X11 needs
// DISPLAY; without a platform named, Qt picks X11 or Wayland by the two
// variables.
std::string missing_display(const DisplaySettings& settings);

}  // namespace xv
