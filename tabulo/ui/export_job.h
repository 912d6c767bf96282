// One export on a thread of its own, so that the window repaints while a
// large table is read and can show how far the export has come.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "sources/dictionary_export.h"

class QThread;

namespace xv::tabulo {

using sources::ExportResult;

class ExportJob : public QObject {
  Q_OBJECT

 public:
  // Starts export_dictionary(database_path, output_path) at once. A hold,
  // when given, runs on the export's thread before the export begins, so
  // that a test can keep the export from ending before it has looked at
  // the window.
  ExportJob(std::string database_path, std::string output_path, std::function<void()> hold = {},
            QObject* parent = nullptr);
  ~ExportJob() override;  // waits for the export to end (it cannot be stopped halfway)

 signals:
  // Rows read so far of the count the table declares; sent when the whole
  // percentage changes.
  void progress(qulonglong rows_done, qulonglong rows_total);
  // Exactly once, unless the job was destroyed first.
  void finished(std::shared_ptr<const ExportResult> result);

 private:
  std::atomic<int> reported_{-1};  // the last percentage sent
  QThread* thread_;
};

}  // namespace xv::tabulo
