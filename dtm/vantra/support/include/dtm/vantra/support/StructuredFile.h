#pragma once
// Compound files (firmware packages): storages nest like folders and streams hold the packed files. A
// storage path names a storage by the names on the way from the root, separated by backslashes (element
// names inside the file, not file-system paths); a leading "Root\" stands for the root itself.
#include <string>
#include <vector>

#include "platform/archive/archive.h"
#include "platform/com/atl.h"
#include "platform/com/interfaces.h"

class CStructuredFile {
 public:
  CStructuredFile() = default;
  virtual ~CStructuredFile();
  CStructuredFile(const CStructuredFile&) = delete;
  CStructuredFile& operator=(const CStructuredFile&) = delete;

  // Mode 0 opens read-only, mode 2 read-write (changes are written when the file is closed); any other
  // mode opens read-only. An open file is closed first; a failed open leaves nothing open.
  bool Open(const std::u16string& path, int mode);
  // False when nothing was open.
  bool Close();
  const std::u16string& GetFilePath() const { return m_sFilePath; }

  // The storage at `storagePath` (the root for "" or "Root\"), or null.
  korvel::com::CComPtr<IStorage> OpenStoragePath(const std::u16string& storagePath);
  // Adds "<storagePath>\<name>" for each stream whose name equals `streamName` without regard to case
  // (every stream for an empty name); `recursive` searches the sub-storages too.
  bool FindStreams(const std::u16string& storagePath, const std::u16string& streamName,
                   std::vector<std::u16string>& results, bool recursive);
  // Adds "<storagePath>\<name>" for each sub-storage whose name begins with `namePrefix` (without regard
  // to case).
  bool FindStorages(const std::u16string& storagePath, const std::u16string& namePrefix,
                    std::vector<std::u16string>& results);
  // The same with the root's name cut off the results ("\Sub\Name"), optionally through every level.
  bool FindStoragesDeep(const std::u16string& storagePath, const std::u16string& namePrefix,
                        std::vector<std::u16string>& results, bool recursive);
  // Copies the stream into `sink` and seeks the sink back to its start.
  bool ReadStream(const std::u16string& storagePath, const std::u16string& streamName, CFile& sink);
  // Writes the stream to the disk file `filePath` (replaced as a whole, never left half written).
  bool ExtractStreamToFile(const std::u16string& storagePath, const std::u16string& streamName,
                           const std::u16string& filePath);

 private:
  bool FindStoragesIn(const std::u16string& storagePath, const std::u16string& namePrefix,
                      std::vector<std::u16string>& results, bool shorten, bool recursive);

  korvel::com::CComPtr<IStorage> m_pRoot;
  int m_nMode = 0;
  std::u16string m_sFilePath;
};
