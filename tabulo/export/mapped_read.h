// Reading a memory-mapped file that may shrink under the reader.
//
// libmdb reads the database from memory (access_table.cpp maps the file).
// Should another program truncate the file meanwhile, the pages past its
// new end are no longer backed, and touching one raises SIGBUS, which would
// end the whole program, the window included. Checking the file's size
// before each page cannot prevent that (the file may shrink between the
// check and the read); catching the signal can. So each call that reads the
// mapping runs through read_mapped(): a SIGBUS at an address of the mapping
// during the call jumps back out of it, and the call counts as failed (the
// database is then reported as damaged). A SIGBUS anywhere else, or outside
// such a call, ends the program as it would without this.
//
// The call is left midway, without unwinding: it must be plain C (libmdb),
// or C++ with nothing to destroy on the way out. What it allocated before
// the fault may be lost; the caller closes the database and reports it.
#pragma once

#include <cstddef>

namespace xv::tabulo {

// Runs call(context), and returns true; false when the call touched a page
// of [mapping, mapping + size) that the file no longer backs.
bool run_reading_mapping(const void* mapping, std::size_t size, void (*call)(void*),
                         void* context);

// The same for a callable with nothing to destroy (a lambda that captures
// references).
template <typename Call>
bool read_mapped(const void* mapping, std::size_t size, Call&& call) {
  return run_reading_mapping(
      mapping, size, [](void* context) { (*static_cast<Call*>(context))(); },
      const_cast<void*>(static_cast<const void*>(&call)));
}

}  // namespace xv::tabulo
