#include "dtm/vantra/exchange/CANopenParameterFile.h"

#include <cstring>

#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "platform/archive/archive.h"

CCANopenParameterFile::CCANopenParameterFile() { AddClassTag(u"CCANopenParameterFile"); }

int CCANopenParameterFile::ReadComments(CParameterProcessBase*, CComments*, RunningFlag*) { return 1; }
int CCANopenParameterFile::ReadDeviceInfo(CParameterProcessBase*, CDeviceInfo*, RunningFlag*) { return 0; }
int CCANopenParameterFile::WriteDeviceInfo(CParameterProcessBase*, CDeviceInfo*, RunningFlag*) { return 0; }
int CCANopenParameterFile::ReadNodeFileInfo(CParameterProcessBase*, int, CFileInfo*, RunningFlag*) { return 0; }
int CCANopenParameterFile::ReadFileInfo(CParameterProcessBase*, CFileInfo*, RunningFlag*) { return 0; }
int CCANopenParameterFile::WriteFileInfo(CParameterProcessBase*, CFileInfo*, RunningFlag*) { return 0; }
int CCANopenParameterFile::ReadToolInfos(CParameterProcessBase*, CToolInfos*, RunningFlag*) { return 0; }
int CCANopenParameterFile::WriteToolInfos(CParameterProcessBase*, CToolInfos*, RunningFlag*) { return 0; }
int CCANopenParameterFile::ReadDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning*, RunningFlag*) {
  return 0;
}
int CCANopenParameterFile::WriteDeviceCommissioning(CParameterProcessBase*, CDeviceCommissioning*, RunningFlag*) {
  return 0;
}
int CCANopenParameterFile::ReadNodeObjectDictionary(CParameterProcessBase*, int, CObjectDictionary*, RunningFlag*) {
  return 0;
}
int CCANopenParameterFile::ReadObjectDictionary(CParameterProcessBase*, CObjectDictionary*, RunningFlag*) { return 0; }

int CCANopenParameterFile::ReadIntoCopy(CObjectDictionary& dictionary,
                                        const std::function<int(CObjectDictionary&)>& read) {
  CObjectDictionary copy;
  copy.filter = dictionary.filter;
  if (!copy.CopyEntriesFrom(dictionary)) return 0;
  const int result = read(copy);
  if (result != 0) dictionary.SwapEntries(copy);
  return result;
}
int CCANopenParameterFile::WriteObjectDictionary(CParameterProcessBase*, CObjectDictionary*, RunningFlag*) { return 0; }

int CCANopenParameterFile::GetNodeCount(std::int32_t* count) {
  if (count != nullptr) *count = 0;
  return 1;
}

int CCANopenParameterFile::ReportEntryError(CObjectEntry* entry, std::int32_t kind, const CStdStr<WCHAR>& text) {
  if (m_pReportHandling == nullptr || entry == nullptr) return 0;
  CStdStr<WCHAR> value;
  if (kind == 3) entry->GetValueText(value);
  return m_pReportHandling->AddObjectError(kind, entry->GetIndex(), entry->GetSubIndex(), entry->GetName(), value, 0,
                                           text)
             ? 1
             : 0;
}

int CCANopenParameterFile::ReportStructuredEntryError(CStructuredObjectEntry* entry, const CStdStr<WCHAR>& text) {
  if (m_pReportHandling == nullptr || entry == nullptr) return 0;
  return m_pReportHandling->AddObjectError(4, entry->GetIndex(), 0xFF, entry->GetName(), CStdStr<WCHAR>(), -1, text)
             ? 1
             : 0;
}

namespace korvel::exchange {

bool ReadWholeFile(CFile& file, std::string& bytes) {
  file.SeekToBegin();
  const ULONGLONG length = file.GetLength();
  bytes.assign(static_cast<std::size_t>(length), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const UINT chunk = static_cast<UINT>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    const UINT got = file.Read(bytes.data() + done, chunk);
    if (got == 0) break;
    done += got;
  }
  return done == bytes.size();
}

std::string XmlTextOf(const std::string& bytes) {
  std::size_t start = 0;
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) start = 3;
  const std::size_t zero = bytes.find('\0', start);
  return bytes.substr(start, zero == std::string::npos ? std::string::npos : zero - start);
}

bool ReplaceFileContent(CFile& file, const std::string& bytes) {
  try {
    file.SeekToBegin();
    file.SetLength(0);
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    return true;
  } catch (const CException&) {
    return false;
  }
}

bool FileValueText(const CObjectEntry& entry, CStdStr<WCHAR>& text) { return entry.GetStoredValueText(text); }

}  // namespace korvel::exchange
