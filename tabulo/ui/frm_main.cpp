#include "frm_main.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app_identity.h"
#include "dictionary_export.h"
#include "export_report.h"
#include "help_text.h"
#include "path_completion.h"

namespace xv::tabulo {
namespace {

// Creates a child widget with its object name and geometry in pixels.
template <typename Widget>
Widget* place(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

std::string local_path(const QLineEdit* line_edit) {
  return QFile::encodeName(line_edit->text()).toStdString();
}

}  // namespace

frmMain::frmMain(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setFixedSize(351, 184);
  // The pixel layout was drawn for an 11-pixel font; Linux desktop fonts
  // run larger and would cut "Generuj XV1" off at the button's edges.
  QFont form_font = font();
  form_font.setPixelSize(11);
  setFont(form_font);

  fraMain = place<QFrame>(this, "fraMain", 0, 0, 345, 129);
  fraMain->setFrameStyle(QFrame::Box | QFrame::Sunken);

  lblDBPath = place<QLabel>(fraMain, "lblDBPath", 8, 16, 129, 17);
  lblDBPath->setText(QStringLiteral("Baza żródłowa"));
  txtDBPath = place<QLineEdit>(fraMain, "txtDBPath", 8, 32, 321, 21);
  txtDBPath->setText(QDir::homePath() + QStringLiteral("/lexon.mdb"));
  add_path_completion(txtDBPath);

  lblXV1Path = place<QLabel>(fraMain, "lblXV1Path", 8, 64, 137, 17);
  lblXV1Path->setText(QStringLiteral("Plik wynikowy"));
  txtXV1Path = place<QLineEdit>(fraMain, "txtXV1Path", 8, 80, 321, 21);
  txtXV1Path->setText(QDir::homePath() + QStringLiteral("/moj.xv1"));
  add_path_completion(txtXV1Path);

  cmdLexon_xv1 = place<QPushButton>(this, "cmdLexon_xv1", 272, 144, 73, 33);
  cmdLexon_xv1->setText(QStringLiteral("Generuj XV1"));

  // Created last, so it is drawn over the frame's top-right corner.
  cmdhelp = place<QPushButton>(this, "cmdhelp", 333, 0, 17, 17);
  cmdhelp->setText(QStringLiteral("?"));

  setTabOrder(cmdLexon_xv1, txtDBPath);
  setTabOrder(txtDBPath, txtXV1Path);
  setTabOrder(txtXV1Path, cmdhelp);
  setTabOrder(cmdhelp, cmdLexon_xv1);
  cmdLexon_xv1->setFocus();

  connect(cmdhelp, &QPushButton::clicked, this, &frmMain::cmdhelp_Click);
  connect(cmdLexon_xv1, &QPushButton::clicked, this, &frmMain::cmdLexon_xv1_Click);

  Form_Load();
}

void frmMain::fill_paths(const QString& database_path, const QString& output_path) {
  if (!database_path.isEmpty()) txtDBPath->setText(database_path);
  if (!output_path.isEmpty()) txtXV1Path->setText(output_path);
}

void frmMain::Form_Load() { setWindowTitle(window_caption()); }

void frmMain::cmdhelp_Click() {
  QMessageBox box(QMessageBox::Information, help_title(), help_text(), QMessageBox::Ok, this);
  box.exec();
}

// Runs on this thread: the window takes no input until the export is over.
void frmMain::cmdLexon_xv1_Click() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const ExportResult result = export_dictionary(local_path(txtDBPath), local_path(txtXV1Path));
  QGuiApplication::restoreOverrideCursor();
  show_export_report(this, result);
}

}  // namespace xv::tabulo
