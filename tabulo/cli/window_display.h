// Whether Tabulo's window can open, decided before the window toolkit
// starts: Qt aborts the program (SIGABRT, exit status 134) when it finds no
// display. Without one, Tabulo says that the window needs a display and how
// to export without a window, and exits with status 2.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "tabulo/cli/options.h"

namespace xv::tabulo {

inline constexpr int kExitNoDisplay = 2;

// What decides whether a display is there.
struct DisplaySettings {
  std::string qpa_platform;        // QT_QPA_PLATFORM
  std::string display;             // DISPLAY (X11)
  std::string wayland_display;     // WAYLAND_DISPLAY
  bool platform_argument = false;  // -platform NAME among the arguments
};

// The settings of this process: its environment and `args` (after the
// program name).
DisplaySettings display_settings(const std::vector<std::string>& args);

// Whether the window can open with `settings`: ok for a platform that
// needs no display (offscreen, vnc, ...) or one that Qt is left to try;
// otherwise a usage error that says why ("DISPLAY and WAYLAND_DISPLAY are
// not set"). X11 needs DISPLAY; without a platform named, Qt picks X11 or
// Wayland by the two variables.
Status display_status(const DisplaySettings& settings);

// "Tabulo: the window needs a display, and REASON; to export without one:
// Tabulo --db DATABASE --out FILE" and the usage hint, with the paths of
// `options` when it has them (quoted for the shell where needed).
std::string no_display_message(const Options& options, std::string_view reason);

}  // namespace xv::tabulo
