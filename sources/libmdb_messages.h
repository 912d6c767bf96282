// libmdb prints its own warnings and errors on the C library's stderr
// stream ("offset 57344 is beyond EOF", "Warning: incorrect memo length").
// They are not Tabulo's words, and they come too late to tell which value
// they were about. While a LibmdbMessages::Catch lives, stderr is a stream
// that keeps those lines here instead; the reader turns the ones that mean a
// failed read into its own statuses and drops the rest.
//
// glibc lets a program assign stderr. The assignment is process-wide: only
// the thread that reads the database should print on stderr meanwhile (a
// message from another thread would be caught too).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace xv::sources {

class LibmdbMessages {
 public:
  LibmdbMessages();
  ~LibmdbMessages();
  LibmdbMessages(const LibmdbMessages&) = delete;
  LibmdbMessages& operator=(const LibmdbMessages&) = delete;

  // Catches what libmdb prints while it lives (nested catches are fine).
  class Catch {
   public:
    explicit Catch(LibmdbMessages& messages);
    ~Catch();
    Catch(const Catch&) = delete;
    Catch& operator=(const Catch&) = delete;

   private:
    std::FILE* saved_;
  };

  // Lines caught so far that report a read that failed: a page beyond the
  // end of the file or not of the kind expected, a row that is not there, a
  // memo shorter than its length. (A usage map that libmdb mistrusts and
  // works around is no failure.)
  std::size_t failed_reads() const { return failed_reads_; }

  // Everything caught so far.
  const std::string& text() const { return text_; }

  // Adds one line as if libmdb had printed it (the stream's write function).
  void add(std::string_view bytes);

 private:
  std::FILE* stream_ = nullptr;
  std::string text_;
  std::string line_;  // the line being printed
  std::size_t failed_reads_ = 0;
};

}  // namespace xv::sources
