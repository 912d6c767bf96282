// Tabulo: with --db/--out (or --help/--version) it runs on the command line;
// otherwise it opens its window.
#include <cstdio>
#include <new>

#include "tabulo/cli/command_line.h"
#include "tabulo/ui/window_app.h"

int main(int argc, char** argv) {
  try {
    if (const auto status = xv::tabulo::run_command_line(argc, argv)) return *status;
    return xv::tabulo::run_window_app(argc, argv);
  } catch (const std::bad_alloc&) {  // the export's temporary file is removed by now
    std::fputs("Tabulo: out of memory\n", stderr);
    return 1;
  }
}
