// "PLC" opened on "LIRAK P" through the virtual command set manager: the catalog the handle lists against
// the listing kept apart from the code, and commands built from that catalog run through the PLC gateway
// and the real device layer to a PLC of the tests standing in for the device gateway, at the node and
// port the handle's device settings name.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/device_gateways/GatewayDCStoPS.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "common/XXMLFile.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/KindOnTerminal.h"
#include "testing/support/ByteValues.h"
#include "testing/support/PtyPair.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

using Bytes = std::vector<BYTE>;
using Key = std::tuple<BYTE, BYTE, WORD, BYTE>;  // port, node, index, sub-index

constexpr const char16_t* kStack = u"INFOTEAM SERIAL";

// Object dictionaries per port and node; every access recorded.
struct Plc {
  std::mutex lock;
  std::map<Key, Bytes> objects;
  std::vector<Key> reads;
  std::vector<std::pair<Key, Bytes>> writes;
};

// Answers the Tovix object commands in-process; carries the device settings "NodeId" and "PortNumber".
class PlcDeviceGateway : public CGateway {
 public:
  explicit PlcDeviceGateway(std::shared_ptr<Plc> plc) : plc_(std::move(plc)) {
    InitParameterSet();
    const BYTE zero = 0;
    AddParameter(u"NodeId", &zero, 1, kTypeUInt8);
    AddParameter(u"PortNumber", &zero, 1, kTypeUInt8);
  }
  CGateway* Clone() override {
    auto* copy = new PlcDeviceGateway(plc_);
    *copy->GetParameterSet() = *GetParameterSet();
    return copy;
  }
  bool ExecuteCommand(CCommandRoot* command, void*, void*, std::int32_t) override {
    Plc& p = *plc_;
    std::lock_guard<std::mutex> guard(p.lock);
    const Key key{static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 0))),
                  static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 3))),
                  static_cast<WORD>(FromBytes<std::uint32_t>(GetBytes(*command, 1))),
                  static_cast<BYTE>(FromBytes<std::uint32_t>(GetBytes(*command, 2)))};
    CErrorInfo error;
    switch (command->GetCommandId() & 0xFFFF) {
      case kDcsReadObject:
        p.reads.push_back(key);
        if (!p.objects.contains(key)) break;
        SetReturnBytes(*command, 1, p.objects[key]);
        command->SetStatus(true, nullptr);
        return true;
      case kDcsWriteObject:
        p.writes.emplace_back(key, ToBytes(GetBytes(*command, 4)));
        if (!p.objects.contains(key)) break;
        p.objects[key] = ToBytes(GetBytes(*command, 4));
        command->SetStatus(true, nullptr);
        return true;
      default: break;
    }
    error.SetErrorCode(0x06020000);
    command->SetStatus(false, &error);
    return false;
  }

 private:
  std::shared_ptr<Plc> plc_;
};

// The PLC section of the listing written down apart from the code.
std::string ExpectedPlcListing() {
  return korvel::testing::ExpectedListing(std::string(CATALOG_DATA) + "/drive_kinds.txt", "PLC");
}

class PlcThroughManager : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallVirtualDeviceGateways();
    SetDeviceGatewayFactory([this](const CStdStr<WCHAR>& device, const CStdStr<WCHAR>&) -> CGateway* {
      return device == CStdStr<WCHAR>(u"LIRAK P") ? new PlcDeviceGateway(plc_) : nullptr;
    });
    ASSERT_TRUE(pty_.Ok());
    path_ = korvel::testing::Wide(pty_.TerminalPath());
    CZubRs232Hndl::AddPortName(path_);
    CErrorInfo error;
    ASSERT_TRUE(manager_.InitVirtualDevice(u"PLC", u"LIRAK P", kStack, u"RS232", &error))
        << std::hex << error.GetErrorCode();
    handle_ = manager_.OpenDevice(u"plc", u"lirak p", kStack, u"RS232", path_, &error);
    ASSERT_NE(handle_, 0u) << std::hex << error.GetErrorCode();
    CStdStr<WCHAR> catalog;
    ASSERT_TRUE(manager_.GetCommands(handle_, static_cast<std::int32_t>(kLayerVirtualDevice), &catalog));
    ASSERT_TRUE(catalog_.Parse(catalog));
  }
  void TearDown() override {
    manager_.CloseAllDevices(nullptr);
    CZubRs232Hndl::RemovePortName(path_);
    InstallDeviceGateways();
  }
  // The command as a caller builds it from the handle's catalog.
  std::unique_ptr<CCommand_VCS> FromCatalog(const std::string& name) {
    CXXMLFile::CElement* element = Find(catalog_.GetRoot(), "Command", name);
    EXPECT_NE(element, nullptr) << name;
    auto command = std::make_unique<CCommand_VCS>();
    if (element != nullptr) command->ReadJournalXml(element, &catalog_);
    EXPECT_EQ(Narrow(command->GetName()), name);
    return command;
  }
  bool Address(BYTE node, BYTE port) {
    return manager_.SetParameterData(3, handle_, u"NodeId", &node, 1, nullptr) &&
           manager_.SetParameterData(3, handle_, u"PortNumber", &port, 1, nullptr);
  }
  bool Run(CCommandRoot& command) { return manager_.ExecuteCommand(&command, handle_, 0); }

  std::shared_ptr<Plc> plc_ = std::make_shared<Plc>();
  korvel::testing::PtyPair pty_{true};
  CStdStr<WCHAR> path_;
  CVirtualCommandSet_Manager manager_{OwnerKeyOf(this)};
  DWORD handle_ = 0;
  CXXMLFile catalog_;
};

TEST_F(PlcThroughManager, TheHandleListsThePlcCatalog) {
  CXXMLFile::CElement* group = Find(catalog_.GetRoot(), "CommandGroup");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Narrow(group->m_Attributes[u"Name"]), "Standard");
  std::ostringstream listing;
  for (CXXMLFile::CElement* set : Elements(group)) {
    EXPECT_EQ(Narrow(set->m_sText), "CommandSet");
    listing << "set " << Narrow(set->m_Attributes[u"Name"]) << "\n";
    for (CXXMLFile::CElement* command : Elements(set)) {
      listing << "0x" << std::hex << std::stoul(Narrow(command->m_Attributes[u"CommandId"])) << std::dec << " "
              << Narrow(command->m_Attributes[u"Name"]) << "\n";
    }
  }
  EXPECT_EQ(listing.str(), ExpectedPlcListing());
}

TEST_F(PlcThroughManager, CatalogCommandsReachTheNodeAndPortOfTheHandle) {
  plc_->objects[{3, 4, 0x2000, 1}] = {0, 0, 0, 0};
  plc_->objects[{3, 4, 0x1000, 0}] = {0x92, 0x01, 0x02, 0x00};
  plc_->objects[{3, 4, 0x1003, 0}] = {2};
  ASSERT_TRUE(Address(4, 3));

  auto set = FromCatalog("SetObject");
  SetBytes(*set, 0, BytesOf(WORD{0x2000}));
  SetBytes(*set, 1, BytesOf(BYTE{1}));
  const Bytes data{0xAA, 0xBB, 0xCC, 0xDD};
  set->SetParameterData(2, data.data(), static_cast<std::uint32_t>(data.size()));
  SetBytes(*set, 3, BytesOf(DWORD{4}));
  ASSERT_TRUE(Run(*set)) << std::hex << ErrorCodeOf(*set);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*set, 0)), 4u);
  EXPECT_EQ((plc_->objects[Key{3, 4, 0x2000, 1}]), data);

  auto get = FromCatalog("GetObject");
  SetBytes(*get, 0, BytesOf(WORD{0x2000}));
  SetBytes(*get, 1, BytesOf(BYTE{1}));
  SetBytes(*get, 2, BytesOf(DWORD{4}));
  ASSERT_TRUE(Run(*get)) << std::hex << ErrorCodeOf(*get);
  EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), data);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), 4u);

  auto type = FromCatalog("GetDeviceType");
  ASSERT_TRUE(Run(*type)) << std::hex << ErrorCodeOf(*type);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*type, 0)), 0x00020192u);
  auto errors = FromCatalog("GetNbOfDeviceErrors");
  ASSERT_TRUE(Run(*errors)) << std::hex << ErrorCodeOf(*errors);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*errors, 0)), 2u);
  for (const auto& key : plc_->reads) EXPECT_EQ(std::get<0>(key), 3) << "every access on port 3";

  // A node the PLC does not have: the device's code comes up through every layer.
  ASSERT_TRUE(Address(9, 3));
  auto missing = FromCatalog("GetDeviceType");
  EXPECT_FALSE(Run(*missing));
  EXPECT_EQ(ErrorCodeOf(*missing), 0x06020000u);
  EXPECT_EQ(plc_->reads.back(), (Key{3, 9, 0x1000, 0}));
}

}  // namespace
