// The window in a real X server (run by common/testing/with_xvfb.sh): the sample
// dictionary opened, keys typed and keypad buttons clicked through the
// window system as a user's would be, and the lists read back from the
// widgets. The expected lists come from xv2tool lookup on the .xv2 that
// linepack and keyindex make of the sample.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QLogValueAxis>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "xv2view/ui/keypad.h"
#include "xv2view/ui/length_chart.h"
#include "xv2view/ui/main_window.h"
#include "xv2view/ui/phone_panel.h"
#include "xv2view/ui/recent_files.h"
#include "xv2view/ui/search_panel.h"
#include "xv2view/ui/statistics_tab.h"

namespace xv::xv2view {
namespace {

// Whether the last save or export that `written` (a spy on fileWritten) saw succeeded.
bool written_ok(const QSignalSpy& written) {
  // Returns false when the spy recorded nothing; otherwise it reads the Status passed as the first
  // argument of the last emission.
  return !written.isEmpty() && written.last().at(0).value<Status>().ok();
}

}  // namespace

// QtTest runs each private slot as one test, in declaration order, and initTestCase runs first; it
// writes the sample's .xv1 and .xv2 into dir_ and reads the expected list that the later tests
// share.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void keysTypedAndClickedListWhatXv2toolPrints();
  void keyboardOnlyFromTextDictionaryToStatistics();
  void damagedFileOpensToItsProblems();
  void droppedFileOpensAndIsRemembered();
  void notADictionaryLeavesTheOpenOneAndRecentFiles();
  void windowHasItsIcon();
  void savedForThePhoneAndExportedAsKeyindexAndLinepackWrite();
  void accessDatabaseSavedForThePhoneAsTabuloAndKeyindexWrite();
  void saveForThePhoneAsksForTheLabelThenTheFile();
  void reloadKeepsKeysAndEntryAndAChangeOnTheDiskIsNoticed();
  void wordWithNoKeysSearchesNothingAndAnotherFileClearsTheSearch();
  void statisticsShowHeaderChartFaultsAndWarnings();
  void findInTextsListsEntriesAndShowsOneOnThePhone();

 private:
  // The window, shown and active (with `file` open).
  void show(MainWindow& window);
  // Shows the window, opens the file and waits up to 30 seconds for dictionaryShown.
  void open(MainWindow& window, const QString& file);
  // Returns the titles in the phone's candidate view, one per model row, read from column 0.
  QStringList listed(const MainWindow& window) const;
  QString run(const QString& program, const QStringList& args);
  void type_key(MainWindow& window, Qt::Key key, const QString& text = {},
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void click(MainWindow& window, QWidget* widget);

  // The files the tools write during the tests go here, since run sets this folder as their
  // working directory.
  QTemporaryDir dir_;
  QString sample_text_;
  QString sample_index_;
  // The titles xv2tool lookup prints for keys 725, in its order; the phone's list must match it
  // exactly.
  QStringList expected_725_;
};

QString WindowTest::run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setWorkingDirectory(dir_.path());
  // Programs are taken from the folder in XV_BIN_DIR; relative output names therefore land in
  // dir_.
  p.start(qEnvironmentVariable("XV_BIN_DIR") + QLatin1Char('/') + program, args);
  // A timeout of 60 seconds or a non-zero exit logs stderr and returns an empty string, so a
  // tool's failure shows up only in the checks that follow, such as the missing .xv2 or the count
  // of 10.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    qWarning() << program << args << p.readAllStandardError();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

void WindowTest::initTestCase() {
  QStandardPaths::setTestModeEnabled(true);  // recent files go to a test location
  QCoreApplication::setOrganizationName(QStringLiteral("xvtools-test"));
  // Recent files and remembered labels from earlier runs are wiped, so tests that compare them
  // start from nothing.
  RecentFiles().clear();
  QSettings().remove(QStringLiteral("labels"));
  QVERIFY(dir_.isValid());
  sample_text_ = QStringLiteral(XV_SOURCE_DIR "/examples/pl-en.txt");
  run(QStringLiteral("linepack"),
      {QStringLiteral("--from-utf8"), sample_text_, QStringLiteral("pl-en.xv1")});
  // keyindex is given the label and the base name; the file checked next is the .xv2 it writes.
  run(QStringLiteral("keyindex"), {QStringLiteral("PL-EN"), QStringLiteral("pl-en")});
  sample_index_ = dir_.filePath(QStringLiteral("pl-en.xv2"));
  QVERIFY(QFile::exists(sample_index_));
  const QString printed = run(QStringLiteral("xv2tool"),
                              {QStringLiteral("lookup"), sample_index_, QStringLiteral("725")});
  for (const QString& line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // The title is the second tab-separated field of each printed line, and the sample has exactly
    // 10 entries on 725.
    expected_725_ << line.section(QLatin1Char('\t'), 1, 1);
  }
  QCOMPARE(expected_725_.size(), 10);
}

void WindowTest::show(MainWindow& window) {
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();  // Xvfb runs no window manager to give the focus
  QVERIFY(QTest::qWaitForWindowActive(&window));
}

void WindowTest::open(MainWindow& window, const QString& file) {
  show(window);
  // The spy is made before openFile, so an emission during the call itself is not missed.
  QSignalSpy shown(&window, &MainWindow::dictionaryShown);
  window.openFile(file);
  QVERIFY(shown.wait(30000));
}

QStringList WindowTest::listed(const MainWindow& window) const {
  const auto* list = window.phonePanel()->findChild<QListView*>(QStringLiteral("candidates"));
  QStringList titles;
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    titles << list->model()->index(row, 0).data().toString();
  }
  return titles;
}

// Through the window system, to whichever widget has the focus.
void WindowTest::type_key(MainWindow& window, Qt::Key key, const QString& text,
                          Qt::KeyboardModifiers modifiers) {
  QTest::sendKeyEvent(QTest::Press, window.windowHandle(), key, text, modifiers);
  QTest::sendKeyEvent(QTest::Release, window.windowHandle(), key, text, modifiers);
}

void WindowTest::click(MainWindow& window, QWidget* widget) {
  // The click goes to the window at the widget's centre, so it lands on whatever is visible there,
  // as a user's click would.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                    widget->mapTo(&window, widget->rect().center()));
}

void WindowTest::keysTypedAndClickedListWhatXv2toolPrints() {
  MainWindow window;
  open(window, sample_index_);
  QCOMPARE(window.windowTitle(), QStringLiteral("pl-en.xv2 \u2014 xv2view"));
  auto* keypad = window.findChild<Keypad*>();
  // Mixes both inputs: 7 typed, 2 clicked on the keypad and 5 typed must still give "725".
  type_key(window, Qt::Key_7, QStringLiteral("7"));
  click(window, keypad->button('2'));
  type_key(window, Qt::Key_5, QStringLiteral("5"));
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("keys"))->text(), QStringLiteral("725"));
  QCOMPARE(listed(window), expected_725_);
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("position"))->text(),
           QStringLiteral("1 of 10"));
  // Two presses of "*" move from entry 1 to entry 3, and the entry shown is the third expected
  // title.
  click(window, keypad->button('*'));
  click(window, keypad->button('*'));
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("position"))->text(),
           QStringLiteral("3 of 10"));
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("entryTitle"))->text(), expected_725_[2]);
  // "#" drops the last key, so 725 becomes 72.
  click(window, keypad->button('#'));
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("keys"))->text(), QStringLiteral("72"));
  // Keys 1 and 0 type nothing.
  QVERIFY(!keypad->button('1')->isEnabled());
  // Key 2 holds the plain letters first and also accented ones such as "ą"; key 7 also holds "ß".
  QVERIFY(keypad->letters('2').startsWith(QStringLiteral("abc")));
  QVERIFY(keypad->letters('2').contains(QStringLiteral("ą")));
  QVERIFY(keypad->letters('7').contains(QStringLiteral("ß")));
}

void WindowTest::keyboardOnlyFromTextDictionaryToStatistics() {
  MainWindow window;
  QSignalSpy checked(&window, &MainWindow::checksShown);
  // A text file has no key index, so one is built in memory and the title says so.
  open(window, sample_text_);
  QVERIFY(
      window.windowTitle().contains(QStringLiteral("key index built in memory, no file written")));
  // Letters press their keys: "pal" is 7-2-5.
  for (const char c : {'p', 'a', 'l'}) {
    // Adding the letter's offset to Qt::Key_A gives its key code, so 'p' becomes Qt::Key_P.
    type_key(window, static_cast<Qt::Key>(Qt::Key_A + (c - 'a')), QString(QLatin1Char(c)));
  }
  const auto* keys = window.findChild<QLabel*>(QStringLiteral("keys"));
  const auto* position = window.findChild<QLabel*>(QStringLiteral("position"));
  QCOMPARE(keys->text(), QStringLiteral("725"));
  QCOMPARE(listed(window), expected_725_);  // the in-memory build lists what the .xv2 lists
  // Down, Down, Up and "*" move through the list as 1, 3, 2, 3: the arrows and "*" step in the
  // same list.
  type_key(window, Qt::Key_Down);
  type_key(window, Qt::Key_Down);
  QCOMPARE(position->text(), QStringLiteral("3 of 10"));
  type_key(window, Qt::Key_Up);
  QCOMPARE(position->text(), QStringLiteral("2 of 10"));
  type_key(window, Qt::Key_Asterisk, QStringLiteral("*"));
  QCOMPARE(position->text(), QStringLiteral("3 of 10"));
  // Backspace drops one key, and Escape clears them all back to the placeholder text.
  type_key(window, Qt::Key_Backspace);
  QCOMPARE(keys->text(), QStringLiteral("72"));
  type_key(window, Qt::Key_Escape);
  QCOMPARE(keys->text(), QStringLiteral("(type keys)"));

  // Ctrl+F, "pał", Enter: the answer names the press, the phone shows it.
  type_key(window, Qt::Key_F, QString(), Qt::ControlModifier);
  QVERIFY(window.searchPanel()->box()->hasFocus());
  type_key(window, Qt::Key_P, QStringLiteral("p"));
  type_key(window, Qt::Key_A, QStringLiteral("a"));
  // "ł" has no Qt key code of its own, so it is sent as Key_unknown carrying its text.
  type_key(window, Qt::Key_unknown, QStringLiteral("ł"));
  type_key(window, Qt::Key_Return, QStringLiteral("\r"));
  // pal is the 0-based index of "pał" in the expected list; at index 4 the answer would read
  // "entry 5 of 10 ... press \"next\" 4 times".
  const int pal = static_cast<int>(expected_725_.indexOf(QStringLiteral("pał")));
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("searchAnswer"))->text(),
           QStringLiteral("\"pał\": entry %1 of 10 on keys 725: press \"next\" %2 times")
               .arg(pal + 1)
               .arg(pal));
  QCOMPARE(keys->text(), QStringLiteral("725"));
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("entryTitle"))->text(), QStringLiteral("pał"));

  // Ctrl+2: the statistics; the unreachable entries of the sample with reasons.
  if (checked.isEmpty()) QVERIFY(checked.wait(30000));
  // Ctrl+2 selects the statistics, tab index 1.
  type_key(window, Qt::Key_2, QStringLiteral("2"), Qt::ControlModifier);
  QCOMPARE(window.tabs()->currentIndex(), 1);
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("verdict"))->text(),
           QStringLiteral("Sound: every structural rule holds."));
  const auto* unreachable = window.findChild<QTreeWidget*>(QStringLiteral("faults"));
  QStringList rows;
  for (int i = 0; i < unreachable->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = unreachable->topLevelItem(i);
    // Each row is joined as "title | reason" so that it can be matched as one string.
    rows << item->text(1) + QStringLiteral(" | ") + item->text(2);
  }
  QVERIFY2(
      rows.contains(QStringLiteral("dzień dobry | no key digits: \" \" (position 6) is on no key")),
      qPrintable(rows.join(QLatin1Char('\n'))));
  QVERIFY(rows.contains(QStringLiteral("e-mail | no key digits: \"-\" (position 2) is on no key")));
  // The most crowded keys are 725; choosing them shows them on the phone.
  auto* crowded = window.findChild<QTreeWidget*>(QStringLiteral("crowded"));
  // The sample's most crowded sequence is 725, with the same 10 entries as above.
  QCOMPARE(crowded->topLevelItem(0)->text(0), QStringLiteral("725"));
  QCOMPARE(crowded->topLevelItem(0)->text(1), QStringLiteral("10"));
  // Escape clears the keys first, so a 725 after Return can only have come from the crowded row.
  type_key(window, Qt::Key_1, QStringLiteral("1"), Qt::ControlModifier);
  type_key(window, Qt::Key_Escape);
  type_key(window, Qt::Key_2, QStringLiteral("2"), Qt::ControlModifier);
  crowded->setFocus();
  crowded->setCurrentItem(crowded->topLevelItem(0));
  type_key(window, Qt::Key_Return, QStringLiteral("\r"));
  QCOMPARE(window.tabs()->currentIndex(), 0);
  QCOMPARE(keys->text(), QStringLiteral("725"));
}

void WindowTest::damagedFileOpensToItsProblems() {
  QFile sound(sample_index_);
  QVERIFY(sound.open(QIODevice::ReadOnly));
  QByteArray bytes = sound.readAll();
  // Cutting 100 bytes from the end leaves a file that opens but does not pass the checks.
  bytes.truncate(bytes.size() - 100);  // the last records cut off
  const QString damaged = dir_.filePath(QStringLiteral("damaged.xv2"));
  QFile out(damaged);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();

  MainWindow window;
  QSignalSpy checked(&window, &MainWindow::checksShown);
  open(window, damaged);
  // (The checks of a small file may have ended while open() waited.)
  QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty(), 30000);
  // A damaged file opens on the statistics tab rather than on the phone.
  QCOMPARE(window.tabs()->currentIndex(), 1);
  const auto* problems = window.findChild<QListWidget*>(QStringLiteral("problems"));
  QVERIFY(problems->count() > 0);
  QVERIFY(problems->item(0)->text().startsWith(QStringLiteral("offset ")));
  // Counts a damaged structure cannot give are not shown as zeros.
  const QString counts = window.findChild<QLabel*>(QStringLiteral("faultsCount"))->text();
  QVERIFY2(counts.startsWith(QStringLiteral("In a damaged file the entries the phone cannot "
                                            "reach are not known")),
           qPrintable(counts));
}

void WindowTest::droppedFileOpensAndIsRemembered() {
  MainWindow window;
  show(window);
  QSignalSpy shown(&window, &MainWindow::dictionaryShown);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(sample_index_)});
  // The drag events are sent straight to the window with sendEvent; the drop is only delivered
  // after the drag enter is accepted.
  const QPoint at = window.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
  QVERIFY(shown.wait(30000));
  // The dropped file is remembered by its absolute path, at the top of the recent files.
  QCOMPARE(RecentFiles().files().first(), QFileInfo(sample_index_).absoluteFilePath());
}

void WindowTest::notADictionaryLeavesTheOpenOneAndRecentFiles() {
  MainWindow window;
  open(window, sample_index_);
  const QString picture = dir_.filePath(QStringLiteral("picture.xv2"));
  QFile png(picture);
  QVERIFY(png.open(QIODevice::WriteOnly));
  // The PNG signature followed by 300 filler bytes is a file with a dictionary's extension but not
  // its content; the message it gives is compared exactly.
  png.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, '\x07'));
  png.close();
  const QString title = window.windowTitle();
  const QStringList recent = RecentFiles().files();
  QSignalSpy failed(&window, &MainWindow::openFailed);
  window.openFile(picture);
  QVERIFY(failed.wait(30000));
  QCOMPARE(failed.first().first().toString(),
           picture + QStringLiteral(" is not a dictionary: the word at offset 20 is 117901063, "
                                    "not 44"));
  // A file that fails to open changes nothing: the title, the recent files and the open dictionary
  // all stay.
  QCOMPARE(window.windowTitle(), title);
  QCOMPARE(RecentFiles().files(), recent);
  QCOMPARE(window.dictionary()->path(), sample_index_.toStdString());
}

void WindowTest::windowHasItsIcon() {
  MainWindow window;
  show(window);
  QVERIFY(!window.windowIcon().isNull());
  // The icon must offer a 48 by 48 size.
  QVERIFY(window.windowIcon().availableSizes().contains(QSize(48, 48)));
  QVERIFY(!window.windowHandle()->icon().isNull());  // what the window system is given
}

void WindowTest::savedForThePhoneAndExportedAsKeyindexAndLinepackWrite() {
  MainWindow window;
  QSignalSpy checked(&window, &MainWindow::checksShown);
  open(window, sample_text_);
  if (checked.isEmpty()) QVERIFY(checked.wait(30000));  // its status would follow the save's
  QSignalSpy written(&window, &MainWindow::fileWritten);
  const QString saved = dir_.filePath(QStringLiteral("saved.xv2"));
  window.saveForPhoneTo(QStringLiteral("PL-EN"), saved);
  QVERIFY(written.wait(30000));
  QVERIFY(written_ok(written));
  // The byte count shown is the sample .xv2's size in the locale's format, since the saved file
  // must equal it byte for byte.
  QCOMPARE(window.statusText(),
           QStringLiteral("Saved %1 (%2 bytes).")
               .arg(saved, QLocale().toString(QFileInfo(sample_index_).size())));
  const auto bytes = [](const QString& path) {
    QFile f(path);
    // An unreadable file yields a fixed marker instead of its contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
  };
  QCOMPARE(bytes(saved), bytes(sample_index_));  // keyindex PL-EN of linepack --from-utf8's file
  const QString exported = dir_.filePath(QStringLiteral("exported.xv1"));
  window.exportPackedTo(exported);
  QVERIFY(written.wait(30000));
  // The export must equal what linepack wrote from the same text.
  QCOMPARE(bytes(exported), bytes(dir_.filePath(QStringLiteral("pl-en.xv1"))));

  // A failure keeps the previous file and says why, in place of "Saved".
  window.saveForPhoneTo(QStringLiteral("A LABEL TOO LONG FOR IT"), saved);
  QVERIFY(written.wait(30000));
  QVERIFY(!written_ok(written));
  QVERIFY2(window.statusText().startsWith(QStringLiteral("Not saved: the label")),
           qPrintable(window.statusText()));
  QCOMPARE(bytes(saved), bytes(sample_index_));
  // Never over the open source.
  window.exportPackedTo(sample_text_);
  QVERIFY(written.wait(30000));
  QVERIFY(!written_ok(written));
  QVERIFY(window.statusText().contains(QStringLiteral("the open dictionary's source")));
}

void WindowTest::accessDatabaseSavedForThePhoneAsTabuloAndKeyindexWrite() {
  const QString database = QStringLiteral(XV_SOURCE_DIR "/tabulo/testdata/dictionary.mdb");
  // Tabulo and keyindex write tabulo.xv2 from the Access test database, and the window's save from
  // the .mdb must equal that file.
  run(QStringLiteral("Tabulo"),
      {QStringLiteral("--db"), database, QStringLiteral("--out"), QStringLiteral("tabulo.xv1")});
  run(QStringLiteral("keyindex"), {QStringLiteral("MDB"), QStringLiteral("tabulo")});
  MainWindow window;
  open(window, database);
  QVERIFY2(window.windowTitle().startsWith(QStringLiteral("dictionary.mdb (an Access database, key "
                                                          "index built in memory")),
           qPrintable(window.windowTitle()));
  QSignalSpy written(&window, &MainWindow::fileWritten);
  const QString saved = dir_.filePath(QStringLiteral("from-mdb.xv2"));
  window.saveForPhoneTo(QStringLiteral("MDB"), saved);
  QVERIFY(written.wait(30000));
  QVERIFY2(written_ok(written), qPrintable(window.statusText()));
  const auto bytes = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
  };
  QCOMPARE(bytes(saved), bytes(dir_.filePath(QStringLiteral("tabulo.xv2"))));
}

// Ctrl+Shift+S: the label dialog (the label typed, Enter), then the save
// dialog (a full path typed, Enter); the label is remembered for the file.
void WindowTest::saveForThePhoneAsksForTheLabelThenTheFile() {
  // With no label remembered, the first dialog offers the file's base name.
  QSettings().remove(QStringLiteral("labels"));  // no label saved before for any file
  MainWindow window;
  open(window, sample_text_);
  const QString saved = dir_.filePath(QStringLiteral("dialogs.xv2"));
  QStringList seen;
  QSignalSpy written(&window, &MainWindow::fileWritten);
  // Answers the dialogs as they come (each is modal): the label, then the
  // file (a new one each time, so that no question about replacing comes).
  QTimer answer;
  // Every 50 ms the timer answers whichever modal dialog is up. In the label dialog it records the
  // offered text and types PL-EN; in the file dialog it types a full path, which is the plain name
  // the first time and ".again.xv2" once a second label has been seen.
  connect(&answer, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (auto* label = qobject_cast<QInputDialog*>(dialog)) {
      seen << label->textValue();
      auto* edit = label->findChild<QLineEdit*>();
      edit->selectAll();
      QTest::keyClicks(edit, QStringLiteral("PL-EN"));
      QTest::keyClick(edit, Qt::Key_Return);
    } else if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
      auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      edit->clear();
      QTest::keyClicks(edit, seen.size() == 1 ? saved : saved + QStringLiteral(".again.xv2"));
      QTest::keyClick(edit, Qt::Key_Return);
    }
  });
  answer.start(50);
  type_key(window, Qt::Key_S, QString(), Qt::ControlModifier | Qt::ShiftModifier);
  QTRY_VERIFY_WITH_TIMEOUT(!written.isEmpty(), 30000);
  QVERIFY2(written_ok(written), qPrintable(window.statusText()));
  // The first label offered is "pl-en", the file's base name.
  QCOMPARE(seen, QStringList{QStringLiteral("pl-en")});  // the file's name, at first
  QFile out(saved);
  QFile expected(sample_index_);
  QVERIFY(out.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));
  QCOMPARE(out.readAll(), expected.readAll());

  // The label saved is offered the next time.
  written.clear();
  window.activateWindow();  // no window manager gives it back after the dialogs
  QVERIFY(QTest::qWaitForWindowActive(&window));
  type_key(window, Qt::Key_S, QString(), Qt::ControlModifier | Qt::ShiftModifier);
  QTRY_VERIFY_WITH_TIMEOUT(!written.isEmpty(), 30000);
  // On the second save, the label offered is the PL-EN typed the first time.
  QCOMPARE(seen.last(), QStringLiteral("PL-EN"));
}

void WindowTest::reloadKeepsKeysAndEntryAndAChangeOnTheDiskIsNoticed() {
  const QString copy = dir_.filePath(QStringLiteral("reloaded.txt"));
  // QFile::copy does not replace an existing file, so a copy left by an earlier run is removed
  // first.
  QFile::remove(copy);
  QVERIFY(QFile::copy(sample_text_, copy));
  MainWindow window;
  open(window, copy);
  for (const char c : {'7', '2', '5'}) type_key(window, Qt::Key(c), QString(QLatin1Char(c)));
  type_key(window, Qt::Key_Down);
  type_key(window, Qt::Key_Down);
  const auto* title = window.findChild<QLabel*>(QStringLiteral("entryTitle"));
  const QString chosen = title->text();
  QVERIFY(!window.changedNotice()->isVisible());

  // A new entry before the chosen one: the file changes on the disk.
  QFile file(copy);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  file.close();
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Searching from position 1 skips a "rak\n" at the very start; mid keeps the file from the next
  // one on, dropping everything before it.
  file.write(text.mid(text.indexOf("rak\n", 1)));  // the first "rak" taken out
  file.close();
  // The change on disk must raise the notice within 10 seconds, with no user action.
  QTRY_VERIFY_WITH_TIMEOUT(window.changedNotice()->isVisible(), 10000);

  QSignalSpy shown(&window, &MainWindow::dictionaryShown);
  // F5 reloads; the keys, the chosen title and the notice are checked after dictionaryShown.
  type_key(window, Qt::Key_F5);
  // (It may have been shown while the key was still being delivered.)
  QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 30000);
  QVERIFY(!window.changedNotice()->isVisible());
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("keys"))->text(), QStringLiteral("725"));
  QCOMPARE(title->text(), chosen);
  // The list moved (one "rak" fewer), the entry stays chosen.
  QCOMPARE(listed(window).indexOf(chosen), expected_725_.indexOf(chosen) - 1);
}

void WindowTest::wordWithNoKeysSearchesNothingAndAnotherFileClearsTheSearch() {
  MainWindow window;
  open(window, sample_index_);
  for (const char c : {'7', '2', '5'}) type_key(window, Qt::Key(c), QString(QLatin1Char(c)));
  // The search is started by emitting findRequested directly, not through Return; "3D" starts with
  // a digit, which is on no key.
  window.searchPanel()->box()->setText(QStringLiteral("3D"));
  emit window.searchPanel()->findRequested(QStringLiteral("3D"));
  const auto* answer = window.findChild<QLabel*>(QStringLiteral("searchAnswer"));
  QVERIFY2(answer->text().startsWith(QStringLiteral(
               "\"3D\" has no keys: its first character \"3\" is on no key, so it searches "
               "nothing")),
           qPrintable(answer->text()));
  // The phone no longer shows the list of the keys typed before.
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("keys"))->text(),
           QStringLiteral("(type keys)"));
  // The search also cleared the keys, so the list no longer holds the first 725 title.
  QVERIFY(!listed(window).contains(expected_725_.first()));

  QSignalSpy shown(&window, &MainWindow::dictionaryShown);
  // Opening another file empties the search box and the answer.
  window.openFile(sample_text_);
  QVERIFY(shown.wait(30000));
  QCOMPARE(window.searchPanel()->box()->text(), QString());
  QCOMPARE(answer->text(), QString());
}

void WindowTest::statisticsShowHeaderChartFaultsAndWarnings() {
  // A title over 255 bytes: keyindex cuts it and says so, with its record.
  const QString path = dir_.filePath(QStringLiteral("long.txt"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  // Title and text lines alternate: the second title is 300 bytes long, over the 255 a key index
  // holds, and B2B is the third title.
  file.write("kot\ncat\n" + QByteArray(300, 'a') + "\nlong\nB2B\nbusiness\n");
  file.close();
  MainWindow window;
  // Sets the size the window first has, so the header's geometry is measured as a user would see
  // it.
  window.resize(860, 647);  // the window's first size
  QSignalSpy checked(&window, &MainWindow::checksShown);
  open(window, path);
  QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty(), 30000);  // (it may have come during open())
  window.tabs()->setCurrentIndex(1);
  StatisticsTab* tab = window.statisticsTab();

  // Each header name stands clear of its value.
  QFormLayout* form = tab->headerForm();
  QVERIFY(form->rowCount() >= 6);
  for (int row = 0; row < form->rowCount(); ++row) {
    QWidget* name = form->itemAt(row, QFormLayout::LabelRole)->widget();
    QWidget* value = form->itemAt(row, QFormLayout::FieldRole)->widget();
    // Each name's right edge must stay more than 8 pixels short of its value's left edge.
    QVERIFY2(name->geometry().right() + 8 < value->geometry().left(),
             qPrintable(qobject_cast<QLabel*>(name)->text()));
  }
  // The contact row shows the link fixed when the program was built.
  QCOMPARE(tab->findChild<QLabel*>(QStringLiteral("headerContact"))->text(),
           QStringLiteral(XV2VIEW_CONTACT_LINK));

  // The warnings, with their record numbers.
  const auto* warnings = tab->findChild<QListWidget*>(QStringLiteral("warnings"));
  QCOMPARE(warnings->count(), 2);
  QCOMPARE(warnings->item(0)->text(),
           path + QStringLiteral(":3: warning: title of 300 bytes, over the 255 a key index "
                                 "holds; written whole, keyindex will cut it"));
  QVERIFY2(warnings->item(1)->text().contains(QStringLiteral(": record 1: title of 300 bytes cut")),
           qPrintable(warnings->item(1)->text()));
  QVERIFY(window.statusText().contains(QStringLiteral("warnings")));

  // What the phone will get wrong: B2B is typed as 2 only.
  const auto* faults = tab->findChild<QTreeWidget*>(QStringLiteral("faults"));
  // B2B is the only fault, with the reason as the title's second column.
  QCOMPARE(faults->topLevelItemCount(), 1);
  QCOMPARE(faults->topLevelItem(0)->text(1), QStringLiteral("B2B"));
  QCOMPARE(faults->topLevelItem(0)->text(2),
           QStringLiteral("typed as 2 only: folding ends the title at \"2\" (position 2)"));

  // The chart: one bar per list length on a logarithmic axis, each with its count.
  LengthChart* chart = tab->chart();
  // The counts use a base-10 logarithmic axis, and bar 0 holds 3.
  QCOMPARE(chart->countAxis()->base(), 10.0);
  QCOMPARE(chart->bars()[0], 3u);  // three keys sequences, one entry each
  QCOMPARE(chart->barToolTip(0), QStringLiteral("3 key sequences with 1 entries each"));
}

void WindowTest::findInTextsListsEntriesAndShowsOneOnThePhone() {
  MainWindow window;
  open(window, sample_index_);
  // Ctrl+Shift+F switches the panel to text search and puts the focus in the box; Return then runs
  // the search.
  type_key(window, Qt::Key_F, QString(), Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(window.searchPanel()->mode(), SearchPanel::Mode::texts);
  QVERIFY(window.searchPanel()->box()->hasFocus());
  window.searchPanel()->box()->setText(QStringLiteral("printing"));
  type_key(window, Qt::Key_Return, QStringLiteral("\r"));
  auto* matches = window.findChild<QListWidget*>(QStringLiteral("textMatches"));
  QCOMPARE(matches->count(), 1);
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("searchAnswer"))->text(),
           QStringLiteral("1 entries"));
  QVERIFY(matches->item(0)->text().startsWith(QStringLiteral("3D (record ")));
  // The click is emitted directly on the first match, which must show "3D" on the phone.
  emit matches->itemClicked(matches->item(0));
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("entryTitle"))->text(), QStringLiteral("3D"));
}

}  // namespace xv::xv2view

// Creates the application and runs every test slot of WindowTest; the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(xv::xv2view::WindowTest)
#include "window_test.moc"
