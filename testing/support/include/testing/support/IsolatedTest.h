#pragma once
// A private temporary folder per test, and a fixture that moves this process's registry and runtime
// folder (pipes, locks) into it, so test processes running in parallel never meet.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/StdString.h"

namespace korvel::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` to the file `name` (sub-folders created) and returns its path.
  std::string Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path file = File(name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << content;
    return file.string();
  }

 private:
  std::string path_;
};

// A temporary folder that also holds this process's registry and runtime folder.
class IsolatedEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.Path().empty());
    std::filesystem::create_directories(temp_.File("registry"));
    std::filesystem::create_directories(temp_.File("runtime"));
    std::filesystem::permissions(temp_.File("runtime"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ::setenv("KORVEL_REGISTRY_DIR", temp_.File("registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", temp_.File("runtime").c_str(), 1);
  }

  TempFolder temp_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline CStdStr<WCHAR> Wide(const std::string& text) { return Utf8ToWide(CStdStr<char>(text)); }
inline std::string Narrow(const CStdStr<WCHAR>& text) { return WideToUtf8(text); }

}  // namespace korvel::testing
