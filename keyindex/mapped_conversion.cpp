#include "keyindex/mapped_conversion.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <stop_token>
#include <thread>
#include <vector>

#include "common/platform/file_copy.h"
#include "common/platform/mapped_file.h"
#include "common/platform/terminal.h"
#include "common/platform/thread.h"
#include "common/platform/writeback.h"
#include "format/key_index.h"
#include "format/packed_record.h"
#include "keyindex/index_writer.h"
#include "keyindex/mapped_records.h"
#include "keyindex/progress_line.h"
#include "keyindex/record_warnings.h"
#include "keyindex/sorted_trie.h"

namespace xv::keyindex {
namespace {

// Pages of a mapping read this far behind are given back as the reading
// goes on, so that the input does not count whole towards the memory used.
constexpr std::uint64_t kReleaseStep = std::uint64_t{2} << 20;
// The copy thread copies at least this much at a time, except at the end.
constexpr std::uint64_t kCopyStep = std::uint64_t{8} << 20;

// How far the staging file is written, from the staging thread to the copy
// thread.
class StagedBytes {
 public:
  void written(std::uint64_t bytes) {
    {
      std::lock_guard lock(mutex_);
      written_ = bytes;
    }
    changed_.notify_one();
  }
  // No more bytes come: staging has ended (well or not), or the copy is not
  // wanted any more (`stop`).
  void end(bool stop) {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
      stopped_ = stopped_ || stop;
    }
    changed_.notify_one();
  }

  struct State {
    std::uint64_t written;
    bool ended;
    bool stopped;
  };
  // Waits until `step` bytes beyond `copied` are written or no more come.
  State wait_beyond(std::uint64_t copied, std::uint64_t step) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || written_ - copied >= step; });
    return {written_, ended_, stopped_};
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t written_ = 0;
  bool ended_ = false;
  bool stopped_ = false;
};

class MappedConversion {
 public:
  MappedConversion(const MappedInput& input, platform::DescriptorFile& output, std::FILE* staging,
                   const std::string& staging_name, const ConversionOptions& options)
      : input_(input),
        output_(output),
        staging_(staging),
        staging_name_(staging_name),
        options_(options),
        writer_(staging, staging_name),
        warnings_(input.name) {
    writer_.set_start_writeback(options.sync);
    writer_.set_block_written([this](std::uint64_t bytes) { staged_.written(bytes); });
  }

  bool map() {
    return titles_map_.map(input_.descriptor, input_.size, input_.name).ok() &&
           staging_map_.map(input_.descriptor, input_.size, input_.name).ok();
  }

  std::optional<ConversionResult> run(format::KeyIndexHeader& header);

 private:
  Status stage(std::stop_token stop);
  Status stage_cut(const PackedRecord& record, std::uint32_t& number);
  Status read_titles();
  Status copy_behind(std::uint64_t base);
  Status input_changed() const;
  void print_console_text();

  const MappedInput& input_;
  platform::DescriptorFile& output_;
  std::FILE* staging_;
  const std::string& staging_name_;
  const ConversionOptions& options_;
  MappedFile titles_map_;
  MappedFile staging_map_;
  IndexWriter writer_;
  RecordWarnings warnings_;
  StagedBytes staged_;
  SortedTrie trie_;
  std::string warning_lines_;  // from the staging thread, printed at the end
  std::uint64_t trailing_bytes_ = 0;
};

// The staging thread: every record, cut to fit and staged, with its warnings.
Status MappedConversion::stage(std::stop_token stop) {
  MappedRecords records(staging_map_.bytes(), format::kMaxTitleLength, format::kMaxTextLength);
  PackedRecord record;
  std::uint32_t number = 0;
  std::uint64_t released = 0;
  while (records.next(record)) {
    Status written;
    if (record.title_length == record.title.size() && record.text_length == record.text.size() &&
        writer_.stage_whole_record(record.title, record.text, number, written)) {
      if (!written) return written;
      ++number;
    } else {
      if (Status s = stage_cut(record, number); !s) return s;
    }
    if (records.position() - released >= kReleaseStep) {
      if (stop.stop_requested()) return Status::cancelled("cancelled");
      staging_map_.release(released, records.position());
      released = records.position();
    }
  }
  trailing_bytes_ = records.trailing_bytes();
  return writer_.finish_staging();
}

// A record with a NUL byte or a field over its limit: cut, with warnings.
Status MappedConversion::stage_cut(const PackedRecord& record, std::uint32_t& number) {
  {
    std::string_view title = record.title;
    std::string_view text = record.text;
    warnings_.fit(warning_lines_, title, record.title_length, format::kMaxTitleLength, "title",
                  number);
    warnings_.fit(warning_lines_, text, record.text_length, format::kMaxTextLength, "text", number);
    if (Status s = writer_.stage_record(title, text, number); !s) return s;
    ++number;
  }
  return {};
}

// This thread's pass: every title, folded into the trie.
Status MappedConversion::read_titles() {
  MappedRecords records(titles_map_.bytes(), format::kMaxTitleLength, format::kMaxTextLength);
  PackedRecord record;
  std::uint64_t released = 0;
  while (records.next(record)) {
    if (!trie_.add_title(record.title)) {
      return Status::error("out of memory for the folded titles of " + input_.name);
    }
    if (records.position() - released >= kReleaseStep) {
      titles_map_.release(released, records.position());
      released = records.position();
    }
  }
  titles_map_.drop_pages();
  return {};
}

// The copy thread: the staging file into the record area at `base`, as far
// as it is written, until staging ends.
Status MappedConversion::copy_behind(std::uint64_t base) {
  std::uint64_t copied = 0;
  for (;;) {
    const StagedBytes::State state = staged_.wait_beyond(copied, kCopyStep);
    if (state.stopped) return {};
    if (state.written > copied) {
      const platform::CopyRange range{::fileno(staging_), staging_name_, output_.descriptor(),
                                      output_.name(),     base + copied, state.written - copied,
                                      options_.sync,      copied};
      if (Status s = options_.record_copy(range); !s) return s;
      copied = state.written;
    }
    if (state.ended) return {};
  }
}

Status MappedConversion::input_changed() const {
  if (writer_.record_count() == trie_.record_count() && !titles_map_.cut_short() &&
      !staging_map_.cut_short()) {
    return {};
  }
  return Status::io("cannot read " + input_.name + ": the file changed while it was read");
}

// The console text of the record-by-record loop: after each record the
// progress line, before it the new collision level it opened; and the
// warnings, in record order, then the trailing bytes.
void MappedConversion::print_console_text() {
  if (std::FILE* const diagnostics = options_.diagnostics; diagnostics != nullptr) {
    std::fputs(warning_lines_.c_str(), diagnostics);
    if (trailing_bytes_ > 0) {
      std::fprintf(diagnostics,
                   "keyindex: %s: the last %llu bytes hold no whole record and were ignored\n",
                   input_.name.c_str(), static_cast<unsigned long long>(trailing_bytes_));
    }
  }
  std::FILE* const console = options_.console;
  if (console == nullptr) return;
  const bool utf8 = options_.utf8_terminal && platform::is_terminal(console);
  ProgressLine progress(console);
  const std::vector<SortedTrie::NewLevel>& levels = trie_.new_levels();
  auto level = levels.begin();
  for (std::uint32_t r = 0; r < trie_.record_count(); ++r) {
    for (; level != levels.end() && level->record == r; ++level) {
      announce_collision_level(console, trie_.word(level->word), utf8);
    }
    progress.print(r, trie_.nodes_after(r));
  }
}

std::optional<ConversionResult> MappedConversion::run(format::KeyIndexHeader& header) {
  ConversionResult result;
  Status staging_status;
  Status no_thread;
  std::jthread stager = platform::start_thread(
      "keyindex-stage",
      [&](std::stop_token stop) {
        try {
          staging_status = stage(stop);
        } catch (const std::bad_alloc&) {
          staging_status =
              Status::error("out of memory while staging the records of " + input_.name);
        }
        staged_.end(false);
      },
      &no_thread);
  if (!stager.joinable()) return std::nullopt;

  // As soon as the trie's size is known, so is the place of the record
  // area: what the staging thread writes is copied there from then on, while
  // it goes on.
  std::uint64_t nodes = 0;
  std::uint64_t base = 0;
  Status copied;
  std::jthread copier;
  const auto stop_copy = [&] {
    staged_.end(true);
    if (copier.joinable()) copier.join();
  };
  const auto place_record_area = [&](std::uint32_t node_count) {
    nodes = node_count;
    base = format::kHeaderSize + format::kNodeSize * nodes +
           format::kOffsetEntrySize * std::uint64_t{trie_.record_count()};
    if (nodes <= format::kMaxNodes && base <= UINT32_MAX) {
      copier = platform::start_thread("keyindex-copy", [&] { copied = copy_behind(base); });
    }
  };
  Status status;
  try {
    status = read_titles();
    if (status) trie_.build(place_record_area);
  } catch (const std::bad_alloc&) {
    status = Status::error("out of memory for the key trie of " + input_.name);
  }
  if (!status) {
    stager.request_stop();
    stop_copy();
    stager.join();
    result.status = std::move(status);
    return result;
  }
  if (trie_.record_count() == 0) place_record_area(0);  // nothing was built
  stager.join();
  if (Status s = !staging_status ? staging_status : input_changed(); !s) {
    stop_copy();
    result.status = std::move(s);
    return result;
  }
  print_console_text();
  if (Status s = writer_.place(nodes, header); !s) {
    stop_copy();
    result.status = std::move(s);
    return result;
  }
  if (!copier.joinable()) copied = copy_behind(base);  // no thread: copy it all now

  try {
    status = writer_.write_tables(trie_, output_, header);
  } catch (const std::bad_alloc&) {
    status = Status::error("out of memory while writing " + output_.name());
  }
  if (status && options_.sync) start_writeback(output_.descriptor(), 0, base);
  trie_.release_nodes();
  if (copier.joinable()) copier.join();
  if (!status || !copied) {
    result.status = !status ? std::move(status) : std::move(copied);
    return result;
  }
  result.records = trie_.record_count();
  header.record_count = result.records;
  const format::HeaderBytes header_bytes = format::encode_header(header);
  result.status = output_.write_at(0, header_bytes.data(), header_bytes.size());
  return result;
}

}  // namespace

std::optional<ConversionResult> convert_mapped(std::string_view label, const MappedInput& input,
                                               platform::DescriptorFile& output, std::FILE* staging,
                                               const std::string& staging_name,
                                               const ConversionOptions& options) {
  MappedConversion conversion(input, output, staging, staging_name, options);
  if (!conversion.map()) return std::nullopt;
  format::KeyIndexHeader header = format::make_header(label, options.contact_link);
  return conversion.run(header);
}

}  // namespace xv::keyindex
