// One export on a thread of its own, so that the window repaints while a
// large table is read and can show how far the export has come.
#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <string>

#include "sources/dictionary_export.h"

class QThread;

namespace xv::tabulo {

using sources::ExportResult;

class ExportJob : public QObject {
  Q_OBJECT

 public:
  // Starts export_dictionary(database_path, output_path) at once.
  ExportJob(std::string database_path, std::string output_path, QObject* parent = nullptr);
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
