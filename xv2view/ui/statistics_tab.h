// The dictionary at a glance: the header, the result of the structural
// checks (each problem with its file offset), a chart of candidate-list
// lengths, the 20 most crowded key sequences (a click shows one on the
// phone) and the entries the phone cannot reach, which can be saved as text.
#pragma once

#include <QWidget>

#include <memory>

#include "xv2view/core/dictionary.h"
#include "xv2view/ui/check_job.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace xv::xv2view {

class LengthChart;

class StatisticsTab : public QWidget {
  Q_OBJECT

 public:
  // The unreachable list shows at most this many rows; the saved text has all.
  static constexpr int kMaxUnreachableRows = 5000;

  explicit StatisticsTab(QWidget* parent = nullptr);

  // Shows the header at once; the rest waits for showResult().
  void showDictionary(const Dictionary* dictionary);
  void showResult(const CheckResult& result);

 signals:
  void keysChosen(const QString& keys);
  void saveUnreachableRequested();

 private:
  const Dictionary* dictionary_ = nullptr;
  QLabel* header_;
  QLabel* verdict_;
  QListWidget* problems_;
  LengthChart* chart_;
  QTreeWidget* crowded_;
  QLabel* unreachable_count_;
  QTreeWidget* unreachable_;
  QPushButton* save_;
};

}  // namespace xv::xv2view
