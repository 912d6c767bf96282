#include "xv2view/core/memory_build.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/platform/file_copy.h"
#include "common/platform/file_info.h"
#include "common/platform/input_file.h"
#include "common/platform/pipe.h"
#include "common/platform/thread.h"
#include "common/platform/writable_file.h"
#include "common/status.h"
#include "keyindex/memory_conversion.h"
#include "linepack/diagnostics.h"
#include "linepack/line_packer.h"

namespace xv::xv2view {
namespace {

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Converts the packed dictionary `input` (named `input_name`, about
// `input_size` bytes) into a key index in memory. The conversion stops
// (cancelled) when `stop` is set, or when options.progress says so.
BuildResult convert_in_memory(std::FILE* input, const std::string& input_name,
                              std::uint64_t input_size, const BuildOptions& options,
                              const std::atomic<bool>* stop = nullptr) {
  BuildResult result;
  keyindex::MemoryConversionOptions conversion;
  conversion.label = options.label;
  conversion.contact_link = options.contact_link;
  conversion.record_copy = platform::copy_releasing_input;
  if (options.progress || stop != nullptr) {
    conversion.progress = [&](std::uint32_t, std::uint64_t bytes) {
      if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
      if (!options.progress) return true;
      return options.progress(input_size == 0 ? 1.0
                                              : std::min(1.0, static_cast<double>(bytes) /
                                                                  static_cast<double>(input_size)));
    };
  }
  keyindex::MemoryConversion converted = keyindex::convert_in_memory(input, input_name, conversion);
  result.warnings = std::move(converted.warnings);
  if (!converted.status) {
    result.status = std::move(converted.status);
    return result;
  }
  if (Status s = converted.index->map(); !s) {
    result.status = s;
    return result;
  }
  result.records = converted.records;
  result.index = std::move(converted.index);
  return result;
}

std::uint64_t stream_size(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(f);
  std::rewind(f);
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

FilePtr open_source(const std::string& path, BuildResult& result) {
  FilePtr in;
  result.status = open_input_file(path, in);
  return in;
}

}  // namespace

std::string lower_extension(std::string_view path) {
  const std::string_view name = file_name(path);
  const std::size_t dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

SourceKind source_kind(std::string_view path) {
  const std::string ext = lower_extension(path);
  if (ext == "xv1") return SourceKind::packed;
  if (ext == "xv0" || ext == "txt") return SourceKind::text;
  return SourceKind::key_index;
}

std::string label_for(std::string_view path) {
  const std::string_view name = file_name(path);
  const std::size_t dot = name.find('.', 1);
  return std::string(name.substr(0, std::min<std::size_t>(dot, 15)));
}

BuildResult build_from_packed(const std::string& path, const BuildOptions& options) {
  BuildResult failed;
  const FilePtr in = open_source(path, failed);
  if (!in) return failed;
  return convert_in_memory(in.get(), path, stream_size(in.get()), options);
}

namespace {

// One packing of the text at `in` straight into the conversion: linepack's
// packer writes the records into a pipe on a thread of its own while the
// conversion reads them from the other end, so that the packed dictionary is
// never held whole.
// The warnings linepack would print, with their line numbers: the first
// kMaxTextWarnings of them; the rest are counted.
constexpr std::uint64_t kMaxTextWarnings = 1000;

struct PackedBuild {
  BuildResult built;
  linepack::PackResult packed;
  std::uint64_t warnings = 0;
  std::string text_warnings;
};

PackedBuild pack_and_convert(std::FILE* in, const std::string& path, std::uint64_t text_size,
                             bool from_utf8, const BuildOptions& options) {
  PackedBuild out;
  platform::Pipe pipe;
  if (Status s = pipe.open(path, 1 << 20); !s) {  // 1 MiB: fewer, larger handovers
    out.built.status = std::move(s);
    return out;
  }
  std::atomic<bool> malformed{false};
  const auto pack = [&] {
    // A conversion that stops early closes its end: the write then fails
    // with EPIPE, and SIGPIPE (for this thread only) stays blocked.
    platform::block_sigpipe_in_this_thread();
    platform::DescriptorFile packed(pipe.take_write_end(), "the packed dictionary in memory", true);
    linepack::PackOptions pack_options;
    pack_options.from_utf8 = from_utf8;
    out.packed =
        linepack::pack_lines(in, path, packed, pack_options, [&](const linepack::PackWarning& w) {
          if (out.warnings++ < kMaxTextWarnings) {
            out.text_warnings += linepack::describe_warning(path, w) + "\n";
          }
        });
    if (out.packed.malformed_utf8()) malformed = true;
    static_cast<void>(packed.close());  // the conversion's end of input
  };
  {
    Status no_thread;
    std::jthread packer = platform::start_thread("xv2view-pack", pack, &no_thread);
    if (!packer.joinable()) {
      out.built.status = std::move(no_thread);
      return out;
    }
    // The reading end closes before the packer is joined, also when the
    // conversion throws: a packer still writing gets EPIPE instead of waiting.
    struct CloseFirst {
      platform::Pipe& pipe;
      ~CloseFirst() { pipe.close_read_end(); }
    } close_first{pipe};
    // The packed size is not known before the end: the text's size stands in.
    out.built = convert_in_memory(pipe.read_end(), path, text_size, options, &malformed);
  }
  return out;
}

}  // namespace

BuildResult build_from_text(const std::string& path, const BuildOptions& options) {
  BuildResult result;
  const FilePtr in = open_source(path, result);
  if (!in) return result;
  const auto info = platform::file_info(in.get());
  const std::uint64_t text_size = info ? info->size : 0;

  // UTF-8 first: a Windows-1250 text with Polish letters is almost never
  // valid UTF-8 (its first Polish letter stops the packing and the
  // conversion with it), and is then packed again byte for byte.
  TextEncoding encoding = TextEncoding::utf8;
  PackedBuild attempt = pack_and_convert(in.get(), path, text_size, true, options);
  if (attempt.packed.malformed_utf8()) {
    encoding = TextEncoding::cp1250;
    std::rewind(in.get());
    attempt = pack_and_convert(in.get(), path, text_size, false, options);
  }
  const linepack::PackResult& packed = attempt.packed;
  // The packer's failure, unless it is the write that failed because the
  // conversion had stopped reading (whose own status then says why).
  if (!packed.status && (packed.status.error_number() != EPIPE || attempt.built.status)) {
    result.status = packed.status;
    return result;
  }
  BuildResult converted = std::move(attempt.built);
  if (!converted.status) return converted;
  converted.encoding = encoding;
  converted.substitutions = packed.substitutions;
  std::string text_warnings = std::move(attempt.text_warnings);
  if (attempt.warnings > kMaxTextWarnings) {
    text_warnings += "linepack: " + path + ": " +
                     std::to_string(attempt.warnings - kMaxTextWarnings) +
                     " more warnings (run linepack to see them)\n";
  }
  if (const auto note = linepack::describe_substitutions(packed)) {
    text_warnings += path + ": warning: " + *note + "\n";
  }
  converted.warnings.insert(0, text_warnings);
  return converted;
}

}  // namespace xv::xv2view
