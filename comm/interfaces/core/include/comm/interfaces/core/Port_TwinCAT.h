#pragma once
// A port of the TwinCAT interface (kind "TwinCAT", driver "TwinCAT ADS"). Ports are listed and created
// per ADS port name, but they can never be opened (no ADS library). Its commands: "writeTwinCatFrame" and
// "readTwinCatFrame".
#include "comm/interfaces/core/GatewayTwinCATToTwinCatAdsLib.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/KindPort.h"
#include "comm/interfaces/core/TwinCatAdsHandling.h"

class CPort_TwinCAT : public korvel::comm::CKindPort<CPort_TwinCAT, CTwinCatAdsHandling, CCommand_I_TwinCAT> {
 public:
  static constexpr const WCHAR* kProducer = u"Port_TwinCAT";
  static constexpr const WCHAR* kKind = u"TwinCAT";
  static constexpr std::uint32_t kCommandIds[] = {korvel::comm::kCmdTwinCatWriteFrame,
                                                  korvel::comm::kCmdTwinCatReadFrame};

  CPort_TwinCAT() = default;
  // The copy takes the source's port name and the source's name is cleared.
  CPort_TwinCAT(CPort_TwinCAT& other) : CKindPort(other) {}
  ~CPort_TwinCAT() override = default;

  // "TwinCAT ADS" (exact) makes a new gateway, or `templ` is cloned; then the gateway set-up. On success
  // the settings set holds one text setting "NetId", empty.
  bool InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo* error) override;
  // The elements made so far are written also on failure.
  bool GetCommands(CStdStr<WCHAR>* text) override;
};
