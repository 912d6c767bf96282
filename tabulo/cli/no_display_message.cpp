/*
 * Builds the message shown when the window cannot open. It suggests the export command, filled
 * with the window's parsed paths or with the placeholders DATABASE and FILE.
 */
#include "tabulo/cli/no_display_message.h"

#include <algorithm>
#include <cctype>

#include "common/options.h"

namespace xv::tabulo {
namespace {

// `path` as a shell word: as it is when that is safe, else in single quotes.
std::string shell_word(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("._/+-,:=@%~").find(c) != std::string_view::npos;
  });
  // A leading '-' or '~' is quoted even when every character is plain, so that "-odd.mdb" becomes
  // '-odd.mdb'.
  if (plain && path.front() != '-' && path.front() != '~') return path;
  std::string quoted = "'";
  // A quote inside the path closes the quoting, is escaped and reopens it: it's.xv1 becomes
  // 'it'\''s.xv1'.
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string no_display_message(const Options& options, std::string_view reason) {
  const bool paths = !options.database_path.empty();
  const std::string database = paths ? shell_word(options.database_path) : "DATABASE";
  // The output path is used only together with a database path, because a lone FILE cannot come
  // without DATABASE on the window's line.
  const std::string output =
      paths && !options.output_path.empty() ? shell_word(options.output_path) : "FILE";
  return usage_error_text("Tabulo", "the window needs a display, and " + std::string(reason) +
                                        "; to export without one: Tabulo --db " + database +
                                        " --out " + output);
}

}  // namespace xv::tabulo
