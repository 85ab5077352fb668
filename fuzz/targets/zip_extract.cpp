// ZIP archives of firmware packages: unpacked into a scratch folder, which no entry may leave. Anything
// that appears beside the target is a path escape.
#include <cstdint>
#include <filesystem>
#include <string>

#include "dtm/vantra/support/FolderHelpers.h"
#include "dtm/vantra/support/ZipExtractor.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string base = korvel::fuzz::ScratchFolder() + "/zip";
  std::filesystem::create_directory(base);
  const std::string target = base + "/target";
  CZipExtractor extractor;
  extractor.SetSizeLimit(std::uint64_t{64} << 20);
  (void)extractor.ExtractMemory(data, size, korvel::text::Utf8ToUtf16(target));
  for (const auto& entry : std::filesystem::directory_iterator(base)) {
    if (entry.path() != target) __builtin_trap();
  }
  if (!DeleteFolderRecursive(korvel::text::Utf8ToUtf16(target).c_str()) && std::filesystem::exists(target)) {
    __builtin_trap();
  }
  return 0;
}
