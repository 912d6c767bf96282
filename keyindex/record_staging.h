// One packed record staged as read, the same way by both conversions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.h"
#include "format/key_index.h"
#include "format/packed_record.h"
#include "keyindex/index_writer.h"
#include "keyindex/record_warnings.h"

namespace xv::keyindex {

// Stages `record` as record `number`: whole when no field needs a cut (the
// NUL check done in the copy), else each field cut at its first NUL byte and
// to its limit, with a line in `warning_lines` for each cut. `title` is the
// title as staged. Fails when the staging stream cannot be written or the
// records pass 4 GiB.
inline Status stage_as_read(IndexWriter& writer, const RecordWarnings& warnings,
                            std::string& warning_lines, const PackedRecord& record,
                            std::uint32_t number, std::string_view& title) {
  title = record.title;
  Status staged;
  if (record.title_length == title.size() && record.text_length == record.text.size() &&
      writer.stage_whole_record(title, record.text, number, staged)) {
    return staged;
  }
  std::string_view text = record.text;
  warnings.fit(warning_lines, title, record.title_length, format::kMaxTitleLength, "title", number);
  warnings.fit(warning_lines, text, record.text_length, format::kMaxTextLength, "text", number);
  return writer.stage_record(title, text, number);
}

}  // namespace xv::keyindex
