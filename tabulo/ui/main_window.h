#pragma once
// Tabulo's only window: the database path, the output path, the export
// button and the "?" button. It lays out its controls (form_layout.h) and
// hands each click to its handler; the export itself is export_dictionary(),
// run off this thread by an ExportJob while the window keeps repainting.
// The window and its controls carry the object names of the original form
// (frmMain, txtDBPath, ...).

#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;

namespace xv::sources {
struct ExportResult;
}  // namespace xv::sources

namespace xv::tabulo {

class ExportJob;
using sources::ExportResult;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;  // waits for an export that is still running

  // Puts the paths given on the command line into the two boxes; an empty
  // path keeps the box's default.
  void fill_paths(const QString& database_path, const QString& output_path);

  // How long an export runs before its progress box appears (half a second).
  void set_progress_delay(int milliseconds);
  // Runs on each export's thread before the export begins (for tests that
  // must see the window while an export is still running).
  void set_export_hold(std::function<void()> hold);

 private slots:
  void show_help();
  void choose_database();
  void run_export();
  void show_progress(qulonglong rows_done, qulonglong rows_total);
  void finish_export(std::shared_ptr<const ExportResult> result);

 private:
  QFrame* frame_;
  QLabel* database_label_;
  QLineEdit* database_path_;
  QLabel* output_label_;
  QLineEdit* output_path_;
  QPushButton* export_button_;
  QPushButton* help_button_;
  std::unique_ptr<ExportJob> export_job_;  // while an export runs
  QProgressDialog* progress_ = nullptr;    // shown when an export takes a while
  int progress_delay_ms_ = 500;
  std::function<void()> export_hold_;
};

}  // namespace xv::tabulo
