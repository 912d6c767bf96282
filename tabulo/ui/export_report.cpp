#include "tabulo/ui/export_report.h"

#include <QMessageBox>

#include "sources/dictionary_export.h"
#include "tabulo/report/export_message.h"
#include "tabulo/ui/app_identity.h"

namespace xv::tabulo {

void show_export_report(QWidget* parent, const ExportResult& result) {
  QMessageBox box(result.ok() ? QMessageBox::Information : QMessageBox::Critical,
                  application_name(), QString::fromStdString(export_message(result)),
                  QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace xv::tabulo
