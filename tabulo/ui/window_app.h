#pragma once
// The window mode of Tabulo: the application object and frmMain.

namespace xv::tabulo {

// Creates the application ("Tabulo", version 1.0, keypad icon), shows
// frmMain and runs until the window is closed; returns the exit status.
int run_window_app(int argc, char** argv);

}  // namespace xv::tabulo
