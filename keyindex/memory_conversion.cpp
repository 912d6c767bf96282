#include "keyindex/memory_conversion.h"

#include <cstdlib>
#include <utility>

#include "common/platform/writable_file.h"
#include "keyindex/conversion.h"
#include "keyindex/mapped_conversion.h"

namespace xv::keyindex {
namespace {

// What the conversion writes as warnings, gathered in memory.
class Gathered {
 public:
  Gathered() : stream_(::open_memstream(&buffer_, &size_)) {}
  Gathered(const Gathered&) = delete;
  Gathered& operator=(const Gathered&) = delete;
  ~Gathered() {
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

}  // namespace

MemoryConversion convert_in_memory(std::FILE* input, const std::string& input_name,
                                   const MemoryConversionOptions& options) {
  MemoryConversion result;
  // The key index is written by its descriptor; the staging file as a stream.
  auto index = std::make_unique<platform::MemoryFile>();
  platform::MemoryFile staging;
  for (auto [file, name] : {std::pair{index.get(), "key-index"}, {&staging, "key-index-staging"}}) {
    if (Status s = file->create(name); !s) {
      result.status =
          Status::system_error("cannot build the key index of", input_name, s.error_number());
      return result;
    }
  }
  std::setvbuf(input, nullptr, _IONBF, 0);
  std::setvbuf(staging.stream(), nullptr, _IONBF, 0);

  Gathered diagnostics;
  ConversionOptions conversion;
  conversion.contact_link = options.contact_link;
  conversion.console = nullptr;
  conversion.diagnostics = diagnostics.stream();
  conversion.sync = false;
  conversion.record_copy = options.record_copy;
  conversion.progress = options.progress;
  platform::DescriptorFile output(index->descriptor(),
                                  "the key index of " + input_name + " in memory");
  // A regular file is read through mappings, anything else (a pipe) as a
  // stream.
  const std::string staging_name = "the staging file in memory";
  std::optional<ConversionResult> mapped = convert_mapped_if_regular(
      options.label, input, input_name, output, staging.stream(), staging_name, conversion);
  const ConversionResult converted =
      mapped ? std::move(*mapped)
             : convert_streams(options.label,
                               {input, input_name, output, staging.stream(), staging_name},
                               conversion);
  result.warnings = diagnostics.text();
  result.status = converted.status;
  if (!result.status) return result;
  result.records = converted.records;
  result.index = std::move(index);
  return result;
}

}  // namespace xv::keyindex
