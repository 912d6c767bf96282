// The staging file "tmp.xxx": the index records of one conversion, written
// as they are read and copied behind the tables at the end.
//
// It lies in the working directory under a fixed name, so it is made with
// care for what else may be there:
//   - a leftover from an earlier run is removed (a symbolic link by that
//     name too: the link, never the file it leads to);
//   - the file is then created exclusively and without following a link
//     (O_CREAT | O_EXCL | O_NOFOLLOW), so a name that someone else planted
//     or could not be removed is never written through;
//   - the conversion holds an advisory lock (flock) on it to the end, so
//     that a second keyindex in the same folder stops at once instead of
//     removing the file of the first; a leftover is only removed once its
//     lock has been taken;
//   - at the end it is removed only while its name still leads to it.
#pragma once

#include <cstdio>
#include <string>

#include "common/platform/input_file.h"
#include "common/platform/signal_cleanup.h"
#include "common/status.h"

namespace xv::keyindex {

class StagingFile {
 public:
  explicit StagingFile(std::string path) : path_(std::move(path)) {}
  ~StagingFile() { static_cast<void>(remove()); }
  StagingFile(const StagingFile&) = delete;
  StagingFile& operator=(const StagingFile&) = delete;

  // Removes a leftover and creates the file empty, for reading and writing.
  // Fails, naming the file, when it cannot be made, when a leftover cannot
  // be removed, or when another keyindex converts with it.
  Status create();

  std::FILE* get() const { return file_.get(); }
  const std::string& path() const { return path_; }

  // Removes the file and closes it; a failure, with the errno of the unlink,
  // when it could not be removed or its name no longer leads to it.
  Status remove();

 private:
  Status remove_leftover();

  std::string path_;
  FilePtr file_;
  SignalCleanup cleanup_;
  bool created_ = false;
};

}  // namespace xv::keyindex
