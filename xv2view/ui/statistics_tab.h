// The dictionary at a glance: the header, the result of the structural
// checks (each problem with its file offset), a chart of candidate-list
// lengths, the 20 most crowded key sequences (a click shows one on the
// phone), what the phone will get wrong (unreachable entries, titles cut
// short or with no keys, titles that look like UTF-8 stored as
// Windows-1250; saved as text on request) and the warnings of a build in
// memory, each with its record or line number.
#pragma once

#include <QWidget>

#include <memory>

#include "xv2view/core/dictionary.h"
#include "xv2view/ui/check_job.h"

class QFormLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace xv::xv2view {

class LengthChart;

class StatisticsTab : public QWidget {
  Q_OBJECT

 public:
  // The list of faults shows at most this many rows; the saved text has all.
  static constexpr int kMaxFaultRows = 5000;

  explicit StatisticsTab(QWidget* parent = nullptr);

  // Shows the header and the build's warnings at once; the rest waits for
  // showResult().
  void showDictionary(const Dictionary* dictionary);
  void showResult(const CheckResult& result);

  QFormLayout* headerForm() const { return header_; }
  LengthChart* chart() const { return chart_; }

 signals:
  void keysChosen(const QString& keys);
  void saveFaultsRequested();

 private:
  void show_header(const Dictionary* dictionary);

  const Dictionary* dictionary_ = nullptr;
  QFormLayout* header_;
  QLabel* verdict_;
  QListWidget* problems_;
  LengthChart* chart_;
  QTreeWidget* crowded_;
  QTabWidget* lists_;
  QLabel* faults_count_;
  QTreeWidget* faults_;
  QPushButton* save_;
  QListWidget* warnings_;
};

}  // namespace xv::xv2view
