#include "format/entries_by_keys.h"

#include <algorithm>

#include "format/folding.h"

namespace xv::format {

const EntriesByKeys::List& EntriesByKeys::list(const std::string& digits) {
  const auto [it, fresh] = lists_.try_emplace(digits);
  List& l = it->second;
  if (!fresh) return l;
  const Candidates candidates = find_exact(view_, digits);
  l.records.reserve(candidates.entries.size());
  l.first_with_title.reserve(candidates.entries.size());
  for (const IndexRecord& found : candidates.entries) {
    l.records.push_back(found.record_number);
    const auto [title, first] =
        l.first_with_title.try_emplace(folded(found.title), found.record_number);
    if (!first) title->second = std::min(title->second, found.record_number);
  }
  std::sort(l.records.begin(), l.records.end());
  return l;
}

std::size_t EntriesByKeys::earlier(const std::string& digits, std::uint32_t record) {
  const std::vector<std::uint32_t>& records = list(digits).records;
  return static_cast<std::size_t>(std::lower_bound(records.begin(), records.end(), record) -
                                  records.begin());
}

std::optional<std::uint32_t> EntriesByKeys::earlier_with_title(const std::string& digits,
                                                               const std::string& title,
                                                               std::uint32_t record) {
  const List& l = list(digits);
  const auto it = l.first_with_title.find(title);
  if (it == l.first_with_title.end() || it->second >= record) return std::nullopt;
  return it->second;
}

}  // namespace xv::format
