// The phone's side of a dictionary: the keys typed so far, the candidates
// the phone offers for them (in its order) and the highlighted one. The
// candidates come from the format's lookup (find_exact, or find_prefix for
// the longer entries too), the same code as `xv2tool lookup`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "format/key_index_view.h"

namespace xv::xv2view {

// The phone key ('2'..'9') that types a character, by the format's folding
// and key groups: 'k' and 'K' give '5', 'ł' gives '5', 'ß' gives '7'; nullopt
// for a character of no key (digits other than 2..9 included).
std::optional<char> key_for_character(char32_t character);

class Phone {
 public:
  // Prefix lists stop here; a short prefix of a large dictionary reaches
  // millions of entries.
  static constexpr std::size_t kPrefixLimit = 1000;

  // With no view the phone has no entries.
  void set_view(const format::KeyIndexView* view);

  // Presses a key '2'..'9'; false (and nothing changes) for any other.
  bool press(char key);
  void backspace();
  void clear();
  // Replaces the typed keys (only '2'..'9'); false when `keys` holds another character.
  bool set_keys(const std::string& keys);
  const std::string& keys() const { return keys_; }

  // Longer entries that start with the typed keys too.
  void set_prefix(bool prefix);
  bool prefix() const { return prefix_; }

  const std::vector<format::IndexRecord>& candidates() const { return candidates_.entries; }
  // A prefix list that stopped at kPrefixLimit.
  bool more() const { return candidates_.more; }
  // How many entries the list has, those past kPrefixLimit too.
  std::uint64_t total() const { return candidates_.total; }
  // Damage the lookup met in the file.
  const std::vector<format::Problem>& damage() const { return candidates_.damage; }
  // Failed (kind io) when the file was cut short on the disk while it was
  // open: what the list shows may be zeros where the file had data (the
  // message says so).
  Status file_unchanged() const;

  // The highlighted candidate: the first after each change of the keys;
  // next() and previous() go round the list as the phone's "next" key does.
  std::size_t selected() const { return selected_; }
  void select(std::size_t index);
  void next();
  void previous();
  std::optional<format::IndexRecord> current() const;

 private:
  void look_up();

  const format::KeyIndexView* view_ = nullptr;
  std::string keys_;
  bool prefix_ = false;
  format::Candidates candidates_;
  std::size_t selected_ = 0;
};

}  // namespace xv::xv2view
