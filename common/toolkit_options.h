// The window toolkit's own single-dash options (Qt's: QGuiApplication's,
// QApplication's and its X11 platform's), which Qt takes out of the
// arguments when a window program starts. The window programs set them
// apart before they read their own arguments; no Qt is needed for that.
#pragma once

#include <string_view>

namespace xv {

struct ToolkitOption {
  std::string_view name;
  bool value;  // the next argument is its value
};

// The toolkit option `arg` names, or nullptr. "-style=fusion",
// "-stylesheet=…" and "-qmljsdebugger=…" carry their value.
const ToolkitOption* toolkit_option(std::string_view arg);

}  // namespace xv
