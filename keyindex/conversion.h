// One conversion: a packed dictionary (base + ".xv1") into a key index file
// (base + ".xv2").
//
// The console text is part of the program's behaviour and goes to
// `options.console` exactly: "Converting...\n", then "%d %d\r" (record number,
// node count) after every record and "Add next collision level %s\n" when a
// collision chain grows a level. Warnings about records that had to be cut
// go to `options.diagnostics`.
//
// Nothing is lost: the key index file is written to a temporary file beside
// it and renamed into place only when complete, so a failed conversion leaves
// a previous file as it was; the staging file is removed in every case. A
// conversion whose output, input and staging file are not three different
// files (a link from one to another) is refused before anything is written;
// so is one whose staging file another keyindex holds (staging_file.h).
// When the key index file is the process's standard output, the console
// text goes to stderr instead of stdout.
//
// Two ways give the same file, console text and warnings: an input that is
// a regular file is read through mappings and its trie built at once from
// the sorted digit strings while the records are staged
// (mapped_conversion.h); any other input, or a conversion that reports its
// progress, goes record by record through the key trie (convert_streams).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/file_copy.h"
#include "common/platform/writable_file.h"
#include "common/status.h"

namespace xv::keyindex {

struct Paths {
  std::string input;   // base + ".xv1"
  std::string output;  // base + ".xv2"
};

// The base name is cut by xv::base_name (base_name.h): at the first '.' of
// its last path component, a dot that starts the component not counting.
// "words", "words.xv1" and "words.txt" all give words.xv1 / words.xv2;
// "my.dicts/words.v2" gives my.dicts/words.xv1.
Paths make_paths(std::string_view base_name);

struct ConversionOptions {
  std::string contact_link;              // "sms://+<digits>", at most 31 bytes
  std::FILE* console = stdout;           // the progress text
  std::FILE* diagnostics = stderr;       // warnings about cut records
  std::string staging_path = "tmp.xxx";  // in the working directory
  // Wait until the key index file is on the disk before it replaces the
  // previous one (AtomicFile::Durability::synced); false leaves the disk
  // write to the kernel.
  bool sync = true;
  // The user's terminal shows UTF-8: when the console is a terminal, the
  // title in "Add next collision level" is shown in UTF-8 (into a file or a
  // pipe it stays the Windows-1250 bytes of the format).
  bool utf8_terminal = false;
  // How the record area is copied from the staging file: by the kernel, by
  // hand where it cannot (the default), or always by hand (for tests).
  platform::RangeCopy record_copy = platform::copy_file;
  // Called on the indexing thread after each batch of records with the
  // records indexed and the input bytes read so far; returning false cancels
  // the conversion (its status is then of kind cancelled).
  std::function<bool(std::uint32_t records, std::uint64_t input_bytes)> progress;
};

struct ConversionResult {
  Status status;              // why the conversion failed, naming the file
  std::uint32_t records = 0;  // records converted
  Status staging_removal;     // why the staging file could not be deleted at the end
  // Temporary files of the output left by runs that did not finish, which
  // were removed (AtomicFile::removed_leftovers).
  std::vector<std::string> removed_leftovers;
};

ConversionResult convert_dictionary(std::string_view label, std::string_view base_name,
                                    const ConversionOptions& options);

// The files of one conversion, opened by the caller; the names appear in
// messages (the output's is its own). `output` and `staging` are empty and
// seekable, `staging` open for reading and writing; memory files (memfd)
// keep the whole conversion in memory.
struct ConversionStreams {
  std::FILE* input;
  std::string input_name;
  platform::DescriptorFile& output;
  std::FILE* staging;
  std::string staging_name;
};

// The conversion itself over files the caller owns: writes the whole key
// index file, header last, by `streams.output`'s descriptor, and leaves
// committing it (and removing the staging stream) to the caller; it does not
// print "Converting...". convert_dictionary() is this
// over the files of a base name. options.staging_path and options.sync are
// not used here.
ConversionResult convert_streams(std::string_view label, const ConversionStreams& streams,
                                 const ConversionOptions& options);

}  // namespace xv::keyindex
