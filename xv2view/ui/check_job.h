// The checks and statistics of a dictionary (verify and gather_statistics
// over the whole file) on a thread of their own, so that the window stays
// responsive while a large file is read through.
#pragma once

#include <QObject>

#include <atomic>
#include <memory>

#include "format/key_index_stats.h"
#include "format/key_index_verify.h"
#include "xv2view/core/dictionary.h"
#include "xv2view/core/phone_faults.h"

class QThread;

namespace xv::xv2view {

struct CheckResult {
  format::VerifyReport report;
  format::KeyIndexStatistics statistics;
  std::vector<PhoneFault> faults;  // what the phone will get wrong
};

class CheckJob : public QObject {
  Q_OBJECT

 public:
  // Starts at once; `dictionary` is kept alive until the work ends.
  CheckJob(std::shared_ptr<const Dictionary> dictionary, QObject* parent = nullptr);
  // Waits for the thread: the format's checks cannot be stopped halfway.
  ~CheckJob() override;

  // The result is no longer wanted: finished() will not be emitted, and the
  // job deletes itself once its thread has ended (the caller lets go of it).
  void abandon();

 signals:
  void finished(std::shared_ptr<const CheckResult> result);

 private:
  std::shared_ptr<const Dictionary> dictionary_;
  std::atomic<bool> cancelled_{false};
  QThread* thread_;
};

}  // namespace xv::xv2view
