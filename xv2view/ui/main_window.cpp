#include "xv2view/ui/main_window.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "xv2view/core/unreachable_report.h"
#include "xv2view/core/word_search.h"
#include "xv2view/ui/compare_controller.h"
#include "xv2view/ui/open_job.h"
#include "xv2view/ui/phone_panel.h"
#include "xv2view/ui/search_panel.h"
#include "xv2view/ui/statistics_tab.h"

namespace xv::xv2view {
namespace {

QString title_for(const Dictionary& d) {
  const QString name = QFileInfo(QString::fromStdString(d.path())).fileName();
  if (!d.built_in_memory()) return name;
  const QString from = d.encoding == TextEncoding::utf8     ? MainWindow::tr("UTF-8 text")
                       : d.encoding == TextEncoding::cp1250 ? MainWindow::tr("Windows-1250 text")
                                                            : MainWindow::tr("packed dictionary");
  return MainWindow::tr("%1 (%2, key index built in memory, no file written)").arg(name, from);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      tabs_(new QTabWidget(this)),
      phone_(new PhonePanel(this)),
      search_(new SearchPanel(this)),
      statistics_(new StatisticsTab(this)),
      status_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
  setWindowTitle(QStringLiteral("xv2view"));
  setAcceptDrops(true);
  tabs_->setObjectName(QStringLiteral("tabs"));
  status_->setObjectName(QStringLiteral("status"));
  progress_->setObjectName(QStringLiteral("progress"));
  cancel_->setObjectName(QStringLiteral("cancel"));

  auto* phone_tab = new QWidget(this);
  auto* phone_layout = new QVBoxLayout(phone_tab);
  phone_layout->addWidget(search_);
  phone_layout->addWidget(phone_, 1);
  tabs_->addTab(phone_tab, tr("&Phone"));
  tabs_->addTab(statistics_, tr("&Statistics"));
  setCentralWidget(tabs_);

  statusBar()->addWidget(status_, 1);
  statusBar()->addPermanentWidget(progress_);
  statusBar()->addPermanentWidget(cancel_);
  compare_ = new CompareController(tabs_, phone_, this);
  progress_->setMaximumWidth(200);
  progress_->hide();
  cancel_->hide();
  cancel_->setFocusPolicy(Qt::NoFocus);
  build_menus();

  connect(cancel_, &QPushButton::clicked, this, &MainWindow::cancel_work);
  connect(search_, &SearchPanel::findRequested, this, &MainWindow::find_word);
  connect(statistics_, &StatisticsTab::keysChosen, this, [this](const QString& keys) {
    tabs_->setCurrentIndex(0);
    phone_->showKeys(keys);
  });
  connect(statistics_, &StatisticsTab::saveUnreachableRequested, this,
          &MainWindow::save_unreachable);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 0) phone_->setFocus();
  });
  show_idle(
      tr("Open a key index file (.xv2), a packed dictionary (.xv1) or a text dictionary "
         "(.xv0, .txt): File > Open, or drop it here."));
  resize(860, 640);
  phone_->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::build_menus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Open..."), QKeySequence::Open, this, &MainWindow::choose_file);
  recent_menu_ = file->addMenu(tr("Open &Recent"));
  file->addAction(tr("&Compare With..."), this, [this] { compare_->choose(this); });
  save_action_ = file->addAction(tr("&Save Unreachable Entries..."), QKeySequence::Save, this,
                                 &MainWindow::save_unreachable);
  save_action_->setEnabled(false);
  file->addSeparator();
  file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);
  update_recent_menu();

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(tr("&Find a Word"), QKeySequence::Find, this, [this] {
    tabs_->setCurrentIndex(0);
    search_->box()->setFocus();
    search_->box()->selectAll();
  });
  view->addAction(tr("&Phone"), QKeySequence(Qt::CTRL | Qt::Key_1), this, [this] {
    tabs_->setCurrentIndex(0);
    phone_->setFocus();
  });
  view->addAction(tr("&Statistics"), QKeySequence(Qt::CTRL | Qt::Key_2), this,
                  [this] { tabs_->setCurrentIndex(1); });

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(tr("&Keys"), this, [this] {
    QMessageBox::information(
        this, tr("Keys"),
        tr("Digits 2-9 press their keys; a letter presses its key (typing \"kot\" presses 5-6-8).\n"
           "Backspace or # takes back a key, Escape clears them.\n"
           "Up/Down and * move through the candidates.\n"
           "Ctrl+F finds a word; Ctrl+1 and Ctrl+2 switch between the tabs."));
  });
  help->addAction(tr("&About xv2view"), this, [this] {
    QMessageBox::about(this, tr("About xv2view"),
                       tr("xv2view %1\nShows a key index file (.xv2) the way the phone does.")
                           .arg(QApplication::applicationVersion()));
  });
}

void MainWindow::update_recent_menu() {
  recent_menu_->clear();
  const QStringList files = recent_.files();
  for (const QString& f : files) {
    recent_menu_->addAction(
        QFileInfo(f).fileName() + QStringLiteral("  (") + QFileInfo(f).path() + QLatin1Char(')'),
        this, [this, f] { openFile(f); });
  }
  recent_menu_->setEnabled(!files.isEmpty());
}

void MainWindow::choose_file() {
  const QString path = QFileDialog::getOpenFileName(
      this, tr("Open a dictionary"), QString(),
      tr("Dictionaries (*.xv2 *.xv1 *.xv0 *.txt);;Key index files (*.xv2);;All files (*)"));
  if (!path.isEmpty()) openFile(path);
}

void MainWindow::openFile(const QString& path) {
  open_job_.reset();  // a previous open is cancelled and waited for
  open_job_ = std::make_unique<OpenJob>(path);
  connect(open_job_.get(), &OpenJob::progress, this,
          [this](int percent) { show_busy(tr("Building the key index in memory..."), percent); });
  connect(open_job_.get(), &OpenJob::finished, this, &MainWindow::show_opened);
  show_busy(tr("Opening %1...").arg(QFileInfo(path).fileName()), -1);
}

void MainWindow::show_opened(const std::shared_ptr<OpenOutcome>& outcome) {
  const QString path = open_job_ ? open_job_->path() : QString();
  open_job_.release()->deleteLater();  // this runs inside its signal
  if (!outcome->dictionary) {
    const QString message = outcome->cancelled ? tr("Opening %1 was cancelled.").arg(path)
                                               : QString::fromStdString(outcome->error);
    show_idle(message);
    if (!outcome->cancelled) {
      auto* box =
          new QMessageBox(QMessageBox::Warning, tr("xv2view"), message, QMessageBox::Ok, this);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
    }
    emit openFailed(message);
    return;
  }
  if (check_job_) check_job_.release()->abandon();
  checks_.reset();
  dictionary_ = std::move(outcome->dictionary);
  compare_->setDictionary(dictionary_);
  phone_->setView(&dictionary_->view());
  statistics_->showDictionary(dictionary_.get());
  save_action_->setEnabled(false);
  search_->showAnswer({});
  setWindowTitle(title_for(*dictionary_) + QStringLiteral(" \u2014 xv2view"));
  recent_.add(path);
  update_recent_menu();
  if (tabs_->currentIndex() == 0) phone_->setFocus();
  emit dictionaryShown();

  check_job_ = std::make_unique<CheckJob>(dictionary_);
  connect(check_job_.get(), &CheckJob::finished, this, &MainWindow::show_checks);
  show_busy(tr("Checking the file and counting..."), -1);
}

void MainWindow::show_checks(const std::shared_ptr<const CheckResult>& result) {
  checks_ = result;
  statistics_->showResult(*result);
  save_action_->setEnabled(!result->statistics.unreachable.empty());
  const auto& s = result->statistics;
  QString message = tr("%1 records; %2 the phone cannot reach.")
                        .arg(dictionary_->view().record_count())
                        .arg(s.without_key_digits + s.not_in_trie);
  if (!result->report.sound()) {
    message = tr("The file is damaged: %n problem(s), listed in the Statistics tab.", nullptr,
                 static_cast<int>(result->report.total));
    tabs_->setCurrentIndex(1);
  }
  if (!dictionary_->warnings.empty()) message += tr(" The build gave warnings.");
  show_idle(message);
  emit checksShown();
}

void MainWindow::find_word(const QString& word) {
  if (!dictionary_) return;
  const std::string utf8 = word.trimmed().toStdString();
  std::span<const format::UnreachableEntry> unreachable;
  if (checks_) unreachable = checks_->statistics.unreachable;
  const WordPlace place = xv2view::find_word(dictionary_->view(), utf8, unreachable);
  search_->showAnswer(QString::fromStdString(describe(dictionary_->view(), utf8, place)));
  if (!place.keys.empty())
    phone_->showKeys(QString::fromStdString(place.keys), static_cast<int>(place.position));
}

void MainWindow::save_unreachable() {
  if (!dictionary_ || !checks_) return;
  const QString source = QString::fromStdString(dictionary_->path());
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Save the unreachable entries"),
      QFileInfo(source).completeBaseName() + QStringLiteral("-unreachable.txt"),
      tr("Text (*.txt)"));
  if (path.isEmpty()) return;
  const std::string text =
      unreachable_report(dictionary_->view(), QFileInfo(source).fileName().toStdString(),
                         checks_->statistics.unreachable);
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(text.data(), static_cast<qint64>(text.size())) < 0 || !out.commit()) {
    QMessageBox::warning(this, tr("xv2view"),
                         tr("Cannot write %1: %2").arg(path, out.errorString()));
    return;
  }
  show_idle(tr("Saved %1.").arg(path));
}

void MainWindow::cancel_work() {
  if (open_job_) {
    open_job_->cancel();  // finished() follows, with the outcome "cancelled"
    return;
  }
  if (check_job_) {
    check_job_.release()->abandon();  // its thread ends on its own; nothing is shown
    show_idle(tr("Checks cancelled."));
  }
}

void MainWindow::show_busy(const QString& what, int percent) {
  status_->setText(what);
  progress_->setRange(0, percent < 0 ? 0 : 100);
  if (percent >= 0) progress_->setValue(percent);
  progress_->show();
  cancel_->show();
}

void MainWindow::show_idle(const QString& message) {
  status_->setText(message);
  progress_->hide();
  cancel_->hide();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty() &&
      event->mimeData()->urls().first().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  openFile(urls.first().toLocalFile());
}

}  // namespace xv::xv2view
