#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtm/core/scanning/ScanningDevice.h"
#include "dtm/core/scanning/ScanningMethod.h"

namespace {

CScanIdentificationValues Values(const char16_t* name, std::int32_t rate = 1000000) {
  CScanIdentificationValues values;
  values.m_lTransferRate = rate;
  values.m_ulVendorId = kMakerCanOpenVendorId;
  values.m_ulDeviceType = 0x20192;
  values.m_sDeviceName = name;
  values.m_ulProductCode = 0xABCDEF01;
  values.m_ulRevisionNumber = 0x10;
  values.m_ulSerialNumber = 7;
  return values;
}

CNetworkScanningCANopenDevice CANopen(std::uint32_t nodeId, const char16_t* name = u"LIRAK2") {
  CNetworkScanningCANopenDevice device;
  device.SetScanResult(Values(name), u"Direct Method", nodeId);
  return device;
}

CNetworkScanningDirectDevice Direct(const char16_t* name = u"VANTRA", std::int32_t rate = 1000000) {
  CNetworkScanningDirectDevice device;
  device.SetScanResult(Values(name, rate), u"Direct Method");
  return device;
}

TEST(ScanningDevice, TextsOfTheColumns) {
  struct Case {
    const char* what;
    const CNetworkScanningDevice* device;
    std::vector<std::u16string> texts;  // kinds 0 to 12
  };
  const CNetworkScanningCANopenDevice node1 = CANopen(1), node0 = CANopen(0), node255 = CANopen(255),
                                      nameless = CANopen(300, u"");
  const CNetworkScanningDirectDevice direct = Direct(), automatic = Direct(u"", -1);
  CNetworkScanningDirectDevice fresh;
  const Case cases[] = {
      {"CANopen node 1",
       &node1,
       {u"1", u"Node 1", u"", u"", u"1000000 Bit/s", u"LIRAK2", u"LIRAK2 [Node 1]", u"0x0000019C", u"0xABCDEF01",
        u"0x00000010", u"0x00000007", u"Direct Method", u""}},
      {"CANopen node 0",
       &node0,
       {u"0", u"", u"", u"", u"1000000 Bit/s", u"LIRAK2", u"LIRAK2", u"0x0000019C", u"0xABCDEF01", u"0x00000010",
        u"0x00000007", u"Direct Method", u""}},
      {"CANopen node 255",
       &node255,
       {u"255", u"Invalid", u"", u"", u"1000000 Bit/s", u"LIRAK2", u"LIRAK2 [Invalid]", u"0x0000019C", u"0xABCDEF01",
        u"0x00000010", u"0x00000007", u"Direct Method", u""}},
      {"CANopen without a name, node id taken to 8 bits",
       &nameless,
       {u"44", u"Node 44", u"", u"", u"1000000 Bit/s", u"-", u"-", u"0x0000019C", u"0xABCDEF01", u"0x00000010",
        u"0x00000007", u"Direct Method", u""}},
      {"direct",
       &direct,
       {u"0", u"", u"", u"", u"1000000 Bit/s", u"VANTRA", u"VANTRA", u"0x0000019C", u"0xABCDEF01", u"0x00000010",
        u"0x00000007", u"Direct Method", u""}},
      {"direct without a name at the automatic rate",
       &automatic,
       {u"0", u"", u"", u"", u"Auto Bitrate", u"-", u"-", u"0x0000019C", u"0xABCDEF01", u"0x00000010", u"0x00000007",
        u"Direct Method", u""}},
      {"a device nobody filled",
       &fresh,
       {u"", u"", u"", u"", u"0 Bit/s", u"-", u"-", u"0x00000000", u"0x00000000", u"0x00000000", u"0x00000000",
        u"Unknown Method", u""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::u16string> texts;
    for (int kind = 0; kind <= 12; ++kind) texts.push_back(c.device->GetText(kind));
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(c.device->GetText(-1), u"");
  }
}

TEST(ScanningDevice, ClassTagsNameTheChain) {
  const CNetworkScanningCANopenDevice canopen;
  const CNetworkScanningDirectDevice direct;
  EXPECT_EQ(canopen.GetClassTag(), u"-CNetworkScanningCANopenDevice-CNetworkScanningDevice-");
  EXPECT_EQ(direct.GetClassTag(), u"-CNetworkScanningDirectDevice-CNetworkScanningDevice-");
  EXPECT_TRUE(HasClassTag(u"CNetworkScanningDevice", &canopen));
  EXPECT_TRUE(HasClassTag(u"CNetworkScanningCANopenDevice", &canopen));
  EXPECT_FALSE(HasClassTag(u"CNetworkScanningCANopenDevice", &direct));
  EXPECT_FALSE(HasClassTag(u"CNetworkScanning", &canopen));
  EXPECT_FALSE(HasClassTag(u"CNetworkScanningDevice", nullptr));
  // Clones and copies carry their own class's tag once.
  EXPECT_EQ(canopen.Clone()->GetClassTag(), canopen.GetClassTag());
  EXPECT_EQ(direct.Clone()->GetClassTag(), direct.GetClassTag());
}

TEST(ScanningDevice, ClonesAndAssignmentsCopyEveryFieldWithinAClassOnly) {
  CScanningMethod method;
  CNetworkScanningCANopenDevice source = CANopen(5);
  source.SetScanningMethod(&method);
  source.SetModelSetting({u"DRIVE 2", u"LIRAK2", u"CANopen"});
  CCommSetting setting;
  setting.Set(u"CANopen", u"USB", u"USB0", 500000, 100);
  source.SetCommSetting(setting);

  const std::unique_ptr<CNetworkScanningDevice> clone = source.Clone();
  CNetworkScanningCANopenDevice assigned;
  EXPECT_TRUE(assigned.Assign(source));
  for (const CNetworkScanningDevice* copy : {static_cast<const CNetworkScanningDevice*>(clone.get()),
                                             static_cast<const CNetworkScanningDevice*>(&assigned)}) {
    EXPECT_EQ(copy->GetScanningMethod(), &method);
    EXPECT_EQ(copy->GetModelSetting(), source.GetModelSetting());
    EXPECT_EQ(copy->GetCommSetting(), setting);
    EXPECT_EQ(copy->GetCommSetting().GetTimeout(), 100u);
    for (int kind = 0; kind <= 11; ++kind) EXPECT_EQ(copy->GetText(kind), source.GetText(kind)) << kind;
  }

  // A CANopen device takes nothing from a direct device, and the other way round.
  CNetworkScanningCANopenDevice target = CANopen(9, u"OTHER");
  const CNetworkScanningDirectDevice direct = Direct();
  EXPECT_TRUE(target.Assign(direct));
  EXPECT_EQ(target.GetKey(), u"9");
  EXPECT_EQ(target.GetText(kTextDeviceName), u"OTHER");
  CNetworkScanningDirectDevice directTarget = Direct(u"KEPT");
  directTarget.Assign(source);
  EXPECT_EQ(directTarget.GetText(kTextDeviceName), u"KEPT");
  EXPECT_EQ(directTarget.GetScanningMethod(), nullptr);
  target.Assign(target);
  EXPECT_EQ(target.GetKey(), u"9");
}

TEST(ScanningDevice, IdentificationAndFlags) {
  CNetworkScanningCANopenDevice canopen = CANopen(12);
  CCommSetting setting;
  setting.Set(u"CANopen", u"USB", u"USB0", 500000, 100);
  canopen.SetCommSetting(setting);
  CScannedDeviceIdentification id;
  ASSERT_TRUE(canopen.GetIdentification(id));
  EXPECT_EQ(id.m_sProtocolStackName, u"CANopen");
  EXPECT_EQ(id.m_sAddress, u"NodeId=12");
  EXPECT_EQ(id.m_ulVendorId, kMakerCanOpenVendorId);
  EXPECT_EQ(id.m_ulDeviceType, 0x20192u);
  EXPECT_EQ(id.m_sDeviceName, u"LIRAK2");
  EXPECT_EQ(id.m_sSixthText, u"");
  EXPECT_EQ(id.m_ulProductCode, 0xABCDEF01u);
  EXPECT_EQ(id.m_ulRevisionNumber, 0x10u);
  EXPECT_EQ(id.m_ulSerialNumber, 7u);

  CNetworkScanningDirectDevice direct = Direct();
  ASSERT_TRUE(direct.GetIdentification(id));
  EXPECT_EQ(id.m_sAddress, u"");
  EXPECT_EQ(id.m_sProtocolStackName, u"");
  EXPECT_EQ(id.m_sDeviceName, u"VANTRA");
  EXPECT_EQ(Direct().GetKey(), Direct(u"OTHER").GetKey());

  EXPECT_FALSE(canopen.IsTransferRateAutomatic());
  EXPECT_TRUE(canopen.SetTransferRate(-1));
  EXPECT_TRUE(canopen.IsTransferRateAutomatic());
  EXPECT_FALSE(direct.SetTransferRate(-1) && direct.IsTransferRateAutomatic());
  EXPECT_EQ(direct.GetText(kTextTransferRate), u"Auto Bitrate");
  EXPECT_FALSE(canopen.IsNodeIdInvalid());
  EXPECT_TRUE(CANopen(255).IsNodeIdInvalid());
  EXPECT_TRUE(canopen.IsMakerDevice());
  CScanIdentificationValues foreign = Values(u"X");
  foreign.m_ulVendorId = 0x123;
  CNetworkScanningCANopenDevice other;
  other.SetScanResult(foreign, u"Direct Method", 3);
  EXPECT_FALSE(other.IsMakerDevice());
  EXPECT_TRUE(direct.IsMakerDevice());

  // Without a method a device is not valid; with one, the method decides.
  EXPECT_FALSE(direct.ValidateByMethod());
  CScanningMethod method;
  direct.SetScanningMethod(&method);
  EXPECT_TRUE(direct.ValidateByMethod());
}

TEST(ScanningDevice, MatchesIdentityIgnoresValuesOnlyOneSideHas) {
  struct Case {
    const char* what;
    void (*change)(CScanIdentificationValues&, std::uint32_t& nodeId);
    bool matches;
  } const cases[] = {
      {"same values", [](CScanIdentificationValues&, std::uint32_t&) {}, true},
      {"one side without values",
       [](CScanIdentificationValues& v, std::uint32_t& node) {
         v = CScanIdentificationValues();
         node = 0;
       },
       true},
      {"vendor id", [](CScanIdentificationValues& v, std::uint32_t&) { v.m_ulVendorId = 1; }, false},
      {"device type", [](CScanIdentificationValues& v, std::uint32_t&) { v.m_ulDeviceType = 1; }, false},
      {"device name", [](CScanIdentificationValues& v, std::uint32_t&) { v.m_sDeviceName = u"lirak2"; }, false},
      {"product code", [](CScanIdentificationValues& v, std::uint32_t&) { v.m_ulProductCode = 1; }, false},
      {"revision", [](CScanIdentificationValues& v, std::uint32_t&) { v.m_ulRevisionNumber = 1; }, false},
      {"serial", [](CScanIdentificationValues& v, std::uint32_t&) { v.m_ulSerialNumber = 1; }, false},
      {"node id", [](CScanIdentificationValues&, std::uint32_t& node) { node = 6; }, false},
      {"transfer rate takes no part", [](CScanIdentificationValues& v, std::uint32_t&) { v.m_lTransferRate = 7; },
       true},
  };
  const CNetworkScanningCANopenDevice reference = CANopen(5);
  EXPECT_TRUE(reference.MatchesIdentity(reference));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScanIdentificationValues values = Values(u"LIRAK2");
    std::uint32_t nodeId = 5;
    c.change(values, nodeId);
    CNetworkScanningCANopenDevice other;
    other.SetScanResult(values, u"Direct Method", nodeId);
    EXPECT_EQ(reference.MatchesIdentity(other), c.matches);
    EXPECT_EQ(other.MatchesIdentity(reference), c.matches);
  }
}

}  // namespace
