// DCF and EDS files as other tools write them, read as an import reads them: each file compared object by
// object with what it holds and with what the report says of it, then written anew and updated in place,
// and read back to the same dictionary.
#include <gtest/gtest.h>

#include <functional>

#include "ExchangeFileTestSupport.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "testing/exchange/DictionaryPrinter.h"

using namespace korvel::testing;

namespace {

// What one read leaves behind, copied into plain strings and an int so that it outlives the file
// object and the local dictionary of ReadOutside. The tests compare these fields rather than the
// parser's own objects.
struct Import {
  int result = 0;
  std::string entries;
  std::vector<std::string> messages;
  std::vector<std::string> errors;
};

// The dictionary of `bytes` as an import reads it (a file of another tool, for a device of `nodeId`).
Import ReadOutside(const std::string& bytes, std::uint8_t nodeId = 0, CObjectDictionary* into = nullptr) {
  Reporting<CDcfParameterFile> file;
  file.SetOutsideFile(true);
  // 0 stands for no device: a node-id-relative value can then be resolved only with the node id
  // the file itself gives. Both settings are made before the bytes are loaded and read.
  file.SetTargetNodeId(nodeId);
  // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
  // that returns an Import. After a failed load the read still runs, and the test is already
  // marked as failed.
  EXPECT_TRUE(LoadBytes(file, bytes));
  CObjectDictionary own;
  // With `into` the caller keeps the filled dictionary for lookups or for writing it out again;
  // without it the local one ends with this call, so its entries are printed before the return.
  CObjectDictionary& dictionary = into != nullptr ? *into : own;
  // Set before the read and before the printing, since both work on this dictionary. In a caller's
  // dictionary the filter stays set, so what the caller does with it afterwards runs under the
  // same setting.
  dictionary.filter.allowInternal = 1;
  Import read;
  read.result = file.ReadObjectDictionary(nullptr, &dictionary, nullptr);
  read.entries = PrintAllEntries(dictionary);
  read.messages = FileMessages(file.report);
  read.errors = ObjectErrors(file.report);
  return read;
}

// Replaces the first occurrence of `from`. A `from` that is not there fails the test and returns
// the text unchanged; without that check a case could run on the unaltered file and seem to have
// tested its variant.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The entries of a compact object carry no object flags and sub-index 0 the hexadecimal number format as
// read; written out, they read back with flags 0 and the number format of their default.
std::string AsWrittenOut(const std::string& entries) {
  // Works on the printed lines, so it depends on the printer's layout. The blank after "flags=" in
  // the search makes it match empty flags alone: "flags=0" and the struct lines, which show no
  // flags, pass through unchanged.
  std::string out;
  for (std::string line : SplitLines(entries)) {
    if (const auto flags = line.find(" flags= "); flags != std::string::npos) {
      line.replace(flags, 8, " flags=0 ");
      // The last three characters are the number format. A default that is hexadecimal or empty
      // keeps "hex"; a decimal one turns it into "dec". So 0x1003/0x00 with default=3 ends in
      // "dec", while 0x1003/0x01 with its empty default still ends in "hex".
      if (line.find(" default=0x") == std::string::npos && line.find(" default= ") == std::string::npos) {
        line.replace(line.size() - 3, 3, "dec");
      }
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace

// Each file goes two ways from one read: into a new file by BuildNewFile, and back into its own
// bytes by WriteObjectDictionary. Both results are read by ReadOutside again, so a difference can
// come from the writing or from reading what was written.
TEST(DcfOutsideFiles, ADictionaryReadIsWrittenAnewAndUpdatedInPlaceAndReadsBackEqual) {
  for (const char* name :
       {"outside_node_id.dcf", "outside_shapes.eds", "outside_types.dcf", "outside_compact_formats.eds"}) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadFile(DataFile(name));
    CObjectDictionary dictionary;
    const Import read = ReadOutside(bytes, 0, &dictionary);
    ASSERT_TRUE(read.result);
    // A new file holds every value, write-only entries' included.
    Records r;
    CDcfParameterFile built;
    ASSERT_TRUE(built.BuildNewFile(&r.fileInfo, &r.toolInfos, &r.commissioning, &r.comments, &r.deviceInfo, &r.dummy,
                                   &dictionary, nullptr));
    CObjectDictionary back;
    // `back` is kept because the printed entries do not suffice for the comparison below; the
    // bytes go through StoreBytes and a fresh file object, so nothing held in `built` can stand in
    // for what was written.
    const Import anew = ReadOutside(StoreBytes(built), 0, &back);
    EXPECT_EQ(anew.entries, AsWrittenOut(read.entries));
    EXPECT_EQ(anew.errors, std::vector<std::string>{});
    // The printed dictionary shows no value of a write-only entry: the values held are compared.
    std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
    // First gives false for an empty dictionary, and the loop then compares nothing. The walk
    // covers the entries of the dictionary first read; an additional entry in `back` would show in
    // the printed comparison above.
    for (bool more = walker->First(); more; more = walker->Next()) {
      const CObjectEntry& entry = *walker->Current();
      CStdStr<WCHAR> held;
      CStdStr<WCHAR> backHeld;
      // Looked up by index and sub-index, so the order of entries in the new file does not matter.
      // A missing entry ends the whole test here, with the remaining files not run, because the
      // next lines dereference it.
      const CObjectEntry* found = back.FindEntry(entry.GetIndex(), entry.GetSubIndex());
      ASSERT_NE(found, nullptr);
      // The results are compared as well as the texts: an entry that holds no value must hold none
      // after reading back either. This matters for entries like 0x200B/0x00, which prints "Can't
      // be read!" whatever it holds.
      EXPECT_EQ(entry.GetStoredValueText(held), found->GetStoredValueText(backHeld));
      EXPECT_EQ(Narrow(held), Narrow(backHeld)) << Narrow(entry.GetName());
    }
    // The file's own sections take the values, and read back as they were.
    CDcfParameterFile update;
    update.SetOutsideFile(true);
    // The original bytes are loaded once more, so the values are written into the sections as the
    // other tool laid them out, unlike the new file above.
    ASSERT_TRUE(LoadBytes(update, bytes));
    ASSERT_TRUE(update.WriteObjectDictionary(nullptr, &dictionary, nullptr));
    const Import updated = ReadOutside(StoreBytes(update));
    // The update names sub-index 0 of a compact object as the controllers' descriptions do.
    std::string expected = AsWrittenOut(read.entries);
    for (auto at = expected.find("'Internal Number"); at != std::string::npos;
         at = expected.find("'Internal Number", at)) {
      // 16 is the length of "'Internal Number" with its opening quote. The new text does not
      // contain the old one, so the search can resume at the same position without finding its own
      // replacement and looping forever.
      expected.replace(at, 16, "'Internal Object Number");
    }
    EXPECT_EQ(updated.entries, expected);
  }
}

TEST(DcfOutsideFiles, EachFileReadsWhatItHoldsAndTheReportSaysWhatWasNotTakenAsItIs) {
  struct Case {
    const char* file;
    std::string entries;
    // Compared element by element, so the order of the messages counts too, and an empty list
    // requires the report to stay silent.
    std::vector<std::string> messages;
  };
  // Worked values: with node id 0x0A, $NODEID + 0x80 becomes 0x8A for 0x1014 and $nodeid+512
  // becomes 0x20A for 0x1400/0x01. 0x1018 shows subs=4 for the sub-indexes 0, 1, 3 and 4. Signed
  // values print as bits in the width of their type: 0x81 of an Int8 is -127, and 0x800000 is the
  // smallest Int24.
  const Case cases[] = {
      // $NODEID before and after the number, blanks around "+", in decimal and hexadecimal, in the value, the
      // default and the limits; the node id of [DeviceCommissioning] "NodeId" (0x0A).
      {"outside_node_id.dcf",
       "0x1000/0x00 plain 'Device type' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x00020192 "
       "value=<none> dcf=ro hex\n"
       "0x1014/0x00 plain 'COB-ID EMCY' obj=7 type=UInt32 access=RW pdo=0 flags=0 low= high= default=0x8A "
       "value=0x0000008A dcf=rw hex\n"
       "0x1400 struct 'RPDO1 communication' obj=9 subs=2\n"
       "  0x1400/0x00 plain 'Highest sub-index' obj=7 type=UInt8 access=RO pdo=0 flags=0 low= high= default=1 "
       "value=<none> dcf=ro dec\n"
       "  0x1400/0x01 plain 'COB-ID' obj=7 type=UInt32 access=RW pdo=0 flags=0 low=0xB high=0x809 default=0x20A "
       "value=0x0000020A dcf=rw hex\n",
       {}},
      // CompactSubObj 3: sub-index 0 holds 3, the entries 1 to 3 take their values and names from the Value
      // and Name sections; 0x1000 listed twice and beyond SupportedObjects; 0x1018 without sub-index 2 and
      // with one beyond SubNumber; a domain's DownloadFile; a profile number as EDSVersion; UTF-8 text.
      {"outside_shapes.eds",
       "0x1000/0x00 plain 'Device type' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x00000192 "
       "value=<none> dcf=ro hex\n"
       "0x1018 struct 'Identity' obj=9 subs=4\n"
       "  0x1018/0x00 plain 'Highest sub-index' obj=7 type=UInt8 access=RO pdo=0 flags=0 low= high= default=4 "
       "value=<none> dcf=ro dec\n"
       "  0x1018/0x01 plain 'Vendor-ID' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x0000019C "
       "value=<none> dcf=ro hex\n"
       "  0x1018/0x03 plain 'Revision number' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= "
       "default=0x00010002 value=<none> dcf=ro hex\n"
       "  0x1018/0x04 plain 'Serial number' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0 "
       "value=<none> dcf=ro dec\n"
       "0x1003 struct 'Error history' obj=8 subs=4\n"
       "  0x1003/0x00 plain 'Internal Number of Entries' obj=7 type=UInt8 access=RO pdo=0 flags= low= high= "
       "default=3 value=<none> dcf=ro hex\n"
       "  0x1003/0x01 plain 'Error history 1' obj=7 type=UInt32 access=RO pdo=0 flags= low= high= default= "
       "value=0x00001234 dcf=ro hex\n"
       "  0x1003/0x02 plain 'Second error' obj=7 type=UInt32 access=RO pdo=0 flags= low= high= default= "
       "value=<none> dcf=ro hex\n"
       "  0x1003/0x03 plain 'Error history 3' obj=7 type=UInt32 access=RO pdo=0 flags= low= high= default= "
       "value=0x00005678 dcf=ro hex\n"
       "0x1F50/0x00 plain 'Program data' obj=7 type=Domain access=WO pdo=0 flags=0 low= high= default= "
       "value=<none> dcf=wo hex\n"
       "0x2000/0x00 plain 'Scale \u20ac factor' obj=7 type=Float access=RW pdo=0 flags=0 low= high= "
       "default=0x3F800000 value=-1.500 dcf=rw hex\n",
       {"2 [FileInfo] EDSVersion \"402\" is no version of the format (such as 4.0): the file is read as it is",
        "2 [1018] 0x1018 SubNumber is 3, but the file has 4 sub-objects of the object: every one is read",
        "2 [OptionalObjects] SupportedObjects is 2, but the list has objects up to the key 3: every listed object "
        "is read",
        "1 [1F50] 0x1F50/0x00 DownloadFile names \"../firmware/app.bin\": its content is not imported (the file is "
        "not opened)",
        "2 [OptionalObjects] 0x1000 0x1000 is listed again: the object is read once"}},
      // Every basic type, values as other tools write them: negative hexadecimal, quoted text, octets in
      // hexadecimal, "days milliseconds", REAL32/REAL64 as their bits.
      {"outside_types.dcf",
       "0x2001/0x00 plain 'Boolean' obj=7 type=Boolean access=RW pdo=0 flags=0 low= high= default= value=TRUE "
       "dcf=rw hex\n"
       "0x2002/0x00 plain 'Integer8' obj=7 type=Int8 access=RW pdo=0 flags=0 low= high= default= value=0x81 dcf=rw "
       "hex\n"
       "0x2003/0x00 plain 'Text' obj=7 type=String access=RW pdo=0 flags=0 low= high= default= value=a text dcf=rw "
       "hex\n"
       "0x2004/0x00 plain 'Octets' obj=7 type=OctetString access=RW pdo=0 flags=0 low= high= default= "
       "value=0102A0FF dcf=rw hex\n"
       "0x2005/0x00 plain 'Time of day' obj=7 type=TimeOfDay access=RW pdo=0 flags=0 low= high= default= "
       "value=15000 3600000 dcf=rw hex\n"
       "0x2006/0x00 plain 'Time difference' obj=7 type=TimeDifference access=RW pdo=0 flags=0 low= high= default= "
       "value=2 500 dcf=rw hex\n"
       "0x2007/0x00 plain 'Integer24' obj=7 type=Int24 access=RW pdo=0 flags=0 low= high= default= value=0x800000 "
       "dcf=rw hex\n"
       "0x2008/0x00 plain 'Real64' obj=7 type=Double access=RW pdo=0 flags=0 low= high= default= value=1.5 dcf=rw "
       "hex\n"
       "0x2009/0x00 plain 'Integer40' obj=7 type=Int40 access=RW pdo=0 flags=0 low= high= default= "
       "value=0x8000000000 dcf=rw hex\n"
       "0x200A/0x00 plain 'Integer64' obj=7 type=Int64 access=RW pdo=0 flags=0 low= high= default= "
       "value=0x8000000000000000 dcf=rw hex\n"
       "0x200B/0x00 plain 'Unsigned24' obj=7 type=UInt24 access=WO pdo=0 flags=0 low= high= default= value=Can't "
       "be read! dcf=wo hex\n"
       "0x200C/0x00 plain 'Unsigned64' obj=7 type=UInt64 access=RW pdo=0 flags=0 low= high= default= "
       "value=0xFFFFFFFFFFFFFFFF dcf=rw hex\n"
       "0x200D/0x00 plain 'Real32' obj=7 type=Float access=RW pdo=0 flags=0 low= high= default= value=-3.1415927 "
       "dcf=rw hex\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Import read = ReadOutside(ReadFile(DataFile(c.file)));
    // The read succeeds even for outside_shapes.eds with its five messages: content that is not
    // imported or a wrong count is reported, but does not fail the file, nor does it leave an
    // object error.
    EXPECT_TRUE(read.result);
    EXPECT_EQ(read.entries, c.entries);
    EXPECT_EQ(read.messages, c.messages);
    EXPECT_EQ(read.errors, std::vector<std::string>{});
  }
}

// The order of choice is the file's node id if it is from 1 to 127, then the device's under the
// same limit. With neither, each node-id-relative object is left out with a message and the read
// returns 0.
TEST(DcfOutsideFiles, NodeIdRelativeValuesTakeTheFilesNodeIdElseTheDevicesAndNeverOneOutside1To127) {
  const std::string file = ReadFile(DataFile("outside_node_id.dcf"));
  // Must match the file's text exactly, line end included, or Replaced fails the case. It covers
  // the section header and its first key, so the rest of the section falls under whatever header a
  // case puts there.
  const std::string commissioning = "[DeviceCommissioning]\r\nNodeId=0x0A";
  struct Case {
    const char* name;
    std::string commissioning;
    std::uint8_t device;
    int result;
    // Null where the read is expected to fail; the lookup of the entry is then skipped.
    const char* value;  // 0x1014's value
    std::vector<std::string> messages;
  };
  // 0x1014 is the node id plus 0x80: the file's 10 gives 0x8A although the device has 7, and the
  // device's 7 gives 0x87. 0 and 128 are the nearest numbers outside the range. A device id of 200
  // counts as none, without a message of its own.
  const Case cases[] = {
      {"the other spelling, decimal", "[DeviceComissioning]\r\nNodeID=10", 7, 1, "0x0000008A", {}},
      {"no commissioning: the device's",
       "[Other]\r\nNodeId=10",
       7,
       1,
       "0x00000087",
       {"2 [DeviceComissioning] node-id-relative values are taken with the node id 7 of the device"}},
      {"node id 0: the device's",
       "[DeviceCommissioning]\r\nNodeId=0",
       7,
       1,
       "0x00000087",
       {"2 [DeviceCommissioning] NodeID \"0\" is no node id from 1 to 127: it is not used for node-id-relative values",
        "2 [DeviceCommissioning] node-id-relative values are taken with the node id 7 of the device"}},
      {"node id 0 and no device",
       "[DeviceCommissioning]\r\nNodeId=0",
       0,
       0,
       nullptr,
       {"2 [DeviceCommissioning] NodeID \"0\" is no node id from 1 to 127: it is not used for node-id-relative values",
        "1 [1014] 0x1014/0x00 node-id-relative value \"$NODEID + 0x80\" and no node id to resolve it: the object is "
        "not read",
        "1 [1400sub1] 0x1400/0x01 node-id-relative value \"$nodeid+512\" and no node id to resolve it: the object "
        "is not read"}},
      {"node id 128 and a device beyond 127",
       "[DeviceCommissioning]\r\nNodeId=128",
       200,
       0,
       nullptr,
       {"2 [DeviceCommissioning] NodeID \"128\" is no node id from 1 to 127: it is not used for node-id-relative "
        "values",
        "1 [1014] 0x1014/0x00 node-id-relative value \"$NODEID + 0x80\" and no node id to resolve it: the object is "
        "not read",
        "1 [1400sub1] 0x1400/0x01 node-id-relative value \"$nodeid+512\" and no node id to resolve it: the object "
        "is not read"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CObjectDictionary dictionary;
    const Import read = ReadOutside(Replaced(file, commissioning, c.commissioning), c.device, &dictionary);
    EXPECT_EQ(read.result, c.result);
    EXPECT_EQ(read.messages, c.messages);
    if (c.value == nullptr) continue;
    const CObjectEntry* entry = dictionary.FindEntry(0x1014, 0);
    ASSERT_NE(entry, nullptr);
    CStdStr<WCHAR> value;
    ASSERT_TRUE(entry->GetValueText(value));
    EXPECT_EQ(Narrow(value), c.value);
  }
  // A form the reader does not know is refused with the forms it knows.
  const Import odd = ReadOutside(Replaced(file, "ParameterValue=$NODEID + 0x80", "ParameterValue=0x80-$NODEID"));
  // The file's node id is valid here, so the form alone is at fault: 0x1400/0x01 still resolves,
  // and the single message is about 0x1014.
  EXPECT_FALSE(odd.result);
  EXPECT_EQ(odd.messages, std::vector<std::string>{"1 [1014] 0x1014/0x00 \"0x80-$NODEID\" is no node-id-relative value "
                                                   "of the forms $NODEID+n and n+$NODEID: the object is not read"});
}

// The callback stands for asking the controller. It may be called only when the file gives no
// version, and its result then takes the place of the file's.
TEST(DcfOutsideFiles, AFileWithoutItsFirmwareVersionIsTakenAsOneOfTheControllersVersion) {
  struct Case {
    const char* name;
    std::string comments;
    std::uint16_t software;
    // Null means that the file names its version: no message is expected and the callback must not
    // run.
    const char* message;
  };
  const Case cases[] = {
      {"the file's version", "[Comments]\r\nLines=1\r\nLine1=Software Version: 0x0203\r\n", 0x0203, nullptr},
      {"no comments", "", 0x0110,
       "2 [Comments] no [Comments] section: the firmware version of the file is unknown, its values are imported "
       "as those of the controller's firmware"},
      {"no version line", "[Comments]\r\nLines=1\r\nLine1=Written by hand\r\n", 0x0110,
       "2 [Comments] no \"Software Version:\" line: the firmware version of the file is unknown, its values are "
       "imported as those of the controller's firmware"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reporting<CDcfParameterFile> file;
    // The section is put in front of the file's text, which has no [Comments] of its own, as the
    // "no comments" case relies on.
    ASSERT_TRUE(LoadBytes(file, c.comments + ReadFile(DataFile("outside_types.dcf"))));
    std::uint16_t words[4] = {};
    int asked = 0;
    // The callback fills the first word, the one compared below, and returns true for a version
    // obtained. Counting the calls shows that the controller is asked once at most.
    ASSERT_TRUE(file.GetImportFirmwareVersion(words, [&asked](std::uint16_t current[4]) {
      ++asked;
      current[0] = 0x0110;
      return true;
    }));
    EXPECT_EQ(words[0], c.software);
    EXPECT_EQ(asked, c.message == nullptr ? 0 : 1);
    EXPECT_EQ(FileMessages(file.report),
              c.message == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
  // Without the controller's version nothing goes on.
  CDcfParameterFile file;
  ASSERT_TRUE(LoadDataFile(file, "outside_types.dcf"));
  std::uint16_t words[4] = {};
  // The file has no version and the callback reports failure, so there is no version to import
  // with and the call must fail rather than go on with the zeros in `words`.
  EXPECT_FALSE(file.GetImportFirmwareVersion(words, [](std::uint16_t[4]) { return false; }));
}

TEST(DcfOutsideFiles, ATypeTheDictionaryCannotHoldIsReportedByItsName) {
  // The text ends inside the [2000] section, so the keys of a case appended to it become keys of
  // that one object. The empty lists and the single entry keep other objects from adding messages.
  const std::string lists =
      "[MandatoryObjects]\r\nSupportedObjects=0\r\n[OptionalObjects]\r\nSupportedObjects=0\r\n"
      "[ManufacturerObjects]\r\nSupportedObjects=1\r\n1=0x2000\r\n[2000]\r\nParameterName=Block\r\n";
  struct Case {
    const char* name;
    std::string keys;
    int result;
    std::string message;
  };
  // The value decides: without one, the object can be kept with its type left out and the read
  // returns 1; with one, "7" cannot be converted without a known type, so the object is dropped
  // and the read returns 0.
  const Case cases[] = {
      {"without a value: read without its type", "DataType=0x0021\r\n", 1,
       "2 [2000] 0x2000/0x00 data type 0x0021 (PDO_MAPPING) is no type the parameters can hold: the object is read "
       "without its type"},
      {"with a value: not read", "DataType=0x0045\r\nParameterValue=7\r\n", 0,
       "1 [2000] 0x2000/0x00 data type 0x0045 (manufacturer-specific) is no type the parameters can hold: its "
       "ParameterValue \"7\" cannot be taken, the object is not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Import read = ReadOutside(lists + c.keys);
    EXPECT_EQ(read.result, c.result);
    EXPECT_EQ(read.messages, std::vector<std::string>{c.message});
  }
}
