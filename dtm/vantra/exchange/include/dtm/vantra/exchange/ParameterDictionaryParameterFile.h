#pragma once
// The parameter dictionary file of the Brontal controller: a flags-family file that needs a filter (without
// one no parameter stays).
#include "dtm/vantra/exchange/ProfileContainerParameterFile.h"

class CParameterDictionaryParameterFile : public CFlagsParameterFile {
 public:
  CParameterDictionaryParameterFile();
};
