// The window of xv2view: the phone tab (phone and "find a word") and the
// statistics tab, File menu with Open, recent files and saving the
// unreachable list, drag and drop, and a status bar with the progress and
// Cancel of the work that runs off this thread. It lays out and forwards;
// the work is done by the core (phone, word search, in-memory builds) and
// the format's view, verify and statistics.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "xv2view/core/dictionary.h"
#include "xv2view/ui/check_job.h"
#include "xv2view/ui/file_job.h"
#include "xv2view/ui/recent_files.h"

class QFileSystemWatcher;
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
  // Opens the open file again (F5), keeping the typed keys and the
  // highlighted entry.
  void reload();

  // Save for the phone: asks for the label (remembered per file), then for
  // the file, and saves. The second form is the saving itself.
  void saveForPhone();
  void saveForPhoneTo(const QString& label, const QString& path);
  // Export packed dictionary: asks for the file and exports to it.
  void exportPacked();
  void exportPackedTo(const QString& path);

  QString statusText() const;
  // The notice that the open file changed on the disk, shown or hidden.
  QWidget* changedNotice() const { return changed_notice_; }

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
  // A save or export ended: ok, or why not (the message the window shows).
  void fileWritten(const xv::Status& status);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void build_menus();
  void choose_file();
  void show_opened(const std::shared_ptr<OpenResult>& outcome);
  void show_checks(const std::shared_ptr<const CheckResult>& result);
  void find_word(const QString& word);
  void find_in_texts(const QString& word);
  void show_match(std::uint32_t record);
  void save_faults();
  // Runs `work` off this thread and reports its end; `on_success` runs here
  // after a success.
  void write_file(const QString& what, const QString& path,
                  std::function<Status(std::uint64_t* size)> work,
                  std::function<void()> on_success = {});
  void watch(const QString& path);
  QString remembered_label() const;
  void cancel_work();
  void show_busy(const QString& what, int percent);  // percent < 0: no measure
  void show_idle(const QString& message);
  void update_recent_menu();

  std::shared_ptr<const Dictionary> dictionary_;
  std::shared_ptr<const CheckResult> checks_;
  std::unique_ptr<OpenJob> open_job_;
  std::unique_ptr<CheckJob> check_job_;
  std::unique_ptr<FileJob> file_job_;
  RecentFiles recent_;
  // Set while the open file is opened again: what the phone showed.
  struct PhoneState {
    QString keys;
    std::size_t selected = 0;
    std::string title;  // Windows-1250
  };
  std::optional<PhoneState> reloading_;
  QString open_path_;  // the file the window shows

  QTabWidget* tabs_;
  PhonePanel* phone_;
  SearchPanel* search_;
  StatisticsTab* statistics_;
  CompareController* compare_ = nullptr;  // "Compare With...": its tab and phone note
  QMenu* recent_menu_ = nullptr;
  QAction* save_action_ = nullptr;
  QAction* save_phone_action_ = nullptr;
  QAction* export_action_ = nullptr;
  QAction* reload_action_ = nullptr;
  QFileSystemWatcher* watcher_;
  QWidget* changed_notice_;
  QLabel* changed_label_;
  QLabel* status_;
  QProgressBar* progress_;
  QPushButton* cancel_;
};

}  // namespace xv::xv2view
