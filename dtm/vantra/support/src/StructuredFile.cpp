#include "dtm/vantra/support/StructuredFile.h"

#include <cstdio>
#include <fstream>

#include "common/XmlReader.h"
#include "platform/storage/storage.h"
#include "platform/text/codec.h"

namespace {

using korvel::com::CComPtr;

// Characters no element name may hold.
std::u16string CleanName(const std::u16string& name) {
  std::u16string clean;
  for (const char16_t c : name) {
    if (c != u':' && c != u'\\' && c != u'/' && c != u'!') clean.push_back(c);
  }
  return clean;
}

// The path the results are reported under: the given one without a trailing backslash.
std::u16string ResultBase(const std::u16string& storagePath) {
  std::u16string base = storagePath;
  if (!base.empty() && base.back() == u'\\') base.pop_back();
  return base;
}

struct Element {
  std::u16string name;
  DWORD type;
};

// The elements of a storage in the file's order.
bool ListElements(IStorage* storage, std::vector<Element>& elements) {
  CComPtr<IEnumSTATSTG> items;
  if (storage->EnumElements(0, nullptr, 0, &items) != S_OK || !items) return false;
  STATSTG stat{};
  while (items->Next(1, &stat, nullptr) == S_OK) {
    elements.push_back({stat.pwcsName != nullptr ? std::u16string(stat.pwcsName) : std::u16string(), stat.type});
    CoTaskMemFree(stat.pwcsName);
    stat.pwcsName = nullptr;
  }
  return true;
}

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

CStructuredFile::~CStructuredFile() = default;

bool CStructuredFile::Open(const std::u16string& path, int mode) {
  if (m_pRoot) Close();
  const DWORD flags = mode == 2 ? STGM_READWRITE | STGM_SHARE_EXCLUSIVE : STGM_READ | STGM_SHARE_EXCLUSIVE;
  CComPtr<IStorage> root;
  if (StgOpenStorage(path.c_str(), nullptr, flags, nullptr, 0, &root) != S_OK || !root) return false;
  m_pRoot = root;
  m_nMode = mode;
  m_sFilePath = path;
  return true;
}

bool CStructuredFile::Close() {
  if (!m_pRoot) return false;
  if (m_nMode == 2) m_pRoot->Commit(STGC_DEFAULT);
  m_pRoot.Release();
  m_sFilePath.clear();
  return true;
}

CComPtr<IStorage> CStructuredFile::OpenStoragePath(const std::u16string& storagePath) {
  if (!m_pRoot) return CComPtr<IStorage>();
  std::u16string path = storagePath;
  if (path.empty() || path.back() != u'\\') path.push_back(u'\\');
  if (path.compare(0, 5, u"Root\\") == 0) path.erase(0, 5);
  CComPtr<IStorage> current = m_pRoot;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos || end == start) break;  // an empty name ends the walk
    const std::u16string name = CleanName(path.substr(start, end - start));
    STATSTG stat{};
    const DWORD access = current->Stat(&stat, STATFLAG_NONAME) == S_OK ? (stat.grfMode & 3) : STGM_READ;
    CComPtr<IStorage> next;
    if (current->OpenStorage(name.c_str(), nullptr, access | STGM_SHARE_EXCLUSIVE, nullptr, 0, &next) != S_OK ||
        !next) {
      return CComPtr<IStorage>();
    }
    current = next;
    start = end + 1;
  }
  return current;
}

bool CStructuredFile::FindStreams(const std::u16string& storagePath, const std::u16string& streamName,
                                  std::vector<std::u16string>& results, bool recursive) {
  CComPtr<IStorage> storage = OpenStoragePath(storagePath);
  if (!storage) return false;
  std::vector<Element> elements;
  if (!ListElements(storage, elements)) return false;
  const std::u16string base = ResultBase(storagePath);
  for (const Element& element : elements) {
    if (element.type == STGTY_STREAM && (streamName.empty() || CompareNoCase(element.name, streamName) == 0)) {
      results.push_back(base + u"\\" + element.name);
    }
  }
  if (recursive) {
    for (const Element& element : elements) {
      if (element.type == STGTY_STORAGE && !FindStreams(base + u"\\" + element.name, streamName, results, true)) {
        return false;
      }
    }
  }
  return true;
}

bool CStructuredFile::FindStoragesIn(const std::u16string& storagePath, const std::u16string& namePrefix,
                                     std::vector<std::u16string>& results, bool shorten, bool recursive) {
  CComPtr<IStorage> storage = OpenStoragePath(storagePath);
  if (!storage) return false;
  std::vector<Element> elements;
  if (!ListElements(storage, elements)) return false;
  const std::u16string base = ResultBase(storagePath);
  for (const Element& element : elements) {
    if (element.type != STGTY_STORAGE || !StartsWithNoCase(element.name, namePrefix)) continue;
    std::u16string result = base + u"\\" + element.name;
    if (shorten) result.erase(0, result.find(u'\\'));
    results.push_back(result);
  }
  if (recursive) {
    for (const Element& element : elements) {
      if (element.type == STGTY_STORAGE &&
          !FindStoragesIn(base + u"\\" + element.name, namePrefix, results, shorten, true)) {
        return false;
      }
    }
  }
  return true;
}

bool CStructuredFile::FindStorages(const std::u16string& storagePath, const std::u16string& namePrefix,
                                   std::vector<std::u16string>& results) {
  return FindStoragesIn(storagePath, namePrefix, results, false, false);
}

bool CStructuredFile::FindStoragesDeep(const std::u16string& storagePath, const std::u16string& namePrefix,
                                       std::vector<std::u16string>& results, bool recursive) {
  return FindStoragesIn(storagePath, namePrefix, results, true, recursive);
}

bool CStructuredFile::ReadStream(const std::u16string& storagePath, const std::u16string& streamName, CFile& sink) {
  CComPtr<IStorage> storage = OpenStoragePath(storagePath);
  if (!storage) return false;
  CComPtr<IStream> stream;
  if (storage->OpenStream(CleanName(streamName).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) !=
          S_OK ||
      !stream) {
    return false;
  }
  try {
    BYTE buffer[100];
    for (;;) {
      ULONG got = 0;
      if (FAILED(stream->Read(buffer, sizeof buffer, &got))) return false;
      if (got > 0) sink.Write(buffer, got);
      if (got < sizeof buffer) break;
    }
    sink.SeekToBegin();
  } catch (const CException&) {
    return false;
  }
  return true;
}

bool CStructuredFile::ExtractStreamToFile(const std::u16string& storagePath, const std::u16string& streamName,
                                          const std::u16string& filePath) {
  if (!m_pRoot) return false;
  CMemFile content;
  if (!ReadStream(storagePath, streamName, content)) return false;
  // Written beside the target and renamed over it, so a failure never leaves a half-written file.
  const std::string path = korvel::text::Utf16ToUtf8(filePath);
  const std::string temporary = path + ".extracting";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    const auto bytes = content.GetData();
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
