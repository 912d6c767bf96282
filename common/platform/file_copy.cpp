#include "common/platform/file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "common/platform/writeback.h"

namespace xv::platform {
namespace {

constexpr std::uint64_t kKernelChunk = std::uint64_t{8} << 20;
constexpr std::size_t kHandChunk = std::size_t{1} << 20;

Status read_failed(const CopyRange& range, int error_number) {
  return Status::system_error("cannot read", range.in_name, error_number);
}

Status write_failed(const CopyRange& range, int error_number) {
  return Status::system_error("cannot write", range.out_name, error_number);
}

}  // namespace

Status copy_in_kernel(const CopyRange& range, bool& not_possible) {
  not_possible = false;
  loff_t in_offset = static_cast<loff_t>(range.in_start);
  loff_t out_offset = static_cast<loff_t>(range.out_start);
  for (std::uint64_t left = range.length; left > 0;) {
    const ssize_t n = ::copy_file_range(range.in_fd, &in_offset, range.out_fd, &out_offset,
                                        static_cast<std::size_t>(std::min(left, kKernelChunk)), 0);
    if (n < 0) {
      const int error_number = errno;
      const bool cannot = error_number == ENOSYS || error_number == EXDEV ||
                          error_number == EINVAL || error_number == EOPNOTSUPP ||
                          error_number == EBADF || error_number == ETXTBSY;
      if (cannot && in_offset == static_cast<loff_t>(range.in_start)) {  // nothing copied yet
        not_possible = true;
        return write_failed(range, error_number);
      }
      return error_number == EIO ? read_failed(range, error_number)
                                 : write_failed(range, error_number);
    }
    if (n == 0) return read_failed(range, EIO);  // the input is shorter
    if (range.writeback) {
      start_writeback(range.out_fd, static_cast<std::uint64_t>(out_offset - n),
                      static_cast<std::uint64_t>(n));
    }
    left -= static_cast<std::uint64_t>(n);
  }
  return {};
}

Status copy_by_hand(const CopyRange& range) {
  if (range.length == 0) return {};
  const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kHandChunk]);
  if (!buffer) return read_failed(range, ENOMEM);
  for (std::uint64_t done = 0; done < range.length;) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(range.length - done, kHandChunk));
    const ssize_t got =
        ::pread(range.in_fd, buffer.get(), want, static_cast<off_t>(range.in_start + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return read_failed(range, errno);
    if (got == 0) return read_failed(range, EIO);  // the input is shorter
    const auto size = static_cast<std::size_t>(got);
    for (std::size_t put = 0; put < size;) {
      const ssize_t n = ::pwrite(range.out_fd, buffer.get() + put, size - put,
                                 static_cast<off_t>(range.out_start + done + put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return write_failed(range, errno);
      if (n == 0) return write_failed(range, EIO);
      put += static_cast<std::size_t>(n);
    }
    if (range.writeback) start_writeback(range.out_fd, range.out_start + done, size);
    done += size;
  }
  return {};
}

Status copy_file(const CopyRange& range) {
  bool not_possible = false;
  Status kernel = copy_in_kernel(range, not_possible);
  return not_possible ? copy_by_hand(range) : kernel;
}

Status copy_releasing_input(const CopyRange& range) {
  constexpr std::uint64_t kChunk = std::uint64_t{8} << 20;
  const auto failed = [&](bool reading, int error_number) {
    return Status::system_error(reading ? "cannot read" : "cannot write",
                                reading ? range.in_name : range.out_name, error_number);
  };
  std::unique_ptr<char[]> buffer;  // where the kernel cannot copy
  for (std::uint64_t done = 0; done < range.length;) {
    const std::uint64_t want = std::min(range.length - done, kChunk);
    loff_t in_at = static_cast<loff_t>(range.in_start + done);
    loff_t out_at = static_cast<loff_t>(range.out_start + done);
    ssize_t n = buffer ? -1
                       : ::copy_file_range(range.in_fd, &in_at, range.out_fd, &out_at,
                                           static_cast<std::size_t>(want), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kChunk);
      n = ::pread(range.in_fd, buffer.get(), static_cast<std::size_t>(want),
                  static_cast<off_t>(range.in_start + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failed(true, errno);
      for (ssize_t put = 0; put < n;) {
        const ssize_t w =
            ::pwrite(range.out_fd, buffer.get() + put, static_cast<std::size_t>(n - put),
                     static_cast<off_t>(range.out_start + done) + put);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return failed(false, w < 0 ? errno : EIO);
        put += w;
      }
    }
    if (n == 0) return failed(true, EIO);  // the staging file is shorter
    // Failing to give the memory back early costs memory, nothing else.
    static_cast<void>(::fallocate(range.in_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                                  static_cast<off_t>(range.in_start + done),
                                  static_cast<off_t>(n)));
    done += static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace xv::platform
