#include "common/FileVersion.h"

#include <vector>

#include "platform/version/version.h"

namespace {

// One file's version record, loaded for the length of one reading.
class VersionRecord {
 public:
  explicit VersionRecord(const CStdStr<WCHAR>& path) {
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    if (size == 0) return;
    block_.resize(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block_.data())) block_.clear();
  }
  bool Empty() const { return block_.empty(); }
  // The value at `subBlock`, or null.
  const void* Query(const CStdStr<WCHAR>& subBlock, UINT& length) const {
    if (block_.empty()) return nullptr;
    void* value = nullptr;
    length = 0;
    if (!VerQueryValueW(block_.data(), subBlock.c_str(), &value, &length)) return nullptr;
    return value;
  }

 private:
  std::vector<BYTE> block_;
};

CStdStr<WCHAR> Translation(const VersionRecord& record) {
  UINT length = 0;
  const auto* pairs = static_cast<const WORD*>(record.Query(u"\\VarFileInfo\\Translation", length));
  if (pairs == nullptr || length < 2 * sizeof(WORD)) return u"040904B0";
  CStdStr<WCHAR> text;
  text.Format(u"%04x%04x", static_cast<unsigned>(pairs[0]), static_cast<unsigned>(pairs[1]));
  return text;
}

}  // namespace

CStdStr<WCHAR> GetFileVersionTranslation(const CStdStr<WCHAR>& path) { return Translation(VersionRecord(path)); }

CStdStr<WCHAR> GetFileVersionString(const CStdStr<WCHAR>& path, const CStdStr<WCHAR>& name) {
  const VersionRecord record(path);
  if (record.Empty()) return CStdStr<WCHAR>();
  UINT length = 0;
  const auto* text =
      static_cast<const WCHAR*>(record.Query(u"\\StringFileInfo\\" + Translation(record) + u"\\" + name, length));
  if (text == nullptr || length == 0) return CStdStr<WCHAR>();
  // The length counts the terminating NUL.
  return CStdStr<WCHAR>(std::u16string(text, length - 1));
}

void GetFileVersionNumber(const CStdStr<WCHAR>& path, CStdStr<WCHAR>& number) {
  const VersionRecord record(path);
  UINT length = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(record.Query(u"\\", length));
  if (fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    number = u"No data";
    return;
  }
  const DWORD ms = fixed->dwProductVersionMS;
  const DWORD ls = fixed->dwProductVersionLS;
  const int major = static_cast<int>(ms >> 16), minor = static_cast<int>(ms & 0xFFFF);
  const int build = static_cast<int>(ls >> 16), revision = static_cast<int>(ls & 0xFFFF);
  if (build != 0 && revision != 0) {
    number.Format(u"%i.%i.%i.%i", major, minor, build, revision);
  } else {
    number.Format(u"%i.%i", major, minor);
  }
}

CStdStr<WCHAR> GetFileVersionNumber(const CStdStr<WCHAR>& path) {
  CStdStr<WCHAR> number;
  GetFileVersionNumber(path, number);
  return number;
}

CStdStr<WCHAR> GetFileOriginalFilename(const CStdStr<WCHAR>& path) {
  return GetFileVersionString(path, u"OriginalFilename");
}
CStdStr<WCHAR> GetFileProductName(const CStdStr<WCHAR>& path) { return GetFileVersionString(path, u"ProductName"); }
CStdStr<WCHAR> GetFileLegalText(const CStdStr<WCHAR>& path) { return GetFileVersionString(path, u"LegalCopyright"); }
CStdStr<WCHAR> GetFileDescription(const CStdStr<WCHAR>& path) { return GetFileVersionString(path, u"FileDescription"); }
