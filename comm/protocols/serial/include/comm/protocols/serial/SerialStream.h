#pragma once
// The byte stream of an RS232 port through its "RS232 WriteData" and "RS232 ReadData" interface commands,
// as the serial V1 and infoteam gateways use it.
#include "comm/interfaces/InterfaceCommands.h"
#include "comm/protocols/InterfaceByteStream.h"

namespace korvel::comm {

class CSerialRs232Stream : public CInterfaceByteStream {
 public:
  CSerialRs232Stream() { Create<CCommand_I_RS232>(kCmdRs232WriteData, kCmdRs232ReadData); }
};

}  // namespace korvel::comm
