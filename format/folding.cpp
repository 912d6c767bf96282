#include "format/folding.h"

namespace xv::format {
namespace {

constexpr std::array<std::uint8_t, 256> make_fold_table() {
  std::array<std::uint8_t, 256> t{};
  t[0x20] = 0x20;  // space
  t[0x2D] = 0x2D;  // hyphen-minus
  t[0x2E] = 0x2E;  // full stop
  for (int b = 'a'; b <= 'z'; ++b) t[b] = static_cast<std::uint8_t>(b);
  for (int b = 'A'; b <= 'Z'; ++b) t[b] = static_cast<std::uint8_t>(b + 0x20);
  // Windows-1250 letters that folding keeps, and what they fold to.
  constexpr std::uint8_t high[][2] = {
      {0x8C, 0x9C},  // Ś -> ś
      {0x8F, 0x9F},  // Ź -> ź
      {0x9C, 0x9C},  // ś
      {0x9F, 0x9F},  // ź
      {0xA3, 0xB3},  // Ł -> ł
      {0xA5, 0xB9},  // Ą -> ą
      {0xAF, 0xBF},  // Ż -> ż
      {0xB3, 0xB3},  // ł
      {0xB9, 0xB9},  // ą
      {0xBF, 0xBF},  // ż
      {0xC4, 0xE4},  // Ä -> ä
      {0xC6, 0xE6},  // Ć -> ć
      {0xCA, 0xEA},  // Ę -> ę
      {0xD1, 0xF1},  // Ń -> ń
      {0xD3, 0xF3},  // Ó -> ó
      {0xD6, 0xF6},  // Ö -> ö
      {0xDC, 0xFC},  // Ü -> ü
      {0xDF, 0xDF},  // ß
      {0xE1, 0x61},  // á -> a
      {0xE4, 0xE4},  // ä
      {0xE6, 0xE6},  // ć
      {0xE9, 0x65},  // é -> e
      {0xEA, 0xEA},  // ę
      {0xED, 0x69},  // í -> i
      {0xF1, 0xF1},  // ń
      {0xF3, 0xF3},  // ó
      {0xF6, 0xF6},  // ö
      {0xFA, 0x75},  // ú -> u
      {0xFC, 0xFC},  // ü
  };
  for (const auto& [from, to] : high) t[from] = to;
  return t;
}

}  // namespace

const std::array<std::uint8_t, 256> FOLD_TABLE = make_fold_table();

const std::array<std::string_view, 8> KEY_GROUPS = {
    "abc\xB9\xE6\xE4\xE1",  // 1, key 2: a b c ą ć ä á
    "def\xEA\xE9",          // 2, key 3: d e f ę é
    "ghi\xED",              // 3, key 4: g h i í
    "jkl\xB3",              // 4, key 5: j k l ł
    "mno\xF1\xF3\xF6",      // 5, key 6: m n o ń ó ö
    "pqrs\x9C\xDF",         // 6, key 7: p q r s ś ß
    "tuv\xFC\xFA",          // 7, key 8: t u v ü ú
    "wxyz\x9F\xBF",         // 8, key 9: w x y z ź ż
};

namespace {

std::array<std::uint8_t, 256> make_key_digit_table() {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t group = 0; group < KEY_GROUPS.size(); ++group) {
    for (const char c : KEY_GROUPS[group]) {
      t[static_cast<unsigned char>(c)] = static_cast<std::uint8_t>(group + 1);
    }
  }
  return t;
}

}  // namespace

const std::array<std::uint8_t, 256> KEY_DIGIT = make_key_digit_table();

std::size_t fold_title(char* title, std::size_t length) {
  std::size_t folded_length = length;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t f = FOLD_TABLE[static_cast<unsigned char>(title[i])];
    if (f == 0 && folded_length == length) folded_length = i;
    title[i] = static_cast<char>(f);
  }
  return folded_length;
}

std::string folded(std::string_view title) {
  std::string s(title);
  s.resize(fold_title(s.data(), s.size()));
  return s;
}

std::optional<std::string> key_digits(std::string_view word) {
  std::string digits(word.size(), '\0');
  for (std::size_t i = 0; i < word.size(); ++i) {
    const std::uint8_t d = KEY_DIGIT[static_cast<unsigned char>(word[i])];
    if (d == 0) return std::nullopt;
    digits[i] = static_cast<char>(d);
  }
  return digits;
}

std::optional<std::string> title_digits(std::string_view title) {
  return key_digits(folded(title));
}

std::optional<std::size_t> first_keyless_byte(std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (KEY_DIGIT[static_cast<unsigned char>(word[i])] == 0) return i;
  }
  return std::nullopt;
}

bool searches_nothing(std::string_view word) {
  return word.empty() || FOLD_TABLE[static_cast<unsigned char>(word.front())] == 0;
}

std::string keys_from_digits(std::string_view digits) {
  std::string keys(digits);
  for (char& c : keys) c = static_cast<char>('1' + c);
  return keys;
}

std::optional<std::string> digits_from_keys(std::string_view keys) {
  std::string digits(keys);
  for (char& c : digits) {
    if (c < '2' || c > '9') return std::nullopt;
    c = static_cast<char>(c - '1');
  }
  return digits;
}

}  // namespace xv::format
