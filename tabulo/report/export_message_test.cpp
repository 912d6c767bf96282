#include "tabulo/report/export_message.h"

#include <gtest/gtest.h>

#include <vector>

namespace xv::tabulo {
namespace {

ExportResult failure(long number, const std::string& description) {
  ExportResult r;
  r.error_number = number;
  r.status = Status::bad_input(description);
  return r;
}

ExportResult success(std::size_t substitutions, std::size_t wide) {
  ExportResult r;
  r.substitutions = substitutions;
  r.wide_substitutions = wide;
  return r;
}

TEST(ExportMessage, WordsTheResultAsTheWindowDid) {
  const struct {
    ExportResult result;
    const char* message;
  } cases[] = {
      {success(0, 0), "Plik xv1 zrobiony!"},
      {success(3, 1), "Plik xv1 zrobiony!"},
      {failure(3024, "Could not find file 'a.mdb'."),
       "Error 3024 (Could not find file 'a.mdb'.) in procedure cmdLexon_xv1_Click of Form frmMain"},
      {failure(-2147467259, "Unspecified error"),
       "Error -2147467259 (Unspecified error) in procedure cmdLexon_xv1_Click of Form frmMain"},
      {failure(94, ""), "Error 94 () in procedure cmdLexon_xv1_Click of Form frmMain"},
  };
  for (const auto& c : cases) EXPECT_EQ(export_message(c.result), c.message);
}

TEST(ExportMessage, CountsTheCharactersWrittenAsQuestionMarks) {
  const struct {
    std::size_t substitutions, wide;
    const char* note;
  } cases[] = {
      {0, 0, ""},
      {1, 0, "1 character outside Windows-1250 was written as '?'"},
      {1, 1, "1 character outside Windows-1250 was written as '?' (an emoji as two)"},
      {2, 0, "2 characters outside Windows-1250 were written as '?'"},
      {3, 1, "3 characters outside Windows-1250 were written as '?' (an emoji as two)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(substitution_note(success(c.substitutions, c.wide)), c.note);
}

}  // namespace
}  // namespace xv::tabulo
