#include "xv2view/ui/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "format/folding.h"
#include "xv2view/core/phone_faults.h"
#include "xv2view/core/save.h"
#include "xv2view/core/source_build.h"
#include "xv2view/core/text_search.h"
#include "xv2view/core/unreachable_report.h"
#include "xv2view/core/word_search.h"
#include "xv2view/ui/app_icon.h"
#include "xv2view/ui/candidate_model.h"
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
  const QString from = d.kind() == SourceKind::database
                           ? QString::fromStdString(export_source_description(d.path()))
                       : d.encoding == TextEncoding::utf8   ? MainWindow::tr("UTF-8 text")
                       : d.encoding == TextEncoding::cp1250 ? MainWindow::tr("Windows-1250 text")
                                                            : MainWindow::tr("packed dictionary");
  return MainWindow::tr("%1 (%2, key index built in memory, no file written)").arg(name, from);
}

// The settings key of the label remembered for `path`.
QString label_key(const QString& path) {
  return QStringLiteral("labels/") +
         QString::fromLatin1(QFileInfo(path).absoluteFilePath().toUtf8().toBase64(
             QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString size_text(std::uint64_t bytes) {
  return MainWindow::tr("%1 bytes").arg(QLocale().toString(static_cast<qulonglong>(bytes)));
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      tabs_(new QTabWidget(this)),
      phone_(new PhonePanel(this)),
      search_(new SearchPanel(this)),
      statistics_(new StatisticsTab(this)),
      watcher_(new QFileSystemWatcher(this)),
      changed_notice_(new QWidget(this)),
      changed_label_(new QLabel(this)),
      status_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
  setWindowTitle(QStringLiteral("xv2view"));
  setWindowIcon(application_icon());
  setAcceptDrops(true);
  tabs_->setObjectName(QStringLiteral("tabs"));
  status_->setObjectName(QStringLiteral("status"));
  progress_->setObjectName(QStringLiteral("progress"));
  cancel_->setObjectName(QStringLiteral("cancel"));
  changed_notice_->setObjectName(QStringLiteral("changedNotice"));

  // "words.xv2 changed on the disk. [Reload]" above the tabs.
  auto* notice_layout = new QHBoxLayout(changed_notice_);
  notice_layout->setContentsMargins(6, 2, 6, 2);
  auto* reload_button = new QPushButton(tr("&Reload"), changed_notice_);
  reload_button->setObjectName(QStringLiteral("reloadButton"));
  notice_layout->addWidget(changed_label_, 1);
  notice_layout->addWidget(reload_button);
  changed_notice_->setAutoFillBackground(true);
  QPalette notice_palette = changed_notice_->palette();
  notice_palette.setColor(QPalette::Window, notice_palette.color(QPalette::ToolTipBase));
  notice_palette.setColor(QPalette::WindowText, notice_palette.color(QPalette::ToolTipText));
  changed_notice_->setPalette(notice_palette);
  changed_notice_->hide();

  auto* phone_tab = new QWidget(this);
  auto* phone_layout = new QVBoxLayout(phone_tab);
  phone_layout->addWidget(search_);
  phone_layout->addWidget(phone_, 1);
  tabs_->addTab(phone_tab, tr("&Phone"));
  tabs_->addTab(statistics_, tr("&Statistics"));
  auto* central = new QWidget(this);
  auto* central_layout = new QVBoxLayout(central);
  central_layout->setContentsMargins(0, 0, 0, 0);
  central_layout->setSpacing(0);
  central_layout->addWidget(changed_notice_);
  central_layout->addWidget(tabs_, 1);
  setCentralWidget(central);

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
  connect(reload_button, &QPushButton::clicked, this, &MainWindow::reload);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
    if (path != open_path_) return;
    changed_label_->setText(tr("%1 changed on the disk; what you see is what was read before.")
                                .arg(QFileInfo(path).fileName()));
    changed_notice_->show();
    watch(path);  // a file replaced by a rename is watched again under its name
  });
  connect(search_, &SearchPanel::findRequested, this, &MainWindow::find_word);
  connect(search_, &SearchPanel::textSearchRequested, this, &MainWindow::find_in_texts);
  connect(search_, &SearchPanel::matchChosen, this, &MainWindow::show_match);
  connect(statistics_, &StatisticsTab::keysChosen, this, [this](const QString& keys) {
    tabs_->setCurrentIndex(0);
    phone_->showKeys(keys);
  });
  connect(statistics_, &StatisticsTab::saveFaultsRequested, this, &MainWindow::save_faults);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 0) phone_->setFocus();
  });
  show_idle(
      tr("Open a key index file (.xv2), a packed (.xv1) or text (.xv0, .txt) dictionary, or a "
         "source such as an Access database: File > Open, or drop it here."));
  resize(860, 640);
  phone_->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::build_menus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Open..."), QKeySequence::Open, this, &MainWindow::choose_file);
  recent_menu_ = file->addMenu(tr("Open &Recent"));
  file->addAction(tr("&Compare With..."), this, [this] { compare_->choose(this); });
  reload_action_ =
      file->addAction(tr("Re&load"), QKeySequence(Qt::Key_F5), this, &MainWindow::reload);
  file->addSeparator();
  save_phone_action_ =
      file->addAction(tr("Save for the &Phone..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                      this, &MainWindow::saveForPhone);
  export_action_ =
      file->addAction(tr("&Export Packed Dictionary..."), QKeySequence(Qt::CTRL | Qt::Key_E), this,
                      &MainWindow::exportPacked);
  save_action_ = file->addAction(tr("&Save What the Phone Gets Wrong..."), QKeySequence::Save, this,
                                 &MainWindow::save_faults);
  for (QAction* a : {reload_action_, save_phone_action_, export_action_, save_action_})
    a->setEnabled(false);
  file->addSeparator();
  file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);
  update_recent_menu();

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(tr("&Find a Word"), QKeySequence::Find, this, [this] {
    tabs_->setCurrentIndex(0);
    search_->setMode(SearchPanel::Mode::word);
    search_->box()->setFocus();
    search_->box()->selectAll();
  });
  view->addAction(tr("Find in &Texts"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this,
                  [this] {
                    tabs_->setCurrentIndex(0);
                    search_->setMode(SearchPanel::Mode::texts);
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
           "Ctrl+F finds a word, Ctrl+Shift+F finds a word in the texts; Ctrl+1 and Ctrl+2\n"
           "switch between the tabs; F5 reloads the file; Ctrl+Shift+S saves it for the phone."));
  });
  help->addAction(tr("&About xv2view"), this, [this] {
    QMessageBox about(QMessageBox::NoIcon, tr("About xv2view"),
                      tr("xv2view %1\nShows a dictionary the way the keypad phone does, and "
                         "saves its key index file (.xv2) for the phone.")
                          .arg(QApplication::applicationVersion()),
                      QMessageBox::Ok, this);
    about.setIconPixmap(windowIcon().pixmap(48, 48));
    about.exec();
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
      tr("Dictionaries (*.xv2 *.xv1 *.xv0 *.txt *.mdb *.accdb *.sqlite *.sqlite3 *.db *.csv *.tsv "
         "*.ods *.xlsx *.index *.ifo);;Key index files (*.xv2);;All files (*)"));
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

void MainWindow::reload() {
  if (open_path_.isEmpty()) return;
  PhoneState state;
  state.keys = QString::fromStdString(phone_->phone().keys());
  state.selected = phone_->phone().selected();
  if (const auto current = phone_->phone().current()) state.title = std::string(current->title);
  reloading_ = state;
  openFile(open_path_);
}

void MainWindow::show_opened(const std::shared_ptr<OpenResult>& outcome) {
  const QString path = open_job_ ? open_job_->path() : QString();
  open_job_.release()->deleteLater();  // this runs inside its signal
  const std::optional<PhoneState> restore = std::exchange(reloading_, std::nullopt);
  if (!outcome->dictionary) {
    const bool cancelled = outcome->status.is(StatusKind::cancelled);
    const QString message = cancelled ? tr("Opening %1 was cancelled.").arg(path)
                                      : QString::fromStdString(outcome->status.message());
    show_idle(message);
    if (!cancelled) {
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
  // The previous dictionary lives until nothing shows it any more.
  const std::shared_ptr<const Dictionary> previous = std::move(dictionary_);
  dictionary_ = std::move(outcome->dictionary);
  compare_->setDictionary(dictionary_);
  phone_->setView(&dictionary_->view());
  statistics_->showDictionary(dictionary_.get());
  save_action_->setEnabled(false);
  for (QAction* a : {reload_action_, save_phone_action_, export_action_}) a->setEnabled(true);
  if (restore) {
    // The same keys, and the same entry where it is still listed.
    phone_->showKeys(restore->keys, 0);
    const auto& listed = phone_->phone().candidates();
    std::size_t index = std::min(restore->selected, listed.empty() ? 0 : listed.size() - 1);
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (listed[i].title == restore->title) {
        index = i;
        break;
      }
    }
    phone_->showKeys(restore->keys, static_cast<int>(index));
  } else {
    search_->clear();
  }
  changed_notice_->hide();
  setWindowTitle(title_for(*dictionary_) + QStringLiteral(" \u2014 xv2view"));
  open_path_ = path;
  watch(path);
  recent_.add(path);
  update_recent_menu();
  if (tabs_->currentIndex() == 0) phone_->setFocus();
  emit dictionaryShown();

  check_job_ = std::make_unique<CheckJob>(dictionary_);
  connect(check_job_.get(), &CheckJob::finished, this, &MainWindow::show_checks);
  show_busy(tr("Checking the file and counting..."), -1);
}

void MainWindow::watch(const QString& path) {
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (QFileInfo::exists(path)) watcher_->addPath(path);
}

void MainWindow::show_checks(const std::shared_ptr<const CheckResult>& result) {
  checks_ = result;
  statistics_->showResult(*result);
  save_action_->setEnabled(!result->faults.empty());
  const auto& s = result->statistics;
  QString message = tr("%1 records; %2 the phone cannot reach.")
                        .arg(dictionary_->view().record_count())
                        .arg(s.without_key_digits + s.not_in_trie);
  if (!result->report.sound()) {
    message = tr("The file is damaged: %n problem(s), listed in the Statistics tab.", nullptr,
                 static_cast<int>(result->report.total));
    tabs_->setCurrentIndex(1);
  }
  if (!dictionary_->warnings.empty())
    message += tr(" The build gave warnings: see the Statistics tab.");
  show_idle(message);
  emit checksShown();
}

void MainWindow::find_word(const QString& word) {
  if (!dictionary_) return;
  search_->showMatches({});
  const std::string utf8 = word.trimmed().toStdString();
  std::span<const format::UnreachableEntry> unreachable;
  if (checks_) unreachable = checks_->statistics.unreachable;
  const WordPlace place = xv2view::find_word(dictionary_->view(), utf8, unreachable);
  search_->showAnswer(QString::fromStdString(describe(dictionary_->view(), utf8, place)));
  // A word with no keys searches nothing: the phone shows no keys (and the
  // entry, when the dictionary has it under no keys).
  if (!place.keys.empty() || place.kind == WordPlace::Kind::no_keys)
    phone_->showKeys(QString::fromStdString(place.keys), static_cast<int>(place.position));
}

void MainWindow::find_in_texts(const QString& word) {
  if (!dictionary_) return;
  constexpr std::size_t kShown = 1000;
  TextMatches matches;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const Status s =
      xv2view::find_in_texts(dictionary_->view(), word.trimmed().toStdString(), kShown, matches);
  QApplication::restoreOverrideCursor();
  if (!s) {
    search_->showAnswer(QString::fromStdString(s.message()));
    search_->showMatches({});
    return;
  }
  std::vector<std::pair<std::uint32_t, QString>> shown;
  for (const std::uint32_t r : matches.records) {
    shown.emplace_back(r, QString::fromStdString(title_utf8(dictionary_->view(), r)));
  }
  const QLocale locale;
  const QString total = locale.toString(static_cast<qulonglong>(matches.total));
  search_->showAnswer(matches.total == 0 ? tr("No text holds \"%1\".").arg(word.trimmed())
                      : matches.total > matches.records.size()
                          ? tr("%1 entries; showing the first %2")
                                .arg(total, locale.toString(matches.records.size()))
                          : tr("%1 entries").arg(total));
  search_->showMatches(shown);
}

void MainWindow::show_match(std::uint32_t record) {
  if (!dictionary_) return;
  const format::KeyIndexView& view = dictionary_->view();
  const auto entry = view.record(record);
  if (!entry) return;
  std::span<const format::UnreachableEntry> unreachable;
  if (checks_) unreachable = checks_->statistics.unreachable;
  const std::string title = title_utf8(view, record);
  const WordPlace place = xv2view::find_word(view, title, unreachable);
  if (!place.keys.empty() || place.kind == WordPlace::Kind::no_keys)
    phone_->showKeys(QString::fromStdString(place.keys), static_cast<int>(place.position));
}

void MainWindow::save_faults() {
  if (!dictionary_ || !checks_) return;
  const QString source = QString::fromStdString(dictionary_->path());
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Save what the phone will get wrong"),
      QFileInfo(source).completeBaseName() + QStringLiteral("-phone-faults.txt"),
      tr("Text (*.txt)"));
  if (path.isEmpty()) return;
  const std::string text = phone_faults_report(
      dictionary_->view(), QFileInfo(source).fileName().toStdString(), checks_->faults);
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(text.data(), static_cast<qint64>(text.size())) < 0 || !out.commit()) {
    const QString message = tr("Not saved: cannot write %1: %2").arg(path, out.errorString());
    show_idle(message);
    QMessageBox::warning(this, tr("xv2view"), message);
    return;
  }
  show_idle(tr("Saved %1 (%2).").arg(path, size_text(text.size())));
}

QString MainWindow::remembered_label() const {
  if (!dictionary_) return {};
  const QVariant remembered = QSettings().value(label_key(open_path_));
  if (remembered.isValid()) return remembered.toString();
  if (!dictionary_->built_in_memory() && dictionary_->view().has_header())
    return from_cp1250(dictionary_->view().header().label);
  return QString::fromStdString(label_for(dictionary_->path()));
}

void MainWindow::saveForPhone() {
  if (!dictionary_) return;
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("labelDialog"));
  dialog.setWindowTitle(tr("Save for the phone"));
  dialog.setLabelText(tr("The dictionary's label on the phone (at most 15 characters):"));
  dialog.setTextValue(remembered_label());
  if (dialog.exec() != QDialog::Accepted) return;
  const QString label = dialog.textValue();
  const QFileInfo source(open_path_);
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Save the key index file for the phone"),
      source.absoluteDir().filePath(source.completeBaseName() + QStringLiteral(".xv2")),
      tr("Key index files (*.xv2);;All files (*)"));
  if (path.isEmpty()) return;
  saveForPhoneTo(label, path);
}

void MainWindow::saveForPhoneTo(const QString& label, const QString& path) {
  if (!dictionary_) return;
  if (checks_ && !checks_->report.sound()) {
    const QString message =
        tr("Not saved: %1 is damaged (see the Statistics tab).").arg(open_path_);
    show_idle(message);
    emit fileWritten(Status::bad_input(message.toStdString()));
    return;
  }
  write_file(
      tr("Saving %1 for the phone...").arg(QFileInfo(path).fileName()), path,
      [d = dictionary_, label = label.toStdString(),
       target = path.toStdString()](std::uint64_t* size) {
        return save_key_index(*d, label, XV2VIEW_CONTACT_LINK, target, size);
      },
      // The label saved is the one offered next time for this file.
      [key = label_key(open_path_), label] { QSettings().setValue(key, label); });
}

void MainWindow::exportPacked() {
  if (!dictionary_) return;
  const QFileInfo source(open_path_);
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Export the packed dictionary"),
      source.absoluteDir().filePath(source.completeBaseName() + QStringLiteral(".xv1")),
      tr("Packed dictionaries (*.xv1);;All files (*)"));
  if (!path.isEmpty()) exportPackedTo(path);
}

void MainWindow::exportPackedTo(const QString& path) {
  if (!dictionary_) return;
  write_file(tr("Exporting %1...").arg(QFileInfo(path).fileName()), path,
             [d = dictionary_, target = path.toStdString()](std::uint64_t* size) {
               return export_packed(*d, target, size);
             });
}

void MainWindow::write_file(const QString& what, const QString& path,
                            std::function<Status(std::uint64_t* size)> work,
                            std::function<void()> on_success) {
  if (file_job_) return;  // one write at a time
  auto size = std::make_shared<std::uint64_t>(0);
  file_job_ =
      std::make_unique<FileJob>([work = std::move(work), size] { return work(size.get()); });
  connect(file_job_.get(), &FileJob::finished, this,
          [this, path, size, on_success = std::move(on_success)](const Status& status) {
            file_job_.release()->deleteLater();  // this runs inside its signal
            if (!status) {
              // The previous file, if any, is as it was.
              const QString message =
                  tr("Not saved: %1").arg(QString::fromStdString(status.message()));
              show_idle(message);
              auto* box = new QMessageBox(QMessageBox::Warning, tr("xv2view"), message,
                                          QMessageBox::Ok, this);
              box->setAttribute(Qt::WA_DeleteOnClose);
              box->open();
              emit fileWritten(Status::io(message.toStdString(), status.error_number()));
              return;
            }
            if (on_success) on_success();
            const QString message = tr("Saved %1 (%2).").arg(path, size_text(*size));
            show_idle(message);
            emit fileWritten(Status());
          });
  status_->setText(what);
  progress_->setRange(0, 0);
  progress_->show();
}

QString MainWindow::statusText() const { return status_->text(); }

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
