// The core served by a program that the interface layer starts on its named-pipe port, as it starts the
// simulator, and reached through a serial V2 stack's gateway: the client's framing, CRC and answer sizes
// meet the core's. Closing the port ends the program with SIGTERM; a store it had confirmed is done.
#include <gtest/gtest.h>

#include <memory>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/core/GatewayKorvelSerialV2ToI.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "comm/protocols/core/ProtocolStackBase.h"
#include "testing/simulator_core_peer/ControllerFixture.h"
#include "testing/support/TempFolder.h"
#include "testing/support/text/WideText.h"

namespace {

using Bytes = std::vector<BYTE>;
using korvel::testing::Wide;

// The serial V2 stack's shape on the IPC interface: its protocol command on the gateway.
class V2Stack : public CProtocolStackBase {
 public:
  V2Stack() {
    m_sName = u"KORVEL SERIAL V2";
    m_Protocol.DefineCommand(korvel::comm::kCmdSerialV2Protocol);
    InitErrorHandling();
  }
  CProtocolStackBase* Clone() override { return new V2Stack(*this); }
  bool IsInterfaceNameSupported(const CStdStr<WCHAR>& name) const override {
    return korvel::comm::EqualsNoCase(name, u"IPC");
  }

 protected:
  V2Stack(const V2Stack& other) : CProtocolStackBase(other) {
    m_Protocol.DefineCommand(korvel::comm::kCmdSerialV2Protocol);
    AttachCommands();
  }
  CGatewayPStoI* NewGateway(const CStdStr<WCHAR>& name) override {
    CGatewayKorvelSerialV2ToI* gateway = nullptr;
    return CGatewayKorvelSerialV2ToI::CreateForInterface(name, &gateway) ? gateway : nullptr;
  }
  std::vector<CCommandRoot*> GetCommandObjects() const override {
    return {const_cast<CCommand_PS_KorvelSerialV2*>(&m_Protocol)};
  }

 private:
  CCommand_PS_KorvelSerialV2 m_Protocol;
};

class ClientStack : public ::testing::Test {
 protected:
  // Opens IPC0 on the simulation file, which the interface layer finds in the simulation folder.
  void Open() {
    prototype_ = std::make_unique<V2Stack>();
    prototype_->SetOwnerKey(korvel::comm::OwnerKeyOf(this));
    ASSERT_TRUE(prototype_->InitInterface(u"IPC", nullptr));
    ASSERT_EQ(prototype_->GetInterfaceManagers().size(), 1u);
    manager_ = prototype_->GetInterfaceManagers().front().get();
    auto* ipc = static_cast<CIpcInfoHandling*>(manager_->GetDeviceInfoHandling(u"IPC"));
    ASSERT_NE(ipc, nullptr);
    ipc->SetSimulationFolder(Wide(temp_.Path() + "/simulation/"));
    ipc->SetSimulatorPath(Wide(SIMULATOR_CORE_PROGRAM));
    manager_->I_InitInterface(u"IPC", nullptr);
    CErrorInfo error;
    handle_ = manager_->I_OpenInterfacePort(u"IPC", u"IPC0", &error);
    ASSERT_NE(handle_, 0u) << std::hex << error.GetErrorCode();
    ASSERT_TRUE(prototype_->CreateGateway(u"IPC"));
    DWORD timeout = 0;
    manager_->I_GetPortSettings(handle_, nullptr, &timeout, nullptr);
    prototype_->SetTimeout(timeout);
    copy_.reset(prototype_->Clone());
    ASSERT_NE(copy_, nullptr);
  }
  void Close() {
    copy_.reset();
    if (manager_ != nullptr && handle_ != 0) manager_->I_CloseInterfacePort(handle_, nullptr);
    handle_ = 0;
  }
  void TearDown() override { Close(); }

  // One request; the answer data, or the error code as the only element when the exchange failed.
  Bytes Exchange(BYTE opCode, const Bytes& data) {
    CCommand_PS_KorvelSerialV2 command;
    command.DefineCommand(korvel::comm::kCmdSerialV2Protocol);
    const BYTE keepLock = 0;
    command.SetParameterData(korvel::comm::kV2OpCode, &opCode, 1);
    command.SetParameterData(korvel::comm::kV2Data, data.data(), static_cast<std::uint32_t>(data.size()));
    command.SetParameterData(korvel::comm::kV2KeepLock, &keepLock, 1);
    command.SetContextValue(-1);
    if (!copy_->ExecuteCommand(&command, manager_, handle_, 0)) {
      return {static_cast<BYTE>(command.GetError() != nullptr ? 0xEE : 0xEF)};
    }
    Bytes bytes(command.GetReturnParameterLength(korvel::comm::kV2Data));
    if (!bytes.empty())
      command.GetParameterInfo()->GetReturnParameterData(korvel::comm::kV2Data, bytes.data(), bytes.size());
    return bytes;
  }
  static Bytes Object(std::uint16_t index, std::uint8_t subIndex) {
    return {1, static_cast<BYTE>(index), static_cast<BYTE>(index >> 8), subIndex};
  }
  static Bytes WithValue(Bytes object, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) object.push_back(static_cast<BYTE>(value >> (8 * i)));
    return object;
  }

  korvel::testing::TempFolder temp_;
  std::unique_ptr<V2Stack> prototype_;
  std::unique_ptr<CProtocolStackBase> copy_;
  CInterfaceManager* manager_ = nullptr;
  DWORD handle_ = 0;
};

TEST_F(ClientStack, ObjectsAndASegmentedReadThroughTheGateway) {
  temp_.Write("simulation/controller.sim", "0\n");
  Open();
  EXPECT_EQ(Exchange(0x60, Object(0x5002, 1)), (Bytes{0, 0, 0, 0, 0x02, 0x01, 0, 0}));
  EXPECT_EQ(Exchange(0x60, Object(0x7777, 0)), (Bytes{0, 0, 0x02, 0x06, 0, 0, 0, 0}));
  EXPECT_EQ(Exchange(0x68, WithValue(Object(0x2001, 0), 1)), (Bytes{0x02, 0, 0x01, 0x06}));
  EXPECT_EQ(Exchange(0x68, WithValue(Object(korvel::testing::kPersistentObject, 0), 0x90)), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Exchange(0x61, Object(korvel::testing::kPersistentObject, 0)), (Bytes{0, 0, 0, 0, 2, 0, 0, 0}));
  // Error, count, control (toggle 0, last segment), the two bytes and the filler.
  EXPECT_EQ(Exchange(0x62, {0, 0}), (Bytes{0, 0, 0, 0, 2, 0x02, 0x90, 0}));
}

TEST_F(ClientStack, ClosingThePortAfterAConfirmedStoreStillStores) {
  // Each store takes 300 ms, so the second is still queued when the port closes.
  const std::string file = temp_.Write("simulation/controller.sim", "300\n");
  Open();
  EXPECT_EQ(Exchange(0x68, WithValue(Object(korvel::testing::kPersistentObject, 0), 1)), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Exchange(0x68, WithValue(Object(0x2005, 1), korvel::testing::kSaveSignature)), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Exchange(0x68, WithValue(Object(korvel::testing::kPersistentObject, 0), 321)), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Exchange(0x68, WithValue(Object(0x2005, 1), korvel::testing::kSaveSignature)), (Bytes{0, 0, 0, 0}));
  Close();  // SIGTERM, and SIGKILL only after the grace period
  EXPECT_NE(korvel::testing::ReadFile(file + ".stored").find("3000/00=321\n"), std::string::npos)
      << korvel::testing::ReadFile(file + ".stored");
}

}  // namespace
