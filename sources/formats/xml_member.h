// The XML members of a ZIP archive (.ods, .xlsx), read with liborcus's ZIP
// reader and parsed with its SAX parser.
#pragma once

#include <orcus/sax_parser.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace xv::sources {

// Runs `read` over the ZIP archive that `bytes` hold and returns what it
// returns; what the archive or an XML parser throws becomes a bad_input
// Status: "`what`: <the reason>", or "`name`: out of memory".
template <typename Read>
Status read_archive(std::string_view bytes, const std::string& name, const std::string& what,
                    const Read& read) {
  try {
    orcus::zip_archive_stream_blob stream(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size());
    orcus::zip_archive archive(&stream);
    archive.load();
    return read(archive);
  } catch (const std::bad_alloc&) {
    return Status::bad_input(name + ": out of memory");
  } catch (const std::exception& e) {
    return Status::bad_input(what + ": " + e.what());
  } catch (...) {
    return Status::bad_input(what);
  }
}

// Reads the member `name` into `buffer`; false when the archive has none.
inline bool read_member(const orcus::zip_archive& archive, std::string_view name,
                        std::vector<unsigned char>& buffer) {
  buffer.clear();
  for (std::size_t i = 0, n = archive.get_file_entry_count(); i < n; ++i) {
    if (archive.get_file_entry_name(i) == name) return archive.read_file_entry(name, buffer);
  }
  return false;
}

// Parses `buffer` with `parser_type` (orcus::sax_parser or sax_ns_parser
// over a handler). orcus 0.17's parser reads the byte after the end of its
// input when the input ends inside a construct (an attribute, a tag); zeros
// there make it stop with an exception instead of reading what follows.
template <typename Parser, typename... Context>
void parse_padded(std::vector<unsigned char>& buffer, Context&... context) {
  const std::size_t size = buffer.size();
  buffer.resize(size + 8, 0);
  Parser parser(reinterpret_cast<const char*>(buffer.data()), size, context...);
  parser.parse();
}

}  // namespace xv::sources
