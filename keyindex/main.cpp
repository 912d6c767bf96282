// keyindex LABEL BASENAME [LABEL BASENAME ...]
// Turns packed dictionaries (BASENAME.xv1) into key index files (BASENAME.xv2).
#include <cstdio>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "common/platform/file_info.h"
#include "common/usage_error.h"
#include "keyindex/cli.h"
#include "keyindex/conversion.h"
#include "keyindex/label.h"

#ifndef KEYINDEX_CONTACT_LINK
#error "KEYINDEX_CONTACT_LINK must be set by the build"
#endif

int main(int argc, char** argv) {
  if (argc <= 1) return argc;  // nothing printed, nothing touched
  using xv::keyindex::Command;
  const Command command = xv::keyindex::parse_command_line(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  if (const auto status =
          xv::answer_without_running(command, "keyindex", xv::keyindex::help_text(),
                                     xv::keyindex::version_text(KEYINDEX_CONTACT_LINK))) {
    return *status;
  }

  std::vector<char> console_buffer(xv::platform::is_terminal(stdout) ? 1 << 12 : 1 << 16);
  std::setvbuf(stdout, console_buffer.data(), _IOFBF, console_buffer.size());

  xv::keyindex::ConversionOptions options;
  options.contact_link = KEYINDEX_CONTACT_LINK;
  options.sync = command.sync;

  bool failed = false;
  bool staging_removed = true;
  for (const xv::keyindex::Pair& pair : command.pairs) {
    const xv::keyindex::HeaderLabel label = xv::keyindex::header_label(pair.label);
    const auto note = xv::keyindex::base_name_note(pair.base_name);
    if (!label.error.empty() || note) std::fflush(stdout);
    if (!label.error.empty()) {
      std::fprintf(stderr, "keyindex: %s\n", label.error.c_str());
      failed = true;
      continue;
    }
    if (note) std::fprintf(stderr, "keyindex: %s\n", note->c_str());
    xv::keyindex::ConversionResult result;
    try {
      result = xv::keyindex::convert_dictionary(label.bytes, pair.base_name, options);
    } catch (const std::bad_alloc&) {  // its files are removed by now
      result.status = xv::Status::error("out of memory converting " + pair.base_name);
    }
    if (!result.status.ok()) {
      std::fflush(stdout);
      std::fprintf(stderr, "keyindex: %s\n", result.status.message().c_str());
      failed = true;
    }
    if (!result.staging_removal) {
      std::fflush(stdout);
      std::fprintf(stderr, "keyindex: %s\n", result.staging_removal.message().c_str());
    }
    staging_removed = result.staging_removal.ok();
  }
  std::fflush(stdout);
  if (command.unpaired) {
    std::fputs(
        xv::usage_error_text("keyindex", xv::keyindex::unpaired_error(*command.unpaired)).c_str(),
        stderr);
    failed = true;
  }
  if (failed) return 1;
  return staging_removed ? 0 : 255;
}
