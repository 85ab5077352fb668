#include "dtm/vantra/exchange/BrcfParameterFile.h"

CBrcfParameterFile::CBrcfParameterFile() : CFlagsParameterFile(false) {
  SetFormat(u"CBrcfParameterFile", u"BRONTAL Controller Configuration", u"brcf", true);
}
