#pragma once
// Helpers shared by the fuzz targets.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/text/codec.h"

namespace korvel::fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input as UTF-8 text (what a file on disk holds), decoded as the readers' callers decode it.
inline std::u16string Wide(const std::uint8_t* data, std::size_t size) {
  return korvel::text::Utf8ToUtf16(Text(data, size));
}

// A private folder for the process, made once (the fuzzer runs inputs one after another in one process).
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/korvel-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  // Removed when the run ends normally (a failing run keeps it, with whatever the input left there).
  static const bool cleanup = std::atexit([] {
                                std::error_code ignored;
                                std::filesystem::remove_all(ScratchFolder(), ignored);
                              }) == 0;
  (void)cleanup;
  return folder;
}

// Replaces the file `path` by the input.
inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

}  // namespace korvel::fuzz
