#pragma once
// Tabulo's only window: the database path, the output path, the export
// button and the "?" button. It lays out its controls (form_layout.h) and
// hands each click to its handler; the export itself is export_dictionary().
// The window and its controls carry the object names of the original form
// (frmMain, txtDBPath, ...).

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace xv::tabulo {

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);

  // Puts the paths given on the command line into the two boxes; an empty
  // path keeps the box's default.
  void fill_paths(const QString& database_path, const QString& output_path);

 private slots:
  void show_help();
  void run_export();

 private:
  QFrame* frame_;
  QLabel* database_label_;
  QLineEdit* database_path_;
  QLabel* output_label_;
  QLineEdit* output_path_;
  QPushButton* export_button_;
  QPushButton* help_button_;
};

}  // namespace xv::tabulo
