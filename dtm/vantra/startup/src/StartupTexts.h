#pragma once
// A text of the module's string table, as the wizard's messages take it.
#include <string>

#include "common/StdString.h"
#include "platform/resources/resources.h"

namespace korvel::dtm_vantra {

inline CStdStr<WCHAR> StartupText(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return CStdStr<WCHAR>(text.c_str());
}

}  // namespace korvel::dtm_vantra
