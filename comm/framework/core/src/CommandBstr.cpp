#include "comm/framework/core/CommandBstr.h"

#include "platform/com/bstr.h"

namespace korvel::comm {

BSTR StoreCommandToBstr(const CCommandRoot& command) {
  const std::vector<BYTE> bytes = command.StoreToBytes();
  return korvel::com::CComBSTR::FromBytes(bytes).Detach();
}

bool LoadCommandFromBstr(BSTR archive, CCommandRoot& command, CErrorInfo* error) {
  return command.LoadFromBytes(korvel::com::BstrBytes(archive), error);
}

}  // namespace korvel::comm
