#include "dtm/vantra/exchange/ParameterDictionaryParameterFile.h"

CParameterDictionaryParameterFile::CParameterDictionaryParameterFile() : CFlagsParameterFile(true) {
  CParameterDictionaryParameterFile::AddClassTag();
  m_sDescription = u"BRONTAL ParameterDictionary";
}

void CParameterDictionaryParameterFile::AddClassTag() { PutClassTagInFront(u"-CParameterDictionaryParameterFile"); }
