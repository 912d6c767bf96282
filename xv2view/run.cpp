#include "xv2view/run.h"

#include <QApplication>
#include <QIcon>

#include <vector>

#include "common/window_display.h"
#include "common/xv_version.h"
#include "xv2view/ui/app_icon.h"
#include "xv2view/ui/main_window.h"

namespace xv::xv2view {

int run(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.help) {
    out << help_text();
    return 0;
  }
  if (options.version) {
    out << version_text();
    return 0;
  }
  if (const Status display = display_status(display_settings(options.toolkit_args)); !display) {
    err << "xv2view: the viewer needs a display (" << display.message()
        << "); without one, use xv2tool: xv2tool info FILE.xv2, xv2tool lookup FILE.xv2 KEYS\n";
    return kExitNoDisplay;
  }

  // QApplication keeps argc and argv for its lifetime.
  std::vector<std::string> arguments{"xv2view"};
  arguments.insert(arguments.end(), options.toolkit_args.begin(), options.toolkit_args.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(arguments.size());

  QApplication app(argc, argv.data());
  QApplication::setOrganizationName(QStringLiteral("xvtools"));
  QApplication::setApplicationName(QStringLiteral("xv2view"));
  QApplication::setApplicationVersion(QString::fromLatin1(kVersionFull));
  QGuiApplication::setDesktopFileName(QStringLiteral("xv2view"));
  QApplication::setWindowIcon(application_icon());
  MainWindow window;
  window.show();
  if (!options.file.empty()) window.openFile(QString::fromStdString(options.file));
  return QApplication::exec();
}

}  // namespace xv::xv2view
