#include "window_app.h"

#include <QApplication>

#include "app_identity.h"
#include "main_window.h"

namespace xv::tabulo {

int run_window_app(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(application_name());
  QApplication::setApplicationVersion(version_text());
  QGuiApplication::setDesktopFileName(QStringLiteral("tabulo"));
  QApplication::setWindowIcon(application_icon());

  MainWindow window;
  window.setWindowIcon(application_icon());
  window.show();
  return QApplication::exec();
}

}  // namespace xv::tabulo
