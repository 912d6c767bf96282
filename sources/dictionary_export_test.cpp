/*
 * Runs export_dictionary on Access fixtures and checks the output byte for byte: row order under
 * each collation, Windows-1250 bytes with little-endian length prefixes, substitution counts,
 * Access error numbers and message text on failure, and progress calls. Each test works in a fresh
 * folder, where out_ names the output. Failing exports must leave the previous output's bytes as
 * they were, and folder_entries must show no stray temporary file. The cases cover damaged and
 * changing databases, a full disk, a read-only output and an output that is the database itself.
 */
#include "sources/dictionary_export.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/cp1250.h"
#include "common/testing/test_support.h"
#include "format/packed_record.h"
#include "sources/testdata/fixture_path.h"
#include "sources/testdata/packed_rows.h"

namespace xv::sources {
namespace {

using xv::testing::read_file;
using xv::testing::write_file;

// Lists the folder's names except "." and "..", in readdir's order, so callers compare only
// one-name lists or counts. A folder that cannot be opened gives an empty list.
std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// A fresh folder for the output, removed with what it holds.
class ExportTest : public xv::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    folder_ = dir_.string();
    // The output lies alone in the fresh folder, so any temporary file the export leaves beside it
    // shows up in folder_entries.
    out_ = folder_ + "/moj.xv1";
  }
  std::string folder_;
  std::string out_;
};

// TitleLexon and TextLexon of dictionary.mdb by ID, as libmdb delivers them
// (the character outside the BMP in ID 13 arrives as "??").
std::vector<std::pair<std::string, std::string>> dictionary_rows() {
  // 7000 blocks of eight digits plus "ł|" make 70,000 characters (77,000 UTF-8 bytes, since ł
  // takes two). In Windows-1250 that is 70,000 bytes, which the ID 8 checks below rely on.
  std::string memo;
  for (int k = 0; k < 7000; ++k) {
    char block[16];
    // k * 10 reaches at most 69990, so eight digits and the terminator fit in block.
    std::snprintf(block, sizeof block, "%08d", k * 10);
    memo += block;
    memo += "ł|";
  }
  std::string digits;
  // A memo of exactly 1000 characters.
  for (int i = 0; i < 100; ++i) digits += "0123456789";
  // The vector index is the row's ID, which dictionary_in_order and the order lists use directly.
  return {
      {"", ""},  // IDs start at 1
      {"żółw", "gad z pancerzem – żyje długo"},
      {"zz-last-if-sorted-by-titlelexon", "jabłko (niem.)"},
      {"mama", ""},
      {"zażółć gęślą jaźń", "ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż"},
      {"größe", "ä ö ü ß Ä Ö Ü"},
      {"łza", digits},
      {"zamek", "budowla obronna"},
      {"lody", memo},
      {"zebra", "linia 1\r\nlinia 2\tpo tabulatorze"},
      {"ąb", "ą przed b"},
      {"żaba", "płaz"},
      {"zamek", "urządzenie do zamykania drzwi"},
      {"zebra", "ω 中 ?? obok € i „cudzysłowu”"},
      {"ac", "a przed c"},
      {"łódź", "miasto"},
      {"ćma", "owad nocny"},
      {"śnieg", "opad"},
  };
}

// The expected output file: the rows of the given IDs, packed in that order.
std::string dictionary_in_order(const std::vector<int>& ids) {
  const auto rows = dictionary_rows();
  std::vector<std::pair<std::string, std::string>> picked;
  for (const int id : ids) picked.push_back(rows[static_cast<std::size_t>(id)]);
  return packed_rows(picked);
}

// The two orders differ where ą and ż fall: ID 10 comes before 14 in General but after it in
// Polish, and ID 11 moves from before the "zamek" rows to just before ID 1. ID 2 sorting third in
// both shows the key is the Title column, not TitleLexon.
const std::vector<int> kGeneralOrder = {10, 14, 2, 16, 5, 8, 15, 6, 3, 17, 11, 7, 12, 4, 9, 13, 1};
const std::vector<int> kPolishOrder = {14, 2, 10, 16, 5, 8, 15, 6, 3, 17, 7, 12, 4, 9, 13, 11, 1};

// dictionary_hyphens.mdb (Title = TitleLexon) in the order of its index on
// Title, which the database engine's General sort keys fill: hyphens and
// apostrophes are left to the end of the comparison.
std::string hyphens_in_engine_order() {
  // For example, "absent-minded" follows "absently", and "can't" and "can-t" follow "cant".
  return packed_rows({
      {"a", "the article"},
      {"a-", "a prefix"},
      {"a b", "spaced letters"},
      {"absent", "not present"},
      {"absentee", "one who is absent"},
      {"absently", "in an absent way"},
      {"absent-minded", "forgetful"},
      {"accident", "a mishap"},
      {"accidental", "by chance"},
      {"accident-prone", "often in accidents"},
      {"acclaim", "praise"},
      {"adamant", "unyielding"},
      {"Adam's apple", "the larynx bulge"},
      {"adapt", "to adjust"},
      {"białko", "protein"},
      {"białoczerwony", "joined form"},
      {"biało-czerwony", "white and red"},
      {"biały", "white"},
      {"can t", "spaced"},
      {"canal", "a waterway"},
      {"cant", "hypocritical talk"},
      {"can't", "cannot"},
      {"can-t", "hyphen variant"},
      {"ćma żuk", "spaced"},
      {"ćmażuk", "joined"},
      {"ćma-żuk", "hyphenated"},
      {"cmentarz", "cemetery"},
      {"c-moll", "c minor"},
      {"coop", "a cage for poultry"},
      {"CO-OP", "co-operative (capitals)"},
      {"co-op", "a co-operative"},
      {"cooped up", "shut in"},
      {"coordinate", "to organise"},
      {"email", "enamel; also e-mail"},
      {"e-mail", "electronic mail"},
      {"emalia", "enamel"},
      {"ism", "a doctrine"},
      {"-ism", "a suffix"},
      {"it", "the pronoun"},
      {"ocean", "a sea"},
      {"oclock", "joined"},
      {"o'clock", "of the clock"},
      {"północ", "north"},
      {"północno-wschodni", "north-eastern"},
      {"północny", "northern"},
      {"re cover", "to cover again (spaced)"},
      {"recover", "to get back"},
      {"re'cover", "apostrophe variant"},
      {"re-cover", "to cover again"},
      {"Re-cover", "capitalised"},
      {"rec-over", "hyphen later"},
  });
}

// A fixture name and the exact bytes its export must produce.
struct WholeFileCase {
  const char* database;
  std::string expected;
};

TEST_F(ExportTest, WritesRowsInTitleOrderOfTheDatabaseCollation) {
  // dictionary_text255 checks a value of 255 characters (five ł and 250 x). An empty table gives
  // an empty output file, not a missing one.
  const std::vector<WholeFileCase> cases = {
      {"dictionary.mdb", dictionary_in_order(kGeneralOrder)},
      {"dictionary.accdb", dictionary_in_order(kGeneralOrder)},
      {"dictionary_polish.mdb", dictionary_in_order(kPolishOrder)},
      {"dictionary_lowercase.mdb",
       packed_rows({{"ala", "imię"}, {"kot", "zwierzę domowe"}, {"pies", "zwierzę"}})},
      {"dictionary_text255.mdb", packed_rows({{"alpha", "krótki tekst"},
                                              {"bravo", "łłłłł" + std::string(250, 'x')},
                                              {"charlie", ""}})},
      {"dictionary_empty.mdb", ""},
      {"dictionary_hyphens.mdb", hyphens_in_engine_order()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.database);
    // The old content must be replaced whole, not appended to or merged.
    write_file(out_, "old content");
    const ExportResult result = export_dictionary(access_fixture(c.database), out_);
    ASSERT_TRUE(result.ok()) << result.description();
    EXPECT_EQ(read_file(out_), c.expected);
    // After a success only the output remains; the temporary file it was written through is gone.
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"moj.xv1"});
  }
}

TEST_F(ExportTest, LettersBecomeSingleWindows1250Bytes) {
  ASSERT_TRUE(export_dictionary(access_fixture("dictionary.mdb"), out_).ok());
  const std::string file = read_file(out_);
  // ID 4, written out byte by byte: lengths count one byte per letter.
  const std::string id4 =
      std::string("\x11\0\0\0", 4) + "za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1" +
      std::string("\x13\0\0\0", 4) +
      "\xa5\xc6\xca\xa3\xd1\xd3\x8c\x8f\xaf \xb9\xe6\xea\xb3\xf1\xf3\x9c\x9f\xbf";
  EXPECT_NE(file.find(id4), std::string::npos);
  // ID 13: characters outside the code page (and the two '?' libmdb makes
  // of U+1F600) are '?' each; the quotation marks and the euro sign are in it.
  const std::string id13 = std::string("\x1c\0\0\0", 4) +
                           "? ? ?? obok \x80 i \x84"
                           "cudzys\xb3owu\x94";
  EXPECT_NE(file.find(id13), std::string::npos);
  // ID 8: the 70,000-character memo, whole.
  const std::string id8_head = std::string("\x70\x11\x01\0", 4) + "00000000\xb3|00000010\xb3|";
  const auto at = file.find(id8_head);
  ASSERT_NE(at, std::string::npos);
  // Skipping the 4-byte length, the last 10 bytes must be the last block, "00069990" with ł as the
  // single byte 0xb3.
  EXPECT_EQ(file.substr(at + 4 + 70000 - 10, 10), "00069990\xb3|");
}

TEST_F(ExportTest, ReportsSubstitutedCharacters) {
  const ExportResult result = export_dictionary(access_fixture("dictionary.mdb"), out_);
  EXPECT_EQ(result.records, 17u);
  // ω, 中 and 😀: the emoji arrives from libmdb as "??" and is written so.
  EXPECT_EQ(result.substitutions, 3u);
  EXPECT_EQ(result.wide_substitutions, 1u);
}

// A source path, the Access error number expected, and substrings the description must contain.
struct FailureCase {
  std::string database;
  long number;
  std::vector<std::string> mentions;
};

TEST_F(ExportTest, FailureKeepsThePreviousOutputAndLeavesNoPartialFile) {
  const std::vector<FailureCase> cases = {
      {access_fixture("dictionary_null_text_row3.mdb"),
       94,
       {"Invalid use of Null", "TextLexon", "'charlie'"}},
      {access_fixture("dictionary_null_title.mdb"),
       94,
       {"Invalid use of Null", "TitleLexon", "'beata'"}},
      {access_fixture("no_such_file.mdb"), 3024, {"Could not find file", "no_such_file.mdb"}},
      {access_fixture("no_such_folder/dictionary.mdb"),
       3044,
       {"no_such_folder", "not a valid path"}},
      {access_fixture("no_dictionary_table.mdb"),
       3078,
       {"'dictionary'", "no_dictionary_table.mdb"}},
      {access_fixture("dictionary_missing_column.mdb"), 3265, {"'textLexon'", "'Dictionary'"}},
      {access_fixture("README.md"), 3343, {"Unrecognized database format", "README.md"}},
      {access_fixture(""), 3051, {"cannot open the file"}},
      {"", 3024, {"Could not find file ''"}},  // no name at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.database);
    // Rewritten for each case, so every failure is checked against the same earlier good output.
    write_file(out_, "the last good dictionary");
    const ExportResult result = export_dictionary(c.database, out_);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error_number, c.number);
    for (const auto& m : c.mentions)
      EXPECT_NE(result.description().find(m), std::string::npos) << result.description();
    EXPECT_EQ(result.description().find("frmMain"), std::string::npos)
        << "the front ends word the message";
    EXPECT_EQ(read_file(out_), "the last good dictionary");
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"moj.xv1"});
  }
}

TEST_F(ExportTest, DamagedDatabaseFailsInsteadOfGivingAShorterDictionary) {
  // The file cut at every page boundary: the catalog, rows, or some of the
  // pages of the 70,000-character memo are lost. libmdb's own complaints
  // become the export's error; none of them reaches stderr.
  const std::string whole = read_file(access_fixture("dictionary.mdb"));
  const std::string cut_path = folder_ + "/cut.mdb";
  // Sizes run over every multiple of 4096 below the file's size, so the file is never whole.
  // cut.mdb sits in the same folder, so folder_entries is not checked here.
  for (std::size_t size = 4096; size < whole.size(); size += 4096) {
    SCOPED_TRACE(size);
    write_file(cut_path, whole.substr(0, size));
    write_file(out_, "the last good dictionary");
    ::testing::internal::CaptureStderr();
    const ExportResult result = export_dictionary(cut_path, out_);
    // libmdb's own warnings must be captured into the result, never printed.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(result.ok());
    // Depending on where the cut falls, the error is the damaged-read failure (3049), an
    // unrecognized format (3343) or a missing table (3078).
    EXPECT_TRUE(result.error_number == 3049 || result.error_number == 3343 ||
                result.error_number == 3078)
        << result.description();
    EXPECT_EQ(read_file(out_), "the last good dictionary");
  }
}

TEST_F(ExportTest, FullDiskKeepsThePreviousOutput) {
  // A file size limit makes writes fail as on a full disk.
  write_file(out_, "the last good dictionary");
  // RLIMIT_FSIZE caps the output at 50,000 bytes, below the 70,000-byte memo alone, so a write
  // fails with EFBIG. SIGXFSZ is ignored because its default action ends the process.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 50000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const ExportResult result = export_dictionary(access_fixture("dictionary.mdb"), out_);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error_number, 61) << result.description();
  EXPECT_EQ(read_file(out_), "the last good dictionary");
  EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"moj.xv1"});
}

TEST_F(ExportTest, NextExportWorksAfterAFailureAndRepeatsTheSameFile) {
  // Two failures first, so the success after them shows a failed export leaves nothing that
  // changes the next.
  ASSERT_FALSE(export_dictionary(access_fixture("dictionary_null_text_row3.mdb"), out_).ok());
  ASSERT_FALSE(export_dictionary(access_fixture("no_dictionary_table.mdb"), out_).ok());
  ASSERT_TRUE(export_dictionary(access_fixture("dictionary.mdb"), out_).ok());
  const std::string first = read_file(out_);
  ASSERT_TRUE(export_dictionary(access_fixture("dictionary.mdb"), out_).ok());
  // The same source gives identical bytes each time.
  EXPECT_EQ(read_file(out_), first);
  EXPECT_EQ(first, dictionary_in_order(kGeneralOrder));
}

TEST_F(ExportTest, ReplacesAReadOnlyOutput) {
  write_file(out_, "old");
  // Only the file is made read-only; the folder stays writable.
  ASSERT_EQ(::chmod(out_.c_str(), 0444), 0);
  const ExportResult result = export_dictionary(access_fixture("dictionary_lowercase.mdb"), out_);
  ASSERT_TRUE(result.ok()) << result.description();
  EXPECT_EQ(read_file(out_),
            packed_rows({{"ala", "imię"}, {"kot", "zwierzę domowe"}, {"pies", "zwierzę"}}));
}

TEST_F(ExportTest, OutputPathErrors) {
  const std::string database = access_fixture("dictionary_lowercase.mdb");
  // A missing folder gives 76, a folder or empty output path 75, and an unwritable folder 70.
  EXPECT_EQ(export_dictionary(database, folder_ + "/missing/moj.xv1").error_number, 76);
  EXPECT_EQ(export_dictionary(database, folder_).error_number, 75);  // a folder
  EXPECT_EQ(export_dictionary(database, "").error_number, 75);
  if (::geteuid() != 0) {  // root may write anywhere
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    const ExportResult denied = export_dictionary(database, out_);
    EXPECT_EQ(denied.error_number, 70);
    EXPECT_NE(denied.description().find(out_), std::string::npos);
  }
  // out_ was never created here, so every failure must also have left no temporary file.
  EXPECT_TRUE(folder_entries(folder_).empty());
}

TEST_F(ExportTest, ReportsProgressUpToTheRowCount) {
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  ASSERT_TRUE(export_dictionary(access_fixture("dictionary.mdb"), out_,
                                [&](std::size_t done, std::size_t total) {
                                  calls.emplace_back(done, total);
                                  return true;
                                })
                  .ok());
  ASSERT_FALSE(calls.empty());
  // With 17 rows, added % 4096 is never 0 inside the loop, so the last call is the one made after
  // the sink finishes, with done equal to total.
  EXPECT_EQ(calls.back(), std::make_pair(std::size_t{17}, std::size_t{17}));
}

// The output the window or the command line names is the database itself,
// by its name or through a link: refused with the usual error, before
// anything is written, and the database is untouched.
TEST_F(ExportTest, AnOutputThatIsTheDatabaseIsRefused) {
  const std::string database = folder_ + "/lexon.mdb";
  const std::string bytes = read_file(access_fixture("dictionary_lowercase.mdb"));
  write_file(database, bytes);
  ASSERT_EQ(::link(database.c_str(), (folder_ + "/hard.xv1").c_str()), 0);
  ASSERT_EQ(::symlink("lexon.mdb", (folder_ + "/soft.xv1").c_str()), 0);
  for (const std::string& output :
       {database, folder_ + "/./lexon.mdb", folder_ + "/hard.xv1", folder_ + "/soft.xv1"}) {
    SCOPED_TRACE(output);
    const ExportResult result = export_dictionary(database, output);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error_number, 70);
    EXPECT_EQ(result.description(), "Permission denied: '" + output +
                                        "' is the database being exported; choose another output "
                                        "file");
    EXPECT_EQ(read_file(database), bytes);
  }
  // Just lexon.mdb, hard.xv1 and soft.xv1: neither an output nor a temporary file was made.
  EXPECT_EQ(folder_entries(folder_).size(), 3u);
}

// A database that another program changes while it is read (here: cut
// short once every row is read) is a damaged file, not a dictionary.
TEST_F(ExportTest, ADatabaseThatChangesDuringTheExportIsDamaged) {
  const std::string database = folder_ + "/lexon.mdb";
  write_file(database, read_file(access_fixture("dictionary.mdb")));
  write_file(out_, "the last good dictionary");
  const ExportResult result =
      export_dictionary(database, out_, [&](std::size_t done, std::size_t total) {
        // done == total is first reached at the progress call after all rows are read, so the cut
        // falls before the final unchanged-file check.
        if (done == total) {
          EXPECT_EQ(::truncate(database.c_str(), 8192), 0);
        }
        return true;
      });
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error_number, 3049) << result.description();
  EXPECT_EQ(read_file(out_), "the last good dictionary");
  // lexon.mdb and the untouched moj.xv1, with no temporary file.
  EXPECT_EQ(folder_entries(folder_).size(), 2u);
}

}  // namespace
}  // namespace xv::sources
