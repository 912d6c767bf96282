#include "tabulo/report/export_message.h"

namespace xv::tabulo {

std::string export_message(const ExportResult& result) {
  if (result.ok()) return "Plik xv1 zrobiony!";
  return "Error " + std::to_string(result.error_number) + " (" + result.description() +
         ") in procedure cmdLexon_xv1_Click of Form frmMain";
}

std::string verbose_report(const ExportResult& result) {
  std::string report;
  for (const auto& [name, value] : result.info) report += name + ": " + value + "\n";
  report += std::to_string(result.records) + (result.records == 1 ? " record" : " records") +
            " written\n";
  return report;
}

std::string substitution_note(const ExportResult& result) {
  const std::size_t n = result.substitutions;
  if (n == 0) return "";
  std::string note = std::to_string(n) + (n == 1 ? " character" : " characters") +
                     " outside Windows-1250 " + (n == 1 ? "was" : "were") + " written as '?'";
  if (result.wide_substitutions > 0) note += " (an emoji as two)";
  return note;
}

}  // namespace xv::tabulo
