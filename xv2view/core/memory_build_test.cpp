// In-memory builds give the bytes keyindex writes; damaged files open to
// problems, never to a crash.
#include "xv2view/core/memory_build.h"

#include <gtest/gtest.h>

#include "common/cp1250.h"
#include "common/testing/test_support.h"
#include "format/folding.h"
#include "format/key_index_stats.h"
#include "format/key_index_verify.h"
#include "xv2view/core/dictionary.h"
#include "xv2view/core/phone.h"
#include "xv2view/core/test_dictionaries.h"

namespace xv::xv2view {
namespace {

using test::Entry;

class MemoryBuildTest : public xv::testing::TempDirTest {
 protected:
  BuildOptions options(const std::string& label) { return {label, XV2VIEW_CONTACT_LINK, {}}; }
};

TEST_F(MemoryBuildTest, PackedDictionaryGivesTheBytesKeyindexWrites) {
  for (const std::size_t count : {0, 1, 2, 50, 3000}) {
    SCOPED_TRACE(count);
    const auto entries = test::generated(static_cast<std::uint32_t>(count), count);
    xv::testing::write_file(path("dict.xv1"), test::packed(entries));
    const std::string expected = test::keyindex_file(dir_, "PL-EN", "dict");

    const BuildResult built = build_from_packed(path("dict.xv1").string(), options("PL-EN"));
    ASSERT_TRUE(built.status.ok()) << built.status.message();
    EXPECT_EQ(built.records, count);
    EXPECT_EQ(std::string(built.index->bytes()), expected);
  }
}

TEST_F(MemoryBuildTest, TextDictionaryGivesTheBytesOfLinepackAndKeyindex) {
  const auto entries = test::generated(7, 3000);
  // The same dictionary as Windows-1250 text and as UTF-8 text; and UTF-8
  // text whose last title is Windows-1250 (the packing as UTF-8 fails after
  // the conversion has read most of the records, and starts again).
  const std::string cp1250 = test::text_lines(entries);
  std::string utf8;
  cp1250_to_utf8(cp1250, utf8);
  const std::string utf8_but_last = utf8 + "\xB9\ntext\n";
  struct Case {
    std::string text;
    std::vector<std::string> linepack_options;
    TextEncoding encoding;
  };
  for (const Case& c :
       {Case{cp1250, {}, TextEncoding::cp1250}, Case{utf8, {"--from-utf8"}, TextEncoding::utf8},
        Case{utf8_but_last, {}, TextEncoding::cp1250}}) {
    xv::testing::write_file(path("words.txt"), c.text);
    std::vector<std::string> args{xv::testing::program("linepack")};
    args.insert(args.end(), c.linepack_options.begin(), c.linepack_options.end());
    args.insert(args.end(), {"words.txt", "words.xv1"});
    ASSERT_EQ(xv::testing::run(args, dir_).status, 0);
    const std::string expected = test::keyindex_file(dir_, "words", "words");

    const BuildResult built =
        build_from_text(path("words.txt").string(), options(label_for("words.txt")));
    ASSERT_TRUE(built.status.ok()) << built.status.message();
    EXPECT_EQ(built.encoding, c.encoding);
    EXPECT_EQ(std::string(built.index->bytes()), expected);
  }
}

TEST_F(MemoryBuildTest, CancelStopsTheBuild) {
  const auto entries = test::generated(3, 5000);
  xv::testing::write_file(path("dict.xv1"), test::packed(entries));
  xv::testing::write_file(path("dict.txt"), test::text_lines(entries));
  for (const char* name : {"dict.xv1", "dict.txt"}) {
    SCOPED_TRACE(name);
    BuildOptions o = options("L");
    int calls = 0;
    o.progress = [&](double done) {
      EXPECT_GE(done, 0.0);
      EXPECT_LE(done, 1.0);
      return ++calls < 2;
    };
    const BuildResult built = source_kind(name) == SourceKind::text
                                  ? build_from_text(path(name).string(), o)
                                  : build_from_packed(path(name).string(), o);
    EXPECT_TRUE(built.status.is(xv::StatusKind::cancelled)) << built.status.message();
    EXPECT_EQ(built.index, nullptr);
  }
}

TEST_F(MemoryBuildTest, AMissingFileIsAnErrorNamingIt) {
  for (const char* name : {"none.xv1", "none.txt", "none.xv2"}) {
    const OpenResult o = open_dictionary(path(name).string(), XV2VIEW_CONTACT_LINK);
    EXPECT_EQ(o.dictionary, nullptr);
    EXPECT_NE(o.status.message().find(name), std::string::npos) << o.status.message();
  }
}

TEST(SourceKind, ByExtension) {
  EXPECT_EQ(source_kind("a/b.xv2"), SourceKind::key_index);
  EXPECT_EQ(source_kind("b.XV1"), SourceKind::packed);
  EXPECT_EQ(source_kind("moj.xv0"), SourceKind::text);
  EXPECT_EQ(source_kind("pl-en.txt"), SourceKind::text);
  EXPECT_EQ(source_kind("x.v1/noext"), SourceKind::key_index);
  EXPECT_EQ(label_for("/tmp/pl-en.txt"), "pl-en");
  EXPECT_EQ(label_for("a.very.long.name.xv1"), "a");
  EXPECT_EQ(label_for("abcdefghijklmnopqrstuvwxyz.xv1"), "abcdefghijklmno");
}

// Every cut and many single-byte changes of a sound file open, verify,
// count and look up without a crash; the damage shows as problems.
TEST_F(MemoryBuildTest, DamagedFilesGiveProblemsNotACrash) {
  const auto entries = test::generated(11, 120);
  xv::testing::write_file(path("dict.xv1"), test::packed(entries));
  const std::string sound = test::keyindex_file(dir_, "PL", "dict");
  std::vector<std::string> sequences;
  for (const std::string& digits : test::digit_strings_and_prefixes(entries)) {
    if (digits.size() <= 2) sequences.push_back(digits);
  }

  std::vector<std::string> damaged;
  for (std::size_t cut = 0; cut < sound.size(); cut += 97) damaged.push_back(sound.substr(0, cut));
  for (std::size_t at = 0; at < sound.size(); at += 31) {
    std::string s = sound;
    s[at] = static_cast<char>(s[at] ^ (at % 2 ? 0xFF : 0x01));
    damaged.push_back(s);
  }
  // A file that is no key index file at all, such as a picture.
  damaged.push_back(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x07'));
  std::uint64_t unsound = 0;
  for (const std::string& bytes : damaged) {
    xv::testing::write_file(path("damaged.xv2"), bytes);
    const OpenResult o = open_dictionary(path("damaged.xv2").string(), XV2VIEW_CONTACT_LINK);
    // A header that is not a key index file's is no dictionary; the rest
    // opens, with its faults.
    const std::string not_key_index = format::KeyIndexView(bytes).check_key_index().message();
    if (!not_key_index.empty()) {
      EXPECT_EQ(o.dictionary, nullptr);
      EXPECT_EQ(o.status.message(),
                path("damaged.xv2").string() + " is not a dictionary: " + not_key_index);
      ++unsound;
      continue;
    }
    ASSERT_NE(o.dictionary, nullptr) << o.status.message();
    const format::KeyIndexView& view = o.dictionary->view();
    const format::VerifyReport report = format::verify(view);
    if (!report.sound()) ++unsound;
    format::gather_statistics(view, {true, 20, SIZE_MAX});
    Phone phone;
    phone.set_view(&view);
    for (const std::string& digits : sequences) {
      ASSERT_TRUE(phone.set_keys(format::keys_from_digits(digits)));
      phone.set_prefix(!phone.prefix());
    }
  }
  // Every cut is unsound, and so are almost all changed bytes.
  EXPECT_GT(unsound, damaged.size() * 3 / 4);
}

// A file cut short on the disk while it is open: lookups go on without a
// crash, and the phone says that the file changed.
TEST_F(MemoryBuildTest, AFileCutShortWhileOpenIsReported) {
  const auto entries = test::generated(12, 3000);
  xv::testing::write_file(path("dict.xv1"), test::packed(entries));
  test::keyindex_file(dir_, "PL", "dict");
  const OpenResult o = open_dictionary(path("dict.xv2").string(), XV2VIEW_CONTACT_LINK);
  ASSERT_NE(o.dictionary, nullptr) << o.status.message();
  Phone phone;
  phone.set_view(&o.dictionary->view());
  EXPECT_TRUE(phone.file_unchanged().ok());
  std::filesystem::resize_file(path("dict.xv2"), 200);
  for (const std::string& digits : test::digit_strings_and_prefixes(entries)) {
    ASSERT_TRUE(phone.set_keys(format::keys_from_digits(digits)));
  }
  const xv::Status changed = phone.file_unchanged();
  ASSERT_TRUE(changed.is(xv::StatusKind::io));
  EXPECT_NE(changed.message().find("dict.xv2"), std::string::npos) << changed.message();
}

}  // namespace
}  // namespace xv::xv2view
