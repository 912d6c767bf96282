/*
 * Reads the text of a dictd dictionary from plain bytes, a whole gzip file, or a dictzip file
 * whose chunks are inflated only when needed. open and open_file pick a file and hand its bytes to
 * open_bytes, which either keeps them as plain_ or parses the gzip header in open_gzip. A header
 * without an RA field is inflated whole by gunzip into plain_; otherwise chunk_at_ records where
 * each compressed chunk starts. read then copies from plain_, or walks the chunks its range spans,
 * inflating each through inflate_chunk once and keeping it in chunks_.
 */
#include "sources/formats/dict_text.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

#include "sources/formats/file_bytes.h"

namespace xv::sources {

namespace {

// Bits of the gzip header's flag byte; each one present adds a field that open_gzip must skip, in
// the order extra, name, comment, header CRC.
constexpr unsigned char kFlagHeaderCrc = 2, kFlagExtra = 4, kFlagName = 8, kFlagComment = 16;

// The caller must make sure two bytes remain at `at`.
unsigned le16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Inflates `in` into `out` (appending) with zlib's `window_bits`; stops at
// the stream's end. `limit` bounds the output. Returns the bytes of `in`
// consumed, or a message.
struct InflateResult {
  // Input bytes zlib actually used, so that gunzip can find where a following gzip member begins.
  std::size_t consumed = 0;
  // Set only on Z_STREAM_END; false with no error means the input ran out before the stream ended.
  bool ended = false;
  const char* error = nullptr;
};

InflateResult inflate_into(std::string_view in, int window_bits, std::size_t limit,
                           std::string& out) {
  InflateResult result;
  z_stream z{};
  if (inflateInit2(&z, window_bits) != Z_OK) {
    result.error = "out of memory";
    return result;
  }
  // zlib's next_in is not const, hence the cast; the input is only read.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  // zlib counts in uInt; feed at most 1 GiB at a time.
  std::size_t left = in.size();
  char buffer[1 << 15];
  for (;;) {
    // Input is handed over in slices of at most 1 GiB, because avail_in is a uInt, and the next
    // slice goes in only once zlib has drained the last; a 3 GiB input goes in as three slices.
    if (z.avail_in == 0 && left > 0) {
      z.avail_in = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
      left -= z.avail_in;
    }
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = sizeof buffer - z.avail_out;
    // Checked before appending, so out never grows past limit; for a dictzip chunk the limit is
    // chunk_length_, so a chunk inflating to more is rejected.
    if (out.size() + produced > limit) {
      result.error = "holds more than it should";
      break;
    }
    out.append(buffer, produced);
    if (rc == Z_STREAM_END) {
      result.ended = true;
      break;
    }
    // With all input given and no stream end, the loop stops without an error and leaves ended
    // false for the caller to judge.
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0) break;  // input used up
    // Z_BUF_ERROR after some output only means the 32 KiB buffer filled, so the loop goes on; with
    // nothing produced no progress is possible, and it becomes an error.
    if ((rc != Z_OK && rc != Z_BUF_ERROR) || (rc == Z_BUF_ERROR && produced == 0)) {
      result.error = rc == Z_MEM_ERROR ? "out of memory" : "damaged compressed data";
      break;
    }
  }
  // For a 100-byte input of which zlib left 8 bytes unread, consumed is 92.
  result.consumed = in.size() - left - z.avail_in;
  inflateEnd(&z);
  return result;
}

}  // namespace

Status gunzip(std::string_view bytes, const std::string& name, std::string& out) {
  out.clear();
  std::size_t at = 0;
  do {
    // 16 + MAX_WBITS makes zlib parse and check the gzip header and trailer itself; SIZE_MAX puts
    // no bound on the output.
    const InflateResult r = inflate_into(bytes.substr(at), 16 + MAX_WBITS, SIZE_MAX, out);
    if (r.error != nullptr) return Status::bad_input(name + ": " + r.error);
    if (!r.ended) return Status::bad_input(name + ": cut short");
    // Another member is inflated only when the next two bytes are the gzip magic; anything else,
    // such as trailing zeros, ends the loop without an error.
    at += r.consumed;
    // Another member may follow; padding of zeros may end the file.
  } while (at + 1 < bytes.size() && bytes[at] == '\x1f' && bytes[at + 1] == '\x8b');
  return {};
}

Status DictText::damaged(std::string_view what) const {
  return Status::bad_input(name_ + ": " + std::string(what));
}

Status DictText::open(const std::string& base) {
  if (is_file(base + ".dict.dz")) return open_file(base + ".dict.dz");
  if (is_file(base + ".dict")) return open_file(base + ".dict");
  return Status::not_found("cannot find the dictionary text " + base + ".dict.dz or " + base +
                           ".dict");
}

Status DictText::open_file(const std::string& path) {
  std::string bytes;
  if (Status status = read_file_bytes(path, bytes); !status) return status;
  return open_bytes(std::move(bytes), path, ends_with(path, ".dz") || ends_with(path, ".gz"));
}

Status DictText::open_bytes(std::string bytes, const std::string& name, bool compressed) {
  name_ = name;
  file_ = std::move(bytes);
  chunked_ = false;
  plain_.clear();
  chunk_at_.clear();
  chunks_.clear();
  inflated_.clear();
  if (!compressed) {
    // The bytes now live in plain_; clearing file_ leaves it in a known empty state.
    plain_ = std::move(file_);
    file_.clear();
    size_ = plain_.size();
    return {};
  }
  return open_gzip();
}

Status DictText::open_gzip() {
  const std::string_view b = file_;
  // Ten bytes is the fixed gzip header: magic, method, flags, time, extra flags and OS.
  if (b.size() < 10 || b[0] != '\x1f' || b[1] != '\x8b') {
    return damaged("not a gzip or dictzip file");
  }
  if (b[2] != 8) return damaged("unknown compression method");
  const auto flags = static_cast<unsigned char>(b[3]);
  std::size_t at = 10;
  std::string_view random_access;  // the RA field's data
  if (flags & kFlagExtra) {
    if (b.size() < at + 2) return damaged("cut short");
    const std::size_t extra_length = le16(b, at);
    at += 2;
    if (b.size() < at + extra_length) return damaged("cut short");
    std::string_view extra = b.substr(at, extra_length);
    at += extra_length;
    // Each subfield is two id bytes, a 16-bit length and its data; a later RA subfield replaces an
    // earlier one.
    while (extra.size() >= 4) {
      const std::size_t length = le16(extra, 2);
      if (extra.size() < 4 + length) return damaged("bad gzip extra field");
      if (extra[0] == 'R' && extra[1] == 'A') random_access = extra.substr(4, length);
      extra.remove_prefix(4 + length);
    }
  }
  for (const unsigned char flag : {kFlagName, kFlagComment}) {
    if (flags & flag) {
      const std::size_t end = b.find('\0', at);
      if (end == std::string_view::npos) return damaged("cut short");
      at = end + 1;
    }
  }
  // The header CRC is skipped without being checked; the bound check after it catches a header
  // that runs past the data.
  if (flags & kFlagHeaderCrc) at += 2;
  if (at > b.size()) return damaged("cut short");

  if (random_access.empty()) {  // a plain gzip file
    // b is passed from its start, because gunzip parses the header again itself.
    if (Status status = gunzip(b, name_, plain_); !status) return status;
    file_.clear();
    size_ = plain_.size();
    return {};
  }
  if (random_access.size() < 6) return damaged("bad dictzip chunk table");
  const unsigned version = le16(random_access, 0);
  chunk_length_ = le16(random_access, 2);
  const std::size_t count = le16(random_access, 4);
  if (version != 1) return damaged("unknown dictzip version " + std::to_string(version));
  // The RA data is version, chunk length, count, then one 16-bit compressed size per chunk, so
  // with 3 chunks it must be exactly 12 bytes.
  if (random_access.size() != 6 + 2 * count || chunk_length_ == 0) {
    return damaged("bad dictzip chunk table");
  }
  chunk_at_.reserve(count + 1);
  // Offsets are summed from the first byte after the header, and a final entry marks the end of
  // the last chunk, so chunk i spans chunk_at_[i] to chunk_at_[i + 1]; the gzip trailer after that
  // end is never needed.
  std::uint64_t chunk_at = at;
  for (std::size_t i = 0; i < count; ++i) {
    chunk_at_.push_back(chunk_at);
    chunk_at += le16(random_access, 6 + 2 * i);
  }
  chunk_at_.push_back(chunk_at);
  if (chunk_at > b.size()) return damaged("cut short");
  chunked_ = true;
  size_ = 0;
  // Only the last chunk's inflated length is not fixed, so only it is inflated now: 3 chunks of
  // 58315 bytes with a last one of 1000 give size_ 117630.
  if (count > 0) {
    // Every chunk but the last holds chunk_length_ bytes of text.
    chunks_.resize(count);
    inflated_.assign(count, false);
    if (Status status = inflate_chunk(count - 1, chunks_.back()); !status) return status;
    inflated_.back() = true;
    size_ = std::uint64_t{chunk_length_} * (count - 1) + chunks_.back().size();
  }
  return {};
}

Status DictText::inflate_chunk(std::size_t index, std::string& out) const {
  out.clear();
  const std::string_view in =
      std::string_view(file_).substr(chunk_at_[index], chunk_at_[index + 1] - chunk_at_[index]);
  const InflateResult r = inflate_into(in, -MAX_WBITS, chunk_length_, out);
  if (r.error != nullptr) {
    return damaged(std::string(r.error) + " in chunk " + std::to_string(index + 1));
  }
  // chunk_at_ has one more entry than there are chunks, so the last chunk's index is its size
  // minus 2.
  const bool last = index + 1 == chunk_at_.size() - 1;
  if (!last && out.size() != chunk_length_) {
    return damaged("chunk " + std::to_string(index + 1) + " is cut short");
  }
  return {};
}

Status DictText::read(std::uint64_t offset, std::uint64_t length, std::string& out) {
  out.clear();
  // The length is compared with size_ - offset, so offset + length cannot overflow, and offset is
  // checked first, so that subtraction cannot wrap.
  if (offset > size_ || length > size_ - offset) {
    return damaged("an entry at " + std::to_string(offset) + " (" + std::to_string(length) +
                   " bytes) lies past the end (" + std::to_string(size_) + " bytes)");
  }
  if (!chunked_) {
    out.assign(plain_, static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    return {};
  }
  out.reserve(static_cast<std::size_t>(length));
  std::uint64_t at = offset;
  const std::uint64_t end = offset + length;
  while (at < end) {
    // Since every chunk but the last holds chunk_length_ bytes, a division finds the chunk: with a
    // length of 40, byte 95 lies in chunk 2, 15 bytes in.
    const auto chunk = static_cast<std::size_t>(at / chunk_length_);
    if (!inflated_[chunk]) {
      if (Status status = inflate_chunk(chunk, chunks_[chunk]); !status) return status;
      inflated_[chunk] = true;
    }
    const std::string& text = chunks_[chunk];
    const std::uint64_t chunk_start = std::uint64_t{chunk} * chunk_length_;
    const std::uint64_t from = at - chunk_start;
    // Keeps the copy in range should a chunk hold less text than its place implies.
    if (from >= text.size()) return damaged("chunk " + std::to_string(chunk + 1) + " is cut short");
    const std::uint64_t take = std::min<std::uint64_t>(end - at, text.size() - from);
    out.append(text, static_cast<std::size_t>(from), static_cast<std::size_t>(take));
    at += take;
  }
  return {};
}

}  // namespace xv::sources
