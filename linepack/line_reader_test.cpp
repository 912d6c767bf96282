#include "linepack/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "linepack/test_streams.h"

namespace xv::linepack {
namespace {

using namespace std::string_literals;

struct Split {
  std::vector<std::string> lines;
  bool last_has_line_end = true;
  bool operator==(const Split&) const = default;
};

// Where the reader's bytes come from: a regular file is read ahead by a
// thread of the reader's; a memory stream (no file descriptor) is read in
// the caller's thread.
enum class Source { file, memory };

// A stream over `bytes`, which must outlive it.
test::File open_source(const std::string& bytes, Source source) {
  if (source == Source::file) return test::stream_with(bytes);
  return test::File(::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"));
}

Split split(const std::string& bytes, std::size_t block_size, Source source = Source::file) {
  auto in = open_source(bytes, source);
  LineReader reader(in.get(), "in", block_size);
  Split result;
  Line line;
  while (reader.next(line)) {
    EXPECT_EQ(line.number, result.lines.size() + 1);
    EXPECT_EQ(line.has_nul, line.bytes.find('\0') != std::string_view::npos)
        << "line " << line.number;
    result.lines.emplace_back(line.bytes);
    result.last_has_line_end = line.has_line_end;
  }
  EXPECT_TRUE(reader.status().ok()) << reader.status().message();
  return result;
}

struct SplitCase {
  const char* name;
  std::string input;
  Split expected;
};

// Every case is split with several block sizes, so each rule is also seen
// where a line, a CR LF pair, a NUL or the 0x1A mark falls across a block
// boundary, and from both kinds of source. Each line must also state
// whether it holds a NUL.
TEST(LineReader, FollowsTheTextFileRules) {
  const std::vector<SplitCase> cases = {
      {"empty input", "", {{}, true}},
      {"one empty line", "\n", {{""}, true}},
      {"LF", "kot\nA\n", {{"kot", "A"}, true}},
      {"CR LF gives the same fields as LF", "kot\r\nA\r\n", {{"kot", "A"}, true}},
      {"mixed line ends", "a\r\nb\nc\r\n", {{"a", "b", "c"}, true}},
      {"last line without line end taken whole", "a\nhello", {{"a", "hello"}, false}},
      {"lone CR is data", "a\rb\n", {{"a\rb"}, true}},
      {"only the CR right before LF is dropped", "a\r\r\n", {{"a\r"}, true}},
      {"CR at the end of the input is data", "a\nb\r", {{"a", "b\r"}, false}},
      {"empty lines", "x\n\r\n\ny", {{"x", "", "", "y"}, false}},
      {"0x1A ends the input",
       "a\nb\n\x1A"
       "c\nd\n",
       {{"a", "b"}, true}},
      {"0x1A inside a line ends it",
       "a\nbc\x1A"
       "de\n",
       {{"a", "bc"}, false}},
      {"0x1A first",
       "\x1A"
       "a\n",
       {{}, true}},
      {"CR before 0x1A is data", "a\r\x1A\n", {{"a\r"}, false}},
      {"NUL and high bytes are data", "a\0b\n\xFF\x80\x9C\n"s, {{"a\0b"s, "\xFF\x80\x9C"}, true}},
      {"NULs only in some lines",
       "\0\nab\ncd\0\n\nef\0"s,
       {{"\0"s, "ab", "cd\0"s, "", "ef\0"s}, false}},
      {"NUL before 0x1A",
       "ab\ncd\0\x1A"
       "ef\n"s,
       {{"ab", "cd\0"s}, false}},
  };
  for (const SplitCase& c : cases) {
    for (const Source source : {Source::file, Source::memory}) {
      for (std::size_t block : {1, 2, 3, 5, 4096}) {
        EXPECT_EQ(split(c.input, block, source), c.expected)
            << c.name << ", block size " << block
            << (source == Source::file ? ", file" : ", memory");
      }
    }
  }
}

TEST(LineReader, ReadsLinesOfAnyLengthWhole) {
  const std::string title(1022, 't');
  const std::string text(3000, 'x');
  const std::string big(300000, 'y');
  const Split expected{{title, text, "next", big, "last"}, true};
  const std::string input = title + "\r\n" + text + "\nnext\n" + big + "\r\nlast\n";
  for (const Source source : {Source::file, Source::memory}) {
    EXPECT_EQ(split(input, 64, source), expected);
    EXPECT_EQ(split(input, 1 << 20, source), expected);
  }
}

// A title is held while its text line is read: its bytes stay valid though
// the reader moves them to make room for a long text.
TEST(LineReader, HoldsThePreviousLineWhileReadingTheNext) {
  const std::string title(700, 't'), text(5000, 'x');
  const std::string input = title + "\r\n" + text + "\nkot\n" + text + "\r\nlast";
  for (std::size_t block : {1, 3, 64, 4096}) {
    auto in = test::stream_with(input);
    LineReader reader(in.get(), "in", block);
    Line first, second;
    ASSERT_TRUE(reader.next(first));
    ASSERT_TRUE(reader.next(second, first));
    EXPECT_EQ(first.bytes, title) << "block size " << block;
    EXPECT_EQ(second.bytes, text) << "block size " << block;
    ASSERT_TRUE(reader.next(first));
    ASSERT_TRUE(reader.next(second, first));
    EXPECT_EQ(first.bytes, "kot") << "block size " << block;
    EXPECT_EQ(second.bytes, text) << "block size " << block;
    ASSERT_TRUE(reader.next(first));
    EXPECT_FALSE(reader.next(second, first));
    EXPECT_TRUE(reader.status().ok());
    EXPECT_EQ(first.bytes, "last") << "block size " << block;
  }
}

// A stream open for writing only cannot be read: a device is read in the
// caller's thread, a regular file by the reader's own.
TEST(LineReader, ReportsAReadError) {
  test::File regular(std::tmpfile());
  ASSERT_TRUE(regular);
  const std::string reopened = "/proc/self/fd/" + std::to_string(::fileno(regular.get()));
  struct Stream {
    const char* name;
    test::File stream;
  };
  Stream cases[] = {{"device", test::File(std::fopen("/dev/null", "wb"))},
                    {"regular file", test::File(std::fopen(reopened.c_str(), "wb"))}};
  for (Stream& c : cases) {
    ASSERT_TRUE(c.stream) << c.name;
    LineReader reader(c.stream.get(), "in");
    Line line;
    EXPECT_FALSE(reader.next(line)) << c.name;
    EXPECT_TRUE(reader.status().is(StatusKind::io)) << c.name;
    EXPECT_EQ(reader.status().error_number(), EBADF) << c.name;
    EXPECT_EQ(reader.status().message(), "cannot read in: " + std::string(std::strerror(EBADF)))
        << c.name;
    EXPECT_FALSE(reader.next(line)) << c.name;
    EXPECT_TRUE(reader.status().is(StatusKind::io)) << c.name;
  }
}

}  // namespace
}  // namespace xv::linepack
