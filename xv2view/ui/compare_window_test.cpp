// "Compare With..." in a real X server (run by common/testing/with_xvfb.sh):
// the open dictionary compared with an earlier version, the Comparison tab's
// lists and saved text (the lines of `xv2tool diff --keys`), and in the
// phone tab the note with the old list and the marks on the keys.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "format/packed_record.h"
#include "xv2view/ui/compare_controller.h"
#include "xv2view/ui/compare_panel.h"
#include "xv2view/ui/compare_phone_note.h"
#include "xv2view/ui/keypad.h"
#include "xv2view/ui/main_window.h"
#include "xv2view/ui/phone_panel.h"

namespace xv::xv2view {

class CompareWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void comparedWithAnEarlierVersion();

 private:
  QString write(const QString& name, const std::vector<std::pair<std::string, std::string>>& e);
  QByteArray run(const QStringList& args, int expected_status);

  QTemporaryDir dir_;
};

QByteArray CompareWindowTest::run(const QStringList& args, int expected_status) {
  QProcess p;
  p.setWorkingDirectory(dir_.path());
  p.start(qEnvironmentVariable("XV_BIN_DIR") + QLatin1Char('/') + args.first(), args.mid(1));
  if (!p.waitForFinished(60000) || p.exitCode() != expected_status) {
    qWarning() << args << p.readAllStandardError();
    return {};
  }
  return p.readAllStandardOutput();
}

// NAME.xv1 with the entries; NAME.xv2 made from it by keyindex.
QString CompareWindowTest::write(const QString& name,
                                 const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string packed;
  for (const auto& [title, text] : entries) encode_packed_record(packed, title, text);
  QFile file(dir_.filePath(name + QStringLiteral(".xv1")));
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(packed.data(), static_cast<qint64>(packed.size()));
  file.close();
  run({QStringLiteral("keyindex"), QStringLiteral("T"), name}, 0);
  return dir_.filePath(name + QStringLiteral(".xv2"));
}

void CompareWindowTest::initTestCase() {
  QStandardPaths::setTestModeEnabled(true);  // recent files go to a test location
  QCoreApplication::setOrganizationName(QStringLiteral("xvtools-test"));
  QVERIFY(dir_.isValid());
}

void CompareWindowTest::comparedWithAnEarlierVersion() {
  // From old to new: kot rewritten, pies added, dom removed, ala and bla
  // (both typed 252) swapped.
  write(QStringLiteral("old"),
        {{"bla", "x"}, {"ala", "Alice"}, {"kot", "kitten"}, {"dom", "house"}});
  const QString now = write(QStringLiteral("new"),
                            {{"ala", "Alice"}, {"bla", "x"}, {"kot", "cat"}, {"pies", "dog"}});
  QVERIFY(QFile::exists(now));

  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QSignalSpy shown(&window, &MainWindow::dictionaryShown);
  window.openFile(now);
  QVERIFY(shown.wait(30000));

  CompareController* comparer = window.comparer();
  QSignalSpy compared(comparer, &CompareController::comparisonShown);
  comparer->compareWith(dir_.filePath(QStringLiteral("old.xv1")));  // built in memory
  QVERIFY(compared.wait(30000));

  ComparePanel* panel = comparer->panel();
  QCOMPARE(window.tabs()->currentWidget(), panel);
  QCOMPARE(panel->lists()->tabText(0), QStringLiteral("&Added (1)"));
  QCOMPARE(panel->lists()->tabText(1), QStringLiteral("&Removed (1)"));
  QCOMPARE(panel->lists()->tabText(2), QStringLiteral("C&hanged (1)"));
  QCOMPARE(panel->lists()->tabText(3), QStringLiteral("&Key sequences (3)"));
  const auto* changed = panel->findChild<QTableView*>(QStringLiteral("compareChanged"));
  QCOMPARE(changed->model()->index(0, 0).data().toString(), QStringLiteral("kot"));
  QCOMPARE(changed->model()->index(0, 1).data().toString(), QStringLiteral("kitten"));
  QCOMPARE(changed->model()->index(0, 2).data().toString(), QStringLiteral("cat"));
  const auto* removed = panel->findChild<QTableView*>(QStringLiteral("compareRemoved"));
  QCOMPARE(removed->model()->index(0, 0).data().toString(), QStringLiteral("dom"));

  // Saved as text: what xv2tool diff --keys prints for the two files.
  const QString saved = dir_.filePath(QStringLiteral("changes.txt"));
  QCOMPARE(panel->saveText(saved), QString());
  QFile text(saved);
  QVERIFY(text.open(QIODevice::ReadOnly));
  const QByteArray printed =
      run({QStringLiteral("xv2tool"), QStringLiteral("diff"), QStringLiteral("--keys"),
           QStringLiteral("old.xv1"), QStringLiteral("new.xv2")},
          1);
  QVERIFY(printed.contains("252\tbla, ala \u2192 ala, bla\n"));
  QCOMPARE(text.readAll(), printed);

  // The phone tab: keys towards a change are marked; typed, the old list shows.
  window.tabs()->setCurrentIndex(0);
  auto* keypad = window.findChild<Keypad*>();
  const auto marked = [keypad] {
    QString keys;
    for (char key = '2'; key <= '9'; ++key) {
      if (keypad->button(key)->property("leadsToChange").toBool()) keys += QLatin1Char(key);
    }
    return keys;
  };
  QTRY_COMPARE(marked(), QStringLiteral("237"));  // 252, 366, 7437
  ComparePhoneNote* note = comparer->note();
  QVERIFY(note->isVisible());
  window.phonePanel()->showKeys(QStringLiteral("25"));
  QTRY_COMPARE(marked(), QStringLiteral("2"));
  window.phonePanel()->showKeys(QStringLiteral("252"));
  QTRY_VERIFY(note->text().contains(QStringLiteral("bla, ala")));
  QVERIFY(note->text().contains(QStringLiteral("252 lists differently in old.xv1")));
  window.phonePanel()->showKeys(QStringLiteral("568"));
  QTRY_COMPARE(note->text(), QStringLiteral("568 lists the same in old.xv1."));

  // The same file again (reloaded) is compared again; another ends the comparison.
  window.openFile(now);
  QVERIFY(shown.wait(30000));
  // (The comparison of these small files may have ended while the spy above
  // waited.)
  QTRY_COMPARE_WITH_TIMEOUT(compared.size(), 2, 30000);
  QVERIFY(window.tabs()->indexOf(panel) > 0);
  QCOMPARE(panel->lists()->tabText(3), QStringLiteral("&Key sequences (3)"));
  window.openFile(dir_.filePath(QStringLiteral("old.xv2")));
  QVERIFY(shown.wait(30000));
  QCOMPARE(window.tabs()->indexOf(panel), -1);
  QVERIFY(!note->isVisible());
  QCOMPARE(marked(), QString());
}

}  // namespace xv::xv2view

QTEST_MAIN(xv::xv2view::CompareWindowTest)
#include "compare_window_test.moc"
