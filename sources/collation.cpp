/*
 * Maps sort-order names and Access language ids to ICU locale names, and turns titles into
 * byte-comparable sort keys through an ICU collator that TitleCollator owns via Handle. Both
 * sort-order and known-id mappings give "" for General, so the root collation is always asked for
 * by the empty locale. A TitleCollator must be opened, by open or open_copy, before append_key
 * uses it. Each append_key reuses the utf16_ and marks_ scratch buffers, so one collator serves
 * one thread at a time; open_copy clones it for another.
 */
#include "sources/collation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "sources/word_sort_marks.h"

namespace xv::sources {

namespace {
constexpr std::uint16_t kGeneral = 1033;
constexpr std::uint16_t kPolish = 1045;
}  // namespace

std::optional<SortOrder> parse_sort_order(std::string_view name) {
  if (name == "general") return SortOrder::general;
  if (name == "polish") return SortOrder::polish;
  return std::nullopt;
}

const char* sort_order_name(SortOrder order) {
  return order == SortOrder::polish ? "polish" : "general";
}

std::string collation_locale(SortOrder order) { return order == SortOrder::polish ? "pl" : ""; }

// The two ids with their own sort orders are answered first; any other goes to ICU's LCID lookup,
// and a failed lookup, an empty result or "root" all become "".
std::string collation_locale(std::uint16_t lang_id) {
  if (lang_id == kGeneral) return "";
  if (lang_id == kPolish) return "pl";
  char locale[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = uloc_getLocaleForLCID(lang_id, locale, sizeof locale, &status);
  if (U_FAILURE(status) || n <= 0) return "";
  const std::string name(locale, static_cast<std::size_t>(n));
  return name == "root" ? "" : name;
}

// Owns the UCollator so the header needs no ICU types; its destructor closes it, which is what
// TitleCollator's defaulted destructor relies on.
struct TitleCollator::Handle {
  UCollator* collator = nullptr;
  ~Handle() {
    if (collator != nullptr) ucol_close(collator);
  }
};

TitleCollator::TitleCollator() : handle_(std::make_unique<Handle>()) {}

TitleCollator::~TitleCollator() = default;

Status TitleCollator::open(const std::string& locale) {
  // Closing first lets open be called again on the same object without leaking the earlier
  // collator.
  if (handle_->collator != nullptr) ucol_close(handle_->collator);
  UErrorCode status = U_ZERO_ERROR;
  handle_->collator = ucol_open(locale.c_str(), &status);
  if (U_FAILURE(status)) {
    // ICU functions do nothing when handed a failed status, so it is reset before the fallback to
    // the root collation.
    status = U_ZERO_ERROR;
    handle_->collator = ucol_open("", &status);
  }
  if (U_FAILURE(status) || handle_->collator == nullptr) {
    handle_->collator = nullptr;
    return Status::io(std::string("ICU cannot open a collator: ") + u_errorName(status));
  }
  // Access compares text without regard to case but with regard to accents.
  ucol_setStrength(handle_->collator, UCOL_SECONDARY);
  return {};
}

// A source never opened has a null collator, so nothing is cloned and this fails with the
// unchanged status's name.
Status TitleCollator::open_copy(const TitleCollator& other) {
  if (handle_->collator != nullptr) ucol_close(handle_->collator);
  UErrorCode status = U_ZERO_ERROR;
  handle_->collator =
      other.handle_->collator == nullptr ? nullptr : ucol_clone(other.handle_->collator, &status);
  if (U_FAILURE(status) || handle_->collator == nullptr) {
    if (handle_->collator != nullptr) ucol_close(handle_->collator);
    handle_->collator = nullptr;
    return Status::io(std::string("ICU cannot copy a collator: ") + u_errorName(status));
  }
  return {};
}

// Invalid UTF-8 becomes U+FFFD; a failed conversion leaves an empty title. The marks are stripped
// into marks_ before the collation key is made.
void TitleCollator::append_key(std::string_view title, std::string& key) {
  // UTF-16 never needs more code units than UTF-8 has bytes.
  utf16_.resize(std::max<std::size_t>(title.size(), 1));
  int32_t units = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(utf16_.data(), static_cast<int32_t>(utf16_.size()), &units, title.data(),
                       static_cast<int32_t>(title.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) units = 0;
  marks_.clear();
  units = static_cast<int32_t>(
      remove_word_sort_marks(utf16_.data(), static_cast<std::size_t>(units), marks_));
  // The key is appended, so bytes already in `key` stay in front of it.
  const std::size_t start = key.size();
  // A first guess that usually fits, e.g. 10 units give 36 bytes; when ucol_getSortKey reports a
  // larger need, the buffer grows to exactly that and the key is made again.
  std::size_t capacity = std::max<std::size_t>(32, 2 * static_cast<std::size_t>(units) + 16);
  for (;;) {
    key.resize(start + capacity);
    const int32_t needed = ucol_getSortKey(handle_->collator, utf16_.data(), units,
                                           reinterpret_cast<uint8_t*>(key.data() + start),
                                           static_cast<int32_t>(capacity));
    if (static_cast<std::size_t>(needed) <= capacity) {
      key.resize(start + static_cast<std::size_t>(needed));  // includes the key's final 0
      break;
    }
    capacity = static_cast<std::size_t>(needed);
  }
  // A collation key holds no 0 byte but its last, so keys that differ
  // differ before the marks; the marks decide between equal ones.
  key += marks_;
}

}  // namespace xv::sources
