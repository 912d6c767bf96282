#include "xv2view/options.h"

#include <string_view>

#include "common/options.h"
#include "common/toolkit_options.h"

namespace xv::xv2view {

Parsed parse_options(const std::vector<std::string>& args) {
  Parsed parsed;
  Options& o = parsed.options;
  // Qt's options are set apart; the rest is read by the common parser.
  std::vector<std::string> ours;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    options_end = options_end || a == "--";
    const ToolkitOption* toolkit = options_end ? nullptr : toolkit_option(a);
    if (toolkit == nullptr) {
      ours.push_back(a);
      continue;
    }
    o.toolkit_args.push_back(a);
    if (toolkit->value) {
      if (i + 1 == args.size()) {
        parsed.status = Status::usage("option '" + a + "' needs a value");
        return parsed;
      }
      o.toolkit_args.push_back(args[++i]);
    }
  }
  const ParsedArguments read = parse_arguments(ours, {});
  o.help = read.action == ArgumentAction::help;
  o.version = read.action == ArgumentAction::version;
  if (o.help || o.version) return parsed;
  if (!read.status) {
    parsed.status = read.status;
    return parsed;
  }
  if (read.positionals.size() > 1) {
    parsed.status = Status::usage("one file at a time ('" + read.positionals[0] + "', '" +
                                  read.positionals[1] + "')");
    return parsed;
  }
  if (!read.positionals.empty()) o.file = read.positionals.front();
  return parsed;
}

std::string help_text() {
  return "Usage: xv2view [FILE]\n"
         "Shows a dictionary the way the keypad phone does: the candidates for the keys\n"
         "typed, where a word stands, and the entries the phone cannot reach; saves the\n"
         "key index file (.xv2) for the phone.\n"
         "\n"
         "FILE is a key index file (.xv2), a packed (.xv1) or text (.xv0, .txt; UTF-8\n"
         "or Windows-1250) dictionary or an Access database (.mdb, .accdb), whose key\n"
         "index is then built in memory exactly as keyindex would write it.\n"
         "\n"
         "Keys in the window: 2-9 or letters press keys, Backspace takes one back,\n"
         "Escape clears, Up/Down and * move through the candidates, Ctrl+F finds a word,\n"
         "F5 reloads the file, Ctrl+Shift+S saves it for the phone.\n"
         "\n"
         "The window needs a display; without one, xv2tool shows a key index file\n"
         "(xv2tool info, lookup, verify).\n"
         "\n"
         "  -h, --help     show this text and exit\n"
         "  -V, --version  show the version and exit\n"
         "Qt's own options (-platform NAME, -style NAME, ...) are passed to Qt.\n";
}

std::string version_text() { return version_line("xv2view"); }

}  // namespace xv::xv2view
