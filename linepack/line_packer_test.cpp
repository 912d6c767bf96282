#include "linepack/line_packer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/cp1250.h"
#include "format/packed_record.h"
#include "linepack/line_reader.h"
#include "linepack/test_streams.h"

namespace xv::linepack {
namespace {

using namespace std::string_literals;
using Kind = PackWarning::Kind;

struct Packed {
  PackResult result;
  std::string output;
  std::vector<PackWarning> warnings;
};

Packed pack(const std::string& input, PackOptions options = {}) {
  auto in = test::stream_with(input);
  test::File out(std::tmpfile());
  auto out_file = test::descriptor_of(out.get());
  Packed run;
  run.result = pack_lines(in.get(), "in", out_file, options,
                          [&](const PackWarning& w) { run.warnings.push_back(w); });
  run.output = test::contents(out.get());
  return run;
}

std::string records(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string bytes;
  for (const auto& [title, text] : entries) encode_packed_record(bytes, title, text);
  return bytes;
}

TEST(LinePacker, PacksTheWorkedExampleByteForByte) {
  const Packed run = pack("\x6B\x6F\x74\x0D\x0A\x41\x0D\x0A");
  EXPECT_TRUE(run.result.status.ok());
  EXPECT_EQ(run.output, "\x03\x00\x00\x00\x6B\x6F\x74\x01\x00\x00\x00\x41"s);
  EXPECT_EQ(run.result.entries, 1u);
  EXPECT_TRUE(run.warnings.empty());
}

TEST(LinePacker, PacksFieldsByteForByte) {
  const std::string line_1022(1022, 'a');
  const std::string line_5000(5000, 'b');
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty input gives an empty file", "", ""},
      {"empty lines give empty fields", "\n\n", "\0\0\0\0\0\0\0\0"s},
      {"last line without line end is whole", "kot\r\nHello", records({{"kot", "Hello"}})},
      {"no trimming, folding or conversion", " Żółw \n\x80\xFF\t\n",
       records({{" Żółw ", "\x80\xFF\t"}})},
      {"lines behind 0x1A are not packed",
       "a\nb\n\x1A"
       "c\nd\n",
       records({{"a", "b"}})},
      // A long line stays one field: the pairing of every later entry holds.
      {"long lines are whole", line_1022 + "\r\n" + line_5000 + "\nkot\nA\n",
       records({{line_1022, line_5000}, {"kot", "A"}})},
  };
  for (const Case& c : cases) {
    const Packed run = pack(c.input);
    EXPECT_TRUE(run.result.status.ok()) << c.name;
    EXPECT_EQ(run.output, c.expected) << c.name;
  }
}

TEST(LinePacker, LastTitleWithoutTextGetsAnEmptyTextAndAWarning) {
  for (const std::string& input : {"kot\nA\npies"s, "kot\nA\npies\r\n"s}) {
    const Packed run = pack(input);
    EXPECT_TRUE(run.result.status.ok());
    EXPECT_EQ(run.output, records({{"kot", "A"}, {"pies", ""}}));
    EXPECT_EQ(run.warnings, (std::vector<PackWarning>{{Kind::missing_text, 3, 0}}));
  }
}

TEST(LinePacker, WarnsAboutWhatAKeyIndexCannotHoldButWritesItWhole) {
  const std::string title_255(255, 't'), title_256(256, 't');
  const std::string text_65535(65535, 'x'), text_65536(65536, 'x');
  const std::string input = title_255 + "\n" + text_65535 + "\n" +  // lines 1-2: at the limits
                            title_256 + "\n" + text_65536 + "\n" +  // lines 3-4: one over
                            "a\0b\n"s + "ok\n" +                    // line 5: NUL in the title
                            "c\n" + "\0\n"s;                        // line 8: NUL in the text
  const Packed run = pack(input);
  EXPECT_TRUE(run.result.status.ok());
  EXPECT_EQ(
      run.output,
      records({{title_255, text_65535}, {title_256, text_65536}, {"a\0b"s, "ok"}, {"c", "\0"s}}));
  EXPECT_EQ(run.warnings, (std::vector<PackWarning>{{Kind::long_title, 3, 256},
                                                    {Kind::long_text, 4, 65536},
                                                    {Kind::nul_byte, 5, 0},
                                                    {Kind::nul_byte, 8, 0}}));
}

TEST(LinePacker, ConvertsUtf8ToWindows1250) {
  PackOptions utf8;
  utf8.from_utf8 = true;
  // "żółw", "Łódź", "€" and "–" have Windows-1250 bytes; "☺" and "ж" do not.
  const Packed run = pack(
      "\xEF\xBB\xBF"
      "żółw\r\nturtle – ☺\nŁódź\n5 € ж\n",
      utf8);
  EXPECT_TRUE(run.result.status.ok());
  EXPECT_EQ(run.output,
            records({{"\xBF\xF3\xB3w", "turtle \x96 ?"}, {"\xA3\xF3\x64\x9F", "5 \x80 ?"}}));
  EXPECT_EQ(run.result.substitutions, 2u);
  EXPECT_EQ(run.result.first_substitution_line, 2u);
  EXPECT_TRUE(run.warnings.empty());

  // Without --from-utf8 the byte order mark is data, and a hint is given.
  const Packed raw = pack("\xEF\xBB\xBFkot\nA\n");
  EXPECT_EQ(raw.output, records({{"\xEF\xBB\xBFkot", "A"}}));
  EXPECT_EQ(raw.warnings, (std::vector<PackWarning>{{Kind::utf8_bom, 1, 0}}));
}

TEST(LinePacker, StopsAtMalformedUtf8NamingLineAndColumn) {
  PackOptions utf8;
  utf8.from_utf8 = true;
  for (const auto& [input, line, column] :
       std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>{
           {"kot\nA\npi\xC5s\nB\n", 3, 3},  // a lead byte without its continuation
           {"\xEF\xBB\xBF\xB3\n", 1, 4},    // a stray continuation after the BOM
           {"kot\n\xF0\x9F\x98\n", 2, 1},   // a sequence cut by the line end
           {"\xC0\xAF\n", 1, 1}}) {         // an overlong form
    const Packed run = pack(input, utf8);
    EXPECT_TRUE(run.result.malformed_utf8()) << input;
    EXPECT_EQ(run.result.line, line) << input;
    EXPECT_EQ(run.result.column, column) << input;
  }
}

TEST(LinePacker, RefusesALineLongerThanARecordCanState) {
  PackOptions options;
  options.field_limit = 4;
  const Packed run = pack("kot\nA\nabcd\nabcde\n", options);
  EXPECT_TRUE(run.result.status.is(StatusKind::bad_input));
  EXPECT_FALSE(run.result.malformed_utf8());
  EXPECT_EQ(run.result.status.message(),
            "in:4: error: line too long for a packed record (over 4294967295 bytes)");
  EXPECT_EQ(run.result.line, 4u);
}

// Packed byte for byte, an input that is UTF-8 to its end with letters
// beyond ASCII gets one warning at the end naming its first such line (and
// the bytes stay as they are); Windows-1250 text, ASCII, a UTF-8 byte order
// mark (warned about already) or the conversion get none. A UTF-16 input is
// refused at once, converted or not.
TEST(LinePacker, SaysWhenTheInputIsUtf8AndRefusesUtf16) {
  const std::string far = std::string(3000, 'a');  // past the first blocks
  struct Case {
    const char* name;
    std::string input;
    bool from_utf8;
    std::uint64_t utf8_line;  // 0: no warning
    std::string shown = {};
  } cases[] = {
      {"utf-8", "kot\nA\nwieczór\nevening\n", false, 3, "wieczór"},
      {"utf-8 late", far + "\nA\nkot\npąk\n", false, 4, "pąk"},
      {"utf-8 then windows-1250", "wieczór\nA\np\xB9k\nbud\n", false, 0},
      {"windows-1250 then utf-8", "p\xB9k\nbud\nwieczór\nA\n", false, 0},
      {"ascii", "kot\ncat\n", false, 0},
      {"utf-8 converted", "wieczór\nevening\n", true, 0},
      {"utf-8 with its mark", "\xEF\xBB\xBFwieczór\nevening\n", false, 0},
      {"a long first line", "ż" + std::string(100, 'x') + "\nA\n", false, 1,
       "ż" + std::string(58, 'x')},
  };
  for (const std::size_t block_size : {std::size_t{64}, std::size_t{1} << 20}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in blocks of " + std::to_string(block_size));
      PackOptions options;
      options.block_size = block_size;
      options.from_utf8 = c.from_utf8;
      const Packed run = pack(c.input, options);
      ASSERT_TRUE(run.result.status.ok()) << run.result.status.message();
      std::vector<PackWarning> utf8;
      for (const PackWarning& w : run.warnings) {
        if (w.kind == Kind::utf8_text) utf8.push_back(w);
      }
      if (c.utf8_line == 0) {
        EXPECT_TRUE(utf8.empty());
        continue;
      }
      ASSERT_EQ(utf8.size(), 1u);
      EXPECT_EQ(utf8[0].line, c.utf8_line);
      EXPECT_EQ(utf8[0].text, c.shown);
      EXPECT_EQ(run.warnings.back(), utf8[0]) << "said at the end";
    }
  }
  for (const bool from_utf8 : {false, true}) {
    for (const std::string& bom : {"\xFF\xFE"s, "\xFE\xFF"s}) {
      PackOptions options;
      options.from_utf8 = from_utf8;
      const Packed run = pack(bom + "k\0o\0t\0\r\0\n\0A\0\r\0\n\0"s, options);
      EXPECT_TRUE(run.result.status.is(StatusKind::bad_input));
      EXPECT_EQ(run.result.status.message().rfind("in: error: the input is UTF-16", 0), 0u)
          << run.result.status.message();
      EXPECT_TRUE(run.warnings.empty());
      EXPECT_EQ(run.result.entries, 0u);
    }
  }
}

// The UTF-8 warning over generated inputs, read in blocks of many sizes,
// against the rule applied line by line: no line that is not UTF-8, and the
// first line beyond ASCII named with its first 60 bytes cut to whole
// characters. The inputs put that line, and bad bytes after it, anywhere
// in a block or across blocks, behind CRs, NULs and a 0x1A.
TEST(LinePacker, TheUtf8WarningFollowsTheLinesWhateverTheBlocks) {
  static const std::string kPieces[] = {"kot",  "a",    "\r\n",     "\n",
                                        "\r",   "\0"s,  "\xC4\x85", "\xE2\x82\xAC",
                                        "\xC5", "\xB9", "\xC0\x80", std::string(70, 'x'),
                                        "\x1A"};
  std::mt19937 random(1214);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> rarely(0, 15);
  int warned = 0;
  for (int round = 0; round < 100; ++round) {
    std::string input;
    for (int i = 0; i < 80; ++i) {
      const std::size_t which = piece(random);
      // Bad bytes and the 0x1A rarely, and in every other input only, so
      // that many inputs are UTF-8.
      if ((which >= 8 && which <= 10) || which == 12) {
        if (round % 2 == 1 && rarely(random) == 0) input += kPieces[which];
      } else {
        input += kPieces[which];
      }
    }
    // The lines by the reader's rules, and the rule applied to them.
    std::optional<PackWarning> expected;
    bool utf8 = true;
    std::uint64_t number = 0;
    std::string_view rest = std::string_view(input).substr(0, input.find('\x1A'));
    while (!rest.empty()) {
      const std::size_t lf = rest.find('\n');
      std::string_view line = rest.substr(0, lf);
      rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
      if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
      ++number;
      if (std::ranges::all_of(line, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        continue;
      }
      utf8 = utf8 && is_utf8(line);
      if (utf8 && !expected) {
        expected = PackWarning{Kind::utf8_text, number};
        expected->text = std::string(line.substr(0, 60));
        while (!is_utf8(expected->text)) expected->text.pop_back();
      }
    }
    if (!utf8) expected.reset();
    warned += expected.has_value();
    for (const std::size_t block_size : {1, 7, 64, 100, 1 << 20}) {
      SCOPED_TRACE("round " + std::to_string(round) + " in blocks of " +
                   std::to_string(block_size));
      PackOptions options;
      options.block_size = block_size;
      const Packed run = pack(input, options);
      ASSERT_TRUE(run.result.status.ok()) << run.result.status.message();
      std::optional<PackWarning> said;
      for (const PackWarning& w : run.warnings) {
        if (w.kind == Kind::utf8_text) said = w;
      }
      EXPECT_EQ(said, expected);
    }
  }
  EXPECT_GT(warned, 20) << "many inputs should be UTF-8 beyond ASCII";
}

// The line limit is exact, whatever the block size: a line of the limit's
// length (its bytes before the LF, a CR counted) is packed, one byte more
// stops the packing at that line; a line that runs on past the limit is
// refused before it is all read.
TEST(LinePacker, TheLineLimitIsExact) {
  struct Case {
    std::string input;
    std::uint64_t refused_line;  // 0: packed
  } cases[] = {
      {"12345678\nab\n1234567\r\n", 0},
      {"kot\nA\n123456789\nB\n", 3},
      {"kot\nA\n12345678\r\nB\n", 3},  // the CR makes it 9
      {"kot\n12345678", 0},            // a last line without its LF
      {"kot\n123456789", 2},
      {"kot\nA\n" + std::string(1000, 'x') + "\nB\n", 3},
      {"kot\n" + std::string(1000, 'x'), 2},
  };
  for (const std::size_t block_size : {std::size_t{4}, std::size_t{16}, std::size_t{1} << 20}) {
    PackOptions options;
    options.block_size = block_size;
    options.line_limit = 8;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.input.substr(0, 30) + " in blocks of " + std::to_string(block_size));
      const Packed run = pack(c.input, options);
      if (c.refused_line == 0) {
        EXPECT_TRUE(run.result.status.ok()) << run.result.status.message();
        continue;
      }
      EXPECT_TRUE(run.result.status.is(StatusKind::bad_input));
      EXPECT_EQ(run.result.status.message(), "in:" + std::to_string(c.refused_line) +
                                                 ": error: line longer than 8 bytes; is it a "
                                                 "text dictionary?");
      EXPECT_EQ(run.result.line, c.refused_line);
    }
  }
}

TEST(LinePacker, ReportsReadAndWriteErrors) {
  {
    test::File write_only(std::fopen("/dev/null", "wb"));
    test::File out(std::tmpfile());
    auto out_file = test::descriptor_of(out.get());
    const PackResult result = pack_lines(write_only.get(), "in", out_file, {}, {});
    EXPECT_TRUE(result.status.is(StatusKind::io));
    EXPECT_EQ(result.status.error_number(), EBADF);
    EXPECT_EQ(result.status.message(), "cannot read in: " + std::string(std::strerror(EBADF)));
  }
  // A full disk, whether the records fill a block or are written at the end,
  // by a descriptor or through a stream's buffer.
  for (std::size_t size : {10, 3000000}) {
    for (const bool stream : {false, true}) {
      auto in = test::stream_with(std::string(size, 'a') + "\nb\n");
      test::File full(std::fopen("/dev/full", "wb"));
      ASSERT_TRUE(full);
      auto by_descriptor = test::descriptor_of(full.get());
      platform::StreamFile by_stream(full.get(), "out");
      platform::WritableFile& out =
          stream ? static_cast<platform::WritableFile&>(by_stream) : by_descriptor;
      const PackResult result = pack_lines(in.get(), "in", out, {}, {});
      EXPECT_TRUE(result.status.is(StatusKind::io)) << size << stream;
      EXPECT_EQ(result.status.error_number(), ENOSPC) << size << stream;
      EXPECT_EQ(result.status.message(), "cannot write out: " + std::string(std::strerror(ENOSPC)))
          << size << stream;
    }
  }
}

// The kinds of file the packer writes to: a regular file and a pipe with
// write(2) on their descriptors (from a thread), a memory stream through
// stdio (by the packer).
enum class Sink { file, pipe, memory };

// An output stream of a kind, and what was written to it once closed.
class Output {
 public:
  explicit Output(Sink kind) {
    if (kind == Sink::file) {
      stream_ = std::tmpfile();
    } else if (kind == Sink::memory) {
      stream_ = ::open_memstream(&memory_, &memory_size_);
      memory_file_.emplace(stream_, "out");
    } else {
      int ends[2];
      if (::pipe(ends) != 0) return;
      stream_ = ::fdopen(ends[1], "wb");
      drain_ = std::thread([this, fd = ends[0]] {
        char block[65536];
        ssize_t got;
        while ((got = ::read(fd, block, sizeof block)) > 0)
          bytes_.append(block, static_cast<std::size_t>(got));
        ::close(fd);
      });
    }
  }
  ~Output() { close(); }

  std::FILE* stream() const { return stream_; }
  platform::WritableFile& file() {
    if (memory_file_) return *memory_file_;
    descriptor_file_ = test::descriptor_of(stream_);
    return descriptor_file_;
  }

  std::string close() {
    if (stream_ == nullptr) return bytes_;
    if (memory_ == nullptr && !drain_.joinable()) bytes_ = test::contents(stream_);
    std::fclose(std::exchange(stream_, nullptr));
    if (drain_.joinable()) drain_.join();
    if (memory_ != nullptr) bytes_.assign(memory_, memory_size_);
    std::free(memory_);
    memory_ = nullptr;
    return bytes_;
  }

 private:
  std::FILE* stream_ = nullptr;
  char* memory_ = nullptr;
  std::size_t memory_size_ = 0;
  std::thread drain_;
  std::string bytes_;
  std::optional<platform::StreamFile> memory_file_;
  platform::DescriptorFile descriptor_file_;
};

// Many blocks' worth of entries (with a few long lines) read from either
// kind of source and written to each kind of stream, in small blocks and
// in the default ones: the bytes are the same everywhere.
TEST(LinePacker, WritesTheSameBytesToEveryKindOfStream) {
  std::mt19937 random(3);
  std::vector<std::pair<std::string, std::string>> entries;
  std::string text_file;
  while (text_file.size() < 3000000) {
    std::string title(1 + random() % 12, 't'),
        text(random() % 50 == 0 ? 70000 : random() % 200, 'x');
    text_file += title + "\r\n" + text + "\n";
    entries.emplace_back(std::move(title), std::move(text));
  }
  const std::string expected = records(entries);
  for (const Sink sink : {Sink::file, Sink::pipe, Sink::memory}) {
    for (const bool memory_input : {false, true}) {
      for (const std::size_t block_size : {std::size_t{4096}, PackOptions{}.block_size}) {
        const std::string name = std::string(sink == Sink::file   ? "file"
                                             : sink == Sink::pipe ? "pipe"
                                                                  : "memory") +
                                 (memory_input ? ", memory input" : ", file input") +
                                 ", block size " + std::to_string(block_size);
        auto in = memory_input ? test::File(::fmemopen(const_cast<char*>(text_file.data()),
                                                       text_file.size(), "rb"))
                               : test::stream_with(text_file);
        Output out(sink);
        ASSERT_TRUE(in && out.stream()) << name;
        PackOptions options;
        options.block_size = block_size;
        const PackResult result = pack_lines(in.get(), "in", out.file(), options, {});
        EXPECT_TRUE(result.status.ok()) << name;
        EXPECT_EQ(result.entries, entries.size()) << name;
        EXPECT_TRUE(out.close() == expected) << name;
      }
    }
  }
}

// Records are written at the file's position, and the position is left
// where they end.
TEST(LinePacker, WritesWhereTheFileIs) {
  auto in = test::stream_with("kot\nA\n" + std::string(10000, 'b') + "\nB\n");
  test::File out(std::tmpfile());
  auto out_file = test::descriptor_of(out.get());
  ASSERT_TRUE(out_file.append("HEAD", 4));
  PackOptions options;
  options.block_size = 4096;
  ASSERT_TRUE(pack_lines(in.get(), "in", out_file, options, {}).status.ok());
  const std::string packed = records({{"kot", "A"}, {std::string(10000, 'b'), "B"}});
  EXPECT_EQ(out_file.position(), static_cast<std::int64_t>(4 + packed.size()));
  ASSERT_TRUE(out_file.append("TAIL", 4));
  EXPECT_TRUE(test::contents(out.get()) == "HEAD" + packed + "TAIL");
}

// A write that fails in the writing thread is reported with its errno, and
// before an error in the input found while that write was under way.
TEST(LinePacker, ReportsAFailedWriteBeforeALaterInputError) {
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  std::string input;
  while (input.size() < 6000) input.append("kot\n").append(100, 'a').append("\n");
  input += "pi\xC5s\nB\n";  // malformed UTF-8 in the second block of output
  for (const bool from_utf8 : {false, true}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);  // nobody reads: every write fails
    test::File out(::fdopen(ends[1], "wb"));
    auto out_file = test::descriptor_of(out.get());
    auto in = test::stream_with(input);
    PackOptions options;
    options.block_size = 4096;
    options.from_utf8 = from_utf8;
    const PackResult result = pack_lines(in.get(), "in", out_file, options, {});
    EXPECT_TRUE(result.status.is(StatusKind::io)) << from_utf8;
    EXPECT_EQ(result.status.error_number(), EPIPE) << from_utf8;
  }
  std::signal(SIGPIPE, previous);
}

std::vector<std::uint64_t> nul_warning_lines(const Packed& run) {
  std::vector<std::uint64_t> lines;
  for (const PackWarning& w : run.warnings) {
    if (w.kind == Kind::nul_byte) lines.push_back(w.line);
  }
  return lines;
}

// Generated entries written as a text file with mixed line ends, packed with
// small blocks (so lines, and titles held while their text is read, cross
// block boundaries), with and without syncing the output as it grows, and
// read back; every line with a NUL is warned about.
TEST(LinePacker, RoundTripsGeneratedEntries) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 30; ++round) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::uint64_t> nul_lines;
    std::string text_file, utf8_file;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      std::pair<std::string, std::string> entry;
      for (std::string* field : {&entry.first, &entry.second}) {
        const std::size_t length = random() % 4 == 0 ? random() % 3000 : random() % 20;
        for (std::size_t k = 0; k < length; ++k) {
          // Every byte but LF and 0x1A, with CR and NUL kept frequent.
          char byte = static_cast<char>(random() % 8 == 0 ? "\r\0"[random() % 2] : random() % 256);
          if (byte == '\n' || byte == kEndOfText) byte = 'x';
          field->push_back(byte);
        }
        if (!field->empty() && field->back() == '\r') field->back() = 'y';
      }
      for (const std::string* field : {&entry.first, &entry.second}) {
        if (field->find('\0') != std::string::npos) {
          nul_lines.push_back(2 * entries.size() + (field == &entry.first ? 1 : 2));
        }
        const char* line_end = random() % 2 ? "\r\n" : "\n";
        text_file += *field + line_end;
        cp1250_to_utf8(*field, utf8_file);
        utf8_file += line_end;
      }
      entries.push_back(std::move(entry));
    }
    PackOptions options;
    options.block_size = 1 + random() % 700;
    if (round % 2 == 1) options.sync_every = 1 + random() % 3000;
    const std::string expected = records(entries);
    const Packed bytes = pack(text_file, options);
    EXPECT_TRUE(bytes.result.status.ok());
    EXPECT_EQ(bytes.output, expected) << "round " << round;
    EXPECT_EQ(nul_warning_lines(bytes), nul_lines) << "round " << round;
    options.from_utf8 = true;
    const Packed utf8 = pack(utf8_file, options);
    EXPECT_TRUE(utf8.result.status.ok());
    EXPECT_EQ(utf8.output, expected) << "round " << round;
    EXPECT_EQ(nul_warning_lines(utf8), nul_lines) << "round " << round;
  }
}

// Text without a conversion is packed two ways: most pairs of lines in bulk
// from the reader's table, the rest (a NUL, a field a key index cannot hold
// or over the field limit, a pair across blocks, the first line) line by
// line. A conversion packs every line the second way, and ASCII converts to
// itself: both runs give the same bytes, warnings, counts and errors.
TEST(LinePacker, PacksPairsInBulkAsLineByLine) {
  std::mt19937 random(20261214);
  const auto field = [&](std::string& out) {
    const int kind = static_cast<int>(random() % 16);
    std::size_t length = random() % 40;
    if (kind == 0) length = 0;
    // Lengths at the edges: of a title a key index holds (255), of a short
    // field's copy (256), of a text a key index holds (65,535).
    if (kind == 1) length = 250 + random() % 12;
    if (kind == 2) length = 30 + random() % 5;
    if (kind == 3 && random() % 4 == 0) length = 65533 + random() % 5;
    // ASCII but LF and 0x1A, with CR frequent; a NUL in a few lines.
    const std::size_t start = out.size();
    for (std::size_t k = 0; k < length; ++k) {
      out.push_back(random() % 16 == 0 ? '\r' : static_cast<char>(' ' + random() % 95));
    }
    if (length > 0 && random() % 16 == 0) out[start + random() % length] = '\0';
    out += random() % 2 ? "\r\n" : "\n";
  };
  for (int round = 0; round < 60; ++round) {
    std::string input;
    const int lines = static_cast<int>(random() % 400);
    for (int i = 0; i < lines; ++i) field(input);
    if (random() % 4 == 0 && !input.empty()) input.pop_back();  // the last line without its LF
    PackOptions options;
    const std::size_t sizes[] = {1 + random() % 300, 4096, PackOptions{}.block_size};
    options.block_size = sizes[round % 3];
    if (round % 5 == 4) options.field_limit = 100 + random() % 300;
    SCOPED_TRACE("round " + std::to_string(round) + ", blocks of " +
                 std::to_string(options.block_size));
    const Packed bulk = pack(input, options);
    options.from_utf8 = true;
    const Packed by_line = pack(input, options);
    EXPECT_EQ(bulk.output, by_line.output);
    EXPECT_EQ(bulk.warnings, by_line.warnings);
    EXPECT_EQ(bulk.result.status.message(), by_line.result.status.message());
    EXPECT_EQ(bulk.result.line, by_line.result.line);
    EXPECT_EQ(bulk.result.entries, by_line.result.entries);
    EXPECT_EQ(bulk.result.lines, by_line.result.lines);
  }
}

}  // namespace
}  // namespace xv::linepack
