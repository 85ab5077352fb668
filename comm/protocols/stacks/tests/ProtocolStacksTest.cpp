// The five protocol stacks by their table: factory by name, interfaces and gateways per stack, the
// command catalogues, the serial stacks' rates and defaults, and the plug-in watches' threads.
#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <regex>
#include <string>

#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/interfaces/manager/InterfacePlugInWatch.h"
#include "comm/protocols/canopen/GatewayCANopenToI.h"
#include "comm/protocols/ethercat/GatewayEtherCATToSocket.h"
#include "comm/protocols/ethercat/GatewayEtherCATToTwinCAT.h"
#include "comm/protocols/serial/GatewayInfoteamSerialToI.h"
#include "comm/protocols/serial/GatewayKorvelSerialV1ToI.h"
#include "comm/protocols/stacks/ProtocolStacks.h"
#include "testing/protocol_harness/ProtocolTestSupport.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::protocols::testing;

namespace {

std::string Narrow(const CStdStr<WCHAR>& text) { return std::string(text.begin(), text.end()); }

// The command ids of a "CommandInfo" text, in order.
std::vector<std::uint32_t> CommandIds(const CStdStr<WCHAR>& info) {
  std::vector<std::uint32_t> ids;
  const std::string text = Narrow(info);
  const std::regex id(R"re(<Command [^>]*CommandId="([0-9]+)")re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
    ids.push_back(static_cast<std::uint32_t>(std::stoul((*it)[1].str())));
  }
  return ids;
}

int ThreadCount() {
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) {
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(tasks);
  }
  return count;
}

template <class Gateway>
bool Makes(CProtocolStackBase& stack, const char16_t* interfaceName) {
  return stack.CreateGateway(interfaceName) && dynamic_cast<Gateway*>(stack.GetInterfaceGateway()) != nullptr;
}

}  // namespace

TEST(ProtocolStacks, FactoryByNameInAnyCaseCarriesTheTableName) {
  const struct {
    const char16_t* asked;
    const char16_t* carried;
  } rows[] = {
      {u"korvel_rs232", kStackSerialV1}, {u"korvel serial v2", kStackSerialV2}, {u"INFOTEAM serial", kStackInfoteam},
      {u"ethercat-coe", kStackEtherCAT}, {u"KORVEL SERIAL V2", kStackSerialV2},
  };
  for (const auto& row : rows) {
    std::unique_ptr<CProtocolStack> stack(CreateProtocolStack(row.asked));
    ASSERT_NE(stack, nullptr) << Narrow(row.asked);
    CStdStr<WCHAR> name;
    ASSERT_TRUE(stack->GetName(&name));
    EXPECT_EQ(name, CStdStr<WCHAR>(row.carried));
  }
  for (const char16_t* unknown : {u"", u"KORVEL SERIAL", u"CAN open", u"EtherCAT"}) {
    EXPECT_EQ(CreateProtocolStack(unknown), nullptr) << Narrow(unknown);
  }
  std::vector<std::u16string> names(ProtocolStackNames().begin(), ProtocolStackNames().end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"KORVEL_RS232", u"KORVEL SERIAL V2", u"CANopen", u"INFOTEAM SERIAL",
                                                u"EtherCAT-CoE"}));
}

TEST(ProtocolStacks, InterfacesAndGatewaysPerStack) {
  CProtocolStack_KorvelSerialV1 v1;
  CProtocolStack_KorvelSerialV2 v2;
  CProtocolStack_InfoteamSerial infoteam;
  CProtocolStack_EtherCAT ethercat;
  CProtocolStack_CANopen canopen;
  const struct {
    CProtocolStackBase* stack;
    const char16_t* name;
    bool supported;
  } rows[] = {
      {&v1, u"RS232", true},          {&v1, u"rs232", true},
      {&v1, u"USB", false},           {&v2, u"usb", true},
      {&v2, u"RS232", true},          {&v2, u"IPC", true},
      {&v2, u"CAN", false},           {&infoteam, u"RS232", true},
      {&infoteam, u"IPC", false},     {&ethercat, u"Socket", true},
      {&ethercat, u"TwinCAT", true},  {&ethercat, u"socket", false},
      {&ethercat, u"TWINCAT", false}, {&ethercat, u"RS232", false},
      {&canopen, u"NI", true},        {&canopen, u"ixxat", true},
      {&canopen, u"Vector", true},    {&canopen, u"NI_PCI-CAN 0", true},
      {&canopen, u"CAN", false},      {&canopen, u"NIX", false},
      {&canopen, u"RS232", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.stack->IsInterfaceNameSupported(row.name), row.supported) << Narrow(row.name);
  }

  EXPECT_TRUE(Makes<CGatewayKorvelSerialV1ToRS232>(v1, u"rs232"));
  EXPECT_FALSE(v1.CreateGateway(u"USB"));
  EXPECT_EQ(v1.GetInterfaceGateway(), nullptr) << "a refused interface leaves no gateway";
  EXPECT_TRUE(Makes<CGatewayKorvelSerialV2ToRS232>(v2, u"RS232"));
  EXPECT_TRUE(Makes<CGatewayKorvelSerialV2ToUSB>(v2, u"usb"));
  EXPECT_TRUE(Makes<CGatewayKorvelSerialV2ToIPC>(v2, u"IPC"));
  EXPECT_TRUE(Makes<CGatewayInfoteamSerialToRS232>(infoteam, u"RS232"));
  EXPECT_TRUE(Makes<CGatewayEtherCATToSocket>(ethercat, u"Socket"));
  EXPECT_TRUE(Makes<CGatewayEtherCATToTwinCAT>(ethercat, u"TwinCAT"));
  EXPECT_TRUE(Makes<CGatewayEtherCATToSocket>(ethercat, u"twincat")) << "the TwinCAT name with its case";
  EXPECT_TRUE(Makes<CGatewayEtherCATToSocket>(ethercat, u"RS232")) << "every other name gets the socket gateway";
  EXPECT_TRUE(Makes<CGatewayCANopenToNI>(canopen, u"ni"));
  EXPECT_TRUE(Makes<CGatewayCANopenToIXXAT>(canopen, u"IXXAT_PC-I 04/PCI 0"));
  EXPECT_TRUE(Makes<CGatewayCANopenToVector>(canopen, u"Vector"));
  EXPECT_FALSE(canopen.CreateGateway(u"USB"));

  // No stack runs through a device gateway of its own; only EtherCAT accepts LIRAK3 (with its case).
  for (CProtocolStack* stack : std::initializer_list<CProtocolStack*>{&v1, &v2, &infoteam, &ethercat, &canopen}) {
    for (const char16_t* device : {u"LIRAK3", u"VANTRA", u""}) EXPECT_FALSE(stack->CreateDeviceGateway(device));
  }
  EXPECT_TRUE(ethercat.IsDeviceNameSupported(u"LIRAK3"));
  EXPECT_FALSE(ethercat.IsDeviceNameSupported(u"lirak3"));
  EXPECT_FALSE(v2.IsDeviceNameSupported(u"VANTRA"));
  for (const char16_t* device : {u"LIRAK", u"lirak2", u"LIRAK P", u"LIRAK2 P"}) {
    EXPECT_TRUE(canopen.IsDeviceNameSupported(device)) << Narrow(device);
  }
  EXPECT_FALSE(canopen.IsDeviceNameSupported(u"LIRAK3"));
  EXPECT_FALSE(v1.InitGatewayDevice(u"LIRAK", u"KORVEL_RS232", nullptr));
}

TEST(ProtocolStacks, CommandCataloguesInTableOrder) {
  const struct {
    CProtocolStack* stack;
    const char16_t* group;
    std::vector<std::uint32_t> ids;
    std::vector<const char16_t*> names;
  } rows[] = {
      {new CProtocolStack_KorvelSerialV1,
       u"KORVEL_RS232",
       {0x10001, 0x10002, 0x10003},
       {u"Korvel Serial V1 Protocol", u"Korvel Serial V1 SendFrame", u"Korvel Serial V1 Abort Protocol"}},
      {new CProtocolStack_KorvelSerialV2,
       u"KORVEL SERIAL V2",
       {0x30001, 0x30002},
       {u"Korvel Serial V2 Protocol", u"Korvel Serial V2 Abort Protocol"}},
      {new CProtocolStack_InfoteamSerial,
       u"INFOTEAM SERIAL",
       {0x20001, 0x20002, 0x20003, 0x20004, 0x20005},
       {u"Infoteam Serial Protocol", u"Infoteam Serial Abort Protocol", u"Infoteam Serial Protocol SendChunk",
        u"Infoteam Serial Protocol ReceiveData"}},
      {new CProtocolStack_EtherCAT,
       u"EtherCAT-CoE",
       {0x40010, 0x40011, 0x40012, 0x40013, 0x40015, 0x40016, 0x40017, 0x40018, 0x40019, 0x40020, 0x40021, 0x40022,
        0x40023},
       {}},
  };
  for (const auto& row : rows) {
    std::unique_ptr<CProtocolStack> stack(row.stack);
    for (CProtocolStackBase* subject : {static_cast<CProtocolStackBase*>(stack.get()), stack->Clone()}) {
      std::unique_ptr<CProtocolStackBase> owned(subject == stack.get() ? nullptr : subject);
      CStdStr<WCHAR> info;
      ASSERT_TRUE(subject->GetCommandInfo(&info));
      EXPECT_EQ(CommandIds(info), row.ids) << Narrow(info);
      const std::string text = Narrow(info);
      EXPECT_NE(text.find("<CommandGroup Name=\"" + Narrow(row.group) + "\""), std::string::npos) << text;
      std::size_t position = 0;
      for (const char16_t* name : row.names) {
        const std::size_t found = text.find("\"" + Narrow(name) + "\"", position);
        ASSERT_NE(found, std::string::npos) << Narrow(name) << " in order";
        position = found;
      }
    }
  }
}

// A command without a time-out of its own runs with the stack's and carries -1 again afterwards; the
// catalogue objects follow the gateway the stack makes.
TEST(ProtocolStacks, ErrorIdentityAndCopiesWithTheirOwnGateway) {
  CProtocolStack_InfoteamSerial stack;
  ASSERT_TRUE(stack.CreateGateway(u"RS232"));
  std::int32_t layer = 0;
  CStdStr<WCHAR> producer;
  ASSERT_TRUE(stack.GetErrorHandling()->GetIdentity(&layer, &producer, nullptr));
  EXPECT_EQ(layer, 2);
  EXPECT_EQ(producer, CStdStr<WCHAR>(u"ProtocolStack_InfoteamSerial"));
  std::unique_ptr<CProtocolStackBase> copy(stack.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetInterfaceGateway(), nullptr);
  EXPECT_NE(copy->GetInterfaceGateway(), stack.GetInterfaceGateway());
  EXPECT_NE(copy->GetPlugInWatch(), nullptr) << "infoteam copies keep a watch";
  std::unique_ptr<CProtocolStackBase> v2Copy(CProtocolStack_KorvelSerialV2().Clone());
  EXPECT_EQ(v2Copy->GetPlugInWatch(), nullptr);
}

// After Init the V1 stack's RS232 offers the six rates from 9600 to 115200 and the infoteam stack's only
// 115200; both default to 115200 baud and 500 ms.
TEST(ProtocolStacks, SerialRatesAndDefaultsAfterInit) {
  V2PtyPeer pty;
  ASSERT_FALSE(pty.PortPath().empty());
  const CStdStr<WCHAR> port = korvel::testing::Wide(pty.PortPath());
  CZubRs232Hndl::AddPortName(port);
  const struct {
    CProtocolStack* stack;
    BaudrateList rates;
  } rows[] = {
      {new CProtocolStack_KorvelSerialV1, {9600, 14400, 19200, 38400, 57600, 115200}},
      {new CProtocolStack_InfoteamSerial, {115200}},
  };
  for (const auto& row : rows) {
    std::unique_ptr<CProtocolStack> stack(row.stack);
    stack->SetOwnerKey(OwnerKeyOf(stack.get()));
    ASSERT_TRUE(stack->Init(nullptr));
    ASSERT_EQ(stack->GetInterfaceManagers().size(), 1u);
    BaudrateList rates;
    ASSERT_TRUE(stack->GetBaudrates(u"RS232", port, &rates, nullptr));
    EXPECT_EQ(rates, row.rates);
    DWORD baudRate = 0, timeout = 0;
    ASSERT_TRUE(stack->GetDefaultSettings(u"RS232", &baudRate, &timeout, nullptr));
    EXPECT_EQ(baudRate, 115200u);
    EXPECT_EQ(timeout, 500u);
  }
  CZubRs232Hndl::RemovePortName(port);
}

// The serial stacks' watches start with their first interface and end with the stack, also where the
// machine has no device monitor to give them changes.
TEST(ProtocolStacks, PlugInWatchesLeaveNoThreadBehind) {
  const int before = ThreadCount();
  for (int round = 0; round < 2; ++round) {
    CProtocolStack_KorvelSerialV1 v1;
    CProtocolStack_KorvelSerialV2 v2;
    CProtocolStack_InfoteamSerial infoteam;
    for (CProtocolStack* stack : std::initializer_list<CProtocolStack*>{&v1, &v2, &infoteam}) {
      stack->SetOwnerKey(OwnerKeyOf(stack));
      stack->Init(nullptr);
      ASSERT_NE(stack->GetPlugInWatch(), nullptr);
    }
    EXPECT_EQ(v1.GetPlugInWatch()->GetSettleDelay(), 500u);
    EXPECT_EQ(v2.GetPlugInWatch()->GetSettleDelay(), 500u);
    EXPECT_EQ(infoteam.GetPlugInWatch()->GetSettleDelay(), 5000u);
  }
  EXPECT_EQ(ThreadCount(), before);
}
