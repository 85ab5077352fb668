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
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/DeviceDouble.h"
#include "testing/gateway_harness/KindOnTerminal.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/lirak3_controller/Lirak3Controller.h"
#include "testing/support/ByteValues.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

// The section of the drive-like kinds in the listing written down apart from the code.
std::string ExpectedDrive3Listing() {
  return korvel::testing::ExpectedListing(std::string(CATALOG_DATA) + "/drive_kinds.txt", "DRIVE 3");
}

class Drive3EndToEnd : public korvel::testing::KindOnTerminal<> {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    InstallVirtualDeviceGateways();
    ASSERT_NO_FATAL_FAILURE(
        OpenKind(u"DRIVE 3", u"LIRAK3", [this](const V2Message& request) { return controller_.Answer(request); }));
  }
  // The commands of DRIVE 3 carry the virtual device's layer.
  std::unique_ptr<CCommand_VCS> FromCatalog(const std::string& name) { return KindOnTerminal::FromCatalog(name, true); }
  std::vector<std::uint32_t> ControlwordWrites() const {
    std::vector<std::uint32_t> values;
    for (const auto& access : controller_.Accesses()) {
      if (access.write && access.index == 0x6040) values.push_back(access.value);
    }
    return values;
  }

  Lirak3Controller controller_;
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
    controller_.Set(++index, 0, Pattern(size, 7, static_cast<int>(size)));
    auto get = FromCatalog("GetObject");
    SetBytes(*get, 0, BytesOf(WORD{index}));
    SetBytes(*get, 1, BytesOf(BYTE{0}));
    SetBytes(*get, 2, BytesOf(DWORD{size}));
    ASSERT_TRUE(Run(*get)) << std::hex << ErrorOf(*get).GetErrorCode();
    EXPECT_EQ(get->GetStatus(), 1);
    EXPECT_EQ(ToBytes(GetReturnBytes(*get, 0)), Pattern(size, 7, static_cast<int>(size)));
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
