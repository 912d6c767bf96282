// Tabulo: with --db/--out (or --help/--version) it runs on the command line;
// otherwise it opens its window.
#include "command_line.h"
#include "window_app.h"

int main(int argc, char** argv) {
  if (const auto status = xv::tabulo::run_command_line(argc, argv)) return *status;
  return xv::tabulo::run_window_app(argc, argv);
}
