#pragma once
// The byte stream of one interface port through its WriteData and ReadData interface commands, as the
// serial protocol gateways (V1, V2, infoteam) use it: what a read delivers is handed over also when the
// read fails part way, and the interface command's error info is copied into the caller's.
#include <cstdint>
#include <memory>

#include "comm/interfaces/core/InterfaceCommands.h"

class CCommandRoot;
class CErrorInfo;
class CInterfaceManager;

namespace korvel::comm {

class CInterfaceByteStream {
 public:
  CInterfaceByteStream();
  CInterfaceByteStream(const CInterfaceByteStream&) = delete;
  CInterfaceByteStream& operator=(const CInterfaceByteStream&) = delete;

  // Makes the WriteData and ReadData commands of interface command class `Command`; false when either id
  // is not in the interface catalogue (the commands are kept either way, and the stream then fails them).
  template <class Command>
  bool Create(std::uint32_t writeId, std::uint32_t readId) {
    auto write = std::make_unique<Command>();
    auto read = std::make_unique<Command>();
    const bool defined = write->DefineCommand(writeId) && read->DefineCommand(readId);
    m_pWriteCommand = std::move(write);
    m_pReadCommand = std::move(read);
    return defined;
  }

  // `read` receives the count delivered, at most `count`. False before Create.
  bool ReadData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, BYTE* buffer, DWORD count,
                DWORD* read, CErrorInfo* error);
  // `written` receives the count the interface reports written. False before Create.
  bool WriteData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, const BYTE* bytes,
                 DWORD count, DWORD* written, CErrorInfo* error);
  // Gives both interface commands the command's layer parameter stack without the protocol layer's set.
  bool CopyLayerParameters(CCommandRoot* command);

  // The stream keeps ownership; null before Create.
  CInterfaceCommand* GetWriteCommand() const { return m_pWriteCommand.get(); }
  CInterfaceCommand* GetReadCommand() const { return m_pReadCommand.get(); }

 private:
  std::unique_ptr<CInterfaceCommand> m_pWriteCommand;
  std::unique_ptr<CInterfaceCommand> m_pReadCommand;
};

}  // namespace korvel::comm
