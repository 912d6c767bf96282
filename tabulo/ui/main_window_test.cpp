#include "tabulo/ui/main_window.h"

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>

#include <unistd.h>

#include "sources/dictionary_export.h"
#include "tabulo/ui/export_job.h"
#include "tabulo/ui/form_layout.h"

using xv::tabulo::MainWindow;
namespace form = xv::tabulo::form;

// What a message box showed before the test closed it. (Outside the
// anonymous namespace: the test class's lambdas capture it, and in a unity
// build GCC warns about a type with external linkage, the test class, that
// uses one with internal linkage.)
struct SeenBox {
  bool shown = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons{};
  bool modal = false;
  bool wait_cursor = false;
};

namespace {

// Clicks the button, which opens a modal message box (the export's, once
// the export has run on its thread); a timer notes what the box shows and
// presses OK, and this returns when that is done.
SeenBox click_and_close_box(QAbstractButton* button) {
  SeenBox seen;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    timer.stop();
    seen = {true,
            box->windowTitle(),
            box->text(),
            box->icon(),
            box->standardButtons(),
            box->isModal(),
            QGuiApplication::overrideCursor() != nullptr};
    box->button(QMessageBox::Ok)->click();
  });
  timer.start();
  QTest::mouseClick(button, Qt::LeftButton);
  // (On a timeout seen.shown stays false, which the callers check.)
  static_cast<void>(QTest::qWaitFor([&] { return seen.shown; }, 60000));
  return seen;
}

QByteArray read_file(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fresh folder under the system's temporary folder, named for this process.
std::unique_ptr<QTemporaryDir> temporary_folder() {
  return std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tabulo_ui_test.") +
                                         QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
}

void write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<MainWindow> window;

  template <typename Widget>
  Widget* control(const char* name) {
    auto* widget = window->findChild<Widget*>(QLatin1String(name));
    if (widget == nullptr) qFatal("no control %s", name);
    return widget;
  }

 private slots:
  void init() {
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }

  void cleanup() { window.reset(); }

  void caption_size_and_defaults() {
    QCOMPARE(window->objectName(), QString::fromLatin1(form::kWindow.name));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tabulo ver. 1.0"));
    QCOMPARE(window->size(), QSize(351, 184));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(control<QLabel>("lblDBPath")->text(), QStringLiteral("Baza żródłowa"));
    QCOMPARE(control<QLineEdit>("txtDBPath")->text(), QDir::homePath() + "/lexon.mdb");
    QCOMPARE(control<QLabel>("lblXV1Path")->text(), QStringLiteral("Plik wynikowy"));
    QCOMPARE(control<QLineEdit>("txtXV1Path")->text(), QDir::homePath() + "/moj.xv1");
    QCOMPARE(control<QPushButton>("cmdLexon_xv1")->text(), QStringLiteral("Generuj XV1"));
    QCOMPARE(control<QPushButton>("cmdhelp")->text(), QStringLiteral("?"));
  }

  // Tabulo DATABASE [FILE]: the paths given replace the defaults; an empty
  // one keeps its box's default.
  void paths_from_the_command_line_fill_the_boxes() {
    window->fill_paths(QStringLiteral("słownik.mdb"), QString());
    QCOMPARE(control<QLineEdit>("txtDBPath")->text(), QStringLiteral("słownik.mdb"));
    QCOMPARE(control<QLineEdit>("txtXV1Path")->text(), QDir::homePath() + "/moj.xv1");
    window->fill_paths(QString(), QStringLiteral("out/moj.xv1"));
    QCOMPARE(control<QLineEdit>("txtDBPath")->text(), QStringLiteral("słownik.mdb"));
    QCOMPARE(control<QLineEdit>("txtXV1Path")->text(), QStringLiteral("out/moj.xv1"));
  }

  void controls_stand_where_the_form_puts_them() {
    for (const form::Place& place : form::kControls) {
      auto* widget = control<QWidget>(place.name);
      QVERIFY2(widget->isVisible(), place.name);
      QCOMPARE(widget->parentWidget()->objectName(), QString::fromLatin1(place.container));
      QCOMPARE(widget->geometry(), place.pixels());
    }
  }

  // Every control lies inside what holds it, and none covers another but
  // the help button, which is drawn above the frame's top-right corner. (A
  // label's box reaches one pixel into its text box, as on the form; what
  // counts for a label is where its text stands.)
  void nothing_overlaps_but_the_help_button_over_the_frame() {
    const auto occupied = [](QWidget* widget) {
      auto* label = qobject_cast<QLabel*>(widget);
      if (label == nullptr) return widget->geometry();
      const QSize text(label->fontMetrics().horizontalAdvance(label->text()),
                       label->fontMetrics().height());
      return QStyle::alignedRect(label->layoutDirection(), label->alignment(), text,
                                 label->contentsRect())
          .translated(label->pos());
    };
    for (const form::Place& place : form::kControls) {
      auto* widget = control<QWidget>(place.name);
      QVERIFY2(widget->parentWidget()->rect().contains(widget->geometry()), place.name);
      for (const form::Place& other : form::kControls) {
        if (&other == &place || QByteArray(other.container) != place.container) continue;
        const QByteArray pair = QByteArray(place.name) + "/" + other.name;
        if (pair == "cmdhelp/fraMain" || pair == "fraMain/cmdhelp") continue;
        QVERIFY2(!occupied(widget).intersects(occupied(control<QWidget>(other.name))),
                 pair.constData());
      }
    }
    auto* frame = control<QFrame>("fraMain");
    QCOMPARE(frame->frameShape(), QFrame::Box);
    QVERIFY(frame->frameWidth() > 0);
    const QRect help = control<QPushButton>("cmdhelp")->geometry();
    QVERIFY(help.intersects(frame->geometry()));
    QCOMPARE(window->childAt(help.center()), control<QPushButton>("cmdhelp"));
    QCOMPARE(window->childAt(help.left() - 3, help.center().y()), frame);
  }

  // The controls keep their pixel sizes whatever the font; their texts must
  // still fit inside them.
  void texts_fit_their_controls() {
    for (const char* name : {"lblDBPath", "lblXV1Path"}) {
      auto* label = control<QLabel>(name);
      QVERIFY2(
          label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
          name);
      QVERIFY2(label->fontMetrics().height() <= label->contentsRect().height(), name);
    }
    for (const char* name : {"cmdLexon_xv1", "cmdhelp"}) {
      auto* button = control<QPushButton>(name);
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QRect contents =
          button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= contents.width(), name);
    }
    for (const char* name : {"txtDBPath", "txtXV1Path"}) {
      auto* edit = control<QLineEdit>(name);
      QVERIFY2(edit->fontMetrics().height() + 4 <= edit->height(), name);
    }
  }

  void focus_starts_on_export_and_tab_goes_round() {
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(form::kFocusOrder[0].name));
    for (std::size_t i = 1; i <= form::kFocusOrder.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(),
               QString::fromLatin1(form::kFocusOrder[i % form::kFocusOrder.size()].name));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(),
             QString::fromLatin1(form::kFocusOrder.back().name));
  }

  void help_box_shows_the_lines_in_order() {
    const SeenBox box = click_and_close_box(control<QPushButton>("cmdhelp"));
    QVERIFY(box.shown);
    QCOMPARE(box.title, QStringLiteral("Mała pomoc, ale zawsze pomoc ;-)"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.modal);

    const QStringList expected = {
        "Podaj odpowiednie scieżki dostępu do:",
        "a) pliku z bazą w formacie MS Access 2000",
        "b) wynikowego pliku XV1",
        "",
        "Pamiętaj o odpowiednim formacie bazy - musi w niej istnieć ",
        "tabela o nazwie Dictionary, zawierająca następujące kolumny:",
        "- TitleLexon",
        "- TextLexon",
        "- Title",
        "",
        "UWAGA! Pobierane dane sa sortowane wg pola Title",
        "(aby prawidłowo przesortować hasła ze znakami",
        "usuniętymi/zamienionymi w polu TitleLexon)",
        "",
    };
    const QStringList lines = box.text.split('\n');
    QCOMPARE(lines.mid(0, expected.size()), expected);
    const QStringList sign_off = lines.mid(expected.size());
    QVERIFY(sign_off.size() >= 2);
    QCOMPARE(sign_off.first(), QStringLiteral("Tabulo 1.0"));
    QVERIFY(sign_off.join(' ').contains("keyindex"));
    QVERIFY(!sign_off.last().isEmpty());
    QVERIFY(!box.text.contains('\r'));
  }

  void export_writes_the_file_and_reports_success() {
    const QString database = QStringLiteral(XV_SOURCE_DIR "/tabulo/testdata/dictionary.mdb");
    QVERIFY2(QFile::exists(database), qPrintable(database));
    const auto folder = temporary_folder();
    const QString output = folder->filePath("słownik.xv1");
    write_file(output, "old content of an earlier export");

    control<QLineEdit>("txtDBPath")->setText(database);
    control<QLineEdit>("txtXV1Path")->setText(output);
    const SeenBox box = click_and_close_box(control<QPushButton>("cmdLexon_xv1"));

    QVERIFY(box.shown);
    QCOMPARE(box.title, QStringLiteral("Tabulo"));
    QCOMPARE(box.text, QStringLiteral("Plik xv1 zrobiony!"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.modal);
    QVERIFY(!box.wait_cursor);
    const QByteArray written = read_file(output);
    QVERIFY(written.size() > 8);
    QVERIFY(!written.contains("old content"));
  }

  // The export runs off the window's thread: the click returns at once and
  // the window goes on handling events (and repainting) until the result
  // box; a second click meanwhile starts nothing. The file is the one the
  // export writes when called directly.
  void export_runs_while_the_window_handles_events() {
    const std::string database = XV_SOURCE_DIR "/tabulo/testdata/dictionary.mdb";
    const auto folder = temporary_folder();
    const QString output = folder->filePath("moj.xv1");
    const QString direct = folder->filePath("direct.xv1");
    QVERIFY(xv::sources::export_dictionary(database, QFile::encodeName(direct).toStdString()).ok());

    control<QLineEdit>("txtDBPath")->setText(QString::fromStdString(database));
    control<QLineEdit>("txtXV1Path")->setText(output);
    auto* button = control<QPushButton>("cmdLexon_xv1");
    SeenBox seen;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      timer.stop();
      seen = {.shown = true, .title = box->windowTitle(), .text = box->text()};
      box->button(QMessageBox::Ok)->click();
    });
    timer.start();
    // An export on the window's thread would show (and this timer close)
    // its box before the click returned.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!seen.shown);
    QTest::mouseClick(button, Qt::LeftButton);  // ignored: one export at a time
    QTRY_VERIFY_WITH_TIMEOUT(seen.shown, 60000);
    QCOMPARE(seen.text, QStringLiteral("Plik xv1 zrobiony!"));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    QCOMPARE(read_file(output), read_file(direct));
    QTest::qWait(50);  // no second box follows
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(window->focusWidget(), static_cast<QWidget*>(button));  // where the focus returns
  }

  // An export that takes longer than the progress delay (here none) shows
  // its progress in a box of its own, gone when the result box comes; the
  // window's own controls stay as they are. The export is held on its
  // thread until the progress box has been seen, so a fast export cannot
  // end before the box appears.
  void a_long_export_shows_its_progress() {
    const QString database = QStringLiteral(XV_SOURCE_DIR "/tabulo/testdata/dictionary_polish.mdb");
    const auto folder = temporary_folder();
    control<QLineEdit>("txtDBPath")->setText(database);
    control<QLineEdit>("txtXV1Path")->setText(folder->filePath("moj.xv1"));
    window->set_progress_delay(0);
    // (Shared with the hold, which outlives this function if the test fails
    // early; the timeout lets a broken window end the test, not hang it.)
    const auto release_export = std::make_shared<QSemaphore>();
    const auto export_held = std::make_shared<std::atomic<bool>>(false);
    window->set_export_hold(
        [release_export, export_held] { *export_held = release_export->tryAcquire(1, 60000); });
    const QList<QWidget*> children = window->findChildren<QWidget*>();

    bool progress_seen = false;
    QString progress_title;
    QString progress_label;
    bool progress_with_the_box = true;
    SeenBox seen;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* progress = window->findChild<QProgressDialog*>(QStringLiteral("progress"));
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) {
        if (!progress_seen && progress != nullptr && progress->isVisible()) {
          progress_seen = true;
          progress_title = progress->windowTitle();
          progress_label = progress->labelText();
          release_export->release();
        }
        return;
      }
      timer.stop();
      progress_with_the_box = progress != nullptr && progress->isVisible();
      seen = {.shown = true, .title = box->windowTitle(), .text = box->text()};
      box->button(QMessageBox::Ok)->click();
    });
    timer.start();
    QTest::mouseClick(control<QPushButton>("cmdLexon_xv1"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(seen.shown, 60000);
    QVERIFY(*export_held);
    QCOMPARE(seen.text, QStringLiteral("Plik xv1 zrobiony!"));
    QVERIFY(progress_seen);
    QCOMPARE(progress_title, QStringLiteral("Tabulo"));
    QCOMPARE(progress_label, QStringLiteral("Generowanie pliku XV1..."));
    QVERIFY(!progress_with_the_box);
    // The finished job is deleted later; the boxes are gone already.
    QTRY_COMPARE(window->findChildren<QWidget*>(), children);
  }

  // The job behind the button: progress up to the table's row count, then
  // one result, the same as the export's called directly.
  void export_job_reports_progress_then_one_result() {
    const std::string database = XV_SOURCE_DIR "/tabulo/testdata/dictionary_polish.mdb";
    const auto folder = temporary_folder();
    const std::string output = QFile::encodeName(folder->filePath("job.xv1")).toStdString();
    const std::string direct = QFile::encodeName(folder->filePath("direct.xv1")).toStdString();
    const xv::sources::ExportResult expected = xv::sources::export_dictionary(database, direct);
    QVERIFY(expected.ok());

    std::vector<std::pair<qulonglong, qulonglong>> progress;
    std::vector<std::shared_ptr<const xv::sources::ExportResult>> results;
    {
      xv::tabulo::ExportJob job(database, output);
      QObject::connect(
          &job, &xv::tabulo::ExportJob::progress,
          [&](qulonglong done, qulonglong total) { progress.emplace_back(done, total); });
      QObject::connect(
          &job, &xv::tabulo::ExportJob::finished,
          [&](std::shared_ptr<const xv::sources::ExportResult> r) { results.push_back(r); });
      QTRY_COMPARE_WITH_TIMEOUT(results.size(), std::size_t{1}, 60000);
      QTest::qWait(20);
    }
    QCOMPARE(results.size(), std::size_t{1});
    QVERIFY(results[0]->ok());
    QCOMPARE(results[0]->records, expected.records);
    QVERIFY(!progress.empty());
    QCOMPARE(progress.back().first, progress.back().second);
    QCOMPARE(read_file(QFile::decodeName(output.c_str())),
             read_file(QFile::decodeName(direct.c_str())));
  }

  void missing_database_reports_the_error_and_keeps_the_output() {
    const auto folder = temporary_folder();
    const QString output = folder->filePath("moj.xv1");
    write_file(output, "earlier export");

    control<QLineEdit>("txtDBPath")->setText(folder->filePath("brak.mdb"));
    control<QLineEdit>("txtXV1Path")->setText(output);
    const SeenBox box = click_and_close_box(control<QPushButton>("cmdLexon_xv1"));

    QVERIFY(box.shown);
    QCOMPARE(box.title, QStringLiteral("Tabulo"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.modal);
    QVERIFY2(box.text.startsWith("Error "), qPrintable(box.text));
    QVERIFY2(box.text.endsWith(") in procedure cmdLexon_xv1_Click of Form frmMain"),
             qPrintable(box.text));
    QVERIFY(!box.wait_cursor);
    QCOMPARE(read_file(output), QByteArray("earlier export"));
  }

  // The same path typed in both boxes: the error box, and the database
  // untouched.
  void database_as_the_output_reports_the_error_and_keeps_the_database() {
    QTemporaryDir folder;
    const QString database = folder.filePath("lexon.mdb");
    QVERIFY(QFile::copy(QStringLiteral(XV_SOURCE_DIR "/tabulo/testdata/dictionary_lowercase.mdb"),
                        database));
    const QByteArray bytes = read_file(database);

    control<QLineEdit>("txtDBPath")->setText(database);
    control<QLineEdit>("txtXV1Path")->setText(database);
    const SeenBox box = click_and_close_box(control<QPushButton>("cmdLexon_xv1"));

    QVERIFY(box.shown);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, "Error 70 (Permission denied: '" + database +
                           "' is the database being exported; choose another output file) in "
                           "procedure cmdLexon_xv1_Click of Form frmMain");
    QCOMPARE(read_file(database), bytes);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lexon.mdb"});
  }

  // A folder typed or pasted whole, then the start of a file name.
  void both_path_boxes_complete_file_names() {
    const auto folder = temporary_folder();
    write_file(folder->filePath("slownik.mdb"), "");
    for (const char* name : {"txtDBPath", "txtXV1Path"}) {
      auto* edit = control<QLineEdit>(name);
      edit->setText(folder->path() + '/');
      QTest::keyClicks(edit, "slo");
      QCompleter* completer = edit->completer();
      QVERIFY2(completer != nullptr, name);
      // The file-system model reads folders in the background.
      QTRY_COMPARE((completer->setCompletionPrefix(edit->text()), completer->completionCount()), 1);
      completer->setCurrentRow(0);
      QCOMPARE(completer->currentCompletion(), folder->filePath("slownik.mdb"));
    }
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
