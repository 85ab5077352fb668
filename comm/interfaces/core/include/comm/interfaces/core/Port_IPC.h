#pragma once
// A port of the named-pipe interface (kind "IPC", driver "NAMED PIPE"), named after one simulation file
// ("IPC<n>"). Opening it starts the simulator with that file. Its commands: "IPC ReadData" and
// "IPC WriteData".
#include "comm/interfaces/core/GatewayIPCToNamedPipe.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/core/KindPort.h"

class CPort_IPC : public korvel::comm::CKindPort<CPort_IPC, CIpcInfoHandling, CCommand_I_IPC> {
 public:
  static constexpr const WCHAR* kProducer = u"Port_IPC";
  static constexpr const WCHAR* kKind = u"IPC";
  static constexpr std::uint32_t kCommandIds[] = {korvel::comm::kCmdIpcReadData, korvel::comm::kCmdIpcWriteData};

  CPort_IPC() = default;
  // The copy takes the source's port name and the source's name is cleared.
  CPort_IPC(CPort_IPC& other) : CKindPort(other) {}
  ~CPort_IPC() override = default;

  // "NAMED PIPE" (exact) makes a new gateway, or `templ` is cloned; then the gateway set-up.
  bool InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo* error) override;
  // On failure the output stays unchanged.
  bool GetCommands(CStdStr<WCHAR>* text) override;
};
