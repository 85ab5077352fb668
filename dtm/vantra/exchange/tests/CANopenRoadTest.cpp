// The DCF road through the manager over the strict fake controller: a DCF export on the update path run
// twice and its import bringing the values back (generic and Lirak2 rows; the Lirak3 new-file path from an
// ESI description and back), the lrp import through the description's DCF, files that
// cannot be read reaching no controller, and failures at every command of an import.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "ExchangeRoadSupport.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/EsiParameterFile.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/exchange/FileConversions.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "testing/exchange/ControllerImages.h"
#include "testing/exchange/LrpWriter.h"

using namespace korvel::testing;

namespace {

constexpr WORD kVersions[4] = {0x2110, 5, 2, 3};

class DcfRoad : public ExchangeRoad {
 protected:
  DcfRoad() {
    std::memcpy(model.Controller().versions, kVersions, sizeof kVersions);
    model.Controller().nodeId = 1;
    Serve(Template());
    model.SetObject(0x2100, 1, Le16(3000));
    manager.SetOption(1);
    manager.SetReportKind(1);
    manager.SetContext(&adjustment);
    UseFamilyOnTheController(u"Generic CANopen");
  }

  // The controller holds every object of the template with the template's values; the application
  // adjustment serves the template as the controller's description.
  void Serve(const std::string& dcfTemplate) {
    CDcfParameterFile file;
    EXPECT_TRUE(LoadBytes(file, dcfTemplate));
    CObjectDictionary dictionary;
    EXPECT_TRUE(ReadAllObjects(file, dictionary));
    LoadController(model, dictionary);
    adjustment.Serve(1, {kVersions[0], kVersions[1], kVersions[2], kVersions[3]}, dcfTemplate);
  }

  // The family's processes and parameter device, over the fake controller.
  void UseFamilyOnTheController(const char16_t* family) {
    EXPECT_TRUE(UseFamily(family));
    manager.SetDeviceOption(&model);
  }

  // The Lirak-like template with its motor name read-only: a writable string is never written (the device
  // access refuses it), which fails a write pass (see AStringThatCannotBeWrittenFailsThePassWithoutAStore).
  static std::string Template() {
    std::string text = ReadFile(DataFile("lirak_like.dcf"));
    const std::size_t section = text.find("[2200]");
    const std::size_t access = text.find("AccessType=rw", section);
    text.replace(access, 13, "AccessType=ro");
    return text;
  }

  // The template with its receive mapping as a record with the number of mapped objects in subindex 0 (two
  // objects mapped), as a controller's own DCF lists it, in place of the compact form without that count.
  static std::string MappingRecordTemplate() {
    std::string text = Template();
    const std::size_t begin = text.find("[1600]");
    const std::size_t end = text.find("[1A00]");
    text.replace(begin, end - begin,
                 "[1600]\nSubNumber=3\nParameterName=Receive PDO Mapping\nObjectType=0x9\n\n"
                 "[1600sub0]\nParameterName=Number of mapped objects\nObjectType=0x7\nDataType=0x0005\n"
                 "AccessType=rw\nDefaultValue=0\nPDOMapping=0\nParameterValue=2\n\n"
                 "[1600sub1]\nParameterName=Mapped object 1\nObjectType=0x7\nDataType=0x0007\nAccessType=rw\n"
                 "DefaultValue=0\nPDOMapping=0\nParameterValue=0x60400010\n\n"
                 "[1600sub2]\nParameterName=Mapped object 2\nObjectType=0x7\nDataType=0x0007\nAccessType=rw\n"
                 "DefaultValue=0\nPDOMapping=0\nParameterValue=0x60600008\n\n");
    return text;
  }

  static std::vector<std::uint8_t> Le16(std::uint16_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  }
};

}  // namespace

TEST_F(DcfRoad, AnUpdatePathExportRunsTwiceAndItsImportBringsTheValuesBack) {
  // The generic row and the Lirak2 row share the DCF processes; each exports on the update path of the
  // served template and imports through its own parameter device. The Lirak2 device writes a PDO mapping as
  // a group (count 0, the mapped objects, then the count); without the count in the file it writes nothing
  // of the mapping, fails the pass, and only resets.
  struct Row {
    const char* name;
    const char16_t* family;
    std::string dcfTemplate;
    bool imported;
    std::vector<std::string> mappingWrites;  // the import's writes of 0x1600, in order
  };
  const Row rows[] = {
      {"generic, compact mapping",
       u"Generic CANopen",
       Template(),
       true,
       {"0x1600/0x01=00000000", "0x1600/0x02=00000000"}},
      {"generic, mapping record",
       u"Generic CANopen",
       MappingRecordTemplate(),
       true,
       {"0x1600/0x00=02", "0x1600/0x01=10004060", "0x1600/0x02=08006060"}},
      {"Lirak2, mapping record",
       u"LIRAK2",
       MappingRecordTemplate(),
       true,
       {"0x1600/0x00=00", "0x1600/0x01=10004060", "0x1600/0x02=08006060", "0x1600/0x00=02"}},
      {"Lirak2, compact mapping without its count", u"LIRAK2", Template(), false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Serve(row.dcfTemplate);
    UseFamilyOnTheController(row.family);
    model.SetObject(0x2100, 1, Le16(3000));
    const std::string path = folder.File("params.dcf");
    // The template's device information stays; the controller's value is in the file.
    ASSERT_NO_FATAL_FAILURE(
        ExpectExportsTwiceHolding(path, {"FileName=params.dcf", "ProductName=Lirak Servo", "ParameterValue=3000"}));
    model.SetObject(0x2100, 1, Le16(7));
    model.ClearLog();
    const int stores = model.Controller().stores;
    const int resets = model.Controller().resets;
    EXPECT_EQ(Run(false, path), row.imported ? IPEI_SUCCEEDED : IPEI_ERROR) << Report();
    EXPECT_EQ(*model.Value(0x2100, 1), Le16(3000));
    EXPECT_EQ(model.Controller().stores, stores + (row.imported ? 1 : 0));
    EXPECT_EQ(model.Controller().resets, resets + 1);
    std::vector<std::string> mapping;
    for (const std::string& write : model.Writes()) {
      if (write.rfind("0x1600/", 0) == 0) mapping.push_back(write);
    }
    EXPECT_EQ(mapping, row.mappingWrites);
  }
}

TEST_F(DcfRoad, AFileThatCannotBeReadReachesNoController) {
  const std::string good = folder.File("good.dcf");
  ASSERT_EQ(Run(true, good), IPEI_SUCCEEDED) << Report();
  const std::string bytes = ReadFile(good);
  const std::pair<const char*, std::string> rows[] = {
      {"missing", ""},
      {"damaged section", bytes.substr(0, bytes.find("[2100sub1]")) + "[2100sub1\nDataType=0x0006\n"},
      {"object list without its section",
       [&] {
         std::string text = bytes;
         text.replace(text.find("[2300]"), 6, "[2301]");
         return text;
       }()},
  };
  for (const auto& [name, content] : rows) {
    SCOPED_TRACE(name);
    const std::string path =
        std::strcmp(name, "missing") == 0 ? folder.File("none.dcf") : folder.Write("bad.dcf", content);
    model.ClearLog();
    EXPECT_EQ(Run(false, path), IPEI_ERROR);
    EXPECT_TRUE(model.Log().empty());
  }
}

TEST_F(DcfRoad, AFileOfAnotherToolImportsWithoutItsFirmwareVersionAndWithValuesRelativeToTheNodeId) {
  // The exported file as another tool writes it: no [Comments], node id 0, a value relative to the node id
  // (the controller's, 1).
  const std::string exported = folder.File("params.dcf");
  ASSERT_EQ(Run(true, exported), IPEI_SUCCEEDED) << Report();
  std::string text = ReadFile(exported);
  const std::size_t comments = text.find("[Comments]");
  ASSERT_NE(comments, std::string::npos);
  text.erase(comments, text.find('[', comments + 1) - comments);
  const std::size_t node = text.find("NodeID=");
  ASSERT_NE(node, std::string::npos);
  text.replace(node, text.find('\n', node) - node, "NodeID=0\r");
  const std::size_t value = text.find("ParameterValue=3000");
  ASSERT_NE(value, std::string::npos);
  text.replace(value, 19, "ParameterValue=$NODEID + 2999");
  const std::string path = folder.Write("other.dcf", text);
  model.SetObject(0x2100, 1, Le16(7));
  const int stores = model.Controller().stores;
  ASSERT_EQ(Run(false, path), IPEI_SUCCEEDED) << Report();
  EXPECT_EQ(*model.Value(0x2100, 1), Le16(3000));
  EXPECT_EQ(model.Controller().stores, stores + 1);
  const std::string report = Report();
  EXPECT_NE(report.find("no [Comments] section: the firmware version of the file is unknown"), std::string::npos)
      << report;
  EXPECT_NE(report.find("node-id-relative values are taken with the node id 1 of the device"), std::string::npos)
      << report;
}

TEST_F(DcfRoad, FailingAtEveryCommandNeverStoresAfterAFailedWrite) {
  const std::string path = folder.File("params.dcf");
  ASSERT_NO_FATAL_FAILURE(ImportFailingEachCommand(
      path, 5, [&] { model.ClearLog(); },
      [&](std::int32_t state) {
        ASSERT_TRUE(state == IPEI_ERROR || state == IPEI_SUCCEEDED) << state;
        // A store comes only after a write pass in which every command succeeded.
        bool failedBefore = false;
        for (const LoggedCommand& command : model.Log()) {
          if (command.name == u"Store") {
            EXPECT_FALSE(failedBefore && command.succeeded);
          }
          failedBefore = failedBefore || !command.succeeded;
        }
      }));
  // Every export succeeds again after failures of its own.
  for (int n = 1; n <= 3; ++n) {
    model.FailCommand(n);
    Run(true, folder.File("again.dcf"));
    model.FailCommand(0);
  }
  EXPECT_EQ(Run(true, folder.File("again.dcf")), IPEI_SUCCEEDED);
  model.Controller().stores = 0;
  EXPECT_EQ(Run(false, path), IPEI_SUCCEEDED);
  EXPECT_EQ(model.Controller().stores, 1);
}

TEST_F(DcfRoad, AnLrpImportTakesItsObjectsFromTheDescriptionAndItsValuesFromTheFile) {
  LrpHeader header;
  const std::string bytes = LrpFile(
      header, {{0x2100, 1, u"Current limit", 0x0006, u"rw", u"1234"}, {0x6060, 0, u"Mode", 0x0002, u"rw", u"1"}},
      false);
  const std::string path = folder.Write("params.lrp", bytes);
  ASSERT_EQ(Run(false, path), IPEI_SUCCEEDED) << Report();
  EXPECT_EQ(*model.Value(0x2100, 1), Le16(1234));
  EXPECT_EQ(*model.Value(0x6060, 0), (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(model.Controller().stores, 1);
  // A truncated lrp file writes nothing.
  model.ClearLog();
  const std::string cut = folder.Write("cut.lrp", bytes.substr(0, bytes.size() - 3));
  EXPECT_EQ(Run(false, cut), IPEI_ERROR);
  EXPECT_TRUE(model.Writes().empty());
}

TEST_F(DcfRoad, AStringThatCannotBeWrittenFailsThePassWithoutAStore) {
  // The template's own motor name is writable: the write pass fails at it, and the controller is only
  // reset, so it comes back with the parameters it had stored.
  std::string text = ReadFile(DataFile("lirak_like.dcf"));
  const std::string path = folder.Write("writable.dcf", text);
  model.Object(0x2200, 0).readOnly = false;
  ASSERT_EQ(Run(false, path), IPEI_ERROR);
  EXPECT_EQ(model.Controller().stores, 0);
  EXPECT_EQ(model.Controller().resets, 1);
  EXPECT_NE(Report().find("0x2200"), std::string::npos);
}

TEST(FileConversions, DcfFileNamesStayOneComponentBesideTheTarget) {
  CXdcToDcfParameterConversion conversion;
  conversion.SetPaths(u"/data/in.xdc", u"/data/out.dcf");
  struct Row {
    const char16_t* network;
    std::uint32_t number;
    const char* expected;
  };
  const Row rows[] = {
      {u"Machine", 1, "/data/out-Machine.dcf"},
      {u"", 3, "/data/out-Network3.dcf"},
      {u"../../etc/evil", 0, "/data/out-.._.._etc_evil.dcf"},
      {u"a\\b", 0, "/data/out-a_b.dcf"},
      {u"..", 0, "/data/out-__.dcf"},
      {u".", 0, "/data/out-_.dcf"},
      {u"tab\there\x01", 0, "/data/out-tab_here_.dcf"},
  };
  for (const Row& row : rows) {
    CDeviceCommissioning commissioning;
    commissioning.NetworkName = row.network;
    commissioning.NetNumber = row.number;
    CStdStr<WCHAR> name;
    ASSERT_TRUE(conversion.MakeDcfFileName(commissioning, name));
    EXPECT_EQ(Narrow(name), row.expected);
  }
}

TEST_F(DcfRoad, XdcToDcfWritesOneFilePerNetworkAndKeepsAHostileNameInTheFolder) {
  ASSERT_TRUE(manager.SetDeviceFamily(u"LIRAK2 P"));
  const std::string original = ReadFile(DataFile("network.xdc"));
  std::string hostile = original;
  hostile.replace(hostile.find("networkName=\"Internal Network\""), 30, "networkName=\"../../evil&#9;x\"");
  struct Row {
    const char* name;
    std::string source;
    std::vector<std::string> files;
  };
  // The controller's own profile of this file has no dummy usage and its second interconnection profile
  // a date that does not exist: neither gives a DCF, the run ends with result 0, and the DCF of the
  // first interconnection profile stays written.
  const Row rows[] = {{"as it is", original, {"out-Internal Network.dcf"}},
                      {"hostile", hostile, {"out-.._.._evil_x.dcf"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string sub = folder.File(row.name);
    std::filesystem::create_directories(sub + "/deeper");
    const std::string source = folder.Write(std::string(row.name) + ".xdc", row.source);
    int result = -1;
    Convert(source, sub + "/deeper/out.dcf", &result);
    EXPECT_EQ(result, 0);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sub)) {
      if (entry.is_regular_file()) written.push_back(entry.path().lexically_relative(sub + "/deeper").string());
    }
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected = row.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected) << Report();
    EXPECT_NE(ReadFile(sub + "/deeper/" + row.files.back()).find("[DeviceComissioning]"), std::string::npos);
  }
}

TEST_F(DcfRoad, LrpToDcfFillsTheDescriptionOfTheFirmwareThatWroteIt) {
  LrpHeader header;
  const std::string lrp =
      folder.Write("old.lrp", LrpFile(header, {{0x2100, 1, u"Current limit", 0x0006, u"rw", u"1234"}}, false));
  RecordingCallback callback;
  ASSERT_TRUE(manager.StartConversion(Wide(lrp), Wide(folder.File("new.dcf")), &callback, false));
  EXPECT_EQ(callback.AwaitEnd(), (Notice{Notice::End, 1, 0}));
  const std::string text = ReadFile(folder.File("new.dcf"));
  EXPECT_NE(text.find("ParameterValue=0x04D2"), std::string::npos) << Report();
  EXPECT_NE(text.find("FileName=new.dcf"), std::string::npos);
  // The controller is not touched beyond its connection data.
  EXPECT_TRUE(model.Writes().empty());
  // A source that cannot be read starts nothing.
  EXPECT_FALSE(manager.StartConversion(Wide(folder.File("none.lrp")), Wide(folder.File("x.dcf")), false));
}

TEST_F(DcfRoad, StoppingAtEveryCommandOnlyResetsAndNeverStores) {
  const std::string path = folder.File("params.dcf");
  const int commands = ImportCommands(path);
  for (int n = 1; n <= commands; ++n) {
    SCOPED_TRACE(n);
    model.Controller().stores = 0;
    model.ClearLog();
    model.BeforeCommand(n, [&] { manager.GetFactory()->GetCurrentProcess()->GetRunningFlag()->store(FALSE); });
    const std::int32_t state = Run(false, path);
    model.BeforeCommand(0, nullptr);
    const std::vector<LoggedCommand> log = model.Log();
    ASSERT_GE(static_cast<int>(log.size()), n);
    // Stopped before the store: the controller is reset and keeps what it had stored.
    const auto first = log.begin();
    if (std::any_of(first, first + n, [](const LoggedCommand& c) { return c.name == u"Store"; })) continue;
    EXPECT_EQ(state, IPEI_STOPPED);
    EXPECT_EQ(model.Controller().stores, 0);
    EXPECT_TRUE(std::any_of(first + n - 1, log.end(), [](const LoggedCommand& c) { return c.name == u"ResetDevice"; }));
  }
}

TEST_F(DcfRoad, StringsWithTheCharactersOfTheKeySyntaxComeBackFromTheExportedFile) {
  // The motor name as the controller holds it, exported on the update path of the template and read back
  // from the file.
  const std::string path = folder.File("strings.dcf");
  for (const char* text : {"Servo; Brake", "Servo ; Brake", "=Motor", "[Axis 1] Controlword", " padded ", "\"x\""}) {
    SCOPED_TRACE(text);
    model.SetObject(0x2200, 0, std::vector<std::uint8_t>(text, text + std::strlen(text)));
    ASSERT_EQ(Run(true, path), IPEI_SUCCEEDED) << Report();
    CDcfParameterFile file;
    ASSERT_TRUE(LoadBytes(file, ReadFile(path)));
    CObjectDictionary dictionary;
    ASSERT_TRUE(ReadAllObjects(file, dictionary));
    CStdStr<WCHAR> value;
    ASSERT_TRUE(dictionary.FindEntry(0x2200, 0)->GetValueText(value));
    EXPECT_EQ(Narrow(value), text);
  }
}

// A Tovix2-like controller with two networks behind it, described by an XDC file with two
// interconnection profiles.
class XdcRoad : public ExchangeRoad {
 protected:
  XdcRoad() {
    description = ReadFile(DataFile("tovix2_like.xdc"));
    CXdcParameterFile file;
    EXPECT_TRUE(LoadBytes(file, description));
    CObjectDictionary main;
    EXPECT_TRUE(file.ReadObjectDictionary(nullptr, &main, nullptr));
    LoadController(model, main);
    model.Controller().nodeId = 5;
    // Sub-network 0 is network 1 node 9, sub-network 1 network 2 node 7.
    model.SetObject(0x1F2C, 1, {0x00, 0x09, 0x01, 0x00});
    model.SetObject(0x1F2C, 2, {0x00, 0x07, 0x02, 0x00});
    for (int node = 0; node < 2; ++node) {
      CObjectDictionary dictionary;
      dictionary.filter.allowInternal = 1;
      EXPECT_TRUE(file.ReadNodeObjectDictionary(nullptr, node, &dictionary, nullptr));
      LoadController(model, dictionary, &model.SubNode(static_cast<std::uint16_t>(node + 1), node == 0 ? 9 : 7));
    }
    ServeDescribedController(file, description, u"LIRAK2 P");
  }

  std::string description;
};

TEST_F(XdcRoad, ExportTwiceAndImportWriteTheControllerAndBothNetworks) {
  const std::string path = folder.File("machine.xdc");
  ASSERT_NO_FATAL_FAILURE(ExpectExportsTwiceHolding(
      path, {"networkName=\"Internal Network\"", "networkName=\"Slave Network\"", "actualValue=\"100\""}));
  // The routing is cleared before the end; the commands of each network went to its node.
  CStdStr<WCHAR> text;
  ASSERT_TRUE(manager.GetExportImportProcessText(1, text));
  model.ClearLog();
  ASSERT_EQ(Run(false, path), IPEI_SUCCEEDED) << Report();
  int routedToNetwork1 = 0;
  int routedToNetwork2 = 0;
  for (const LoggedCommand& command : model.Log()) {
    for (const auto& parameter : command.layerParameters) {
      routedToNetwork1 += parameter.find(u"RemoteNetworkId=0100") != std::u16string::npos;
      routedToNetwork2 += parameter.find(u"RemoteNetworkId=0200") != std::u16string::npos;
    }
  }
  EXPECT_GT(routedToNetwork1, 0);
  EXPECT_GT(routedToNetwork2, 0);
  EXPECT_EQ(model.Controller().stores, 1);
  // The routing is cleared before the store and the reset, which reach the controller itself.
  bool stored = false;
  for (const LoggedCommand& command : model.Log()) {
    stored = stored || command.name == u"Store";
    if (!stored) continue;
    for (const auto& parameter : command.layerParameters) {
      EXPECT_EQ(parameter.find(u"RemoteNetworkId"), std::u16string::npos) << Narrow(command.name);
    }
  }
  EXPECT_TRUE(stored);
}

TEST_F(XdcRoad, AFileWithoutTheDeviceIdentityImportsAsOneOfTheControllersVersion) {
  const std::string exported = folder.File("machine.xdc");
  ASSERT_EQ(Run(true, exported), IPEI_SUCCEEDED) << Report();
  std::string text = ReadFile(exported);
  const std::size_t begin = text.find("<DeviceIdentity>");
  const std::size_t end = text.find("</DeviceIdentity>");
  ASSERT_TRUE(begin != std::string::npos && end != std::string::npos);
  text.erase(begin, end + std::strlen("</DeviceIdentity>") - begin);
  CXdcParameterFile file;
  ASSERT_TRUE(LoadBytes(file, text));
  std::uint16_t words[4] = {};
  EXPECT_FALSE(file.GetFirmwareVersion(words[0], words[1], words[2], words[3]));
  const std::string path = folder.Write("other.xdc", text);
  const int stores = model.Controller().stores;
  ASSERT_EQ(Run(false, path), IPEI_SUCCEEDED) << Report();
  EXPECT_EQ(model.Controller().stores, stores + 1);
  EXPECT_NE(Report().find("no complete device identity in the file: its firmware version is unknown"),
            std::string::npos)
      << Report();
}

TEST_F(XdcRoad, AFailedNodeWriteIsNotStoredAndAStopBetweenNodesWritesNoFile) {
  const std::string path = folder.File("machine.xdc");
  ASSERT_EQ(Run(true, path), IPEI_SUCCEEDED) << Report();
  // A node object that refuses its value fails the import: reset only.
  for (auto& [key, object] : model.SubNode(2, 7).objects) {
    if (!object.readOnly) {
      object.writeError = kAbortReadOnly;
      break;
    }
  }
  EXPECT_EQ(Run(false, path), IPEI_ERROR);
  EXPECT_EQ(model.Controller().stores, 0);
  EXPECT_GE(model.Controller().resets, 1);
  // Stopped when the first network is selected: no file.
  std::filesystem::remove(path);
  model.BeforeCommand(1, nullptr);
  int commandsBeforeNodes = 0;
  model.ClearLog();
  ASSERT_EQ(Run(true, folder.File("probe.xdc")), IPEI_SUCCEEDED);
  for (const LoggedCommand& command : model.Log()) {
    if (command.name == u"GetObject" && !command.parameters.empty() &&
        command.parameters[0].second == std::vector<std::uint8_t>{0x2C, 0x1F}) {
      break;
    }
    ++commandsBeforeNodes;
  }
  model.BeforeCommand(commandsBeforeNodes + 1,
                      [&] { manager.GetFactory()->GetCurrentProcess()->GetRunningFlag()->store(FALSE); });
  EXPECT_EQ(Run(true, path), IPEI_STOPPED);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(XdcRoad, TheControllersDcfGoesToXdcAndBack) {
  // XDC to one DCF per network, then the controller's DCF (with a value changed) into its XDC.
  const std::string source = folder.Write("machine.xdc", description);
  ASSERT_EQ(Convert(source, folder.File("split.dcf")), (Notice{Notice::End, 1, 0})) << Report();
  for (const char* name : {"split-Machine.dcf", "split-Internal Network.dcf", "split-Slave Network.dcf"}) {
    EXPECT_TRUE(std::filesystem::exists(folder.File(name))) << name;
  }
  std::string dcf = ReadFile(folder.File("split-Machine.dcf"));
  const std::size_t section = dcf.find("[6040]");
  ASSERT_NE(section, std::string::npos);
  const std::size_t value = dcf.find("ParameterValue=", section);
  dcf.replace(value, dcf.find('\n', value) - value, "ParameterValue=0x0007");
  const std::string changed = folder.Write("changed.dcf", dcf);
  ASSERT_EQ(Convert(changed, folder.File("back.xdc")), (Notice{Notice::End, 1, 0})) << Report();
  const std::string xdc = ReadFile(folder.File("back.xdc"));
  EXPECT_NE(xdc.find("actualValue=\"7\""), std::string::npos);
  EXPECT_NE(xdc.find("actualValue=\"-3\""), std::string::npos);
  EXPECT_TRUE(model.Writes().empty());
  EXPECT_FALSE(CDcfToXdcParameterConversion::IsTovixLayout(*std::make_unique<CObjectDictionary>()));
}

TEST_F(XdcRoad, AnObjectNameWithTheCharactersOfTheKeySyntaxGoesIntoADcfThatLoads) {
  std::string named = description;
  const std::string original = "name=\"Controlword\"";
  ASSERT_NE(named.find(original), std::string::npos);
  named.replace(named.find(original), original.size(), "name=\"[Axis 1] Controlword; =1\"");
  const std::string source = folder.Write("named.xdc", named);
  ASSERT_EQ(Convert(source, folder.File("named.dcf")), (Notice{Notice::End, 1, 0})) << Report();
  CDcfParameterFile file;
  ASSERT_TRUE(LoadBytes(file, ReadFile(folder.File("named-Machine.dcf"))));
  CObjectDictionary dictionary;
  ASSERT_TRUE(ReadAllObjects(file, dictionary));
  EXPECT_EQ(Narrow(dictionary.FindEntry(0x6040, 0)->GetName()), "[Axis 1] Controlword; =1");
}

TEST(EsiRoad, ALirak3DcfExportBuildsANewFileFromTheEsiDescriptionAndItsImportBringsTheValuesBack) {
  const std::string esiPath = ExternalFile("ethercat/soes_xmc4_dynpdo_esi.xml");
  if (esiPath.empty()) GTEST_SKIP() << "third-party files not present";
  const std::string esi = ReadFile(esiPath);
  // The controller holds every object of the description.
  CEsiParameterFile file;
  ASSERT_TRUE(LoadBytes(file, esi));
  CObjectDictionary dictionary;
  ASSERT_TRUE(ReadAllObjects(file, dictionary));
  FakeCommunicationModel model;
  LoadController(model, dictionary);
  const WORD versions[4] = {0x0100, 0x0001, 0x0002, 0x0003};
  std::memcpy(model.Controller().versions, versions, sizeof versions);
  // The description's one writable variable (UDINT 0x8001) holds a value other than its default.
  const std::vector<std::uint8_t> value = {0x78, 0x56, 0x34, 0x12};
  model.SetObject(0x8001, 0, value);
  FakeApplicationAdjustment adjustment;
  adjustment.Serve(1, {versions[0], versions[1], versions[2], versions[3]}, esi);
  korvel::common::ScriptedMessagePresenter boxes;
  TempFolder folder;
  CParameterExportImportManager manager;
  ASSERT_TRUE(manager.SetDeviceFamily(u"LIRAK3"));
  manager.GetFactory()->GetParameterDevice()->SetPause([](std::uint32_t) {});
  manager.SetContext(&adjustment);
  manager.SetDeviceOption(&model);
  const CStdStr<WCHAR> path(korvel::text::Utf8ToUtf16(folder.File("esi.dcf")));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(manager.Export(path, false, false, false, false));
    std::int32_t state = -1;
    manager.GetExportImportState(state);
    ASSERT_EQ(state, IPEI_SUCCEEDED);
    const std::string text = ReadFile(folder.File("esi.dcf"));
    EXPECT_NE(text.find("[DummyUsage]"), std::string::npos);
    EXPECT_NE(text.find("Dummy0007=0"), std::string::npos);
    EXPECT_NE(text.find("[Comments]"), std::string::npos);
    EXPECT_NE(text.find("FileName=esi.dcf"), std::string::npos);
    EXPECT_NE(text.find("[8001]"), std::string::npos);
  }

  // The file written from the description goes back through the family's DCF import: the changed value comes
  // back, the controller stores once and is reset.
  model.SetObject(0x8001, 0, {7, 0, 0, 0});
  model.ClearLog();
  ASSERT_TRUE(manager.Import(path, false, false, false));
  std::int32_t state = -1;
  manager.GetExportImportState(state);
  CStdStr<WCHAR> report;
  manager.GetReportHandling()->BuildPlainText(report);
  EXPECT_EQ(state, IPEI_SUCCEEDED) << Narrow(report);
  EXPECT_EQ(*model.Value(0x8001, 0), value);
  // The description's other objects are read-only: the variable is the one write.
  EXPECT_EQ(model.Writes(), std::vector<std::string>{"0x8001/0x00=78563412"});
  EXPECT_EQ(model.Controller().stores, 1);
  EXPECT_EQ(model.Controller().resets, 1);
}
