/*
 * Converts a regular, non-empty input of at most UINT32_MAX bytes by mapping it twice. A staging
 * thread walks one mapping and hands each record to the IndexWriter, while the calling thread
 * walks the other and folds every title into the SortedTrie. Once the trie is built, its node
 * count fixes where the record area goes, so the writer starts copying staged records into the
 * output while staging goes on. After both passes agree, messages are printed, the index is
 * finished and the header is written at offset 0. nullopt means the mapping or the thread could
 * not be set up; a failed conversion returns a result carrying its status.
 */
#include "keyindex/mapped_conversion.h"

#include <cstring>
#include <new>
#include <stop_token>
#include <thread>
#include <vector>

#include "common/platform/file_info.h"
#include "common/platform/mapped_file.h"
#include "common/platform/terminal.h"
#include "common/platform/thread.h"
#include "format/key_index.h"
#include "format/packed_record.h"
#include "keyindex/console_text.h"
#include "keyindex/index_writer.h"
#include "keyindex/mapped_records.h"
#include "keyindex/record_staging.h"
#include "keyindex/record_warnings.h"
#include "keyindex/sorted_trie.h"

namespace xv::keyindex {
namespace {

// Pages of a mapping read this far behind are given back as the reading
// goes on, so that the input does not count whole towards the memory used.
constexpr std::uint64_t kReleaseStep = std::uint64_t{2} << 20;
// Records between two reports to options.progress (as many as the record
// by record conversion hands over at a time).
constexpr std::uint32_t kReportEvery = 1024;
// warnings_, warning_lines_ and trailing_bytes_ are written by the staging thread and read here
// only after it is joined. The referenced input, output, staging name and options must outlive the
// object.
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
    writer_.set_range_copy(options.record_copy);
  }

  // Each pass gets its own mapping of the same descriptor, so each can give back pages behind its
  // own reading without affecting the other.
  bool map() {
    return titles_map_.map(input_.descriptor, input_.size, input_.name).ok() &&
           staging_map_.map(input_.descriptor, input_.size, input_.name).ok();
  }

  std::optional<ConversionResult> run(format::KeyIndexHeader& header);

 private:
  Status stage(std::stop_token stop);
  Status read_titles();
  Status input_changed() const;
  void print_messages();

  const MappedInput& input_;
  platform::DescriptorFile& output_;
  std::FILE* staging_;
  const std::string& staging_name_;
  const ConversionOptions& options_;
  MappedFile titles_map_;
  MappedFile staging_map_;
  IndexWriter writer_;
  RecordWarnings warnings_;
  SortedTrie trie_;
  std::string warning_lines_;  // from the staging thread, printed at the end
  // Bytes after the last whole record, found by the staging pass and reported once by
  // print_messages.
  std::uint64_t trailing_bytes_ = 0;
};

// The staging thread: every record, cut to fit and staged, with its warnings.
Status MappedConversion::stage(std::stop_token stop) {
  MappedRecords records(staging_map_.bytes(), format::kMaxTitleLength, format::kMaxTextLength);
  PackedRecord record;
  std::uint32_t number = 0;
  // Offset up to which pages were given back. Once reading is kReleaseStep (2 MiB) past it, the
  // range in between is released; for example, at 2.1 MiB the range [0, 2.1 MiB) is released.
  std::uint64_t released = 0;
  std::string_view title;
  while (records.next(record)) {
    if (Status s = stage_as_read(writer_, warnings_, warning_lines_, record, number, title); !s) {
      return s;
    }
    ++number;
    if (records.position() - released >= kReleaseStep) {
      // The stop request is only looked at on these 2 MiB steps, so after fail() the thread may
      // stage up to one more step before it returns.
      if (stop.stop_requested()) return Status::cancelled("cancelled");
      staging_map_.release(released, records.position());
      released = records.position();
    }
  }
  trailing_bytes_ = records.trailing_bytes();
  return writer_.finish_staging();
}

// This thread's pass: every title, folded into the trie, with a report to
// options.progress every kReportEvery records and at the end.
Status MappedConversion::read_titles() {
  MappedRecords records(titles_map_.bytes(), format::kMaxTitleLength, format::kMaxTextLength);
  PackedRecord record;
  std::uint64_t released = 0;
  // Returns false only when a progress callback exists and asks to stop. With no callback it is
  // always true, so the report after the loop cannot cancel.
  const auto report = [&] {
    return !options_.progress || options_.progress(trie_.record_count(), records.position());
  };
  while (records.next(record)) {
    if (!trie_.add_title(record.title)) {
      return Status::error("out of memory for the folded titles of " + input_.name);
    }
    if (records.position() - released >= kReleaseStep) {
      titles_map_.release(released, records.position());
      released = records.position();
    }
    // Counted by the trie, not by byte position: reports come after the 1024th, 2048th and later
    // titles, then once more at the end.
    if (options_.progress && trie_.record_count() % kReportEvery == 0 && !report()) {
      return Status::cancelled("cancelled");
    }
  }
  titles_map_.drop_pages();
  if (!report()) return Status::cancelled("cancelled");
  return {};
}

Status MappedConversion::input_changed() const {
  // The two passes read the file separately. Different record counts, or either mapping cut short,
  // mean the file changed under them. For example, 500 staged records against 498 titles is an I/O
  // error, never an index whose keys disagree with its records.
  if (writer_.record_count() == trie_.record_count() && !titles_map_.cut_short() &&
      !staging_map_.cut_short()) {
    return {};
  }
  return Status::io("cannot read " + input_.name + ": the file changed while it was read");
}

// What the record-by-record loop prints: the warnings, in record order,
// then the trailing bytes; and the console text (console_text.h).
void MappedConversion::print_messages() {
  if (std::FILE* const diagnostics = options_.diagnostics; diagnostics != nullptr) {
    std::fputs(warning_lines_.c_str(), diagnostics);
    if (trailing_bytes_ > 0)
      std::fputs(warnings_.trailing_bytes(trailing_bytes_).c_str(), diagnostics);
  }
  if (std::FILE* const console = options_.console; console != nullptr) {
    xv::keyindex::print_console_text(
        console, options_.utf8_terminal && platform::is_terminal(console), trie_);
  }
}

std::optional<ConversionResult> MappedConversion::run(format::KeyIndexHeader& header) {
  ConversionResult result;
  Status staging_status;
  Status no_thread;
  std::jthread stager = platform::start_thread(
      "keyindex-stage",
      [&](std::stop_token stop) {
        // bad_alloc is caught inside the thread because an exception leaving a thread's function
        // ends the whole program.
        try {
          staging_status = stage(stop);
        } catch (const std::bad_alloc&) {
          staging_status =
              Status::error("out of memory while staging the records of " + input_.name);
        }
      },
      &no_thread);
  // A thread that did not start leaves the jthread not joinable; the caller then gets nullopt
  // instead of a failed result.
  if (!stager.joinable()) return std::nullopt;

  // As soon as the trie's size is known, so is the place of the record
  // area: what the staging thread writes is copied there from then on, while
  // it goes on.
  const auto copy_record_area = [&](std::uint32_t nodes) {
    writer_.start_copy(output_, nodes, trie_.record_count());
  };
  // Stops the staging thread and the record copy, and joins before returning, so the thread is
  // finished before the result is handed back.
  const auto fail = [&](Status status) {
    stager.request_stop();
    writer_.stop_copy();
    if (stager.joinable()) stager.join();
    result.status = std::move(status);
    return result;
  };
  Status status;
  try {
    status = read_titles();
    // build is skipped when reading the titles failed or was cancelled, so no copy to the output
    // is started in that case.
    if (status) trie_.build(copy_record_area);
  } catch (const std::bad_alloc&) {
    status = Status::error("out of memory for the key trie of " + input_.name);
  }
  if (!status) return fail(std::move(status));
  if (trie_.record_count() == 0) copy_record_area(0);  // nothing was built
  // Joined before either status is checked: staging_status, the staged count and trailing_bytes_
  // are only final once the thread has ended.
  stager.join();
  // A staging error takes precedence over the change check, since a failed staging pass would also
  // leave its count short.
  if (Status s = !staging_status ? staging_status : input_changed(); !s) return fail(std::move(s));
  print_messages();
  if (Status s = writer_.place(trie_.node_count(), header); !s) return fail(std::move(s));
  if (Status s = writer_.finish_index(trie_, output_, header); !s) return fail(std::move(s));
  result.records = trie_.record_count();
  // The record count goes into the header only now, when both passes have agreed on it.
  header.record_count = result.records;
  // The header is encoded and written at offset 0 only after place and finish_index have
  // succeeded. A failed write is returned in result.status, with records already set.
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

std::optional<ConversionResult> convert_mapped_if_regular(std::string_view label, std::FILE* input,
                                                          const std::string& input_name,
                                                          platform::DescriptorFile& output,
                                                          std::FILE* staging,
                                                          const std::string& staging_name,
                                                          const ConversionOptions& options) {
  const std::optional<platform::FileInfo> info = platform::file_info(input);
  // Only a regular, non-empty file whose size fits 32 bits is mapped. A pipe, an empty file or a 5
  // GiB file gives nullopt.
  if (!info || info->kind != platform::FileKind::regular || info->size == 0 ||
      info->size > UINT32_MAX) {
    return std::nullopt;
  }
  return convert_mapped(label, {::fileno(input), info->size, input_name}, output, staging,
                        staging_name, options);
}

}  // namespace xv::keyindex
