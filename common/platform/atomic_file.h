// Replaces a file only when its new content is complete.
//
// The new content goes to a temporary file in the target's folder (so the
// final rename never crosses file systems); commit() flushes it to disk and
// renames it over the target in one step. Until then the previous target is
// untouched, and a file that is not committed is removed, so a failed run
// leaves neither a partial output nor a stray temporary file. Nor does a
// run ended by SIGINT, SIGTERM or SIGHUP (signal_cleanup.h).
//
// What is replaced is the file the target leads to:
//   - a symbolic link is followed (through any chain of links) and the file
//     it leads to is replaced, beside itself; the link stays a link;
//   - the replacement keeps the mode of the file it replaces and, where the
//     process may give them, its owner and group (a new file gets 0666 less
//     the umask, as a plain fopen would give it);
//   - the temporary name (".NAME.tmp-XXXXXX", NAME cut where it must be)
//     fits the folder whenever the target's name does.
// The temporary file is held under an advisory lock (flock) while it
// exists. A run ended by SIGKILL or a power loss leaves it behind; the next
// open() of the same target removes such leftovers — files by the names its
// own temporary file takes, locked by no live process, not changed in the
// last two seconds — and lists them in removed_leftovers(). Another
// target's temporary files, and any still locked, are never touched.
// A target that is not a regular file (a device, a pipe, a terminal:
// /dev/full, a FIFO) is written directly, since renaming over it would
// replace it; so is the process's own standard output (/dev/stdout, or a
// name of the file it is redirected to), through the descriptor it already
// has, from where it stands: writes_standard_output() tells the program to
// send its messages to stderr.
//
// The file is a platform::DescriptorFile (file()), which writers of whole
// blocks use directly; stream() is a stdio stream over it for text and
// small pieces.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/platform/signal_cleanup.h"
#include "common/platform/writable_file.h"
#include "common/status.h"

namespace xv {

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() { discard(); }

  // Creates the temporary file for `target`, opened for reading and writing.
  // On failure the Status says why, naming the target, with the errno of the
  // call that failed. A target that commit() could not replace is refused
  // here already, with commit()'s words ("cannot replace out.xv2: Is a
  // directory"), so that no work is done for it: a folder by that name, or
  // another user's file in a folder with the sticky bit.
  Status open(const std::string& target);

  // The file, written by its descriptor; its failures name the target.
  platform::DescriptorFile& file() { return file_; }

  // A buffered stream over file(), made on first use over a duplicate of
  // its descriptor (so the two share the file's position); nullptr when it
  // cannot be made (status() says why, and commit() fails with it).
  // commit() flushes it first. A program that writes both ways flushes the
  // stream before it writes by file(), so that no bytes overtake others.
  std::FILE* stream();
  const std::string& target() const { return target_; }
  const std::string& temporary_path() const { return temporary_; }
  // Whether the content goes to this process's standard output.
  bool writes_standard_output() const { return standard_output_; }

  // How commit() treats the disk. `synced` (the default) waits until the
  // content is on the disk before the rename, so that a crash or power loss
  // right after the run leaves the old file or the new one, whole. `unsynced`
  // leaves the disk write to the kernel, as cp does: faster, and a crash
  // within the kernel's writeback delay may leave a file that is empty or
  // partly written on file systems that do not order the rename after the
  // data (ext4, in its default mode, does).
  enum class Durability { synced, unsynced };
  void set_durability(Durability durability) { durability_ = durability; }
  Durability durability() const { return durability_; }

  // Flushes, (by default) syncs and closes the temporary file and renames it
  // to the target. On failure the temporary file is removed, the target is
  // left as it was, and the Status says why, with the errno of the call that
  // failed (not of the clean-up after it).
  Status commit();

  // Closes and removes the temporary file; the target is left as it was.
  void discard();

  // The leftover temporary files of the target that open() removed (their
  // paths): files by the names its temporary file takes, left by runs that
  // ended without removing them (a SIGKILL, a power loss) and held by no
  // live process. The program says on stderr what was removed.
  const std::vector<std::string>& removed_leftovers() const { return removed_leftovers_; }

  // The failure of the last open(), stream() or commit(); ok when there was none.
  const Status& status() const { return status_; }

 private:
  Status fail(Status failure);
  void release_lock();
  Status open_direct(int fd);
  Status open_temporary(const std::string& destination);

  platform::DescriptorFile file_;
  std::FILE* stream_ = nullptr;  // over a duplicate of file_'s descriptor, once made
  std::string target_;
  std::string destination_;  // the file the target leads to, which commit() replaces
  std::string temporary_;
  Status status_;
  SignalCleanup cleanup_;  // the temporary file, should a signal end the process
  int lock_fd_ = -1;       // holds the temporary file's lock (flock) while it exists
  std::vector<std::string> removed_leftovers_;
  bool direct_ = false;  // writing to a device or pipe, without a temporary file
  bool standard_output_ = false;
  Durability durability_ = Durability::synced;
};

// The words for a removed leftover: "removed PATH, a temporary file left by
// an earlier run that did not finish".
std::string removed_leftover_note(const std::string& path);

}  // namespace xv
