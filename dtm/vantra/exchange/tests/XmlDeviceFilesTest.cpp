// XML device files in the shapes other tools write them: CiA 311 configurations of version 1.0 and
// descriptions of version 1.1 (profiles found by both versions' rules, elements under any prefix of the
// format's namespace, objects taking what they lack from the device profile's parameters) and ESI files.
// Each fixture is read as its file states it, then written in every format that holds a dictionary and
// read back the same; what a reader refuses or leaves out is in the report with its reason.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ExchangeRoadSupport.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/EsiParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "testing/exchange/ControllerImages.h"
#include "testing/exchange/DictionaryPrinter.h"

using namespace korvel::testing;

namespace {

// The whole dictionary of the file's stored bytes read again into a file of its kind.
template <class File>
std::string ReadBack(File& file) {
  // A fresh object is used so that nothing the first file still holds in memory can stand in for
  // what its stored bytes lack. The load here and the read below are EXPECT checks, because
  // gtest's ASSERT macros return without a value and do not compile in a function that returns a
  // string. A failed step therefore does not stop the helper: it still returns a printout, which
  // the caller then compares.
  File reread;
  EXPECT_TRUE(LoadBytes(reread, StoreBytes(file)));
  CObjectDictionary back;
  EXPECT_TRUE(ReadAllObjects(reread, back));
  return PrintAllEntries(back);
}

// The dictionary in an XDC built from the skeleton, stored and read back.
std::string ThroughXdc(CObjectDictionary& dictionary) {
  CXdcParameterFile file;
  // The three steps build on one another: the skeleton supplies the document, CreateObjectEntries
  // adds the dictionary's objects to it, and WriteObjectDictionary then fills in the objects that
  // now exist. Each result is checked by itself, so a failure shows which step broke.
  EXPECT_TRUE(file.LoadSkeleton(nullptr));
  EXPECT_TRUE(file.CreateObjectEntries(&dictionary, nullptr));
  EXPECT_TRUE(file.WriteObjectDictionary(nullptr, &dictionary, nullptr));
  return ReadBack(file);
}

// The dictionary in a DCF built anew, stored and read back.
std::string ThroughDcf(CObjectDictionary& dictionary) {
  CDcfParameterFile file;
  CFileInfo info;
  CToolInfos tools;
  CDeviceCommissioning commissioning;
  CComments comments;
  CDeviceInfo device;
  CDummyUsage dummy;
  // All the sections other than the dictionary are passed as default-constructed structures, so
  // the objects read back from this DCF can only have come from the dictionary given.
  EXPECT_TRUE(file.BuildNewFile(&info, &tools, &commissioning, &comments, &device, &dummy, &dictionary, nullptr));
  return ReadBack(file);
}

// A printed dictionary with its objects in index order (a DCF lists them by the kind of object).
std::string InIndexOrder(const std::string& printed) {
  // The key is the first six characters of an object's line, such as "0x2000". The index is
  // printed with four hex digits and capital letters, so the map's text order is also the numeric
  // order: "0x1018" comes before "0x2000", and "0x6060" before "0x607A".
  std::map<std::string, std::string> objects;
  std::string* object = nullptr;
  for (const std::string& line : SplitLines(printed)) {
    // A line that starts with two spaces is a sub-entry and is added to the object opened last;
    // any other line opens its own object. The null check makes the first line open one whatever
    // it looks like. The pointer stays valid while further objects are added, because inserting
    // into a std::map does not move its elements.
    if (line.rfind("  ", 0) != 0 || object == nullptr) object = &objects[line.substr(0, 6)];
    *object += line + "\n";
  }
  std::string text;
  for (const auto& [index, lines] : objects) text += lines;
  return text;
}

// A printed dictionary without the lines of the object of that index ("0x2002").
std::string WithoutObject(const std::string& printed, const std::string& index) {
  std::string text;
  for (const std::string& line : SplitLines(printed)) {
    // Two prefixes are needed because the index stands at the start of the object's own line but
    // after two spaces on its sub-entries. For "0x2010" this drops "0x2010 struct ..." as well as
    // "  0x2010/0x01 plain ...". An index that is merely mentioned later in a line does not match.
    if (line.rfind(index, 0) != 0 && line.rfind("  " + index, 0) != 0) text += line + "\n";
  }
  return text;
}

// What an object holds of a printed dictionary, without the display number format a reader takes from
// the value's text and with no object flags and flags 0 alike.
std::string Held(const std::string& printed) {
  std::string text;
  for (std::string line : SplitLines(printed)) {
    if (const auto flags = line.find(" flags="); flags != std::string::npos) {
      // The erased part runs from the space before "flags=" up to, but without, the next space, so
      // exactly one space is left between the neighbours: "pdo=0 flags=3 low=" becomes "pdo=0
      // low=". An empty "flags= low=" gives the same result, which is what makes no flags and
      // flags 0 compare equal. Lines of struct objects have no such field and pass unchanged.
      line.erase(flags, line.find(' ', flags + 1) - flags);
    }
    // Both endings are four characters long including the space, so one resize serves for either.
    // Struct lines end in their count of sub-entries and keep their whole text.
    if (line.ends_with(" hex") || line.ends_with(" dec")) line.resize(line.size() - 4);
    text += line + "\n";
  }
  return text;
}

}  // namespace

TEST(XmlDeviceFiles, OwnFixturesReadAsTheyStandAndComeBackThroughEveryFormat) {
  struct Fixture {
    const char* name;
    const char* objects;  // what the file holds, object by object
    // Expected report lines in the order they are reported. An empty list is a check too: it
    // demands that reading leaves no remark on any object.
    std::vector<std::string> notes;
  };
  const Fixture fixtures[] = {
      {"v10_slave_by_default.xdc",
       "0x1000/0x00 plain 'Device Type' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x00020192 "
       "value=0x00020192 dcf=ro hex\n"
       "0x1008/0x00 plain 'Device Name' obj=7 type=String access=Const pdo=0 flags=0 low= high= default=Axis Module "
       "value=<none> dcf=const dec\n"
       "0x1017/0x00 plain 'Producer Heartbeat Time' obj=7 type=UInt16 access=RW pdo=0 flags=0 low= high= default=0 "
       "value=100 dcf=rw dec\n"
       "0x1018 struct 'Identity Object' obj=9 subs=3\n"
       "  0x1018/0x00 plain 'Number of Entries' obj=7 type=UInt8 access=RO pdo=0 flags=0 low= high= default=2 "
       "value=<none> dcf=ro dec\n"
       "  0x1018/0x01 plain 'Vendor Id' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x000000AB "
       "value=<none> dcf=ro hex\n"
       "  0x1018/0x02 plain 'Product Code' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x01040002 "
       "value=<none> dcf=ro hex\n"
       "0x2000 struct 'Current Limits' obj=8 subs=3\n"
       "  0x2000/0x00 plain 'Number of Limits' obj=7 type=UInt8 access=RO pdo=0 flags=0 low= high= default=2 "
       "value=<none> dcf=ro dec\n"
       "  0x2000/0x01 plain 'Peak Current' obj=7 type=UInt16 access=RW pdo=0 flags=0 low=0 high=3000 default=1500 "
       "value=1800 dcf=rw dec\n"
       "  0x2000/0x02 plain 'Continuous Current' obj=7 type=UInt16 access=RW pdo=0 flags=2 low=0 high=0x0BB8 "
       "default=0x02EE value=<none> dcf=rw hex\n"
       "0x6040/0x00 plain 'Controlword' obj=7 type=UInt16 access=RW pdo=1 flags=0 low= high= default=0 value=<none> "
       "dcf=rww dec\n"
       "0x6041/0x00 plain 'Statusword' obj=7 type=UInt16 access=RW pdo=1 flags=0 low= high= default=0 value=<none> "
       "dcf=rwr dec\n"
       "0x6060/0x00 plain 'Modes of Operation' obj=7 type=Int8 access=RW pdo=1 flags=0 low= high= default=1 "
       "value=-3 dcf=rw dec\n"
       "0x607A/0x00 plain 'Target Position' obj=7 type=Int32 access=RW pdo=1 flags=0 low=-1000000 high=1000000 "
       "default=0 value=-25000 dcf=rw dec\n",
       {}},
      // Data type, access, values and limits from the parameters, what an object names itself first; the
      // sub-object without a name named as a compact object's entries; the element of another namespace
      // no object.
      {"v11_prefixed_parameters.xdd",
       "0x1000/0x00 plain 'Device Type' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x00020192 "
       "value=<none> dcf=ro hex\n"
       "0x1017/0x00 plain 'Producer Heartbeat Time' obj=7 type=UInt16 access=RW pdo=0 flags=0 low=0 high=65000 "
       "default=0 value=250 dcf=rw dec\n"
       "0x1018 struct 'Identity Object' obj=9 subs=2\n"
       "  0x1018/0x00 plain 'Number of Entries' obj=7 type=UInt8 access=RO pdo=0 flags=0 low= high= default=1 "
       "value=<none> dcf=ro dec\n"
       "  0x1018/0x01 plain 'Vendor Id' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default=0x000000AB "
       "value=<none> dcf=ro hex\n"
       "0x2000 struct 'Current Limits' obj=8 subs=3\n"
       "  0x2000/0x00 plain 'Number of Limits' obj=7 type=UInt8 access=RO pdo=0 flags=0 low= high= default=2 "
       "value=<none> dcf=ro dec\n"
       "  0x2000/0x01 plain 'Peak Current' obj=7 type=UInt16 access=RW pdo=0 flags=0 low= high= default=1500 "
       "value=1800 dcf=rw dec\n"
       "  0x2000/0x02 plain 'Current Limits 2' obj=7 type=UInt16 access=RW pdo=0 flags=0 low=0 high=0x0BB8 "
       "default=0x02EE value=<none> dcf=rw hex\n"
       "0x2001/0x00 plain 'Feed Factor' obj=7 type=Float access=RW pdo=0 flags=0 low= high= default=1.5 value=2.250 "
       "dcf=rw dec\n"
       "0x2002/0x00 plain 'Spindle Name' obj=7 type=String access=Const pdo=0 flags=0 low= high= default=Spindle "
       "value=<none> dcf=const dec\n"
       "0x2003/0x00 plain 'Ramp Steps' obj=7 type=UInt16 access=RO pdo=0 flags=0 low= high= default=0x0008 "
       "value=<none> dcf=ro hex\n"
       "0x2004/0x00 plain 'Service Counter' obj=7 type=UInt32 access=RO pdo=0 flags=0 low= high= default= "
       "value=<none> dcf=ro dec\n"
       "0x6040/0x00 plain 'Controlword' obj=7 type=UInt16 access=RW pdo=1 flags=0 low= high= default=0 value=<none> "
       "dcf=rww dec\n"
       "0x6041/0x00 plain 'Statusword' obj=7 type=UInt16 access=RW pdo=1 flags=0 low= high= default= value=<none> "
       "dcf=rwr dec\n"
       "0x6060/0x00 plain 'Modes of Operation' obj=7 type=Int8 access=RW pdo=1 flags=0 low= high= default=1 "
       "value=3 dcf=rw dec\n",
       {"kind 4 0x2004/0x00 'Service Counter' '' the parameter \"UID_OBJ_2004\" it refers to is not in the file"}},
  };
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    Reporting<CXdcParameterFile> file;
    ASSERT_TRUE(LoadBytes(file, ReadFile(TestDataFile(fixture.name))));
    CObjectDictionary dictionary;
    ASSERT_TRUE(ReadAllObjects(file, dictionary));
    // The printout is taken once, before the dictionary is handed to the two writers, and serves
    // as the reference for both round trips. A writer that altered the dictionary it was given
    // would not shift the expectation along with it.
    const std::string read = PrintAllEntries(dictionary);
    EXPECT_EQ(read, fixture.objects);
    EXPECT_EQ(ObjectErrors(file.report), fixture.notes);
    // A remark about a single object is not an error of the file. The second fixture has a
    // reference to a missing parameter, yet the object is still read, without a default and as
    // read only, and the file error stays unset.
    EXPECT_EQ(file.report.GetFileError(), nullptr);
    // An XDC has to keep the order of the objects, so this comparison is made on the text as it
    // is. The DCF comparison below sorts both sides first, since only the grouping by kind of
    // object may differ there.
    EXPECT_EQ(ThroughXdc(dictionary), read);
    EXPECT_EQ(InIndexOrder(ThroughDcf(dictionary)), InIndexOrder(read));
  }
}

TEST(XmlDeviceFiles, TheDeviceDataOfBothVersions) {
  // Version 1.0: the communication profile without entity type is the slave's; its device identity gives
  // the firmware version.
  CXdcParameterFile v10;
  ASSERT_TRUE(LoadBytes(v10, ReadFile(TestDataFile("v10_slave_by_default.xdc"))));
  CDeviceInfo device;
  ASSERT_TRUE(v10.ReadDeviceInfo(nullptr, &device, nullptr));
  // The three names are joined with slashes and compared at once, so a name that ends up in the
  // wrong field fails as surely as a missing one.
  EXPECT_EQ(Narrow(device.VendorName + u"/" + device.ProductName + u"/" + device.OrderCode),
            "Tooling Werke/Axis Module/AX-1");
  EXPECT_EQ(device.NrOfTXPDO, 4);
  std::uint16_t words[4] = {};
  ASSERT_TRUE(v10.GetFirmwareVersion(words[0], words[1], words[2], words[3]));
  // The first and third words, 0x0104 and 2, are the numbers that the comment lines of the same
  // file give further down as software version 0x0104 and application number 0x0002. The other two
  // words are 0 for this file.
  EXPECT_EQ(std::vector<int>(words, words + 4), (std::vector<int>{0x0104, 0, 2, 0}));
  CFileInfo info;
  ASSERT_TRUE(v10.ReadFileInfo(nullptr, &info, nullptr));
  EXPECT_EQ(Narrow(info.FileName + u" " + info.ModifiedBy), "axis.xdc Commissioning");
  EXPECT_EQ(info.FileVersion, 3);
  CDeviceCommissioning commissioning;
  ASSERT_TRUE(v10.ReadDeviceCommissioning(nullptr, &commissioning, nullptr));
  EXPECT_EQ(Narrow(commissioning.NodeName + u"/" + commissioning.NetworkName), "Axis/Line");
  CComments comments;
  ASSERT_TRUE(v10.ReadComments(nullptr, &comments, nullptr));
  EXPECT_EQ(CommentLines(comments),
            (std::vector<std::string>{"Software Version: 0x0104", "Application Number: 0x0002"}));
  // Version 1.1 under prefixes: the identity without an order number is no complete identity, so the
  // file has no firmware version; its version lines and file attributes read.
  CXdcParameterFile v11;
  ASSERT_TRUE(LoadBytes(v11, ReadFile(TestDataFile("v11_prefixed_parameters.xdd"))));
  CDeviceInfo partial;
  // The call reports failure but has already filled in what it found, as the next check shows for
  // the vendor and product name. A caller who ignores the result would therefore hold a
  // half-filled structure.
  EXPECT_FALSE(v11.ReadDeviceInfo(nullptr, &partial, nullptr));
  EXPECT_EQ(Narrow(partial.VendorName + u"/" + partial.ProductName), "Tooling Werke/Spindle Drive");
  // The words still hold the numbers of the version 1.0 file at this point, so only the return
  // value tells that there is no version; the contents are not looked at after a failure.
  EXPECT_FALSE(v11.GetFirmwareVersion(words[0], words[1], words[2], words[3]));
  // The same comments object already holds the two lines of the version 1.0 file. Exactly one line
  // is expected afterwards, so the reader has to replace earlier lines and not append to them.
  ASSERT_TRUE(v11.ReadComments(nullptr, &comments, nullptr));
  EXPECT_EQ(CommentLines(comments), (std::vector<std::string>{"Software Version: 1.2"}));
  ASSERT_TRUE(v11.ReadFileInfo(nullptr, &info, nullptr));
  EXPECT_EQ(Narrow(info.FileName), "spindle.xdd");
}

TEST(XmlDeviceFiles, ProfilesAndNamespacesOfBothVersions) {
  // One communication profile of that identification and application layers, holding the list given.
  const auto document = [](const std::string& identification, const std::string& layers, const std::string& list) {
    // The container's default namespace is that of version 1.1, but the header and the body switch
    // it off again with an empty xmlns, so their unprefixed elements are in no namespace. The
    // prefix co is bound to the namespace of version 1.0 on the body. Each case thus varies only
    // the identification text, the attributes of the application layers or the element that holds
    // the list.
    return "<ISO15745ProfileContainer xmlns=\"http://www.canopen.org/xml/1.1\"><ISO15745Profile>"
           "<ProfileHeader xmlns=\"\"><ProfileIdentification>" +
           identification +
           "</ProfileIdentification></ProfileHeader><ProfileBody xmlns:co=\"http://www.canopen.org/xml/1.0\" "
           "xmlns=\"\"><ApplicationLayers" +
           layers + ">" + list +
           "</ApplicationLayers></ProfileBody></ISO15745Profile>"
           "</ISO15745ProfileContainer>";
  };
  // The object has no data type and no value. It is enough for counting whether the list was
  // found, and it is the same in each case, so a different outcome can only come from the
  // surroundings.
  const std::string object = "<CANopenObject index=\"2000\" name=\"A\" objectType=\"7\"/>";
  const std::string list = "<CANopenObjectList>" + object + "</CANopenObjectList>";
  struct Case {
    const char* name;
    std::string xml;
    const char* refusal;  // empty: the object is read
  };
  // The first four cases concern the profile: letter case in the identification does not matter,
  // but the wording and the entity type do. The last four concern the list, where the binding of a
  // prefix decides and not its spelling: co is accepted as bound on the body, and refused once the
  // list element binds it to another namespace. The two groups have different refusal texts, so a
  // case that fails at the wrong stage is noticed.
  const Case cases[] = {
      {"version 1.0, no entity type", document("CAN Comm Net Profile", "", list), ""},
      {"version 1.1 in other letter case", document("CANopen Communication Network Profile", "", list), ""},
      {"an entity type that is no slave's",
       document("CAN comm net profile", " communicationEntityType=\"master\"", list),
       "no CANopen communication profile in the file"},
      {"no profile of the format", document("CAN profile", "", list), "no CANopen communication profile in the file"},
      {"the list under a prefix of the format",
       document("CAN comm net profile", "", "<co:CANopenObjectList>" + object + "</co:CANopenObjectList>"), ""},
      {"the list under a prefix of another namespace",
       document("CAN comm net profile", "",
                "<x:CANopenObjectList xmlns:x=\"urn:x\">" + object + "</x:CANopenObjectList>"),
       "the communication profile of the file holds no CANopen object list"},
      {"the format's prefix bound anew to another namespace",
       document("CAN comm net profile", "",
                "<co:CANopenObjectList xmlns:co=\"urn:x\">" + object + "</co:CANopenObjectList>"),
       "the communication profile of the file holds no CANopen object list"},
      {"an undeclared prefix",
       document("CAN comm net profile", "", "<y:CANopenObjectList>" + object + "</y:CANopenObjectList>"),
       "the communication profile of the file holds no CANopen object list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reporting<CXdcParameterFile> file;
    // Loading has to succeed in every case, even with the undeclared prefix. The refusal belongs
    // to the later reading of the dictionary, where it gets its reason.
    ASSERT_TRUE(LoadBytes(file, c.xml));
    CObjectDictionary dictionary;
    EXPECT_EQ(file.ReadObjectDictionary(nullptr, &dictionary, nullptr), c.refusal[0] == '\0' ? 1 : 0);
    // A refused file must leave the dictionary empty, and an accepted one must add exactly the one
    // object.
    EXPECT_EQ(dictionary.GetCount(), c.refusal[0] == '\0' ? 1u : 0u);
    EXPECT_EQ(FileErrorText(file.report), c.refusal);
  }
}

TEST(XmlDeviceFiles, WhatObjectsTakeFromTheParameters) {
  // A device profile with these parameters and data types, and a communication profile with these objects.
  const auto document = [](const std::string& parameters, const std::string& objects) {
    // The type list is made for following references: D1 leads to D2 and that to UINT, LOOP leads
    // back to itself, and ARR is an array and no simple type. The reader has to follow a chain of
    // more than one step and still come to an end on a circle. No namespace is declared at all
    // here, which the reader accepts as well.
    return "<ISO15745ProfileContainer><ISO15745Profile><ProfileHeader><ProfileIdentification>CANopen device "
           "profile</ProfileIdentification></ProfileHeader><ProfileBody><ApplicationProcess><dataTypeList>"
           "<derived uniqueID=\"D1\"><dataTypeIDRef uniqueIDRef=\"D2\"/></derived>"
           "<derived uniqueID=\"D2\"><UINT/></derived>"
           "<derived uniqueID=\"LOOP\"><dataTypeIDRef uniqueIDRef=\"LOOP\"/></derived>"
           "<array uniqueID=\"ARR\"><UINT/></array></dataTypeList><parameterList>" +
           parameters +
           "</parameterList></ApplicationProcess></ProfileBody></ISO15745Profile><ISO15745Profile><ProfileHeader>"
           "<ProfileIdentification>CANopen communication network profile</ProfileIdentification></ProfileHeader>"
           "<ProfileBody><ApplicationLayers><CANopenObjectList>" +
           objects +
           "</CANopenObjectList></ApplicationLayers></ProfileBody></ISO15745Profile></ISO15745ProfileContainer>";
  };
  const auto object = [](const std::string& attributes) {
    // The attributes are pasted directly behind the closing quote of uniqueIDRef, so a non-empty
    // text has to start with a space to keep the XML well formed. Each object refers to parameter
    // P, the one that each case defines.
    return "<CANopenObject index=\"2000\" name=\"A\" objectType=\"7\" uniqueIDRef=\"P\"" + attributes + "/>";
  };
  struct Case {
    const char* name;
    std::string parameter;
    std::string attributes;  // of the object
    const char* entry;       // the entry read, or the reason of the refusal
  };
  // In the case of the object's own attributes, each setting exists twice with different numbers,
  // so the source of each printed one can be told: UInt8 and not UDINT, default 2 and not 7, value
  // 3 and not 8, limits 0 to 5 and not 1 to 9. In the last case 200 is refused because an Int8
  // ends at 127. A type that cannot be resolved is no refusal: the object is read as Unknown.
  const Case cases[] = {
      {"every access of the parameters", "<parameter uniqueID=\"P\" access=\"write\"><DINT/></parameter>", "",
       "type=Int32 access=WO pdo=0 flags=0 low= high= default= value=<none> dcf=wo"},
      {"read and write as input: written by a receive PDO",
       "<parameter uniqueID=\"P\" access=\"readWriteInput\"><BOOL/></parameter>", " PDOmapping=\"optional\"",
       "type=Boolean access=RW pdo=1 flags=0 low= high= default= value=<none> dcf=rww"},
      {"without access: read only", "<parameter uniqueID=\"P\"><ULINT/></parameter>", "",
       "type=UInt64 access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro"},
      {"the object's own attributes first",
       "<parameter uniqueID=\"P\" access=\"readWrite\"><UDINT/><defaultValue value=\"7\"/><actualValue value=\"8\"/>"
       "<allowedValues><range><minValue value=\"1\"/><maxValue value=\"9\"/></range></allowedValues></parameter>",
       " dataType=\"0005\" accessType=\"const\" defaultValue=\"2\" actualValue=\"3\" lowLimit=\"0\" highLimit=\"5\"",
       "type=UInt8 access=Const pdo=0 flags=0 low=0 high=5 default=2 value=3 dcf=const"},
      {"a type of derived types", "<parameter uniqueID=\"P\"><dataTypeIDRef uniqueIDRef=\"D1\"/></parameter>", "",
       "type=UInt16 access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro"},
      {"a derived type of itself: no type",
       "<parameter uniqueID=\"P\"><dataTypeIDRef uniqueIDRef=\"LOOP\"/></parameter>", "",
       "type=Unknown access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro"},
      {"an array type", "<parameter uniqueID=\"P\"><dataTypeIDRef uniqueIDRef=\"ARR\"/></parameter>", "",
       "type=Unknown access=RO pdo=0 flags=0 low= high= default= value=<none> dcf=ro"},
      {"an access outside the format", "<parameter uniqueID=\"P\" access=\"noAccess\"><UINT/></parameter>", "",
       "object 0x2000: the access type \"noAccess\" is none of rw, rwr, rww, wo, ro and const"},
      {"an actual value that does not fit", "<parameter uniqueID=\"P\"><SINT/><actualValue value=\"200\"/></parameter>",
       "", "object 0x2000: the value \"200\" does not fit the data type Int8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reporting<CXdcParameterFile> file;
    ASSERT_TRUE(LoadBytes(file, document(c.parameter, object(c.attributes))));
    CObjectDictionary dictionary;
    // The table does not say which outcome a case expects. An entry starts with "type=" and a
    // refusal with "object", so a case that takes the wrong branch fails in the comparison there.
    if (file.ReadObjectDictionary(nullptr, &dictionary, nullptr)) {
      const std::string printed = PrintAllEntries(dictionary);
      const auto type = printed.find("type=");
      // The slice starts at "type=" and stops before the last space, which cuts off the index and
      // name in front and the number format behind. From "... type=UInt16 access=RO ... dcf=ro
      // dec" it leaves "type=UInt16 access=RO ... dcf=ro".
      EXPECT_EQ(printed.substr(type, printed.rfind(' ') - type), c.entry);
    } else {
      ASSERT_NE(file.report.GetFileError(), nullptr);
      EXPECT_EQ(Narrow(file.report.GetFileError()->description), c.entry);
    }
  }
}

TEST(XmlDeviceFiles, AnObjectOrSubIndexGivenTwiceIsReadOnceAndReported) {
  // The repeated entries carry other names and values than the first ones (First with 1 and Second
  // with 2, Peak with 7 and Again with 8), so the checks can tell which definition was kept. The
  // second object 0x2000 stands behind another object, so the repetition has to be found across
  // the list and not just between neighbours.
  const std::string xml =
      "<ISO15745ProfileContainer><ISO15745Profile><ProfileHeader><ProfileIdentification>CANopen communication "
      "network profile</ProfileIdentification></ProfileHeader><ProfileBody><ApplicationLayers><CANopenObjectList>"
      "<CANopenObject index=\"2000\" name=\"First\" objectType=\"7\" dataType=\"0006\" actualValue=\"1\"/>"
      "<CANopenObject index=\"2001\" name=\"Limits\" objectType=\"8\">"
      "<CANopenSubObject subIndex=\"00\" name=\"Count\" objectType=\"7\" dataType=\"0005\"/>"
      "<CANopenSubObject subIndex=\"01\" name=\"Peak\" objectType=\"7\" dataType=\"0006\" actualValue=\"7\"/>"
      "<CANopenSubObject subIndex=\"01\" name=\"Again\" objectType=\"7\" dataType=\"0006\" actualValue=\"8\"/>"
      "</CANopenObject>"
      "<CANopenObject index=\"2000\" name=\"Second\" objectType=\"7\" dataType=\"0006\" actualValue=\"2\"/>"
      "</CANopenObjectList></ApplicationLayers></ProfileBody></ISO15745Profile></ISO15745ProfileContainer>";
  Reporting<CXdcParameterFile> file;
  ASSERT_TRUE(LoadBytes(file, xml));
  CObjectDictionary dictionary;
  ASSERT_TRUE(ReadAllObjects(file, dictionary));
  // This counts objects, not sub-entries: 0x2000 and 0x2001 make 2.
  EXPECT_EQ(dictionary.GetCount(), 2u);
  EXPECT_EQ(Narrow(dictionary.FindEntry(0x2000, 0)->GetName()), "First");
  // The object keeps the sub-indices 00 and 01, and the expected count is 1: sub-index 0 does not
  // add to it, and the repeated 01 must not either.
  EXPECT_EQ(dictionary.FindEntry(0x2001, 0)->GetEntryCount(), 1);
  EXPECT_EQ(Narrow(dictionary.FindEntry(0x2001, 1)->GetName()), "Peak");
  // The order of the remarks is part of the check and is not the order of the XML: the second
  // 0x2000 stands after 0x2001 in the file but is reported first.
  EXPECT_EQ(ObjectErrors(file.report),
            (std::vector<std::string>{
                "kind 4 0x2000/0x00 'Second' '' the object is given more than once in the object list: only its "
                "first definition is read",
                "kind 4 0x2001/0x01 'Again' '' the sub-index is given more than once in the object: only its first "
                "sub-object is read"}));
  // Written and read back, the values stay with their entries.
  const std::string back = ThroughXdc(dictionary);
  EXPECT_EQ(back, PrintAllEntries(dictionary));
}

namespace {

// An XDC import into a controller that holds every object of the file, through the manager.
class XmlImportRoad : public ExchangeRoad {
 protected:
  // The controller holds the objects of the file at `path` (each with its zero value) and has these
  // versions; the import of the family of XDC files reads the file in place.
  std::int32_t Import(const std::string& path) {
    // The file is read here a first time only to equip the simulated controller with matching
    // objects. The import under test further down opens the file again by its path and shares
    // nothing with this reader.
    CXdcParameterFile file;
    EXPECT_TRUE(LoadBytes(file, ReadFile(path)));
    CObjectDictionary dictionary;
    EXPECT_TRUE(ReadAllObjects(file, dictionary));
    std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
    // The values are dropped before the dictionary goes to the controller. Otherwise the
    // controller would already hold the file's values, and the tests could not tell whether the
    // import had written anything.
    for (bool more = walker->First(); more; more = walker->Next()) walker->Current()->FreeValue();
    LoadController(model, dictionary);
    // The first word, 0x0102, differs from the 0x0104 that the version 1.0 fixture gives as its
    // own version, so an import of that fixture crosses firmware versions.
    const WORD versions[4] = {0x0102, 0x0001, 0x0002, 0x0003};
    std::memcpy(model.Controller().versions, versions, sizeof versions);
    EXPECT_TRUE(UseFamily(u"LIRAK2 P"));
    manager.SetDeviceOption(&model);
    // The XDC import, whatever the file's ending (descriptions end in xdd or xpd).
    CParameterExportImportFactory& factory = *manager.GetFactory();
    // Remarks of an earlier import in the same test are cleared here. The test that imports twice
    // relies on it: the first file leaves two remarks, and the second is expected to leave none.
    manager.GetReportHandling()->Reset();
    EXPECT_TRUE(factory.SelectImport(u"configuration.xdc"));
    CParameterImport* import = factory.GetCurrentImport();
    EXPECT_TRUE(import->SetParameterDevice(factory.GetParameterDevice()));
    import->SetPath(Wide(path));
    // The import keeps a pointer to this local object, so it must have ended before the function
    // returns. Keep the callback declared here, ahead of the start, and take the final state from
    // it before leaving.
    RecordingCallback callback;
    import->SetCallback(&callback);
    // The result is -1 when the import is refused before it runs, and otherwise the state reported
    // at the end. Start is not called when Prepare has failed.
    if (!import->Prepare() || !import->Start()) return -1;
    return StateAtEnd(callback);
  }

  // The remarks on objects from the manager's report, which collects them for imports and
  // conversions alike.
  std::vector<std::string> Notes() { return ObjectErrors(*manager.GetReportHandling()); }
};

}  // namespace

TEST_F(XmlImportRoad, AFileWithoutDeviceIdentityImportsAsOneOfTheControllersVersionAndTheReportSaysSo) {
  ASSERT_EQ(Import(TestDataFile("v11_prefixed_parameters.xdd")), IPEI_SUCCEEDED) << Report();
  // The values the parameters give reach the controller, which stores once.
  EXPECT_EQ(*model.Value(0x1017, 0), (std::vector<std::uint8_t>{250, 0}));
  // The controller holds its values as little-endian bytes. The file's 1800 is 0x0708 and so
  // becomes 08 07; the 250 above fits the low byte and leaves the high one 0.
  EXPECT_EQ(*model.Value(0x2000, 1), (std::vector<std::uint8_t>{0x08, 0x07}));
  // The text 2.250 arrives as a 32-bit float: 2.25 is 0x40100000, stored from the lowest byte
  // upwards as 00 00 10 40.
  EXPECT_EQ(*model.Value(0x2001, 0), (std::vector<std::uint8_t>{0x00, 0x00, 0x10, 0x40}));
  EXPECT_EQ(*model.Value(0x6060, 0), (std::vector<std::uint8_t>{3}));
  EXPECT_EQ(model.Controller().stores, 1);
  // The second remark concerns the file as a whole. It carries index 0xFFFF and sub-index 0xFF in
  // place of an object, and the file's name where an object's name would stand. The import still
  // counts as succeeded in spite of both remarks.
  EXPECT_EQ(Notes(), (std::vector<std::string>{
                         "kind 4 0x2004/0x00 'Service Counter' '' the parameter \"UID_OBJ_2004\" it refers to is not "
                         "in the file",
                         "kind 4 0xFFFF/0xFF 'v11_prefixed_parameters.xdd' '' no complete device identity in the file: "
                         "its firmware version is unknown, and its values are imported as they are for the "
                         "controller's firmware version"}));
  // A file with its device identity converts from its own version, and says nothing of it.
  model.ClearLog();
  // The controller is filled anew from this second file, with its own objects and without their
  // values, so nothing of the first import is needed here.
  ASSERT_EQ(Import(TestDataFile("v10_slave_by_default.xdc")), IPEI_SUCCEEDED) << Report();
  // The value -25000 is 0xFFFF9E58 in 32-bit two's complement, hence the bytes 58 9E FF FF. A
  // wrong sign extension would show in the upper two bytes.
  EXPECT_EQ(*model.Value(0x607A, 0), (std::vector<std::uint8_t>{0x58, 0x9E, 0xFF, 0xFF}));
  EXPECT_TRUE(Notes().empty()) << Report();
}

TEST(XmlDeviceFiles, AnEsiFileOfSeveralDevicesGivesTheChosenOnesDictionary) {
  // Plain objects print an empty "flags=" because the file gives them no object flags, while the
  // members of the record print 3. The arrow in a name lies outside Windows-1252 and is there on
  // purpose, to test the encoding on the way through the DCF.
  const char* const drive =
      "0x1000/0x00 plain 'Device Type' obj=7 type=UInt32 access=RO pdo=0 flags= low= high= default=0x00020192 "
      "value=<none> dcf=ro hex\n"
      "0x2001/0x00 plain 'Feed Factor' obj=7 type=Float access=RW pdo=1 flags= low=0 high=10 default=1.5 "
      "value=<none> dcf=rw hex\n"
      "0x2003/0x00 plain 'Brake Enabled' obj=7 type=Boolean access=RW pdo=0 flags= low= high= default=1 "
      "value=<none> dcf=rw hex\n"
      "0x2004/0x00 plain 'Speed \u2192 Setpoint' obj=7 type=Int8 access=RW pdo=0 flags= low=-100 high=100 default=-5 "
      "value=<none> dcf=rw hex\n"
      "0x2005/0x00 plain 'Axis Name' obj=7 type=String access=RO pdo=0 flags= low= high= default=Axis value=<none> "
      "dcf=ro hex\n"
      "0x2006/0x00 plain 'Ready' obj=7 type=Boolean access=RO pdo=0 flags= low= high= default=1 value=<none> dcf=ro "
      "hex\n"
      "0x2010 struct 'Loop Gains' obj=9 subs=3\n"
      "  0x2010/0x00 plain 'SubIndex 000' obj=7 type=UInt8 access=RO pdo=0 flags=3 low= high= default=0x02 "
      "value=<none> dcf=ro hex\n"
      "  0x2010/0x01 plain 'Gain P' obj=7 type=Float access=RW pdo=1 flags=3 low= high= default=2 value=<none> "
      "dcf=rw hex\n"
      "  0x2010/0x02 plain 'Gain I' obj=7 type=Float access=RW pdo=1 flags=3 low= high= default=0.25 value=<none> "
      "dcf=rw hex\n";
  struct Case {
    const char* name;
    std::uint32_t productCode;
    std::uint32_t revision;
    const char* objects;  // what the file holds for the device, object by object (the next revision's LREAL apart)
    const char* refusal;
  };
  // The product code 8192 is 0x2000, which is how the last refusal prints it. The two revisions of
  // the drive share that code, so the selection must compare the revision as well. The coupler is
  // found but has no dictionary, and the last case is not found at all; the two reasons are kept
  // apart.
  const Case cases[] = {
      {"the drive, its product code in decimal", 8192, 0x00020001, drive, ""},
      {"the drive's next revision", 8192, 0x00020002,
       "0x1000/0x00 plain 'Device Type' obj=7 type=UInt32 access=RO pdo=0 flags= low= high= default=0x00030192 "
       "value=<none> dcf=ro hex\n"
       "0x2007/0x00 plain 'Mode Bits' obj=7 type=Unknown access=RO pdo=0 flags= low= high= default= value=<none> "
       "dcf=ro hex\n",
       ""},
      {"the coupler", 0x1000, 0x00010000, "",
       "the file has no object dictionary for device \"Bus Coupler\" (product code 0x00001000, revision "
       "0x00010000)"},
      {"a device the file does not describe", 8192, 0x00020003, "",
       "the file has no device of product code 0x00002000 and revision 0x00020003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reporting<CEsiParameterFile> file;
    ASSERT_TRUE(LoadBytes(file, ReadFile(TestDataFile("several_devices_esi.xml"))));
    EXPECT_EQ(file.GetDeviceCount(), 3);
    // The choice has to be made before the device data and the dictionary are read, since both
    // depend on it. The call itself gives no result here: a device that does not exist shows only
    // in the reads that follow.
    file.SelectDevice(c.productCode, c.revision);
    CDeviceInfo device;
    EXPECT_EQ(file.ReadDeviceInfo(nullptr, &device, nullptr) != 0, c.refusal[0] == '\0');
    CObjectDictionary dictionary;
    dictionary.filter.allowInternal = 1;
    EXPECT_EQ(file.ReadObjectDictionary(nullptr, &dictionary, nullptr), c.refusal[0] == '\0' ? 1 : 0);
    EXPECT_EQ(FileErrorText(file.report), c.refusal);
    // A refused device has no data to compare, so only the return values and the refusal text
    // count for it.
    if (c.refusal[0] != '\0') continue;
    EXPECT_EQ(device.ProductNumber, c.productCode);
    EXPECT_EQ(device.RevisionNumber, c.revision);
    // The LREAL keeps its value; its type is the dictionary's 64-bit real where it holds one, and the
    // report says so where it does not. The bit string of three bits is read without a type, and said so.
    std::vector<std::string> notes;
    // Only this revision contains the two objects with unusual types. For the first revision the
    // list stays empty, and the comparison below then demands a report without remarks on objects.
    if (c.revision == 0x00020002) {
      CObjectEntry* ratio = dictionary.FindEntry(0x2002, 0);
      ASSERT_NE(ratio, nullptr);
      EXPECT_EQ(Narrow(ratio->GetDefaultValue()), "2.5");
      // Both outcomes are accepted: 0x11 is the CANopen code for a 64-bit real. The remark is
      // expected only where the object did not get that type. It has to be added before the one
      // for 0x2007, because the lists are compared in order.
      if (ratio->GetDataType() != 0x11) {
        notes.push_back(
            "kind 4 0x2002/0x00 'Spindle Ratio' '' the data type \"LREAL\" is not supported: the object is read "
            "without its type");
      }
      notes.push_back(
          "kind 4 0x2007/0x00 'Mode Bits' '' the data type \"BIT3\" has no CANopen data type: the object is read "
          "without its type");
    }
    EXPECT_EQ(ObjectErrors(file.report), notes);
    // Object 0x2002 is taken out of this and the following comparisons because its printed type
    // depends on whether the dictionary holds 64-bit reals. Its default was already checked above.
    const std::string read = WithoutObject(PrintAllEntries(dictionary), "0x2002");
    EXPECT_EQ(read, c.objects);
    // The comparison is made on what the objects hold, because flags that are absent in the ESI
    // file and the number format it implies need not come back in the same form from an XDC or a
    // DCF.
    EXPECT_EQ(Held(WithoutObject(ThroughXdc(dictionary), "0x2002")), Held(read));
    // A DCF whose names need more than Windows-1252 is written as UTF-8 and keeps them.
    EXPECT_EQ(Held(InIndexOrder(WithoutObject(ThroughDcf(dictionary), "0x2002"))), Held(InIndexOrder(read)));
  }
}

TEST(XmlDeviceFiles, AnEsiRecordOfManyMembersLeftOutNamesTheFirstAndCountsTheRest) {
  // One record of forty members of a type the file does not define, and one it reads.
  std::string members = "<SubItem><SubIdx>1</SubIdx><Name>Kept</Name><Type>UDINT</Type></SubItem>";
  for (int i = 0; i < 40; ++i) {
    // The members get the sub-indices 2 to 41, since 1 is taken by the readable one, and the names
    // M0 to M39. The first one left out is therefore M0 at sub-index 2.
    members += "<SubItem><SubIdx>" + std::to_string(i + 2) + "</SubIdx><Name>M" + std::to_string(i) +
               "</Name><Type>UNDEFINED</Type></SubItem>";
  }
  const std::string xml =
      "<EtherCATInfo><Vendor><Id>1</Id><Name>V</Name></Vendor><Descriptions><Devices><Device><Type ProductCode=\"1\" "
      "RevisionNo=\"1\">D</Type><Profile><Dictionary><DataTypes><DataType><Name>UDINT</Name></DataType><DataType>"
      "<Name>DT2000</Name>" +
      members +
      "</DataType></DataTypes><Objects><Object><Index>#x2000</Index><Name>Wide</Name><Type>DT2000</Type></Object>"
      "</Objects></Dictionary></Profile></Device></Devices></Descriptions></EtherCATInfo>";
  Reporting<CEsiParameterFile> file;
  ASSERT_TRUE(LoadBytes(file, xml));
  CObjectDictionary dictionary;
  ASSERT_TRUE(file.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  // The members that cannot be read do not cost the object its readable one: sub-index 1 has to be
  // in the dictionary.
  ASSERT_NE(dictionary.FindEntry(0x2000, 1), nullptr);
  const std::vector<std::string> notes = ObjectErrors(file.report);
  // Of the 40 members left out, the first 16 are named one by one and one closing line counts the
  // other 24, which makes 17 remarks. The closing line has sub-index 0xFF and no name because it
  // stands for the object and not for a single member.
  ASSERT_EQ(notes.size(), 17u);
  EXPECT_EQ(
      notes.front(),
      "kind 4 0x2000/0x02 'M0' '' the data type \"UNDEFINED\" is not defined in the file: the member is not read");
  EXPECT_EQ(notes.back(),
            "kind 4 0x2000/0xFF '' '' 24 more members or values of the object are not read (the report names the "
            "first 16)");
}

namespace {

// An export of the Lirak3 family from an ESI description of several devices, through the manager.
class EsiExportRoad : public ExchangeRoad {
 protected:
  // The controller holds the objects of the file's drive, and the identity given (none: no 0x1018).
  EsiExportRoad() {
    CEsiParameterFile file;
    EXPECT_TRUE(LoadBytes(file, ReadFile(TestDataFile("several_devices_esi.xml"))));
    // The controller's objects come from the first revision of the drive, whichever identity a
    // test sets later. The identity alone then decides which device of the file the export has to
    // look for.
    file.SelectDevice(8192, 0x00020001);
    CObjectDictionary dictionary;
    EXPECT_TRUE(ReadAllObjects(file, dictionary));
    LoadController(model, dictionary);
    // The controller's version and the version under which the description is served next are both
    // taken from kVersions. They have to agree, or the export would ask for a description other
    // than the one provided.
    std::memcpy(model.Controller().versions, kVersions, sizeof kVersions);
    adjustment.Serve(1, {kVersions[0], kVersions[1], kVersions[2], kVersions[3]},
                     ReadFile(TestDataFile("several_devices_esi.xml")));
    manager.SetContext(&adjustment);
    EXPECT_TRUE(UseFamily(u"LIRAK3"));
    manager.SetDeviceOption(&model);
  }

  // Has to be called before the export is run. Sub-index 2 of the identity object 0x1018 is the
  // product code and sub-index 3 the revision number, the two numbers by which a device of the ESI
  // file is selected.
  void Identity(std::uint32_t productCode, std::uint32_t revision) {
    model.SetObject(0x1018, 2, Le32(productCode));
    model.SetObject(0x1018, 3, Le32(revision));
  }

  static std::vector<std::uint8_t> Le32(std::uint32_t value) {
    // The lowest byte comes first, and each cast keeps only the low eight bits of the shifted
    // number. The product code 8192, or 0x00002000, becomes 00 20 00 00.
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  }

  static constexpr WORD kVersions[4] = {0x0100, 0x0001, 0x0002, 0x0003};
};

}  // namespace

TEST_F(EsiExportRoad, TheDeviceOfTheControllersIdentityIsExportedWithEveryNameAsItIs) {
  Identity(8192, 0x00020001);
  const std::string dcf = folder.File("drive.dcf");
  ASSERT_EQ(Run(true, dcf), IPEI_SUCCEEDED) << Report();
  const std::string text = ReadFile(dcf);
  // A sub-entry has its own section in a DCF, named by the index and sub-index in hex. Finding
  // this one shows that the record's members were exported and not only the record.
  EXPECT_NE(text.find("[2010sub2]"), std::string::npos);
  // A name beyond Windows-1252 is kept: the DCF is written as UTF-8.
  EXPECT_NE(text.find("ParameterName=Speed \u2192 Setpoint"), std::string::npos);
  // An empty list means that no object was left out or changed with a remark, the one with the
  // unusual name included.
  EXPECT_TRUE(ObjectErrors(*manager.GetReportHandling()).empty()) << Report();
  // An XDC holds the name as it is.
  const std::string xdc = folder.File("drive.xdc");
  // The same fixture exports a second time and only the path differs. The ending xdc is what leads
  // to the other format, in which the name is an attribute.
  ASSERT_EQ(Run(true, xdc), IPEI_SUCCEEDED) << Report();
  EXPECT_NE(ReadFile(xdc).find("name=\"Speed \u2192 Setpoint\""), std::string::npos);
  EXPECT_TRUE(ObjectErrors(*manager.GetReportHandling()).empty()) << Report();
}

TEST_F(EsiExportRoad, AControllerTheFileDoesNotDescribeIsRefusedWithItsIdentity) {
  // The product code matches two devices of the file but the revision neither of them, so the
  // export must not fall back to a neighbouring revision.
  Identity(8192, 0x00020003);
  ASSERT_EQ(Run(true, folder.File("drive.dcf")), IPEI_ERROR) << Report();
  ASSERT_NE(manager.GetReportHandling()->GetFileError(), nullptr);
  EXPECT_EQ(Narrow(manager.GetReportHandling()->GetFileError()->description),
            "the file has no device of product code 0x00002000 and revision 0x00020003");
  // The refusal must leave nothing behind at the target path, not even an empty or half-written
  // file.
  EXPECT_FALSE(std::filesystem::exists(folder.File("drive.dcf")));
}

TEST_F(XmlImportRoad, AnXdcConvertedIntoADcfSaysWhatItLacksAndKeepsEveryName) {
  std::string xdc = ReadFile(TestDataFile("v10_slave_by_default.xdc"));
  // The 18 characters replaced are the whole attribute: 6 for the name, equals sign and opening
  // quote, 11 for Device Name and 1 for the closing quote. If the text searched for changes in the
  // fixture, this length has to change with it.
  xdc.replace(xdc.find("name=\"Device Name\""), 18, "name=\"Device \u2192 Name\"");
  ASSERT_TRUE(UseFamily(u"LIRAK2 P"));
  const auto convert = [&](const std::string& text) {
    // Each call writes the given text to the same source file, so the second conversion replaces
    // the first one's input.
    const std::string source = folder.Write("axis.xdc", text);
    RecordingCallback callback;
    EXPECT_TRUE(manager.StartConversion(Wide(source), Wide(folder.File("axis.dcf")), &callback, false));
    // The conversion works with a pointer to the local callback, so the lambda waits for the end
    // before it asks for the result and returns. The result starts at -1, which is neither the 0
    // expected for a refusal nor the 1 for success, so a result that was never set is noticed.
    callback.AwaitEnd();
    int result = -1;
    EXPECT_TRUE(manager.WaitForResult(result));
    return result;
  };
  // A network's DCF needs the profile's dummy usage.
  EXPECT_EQ(convert(xdc), 0);
  ASSERT_NE(manager.GetReportHandling()->GetFileError(), nullptr);
  EXPECT_EQ(Narrow(manager.GetReportHandling()->GetFileError()->description),
            "the communication profile of the file has no dummyUsage");
  // The target asked for is axis.dcf, but the file is looked for as axis-Line.dcf: the conversion
  // adds the network name, which is Line in this fixture. A check on axis.dcf would prove nothing
  // here.
  EXPECT_FALSE(std::filesystem::exists(folder.File("axis-Line.dcf")));
  // The element goes in just before the closing tag and so becomes the last child of the
  // application layers. Nothing else in the file changes, which ties the success of the second
  // conversion to this one addition.
  xdc.insert(xdc.find("</ApplicationLayers>"), "<dummyUsage><dummy entry=\"Dummy0007=1\"/></dummyUsage>");
  EXPECT_EQ(convert(xdc), 1) << Report();
  // The first conversion left a file error in the same report. It has to be gone now, so each
  // conversion must start with a cleared report.
  EXPECT_EQ(manager.GetReportHandling()->GetFileError(), nullptr);
  EXPECT_TRUE(Notes().empty());
  EXPECT_NE(ReadFile(folder.File("axis-Line.dcf")).find("ParameterName=Device \u2192 Name"), std::string::npos);
}
