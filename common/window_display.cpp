/*
 * Reads the display variables and looks for -platform among the arguments, then turns those
 * settings into ok or a usage error that names what is missing.
 */
#include "common/window_display.h"

#include <cstdlib>
#include <string_view>

namespace xv {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, so unset and set-to-empty are treated alike.
  return value != nullptr ? value : "";
}

}  // namespace

DisplaySettings display_settings(const std::vector<std::string>& args) {
  DisplaySettings settings;
  settings.qpa_platform = environment("QT_QPA_PLATFORM");
  settings.display = environment("DISPLAY");
  settings.wayland_display = environment("WAYLAND_DISPLAY");
  for (const std::string& arg : args) {
    if (arg == "--") break;
    // Only the exact word counts, not "-platform=NAME".
    settings.platform_argument = settings.platform_argument || arg == "-platform";
  }
  return settings;
}

Status display_status(const DisplaySettings& settings) {
  if (settings.platform_argument) return {};
  const std::string_view platform = settings.qpa_platform;
  if (platform.starts_with("xcb")) {
    if (!settings.display.empty()) return {};
    return Status::usage("QT_QPA_PLATFORM is " + settings.qpa_platform + " but DISPLAY is not set");
  }
  // Any other named platform is left to Qt, whatever the display variables hold.
  if (!platform.empty()) return {};
  if (settings.display.empty() && settings.wayland_display.empty()) {
    return Status::usage("DISPLAY and WAYLAND_DISPLAY are not set");
  }
  return {};
}

}  // namespace xv
