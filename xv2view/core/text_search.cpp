#include "xv2view/core/text_search.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "common/cp1250.h"
#include "format/folding.h"

namespace xv::xv2view {
namespace {

// A byte as it is compared: the folding table's form of a letter it keeps
// (lower case, á é í ú without accents), any other byte as itself.
const std::array<unsigned char, 256>& comparison_table() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const std::uint8_t f = format::FOLD_TABLE[static_cast<std::size_t>(b)];
      t[static_cast<std::size_t>(b)] = f != 0 ? f : static_cast<unsigned char>(b);
    }
    return t;
  }();
  return table;
}

std::string compared(std::string_view bytes) {
  const auto& table = comparison_table();
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace

Status find_in_texts(const format::KeyIndexView& view, std::string_view utf8_word,
                     std::size_t limit, TextMatches& matches) {
  matches = {};
  std::string word;
  const Utf8ToCp1250Result converted = utf8_to_cp1250(utf8_word, word);
  if (converted.substitutions > 0 || converted.malformed > 0) {
    std::string message = "\"";  // appended piece by piece: GCC 12 at -O3 warns about "x" + s
    message.append(utf8_word).append("\" cannot be written in Windows-1250");
    return Status::error(message);
  }
  if (word.empty()) return {};
  const std::string needle = compared(word);
  const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  const std::uint32_t records = view.has_header() ? view.record_count() : 0;
  std::string text;
  for (std::uint32_t r = 0; r < records; ++r) {
    const auto record = view.record(r);
    if (!record) continue;
    text = compared(record->text);
    if (std::search(text.begin(), text.end(), searcher) == text.end()) continue;
    if (matches.records.size() < limit) matches.records.push_back(r);
    ++matches.total;
  }
  return {};
}

}  // namespace xv::xv2view
