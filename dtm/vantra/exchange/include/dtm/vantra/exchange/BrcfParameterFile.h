#pragma once
// The Brontal controller configuration ("brcf"): a flags-family file; without a filter only the flags
// decide.
#include "dtm/vantra/exchange/ProfileContainerParameterFile.h"

class CBrcfParameterFile : public CFlagsParameterFile {
 public:
  CBrcfParameterFile();
};
