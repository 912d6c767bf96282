// Makes the pictures of xv2view in docs/ (scripts/screenshot-xv2view runs
// it on a virtual X display): the window opens FILE, finds "pał" as a user
// would with the search box, and its two tabs are saved as PNG files.
//   xv2view_screenshots FILE PHONE.png STATISTICS.png
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

#include "xv2view/ui/main_window.h"
#include "xv2view/ui/search_panel.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: xv2view_screenshots FILE PHONE.png STATISTICS.png\n");
    return 2;
  }
  const QString phone_png = QString::fromLocal8Bit(argv[2]);
  const QString statistics_png = QString::fromLocal8Bit(argv[3]);
  xv::xv2view::MainWindow window;
  window.resize(900, 760);
  window.show();
  int status = 1;
  QObject::connect(&window, &xv::xv2view::MainWindow::openFailed, [](const QString& message) {
    std::fprintf(stderr, "xv2view_screenshots: %s\n", qPrintable(message));
    QApplication::exit(1);
  });
  QObject::connect(&window, &xv::xv2view::MainWindow::checksShown, [&] {
    QLineEdit* box = window.searchPanel()->box();
    box->setText(QStringLiteral("pał"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(box, &enter);
    window.tabs()->setCurrentIndex(0);
    QTimer::singleShot(300, [&] {  // the paint settles
      const bool phone = window.grab().save(phone_png);
      window.tabs()->setCurrentIndex(1);
      QTimer::singleShot(300, [&, phone] {
        status = phone && window.grab().save(statistics_png) ? 0 : 1;
        QApplication::exit(status);
      });
    });
  });
  window.openFile(QString::fromLocal8Bit(argv[1]));
  QApplication::exec();
  return status;
}
