#include "dtm/vantra/firmware/DownloadSteps.h"

#include "common/StdString.h"

bool ReportProcessText(CDownloadStepReporter* reporter, unsigned id, const std::u16string& suffix) {
  return reporter == nullptr || reporter->AddProcessText(CStdStr<WCHAR>(id) + suffix);
}

bool ReportHistoryText(CDownloadStepReporter* reporter, unsigned id, bool success, const std::u16string& suffix) {
  return reporter == nullptr || reporter->AddHistoryText(CStdStr<WCHAR>(id) + suffix, success);
}

std::u16string BlockTextSuffix(const std::u16string& blockText) {
  return blockText.empty() ? std::u16string() : u" - " + blockText;
}
