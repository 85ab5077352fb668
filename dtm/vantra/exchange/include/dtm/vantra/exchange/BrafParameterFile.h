#pragma once
// The Brontal axis configuration ("braf"): a flags-family file; without a filter only the flags decide.
#include "dtm/vantra/exchange/ProfileContainerParameterFile.h"

class CBrafParameterFile : public CFlagsParameterFile {
 public:
  CBrafParameterFile();
};
