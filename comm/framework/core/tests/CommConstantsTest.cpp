// The announced records: each id once, the USB descriptions built from their parts.
#include <gtest/gtest.h>

#include <set>

#include "comm/framework/core/CommConstants.h"

namespace {

using namespace korvel::comm;

TEST(CommConstants, UsbPhysicalLayersNameDriverAndHardwareId) {
  const std::u16string_view parts[][2] = {
      {u"FTD2xx", kHardwareIdFtdi}, {u"HID", kHardwareIdHid}, {u"MCP", kHardwareIdMcp}};
  for (std::size_t i = 0; i < kUsbPhysicalLayers.size(); ++i) {
    const std::u16string expected =
        std::u16string(u"USB ") + std::u16string(parts[i][0]) + u" " + std::u16string(parts[i][1]);
    EXPECT_EQ(kUsbPhysicalLayers[i]->description, expected);
  }
}

TEST(CommConstants, RecordsHaveTheirOwnIds) {
  EXPECT_EQ(kProtocols[2].name, kProtocols[3].name);
  EXPECT_NE(kProtocols[2].id, kProtocols[3].id);
  std::set<std::u16string_view> ids;
  for (const ProtocolRecord& record : kProtocols) {
    EXPECT_EQ(record.id.size(), 36u);
    ids.insert(record.id);
  }
  for (const PhysicalLayerRecord& record : kPhysicalLayers) {
    EXPECT_EQ(record.id.size(), 36u);
    ids.insert(record.id);
  }
  EXPECT_EQ(ids.size(), kProtocols.size() + kPhysicalLayers.size());
}

}  // namespace
