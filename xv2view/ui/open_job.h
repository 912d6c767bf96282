// Opening a dictionary on a thread of its own, with progress and cancel:
// a key index file opens at once (it is mapped), a packed or text
// dictionary is first built in memory.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include "xv2view/core/dictionary.h"

class QThread;

namespace xv::xv2view {

class OpenJob : public QObject {
  Q_OBJECT

 public:
  OpenJob(const QString& path, QObject* parent = nullptr);
  ~OpenJob() override;  // cancels and waits

  void cancel() { cancelled_ = true; }
  const QString& path() const { return path_; }

 signals:
  void progress(int percent);
  // Exactly once, unless the job was destroyed first.
  void finished(std::shared_ptr<OpenResult> outcome);

 private:
  QString path_;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> reported_{-1};
  QThread* thread_;
};

}  // namespace xv::xv2view
