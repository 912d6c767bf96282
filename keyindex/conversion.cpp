#include "conversion.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "atomic_file.h"
#include "folding.h"
#include "index_format.h"
#include "index_writer.h"
#include "input_file.h"
#include "key_trie.h"
#include "packed_record.h"
#include "progress_line.h"
#include "record_reader.h"
#include "staging_file.h"

namespace xv::keyindex {
namespace {

constexpr std::size_t kStreamBuffer = std::size_t{64} << 10;

// Gives `f` a buffer of its own of kStreamBuffer bytes.
void use_stream_buffer(std::FILE* f, std::vector<char>& buffer) {
  buffer.resize(kStreamBuffer);
  std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
}

class Warnings {
 public:
  Warnings(std::FILE* out, const std::string& input) : out_(out), input_(input) {}

  // Cuts `field` at its first NUL and to `limit` bytes, warning about each cut.
  void fit(std::string_view& field, std::uint32_t declared, std::size_t limit, const char* what,
           std::uint32_t record) const {
    if (declared > limit) {
      warn(record, "%s of %u bytes cut to %zu bytes", what, declared, limit);
    }
    const std::size_t nul = field.find('\0');
    if (nul != std::string_view::npos) {
      warn(record, "%s cut at the NUL byte at position %zu", what, nul);
      field = field.substr(0, nul);
    }
  }

  template <typename... Args>
  void warn(std::uint32_t record, const char* format, Args... args) const {
    if (out_ == nullptr) return;
    std::fprintf(out_, "keyindex: %s: record %u: ", input_.c_str(), record);
    std::fprintf(out_, format, args...);
    std::fputc('\n', out_);
  }

 private:
  std::FILE* out_;
  const std::string& input_;
};

Status check_label(std::string_view label) {
  if (label.size() <= kMaxLabelLength) return {};
  return Status::error("dictionary label \"" + std::string(label) + "\" is " +
                       std::to_string(label.size()) + " bytes long; at most " +
                       std::to_string(kMaxLabelLength) + " bytes fit the header");
}

}  // namespace

Paths make_paths(std::string_view base_name) {
  const std::size_t slash = base_name.rfind('/');
  const std::size_t component = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = base_name.find('.', component + 1);
  const std::string_view base =
      dot == std::string_view::npos || component >= base_name.size() ? base_name
                                                                     : base_name.substr(0, dot);
  return {std::string(base) + ".xv1", std::string(base) + ".xv2"};
}

ConversionResult convert_dictionary(std::string_view label, std::string_view base_name,
                                    const ConversionOptions& options) {
  ConversionResult result;
  if (Status s = check_label(label); !s) {
    result.status = s;
    return result;
  }
  const Paths paths = make_paths(base_name);
  std::FILE* const console = options.console;
  if (console != nullptr) std::fputs("Converting...\n", console);
  IndexHeader header = make_header(label, options.contact_link);

  std::vector<char> out_buffer;
  int error_number = 0;
  FilePtr in = open_input_file(paths.input, error_number);
  if (!in) {
    result.status = Status::error(system_error_message("cannot open", paths.input, error_number));
    return result;
  }
  // RecordReader reads blocks of its own: no second buffer in between.
  std::setvbuf(in.get(), nullptr, _IONBF, 0);

  AtomicFile out;
  if (!out.open(paths.output)) {
    result.status = Status::error(out.error());
    return result;
  }
  use_stream_buffer(out.stream(), out_buffer);

  StagingFile staging(options.staging_path);
  if (Status s = staging.create(); !s) {
    result.status = s;
    return result;
  }
  // IndexWriter gathers the staged records in blocks of its own.
  std::setvbuf(staging.get(), nullptr, _IONBF, 0);

  const auto fail = [&](Status s) {
    result.status = std::move(s);
    out.discard();
    staging.remove();
    return result;
  };

  // The record loop: stage each record with its title as read (cut to fit),
  // then fold the title and index it. Records go through in small batches:
  // all of a batch are staged and folded, the trie prefetches their paths
  // side by side, then they are indexed one by one in record order.
  KeyTrie trie(console);
  IndexWriter writer(staging.get(), staging.path());
  RecordReader reader(in.get(), kMaxTitleLength, kMaxTextLength, std::size_t{256} << 10);
  const Warnings warnings(options.diagnostics, paths.input);
  constexpr std::size_t kBatch = KeyTrie::kPrefetchBatch;
  char folded_titles[kBatch][kMaxTitleLength];
  std::string_view words[kBatch];
  PackedRecord record;
  ProgressLine progress(console);
  std::uint32_t number = 0;
  for (bool more = true; more;) {
    const std::uint32_t first = number;
    std::size_t batch = 0;
    while (batch < kBatch) {
      const RecordReader::Status read = reader.next(record);
      if (read == RecordReader::Status::error) {
        return fail(Status::error(system_error_message("cannot read", paths.input, errno ? errno : EIO)));
      }
      if (read == RecordReader::Status::end) {
        more = false;
        break;
      }
      std::string_view title = record.title;
      std::string_view text = record.text;
      warnings.fit(title, record.title_length, kMaxTitleLength, "title", number);
      warnings.fit(text, record.text_length, kMaxTextLength, "text", number);
      if (Status s = writer.stage_record(title, text, number); !s) return fail(s);
      char* const folded_title = folded_titles[batch];
      std::copy(title.begin(), title.end(), folded_title);
      words[batch] = {folded_title, fold_title(folded_title, title.size())};
      ++batch;
      ++number;
    }
    trie.prefetch_paths(words, batch);
    for (std::size_t i = 0; i < batch; ++i) {
      const std::uint32_t n = first + static_cast<std::uint32_t>(i);
      if (!trie.insert_entry(words[i], n)) {
        return fail(Status::error("out of memory for the folded titles of " + paths.input));
      }
      if (console != nullptr) progress.print(n, trie.node_count());
    }
  }
  if (reader.trailing_bytes() > 0 && options.diagnostics != nullptr) {
    std::fprintf(options.diagnostics,
                 "keyindex: %s: the last %llu bytes hold no whole record and were ignored\n",
                 paths.input.c_str(), static_cast<unsigned long long>(reader.trailing_bytes()));
  }
  result.records = number;

  if (Status s = writer.write_index(trie, out.stream(), paths.output, header); !s) return fail(s);
  trie.clear();
  header.put_word(kRecordCountOffset, number);
  errno = 0;
  if (std::fseek(out.stream(), 0, SEEK_SET) != 0 ||
      std::fwrite(header.bytes.data(), 1, header.bytes.size(), out.stream()) != header.bytes.size()) {
    return fail(Status::error(system_error_message("cannot write", paths.output, errno ? errno : EIO)));
  }
  if (!out.commit()) return fail(Status::error(out.error()));
  in.reset();
  result.staging_removed = staging.remove();
  return result;
}

}  // namespace xv::keyindex
