#include "keyindex/staging_file.h"

#include <cerrno>

#include "common/platform/atomic_file.h"
#include "common/platform/file_identity.h"
#include "common/platform/locked_file.h"

namespace xv::keyindex {
namespace {

Status in_use(const std::string& path) {
  return Status::error("the staging file " + path +
                       " is in use by another keyindex in this folder; run one keyindex per "
                       "folder at a time");
}

}  // namespace

Status StagingFile::remove_leftover() {
  // Opened without following a link and without waiting for a device or
  // FIFO, only to look at it and to take its lock.
  platform::ReadOnlyFile leftover;
  const Status opened = platform::open_to_inspect(path_, leftover);
  if (!opened && opened.error_number() == ENOENT) return {};
  if (const auto info = leftover.info()) {
    if (info->kind == platform::FileKind::directory) {
      return Status::system_error("cannot create staging file", path_, EISDIR);
    }
    if (info->kind == platform::FileKind::regular && !platform::try_lock(leftover.descriptor())) {
      return in_use(path_);
    }
  }
  // The leftover (a file, a link, anything by that name) is removed while
  // its lock is held here, so that no running conversion loses its file.
  Status removed = platform::remove_name(path_, "cannot remove the leftover staging file");
  if (!removed && removed.error_number() != ENOENT) return removed;
  return {};
}

Status StagingFile::create() {
  static_cast<void>(remove());  // a file of an earlier create(), if any
  if (Status s = remove_leftover(); !s) return s;
  int fd = -1;
  Status created;
  {
    const SignalCleanup::Creation creation;
    created = platform::create_new_file(path_, "cannot create staging file", fd);
    if (created) cleanup_.enter(path_);
  }
  if (!created) {
    // EEXIST: another keyindex made it since the leftover was removed.
    if (created.error_number() == EEXIST) return in_use(path_);
    return created;
  }
  if (Status s = platform::stream_over(fd, file_, "cannot create staging file", path_); !s) {
    static_cast<void>(platform::remove_name(path_, ""));
    cleanup_.release();
    return s;
  }
  // Another keyindex that found the file before its lock was taken here
  // takes it for a leftover and removes it: then this conversion gives way
  // (without removing anything itself).
  if (!platform::try_lock(fd) || !names_open_file(path_, fd)) {
    file_.reset();
    cleanup_.release();
    return in_use(path_);
  }
  created_ = true;
  return {};
}

Status StagingFile::remove() {
  if (!created_) {
    file_.reset();
    return {};
  }
  created_ = false;
  Status removed;
  // Removed while the lock is held, and only while the name leads to it.
  if (!names_open_file(path_, ::fileno(file_.get()))) {
    removed = Status::error("cannot remove the staging file " + path_ +
                            ": it was removed or replaced by another program during the "
                            "conversion");
  } else {
    removed = platform::remove_name(path_, "cannot remove the staging file");
  }
  file_.reset();
  cleanup_.release();
  return removed;
}

}  // namespace xv::keyindex
