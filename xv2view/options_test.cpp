// xv2view's command line and run() in-process, with no display: nothing
// here touches a window system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "xv2view/options.h"
#include "xv2view/run.h"

namespace xv::xv2view {
namespace {

struct ParseCase {
  std::vector<std::string> args;
  std::string error;  // empty: accepted
  std::string file;
  std::vector<std::string> toolkit_args;
};

TEST(Xv2viewOptions, ParsesFilesToolkitOptionsAndUsageErrors) {
  const std::vector<ParseCase> cases = {
      {{}, "", "", {}},
      {{"words.xv2"}, "", "words.xv2", {}},
      {{"--", "-x.xv2"}, "", "-x.xv2", {}},
      {{"-platform", "offscreen", "w.txt"}, "", "w.txt", {"-platform", "offscreen"}},
      {{"-style=fusion", "-reverse", "w"}, "", "w", {"-style=fusion", "-reverse"}},
      {{"--foo"}, "unknown option '--foo'", "", {}},
      {{"--verson"}, "unknown option '--verson'; did you mean '--version'?", "", {}},
      {{"-v"}, "unknown option '-v'", "", {}},
      {{"-style"}, "option '-style' needs a value", "", {}},
      {{"a.xv2", "b.xv2"}, "one file at a time ('a.xv2', 'b.xv2')", "", {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed parsed = parse_options(c.args);
    EXPECT_EQ(parsed.status.message(), c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(parsed.options.file, c.file);
    EXPECT_EQ(parsed.options.toolkit_args, c.toolkit_args);
  }
}

class Xv2viewRun : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
  }
  // run() on `args`: its exit status, stdout and stderr.
  int run_with(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    const Parsed parsed = parse_options(args);
    EXPECT_TRUE(parsed.status.ok()) << parsed.status.message();
    return run(parsed.options, out_, err_);
  }
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(Xv2viewRun, HelpAndVersionNeedNoDisplay) {
  for (const std::string option : {"--version", "-V"}) {
    EXPECT_EQ(run_with({option, "words.xv2"}), 0);
    EXPECT_EQ(out_.str(), "xv2view 1.0.0\n");
    EXPECT_EQ(err_.str(), "");
  }
  for (const std::string option : {"--help", "-h"}) {
    EXPECT_EQ(run_with({option}), 0);
    EXPECT_EQ(out_.str(), help_text());
    EXPECT_TRUE(out_.str().starts_with("Usage: xv2view [FILE]\n"));
  }
}

TEST_F(Xv2viewRun, WithoutADisplaySaysSoInOneLineAndExits2) {
  EXPECT_EQ(run_with({"words.xv2"}), 2);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "xv2view: the viewer needs a display (DISPLAY and WAYLAND_DISPLAY are not set); "
            "without one, use xv2tool: xv2tool info FILE.xv2, xv2tool lookup FILE.xv2 KEYS\n");
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  EXPECT_EQ(run_with({}), 2);
  EXPECT_NE(err_.str().find("(QT_QPA_PLATFORM is xcb but DISPLAY is not set)"), std::string::npos);
}

}  // namespace
}  // namespace xv::xv2view
