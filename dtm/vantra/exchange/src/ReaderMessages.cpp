/*
 * Puts the readers' messages into the report of a parameter file: a refusal goes to the file
 * itself, the other records go to its report handling and are dropped silently when the file has
 * none.
 */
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
    // With no object to name, 0xFFFF and 0xFF fill the index and sub-index, and the file name
    // takes the place of the object's name.
    report->AddObjectError(4, 0xFFFF, 0xFF, fileName, CStdStr<WCHAR>(), -1, text);
  }
}

CStdStr<WCHAR> MessageFileName(const CParameterFile& file, const CStdStr<WCHAR>& readFrom) {
  return readFrom.empty() ? file.GetDescription() : readFrom;
}

}  // namespace korvel::exchange
