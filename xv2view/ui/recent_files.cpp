#include "xv2view/ui/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace xv::xv2view {

namespace {
const QString kKey = QStringLiteral("recentFiles");
}

QStringList RecentFiles::files() const {
  QStringList existing;
  for (const QString& f : QSettings().value(kKey).toStringList()) {
    if (QFileInfo::exists(f)) existing << f;
  }
  return existing;
}

void RecentFiles::add(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QStringList list = QSettings().value(kKey).toStringList();
  list.removeAll(absolute);
  list.prepend(absolute);
  while (list.size() > kMaxFiles) list.removeLast();
  QSettings().setValue(kKey, list);
}

void RecentFiles::clear() { QSettings().remove(kKey); }

}  // namespace xv::xv2view
