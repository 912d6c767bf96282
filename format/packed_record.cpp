/*
 * Writes and reads the packed record layout: a little-endian u32 title length, the title, a u32
 * text length and the text. Both writers lay out the same bytes, one into a string and one onto a
 * stream. PackedReader::next() pulls each field through read_field(), which keeps the front up to
 * the reader's limit and drains the rest. read_exact() counts every byte taken since the last
 * whole record, so that the length of a cut-short tail can be reported.
 */
#include "format/packed_record.h"

#include <cerrno>
#include <utility>

#include <algorithm>
#include <array>

#include "common/byte_order.h"

namespace xv {

void encode_packed_record(std::string& out, std::string_view title, std::string_view text) {
  unsigned char length[4];
  put_le32(length, static_cast<std::uint32_t>(title.size()));
  out.append(reinterpret_cast<const char*>(length), 4);
  out.append(title);
  put_le32(length, static_cast<std::uint32_t>(text.size()));
  out.append(reinterpret_cast<const char*>(length), 4);
  out.append(text);
}

bool write_packed_record(std::FILE* out, std::string_view title, std::string_view text) {
  unsigned char length[4];
  put_le32(length, static_cast<std::uint32_t>(title.size()));
  if (std::fwrite(length, 1, 4, out) != 4) return false;
  if (!title.empty() && std::fwrite(title.data(), 1, title.size(), out) != title.size())
    return false;
  put_le32(length, static_cast<std::uint32_t>(text.size()));
  if (std::fwrite(length, 1, 4, out) != 4) return false;
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out) != text.size()) return false;
  return true;
}

PackedReader::PackedReader(std::FILE* in, std::size_t title_limit, std::size_t text_limit,
                           std::string name)
    : in_(in), name_(std::move(name)), title_limit_(title_limit), text_limit_(text_limit) {
  // Reserving at most 64 KiB keeps a large limit from allocating up front.
  title_.reserve(std::min<std::size_t>(title_limit, 1 << 16));
  text_.reserve(std::min<std::size_t>(text_limit, 1 << 16));
}

bool PackedReader::read_exact(void* dest, std::size_t n) {
  const std::size_t got = std::fread(dest, 1, n, in_);
  // A partial read counts too, so a record cut short by the end of the file adds exactly the bytes
  // that were present.
  trailing_ += got;
  return got == n;
}

bool PackedReader::read_field(std::string& dest, std::uint32_t n, std::size_t keep) {
  const std::size_t kept = std::min<std::size_t>(n, keep);
  dest.resize(kept);
  if (kept > 0 && !read_exact(dest.data(), kept)) return false;
  // Dropped bytes pass through the 8 KiB scratch buffer, so a declared length near 4 GiB costs
  // reading time but no memory.
  std::uint64_t rest = n - kept;
  std::array<char, 8192> scratch;
  while (rest > 0) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(rest, scratch.size()));
    if (!read_exact(scratch.data(), chunk)) return false;
    rest -= chunk;
  }
  return true;
}

bool PackedReader::next(PackedRecord& record) {
  trailing_ = 0;
  errno = 0;  // a stream error found below may come without one
  unsigned char length[4];
  bool whole = read_exact(length, 4);
  if (whole) {
    record.title_length = get_le32(length);
    whole = read_field(title_, record.title_length, title_limit_) && read_exact(length, 4);
  }
  if (whole) {
    record.text_length = get_le32(length);
    whole = read_field(text_, record.text_length, text_limit_);
  }
  if (!whole) {
    // A short read without a stream error is the end of the file, and status_ stays ok.
    if (std::ferror(in_)) status_ = Status::from_errno("cannot read", name_);
    return false;
  }
  // From here on, trailing_ counts only a record that the end cuts short. For example, 5 title
  // bytes declared with 2 present leave 4 + 2 = 6.
  trailing_ = 0;
  record.title = title_;
  record.text = text_;
  return true;
}

}  // namespace xv
