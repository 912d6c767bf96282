#include "common/options.h"

#include <algorithm>
#include <optional>

#include "common/xv_version.h"

namespace xv {
namespace {

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }
bool is_version(std::string_view arg) { return arg == "--version" || arg == "-V"; }

// The optimal string alignment distance: insertions, deletions, substitutions
// and swaps of two neighbours each count 1.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// How far a typed option may be from a known one to be offered as the one
// meant: one edit for short names ("-db" for "--db"), two for longer ones.
std::size_t closeness_limit(std::string_view known) { return known.size() >= 6 ? 2 : 1; }

std::optional<std::string_view> closest(std::string_view typed,
                                        std::span<const std::string_view> known) {
  std::optional<std::string_view> best;
  std::size_t best_distance = 0;
  bool tie = false;
  for (const std::string_view name : known) {
    const std::size_t distance = edit_distance(typed, name);
    if (distance > closeness_limit(name)) continue;
    if (!best || distance < best_distance) {
      best = name;
      best_distance = distance;
      tie = false;
    } else if (distance == best_distance && name != *best) {
      tie = true;
    }
  }
  if (tie) return std::nullopt;
  return best;
}

}  // namespace

std::string unknown_option_message(std::string_view arg, std::span<const std::string_view> known) {
  std::string message = "unknown option '" + std::string(arg) + "'";
  // "--nmae=x" is compared by its name.
  std::string_view typed = arg;
  if (const auto eq = typed.find('='); typed.starts_with("--") && eq != std::string_view::npos) {
    typed = typed.substr(0, eq);
  }
  if (const auto name = closest(typed, known)) {
    message.append("; did you mean '").append(*name).append("'?");
  }
  return message;
}

ParsedArguments parse_arguments(std::span<const std::string> args,
                                std::span<const OptionSpec> options) {
  ParsedArguments parsed;
  bool help = false;
  bool version = false;
  std::vector<const OptionSpec*> seen;
  const auto fail = [&](std::string message) {
    if (parsed.status.ok()) parsed.status = Status::usage(std::move(message));
  };
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg.front() != '-') {
      parsed.positionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (is_help(arg)) {
      help = true;
      continue;
    }
    if (is_version(arg)) {
      version = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> attached;  // the V of "--x=V"
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
      attached = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const auto spec = std::find_if(options.begin(), options.end(),
                                   [&](const OptionSpec& o) { return o.name == name; });
    if (spec == options.end()) {
      std::vector<std::string_view> known = {"--help", "--version"};
      for (const OptionSpec& o : options) known.push_back(o.name);
      fail(unknown_option_message(arg, known));
      continue;
    }
    if (spec->flag_target != nullptr) {
      if (attached) {
        fail("option '" + std::string(name) + "' takes no value");
      } else if (parsed.status.ok()) {
        *spec->flag_target = spec->flag_value;
      }
      continue;
    }
    std::string value;
    if (attached) {
      value = *attached;
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      fail(std::string(name) + " needs " + std::string(spec->what));
      continue;
    }
    if (spec->once && std::find(seen.begin(), seen.end(), &*spec) != seen.end()) {
      fail(std::string(name) + " is given twice");
      continue;
    }
    seen.push_back(&*spec);
    if (parsed.status.ok() && spec->value_target != nullptr) {
      *spec->value_target = std::move(value);
      if (spec->value_given != nullptr) *spec->value_given = true;
    }
  }
  if (help || version) {
    parsed.action = help ? ArgumentAction::help : ArgumentAction::version;
    parsed.status = Status();
  }
  return parsed;
}

std::vector<std::string> arguments_after_program(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::string usage_error_text(std::string_view program, std::string_view message,
                             std::string_view command) {
  std::string text;
  text.append(program).append(": ").append(message).append("\nTry '").append(program);
  if (!command.empty()) text.append(" ").append(command);
  text.append(" --help'.\n");
  return text;
}

std::string version_line(std::string_view program) {
  return std::string(program) + " " + kVersionFull + "\n";
}

}  // namespace xv
