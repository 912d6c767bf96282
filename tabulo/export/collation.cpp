/*
 * Maps Access sort-order language ids to ICU locales and builds one ICU sort key per title, so
 * rows can be ordered by plain byte comparison. TitleOrder opens the collator once. add() converts
 * each value to UTF-16, strips the word sort marks, and appends the key followed by the marks to
 * one shared buffer, recording where it ends. order() then stable-sorts row numbers over those
 * keys with Nulls first.
 */
#include "tabulo/export/collation.h"

#include "tabulo/export/word_sort_marks.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace xv::tabulo {

namespace {
constexpr std::uint16_t kGeneral = 1033;
constexpr std::uint16_t kPolish = 1045;
}  // namespace

std::string collation_locale(std::uint16_t lang_id) {
  if (lang_id == kGeneral) return "";
  if (lang_id == kPolish) return "pl";
  char locale[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = uloc_getLocaleForLCID(lang_id, locale, sizeof locale, &status);
  // A failed or empty lookup falls back to the root collation.
  if (U_FAILURE(status) || n <= 0) return "";
  const std::string name(locale, static_cast<std::size_t>(n));
  // ICU's name for the root collation is returned as "", the same as General.
  return name == "root" ? "" : name;
}

struct TitleOrder::Collator {
  UCollator* handle = nullptr;
  ~Collator() {
    if (handle != nullptr) ucol_close(handle);
  }
};

TitleOrder::TitleOrder(const std::string& locale) : collator_(std::make_unique<Collator>()) {
  UErrorCode status = U_ZERO_ERROR;
  collator_->handle = ucol_open(locale.c_str(), &status);
  // A locale that cannot be opened falls back to the root collation before the constructor gives
  // up.
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    collator_->handle = ucol_open("", &status);
  }
  if (U_FAILURE(status) || collator_->handle == nullptr) {
    throw std::runtime_error(std::string("ICU cannot open a collator: ") + u_errorName(status));
  }
  // Access compares text without regard to case but with regard to accents.
  ucol_setStrength(collator_->handle, UCOL_SECONDARY);
}

TitleOrder::~TitleOrder() = default;

void TitleOrder::add(std::optional<std::string_view> utf8) {
  // null_ gets an entry on every call, Null or not, so it stays in step with key_end_.
  null_.push_back(!utf8.has_value());
  if (utf8) {
    // UTF-16 never needs more code units than UTF-8 has bytes.
    utf16_.resize(std::max<std::size_t>(utf8->size(), 1));
    int32_t units = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Invalid UTF-8 is replaced with U+FFFD instead of failing the row.
    u_strFromUTF8WithSub(utf16_.data(), static_cast<int32_t>(utf16_.size()), &units, utf8->data(),
                         static_cast<int32_t>(utf8->size()), 0xFFFD, nullptr, &status);
    marks_.clear();
    // From here on, units counts only what is left once the marks are taken out.
    units = static_cast<int32_t>(
        remove_word_sort_marks(utf16_.data(), static_cast<std::size_t>(units), marks_));
    const std::size_t start = keys_.size();
    // The first guess is 4 bytes per unit plus 16, never under 64. For 10 units that is 64, and
    // for 20 units it is 96.
    std::size_t capacity = std::max<std::size_t>(64, 4 * static_cast<std::size_t>(units) + 16);
    for (;;) {
      keys_.resize(start + capacity);
      const int32_t needed = ucol_getSortKey(collator_->handle, utf16_.data(), units,
                                             reinterpret_cast<uint8_t*>(keys_.data() + start),
                                             static_cast<int32_t>(capacity));
      // When the buffer is too small, ucol_getSortKey still returns the full length needed, so the
      // second pass, sized to that, fits.
      if (static_cast<std::size_t>(needed) <= capacity) {
        keys_.resize(start + static_cast<std::size_t>(needed));  // includes the key's final 0
        break;
      }
      capacity = static_cast<std::size_t>(needed);
    }
    // A collation key holds no 0 byte but its last, so keys that differ
    // differ before the marks; the marks decide between equal ones.
    keys_ += marks_;
  }
  // A Null row still records an end, equal to the previous one, so its key is empty.
  key_end_.push_back(keys_.size());
}

std::vector<std::uint32_t> TitleOrder::order() const {
  std::vector<std::uint32_t> rows(key_end_.size());
  for (std::uint32_t i = 0; i < rows.size(); ++i) rows[i] = i;
  const auto key = [this](std::uint32_t row) {
    // Row 0's key starts at 0; every other row's key starts where the previous row's ended.
    const std::size_t begin = row == 0 ? 0 : key_end_[row - 1];
    return std::string_view(keys_.data() + begin, key_end_[row] - begin);
  };
  std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
    // A Null sorts before any value. Two Nulls fall through to equal empty keys and keep their
    // order.
    if (null_[a] != null_[b]) return static_cast<bool>(null_[a]);
    // Sort keys compare as unsigned bytes.
    return key(a) < key(b);
  });
  return rows;
}

}  // namespace xv::tabulo
