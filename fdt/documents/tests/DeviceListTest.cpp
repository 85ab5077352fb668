// The device list a frame hands to a channel.
#include <gtest/gtest.h>

#include "FdtTestSupport.h"
#include "fdt/documents/DeviceList.h"

namespace {

using fdt_test::DataText;

// Checks the reading of a device list from a text and of a single device from a parser's current
// element. Load puts the devices in document order, each with its system tag and bus address, and
// the address is empty where none is given. A successful load replaces the whole list, while a
// failed one leaves it alone.
TEST(DeviceList, ReadsSystemTagsAndFirstAddresses) {
  CDeviceList list;
  ASSERT_TRUE(list.Load(DataText("device_list.xml").c_str()));
  const auto& devices = list.GetDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0]->GetSystemTag(), u"a6c1e2b0-0001-4d2e-9f00-000000000001");
  EXPECT_EQ(devices[0]->GetBusAddress(), u"1");
  EXPECT_EQ(devices[1]->GetSystemTag(), u"a6c1e2b0-0001-4d2e-9f00-000000000002");
  EXPECT_TRUE(devices[1]->GetBusAddress().empty());
}

TEST(DeviceList, LoadingReplacesAndAFailedLoadKeeps) {
  CDeviceList list;
  ASSERT_TRUE(list.Load(DataText("device_list.xml").c_str()));
  ASSERT_TRUE(list.Load(u"<FDT><Device fdt:systemTag=\"only\"><BusAddressList/></Device></FDT>"));
  ASSERT_EQ(list.GetDevices().size(), 1u);
  EXPECT_EQ(list.GetDevices()[0]->GetSystemTag(), u"only");
  EXPECT_TRUE(list.GetDevices()[0]->GetBusAddress().empty());

  // The device's start tag is complete before the text breaks off, yet "broken" must not get into
  // the list.
  EXPECT_FALSE(list.Load(u"<FDT><Device fdt:systemTag=\"broken\">"));
  EXPECT_FALSE(list.Load(nullptr));
  ASSERT_EQ(list.GetDevices().size(), 1u);
  EXPECT_EQ(list.GetDevices()[0]->GetSystemTag(), u"only");

  // A document without devices is a valid one and empties the list.
  ASSERT_TRUE(list.Load(u"<FDT/>"));
  EXPECT_TRUE(list.GetDevices().empty());
}

TEST(DeviceList, DeviceReadsOnlyADeviceElement) {
  auto parser = std::make_unique<XML_PARSER>();
  ASSERT_TRUE(ParseXmlFromText(u"<Other fdt:systemTag=\"x\"/>", parser.get()));
  // ReadXml looks at the element the parser stands on, so the parser has to be placed first.
  parser->GotoRootElement();
  CDevice device;
  device.ReadXml(parser.get());
  EXPECT_TRUE(device.GetSystemTag().empty());
  // A null parser is passed over without harm.
  device.ReadXml(nullptr);

  CChildDtm child(u"tag");
  EXPECT_EQ(child.GetSystemTag(), u"tag");
}

}  // namespace
