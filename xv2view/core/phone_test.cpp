// The phone lists what the format's rules say, in the phone's order, for
// every key sequence of generated dictionaries, and the same as
// `xv2tool lookup`; the unreachable entries are exactly the records of no
// key digits and the dropped duplicates.
#include "xv2view/core/phone.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/testing/test_support.h"
#include "format/folding.h"
#include "format/key_index_stats.h"
#include "xv2view/core/test_dictionaries.h"
#include "xv2view/core/unreachable_report.h"

namespace xv::xv2view {
namespace {

// Record numbers of the phone's current candidates, in the order listed; the tests compare this
// form against expected lists.
std::vector<std::uint32_t> records_of(const Phone& phone) {
  std::vector<std::uint32_t> out;
  for (const auto& r : phone.candidates()) out.push_back(r.record_number);
  return out;
}

// Each index_of call rewrites dict.xv1, runs keyindex, stores the bytes and then opens the single
// view over them. The returned reference is to the fixture's one view, which the next call
// replaces.
class PhoneTest : public xv::testing::TempDirTest {
 protected:
  // The key index of `entries` as keyindex writes it, open in a view.
  const format::KeyIndexView& index_of(const std::vector<test::Entry>& entries) {
    xv::testing::write_file(path("dict.xv1"), test::packed(entries));
    bytes_ = test::keyindex_file(dir_, "PL", "dict");
    view_.emplace(bytes_);
    return *view_;
  }
  std::string bytes_;
  std::optional<format::KeyIndexView> view_;
};

// Letters of both cases, Polish ones included, press their key, and digits 2 to 9 press
// themselves. The digits 1 and 0, space, '-', and characters such as Š, €, and Cyrillic ж have no
// key. Lowercase á is on key 2, while uppercase Á has no key.
TEST(KeyForCharacter, LettersOfBothCasesPressTheirKeys) {
  const std::vector<std::pair<char32_t, std::optional<char>>> cases = {
      {U'a', '2'},          {U'C', '2'},          {U'ą', '2'},          {U'Ć', '2'},
      {U'ä', '2'},          {U'á', '2'},          {U'e', '3'},          {U'ę', '3'},
      {U'é', '3'},          {U'i', '4'},          {U'í', '4'},          {U'k', '5'},
      {U'Ł', '5'},          {U'ł', '5'},          {U'ó', '6'},          {U'Ö', '6'},
      {U'ń', '6'},          {U'ś', '7'},          {U'ß', '7'},          {U'Ś', '7'},
      {U'ü', '8'},          {U'ú', '8'},          {U'ż', '9'},          {U'Ź', '9'},
      {U'7', '7'},          {U'2', '2'},          {U'1', std::nullopt}, {U'0', std::nullopt},
      {U' ', std::nullopt}, {U'-', std::nullopt}, {U'Š', std::nullopt}, {U'Á', std::nullopt},
      {U'€', std::nullopt}, {U'ж', std::nullopt}};
  for (const auto& [character, key] : cases) {
    // The code point is streamed so that a failing case can be found in the output.
    EXPECT_EQ(key_for_character(character), key) << static_cast<std::uint32_t>(character);
  }
}

// Seeds 1, 2 and 3 give 400, 800 and 1200 entries.
TEST_F(PhoneTest, EveryKeySequenceListsWhatTheRulesSay) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const auto entries = test::generated(seed, 400 * seed);
    const test::Expected expected(entries);
    Phone phone;
    phone.set_view(&index_of(entries));
    auto sequences = test::digit_strings_and_prefixes(entries);
    sequences.push_back(std::string(8, '\x08'));  // keys 99999999: nothing there
    for (const std::string& digits : sequences) {
      // Each sequence is checked in exact mode first and then in prefix mode, and the phone is put
      // back in exact mode for the next one.
      ASSERT_TRUE(phone.set_keys(format::keys_from_digits(digits)));
      EXPECT_EQ(records_of(phone), expected.exact(digits)) << digits;
      EXPECT_TRUE(phone.damage().empty());
      phone.set_prefix(true);
      const auto prefix = expected.prefix(digits);
      // more() is true exactly when the prefix matches outnumber kPrefixLimit, and the list then
      // holds only the first kPrefixLimit of them in expected order.
      EXPECT_EQ(phone.more(), prefix.size() > Phone::kPrefixLimit);
      EXPECT_EQ(phone.total(), prefix.size());  // the true count, past the limit too
      EXPECT_EQ(records_of(phone),
                std::vector<std::uint32_t>(
                    prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                         prefix.size(), Phone::kPrefixLimit))))
          << digits;
      phone.set_prefix(false);
    }
  }
}

TEST_F(PhoneTest, ListsEqualXv2toolLookup) {
  const auto entries = test::generated(5, 300);
  Phone phone;
  phone.set_view(&index_of(entries));
  xv::testing::write_file(path("dict.xv2"), bytes_);
  std::size_t compared = 0;
  for (const std::string& digits : test::digit_strings_and_prefixes(entries)) {
    // Keys of three presses (chains, leaves met on the way, nothing there),
    // every fourth: a program run each.
    if (digits.size() != 3 || compared++ % 4 != 0) continue;
    const std::string keys = format::keys_from_digits(digits);
    const auto r =
        xv::testing::run({xv::testing::program("xv2tool"), "lookup", "dict.xv2", keys}, dir_);
    ASSERT_TRUE(phone.set_keys(keys));
    std::string listed;
    for (const auto& c : phone.candidates()) listed += std::to_string(c.record_number) + "\t";
    std::string printed;
    std::istringstream lines(r.out);
    // Keeps each printed line up to and including its first tab. A line without a tab gives find()
    // == npos, and npos + 1 wraps to 0, so that line adds nothing.
    for (std::string line; std::getline(lines, line);)
      printed += line.substr(0, line.find('\t') + 1);
    EXPECT_EQ(listed, printed) << keys;
  }
  EXPECT_GT(compared, 40u);
}

// For seeds 4 and 9, each with 1500 entries, every unreachable entry's reason is checked against
// the title itself.
TEST_F(PhoneTest, UnreachableEntriesAreTheKeylessAndTheDroppedOnes) {
  for (const std::uint32_t seed : {4u, 9u}) {
    const auto entries = test::generated(seed, 1500);
    const format::KeyIndexView& view = index_of(entries);
    const format::KeyIndexStatistics s = format::gather_statistics(view, {false, 0, SIZE_MAX});
    std::vector<std::uint32_t> listed;
    for (const auto& u : s.unreachable) {
      listed.push_back(u.record);
      // The reason names a real cause: a keyless byte of the title, or a
      // listed entry of the same folded title and keys.
      const std::string title = entries[u.record].title;
      if (u.reason == format::UnreachableEntry::Reason::no_key_digits) {
        EXPECT_FALSE(format::title_digits(title).has_value());
        EXPECT_EQ(title[u.position], u.byte);
      } else {
        ASSERT_TRUE(u.kept_record.has_value());
        EXPECT_EQ(format::folded(entries[*u.kept_record].title), format::folded(title));
        EXPECT_EQ(format::title_digits(entries[*u.kept_record].title), format::title_digits(title));
        // The kept record comes earlier and is not among the unreachable entries listed so far.
        EXPECT_LT(*u.kept_record, u.record);
        EXPECT_EQ(std::find(listed.begin(), listed.end(), *u.kept_record), listed.end());
      }
    }
    EXPECT_EQ(listed, test::Expected(entries).unreachable());
    const std::string report = unreachable_report(view, "dict.xv2", s.unreachable);
    // The report has one line per unreachable entry plus two more lines.
    EXPECT_EQ(static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n')),
              listed.size() + 2);
  }
}

// In exact mode, 253 lists "ale" and only the first "alf"; records 3 and 4 are not listed.
TEST_F(PhoneTest, KeysAndHighlightMoveAsOnThePhone) {
  // Worked example of the format: ala ale alf alf ALF kot kot.
  const std::vector<test::Entry> entries = {{"ala", "1"}, {"ale", "2"}, {"alf", "3"}, {"alf", "4"},
                                            {"ALF", "5"}, {"kot", "6"}, {"kot", "7"}};
  Phone phone;
  phone.set_view(&index_of(entries));
  for (char key : std::string("253")) EXPECT_TRUE(phone.press(key));
  // '1' is on no key, so the press is refused and the keys stay "253".
  EXPECT_FALSE(phone.press('1'));
  EXPECT_EQ(phone.keys(), "253");
  EXPECT_EQ(records_of(phone), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(phone.current()->title, "ale");
  phone.next();
  EXPECT_EQ(phone.current()->title, "alf");
  // next() from the last candidate wraps to index 0, and previous() from 0 wraps to the last
  // index.
  phone.next();  // round to the first
  EXPECT_EQ(phone.selected(), 0u);
  phone.previous();
  EXPECT_EQ(phone.selected(), 1u);
  phone.backspace();
  EXPECT_EQ(phone.keys(), "25");
  // No title has two letters, so the exact keys "25" list nothing, while in prefix mode they list
  // ala, ale and alf.
  EXPECT_TRUE(phone.candidates().empty());
  phone.set_prefix(true);
  EXPECT_EQ(records_of(phone), (std::vector<std::uint32_t>{0, 1, 2}));
  phone.clear();
  EXPECT_EQ(phone.keys(), "");
  // With no keys in prefix mode, every listed record appears: both kot records, with no place for
  // records 3 and 4.
  EXPECT_EQ(records_of(phone), (std::vector<std::uint32_t>{0, 1, 2, 5, 6}));
  // 'a' is no key digit, so the whole sequence is refused.
  EXPECT_FALSE(phone.set_keys("5a8"));
  EXPECT_TRUE(phone.set_keys("568"));
  phone.set_prefix(false);
  EXPECT_EQ(records_of(phone), (std::vector<std::uint32_t>{5, 6}));
}

}  // namespace
}  // namespace xv::xv2view
