#include "xv2view/ui/file_job.h"

#include <QThread>

namespace xv::xv2view {

FileJob::FileJob(std::function<Status()> work, QObject* parent) : QObject(parent) {
  thread_ = QThread::create([this, work = std::move(work)] {
    const Status status = work();
    QMetaObject::invokeMethod(
        this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
  });
  thread_->start();
}

FileJob::~FileJob() {
  thread_->wait();
  delete thread_;
}

}  // namespace xv::xv2view
