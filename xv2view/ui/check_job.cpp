#include "xv2view/ui/check_job.h"

#include <QThread>

#include "common/platform/thread.h"

namespace xv::xv2view {

CheckJob::CheckJob(std::shared_ptr<const Dictionary> dictionary, QObject* parent)
    : QObject(parent), dictionary_(std::move(dictionary)) {
  thread_ = QThread::create([this, d = dictionary_] {
    // Below the window's thread, which must answer each key press at once.
    platform::run_in_background();
    auto result = std::make_shared<CheckResult>();
    result->report = format::verify(d->view());
    if (cancelled_) return;
    format::StatisticsOptions options;
    options.histogram = true;
    options.crowded = 20;
    options.unreachable = SIZE_MAX;
    result->statistics = format::gather_statistics(d->view(), options);
    if (cancelled_) return;
    result->faults = phone_faults(d->view(), result->statistics.unreachable, &cancelled_);
    if (cancelled_) return;
    QMetaObject::invokeMethod(
        this,
        [this, result] {
          if (!cancelled_) emit finished(result);
        },
        Qt::QueuedConnection);
  });
  thread_->start();
}

void CheckJob::abandon() {
  cancelled_ = true;
  connect(thread_, &QThread::finished, this, &QObject::deleteLater);
  if (thread_->isFinished()) deleteLater();
}

CheckJob::~CheckJob() {
  cancelled_ = true;
  thread_->wait();
  delete thread_;
}

}  // namespace xv::xv2view
