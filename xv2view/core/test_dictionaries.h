// Dictionaries for the viewer's tests: generated ones (crowded keys, Polish
// letters in both cases, duplicates, titles of no key digits), their .xv1
// and text forms, the key index files keyindex writes for them, and what
// the phone must list, worked out by brute force over the records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace xv::xv2view::test {

struct Entry {
  std::string title;  // Windows-1250
  std::string text;
};

// `count` entries, the same for the same seed.
std::vector<Entry> generated(std::uint32_t seed, std::size_t count);

std::string packed(const std::vector<Entry>& entries);      // .xv1 bytes
std::string text_lines(const std::vector<Entry>& entries);  // title line, text line, ... (LF)

// Runs keyindex LABEL BASE in `dir` on BASE.xv1 and returns BASE.xv2.
std::string keyindex_file(const std::filesystem::path& dir, const std::string& label,
                          const std::string& base);

// What the phone must list, by the format's rules applied to the records
// one by one: for a digit string, every record whose folded title has
// exactly these digits, in record order, except the dropped duplicates (from
// the third on, a folded title already in the list).
class Expected {
 public:
  explicit Expected(const std::vector<Entry>& entries);

  std::vector<std::uint32_t> exact(const std::string& digits) const;
  // Every listed record whose digits start with `digits`, sorted by digit
  // string (shorter first) and then record order.
  std::vector<std::uint32_t> prefix(const std::string& digits) const;
  // Records of no key digits and dropped duplicates, in record order.
  std::vector<std::uint32_t> unreachable() const;

 private:
  std::vector<std::optional<std::string>> listed_;  // digits of each listed record
};

// Every digit string some entry has, and each of their beginnings.
std::vector<std::string> digit_strings_and_prefixes(const std::vector<Entry>& entries);

}  // namespace xv::xv2view::test
