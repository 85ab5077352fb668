// The gateways from the device layer to the protocol layer that do not carry their commands yet: identity, empty
// settings, copies of their own class, the lock mode, device commands refused untouched, and the factories.
#include <gtest/gtest.h>

#include <typeindex>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/ParameterInfo.h"

using namespace korvel::comm;

// The rows cover both lookups at once: stack names are given in mixed case ("korvel_rs232" and
// "KORVEL_RS232" must both resolve), and the "LIRAK P" and "LIRAK2 P" devices must lead to the
// Tovix classes.
TEST(DeviceGateways, EveryFamilyGatewayStandsReady) {
  const struct {
    const char16_t* device;
    const char16_t* stack;
    // type_info cannot be copied, so a row holds a type_index, which compares by value.
    std::type_index type;
    const char16_t* producer;
  } rows[] = {
      {u"LIRAK", u"CANopen", typeid(CGatewayLirakToCANopen), u"GatewayLirakToCANopen"},
      {u"LIRAK", u"korvel_rs232", typeid(CGatewayLirakToKorvelSerialV1), u"GatewayLirakToKorvelSerialV1"},
      {u"LIRAK2", u"KORVEL_RS232", typeid(CGatewayLirak2ToKorvelSerialV1), u"GatewayLirak2ToKorvelSerialV1"},
      {u"LIRAK2", u"KORVEL SERIAL V2", typeid(CGatewayLirak2ToKorvelSerialV2), u"GatewayLirak2ToKorvelSerialV2"},
      {u"LIRAK2", u"canopen", typeid(CGatewayLirak2ToCANopen), u"GatewayLirak2ToCANopen"},
      {u"LIRAK3", u"EtherCAT-CoE", typeid(CGatewayLirak3ToEtherCAT), u"GatewayLirak3ToEtherCAT"},
      {u"LIRAK3", u"KORVEL SERIAL V2", typeid(CGatewayLirak3ToKorvelSerialV2), u"GatewayLirak3ToKorvelSerialV2"},
      {u"LIRAK P", u"CANopen", typeid(CGatewayTovixToCANopen), u"GatewayTovixToCANopen"},
      {u"LIRAK P", u"INFOTEAM SERIAL", typeid(CGatewayTovixToInfoteamSerial), u"GatewayTovixToInfoteamSerial"},
      {u"LIRAK2 P", u"CANopen", typeid(CGatewayTovix2ToCANopen), u"GatewayTovix2ToCANopen"},
      {u"LIRAK2 P", u"KORVEL SERIAL V2", typeid(CGatewayTovix2ToKorvelSerialV2), u"GatewayTovix2ToKorvelSerialV2"},
      {u"BRONTAL", u"EtherCAT-CoE", typeid(CGatewayBrontalToEtherCAT), u"GatewayBrontalToEtherCAT"},
      {u"BRONTAL", u"KORVEL SERIAL V2", typeid(CGatewayBrontalToKorvelSerialV2), u"GatewayBrontalToKorvelSerialV2"},
  };
  for (const auto& row : rows) {
    auto gateway = CreateDeviceGateway(row.device, row.stack);
    // A fatal check, since everything below dereferences the pointer; the first bad row therefore
    // ends the whole test.
    ASSERT_NE(gateway, nullptr);
    // typeid yields the dynamic class only for a polymorphic object, hence the reference to the
    // object rather than the smart pointer.
    const CGateway& made = *gateway;
    EXPECT_EQ(std::type_index(typeid(made)), row.type);
    ASSERT_NE(gateway->GetParameterSet(), nullptr);
    EXPECT_EQ(gateway->GetParameterSet()->GetCount(), 0u);
    std::int32_t layer = 0;
    CStdStr<WCHAR> producer;
    ASSERT_TRUE(gateway->GetErrorHandling()->GetIdentity(&layer, &producer, nullptr));
    EXPECT_EQ(layer, 3);
    EXPECT_EQ(producer, CStdStr<WCHAR>(row.producer));

    // The value goes into the original before cloning, so reading 4 back from the copy shows that
    // Clone carries parameter values as well as the class.
    const BYTE node = 4;
    ASSERT_TRUE(gateway->AddParameter(u"NodeId", &node, 1, kTypeUInt8));
    ASSERT_TRUE(gateway->SetParameterData(u"NodeId", &node, 1, nullptr));
    std::unique_ptr<CGateway> copy(gateway->Clone());
    ASSERT_NE(copy, nullptr);
    const CGateway& copied = *copy;
    EXPECT_EQ(std::type_index(typeid(copied)), row.type);
    BYTE read = 0;
    ASSERT_TRUE(copy->GetParameterData(u"NodeId", &read, 1, nullptr));
    EXPECT_EQ(read, node);
    EXPECT_TRUE(copy->SetLockMode(1));
    EXPECT_EQ(copy->GetLockMode(), 1);
    // The copy was just set to 1; the original still at 0 shows that the two do not share their
    // lock mode.
    EXPECT_EQ(gateway->GetLockMode(), 0);

    // No row is a Vantra gateway, yet each gets a Vantra command: it must return false and leave
    // no error, with the status of a freshly built command.
    CCommand_DCS_Vantra command;
    ASSERT_TRUE(command.DefineCommand(DeviceCommandId(DeviceFamily::Vantra, kDcsReadObject)));
    EXPECT_FALSE(gateway->ExecuteCommand(&command, nullptr, nullptr, 0));
    EXPECT_EQ(command.GetError(), nullptr);
    EXPECT_EQ(command.GetStatus(), CCommand_DCS_Vantra().GetStatus());
  }
  // The temporary owner lives until the end of this statement, so the cast sees a live gateway;
  // its result must not be kept.
  EXPECT_NE(dynamic_cast<CGatewayVantraToKorvelSerialV2*>(CreateDeviceGateway(u"VANTRA", u"korvel serial v2").get()),
            nullptr);
  EXPECT_EQ(CreateDeviceGateway(u"VANTRA", u"CANopen"), nullptr);
  EXPECT_EQ(CreateDeviceGateway(u"vantra", u"KORVEL SERIAL V2"), nullptr) << "the device's own spelling";
}

TEST(DeviceGateways, Lirak2StackListAndFactory) {
  // The old entry must be gone afterwards: the list is replaced, not appended to, and its order
  // counts.
  NameList names{u"stale"};
  ASSERT_TRUE(GetLirak2ProtocolStackNames(&names));
  EXPECT_EQ(names, (NameList{u"KORVEL_RS232", u"KORVEL SERIAL V2", u"CANopen"}));
  // A non-null dummy, never dereferenced, so that the null check after the refused stack proves
  // the factory clears its output.
  CGatewayDCStoPS* gateway = reinterpret_cast<CGatewayDCStoPS*>(1);
  EXPECT_FALSE(CreateLirak2Gateway(u"EtherCAT-CoE", &gateway));
  EXPECT_EQ(gateway, nullptr);
  ASSERT_TRUE(CreateLirak2Gateway(u"korvel serial v2", &gateway));
  // The factory hands over a raw pointer that the caller must delete.
  std::unique_ptr<CGatewayDCStoPS> owned(gateway);
  EXPECT_NE(dynamic_cast<CGatewayLirak2ToKorvelSerialV2*>(gateway), nullptr);
}
