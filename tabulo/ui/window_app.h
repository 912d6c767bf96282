#pragma once
// The window mode of Tabulo: the application object and the main window.

#include "tabulo/cli/options.h"

namespace xv::tabulo {

// Creates the application ("Tabulo", version 1.0, keypad icon), shows the
// main window with the paths of `options` (the command line, parsed; its
// action is window) and runs until it is closed; returns the exit status.
// `argc` and `argv` go to the toolkit, which reads its own options from
// them. Without a display it never aborts: it says that the window needs one
// and how to export without it (window_display.h), and returns 2.
int run_window_app(const Options& options, int argc, char** argv);

}  // namespace xv::tabulo
