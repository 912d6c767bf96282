#include "conversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "atomic_file.h"
#include "folding.h"
#include "index_format.h"
#include "index_writer.h"
#include "key_trie.h"
#include "packed_record.h"
#include "record_reader.h"

namespace xv::keyindex {
namespace {

constexpr std::size_t kStreamBuffer = std::size_t{64} << 10;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Gives `f` a buffer of its own of kStreamBuffer bytes.
void use_stream_buffer(std::FILE* f, std::vector<char>& buffer) {
  buffer.resize(kStreamBuffer);
  std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
}

// "%d %d\r" with the record number and the node count after every record.
// The record number goes up by one each time, so its digits are kept as text
// and counted up in place; the node count's digits are remade only when it
// changes.
class ProgressLine {
 public:
  explicit ProgressLine(std::FILE* console) : console_(console) {}

  void print(std::uint32_t record, std::size_t nodes) {
    if (record != next_record_) set_number(record_, record_start_, record);
    if (nodes != nodes_shown_) {
      nodes_shown_ = nodes;
      set_number(nodes_, nodes_start_, nodes);
    }
    next_record_ = record + 1;
    char line[2 * kDigits + 2];
    const std::size_t record_digits = kDigits - record_start_;
    const std::size_t node_digits = kDigits - nodes_start_;
    std::memcpy(line, record_ + record_start_, record_digits);
    line[record_digits] = ' ';
    std::memcpy(line + record_digits + 1, nodes_ + nodes_start_, node_digits);
    line[record_digits + 1 + node_digits] = '\r';
    fwrite_unlocked(line, 1, record_digits + node_digits + 2, console_);
    increment_record();
  }

 private:
  static constexpr std::size_t kDigits = 20;

  static void set_number(char* digits, std::size_t& start, std::uint64_t value) {
    start = kDigits;
    do digits[--start] = static_cast<char>('0' + value % 10); while (value /= 10);
  }

  // record_ becomes the text of the next record number.
  void increment_record() {
    std::size_t i = kDigits;
    while (i > record_start_ && record_[i - 1] == '9') record_[--i] = '0';
    if (i > record_start_) {
      ++record_[i - 1];
    } else {
      record_[--record_start_] = '1';
    }
  }

  std::FILE* console_;
  char record_[kDigits] = {};
  std::size_t record_start_ = kDigits;
  std::uint32_t next_record_ = 0xFFFFFFFF;  // the number record_ holds, or none
  char nodes_[kDigits] = {};
  std::size_t nodes_start_ = kDigits;
  std::size_t nodes_shown_ = static_cast<std::size_t>(-1);
};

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

Status open_input(const std::string& path, File& in) {
  in.reset(std::fopen(path.c_str(), "rb"));
  if (!in) return Status::error(system_error_message("cannot open", path, errno));
  struct stat st;
  if (::fstat(::fileno(in.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
    return Status::error(system_error_message("cannot open", path, EISDIR));
  }
  return {};
}

// The staging file: deleted if left over, created empty for reading and
// writing, and always removed again at the end of the conversion.
class StagingFile {
 public:
  explicit StagingFile(std::string path) : path_(std::move(path)) {}
  ~StagingFile() { remove(); }

  Status create() {
    ::unlink(path_.c_str());
    file_.reset(std::fopen(path_.c_str(), "w+b"));
    if (!file_) return Status::error(system_error_message("cannot create staging file", path_, errno));
    created_ = true;
    return {};
  }

  std::FILE* get() const { return file_.get(); }
  const std::string& path() const { return path_; }

  // Closes and deletes the file; false when it could not be deleted.
  bool remove() {
    file_.reset();
    if (!created_) return true;
    created_ = false;
    return ::unlink(path_.c_str()) == 0;
  }

 private:
  std::string path_;
  File file_;
  bool created_ = false;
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
  File in;
  if (Status s = open_input(paths.input, in); !s) {
    result.status = s;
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
