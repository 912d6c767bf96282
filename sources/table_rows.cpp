#include "sources/table_rows.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "common/buffer_ring.h"
#include "common/cp1250.h"
#include "common/platform/thread.h"
#include "common/status.h"
#include "sources/export_errors.h"
#include "sources/jet4_text.h"

namespace xv::sources {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::size_t converted(std::string_view utf8, std::string& out) {
  out.clear();
  const Utf8ToCp1250Result r = utf8_to_cp1250(utf8, out);
  return r.substitutions + r.malformed;
}

}  // namespace

// The rows in flight: the caller copies each row's cells into a batch, the
// thread stores the batches in turn.
class RowSink::Background {
 public:
  struct Batch {
    static constexpr std::size_t kRows = 512;
    std::string bytes;  // the cells' bytes, back to back
    // Cells: sort title, title, text and, in a keyed batch, the sort key.
    struct Row {
      std::size_t at[4];
      std::size_t size[4];
      bool present[4];
      const char* stored_text;  // or the text as stored, not copied (add_stored_text)
    };
    std::vector<Row> rows;
    bool keyed = false;  // the caller made the rows' sort keys
  };

  // `collator`: the table's, which the thread uses; the caller makes sort
  // keys with a copy of it when it has one.
  Background(RowSink& sink, const TitleCollator& collator) : sink_(sink) {
    if (!caller_keys_.open_copy(collator)) can_help_ = false;
  }

  void start(Status* why) {
    thread_ = platform::start_thread(
        "export-rows", [this] { run(); }, why);
  }
  bool running() const { return thread_.joinable(); }

  void add(Cell sort_title, Cell title, Cell text) { add(sort_title, title, text, nullptr); }
  void add_stored_text(Cell sort_title, Cell title, std::string_view stored_text) {
    add(sort_title, title, stored_text, stored_text.data());
  }

  // The characters written as '?' in the rows stored.
  std::uint64_t finish() {
    if (batch_ != nullptr) publish();
    ring_.finish();
    if (thread_.joinable()) thread_.join();
    if (failed_) std::rethrow_exception(failed_);
    return substitutions_;
  }

  ~Background() {
    ring_.stop();  // an export that ends early drops the rows in flight
  }

 private:
  // Copies the cells into the batch, all but a stored text (at `stored_text`).
  void add(Cell sort_title, Cell title, Cell text, const char* stored_text) {
    if (batch_ == nullptr) {
      // When the thread is behind (no batch free), the next batch's sort
      // keys are made here, and the thread catches up.
      batch_ = ring_.try_acquire();
      const bool behind = batch_ == nullptr;
      if (behind) batch_ = ring_.acquire();
      if (batch_ == nullptr) return;  // the thread has stopped: finish() says why
      batch_->bytes.clear();
      batch_->rows.clear();
      batch_->keyed = behind && can_help_;
    }
    Batch::Row row{};
    row.stored_text = stored_text;
    const Cell cells[3] = {sort_title, title, text};
    for (std::size_t c = 0; c < 3; ++c) {
      row.present[c] = cells[c].has_value();
      if (!cells[c]) continue;
      row.size[c] = cells[c]->size();
      if (c == 2 && stored_text != nullptr) continue;
      row.at[c] = batch_->bytes.size();
      batch_->bytes.append(*cells[c]);
    }
    if (batch_->keyed) {
      row.present[3] = true;
      row.at[3] = batch_->bytes.size();
      if (sort_title) caller_keys_.append_key(*sort_title, batch_->bytes);
      row.size[3] = batch_->bytes.size() - row.at[3];
    }
    batch_->rows.push_back(row);
    if (batch_->rows.size() == Batch::kRows) publish();
  }

  void publish() {
    ring_.publish();
    batch_ = nullptr;
  }

  void run() {
    try {
      while (Batch* batch = ring_.take()) {
        for (const Batch::Row& row : batch->rows) {
          Cell cells[4];
          for (std::size_t c = 0; c < 4; ++c) {
            if (row.present[c] && (c != 2 || row.stored_text == nullptr))
              cells[c] = std::string_view(batch->bytes).substr(row.at[c], row.size[c]);
          }
          if (row.stored_text != nullptr) {
            cells[2] = std::string_view(row.stored_text, row.size[2]);
            substitutions_ += sink_.store_stored_text(cells[0], cells[1], *cells[2], cells[3]);
          } else {
            substitutions_ += sink_.store(cells[0], cells[1], cells[2], cells[3]);
          }
        }
        ring_.give_back();
      }
    } catch (...) {
      failed_ = std::current_exception();
      ring_.stop();
    }
  }

  RowSink& sink_;
  TitleCollator caller_keys_;  // the caller's copy of the table's collator
  bool can_help_ = true;
  BufferRing<Batch, 4> ring_;
  Batch* batch_ = nullptr;  // being filled by the caller
  std::exception_ptr failed_;
  std::uint64_t substitutions_ = 0;  // the thread's count, taken by finish()
  std::jthread thread_;              // last: joined before the ring goes
};

RowSink::RowSink(RowTable& table, ExportResult& counts) : table_(table), counts_(counts) {}

RowSink::~RowSink() = default;

void RowSink::in_background() {
  background_ = std::make_unique<Background>(*this, table_.collator());
  Status no_thread;
  background_->start(&no_thread);
  if (!background_->running()) background_.reset();  // the caller stores the rows itself
}

void RowSink::add(Cell sort_title, Cell title, Cell text) {
  if (background_) {
    background_->add(sort_title, title, text);
  } else {
    counts_.substitutions += store(sort_title, title, text);
  }
}

void RowSink::add_stored_text(Cell sort_title, Cell title, std::string_view stored_text) {
  if (background_) {
    background_->add_stored_text(sort_title, title, stored_text);
  } else {
    counts_.substitutions += store_stored_text(sort_title, title, stored_text);
  }
}

void RowSink::finish() {
  if (!background_) return;
  const std::unique_ptr<Background> background = std::move(background_);
  counts_.substitutions += background->finish();
}

std::uint64_t RowSink::store(Cell sort_title, Cell title, Cell text, Cell key) {
  if (!text || !title) {
    table_.add_null(sort_title, text ? NullField::title : NullField::text);
    return 0;
  }
  const std::uint64_t substitutions = converted(*title, title_) + converted(*text, text_);
  add_converted(sort_title, key);
  return substitutions;
}

std::uint64_t RowSink::store_stored_text(Cell sort_title, Cell title, std::string_view stored_text,
                                         Cell key) {
  if (!title) {
    table_.add_null(sort_title, NullField::title);
    return 0;
  }
  text_.clear();
  const std::uint64_t substitutions =
      converted(*title, title_) +
      jet4_text_to_cp1250(reinterpret_cast<const unsigned char*>(stored_text.data()),
                          stored_text.size(), text_);
  add_converted(sort_title, key);
  return substitutions;
}

void RowSink::add_converted(Cell sort_title, Cell key) {
  if (key) {
    table_.add_keyed(*key, title_, text_);
  } else {
    table_.add(sort_title, title_, text_);
  }
}

bool TableRows::header(const std::vector<std::string>& names) {
  static constexpr const char* kWanted[] = {"TitleLexon", "TextLexon", "Title"};
  bool found[3] = {false, false, false};
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t w = 0; w < 3; ++w) {
      if (!found[w] && equal_ignoring_case(names[i], kWanted[w])) {
        found[w] = true;
        columns_[w] = i;
        names_[w] = names[i];
      }
    }
  }
  for (std::size_t w = 0; w < 2; ++w) {
    if (!found[w]) {
      failure_ = column_not_found_error(kWanted[w], names, where_);
      return false;
    }
  }
  have_title_ = found[2];
  return true;
}

void TableRows::row(std::span<const Cell> cells) {
  const auto cell = [&](std::size_t column) -> Cell {
    return column < cells.size() ? cells[column] : Cell(std::string_view());
  };
  const Cell title = cell(columns_[0]);
  sink_.add(have_title_ ? cell(columns_[2]) : title, title, cell(columns_[1]));
}

}  // namespace xv::sources
