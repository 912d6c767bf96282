#include "xv2tool/diff.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "format/folding.h"
#include "format/key_list_diff.h"
#include "format/packed_record.h"
#include "keyindex/conversion.h"
#include "xv2tool/run.h"

namespace xv::xv2tool {
namespace {

namespace fs = std::filesystem;

using Entries = std::vector<std::pair<std::string, std::string>>;

class Diff : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("xv2tool_diff_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // BASE.xv1 with the entries, and BASE.xv2 made from it by keyindex's engine.
  std::string write(const std::string& base, const Entries& entries) {
    const std::string path = (dir_ / base).string();
    std::string packed;
    for (const auto& [title, text] : entries) encode_packed_record(packed, title, text);
    std::ofstream(path + ".xv1", std::ios::binary) << packed;
    keyindex::ConversionOptions options;
    options.contact_link = XV2TOOL_TEST_CONTACT_LINK;
    options.console = nullptr;
    options.diagnostics = nullptr;
    options.staging_path = (dir_ / "tmp.xxx").string();
    options.sync = false;
    const keyindex::ConversionResult converted = keyindex::convert_dictionary("T", path, options);
    EXPECT_TRUE(converted.status) << converted.status.message();
    return path;
  }

  int run(std::vector<std::string> args, std::string_view codeset = "UTF-8") {
    std::ostringstream o, e;
    args.insert(args.begin(), "diff");
    Parsed parsed = parse_options(args);
    parsed.options.codeset = codeset;
    const int status = xv2tool::run(parsed, o, e);
    out_ = o.str();
    err_ = e.str();
    return status;
  }

  fs::path dir_;
  std::string out_, err_;
};

const Entries kOld = {{"ala", "Alice"},
                      {"kot", "cat"},
                      {"kot", "cat"},
                      {"pies", "dog"},
                      {"dom", "house"},
                      {"bla", "x"},
                      {"\xB3\xF3\x64\x9F", "boat"}};

Entries with(Entries entries, std::size_t at, std::pair<std::string, std::string> entry) {
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  return entries;
}
Entries without(Entries entries, std::size_t at) {
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
  return entries;
}
Entries rewritten(Entries entries, std::size_t at, std::string text) {
  entries[at].second = std::move(text);
  return entries;
}

// Every case with --keys, in three forms: two .xv2, two .xv1 (indexed in
// memory), an .xv1 against an .xv2. All give the same lines.
TEST_F(Diff, TableOfCasesInEveryForm) {
  Entries moved = kOld;  // bla before ala: both are typed 252
  std::swap(moved[0], moved[5]);
  Entries many;  // 27 titles typed 222, then one fewer
  for (const char* a = "abc"; *a; ++a) {
    for (const char* b = "abc"; *b; ++b) {
      for (const char* c = "abc"; *c; ++c) many.push_back({{*a, *b, *c}, "t"});
    }
  }
  struct Case {
    const char* name;
    Entries old_entries;
    Entries new_entries;
    std::string expected;
    int status;
  } cases[] = {
      {"identical", kOld, kOld, "added 0, removed 0, changed 0; 0 key sequences list differently\n",
       0},
      {"added", with(kOld, 1, {"lis", "fox"}), kOld,
       "-\tlis\tfox\n"
       "547\tlis \u2192 (none)\n"
       "added 0, removed 1, changed 0; 1 key sequences list differently\n",
       1},
      {"removed, then added in front", kOld, with(without(kOld, 3), 0, {"zebra", "zebra"}),
       "+\tzebra\tzebra\n"
       "-\tpies\tdog\n"
       "7437\tpies \u2192 (none)\n"
       "93272\t(none) \u2192 zebra\n"
       "added 1, removed 1, changed 0; 2 key sequences list differently\n",
       1},
      {"changed text: the lists stay", kOld,
       rewritten(rewritten(kOld, 3, "hound"), 6, "\xB3\xF3\x64\x9F\x6B\x61"),
       "~\tpies\tdog\thound\n"
       "~\t\u0142\u00f3d\u017a\tboat\t\u0142\u00f3d\u017aka\n"
       "added 0, removed 0, changed 2; 0 key sequences list differently\n",
       1},
      // A third kot is dropped from the trie (its folded title is in the
      // chain already), so the list of 568 stays kot, kot.
      {"a repeated headword once more", kOld, with(kOld, 2, {"kot", "cat"}),
       "+\tkot\tcat\nadded 1, removed 0, changed 0; 0 key sequences list differently\n", 1},
      // One kot rewritten: one kot left over on each side, so changed.
      {"one of two copies rewritten", kOld, rewritten(kOld, 2, "kitten"),
       "~\tkot\tcat\tkitten\nadded 0, removed 0, changed 1; 0 key sequences list differently\n", 1},
      // Two kot left over in the new file: no pairing by title.
      {"two new texts for one old", kOld, with(rewritten(kOld, 2, "kitten"), 2, {"kot", "tomcat"}),
       "+\tkot\ttomcat\n+\tkot\tkitten\n-\tkot\tcat\n"
       "added 2, removed 1, changed 0; 0 key sequences list differently\n",
       1},
      {"a title moves in its list", kOld, moved,
       "252\tala, bla \u2192 bla, ala\n"
       "added 0, removed 0, changed 0; 1 key sequences list differently\n",
       1},
      {"a long list is cut after ten titles", many, without(many, 0),
       "-\taaa\tt\n"
       "222\taaa, aab, aac, aba, abb, abc, aca, acb, acc, baa, \u2026 \u2192 "
       "aab, aac, aba, abb, abc, aca, acb, acc, baa, bab, \u2026\n"
       "added 0, removed 1, changed 0; 1 key sequences list differently\n",
       1},
      {"empty against empty",
       {},
       {},
       "added 0, removed 0, changed 0; 0 key sequences list differently\n",
       0},
  };
  for (const Case& c : cases) {
    const std::string old_base = write("old", c.old_entries);
    const std::string new_base = write("new", c.new_entries);
    for (const auto& [old_ext, new_ext] :
         {std::pair{".xv2", ".xv2"}, std::pair{".xv1", ".xv1"}, std::pair{".xv1", ".xv2"}}) {
      SCOPED_TRACE(std::string(c.name) + ": " + old_ext + " " + new_ext);
      EXPECT_EQ(run({"--keys", old_base + old_ext, new_base + new_ext}), c.status) << err_;
      EXPECT_EQ(out_, c.expected);
      EXPECT_EQ(err_, "");
      // --summary: the last line alone, the same status.
      EXPECT_EQ(run({old_base + old_ext, new_base + new_ext, "--summary", "--keys"}), c.status);
      EXPECT_EQ(out_, c.expected.substr(c.expected.rfind('\n', c.expected.size() - 2) + 1));
    }
  }
}

TEST_F(Diff, WithoutKeysRawAndOtherCharacterSets) {
  Entries moved = kOld;
  std::swap(moved[0], moved[5]);
  const std::string a = write("a", kOld);
  const std::string b = write("b", moved);
  // Without --keys a reordering is no difference.
  EXPECT_EQ(run({a + ".xv2", b + ".xv2"}), 0);
  EXPECT_EQ(out_, "added 0, removed 0, changed 0; key sequences not compared\n");

  const std::string c = write("c", rewritten(kOld, 6, "\xB3\xF3\x64\x9F\tand\\more"));
  EXPECT_EQ(run({a + ".xv2", c + ".xv2", "--raw"}), 1);
  EXPECT_EQ(out_,
            "~\t\xB3\xF3\x64\x9F\tboat\t\xB3\xF3\x64\x9F\tand\\more\n"
            "added 0, removed 0, changed 1; key sequences not compared\n");
  EXPECT_EQ(run({a + ".xv2", c + ".xv2"}, "ISO-8859-2"), 1);
  EXPECT_EQ(out_,
            "~\t\xB3\xF3\x64\xBC\tboat\t\xB3\xF3\x64\xBC\\tand\\\\more\n"
            "added 0, removed 0, changed 1; key sequences not compared\n");
  // Outside UTF-8 the arrow and the ellipsis are ASCII.
  EXPECT_EQ(run({"--keys", a + ".xv2", b + ".xv2"}, "ISO-8859-2"), 1);
  EXPECT_EQ(out_,
            "252\tala, bla -> bla, ala\n"
            "added 0, removed 0, changed 0; 1 key sequences list differently\n");
}

TEST_F(Diff, TroubleIsExitTwoWithTheReason) {
  const std::string a = write("a", kOld);
  const std::string b = write("b", without(kOld, 3));
  std::string bytes;
  {
    std::ifstream in(a + ".xv2", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string damaged = bytes;  // the offset table entry of record 1 points past the end
  const std::size_t entry =
      (static_cast<unsigned char>(bytes[72]) | static_cast<unsigned char>(bytes[73]) << 8) + 4;
  damaged[entry + 3] = '\x7F';
  const std::string bad = (dir_ / "bad.xv2").string();
  std::ofstream(bad, std::ios::binary) << damaged;
  std::string bad_link = bytes;  // slot 1 of the root links to node 32767, past the table
  bad_link.replace(76 + 3, 3, "\xFE\xFF\x00", 3);
  const std::string link = (dir_ / "link.xv2").string();
  std::ofstream(link, std::ios::binary) << bad_link;
  const std::string not_index = (dir_ / "text.xv2").string();
  std::ofstream(not_index) << "hello\n";

  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{a + ".xv2", bad}, bad + ": offset " + std::to_string(entry) + ": record 1 at offset"},
      {{bad, a + ".xv1", "--summary"}, bad + ": offset " + std::to_string(entry)},
      {{a + ".xv2", not_index}, not_index + " is not a key index file (.xv2)"},
      // Entries differ too, and nothing is printed before the trie stops the run.
      {{"--keys", b + ".xv1", link},
       link + ": offset 79: slot 1 of node 0 links to node 32767, which is not a higher node"},
      {{a + ".xv2", (dir_ / "missing.xv1").string()}, "cannot open "},
      {{(dir_ / "missing.xv2").string(), a + ".xv2"}, "cannot open "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), kDiffTrouble) << c.message;
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_.rfind("xv2tool: " + c.message, 0), 0u) << err_;
  }
  // Without --keys the trie is not read: the same entries.
  EXPECT_EQ(run({a + ".xv2", link}), kDiffSame);
  EXPECT_EQ(run({a + ".xv2"}), kExitUsage);
  EXPECT_EQ(run({a + ".xv2", a + ".xv2", "--prefix"}), kExitUsage);
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_EQ(out_.rfind("Usage: xv2tool diff", 0), 0u);
}

// The walk of one trie gives every key sequence that lists entries, in
// digit order, each with exactly what find_exact() lists for it.
TEST_F(Diff, KeyListsWalkGivesWhatLookupGives) {
  std::mt19937 random(7);
  const std::string letters = "aabcdeeilmnoprsz\xB3\xB9 A-.1";
  for (int round = 0; round < 30; ++round) {
    Entries entries;
    for (int n = static_cast<int>(random() % 300); n > 0; --n) {
      std::string title;
      for (int k = 1 + static_cast<int>(random() % 4); k > 0; --k) {
        title += letters[random() % letters.size()];
      }
      entries.push_back({title, std::to_string(n)});
    }
    const std::string base = write("r" + std::to_string(round), entries);
    auto opened = format::KeyIndexView::open(base + ".xv2");
    ASSERT_TRUE(opened);
    const format::KeyIndexView& view = *opened.view;

    std::set<std::string> expected;  // the digit strings of the entries
    for (const auto& [title, text] : entries) {
      if (auto digits = format::title_digits(title)) expected.insert(*digits);
    }
    std::vector<std::string> walked;
    format::KeyLists lists(view);
    while (lists.next()) {
      walked.push_back(lists.digits());
      const format::Candidates found = format::find_exact(view, lists.digits());
      ASSERT_TRUE(format::same_titles(lists.list(), found.entries)) << round;
      for (std::size_t i = 0; i < found.entries.size(); ++i) {
        EXPECT_EQ(lists.list()[i].record_number, found.entries[i].record_number);
      }
    }
    EXPECT_TRUE(lists.damage().empty());
    EXPECT_EQ(walked, std::vector<std::string>(expected.begin(), expected.end())) << round;
  }
}

}  // namespace
}  // namespace xv::xv2tool
