/*
 * Walks the records in order through the offset table, checking for each that its table entry and
 * its record lie inside the file and that the record carries the number r, then hands title and
 * text to the sink. The first failed check returns a Problem placed at the faulty bytes.
 */
#include "xv2tool/unpack.h"

#include <string>

namespace xv::xv2tool {

std::optional<format::Problem> unpack(const format::KeyIndexView& view, const RecordSink& sink) {
  const std::uint32_t count = view.header().record_count;
  for (std::uint32_t r = 0; r < count; ++r) {
    const auto offset = view.record_offset(r);
    if (!offset) {
      return format::Problem{
          view.offset_entry_offset(r),
          "offset table entry " + std::to_string(r) + " lies beyond the end of the file"};
    }
    const auto record = view.record_at(*offset);
    if (!record) {
      return format::Problem{*offset, "index record " + std::to_string(r) + " at offset " +
                                          std::to_string(*offset) +
                                          " runs past the end of the file"};
    }
    if (record->record_number != r) {
      return format::Problem{*offset, "the index record at offset " + std::to_string(*offset) +
                                          " holds the record number " +
                                          std::to_string(record->record_number) + ", not " +
                                          std::to_string(r)};
    }
    // A false from the sink is the sink's own stop, not a fault of the file, so the walk ends with
    // no Problem.
    if (!sink(record->title, record->text)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace xv::xv2tool
