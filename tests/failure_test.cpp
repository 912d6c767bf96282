// The programs when the disk, the folders or the input fail them: a message
// on stderr naming the file and the reason, exit status 1, the previous
// output exactly as it was, and no temporary or staging file left.
//
// One table of cases, program x scenario: each scenario is written once
// (FailureTable), each program says once how it is run (Tool), and a row
// names the program, the scenario and what the program must say. The cases
// that only one program has follow the table. The export library's own
// failure cases (truncated databases among them) are in
// sources/dictionary_export_test.cpp; missing inputs and usage errors are in
// each program's own tests.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "common/testing/failure_support.h"
#include "common/testing/running_program.h"
#include "common/testing/test_support.h"
#include "format/packed_record.h"
#include "tabulo/testdata/fixture_path.h"

namespace xv {
namespace {

namespace fs = std::filesystem;
using testing::leftovers;
using testing::read_file;
using testing::write_file;

const std::vector<std::string> kNothingLeft;

// `records` packed records of `text_size` bytes of text each.
std::string dictionary(int records, std::size_t text_size) {
  std::string bytes;
  for (int i = 0; i < records; ++i) {
    encode_packed_record(bytes, "word" + std::to_string(i), std::string(text_size, 'x'));
  }
  return bytes;
}

const std::string kText = "kot\ncat\npies\ndog\n";

// An input that is small (a few records), or big (its output is over 64 KiB).
enum class Size { small, big };

class FailureTable;

// How the table runs one program.
struct Tool {
  std::string program;  // the name of the built program
  std::string base;     // the output's name without its suffix
  std::string suffix;   // the output's suffix
  // Writes the input for the output `output` (a path relative to the test's
  // folder) and returns the input as the command line names it.
  std::function<std::string(FailureTable& test, const std::string& output, Size size)> input;
  // The command line (without the program) that makes `output` from `input`.
  std::function<std::vector<std::string>(const std::string& input, const std::string& output)> args;
  // Checks what every failed run of the program gives besides the message.
  std::function<void(const testing::RunResult& r)> failed_run = [](const testing::RunResult&) {};
  // The output is named by the input's base name (keyindex): a given output
  // name is made a symbolic link to it.
  bool output_by_base = false;
  std::size_t full_disk_size = 16 * 1024;  // a tmpfs the big input's output does not fit
};

enum class Scenario {
  full_disk,            // the output's file system is full (a small tmpfs)
  full_device,          // the output is a device that fails every write (ENOSPC)
  unwritable_folder,    // the output's folder takes no files
  input_is_a_folder,    // the input names a folder
  missing_input,        // the input names nothing
  unreadable_input,     // the input has no read permission
  output_is_the_input,  // the output names the input: by its name or by a link
  standard_output,      // the output is standard output (/dev/stdout or a link to it)
  output_link,          // the output is a symbolic link: its file is replaced, the link stays
  signal_mid_run,       // a signal while the program waits for more of its input (a FIFO)
  signal_at_fsync,      // a signal with the new output complete, about to be renamed
  file_size_limit,      // ulimit -f: the write past it fails (EFBIG)
  out_of_memory,        // an input that never ends, in a small address space
  longest_name,         // an output name of the longest length a folder takes
};

struct Case {
  const char* tool;
  Scenario scenario;
  // What stderr holds; "{out}" stands for the output as the command line
  // names it. For standard_output: the whole of stderr, or its start when
  // it ends in "...".
  std::string message;
  int number = 0;  // the signal, a size limit or a name length, for the scenarios that take one
  std::string out = "*";  // what stdout holds, where that is checked ("*": anything)
};

std::string replaced(std::string text, const std::string& output) {
  const std::string mark = "{out}";
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), output);
    at += output.size();
  }
  return text;
}

const Tool& tool(const std::string& name);

class FailureTable : public testing::TempDirFixture<::testing::TestWithParam<Case>> {
 public:
  using TempDirFixture::path;
  // The program's path and `args`.
  std::vector<std::string> command(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{testing::program(tool_->program)};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  // A key index file made by the keyindex program at `base`.xv2.
  void make_key_index(const std::string& base, Size size) {
    write_file(path(base + ".xv1"), size == Size::big ? dictionary(40, 1000) : dictionary(3, 10));
    const auto r = testing::run({testing::program("keyindex"), "L", base}, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    fs::remove(path(base + ".xv1"));
  }

 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    tool_ = &tool(GetParam().tool);
    if (!fs::exists(testing::program(tool_->program))) {
      GTEST_SKIP() << tool_->program << " is not built";
    }
  }

  std::string output(const std::string& folder = "") const {
    return (folder.empty() ? "" : folder + "/") + tool_->base + tool_->suffix;
  }

  // What a plain run gives for the small input.
  std::string reference_output() {
    fs::create_directories(path("reference"));
    const std::string out = "reference/" + tool_->base + tool_->suffix;
    const std::string input = tool_->input(*this, out, Size::small);
    const auto r = testing::run(command(tool_->args(input, out)), dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bytes = read_file(path(out));
    fs::remove_all(path("reference"));
    return bytes;
  }

  // Runs the program in `cwd` and checks what every failure must give:
  // exit status 1, the row's message, `previous` (unless empty) still
  // holding "previous", nothing left behind.
  testing::RunResult expect_failure(const std::vector<std::string>& args, const std::string& named,
                                    const fs::path& previous, const fs::path& cwd = {},
                                    long file_size_limit = 0) {
    const auto r = testing::expect_failed_run(command(args), cwd.empty() ? dir_ : cwd,
                                              replaced(GetParam().message, named), previous, dir_,
                                              file_size_limit);
    tool_->failed_run(r);
    if (GetParam().out != "*") {
      EXPECT_EQ(r.out, replaced(GetParam().out, named));
    }
    return r;
  }

  const Tool* tool_ = nullptr;
};

const Tool& tool(const std::string& name) {
  static const std::vector<Tool> tools = [] {
    Tool keyindex{"keyindex", "words", ".xv2",
                  [](FailureTable& t, const std::string& output, Size size) {
                    const std::string base = output.substr(0, output.size() - 4);
                    write_file(t.path(base + ".xv1"),
                               size == Size::big ? dictionary(40, 1000) : dictionary(3, 10));
                    return base + ".xv1";
                  },
                  [](const std::string& input, const std::string&) {
                    return std::vector<std::string>{"L", input.substr(0, input.size() - 4)};
                  }};
    keyindex.output_by_base = true;
    keyindex.full_disk_size = 96 * 1024;

    Tool linepack{"linepack", "out", ".xv1",
                  [](FailureTable& t, const std::string&, Size size) {
                    write_file(t.path("in.txt"), size == Size::big
                                                     ? "title\n" + std::string(200000, 't') + "\n"
                                                     : kText);
                    return std::string("in.txt");
                  },
                  [](const std::string& input, const std::string& output) {
                    return std::vector<std::string>{input, output};
                  }};
    linepack.failed_run = [](const testing::RunResult& r) {
      EXPECT_EQ(r.out.find("Gotowe"), std::string::npos) << r.out;
    };
    linepack.full_disk_size = 64 * 1024;

    Tool xv2tool{"xv2tool", "out", ".xv1",
                 [](FailureTable& t, const std::string&, Size size) {
                   t.make_key_index("in", size);
                   return std::string("in.xv2");
                 },
                 [](const std::string& input, const std::string& output) {
                   return std::vector<std::string>{"unpack", input, output};
                 }};

    Tool tabulo{"Tabulo", "out", ".xv1",
                [](FailureTable& t, const std::string&, Size size) {
                  fs::copy_file(tabulo::fixture(size == Size::big ? "dictionary.mdb"
                                                                  : "dictionary_lowercase.mdb"),
                                t.path("in.mdb"), fs::copy_options::overwrite_existing);
                  return std::string("in.mdb");
                },
                [](const std::string& input, const std::string& output) {
                  return std::vector<std::string>{"--db", input, "--out", output};
                }};
    tabulo.failed_run = [](const testing::RunResult& r) {
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(" in procedure cmdLexon_xv1_Click of Form frmMain\n"), std::string::npos)
          << r.err;
    };
    return std::vector<Tool>{keyindex, linepack, xv2tool, tabulo};
  }();
  for (const Tool& t : tools) {
    if (t.program == name) return t;
  }
  ADD_FAILURE() << "no tool " << name;
  return tools.front();
}

TEST_P(FailureTable, FailsAsItShould) {
  const Case& c = GetParam();
  const Tool& t = *tool_;
  switch (c.scenario) {
    case Scenario::full_disk: {
      testing::TmpfsMount disk(path("disk"), t.full_disk_size);
      if (!disk.mounted()) GTEST_SKIP() << disk.why() << " (the file-size limit cases stand in)";
      // keyindex runs in the full folder: its staging file fills it too.
      const bool inside = t.output_by_base;
      const std::string out = inside ? output() : output("disk");
      const std::string input = t.input(*this, inside ? "disk/" + out : out, Size::big);
      write_file(path("disk/" + output()), "previous");
      expect_failure(t.args(inside ? input.substr(5) : input, out), out, path("disk/" + output()),
                     inside ? path("disk") : fs::path());
      break;
    }
    case Scenario::full_device: {
      const fs::path device = testing::full_device(dir_);
      const std::string input = t.input(*this, output(), Size::small);
      std::string out = device.string();
      if (t.output_by_base) {
        fs::create_symlink(device, path(output()));
        out = output();
      }
      expect_failure(t.args(input, out), out, {});
      EXPECT_TRUE(testing::is_character_device(device)) << "the device was replaced";
      if (t.output_by_base) {
        EXPECT_TRUE(fs::is_symlink(path(output())));
      }
      break;
    }
    case Scenario::unwritable_folder: {
      std::string input;
      const testing::UnwritableFolder locked(path("locked"), [&] {
        input = t.input(*this, output("locked"), Size::small);
        write_file(path(output("locked")), "previous");
      });
      if (!locked.why_not().empty()) GTEST_SKIP() << locked.why_not();
      expect_failure(t.args(input, output("locked")), output("locked"), path(output("locked")));
      break;
    }
    case Scenario::input_is_a_folder:
    case Scenario::missing_input:
    case Scenario::unreadable_input: {
      if (c.scenario == Scenario::unreadable_input && testing::running_as_root()) {
        GTEST_SKIP() << "root reads files without read permission";
      }
      const std::string input = t.input(*this, output(), Size::small);
      if (c.scenario == Scenario::unreadable_input) {
        fs::permissions(path(input), fs::perms::none);
      } else {
        fs::remove(path(input));
        if (c.scenario == Scenario::input_is_a_folder) fs::create_directories(path(input));
      }
      write_file(path(output()), "previous");
      expect_failure(t.args(input, output()), output(), path(output()));
      break;
    }
    case Scenario::output_is_the_input: {
      const std::string input = t.input(*this, output(), Size::small);
      const std::string bytes = read_file(path(input));
      std::vector<std::string> names = {"hard" + t.suffix, "soft" + t.suffix};
      if (!t.output_by_base) names.insert(names.begin(), {input, "./" + input});
      for (const std::string& name : names) {
        SCOPED_TRACE(name);
        if (name.starts_with("hard")) fs::create_hard_link(path(input), path(name));
        if (name.starts_with("soft")) fs::create_symlink(input, path(name));
        std::string out = name;
        if (t.output_by_base && name != output()) {
          fs::rename(path(name), path(output()));
          out = output();
        }
        // Tabulo is given the output as a full path.
        if (t.program == "Tabulo") out = path(out).string();
        expect_failure(t.args(input, out), out, {});
        EXPECT_EQ(read_file(path(input)), bytes);
        if (t.output_by_base) fs::remove(path(output()));
      }
      break;
    }
    case Scenario::standard_output: {
      const std::string expected = reference_output();
      const std::string input = t.input(*this, output(), Size::small);
      const std::string expected_err = c.message;
      const auto check = [&](const testing::RunResult& r, const std::string& out) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected);
        const std::string err = replaced(expected_err, out);
        if (err.ends_with("...")) {
          EXPECT_TRUE(r.err.starts_with(err.substr(0, err.size() - 3))) << r.err;
        } else {
          EXPECT_EQ(r.err, err);
        }
        EXPECT_EQ(leftovers(dir_), kNothingLeft);
      };
      if (t.output_by_base) {
        // Named by its base name, the output is a link to standard output,
        // which is a file (a key index is written with seeks).
        const std::string no_private_dev = testing::why_no_private_dev();
        for (const bool real_dev : {true, false}) {
          if (real_dev && !no_private_dev.empty()) continue;
          SCOPED_TRACE(real_dev ? "/dev/stdout" : "/proc/self/fd/1");
          fs::remove(path(output()));
          fs::create_symlink(real_dev ? "/dev/stdout" : "/proc/self/fd/1", path(output()));
          testing::Launch launch(command(t.args(input, output())), dir_);
          launch.private_dev = real_dev;
          check(testing::run(launch), output());
          EXPECT_TRUE(fs::is_symlink(path(output())));
        }
        break;
      }
      testing::for_each_standard_output_way(path("stdout-link"), [&](const auto& way) {
        testing::Launch launch(command(t.args(input, way.output)), dir_);
        way.apply(launch);
        check(testing::run(launch), way.output);
        EXPECT_TRUE(fs::is_symlink(path("stdout-link")));
      });
      break;
    }
    case Scenario::output_link: {
      // A relative link, a link to that link, and a dangling link (which
      // gets its file); an existing file keeps its mode.
      const std::string expected = reference_output();
      const std::string input = t.input(*this, output(), Size::small);
      fs::create_directories(path("real"));
      write_file(path("real/" + output()), "previous");
      ::chmod(path("real/" + output()).c_str(), 0600);
      const struct {
        std::string link, target, file;
      } links[] = {{"relative", "real/" + output(), "real/" + output()},
                   {"chain", "relative" + t.suffix, "real/" + output()},
                   {"dangling", "real/new" + t.suffix, "real/new" + t.suffix}};
      for (const auto& l : links) {
        if (c.number == 1 && l.link != "relative") continue;  // the relative link alone
        SCOPED_TRACE(l.link);
        const std::string link = l.link + t.suffix;
        fs::create_symlink(l.target, path(link));
        std::string out = link;
        if (t.output_by_base) {
          fs::rename(path(link), path(output()));
          out = output();
        }
        const auto r = testing::run(command(t.args(input, out)), dir_);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(path(out)));
        EXPECT_EQ(read_file(path(l.file)), expected);
        EXPECT_EQ(leftovers(dir_), kNothingLeft);
        if (t.output_by_base) fs::rename(path(output()), path(link));
      }
      struct stat status {};
      ASSERT_EQ(::stat(path("real/" + output()).c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0600u);
      break;
    }
    case Scenario::signal_mid_run: {
      const std::string input = t.input(*this, output(), Size::small);
      const std::string bytes = read_file(path(input));
      fs::remove(path(input));
      write_file(path(output()), "previous");
      testing::InputPipe pipe(path(input));
      testing::RunningProgram program(testing::Launch(command(t.args(input, output())), dir_));
      ASSERT_TRUE(pipe.open());
      ASSERT_TRUE(pipe.write(bytes));
      // Its temporary file made (and keyindex's staging file).
      const std::size_t files = t.output_by_base ? 2 : 1;
      ASSERT_TRUE(testing::wait_for([&] { return leftovers(dir_).size() == files; }));
      program.send(c.number);
      const auto r = program.finish();
      EXPECT_EQ(r.status, 128 + c.number) << r.err;
      EXPECT_EQ(read_file(path(output())), "previous");
      EXPECT_EQ(leftovers(dir_), kNothingLeft);
      break;
    }
    case Scenario::signal_at_fsync: {
      const std::string input = t.input(*this, output(), Size::small);
      write_file(path(output()), "previous");
      testing::expect_signal_at_fsync_leaves_nothing(
          testing::Launch(command(t.args(input, output())), dir_), c.number, dir_);
      EXPECT_EQ(read_file(path(output())), "previous");
      break;
    }
    case Scenario::file_size_limit: {
      // keyindex: SIGXFSZ at its default action, which the program must
      // turn into a failed write itself; the others with SIGXFSZ ignored.
      const std::string input = t.input(*this, output(), Size::big);
      write_file(path(output()), "previous");
      if (t.output_by_base) {
        testing::Launch launch(command(t.args(input, output())), dir_);
        launch.file_size_limit = c.number;
        const auto r = testing::run(launch);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(read_file(path(output())), "previous");
        EXPECT_EQ(leftovers(dir_), kNothingLeft);
      } else {
        expect_failure(t.args(input, output()), output(), path(output()), {}, c.number);
      }
      break;
    }
    case Scenario::out_of_memory: {
      if (testing::kAddressSanitizer) {
        GTEST_SKIP() << "an address space limit does not go with the sanitizer";
      }
      write_file(path(output()), "previous");
      testing::Launch launch(command(t.args("/dev/zero", output())), dir_);
      launch.address_space_limit = long{c.number} << 20;
      const auto r = testing::run(launch);
      EXPECT_EQ(r.status, 1);
      if (c.message.ends_with("...")) {
        EXPECT_TRUE(r.err.starts_with(c.message.substr(0, c.message.size() - 3))) << r.err;
      } else {
        EXPECT_EQ(r.err, c.message);
      }
      EXPECT_EQ(read_file(path(output())), "previous");
      EXPECT_EQ(leftovers(dir_), kNothingLeft);
      break;
    }
    case Scenario::longest_name: {
      const std::string expected = reference_output();
      const std::string name =
          std::string(static_cast<std::size_t>(c.number) - t.suffix.size(), 'n') + t.suffix;
      const std::string input = t.input(*this, name, Size::small);
      write_file(path(name), "previous");
      const auto r = testing::run(command(t.args(input, name)), dir_);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(read_file(path(name)), expected);
      EXPECT_EQ(leftovers(dir_), kNothingLeft);
      break;
    }
  }
}

const std::string kNoSpace = "No space left on device";
const std::string kNotADatabase =
    "Error 3051 (The Microsoft Jet database engine cannot open the file";

const Case kCases[] = {
    {"keyindex", Scenario::full_disk, "{out}: " + kNoSpace},
    {"linepack", Scenario::full_disk, "cannot write {out}: " + kNoSpace},
    {"xv2tool", Scenario::full_disk, "cannot write {out}: " + kNoSpace},
    {"Tabulo", Scenario::full_disk, "Error 61 (Disk full: "},

    {"keyindex", Scenario::full_device, "{out}: " + kNoSpace},
    {"linepack", Scenario::full_device, "cannot write {out}: " + kNoSpace},
    {"xv2tool", Scenario::full_device, "cannot write {out}: " + kNoSpace},
    {"Tabulo", Scenario::full_device, "Error 61 (Disk full: "},

    {"keyindex", Scenario::unwritable_folder, "cannot create {out}: "},
    {"linepack", Scenario::unwritable_folder, "cannot create {out}: "},
    {"xv2tool", Scenario::unwritable_folder, "cannot create {out}: "},
    {"Tabulo", Scenario::unwritable_folder, "Error 70 "},

    {"keyindex", Scenario::input_is_a_folder, "cannot open words.xv1: Is a directory"},
    {"linepack", Scenario::input_is_a_folder, "cannot open in.txt: Is a directory", 0,
     "Nie moge odnalezc pliku in.txt\n"},
    {"xv2tool", Scenario::input_is_a_folder, "cannot read in.xv2: it is a directory"},
    {"Tabulo", Scenario::input_is_a_folder, kNotADatabase + " 'in.mdb'."},

    {"keyindex", Scenario::missing_input, "cannot open words.xv1: No such file or directory"},
    {"Tabulo", Scenario::missing_input, "Error 3024 (Could not find file 'in.mdb'.)"},

    {"keyindex", Scenario::unreadable_input, "cannot open words.xv1: Permission denied"},
    {"linepack", Scenario::unreadable_input, "cannot open in.txt: Permission denied", 0, "*"},
    {"xv2tool", Scenario::unreadable_input, "cannot open in.xv2: Permission denied"},
    {"Tabulo", Scenario::unreadable_input, "Error 3051 "},

    {"keyindex", Scenario::output_is_the_input,
     "the output words.xv2 is the input words.xv1 (a link to it); nothing converted"},
    {"linepack", Scenario::output_is_the_input, "is the input file"},
    {"xv2tool", Scenario::output_is_the_input, "xv2tool: the output {out} is the input file"},
    {"Tabulo", Scenario::output_is_the_input,
     "Error 70 (Permission denied: '{out}' is the database being exported; choose another "
     "output file)"},

    {"keyindex", Scenario::standard_output, "Converting...\n0 ..."},
    {"linepack", Scenario::standard_output, "Gotowe\n"},
    {"xv2tool", Scenario::standard_output, "Wrote 3 records to {out}\n"},
    {"Tabulo", Scenario::standard_output, "Plik xv1 zrobiony!\n"},

    {"keyindex", Scenario::output_link, "", 1},
    {"linepack", Scenario::output_link, ""},

    {"keyindex", Scenario::signal_mid_run, "", SIGINT},
    {"keyindex", Scenario::signal_mid_run, "", SIGTERM},
    {"keyindex", Scenario::signal_mid_run, "", SIGHUP},
    {"linepack", Scenario::signal_mid_run, "", SIGINT},
    {"xv2tool", Scenario::signal_at_fsync, "", SIGHUP},
    {"Tabulo", Scenario::signal_at_fsync, "", SIGTERM},

    {"keyindex", Scenario::file_size_limit, "File too large", 20000},
    {"xv2tool", Scenario::file_size_limit, "cannot write {out}: File too large", 20000},

    {"linepack", Scenario::out_of_memory, "linepack: out of memory\n", 40},
    {"xv2tool", Scenario::out_of_memory, "xv2tool: ...", 64},

    {"keyindex", Scenario::longest_name, "", 255},
    {"linepack", Scenario::longest_name, "", 243},
    {"linepack", Scenario::longest_name, "", 244},
    {"linepack", Scenario::longest_name, "", 255},
};

// "keyindex_SignalMidRun_2": the program, the scenario and the row's number.
std::string case_name(const Case& c) {
  static const char* const scenarios[] = {
      "FullDisk",        "FullDevice",       "UnwritableFolder", "InputIsAFolder", "MissingInput",
      "UnreadableInput", "OutputIsTheInput", "StandardOutput",   "OutputLink",     "SignalMidRun",
      "SignalAtFsync",   "FileSizeLimit",    "OutOfMemory",      "LongestName"};
  std::string name = std::string(c.tool) + "_" + scenarios[static_cast<int>(c.scenario)];
  if (c.number != 0) name += "_" + std::to_string(c.number);
  return name;
}

void PrintTo(const Case& c, std::ostream* os) { *os << case_name(c); }

INSTANTIATE_TEST_SUITE_P(Programs, FailureTable, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return case_name(row.param); });

// The cases that only one program has.
class ProgramFailure : public testing::TempDirTest {
 protected:
  // (A test skips itself: GTEST_SKIP in a helper would return from the helper only.)
  static bool built(const std::string& program) { return fs::exists(testing::program(program)); }
  testing::RunResult expect_failure(const std::string& program, const fs::path& cwd,
                                    const std::vector<std::string>& args,
                                    const std::string& message, const fs::path& previous) {
    std::vector<std::string> argv{testing::program(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::expect_failed_run(argv, cwd, message, previous, dir_);
  }
  // The key index file of `packed`, made by a plain run elsewhere.
  std::string key_index_of(const std::string& packed) {
    const fs::path solo = path("solo");
    fs::create_directories(solo);
    write_file(solo / "words.xv1", packed);
    const auto r = testing::run({testing::program("keyindex"), "L", "words"}, solo);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bytes = read_file(solo / "words.xv2");
    fs::remove_all(solo);
    return bytes;
  }
};

// keyindex's staging file "tmp.xxx" goes to the working folder, apart from
// the output: a working folder that takes no files, and a "tmp.xxx" that
// is a folder (which even root cannot replace).
TEST_F(ProgramFailure, KeyindexWhereTheStagingFileCannotBeMade) {
  write_file(path("words.xv1"), dictionary(3, 10));
  write_file(path("words.xv2"), "previous");
  fs::create_directories(path("busy/tmp.xxx"));
  expect_failure("keyindex", path("busy"), {"L", path("words").string()},
                 "cannot create staging file tmp.xxx: Is a directory", path("words.xv2"));
  EXPECT_TRUE(fs::is_directory(path("busy/tmp.xxx")));

  const testing::UnwritableFolder locked(path("locked"), [] {});
  if (!locked.why_not().empty()) GTEST_SKIP() << locked.why_not();
  expect_failure("keyindex", path("locked"), {"L", path("words").string()},
                 "cannot create staging file tmp.xxx: ", path("words.xv2"));
}

// An input that is keyindex's staging file under another name is refused
// before anything is written or removed.
TEST_F(ProgramFailure, KeyindexRefusesAnInputThatIsItsStagingFile) {
  const std::string input = dictionary(3, 10);
  write_file(path("tmp.xxx"), input);
  fs::create_symlink("tmp.xxx", path("words.xv1"));
  const auto r = testing::run({testing::program("keyindex"), "L", "words"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the staging file tmp.xxx is the input words.xv1 (a link to it); nothing "
                       "converted"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(path("tmp.xxx")), input);
}

// A "tmp.xxx" planted as a symbolic link to another user's file, where the
// link cannot be removed: in a sticky shared folder of another user (as
// root, run as an unprivileged user), or in a working folder without write
// permission. keyindex never writes through it: it says so and converts
// nothing.
TEST_F(ProgramFailure, KeyindexNeverWritesThroughAPlantedStagingLink) {
  const bool root = testing::running_as_root();
  const uid_t victim = 4001, planter = 4002;
  fs::create_directories(path("victim"));
  write_file(path("victim/notes.txt"), "the victim's notes");
  write_file(path("victim/words.xv1"), dictionary(3, 10));
  fs::create_directories(path("shared"));
  fs::create_symlink(path("victim/notes.txt"), path("shared/tmp.xxx"));
  testing::Launch launch({testing::program("keyindex"), "L", path("victim/words").string()},
                         path("shared"));
  if (root) {
    for (const char* name : {"victim", "victim/notes.txt", "victim/words.xv1"}) {
      ASSERT_EQ(::chown(path(name).c_str(), victim, victim), 0);
    }
    ASSERT_EQ(::lchown(path("shared/tmp.xxx").c_str(), planter, planter), 0);
    ASSERT_EQ(::chown(path("shared").c_str(), planter, planter), 0);
    ASSERT_EQ(::chmod(path("shared").c_str(), 01777), 0);
    launch.user = victim;
  } else {
    ::chmod(path("shared").c_str(), 0555);
  }
  const auto r = testing::run(launch);
  ::chmod(path("shared").c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot remove the leftover staging file tmp.xxx: "), std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(path("victim/notes.txt")), "the victim's notes");
  EXPECT_FALSE(fs::exists(path("victim/words.xv2")));
  EXPECT_TRUE(fs::is_symlink(path("shared/tmp.xxx")));
}

// Two keyindex runs in one folder: the second stops at once and says why;
// the first goes on undisturbed and gives the same file as a run alone.
TEST_F(ProgramFailure, KeyindexSecondRunInTheSameFolderStopsAtOnce) {
  const std::string first_input = dictionary(50, 10);
  const std::string expected = key_index_of(first_input);
  write_file(path("other.xv1"), dictionary(3, 10));
  write_file(path("other.xv2"), "previous");
  testing::InputPipe input(path("first.xv1"));
  testing::RunningProgram first(
      testing::Launch({testing::program("keyindex"), "L", "first"}, dir_));
  ASSERT_TRUE(input.open());
  ASSERT_TRUE(input.write(first_input.substr(0, 100)));
  ASSERT_TRUE(testing::wait_for([&] { return fs::exists(path("tmp.xxx")); }));

  const auto second = testing::run({testing::program("keyindex"), "L", "other"}, dir_);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("keyindex: the staging file tmp.xxx is in use by another keyindex in "
                            "this folder; run one keyindex per folder at a time\n"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(read_file(path("other.xv2")), "previous");
  EXPECT_EQ(leftovers(dir_).size(), 2u);  // the first run's files only

  ASSERT_TRUE(input.write(first_input.substr(100)));
  input.close();
  const auto r = first.finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(path("first.xv2")), expected);
  EXPECT_FALSE(fs::exists(path("tmp.xxx")));
}

// A staging file that someone removes during the run: keyindex ends with
// exit status 255, and says why.
TEST_F(ProgramFailure, KeyindexExitStatus255SaysWhy) {
  testing::InputPipe input(path("words.xv1"));
  testing::RunningProgram keyindex(
      testing::Launch({testing::program("keyindex"), "L", "words"}, dir_));
  ASSERT_TRUE(input.open());
  // Once the program has read the first part of its input, its staging file
  // is made and locked: removing it now is removing it during the run.
  const std::string records = dictionary(3, 10);
  ASSERT_TRUE(input.write(records.substr(0, 8)));
  ASSERT_TRUE(testing::wait_for([&] { return input.unread() == 0; }));
  ASSERT_TRUE(fs::exists(path("tmp.xxx")));
  fs::remove(path("tmp.xxx"));
  ASSERT_TRUE(input.write(records.substr(8)));
  input.close();
  const auto r = keyindex.finish();
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("keyindex: cannot remove the staging file tmp.xxx: it was removed or "
                       "replaced by another program during the conversion"),
            std::string::npos)
      << r.err;
}

// Rebuilding keeps who may read the file: its mode, and its owner and group
// where the user may give them (root).
TEST_F(ProgramFailure, LinepackRebuiltFileKeepsItsModeAndOwner) {
  write_file(path("in.txt"), kText);
  write_file(path("moj.xv1"), "previous");
  ::chmod(path("moj.xv1").c_str(), 0600);
  const bool root = testing::running_as_root();
  if (root) {
    ASSERT_EQ(::chown(path("moj.xv1").c_str(), 4321, 4322), 0);
  }
  const auto r = testing::run({testing::program("linepack"), "in.txt", "moj.xv1"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string packed;
  encode_packed_record(packed, "kot", "cat");
  encode_packed_record(packed, "pies", "dog");
  EXPECT_EQ(read_file(path("moj.xv1")), packed);
  struct stat status {};
  ASSERT_EQ(::stat(path("moj.xv1").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
  }
}

// A line that never ends (/dev/zero) is refused once it is longer than any
// line linepack packs, instead of taking all memory (with less memory than
// that it runs out of memory first: the table's out-of-memory case).
TEST_F(ProgramFailure, LinepackRefusesANeverEndingLine) {
  write_file(path("moj.xv1"), "previous");
  const auto r =
      expect_failure("linepack", dir_, {"/dev/zero", "moj.xv1"},
                     "/dev/zero:1: error: line longer than 67108864 bytes", path("moj.xv1"));
  EXPECT_EQ(r.out.find("Gotowe"), std::string::npos) << r.out;
}

// Every xv2tool command refuses a folder as its input.
TEST_F(ProgramFailure, Xv2toolEveryCommandRefusesAFolder) {
  fs::create_directories(path("folder.xv2"));
  const std::vector<std::vector<std::string>> commands = {
      {"info"}, {"verify"}, {"lookup", "", "2"}, {"unpack", "", "out.xv1"}};
  for (std::vector<std::string> args : commands) {
    args.insert(args.begin() + 1, "folder.xv2");
    if (args.size() > 2 && args[2].empty()) args.erase(args.begin() + 2);
    expect_failure("xv2tool", dir_, args, "cannot read folder.xv2: it is a directory", {});
  }
  EXPECT_FALSE(fs::exists(path("out.xv1")));
}

// xv2tool verify of a key index file it may not read (the table's case is
// unpack's).
TEST_F(ProgramFailure, Xv2toolVerifyOfAnUnreadableFile) {
  if (testing::running_as_root()) GTEST_SKIP() << "root reads files without read permission";
  write_file(path("secret.xv1"), dictionary(3, 10));
  ASSERT_EQ(testing::run({testing::program("keyindex"), "L", "secret"}, dir_).status, 0);
  fs::permissions(path("secret.xv2"), fs::perms::none);
  expect_failure("xv2tool", dir_, {"verify", "secret.xv2"},
                 "cannot open secret.xv2: Permission denied", {});
}

// An input that is not a regular file is read only as far as its header and
// offset table declare: /dev/zero is refused after its first 76 bytes, and
// a good file followed by zeros (100 MB in all) in a pipe is read up to its
// last record (verify then says that more follows, without counting it).
TEST_F(ProgramFailure, Xv2toolReadsStreamsOnlyAsFarAsTheirHeaderDeclares) {
  const std::string xv2tool = testing::program("xv2tool");
  auto r = testing::run({xv2tool, "info", "/dev/zero"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "xv2tool: /dev/zero is not a key index file (.xv2): the word at offset 20 is "
            "0, not 44\n");

  write_file(path("small.xv1"), dictionary(3, 10));
  ASSERT_EQ(testing::run({testing::program("keyindex"), "L", "small"}, dir_).status, 0);
  const std::string small = read_file(path("small.xv2"));
  r = testing::run(
      {"/bin/sh", "-c",
       "cat small.xv2 /dev/zero | head -c 100000000 | " + xv2tool + " verify /dev/stdin"},
      dir_);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "offset " + std::to_string(small.size()) +
                       ": extra bytes follow the last index record (the input was read no "
                       "further)\n/dev/stdin: 1 problem\n");
  r = testing::run({"/bin/sh", "-c", "cat small.xv2 | " + xv2tool + " info /dev/stdin"}, dir_);
  const auto file = testing::run({xv2tool, "info", "small.xv2"}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, file.out);
}

// Files that are not Access databases, or are cut short, fail with Access's
// error (missing files and folders are in the table).
TEST_F(ProgramFailure, TabuloDatabasesThatCannotBeRead) {
  if (!built("Tabulo")) GTEST_SKIP() << "Tabulo is not built";
  const std::string whole = read_file(tabulo::fixture("dictionary.mdb"));
  ASSERT_GT(whole.size(), 8192u);
  write_file(path("cut.mdb"), whole.substr(0, 8192));
  write_file(path("empty.mdb"), "");
  write_file(path("text.mdb"), "TitleLexon;TextLexon\nkot;cat\n");
  write_file(path("moj.xv1"), "previous");
  for (const char* database : {"text.mdb", "cut.mdb", "empty.mdb"}) {
    SCOPED_TRACE(database);
    const auto r =
        expect_failure("Tabulo", dir_, {"--db", database, "--out", path("moj.xv1").string()},
                       std::string("Error 3343 (Unrecognized database format '") + database + "'.)",
                       path("moj.xv1"));
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(" in procedure cmdLexon_xv1_Click of Form frmMain\n"), std::string::npos)
        << r.err;
  }
}

// Tabulo's window without a display: never an abort (134), but what to do
// instead, exit status 2, and nothing written.
TEST_F(ProgramFailure, TabuloWindowWithoutADisplay) {
  if (!built("Tabulo")) GTEST_SKIP() << "Tabulo is not built";
  const std::string no_display =
      "Tabulo: the window needs a display, and DISPLAY and "
      "WAYLAND_DISPLAY are not set; to export without one: ";
  const std::string hint = "\nTry 'Tabulo --help'.\n";
  struct WindowCase {
    std::vector<std::string> environment;
    std::vector<std::string> args;
    std::string err;  // the whole of it, or (ending in "...") its start
  } cases[] = {
      {{}, {"lexon.mdb", "out.xv1"}, no_display + "Tabulo --db lexon.mdb --out out.xv1" + hint},
      {{}, {}, no_display + "Tabulo --db DATABASE --out FILE" + hint},
      {{},
       {"a", "b", "c"},
       "Tabulo: too many paths for the window: 'c' (it takes DATABASE and FILE)" + hint},
      {{"QT_QPA_PLATFORM=xcb"},
       {"lexon.mdb"},
       "Tabulo: the window needs a display, and QT_QPA_PLATFORM is xcb but DISPLAY is not set; "
       "to export without one: Tabulo --db lexon.mdb --out FILE" +
           hint},
      // A display that is set but cannot be reached: Qt's own words, then ours.
      {{"QT_QPA_PLATFORM=xcb", "DISPLAY=:65000"}, {"lexon.mdb", "out.xv1"}, "..."},
  };
  for (const WindowCase& c : cases) {
    std::vector<std::string> args = {"/usr/bin/env",    "-u", "DISPLAY",        "-u",
                                     "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    args.insert(args.end(), c.environment.begin(), c.environment.end());
    args.push_back(testing::program("Tabulo"));
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = testing::run(args, dir_);
    SCOPED_TRACE(c.environment.empty() ? "no display" : c.environment.back());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    if (c.err == "...") {
      EXPECT_TRUE(
          r.err.ends_with("it could not be reached; to export without one: Tabulo --db "
                          "lexon.mdb --out out.xv1" +
                          hint))
          << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(entries().empty());
  }
}

}  // namespace
}  // namespace xv
