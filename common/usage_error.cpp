/*
 * Builds "program: message" and a second line "Try 'program command --help'.", leaving out the
 * command and its space when command is empty.
 */
#include "common/usage_error.h"

namespace xv {

std::string usage_error_text(std::string_view program, std::string_view message,
                             std::string_view command) {
  std::string text;
  text.append(program).append(": ").append(message).append("\nTry '").append(program);
  if (!command.empty()) text.append(" ").append(command);
  text.append(" --help'.\n");
  return text;
}

}  // namespace xv
