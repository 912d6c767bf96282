#pragma once
// The window mode of Tabulo: the application object and the main window.

namespace xv::tabulo {

// Creates the application ("Tabulo", version 1.0, keypad icon), shows the
// main window and runs until it is closed; returns the exit status.
int run_window_app(int argc, char** argv);

}  // namespace xv::tabulo
