// Helpers for tests that work with files and run the programs: a fresh
// folder per test (TempDirTest), reading and writing whole files, and the
// program runner (running_program.h).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/input_file.h"
#include "common/testing/running_program.h"

namespace xv::testing {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A temporary file holding `bytes`, positioned at its start.
inline FilePtr stream_with(const std::string& bytes) {
  FilePtr f(std::tmpfile());
  if (f && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  if (f) std::rewind(f.get());
  return f;
}

inline void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder per test (named after the test, made by mkdtemp, so two
// runs never share one), removed afterwards with whatever the test left in it
// (permissions it took away are given back first).
template <typename Base = ::testing::Test>
class TempDirFixture : public Base {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "xv_" + std::string(info->test_suite_name()) + "_" + info->name() + "_";
    std::replace(name.begin(), name.end(), '/', '_');  // parameterized tests' names
    name.resize(std::min<std::size_t>(name.size(), 200));
    std::string pattern = (fs::temp_directory_path() / name).string() + "XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
    dir_ = pattern;
    // Open to other users, as a folder made by mkdir is: some tests run a
    // program as another user in it.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir_, ec)) {
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path path(const std::string& name) const { return dir_ / name; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

class TempDirTest : public TempDirFixture<> {};

}  // namespace xv::testing
