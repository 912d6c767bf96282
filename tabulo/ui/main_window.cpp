#include "tabulo/ui/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>

#include <cstdio>

#include "common/platform/atomic_file.h"
#include "sources/dictionary_export.h"
#include "sources/source_kind.h"
#include "tabulo/ui/app_identity.h"
#include "tabulo/ui/export_job.h"
#include "tabulo/ui/export_report.h"
#include "tabulo/ui/form_layout.h"
#include "tabulo/ui/help_text.h"
#include "tabulo/ui/path_completion.h"

namespace xv::tabulo {
namespace {

// Creates a child widget with its object name and place from the form.
template <typename Widget>
Widget* place(QWidget* parent, const form::Place& where) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QLatin1String(where.name));
  widget->setGeometry(where.pixels());
  return widget;
}

std::string local_path(const QLineEdit* line_edit) {
  return QFile::encodeName(line_edit->text()).toStdString();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QLatin1String(form::kWindow.name));
  setFixedSize(form::kWindow.pixels().size());
  // The pixel layout was drawn for an 11-pixel font; Linux desktop fonts
  // run larger and would cut "Generuj XV1" off at the button's edges.
  QFont form_font = font();
  form_font.setPixelSize(11);
  setFont(form_font);

  frame_ = place<QFrame>(this, form::kFrame);
  frame_->setFrameStyle(QFrame::Box | QFrame::Sunken);

  database_label_ = place<QLabel>(frame_, form::kDatabaseLabel);
  database_label_->setText(QStringLiteral("Baza żródłowa"));
  database_path_ = place<QLineEdit>(frame_, form::kDatabasePath);
  database_path_->setText(QDir::homePath() + QStringLiteral("/lexon.mdb"));
  // The database box completes the names of every source Tabulo reads.
  QStringList sources;
  for (const std::string& pattern : sources::source_file_patterns()) {
    sources << QString::fromStdString(pattern);
  }
  add_path_completion(database_path_, sources);

  output_label_ = place<QLabel>(frame_, form::kOutputLabel);
  output_label_->setText(QStringLiteral("Plik wynikowy"));
  output_path_ = place<QLineEdit>(frame_, form::kOutputPath);
  output_path_->setText(QDir::homePath() + QStringLiteral("/moj.xv1"));
  add_path_completion(output_path_);

  export_button_ = place<QPushButton>(this, form::kExportButton);
  export_button_->setText(QStringLiteral("Generuj XV1"));

  // Created last, so it is drawn over the frame's top-right corner.
  help_button_ = place<QPushButton>(this, form::kHelpButton);
  help_button_->setText(QStringLiteral("?"));

  setTabOrder(export_button_, database_path_);
  setTabOrder(database_path_, output_path_);
  setTabOrder(output_path_, help_button_);
  setTabOrder(help_button_, export_button_);
  export_button_->setFocus();

  connect(help_button_, &QPushButton::clicked, this, &MainWindow::show_help);
  connect(export_button_, &QPushButton::clicked, this, &MainWindow::run_export);
  // Ctrl+O picks the database in a file dialog (the form has no button for it).
  connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this,
          &MainWindow::choose_database);

  setWindowTitle(window_caption());
}

// The file dialog of the database box: every source Tabulo reads, then one
// filter per kind.
void MainWindow::choose_database() {
  QStringList filters;
  for (const std::string& filter : sources::source_file_filters()) {
    filters << QString::fromStdString(filter);
  }
  const QString path =
      QFileDialog::getOpenFileName(this, QString(), QFileInfo(database_path_->text()).path(),
                                   filters.join(QStringLiteral(";;")));
  if (!path.isEmpty()) database_path_->setText(QDir::toNativeSeparators(path));
}

MainWindow::~MainWindow() = default;

void MainWindow::fill_paths(const QString& database_path, const QString& output_path) {
  if (!database_path.isEmpty()) database_path_->setText(database_path);
  if (!output_path.isEmpty()) output_path_->setText(output_path);
}

void MainWindow::show_help() {
  QMessageBox box(QMessageBox::Information, help_title(), help_text(), QMessageBox::Ok, this);
  box.exec();
}

void MainWindow::set_progress_delay(int milliseconds) { progress_delay_ms_ = milliseconds; }

void MainWindow::set_export_hold(std::function<void()> hold) { export_hold_ = std::move(hold); }

// The export runs on a thread of its own; a second click while it runs does
// nothing. An export that takes more than a moment shows its progress in a
// box of its own above the window (a busy bar while the row count is not
// known). The box is not modal: a modal progress box handles events inside
// each update, where the export's end would delete it under its own feet.
void MainWindow::run_export() {
  if (export_job_) return;
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  // No cancel button (QString()): an export cannot be stopped halfway.
  progress_ =
      new QProgressDialog(QStringLiteral("Generowanie pliku XV1..."), QString(), 0, 0, this);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setWindowTitle(application_name());
  progress_->setMinimumDuration(progress_delay_ms_);
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  export_job_ = std::make_unique<ExportJob>(local_path(database_path_), local_path(output_path_),
                                            export_hold_);
  connect(export_job_.get(), &ExportJob::progress, this, &MainWindow::show_progress);
  connect(export_job_.get(), &ExportJob::finished, this, &MainWindow::finish_export);
}

void MainWindow::show_progress(qulonglong rows_done, qulonglong rows_total) {
  if (progress_ == nullptr || rows_total == 0) return;
  // The bar counts in thousandths: a table's row count may not fit an int.
  progress_->setMaximum(1000);
  progress_->setValue(static_cast<int>(rows_done * 1000 / rows_total));
}

void MainWindow::finish_export(std::shared_ptr<const ExportResult> result) {
  export_job_.release()->deleteLater();  // this runs inside its signal
  delete progress_;
  progress_ = nullptr;
  QGuiApplication::restoreOverrideCursor();
  // The window's texts stay as they are; what the export removed is said on
  // stderr, as the command line says it.
  for (const std::string& leftover : result->removed_leftovers) {
    std::fprintf(stderr, "Tabulo: %s\n", removed_leftover_note(leftover).c_str());
  }
  show_export_report(this, *result);
}

}  // namespace xv::tabulo
