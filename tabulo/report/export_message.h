// The words of an export's result, as the window's box and the command line
// show them.
#pragma once

#include <string>

#include "sources/dictionary_export.h"

namespace xv::tabulo {

using sources::ExportResult;

// "Plik xv1 zrobiony!" for a success; for a failure "Error <number>
// (<description>) in procedure cmdLexon_xv1_Click of Form frmMain", the
// sentence of the window's export procedure.
std::string export_message(const ExportResult& result);

// For an export that wrote characters outside Windows-1250 as '?': how many,
// e.g. "3 characters outside Windows-1250 were written as '?' (an emoji as
// two)"; the parenthesis only when some were written as two. Empty when
// there were none.
std::string substitution_note(const ExportResult& result);

// For --verbose, after the success line: what the source says about itself
// (a dictd or StarDict dictionary's description), "NAME: VALUE" a line,
// and the number of records written.
std::string verbose_report(const ExportResult& result);

}  // namespace xv::tabulo
