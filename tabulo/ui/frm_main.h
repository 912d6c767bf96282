#pragma once
// frmMain, the program's only window: the database path, the output path,
// the export button and the "?" button. It lays out its controls and hands
// each click to its handler; the export itself is export_dictionary().

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace xv::tabulo {

class frmMain : public QWidget {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);

  // Puts the paths given on the command line into the two boxes; an empty
  // path keeps the box's default.
  void fill_paths(const QString& database_path, const QString& output_path);

 private slots:
  void Form_Load();
  void cmdhelp_Click();
  void cmdLexon_xv1_Click();

 private:
  QFrame* fraMain;
  QLabel* lblDBPath;
  QLineEdit* txtDBPath;
  QLabel* lblXV1Path;
  QLineEdit* txtXV1Path;
  QPushButton* cmdLexon_xv1;
  QPushButton* cmdhelp;
};

}  // namespace xv::tabulo
