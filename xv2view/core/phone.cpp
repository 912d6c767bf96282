/*
 * Keeps the phone's typed keys, prefix mode and highlighted candidate, and redoes the lookup after
 * every change of keys, view or mode, so the candidates match them. key_for_character maps a code
 * point to the key that types it.
 */
#include "xv2view/core/phone.h"

#include "common/cp1250.h"
#include "format/folding.h"

namespace xv::xv2view {

std::optional<char> key_for_character(char32_t character) {
  const int byte = cp1250_from_code_point(character);
  if (byte < 0) return std::nullopt;
  // Digits 2 to 9 are their own keys. Other characters go through their Windows-1250 byte, the
  // fold table and the key group, and a zero from either table means no key.
  if (byte >= '2' && byte <= '9') return static_cast<char>(byte);
  const std::uint8_t folded = format::FOLD_TABLE[static_cast<unsigned char>(byte)];
  const std::uint8_t digit = format::KEY_DIGIT[folded];
  if (folded == 0 || digit == 0) return std::nullopt;
  return static_cast<char>('1' + digit);
}

void Phone::set_view(const format::KeyIndexView* view) {
  view_ = view;
  look_up();
}

bool Phone::press(char key) {
  if (key < '2' || key > '9') return false;
  keys_ += key;
  look_up();
  return true;
}

void Phone::backspace() {
  if (keys_.empty()) return;
  keys_.pop_back();
  look_up();
}

void Phone::clear() {
  keys_.clear();
  look_up();
}

bool Phone::set_keys(const std::string& keys) {
  if (!format::digits_from_keys(keys)) return false;
  keys_ = keys;
  look_up();
  return true;
}

void Phone::set_prefix(bool prefix) {
  prefix_ = prefix;
  look_up();
}

void Phone::select(std::size_t index) {
  if (index < candidates_.entries.size()) selected_ = index;
}

void Phone::next() {
  if (!candidates_.entries.empty()) selected_ = (selected_ + 1) % candidates_.entries.size();
}

// Adding n before the modulo avoids going below zero: with three candidates, previous() from 0
// gives 2.
void Phone::previous() {
  const std::size_t n = candidates_.entries.size();
  if (n > 0) selected_ = (selected_ + n - 1) % n;
}

std::optional<format::IndexRecord> Phone::current() const {
  if (selected_ >= candidates_.entries.size()) return std::nullopt;
  return candidates_.entries[selected_];
}

Status Phone::file_unchanged() const {
  if (view_ == nullptr || !view_->changed_while_open()) return {};
  return Status::io(view_->changed_message());
}

// Each change lands here, so the highlight returns to the first candidate. Without a view or
// header the list stays empty. Prefix mode stops at kPrefixLimit entries but still counts the
// total.
void Phone::look_up() {
  selected_ = 0;
  candidates_ = {};
  if (view_ == nullptr || !view_->has_header()) return;
  const std::string digits = format::digits_from_keys(keys_).value_or(std::string());
  candidates_ = prefix_ ? format::find_prefix(*view_, digits, kPrefixLimit, /*count_all=*/true)
                        : format::find_exact(*view_, digits);
}

}  // namespace xv::xv2view
