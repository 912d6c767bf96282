#include "tabulo/ui/path_completion.h"

#include <QCompleter>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>

namespace xv::tabulo {

void add_path_completion(QLineEdit* line_edit, const QStringList& name_patterns) {
  auto* completer = new QCompleter(line_edit);
  auto* model = new QFileSystemModel(completer);
  model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  if (!name_patterns.isEmpty()) {
    model->setNameFilters(name_patterns);
    model->setNameFilterDisables(false);  // hide the others rather than grey them
  }
  model->setRootPath(QDir::rootPath());
  completer->setModel(model);
  line_edit->setCompleter(completer);

  // The model reads a folder only when asked for it, and the completer asks
  // only for folders its popup has shown. Asking for the folder of whatever
  // was typed or pasted makes completion work at any depth.
  QObject::connect(line_edit, &QLineEdit::textEdited, model,
                   [model](const QString& text) { model->index(QFileInfo(text).path()); });
}

}  // namespace xv::tabulo
