#include "xv2view/core/memory_build.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/platform/input_file.h"
#include "common/platform/writable_file.h"
#include "common/status.h"
#include "keyindex/conversion.h"
#include "linepack/diagnostics.h"
#include "linepack/line_packer.h"

namespace xv::xv2view {
namespace {

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string lower_extension(std::string_view path) {
  const std::string_view name = file_name(path);
  const std::size_t dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

// Text written by the conversion to a stream, gathered in a string.
class TextSink {
 public:
  TextSink() : stream_(::open_memstream(&buffer_, &size_)) {}
  ~TextSink() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  std::FILE* stream() const { return stream_; }
  std::string text() {
    if (stream_ != nullptr) std::fflush(stream_);
    return buffer_ != nullptr ? std::string(buffer_, size_) : std::string();
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

// Converts the packed dictionary `input` (named `input_name`, `input_size`
// bytes) into a key index in memory.
BuildResult convert_in_memory(std::FILE* input, const std::string& input_name,
                              std::uint64_t input_size, const BuildOptions& options) {
  BuildResult result;
  auto index = std::make_unique<platform::MemoryFile>();
  platform::MemoryFile staging;
  if (Status s = index->create("xv2view-index"); !s) {
    result.status = s;
    return result;
  }
  if (Status s = staging.create("xv2view-staging"); !s) {
    result.status = s;
    return result;
  }
  std::setvbuf(input, nullptr, _IONBF, 0);
  std::setvbuf(staging.stream(), nullptr, _IONBF, 0);

  TextSink diagnostics;
  keyindex::ConversionOptions conversion;
  conversion.contact_link = options.contact_link;
  conversion.console = nullptr;
  conversion.diagnostics = diagnostics.stream();
  conversion.sync = false;
  if (options.progress) {
    conversion.progress = [&](std::uint32_t, std::uint64_t bytes) {
      return options.progress(
          input_size == 0 ? 1.0 : static_cast<double>(bytes) / static_cast<double>(input_size));
    };
  }
  platform::DescriptorFile index_file(index->descriptor(), "the key index in memory");
  const keyindex::ConversionResult converted = keyindex::convert_streams(
      options.label,
      {input, input_name, index_file, staging.stream(), "the staging file in memory"}, conversion);
  result.warnings = diagnostics.text();
  result.cancelled = converted.cancelled;
  if (!converted.status) {
    result.status = converted.status;
    return result;
  }
  if (Status s = index->map(); !s) {
    result.status = s;
    return result;
  }
  result.records = converted.records;
  result.index = std::move(index);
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

BuildResult build_from_text(const std::string& path, const BuildOptions& options) {
  BuildResult result;
  const FilePtr in = open_source(path, result);
  if (!in) return result;
  platform::MemoryFile packed;
  if (Status s = packed.create("xv2view-packed"); !s) {
    result.status = s;
    return result;
  }
  std::uint64_t warning_count = 0;
  const auto count_warning = [&](const linepack::PackWarning&) { ++warning_count; };

  // UTF-8 first: a Windows-1250 text with Polish letters is almost never
  // valid UTF-8, and is then packed again byte for byte.
  linepack::PackOptions pack;
  pack.from_utf8 = true;
  platform::StreamFile packed_file(packed.stream(), "the packed dictionary in memory");
  linepack::PackResult packed_result =
      linepack::pack_lines(in.get(), path, packed_file, pack, count_warning);
  result.encoding = TextEncoding::utf8;
  if (packed_result.malformed_utf8()) {
    warning_count = 0;
    result.encoding = TextEncoding::cp1250;
    pack.from_utf8 = false;
    std::rewind(in.get());
    if (Status s = packed.truncate(); !s) {
      result.status = s;
      return result;
    }
    packed_result = linepack::pack_lines(in.get(), path, packed_file, pack, count_warning);
  }
  if (!packed_result.status) {
    result.status = packed_result.status;
    return result;
  }
  if (options.progress && !options.progress(0.0)) {
    result.cancelled = true;
    result.status = Status::cancelled("cancelled");
    return result;
  }
  const std::uint64_t size = stream_size(packed.stream());
  BuildResult converted = convert_in_memory(packed.stream(), path, size, options);
  converted.encoding = result.encoding;
  converted.substitutions = packed_result.substitutions;
  if (warning_count > 0) {
    converted.warnings.insert(0, "linepack: " + path + ": " + std::to_string(warning_count) +
                                     " warnings (run linepack to see them)\n");
  }
  return converted;
}

}  // namespace xv::xv2view
