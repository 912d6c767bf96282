#include "xv2view/ui/app.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

#include "common/xv_version.h"
#include "xv2view/ui/command_line.h"
#include "xv2view/ui/main_window.h"

namespace xv::xv2view {

int run_app(int argc, char** argv) {
  // Qt takes its own options out of argv; what is left is ours. --help and
  // --version come first, without a display.
  std::vector<std::string> early(argv + 1, argv + argc);
  CommandLine early_command = parse_command_line(early);
  if (early_command.action == CommandLine::Action::help) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (early_command.action == CommandLine::Action::version) {
    std::fputs(version_text().c_str(), stdout);
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("xvtools"));
  QApplication::setApplicationName(QStringLiteral("xv2view"));
  QApplication::setApplicationVersion(QString::fromLatin1(kVersionFull));
  QGuiApplication::setDesktopFileName(QStringLiteral("xv2view"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/xv2view.png")));

  std::vector<std::string> args;
  for (const QString& a : QApplication::arguments().mid(1)) args.push_back(a.toStdString());
  const CommandLine command = parse_command_line(args);
  if (command.action == CommandLine::Action::usage_error) {
    std::fprintf(stderr, "xv2view: %s\nTry 'xv2view --help'.\n", command.error.c_str());
    return 2;
  }
  MainWindow window;
  window.show();
  if (!command.file.empty()) window.openFile(QString::fromStdString(command.file));
  return QApplication::exec();
}

}  // namespace xv::xv2view
