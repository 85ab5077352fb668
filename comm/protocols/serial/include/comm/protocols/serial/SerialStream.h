#pragma once
// The byte stream of an RS232 port through its "RS232 WriteData" and "RS232 ReadData" interface
// commands, as the serial gateways use it: what a read delivers is handed over also when the read fails
// part way, and the interface command's error info is copied into the caller's.
#include <cstdint>
#include <memory>

#include "comm/interfaces/InterfaceCommands.h"

class CCommandRoot;
class CErrorInfo;
class CInterfaceManager;

namespace korvel::comm {

class CSerialRs232Stream {
 public:
  CSerialRs232Stream();
  ~CSerialRs232Stream();

  // `read` receives the count delivered, at most `count`.
  bool ReadData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, BYTE* buffer, DWORD count,
                DWORD* read, CErrorInfo* error);
  bool WriteData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, const BYTE* bytes,
                 DWORD count, DWORD* written, CErrorInfo* error);
  // Gives both interface commands the command's layer parameter stack without the protocol layer's set.
  bool CopyLayerParameters(CCommandRoot* command);

 private:
  std::unique_ptr<CCommand_I_RS232> m_pWriteCommand;
  std::unique_ptr<CCommand_I_RS232> m_pReadCommand;
};

}  // namespace korvel::comm
