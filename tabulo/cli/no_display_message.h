// What Tabulo says when its window cannot open (common/window_display.h
// decides): that the window needs a display and how to export without a
// window; it then exits with status 2.
#pragma once

#include <string>
#include <string_view>

#include "tabulo/cli/options.h"

namespace xv::tabulo {

inline constexpr int kExitNoDisplay = 2;

// "Tabulo: the window needs a display, and REASON; to export without one:
// Tabulo --db DATABASE --out FILE" and the usage hint, with the paths of
// `options` when it has them (quoted for the shell where needed).
std::string no_display_message(const Options& options, std::string_view reason);

}  // namespace xv::tabulo
