// The ESI file: the first device's identification and version lines, its objects built from the data
// types (records flattened with what their members inherit, arrays as generated elements), the value
// and access rules, the road from an ESI file to an XDC file, and a hostile file whose types refer back
// to themselves ending cleanly.
#include <gtest/gtest.h>

#include "ExchangeFileTestSupport.h"
#include "dtm/vantra/exchange/EsiParameterFile.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "testing/exchange/DictionaryPrinter.h"

using namespace korvel::testing;

TEST(EsiFile, IdentifiesTheFirstDevice) {
  CEsiParameterFile file;
  ASSERT_TRUE(LoadDataFile(file, "esi_device.xml"));
  CDeviceInfo device;
  ASSERT_TRUE(file.ReadDeviceInfo(nullptr, &device, nullptr));
  EXPECT_EQ(Narrow(device.VendorName), "Korvel Antriebstechnik");
  EXPECT_EQ(device.VendorNumber, 0x19Cu);
  EXPECT_EQ(Narrow(device.ProductName), "Lirak3 EtherCAT");
  EXPECT_EQ(device.ProductNumber, 0x12345678u);
  EXPECT_EQ(device.RevisionNumber, 0x00020001u);
  // The counts walk the objects in file order and stop after the first one above their range.
  EXPECT_EQ(device.NrOfRXPDO, 1);
  EXPECT_EQ(device.NrOfTXPDO, 3);
  EXPECT_EQ(device.SimpleBootUpSlave, 1);
  EXPECT_EQ(device.Granularity, 8);
  CComments comments;
  comments.AddLine(u"replaced");
  ASSERT_TRUE(file.ReadComments(nullptr, &comments, nullptr));
  EXPECT_EQ(CommentLines(comments),
            (std::vector<std::string>{"Software Version: 0x1234", "Hardware Version: 0x0002",
                                      "Application Number: 0x5678", "Application Version: 0x0001"}));
  CFileInfo info;
  ASSERT_TRUE(file.ReadFileInfo(nullptr, &info, nullptr));
  EXPECT_EQ(info.FileVersion, 1);
  EXPECT_EQ(Narrow(info.EDSVersion), "4.0");
  // With the running flag cleared the vendor and the device are only looked for; boot-up and granularity
  // are set anyway.
  RunningFlag stopped{FALSE};
  CDeviceInfo untouched;
  EXPECT_TRUE(file.ReadDeviceInfo(nullptr, &untouched, &stopped));
  EXPECT_EQ(Narrow(untouched.VendorName + untouched.ProductName), "");
  EXPECT_EQ(untouched.ProductNumber, 0u);
  EXPECT_EQ(untouched.Granularity, 8);
  // Nothing is written into an ESI file.
  EXPECT_FALSE(file.WriteDeviceInfo(nullptr, &device, nullptr));
  EXPECT_FALSE(file.WriteFileInfo(nullptr, &info, nullptr));
  EXPECT_FALSE(file.WriteToFile(nullptr, nullptr, nullptr));
  CObjectDictionary dictionary;
  EXPECT_FALSE(file.WriteObjectDictionary(nullptr, &dictionary, nullptr));
  EXPECT_FALSE(file.ReadDeviceCommissioning(nullptr, nullptr, nullptr));
}

TEST(EsiFile, BuildsObjectsFromTheDataTypes) {
  CEsiParameterFile file;
  ASSERT_TRUE(LoadDataFile(file, "esi_device.xml"));
  CObjectDictionary dictionary;
  dictionary.filter.allowInternal = 1;
  CObjectEntry kept;
  kept.SetIndex(0x5000);
  kept.SetName(u"Already there");
  dictionary.AddEntry(&kept);
  ASSERT_TRUE(file.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  // The first definition of DT2000 wins; the array inside it becomes four members that inherit access
  // and mapping from the member that holds it; an unknown type yields no member and no object.
  EXPECT_EQ(
      PrintAllEntries(dictionary),
      "0x5000/0x00 plain 'Already there' obj=0 type=Unknown access=RO pdo=0 flags= low= high= default= value=<none> "
      "dcf=ro hex\n"
      "0x1000/0x00 plain 'Device Type' obj=7 type=UInt32 access=RO pdo=0 flags= low= high= default=0x00020192 "
      "value=<none> dcf=ro hex\n"
      "0x1018 struct 'Identity' obj=9 subs=5\n"
      "  0x1018/0x00 plain 'SubIndex 000' obj=7 type=UInt8 access=RO pdo=0 flags=3 low= high= default=4 value=<none> "
      "dcf=ro hex\n"
      "  0x1018/0x01 plain 'Vendor ID' obj=7 type=UInt32 access=RO pdo=0 flags=3 low=0x0 high=0xffffffff "
      "default=0x0000019d value=<none> dcf=ro hex\n"
      "  0x1018/0x02 plain 'Product Code' obj=7 type=UInt32 access=RO pdo=0 flags=3 low= high= default= value=<none> "
      "dcf=ro hex\n"
      "  0x1018/0x03 plain 'Revision' obj=7 type=UInt32 access=RO pdo=0 flags=3 low= high= default= value=<none> "
      "dcf=ro hex\n"
      "  0x1018/0x04 plain 'Serial Number' obj=7 type=UInt32 access=RO pdo=0 flags=3 low= high= default= "
      "value=<none> dcf=ro hex\n"
      "0x1600/0x00 plain 'RxPDO 1' obj=7 type=UInt32 access=RW pdo=0 flags= low= high= default= value=<none> "
      "dcf=rw hex\n"
      "0x1A00/0x00 plain 'TxPDO 1' obj=7 type=UInt32 access=RW pdo=0 flags= low= high= default= value=<none> "
      "dcf=rw hex\n"
      "0x1601/0x00 plain 'RxPDO 2' obj=7 type=UInt32 access=RW pdo=0 flags= low= high= default= value=<none> "
      "dcf=rw hex\n"
      "0x1A01/0x00 plain 'TxPDO 2' obj=7 type=UInt32 access=RW pdo=0 flags= low= high= default= value=<none> "
      "dcf=rw hex\n"
      "0x1A02/0x00 plain 'TxPDO 3 after the range walk' obj=7 type=UInt32 access=RO pdo=0 flags= low= high= "
      "default= value=<none> dcf=ro hex\n"
      "0x2000 struct 'Tuning' obj=9 subs=6\n"
      "  0x2000/0x00 plain 'SubIndex 000' obj=7 type=UInt8 access=RO pdo=0 flags=1 low= high= default= value=<none> "
      "dcf=ro hex\n"
      "  0x2000/0x01 plain 'SubIndex 001' obj=7 type=UInt16 access=RW pdo=1 flags=2 low= high= default= value=<none> "
      "dcf=rww hex\n"
      "  0x2000/0x02 plain 'SubIndex 002' obj=7 type=UInt16 access=RW pdo=1 flags=2 low= high= default=0x00ff "
      "value=<none> dcf=rww hex\n"
      "  0x2000/0x03 plain 'SubIndex 003' obj=7 type=UInt16 access=RW pdo=1 flags=2 low= high= default= value=<none> "
      "dcf=rww hex\n"
      "  0x2000/0x04 plain 'SubIndex 004' obj=7 type=UInt16 access=RW pdo=1 flags=2 low= high= default= value=<none> "
      "dcf=rww hex\n"
      "  0x2000/0x05 plain 'Gain' obj=7 type=UInt32 access=RO pdo=0 flags=3 low= high= default= value=<none> dcf=ro "
      "hex\n"
      "0x6040/0x00 plain 'Controlword' obj=7 type=UInt16 access=RW pdo=1 flags=3 low= high= default= value=<none> "
      "dcf=rww hex\n"
      "0x6041/0x00 plain 'Statusword' obj=7 type=UInt16 access=RW pdo=1 flags= low= high= default=17 value=<none> "
      "dcf=rwr hex\n"
      "0x6060/0x00 plain 'Modes' obj=7 type=UInt8 access=RW pdo=1 flags= low= high= default= value=<none> dcf=rw hex\n"
      "0x6500/0x00 plain 'Name' obj=7 type=String access=RO pdo=0 flags= low= high= default=vantra value=<none> "
      "dcf=ro hex\n");
  ASSERT_EQ(file.GetDataTypes().count(u"DT2000"), 1u);
  EXPECT_EQ(file.GetDataTypes().at(u"DT2000")->objectKind, 9);
  EXPECT_EQ(file.GetDataTypes().at(u"DTARR")->objectKind, 8);
}

TEST(EsiFile, TypesThatReferBackToThemselvesEndCleanly) {
  const std::string hostile = ReadFile(DataFile("hostile_cycle_esi.xml"));
  // The record that holds only itself yields no member: that object fails the read, and the dictionary
  // handed in keeps what it held.
  {
    CEsiParameterFile file;
    ASSERT_TRUE(LoadBytes(file, hostile));
    CObjectDictionary dictionary;
    CObjectEntry kept;
    kept.SetIndex(0x1000);
    ASSERT_TRUE(dictionary.AddEntry(&kept));
    EXPECT_FALSE(file.ReadObjectDictionary(nullptr, &dictionary, nullptr));
    ASSERT_EQ(dictionary.GetCount(), 1u);
    EXPECT_EQ(dictionary.GetEntries().front()->GetIndex(), 0x1000);
  }
  // Without that object the others read, each type followed once on its path.
  std::string rest = hostile;
  const std::string self = "<Object><Index>#x2002</Index><Name>Only itself</Name><Type>SELF</Type></Object>";
  ASSERT_NE(rest.find(self), std::string::npos);
  rest.erase(rest.find(self), self.size());
  CEsiParameterFile file;
  ASSERT_TRUE(LoadBytes(file, rest));
  CObjectDictionary dictionary;
  EXPECT_TRUE(file.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  ASSERT_EQ(dictionary.GetCount(), 2u);
  const auto& cycle = static_cast<const CStructuredObjectEntry&>(*dictionary.GetEntries().front());
  std::vector<std::string> members;
  for (const auto& member : cycle.GetSubEntries()) members.push_back(Narrow(member->GetName()));
  EXPECT_EQ(members, (std::vector<std::string>{"A leaf", "B leaf"}));
  // Twelve levels of sixteen members are cut where the flattening stops looking.
  const auto& fan = static_cast<const CStructuredObjectEntry&>(*dictionary.GetEntries().back());
  EXPECT_GT(fan.GetEntryCount(), 0);
  EXPECT_LE(fan.GetEntryCount(), CEsiParameterFile::kMaxMembersVisited);
}

TEST(EsiFile, AnEsiFileBecomesAnXdcFile) {
  // The road of an XDC export from an ESI source: identification, file information and objects into the
  // skeleton, stored, and read back.
  CEsiParameterFile esi;
  ASSERT_TRUE(LoadDataFile(esi, "esi_device.xml"));
  DeviceRecords records;
  ASSERT_TRUE(ReadRecords(esi, records));
  CXdcParameterFile xdc;
  ASSERT_TRUE(IntoSkeleton(xdc, records));
  CXdcParameterFile reread;
  ASSERT_TRUE(LoadBytes(reread, StoreBytes(xdc)));
  CDeviceInfo deviceBack;
  ASSERT_TRUE(reread.ReadDeviceInfo(nullptr, &deviceBack, nullptr));
  EXPECT_EQ(Narrow(deviceBack.VendorName), "Korvel Antriebstechnik");
  EXPECT_EQ(deviceBack.ProductNumber, 0x12345678u);
  CComments comments;
  ASSERT_TRUE(reread.ReadComments(nullptr, &comments, nullptr));
  EXPECT_EQ(Narrow(comments.GetLine(0)), "Software Version: 0x1234");
  EXPECT_EQ(Narrow(comments.GetLine(3)), "Application Version: 0x0001");
  CObjectDictionary back;
  ASSERT_TRUE(reread.ReadObjectDictionary(nullptr, &back, nullptr));
  // The XDC form writes empty object flags as 0; limits, access types and the rest come back as they were.
  std::string wanted;
  for (std::string line : SplitLines(PrintDictionary(records.dictionary))) {
    const std::string from = " flags= ";
    const auto at = line.find(from);
    if (at != std::string::npos) line.replace(at, from.size(), " flags=0 ");
    wanted += line + "\n";
  }
  EXPECT_EQ(PrintDictionary(back), wanted);
}
