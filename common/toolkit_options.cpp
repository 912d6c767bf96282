/*
 * Looks an argument up among the toolkit's options and reports whether the argument after it is
 * its value.
 */
#include "common/toolkit_options.h"

namespace xv {
namespace {

constexpr ToolkitOption kToolkitOptions[] = {
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-geometry", true},
    {"-qwindowtitle", true},
    {"-title", true},
    {"-qwindowicon", true},
    {"-icon", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-session", true},
    {"-display", true},
    {"-name", true},
    {"-visual", true},
    {"-ncols", true},
    {"-cmap", true},
    {"-reverse", false},
    {"-widgetcount", false},
    {"-nograb", false},
    {"-dograb", false},
    {"-sync", false},
};

}  // namespace

const ToolkitOption* toolkit_option(std::string_view arg) {
  // One shared answer for the forms that carry their value after '='. Its value flag is false, so
  // the caller takes no next argument.
  static constexpr ToolkitOption kAttached{"", false};
  if (arg.starts_with("-style=") || arg.starts_with("-stylesheet=") ||
      arg.starts_with("-qmljsdebugger=")) {
    return &kAttached;
  }
  for (const ToolkitOption& option : kToolkitOptions) {
    // Only an exact match counts, so "-platform=xcb" or "-stylex" gives nullptr.
    if (option.name == arg) return &option;
  }
  return nullptr;
}

}  // namespace xv
