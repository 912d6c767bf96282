/*
 * Turns linepack's arguments into Options plus a Status. The option table binds the flags straight
 * to fields of the result, common parsing decides help, version or a usage error, and then the
 * positionals fill input and output. output_beside derives the default output, and help_text and
 * version_text give the words run prints.
 */
#include "linepack/options.h"

#include <string_view>
#include <vector>

#include "common/base_name.h"

namespace xv::linepack {

Parsed parse_options(std::span<const std::string> args) {
  Parsed parsed;
  Options& options = parsed.options;
  // The table holds pointers into `parsed.options`, so parse_arguments sets the flags in the
  // object that is returned; flag_off makes --no-sync clear `sync`.
  const OptionSpec table[] = {
      OptionSpec::flag("--from-utf8", &options.from_utf8),
      OptionSpec::flag_off("--no-sync", &options.sync),
  };
  ParsedArguments arguments = parse_arguments(args, table);
  // Copied before the check because help and version also return early, and they must still carry
  // their action, with the paths left at their defaults.
  options.action = arguments.action;
  if (!arguments.runs()) {
    parsed.status = std::move(arguments.status);
    return parsed;
  }
  const std::vector<std::string>& paths = arguments.positionals;
  // Only two positionals have a use; the message quotes the third, so "a b c" gives too many
  // arguments: 'c'.
  if (paths.size() > 2) {
    parsed.status = Status::usage("too many arguments: '" + paths[2] + "'");
    return parsed;
  }
  for (const std::string& path : paths) {
    if (path.empty()) {
      parsed.status = Status::usage("empty file name");
      return parsed;
    }
  }
  // With no paths both defaults stay (moj.xv0, moj.xv1); a single path gets a derived output, and
  // a second path overrides it.
  if (paths.size() >= 1) options.input = paths[0];
  if (paths.size() == 1) options.output = output_beside(paths[0]);
  if (paths.size() >= 2) options.output = paths[1];
  return parsed;
}

// base_name cuts at the first '.' of the file name and keeps the folder, so "my.dicts/a.b.txt"
// gives "my.dicts/a.xv1" and "noext" gives "noext.xv1".
std::string output_beside(std::string_view input) { return std::string(base_name(input)) + ".xv1"; }

// The first literal is wrapped in std::string so that + with the const char* defaults joins text
// instead of adding pointers.
std::string help_text() {
  return std::string(
             "Usage: linepack [--from-utf8] [--no-sync] [INPUT [OUTPUT]]\n"
             "Packs a text dictionary into a packed dictionary for keyindex.\n"
             "\n"
             "INPUT holds two lines per entry: the title (headword) line, then the\n"
             "text line. Lines end with LF or CR LF; a byte 0x1A ends the input (when\n"
             "bytes follow it, a warning names its line and what was ignored).\n"
             "Without paths, reads \"") +
         kDefaultInput + "\" and writes \"" + kDefaultOutput +
         "\" in the working directory.\n"
         "With INPUT alone, writes beside it: INPUT cut at the first '.' of its file\n"
         "name (as keyindex cuts base names) + \".xv1\", so words/de-pl.txt gives\n"
         "words/de-pl.xv1.\n"
         "The output is replaced only when it is complete.\n"
         "\n"
         "  --from-utf8    the input is UTF-8: convert it to Windows-1250, one byte\n"
         "                 per character, '?' for a character outside the code page\n"
         "                 (counted on stderr); malformed UTF-8 stops with its line\n"
         "  --no-sync      do not wait for the disk before replacing OUTPUT (faster;\n"
         "                 after a crash or power loss right after the run, OUTPUT\n"
         "                 may be empty or incomplete)\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "  --             end of the options: INPUT or OUTPUT may start with '-'\n"
         "\n"
         "Without --from-utf8 every byte is copied unchanged (Windows-1250 input).\n"
         "Warnings on stderr name the lines that keyindex cannot take whole: a\n"
         "title over 255 bytes, a text over 65535 bytes, a NUL byte; and a last\n"
         "title without a text line, which gets an empty text.\n"
         "\n"
         "Exit status: 0 when the output was written, 1 otherwise (a wrong command\n"
         "line included).\n";
}

std::string version_text() { return version_line("linepack"); }

}  // namespace xv::linepack
