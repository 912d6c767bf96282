// keyindex LABEL BASENAME [LABEL BASENAME ...]
// Turns packed dictionaries (BASENAME.xv1) into key index files (BASENAME.xv2).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "conversion.h"

#ifndef KEYINDEX_CONTACT_LINK
#error "KEYINDEX_CONTACT_LINK must be set by the build"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: keyindex [--no-sync] LABEL BASENAME [LABEL BASENAME ...]\n"
    "\n"
    "Builds the key index file BASENAME.xv2, which the phone dictionary reads,\n"
    "from the packed dictionary BASENAME.xv1, for each pair in turn.\n"
    "\n"
    "  LABEL     the dictionary's name in the file's header, at most 15 bytes\n"
    "  BASENAME  path of the dictionary; an extension is dropped, so \"words\",\n"
    "            \"words.xv1\" and \"words.txt\" all read words.xv1 and write words.xv2\n"
    "\n"
    "The staging file \"tmp.xxx\" is made in the working directory during each\n"
    "conversion and removed afterwards, so run one keyindex per directory at a time.\n"
    "A failed conversion leaves an existing .xv2 untouched.\n"
    "Titles over 255 bytes and texts over 65,535 bytes are cut, with a warning.\n"
    "\n"
    "Output: \"Converting...\", then the record number and the trie's node count\n"
    "after every record.\n"
    "Exit status: 0 when every conversion succeeded, 1 when one failed or an\n"
    "argument was left without a base name, 255 when the staging file could not\n"
    "be removed.\n"
    "\n"
    "  --no-sync  do not wait for the disk before replacing BASENAME.xv2 (faster;\n"
    "             after a crash or power loss right after the run, the file may\n"
    "             be empty or incomplete)\n"
    "  --help     show this text\n"
    "  --version  show the version and the contact link written into headers\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc <= 1) return argc;  // nothing printed, nothing touched
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("keyindex 1.0 (contact link %s)\n", KEYINDEX_CONTACT_LINK);
    return 0;
  }

  std::vector<char> console_buffer(::isatty(STDOUT_FILENO) ? 1 << 12 : 1 << 16);
  std::setvbuf(stdout, console_buffer.data(), _IOFBF, console_buffer.size());

  xv::keyindex::ConversionOptions options;
  options.contact_link = KEYINDEX_CONTACT_LINK;
  // Options come before the pairs; "--" ends them (for a label that starts
  // with "--no-sync").
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (std::strcmp(argv[i], "--no-sync") == 0) {
      options.sync = false;
    } else {
      if (std::strcmp(argv[i], "--") == 0) ++i;
      break;
    }
  }
  if (i == argc) return 1;  // options only: as without arguments

  bool failed = false;
  bool staging_removed = true;
  for (; i + 1 < argc; i += 2) {
    xv::keyindex::ConversionResult result;
    try {
      result = xv::keyindex::convert_dictionary(argv[i], argv[i + 1], options);
    } catch (const std::bad_alloc&) {  // its files are removed by now
      result.status = xv::Status::error(std::string("out of memory converting ") + argv[i + 1]);
    }
    if (!result.status.ok()) {
      std::fflush(stdout);
      std::fprintf(stderr, "keyindex: %s\n", result.status.message().c_str());
      failed = true;
    }
    if (!result.staging_removed) {
      std::fflush(stdout);
      std::fprintf(stderr, "keyindex: %s\n", result.staging_error.c_str());
    }
    staging_removed = result.staging_removed;
  }
  std::fflush(stdout);
  if (i < argc) {
    std::fprintf(stderr, "keyindex: \"%s\" has no base name after it; nothing converted for it\n",
                 argv[i]);
    failed = true;
  }
  if (failed) return 1;
  return staging_removed ? 0 : 255;
}
