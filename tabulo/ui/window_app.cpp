#include "tabulo/ui/window_app.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "common/options.h"
#include "common/window_display.h"
#include "tabulo/cli/no_display_message.h"
#include "tabulo/cli/options.h"
#include "tabulo/ui/app_identity.h"
#include "tabulo/ui/main_window.h"

namespace xv::tabulo {
namespace {

// What to say when the toolkit cannot start after all (a display that is
// set but cannot be reached), and the handler that was there before.
std::string no_display_text;
QtMessageHandler previous_handler = nullptr;

// Installed while the toolkit starts: its fatal message (no platform could
// be initialized) ends the program with Tabulo's words and status 2 instead
// of an abort; every other message passes on as before.
void handle_start_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fputs(no_display_text.c_str(), stderr);
    std::_Exit(kExitNoDisplay);
  }
  if (previous_handler != nullptr) previous_handler(type, context, text);
}

int run_window(const Options& options, int argc, char** argv) {
  const std::vector<std::string> typed = arguments_after_program(argc, argv);
  if (const Status display = display_status(display_settings(typed)); !display) {
    std::fputs(no_display_message(options, display.message()).c_str(), stderr);
    return kExitNoDisplay;
  }
  no_display_text = no_display_message(options, "it could not be reached");
  previous_handler = qInstallMessageHandler(handle_start_message);
  QApplication app(argc, argv);  // takes the toolkit's options out of argv
  qInstallMessageHandler(previous_handler);

  QApplication::setApplicationName(application_name());
  QApplication::setApplicationVersion(version_text());
  QGuiApplication::setDesktopFileName(QStringLiteral("tabulo"));
  QApplication::setWindowIcon(application_icon());

  MainWindow window;
  window.fill_paths(QFile::decodeName(options.database_path.c_str()),
                    QFile::decodeName(options.output_path.c_str()));
  window.setWindowIcon(application_icon());
  window.show();
  return QApplication::exec();
}

}  // namespace

int run_window_app(const Options& options, int argc, char** argv) {
  try {
    return run_window(options, argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("Tabulo: out of memory\n", stderr);
    return 1;
  }
}

}  // namespace xv::tabulo
