// Compound files (firmware packages, configuration storages): opened read-only and walked whole, every
// storage opened and every stream read, as the programs that import such files do.
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "platform/com/atl.h"
#include "platform/storage/storage.h"

namespace {

using korvel::com::CComPtr;

// Recurses into child storages with the one budget passed by reference, so the limit applies to
// the elements of the whole tree, not to each storage.
void Walk(IStorage* storage, int depth, int& budget) {
  CComPtr<IEnumSTATSTG> elements;
  if (storage->EnumElements(0, nullptr, 0, &elements) != S_OK || !elements) return;
  STATSTG stat{};
  // The budget is tested before Next, so no element is fetched, with a name to free, once it is
  // spent.
  while (budget-- > 0 && elements->Next(1, &stat, nullptr) == S_OK) {
    // A storage met at depth 32 is not opened; its name is still freed below.
    if (stat.type == STGTY_STORAGE && depth < 32) {
      CComPtr<IStorage> child;
      if (storage->OpenStorage(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child) == S_OK)
        Walk(child, depth + 1, budget);
    } else if (stat.type == STGTY_STREAM) {
      CComPtr<IStream> stream;
      if (storage->OpenStream(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) == S_OK) {
        BYTE buffer[4096];
        ULONG got = 0;
        // Reads at most 64 chunks of 4096 bytes, 256 KiB per stream, and discards them.
        for (int chunk = 0; chunk < 64 && stream->Read(buffer, sizeof buffer, &got) == S_OK && got > 0; ++chunk) {
        }
      }
    }
    // The enumerator allocates the name and the caller frees it, only after the open calls above
    // have used it.
    CoTaskMemFree(stat.pwcsName);
    stat.pwcsName = nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = korvel::fuzz::ScratchFolder() + "/input.cfb";
  static const std::u16string widePath = korvel::text::Utf8ToUtf16(path);
  korvel::fuzz::WriteFile(path, data, size);
  CComPtr<IStorage> root;
  if (StgOpenStorage(widePath.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root) == S_OK) {
    int budget = 4096;
    Walk(root, 0, budget);
  }
  return 0;
}
