#include "xv2view/ui/compare_controller.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QTabWidget>
#include <QThread>

#include "xv2view/ui/compare_panel.h"
#include "xv2view/ui/compare_phone_note.h"
#include "xv2view/ui/phone_panel.h"

namespace xv::xv2view {

CompareController::CompareController(QTabWidget* tabs, PhonePanel* phone, QObject* parent)
    : QObject(parent),
      tabs_(tabs),
      phone_(phone),
      panel_(new ComparePanel(tabs)),
      note_(new ComparePhoneNote(phone, tabs->widget(0))) {
  panel_->hide();
  if (auto* layout = qobject_cast<QBoxLayout*>(tabs->widget(0)->layout())) {
    layout->addWidget(note_);
  }
  connect(panel_, &ComparePanel::cancelRequested, this, &CompareController::cancel);
  connect(panel_, &ComparePanel::keysChosen, this, [this](const QString& keys) {
    tabs_->setCurrentIndex(0);
    phone_->showKeys(keys);
  });
}

CompareController::~CompareController() { stop_thread(); }

void CompareController::stop_thread() {
  if (thread_ == nullptr) return;
  cancelled_ = true;
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
}

void CompareController::show_tab(bool shown) {
  const int at = tabs_->indexOf(panel_);
  if (shown && at < 0) tabs_->addTab(panel_, tr("&Comparison"));
  if (!shown && at >= 0) tabs_->removeTab(at);
}

void CompareController::setDictionary(std::shared_ptr<const Dictionary> dictionary) {
  stop_thread();
  ++run_;
  // The same file again (reloaded): compared again with the same other file.
  const bool same_file = dictionary_ && dictionary && dictionary_->path() == dictionary->path();
  const QString again = same_file ? other_path_ : QString();
  dictionary_ = std::move(dictionary);
  comparison_.reset();
  other_path_.clear();
  panel_->showComparison(nullptr);
  note_->showComparison(nullptr);
  show_tab(false);
  if (!again.isEmpty()) compareWith(again);
}

void CompareController::choose(QWidget* dialog_parent) {
  if (!dictionary_) return;
  const QString path = QFileDialog::getOpenFileName(
      dialog_parent, tr("Compare with an earlier version"), QString(),
      tr("Dictionaries (*.xv2 *.xv1 *.xv0 *.txt);;Key index files (*.xv2);;All files (*)"));
  if (!path.isEmpty()) compareWith(path);
}

void CompareController::compareWith(const QString& path) {
  if (!dictionary_) return;
  stop_thread();
  cancelled_ = false;
  const int run = ++run_;
  other_path_ = path;
  comparison_.reset();
  note_->showComparison(nullptr);
  panel_->showRunning(QFileInfo(path).fileName());
  show_tab(true);
  tabs_->setCurrentWidget(panel_);
  thread_ = QThread::create([this, run, open = dictionary_, file = path.toStdString()] {
    auto outcome = std::make_shared<ComparisonResult>(compare_with(
        open, file, XV2VIEW_CONTACT_LINK, [this](double) { return !cancelled_.load(); }));
    QMetaObject::invokeMethod(
        this,
        [this, run, outcome] {
          if (run == run_) finish(outcome);
        },
        Qt::QueuedConnection);
  });
  thread_->start();
}

void CompareController::finish(const std::shared_ptr<ComparisonResult>& outcome) {
  stop_thread();
  if (!outcome->comparison) {
    const QString message = outcome->status.is(StatusKind::cancelled)
                                ? tr("cancelled")
                                : QString::fromStdString(outcome->status.message());
    panel_->showFailure(message);
    emit comparisonFailed(message);
    return;
  }
  comparison_ = outcome->comparison;
  panel_->showComparison(comparison_);
  note_->showComparison(comparison_);
  emit comparisonShown();
}

}  // namespace xv::xv2view
