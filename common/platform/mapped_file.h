// A read-only memory mapping of a whole regular file that survives the file
// being cut short underneath it.
//
// Reading a page of a mapping past the end of a file that another process
// has truncated raises SIGBUS, which ends the program. A MappedFile registers
// its address range with a process-wide SIGBUS handler (installed with the
// first mapping, chaining to any handler installed before it). A fault inside
// a registered range maps a page of zeros over the faulting page and counts
// the fault, so the read that faulted completes (reading zeros) and the owner
// learns from cut_short() that what it read may not be the file. A fault
// anywhere else goes to the previous handler, or kills the process as before.
//
// Why not the alternatives: checking the size (fstat) before reading leaves
// a window in which the file can still shrink; sigsetjmp/siglongjmp around
// every access would have to copy every byte out of the mapping (a jump must
// not cross a C++ frame with destructors), which loses the point of the
// mapping; and pread() for everything costs a system call per slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.h"

namespace xv {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Maps `size` bytes of the open descriptor `fd` (a regular file of that
  // size; the descriptor may be closed afterwards). On failure the Status
  // says "cannot read <path>: ..." with the errno of the failing call. A size
  // of 0 maps nothing and succeeds.
  Status map(int fd, std::uint64_t size, const std::string& path);

  std::string_view bytes() const {
    return {static_cast<const char*>(data_), static_cast<std::size_t>(size_)};
  }

  // True once a read of the mapping found the file shorter than it was
  // when mapped (the bytes read there were zeros).
  bool cut_short() const;

  // Lets go of the pages read so far: they stay in the page cache, but no
  // longer count towards the process's memory; a later read maps them again.
  void drop_pages() const;

  // Gives back the memory of the whole pages within [begin, end): they stay
  // in the file system's cache, and a later read maps them in again. For a
  // reader that goes through a file larger than it wants to hold at once.
  void release(std::uint64_t begin, std::uint64_t end) const;

 private:
  void* data_ = nullptr;
  std::uint64_t size_ = 0;
  int guard_ = -1;  // index of the registered range
};

}  // namespace xv
