#include "sources/libmdb_messages.h"

#include <array>
#include <string_view>

namespace xv::sources {

namespace {

// Parts of libmdb's messages (mdbtools 1.0) that report a failed read.
constexpr std::array<std::string_view, 10> kFailedRead = {
    "beyond EOF",             // offset %lu is beyond EOF
    "reading page",           // error: reading page %d failed.
    "Unable to read",         // ... page %lu / table %s / columns of table %s
    "Unable to seek",         // Unable to seek to page %lu
    "not a valid",            // Page %lu ... is not a valid table definition page
    "Unable to find",         // Unable to find page row %d
    "incorrect memo length",  // Warning: incorrect memo length
    "Unhandled",              // Unhandled memo/ole field flags = %02x
    "Couldn't",               // Couldn't open file / memory buffer
    "Invalid",                // Invalid page buffer / data location ... in mdb_crack_row
};

bool reports_failed_read(std::string_view line) {
  for (const std::string_view part : kFailedRead) {
    if (line.find(part) != std::string_view::npos) return true;
  }
  return false;
}

ssize_t write_to_messages(void* cookie, const char* data, size_t size) {
  static_cast<LibmdbMessages*>(cookie)->add(std::string_view(data, size));
  return static_cast<ssize_t>(size);
}

}  // namespace

LibmdbMessages::LibmdbMessages() {
  cookie_io_functions_t functions{};
  functions.write = write_to_messages;
  stream_ = fopencookie(this, "w", functions);
  if (stream_ != nullptr) std::setvbuf(stream_, nullptr, _IONBF, 0);
}

LibmdbMessages::~LibmdbMessages() {
  if (stream_ != nullptr) std::fclose(stream_);
}

void LibmdbMessages::add(std::string_view bytes) {
  text_.append(bytes);
  for (const char c : bytes) {
    if (c != '\n') {
      line_.push_back(c);
      continue;
    }
    if (reports_failed_read(line_)) ++failed_reads_;
    line_.clear();
  }
}

LibmdbMessages::Catch::Catch(LibmdbMessages& messages) : saved_(stderr) {
  if (messages.stream_ != nullptr) stderr = messages.stream_;
}

LibmdbMessages::Catch::~Catch() { stderr = saved_; }

}  // namespace xv::sources
