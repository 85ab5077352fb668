// The XDC file: the built-in skeleton, the rules by which operations find their profile, the device
// data, file attributes, commissioning and dummy usage read and written in their forms, the object list
// read into a dictionary and written from one, and the whole road from a dictionary through the skeleton
// and a stored file back to a dictionary with no losses but those of the format.
#include <gtest/gtest.h>

#include <set>

#include "ExchangeFileTestSupport.h"
#include "common/XmlParser.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "testing/exchange/DictionaryPrinter.h"
#include "testing/exchange/ExchangeFakes.h"

using namespace korvel::testing;

namespace {

std::string Time(korvel::exchange::TimeValue time) {
  return Narrow(korvel::exchange::FormatLocalTime(time, "%Y-%m-%d %H:%M:%S"));
}

// A document with one slave profile holding the object list given.
std::string SlaveDocument(const std::string& objects) {
  return "<ISO15745ProfileContainer><ISO15745Profile><ProfileHeader><ProfileIdentification>CAN Comm Net Profile"
         "</ProfileIdentification></ProfileHeader><ProfileBody><ApplicationLayers communicationEntityType=\"slave\">"
         "<CANopenObjectList>" +
         objects +
         "</CANopenObjectList></ApplicationLayers></ProfileBody></ISO15745Profile></ISO15745ProfileContainer>";
}

// The dictionary in an XDC built from the skeleton, stored and read back into `back` with the report's
// object errors; the stored text.
std::string ThroughSkeleton(CObjectDictionary& dictionary, CObjectDictionary& back, std::vector<std::string>& errors) {
  CXdcParameterFile built;
  EXPECT_TRUE(built.LoadSkeleton(nullptr));
  EXPECT_TRUE(built.CreateObjectEntries(&dictionary, nullptr));
  EXPECT_TRUE(built.WriteObjectDictionary(nullptr, &dictionary, nullptr));
  const std::string stored = StoreBytes(built);
  CParameterExportImportReportHandling report;
  CXdcParameterFile reread;
  reread.SetReportHandling(&report);
  EXPECT_TRUE(LoadBytes(reread, stored));
  EXPECT_TRUE(ReadAllObjects(reread, back));
  errors = ObjectErrors(report);
  return stored;
}

}  // namespace

TEST(XdcFile, TheSkeletonIsTheSameEachTimeAndStoredWithoutByteOrderMark) {
  CXdcParameterFile file;
  StubProcess process;
  ASSERT_TRUE(file.LoadSkeleton(&process));
  EXPECT_EQ(process.Texts(), (std::vector<std::string>{"Loading Skeleton"}));
  const std::string first = StoreBytes(file);
  EXPECT_EQ(first, ReadFile(DataFile("skeleton.xdc")));
  ASSERT_TRUE(file.LoadSkeleton(nullptr));
  EXPECT_EQ(StoreBytes(file), first);
  // Stored and loaded again, the document is the same.
  CXdcParameterFile reread;
  ASSERT_TRUE(LoadBytes(reread, first));
  EXPECT_EQ(StoreBytes(reread), first);
  // What a new file answers before anything is written into it.
  std::int32_t nodes = -1;
  ASSERT_TRUE(file.GetNodeCount(&nodes));
  EXPECT_EQ(nodes, 0);
  CDeviceInfo device;
  ASSERT_TRUE(file.ReadDeviceInfo(nullptr, &device, nullptr));
  EXPECT_EQ(Narrow(device.VendorName + device.ProductName + device.OrderCode), "");
  EXPECT_EQ(device.VendorNumber + device.ProductNumber, 0u);
  EXPECT_TRUE(device.Baudrates.empty());
  EXPECT_EQ(device.Granularity, 8);
  EXPECT_EQ(device.NrOfRXPDO, 8);
  CDeviceCommissioning commissioning;
  commissioning.NodeID = 9;
  commissioning.CANopenManager = 1;
  ASSERT_TRUE(file.ReadDeviceCommissioning(nullptr, &commissioning, nullptr));
  EXPECT_EQ(commissioning.NodeID, 0);
  EXPECT_EQ(commissioning.CANopenManager, 0);
  // Its empty creation date is no date.
  CFileInfo info;
  EXPECT_FALSE(file.ReadFileInfo(nullptr, &info, nullptr));
}

TEST(XdcFile, FindsItsProfilesByTheirRules) {
  CXdcParameterFile file;
  ASSERT_TRUE(LoadDataFile(file, "network.xdc"));
  std::int32_t nodes = 0;
  ASSERT_TRUE(file.GetNodeCount(&nodes));
  EXPECT_EQ(nodes, 2);
  // The device profile (its identification in capitals): identity and version lines in file order.
  CComments comments;
  ASSERT_TRUE(file.ReadComments(nullptr, &comments, nullptr));
  EXPECT_EQ(comments.Lines, 4);
  EXPECT_EQ(CommentLines(comments),
            (std::vector<std::string>{"Application Version: 0x0004", "Software Version: 0x0105",
                                      "Hardware Version: 0x7001", "Application Number: 0x0002"}));
  CDeviceInfo device;
  ASSERT_TRUE(file.ReadDeviceInfo(nullptr, &device, nullptr));
  EXPECT_EQ(Narrow(device.ProductName), "Network Controller");
  EXPECT_EQ(device.ProductNumber, 0x80000001u);
  EXPECT_EQ(device.RevisionNumber, 0u);
  std::vector<int> rates;
  for (const auto& rate : device.Baudrates) rates.push_back(rate->Baudrate);
  EXPECT_EQ(rates, (std::vector<int>{500, 250}));
  EXPECT_EQ(device.DynamicChannelsSupported, 2);
  EXPECT_EQ(device.LSS_Supported, 1);
  std::uint16_t words[4] = {};
  ASSERT_TRUE(file.GetFirmwareVersion(words[0], words[1], words[2], words[3]));
  EXPECT_EQ(std::vector<int>(words, words + 4), (std::vector<int>{0x8000, 0, 1, 0}));
  // The slave profile's file attributes, the device profile's own being neither read nor written.
  CFileInfo info;
  ASSERT_TRUE(file.ReadFileInfo(nullptr, &info, nullptr));
  EXPECT_EQ(Narrow(info.FileName), "controller.xdc");
  EXPECT_EQ(info.FileVersion, 2);
  EXPECT_EQ(Narrow(info.EDSVersion), "4.0");
  EXPECT_EQ(Time(info.CreationTime), "2012-03-05 00:00:00");
  EXPECT_EQ(Time(info.ModificationTime), "1970-01-01 00:00:00");
  // Node 0 is the first interconnection profile, node 1 the second, whatever stands between them.
  CFileInfo node;
  ASSERT_TRUE(file.ReadNodeFileInfo(nullptr, 0, &node, nullptr));
  EXPECT_EQ(Narrow(node.FileName + u" " + node.CreatedBy + u" " + node.ModifiedBy), "internal.xdc Engineer Reviewer");
  EXPECT_EQ(Time(node.CreationTime), "2015-01-15 10:30:00");
  EXPECT_EQ(Time(node.ModificationTime), "2015-02-20 16:45:00");
  // A date out of its range is no date.
  EXPECT_FALSE(file.ReadNodeFileInfo(nullptr, 1, &node, nullptr));
  EXPECT_FALSE(file.ReadNodeFileInfo(nullptr, 2, &node, nullptr));
  CDeviceInfo internal;
  ASSERT_TRUE(file.ReadNodeDeviceInfo(0, &internal, nullptr));
  rates.clear();
  for (const auto& rate : internal.Baudrates) rates.push_back(rate->Baudrate);
  EXPECT_EQ(rates, (std::vector<int>{1000, 250, 0}));
  EXPECT_EQ(internal.SimpleBootUpMaster, 1);
  EXPECT_EQ(internal.GroupMessaging, 1);
  // Node 1's general features stop at their first missing attribute, and no master block rescues them.
  CDeviceInfo slaveNetwork;
  EXPECT_FALSE(file.ReadNodeDeviceInfo(1, &slaveNetwork, nullptr));
  CDeviceCommissioning commissioning;
  ASSERT_TRUE(file.ReadNodeDeviceCommissioning(0, &commissioning, nullptr));
  EXPECT_EQ(commissioning.NodeID, 127);
  EXPECT_EQ(commissioning.CANopenManager, 1);
  EXPECT_FALSE(file.ReadNodeDeviceCommissioning(1, &commissioning, nullptr));
  EXPECT_EQ(Narrow(commissioning.NodeName), "Slave Master");
  CDummyUsage dummy;
  dummy.Dummy[6] = 1;
  ASSERT_TRUE(file.ReadNodeDummyUsage(0, &dummy));
  EXPECT_EQ(std::vector<int>(dummy.Dummy, dummy.Dummy + 7), (std::vector<int>{0, 1, 0, 0, 1, 0, 1}));
  EXPECT_FALSE(file.ReadDummyUsage(&dummy));

  // Two slave profiles (and a "Slave" with a capital S before them, which is none): the first.
  CXdcParameterFile slaves;
  ASSERT_TRUE(LoadDataFile(slaves, "two_slaves.xdc"));
  CObjectDictionary dictionary;
  ASSERT_TRUE(slaves.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  ASSERT_EQ(dictionary.GetCount(), 1u);
  EXPECT_EQ(dictionary.GetEntries().front()->GetIndex(), 0x2001);
  ASSERT_TRUE(slaves.ReadFileInfo(nullptr, &info, nullptr));
  EXPECT_EQ(Narrow(info.FileName), "second.xdc");
}

TEST(XdcFile, ReadsObjectListsIntoDictionaries) {
  Reporting<CXdcParameterFile> file;
  ASSERT_TRUE(LoadDataFile(file, "network.xdc"));
  CObjectDictionary dictionary;
  dictionary.filter.allowInternal = 1;
  StubProcess process;
  ASSERT_TRUE(file.ReadObjectDictionary(&process, &dictionary, nullptr));
  EXPECT_EQ(process.Texts(), (std::vector<std::string>{"Reading ObjectDictionary from File"}));
  EXPECT_EQ(PrintAllEntries(dictionary),
            "0x1000/0x00 plain 'Device Type' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x00000195 "
            "value=0x00000195 dcf=ro hex\n"
            "0x1018 struct 'Identity Object' obj=9 subs=3\n"
            "  0x1018/0x00 plain 'Internal Number of Entries' obj=7 type=UInt8 access=Const pdo=0 flags=0 low= high= "
            "default=2 value=<none> dcf=const dec\n"
            "  0x1018/0x01 plain 'Vendor Id' obj=7 type=UInt32 access=RO pdo=0 flags=3 low= high= default=0x0000019C "
            "value=<none> dcf=ro hex\n"
            "  0x1018/0x02 plain 'Product Code' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default= "
            "value=<none> dcf=ro dec\n"
            "0x6040/0x00 plain 'Controlword' obj=7 type=UInt16 access=RW pdo=1 flags=0 low=0 high=0xFFFF default=0 "
            "value=15 dcf=rww dec\n"
            "0x6041/0x00 plain 'Statusword' obj=7 type=UInt16 access=RW pdo=1 flags=0 low= high= default=0 "
            "value=<none> dcf=rwr dec\n"
            "0x6060/0x00 plain 'Modes of Operation' obj=7 type=Int8 access=RW pdo=1 flags=0 low= high= default=1 "
            "value=-3 dcf=rw dec\n"
            "0x6062/0x00 plain 'Position Demand' obj=7 type=Int32 access=RO pdo=1 flags=0 low= high= default= "
            "value=<none> dcf=ro dec\n"
            "0x1400/0x00 plain 'Receive PDO Parameter' obj=9 type=Unknown access=RO pdo=0 flags=0 low= high= default= "
            "value=<none> dcf=ro dec\n"
            "0x2000/0x00 plain 'Motor Name' obj=7 type=String access=RW pdo=0 flags=0 low= high= default=Motor "
            "value=Servo & Brake <1> dcf=rw dec\n");
  EXPECT_TRUE(ObjectErrors(file.report).empty());
  // Node 0's list; node 1 holds a sub-object without its subindex.
  ASSERT_TRUE(file.ReadNodeObjectDictionary(nullptr, 0, &dictionary, nullptr));
  EXPECT_EQ(dictionary.GetCount(), 1u);
  // A list that fails part-way, or a node without one, leaves the dictionary as it was.
  EXPECT_FALSE(file.ReadNodeObjectDictionary(nullptr, 1, &dictionary, nullptr));
  EXPECT_EQ(ObjectErrors(file.report), (std::vector<std::string>{"kind 4 0x1016/0x00 '' '' Failed Reading Parameter"}));
  EXPECT_EQ(dictionary.GetCount(), 1u);
  EXPECT_FALSE(file.ReadNodeObjectDictionary(nullptr, 2, &dictionary, nullptr));
  EXPECT_EQ(dictionary.GetCount(), 1u);

  // An empty object list gives false and leaves the dictionary as it was.
  CXdcParameterFile empty;
  ASSERT_TRUE(LoadDataFile(empty, "empty_list.xdc"));
  EXPECT_FALSE(empty.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  EXPECT_EQ(dictionary.GetCount(), 1u);
}

TEST(XdcFile, ObjectAttributesAndTheirFailures) {
  struct Case {
    const char* name;
    const char* objects;
    int result;
    const char* entries;
    std::vector<std::string> errors;
    const char* refusal;  // the file error that says why the list is refused
  };
  const Case cases[] = {
      {"index with and without 0x, data type of 1, 2 and 4 digits",
       "<CANopenObject index=\"0x2000\" name=\"A\" objectType=\"7\" dataType=\"7\" PDOmapping=\"no\"/>"
       "<CANopenObject index=\"2001\" name=\"B\" objectType=\"7\" dataType=\"07\"/>"
       "<CANopenObject index=\"2002\" name=\"C\" objectType=\"7\" dataType=\"0007\" objFlags=\"3\"/>",
       1,
       "0x2000/0x00 plain 'A' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro dec\n"
       "0x2001/0x00 plain 'B' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro dec\n"
       "0x2002/0x00 plain 'C' obj=7 type=UInt32 access=RO pdo=0 flags=3 low= high= default= value=<none> dcf=ro dec\n",
       {},
       ""},
      {"an object without a name: false and no object error",
       "<CANopenObject index=\"2000\" objectType=\"7\"/><CANopenObject index=\"2001\" name=\"B\" objectType=\"7\"/>",
       0,
       "",
       {},
       "object 0x2000 has no name"},
      {"an object without an index",
       "<CANopenObject index=\"2000\" name=\"A\" objectType=\"7\"/><CANopenObject name=\"B\" objectType=\"7\"/>",
       0,
       "",
       {},
       "object number 2 of the object list has no index"},
      {"an object without its object type",
       "<CANopenObject index=\"2000\" name=\"A\"/>",
       0,
       "",
       {},
       "object 0x2000 has no object type"},
      {"an access type outside the six",
       "<CANopenObject index=\"2000\" name=\"A\" objectType=\"7\" accessType=\"rx\"/>",
       0,
       "",
       {"kind 4 0x2000/0x00 'A' '' Failed Reading Parameter"},
       "object 0x2000: the access type \"rx\" is none of rw, rwr, rww, wo, ro and const"},
      {"a PDO mapping text the model does not know",
       "<CANopenObject index=\"2000\" name=\"A\" objectType=\"7\" PDOmapping=\"yes\"/>",
       0,
       "",
       {"kind 4 0x2000/0x00 'A' '' Failed Reading Parameter"},
       "object 0x2000: the PDO mapping \"yes\" is none of no, default, optional, TPDO and RPDO"},
      {"a value that does not fit",
       "<CANopenObject index=\"2000\" name=\"A\" objectType=\"7\" dataType=\"05\" actualValue=\"300\"/>",
       0,
       "",
       {"kind 4 0x2000/0x00 'A' '' Failed Reading Parameter"},
       "object 0x2000: the value \"300\" does not fit the data type UInt8"},
      {"a sub-object without its sub-index",
       "<CANopenObject index=\"2000\" name=\"S\" objectType=\"9\"><CANopenSubObject name=\"B\" objectType=\"7\"/>"
       "</CANopenObject>",
       0,
       "",
       {"kind 4 0x2000/0x00 '' '' Failed Reading Parameter"},
       "a sub-object of object 0x2000 has no sub-index"},
      {"a sub-object that cannot be read",
       "<CANopenObject index=\"2000\" name=\"S\" objectType=\"9\"><CANopenSubObject subIndex=\"01\" name=\"B\" "
       "objectType=\"7\" dataType=\"06\" actualValue=\"x\"/></CANopenObject>",
       0,
       "",
       {"kind 4 0x2000/0x01 'B' '' Failed Reading Parameter"},
       "object 0x2000 sub-index 0x01: the value \"x\" does not fit the data type UInt16"},
      {"a sub-object without a name is named as the entries of a compact object",
       "<CANopenObject index=\"2000\" name=\"S\" objectType=\"9\"><CANopenSubObject subIndex=\"0A\" objectType=\"7\"/>"
       "</CANopenObject>",
       1,
       "0x2000 struct 'S' obj=9 subs=1\n"
       "  0x2000/0x0A plain 'S 10' obj=7 type=Unknown access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro "
       "dec\n",
       {},
       ""},
      {"a data type the dictionary cannot hold: the object without it, and its value left out",
       "<CANopenObject index=\"2000\" name=\"A\" objectType=\"7\" dataType=\"0041\" actualValue=\"1\"/>",
       1,
       "0x2000/0x00 plain 'A' obj=7 type=Unknown access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro dec\n",
       {"kind 4 0x2000/0x00 'A' '' the data type 0x41 is not supported: the object is read without its type",
        "kind 4 0x2000/0x00 'A' '' the value \"1\" is not read: the object's data type is not supported"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reporting<CXdcParameterFile> file;
    ASSERT_TRUE(LoadBytes(file, SlaveDocument(c.objects)));
    CObjectDictionary dictionary;
    EXPECT_EQ(file.ReadObjectDictionary(nullptr, &dictionary, nullptr), c.result);
    if (c.result != 0) {
      EXPECT_EQ(PrintAllEntries(dictionary), c.entries);
    }
    EXPECT_EQ(ObjectErrors(file.report), c.errors);
    EXPECT_EQ(FileErrorText(file.report), c.refusal);
  }
  // A stop while the list is read keeps what was read; the object being read is not added.
  CXdcParameterFile file;
  ASSERT_TRUE(LoadBytes(file, SlaveDocument("<CANopenObject index=\"2000\" name=\"A\" objectType=\"7\"/>")));
  RunningFlag stopped{FALSE};
  CObjectDictionary dictionary;
  EXPECT_TRUE(file.ReadObjectDictionary(nullptr, &dictionary, &stopped));
  EXPECT_EQ(dictionary.GetCount(), 0u);
}

TEST(XdcFile, WritersReplaceWhatTheyWroteBefore) {
  CXdcParameterFile file;
  ASSERT_TRUE(file.LoadSkeleton(nullptr));
  CDeviceInfo device;
  device.ProductName = u"Vantra";
  device.VendorNumber = 0x19C;
  device.ProductNumber = 0x01020001;
  device.RevisionNumber = 0x00030100;
  device.SetBaudrate(500, true);
  device.SetBaudrate(125, true);
  ASSERT_TRUE(file.WriteDeviceInfo(nullptr, &device, nullptr));
  ASSERT_TRUE(file.WriteDeviceInfo(nullptr, &device, nullptr));
  CDummyUsage dummy;
  dummy.Dummy[2] = 1;
  ASSERT_TRUE(file.WriteDummyUsage(&dummy));
  ASSERT_TRUE(file.WriteDummyUsage(&dummy));
  const std::string text = StoreBytes(file);
  ExpectHolds(text, {"<ProfileName>Vantra</ProfileName>", "<vendorID readOnly=\"true\">0x0000019C</vendorID>",
                     "<productID readOnly=\"true\">0x01020001</productID>",
                     "<version versionType=\"SW\" readOnly=\"true\">0x0102</version>\n\t\t\t\t<version "
                     "versionType=\"HW\" readOnly=\"true\">0x0003</version>\n\t\t\t\t<version versionType=\"APPNB\" "
                     "readOnly=\"true\">0x0001</version>\n\t\t\t\t<version versionType=\"APPVER\" "
                     "readOnly=\"true\">0x0100</version>",
                     "<baudRate>\n\t\t\t\t\t\t<supportedBaudRate value=\"500 Kbps\"/>\n\t\t\t\t\t\t<supportedBaudRate "
                     "value=\"125 Kbps\"/>\n\t\t\t\t\t</baudRate>"});
  EXPECT_EQ(text.find("<baudRate"), text.rfind("<baudRate"));
  EXPECT_EQ(text.find("<dummyUsage>"), text.rfind("<dummyUsage>"));
  EXPECT_NE(text.find("<dummy entry=\"Dummy0002=0\"/>\n\t\t\t\t\t<dummy entry=\"Dummy0003=1\"/>"), std::string::npos);
  // Versions are written by position, whatever their type says.
  CXdcParameterFile network;
  ASSERT_TRUE(LoadDataFile(network, "network.xdc"));
  ASSERT_TRUE(network.WriteDeviceInfo(nullptr, &device, nullptr));
  const std::string written = StoreBytes(network);
  EXPECT_NE(written.find("<version versionType=\"APPVER\">0x0102</version>"), std::string::npos);
  EXPECT_NE(written.find("<version versionType=\"BOOT\">0x0001</version>"), std::string::npos);
  // No supported rates: an empty baudRate.
  CDeviceInfo none;
  ASSERT_TRUE(file.WriteDeviceInfo(nullptr, &none, nullptr));
  EXPECT_NE(StoreBytes(file).find("<baudRate/>"), std::string::npos);
  // A commissioning element that is missing is appended, without the skeleton's xmlns.
  CXdcParameterFile bare;
  ASSERT_TRUE(LoadBytes(bare,
                        "<ISO15745ProfileContainer><ISO15745Profile><ProfileHeader><ProfileIdentification>CAN "
                        "Comm Net Profile</ProfileIdentification></ProfileHeader><ProfileBody><ApplicationLayers "
                        "communicationEntityType=\"slave\"/><NetworkManagement/></ProfileBody></ISO15745Profile>"
                        "</ISO15745ProfileContainer>"));
  CDeviceCommissioning commissioning;
  commissioning.NodeID = 7;
  commissioning.NodeName = u"Axis";
  commissioning.CANopenManager = 1;
  ASSERT_TRUE(bare.WriteDeviceCommissioning(nullptr, &commissioning, nullptr));
  EXPECT_NE(StoreBytes(bare).find("<deviceCommissioning nodeID=\"7\" nodeName=\"Axis\" actualBaudRate=\"0\" "
                                  "networkNumber=\"0\" networkName=\"\" CANopenManager=\"TRUE\"/>"),
            std::string::npos);
}

TEST(XdcFile, ADictionaryThroughTheSkeletonAndAFileComesBackWithTheFormatsLossesOnly) {
  CDcfParameterFile source;
  ASSERT_TRUE(LoadDataFile(source, "lirak_like.dcf"));
  DeviceRecords records;
  ASSERT_TRUE(ReadRecords(source, records));
  CObjectDictionary& dictionary = records.dictionary;
  CDeviceCommissioning commissioning;
  ASSERT_TRUE(source.ReadDeviceCommissioning(nullptr, &commissioning, nullptr));

  CXdcParameterFile file;
  ASSERT_TRUE(IntoSkeleton(file, records));
  ASSERT_TRUE(file.WriteDeviceCommissioning(nullptr, &commissioning, nullptr));
  ASSERT_TRUE(file.WriteObjectDictionary(nullptr, &dictionary, nullptr));
  const std::string stored = StoreBytes(file);
  EXPECT_NE(stored.find("<CANopenObject index=\"1018\" name=\"Identity Object\" objectType=\"9\" subNumber=\"5\">"),
            std::string::npos);
  EXPECT_NE(stored.find("<CANopenSubObject subIndex=\"01\" name=\"Vendor Id\" objectType=\"7\" dataType=\"07\" "
                        "accessType=\"ro\" defaultValue=\"0x0000019C\" PDOmapping=\"no\" objFlags=\"0000\" "
                        "actualValue=\"0x0000019C\"/>"),
            std::string::npos);
  // Written forms: four hexadecimal digits of the index, two of the data type, four decimal digits of the
  // object flags; rwr and rww as themselves with the mapping "optional"; limits behind the data type.
  EXPECT_NE(stored.find("<CANopenObject index=\"607A\" name=\"Target Position\" objectType=\"7\" dataType=\"04\" "
                        "accessType=\"rww\" defaultValue=\"0\" PDOmapping=\"optional\" objFlags=\"0001\" "
                        "actualValue=\"-1000\"/>"),
            std::string::npos);
  EXPECT_NE(stored.find("<CANopenObject index=\"6040\" name=\"Controlword\" objectType=\"7\" dataType=\"06\" "
                        "lowLimit=\"0\" highLimit=\"0xFFFF\" accessType=\"rww\" defaultValue=\"0\" "
                        "PDOmapping=\"optional\""),
            std::string::npos);

  CXdcParameterFile reread;
  ASSERT_TRUE(LoadBytes(reread, stored));
  CObjectDictionary back;
  ASSERT_TRUE(reread.ReadObjectDictionary(nullptr, &back, nullptr));
  // Hidden sub-entries (the number of entries) are not written, so a record with no other sub-entry comes
  // back as an object of its own without a type; everything else is the same, limits and the access types
  // rwr and rww included.
  std::string wanted;
  for (const std::string& line : SplitLines(PrintDictionary(dictionary))) {
    if (line.rfind("0x6040/", 0) == 0) {
      wanted +=
          "0x1A00/0x00 plain 'Transmit PDO Mapping' obj=9 type=Unknown access=RO pdo=0 flags=0 low= high= "
          "default= value=<none>\n";
    }
    std::string adjusted = line;
    const auto flags = adjusted.find(" flags= ");
    if (flags != std::string::npos) adjusted.replace(flags, 8, " flags=0 ");
    wanted += adjusted + "\n";
  }
  EXPECT_EQ(PrintDictionary(back), wanted);
  std::string accesses;
  std::unique_ptr<CObjectEntryWalker> walker(back.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    CStdStr<WCHAR> access;
    walker->Current()->GetDcfAccessTypeText(access);
    accesses += Narrow(access) + " ";
  }
  EXPECT_NE(accesses.find("rww "), std::string::npos);
  CFileInfo infoBack;
  ASSERT_TRUE(reread.ReadFileInfo(nullptr, &infoBack, nullptr));
  EXPECT_EQ(Narrow(infoBack.FileName), "LirakLike.dcf");
  EXPECT_EQ(Time(infoBack.CreationTime), "2012-03-05 09:15:00");
  EXPECT_EQ(Time(infoBack.ModificationTime), "2012-03-06 14:30:00");
  CDeviceCommissioning commissioningBack;
  ASSERT_TRUE(reread.ReadDeviceCommissioning(nullptr, &commissioningBack, nullptr));
  EXPECT_EQ(Narrow(commissioningBack.NetworkName), "Machine");
  EXPECT_EQ(commissioningBack.NodeID, 5);
}

TEST(XdcFile, AnXdcBuiltFromTheSkeletonCarriesEveryValueLimitAndAccessTypeTheDictionaryHolds) {
  // Files of other tools as an import reads them (write-only entries with values, limits relative to the
  // node id, every data type), and XDC files with rwr, rww and limits.
  const std::pair<const char*, bool> sources[] = {{"outside_node_id.dcf", false},
                                                  {"outside_shapes.eds", false},
                                                  {"outside_types.dcf", false},
                                                  {"lirak_like.dcf", false},
                                                  {"network.xdc", true}};
  std::set<std::string> accesses;
  int writeOnlyValues = 0;
  for (const auto& [name, xdc] : sources) {
    SCOPED_TRACE(name);
    CDcfParameterFile dcf;
    dcf.SetOutsideFile(true);
    CXdcParameterFile source;
    CCANopenParameterFile& file = xdc ? static_cast<CCANopenParameterFile&>(source) : dcf;
    ASSERT_TRUE(LoadDataFile(file, name));
    CObjectDictionary dictionary;
    ASSERT_TRUE(ReadAllObjects(file, dictionary));
    CObjectDictionary back;
    std::vector<std::string> errors;
    ThroughSkeleton(dictionary, back, errors);
    EXPECT_EQ(errors, std::vector<std::string>{});
    // Entry for entry the same but for the format's own losses: no object flags come back as 0, and the
    // display number format follows the default's text (else the data type's): the values are compared as
    // the bytes they are, write-only ones included, which the printed dictionary does not show.
    const auto kept = [](const CObjectDictionary& printed) {
      std::string text;
      for (std::string line : SplitLines(PrintAllEntries(printed))) {
        if (const auto flags = line.find(" flags= "); flags != std::string::npos) line.replace(flags, 8, " flags=0 ");
        if (const auto value = line.find(" value="); value != std::string::npos) {
          line.erase(value, line.find(" dcf=") - value);
          line.resize(line.size() - 4);
        }
        text += line + "\n";
      }
      return text;
    };
    EXPECT_EQ(kept(back), kept(dictionary));
    std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
    for (bool more = walker->First(); more; more = walker->Next()) {
      const CObjectEntry& entry = *walker->Current();
      SCOPED_TRACE(Narrow(entry.GetName()));
      const CObjectEntry* found = back.FindEntry(entry.GetIndex(), entry.GetSubIndex());
      ASSERT_NE(found, nullptr);
      const auto bytes = [](const CObjectEntry& e) {
        return std::string(reinterpret_cast<const char*>(e.GetValue()), e.GetValueSize());
      };
      EXPECT_EQ(bytes(*found), bytes(entry));
      CStdStr<WCHAR> access;
      entry.GetDcfAccessTypeText(access);
      accesses.insert(Narrow(access));
      if (entry.GetAccessType() == korvel::exchange::kAccessWO && entry.GetValueSize() > 0) ++writeOnlyValues;
    }
  }
  EXPECT_EQ(accesses, (std::set<std::string>{"const", "ro", "rw", "rwr", "rww", "wo"}));
  EXPECT_GT(writeOnlyValues, 0);
}

TEST(XdcFile, ADictionaryThatHoldsAnIndexTwiceGivesOneObjectOfItsFirstEntry) {
  // A reader takes the first of two objects of one index: the later entries of an index, a structure
  // among them, give neither an object nor a value.
  CObjectDictionary dictionary;
  AddPlainEntries(dictionary, {0x1019}, u"First", korvel::exchange::kTypeUInt8, u"3");
  AddPlainEntries(dictionary, {0x2000, 0x1019}, u"Later", korvel::exchange::kTypeUInt8, u"9");
  CStructuredObjectEntry structure;
  structure.SetIndex(0x2000);
  structure.SetName(u"Record");
  structure.SetObjectType(9);
  CObjectEntry member;
  member.SetIndex(0x2000);
  member.SetSubIndex(1);
  member.SetName(u"Member");
  member.SetDataTypeFromCode(korvel::exchange::kTypeUInt8);
  ASSERT_TRUE(member.SetValueFromText(u"4"));
  ASSERT_TRUE(structure.AddSubEntry(&member));
  ASSERT_TRUE(dictionary.AddEntry(&structure));
  CObjectDictionary back;
  std::vector<std::string> errors;
  const std::string stored = ThroughSkeleton(dictionary, back, errors);
  EXPECT_EQ(stored.find("index=\"1019\""), stored.rfind("index=\"1019\""));
  EXPECT_EQ(stored.find("index=\"2000\""), stored.rfind("index=\"2000\""));
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_EQ(PrintAllEntries(back),
            "0x1019/0x00 plain 'First' obj=0 type=UInt8 access=RO pdo=0 flags=0 low= high= default= value=3 dcf=ro "
            "dec\n"
            "0x2000/0x00 plain 'Later' obj=0 type=UInt8 access=RO pdo=0 flags=0 low= high= default= value=9 dcf=ro "
            "dec\n");
}

TEST(XdcFile, ValuesAreWrittenIntoTheElementOfTheirObjectInAnyOrder) {
  CXdcParameterFile file;
  ASSERT_TRUE(LoadDataFile(file, "network.xdc"));
  CObjectDictionary dictionary;
  ASSERT_TRUE(file.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  // The entries in reverse order of the list, each with a new value.
  CObjectDictionary reversed;
  for (auto it = dictionary.GetEntries().rbegin(); it != dictionary.GetEntries().rend(); ++it)
    reversed.AddEntry(it->get());
  ASSERT_TRUE(reversed.FindEntry(0x6040, 0)->SetValueFromText(u"7"));
  ASSERT_TRUE(reversed.FindEntry(0x1000, 0)->SetValueFromText(u"0x00000196"));
  ASSERT_TRUE(file.WriteObjectDictionary(nullptr, &reversed, nullptr));
  const std::string text = StoreBytes(file);
  EXPECT_NE(text.find("PDOmapping=\"rpdo\" lowLimit=\"0\" highLimit=\"0xFFFF\" actualValue=\"7\"/>"),
            std::string::npos);
  EXPECT_NE(text.find("PDOmapping=\"no\" actualValue=\"0x00000196\"/>"), std::string::npos);
  // An entry without a value keeps what the element had.
  EXPECT_NE(text.find("PDOmapping=\"tpdo\" actualValue=\"\"/>"), std::string::npos);
  // An entry without an element ends the writing with "Internal Error".
  CParameterExportImportReportHandling report;
  file.SetReportHandling(&report);
  CObjectDictionary foreign;
  AddPlainEntries(foreign, {0x7000, 0x6040}, u"Foreign", korvel::exchange::kTypeUInt16, u"99");
  EXPECT_FALSE(file.WriteObjectDictionary(nullptr, &foreign, nullptr));
  EXPECT_EQ(ObjectErrors(report), (std::vector<std::string>{"kind 3 0x7000/0x00 'Foreign' '0x0063' Internal Error"}));
  EXPECT_EQ(StoreBytes(file).find("actualValue=\"0x0063\""), std::string::npos);
  // A list without objects: true, nothing written, no process text.
  CXdcParameterFile empty;
  ASSERT_TRUE(LoadDataFile(empty, "empty_list.xdc"));
  StubProcess process;
  EXPECT_TRUE(empty.WriteObjectDictionary(&process, &foreign, nullptr));
  EXPECT_TRUE(process.Texts().empty());
  // Internal names are hidden: the object is created, its value is not written.
  CObjectDictionary internal;
  AddPlainEntries(internal, {0x2100}, u"Internal Counter", korvel::exchange::kTypeUInt8, u"4");
  CXdcParameterFile fresh;
  ASSERT_TRUE(fresh.LoadSkeleton(nullptr));
  ASSERT_TRUE(fresh.CreateObjectEntries(&internal, nullptr));
  ASSERT_TRUE(fresh.WriteObjectDictionary(nullptr, &internal, nullptr));
  const std::string created = StoreBytes(fresh);
  EXPECT_NE(created.find("<CANopenObject index=\"2100\" name=\"Internal Counter\""), std::string::npos);
  EXPECT_EQ(created.find("actualValue"), std::string::npos);
}

TEST(XdcFile, DocumentsThatAreNoXdcFailCleanly) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("<ISO15745ProfileContainer/>")) utf16 += std::string(1, c) + '\0';
  std::string nested;
  for (int i = 0; i < 2000; ++i) nested += "<a>";
  const std::string cases[] = {utf16, "", "<unclosed>", nested, std::string("\0<a/>", 5)};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    CXdcParameterFile file;
    EXPECT_EQ(LoadFailure(file, bytes), "Failed Parsing File");
    CObjectDictionary dictionary;
    EXPECT_FALSE(file.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  }
  // A byte-order mark is skipped; a document type's entity is never expanded.
  CXdcParameterFile file;
  ASSERT_TRUE(LoadBytes(file, "\xEF\xBB\xBF<!DOCTYPE x [<!ENTITY e \"expanded\">]>" +
                                  SlaveDocument("<CANopenObject index=\"2000\" name=\"&e;\" objectType=\"7\"/>")));
  CObjectDictionary dictionary;
  ASSERT_TRUE(file.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  EXPECT_EQ(Narrow(dictionary.GetEntries().front()->GetName()), "&e;");
  EXPECT_EQ(StoreBytes(file).rfind("\xEF\xBB\xBF", 0), std::string::npos);
}
