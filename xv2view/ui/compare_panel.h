// The Comparison tab: what changed between the dictionary compared with
// (the old version) and the open one: a line of counts, the added, removed
// and changed entries and the key sequences whose lists differ (a double
// click shows one on the phone), and "Save as Text...", which writes the
// lines `xv2tool diff --keys` prints. While the comparison runs it says so,
// with a Cancel button.
#pragma once

#include <QWidget>

#include <memory>

#include "xv2view/core/comparison.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

namespace xv::xv2view {

class ChangesModel;

class ComparePanel : public QWidget {
  Q_OBJECT

 public:
  // The key sequence list shows at most this many rows; the saved text has all.
  static constexpr int kMaxKeyRows = 5000;

  explicit ComparePanel(QWidget* parent = nullptr);

  void showRunning(const QString& other);
  void showComparison(std::shared_ptr<const Comparison> comparison);
  void showFailure(const QString& message);

  // Writes the comparison's lines to `path` (replaced only when complete);
  // an empty string, or why it could not be written.
  QString saveText(const QString& path) const;

  QTabWidget* lists() const { return lists_; }
  QLabel* summary() const { return summary_; }

 signals:
  void keysChosen(const QString& keys);
  void cancelRequested();

 private:
  void choose_save_path();

  std::shared_ptr<const Comparison> comparison_;
  QLabel* summary_;
  QTabWidget* lists_;
  ChangesModel* models_[3];
  QListWidget* keys_;
  QPushButton* save_;
  QPushButton* cancel_;
};

}  // namespace xv::xv2view
