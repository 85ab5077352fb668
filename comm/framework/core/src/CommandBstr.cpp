#include "comm/framework/core/CommandBstr.h"

namespace korvel::comm {

BSTR StoreCommandToBstr(const CCommandRoot& command) {
  const std::vector<BYTE> bytes = command.StoreToBytes();
  return SysAllocStringByteLen(reinterpret_cast<LPCSTR>(bytes.data()), static_cast<UINT>(bytes.size()));
}

bool LoadCommandFromBstr(BSTR archive, CCommandRoot& command, CErrorInfo* error) {
  const auto* bytes = reinterpret_cast<const BYTE*>(archive);
  return command.LoadFromBytes(std::span<const BYTE>(bytes, archive != nullptr ? SysStringByteLen(archive) : 0), error);
}

}  // namespace korvel::comm
