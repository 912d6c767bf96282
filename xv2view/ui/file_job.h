// A piece of file work (saving, exporting) on a thread of its own, so that
// the window stays responsive while a large file is written; finished()
// carries its Status.
#pragma once

#include <QObject>

#include <functional>

#include "common/status.h"

class QThread;

namespace xv::xv2view {

class FileJob : public QObject {
  Q_OBJECT

 public:
  // Starts `work` at once.
  explicit FileJob(std::function<Status()> work, QObject* parent = nullptr);
  ~FileJob() override;  // waits for the work: a file half written is not left behind

 signals:
  void finished(const xv::Status& status);

 private:
  QThread* thread_;
};

}  // namespace xv::xv2view
