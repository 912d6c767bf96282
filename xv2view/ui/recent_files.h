// The short list of recently opened files, kept with QSettings
// (organisation "xvtools", application "xv2view").
#pragma once

#include <QStringList>

namespace xv::xv2view {

class RecentFiles {
 public:
  static constexpr int kMaxFiles = 8;

  // Most recent first; files that no longer exist are left out.
  QStringList files() const;
  // Puts `path` (made absolute) first.
  void add(const QString& path);
  void clear();
};

}  // namespace xv::xv2view
