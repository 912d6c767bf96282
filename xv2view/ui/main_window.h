// The window of xv2view: the phone tab (phone and "find a word") and the
// statistics tab, File menu with Open, recent files and saving the
// unreachable list, drag and drop, and a status bar with the progress and
// Cancel of the work that runs off this thread. It lays out and forwards;
// the work is done by the core (phone, word search, in-memory builds) and
// the format's view, verify and statistics.
#pragma once

#include <QMainWindow>

#include <memory>

#include "xv2view/core/dictionary.h"
#include "xv2view/ui/check_job.h"
#include "xv2view/ui/recent_files.h"

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace xv::xv2view {

class CompareController;
class OpenJob;
class PhonePanel;
class SearchPanel;
class StatisticsTab;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Opens a .xv2, or builds the key index of a .xv1/.xv0/.txt in memory;
  // the work runs off this thread.
  void openFile(const QString& path);

  PhonePanel* phonePanel() const { return phone_; }
  SearchPanel* searchPanel() const { return search_; }
  StatisticsTab* statisticsTab() const { return statistics_; }
  QTabWidget* tabs() const { return tabs_; }
  CompareController* comparer() const { return compare_; }
  const Dictionary* dictionary() const { return dictionary_.get(); }

 signals:
  void dictionaryShown();  // the phone shows the newly opened dictionary
  void openFailed(const QString& message);
  void checksShown();  // the statistics tab shows the checks and statistics

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void build_menus();
  void choose_file();
  void show_opened(const std::shared_ptr<OpenOutcome>& outcome);
  void show_checks(const std::shared_ptr<const CheckResult>& result);
  void find_word(const QString& word);
  void save_unreachable();
  void cancel_work();
  void show_busy(const QString& what, int percent);  // percent < 0: no measure
  void show_idle(const QString& message);
  void update_recent_menu();

  std::shared_ptr<const Dictionary> dictionary_;
  std::shared_ptr<const CheckResult> checks_;
  std::unique_ptr<OpenJob> open_job_;
  std::unique_ptr<CheckJob> check_job_;
  RecentFiles recent_;

  QTabWidget* tabs_;
  PhonePanel* phone_;
  SearchPanel* search_;
  StatisticsTab* statistics_;
  CompareController* compare_ = nullptr;  // "Compare With...": its tab and phone note
  QMenu* recent_menu_ = nullptr;
  QAction* save_action_ = nullptr;
  QLabel* status_;
  QProgressBar* progress_;
  QPushButton* cancel_;
};

}  // namespace xv::xv2view
