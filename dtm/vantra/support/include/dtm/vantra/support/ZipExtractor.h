#pragma once
// Unpacks a ZIP archive (a file, or a "ZIP" resource of this module) into a folder. Package documents
// come from outside: every entry is resolved under the target folder, and an archive with an entry that
// would leave it (an absolute name, a drive, "..", a symbolic link) is refused before anything is
// written. The process's current folder is never changed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/wintypes.h"

class CZipExtractor {
 public:
  explicit CZipExtractor(const std::u16string& archivePath = std::u16string());
  virtual ~CZipExtractor();

  // Creates `targetPath` as a folder (its parent must exist; "\" or "/" separate folders) and unpacks
  // the archive file into it. True only when every entry was unpacked.
  bool ExtractFile(const std::u16string& targetPath);
  // The same with the resource of type "ZIP" named `resourceName` of the current module.
  bool ExtractResource(const std::u16string& resourceName, const std::u16string& targetPath);
  // The same with an archive held in memory.
  bool ExtractMemory(const std::uint8_t* data, std::size_t size, const std::u16string& targetPath);

  // Largest total of unpacked bytes an archive may give (a guard against archives that expand without
  // end); 1 GiB unless changed.
  void SetSizeLimit(std::uint64_t bytes) { m_sizeLimit = bytes; }

 private:
  std::u16string m_archivePath;
  std::uint64_t m_sizeLimit = std::uint64_t{1} << 30;
};
