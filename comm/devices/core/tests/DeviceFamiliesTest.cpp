// The seven family devices by their tables: stacks and gateways, addressing settings, default settings,
// default stacks, copies and the command description; and the device base's stack managers.
#include <gtest/gtest.h>

#include <typeindex>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/Devices.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"

using namespace korvel::comm;

namespace {

std::string Narrow(const CStdStr<WCHAR>& text) { return std::string(text.begin(), text.end()); }

class DeviceFamilies : public ::testing::Test {
 protected:
  void SetUp() override { InstallDeviceGateways(); }
};

std::unique_ptr<CFamilyDevice> Make(const char16_t* name) {
  return std::unique_ptr<CFamilyDevice>(dynamic_cast<CFamilyDevice*>(CreateDevice(name)));
}

// Every command object of the device's group, to see which gateway they point at.
std::vector<CCommandRoot*> GroupCommands(const CFamilyDevice& device) {
  std::vector<CCommandRoot*> commands;
  const auto* group = dynamic_cast<const CDeviceCommandGroup*>(device.GetCommandGroup());
  for (const auto& set : group->GetSets()) {
    for (const auto& command : set->GetCommands()) commands.push_back(command.get());
  }
  return commands;
}

}  // namespace

TEST_F(DeviceFamilies, NamesStacksAndGateways) {
  const struct {
    const char16_t* asked;
    const char16_t* name;
    const char16_t* producer;
    std::vector<std::pair<const char16_t*, std::type_index>> gateways;
    std::vector<const char16_t*> refused;
  } rows[] = {
      {u"lirak",
       u"LIRAK",
       u"DeviceLirak",
       {{u"canopen", typeid(CGatewayLirakToCANopen)}, {u"KORVEL_RS232", typeid(CGatewayLirakToKorvelSerialV1)}},
       {u"KORVEL SERIAL V2", u"EtherCAT-CoE"}},
      {u"LIRAK2",
       u"LIRAK2",
       u"Device_Lirak2",
       {{u"KORVEL_RS232", typeid(CGatewayLirak2ToKorvelSerialV1)},
        {u"korvel serial v2", typeid(CGatewayLirak2ToKorvelSerialV2)},
        {u"CANopen", typeid(CGatewayLirak2ToCANopen)}},
       {u"INFOTEAM SERIAL"}},
      {u"Lirak3",
       u"LIRAK3",
       u"Device_Lirak3",
       {{u"EtherCAT-CoE", typeid(CGatewayLirak3ToEtherCAT)},
        {u"KORVEL SERIAL V2", typeid(CGatewayLirak3ToKorvelSerialV2)}},
       {u"CANopen"}},
      {u"lirak p",
       u"LIRAK P",
       u"DeviceTovix",
       {{u"CANopen", typeid(CGatewayTovixToCANopen)}, {u"INFOTEAM SERIAL", typeid(CGatewayTovixToInfoteamSerial)}},
       {u"KORVEL_RS232"}},
      {u"LIRAK2 P",
       u"LIRAK2 P",
       u"DeviceTovix2",
       {{u"CANopen", typeid(CGatewayTovix2ToCANopen)}, {u"KORVEL SERIAL V2", typeid(CGatewayTovix2ToKorvelSerialV2)}},
       {u"KORVEL_RS232"}},
      {u"vantra",
       u"VANTRA",
       u"DeviceVantra",
       {{u"korvel serial v2", typeid(CGatewayVantraToKorvelSerialV2)}},
       {u"CANopen", u"KORVEL_RS232"}},
      {u"BRONTAL",
       u"BRONTAL",
       u"Device_Brontal",
       {{u"EtherCAT-CoE", typeid(CGatewayBrontalToEtherCAT)},
        {u"KORVEL SERIAL V2", typeid(CGatewayBrontalToKorvelSerialV2)}},
       {u"CANopen"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.name));
    auto device = Make(row.asked);
    ASSERT_NE(device, nullptr);
    CStdStr<WCHAR> name;
    ASSERT_TRUE(device->GetName(&name));
    EXPECT_EQ(name, CStdStr<WCHAR>(row.name));
    std::int32_t layer = 0;
    CStdStr<WCHAR> producer;
    ASSERT_TRUE(device->GetErrorHandling()->GetIdentity(&layer, &producer, nullptr));
    EXPECT_EQ(layer, 3);
    EXPECT_EQ(producer, CStdStr<WCHAR>(row.producer));
    for (const auto& [stack, type] : row.gateways) {
      EXPECT_TRUE(device->IsProtocolStackAllowed(stack)) << Narrow(stack);
      ASSERT_TRUE(device->CreateGateway(stack)) << Narrow(stack);
      const CGateway& made = *device->GetGateway();
      EXPECT_EQ(std::type_index(typeid(made)), type) << Narrow(stack);
      for (CCommandRoot* command : GroupCommands(*device)) EXPECT_EQ(command->GetGateway(), device->GetGateway());
    }
    // A stack the family does not speak: the old gateway goes, and the group is left pointing at none.
    for (const char16_t* stack : row.refused) {
      EXPECT_FALSE(device->IsProtocolStackAllowed(stack)) << Narrow(stack);
      EXPECT_FALSE(device->CreateGateway(stack)) << Narrow(stack);
      EXPECT_EQ(device->GetGateway(), nullptr);
      for (CCommandRoot* command : GroupCommands(*device)) EXPECT_EQ(command->GetGateway(), nullptr);
    }
  }
  EXPECT_EQ(CreateDevice(u"LIRAK4"), nullptr);
  EXPECT_EQ(CreateDevice(u""), nullptr);
}

TEST_F(DeviceFamilies, AddressingSettingsWithSizesAndDefaults) {
  const struct {
    const char16_t* device;
    const char16_t* stack;
    std::vector<AddressingEntry> entries;
  } rows[] = {
      {u"LIRAK", u"CANopen", {{u"NodeId", 1, 1}}},
      {u"LIRAK2", u"CANopen", {{u"NodeId", 1, 1}}},
      {u"LIRAK3", u"EtherCAT-CoE", {{u"NodeId", 1, 1}}},
      {u"VANTRA", u"KORVEL SERIAL V2", {{u"NodeId", 1, 1}}},
      {u"LIRAK P", u"CANopen", {{u"NodeId", 1, 1}, {u"PortNumber", 1, 1}}},
      {u"LIRAK2 P", u"CANopen", {{u"NodeId", 1, 1}, {u"RemoteNetworkId", 2, 0}, {u"RemoteNodeId", 1, 0}}},
      {u"BRONTAL", u"EtherCAT-CoE", {{u"StationId", 2, 0}, {u"PositionAddr", 2, 0}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.device));
    auto device = Make(row.device);
    ASSERT_TRUE(device->CreateGateway(row.stack));
    // Settings left by an earlier gateway do not carry over.
    device->GetGateway()->AddParameter(u"Stale", "x", 1, kTypeUInt8);
    ASSERT_TRUE(device->CreateGateway(row.stack));
    ASSERT_EQ(device->GetGateway()->GetParameterSet()->GetCount(), row.entries.size());
    for (const AddressingEntry& entry : row.entries) {
      std::uint32_t value = 0xFFFFFFFF;
      EXPECT_TRUE(device->GetGatewayParameter(entry.name, &value, entry.size, nullptr)) << Narrow(entry.name);
      EXPECT_EQ(value & ((1u << (8 * entry.size)) - 1), entry.value) << Narrow(entry.name);
    }
    CErrorInfo error;
    BYTE byte = 0;
    if (row.entries.front().name != CStdStr<WCHAR>(u"NodeId")) {
      EXPECT_FALSE(device->GetGatewayParameter(u"NodeId", &byte, 1, &error));
      EXPECT_EQ(error.GetErrorCode(), 0x1000000Cu);
    }
  }
}

// The default rules compare stack and interface names exactly; the first rule that matches decides.
TEST_F(DeviceFamilies, FamilyDefaultSettings) {
  CProtocolStackManager manager(0x7101);
  ASSERT_TRUE(manager.InitProtocolStackInterface(u"KORVEL SERIAL V2", u"USB", nullptr));
  ASSERT_TRUE(manager.InitProtocolStackInterface(u"KORVEL SERIAL V2", u"RS232", nullptr));
  const struct {
    const char16_t* device;
    const char16_t* interfaceName;
    bool set;
    DWORD baudRate;
  } rows[] = {
      {u"LIRAK2", u"USB", true, 1000000},    {u"LIRAK2", u"usb", false, 0},       {u"LIRAK2", u"RS232", true, 115200},
      {u"LIRAK2 P", u"RS232", true, 115200}, {u"LIRAK", u"RS232", true, 38400},   {u"VANTRA", u"RS232", false, 0},
      {u"VANTRA", u"USB", true, 1000000},    {u"BRONTAL", u"USB", true, 1000000}, {u"LIRAK P", u"USB", false, 0},
      {u"LIRAK3", u"RS232", false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.device) + " " + Narrow(row.interfaceName));
    ASSERT_EQ(manager.PS_SetDefaultProtocolStackSettings(u"KORVEL SERIAL V2", u"USB", 1, 1, nullptr), true);
    ASSERT_EQ(manager.PS_SetDefaultProtocolStackSettings(u"KORVEL SERIAL V2", u"RS232", 1, 1, nullptr), true);
    auto device = Make(row.device);
    EXPECT_EQ(device->SetFamilyDefaultSettings(&manager, u"KORVEL SERIAL V2", row.interfaceName), row.set);
    std::uint32_t baudRate = 0, timeout = 0;
    ASSERT_EQ(manager.PS_GetDefaultProtocolStackSettings(u"KORVEL SERIAL V2", row.interfaceName, &baudRate, &timeout,
                                                         nullptr),
              1);
    EXPECT_EQ(baudRate, row.set ? row.baudRate : 1u);
    EXPECT_EQ(timeout, row.set ? 500u : 1u);
  }
}

TEST_F(DeviceFamilies, StackSetUpAndCopies) {
  auto vantra = Make(u"VANTRA");
  vantra->SetInstanceKey(0x7102);
  EXPECT_TRUE(vantra->InitDevice(CStdStr<WCHAR>(), nullptr));
  EXPECT_TRUE(vantra->GetProtocolStackManagers().empty());
  EXPECT_FALSE(vantra->InitDevice(u"CANopen", nullptr));
  EXPECT_TRUE(vantra->GetProtocolStackManagers().empty()) << "the manager made for it is gone again";
  ASSERT_TRUE(vantra->InitDevice(nullptr));
  NameList stacks;
  ASSERT_TRUE(vantra->GetProtocolStackNameSelection(&stacks, nullptr));
  EXPECT_EQ(stacks, NameList{u"KORVEL SERIAL V2"});

  // Two stacks in one manager; a second manager's stacks are listed once.
  auto lirak3 = Make(u"LIRAK3");
  lirak3->SetInstanceKey(0x7102);
  ASSERT_TRUE(lirak3->InitDevice(nullptr));
  ASSERT_EQ(lirak3->GetProtocolStackManagers().size(), 1u);
  auto* second = new CProtocolStackManager(0x7102);
  ASSERT_TRUE(second->InitProtocolStackInterface(u"KORVEL SERIAL V2", u"IPC", nullptr));
  ASSERT_TRUE(lirak3->AddProtocolStackManager(second));
  ASSERT_TRUE(lirak3->GetProtocolStackNameSelection(&stacks, nullptr));
  EXPECT_EQ(stacks, (NameList{u"KORVEL SERIAL V2", u"EtherCAT-CoE"}));
  CErrorInfo error;
  EXPECT_FALSE(lirak3->GetInterfaceNameSelection(u"CANopen", &stacks, &error));
  EXPECT_EQ(error.GetErrorCode(), 0x10000006u);
  EXPECT_FALSE(lirak3->GetProtocolStackNameSelection(nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), 0x10000002u);

  // A copy: the name, a clone of the gateway with its settings, no managers.
  ASSERT_TRUE(vantra->CreateGateway(u"KORVEL SERIAL V2"));
  const BYTE node = 9;
  ASSERT_TRUE(vantra->SetGatewayParameter(u"NodeId", &node, 1, nullptr));
  std::unique_ptr<CDeviceBase> copy(vantra->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsEqual(vantra.get()));
  EXPECT_TRUE(copy->GetProtocolStackManagers().empty());
  ASSERT_NE(copy->GetGateway(), nullptr);
  EXPECT_NE(copy->GetGateway(), vantra->GetGateway());
  BYTE read = 0;
  ASSERT_TRUE(copy->GetGatewayParameter(u"NodeId", &read, 1, nullptr));
  EXPECT_EQ(read, node);
  for (CCommandRoot* command : GroupCommands(*dynamic_cast<CFamilyDevice*>(copy.get()))) {
    EXPECT_EQ(command->GetGateway(), copy->GetGateway());
  }

  // A device command on a gateway that does not carry it yet: false, and the command keeps neither
  // gateway nor journal.
  auto lirak2 = Make(u"LIRAK2");
  ASSERT_TRUE(lirak2->CreateGateway(u"CANopen"));
  CCommand_DCS_Lirak2 read0x10;
  ASSERT_TRUE(read0x10.DefineCommand(DeviceCommandId(DeviceFamily::Lirak2, kDcsReadObject)));
  EXPECT_FALSE(lirak2->Execute(&read0x10, nullptr, 0, 0));
  EXPECT_EQ(read0x10.GetGateway(), nullptr);

  CStdStr<WCHAR> info;
  ASSERT_TRUE(copy->GetCommandInfo(&info));
  const std::string text = Narrow(info);
  EXPECT_NE(text.find("<CommandInfo>"), std::string::npos);
  EXPECT_NE(text.find("<CommandGroup Name=\"Standard\">"), std::string::npos);
  EXPECT_NE(text.find("<CommandSet Name=\"ObjectDictionary\">"), std::string::npos);
  EXPECT_FALSE(copy->GetCommandInfo(nullptr));
}
