#include "linepack/end_mark.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "linepack/line_packer.h"
#include "linepack/test_streams.h"

namespace xv::linepack {
namespace {

using namespace std::string_literals;

// The ways an input reaches linepack: a regular file (read ahead by a
// thread, counted again at the mark's offset), a pipe and a stream without
// a descriptor (the rest read to the end).
enum class Source { file, pipe, memory };

std::vector<PackWarning> end_mark_warnings(const std::string& input, Source source,
                                           std::size_t block_size) {
  test::File out(std::tmpfile());
  auto out_file = test::descriptor_of(out.get());
  std::vector<PackWarning> warnings;
  const auto collect = [&](const PackWarning& w) {
    if (w.kind == PackWarning::Kind::end_mark) warnings.push_back(w);
  };
  PackOptions options;
  options.block_size = block_size;
  if (source == Source::file) {
    auto in = test::stream_with(input);
    EXPECT_TRUE(pack_lines(in.get(), "in", out_file, options, collect).status.ok());
  } else if (source == Source::memory) {
    std::string bytes = input;
    test::File in(fmemopen(bytes.data(), bytes.size(), "rb"));
    EXPECT_TRUE(pack_lines(in.get(), "in", out_file, options, collect).status.ok());
  } else {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
      for (std::size_t at = 0; at < input.size();) {
        const ssize_t n = ::write(fds[1], input.data() + at, input.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(fds[1]);
    });
    test::File in(::fdopen(fds[0], "rb"));
    EXPECT_TRUE(pack_lines(in.get(), "in", out_file, options, collect).status.ok());
    writer.join();
  }
  return warnings;
}

TEST(EndMark, TheBytesAndLinesBehindAStrayMarkAreCounted) {
  std::string long_before, long_after;
  for (int i = 0; i < 1000; ++i) long_before += "title " + std::to_string(i) + "\ntext\n";
  for (int i = 0; i < 5000; ++i) long_after += "lost " + std::to_string(i) + "\r\n";
  struct Case {
    const char* name;
    std::string input;
    std::uint64_t line, bytes, lines;  // line 0: no warning
  } cases[] = {
      {"between lines",
       "a\nb\n\x1A"
       "c\nd\n",
       3, 4, 2},
      {"inside a line",
       "a\nbc\x1A"
       "de\n",
       2, 3, 1},
      {"first byte",
       "\x1A"
       "a",
       1, 1, 1},
      {"a second mark behind it", "a\nb\n\x1A\x1A\n", 3, 2, 1},
      {"last byte: nothing ignored", "a\nb\n\x1A", 0, 0, 0},
      {"no mark", "a\nb\n", 0, 0, 0},
      {"long text on both sides", long_before + "\x1A" + long_after, 2001, long_after.size(), 5000},
  };
  for (const Source source : {Source::file, Source::pipe, Source::memory}) {
    for (const std::size_t block_size : {std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", source " + std::to_string(static_cast<int>(source)) +
                     ", blocks of " + std::to_string(block_size));
        const auto warnings = end_mark_warnings(c.input, source, block_size);
        if (c.line == 0) {
          EXPECT_TRUE(warnings.empty());
          continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].line, c.line);
        EXPECT_EQ(warnings[0].size, c.bytes);
        EXPECT_EQ(warnings[0].lines, c.lines);
      }
    }
  }
}

}  // namespace
}  // namespace xv::linepack
