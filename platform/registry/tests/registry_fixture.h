#pragma once
// A private registry folder per test, and small helpers to read and write values in tests.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/text/codec.h"
#include "registry_test_hooks.h"
#include "testing/support/ProcessFolders.h"
#include "testing/support/TempFolder.h"

namespace korvel::registry::testing {

// The general codes are DWORDs in the system's error header; the registry answers LONGs.
inline constexpr LONG kOk = ERROR_SUCCESS;
inline constexpr LONG kNotFound = ERROR_FILE_NOT_FOUND;
inline constexpr LONG kDenied = ERROR_ACCESS_DENIED;
inline constexpr LONG kBadHandle = ERROR_INVALID_HANDLE;
inline constexpr LONG kBadParameter = ERROR_INVALID_PARAMETER;

// For test messages.
inline std::string Narrow(const WCHAR* text) { return text == nullptr ? "(null)" : text::Utf16ToUtf8(text); }

inline std::vector<BYTE> WideBytes(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  return bytes;
}

// A REG_SZ image: the text and its terminating zero.
inline std::vector<BYTE> SzBytes(std::u16string_view text) { return WideBytes(std::u16string(text) + u'\0'); }

struct TypedValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  bool operator==(const TypedValue&) const = default;
};

inline LONG SetValue(HKEY key, const WCHAR* name, DWORD type, const std::vector<BYTE>& data) {
  return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

// The value as RegQueryValueExW gives it; type REG_NONE with no data when the call fails.
inline TypedValue QueryValue(HKEY key, const WCHAR* name) {
  TypedValue v;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS) return {};
  v.data.resize(size);
  if (RegQueryValueExW(key, name, nullptr, &v.type, v.data.data(), &size) != ERROR_SUCCESS) return {};
  return v;
}

// The names an enumeration call gives for index 0, 1, ... until it stops answering ERROR_SUCCESS.
template <typename Enumerate>
std::vector<std::u16string> EnumeratedNames(Enumerate&& enumerate) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[300];
    DWORD cch = 300;
    if (enumerate(i, name, &cch) != ERROR_SUCCESS) return names;
    names.emplace_back(name, cch);
  }
}

inline std::vector<std::u16string> SubKeyNames(HKEY key) {
  return EnumeratedNames([key](DWORD i, WCHAR* name, DWORD* cch) {
    return RegEnumKeyExW(key, i, name, cch, nullptr, nullptr, nullptr, nullptr);
  });
}

inline std::vector<std::u16string> ValueNames(HKEY key) {
  return EnumeratedNames([key](DWORD i, WCHAR* name, DWORD* cch) {
    return RegEnumValueW(key, i, name, cch, nullptr, nullptr, nullptr, nullptr);
  });
}

// Runs `body` in a child process; true when the child ran it through and exited with 0. An exception
// ends the child too: it must never go back to run the remaining tests.
template <typename F>
pid_t StartChild(F&& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      _exit(body() ? 0 : 1);
    } catch (...) {
      _exit(2);
    }
  }
  return pid;
}

inline bool ChildSucceeded(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.Path().empty());
    folder_ = temp_.Path();
    UseFolder(folder_);
  }

  // Back to the test process's own registry.
  void TearDown() override {
    setenv("KORVEL_REGISTRY_DIR", korvel::testing::ProcessRegistryDir().c_str(), 1);
    ResetForTests();
  }

  void UseFolder(const std::filesystem::path& folder) {
    setenv("KORVEL_REGISTRY_DIR", folder.c_str(), 1);
    ResetForTests();
  }

  // Drops everything the process holds, so the next call reads the hives from their files again.
  static void ForgetLoadedHives() { ResetForTests(); }

  std::filesystem::path HivePath(const char* name = "HKCU.hive") const { return folder_ / name; }

  std::string ReadFile(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void WriteFile(const std::filesystem::path& path, const std::string& text) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }

  // Creates (or opens) a key below HKEY_CURRENT_USER with full access; the test fails when it cannot.
  CRegKey CreateKey(const WCHAR* path, DWORD options = REG_OPTION_NON_VOLATILE) {
    CRegKey key;
    EXPECT_EQ(kOk, key.Create(HKEY_CURRENT_USER, path, nullptr, options, KEY_ALL_ACCESS));
    return key;
  }

  korvel::testing::TempFolder temp_;
  std::filesystem::path folder_;
};

}  // namespace korvel::registry::testing
