// A look at a ZIP archive's central directory before a library inflates it.
//
// liborcus allocates each member's declared uncompressed size before it
// inflates the member, so a damaged or hostile header claiming gigabytes
// would cost that much memory. Deflate cannot expand data more than about
// 1032 times, so a member that claims more than that of its compressed
// size is refused here, as is one claiming more compressed bytes than the
// archive holds, and a directory that runs off the archive.
#pragma once

#include <string>
#include <string_view>

#include "common/status.h"

namespace xv::sources {

// OK when every member's sizes are believable; else an error naming `name`.
Status check_zip_directory(std::string_view bytes, const std::string& name);

}  // namespace xv::sources
