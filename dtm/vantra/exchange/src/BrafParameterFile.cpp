#include "dtm/vantra/exchange/BrafParameterFile.h"

CBrafParameterFile::CBrafParameterFile() : CFlagsParameterFile(false) {
  CBrafParameterFile::AddClassTag();
  m_sDescription = u"BRONTAL Axis Configuration";
  m_sFileEnding = u"braf";
}

void CBrafParameterFile::AddClassTag() { PutClassTagInFront(u"-CBrafParameterFile"); }
