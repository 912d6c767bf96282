#include "linepack/end_mark.h"

#include <algorithm>
#include <vector>

#include "common/platform/read_only_file.h"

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
  platform::ReadOnlyFile file(::fileno(in), "");
  if (const auto info = file.info(); info && info->kind == platform::FileKind::regular) {
    TextCount count;
    std::uint64_t at = mark.offset + 1;
    std::size_t got = 0;
    // To the end, or to a read error: what was read is counted.
    while (file.read_at(at, piece.data(), piece.size(), got) && got > 0) {
      count.add(piece.data(), got);
      at += got;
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
