// The conversion of a packed dictionary that is a regular file, read twice
// through two mappings on two threads side by side:
//   - this thread folds the titles and builds the whole trie at once when
//     they are all read (sorted_trie.h);
//   - a staging thread writes the index records to the staging file
//     meanwhile, as convert_streams() does.
// Once the trie is built the place of the record area in the output is
// known: a copy thread copies the staging file there behind the staging
// thread while this thread writes the node and offset tables and prints the
// console text. So the record area is copied while the records are still
// being staged, where the record-by-record conversion (convert_streams) can
// copy it only once every record has been indexed.
//
// The output, the console text and the warnings are convert_streams()'s,
// byte for byte; a conversion that cancels through options.progress uses
// convert_streams() instead.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/platform/writable_file.h"
#include "keyindex/conversion.h"

namespace xv::keyindex {

struct MappedInput {
  int descriptor;      // a regular file, open for reading
  std::uint64_t size;  // its size when it was opened
  std::string name;    // for messages
};

// Writes the whole key index file, header last, by `output`'s descriptor,
// staging the records in `staging` (empty, unbuffered, for reading and
// writing). std::nullopt, with nothing written, when the input cannot be
// mapped or no thread can be had: the caller converts with convert_streams().
std::optional<ConversionResult> convert_mapped(std::string_view label, const MappedInput& input,
                                               platform::DescriptorFile& output, std::FILE* staging,
                                               const std::string& staging_name,
                                               const ConversionOptions& options);

}  // namespace xv::keyindex
