#include "dtm/vantra/exchange/ParameterDictionaryParameterFile.h"

CParameterDictionaryParameterFile::CParameterDictionaryParameterFile() : CFlagsParameterFile(true) {
  SetFormat(u"CParameterDictionaryParameterFile", u"BRONTAL ParameterDictionary", u"", true);
}
