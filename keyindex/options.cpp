#include "keyindex/options.h"

#include <algorithm>

#include "common/base_name.h"
#include "keyindex/conversion.h"

namespace xv::keyindex {

Parsed parse_options(std::span<const std::string> args) {
  Parsed parsed;
  Options& options = parsed.options;
  const OptionSpec table[] = {OptionSpec::flag_off("--no-sync", &options.sync)};
  ParsedArguments arguments = parse_arguments(args, table);
  options.action = arguments.action;
  if (!arguments.runs()) {
    parsed.status = std::move(arguments.status);
    return parsed;
  }
  const std::vector<std::string>& operands = arguments.positionals;
  if (operands.empty()) {
    parsed.status = Status::usage("no LABEL BASENAME pair given");
    return parsed;
  }
  for (std::size_t i = 0; i + 1 < operands.size(); i += 2) {
    options.pairs.push_back({operands[i], operands[i + 1]});
  }
  if (operands.size() % 2 != 0) options.unpaired = operands.back();
  return parsed;
}

std::string unpaired_error(std::string_view argument) {
  std::string message = "\"";
  message.append(argument).append("\" has no base name after it; nothing converted for it");
  return message;
}

std::optional<std::string> base_name_note(std::string_view base_name) {
  const std::string_view dropped = base_name.substr(xv::base_name(base_name).size());
  if (std::count(dropped.begin(), dropped.end(), '.') < 2) return std::nullopt;
  const Paths paths = make_paths(base_name);
  std::string note = "\"";
  note.append(base_name).append("\" is cut at the first dot of its file name: reading ");
  note.append(paths.input).append(", writing ").append(paths.output);
  return note;
}

std::string help_text() {
  return "Usage: keyindex [--no-sync] LABEL BASENAME [LABEL BASENAME ...]\n"
         "\n"
         "Builds the key index file BASENAME.xv2, which the phone dictionary reads,\n"
         "from the packed dictionary BASENAME.xv1, for each pair in turn.\n"
         "\n"
         "  LABEL     the dictionary's name in the file's header, at most 15 bytes;\n"
         "            a label typed in UTF-8 is stored in Windows-1250, the code page\n"
         "            of the file (at most 15 characters then)\n"
         "  BASENAME  path of the dictionary, cut at the first '.' of its file name\n"
         "            (the part after the last '/'; a '.' that starts it does not\n"
         "            count). So \"words\", \"words.xv1\" and \"words.txt\" all read\n"
         "            words.xv1 and write words.xv2, and \"a.b.c.xv1\" reads a.xv1 and\n"
         "            writes a.xv2 (said on stderr when more than one extension is cut)\n"
         "\n"
         "The staging file \"tmp.xxx\" is made in the working directory during each\n"
         "conversion and removed afterwards, so run one keyindex per directory at a time.\n"
         "A failed conversion leaves an existing .xv2 untouched.\n"
         "Titles over 255 bytes and texts over 65,535 bytes are cut, with a warning.\n"
         "\n"
         "Output: \"Converting...\", then the record number and the trie's node count\n"
         "after every record.\n"
         "Exit status: 0 when every conversion succeeded, 1 when one failed, an\n"
         "argument was left without a base name or the command line was wrong, 255\n"
         "when the staging file could not be removed.\n"
         "\n"
         "  --no-sync      do not wait for the disk before replacing BASENAME.xv2\n"
         "                 (faster; after a crash or power loss right after the run,\n"
         "                 the file may be empty or incomplete)\n"
         "  -h, --help     show this text\n"
         "  -V, --version  show the version and the contact link written into headers\n"
         "  --             end of the options: a LABEL or BASENAME may start with '-'\n";
}

std::string version_text(std::string_view contact_link) {
  return version_line("keyindex") + "contact link: " + std::string(contact_link) + "\n";
}

}  // namespace xv::keyindex
