#include "dtm/vantra/exchange/BrafParameterFile.h"

CBrafParameterFile::CBrafParameterFile() : CFlagsParameterFile(false) {
  SetFormat(u"CBrafParameterFile", u"BRONTAL Axis Configuration", u"braf", true);
}
