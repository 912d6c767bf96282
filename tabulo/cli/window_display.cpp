/*
 * Reads the display-related environment variables and arguments, decides whether a window could
 * open, and words the refusal together with the equivalent export command. display_settings()
 * gathers the inputs, display_status() judges them, and no_display_message() turns the reason that
 * display_status() gives into the usage text.
 */
#include "tabulo/cli/window_display.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/usage_error.h"

namespace xv::tabulo {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one are treated alike.
  return value != nullptr ? value : "";
}

// `path` as a shell word: as it is when that is safe, else in single quotes.
std::string shell_word(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("._/+-,:=@%~").find(c) != std::string_view::npos;
  });
  // A leading '-' could be read as an option and a leading '~' expanded by the shell, so such
  // words are quoted even when every character is plain.
  if (plain && path.front() != '-' && path.front() != '~') return path;
  std::string quoted = "'";
  // Each single quote becomes '\'' (close the quotes, an escaped quote, reopen), so it's becomes
  // 'it'\''s'.
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

DisplaySettings display_settings(const std::vector<std::string>& args) {
  DisplaySettings settings;
  settings.qpa_platform = environment("QT_QPA_PLATFORM");
  settings.display = environment("DISPLAY");
  settings.wayland_display = environment("WAYLAND_DISPLAY");
  for (const std::string& arg : args) {
    // Arguments after -- are not options, so a -platform there does not count.
    if (arg == "--") break;
    settings.platform_argument = settings.platform_argument || arg == "-platform";
  }
  return settings;
}

Status display_status(const DisplaySettings& settings) {
  if (settings.platform_argument) return {};
  const std::string_view platform = settings.qpa_platform;
  // Any platform name beginning with xcb needs DISPLAY; WAYLAND_DISPLAY alone does not satisfy it.
  if (platform.starts_with("xcb")) {
    if (!settings.display.empty()) return {};
    return Status::usage("QT_QPA_PLATFORM is " + settings.qpa_platform + " but DISPLAY is not set");
  }
  if (!platform.empty()) return {};
  if (settings.display.empty() && settings.wayland_display.empty()) {
    return Status::usage("DISPLAY and WAYLAND_DISPLAY are not set");
  }
  return {};
}

std::string no_display_message(const Options& options, std::string_view reason) {
  const bool paths = !options.database_path.empty();
  // Without a database path, both paths become placeholders, even when an output path was given.
  const std::string database = paths ? shell_word(options.database_path) : "DATABASE";
  const std::string output =
      paths && !options.output_path.empty() ? shell_word(options.output_path) : "FILE";
  return usage_error_text("Tabulo", "the window needs a display, and " + std::string(reason) +
                                        "; to export without one: Tabulo --db " + database +
                                        " --out " + output);
}

}  // namespace xv::tabulo
