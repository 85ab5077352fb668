// The CONTROLLER gateway on a Brontal device reached over "EtherCAT-CoE": device command set manager, the
// Brontal EtherCAT device gateway, the EtherCAT protocol stack and its socket gateway, and the scripted
// slave on the loopback device. Its safe state there is the slave dropped to Pre-Operational.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <utility>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "testing/ethercat_slave/EtherCatSlave.h"

using namespace korvel::comm;
using korvel::testing::SlaveEmulator;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr const char16_t* kStack = u"EtherCAT-CoE";
constexpr const char16_t* kInterface = u"Socket";

// The "Socket" interface of the EtherCAT stack: one port, whose frames go straight to the socket gateway
// of the loopback adapter.
class LoopbackInterfaces : public CInterfaceManager {
 public:
  explicit LoopbackInterfaces(CGatewaySocketToSocketLib* socket) : socket_(socket) {}
  int I_IsInterfaceNameSupported(CStdStr<WCHAR> name) override { return name == CStdStr<WCHAR>(kInterface) ? 1 : 0; }
  DWORD I_OpenInterfacePort(CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) override { return 1; }
  int I_CloseInterfacePort(DWORD, CErrorInfo*) override { return 1; }
  int I_CloseAllInterfacePorts(CErrorInfo*) override { return 1; }
  int I_AreAllInterfacePortsClosed() override { return 1; }
  // The port starts with a frame time-out that a loaded machine keeps: only frames the slave leaves
  // unanswered wait it out.
  int I_GetPortSettings(DWORD, DWORD* baudRate, DWORD* timeout, CErrorInfo*) override {
    if (baudRate != nullptr) *baudRate = 0;
    if (timeout != nullptr) *timeout = timeout_;
    return 1;
  }
  int I_SetPortSettings(DWORD, DWORD, DWORD timeout, bool, CErrorInfo*) override {
    timeout_ = timeout;
    return 1;
  }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t, std::int32_t transaction) override {
    return socket_->ExecuteCommand(command, nullptr, nullptr, transaction);
  }

 private:
  CGatewaySocketToSocketLib* socket_;
  std::atomic<DWORD> timeout_{500};
};

struct Param {
  const char16_t* name;
  std::uint32_t type;
};

// A virtual command built by id, addressed to the slave by station and by position.
std::unique_ptr<CCommand_VCS> MakeCommand(std::uint32_t id, std::initializer_list<Param> parameters,
                                          std::initializer_list<Param> returns) {
  auto command = std::make_unique<CCommand_VCS>();
  command->SetCommand(u"Command", 4, id);
  std::uint32_t i = 0;
  for (const Param& p : parameters) command->AddParameter(i++, p.name, p.type);
  i = 0;
  for (const Param& p : returns) command->AddReturnParameter(i++, p.name, p.type);
  CLayerParameterSet set(3);
  const std::uint16_t station = 0x1001;
  const std::uint16_t position = 0;
  set.AddEntryWithValue(u"StationId", &station, 2, kTypeUInt16);
  set.AddEntryWithValue(u"PositionAddr", &position, 2, kTypeUInt16);
  CLayerParameterStack stack;
  stack.Push(set);
  command->SetLayerParameterStack(stack);
  return command;
}

std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

class ControllerBrontalEtherCat : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    ASSERT_TRUE(slave_.Ok());
    slave_.SetMailboxAreas(0x1000, 0x400, 0x1400, 0x400);
    // A Brontal slave answers from mailbox address 0, whatever its station address.
    slave_.SetAnswerMailboxAddress(0);
    CNetworkAdapter adapter;
    adapter.friendlyName = u"ethloop";
    adapter.interfaceIndex = ::if_nametoindex("lo");
    adapter.isEthernet = true;
    adapter.address = htonl(INADDR_LOOPBACK);
    adapter.subnetMask = htonl(0xFF000000);
    socket_.GetDriverHandle().SetAdapterLister([adapter] { return std::vector{adapter}; });
    socket_.GetDriverHandle().SetPort(slave_.Port());
    socket_.SetOwnerInterfaceName(u"ethloop");
    ASSERT_TRUE(socket_.OpenPort(u"ETH0", nullptr));

    ASSERT_TRUE(manager_.DCS_InitDevice(u"BRONTAL", kStack, kInterface, nullptr));
    // The stack's own interface manager makes way for the loopback one (which the stack then owns).
    CInterfaceManager* own = nullptr;
    if (manager_.DCS_GetInterfaceManager(u"BRONTAL", kStack, kInterface, &own) && own != nullptr) {
      ASSERT_TRUE(manager_.DCS_RemoveInterfaceManager(u"BRONTAL", kStack, own));
      replaced_.reset(own);
    }
    ASSERT_TRUE(manager_.DCS_AddInterfaceManager(u"BRONTAL", kStack, new LoopbackInterfaces(&socket_)));
    CErrorInfo error;
    handle_ = manager_.DCS_OpenDevice(u"BRONTAL", kStack, kInterface, u"ETH0", &error);
    ASSERT_NE(handle_, 0u) << std::hex << error.GetErrorCode();
  }
  void TearDown() override {
    EXPECT_TRUE(slave_.Refusals().empty()) << "the chain refused what the master sent";
    manager_.DCS_CloseAllDevices(nullptr);
    socket_.ClosePort(nullptr);
  }
  bool Run(CCommandRoot& command) {
    return gateway_.ExecuteCommand(&command, &manager_, reinterpret_cast<void*>(std::uintptr_t{handle_}), 0);
  }

  SlaveEmulator slave_;
  CGatewaySocketToSocketLib socket_;
  std::unique_ptr<CInterfaceManager> replaced_;
  CDeviceCommandSetManager manager_;
  DWORD handle_ = 0;
  CGatewayControllerToBrontal gateway_;
};

}  // namespace

// The slave goes to Pre-Operational; no axis object is written over the mailbox. A slave that cannot
// reach Pre-Operational fails the command.
TEST_F(ControllerBrontalEtherCat, SafeStateIsPreOperational) {
  const struct {
    const char* what;
    bool refused;
    bool ok;
    std::uint8_t state;
  } rows[] = {
      {"reaches Pre-Operational", false, true, 2},
      {"refuses it", true, false, 0x11},
  };
  // The slave's identity in its SII, and the state machine brought up through the CONTROLLER with the
  // same identity and the mailbox the slave uses.
  constexpr DWORD kVendor = 0x00000ABC, kProduct = 0x12345678, kRevision = 0x00020001;
  for (const auto& [word, value] : {std::pair{0x08, kVendor}, {0x0A, kProduct}, {0x0C, kRevision}}) {
    slave_.SetEepromWord(static_cast<std::uint16_t>(word), static_cast<std::uint16_t>(value));
    slave_.SetEepromWord(static_cast<std::uint16_t>(word + 1), static_cast<std::uint16_t>(value >> 16));
  }
  auto init = MakeCommand(0x40011,
                          {{u"vendorId", kTypeUInt32},
                           {u"productCode", kTypeUInt32},
                           {u"revisionNo", kTypeUInt32},
                           {u"smMBoxOut", kTypeOctets},
                           {u"smMBoxIn", kTypeOctets}},
                          {});
  init->SetParameterData(0, &kVendor, 4);
  init->SetParameterData(1, &kProduct, 4);
  init->SetParameterData(2, &kRevision, 4);
  const Bytes out{0x00, 0x10, 0x00, 0x04, 0x26, 0, 1, 0};
  const Bytes in{0x00, 0x14, 0x00, 0x04, 0x22, 0, 1, 0};
  init->SetParameterData(3, out.data(), 8);
  init->SetParameterData(4, in.data(), 8);
  ASSERT_TRUE(Run(*init)) << std::hex << ErrorCode(*init);

  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    slave_.SetRegister(0x0130, {1, 0});
    if (row.refused) slave_.RefuseState(2);
    auto command = MakeCommand(0x14, {}, {});
    EXPECT_EQ(Run(*command), row.ok) << std::hex << ErrorCode(*command);
    EXPECT_EQ(command->GetStatus(), row.ok ? 1 : 2);
    if (!row.ok) {
      EXPECT_NE(ErrorCode(*command), 0u);
    }
    EXPECT_EQ(slave_.Register(0x0130, 1), Bytes{row.state});
    EXPECT_TRUE(slave_.MailboxRequests().empty()) << "no CoE access";
  }
}
