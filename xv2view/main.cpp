// xv2view: a dictionary seen the way the keypad phone shows it.
#include <iostream>

#include "common/options.h"
#include "xv2view/run.h"

int main(int argc, char** argv) {
  const xv::xv2view::Parsed parsed = xv::xv2view::parse_options({argv + 1, argv + argc});
  if (!parsed.status) {
    std::cerr << xv::usage_error_text("xv2view", parsed.status.message());
    return xv::xv2view::kExitUsage;
  }
  return xv::xv2view::run(parsed.options, std::cout, std::cerr);
}
