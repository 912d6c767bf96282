#include "tabulo/ui/export_job.h"

#include <QThread>

namespace xv::tabulo {

ExportJob::ExportJob(std::string database_path, std::string output_path, std::function<void()> hold,
                     QObject* parent)
    : QObject(parent) {
  thread_ = QThread::create([this, database = std::move(database_path),
                             output = std::move(output_path), hold = std::move(hold)] {
    if (hold) hold();
    const auto report = [this](std::size_t done, std::size_t total) {
      const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
      if (reported_.exchange(percent) == percent) return true;
      QMetaObject::invokeMethod(
          this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
      return true;
    };
    auto result =
        std::make_shared<const ExportResult>(sources::export_dictionary(database, output, report));
    QMetaObject::invokeMethod(
        this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
  });
  thread_->start();
}

ExportJob::~ExportJob() {
  thread_->wait();
  delete thread_;
}

}  // namespace xv::tabulo
