// Writing what the viewer has open: the key index file for the phone
// (.xv2) and the packed dictionary (.xv1), each through the atomic replace
// (atomic_file.h): the target is replaced only when its new content is
// whole, and a failure leaves the previous file as it was. Neither is ever
// written over the dictionary's own source.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "xv2view/core/dictionary.h"

namespace xv::xv2view {

// The key index file of `dictionary` with the label `typed` (UTF-8 or
// Windows-1250, as keyindex takes it on its command line) and
// `contact_link`, byte for byte what keyindex writes for them. On success
// `size` is the bytes written.
Status save_key_index(const Dictionary& dictionary, const std::string& typed_label,
                      const std::string& contact_link, const std::string& target,
                      std::uint64_t* size = nullptr);

// The packed dictionary of `dictionary`: what linepack (a text source) or
// Tabulo (a database) writes for the source, a copy of a packed source, or
// the records of a key index file in record order.
Status export_packed(const Dictionary& dictionary, const std::string& target,
                     std::uint64_t* size = nullptr);

}  // namespace xv::xv2view
