/*
 * Lists, record by record, what a phone will get wrong: entries the index left unreachable, titles
 * that folding cuts short or leaves with no keys, and titles whose bytes look like UTF-8.
 * phone_faults walks the records once, merging in the unreachable entries as it goes, and
 * phone_faults_report renders the result as a tab-separated report.
 */
#include "xv2view/core/phone_faults.h"

#include <algorithm>

#include "common/cp1250.h"
#include "format/folding.h"
#include "xv2view/core/unreachable_report.h"

namespace xv::xv2view {
namespace {

std::string utf8_of(std::string_view cp1250) {
  std::string out;
  cp1250_to_utf8(cp1250, out);
  return out;
}

// The faults a title has by itself, whatever the rest of the dictionary.
void title_faults(std::uint32_t record, std::string_view title, bool unreachable,
                  std::vector<PhoneFault>& out) {
  const std::string folded = format::folded(title);
  // A folded title shorter than the original marks where typing ends: for a title folded to two
  // bytes, the third byte is named at position 3. Unreachable entries skip this because they
  // already carry their own fault.
  if (!unreachable && folded.size() < title.size()) {
    const std::string at = utf8_of(title.substr(folded.size(), 1));
    if (folded.empty()) {
      out.push_back({record, PhoneFault::Kind::no_keys,
                     "no keys: its first character \"" + at +
                         "\" is on no key, so no key sequence reaches it"});
    } else if (const auto digits = format::key_digits(folded)) {
      out.push_back({record, PhoneFault::Kind::cut_short,
                     "typed as " + format::keys_from_digits(*digits) +
                         " only: folding ends the title at \"" + at + "\" (position " +
                         std::to_string(folded.size() + 1) + ")"});
    }
  }
  if (looks_like_utf8(title)) {
    std::string meant(title);
    out.push_back({record, PhoneFault::Kind::utf8_as_cp1250,
                   "looks like UTF-8 stored as Windows-1250: meant \"" + meant + "\"?"});
  }
}

}  // namespace

bool looks_like_utf8(std::string_view title) {
  // True only when the title has at least one byte of 0x80 or above and every such sequence
  // decodes as UTF-8; a plain ASCII title gives false.
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < title.size();) {
    if (static_cast<unsigned char>(title[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    const std::size_t length = decode_utf8(title, i, c);
    if (length == 0) return false;
    beyond_ascii = true;
    i += length;
  }
  return beyond_ascii;
}

std::vector<PhoneFault> phone_faults(const format::KeyIndexView& view,
                                     std::span<const format::UnreachableEntry> unreachable,
                                     const std::atomic<bool>* stop) {
  std::vector<PhoneFault> faults;
  auto next_unreachable = unreachable.begin();
  const std::uint32_t records = view.has_header() ? view.record_count() : 0;
  for (std::uint32_t r = 0; r < records; ++r) {
    // The stop flag is read only on records 0, 65536, 131072 and so on, which keeps the atomic
    // load out of most iterations.
    if (stop != nullptr && (r & 0xFFFF) == 0 && stop->load(std::memory_order_relaxed)) break;
    bool is_unreachable = false;
    // Unreachable entries must come sorted by record: those behind r are passed over, and each one
    // naming r adds its own fault.
    while (next_unreachable != unreachable.end() && next_unreachable->record <= r) {
      if (next_unreachable->record == r) {
        faults.push_back(
            {r,
             next_unreachable->reason == format::UnreachableEntry::Reason::no_key_digits
                 ? PhoneFault::Kind::no_key_digits
                 : PhoneFault::Kind::dropped_duplicate,
             unreachable_reason(view, *next_unreachable)});
        is_unreachable = true;
      }
      ++next_unreachable;
    }
    const auto record = view.record(r);
    if (record) title_faults(r, record->title, is_unreachable, faults);
  }
  return faults;
}

std::string phone_faults_report(const format::KeyIndexView& view, const std::string& file_name,
                                std::span<const PhoneFault> faults) {
  std::string out = "# What the phone will get wrong in " + file_name + ": " +
                    std::to_string(faults.size()) + " entries\n# record\ttitle\treason\n";
  for (const PhoneFault& f : faults) {
    out += std::to_string(f.record) + '\t' + title_utf8(view, f.record) + '\t' + f.reason + '\n';
  }
  return out;
}

}  // namespace xv::xv2view
