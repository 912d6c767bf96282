// The CSV and TSV reader on arbitrary bytes (the first byte picks which):
// it ends with rows or a message, never a crash, and every row it delivers
// has as many cells as the header, starting on a line no earlier than the
// row before.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "sources/delimited_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto delimiter =
      data[0] % 2 == 0 ? xv::sources::Delimiter::csv : xv::sources::Delimiter::tsv;
  const int fd = ::memfd_create("fuzz.csv", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) {
    ::close(fd);
    return 0;
  }
  std::size_t header = 0;
  std::size_t last_line = 0;
  bool first = true;
  xv::sources::DelimitedRead read;
  const xv::Status status = xv::sources::read_delimited(
      fd, "fuzz.csv", delimiter,
      [&](std::span<const xv::sources::Cell> cells, std::size_t line) {
        xv::fuzz::check(line >= last_line && line >= 1, "rows start on later lines");
        last_line = line;
        if (first) {
          header = cells.size();
          first = false;
        } else {
          xv::fuzz::check(cells.size() == header, "every row has the header's cells");
        }
        return true;
      },
      read);
  xv::fuzz::check(status.ok() || !status.message().empty(), "a failure says what failed");
  ::close(fd);
  return 0;
}
