/*
 * Writes the console text of a built trie: for each record, the collision levels it opened, then
 * its progress line with the node count so far.
 */
#include "keyindex/console_text.h"

#include <string>
#include <vector>

#include "common/cp1250.h"
#include "keyindex/progress_line.h"

namespace xv::keyindex {

void announce_collision_level(std::FILE* console, std::string_view word, bool utf8) {
  std::string converted;
  if (utf8) {
    cp1250_to_utf8(word, converted);
    word = converted;
  }
  std::fputs("Add next collision level ", console);
  std::fwrite(word.data(), 1, word.size(), console);
  std::fputc('\n', console);
}

void print_console_text(std::FILE* console, bool utf8, const SortedTrie& trie) {
  ProgressLine progress(console);
  const std::vector<SortedTrie::NewLevel>& levels = trie.new_levels();
  auto level = levels.begin();
  for (std::uint32_t r = 0; r < trie.record_count(); ++r) {
    // Relies on new_levels() being in record order: the iterator advances only while its record
    // equals r, so every level of one record is announced before that record's progress line.
    for (; level != levels.end() && level->record == r; ++level) {
      announce_collision_level(console, trie.word(level->word), utf8);
    }
    progress.print(r, trie.nodes_after(r));
  }
}

}  // namespace xv::keyindex
