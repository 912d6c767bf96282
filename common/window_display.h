// Whether a window can open, decided before the window toolkit starts: Qt
// aborts the program (SIGABRT, exit status 134) when it finds no display,
// so a program with a window checks first and says in words what is
// missing.
#pragma once

#include <string>
#include <vector>

#include "common/status.h"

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

// Whether a window can open with `settings`: ok for a platform that needs
// no display (offscreen, vnc, ...) or one that Qt is left to try;
// otherwise a usage error that says why ("DISPLAY and WAYLAND_DISPLAY are
// not set"). X11 needs DISPLAY; without a platform named, Qt picks X11 or
// Wayland by the two variables.
Status display_status(const DisplaySettings& settings);

}  // namespace xv
