#include "xv2tool/options.h"

#include <vector>

#include "common/options.h"

namespace xv::xv2tool {
namespace {

constexpr std::string_view kMainHelp =
    "Usage: xv2tool COMMAND [OPTIONS] FILE.xv2 ...\n"
    "Reads key index files (.xv2), the dictionaries the phone looks up by keys.\n"
    "\n"
    "Commands:\n"
    "  info FILE.xv2                    header fields and trie statistics\n"
    "  verify FILE.xv2                  check every structural rule; exit 1 if unsound\n"
    "  lookup FILE.xv2 KEYS             entries typed with the phone keys KEYS (2-9)\n"
    "  lookup FILE.xv2 --word WORD      entries typed like WORD\n"
    "  unpack FILE.xv2 OUT.xv1          the records back as a packed dictionary\n"
    "  diff OLD NEW                     entries added, removed and changed (exit 0\n"
    "                                   same, 1 different, 2 trouble)\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this help (also: xv2tool COMMAND --help)\n"
    "  -V, --version    show the version\n"
    "  --               after a command: end of its options (for a file name\n"
    "                   that starts with '-')\n"
    "\n"
    "Exit status: 0 success, 1 a file that cannot be read or is not sound, or a\n"
    "word (lookup --word) that searches nothing, 2 a usage error.\n";

constexpr std::string_view kInfoHelp =
    "Usage: xv2tool info FILE.xv2\n"
    "Shows the label, contact link, record count, index mode, the three section\n"
    "offsets, the file size, the number of nodes and leaves, the records without\n"
    "key digits, the records not in the trie (dropped duplicates) and the length\n"
    "of the longest collision chain. The label is shown in the terminal's\n"
    "character set (the locale's LC_CTYPE; UTF-8 unless it names another).\n";

constexpr std::string_view kVerifyHelp =
    "Usage: xv2tool verify FILE.xv2\n"
    "Checks the header, the offset table and record area, and the node table\n"
    "(links, collision chains, and that every leaf's title gives the keys of its\n"
    "place in the trie). Prints each problem with its file offset.\n"
    "Exit status 0 when the file is sound, 1 otherwise.\n";

constexpr std::string_view kLookupHelp =
    "Usage: xv2tool lookup [--prefix] [--raw] FILE.xv2 KEYS\n"
    "       xv2tool lookup [--prefix] [--raw] FILE.xv2 --word WORD\n"
    "Lists the entries whose titles are typed with exactly the phone keys KEYS\n"
    "(digits 2-9, e.g. 5239), in the order the phone lists them. --word WORD\n"
    "(UTF-8) takes the keys of WORD instead, folded as keyindex folds titles;\n"
    "when folding ends the word early (at a character no key types), stderr\n"
    "says what was searched and where the word ended (columns in characters).\n"
    "A word whose first character no key types searches nothing: stderr says\n"
    "so, nothing is listed and the exit status is 1.\n"
    "\n"
    "  --prefix     also the entries whose keys begin with KEYS, sorted by keys\n"
    "               (shorter first); entries with the same keys in record order\n"
    "  --raw        print titles and texts as their Windows-1250 bytes, unescaped\n"
    "\n"
    "Each entry is one line: record number, title and text, separated by tabs.\n"
    "Without --raw, titles and texts are UTF-8 and a tab, line feed, carriage\n"
    "return or backslash in them is written as \\t, \\n, \\r or \\\\.\n";

constexpr std::string_view kUnpackHelp =
    "Usage: xv2tool unpack FILE.xv2 OUT.xv1\n"
    "Writes the records of FILE.xv2, in record order, as the packed dictionary\n"
    "OUT.xv1 (replaced only when complete).\n";

constexpr std::string_view kDiffHelp =
    "Usage: xv2tool diff [--summary] [--keys] [--raw] OLD NEW\n"
    "Compares two versions of a dictionary, each a key index file (.xv2) or a\n"
    "packed dictionary (.xv1, whose key index is built in memory as keyindex\n"
    "would write it). Entries are (title, text) pairs, compared as multisets.\n"
    "Of those left without an equal partner, a title left over once on each\n"
    "side is an entry changed; the others are added or removed. One line each,\n"
    "in NEW's order (the removed ones after, in OLD's order):\n"
    "\n"
    "  +<TAB>TITLE<TAB>TEXT             added\n"
    "  -<TAB>TITLE<TAB>TEXT             removed\n"
    "  ~<TAB>TITLE<TAB>OLD<TAB>NEW      changed: the old text, then the new one\n"
    "\n"
    "  --keys       also every key sequence whose candidate list (the titles\n"
    "               lookup shows, in order) differs, in digit order, as\n"
    "               KEYS<TAB>OLD LIST \u2192 NEW LIST (at most ten titles a list)\n"
    "  --summary    only the last line\n"
    "  --raw        titles and texts as their Windows-1250 bytes, unescaped\n"
    "\n"
    "The last line counts: added A, removed R, changed C; K key sequences list\n"
    "differently (without --keys: key sequences not compared). Titles and texts\n"
    "are shown in the terminal's character set, with a tab, line end or\n"
    "backslash escaped as lookup does. Files equal byte for byte are equal\n"
    "without being read entry by entry.\n"
    "Exit status: 0 the same, 1 different, 2 a file that cannot be read or is\n"
    "not sound (with the reason), or a usage error.\n";

struct CommandSpec {
  std::string_view name;
  Options::Action action;
  std::string_view help;
  std::size_t operands;  // files, and keys for lookup by keys
  std::string_view operands_error;
};

constexpr CommandSpec kCommands[] = {
    {"info", Options::Action::info, kInfoHelp, 1, "info takes one file"},
    {"verify", Options::Action::verify, kVerifyHelp, 1, "verify takes one file"},
    {"lookup", Options::Action::lookup, kLookupHelp, 2, "lookup takes a file and the keys"},
    {"unpack", Options::Action::unpack, kUnpackHelp, 2, "unpack takes a file and an output file"},
    {"diff", Options::Action::diff, kDiffHelp, 2, "diff takes two files, OLD and NEW"},
};

Parsed usage_error(std::string_view command, std::string what) {
  Parsed parsed;
  parsed.options.command = command;
  parsed.status = Status::usage(std::move(what));
  return parsed;
}

}  // namespace

Parsed parse_options(std::span<const std::string> args) {
  if (args.empty()) return usage_error("", "no command given");
  const std::string& first = args[0];
  Parsed parsed;
  Options& options = parsed.options;
  if (first == "--help" || first == "-h" || first == "help") {
    options.action = Options::Action::help;
    options.help_text = kMainHelp;
    return parsed;
  }
  if (first == "--version" || first == "-V") {
    options.action = Options::Action::version;
    return parsed;
  }
  const CommandSpec* spec = nullptr;
  for (const CommandSpec& c : kCommands) {
    if (first == c.name) spec = &c;
  }
  if (spec == nullptr && first.size() > 1 && first.front() == '-') {
    constexpr std::string_view kKnown[] = {"--help", "--version"};
    return usage_error("", unknown_option_message(first, kKnown));
  }
  if (spec == nullptr) return usage_error("", "unknown command '" + first + "'");

  options.action = spec->action;
  options.command = spec->name;
  const bool lookup = spec->action == Options::Action::lookup;
  const bool diff = spec->action == Options::Action::diff;
  std::string word;
  bool word_given = false;
  std::vector<OptionSpec> table;
  if (lookup) {
    table = {OptionSpec::flag("--prefix", &options.prefix), OptionSpec::flag("--raw", &options.raw),
             OptionSpec::with_value("--word", &word, "a word", false, &word_given)};
  } else if (diff) {
    table = {OptionSpec::flag("--summary", &options.summary),
             OptionSpec::flag("--keys", &options.key_lists),
             OptionSpec::flag("--raw", &options.raw)};
  }
  const ParsedArguments arguments = parse_arguments(args.subspan(1), table);
  if (arguments.action == ArgumentAction::help) {
    options.action = Options::Action::help;
    options.help_text = spec->help;
    return parsed;
  }
  if (arguments.action == ArgumentAction::version) {
    options.action = Options::Action::version;
    return parsed;
  }
  if (!arguments.status) return usage_error(spec->name, arguments.status.message());
  if (word_given) options.word = word;
  const std::vector<std::string>& operands = arguments.positionals;
  const std::size_t wanted = options.word ? 1 : spec->operands;
  if (operands.size() != wanted) {
    return usage_error(spec->name, options.word ? "lookup --word takes one file"
                                                : std::string(spec->operands_error));
  }
  options.file = operands[0];
  if (spec->action == Options::Action::unpack || diff) options.output = operands[1];
  if (lookup && !options.word) options.keys = operands[1];
  return parsed;
}

}  // namespace xv::xv2tool
