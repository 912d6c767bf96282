// What the dictionary readers (dictd, StarDict) deliver: one entry per
// headword in the file's order, its definition already one line
// (flatten.h), and the dictionary's own description.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/status.h"

namespace xv::sources {

struct Entry {
  std::string headword;
  std::string definition;
};

// Called once per entry; a failed Status stops the read and is returned.
using EntryFn = std::function<Status(Entry&& entry)>;

// Name and value pairs in the file's order: dictd's 00-database-* entries
// (named without that prefix: "short", "info", "url", ...; each value one
// line), or the fields of a StarDict .ifo ("bookname", "wordcount", ...).
struct DictInfo {
  std::vector<std::pair<std::string, std::string>> items;
};

}  // namespace xv::sources
