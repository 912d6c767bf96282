#include "linepack/end_mark.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace xv::linepack {

void TextCount::add(const char* bytes, std::size_t size) {
  if (size == 0) return;
  bytes_ += size;
  line_ends_ += static_cast<std::uint64_t>(std::count(bytes, bytes + size, '\n'));
  open_line_ = bytes[size - 1] != '\n';
}

TextCount count_after_mark(std::FILE* in, const EndMark& mark) {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  std::vector<char> piece(kPiece);
  struct stat status {};
  const int fd = ::fileno(in);
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    TextCount count;
    auto at = static_cast<off_t>(mark.offset + 1);
    for (;;) {
      const ssize_t n = ::pread(fd, piece.data(), piece.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the end, or a read error: what was read is counted
      count.add(piece.data(), static_cast<std::size_t>(n));
      at += n;
    }
    return count;
  }
  TextCount count = mark.rest_of_block;
  while (const std::size_t n = std::fread(piece.data(), 1, piece.size(), in)) {
    count.add(piece.data(), n);
  }
  return count;
}

}  // namespace xv::linepack
