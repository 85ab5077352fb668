// The text lookup over the system's table of error codes (ErrorCodes.h). Rows with a string resource take
// their text from the module's string table at each lookup; rows with neither resource nor text read as
// unknown codes.
#include <cstdint>

#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ErrorInfo.h"

bool CErrorHandling::GetErrorText(std::uint32_t code, CStdStr<WCHAR>* text) {
  if (text == nullptr) return false;
  if (code == 0) {
    text->clear();
    return true;
  }
  const korvel::comm::ErrorCodeInfo* row = korvel::comm::FindErrorCode(code);
  if (row != nullptr && row->textId != 0) {
    // A missing resource gives the empty text.
    text->clear();
    text->Load(row->textId);
    return true;
  }
  if (row != nullptr && !row->text.empty()) {
    text->assign(row->text);
    return true;
  }
  *text = u"Unknown Error";
  return false;
}
