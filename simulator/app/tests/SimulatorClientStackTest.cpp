// The real simulator program, started by the interface layer's named-pipe port on a copy of the shipped
// simulation file and reached through a serial V2 stack's gateway; closing the port ends it with SIGTERM
// after the store it confirmed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/core/GatewayKorvelSerialV2ToI.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "comm/protocols/core/ProtocolStackBase.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/text/codec.h"
#include "simulator/core/SimulationFile.h"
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

Bytes Object(std::uint16_t index, std::uint8_t subIndex) {
  return {1, static_cast<BYTE>(index), static_cast<BYTE>(index >> 8), subIndex};
}
Bytes WithValue(Bytes object, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) object.push_back(static_cast<BYTE>(value >> (8 * i)));
  return object;
}

TEST(SimulatorThroughTheStack, ReadsTheVersionAndStoresBeforeThePortsCloseEndsIt) {
  korvel::testing::TempFolder temp;
  std::filesystem::create_directories(temp.Path() + "/simulation");
  const std::string file = temp.Path() + "/simulation/Vantra.sim";
  std::filesystem::copy_file(SHIPPED_SIMULATION_FILE, file);

  V2Stack prototype;
  prototype.SetOwnerKey(korvel::comm::OwnerKeyOf(&prototype));
  ASSERT_TRUE(prototype.InitInterface(u"IPC", nullptr));
  ASSERT_EQ(prototype.GetInterfaceManagers().size(), 1u);
  CInterfaceManager* manager = prototype.GetInterfaceManagers().front().get();
  auto* ipc = static_cast<CIpcInfoHandling*>(manager->GetDeviceInfoHandling(u"IPC"));
  ASSERT_NE(ipc, nullptr);
  ipc->SetSimulationFolder(Wide(temp.Path() + "/simulation/"));
  ipc->SetSimulatorPath(Wide(VANTRASIMULATOR));
  manager->I_InitInterface(u"IPC", nullptr);
  // The port that plays this test's file (other simulation files may lie where the search looks first).
  korvel::comm::NameList names;
  ASSERT_TRUE(ipc->GetDeviceNameSelection(&names));
  CStdStr<WCHAR> port;
  for (const auto& name : names) {
    CStdStr<WCHAR> simulationFile;
    if (ipc->GetSimulationFile(name, &simulationFile) &&
        std::filesystem::equivalent(korvel::text::Utf16ToUtf8(simulationFile), file))
      port = name;
  }
  ASSERT_FALSE(port.empty());
  CErrorInfo error;
  DWORD handle = manager->I_OpenInterfacePort(u"IPC", port, &error);
  ASSERT_NE(handle, 0u) << std::hex << error.GetErrorCode();
  ASSERT_TRUE(prototype.CreateGateway(u"IPC"));
  DWORD timeout = 0;
  manager->I_GetPortSettings(handle, nullptr, &timeout, nullptr);
  prototype.SetTimeout(timeout);
  std::unique_ptr<CProtocolStackBase> stack(prototype.Clone());
  ASSERT_NE(stack, nullptr);

  auto exchange = [&](BYTE opCode, const Bytes& data) {
    CCommand_PS_KorvelSerialV2 command;
    command.DefineCommand(korvel::comm::kCmdSerialV2Protocol);
    const BYTE keepLock = 0;
    command.SetParameterData(korvel::comm::kV2OpCode, &opCode, 1);
    command.SetParameterData(korvel::comm::kV2Data, data.data(), static_cast<std::uint32_t>(data.size()));
    command.SetParameterData(korvel::comm::kV2KeepLock, &keepLock, 1);
    command.SetContextValue(-1);
    if (!stack->ExecuteCommand(&command, manager, handle, 0)) return Bytes{0xEE};
    Bytes bytes(command.GetReturnParameterLength(korvel::comm::kV2Data));
    if (!bytes.empty())
      command.GetParameterInfo()->GetReturnParameterData(korvel::comm::kV2Data, bytes.data(), bytes.size());
    return bytes;
  };
  EXPECT_EQ(exchange(0x60, Object(0x5002, 1)), (Bytes{0, 0, 0, 0, 0x02, 0x01, 0, 0}));
  EXPECT_EQ(exchange(0x68, WithValue(Object(0x6081, 0), 4321)), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(exchange(0x68, WithValue(Object(0x2005, 1), 0x65766173)), (Bytes{0, 0, 0, 0}));  // "save"

  stack.reset();
  manager->I_CloseInterfacePort(handle, nullptr);  // SIGTERM, and SIGKILL only after the grace period

  korvel::simulator::CSimulationFile stored(file);
  std::unique_ptr<CParameterDictionary> dictionary;
  korvel::simulator::SimulatedIdentity identity;
  ASSERT_TRUE(stored.Load(u"en", dictionary, identity));
  std::uint8_t value[4] = {};
  ASSERT_TRUE(dictionary->FindEntry(0x6081, 0)->GetRawValue(value, 4));
  EXPECT_EQ(value[0] | (value[1] << 8), 4321);
}

}  // namespace
