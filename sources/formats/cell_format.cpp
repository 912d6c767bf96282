/*
 * Turns a cell's number and its number-format code into display text. format_number splits the
 * code into ';'-separated sections, picks the one for the value's sign and strips colour and
 * condition brackets. Date codes then go to render_date, which cuts them into Tokens with
 * date_tokens; other codes go to render_number, and general_number is the fallback when neither
 * applies. literal_at is shared by every parser, so quoted text, escapes, fills and currency
 * brackets are read the same way everywhere. Dates are serial days counted from origin_days, with
 * 0 taking the 1900 rules. builtin_number_format maps format ids to codes, and format_date_time
 * prints fixed calendar fields.
 */
#include "sources/formats/cell_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace xv::sources {

namespace {

// ASCII-only lowercasing with no locale lookup, so codes compare the same everywhere.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_nocase(std::string_view s, std::size_t at, std::string_view word) {
  // Requires at <= s.size(). The length check comes first so the loop never reads past the end:
  // "am" at the last position fails instead of overrunning.
  if (s.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(s[at + i]) != lower(word[i])) return false;
  }
  return true;
}

// A format code cut into literal text and the letters that mean something.
struct Token {
  // literal holds text; the date kinds keep their run length in count; elapsed is a bracketed
  // running total such as [h], [mm] or [ss].
  enum Kind { literal, year, month, minute, day, hour, second, fraction, am_pm, a_p, elapsed };
  Kind kind;
  int count = 0;     // letters in the run (yyyy: 4), or fraction digits
  std::string text;  // literal text; for elapsed, the unit letter
};

// The sections of a code (positive;negative;zero;text), split at ';'
// outside quotes, escapes and brackets.
std::vector<std::string_view> sections(std::string_view code) {
  // At least one section is always returned: an empty code gives one empty section, and "0;" gives
  // "0" and an empty second section.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool quoted = false;
  int bracket = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (quoted) {
      quoted = c != '"';
    } else if (c == '"') {
      quoted = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      // Skipping the escaped, padding or fill character keeps a ';' that follows it from splitting
      // the code.
      ++i;
    } else if (c == '[') {
      ++bracket;
    } else if (c == ']') {
      bracket = bracket > 0 ? bracket - 1 : 0;
    } else if (c == ';' && bracket == 0) {
      out.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(code.substr(start));
  return out;
}

// Appends the literal at code[i] (a quoted string, an escape, a fill, a
// space of a character's width, a bracket) to `text`; returns the position
// after it, or i when code[i] starts none.
std::size_t literal_at(std::string_view code, std::size_t i, std::string& text) {
  const char c = code[i];
  if (c == '"') {
    const std::size_t end = code.find('"', i + 1);
    const std::size_t stop = end == std::string_view::npos ? code.size() : end;
    text.append(code.substr(i + 1, stop - i - 1));
    return stop == code.size() ? stop : stop + 1;
  }
  if (c == '\\') {
    if (i + 1 < code.size()) text.push_back(code[i + 1]);
    return std::min(code.size(), i + 2);
  }
  if (c == '_') {
    text.push_back(' ');
    // '_' stands for a space the width of the next character, which it consumes. '*' consumes its
    // fill character and adds nothing.
    return std::min(code.size(), i + 2);
  }
  if (c == '*') return std::min(code.size(), i + 2);
  if (c == '[') {
    const std::size_t end = code.find(']', i);
    const std::size_t stop = end == std::string_view::npos ? code.size() : end;
    const std::string_view inside = code.substr(i + 1, stop - i - 1);
    // Only the text between '$' and the first '-' is kept. Other brackets, such as colours, add
    // nothing but are still skipped up to ']'.
    if (!inside.empty() && inside[0] == '$') {  // [$€-407]: a currency symbol and a locale
      text.append(inside.substr(1, inside.find('-') == std::string_view::npos
                                       ? std::string_view::npos
                                       : inside.find('-') - 1));
    }
    return stop == code.size() ? stop : stop + 1;
  }
  return i;
}

bool is_elapsed(std::string_view code, std::size_t i) {
  // Needs room for "[x]". The unit letter, repeated any number of times, must be closed by ']', so
  // "[hh]" counts but "[h" and "[Red]" do not.
  if (code[i] != '[' || i + 2 >= code.size()) return false;
  const char unit = lower(code[i + 1]);
  if (unit != 'h' && unit != 'm' && unit != 's') return false;
  std::size_t j = i + 1;
  while (j < code.size() && lower(code[j]) == unit) ++j;
  return j < code.size() && code[j] == ']';
}

std::vector<Token> date_tokens(std::string_view code) {
  std::vector<Token> tokens;
  const auto add_literal = [&](const std::string& text) {
    if (text.empty()) return;
    if (!tokens.empty() && tokens.back().kind == Token::literal) {
      tokens.back().text += text;
    } else {
      tokens.push_back({Token::literal, 0, text});
    }
  };
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = lower(code[i]);
    // Checked before letter runs, so the h in "[h]" is not read as a plain hour.
    if (is_elapsed(code, i)) {
      std::size_t j = i + 1;
      while (code[j] != ']') ++j;
      tokens.push_back(
          {Token::elapsed, static_cast<int>(j - i - 1), std::string(1, lower(code[i + 1]))});
      i = j + 1;
      continue;
    }
    // Tested before the letter runs; otherwise the m in "am/pm" would become a month token.
    if (starts_with_nocase(code, i, "am/pm")) {
      tokens.push_back({Token::am_pm, 0, std::string(code.substr(i, 5))});
      i += 5;
      continue;
    }
    if (starts_with_nocase(code, i, "a/p")) {
      tokens.push_back({Token::a_p, 0, std::string(code.substr(i, 3))});
      i += 3;
      continue;
    }
    if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's') {
      std::size_t j = i;
      while (j < code.size() && lower(code[j]) == c) ++j;
      const auto count = static_cast<int>(j - i);
      const Token::Kind kind = c == 'y'   ? Token::year
                               : c == 'm' ? Token::month
                               : c == 'd' ? Token::day
                               : c == 'h' ? Token::hour
                                          : Token::second;
      tokens.push_back({kind, count, {}});
      i = j;
      continue;
    }
    // A '.' followed by zeros becomes a seconds fraction only right after seconds; in "h.00" the
    // dot and zeros stay literal.
    if (c == '.' && i + 1 < code.size() && code[i + 1] == '0' && !tokens.empty() &&
        (tokens.back().kind == Token::second ||
         (tokens.back().kind == Token::elapsed && tokens.back().text == "s"))) {
      std::size_t j = i + 1;
      while (j < code.size() && code[j] == '0') ++j;
      tokens.push_back({Token::fraction, static_cast<int>(j - i - 1), {}});
      i = j;
      continue;
    }
    std::string text;
    const std::size_t next = literal_at(code, i, text);
    if (next != i) {
      add_literal(text);
      i = next;
    } else {
      // Any other character, digits included, is literal text; neighbouring literals merge into
      // one token.
      add_literal(std::string(1, code[i]));
      ++i;
    }
  }
  // m is minutes right after an hour or right before seconds.
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    // Only one- and two-letter m runs can be minutes; mmm and longer always name a month. In
    // "h:mm" the nearest non-literal before mm is the hour, and in "mm:ss" the next one after is
    // seconds, so both become minutes. In "yyyy-mm-dd" neither holds, and mm stays a month.
    if (tokens[t].kind != Token::month || tokens[t].count > 2) continue;
    for (std::size_t p = t; p-- > 0;) {
      if (tokens[p].kind == Token::literal) continue;
      if (tokens[p].kind == Token::hour ||
          (tokens[p].kind == Token::elapsed && tokens[p].text == "h")) {
        tokens[t].kind = Token::minute;
      }
      break;
    }
    for (std::size_t n = t + 1; n < tokens.size(); ++n) {
      if (tokens[n].kind == Token::literal) continue;
      if (tokens[n].kind == Token::second ||
          (tokens[n].kind == Token::elapsed && tokens[n].text == "s")) {
        tokens[t].kind = Token::minute;
      }
      break;
    }
  }
  return tokens;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
  // Shifts the count so each year starts in March, putting the leap day at its end. era counts
  // whole 146097-day cycles, and the negative branch rounds toward minus infinity.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  // mp counts months from March, so mp 10 and 11 are January and February of the next year; hence
  // the year + 1 when month <= 2.
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// Zero-pads to at least two digits: 7 gives "07", and 123 stays "123".
std::string two(long long n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02lld", n);
  return buffer;
}

std::string render_date(double value, std::string_view code, int origin_days) {
  const std::vector<Token> tokens = date_tokens(code);
  // If several fraction tokens appear, the last one's digit count sets the rounding scale.
  int fraction_digits = 0;
  bool twelve_hour = false;
  for (const Token& t : tokens) {
    if (t.kind == Token::fraction) fraction_digits = t.count;
    if (t.kind == Token::am_pm || t.kind == Token::a_p) twelve_hour = true;
  }
  // Round to what is shown: whole seconds, or the fraction's digits.
  const double scale = std::pow(10.0, fraction_digits);
  // Rounding happens once, on the whole value in ticks, so a carry moves through seconds, minutes
  // and days. 0.99999999 with no fraction digits becomes the next day at 00:00:00.
  const double ticks = std::round(value * 86400.0 * scale);
  const auto total_ticks = static_cast<long long>(ticks);
  const long long ticks_per_day = 86400LL * static_cast<long long>(scale);
  long long days = total_ticks / ticks_per_day;
  long long in_day = total_ticks % ticks_per_day;
  // The remainder of a negative total is negative, so it is moved into 0..ticks_per_day-1 and a
  // day is borrowed.
  if (in_day < 0) {
    in_day += ticks_per_day;
    --days;
  }
  const long long seconds_in_day = in_day / static_cast<long long>(scale);
  const long long fraction = in_day % static_cast<long long>(scale);
  const int hour = static_cast<int>(seconds_in_day / 3600);
  const int minute = static_cast<int>(seconds_in_day / 60 % 60);
  const int second = static_cast<int>(seconds_in_day % 60);

  int year = 1900, month = 1, day = 0;
  // Serials 1 to 59 are shifted by one day, because serials from 61 on also count day 60, which
  // has no civil date. Serial 0 keeps the defaults and shows as day 0 of January 1900.
  if (origin_days == 0 && days < 61) {
    // The 1900 date system: serial 1 is 1900-01-01, and 60 the
    // 1900-02-29 that never was (kept for compatibility).
    if (days == 60) {
      month = 2;
      day = 29;
    } else if (days > 0) {
      civil_from_days(days + 1 - 25569, year, month, day);
    }
  } else {
    // Subtracting 25569 gives the days since 1970-01-01 that civil_from_days takes, the same
    // offset the weekday line uses.
    civil_from_days(days + origin_days - 25569, year, month, day);
  }
  // The +7 keeps a negative remainder, for dates before 1970, from giving a negative index.
  const std::int64_t weekday = ((days + origin_days - 25569) % 7 + 7 + 4) % 7;  // 1970-01-01: Thu

  std::string out;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Token::literal:
        out += t.text;
        break;
      case Token::year:
        // One or two y show the last two digits of the year; three or more show the full year.
        out += t.count <= 2 ? two(year % 100) : std::to_string(year);
        break;
      case Token::month:
        if (t.count == 1) out += std::to_string(month);
        if (t.count == 2) out += two(month);
        if (t.count == 3) out += std::string(kMonths[month - 1]).substr(0, 3);
        if (t.count == 4) out += kMonths[month - 1];
        // Five or more m show only the month's first letter, such as J for January.
        if (t.count >= 5) out += kMonths[month - 1][0];
        break;
      case Token::minute:
        out += t.count == 1 ? std::to_string(minute) : two(minute);
        break;
      case Token::day:
        if (t.count == 1) out += std::to_string(day);
        if (t.count == 2) out += two(day);
        if (t.count == 3) out += std::string(kDays[weekday]).substr(0, 3);
        if (t.count >= 4) out += kDays[weekday];
        break;
      case Token::hour: {
        int h = hour;
        // With AM/PM or A/P anywhere in the code, hours run 1..12: 0 shows as 12 and 13 as 1.
        if (twelve_hour) h = hour % 12 == 0 ? 12 : hour % 12;
        out += t.count == 1 ? std::to_string(h) : two(h);
        break;
      }
      case Token::second:
        out += t.count == 1 ? std::to_string(second) : two(second);
        break;
      case Token::fraction: {
        char buffer[32];
        // The fraction is zero-padded to its own width: with ".00" and half a second left,
        // fraction is 50 and shows ".50".
        std::snprintf(buffer, sizeof buffer, ".%0*lld", t.count, fraction);
        out += buffer;
        break;
      }
      case Token::am_pm:
        out += hour < 12 ? "AM" : "PM";
        break;
      case Token::a_p:
        out += hour < 12 ? "A" : "P";
        break;
      case Token::elapsed: {
        // Elapsed units count from serial 0, days included: 1.5 with [h] gives 36. The bracket's
        // letter count sets the zero padding.
        const long long total_seconds = days * 86400 + seconds_in_day;
        const long long n = t.text == "h"   ? total_seconds / 3600
                            : t.text == "m" ? total_seconds / 60
                                            : total_seconds;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%0*lld", t.count, n);
        out += buffer;
        break;
      }
    }
  }
  return out;
}

std::string group_thousands(const std::string& digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose distance from the end is a multiple of three: "1234567"
    // becomes "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

bool is_placeholder(char c) { return c == '0' || c == '#' || c == '?'; }

// Fixed, percent and scientific codes; false when `code` is none of them.
bool render_number(double value, std::string_view code, bool sign, std::string& out) {
  std::string prefix, suffix, pattern;
  bool percent = false, seen_placeholder = false;
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    std::string text;
    const std::size_t next = literal_at(code, i, text);
    // Literal text goes to the prefix until the first placeholder is seen, and to the suffix after
    // it.
    if (next != i) {
      (seen_placeholder ? suffix : prefix) += text;
      i = next;
      continue;
    }
    const bool exponent =
        (c == 'E' || c == 'e') && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-');
    // '.' and ',' join the pattern only after a placeholder, except a '.' right before one. So
    // ".00" works, while a leading ',' stays literal.
    if (is_placeholder(c) || ((c == '.' || c == ',') && seen_placeholder) || exponent ||
        (c == '.' && i + 1 < code.size() && is_placeholder(code[i + 1]))) {
      // Returning false here makes format_number fall back to general_number.
      if (!suffix.empty()) return false;  // placeholders on both sides of text
      seen_placeholder = true;
      pattern.push_back(exponent ? 'E' : c);
      i += exponent ? 2 : 1;
      continue;
    }
    // The '%' also falls through to the prefix or suffix, so it is shown as well as scaling the
    // value by 100.
    if (c == '%') percent = true;
    if (c == '/') return false;  // fractions
    (seen_placeholder ? suffix : prefix).push_back(c);
    ++i;
  }
  if (!seen_placeholder) {  // text alone, shown in place of the number
    // A section with no placeholders, such as a zero section reading "none", shows its text in
    // place of the number.
    out = prefix;
    return true;
  }
  // Works on the magnitude; a minus sign is added later, and only when the caller asks for one.
  double v = std::fabs(value) * (percent ? 100.0 : 1.0);
  const std::size_t e = pattern.find('E');
  const std::string mantissa = pattern.substr(0, e);
  const std::size_t dot = mantissa.find('.');
  const std::string whole = mantissa.substr(0, dot);
  const std::string decimals = dot == std::string::npos ? "" : mantissa.substr(dot + 1);
  int min_whole = 0, max_decimals = 0, min_decimals = 0;
  for (const char c : whole) min_whole += c == '0';
  for (const char c : decimals) {
    max_decimals += is_placeholder(c);
    min_decimals += c == '0';
  }
  // Grouping applies only when a placeholder follows the comma in the whole part: "#,##0" groups,
  // but "0," does not.
  const bool thousands =
      whole.find(',') != std::string::npos && whole.find_last_of("0#?") > whole.find(',');
  int exponent = 0;
  if (e != std::string::npos && v != 0.0) {
    exponent = static_cast<int>(std::floor(std::log10(v)));
    v /= std::pow(10.0, exponent);
    // Rounding can push the mantissa to 10. For 9.999 with two decimals, it would print "10.00",
    // so it is divided again and the exponent raised, giving "1.00E+01".
    if (std::round(v * std::pow(10.0, max_decimals)) >= 10.0 * std::pow(10.0, max_decimals)) {
      v /= 10;
      ++exponent;
    }
  }
  char buffer[400];
  // For example, 1234.5 with "#,##0.00" has whole part "#,##0", min_whole 1, two decimals and
  // grouping, so "1234.50" is split, grouped and shown as "1,234.50".
  std::snprintf(buffer, sizeof buffer, "%.*f", max_decimals, v);
  std::string digits = buffer;
  std::string fraction;
  if (const std::size_t point = digits.find('.'); point != std::string::npos) {
    fraction = digits.substr(point + 1);
    digits.resize(point);
  }
  // Trailing zeros are trimmed down to the count of '0' decimals: "0.0#" shows 1.5 as "1.5" and
  // 1.25 as "1.25".
  while (static_cast<int>(fraction.size()) > min_decimals && fraction.back() == '0') {
    fraction.pop_back();
  }
  // With no '0' before the point, a zero whole part disappears: 0.5 with "#.00" gives ".50".
  if (digits == "0" && min_whole == 0) digits.clear();
  while (static_cast<int>(digits.size()) < min_whole) digits.insert(digits.begin(), '0');
  if (thousands) digits = group_thousands(digits);
  // Reads the rounded text back, so -0.001 with "0.00" shows no minus sign. This must run before
  // buffer is reused for the exponent.
  const bool negative = sign && value < 0 && (std::stod(buffer) != 0.0);
  out = (negative ? "-" : "") + prefix + digits;
  if (dot != std::string::npos) out += "." + fraction;
  if (e != std::string::npos) {
    const std::string exponent_pattern = pattern.substr(e + 1);
    const bool plus =
        code.find("E+") != std::string_view::npos || code.find("e+") != std::string_view::npos;
    out += 'E';
    out += exponent < 0 ? "-" : (plus ? "+" : "");
    // The exponent is zero-padded to as many placeholders as follow E+ or E-. A negative exponent
    // always shows its minus.
    std::snprintf(buffer, sizeof buffer, "%0*d", static_cast<int>(exponent_pattern.size()),
                  std::abs(exponent));
    out += buffer;
  }
  out += suffix;
  return true;
}

// A section without its colour and condition brackets (locale and
// currency brackets stay: they are read as literals).
std::string without_colours(std::string_view code) {
  std::string out;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '"') {
      const std::size_t end = code.find('"', i + 1);
      const std::size_t stop = end == std::string_view::npos ? code.size() - 1 : end;
      out.append(code.substr(i, stop - i + 1));
      i = stop;
    } else if (code[i] == '\\' && i + 1 < code.size()) {
      out.append(code.substr(i, 2));
      ++i;
    } else if (code[i] == '[' && !is_elapsed(code, i) && i + 1 < code.size() &&
               code[i + 1] != '$') {
      // Brackets that are neither elapsed units nor '$' brackets, such as [Red] or [<100], are
      // dropped whole, up to ']' or the end of the code.
      const std::size_t end = code.find(']', i);
      i = end == std::string_view::npos ? code.size() : end;
    } else {
      out.push_back(code[i]);
    }
  }
  return out;
}

}  // namespace

std::string general_number(double value) {
  if (std::isnan(value)) return "#NUM!";
  if (std::isinf(value)) return value > 0 ? "#NUM!" : "-#NUM!";
  char buffer[64];
  // Whole values below 1e15 print with no decimal part, and -0.0 becomes 0 so it does not show as
  // "-0". Other values get 15 significant digits, so 1e20 gives "1E+20".
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value == 0.0 ? 0.0 : value);
    return buffer;
  }
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::string out = buffer;
  if (const std::size_t e = out.find('e'); e != std::string::npos) out[e] = 'E';
  return out;
}

bool is_date_format(std::string_view code) {
  // Only the first section decides, with colours removed. Letters inside quotes or escapes do not
  // count.
  const std::string plain = without_colours(sections(code)[0]);
  std::string text;
  for (std::size_t i = 0; i < plain.size();) {
    if (is_elapsed(plain, i)) return true;
    const std::size_t next = literal_at(plain, i, text);
    if (next != i) {
      i = next;
      continue;
    }
    const char c = lower(plain[i]);
    if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's') {
      // Skipped as one word so its letters are not taken for date letters.
      if (starts_with_nocase(plain, i, "general")) {
        i += 7;
        continue;
      }
      return true;
    }
    ++i;
  }
  return false;
}

// Ids with no case here return an empty view, which format_number prints as General.
std::string_view builtin_number_format(std::size_t id) {
  switch (id) {
    case 0:
      return "General";
    case 1:
      return "0";
    case 2:
      return "0.00";
    case 3:
      return "#,##0";
    case 4:
      return "#,##0.00";
    case 9:
      return "0%";
    case 10:
      return "0.00%";
    case 11:
      return "0.00E+00";
    case 12:
      return "# ?/?";
    case 13:
      return "# ?\?/??";
    case 14:
      return "yyyy-mm-dd";
    case 15:
      return "d-mmm-yy";
    case 16:
      return "d-mmm";
    case 17:
      return "mmm-yy";
    case 18:
      return "h:mm AM/PM";
    case 19:
      return "h:mm:ss AM/PM";
    case 20:
      return "h:mm";
    case 21:
      return "h:mm:ss";
    case 22:
      return "yyyy-mm-dd h:mm";
    case 37:
      return "#,##0 ;(#,##0)";
    case 38:
      return "#,##0 ;[Red](#,##0)";
    case 39:
      return "#,##0.00;(#,##0.00)";
    case 40:
      return "#,##0.00;[Red](#,##0.00)";
    case 45:
      return "mm:ss";
    case 46:
      return "[h]:mm:ss";
    case 47:
      return "mmss.0";
    case 48:
      return "##0.0E+0";
    case 49:
      return "@";
    default:
      return {};
  }
}

std::string format_number(double value, std::string_view code, int origin_days) {
  if (std::isnan(value) || std::isinf(value)) return general_number(value);
  const std::vector<std::string_view> parts = sections(code);
  std::string_view section = parts[0];
  bool sign = true;  // a minus sign of its own, unless a negative section says how
  // A negative section is used only if present and non-empty. Its own text then stands for the
  // sign, so sign is cleared: "#,##0 ;(#,##0)" shows -5 as "(5)".
  if (value < 0 && parts.size() >= 2 && !parts[1].empty()) {
    section = parts[1];
    sign = false;
  } else if (value == 0 && parts.size() >= 3 && !parts[2].empty()) {
    section = parts[2];
  }
  const std::string plain = without_colours(section);
  // General and "@" sections print the value plainly, dropping the minus when a negative section
  // was chosen.
  if (plain.empty() || starts_with_nocase(plain, 0, "general") || plain == "@") {
    return general_number(sign ? value : std::fabs(value));
  }
  if (is_date_format(plain)) {
    // Date codes only cover serials 0 to 2958465; values outside that range print as a plain
    // number.
    if (value < 0 || value > 2958465.0) return general_number(value);  // beyond 9999-12-31
    return render_date(value, plain, origin_days);
  }
  std::string out;
  // render_number refuses codes with '/' or with text between placeholders, and these print as
  // General too.
  if (render_number(value, plain, sign, out)) return out;
  return general_number(value);
}

std::string format_date_time(int year, int month, int day, int hour, int minute, double second) {
  char buffer[64];
  const auto whole_second = static_cast<int>(std::lround(second));
  // The time part is left out when it rounds to 00:00:00; seconds are rounded to a whole number
  // first.
  if (hour == 0 && minute == 0 && whole_second == 0) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, whole_second);
  }
  return buffer;
}

}  // namespace xv::sources
