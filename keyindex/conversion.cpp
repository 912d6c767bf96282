#include "keyindex/conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "common/base_name.h"
#include "common/platform/atomic_file.h"
#include "common/platform/file_identity.h"
#include "common/platform/input_file.h"
#include "common/platform/terminal.h"
#include "common/platform/thread.h"
#include "common/platform/writable_file.h"
#include "format/folding.h"
#include "format/key_index.h"
#include "format/packed_record.h"
#include "keyindex/batch_queue.h"
#include "keyindex/console_text.h"
#include "keyindex/index_writer.h"
#include "keyindex/mapped_conversion.h"
#include "keyindex/record_reader.h"
#include "keyindex/record_staging.h"
#include "keyindex/record_warnings.h"
#include "keyindex/sorted_trie.h"
#include "keyindex/staging_file.h"

namespace xv::keyindex {
namespace {

Status check_label(std::string_view label) {
  if (label.size() <= format::kMaxLabelLength) return {};
  return Status::error("dictionary label \"" + std::string(label) + "\" is " +
                       std::to_string(label.size()) + " bytes long; at most " +
                       std::to_string(format::kMaxLabelLength) + " bytes fit the header");
}

// The staging side of the record loop: reads each record, stages it with
// its title as read (cut to fit) and folds the title into the next batch,
// until the input ends or fails, or the indexing side stops. `number`
// counts the records staged. Returns why it stopped early, if it did (out
// of memory included: an exception must not leave the thread).
Status stage_records(RecordReader& reader, IndexWriter& writer, const RecordWarnings& warnings,
                     const std::string& input, BatchQueue& queue, std::uint32_t& number) {
  Status status;
  try {
    PackedRecord record;
    for (bool more = true; more;) {
      TitleBatch* const batch = queue.acquire();
      if (batch == nullptr) break;  // the indexing side gave up
      batch->clear(number);
      while (!batch->full()) {
        if (!reader.next(record)) {  // the end, or a failed read
          status = reader.status();
          more = false;
          break;
        }
        std::string_view title;
        if (Status staged = stage_as_read(writer, warnings, batch->warnings, record, number, title);
            !staged) {
          status = std::move(staged);
          more = false;
          break;
        }
        batch->add(title);
        ++number;
      }
      batch->input_end = reader.position();
      if (batch->size() > 0 || !batch->warnings.empty()) queue.publish();
    }
  } catch (const std::bad_alloc&) {
    status = Status::error("out of memory while staging the records of " + input);
  }
  queue.finish();
  return status;
}

// The indexing side: takes the batches in record order, prints their
// warnings, gathers their folded titles into the trie (built once all are
// in) and reports each batch to options.progress. Returns why it stopped
// early, if it did (out of memory included, so that the staging thread is
// still joined).
Status gather_batches(BatchQueue& queue, SortedTrie& trie, const ConversionOptions& options,
                      const std::string& input) {
  std::FILE* const diagnostics = options.diagnostics;
  Status status;
  try {
    while (TitleBatch* const batch = queue.take()) {
      if (!batch->warnings.empty() && diagnostics != nullptr) {
        std::fputs(batch->warnings.c_str(), diagnostics);
      }
      const std::string_view* const titles = batch->titles();
      for (std::size_t i = 0; i < batch->size(); ++i) {
        if (!trie.add_title(titles[i])) {
          status = Status::error("out of memory for the folded titles of " + input);
          break;
        }
      }
      const std::uint32_t indexed =
          batch->first_record() + static_cast<std::uint32_t>(batch->size());
      const std::uint64_t input_bytes = batch->input_end;
      queue.give_back();
      if (status.ok() && options.progress && !options.progress(indexed, input_bytes)) {
        status = Status::cancelled("cancelled");
      }
      if (!status) {
        queue.stop();
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    status = Status::error("out of memory for the key trie of " + input);
    queue.stop();
  }
  return status;
}

// Refuses paths that lead to one file: the output and the input (open as
// `input_fd`), or a leftover staging file (which is removed) and either.
Status check_distinct_files(const Paths& paths, int input_fd, const std::string& staging) {
  const auto refuse = [](const std::string& what, const std::string& other) {
    return Status::error(what + " is " + other + " (a link to it); nothing converted");
  };
  if (names_open_file(paths.output, input_fd)) {
    return refuse("the output " + paths.output, "the input " + paths.input);
  }
  if (names_open_file(staging, input_fd)) {
    return refuse("the staging file " + staging, "the input " + paths.input);
  }
  if (same_file(staging, paths.output)) {
    return refuse("the staging file " + staging, "the output " + paths.output);
  }
  return {};
}

}  // namespace

Paths make_paths(std::string_view base_name) {
  const std::string base(xv::base_name(base_name));
  return {base + ".xv1", base + ".xv2"};
}

ConversionResult convert_streams(std::string_view label, const ConversionStreams& streams,
                                 const ConversionOptions& options) {
  ConversionResult result;
  if (Status s = check_label(label); !s) {
    result.status = s;
    return result;
  }
  std::FILE* const console = options.console;
  format::KeyIndexHeader header = format::make_header(label, options.contact_link);

  // The record loop, in two threads: a staging thread reads, stages and
  // folds the records in batches (stage_records), and this one gathers them
  // in record order (gather_batches); the trie is built once all are in.
  // The file and the console text are those of a record-by-record loop in
  // one thread.
  SortedTrie trie;
  IndexWriter writer(streams.staging, streams.staging_name);
  writer.set_start_writeback(options.sync);
  writer.set_range_copy(options.record_copy);
  RecordReader reader(streams.input, streams.input_name, format::kMaxTitleLength,
                      format::kMaxTextLength, std::size_t{256} << 10);
  const RecordWarnings warnings(streams.input_name);
  BatchQueue queue;
  Status staging_status, indexing_status;
  std::uint32_t number = 0;  // records staged; read once the staging thread has ended
  {
    // Joined at the end of the block, also when the indexing side throws:
    // its stop request stops the queue, so that the stager does not wait
    // for room that never comes.
    Status no_thread;
    std::jthread stager = platform::start_thread(
        "keyindex-stage",
        [&](std::stop_token stop) {
          const auto stop_queue = queue.stop_on(std::move(stop));
          staging_status =
              stage_records(reader, writer, warnings, streams.input_name, queue, number);
        },
        &no_thread);
    if (!stager.joinable()) {
      result.status = Status::error(std::string("cannot start the staging thread: ") +
                                    std::strerror(no_thread.error_number()));
      return result;
    }
    indexing_status = gather_batches(queue, trie, options, streams.input_name);
  }
  if (!indexing_status || !staging_status) {
    result.status = !indexing_status ? std::move(indexing_status) : std::move(staging_status);
    return result;
  }
  if (reader.trailing_bytes() > 0 && options.diagnostics != nullptr) {
    std::fputs(warnings.trailing_bytes(reader.trailing_bytes()).c_str(), options.diagnostics);
  }
  result.records = number;
  if (Status s = writer.finish_staging(); !s) {
    result.status = std::move(s);
    return result;
  }
  // The record area is copied as soon as the trie's size is known, while
  // the nodes are numbered, the console text printed and the tables written.
  const auto copy_record_area = [&](std::uint32_t nodes) {
    writer.start_copy(streams.output, nodes, number);
  };
  try {
    trie.build(copy_record_area);
  } catch (const std::bad_alloc&) {
    result.status = Status::error("out of memory for the key trie of " + streams.input_name);
    return result;
  }
  if (number == 0) copy_record_area(0);  // nothing was built
  if (console != nullptr) {
    print_console_text(console, options.utf8_terminal && platform::is_terminal(console), trie);
  }
  if (Status s = writer.place(trie.node_count(), header); !s) {
    result.status = std::move(s);
    return result;
  }
  if (Status s = writer.finish_index(trie, streams.output, header); !s) {
    result.status = std::move(s);
    return result;
  }
  header.record_count = number;
  const format::HeaderBytes header_bytes = format::encode_header(header);
  result.status = streams.output.write_at(0, header_bytes.data(), header_bytes.size());
  return result;
}

ConversionResult convert_dictionary(std::string_view label, std::string_view base_name,
                                    const ConversionOptions& options) {
  ConversionResult result;
  if (Status s = check_label(label); !s) {
    result.status = s;
    return result;
  }
  const Paths paths = make_paths(base_name);
  std::FILE* const console =
      options.console == stdout && is_standard_output(paths.output) ? stderr : options.console;
  if (console != nullptr) std::fputs("Converting...\n", console);

  FilePtr in;
  if (Status s = open_input_file(paths.input, in); !s) {
    result.status = s;
    return result;
  }
  // RecordReader reads blocks of its own: no second buffer in between.
  std::setvbuf(in.get(), nullptr, _IONBF, 0);
  if (Status s = check_distinct_files(paths, ::fileno(in.get()), options.staging_path); !s) {
    result.status = s;
    return result;
  }

  AtomicFile out;
  if (!options.sync) out.set_durability(AtomicFile::Durability::unsynced);
  if (Status opened = out.open(paths.output); !opened) {
    result.status = std::move(opened);
    return result;
  }
  result.removed_leftovers = out.removed_leftovers();
  StagingFile staging(options.staging_path);
  if (Status s = staging.create(); !s) {
    result.status = s;
    return result;
  }
  // An output that is a dangling link to the staging file leads to it now.
  if (names_open_file(paths.output, ::fileno(staging.get()))) {
    result.status = Status::error("the output " + paths.output + " is the staging file " +
                                  staging.path() + " (a link to it); nothing converted");
    return result;
  }
  // IndexWriter gathers the staged records in blocks of its own.
  std::setvbuf(staging.get(), nullptr, _IONBF, 0);

  ConversionOptions stream_options = options;
  stream_options.console = console;
  // A regular file is read through mappings (mapped_conversion.h); anything
  // else, or a conversion that reports its progress, record by record.
  std::optional<ConversionResult> mapped;
  const std::optional<platform::FileInfo> input_info = platform::file_info(in.get());
  if (!options.progress && input_info && input_info->kind == platform::FileKind::regular &&
      input_info->size > 0 && input_info->size <= UINT32_MAX) {
    mapped = convert_mapped(label, {::fileno(in.get()), input_info->size, paths.input}, out.file(),
                            staging.get(), staging.path(), stream_options);
  }
  result = mapped ? std::move(*mapped)
                  : convert_streams(
                        label, {in.get(), paths.input, out.file(), staging.get(), staging.path()},
                        stream_options);
  result.removed_leftovers = out.removed_leftovers();
  const auto fail = [&](Status s) {
    result.status = std::move(s);
    out.discard();
    static_cast<void>(staging.remove());  // the conversion's failure is the one reported
    return result;
  };
  if (!result.status) return fail(std::move(result.status));

  // The staging file has been copied: it is closed and deleted (which gives
  // back its pages) on a thread of its own while the output is committed,
  // whose fsync waits for the disk.
  Status staging_removed;
  Status committed;
  {
    std::jthread remover =
        platform::start_thread("keyindex-clean", [&] { staging_removed = staging.remove(); });
    if (!remover.joinable()) staging_removed = staging.remove();
    committed = out.commit();
  }
  if (!committed) return fail(std::move(committed));
  in.reset();
  result.staging_removal = std::move(staging_removed);
  return result;
}

}  // namespace xv::keyindex
