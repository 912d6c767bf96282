// What the phone will get wrong in a dictionary, entry by entry, with the
// reason in words (UTF-8): the entries it cannot reach (a title with a
// character on no key, a dropped duplicate), the titles folding cuts short
// ("B2B" is typed as 2), the titles with no keys at all ("Évora", "3D"),
// and the titles that look like UTF-8 stored as Windows-1250 ("wieczĂłr").
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/key_index_stats.h"
#include "format/key_index_view.h"

namespace xv::xv2view {

struct PhoneFault {
  enum class Kind { no_key_digits, dropped_duplicate, no_keys, cut_short, utf8_as_cp1250 };
  std::uint32_t record = 0;
  Kind kind = Kind::no_key_digits;
  std::string reason;  // UTF-8
};

// Whether the Windows-1250 bytes of `title` read as UTF-8 with at least one
// character beyond ASCII: text that was UTF-8 and was stored byte for byte
// ("wieczór" stored as "wieczĂłr"). A Windows-1250 word practically never
// does.
bool looks_like_utf8(std::string_view title);

// The faults of every record, in record order (a record may have two:
// "wieczĂłr" is cut short too). `unreachable` is the list gather_statistics
// gives. Stops early, with what it found so far, when `stop` turns true.
std::vector<PhoneFault> phone_faults(const format::KeyIndexView& view,
                                     std::span<const format::UnreachableEntry> unreachable,
                                     const std::atomic<bool>* stop = nullptr);

// One line per fault: record number, title and reason, separated by tabs,
// under a line naming the file.
std::string phone_faults_report(const format::KeyIndexView& view, const std::string& file_name,
                                std::span<const PhoneFault> faults);

}  // namespace xv::xv2view
