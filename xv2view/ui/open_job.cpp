#include "xv2view/ui/open_job.h"

#include <QThread>

namespace xv::xv2view {

OpenJob::OpenJob(const QString& path, QObject* parent) : QObject(parent), path_(path) {
  thread_ = QThread::create([this, file = path.toStdString()] {
    const auto report = [this](double done) {
      const int percent = static_cast<int>(done * 100);
      if (reported_.exchange(percent) != percent) {
        QMetaObject::invokeMethod(
            this, [this, percent] { emit progress(percent); }, Qt::QueuedConnection);
      }
      return !cancelled_;
    };
    auto outcome =
        std::make_shared<OpenResult>(open_dictionary(file, XV2VIEW_CONTACT_LINK, report));
    QMetaObject::invokeMethod(
        this, [this, outcome] { emit finished(outcome); }, Qt::QueuedConnection);
  });
  thread_->start();
}

OpenJob::~OpenJob() {
  cancelled_ = true;
  thread_->wait();
  delete thread_;
}

}  // namespace xv::xv2view
