#include "tabulo/export/row_store.h"

#include <algorithm>
#include <cstring>

namespace xv::tabulo {

std::pair<std::string_view, std::string_view> RowStore::copy(std::string_view a,
                                                             std::string_view b) {
  const std::size_t need = a.size() + b.size();
  if (need > capacity_ - used_ || blocks_.empty()) {
    capacity_ = std::max(kBlockSize, need);
    blocks_.push_back(std::unique_ptr<char[]>(new char[capacity_]));
    used_ = 0;
  }
  char* p = blocks_.back().get() + used_;
  if (!a.empty()) std::memcpy(p, a.data(), a.size());
  if (!b.empty()) std::memcpy(p + a.size(), b.data(), b.size());
  used_ += need;
  return {std::string_view(p, a.size()), std::string_view(p + a.size(), b.size())};
}

void RowStore::add(std::string_view title, std::string_view text) {
  const auto [t, x] = copy(title, text);
  rows_.push_back(StoredRow{NullField::none, false, t, x});
}

void RowStore::add_null(NullField field, std::optional<std::string_view> sort_title) {
  const auto [t, x] = copy(sort_title.value_or(std::string_view()), {});
  rows_.push_back(StoredRow{field, !sort_title.has_value(), t, x});
}

}  // namespace xv::tabulo
