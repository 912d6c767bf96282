// Every kind of source through the whole export: the same rows in each give
// the same packed dictionary as the Access database they come from; the
// rules for headers, columns, encodings and errors, case by case.
#include <dirent.h>
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/cp1250.h"
#include "common/testing/test_support.h"
#include "format/packed_record.h"
#include "sources/dictionary_export.h"
#include "sources/source_kind.h"
#include "sources/sqlite_table.h"
#include "sources/testdata/fixture_path.h"
#include "sources/testdata/packed_rows.h"

namespace xv::sources {
namespace {

using xv::testing::read_file;
using xv::testing::write_file;

class SourceTest : public xv::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    folder_ = dir_.string();
    out_ = folder_ + "/out.xv1";
  }
  std::string folder_;
  std::string out_;
};

// The fixtures sources/testdata/make_fixtures.py writes from the rows of
// tabulo/testdata/dictionary_hyphens.mdb: each gives that database's .xv1,
// in the General order with its hyphen and apostrophe rule, rows of equal
// keys (CO-OP, co-op) in their order.
TEST_F(SourceTest, TheSameRowsInEveryKindGiveTheAccessFile) {
  ASSERT_TRUE(export_dictionary(access_fixture("dictionary_hyphens.mdb"), out_).ok());
  const std::string expected = read_file(out_);
  ASSERT_EQ(expected.size(), 1331u);
  const std::vector<std::string> fixtures = {
      "hyphens.csv",  "hyphens.tsv",         "hyphens.sqlite",      "hyphens.ods",
      "hyphens.xlsx", "hyphens_dictd.index", "hyphens_stardict.ifo"};
  for (const std::string& fixture : fixtures) {
    SCOPED_TRACE(fixture);
    const std::string source = source_fixture(fixture);
    const std::string before = read_file(source);
    ::unlink(out_.c_str());
    for (const std::optional<SortOrder> sort :
         {std::optional<SortOrder>(), std::optional(SortOrder::general)}) {
      const ExportResult result = export_dictionary(ExportRequest{source, out_, sort, {}});
      ASSERT_TRUE(result.ok()) << result.description();
      EXPECT_EQ(result.records, 51u);
      EXPECT_EQ(read_file(out_), expected);
    }
    EXPECT_EQ(read_file(source), before) << "the source is only read";
  }
}

// A progress callback that says stop ends the export at that call, in
// every kind of source: cancelled, with no output and no temporary file
// left. The fixtures are smaller than one progress step (their one call
// comes when every row is read); in the larger CSV the first call comes
// after the first step, and the rows after it are not read.
TEST_F(SourceTest, StoppedOnItsFirstProgressCallTheExportIsCancelledAndWritesNothing) {
  std::string many = "TitleLexon,TextLexon\n";
  for (int i = 0; i < 10000; ++i) many += "w" + std::to_string(i) + ",t\n";
  const std::string many_path = folder_ + "/many.csv";
  write_file(many_path, many);
  const std::vector<std::string> sources = {access_fixture("dictionary.mdb"),
                                            source_fixture("hyphens.csv"),
                                            source_fixture("hyphens.tsv"),
                                            source_fixture("hyphens.sqlite"),
                                            source_fixture("hyphens.ods"),
                                            source_fixture("hyphens.xlsx"),
                                            source_fixture("hyphens_dictd.index"),
                                            source_fixture("hyphens_stardict.ifo"),
                                            many_path};
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    const ExportResult result =
        export_dictionary(source, out_, [&](std::size_t done, std::size_t total) {
          calls.emplace_back(done, total);
          return false;
        });
    EXPECT_TRUE(result.status.is(StatusKind::cancelled)) << result.description();
    ASSERT_EQ(calls.size(), 1u);
    if (source == many_path) {
      EXPECT_LT(calls[0].first, 10000u);
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"many.csv"});
  }
}

// CSV quoting of one field (RFC 4180).
std::string csv_field(const std::string& value) {
  std::string quoted = "\"";
  for (const char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The 17 rows of dictionary.mdb (tabulo/testdata/README.md) as CSV, in its
// row order, Title apart from TitleLexon: with --sort general they give the
// .xv1 of dictionary.mdb (General), with --sort polish the one of
// dictionary_polish.mdb (the same rows under the Polish sort order). The
// emoji of row 13 is written as the "??" libmdb makes of it.
TEST_F(SourceTest, GeneralAndPolishAreTheAccessSortOrders) {
  std::string memo;
  for (int k = 0; k < 7000; ++k) {
    char block[16];
    std::snprintf(block, sizeof block, "%08d", k * 10);
    memo.append(block).append("ł|");
  }
  std::string digits;
  for (int i = 0; i < 100; ++i) digits += "0123456789";
  const std::vector<std::vector<std::string>> rows = {
      {"żółw (zool.)", "żółw", "gad z pancerzem – żyje długo"},
      {"Apfel", "zz-last-if-sorted-by-titlelexon", "jabłko (niem.)"},
      {"mama", "mama", ""},
      {"ZAŻÓŁĆ GĘŚLĄ JAŹŃ", "zażółć gęślą jaźń", "ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż"},
      {"Größe", "größe", "ä ö ü ß Ä Ö Ü"},
      {"łza", "łza", digits},
      {"zamek", "zamek", "budowla obronna"},
      {"lody", "lody", memo},
      {"Zebra", "zebra", "linia 1\r\nlinia 2\tpo tabulatorze"},
      {"ąb", "ąb", "ą przed b"},
      {"żaba", "żaba", "płaz"},
      {"zamek", "zamek", "urządzenie do zamykania drzwi"},
      {"zebra", "zebra", "ω 中 ?? obok € i „cudzysłowu”"},
      {"ac", "ac", "a przed c"},
      {"Łódź", "łódź", "miasto"},
      {"ćma", "ćma", "owad nocny"},
      {"śnieg", "śnieg", "opad"},
  };
  std::string csv = "Title,TitleLexon,TextLexon\r\n";
  for (const auto& row : rows) {
    csv.append(csv_field(row[0])).append(",").append(csv_field(row[1])).append(",");
    csv.append(csv_field(row[2])).append("\r\n");
  }
  const std::string source = folder_ + "/dictionary.csv";
  write_file(source, csv);
  for (const auto& [sort, database] : {std::pair{SortOrder::general, "dictionary.mdb"},
                                       std::pair{SortOrder::polish, "dictionary_polish.mdb"}}) {
    SCOPED_TRACE(database);
    ASSERT_TRUE(export_dictionary(access_fixture(database), out_).ok());
    const std::string expected = read_file(out_);
    const ExportResult result = export_dictionary(ExportRequest{source, out_, sort, {}});
    ASSERT_TRUE(result.ok()) << result.description();
    EXPECT_EQ(read_file(out_), expected);
  }
}

// A dictd definition longer than a key index holds is cut there, and said.
TEST_F(SourceTest, ALongDefinitionIsCutToTheKeyIndexLimit) {
  const std::string base = folder_ + "/long";
  write_file(base + ".dict", std::string(70000, 'x'));
  write_file(base + ".index", "long\tA\tRFw\n");  // offset 0, length 70000 in base 64
  const ExportResult result = export_dictionary(base + ".index", out_);
  ASSERT_TRUE(result.ok()) << result.description();
  EXPECT_EQ(read_file(out_), packed_rows({{"long", std::string(65535, 'x')}}));
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_EQ(result.notes[0], "long.index: entry 'long': text of 70000 bytes cut to 65535 bytes");
}

// Debian's dict-freedict-pol-eng (when installed): every headword of its
// index becomes a record, in General order, its info entries none.
TEST_F(SourceTest, ADictdDictionaryOfDebianConvertsWhole) {
  const std::string index = "/usr/share/dictd/freedict-pol-eng.index";
  if (::access(index.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << index;
  std::ifstream lines(index);
  std::size_t headwords = 0;
  for (std::string line; std::getline(lines, line);) {
    headwords += line.rfind("00-database", 0) != 0 && line.rfind("00database", 0) != 0;
  }
  const ExportResult result = export_dictionary(index, out_);
  ASSERT_TRUE(result.ok()) << result.description();
  EXPECT_EQ(result.records, headwords);
  EXPECT_FALSE(result.info.empty());
  // The titles read back, in order: their keys never go down.
  const std::string xv1 = read_file(out_);
  TitleCollator collator;
  ASSERT_TRUE(collator.open("").ok());
  std::string previous;
  std::size_t records = 0;
  for (std::size_t at = 0; at + 4 <= xv1.size(); ++records) {
    std::uint32_t length = 0;
    std::memcpy(&length, xv1.data() + at, 4);
    std::string title;
    cp1250_to_utf8(std::string_view(xv1).substr(at + 4, length), title);
    at += 4 + length;
    std::uint32_t text = 0;
    std::memcpy(&text, xv1.data() + at, 4);
    at += 4 + text;
    if (title.find('?') != std::string::npos)
      continue;  // written for a letter outside the code page
    std::string key;
    collator.append_key(title, key);
    EXPECT_LE(previous, key) << title;
    previous = key;
  }
  EXPECT_EQ(records, headwords);
}

TEST(SourceKind, ExtensionsAndTheFileDialogsFilters) {
  EXPECT_EQ(source_kind_from_extension("a/B.XLSX"), SourceKind::xlsx);
  EXPECT_EQ(source_kind_from_extension("x.sqlite3"), SourceKind::sqlite);
  EXPECT_EQ(source_kind_from_extension("pol-eng.index"), SourceKind::dictd);
  EXPECT_EQ(source_kind_from_extension("dir.csv/lexon"), SourceKind::access);  // no extension
  EXPECT_EQ(source_kind_from_extension("lexon.dat"), SourceKind::access);
  const std::vector<std::string> filters = source_file_filters();
  ASSERT_EQ(filters.size(), 9u);
  EXPECT_EQ(filters[0],
            "Dictionaries (*.mdb *.accdb *.sqlite *.db *.csv *.tsv *.ods *.xlsx *.index *.ifo)");
  EXPECT_EQ(filters[1], "Access databases (*.mdb *.accdb)");
  // Every pattern names a file of its kind.
  for (const std::string& pattern : source_file_patterns()) {
    EXPECT_EQ(pattern.substr(0, 2), "*.");
    std::string name = pattern;
    name[0] = 'x';  // "x.mdb"
    const SourceKind kind = source_kind_from_extension(name);
    EXPECT_EQ(kind == SourceKind::access, pattern == "*.mdb" || pattern == "*.accdb") << pattern;
  }
}

// One case: a source file's name and bytes, and either the rows it gives
// (in order) and a note, or the error number and words of its failure.
struct KindCase {
  const char* name;
  std::string bytes;
  Rows rows;
  std::string note = "";
  long error = 0;
  std::vector<std::string> mentions = {};
  std::optional<SortOrder> sort = std::nullopt;
};

std::string utf16(const std::string& utf8, bool little_endian) {
  std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const std::size_t n = decode_utf8(utf8, i, cp);
    i += n;
    std::vector<char16_t> units;
    if (cp >= 0x10000) {
      units = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
               static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
    } else {
      units = {static_cast<char16_t>(cp)};
    }
    for (const char16_t u : units) {
      const char lo = static_cast<char>(u & 0xFF);
      const char hi = static_cast<char>(u >> 8);
      out += little_endian ? std::string{lo, hi} : std::string{hi, lo};
    }
  }
  return out;
}

std::string cp1250(const std::string& utf8) {
  std::string out;
  utf8_to_cp1250(utf8, out);
  return out;
}

TEST_F(SourceTest, HeadersColumnsEncodingsAndErrors) {
  const std::string polish = "TitleLexon,TextLexon\nżaba,płaz\nźdźbło,trawy\nzamek,budowla\n";
  const Rows polish_rows = {{"żaba", "płaz"}, {"zamek", "budowla"}, {"źdźbło", "trawy"}};
  const std::vector<KindCase> cases = {
      // Columns by name, any case and order, others ignored; without Title,
      // the rows sort by TitleLexon.
      {"a.csv",
       "Notes,textlexon,TITLELEXON\nx,b-text,b\ny,a-text,a\n",
       {{"a", "a-text"}, {"b", "b-text"}}},
      {"a.csv",
       "TitleLexon,Title,TextLexon\nzz,a,first\naa,b,second\n",
       {{"zz", "first"}, {"aa", "second"}}},
      // RFC 4180: commas, quotes and line breaks in quotes; CR LF; an empty
      // cell; blank lines and a missing last line end.
      {"a.csv",
       "TitleLexon,TextLexon\r\n\"x,y\",\"say \"\"hi\"\"\r\nline 2\"\r\n\r\nz,\r\nw,\"\"",
       {{"w", ""}, {"x,y", "say \"hi\"\r\nline 2"}, {"z", ""}}},
      {"a.csv",
       "TitleLexon,TextLexon\rb,old Mac\ra,line ends\r",
       {{"a", "line ends"}, {"b", "old Mac"}}},
      // Encodings, said in a note.
      {"a.csv", polish, polish_rows, "read as UTF-8"},
      {"a.csv", "\xEF\xBB\xBF" + polish, polish_rows, "read as UTF-8 (byte order mark)"},
      {"a.csv", utf16(polish, true), polish_rows, "read as UTF-16LE (byte order mark)"},
      {"a.csv", utf16(polish, false), polish_rows, "read as UTF-16BE (byte order mark)"},
      {"a.csv", cp1250(polish), polish_rows, "not UTF-8 (byte 21 is not): read as Windows-1250"},
      // Sorted on the Unicode title: ω is a Greek letter after the Latin
      // ones (as '?' it would sort first); written as '?'.
      {"a.csv", "TitleLexon,TextLexon\nω,omega\nz,zet\n", {{"z", "zet"}, {"?", "omega"}}},
      {"a.csv",
       polish,
       {{"zamek", "budowla"}, {"źdźbło", "trawy"}, {"żaba", "płaz"}},
       "",
       0,
       {},
       SortOrder::polish},
      // TSV: escapes, CR LF, an escaped CR kept, an unknown escape as it is.
      {"a.tsv",
       "TitleLexon\tTextLexon\r\na\\tb\tline\\nnext\\\\end\\x\r\nc\tcr\\r\r\n",
       {{"a\tb", "line\nnext\\end\\x"}, {"c", "cr\r"}}},
      // Errors.
      {"a.csv",
       "Title,TitleLexon\nx,y\n",
       {},
       "",
       3265,
       {"'TextLexon'", "its columns: 'Title', 'TitleLexon'"}},
      {"a.tsv", "TextLexon\n", {}, "", 3265, {"'TitleLexon'", "its columns: 'TextLexon'"}},
      {"a.csv", "", {}, "", 3274, {"no header row"}},
      {"a.csv", "TitleLexon,TextLexon\na,\"open\nb,c\n", {}, "", 3274, {"line 2", "not closed"}},
      {"a.csv",
       "TitleLexon,TextLexon\na,b\nc,d,e\n",
       {},
       "",
       3274,
       {"line 3", "3 fields, the header has 2"}},
      {"a.csv", "TitleLexon,TextLexon\n\"a\"x,b\n", {}, "", 3274, {"line 2", "followed by 'x'"}},
      {"a.tsv",
       "TitleLexon\tTextLexon\tTitle\nx\t\\N\tbeta\n",
       {},
       "",
       94,
       {"Invalid use of Null", "TextLexon is Null", "'beta'"}},
      {"a.csv", std::string("TitleLexon\0,TextLexon\n", 22), {}, "", 3343, {"holds binary data"}},
      {"a.tsv",
       "SQLite format 3" + std::string(1, '\0') + "xx",
       {},
       "",
       3343,
       {"is not TSV text: it is an SQLite database (name it .sqlite)"}},
      {"a.sqlite", "TitleLexon,TextLexon\n", {}, "", 3343, {"is not an SQLite database"}},
      {"a.xlsx", "TitleLexon,TextLexon\n", {}, "", 3343, {"is not an Excel workbook"}},
      {"a.mdb",
       "SQLite format 3" + std::string(1, '\0'),
       {},
       "",
       3343,
       {"it is an SQLite database"}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.bytes.substr(0, 40));
    const std::string source = folder_ + "/" + c.name;
    write_file(source, c.bytes);
    write_file(out_, "old");
    const ExportResult result = export_dictionary(ExportRequest{source, out_, c.sort, {}});
    if (c.error != 0) {
      EXPECT_FALSE(result.ok());
      EXPECT_EQ(result.error_number, c.error) << result.description();
      for (const std::string& m : c.mentions) {
        EXPECT_NE(result.description().find(m), std::string::npos) << result.description();
      }
      EXPECT_EQ(read_file(out_), "old");
    } else {
      ASSERT_TRUE(result.ok()) << result.description();
      if (!c.rows.empty()) {
        EXPECT_EQ(read_file(out_), packed_rows(c.rows));
      }
      if (!c.note.empty()) {
        ASSERT_EQ(result.notes.size(), 1u);
        EXPECT_NE(result.notes[0].find(c.note), std::string::npos) << result.notes[0];
      }
    }
    EXPECT_EQ(read_file(source), c.bytes);
    ::unlink(source.c_str());
  }
}

// An SQLite database made by the test: CREATE and INSERT statements.
void make_sqlite(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

struct SqliteCase {
  std::string sql;
  Rows rows;
  long error = 0;
  std::vector<std::string> mentions = {};
};

TEST_F(SourceTest, SqliteValuesNullsAndErrors) {
  const std::vector<SqliteCase> cases = {
      // Numbers as text, the table and columns in any case.
      {"CREATE TABLE DICTIONARY (titlelexon, TEXTLEXON, n);"
       "INSERT INTO DICTIONARY VALUES ('b', 12, 1), ('a', 2.5, 2), (7, '', 3);",
       {{"7", ""}, {"a", "2.5"}, {"b", "12"}}},
      {"CREATE TABLE Dictionary (Title, TitleLexon, TextLexon);"
       "INSERT INTO Dictionary VALUES ('b', 'x', 'one'), ('a', 'y', NULL), ('c', 'z', 'three');",
       {},
       94,
       {"Invalid use of Null: TextLexon is Null in the row with Title 'a'"}},
      {"CREATE TABLE Dictionary (Title, TitleLexon, TextLexon);"
       "INSERT INTO Dictionary VALUES (NULL, NULL, 'x');",
       {},
       94,
       {"TitleLexon is Null in a row whose Title is Null"}},
      {"CREATE TABLE Words (TitleLexon, TextLexon);", {}, 3078, {"'Dictionary'"}},
      {"CREATE TABLE Dictionary (TitleLexon, TextLexon); INSERT INTO Dictionary VALUES ('a', "
       "x'00');",
       {},
       13,
       {"'TextLexon'", "BLOB"}},
      {"CREATE TABLE Dictionary (Word, Meaning);", {}, 3265, {"its columns: 'Word', 'Meaning'"}},
  };
  for (const SqliteCase& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string source = folder_ + "/d.sqlite";
    ::unlink(source.c_str());
    make_sqlite(source, c.sql);
    const std::string before = read_file(source);
    const ExportResult result = export_dictionary(source, out_);
    if (c.error != 0) {
      EXPECT_EQ(result.error_number, c.error) << result.description();
      for (const std::string& m : c.mentions) {
        EXPECT_NE(result.description().find(m), std::string::npos) << result.description();
      }
    } else {
      ASSERT_TRUE(result.ok()) << result.description();
      EXPECT_EQ(read_file(out_), packed_rows(c.rows));
    }
    EXPECT_EQ(read_file(source), before);
  }
}

// A database another program holds locked: a clear failure, no waiting on
// and on; once the lock is gone it reads.
TEST_F(SourceTest, ALockedSqliteDatabaseFailsAtOnce) {
  const std::string source = folder_ + "/d.sqlite";
  make_sqlite(
      source,
      "CREATE TABLE Dictionary (TitleLexon, TextLexon); INSERT INTO Dictionary VALUES ('a', 'b');");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(source.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const ExportResult locked = read_sqlite_table(
      source, "Dictionary", SqliteRead{0}, [](const std::vector<std::string>&) { return true; },
      [](std::span<const Cell>) { return true; });
  EXPECT_TRUE(locked.status.is(StatusKind::io));
  EXPECT_EQ(locked.error_number, 3045) << locked.description();
  sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  std::size_t rows = 0;
  EXPECT_TRUE(read_sqlite_table(
                  source, "Dictionary", SqliteRead{0},
                  [](const std::vector<std::string>&) { return true; },
                  [&](std::span<const Cell>) { return ++rows, true; })
                  .ok());
  EXPECT_EQ(rows, 1u);
}

// A source that changes while it is read, and an output that names the
// source: failures that leave both files as they were.
TEST_F(SourceTest, ASourceIsNeverLostNorReadWhileItChanges) {
  const std::string source = folder_ + "/words.csv";
  std::string csv = "TitleLexon,TextLexon\n";
  for (int i = 0; i < 5000; ++i) {
    csv.append(1, 'w').append(std::to_string(i)).append(",t\n");
  }
  write_file(source, csv);
  write_file(out_, "old");
  ExportRequest request{source, out_, std::nullopt, [&](std::size_t, std::size_t) {
                          std::ofstream(source, std::ios::app) << "late,row\n";
                          return true;
                        }};
  ExportResult result = export_dictionary(request);
  EXPECT_EQ(result.error_number, 3049) << result.description();
  EXPECT_NE(result.description().find("changed while it was read"), std::string::npos);
  EXPECT_EQ(read_file(out_), "old");

  write_file(source, csv);
  ::symlink("words.csv", (folder_ + "/link.xv1").c_str());
  for (const std::string& output : {source, folder_ + "/link.xv1"}) {
    result = export_dictionary(source, output);
    EXPECT_EQ(result.error_number, 70) << result.description();
    EXPECT_EQ(read_file(source), csv);
  }
}

}  // namespace
}  // namespace xv::sources
