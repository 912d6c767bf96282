// Copying a range of one file into another by their descriptors, at explicit
// offsets: neither descriptor's position moves, so another thread may write
// elsewhere in the output meanwhile.
//
// Two ways do the same: the kernel's copy_file_range (no round trip through
// this process; it works only between some files, and fails with EXDEV
// across file systems on older kernels, EINVAL for a pipe, ...), and
// pread/pwrite through a buffer, which works wherever both descriptors can
// seek. copy_file() takes the first and falls back on the second. Each is a
// RangeCopy, so that tests can run a caller through either.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/status.h"

namespace xv::platform {

struct CopyRange {
  int in_fd;
  std::string_view in_name;  // the files' names, for the failure's message
  int out_fd;
  std::string_view out_name;
  std::uint64_t out_start;  // where the copy goes
  std::uint64_t length;
  bool writeback;          // start the disk write of each chunk as soon as it is copied
  std::uint64_t in_start;  // where it comes from in the input
};

// Each way returns ok, or why it failed (kind io), with the errno of the
// failed call: "cannot read <in_name>: ..." when reading the input failed or
// it was shorter than the length, "cannot write <out_name>: ..." otherwise.
using RangeCopy = Status (*)(const CopyRange& range);

// The kernel's way. When it cannot copy between these files at all,
// `not_possible` is set and nothing was written.
Status copy_in_kernel(const CopyRange& range, bool& not_possible);
Status copy_by_hand(const CopyRange& range);
// copy_in_kernel, or copy_by_hand where that is not possible.
Status copy_file(const CopyRange& range);
// As copy_file, for an input in memory (a MemoryFile): gives back the
// input's memory behind the copy as it goes (a hole punched into it), so
// that the bytes are not held twice at the end. (`writeback` is not used.)
Status copy_releasing_input(const CopyRange& range);

}  // namespace xv::platform
