#pragma once
// The window mode of Tabulo: the application object and the main window.

namespace xv::tabulo {

// Creates the application ("Tabulo", version 1.0, keypad icon), shows the
// main window with the paths given on the command line (cli/options.h) and
// runs until it is closed; returns the exit status. Without a display it
// never aborts: it says that the window needs one and how to export without
// it (window_display.h), and returns 2; so does a usage error that shows
// only once the toolkit has taken its own arguments out.
int run_window_app(int argc, char** argv);

}  // namespace xv::tabulo
