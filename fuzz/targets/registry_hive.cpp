// The registry hive file (text form), read through the registry calls as any program reads it: a damaged
// hive must give an error code and be set aside, never an exception out of the API or a crash.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_util.h"
#include "platform/registry/registry.h"

namespace {

// Every key and value below `key`, bounded so that a huge hive stays one quick input.
void Walk(HKEY key, int depth, int& budget) {
  for (DWORD i = 0; budget > 0; ++i, --budget) {
    WCHAR name[256];
    DWORD nameLength = 256;
    DWORD type = 0;
    BYTE value[512];
    DWORD valueLength = sizeof value;
    const LONG result = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, value, &valueLength);
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) break;
  }
  if (depth >= 32) return;
  for (DWORD i = 0; budget > 0; ++i, --budget) {
    WCHAR name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    Walk(child, depth + 1, budget);
    RegCloseKey(child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KORVEL_REGISTRY_DIR", korvel::fuzz::ScratchFolder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = korvel::fuzz::ScratchFolder();
  // A new file (new inode) each time, so the registry sees that the hive changed.
  korvel::fuzz::WriteFile(folder + "/next", data, size);
  if (std::rename((folder + "/next").c_str(), (folder + "/HKCU.hive").c_str()) != 0) std::abort();

  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"", 0, KEY_READ, &root) == ERROR_SUCCESS) {
    int budget = 2000;
    Walk(root, 0, budget);
    RegCloseKey(root);
  }
  // Damaged hives are set aside under new names; keep the folder small.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (entry.path().filename().string().find(".bad") != std::string::npos) std::filesystem::remove(entry, ignored);
  }
  return 0;
}
