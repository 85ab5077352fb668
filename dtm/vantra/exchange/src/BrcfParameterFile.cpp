#include "dtm/vantra/exchange/BrcfParameterFile.h"

CBrcfParameterFile::CBrcfParameterFile() : CFlagsParameterFile(false) {
  CBrcfParameterFile::AddClassTag();
  m_sDescription = u"BRONTAL Controller Configuration";
  m_sFileEnding = u"brcf";
}

void CBrcfParameterFile::AddClassTag() { PutClassTagInFront(u"-CBrcfParameterFile"); }
