// The records of a key index file back as packed records, in record order.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "format/key_index_view.h"

namespace xv::xv2tool {

// Called once per record with its title and text; returns false to stop
// (a failed write).
using RecordSink = std::function<bool(std::string_view title, std::string_view text)>;

// Hands every record, 0 to record count - 1, to `sink` through the offset
// table, until the sink returns false. Returns the problem that stopped it:
// an offset table entry or index record that is not in the file, or a
// record that holds another record number. A stop by the sink is no problem
// of the file (the sink keeps why it stopped).
std::optional<format::Problem> unpack(const format::KeyIndexView& view, const RecordSink& sink);

}  // namespace xv::xv2tool
