#include "linepack/line_packer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/byte_order.h"
#include "common/cp1250.h"
#include "common/platform/cpu_features.h"
#include "format/key_index.h"
#include "format/packed_record.h"
#include "linepack/block_writer.h"
#include "linepack/diagnostics.h"
#include "linepack/line_reader.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define XV_PACK_X86 1
#endif

namespace xv::linepack {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// Text that is UTF-8 but packed as Windows-1250: the input is valid UTF-8
// to its end and holds characters beyond ASCII (which Windows-1250 text with
// letters beyond ASCII practically never is). The reader looks at the lines
// block by block (LineReader::watch_utf8); the warning shows this many bytes
// of the first line beyond ASCII, cut to whole characters.
constexpr std::size_t kUtf8Shown = 60;

// The pieces short fields are copied in: 16 bytes with the baseline
// instructions, 64 in a function compiled for AVX-512 (a memcpy of a
// constant size becomes one load and one store of that width).
template <std::size_t kBytes>
struct Piece {
  static constexpr std::size_t kSize = kBytes;
  [[gnu::always_inline]] static void copy(char* to, const char* from) {
    std::memcpy(to, from, kSize);
  }
};

// Builds packed records in the writer's current block and hands each block
// over once it is full (block_writer.h writes it while the next one fills).
class RecordSink {
 public:
  RecordSink(platform::WritableFile& out, std::size_t block_size, std::uint64_t sync_every,
             bool threaded)
      : writer_(out, block_size, sync_every, threaded), block_size_(block_size) {}

  // `padded`: the fields are lines in the reader's buffer, so bytes behind
  // them may be read (kLinePadding), and short ones are copied in whole
  // pieces (Piece) rather than by a memcpy call each.
  template <typename Pieces = Piece<16>>
  [[gnu::always_inline]] bool add(std::string_view title, std::string_view text, bool padded) {
    platform::AlignedBuffer& block = writer_.block();
    const std::size_t size = 8 + title.size() + text.size();
    if (block.size() - used_ < size + kShortField) block.resize(used_ + size + kShortField);
    char* p = block.data() + used_;
    put_le32(reinterpret_cast<unsigned char*>(p), static_cast<std::uint32_t>(title.size()));
    copy<Pieces>(p + 4, title, padded);
    p += 4 + title.size();
    put_le32(reinterpret_cast<unsigned char*>(p), static_cast<std::uint32_t>(text.size()));
    copy<Pieces>(p + 4, text, padded);
    used_ += size;
    return used_ < block_size_ || hand_over();
  }

  // Writes the records still in the block and waits for every write and
  // the background sync; false when any failed.
  bool finish() { return writer_.finish(std::exchange(used_, 0)); }

  // Waits for the blocks handed over so far; false when one failed to be
  // written. The records not yet handed over are left unwritten.
  bool drain() { return writer_.drain(); }

  const Status& status() const { return writer_.status(); }

 private:
  // Hands the records to the writer in whole blocks, so that every write
  // but the last covers whole blocks of the file (the kernel takes those
  // faster); the bytes behind them, the start of a record, move to the next
  // block. The block handed over is only read while it is queued.
  bool hand_over() {
    const std::size_t whole = used_ / block_size_ * block_size_;
    const std::size_t rest = used_ - whole;
    const char* const tail = writer_.block().data() + whole;
    if (!writer_.submit(whole)) return false;
    platform::AlignedBuffer& next = writer_.block();  // the same block when written in place
    if (next.size() < rest + kShortField) next.resize(rest + kShortField);
    std::memmove(next.data(), tail, rest);
    used_ = rest;
    return true;
  }

  // A padded field up to kShortField bytes is copied in a fixed number of
  // pieces (one or two, or kShortField bytes' worth), so that its length costs no
  // hard-to-predict branch; up to kShortField - 1 bytes past its end are
  // read, and written: those are overwritten by what follows, or lie behind
  // the block's records.
  static constexpr std::size_t kShortField = 256;
  static_assert(kShortField <= kLinePadding);

  template <std::size_t kSize, typename Pieces>
  [[gnu::always_inline]] static void copy_pieces(char* to, const char* from) {
#pragma GCC unroll 16
    for (std::size_t done = 0; done < kSize; done += Pieces::kSize) {
      Pieces::copy(to + done, from + done);
    }
  }

  template <typename Pieces>
  [[gnu::always_inline]] static void copy(char* to, std::string_view from, bool padded) {
    if (from.empty()) return;  // and from.data() may be null
    constexpr std::size_t kShort = std::max<std::size_t>(32, Pieces::kSize);
    if (padded && from.size() <= kShort) {
      copy_pieces<kShort, Pieces>(to, from.data());
    } else if (padded && from.size() <= kShortField) {
      copy_pieces<kShortField, Pieces>(to, from.data());
    } else {
      std::memcpy(to, from.data(), from.size());
    }
  }

  BlockWriter writer_;
  std::size_t block_size_;
  std::size_t used_ = 0;  // bytes of records in the current block
};

class Packer {
 public:
  Packer(LineReader& reader, const std::string& input, const PackOptions& options,
         const WarningSink& warn)
      : reader_(reader), input_(input), options_(options), warn_(warn) {
    if (!options.from_utf8) reader.watch_utf8(kUtf8Shown);  // else converted, not packed as is
  }

  // Turns one line into the field to write, in `storage` when it had to be
  // converted; false (with the result's status set) when the line is refused.
  bool field(const Line& line, std::string& storage, std::string_view& field) {
    std::string_view bytes = line.bytes;
    if (line.number == 1) [[unlikely]] {
      // Returned rather than set through a reference, so that `bytes`
      // stays in registers for every other line.
      const std::size_t skip = first_line(line);
      if (skip == kRefused) return false;
      bytes.remove_prefix(skip);
    }
    if (options_.from_utf8) {
      storage.clear();
      const Utf8ToCp1250Result converted = utf8_to_cp1250(bytes, storage);
      if (converted.malformed > 0) {
        result_.line = line.number;
        result_.column = converted.first_malformed + 1 + (line.bytes.size() - bytes.size());
        result_.status = malformed_utf8_error(input_, result_.line, result_.column);
        return false;
      }
      if (converted.substitutions > 0) {
        if (result_.substitutions == 0) result_.first_substitution_line = line.number;
        result_.substitutions += converted.substitutions;
      }
      bytes = storage;
    }
    if (bytes.size() > options_.field_limit) {
      result_.line = line.number;
      result_.status = line_too_long_error(input_, line.number);
      return false;
    }
    // The reader found any NUL of the line; a conversion keeps NUL and adds
    // none (U+0000 is the only character that becomes a NUL byte).
    if (line.has_nul) {
      warn({PackWarning::Kind::nul_byte, line.number});
    }
    field = bytes;
    return true;
  }

  void warn(const PackWarning& warning) {
    if (warn_) warn_(warning);
  }

  // The byte order marks the first line may start with: UTF-16 is refused,
  // a UTF-8 one is skipped with the conversion and warned about without it.
  // Returns the bytes to skip at the line's start, or kRefused.
  static constexpr std::size_t kRefused = SIZE_MAX;
  [[gnu::noinline]] std::size_t first_line(const Line& line) {
    const std::string_view bytes = line.bytes;
    if (bytes.starts_with(kUtf16LeBom) || bytes.starts_with(kUtf16BeBom)) {
      result_.line = line.number;
      result_.status = utf16_error(input_, bytes.substr(0, 2));
      return kRefused;
    }
    if (bytes.starts_with(kUtf8Bom)) {
      if (options_.from_utf8) return kUtf8Bom.size();
      warn({PackWarning::Kind::utf8_bom, line.number});
      reader_.stop_utf8_watch();  // that warning names the fix already
    }
    return 0;
  }

  PackResult& result() { return result_; }

  // Warns when the input read was UTF-8 beyond ASCII.
  void finish() {
    if (!reader_.utf8_beyond_ascii()) return;
    PackWarning warning{PackWarning::Kind::utf8_text, reader_.utf8_first_line()};
    warning.text = reader_.utf8_first_bytes();
    while (!warning.text.empty() && !is_utf8(warning.text)) warning.text.pop_back();
    warn(warning);
  }

 private:
  LineReader& reader_;
  const std::string& input_;
  const PackOptions& options_;
  const WarningSink& warn_;
  PackResult result_;
};

// Packs the pairs of lines that the reader hands out whole from its table
// (LineReader::take_pairs) for as long as neither field needs a word (a
// field a key index cannot hold) or a check (the field limit): those, and
// the lines the table does not hold, go the slow way, line by line. False
// when a write failed.
template <typename Pieces>
[[gnu::always_inline]] inline bool pack_plain_pairs(LineReader& reader, RecordSink& sink,
                                                    std::uint64_t field_limit, PackResult& result) {
  const std::uint64_t title_limit = std::min<std::uint64_t>(format::kMaxTitleLength, field_limit);
  const std::uint64_t text_limit = std::min<std::uint64_t>(format::kMaxTextLength, field_limit);
  bool written = true;
  const std::size_t pairs = reader.take_pairs([&](std::string_view title, std::string_view text) {
    if (title.size() > title_limit || text.size() > text_limit) return false;
    if (!sink.add<Pieces>(title, text, true)) {
      written = false;
      return false;
    }
    return true;
  });
  result.entries += pairs;
  if (pairs > 0) result.lines = reader.next_line_number() - 1;
  return written;
}

using PlainPairPacker = bool (*)(LineReader&, RecordSink&, std::uint64_t, PackResult&);

bool pack_plain_pairs_baseline(LineReader& reader, RecordSink& sink, std::uint64_t field_limit,
                               PackResult& result) {
  return pack_plain_pairs<Piece<16>>(reader, sink, field_limit, result);
}

#if XV_PACK_X86
__attribute__((target("avx512f"))) bool pack_plain_pairs_avx512(LineReader& reader,
                                                                RecordSink& sink,
                                                                std::uint64_t field_limit,
                                                                PackResult& result) {
  return pack_plain_pairs<Piece<64>>(reader, sink, field_limit, result);
}
#endif

// The widest pieces this processor copies.
PlainPairPacker best_plain_pair_packer() {
#if XV_PACK_X86
  const platform::CpuFeatures& cpu = platform::cpu_features();
  if (cpu.avx512bw) return pack_plain_pairs_avx512;
#endif
  return pack_plain_pairs_baseline;
}

}  // namespace

PackResult pack_lines(std::FILE* in, const std::string& in_name, platform::WritableFile& out,
                      const PackOptions& options, const WarningSink& warn) {
  LineReader reader(in, in_name, options.block_size, options.line_limit);
  // A thread that writes the blocks pays only when it has a core of its own:
  // with a thread reading ahead and only two cores, the packer writes them
  // itself (measured: a third thread made it slower there, not faster).
  const bool write_in_thread = !reader.reads_ahead() || std::thread::hardware_concurrency() > 2;
  RecordSink sink(out, options.block_size, options.sync_every, write_in_thread);
  Packer packer(reader, in_name, options, warn);
  PackResult& result = packer.result();

  // The blocks are written behind the reading. An error in the input is
  // reported once the blocks handed over before it are written: a failed
  // write among them happened first, and is the error to report.
  const auto stop = [&]() -> PackResult {
    if (!sink.drain()) {
      result.status = sink.status();
      result.line = result.column = 0;
    }
    return result;
  };
  const auto read_failed = [&]() {
    result.status = reader.status();
    if (result.status.is(StatusKind::bad_input)) result.line = reader.next_line_number();
    return stop();
  };

  // Without a conversion, the common pairs of lines are packed in bulk; the
  // first line (which may hold a byte order mark) goes the slow way.
  const PlainPairPacker pack_plain = options.from_utf8 ? nullptr : best_plain_pair_packer();
  std::string converted_title, converted_text;
  Line title_line, text_line;
  for (;;) {
    if (pack_plain != nullptr && reader.next_line_number() > 1 &&
        !pack_plain(reader, sink, options.field_limit, result)) {
      result.status = sink.status();
      return result;
    }
    if (!reader.next(title_line)) {
      if (!reader.status()) return read_failed();
      break;
    }
    std::string_view title;
    if (!packer.field(title_line, converted_title, title)) return stop();
    // The title stays in the reader (held while the text line is read) when
    // it is the line's bytes as they are; a converted title is in its own string.
    const bool title_is_line = title.data() == title_line.bytes.data();
    result.lines = title_line.number;
    if (title.size() > format::kMaxTitleLength) {
      packer.warn({PackWarning::Kind::long_title, title_line.number, title.size()});
    }

    std::string_view text;
    bool text_is_line = true;
    const bool has_text = reader.next(text_line, title_line);
    if (title_is_line) title = title_line.bytes;
    if (!has_text) {
      if (!reader.status()) return read_failed();
      packer.warn({PackWarning::Kind::missing_text, title_line.number});
    } else {
      if (!packer.field(text_line, converted_text, text)) return stop();
      text_is_line = text.data() == text_line.bytes.data();
      result.lines = text_line.number;
      if (text.size() > format::kMaxTextLength) {
        packer.warn({PackWarning::Kind::long_text, text_line.number, text.size()});
      }
    }
    if (!sink.add(title, text, title_is_line && text_is_line)) {
      result.status = sink.status();
      return result;
    }
    ++result.entries;
  }
  packer.finish();
  if (const EndMark& mark = reader.end_mark(); mark.line != 0) {
    const TextCount ignored = count_after_mark(in, mark);
    if (ignored.bytes() > 0) {
      packer.warn({PackWarning::Kind::end_mark, mark.line, ignored.bytes(), ignored.lines()});
    }
  }
  if (!sink.finish()) {
    result.status = sink.status();
    return result;
  }
  if (Status flushed = out.flush(); !flushed) {
    result.status = std::move(flushed);
  }
  return result;
}

}  // namespace xv::linepack
