// The DCF file: the section records and the object dictionary read from the file's sections, with the
// rules for missing and malformed keys; a file built anew that reads back to the same dictionary; an
// update in place that changes only the keys it names; values with line breaks kept in their line; and
// every synthetic and third-party INI-style file reaching a fixed point when loaded and saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ExchangeFileTestSupport.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/IniFileParser.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "testing/exchange/DictionaryPrinter.h"
#include "testing/exchange/ExchangeFakes.h"

using namespace korvel::testing;

namespace {

// A DCF with the three object lists and the objects given (sections in INI text).
std::string Dcf(const std::string& optional, const std::string& objects) {
  // `optional` is the body of its section: it has to bring its own SupportedObjects line and end
  // with a line break, because the next header follows directly. The other two lists are present
  // with a count of 0, since a missing list section makes the whole read fail.
  return "[MandatoryObjects]\r\nSupportedObjects=0\r\n[OptionalObjects]\r\n" + optional +
         "[ManufacturerObjects]\r\nSupportedObjects=0\r\n" + objects;
}

struct ReadResult {
  int result = 0;
  std::string entries;
  std::vector<std::string> errors;
};

// Loads, reads and prints in one go, so a case can be given as text and compared as text. The load
// is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
ReadResult ReadDictionary(const std::string& bytes, RunningFlag* running = nullptr) {
  Reporting<CDcfParameterFile> file;
  EXPECT_TRUE(LoadBytes(file, bytes));
  CObjectDictionary dictionary;
  // Set before reading and printing, so that the internal number-of-entries sub-objects take part
  // in the comparison.
  dictionary.filter.allowInternal = 1;
  ReadResult read;
  read.result = file.ReadObjectDictionary(nullptr, &dictionary, running);
  read.entries = PrintAllEntries(dictionary);
  read.errors = ObjectErrors(file.report);
  return read;
}

}  // namespace

TEST(DcfFile, ReadsTheSectionRecordsOfATemplate) {
  CDcfParameterFile file;
  // Nothing below makes sense without the loaded file, so the test ends here on failure; the
  // single values further down use EXPECT and are reported together.
  ASSERT_TRUE(LoadDataFile(file, "lirak_like.dcf"));
  CFileInfo info;
  ASSERT_TRUE(file.ReadFileInfo(nullptr, &info, nullptr));
  EXPECT_EQ(Narrow(info.FileName), "LirakLike.dcf");
  EXPECT_EQ(info.FileVersion, 1);
  EXPECT_EQ(info.FileRevision, 3);
  EXPECT_EQ(Narrow(info.Description), "Lirak-like controller");
  // The record holds one moment, while the file has separate date and time keys. Formatting it as
  // local time keeps the expectation independent of the zone the test runs in.
  EXPECT_EQ(Narrow(korvel::exchange::FormatLocalTime(info.CreationTime, "%Y-%m-%d %H:%M")), "2012-03-05 09:15");
  EXPECT_EQ(Narrow(korvel::exchange::FormatLocalTime(info.ModificationTime, "%Y-%m-%d %H:%M")), "2012-03-06 14:30");
  EXPECT_EQ(Narrow(info.ModifiedBy), "Second Author");
  CToolInfos tool;
  ASSERT_TRUE(file.ReadToolInfos(nullptr, &tool, nullptr));
  EXPECT_EQ(Narrow(tool.ToolVersion), "Lirak Tool 1.2");
  CDeviceInfo device;
  ASSERT_TRUE(file.ReadDeviceInfo(nullptr, &device, nullptr));
  EXPECT_EQ(device.VendorNumber, 0x19Cu);
  EXPECT_EQ(device.ProductNumber, 0x21100002u);
  EXPECT_EQ(Narrow(device.OrderCode), "LK-100");
  std::vector<int> rates;
  for (const auto& rate : device.Baudrates) rates.push_back(rate->Baudrate);
  // The list holds the supported rates alone, in the order they were read, from the highest down.
  EXPECT_EQ(rates, (std::vector<int>{1000, 500, 250, 125}));
  EXPECT_EQ(device.SimpleBootUpSlave, 1);
  EXPECT_EQ(device.NrOfTXPDO, 4);
  CDeviceCommissioning commissioning;
  ASSERT_TRUE(file.ReadDeviceCommissioning(nullptr, &commissioning, nullptr));
  EXPECT_EQ(commissioning.NodeID, 5);
  EXPECT_EQ(Narrow(commissioning.NetworkName), "Machine");
  CDummyUsage dummy;
  ASSERT_TRUE(file.ReadDummyUsage(&dummy, nullptr));
  // The writing test below sets Dummy[2] and gets the key Dummy0003, so the array starts at
  // Dummy0001 and the three ones here belong to Dummy0002 to Dummy0004.
  EXPECT_EQ(std::vector<int>(dummy.Dummy, dummy.Dummy + 7), (std::vector<int>{0, 1, 1, 1, 0, 0, 0}));
  // The words start at 1, which is none of the expected values, so a word that is not filled in
  // shows up. The results match sub-indexes 1 to 4 of object 0x2003 in the dictionary test:
  // 0x2110, 5, 2 and 3.
  std::uint16_t words[4] = {1, 1, 1, 1};
  ASSERT_TRUE(file.GetFirmwareVersion(words[0], words[1], words[2], words[3]));
  EXPECT_EQ(std::vector<int>(words, words + 4), (std::vector<int>{0x2110, 5, 2, 3}));
}

TEST(DcfFile, SectionRecordsFailAtTheFirstKeyTheyCannotRead) {
  // An empty file loads, but holds no section to read.
  {
    CDcfParameterFile file;
    ASSERT_TRUE(LoadBytes(file, ""));
    CFileInfo info;
    CDeviceInfo device;
    CComments comments;
    CObjectDictionary dictionary;
    EXPECT_FALSE(file.ReadFileInfo(nullptr, &info, nullptr));
    EXPECT_FALSE(file.ReadDeviceInfo(nullptr, &device, nullptr));
    EXPECT_FALSE(file.ReadComments(nullptr, &comments, nullptr));
    EXPECT_FALSE(file.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  }
  // Section names and keys in another letter case read alike; a double-m commissioning section is not
  // found; a node id relative to $NODEID is no number.
  {
    CDcfParameterFile file;
    ASSERT_TRUE(LoadBytes(file, "[toolinfos]\r\ntoolversion=7\r\n[DeviceCommissioning]\r\nNodeID=3\r\n"));
    CToolInfos tool;
    ASSERT_TRUE(file.ReadToolInfos(nullptr, &tool, nullptr));
    EXPECT_EQ(Narrow(tool.ToolVersion), "7");
    CDeviceCommissioning commissioning;
    EXPECT_FALSE(file.ReadDeviceCommissioning(nullptr, &commissioning, nullptr));
    CDcfParameterFile node;
    ASSERT_TRUE(LoadBytes(node, "[DeviceComissioning]\r\nNodeID=$NODEID\r\n"));
    EXPECT_FALSE(node.ReadDeviceCommissioning(nullptr, &commissioning, nullptr));
  }
  // Comments: lines read are appended to what the record holds; a missing line ends with 0.
  {
    CDcfParameterFile file;
    ASSERT_TRUE(LoadBytes(file, "[Comments]\r\nLines=2\r\nLine1=first\r\n"));
    CComments comments;
    comments.AddLine(u"before");
    EXPECT_FALSE(file.ReadComments(nullptr, &comments, nullptr));
    // The failure at the missing Line2 does not take back what was read before it: "before" and
    // "first" stay. A caller that gets 0 holds a partly filled record.
    EXPECT_EQ(comments.GetLineCount(), 2u);
    EXPECT_EQ(Narrow(comments.GetLine(1)), "first");
  }
  // A supported baud rate read twice is listed twice; a cleared running flag stores empty values for the
  // keys left and answers 1.
  {
    CDcfParameterFile file;
    ASSERT_TRUE(LoadDataFile(file, "lirak_like.dcf"));
    CDeviceInfo device;
    ASSERT_TRUE(file.ReadDeviceInfo(nullptr, &device, nullptr));
    ASSERT_TRUE(file.ReadDeviceInfo(nullptr, &device, nullptr));
    // The template supports four rates, and the reader adds to the list without clearing it, so
    // two reads give 8. Use a new record for each read if the list matters.
    EXPECT_EQ(device.Baudrates.size(), 8u);
    // FALSE in the flag means stop. The two fields are given values first, so that the test can
    // tell overwritten from left alone.
    RunningFlag stopped{FALSE};
    CFileInfo info;
    info.FileName = u"kept?";
    info.FileVersion = 9;
    // A stopped read still answers true, so the result alone does not tell whether the record came
    // from the file; the caller has to look at the flag as well.
    ASSERT_TRUE(file.ReadFileInfo(nullptr, &info, &stopped));
    EXPECT_EQ(Narrow(info.FileName), "");
    EXPECT_EQ(info.FileVersion, 0);
  }
}

TEST(DcfFile, ReadsTheObjectDictionaryOfATemplate) {
  const ReadResult read = ReadDictionary(ReadFile(DataFile("lirak_like.dcf")));
  EXPECT_EQ(read.result, 1);
  EXPECT_TRUE(read.errors.empty());
  // Objects come in list order, mandatory, optional, then manufacturer, which is why 0x2003
  // follows 0x607A. An empty "flags=" marks sub-entries made from a compact object, as under
  // 0x1600. "subs" counts the entries present and not the highest sub-index: 0x2100 has 0, 1 and
  // 3, so 3. The last word is the number format: 0x1001 has the default 0 and prints dec, while
  // 0x1000 has 0x00020192 and prints hex.
  EXPECT_EQ(
      read.entries,
      "0x1000/0x00 plain 'Device Type' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x00020192 "
      "value=0x00020192 dcf=ro hex\n"
      "0x1001/0x00 plain 'Error Register' obj=7 type=UInt8 access=RO pdo=1 flags=0 low= high= default=0 "
      "value=<none> dcf=ro dec\n"
      "0x1018 struct 'Identity Object' obj=9 subs=5\n"
      "  0x1018/0x00 plain 'Internal Number of Entries' obj=7 type=UInt8 access=RO pdo=0 flags=0 low= high= "
      "default=4 value=<none> dcf=ro dec\n"
      "  0x1018/0x01 plain 'Vendor Id' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x0000019C "
      "value=0x0000019C dcf=ro hex\n"
      "  0x1018/0x02 plain 'Product Code' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x21100002 "
      "value=<none> dcf=ro hex\n"
      "  0x1018/0x03 plain 'Revision Number' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= "
      "default=0x00050003 value=<none> dcf=ro hex\n"
      "  0x1018/0x04 plain 'Serial Number' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0 "
      "value=<none> dcf=ro dec\n"
      "0x1600 struct 'Receive PDO Mapping' obj=9 subs=3\n"
      "  0x1600/0x00 plain 'Internal Number of Entries' obj=7 type=UInt8 access=RO pdo=0 flags= low= high= "
      "default=2 value=<none> dcf=ro hex\n"
      "  0x1600/0x01 plain 'Receive PDO Mapping 1' obj=7 type=UInt32 access=RW pdo=0 flags= low= high= "
      "default=0x60400010 value=<none> dcf=rw hex\n"
      "  0x1600/0x02 plain 'Receive PDO Mapping 2' obj=7 type=UInt32 access=RW pdo=0 flags= low= high= "
      "default=0x60400010 value=<none> dcf=rw hex\n"
      "0x1A00 struct 'Transmit PDO Mapping' obj=9 subs=1\n"
      "  0x1A00/0x00 plain 'Internal Number of Entries' obj=7 type=UInt8 access=RO pdo=0 flags= low= high= "
      "default=-1 value=<none> dcf=ro hex\n"
      "0x6040/0x00 plain 'Controlword' obj=7 type=UInt16 access=RW pdo=1 flags=0 low=0 high=0xFFFF default=0 "
      "value=6 dcf=rww dec\n"
      "0x6060/0x00 plain 'Modes of Operation' obj=7 type=Int8 access=RW pdo=1 flags=0 low= high= default=0x01 "
      "value=0x03 dcf=rw hex\n"
      "0x607A/0x00 plain 'Target Position' obj=7 type=Int32 access=RW pdo=1 flags=1 low= high= default=0 "
      "value=-1000 dcf=rww dec\n"
      "0x2003 struct 'Version' obj=9 subs=5\n"
      "  0x2003/0x00 plain 'Internal Number of Entries' obj=7 type=UInt8 access=RO pdo=0 flags=0 low= high= "
      "default=4 value=<none> dcf=ro dec\n"
      "  0x2003/0x01 plain 'Software Version' obj=7 type=UInt16 access=RO pdo=0 flags=0 low= high= "
      "default=0x2110 value=0x2110 dcf=ro hex\n"
      "  0x2003/0x02 plain 'Hardware Version' obj=7 type=UInt16 access=RO pdo=0 flags=0 low= high= "
      "default=0x0005 value=0x0005 dcf=ro hex\n"
      "  0x2003/0x03 plain 'Application Number' obj=7 type=UInt16 access=RO pdo=0 flags=0 low= high= "
      "default=0x0002 value=0x0002 dcf=ro hex\n"
      "  0x2003/0x04 plain 'Application Version' obj=7 type=UInt16 access=RO pdo=0 flags=0 low= high= "
      "default=0x0003 value=0x0003 dcf=ro hex\n"
      "0x2100 struct 'Current Limits' obj=9 subs=3\n"
      "  0x2100/0x00 plain 'Internal Number of Entries' obj=7 type=UInt8 access=RO pdo=0 flags=0 low= high= "
      "default=3 value=<none> dcf=ro dec\n"
      "  0x2100/0x01 plain 'Peak Current' obj=7 type=UInt16 access=RW pdo=0 flags=0 low= high= default=2000 "
      "value=2500 dcf=rw dec\n"
      "  0x2100/0x03 plain 'Continuous Current' obj=7 type=UInt16 access=RW pdo=0 flags=0 low= high= "
      "default=1000 value=1200 dcf=rw dec\n"
      "0x2200/0x00 plain 'Motor Name' obj=7 type=String access=RW pdo=0 flags=0 low= high= default=Motor "
      "value=Motor \u00C4\u00D6\u00DC \u20AC \u0081 dcf=rw hex\n"
      "0x2300/0x00 plain 'Brake Delay' obj=7 type=Float access=RW pdo=0 flags=0 low= high= default=0.5 "
      "value=1.250 dcf=rw hex\n");
}

TEST(DcfFile, ObjectSectionsAndTheirFailures) {
  // One listed object is enough for most rows, so these two texts are shared; a row appends
  // further keys to `plain`, which works because the section stays open at its end.
  const std::string list1 = "SupportedObjects=1\r\n1=0x6000\r\n";
  const std::string plain = "[6000]\r\nParameterName=P\r\nDataType=0x0007\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    // The printed dictionary, compared only when the read succeeds; in failing rows the empty text
    // asserts nothing about what was left behind.
    std::string entries;
    // Compared in failing rows too. A listed index without a section fails with no object error,
    // while a key that can't be read gives kind 4 with the index and sub-index. Sub-index 0xFF
    // appears when a structured object itself fails, before a sub-object is concerned.
    std::vector<std::string> errors;
  };
  // CompactSubObj counts sub-index 0 too: 4 gives sub-index 0 with default 3 and the numbered
  // entries 1 to 3, which take type, access and mapping from the object. It applies with SubNumber
  // 0; with SubNumber 1 the written sub-object section is read instead. A gap in the list keys or
  // in the sub-indexes is skipped and does not fail. A text such as $NODEID+0x180 is kept as a
  // default but refused as the value of a number type.
  const Case cases[] = {
      {"a missing list section fails", "[MandatoryObjects]\r\nSupportedObjects=0\r\n", 0, "", {}},
      {"empty lists", Dcf("SupportedObjects=0\r\n", ""), 1, "", {}},
      {"a listed index without a section", Dcf(list1, ""), 0, "", {}},
      {"keys 1 and 3 of 3",
       Dcf("SupportedObjects=3\r\n1=0x6000\r\n3=0x6001\r\n",
           plain + "[6001]\r\nParameterName=Q\r\nDataType=7\r\nDefaultValue=100\r\n"),
       1,
       "0x6000/0x00 plain 'P' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro hex\n"
       "0x6001/0x00 plain 'Q' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=100 value=<none> dcf=ro "
       "dec\n",
       {}},
      {"number formats from the default, else from the data type",
       Dcf("SupportedObjects=3\r\n1=0x6000\r\n2=0x6001\r\n3=0x6002\r\n",
           "[6000]\r\nParameterName=P\r\nDataType=0x0007\r\nDefaultValue=0x0064\r\n"
           "[6001]\r\nParameterName=Q\r\nDataType=0x0007\r\nDefaultValue=100\r\n"
           "[6002]\r\nParameterName=R\r\nDataType=7\r\nDefaultValue=$NODEID+0x180\r\nObjFlags=0x0001\r\n"),
       1,
       "0x6000/0x00 plain 'P' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x0064 value=<none> "
       "dcf=ro hex\n"
       "0x6001/0x00 plain 'Q' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=100 value=<none> "
       "dcf=ro dec\n"
       "0x6002/0x00 plain 'R' obj=7 type=UInt32 access=RO pdo=0 flags=1 low= high= default=$NODEID+0x180 "
       "value=<none> dcf=ro hex\n",
       {}},
      {"an access type outside the six",
       Dcf(list1, "[6000]\r\nParameterName=P\r\nAccessType=rwx\r\n"),
       0,
       "",
       {"kind 4 0x6000/0x00 'P' '' Failed Reading Parameter"}},
      {"a value relative to the node id in a number type",
       Dcf(list1, plain + "ParameterValue=$NODEID+0x180\r\n"),
       0,
       "",
       {"kind 4 0x6000/0x00 'P' '' Failed Reading Parameter"}},
      {"sub-indexes 0, 1 and 3 of SubNumber 3",
       Dcf(list1,
           "[6000]\r\nSubNumber=3\r\nParameterName=S\r\n[6000sub0]\r\nParameterName=N\r\n"
           "[6000sub1]\r\nParameterName=A\r\n[6000sub3]\r\nParameterName=C\r\n"),
       1,
       "0x6000 struct 'S' obj=7 subs=3\n"
       "  0x6000/0x00 plain 'N' obj=7 type=Unknown access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro "
       "hex\n"
       "  0x6000/0x01 plain 'A' obj=7 type=Unknown access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro "
       "hex\n"
       "  0x6000/0x03 plain 'C' obj=7 type=Unknown access=RO pdo=0 flags=0 low= high= default= value=<none> "
       "dcf=ro hex\n",
       {}},
      // Other tools leave sub-objects out between others: what the file has is read (and the difference
      // to SubNumber told in the report).
      {"SubNumber 3 with two sub-object sections",
       Dcf(list1,
           "[6000]\r\nSubNumber=3\r\nParameterName=S\r\n[6000sub0]\r\nParameterName=N\r\n"
           "[6000sub7]\r\nParameterName=A\r\n[6000sub8]\r\nNoName=A\r\n"),
       1,
       "0x6000 struct 'S' obj=7 subs=2\n"
       "  0x6000/0x00 plain 'N' obj=7 type=Unknown access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro "
       "hex\n"
       "  0x6000/0x07 plain 'A' obj=7 type=Unknown access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro "
       "hex\n",
       {}},
      {"a structured object without its name",
       Dcf(list1, "[6000]\r\nSubNumber=1\r\n[6000sub0]\r\nParameterName=N\r\n"),
       0,
       "",
       {"kind 4 0x6000/0xFF '' '' Failed Reading Parameter"}},
      {"CompactSubObj 4 and SubNumber 0",
       Dcf(list1,
           "[6000]\r\nSubNumber=0\r\nCompactSubObj=4\r\nParameterName=PDO Mapping\r\nDataType=0x0007\r\n"
           "AccessType=rw\r\nPDOMapping=1\r\n"),
       1,
       "0x6000 struct 'PDO Mapping' obj=7 subs=4\n"
       "  0x6000/0x00 plain 'Internal Number of Entries' obj=7 type=UInt8 access=RO pdo=0 flags= low= high= default=3 "
       "value=<none> dcf=ro hex\n"
       "  0x6000/0x01 plain 'PDO Mapping 1' obj=7 type=UInt32 access=RW pdo=1 flags= low= high= default= "
       "value=<none> dcf=rw hex\n"
       "  0x6000/0x02 plain 'PDO Mapping 2' obj=7 type=UInt32 access=RW pdo=1 flags= low= high= default= "
       "value=<none> dcf=rw hex\n"
       "  0x6000/0x03 plain 'PDO Mapping 3' obj=7 type=UInt32 access=RW pdo=1 flags= low= high= default= "
       "value=<none> dcf=rw hex\n",
       {}},
      {"SubNumber 2 with CompactSubObj 4 is explicit",
       Dcf(list1, "[6000]\r\nSubNumber=1\r\nCompactSubObj=4\r\nParameterName=S\r\n[6000sub0]\r\nParameterName=N\r\n"),
       1,
       "0x6000 struct 'S' obj=7 subs=1\n"
       "  0x6000/0x00 plain 'N' obj=7 type=Unknown access=RO pdo=0 flags=0 low= high= default= value=<none> "
       "dcf=ro hex\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult read = ReadDictionary(c.bytes);
    EXPECT_EQ(read.result, c.result);
    // A failed read may stop halfway, so its entries are not part of what this test fixes.
    if (c.result != 0) {
      EXPECT_EQ(read.entries, c.entries);
    }
    EXPECT_EQ(read.errors, c.errors);
  }
}

TEST(DcfFile, ListedObjectsCountForTheProgressAndAStopEndsTheReading) {
  StubProcess process;
  RecordingCallback callback;
  process.SetCallback(&callback);
  // The total is larger than the objects counted below, so the progress can't reach its end and
  // the last step stays visible as a plain number.
  process.SetProgressTotal(1000);
  CDcfParameterFile file;
  ASSERT_TRUE(LoadBytes(
      file, Dcf("SupportedObjects=3\r\n1=0x6000\r\n3=0x6000\r\n", "[6000]\r\nParameterName=P\r\nDataType=0x0007\r\n")));
  CObjectDictionary dictionary;
  ASSERT_TRUE(file.ReadObjectDictionary(&process, &dictionary, nullptr));
  // Progress follows SupportedObjects: 3, although the list has two keys and yields one entry.
  // Counting keys or entries instead would leave a progress bar short of the announced total.
  EXPECT_EQ(callback.Progress().back(), 3u);
  // The index listed twice is read once.
  EXPECT_EQ(dictionary.GetCount(), 1u);
  // A count far beyond the keys present is only counted.
  CDcfParameterFile huge;
  // 4294967295 is the largest 32-bit count. A reader that looked up a key for each number, or
  // reserved room for that many, would not finish in reasonable time or memory.
  ASSERT_TRUE(LoadBytes(
      huge, Dcf("SupportedObjects=4294967295\r\n1=0x6000\r\n", "[6000]\r\nParameterName=P\r\nDataType=0x0007\r\n")));
  ASSERT_TRUE(huge.ReadObjectDictionary(&process, &dictionary, nullptr));
  EXPECT_EQ(dictionary.GetCount(), 1u);
  RunningFlag stopped{FALSE};
  // The call is the left operand, so it runs in any case. Both a false result and a true one with
  // an empty dictionary are accepted; the next check then asks for an empty dictionary either way,
  // which also shows that the entry from the earlier read is dropped.
  EXPECT_FALSE(huge.ReadObjectDictionary(nullptr, &dictionary, &stopped) && dictionary.GetCount() != 0);
  EXPECT_EQ(dictionary.GetCount(), 0u);
}

namespace {

// Saves through the parser into memory and returns the bytes. The parser is given the address of a
// local, so it has to be detached before the function returns, or it would keep a pointer to an
// object that no longer exists.
std::string Built(CDcfParameterFile& file) {
  CIniFileParser* parser = file.GetParser();
  CMemFile memory;
  parser->AttachFile(&memory);
  EXPECT_TRUE(parser->Save());
  parser->AttachFile(nullptr);
  return Bytes(memory.Detach());
}

// The lines of `text` from the one starting with `first` up to the next section header.
std::string SectionOf(const std::string& text, const std::string& first) {
  // The first occurrence counts, so `first` should be a header with its brackets; a bare number
  // could match inside a key or a value.
  const auto start = text.find(first);
  // Empty text makes the caller's comparison fail and print what was expected, instead of passing
  // npos to substr, which throws.
  if (start == std::string::npos) return {};
  const auto end = text.find("\r\n[", start + 1);
  // The match starts at the line break before the next "[", and the 2 takes that break in. For
  // "[A]\r\nx=1\r\n\r\n[B]" the match is at 10, so 12 characters are returned, the blank line
  // included. The last section runs to the end of the text.
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start + 2);
}

}  // namespace

TEST(DcfFile, ANewFileHasTheLayoutOfTheFormat) {
  Records r;
  r.fileInfo.FileName = u"New.dcf";
  r.fileInfo.FileVersion = 2;
  r.fileInfo.CreatedBy = u"Author";
  for (const char16_t* line : {u"one", u"two"}) r.comments.AddLine(line);
  r.deviceInfo.SetBaudrate(800, true);
  r.deviceInfo.VendorNumber = 0x19C;
  r.dummy.Dummy[2] = 1;
  CObjectDictionary dictionary;
  // The indexes sit on the limits of the three lists: 0x2000 and 0x5FFF are both manufacturer
  // objects, 0x6040 is optional, and 0x1000 and 0x1018 are mandatory.
  for (std::uint16_t index : {0x1000, 0x1018, 0x2000, 0x5FFF, 0x6040}) {
    CObjectEntry entry;
    entry.SetIndex(index);
    entry.SetName(u"Object");
    entry.SetObjectType(7);
    // `entry` ends with each round while the dictionary is used after the loop, so this relies on
    // the dictionary keeping a copy and not the address.
    dictionary.AddEntry(&entry);
  }
  CDcfParameterFile file;
  ASSERT_TRUE(file.BuildNewFile(&r.fileInfo, &r.toolInfos, &r.commissioning, &r.comments, &r.deviceInfo, &r.dummy,
                                &dictionary, nullptr));
  // Building changes the caller's record: the description was left empty, and the text put in its
  // place is stored back, not just written to the file.
  EXPECT_EQ(Narrow(r.fileInfo.Description), "Device Configuration File");
  const std::string text = Built(file);
  const std::string stars(65, '*');
  // A position of 0 means that the file starts with this header; the cut to 300 characters merely
  // bounds the search.
  EXPECT_EQ(text.substr(0, 300).find(";" + stars + "\r\n; Korvel Antriebstechnik\r\n"), 0u);
  EXPECT_NE(text.find(";" + stars +
                      "\r\n\r\n[FileInfo]\r\nFileName=New.dcf\r\nFileVersion=2\r\nFileRevision=0\r\n"
                      "Description=Device Configuration File\r\nEDSVersion=0.0\r\n"),
            std::string::npos);
  // Two lines were added, yet the section has four: two empty ones follow and are counted in
  // Lines, so the count and the keys agree when the section is read.
  EXPECT_EQ(SectionOf(text, "[Comments]"),
            "[Comments]\r\nLines=4\r\nLine1=one\r\nLine2=two\r\nLine3=\r\nLine4=\r\n\r\n");
  EXPECT_NE(text.find("VendorNumber=0x0000019C\r\n"), std::string::npos);
  // A rate that was not set is still written, with 0, and 800 stands in its descending place
  // behind 1000.
  EXPECT_NE(text.find("BaudRate_1000=0\r\nBaudRate_800=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("Dummy0002=0\r\nDummy0003=1\r\nDummy0004=0\r\n"), std::string::npos);
  EXPECT_NE(text.find(";" + std::string(66, '*') + "\r\n; Object Dictionary\r\n;" + std::string(66, '*') + "\r\n"),
            std::string::npos);
  EXPECT_EQ(SectionOf(text, "[MandatoryObjects]"),
            "[MandatoryObjects]\r\nSupportedObjects=2\r\n1=0x1000\r\n2=0x1018\r\n\r\n");
  EXPECT_EQ(SectionOf(text, "[OptionalObjects]"), "[OptionalObjects]\r\nSupportedObjects=1\r\n1=0x6040\r\n\r\n");
  EXPECT_EQ(SectionOf(text, "[ManufacturerObjects]"),
            "[ManufacturerObjects]\r\nSupportedObjects=2\r\n1=0x2000\r\n2=0x5FFF\r\n\r\n");
  // The entry has neither default nor value, and no key is written for either. An empty
  // ParameterValue line would say something different from a missing one.
  EXPECT_EQ(
      SectionOf(text, "[6040]"),
      "[6040]\r\nParameterName=Object\r\nObjectType=0x07\r\nDataType=0x00\r\nAccessType=ro\r\nPDOMapping=0\r\n\r\n");

  // An empty dictionary: three empty lists and no object section.
  CObjectDictionary empty;
  // The same file object is used again, so the second build has to drop the sections of the first.
  ASSERT_TRUE(file.BuildNewFile(&r.fileInfo, &r.toolInfos, &r.commissioning, &r.comments, &r.deviceInfo, &r.dummy,
                                &empty, nullptr));
  const std::string bare = Built(file);
  EXPECT_EQ(SectionOf(bare, "[ManufacturerObjects]"), "[ManufacturerObjects]\r\nSupportedObjects=0\r\n\r\n");
  // The brackets matter: without them the search would find the 1000 in BaudRate_1000.
  EXPECT_EQ(bare.find("[1000]"), std::string::npos);
}

TEST(DcfFile, ANewFileReadsBackToTheDictionaryItWasBuiltFrom) {
  CDcfParameterFile source;
  ASSERT_TRUE(LoadDataFile(source, "lirak_like.dcf"));
  Records r;
  CObjectDictionary dictionary;
  ASSERT_TRUE(ReadAllObjects(source, dictionary));
  ASSERT_TRUE(source.ReadFileInfo(nullptr, &r.fileInfo, nullptr));
  ASSERT_TRUE(source.ReadDeviceInfo(nullptr, &r.deviceInfo, nullptr));
  // Printed once before the loop changes the filter, so both rounds derive their expectation from
  // the same full text.
  const std::string expected = PrintAllEntries(dictionary);
  for (const int allowInternal : {1, 0}) {
    SCOPED_TRACE(allowInternal);
    dictionary.filter.allowInternal = allowInternal;
    CDcfParameterFile built;
    ASSERT_TRUE(built.BuildNewFile(&r.fileInfo, &r.toolInfos, &r.commissioning, &r.comments, &r.deviceInfo, &r.dummy,
                                   &dictionary, nullptr));
    // Stored and read again, as an export and an import see it.
    CDcfParameterFile reread;
    ASSERT_TRUE(LoadBytes(reread, StoreBytes(built)));
    CObjectDictionary back;
    ASSERT_TRUE(ReadAllObjects(reread, back));
    // The sub-entries of a compact object carry no object flags and keep the model's number format;
    // written out they read back with flags 0 and the number format of their default. Without internal
    // entries allowed their sections are not written, and "SubNumber" counts what was.
    std::string wanted;
    for (const std::string& line : SplitLines(expected)) {
      // The number-of-entries sub-objects are the ones whose name starts with Internal; the quote
      // in the search text ties it to the start of the name.
      if (allowInternal == 0 && line.find("'Internal") != std::string::npos) continue;
      std::string adjusted = line;
      // The blank behind the equals sign picks out empty flags; " flags=0 " does not match.
      const auto flags = adjusted.find(" flags= ");
      if (flags != std::string::npos) {
        adjusted.replace(flags, 8, " flags=0 ");
        // Both format words have three letters, so the last three characters can be replaced. The
        // entry 0x1600/0x00 with default 2 turns from hex to dec, while 0x1600/0x01 with
        // 0x60400010 stays hex.
        if (adjusted.find(" default=0x") == std::string::npos) adjusted.replace(adjusted.size() - 3, 3, "dec");
      }
      wanted += adjusted + "\n";
    }
    if (allowInternal == 0) {
      // A record whose only sub-entry is hidden has no sub-object section and reads back as an object of
      // its own without a data type.
      for (const auto& [from, to] :
           {std::pair<std::string, std::string>{"subs=5", "subs=4"},
            {"subs=3", "subs=2"},
            {"0x1A00 struct 'Transmit PDO Mapping' obj=9 subs=1\n",
             "0x1A00/0x00 plain 'Transmit PDO Mapping' obj=9 type=Unknown access=RO pdo=0 flags=0 low= high= "
             "default= value=<none> dcf=ro hex\n"}}) {
        // The search goes on behind the inserted text, so a replacement is not scanned again. Each
        // record loses its hidden sub-index 0: 0x1018 and 0x2003 go from 5 to 4, 0x1600 and 0x2100
        // from 3 to 2. No replacement produces a text that a later pair looks for, so the order of
        // the pairs does not matter.
        for (auto at = wanted.find(from); at != std::string::npos; at = wanted.find(from, at + to.size())) {
          wanted.replace(at, from.size(), to);
        }
      }
    }
    EXPECT_EQ(PrintAllEntries(back), wanted);
  }
}

TEST(DcfFile, ValuesWithLineBreaksStayInOneLine) {
  CObjectDictionary dictionary;
  // A write-only entry's value text says it cannot be read: no value of the file.
  CObjectEntry command;
  command.SetIndex(0x2100);
  command.SetName(u"Command");
  command.SetDataTypeFromCode(korvel::exchange::kTypeUInt16);
  command.SetAccessType(korvel::exchange::kAccessWO);
  // The value is set although the access is write-only, so the entry does hold one; what must stay
  // out of the file is the message its text gives in place of the value.
  ASSERT_TRUE(command.SetValueFromText(u"5"));
  dictionary.AddEntry(&command);
  CObjectEntry entry;
  entry.SetIndex(0x2000);
  // Written as it is, the break would end the ParameterName line and start a section of its own
  // called Injected.
  entry.SetName(u"Name\r\n[Injected]");
  entry.SetDataTypeFromCode(korvel::exchange::kTypeString);
  ASSERT_TRUE(entry.SetValueFromText(u"first\r\nsecond\nthird"));
  dictionary.AddEntry(&entry);
  Records r;
  // Here an unchanged break would cut the value short and leave By=someone behind as a separate
  // key.
  r.fileInfo.CreatedBy = u"Created\r\nBy=someone";
  CDcfParameterFile file;
  ASSERT_TRUE(file.BuildNewFile(&r.fileInfo, &r.toolInfos, &r.commissioning, &r.comments, &r.deviceInfo, &r.dummy,
                                &dictionary, nullptr));
  const std::string text = StoreBytes(file);
  // Each break character becomes one blank: \r\n gives two and a lone \n gives one, so
  // "first\r\nsecond\nthird" turns into "first  second third".
  EXPECT_NE(text.find("\r\nParameterValue=first  second third\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nCreatedBy=Created  By=someone\r\n"), std::string::npos);
  EXPECT_EQ(text.find("\r\n[Injected]"), std::string::npos);
  EXPECT_EQ(text.find("Can't be read"), std::string::npos);
  CDcfParameterFile reread;
  ASSERT_TRUE(LoadBytes(reread, text));
  CObjectDictionary back;
  ASSERT_TRUE(reread.ReadObjectDictionary(nullptr, &back, nullptr));
  CStdStr<WCHAR> value;
  ASSERT_TRUE(back.FindEntry(0x2000, 0)->GetValueText(value));
  // The replacement is one way. Reading back gives the blanks, not the original breaks, so such a
  // text does not survive a round trip unchanged.
  EXPECT_EQ(Narrow(value), "first  second third");
}

TEST(DcfFile, AnUpdateInPlaceChangesOnlyTheKeysItNames) {
  const std::string original = ReadFile(DataFile("lirak_like.dcf"));
  CDcfParameterFile file;
  ASSERT_TRUE(LoadBytes(file, original));
  CObjectDictionary dictionary;
  ASSERT_TRUE(ReadAllObjects(file, dictionary));
  ASSERT_TRUE(dictionary.FindEntry(0x6040, 0)->SetValueFromText(u"15"));
  // This entry comes from a compact object and has no section of its own in the loaded file.
  // Giving it a value is why the object needs sub-object sections to hold it.
  ASSERT_TRUE(dictionary.FindEntry(0x1600, 1)->SetValueFromText(u"0x60410010"));
  ASSERT_TRUE(dictionary.FindEntry(0x2100, 3)->SetValueFromText(u"1300"));
  Records r;
  // These two records are read first, so that the fields not changed below go back with the values
  // of the file. The tool and commissioning records are not read and go out as Records sets them,
  // apart from the field set here.
  ASSERT_TRUE(file.ReadFileInfo(nullptr, &r.fileInfo, nullptr));
  ASSERT_TRUE(file.ReadDeviceInfo(nullptr, &r.deviceInfo, nullptr));
  r.fileInfo.ModifiedBy = u"Updater";
  r.deviceInfo.NrOfRXPDO = 8;
  r.toolInfos.ToolVersion = u"Exchange 2";
  r.commissioning.NodeID = 9;
  ASSERT_TRUE(file.WriteFileInfo(nullptr, &r.fileInfo, nullptr));
  ASSERT_TRUE(file.WriteDeviceInfo(nullptr, &r.deviceInfo, nullptr));
  ASSERT_TRUE(file.WriteToolInfos(nullptr, &r.toolInfos, nullptr));
  ASSERT_TRUE(file.WriteDeviceCommissioning(nullptr, &r.commissioning, nullptr));
  // The writes change the loaded file in memory, one after the other; the stored bytes below show
  // their combined result.
  ASSERT_TRUE(file.WriteObjectDictionary(nullptr, &dictionary, nullptr));
  const std::string updated = StoreBytes(file);

  // Apart from the keys the update names, the blank line it adds to the tool information and the sections
  // of the compact objects it wrote out, every line (comments, unknown sections and keys included) stands
  // as it stood.
  const std::set<std::string> named = {
      "FileName",       "FileVersion",        "FileRevision",      "EDSVersion",       "Description",
      "CreationTime",   "CreationDate",       "CreatedBy",         "ModificationTime", "ModificationDate",
      "ModifiedBy",     "ToolVersion",        "ParameterValue",    "NodeID",           "NodeName",
      "Baudrate",       "NetNumber",          "NetworkName",       "CANopenManager",   "LSS_SerialNumber",
      "VendorName",     "VendorNumber",       "ProductName",       "ProductNumber",    "RevisionNumber",
      "OrderCode",      "SimpleBootUpMaster", "SimpleBootUpSlave", "Granularity",      "DynamicChannelsSupported",
      "GroupMessaging", "NrOfRXPDO",          "NrOfTXPDO",         "LSS_Supported"};
  // Reduces a text to the lines the update must leave alone. `compact` and `tool` tell which
  // section the current line is in and change at a header, so they hold until the next one.
  const auto untouched = [&](const std::string& text) {
    std::vector<std::string> kept;
    bool compact = false;
    bool tool = false;
    for (const std::string& line : SplitLines(text)) {
      if (line.rfind("[", 0) == 0) {
        // The open bracket text matches by prefix, so [1600] and its [1600sub0], [1600sub1] and
        // [1600sub2] are skipped alike, in the old form as in the new.
        compact = line.rfind("[1600", 0) == 0 || line.rfind("[1A00", 0) == 0;
        tool = line == "[ToolInfos]";
      }
      if (compact || (tool && line.empty())) continue;
      const std::string key = line.substr(0, line.find('='));
      // A line without "=" has its whole text as `key`, so the first test is needed to keep
      // comments, headers and blank lines. A commented-out key stays too, because its text starts
      // with the comment sign and matches no name.
      if (line.find('=') != std::string::npos && (named.count(key) != 0 || key.rfind("BaudRate_", 0) == 0)) continue;
      kept.push_back(line);
    }
    return kept;
  };
  // The order counts as well, so a line that was lost, added, moved or changed outside the
  // exceptions makes this fail.
  EXPECT_EQ(untouched(updated), untouched(original));
  // The named keys took their values in place, a missing one behind the section's last key line.
  ExpectHolds(
      updated,
      {"[6040]\r\nParameterName=Controlword\r\n", "Denotation=a key the reader does not know\r\nParameterValue=15\r\n",
       "[2100sub3]\r\nParameterName=Continuous Current\r\nObjectType=0x7\r\nDataType=0x0006\r\n"
       "AccessType=rw\r\nDefaultValue=1000\r\nParameterValue=1300\r\n",
       "ModifiedBy=Updater\r\nRevision=internal key", "[ToolInfos]\r\nToolVersion=Exchange 2\r\n\r\n\r\n[Comments]",
       "NodeID=9\r\n", "NrOfRXPDO=8\r\n"});
  // The compact objects are written out where they stood, with their values.
  EXPECT_NE(updated.find("[1001]"), std::string::npos);
  // SubNumber takes the place of the compact count, and sub-index 0 has default 2 for the two
  // mappings behind it. Only sub1 gets a ParameterValue, since it is the one that was given a
  // value; sub2 keeps just the default.
  EXPECT_NE(updated.find("[1600]\r\nSubNumber=3\r\nParameterName=Receive PDO Mapping\r\nObjectType=9\r\n\r\n"
                         "[1600sub0]\r\nParameterName=Internal Object Number of Entries\r\nObjectType=7\r\n"
                         "DataType=0x0005\r\nAccessType=ro\r\nDefaultValue=2\r\nPDOMapping=0\r\n\r\n"
                         "[1600sub1]\r\nParameterName=Receive PDO Mapping 1\r\nObjectType=7\r\nDataType=0x0007\r\n"
                         "AccessType=rw\r\nDefaultValue=0x60400010\r\nPDOMapping=0\r\nParameterValue=0x60410010\r\n\r\n"
                         "[1600sub2]\r\nParameterName=Receive PDO Mapping 2\r\nObjectType=7\r\nDataType=0x0007\r\n"
                         "AccessType=rw\r\nDefaultValue=0x60400010\r\nPDOMapping=0\r\n\r\n[1A00]\r\nSubNumber=0\r\n"),
            std::string::npos);
  // The expected text runs on to the [6040] header, so it fixes the place of the written sections
  // as well as their content.
  EXPECT_NE(updated.find("[1A00sub0]\r\nParameterName=Internal Object Number of Entries\r\nObjectType=7\r\n"
                         "DataType=0x0005\r\nAccessType=ro\r\nDefaultValue=255\r\nPDOMapping=0\r\n\r\n[6040]"),
            std::string::npos);
  // A second update of the same file adds a second blank line to the tool information only.
  ASSERT_TRUE(file.WriteToolInfos(nullptr, &r.toolInfos, nullptr));
  // Writing the tool information again is not without effect: two blank lines stood before
  // [Comments] after the first call and three after the second. Calling it once per update keeps
  // the file from growing.
  EXPECT_NE(StoreBytes(file).find("ToolVersion=Exchange 2\r\n\r\n\r\n\r\n[Comments]"), std::string::npos);
}

TEST(DcfFile, ACompactObjectReadIsWrittenOutByTheUpdateReadable) {
  // A compact object the reader takes: with an access type outside the six (read as "ro") and without an
  // object type (read as 7). The update in place writes its sub-objects out; the file then reads the same.
  const std::string list = "SupportedObjects=1\r\n1=0x6000\r\n";
  const std::string cases[] = {
      "[6000]\r\nParameterName=Gains\r\nObjectType=0x8\r\nDataType=0x0006\r\nAccessType=rwx\r\n"
      "DefaultValue=5\r\nCompactSubObj=3\r\n",
      "[6000]\r\nParameterName=Gains\r\nDataType=0x0006\r\nAccessType=rw\r\nCompactSubObj=3\r\n",
  };
  for (const std::string& object : cases) {
    SCOPED_TRACE(object);
    CDcfParameterFile file;
    ASSERT_TRUE(LoadBytes(file, Dcf(list, object)));
    CObjectDictionary dictionary;
    ASSERT_TRUE(ReadAllObjects(file, dictionary));
    // No entry was changed, yet the compact object is still written out, so an update without new
    // values also changes the text of the file.
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, &dictionary, nullptr));
    const std::string updated = StoreBytes(file);
    const ReadResult reread = ReadDictionary(updated);
    // The stored text is printed on failure, because without it the cause of a refused read could
    // not be seen.
    ASSERT_EQ(reread.result, 1) << updated;
    EXPECT_TRUE(reread.errors.empty());
    // The sub-objects as the compact object gave them (names, types, access, defaults), the number of
    // entries apart (named as the written out form names it); flags and number forms are the readers' own.
    const auto subs = [](const std::string& entries) {
      std::vector<std::string> lines = SplitLines(entries);
      // Drops the line of the object itself and that of sub-index 0. The minimum keeps the end of
      // the range inside the list when fewer than two lines were printed.
      lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(2, lines.size()));
      for (std::string& line : lines) {
        const std::size_t flags = line.find(" flags=");
        const std::size_t low = line.find(" low=");
        // Cuts from " flags=" up to " low=", so " pdo=0 flags= low=" and " pdo=0 flags=0 low="
        // both become " pdo=0 low=". The order check prevents a length that wraps around.
        if (flags != std::string::npos && low > flags) line.erase(flags, low - flags);
        // Removes the last word, the number format. If a line has no blank, rfind gives npos and
        // the minimum turns that into the line's size, where erase does nothing; erase with npos
        // itself would throw.
        line.erase(std::min(line.size(), line.rfind(' ')));
      }
      return lines;
    };
    EXPECT_EQ(subs(reread.entries), subs(PrintAllEntries(dictionary)));
  }
}

TEST(DcfFile, AnUpdateOfSectionsTheFileLacksPutsThemInTheirPlace) {
  CDcfParameterFile file;
  ASSERT_TRUE(LoadBytes(file, "[FileInfo]\r\nFileName=a\r\n[DeviceInfo]\r\n[Other]\r\n"));
  Records r;
  ASSERT_TRUE(file.WriteToolInfos(nullptr, &r.toolInfos, nullptr));
  ASSERT_TRUE(file.WriteDeviceCommissioning(nullptr, &r.commissioning, nullptr));
  std::vector<CStdStr<WCHAR>> names;
  file.GetParser()->GetSectionNames(&names, CStdStr<WCHAR>());
  // The names come in file order. The tool information goes behind [FileInfo] and the
  // commissioning behind [DeviceInfo], ahead of the unknown [Other], so new sections are not
  // simply added at the end.
  EXPECT_EQ(names,
            (std::vector<CStdStr<WCHAR>>{u"FileInfo", u"ToolInfos", u"DeviceInfo", u"DeviceComissioning", u"Other"}));
  // An entry whose object has no section fails with "Internal Error" and nothing is written after it.
  CParameterExportImportReportHandling report;
  file.SetReportHandling(&report);
  CObjectDictionary dictionary;
  AddPlainEntries(dictionary, {0x2000, 0x2001}, u"Missing", korvel::exchange::kTypeUInt8, u"1");
  // Two entries lack their section, but the writing stops at the first, so the report holds one
  // error, for 0x2000, and none for 0x2001.
  EXPECT_FALSE(file.WriteObjectDictionary(nullptr, &dictionary, nullptr));
  // The sizes are asserted before the elements are used, since an index into an empty list would
  // end the whole test program.
  ASSERT_EQ(report.GetNetworks().size(), 1u);
  ASSERT_EQ(report.GetNetworks()[0]->objectErrors.size(), 1u);
  EXPECT_EQ(report.GetNetworks()[0]->objectErrors[0]->kind, 3);
  EXPECT_EQ(report.GetNetworks()[0]->objectErrors[0]->index, 0x2000);
  // The value was given as 1 and is reported as 0x01: the report takes the formatted text of the
  // entry, here two hex digits for an 8-bit type.
  EXPECT_EQ(Narrow(report.GetNetworks()[0]->objectErrors[0]->value), "0x01");
}

TEST(DcfFile, EveryInitialisationFileReachesAFixedPointWithItsBytesAndLineEnds) {
  std::vector<std::string> paths = {DataFile("lirak_like.dcf"), DataFile("tovix_like.dcf"),
                                    std::string(VANTRA_DATA) + "/Vantra.dcf"};
  for (const char* name :
       {"pycanopen_sample.eds", "pycanopen_datatypes.eds", "pycanopen_e35.eds", "canopennode_DS301_profile.eds",
        "canopendemo_demoDevice.eds", "lely_co-sdev.dcf", "lely_coapp-fiber-master.dcf"}) {
    if (!ExternalFile(name).empty()) paths.push_back(ExternalFile("canopen/" + std::string(name)));
  }
  // The line ends of a text and its bytes above 0x7F, in order.
  const auto ends = [](const std::string& text) {
    // Writes C for a line feed behind a carriage return and L for a lone one, so "a\r\nb\n" gives
    // "CL". Comparing these strings finds a file whose mixed line ends were made uniform, even if
    // each line still reads the same.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // The test for i > 0 comes first because a text may start with a line feed, and there is no
      // character before it to look at.
      if (text[i] == '\n') out += i > 0 && text[i - 1] == '\r' ? 'C' : 'L';
    }
    return out;
  };
  const auto high = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      // Where char is signed, bytes from 0x80 up are negative and a plain comparison with 0x80
      // would never be true.
      if (static_cast<unsigned char>(c) >= 0x80) out += c;
    }
    return out;
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string original = ReadFile(path);
    ASSERT_FALSE(original.empty());
    CDcfParameterFile file;
    ASSERT_TRUE(LoadBytes(file, original));
    const std::string once = StoreBytes(file);
    // The first store may still change other details of a file, so it is compared with the
    // original only in its line ends and high bytes; a wrong code page would show in the latter.
    EXPECT_EQ(ends(once), ends(original));
    EXPECT_EQ(high(once), high(original));
    CDcfParameterFile again;
    ASSERT_TRUE(LoadBytes(again, once));
    // The fixed point: loading what was stored and storing it again must change nothing more,
    // otherwise a file would drift with each save.
    EXPECT_EQ(StoreBytes(again), once);
    // Our own files are written back byte for byte.
    if (path.find(EXCHANGE_DATA) == 0 || path.find(VANTRA_DATA) == 0) {
      EXPECT_EQ(once, original);
    }
  }
}

TEST(DcfFile, SectionsGivenTwiceReadTheSameWhateverWasReadBefore) {
  // The first of two sections of one name counts, for the lists as for the objects, also after other
  // sections were looked up (found by the fuzzer: the update of such a file did not read back).
  const std::string bytes =
      "[MandatoryObjects]\n[Comments]\n[MandatoryObjects]\nSupportedObjects=\n[OptionalObjects]\n"
      "SupportedObjects=1\n1=0x6000\n[ManufacturerObjects]\nSupportedObjects=0\n"
      "[6000]\nParameterName=First\nDataType=0x0007\n[6000]\nParameterName=Second\nDataType=0x0007\n";
  for (const bool recordsFirst : {false, true}) {
    SCOPED_TRACE(recordsFirst);
    Reporting<CDcfParameterFile> file;
    ASSERT_TRUE(LoadBytes(file, bytes));
    if (recordsFirst) {
      CComments comments;
      // The answer is not checked; the call is made for its lookup. [Comments] lies between the
      // two lists of the same name, so a search that went on from there would find the second one
      // first.
      file.ReadComments(nullptr, &comments, nullptr);
    }
    CObjectDictionary dictionary;
    EXPECT_FALSE(file.ReadObjectDictionary(nullptr, &dictionary, nullptr));
    // This message shows which section was used: the first [MandatoryObjects] has no
    // SupportedObjects key at all, while the second has one with an empty value.
    EXPECT_EQ(FileMessages(file.report).back(), "1 [MandatoryObjects] the key SupportedObjects is missing");
  }
  // With the first list complete, the first object section is read, and an update writes into it.
  std::string good = bytes;
  // Replacing 0 characters inserts the line before [Comments], which is the end of the first list
  // section; the second stays as it was.
  good.replace(good.find("[Comments]"), 0, "SupportedObjects=0\n");
  CDcfParameterFile file;
  ASSERT_TRUE(LoadBytes(file, good));
  CObjectDictionary dictionary;
  ASSERT_TRUE(ReadAllObjects(file, dictionary));
  ASSERT_EQ(dictionary.GetCount(), 1u);
  // The list holds entries of more than one class, so the class is checked before the cast.
  // front() may be used because the count was asserted to be 1.
  CObjectEntry* entry = dictionary.GetEntries().front()->IsClass(u"CObjectEntry")
                            ? static_cast<CObjectEntry*>(dictionary.GetEntries().front().get())
                            : nullptr;
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(Narrow(entry->GetName()), "First");
  ASSERT_TRUE(entry->SetValueFromText(u"0x12345678"));
  ASSERT_TRUE(file.WriteObjectDictionary(nullptr, &dictionary, nullptr));
  const std::string stored = StoreBytes(file);
  // The value stands behind the last key of the section named First, and the expected text has a
  // plain \n before it: the new line takes the line ends of this file and not \r\n.
  EXPECT_NE(stored.find("ParameterName=First\nDataType=0x0007\nParameterValue=0x12345678"), std::string::npos)
      << stored;
}

TEST(DcfFile, ANewFileHasOneSectionPerObjectWhenTheDictionaryHoldsAnIndexTwice) {
  // A strict reader refuses a file with two sections of one name: of entries that share an index, the
  // first is written.
  CObjectDictionary dictionary;
  // The repeated index comes both directly behind the first and after another object, so comparing
  // an entry with the one before it would not be enough to find the duplicates.
  AddPlainEntries(dictionary, {0x1019, 0x1019, 0x2000, 0x1019}, u"Counter", 0x0005, u"3");
  Records r;
  CDcfParameterFile built;
  ASSERT_TRUE(built.BuildNewFile(&r.fileInfo, &r.toolInfos, &r.commissioning, &r.comments, &r.deviceInfo, &r.dummy,
                                 &dictionary, nullptr));
  const std::string text = StoreBytes(built);
  std::size_t sections = 0;
  for (auto at = text.find("\n[1019]"); at != std::string::npos; at = text.find("\n[1019]", at + 1)) ++sections;
  EXPECT_EQ(sections, 1u);
  // The list has to agree with the sections: the index is listed once and SupportedObjects is 1,
  // not 3.
  EXPECT_NE(text.find("[OptionalObjects]\r\nSupportedObjects=1\r\n1=0x1019\r\n"), std::string::npos) << text;
  CDcfParameterFile reread;
  ASSERT_TRUE(LoadBytes(reread, text));
  CObjectDictionary back;
  ASSERT_TRUE(ReadAllObjects(reread, back));
  // Two objects are left of the four entries added, 0x1019 and 0x2000.
  EXPECT_EQ(back.GetCount(), 2u);
}

TEST(DcfFile, AnObjectWithoutAnyOfTheSubObjectsItCountsReadsAsItIsWrittenAgain) {
  // SubNumber 2 and no sub-object section: read from its own section, with the remark, so that a file
  // written from the dictionary reads back to the same object.
  const ReadResult read =
      ReadDictionary(Dcf("SupportedObjects=1\r\n1=0x1014\r\n", "[1014]\r\nParameterName=Emergency\r\nSubNumber=2\r\n"));
  ASSERT_EQ(read.result, 1);
  // The object comes back as a plain entry at sub-index 0x00 and not as a struct, although
  // SubNumber says 2.
  EXPECT_NE(read.entries.find("0x1014/0x00 plain 'Emergency'"), std::string::npos) << read.entries;
  CDcfParameterFile file;
  ASSERT_TRUE(LoadBytes(
      file, Dcf("SupportedObjects=1\r\n1=0x1014\r\n", "[1014]\r\nParameterName=Emergency\r\nSubNumber=2\r\n")));
  CObjectDictionary dictionary;
  ASSERT_TRUE(ReadAllObjects(file, dictionary));
  Records r;
  CDcfParameterFile built;
  ASSERT_TRUE(built.BuildNewFile(&r.fileInfo, &r.toolInfos, &r.commissioning, &r.comments, &r.deviceInfo, &r.dummy,
                                 &dictionary, nullptr));
  // Comparing the printed dictionaries, not the file texts, leaves the new file free to use its
  // own layout as long as it reads as the same object.
  EXPECT_EQ(ReadDictionary(StoreBytes(built)).entries, read.entries);
}
