#include "common/standard_answers.h"

namespace xv {

int answer_usage_error(std::ostream& err, std::string_view program, std::string_view message,
                       int exit_status) {
  err << usage_error_text(program, message) << std::flush;
  return exit_status;
}

int answer_help_or_version(std::ostream& out, ArgumentAction action, std::string_view help,
                           std::string_view version) {
  out << (action == ArgumentAction::help ? help : version) << std::flush;
  return 0;
}

}  // namespace xv
