/*
 * Writes what the viewer has open as a key index file or a packed dictionary, each through an
 * AtomicFile that is committed only after every byte has been appended. save_key_index encodes a
 * header carrying the new label and contact link, then copies the rest of the open key index
 * unchanged. export_packed picks a path by the source's kind: linepack for text, a plain copy for
 * a packed file, record-by-record encoding for a key index, and the export library's own replace
 * for a database. Both call refuse_source before opening the target, and commit reports the size
 * written.
 */
#include "xv2view/core/save.h"

#include <algorithm>
#include <filesystem>

#include "common/platform/atomic_file.h"
#include "common/platform/file_identity.h"
#include "common/platform/input_file.h"
#include "format/key_index.h"
#include "format/packed_record.h"
#include "keyindex/label.h"
#include "linepack/line_packer.h"
#include "xv2view/core/source_build.h"

namespace xv::xv2view {
namespace {

// Returns an error naming both paths when the target is the same file as the source, and an empty
// Status otherwise. Callers run it before AtomicFile::open, so the source is refused before any
// replacement of it starts.
Status refuse_source(const Dictionary& dictionary, const std::string& target) {
  if (same_file(dictionary.path(), target)) {
    return Status::error("cannot write " + target + ": it is the open dictionary's source " +
                         dictionary.path());
  }
  return {};
}

// Once the commit has succeeded, a failure to read the file's size still counts as success and
// only sets *size to 0.
Status commit(AtomicFile& out, std::uint64_t* size) {
  if (Status s = out.commit(); !s) return s;
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(out.target(), error);
  if (size != nullptr) *size = error ? 0 : bytes;
  return {};
}

// Writes `bytes` to `out` in pieces of a few megabytes.
Status append_all(AtomicFile& out, std::string_view bytes) {
  // 4 << 20 is 4 MiB, so a 10 MiB rest goes out as pieces of 4, 4 and 2 MiB; an empty rest appends
  // nothing.
  constexpr std::size_t kPiece = std::size_t{4} << 20;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, bytes.size() - at);
    if (Status s = out.file().append(bytes.data() + at, n); !s) return s;
  }
  return {};
}

// Packs the text source straight into the temporary file, reading it as UTF-8 when the dictionary
// was opened in that encoding. Committing is left to the caller, which commits only if the
// returned status is good.
Status packed_from_text(const Dictionary& dictionary, AtomicFile& out) {
  FilePtr in;
  if (Status s = open_input_file(dictionary.path(), in); !s) return s;
  linepack::PackOptions options;
  options.from_utf8 = dictionary.encoding == TextEncoding::utf8;
  const linepack::PackResult packed =
      linepack::pack_lines(in.get(), dictionary.path(), out.file(), options, {});
  return packed.status;
}

// Encodes each record as a packed record and flushes the buffer once it holds at least 1 MiB. The
// final append writes whatever is left, which may be nothing. An unreadable record stops the
// export before the commit, so the target keeps its previous content.
Status packed_from_key_index(const Dictionary& dictionary, AtomicFile& out) {
  const format::KeyIndexView& view = dictionary.view();
  std::string buffer;
  for (std::uint32_t r = 0; r < view.record_count(); ++r) {
    const auto record = view.record(r);
    if (!record) {
      return Status::error(dictionary.path() + ": record " + std::to_string(r) +
                           " cannot be read: the file is damaged");
    }
    encode_packed_record(buffer, record->title, record->text);
    if (buffer.size() >= (std::size_t{1} << 20)) {
      if (Status s = out.file().append(buffer.data(), buffer.size()); !s) return s;
      buffer.clear();
    }
  }
  return out.file().append(buffer.data(), buffer.size());
}

Status copy_file_bytes(const std::string& path, AtomicFile& out) {
  FilePtr in;
  if (Status s = open_input_file(path, in); !s) return s;
  std::string buffer(std::size_t{1} << 20, '\0');
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
    if (n > 0) {
      if (Status s = out.file().append(buffer.data(), n); !s) return s;
    }
    // A read shorter than the buffer means end of file or an error, and ferror tells the two
    // apart. A full read loops again.
    if (n < buffer.size()) {
      if (std::ferror(in.get())) return Status::error("cannot read " + path);
      return {};
    }
  }
}

Status export_source_to(const std::string& source, const std::string& target, std::uint64_t* size) {
  if (Status s = export_source(source, target); !s) return s;
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(target, error);
  if (size != nullptr) *size = error ? 0 : bytes;
  return {};
}

}  // namespace

Status save_key_index(const Dictionary& dictionary, const std::string& typed_label,
                      const std::string& contact_link, const std::string& target,
                      std::uint64_t* size) {
  // The length limit is checked on the converted header bytes, not on the typed text. The test's
  // 20-byte label fails against the limit of 15.
  const keyindex::HeaderLabel label = keyindex::header_label(typed_label);
  if (!label.status) return label.status;
  if (label.bytes.size() > format::kMaxLabelLength) {
    return Status::bad_input("the label \"" + typed_label + "\" is " +
                             std::to_string(label.bytes.size()) + " bytes long; at most " +
                             std::to_string(format::kMaxLabelLength) + " fit the header");
  }
  const format::KeyIndexView& view = dictionary.view();
  if (!view.has_header()) return Status::error(dictionary.path() + " has no header");
  if (Status s = refuse_source(dictionary, target); !s) return s;

  // The label and the contact link live in the header alone: the rest of
  // the file is the same whatever they are.
  format::KeyIndexHeader header = view.header();
  const format::KeyIndexHeader fresh = format::make_header(label.bytes, contact_link);
  header.label = fresh.label;
  header.contact = fresh.contact;
  const format::HeaderBytes header_bytes = format::encode_header(header);

  AtomicFile out;
  if (Status s = out.open(target); !s) return s;
  if (Status s = out.file().append(header_bytes.data(), header_bytes.size()); !s) return s;
  // Everything after the fixed-size header is copied byte for byte.
  const std::string_view rest = view.bytes().substr(format::kHeaderSize);
  if (Status s = append_all(out, rest); !s) return s;
  return commit(out, size);
}

Status export_packed(const Dictionary& dictionary, const std::string& target, std::uint64_t* size) {
  if (Status s = refuse_source(dictionary, target); !s) return s;
  AtomicFile out;
  if (Status s = out.open(target); !s) return s;
  Status s;
  switch (dictionary.kind()) {
    case SourceKind::text:
      s = packed_from_text(dictionary, out);
      break;
    case SourceKind::packed:
      s = copy_file_bytes(dictionary.path(), out);
      break;
    case SourceKind::key_index:
      s = packed_from_key_index(dictionary, out);
      break;
    case SourceKind::database:
      // The AtomicFile was opened only by the shared code above. Discarding it first lets the
      // export do its own replace of the target.
      out.discard();  // the export replaces the target itself
      return export_source_to(dictionary.path(), target, size);
  }
  // Any failure returns without committing, and the discarded temporary output leaves the target
  // as it was.
  if (!s) return s;
  return commit(out, size);
}

}  // namespace xv::xv2view
