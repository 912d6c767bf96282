// The program: the command line, the application object and the window.
#pragma once

namespace xv::xv2view {

// Runs xv2view with the process's arguments; returns the exit status
// (0, or 2 for a wrong command line).
int run_app(int argc, char** argv);

}  // namespace xv::xv2view
