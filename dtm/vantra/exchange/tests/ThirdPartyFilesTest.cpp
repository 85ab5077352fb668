// Device files written by others, read in place: each file's outcome in every reading operation as the
// formats' rules give it (which records read, how many objects, the first object that fails and why),
// and the checks that single files call for (a node id relative value beyond the number forms, a product
// code in decimal, the first of several devices, one device described as EDS and as XPD).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "ExchangeFileTestSupport.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/EsiParameterFile.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "testing/exchange/DictionaryPrinter.h"

using namespace korvel::testing;

namespace {

enum class Reader { Dcf, Xdc, Esi };

struct Outcome {
  const char* file;
  Reader reader;
  int fileInfo, deviceInfo, comments, commissioning, dictionary;
  std::size_t objects;  // top-level entries read (none when the read fails: the dictionary stays as it was)
  int entries;          // plain entries and sub-entries
  const char* firstError;
  const char* why;
  const char* refusal = "";  // the file error that says why the dictionary is not read
};

// Worked out from the formats' rules; "why" names the key or element that decides.
const Outcome kOutcomes[] = {
    {"canopen/pycanopen_sample.eds", Reader::Dcf, 0, 0, 1, 0, 1, 7, 15, "",
     "FileInfo lacks FileVersion, DeviceInfo ProductName, DeviceComissioning NetworkName; 1018 has SubNumber 5 and "
     "four sub-object sections, all read"},
    {"canopen/pycanopen_datatypes.eds", Reader::Dcf, 1, 0, 1, 0, 1, 24, 28, "",
     "DeviceInfo lacks OrderCode; no DeviceComissioning"},
    {"canopen/pycanopen_e35.eds", Reader::Dcf, 1, 1, 1, 0, 0, 0, 0, "",
     "EDSVersion 402 is text; OptionalObjects lists 0x6505, which has no section (no object error)"},
    {"canopen/canopennode_DS301_profile.eds", Reader::Dcf, 0, 0, 1, 0, 1, 33, 170, "",
     "ModificationTime 2:07AM has its colon at index 1; DeviceInfo lacks OrderCode"},
    {"canopen/canopendemo_demoDevice.eds", Reader::Dcf, 0, 0, 1, 0, 1, 47, 282, "",
     "ModificationTime 4:49PM has its colon at index 1; DeviceInfo lacks OrderCode"},
    {"canopen/lely_co-sdev.dcf", Reader::Dcf, 0, 0, 0, 0, 1, 28, 32, "",
     "no FileInfo; a value of every basic type, in the forms other tools write"},
    {"canopen/lely_coapp-fiber-master.dcf", Reader::Dcf, 0, 0, 0, 0, 1, 24, 170, "",
     "no FileInfo; 1F81 with CompactSubObj 127 expands to 127 sub-entries and the one its Value section adds"},
    {"canopen/canopendemo_demoDevice.xdd", Reader::Xdc, 1, 0, 1, 0, 1, 48, 286, "",
     "CiA 311 v1.1 under prefixes, objects taking their types and values from the parameters; the identity has no "
     "orderNumber, the network management no deviceCommissioning"},
    {"canopen/canopennode_DS301_profile.xpd", Reader::Xdc, 1, 0, 1, 0, 1, 55, 241, "",
     "CiA 311 v1.1 as the demo device"},
    {"canopen/canopeneditor_minimal_project.xdd", Reader::Xdc, 1, 0, 1, 0, 1, 10, 28, "",
     "CiA 311 v1.1 as the demo device, empty vendor name and product id"},
    {"ethercat/soes_xmc4300_esi.xml", Reader::Esi, 1, 0, 1, 0, 0, 0, 0, "",
     "the device has no Profile/Dictionary: no PDO counts, no objects",
     "the file has no object dictionary for device \"ATO sample application\" (product code 0x12783456, revision "
     "0x00000001)"},
    {"ethercat/soes_xmc4_dynpdo_esi.xml", Reader::Esi, 1, 1, 1, 0, 1, 20, 88, "", ""},
    {"ethercat/soes_lan9252_esi.xml", Reader::Esi, 1, 1, 1, 0, 1, 13, 30, "", "ProductCode 1234 in decimal"},
    {"ethercat/kickcat_esi_test_complex.xml", Reader::Esi, 1, 1, 1, 0, 1, 5, 11, "", "Vendor Id #x0CAFE"},
    {"ethercat/kickcat_esi_test_multi_device.xml", Reader::Esi, 1, 1, 1, 0, 1, 1, 1, "", "the first device"},
};

std::unique_ptr<CCANopenParameterFile> MakeFile(Reader reader) {
  if (reader == Reader::Dcf) return std::make_unique<CDcfParameterFile>();
  if (reader == Reader::Xdc) return std::make_unique<CXdcParameterFile>();
  return std::make_unique<CEsiParameterFile>();
}

int Entries(CObjectDictionary& dictionary) {
  int entries = 0;
  std::unique_ptr<CObjectEntryWalker> walker(dictionary.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) ++entries;
  return entries;
}

}  // namespace

TEST(ThirdPartyFiles, EachFileHasTheOutcomeTheRulesGiveIt) {
  if (ExternalFile("x").empty()) GTEST_SKIP() << "the third-party files are not there";
  for (const Outcome& o : kOutcomes) {
    SCOPED_TRACE(std::string(o.file) + ": " + o.why);
    const std::string bytes = ReadFile(ExternalFile(o.file));
    ASSERT_FALSE(bytes.empty());
    CParameterExportImportReportHandling report;
    std::unique_ptr<CCANopenParameterFile> file = MakeFile(o.reader);
    file->SetReportHandling(&report);
    ASSERT_TRUE(LoadBytes(*file, bytes));
    CFileInfo fileInfo;
    CDeviceInfo deviceInfo;
    CComments comments;
    CDeviceCommissioning commissioning;
    CObjectDictionary dictionary;
    dictionary.filter.allowInternal = 1;
    EXPECT_EQ(file->ReadFileInfo(nullptr, &fileInfo, nullptr), o.fileInfo);
    EXPECT_EQ(file->ReadDeviceInfo(nullptr, &deviceInfo, nullptr), o.deviceInfo);
    EXPECT_EQ(file->ReadComments(nullptr, &comments, nullptr), o.comments);
    EXPECT_EQ(file->ReadDeviceCommissioning(nullptr, &commissioning, nullptr), o.commissioning);
    EXPECT_EQ(file->ReadObjectDictionary(nullptr, &dictionary, nullptr), o.dictionary);
    EXPECT_EQ(dictionary.GetCount(), o.objects);
    EXPECT_EQ(Entries(dictionary), o.entries);
    std::string firstError;
    for (const auto& network : report.GetNetworks()) {
      for (const auto& e : network->objectErrors) {
        if (!firstError.empty()) continue;
        CStdStr<WCHAR> line;
        line.Format(u"%i 0x%.4X/0x%.2X %s", e->kind, static_cast<unsigned>(e->index),
                    static_cast<unsigned>(e->subIndex), e->errorDescription.c_str());
        firstError = Narrow(line);
      }
    }
    EXPECT_EQ(firstError, o.firstError);
    EXPECT_EQ(FileErrorText(report), o.refusal);
    std::int32_t nodes = -1;
    EXPECT_TRUE(file->GetNodeCount(&nodes));
    EXPECT_EQ(nodes, 0);
  }
}

TEST(ThirdPartyFiles, WhatSingleFilesCallFor) {
  if (ExternalFile("x").empty()) GTEST_SKIP() << "the third-party files are not there";
  // The sample EDS reads its file information up to the missing FileVersion.
  {
    CDcfParameterFile file;
    ASSERT_TRUE(LoadBytes(file, ReadFile(ExternalFile("canopen/pycanopen_sample.eds"))));
    CFileInfo info;
    EXPECT_FALSE(file.ReadFileInfo(nullptr, &info, nullptr));
    EXPECT_EQ(Narrow(info.FileName), "test.dcf");
    CDeviceCommissioning commissioning;
    EXPECT_FALSE(file.ReadDeviceCommissioning(nullptr, &commissioning, nullptr));
    EXPECT_EQ(commissioning.NodeID, 0x10);
    EXPECT_EQ(commissioning.Baudrate, 500u);
  }
  // The ESI files' identification: a product code in decimal, an odd-width vendor id, the first device.
  struct Identity {
    const char* file;
    std::uint32_t vendor, product, revision;
    const char* name;
  };
  for (const Identity& id :
       {Identity{"ethercat/soes_lan9252_esi.xml", 0x1337, 1234, 0, "evb9252_dig"},
        Identity{"ethercat/kickcat_esi_test_complex.xml", 0xCAFE, 0x5678, 2, "kickcat_esi_test_complex"},
        Identity{"ethercat/kickcat_esi_test_multi_device.xml", 0xCAFE, 0x1111, 1, "kickcat_multi_dev_alpha"},
        Identity{"ethercat/soes_xmc4300_esi.xml", 0x1337, 0x12783456, 1, "ATO sample application"}}) {
    SCOPED_TRACE(id.file);
    CEsiParameterFile file;
    ASSERT_TRUE(LoadBytes(file, ReadFile(ExternalFile(id.file))));
    CDeviceInfo info;
    file.ReadDeviceInfo(nullptr, &info, nullptr);
    EXPECT_EQ(info.VendorNumber, id.vendor);
    EXPECT_EQ(info.ProductNumber, id.product);
    EXPECT_EQ(info.RevisionNumber, id.revision);
    EXPECT_EQ(Narrow(info.ProductName), id.name);
  }
}

TEST(ThirdPartyFiles, TheEdsAndXpdOfOneDeviceAgree) {
  if (ExternalFile("x").empty()) GTEST_SKIP() << "the third-party files are not there";
  // The XPD is CiA 311 v1.1; rewritten into the v1.0 identifications, with the slave's entity type and
  // without namespace prefixes, its object list reads as well. What both files state must agree.
  std::string xpd = ReadFile(ExternalFile("canopen/canopennode_DS301_profile.xpd"));
  const auto replace = [&](const std::string& from, const std::string& to) {
    for (auto at = xpd.find(from); at != std::string::npos; at = xpd.find(from, at + to.size())) {
      xpd.replace(at, from.size(), to);
    }
  };
  replace("CANopen device profile", "CAN device profile");
  replace("CANopen communication network profile", "CAN Comm Net Profile");
  replace("<ApplicationLayers>", "<ApplicationLayers communicationEntityType=\"slave\">");
  replace("q2:CANopenObjectList", "CANopenObjectList");
  CXdcParameterFile xdc;
  ASSERT_TRUE(LoadBytes(xdc, xpd));
  CObjectDictionary fromXpd;
  ASSERT_TRUE(ReadAllObjects(xdc, fromXpd));
  CDcfParameterFile eds;
  ASSERT_TRUE(LoadBytes(eds, ReadFile(ExternalFile("canopen/canopennode_DS301_profile.eds"))));
  CObjectDictionary fromEds;
  ASSERT_TRUE(ReadAllObjects(eds, fromEds));
  // The EDS leaves out the objects the device does not enable; every object it has, the XPD has too,
  // with the same sub-objects and names.
  std::map<std::pair<int, int>, std::string> xpdObjects;
  std::unique_ptr<CObjectEntryWalker> xpdWalker(fromXpd.CreateWalker());
  for (bool more = xpdWalker->First(); more; more = xpdWalker->Next()) {
    const CObjectEntry& e = *xpdWalker->Current();
    xpdObjects[{e.GetIndex(), e.GetSubIndex()}] = Narrow(e.GetName());
  }
  int agreed = 0;
  std::unique_ptr<CObjectEntryWalker> walker(fromEds.CreateWalker());
  for (bool more = walker->First(); more; more = walker->Next()) {
    const CObjectEntry& e = *walker->Current();
    SCOPED_TRACE(Narrow(e.GetName()));
    const auto found = xpdObjects.find({e.GetIndex(), e.GetSubIndex()});
    ASSERT_NE(found, xpdObjects.end());
    EXPECT_EQ(found->second, Narrow(e.GetName()));
    ++agreed;
  }
  EXPECT_EQ(agreed, 170);
  EXPECT_EQ(fromEds.GetCount(), 33u);
  EXPECT_EQ(fromXpd.GetCount(), 55u);
}

TEST(ThirdPartyFiles, EveryDcfAndEdsImportsOrIsRefusedWithItsReason) {
  if (ExternalFile("x").empty()) GTEST_SKIP() << "the third-party files are not there";
  const std::string noVersion =
      "2 [Comments] no \"Software Version:\" line: the firmware version of the file is unknown, its values are "
      "imported as those of the controller's firmware";
  const std::string noComments =
      "2 [Comments] no [Comments] section: the firmware version of the file is unknown, its values are imported as "
      "those of the controller's firmware";
  // Their default values relative to the node id take the device's.
  const std::string device =
      "2 [DeviceComissioning] node-id-relative values are taken with the node id 3 of the device";
  struct Case {
    const char* file;
    int dictionary;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"canopen/pycanopen_sample.eds",
       1,
       {"2 [1018] 0x1018 SubNumber is 5, but the file has 4 sub-objects of the object: every one is read",
        "2 [1003] 0x1003 SubNumber is 9, but the file has 6 sub-objects of the object: every one is read",
        "2 [ManufacturerObjects] SupportedObjects is 0, but the list has objects up to the key 1: every listed "
        "object is read",
        noVersion}},
      {"canopen/pycanopen_datatypes.eds", 1, {noVersion}},
      {"canopen/pycanopen_e35.eds",
       0,
       {"2 [FileInfo] EDSVersion \"402\" is no version of the format (such as 4.0): the file is read as it is", device,
        "1 [OptionalObjects] 0x6505 0x6505 is listed, but the file has no section [6505]: the object is not read",
        noVersion}},
      {"canopen/canopennode_DS301_profile.eds", 1, {device, noVersion}},
      {"canopen/canopendemo_demoDevice.eds", 1, {device, noVersion}},
      {"canopen/lely_co-sdev.dcf", 1, {noComments}},
      {"canopen/lely_coapp-fiber-master.dcf", 1, {device, noComments}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Reporting<CDcfParameterFile> file;
    file.SetOutsideFile(true);
    file.SetTargetNodeId(3);
    ASSERT_TRUE(LoadBytes(file, ReadFile(ExternalFile(c.file))));
    CObjectDictionary dictionary;
    EXPECT_EQ(file.ReadObjectDictionary(nullptr, &dictionary, nullptr), c.dictionary);
    std::uint16_t words[4] = {};
    EXPECT_TRUE(file.GetImportFirmwareVersion(words, [](std::uint16_t current[4]) { return current != nullptr; }));
    EXPECT_EQ(FileMessages(file.report), c.messages);
  }
}

TEST(ThirdPartyFiles, TheEdsAndTheXmlFileOfOneDeviceGiveTheSameDictionary) {
  if (ExternalFile("x").empty()) GTEST_SKIP() << "the third-party files are not there";
  // Each pair describes one device; the XML files read as they are. The EDS leaves out the objects its
  // tool marks disabled; every entry it has, the XML file has too, the same in every part but two the
  // formats cannot share: the XML format has one type for octet strings and domains (BITSTRING), whose
  // default it writes as bytes apart, and a string default the EDS reader may take as Windows-1252 text.
  struct Pair {
    const char* eds;
    const char* xml;
    std::size_t edsObjects, xmlObjects;
    int edsEntries;
  };
  for (const Pair& pair :
       {Pair{"canopen/canopennode_DS301_profile.eds", "canopen/canopennode_DS301_profile.xpd", 33, 55, 170},
        Pair{"canopen/canopendemo_demoDevice.eds", "canopen/canopendemo_demoDevice.xdd", 47, 48, 282}}) {
    SCOPED_TRACE(pair.xml);
    CDcfParameterFile eds;
    ASSERT_TRUE(LoadBytes(eds, ReadFile(ExternalFile(pair.eds))));
    CObjectDictionary fromEds;
    ASSERT_TRUE(ReadAllObjects(eds, fromEds));
    CXdcParameterFile xml;
    ASSERT_TRUE(LoadBytes(xml, ReadFile(ExternalFile(pair.xml))));
    CObjectDictionary fromXml;
    ASSERT_TRUE(ReadAllObjects(xml, fromXml));
    EXPECT_EQ(fromEds.GetCount(), pair.edsObjects);
    EXPECT_EQ(fromXml.GetCount(), pair.xmlObjects);
    const auto withoutBlanks = [](CStdStr<WCHAR> text) {
      text.erase(std::remove(text.begin(), text.end(), u' '), text.end());
      return text;
    };
    const std::set<std::uint32_t> octets = {0, korvel::exchange::kTypeDomain, 0x0A};
    int compared = 0;
    std::unique_ptr<CObjectEntryWalker> walker(fromEds.CreateWalker());
    for (bool more = walker->First(); more; more = walker->Next()) {
      const CObjectEntry& e = *walker->Current();
      SCOPED_TRACE(Narrow(e.GetName()));
      const CObjectEntry* x = fromXml.FindEntry(e.GetIndex(), e.GetSubIndex());
      ASSERT_NE(x, nullptr);
      // Everything but the number format, in which each reader writes values back as its file wrote them.
      const auto parts = [](const CObjectEntry& entry) {
        std::string line = PrintEntry(entry);
        line.erase(line.find(" type="), line.find(" access=") - line.find(" type="));
        line.erase(line.find(" default="), line.find(" value=") - line.find(" default="));
        CStdStr<WCHAR> access;
        entry.GetDcfAccessTypeText(access);
        return line + " " + Narrow(access);
      };
      EXPECT_EQ(parts(*x), parts(e));
      const bool octet = octets.count(e.GetDataType()) != 0 && octets.count(x->GetDataType()) != 0;
      if (!octet) {
        EXPECT_EQ(x->GetDataType(), e.GetDataType());
      }
      const CStdStr<WCHAR> asWindows1252(korvel::text::Cp1252ToUtf16(Narrow(x->GetDefaultValue())));
      if (octet) {
        EXPECT_EQ(withoutBlanks(x->GetDefaultValue()), withoutBlanks(e.GetDefaultValue()));
      } else if (e.GetDefaultValue() != x->GetDefaultValue()) {
        EXPECT_EQ(e.GetDefaultValue(), asWindows1252);
      }
      ++compared;
    }
    EXPECT_EQ(compared, pair.edsEntries);
  }
}
