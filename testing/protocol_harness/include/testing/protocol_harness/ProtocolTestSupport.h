#pragma once
// What the protocol tests share: a small serial V2 stack over the stack base (the real stacks come with
// the protocol stack manager), commands built from the catalogue, and the fake FTDI provider's controls.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/core/GatewayKorvelSerialV2ToI.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "comm/protocols/core/ProtocolStackBase.h"
#include "testing/fake_ftdi/FakeFtdi.h"
#include "testing/support/ByteValues.h"
#include "testing/support/PtyPair.h"
#include "testing/support/text/WideText.h"
#include "testing/v2_peer/V2Peer.h"

namespace korvel::protocols::testing {

using korvel::testing::Bytes;

// The serial V2 stack's shape: its two commands on the gateway of the interface it is opened on.
class TestV2Stack : public CProtocolStackBase {
 public:
  TestV2Stack() {
    m_sName = u"KORVEL SERIAL V2";
    m_Protocol.DefineCommand(korvel::comm::kCmdSerialV2Protocol);
    m_Abort.DefineCommand(korvel::comm::kCmdSerialV2AbortProtocol);
    InitErrorHandling();
  }
  ~TestV2Stack() override { DeletePlugInWatch(); }
  CProtocolStackBase* Clone() override { return new TestV2Stack(*this); }
  using CProtocolStackBase::CreatePlugInWatch;
  bool IsInterfaceNameSupported(const CStdStr<WCHAR>& name) const override {
    return korvel::comm::EqualsNoCase(name, u"RS232") || korvel::comm::EqualsNoCase(name, u"USB") ||
           korvel::comm::EqualsNoCase(name, u"IPC");
  }

 protected:
  TestV2Stack(const TestV2Stack& other) : CProtocolStackBase(other) {
    m_Protocol.DefineCommand(korvel::comm::kCmdSerialV2Protocol);
    m_Abort.DefineCommand(korvel::comm::kCmdSerialV2AbortProtocol);
    AttachCommands();
  }
  CGatewayPStoI* NewGateway(const CStdStr<WCHAR>& name) override {
    CGatewayKorvelSerialV2ToI* gateway = nullptr;
    return CGatewayKorvelSerialV2ToI::CreateForInterface(name, &gateway) ? gateway : nullptr;
  }
  std::vector<CCommandRoot*> GetCommandObjects() const override {
    return {const_cast<CCommand_PS_KorvelSerialV2*>(&m_Protocol), const_cast<CCommand_PS_KorvelSerialV2*>(&m_Abort)};
  }

 private:
  CCommand_PS_KorvelSerialV2 m_Protocol;
  CCommand_PS_KorvelSerialV2 m_Abort;
};

// A "Korvel Serial V2 Protocol" request.
inline std::unique_ptr<CCommand_PS_KorvelSerialV2> V2Request(BYTE opCode, const Bytes& data, BYTE keepLock = 0,
                                                             std::int32_t timeout = -1) {
  auto command = std::make_unique<CCommand_PS_KorvelSerialV2>();
  command->DefineCommand(korvel::comm::kCmdSerialV2Protocol);
  korvel::comm::Set(*command, korvel::comm::kV2OpCode, opCode);
  korvel::comm::SetBytes(*command, korvel::comm::kV2Data, data);
  korvel::comm::Set(*command, korvel::comm::kV2KeepLock, keepLock);
  command->SetContextValue(timeout);
  return command;
}

inline std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

// The answer data of a ReadObject: error code 0 and the value, little-endian.
inline Bytes ObjectAnswer(std::uint32_t value) {
  Bytes data{0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<BYTE>(value >> (8 * i)));
  return data;
}

// A pseudo-terminal with a V2 controller on its master side; the test offers the terminal side as a
// serial port.
class V2PtyPeer {
 public:
  V2PtyPeer() {
    if (pair_.Ok()) peer_.Start(pair_.Master());
  }
  ~V2PtyPeer() { peer_.Stop(); }
  V2PtyPeer(const V2PtyPeer&) = delete;
  V2PtyPeer& operator=(const V2PtyPeer&) = delete;
  // Empty when no pseudo-terminal could be had.
  const std::string& PortPath() const { return pair_.TerminalPath(); }
  korvel::testing::V2StreamPeer& Peer() { return peer_; }
  // The controller's end goes away: the port's side hangs up.
  void CloseMaster() { pair_.CloseMaster(); }

 private:
  // The terminal side is held open as well, so the master side never reads a hang-up between opens.
  korvel::testing::PtyPair pair_{true};
  korvel::testing::V2StreamPeer peer_;
};

// A V2 controller on a pseudo-terminal, offered as a serial port under the terminal's path while it lives.
class V2Port {
 public:
  V2Port() : path(korvel::testing::Wide(pty.PortPath())) { CZubRs232Hndl::AddPortName(path); }
  ~V2Port() { CZubRs232Hndl::RemovePortName(path); }
  V2PtyPeer pty;
  CStdStr<WCHAR> path;
};

// The serial V2 stack's name.
inline constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";

inline std::uint32_t Code(const CErrorInfo& error) { return error.GetErrorCode(); }

using korvel::testing::FakeFtdi;

}  // namespace korvel::protocols::testing
