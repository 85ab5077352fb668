#include "ReaderMessages.h"

#include <memory>
#include <string>

#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterProcess.h"

namespace korvel::exchange {

void ReportFileRefused(CParameterFile& file, const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& reason) {
  file.ReportFileError(1, fileName, reason);
}

void ReportObjectNotRead(CParameterFile& file, std::uint16_t index, std::uint8_t subIndex, const CStdStr<WCHAR>& name,
                         const CStdStr<WCHAR>& reason) {
  if (CParameterExportImportReportHandling* report = file.GetReportHandling()) {
    report->AddObjectError(4, index, subIndex, name, CStdStr<WCHAR>(), -1, reason);
  }
}

void ReportFileNote(CParameterFile& file, const CStdStr<WCHAR>& fileName, const CStdStr<WCHAR>& text) {
  if (CParameterExportImportReportHandling* report = file.GetReportHandling()) {
    report->AddObjectError(4, 0xFFFF, 0xFF, fileName, CStdStr<WCHAR>(), -1, text);
  }
}

void ReportNamesOutsideWindows1252(CParameterFile& file, CObjectDictionary& dictionary) {
  CParameterExportImportReportHandling* report = file.GetReportHandling();
  if (report == nullptr) return;
  const std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    const CObjectEntry* entry = walker->Current();
    std::string bytes;
    if (TextToAnsiBytes(entry->GetName(), bytes)) continue;
    report->AddObjectError(
        3, entry->GetIndex(), entry->GetSubIndex(), entry->GetName(), CStdStr<WCHAR>(), -1,
        u"the name has characters a DCF file cannot hold (Windows-1252 text): it is written as \"" +
            CStdStr<WCHAR>(AnsiBytesToText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) + u"\"");
  }
}

CStdStr<WCHAR> MessageFileName(const CParameterFile& file, const CStdStr<WCHAR>& readFrom) {
  return readFrom.empty() ? file.GetDescription() : readFrom;
}

}  // namespace korvel::exchange
