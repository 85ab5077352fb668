// "DRIVE 3" opened on "LIRAK3" through the virtual command set manager, as the device user interface opens
// it: the catalog the handle lists, and commands built from that catalog run against a Lirak3 controller
// over serial V2 on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "common/XXMLFile.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/lirak3_controller/Lirak3Controller.h"
#include "testing/support/ByteValues.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using korvel::testing::Bytes;
using korvel::testing::Lirak3Controller;
using korvel::testing::Narrow;
using korvel::testing::ToBytes;
using korvel::testing::V2Message;

namespace {

constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";

std::vector<CXXMLFile::CElement*> Elements(CXXMLFile::CElement* parent) {
  std::vector<CXXMLFile::CElement*> elements;
  for (CXXMLFile::CElementPart* part : *parent) {
    if (part->m_nKind == 0) elements.push_back(static_cast<CXXMLFile::CElement*>(part));
  }
  return elements;
}

// The first element named `name`, depth first in document order.
CXXMLFile::CElement* Find(CXXMLFile::CElement* parent, const std::string& name, const std::string& nameAttribute = "") {
  for (CXXMLFile::CElement* child : Elements(parent)) {
    if (Narrow(child->m_sText) == name &&
        (nameAttribute.empty() || Narrow(child->m_Attributes[u"Name"]) == nameAttribute))
      return child;
    if (CXXMLFile::CElement* found = Find(child, name, nameAttribute)) return found;
  }
  return nullptr;
}

void ListSet(CXXMLFile::CElement* set, std::ostringstream& listing) {
  listing << (Narrow(set->m_sText) == "CommandSubSet" ? "subset " : "set ") << Narrow(set->m_Attributes[u"Name"])
          << "\n";
  for (CXXMLFile::CElement* child : Elements(set)) {
    if (Narrow(child->m_sText) == "Command") {
      listing << "0x" << std::hex << std::stoul(Narrow(child->m_Attributes[u"CommandId"])) << std::dec << " "
              << Narrow(child->m_Attributes[u"Name"]) << "\n";
    } else {
      ListSet(child, listing);
    }
  }
}

// The section of the drive-like kinds in the listing written down apart from the code.
std::string ExpectedDrive3Listing() {
  std::ifstream in(std::string(CATALOG_DATA) + "/drive_kinds.txt");
  EXPECT_TRUE(in.good());
  std::string line, section, text;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("group ", 0) == 0) {
      section = line.substr(6);
    } else if (section.rfind("DRIVE 3", 0) == 0) {
      text += line + "\n";
    }
  }
  return text;
}

CErrorInfo ErrorOf(const CCommandRoot& command) {
  CErrorInfo error;
  command.GetErrorInfo(&error);
  return error;
}

Bytes Pattern(std::size_t size, int seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 7 + seed);
  return bytes;
}

class Drive3EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    InstallVirtualDeviceGateways();
    ASSERT_TRUE(terminal_.Start([this](const V2Message& request) { return controller_.Answer(request); }));
    CErrorInfo error;
    ASSERT_TRUE(manager_.InitVirtualDevice(u"DRIVE 3", u"LIRAK3", u"", u"", &error))
        << std::hex << error.GetErrorCode();
    auto stacks = std::make_unique<CProtocolStackManager>();
    ASSERT_TRUE(stacks->InitProtocolStack(kV2, nullptr));
    ASSERT_TRUE(manager_.AddProtocolStackManager(u"DRIVE 3", u"LIRAK3", stacks.release()));
    handle_ = manager_.OpenDevice(u"DRIVE 3", u"LIRAK3", kV2, u"RS232", terminal_.Path(), &error);
    ASSERT_NE(handle_, 0u) << std::hex << error.GetErrorCode();
    CStdStr<WCHAR> catalog;
    ASSERT_TRUE(manager_.GetCommands(handle_, static_cast<std::int32_t>(kLayerVirtualDevice), &catalog));
    ASSERT_TRUE(catalog_.Parse(catalog));
  }
  void TearDown() override {
    manager_.CloseAllDevices(nullptr);
    terminal_.Stop();
  }
  // The command as a caller builds it from the handle's catalog: name, layer, id and parameters.
  std::unique_ptr<CCommand_VCS> FromCatalog(const std::string& name) {
    CXXMLFile::CElement* element = Find(catalog_.GetRoot(), "Command", name);
    EXPECT_NE(element, nullptr) << name;
    auto command = std::make_unique<CCommand_VCS>();
    if (element == nullptr) return command;
    // The reader answers false for an entry without parameters (there is no parameter element to read),
    // having taken its name, layer and id all the same; an entry with parameters must read whole.
    const bool read = command->ReadJournalXml(element, &catalog_);
    if (!Elements(element).empty()) {
      EXPECT_TRUE(read) << name;
    }
    EXPECT_EQ(Narrow(command->GetName()), name);
    EXPECT_EQ(command->GetLayerCode(), kLayerVirtualDevice);
    EXPECT_EQ(command->GetCommandIdText(), element->m_Attributes[u"CommandId"]);
    return command;
  }
  bool Run(CCommandRoot& command) { return manager_.ExecuteCommand(&command, handle_, 0); }
  std::vector<std::uint32_t> ControlwordWrites() const {
    std::vector<std::uint32_t> values;
    for (const auto& access : controller_.Accesses()) {
      if (access.write && access.index == 0x6040) values.push_back(access.value);
    }
    return values;
  }

  korvel::testing::SerialV2Terminal terminal_;
  Lirak3Controller controller_;
  korvel::testing::V2StreamPeer& peer_ = terminal_.Peer();
  CVirtualCommandSet_Manager manager_{OwnerKeyOf(this)};
  DWORD handle_ = 0;
  CXXMLFile catalog_;
};

TEST_F(Drive3EndToEnd, TheHandleListsTheDriveKindsCatalog) {
  CXXMLFile::CElement* group = Find(catalog_.GetRoot(), "CommandGroup");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Narrow(group->m_Attributes[u"Name"]), "Standard");
  std::ostringstream listing;
  for (CXXMLFile::CElement* set : Elements(group)) ListSet(set, listing);
  EXPECT_EQ(listing.str(), ExpectedDrive3Listing());
}

TEST_F(Drive3EndToEnd, GetObjectFromTheCatalogReadsEveryTransferShape) {
  // Up to 4 bytes go expedited, longer objects segmented (150 bytes take several segments).
  WORD index = 0x2100;
  for (const DWORD size : {2u, 4u, 5u, 150u}) {
    SCOPED_TRACE(size);
    controller_.Set(++index, 0, Pattern(size, static_cast<int>(size)));
    auto get = FromCatalog("GetObject");
    SetBytes(*get, 0, BytesOf(WORD{index}));
    SetBytes(*get, 1, BytesOf(BYTE{0}));
    SetBytes(*get, 2, BytesOf(DWORD{size}));
    ASSERT_TRUE(Run(*get)) << std::hex << ErrorOf(*get).GetErrorCode();
    EXPECT_EQ(get->GetStatus(), 1);
    EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), Pattern(size, static_cast<int>(size)));
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*get, 1)), size);
  }

  // An object the controller lacks: the device's code comes up, nothing is reported read.
  controller_.Remove(0x2200, 0);
  auto missing = FromCatalog("GetObject");
  SetBytes(*missing, 0, BytesOf(WORD{0x2200}));
  SetBytes(*missing, 1, BytesOf(BYTE{0}));
  SetBytes(*missing, 2, BytesOf(DWORD{4}));
  EXPECT_FALSE(Run(*missing));
  EXPECT_EQ(missing->GetStatus(), 2);
  EXPECT_EQ(ErrorOf(*missing).GetErrorCode(), kDeviceObjectMissing);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*missing, 1)), 0u);
}

TEST_F(Drive3EndToEnd, SetEnableStateFromTheCatalogBringsTheDriveUp) {
  // In fault the drive is refused without a controlword write.
  controller_.Set(0x6041, 0, {0x18, 0x02});
  auto refused = FromCatalog("SetEnableState");
  EXPECT_FALSE(Run(*refused));
  EXPECT_TRUE(ControlwordWrites().empty());

  // From switch-on disabled through ready and switched on to operation enabled.
  controller_.Set(0x6041, 0, {0x40, 0x00});
  controller_.ClearAccesses();
  auto enable = FromCatalog("SetEnableState");
  ASSERT_TRUE(Run(*enable)) << std::hex << ErrorOf(*enable).GetErrorCode();
  EXPECT_EQ(enable->GetStatus(), 1);
  EXPECT_EQ(ControlwordWrites(), (std::vector<std::uint32_t>{0x0006, 0x000F, 0x010F}));
  auto enabled = FromCatalog("GetEnableState");
  ASSERT_TRUE(Run(*enabled)) << std::hex << ErrorOf(*enabled).GetErrorCode();
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*enabled, 0)), 1u);

  // Enabled already: nothing is written.
  controller_.ClearAccesses();
  auto again = FromCatalog("SetEnableState");
  EXPECT_TRUE(Run(*again));
  EXPECT_TRUE(ControlwordWrites().empty());
}

}  // namespace
