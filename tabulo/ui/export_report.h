#pragma once
// The box that ends every export: "Plik xv1 zrobiony!" or the error text.

class QWidget;

namespace xv::sources {
struct ExportResult;
}  // namespace xv::sources

namespace xv::tabulo {

using sources::ExportResult;

// Shows the result in a modal box titled "Tabulo" with an OK button:
// information icon on success, critical icon on failure. Returns when the
// user has closed it.
void show_export_report(QWidget* parent, const ExportResult& result);

}  // namespace xv::tabulo
