#pragma once
// The byte stream of an RS232 port through its "RS232 WriteData" and "RS232 ReadData" interface commands,
// as the serial V1 and infoteam gateways use it.
#include <cstdint>

#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/protocols/core/GatewayPStoI.h"
#include "comm/protocols/core/InterfaceByteStream.h"

namespace korvel::comm {

class CSerialRs232Stream : public CInterfaceByteStream {
 public:
  CSerialRs232Stream() { Create<CCommand_I_RS232>(kCmdRs232WriteData, kCmdRs232ReadData); }
};

}  // namespace korvel::comm

// What the serial V1 and infoteam gateways share: the byte stream of the port (none in the base: the
// interface gateways provide it, tests script it) and a write that must go out whole.
class CGatewaySerialStreamToI : public CGatewayPStoI {
 public:
  // The byte stream of the port; the base has none (false, nothing delivered).
  virtual bool ReadData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, BYTE* buffer,
                        DWORD count, DWORD* read, CErrorInfo* error);
  virtual bool WriteData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, const BYTE* bytes,
                         DWORD count, DWORD* written, CErrorInfo* error);

 protected:
  // Writes all `count` bytes; 0x10000001 for a short write or a failed one that reported no error.
  bool WriteExact(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, const BYTE* bytes,
                  DWORD count, CErrorInfo* error);
};
