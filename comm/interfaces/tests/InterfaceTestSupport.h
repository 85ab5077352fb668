#pragma once
// Shared pieces of the interface layer tests: a private temporary folder per test that also holds the
// runtime folder of the process (where pipes live), so test processes running in parallel never meet.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "comm/framework/CommandRoot.h"
#include "common/StdString.h"

namespace korvel::comm::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-interfaces-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` into `name` (folders created) and returns the path.
  std::string Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path file = File(name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << content;
    return file.string();
  }

 private:
  std::string path_;
};

class IsolatedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.Path().empty());
    const std::string runtime = temp_.File("runtime");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("KORVEL_REGISTRY_DIR", temp_.File("registry").c_str(), 1);
  }

  TempFolder temp_;
};

inline CStdStr<WCHAR> Wide(const std::string& text) { return Utf8ToWide(CStdStr<char>(text)); }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of return parameter `index`.
inline std::string ReturnBytes(const CCommandRoot& command, std::uint32_t index) {
  const std::uint32_t length = command.GetReturnParameterLength(index);
  std::string bytes(length, '\0');
  if (length > 0) command.GetParameterInfo()->GetReturnParameterData(index, bytes.data(), length);
  return bytes;
}

inline DWORD ReturnNumber(const CCommandRoot& command, std::uint32_t index) {
  DWORD value = 0;
  command.GetParameterInfo()->GetReturnParameterData(index, &value, sizeof(value));
  return value;
}

inline std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

}  // namespace korvel::comm::testing
