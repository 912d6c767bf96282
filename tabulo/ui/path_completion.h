#pragma once
// File-path completion for a line edit: a popup of the folders and files
// that start with what has been typed so far.

#include <QStringList>

class QLineEdit;

namespace xv::tabulo {

// Gives the line edit a completer over the file system; the completer and
// its model are children of the line edit. With `name_patterns` ("*.mdb",
// ...), files are offered only when their names match one.
void add_path_completion(QLineEdit* line_edit, const QStringList& name_patterns = {});

}  // namespace xv::tabulo
