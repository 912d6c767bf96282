/*
 * Builds the dictionaries the viewer's tests use and works out what the phone must list for them.
 * generated makes seeded pseudo-random entries, packed and text_lines write them out, and
 * keyindex_file runs the keyindex program on the written .xv1 and reads back the .xv2. Expected
 * works out once, in its constructor through listed_digits, the key digits of each record that
 * stays listed; its queries then only scan that vector. digit_strings_and_prefixes supplies the
 * digit strings worth querying.
 */
#include "xv2view/core/test_dictionaries.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "common/testing/test_support.h"
#include "format/folding.h"

namespace xv::xv2view::test {
namespace {

// Appends `v` as four bytes, least significant first: 0x00000102 becomes 02 01 00 00.
void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Digits of every record that the phone can reach, with the dropped ones left out.
std::vector<std::optional<std::string>> listed_digits(const std::vector<Entry>& entries) {
  // A slot stays nullopt when its record has no key digits or is dropped as a duplicate.
  std::vector<std::optional<std::string>> digits(entries.size());
  std::map<std::string, std::vector<std::string>> chains;  // digits -> folded titles listed
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string folded = format::folded(entries[i].title);
    const auto d = format::key_digits(folded);
    if (!d) continue;
    auto& chain = chains[*d];
    // The first two titles on a digit string are always kept, even if equal; from the third on, a
    // folded title already on the chain is dropped. With ale, alf, alf, ALF all on 253, the chain
    // becomes "ale", "alf", and both later ones are dropped; two "kot" entries are both kept.
    if (chain.size() >= 2 && std::find(chain.begin(), chain.end(), folded) != chain.end()) continue;
    chain.push_back(folded);
    digits[i] = d;
  }
  return digits;
}

}  // namespace

std::vector<Entry> generated(std::uint32_t seed, std::size_t count) {
  // Few letters, so that many titles share their keys; Polish letters in
  // both cases, and now and then a byte of no key or one that ends folding.
  static const std::string letters = "aaabcdeiklmnoprstz\xB9\xEA\xB3\xF3\x9C\xBF\xA3\x8C";
  static const std::string odd = " -.1";
  std::mt19937 rng(seed);
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    std::string title;
    // The order of rng() calls fixes the output for a seed, so reordering them changes every
    // generated dictionary. About one entry in eight after the first repeats an earlier title, and
    // half of those get an ASCII capital first letter.
    if (!entries.empty() && rng() % 8 == 0) {
      title = entries[rng() % entries.size()].title;  // a repeat, maybe in capitals
      if (rng() % 2 == 0 && !title.empty() && title[0] >= 'a' && title[0] <= 'z')
        title[0] = static_cast<char>(title[0] - 32);
    } else {
      // New titles are 1 to 4 bytes long.
      const std::size_t length = 1 + rng() % 4;
      for (std::size_t k = 0; k < length; ++k) title += letters[rng() % letters.size()];
      // About one title in twelve gets one byte from `odd` inserted at any position, the end
      // included.
      if (rng() % 12 == 0) title.insert(rng() % (title.size() + 1), 1, odd[rng() % odd.size()]);
      if (rng() % 10 == 0)
        title[0] = static_cast<char>(title[0] >= 'a' && title[0] <= 'z' ? title[0] - 32 : title[0]);
    }
    entries.push_back({title, "text " + std::to_string(i)});
  }
  return entries;
}

// Each entry is written as title length, title bytes, text length, text bytes, with nothing before
// or between entries.
std::string packed(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) {
    put_le32(out, static_cast<std::uint32_t>(e.title.size()));
    out += e.title;
    put_le32(out, static_cast<std::uint32_t>(e.text.size()));
    out += e.text;
  }
  return out;
}

std::string text_lines(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) out += e.title + "\n" + e.text + "\n";
  return out;
}

std::string keyindex_file(const std::filesystem::path& dir, const std::string& label,
                          const std::string& base) {
  // A failing run is recorded as a non-fatal failure showing stderr, and the file is still read.
  const auto r = xv::testing::run({xv::testing::program("keyindex"), label, base}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  return xv::testing::read_file(dir / (base + ".xv2"));
}

Expected::Expected(const std::vector<Entry>& entries) : listed_(listed_digits(entries)) {}

std::vector<std::uint32_t> Expected::exact(const std::string& digits) const {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < listed_.size(); ++i) {
    // A nullopt slot never equals a string, so unreachable records are never returned.
    if (listed_[i] == digits) out.push_back(i);
  }
  return out;
}

std::vector<std::uint32_t> Expected::prefix(const std::string& digits) const {
  std::vector<std::pair<std::string, std::uint32_t>> found;
  for (std::uint32_t i = 0; i < listed_.size(); ++i) {
    // An empty `digits` matches every listed record.
    if (listed_[i] && listed_[i]->starts_with(digits)) found.emplace_back(*listed_[i], i);
  }
  // Pairs sort by digit string, then by index; "25" sorts before "252" because a prefix compares
  // less.
  std::sort(found.begin(), found.end());
  std::vector<std::uint32_t> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

std::vector<std::uint32_t> Expected::unreachable() const {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < listed_.size(); ++i) {
    if (!listed_[i]) out.push_back(i);
  }
  return out;
}

std::vector<std::string> digit_strings_and_prefixes(const std::vector<Entry>& entries) {
  std::set<std::string> all;
  for (const Entry& e : entries) {
    const auto d = format::title_digits(e.title);
    if (!d) continue;
    // Starting at n = 0 adds the empty string; the set removes repeats and keeps the result
    // sorted.
    for (std::size_t n = 0; n <= d->size(); ++n) all.insert(d->substr(0, n));
  }
  return {all.begin(), all.end()};
}

}  // namespace xv::xv2view::test
