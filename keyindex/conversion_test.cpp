/*
 * Tests convert_dictionary and convert_streams end to end in a temporary directory. Each test
 * writes a .xv1 built with encode_packed_record, converts it as base "dict" with label "L", and
 * checks the .xv2 bytes, the captured console text and the warnings. The parameterised fixture
 * runs every test once with each way of copying the record area. Helpers rebuild the expected
 * header and walk the node table: find_exact for an exact digit string, collision_chain for the
 * chain behind slot 0. Leaves are resolved through the record area in mode 1 and through the
 * offset table in mode 2. The generated dictionaries use fixed seeds, so a failure repeats.
 */
#include "keyindex/conversion.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <map>
#include <random>
#include <set>

#include "common/byte_order.h"
#include "common/platform/file_copy.h"
#include "common/platform/writable_file.h"
#include "common/testing/test_support.h"
#include "format/folding.h"
#include "format/key_index.h"
#include "format/packed_record.h"

namespace xv::keyindex {

using namespace xv::format;
namespace {

using xv::testing::read_file;
using xv::testing::write_file;

// Upper-case hex bytes separated by spaces, so a failing EXPECT_EQ points at the byte that
// differs.
std::string hex(std::string_view s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Where two texts part, with a little of each from there; empty when equal.
std::string first_difference(std::string_view a, std::string_view b) {
  if (a == b) return "";
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  // Shows up to 80 bytes of each text, starting 40 bytes before the first difference: a difference
  // at byte 100 shows bytes 60 to 139, and one at byte 10 shows bytes 0 to 79.
  const std::size_t from = at < 40 ? 0 : at - 40;
  return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + " and " +
         std::to_string(b.size()) + ": \"" + std::string(a.substr(from, 80)) + "\" against \"" +
         std::string(b.substr(from, 80)) + "\"";
}

std::string u32(std::uint32_t v) {
  unsigned char b[4];
  put_le32(b, v);
  return {reinterpret_cast<char*>(b), 4};
}

std::string packed(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string bytes;
  // The test input is the encoded records one after another, with nothing before or between them.
  for (const auto& [title, text] : entries) encode_packed_record(bytes, title, text);
  return bytes;
}

// Every conversion test runs through both ways of copying the record area:
// the kernel's copy where it can (the default), and by hand, which a
// conversion takes where the kernel cannot (the staging file and the output
// on different file systems, for one).
class ConversionTest : public xv::testing::TempDirTest,
                       public ::testing::WithParamInterface<platform::RangeCopy> {
 protected:
  // Converts `xv1` as base "dict" with label "L".
  ConversionResult convert(const std::string& xv1, std::string label = "L") {
    write_file(path("dict.xv1"), xv1);
    return convert_existing(label);
  }
  ConversionResult convert_existing(const std::string& label = "L") {
    // Console text and warnings go to anonymous temporary files, which are read back and closed
    // after the run; each conversion replaces what console_ and diagnostics_ held.
    std::FILE* console = std::tmpfile();
    std::FILE* diagnostics = std::tmpfile();
    ConversionOptions options;
    options.contact_link = "sms://+48123456789";
    options.console = console;
    options.diagnostics = diagnostics;
    options.staging_path = path("tmp.xxx").string();
    options.record_copy = GetParam();
    ConversionResult r = convert_dictionary(label, path("dict").string(), options);
    console_ = slurp(console);
    diagnostics_ = slurp(diagnostics);
    return r;
  }
  std::string xv2() const { return read_file(path("dict.xv2")); }

  static std::string slurp(std::FILE* f) {
    std::string s = read_file_at(f);
    std::fclose(f);
    return s;
  }
  // The whole of an open file.
  static std::string read_file_at(std::FILE* f) {
    std::string s;
    // Rewinds first, because the position is at the end of what was written.
    std::rewind(f);
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.append(buffer, n);
    return s;
  }

  std::string console_;
  std::string diagnostics_;
};

// The 76-byte header: the mode, the label padded to 16 bytes, three 32-bit fields (the record
// count among them), and the contact link padded to 32 bytes. After these come the record-area
// offset, the node table at 76 (right after the header) and the offset-table offset.
std::string header(std::uint32_t mode, std::uint32_t records, std::uint32_t area,
                   std::uint32_t offsets) {
  std::string h = u32(mode) + std::string("L") + std::string(15, '\0') + u32(44) + u32(records) +
                  u32(666) + "sms://+48123456789" + std::string(14, '\0');
  return h + u32(area) + u32(76) + u32(offsets);
}

TEST_P(ConversionTest, TwoRecordWorkedExampleByteForByte) {
  ASSERT_TRUE(convert(packed({{"ad", "xyz"}, {"ag", "uvw"}})).status.ok());
  // Two 27-byte nodes: the root with one filled slot, and a node with two. The tables therefore
  // take 76 + 54 = 130 bytes, and the 8-byte offset table puts the record area at 138.
  const std::string node0 =
      std::string(3, '\0') + std::string("\x02\0\0", 3) + std::string(21, '\0');
  const std::string node1 =
      std::string(6, '\0') + std::string("\x15\x01\0\x2D\x01\0", 6) + std::string(15, '\0');
  // A record is its title length, the title, a 32-bit record number and a 16-bit text length, then
  // the text: 1 + 2 + 4 + 2 + 3 = 12 bytes. Record 1 therefore starts at 150, and the file ends at
  // 162.
  const std::string expected = header(1, 2, 138, 130) + node0 + node1 + u32(138) + u32(150) +
                               std::string(
                                   "\x02"
                                   "ad\0\0\0\0\x03\0xyz",
                                   12) +
                               std::string(
                                   "\x02"
                                   "ag\x01\0\0\0\x03\0uvw",
                                   12);
  ASSERT_EQ(expected.size(), 162u);
  EXPECT_EQ(hex(xv2()), hex(expected));
  // Record 0 with 1 node so far, record 1 with 2; no collision level opens.
  EXPECT_EQ(console_, "Converting...\n0 1\r1 2\r");
  EXPECT_EQ(diagnostics_, "");
  // The staging file and the output's temporary file are both gone.
  EXPECT_EQ(entries(), (std::vector<std::string>{"dict.xv1", "dict.xv2"}));
}

TEST_P(ConversionTest, NoRecordsGiveTheBareHeader) {
  // An empty input and two inputs too short for a whole record all give a header with no records,
  // whose record area and offset table both start at 76.
  for (const std::string& input :
       {std::string(), std::string("\x05\0\0", 3), std::string("\x05\0\0\0ab", 6)}) {
    ASSERT_TRUE(convert(input).status.ok());
    EXPECT_EQ(hex(xv2()), hex(header(1, 0, 76, 76)));
    EXPECT_EQ(console_, "Converting...\n");
  }
  // Only the last conversion's warnings are kept, so this is the warning for the 6-byte input.
  EXPECT_EQ(diagnostics_, "keyindex: " + path("dict.xv1").string() +
                              ": the last 6 bytes hold no whole record and were ignored\n");
}

TEST_P(ConversionTest, LabelAndContactFields) {
  // The label fills bytes 4 to 19. Fifteen bytes leave one NUL, an empty label leaves 16, and 16
  // bytes are refused before any file is opened.
  ASSERT_TRUE(convert("", std::string(15, 'x')).status.ok());
  EXPECT_EQ(xv2().substr(4, 16), std::string(15, 'x') + '\0');
  ASSERT_TRUE(convert("", "").status.ok());
  EXPECT_EQ(xv2().substr(4, 16), std::string(16, '\0'));
  const ConversionResult r = convert("", std::string(16, 'x'));
  EXPECT_FALSE(r.status.ok());
  EXPECT_NE(r.status.message().find("16 bytes long; at most 15"), std::string::npos);
}

// A file of exactly `size` bytes whose records have no key digits (title
// " "), so the node table is the root alone; R = 128.
std::string records_for_file_size(std::size_t size) {
  constexpr std::size_t kRecords = 128;
  // Subtracts the header (76), the root (27), 4 offset-table bytes per record and 8 bytes per
  // record for its length, the title " ", its number and its text length. The rest is text, at
  // most 65535 bytes per record.
  std::size_t text_total = size - 76 - 27 - 4 * kRecords - kRecords * 8;
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::size_t r = 0; r < kRecords; ++r) {
    const std::size_t n = std::min<std::size_t>(text_total, 65535);
    entries.emplace_back(" ", std::string(n, 't'));
    text_total -= n;
  }
  return packed(entries);
}

TEST_P(ConversionTest, IndexModeSwitchesAtEightMebibytes) {
  // 0x7FFFFF is one byte under 8 MiB and stays in mode 1; exactly 8 MiB switches to mode 2.
  ASSERT_TRUE(convert(records_for_file_size(0x7FFFFF)).status.ok());
  EXPECT_EQ(xv2().size(), 0x7FFFFFu);
  EXPECT_EQ(get_le32(reinterpret_cast<const unsigned char*>(xv2().data())), 1u);
  ASSERT_TRUE(convert(records_for_file_size(0x800000)).status.ok());
  EXPECT_EQ(xv2().size(), 0x800000u);
  EXPECT_EQ(get_le32(reinterpret_cast<const unsigned char*>(xv2().data())), 2u);
}

TEST_P(ConversionTest, ModeTwoLeavesHoldRecordNumbers) {
  std::vector<std::pair<std::string, std::string>> entries = {{"ad", "xyz"}, {"ag", "uvw"}};
  // 130 × 65535 = 8519550 text bytes, past 8 MiB, so the file takes mode 2.
  for (int i = 0; i < 130; ++i) entries.emplace_back(" ", std::string(65535, 'p'));
  ASSERT_TRUE(convert(packed(entries)).status.ok());
  const std::string file = xv2();
  EXPECT_EQ(get_le32(reinterpret_cast<const unsigned char*>(file.data())), 2u);
  // Bytes 6 to 11 of node 1 are the two slots filled in the worked example; in mode 2 they hold
  // values for records 0 and 1 instead of record-area offsets.
  EXPECT_EQ(hex(file.substr(76 + 27 + 6, 6)), "01 00 00 03 00 00");
}

TEST_P(ConversionTest, OverlongFieldsAreCutWithAWarning) {
  std::string title(300, 'a');
  title[280] = '\0';  // beyond the cut: irrelevant
  std::string text = std::string(70000, 'x');
  ASSERT_TRUE(convert(packed({{title, text}, {std::string("ab\0cd", 5), std::string("t\0u", 3)}}))
                  .status.ok());
  const std::string file = xv2();
  const std::size_t area = get_le32(reinterpret_cast<const unsigned char*>(file.data()) + 64);
  EXPECT_EQ(static_cast<unsigned char>(file[area]), 255u);
  // The text length follows 1 + 255 + 4 = 260 bytes of length, title and record number.
  EXPECT_EQ(get_le16(reinterpret_cast<const unsigned char*>(file.data()) + area + 260), 65535u);
  // Record 0 takes 262 bytes before its 65535 text bytes.
  const std::size_t second = area + 7 + 255 + 65535;
  // Record 1 keeps only what precedes each NUL: title "ab", number 1, text length 1 and "t".
  EXPECT_EQ(hex(file.substr(second)), hex(std::string("\x02"
                                                      "ab\x01\0\0\0\x01\0t",
                                                      10)));
  const std::string input = path("dict.xv1").string();
  // Record 0's title is cut to 255 bytes, which leaves out the NUL at 280, so record 0 gets no NUL
  // warning.
  EXPECT_EQ(diagnostics_, "keyindex: " + input +
                              ": record 0: title of 300 bytes cut to 255 bytes\n"
                              "keyindex: " +
                              input +
                              ": record 0: text of 70000 bytes cut to 65535 bytes\n"
                              "keyindex: " +
                              input +
                              ": record 1: title cut at the NUL byte at position 2\n"
                              "keyindex: " +
                              input + ": record 1: text cut at the NUL byte at position 1\n");
}

TEST_P(ConversionTest, FailuresKeepThePreviousFileAndLeaveNothingBehind) {
  // Each block fails at a different step, and the previous output must survive all three with
  // nothing left behind.
  write_file(path("dict.xv2"), "previous");
  {  // the input is missing
    ConversionOptions options;
    options.console = nullptr;
    options.staging_path = path("tmp.xxx").string();
    const ConversionResult r = convert_dictionary("L", path("dict").string(), options);
    EXPECT_EQ(r.status.message(),
              "cannot open " + path("dict.xv1").string() + ": No such file or directory");
  }
  {  // the staging file cannot be created
    write_file(path("dict.xv1"), packed({{"kot", "cat"}}));
    ConversionOptions options;
    options.console = nullptr;
    // The staging file is created after the output's temporary file is opened, so this failure
    // must also discard that temporary file.
    options.staging_path = path("no-such-folder/tmp.xxx").string();
    const ConversionResult r = convert_dictionary("L", path("dict").string(), options);
    EXPECT_NE(r.status.message().find("cannot create staging file"), std::string::npos);
  }
  {  // the disk fills up while the file is written
    write_file(path("dict.xv1"),
               packed({{"kot", std::string(3000, 'c')}, {"pies", std::string(3000, 'd')}}));
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process; with the signal
    // ignored, the write fails with EFBIG ("File too large").
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    // 4096 bytes is less than the two 3000-byte texts, so writing fails partway; the hard limit is
    // kept so that the old soft limit can be restored.
    const rlimit small{4096, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const ConversionResult r = convert_existing();
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_NE(r.status.message().find("File too large"), std::string::npos) << r.status.message();
  }
  EXPECT_EQ(read_file(path("dict.xv2")), "previous");
  EXPECT_EQ(entries(), (std::vector<std::string>{"dict.xv1", "dict.xv2"}));
}

TEST(MakePaths, CutsAtTheFirstDotOfTheFileName) {
  struct Case {
    const char* base;
    const char* input;
  } cases[] = {
      {"words", "words.xv1"},
      {"words.xv1", "words.xv1"},
      {"words.xv2", "words.xv1"},
      {"words.txt", "words.xv1"},
      {"./words", "./words.xv1"},
      {"my.dicts/words", "my.dicts/words.xv1"},
      {"my.dicts/words.v2.xv1", "my.dicts/words.xv1"},
      {"/abs/.hidden", "/abs/.hidden.xv1"},
      {"/abs/.hidden.xv1", "/abs/.hidden.xv1"},
  };
  for (const Case& c : cases) {
    const Paths p = make_paths(c.base);
    EXPECT_EQ(p.input, c.input) << c.base;
    // The output must match the input except for its .xv2 extension.
    EXPECT_EQ(p.output.substr(0, p.output.size() - 4), p.input.substr(0, p.input.size() - 4));
    EXPECT_TRUE(p.output.ends_with(".xv2"));
  }
  const std::string long_base(300, 'w');
  EXPECT_EQ(make_paths(long_base).input, long_base + ".xv1");
}

// Walks the node table of `file` with a digit string; returns the record
// numbers of the leaves of the exact match (mode 1 leaves resolved through the
// record number stored in the index record).
std::vector<std::uint32_t> find_exact(const std::string& file, const std::string& digits) {
  // Reads the mode and both table offsets from the header instead of assuming where the node table
  // starts.
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  const std::uint32_t mode = get_le32(bytes);
  const std::uint32_t node_table = get_le32(bytes + kNodeTableOffset);
  const std::uint32_t offset_table = get_le32(bytes + kOffsetTableOffset);
  auto slot = [&](std::uint32_t node, std::size_t s) {
    // Slot s is a 24-bit little-endian value at kSlotSize × s within the node; 0 means an empty
    // slot.
    return get_le24(bytes + node_table + kNodeSize * node + kSlotSize * s);
  };
  auto record_of = [&](std::uint32_t value) {
    const std::uint32_t v = slot_payload(value);
    // In mode 1 the payload is the record's byte offset; in mode 2 it indexes the offset table.
    // The record number follows the title, at offset + 1 + title length.
    const std::uint32_t at = mode == 1 ? v : get_le32(bytes + offset_table + 4 * v);
    return get_le32(bytes + at + 1 + bytes[at]);
  };
  std::vector<std::uint32_t> found;
  // Equal offsets mean an empty node table, as in the bare header where both are 76.
  if (node_table == offset_table) return found;
  std::uint32_t node = 0;
  // Each digit is used directly as a slot index, and a last step reads slot 0, where the exact
  // match ends; a leaf met earlier is returned at once.
  for (std::size_t i = 0; i <= digits.size(); ++i) {
    const std::uint32_t v =
        slot(node, i < digits.size() ? static_cast<unsigned char>(digits[i]) : 0);
    if (v == 0) return found;
    if (slot_is_leaf(v)) {
      found.push_back(record_of(v));  // the only candidate; the caller compares digits
      return found;
    }
    node = slot_payload(v);
  }
  return found;  // unreachable: the last step reads slot 0
}

// Unlike find_exact, this walk takes the node table to start at kHeaderSize.
std::vector<std::uint32_t> collision_chain(const std::string& file, const std::string& digits) {
  // Exact matches that sit in a collision chain: follow slot 0 into it.
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  std::uint32_t node = 0;
  auto slot = [&](std::uint32_t n, std::size_t s) {
    return get_le24(bytes + kHeaderSize + kNodeSize * n + kSlotSize * s);
  };
  for (unsigned char d : digits) {
    const std::uint32_t v = slot(node, d);
    if (v == 0 || slot_is_leaf(v)) return {};
    node = slot_payload(v);
  }
  const std::uint32_t v = slot(node, 0);
  // A chain exists only when slot 0 after the last digit leads to a node; a leaf there is a single
  // exact match.
  if (v == 0 || slot_is_leaf(v)) return {};
  std::vector<std::uint32_t> values;
  for (node = slot_payload(v);;) {
    std::uint32_t next = 0;
    // Scans the first nine slots of each chain node: leaves are collected, a non-leaf gives the
    // next level (the last one seen wins), and the first empty slot ends the scan.
    for (std::size_t s = 0; s < 9; ++s) {
      const std::uint32_t w = slot(node, s);
      if (w == 0) break;
      if (!slot_is_leaf(w))
        next = slot_payload(w);
      else
        values.push_back(w);
    }
    if (next == 0) break;
    node = next;
  }
  return values;
}

TEST_P(ConversionTest, EveryIndexedEntryIsFoundByItsDigitsAndEveryRecordByNumber) {
  const std::string letters =
      "abcdefghijklmnoprstuwyz\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\xE4\xF6\xFC\xDF";
  // A fixed seed: every run converts the same three dictionaries of 3000, 5000 and 7000 records.
  std::mt19937 rng(1234);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::pair<std::string, std::string>> entries;
    const int count = 3000 + round * 2000;
    for (int i = 0; i < count; ++i) {
      // Mostly a b c d e f, so digit strings collide often; now and then any
      // letter, a capital, a space, a digit or a repeated title.
      std::string title;
      const int length = static_cast<int>(rng() % 6);
      for (int k = 0; k < length; ++k) {
        title += rng() % 4 == 0 ? letters[rng() % letters.size()] : "abcdef"[rng() % 6];
      }
      if (rng() % 20 == 0) title += rng() % 2 ? " x" : "1";
      if (rng() % 10 == 0 && !title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] -= 32;
      if (rng() % 15 == 0 && !entries.empty()) title = entries[rng() % entries.size()].first;
      entries.emplace_back(title, "text " + std::to_string(i));
    }
    if (round == 2) {  // large enough for index mode 2
      // 130 texts of 65535 bytes push the file past 8 MiB.
      for (int i = 0; i < 130; ++i)
        entries.emplace_back("pad" + std::to_string(i), std::string(65535, 'x'));
    }
    ASSERT_TRUE(convert(packed(entries)).status.ok());
    const std::string file = xv2();
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const std::uint32_t offset_table = get_le32(bytes + kOffsetTableOffset);
    ASSERT_EQ(get_le32(bytes + kRecordCountOffset), entries.size());
    std::set<std::string> seen_in_chain;  // per digit string: words already placed
    std::map<std::string, int> arrivals;
    for (std::uint32_t r = 0; r < entries.size(); ++r) {
      // Every record is reachable through the offset table.
      const std::uint32_t at = get_le32(bytes + offset_table + 4 * r);
      const unsigned title_length = bytes[at];
      ASSERT_EQ(file.substr(at + 1, title_length), entries[r].first.substr(0, 255));
      ASSERT_EQ(get_le32(bytes + at + 1 + title_length), r);

      const std::string word = folded(entries[r].first);
      const auto digits = key_digits(word);
      if (!digits) continue;
      // A dropped duplicate: its word was placed before on this digit string
      // and it is the third or later arrival there.
      const int arrival = arrivals[*digits]++;
      // For three records that fold to one word, arrivals 0 and 1 are kept and arrival 2 is
      // dropped, because the word was already placed; a new word is kept at any arrival.
      const bool dropped = arrival >= 2 && seen_in_chain.count(*digits + '|' + word) > 0;
      if (!dropped) seen_in_chain.insert(*digits + '|' + word);
      const auto exact = find_exact(file, *digits);
      bool found = exact.size() == 1 && exact[0] == r;
      // A record counts as found when it is the single exact-match leaf or one of the chain's
      // leaves, each resolved to its record number as in find_exact.
      for (std::uint32_t v : collision_chain(file, *digits)) {
        const std::uint32_t p = slot_payload(v);
        const std::uint32_t rec_at =
            get_le32(bytes) == 1 ? p : get_le32(bytes + offset_table + 4 * p);
        found = found || get_le32(bytes + rec_at + 1 + bytes[rec_at]) == r;
      }
      EXPECT_EQ(found, !dropped) << "record " << r << " title " << entries[r].first;
    }
  }
}

// The conversion of a regular file reads it through mappings and builds the
// trie at once (mapped_conversion.h); the record-by-record conversion of a
// stream must give the same file, console text and warnings, byte for byte:
// generated dictionaries with chains, repeats, titles without key digits,
// fields cut at NUL bytes and at their limits, and trailing bytes.
TEST_P(ConversionTest, TheMappedAndTheStreamedConversionAgree) {
  // Four rounds of 500, 2000, 3500 and 5000 records from a fixed seed.
  std::mt19937 rng(20261214);
  for (int round = 0; round < 4; ++round) {
    std::string xv1;
    const int count = 500 + round * 1500;
    std::vector<std::string> titles;
    for (int i = 0; i < count; ++i) {
      std::string title;
      // Round 3 allows titles of up to 23 bytes; it is expected to open a collision level.
      const int length = static_cast<int>(rng() % (round == 3 ? 24 : 6));
      for (int k = 0; k < length; ++k) title += "abcdefADG \xB9\xA3-"[rng() % 14];
      if (rng() % 9 == 0 && !titles.empty()) title = titles[rng() % titles.size()];
      // Occasional NULs inside titles and texts, and 300-byte titles, check that both ways cut
      // fields identically.
      if (rng() % 50 == 0) title.insert(title.size() / 2, 1, '\0');
      if (rng() % 200 == 0) title = std::string(300, 'k');
      std::string text = "text " + std::to_string(i);
      if (rng() % 60 == 0) text += std::string(1, '\0') + "after";
      if (round == 2 && i % 15 == 0) text = std::string(70000, 'x');  // mode 2, cut texts
      titles.push_back(title);
      encode_packed_record(xv1, title, text);
    }
    xv1 += std::string(round, '\x05');  // a record cut short
    SCOPED_TRACE("round " + std::to_string(round));

    // convert() goes through convert_dictionary, which reads this regular, non-empty file through
    // mappings because no progress callback is set.
    ASSERT_TRUE(convert(xv1).status.ok());
    const std::string mapped = xv2();
    if (round == 2) {
      ASSERT_EQ(get_le32(reinterpret_cast<const unsigned char*>(mapped.data())), 2u);
    }
    if (round == 3) {
      EXPECT_NE(console_.find("Add next collision level"), std::string::npos);
    }
    FILE* input = std::fopen(path("dict.xv1").c_str(), "rb");
    FILE* output = std::tmpfile();
    FILE* staging = std::tmpfile();
    FILE* console = std::tmpfile();
    FILE* diagnostics = std::tmpfile();
    ConversionOptions options;
    options.contact_link = "sms://+48123456789";
    options.console = console;
    options.diagnostics = diagnostics;
    options.record_copy = GetParam();
    platform::DescriptorFile out(::fileno(output), "out");
    // The same input again, record by record, through convert_streams into anonymous temporary
    // files for the output, the staging file and the console.
    const ConversionResult streamed =
        convert_streams("L", {input, path("dict.xv1").string(), out, staging, "staging"}, options);
    ASSERT_TRUE(streamed.status.ok()) << streamed.status.message();
    // Flushed so that read_file_at sees the buffered text; the output is written through its
    // descriptor.
    std::fflush(console);
    std::fflush(diagnostics);
    EXPECT_EQ(first_difference(mapped, read_file_at(output)), "") << "the key index files";
    // convert_streams prints no "Converting..." line, so it is added before comparing.
    EXPECT_EQ(first_difference(console_, "Converting...\n" + read_file_at(console)), "")
        << "the console text";
    EXPECT_EQ(first_difference(diagnostics_, read_file_at(diagnostics)), "") << "the warnings";
    for (FILE* f : {input, output, staging, console, diagnostics}) std::fclose(f);
  }
}

// Runs every ConversionTest with the kernel copy and with the copy by hand, named "default" and
// "by_hand" in the test names.
INSTANTIATE_TEST_SUITE_P(CopyPaths, ConversionTest,
                         ::testing::Values(platform::copy_file, platform::copy_by_hand),
                         [](const ::testing::TestParamInfo<platform::RangeCopy>& param) {
                           return param.param == platform::copy_file ? "default" : "by_hand";
                         });

}  // namespace
}  // namespace xv::keyindex
