// Tabulo: the window, or with --db/--out (--help, --version) the command line.
#include <iostream>

#include "common/options.h"
#include "tabulo/cli/run.h"
#include "tabulo/ui/window_app.h"

int main(int argc, char** argv) {
  const auto parsed = xv::tabulo::parse_options(xv::arguments_after_program(argc, argv));
  const bool window = parsed.options.action == xv::tabulo::Options::Action::window;
  if (parsed.status && window) return xv::tabulo::run_window_app(parsed.options, argc, argv);
  return xv::tabulo::run(parsed, std::cout, std::cerr);
}
