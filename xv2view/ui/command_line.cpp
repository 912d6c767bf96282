#include "xv2view/ui/command_line.h"

#include "common/xv_version.h"

namespace xv::xv2view {

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine c;
  bool options_end = false;
  for (const std::string& a : args) {
    if (!options_end && a == "--") {
      options_end = true;
    } else if (!options_end && (a == "--help" || a == "-h")) {
      c.action = CommandLine::Action::help;
      return c;
    } else if (!options_end && a == "--version") {
      c.action = CommandLine::Action::version;
      return c;
    } else if (!options_end && a.size() > 1 && a[0] == '-') {
      c.action = CommandLine::Action::usage_error;
      c.error = "unknown option " + a;
      return c;
    } else if (!c.file.empty()) {
      c.action = CommandLine::Action::usage_error;
      c.error = "one file at a time (" + c.file + ", " + a + ")";
      return c;
    } else {
      c.file = a;
    }
  }
  return c;
}

std::string help_text() {
  return "Usage: xv2view [FILE]\n"
         "Shows a dictionary the way the keypad phone does: the candidates for the keys\n"
         "typed, where a word stands, and the entries the phone cannot reach.\n"
         "\n"
         "FILE is a key index file (.xv2), or a packed (.xv1) or text (.xv0, .txt;\n"
         "UTF-8 or Windows-1250) dictionary, whose key index is then built in memory\n"
         "exactly as keyindex would write it; no file is written.\n"
         "\n"
         "Keys in the window: 2-9 or letters press keys, Backspace takes one back,\n"
         "Escape clears, Up/Down and * move through the candidates, Ctrl+F finds a word.\n"
         "\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n";
}

std::string version_text() { return std::string("xv2view ") + kVersionFull + "\n"; }

}  // namespace xv::xv2view
