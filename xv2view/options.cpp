#include "xv2view/options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/xv_version.h"

namespace xv::xv2view {
namespace {

// Qt's options (QGuiApplication, QApplication and the X11 platform) that
// take a value, given as "-style NAME" or "-style=NAME".
constexpr std::array<std::string_view, 14> kToolkitOptionsWithValue = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-session",       "-display", "-geometry",
    "-style",       "-stylesheet",         "-name",          "-title"};
constexpr std::array<std::string_view, 5> kToolkitFlags = {"-reverse", "-widgetcount", "-nograb",
                                                           "-dograb", "-sync"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Levenshtein distance, for the did-you-mean hint of an unknown option.
std::size_t distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

Status unknown_option(std::string_view option) {
  std::string message = "unknown option '" + std::string(option) + "'";
  for (const std::string_view known : {"--help", "--version"}) {
    if (distance(option, known) <= 2) {
      message += "; did you mean '" + std::string(known) + "'?";
      break;
    }
  }
  return Status::error(message);
}

}  // namespace

Parsed parse_options(const std::vector<std::string>& args) {
  Parsed parsed;
  Options& o = parsed.options;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool option = !options_end && a.size() > 1 && a[0] == '-';
    const std::string_view name = std::string_view(a).substr(0, a.find('='));
    if (!options_end && a == "--") {
      options_end = true;
    } else if (option && (a == "--help" || a == "-h")) {
      o.help = true;
      return parsed;
    } else if (option && (a == "--version" || a == "-V")) {
      o.version = true;
      return parsed;
    } else if (option && listed(kToolkitFlags, a)) {
      o.toolkit_args.push_back(a);
    } else if (option && listed(kToolkitOptionsWithValue, name)) {
      o.toolkit_args.push_back(a);
      if (name.size() == a.size()) {
        if (i + 1 == args.size()) {
          parsed.status = Status::error("option '" + a + "' needs a value");
          return parsed;
        }
        o.toolkit_args.push_back(args[++i]);
      }
    } else if (option) {
      parsed.status = unknown_option(a);
      return parsed;
    } else if (!o.file.empty()) {
      parsed.status = Status::error("one file at a time (" + o.file + ", " + a + ")");
      return parsed;
    } else {
      o.file = a;
    }
  }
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

std::string version_text() { return std::string("xv2view ") + kVersionFull + "\n"; }

}  // namespace xv::xv2view
