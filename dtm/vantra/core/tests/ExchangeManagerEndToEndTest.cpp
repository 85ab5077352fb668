// The export and import manager over the device DTM's communication model, bound to a parent channel whose
// named-pipe port starts the real simulator program on a copy of the shipped simulation file (or to Saldrow's
// channel in the fake project, which starts it the same way): the whole
// parameter set exported and imported back after the simulator's values were changed, also across a restart
// of the simulator; files that cannot be read refused before they reach the simulator.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/MessageDialog.h"
#include "dtm/vantra/core/ExchangeCommunication.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/DeviceFileSections.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"
#include "testing/exchange/ExchangeFakes.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

using namespace vantra_core_tests;
using korvel::testing::FakeApplicationAdjustment;
using korvel::testing::Notice;
using korvel::testing::RecordingCallback;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Key = std::pair<std::uint16_t, std::uint8_t>;
using Values = std::map<Key, Bytes>;

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

Bytes ValueOf(const CParameterEntry& entry) {
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (!entry.GetValueData(data, size) || data == nullptr || size <= 0) return {};
  return Bytes(data, data + size);
}

std::string Name(Key key) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%04X/%u", key.first, key.second);
  return text;
}

CStdStr<WCHAR> Wide(const std::string& text) { return CStdStr<WCHAR>(korvel::text::Utf8ToUtf16(text)); }
std::string Narrow(const CStdStr<WCHAR>& text) { return korvel::text::Utf16ToUtf8(text); }

// Persistent objects of every integer width and both signs, each given a value other than the file's.
const std::map<Key, std::int64_t> kChanges = {
    {{0x2003, 2}, 0x00001234}, {{0x4110, 1}, 1234}, {{0x4111, 0}, 33},
    {{0x4150, 1}, 250},        {{0x4200, 1}, 120},  {{0x4134, 3}, -5},
};

// The DCF template of the controller, generated from the simulation file's object table: its persistent
// objects of the integer types that can be read (records with their listed subindexes), the version words in
// the device information and the comment lines.
std::string DcfTemplate(const std::string& simulation, const WORD versions[4]) {
  struct Object {
    std::string name;
    std::map<unsigned, std::string> subs;  // subindex -> section body
  };
  static const std::map<std::string, const char*> kTypes = {
      {"INTEGER8", "0x0002"},   {"INTEGER16", "0x0003"},  {"INTEGER32", "0x0004"}, {"UNSIGNED8", "0x0005"},
      {"UNSIGNED16", "0x0006"}, {"UNSIGNED32", "0x0007"}, {"UNSIGNED64", "0x001B"}};
  std::map<unsigned, Object> objects;
  const std::regex block(R"(<parameter uniqueID="\w+" persistent="true">([\s\S]*?)</parameter>)");
  auto field = [](const std::string& body, const std::string& name) {
    std::smatch m;
    return std::regex_search(body, m, std::regex("<" + name + R"((?: [^>]*)?>([^<]*)</)" + name + ">")) ? m[1].str()
                                                                                                        : std::string();
  };
  for (auto it = std::sregex_iterator(simulation.begin(), simulation.end(), block); it != std::sregex_iterator();
       ++it) {
    const std::string body = (*it)[1].str();
    const std::string access = field(body, "access");
    const auto type = kTypes.find(field(body, "type"));
    if ((access != "rw" && access != "ro") || type == kTypes.end() || field(body, "subIndex").empty()) continue;
    const auto index = static_cast<unsigned>(std::stoul(field(body, "index"), nullptr, 0));
    const auto sub = static_cast<unsigned>(std::stoul(field(body, "subIndex"), nullptr, 0));
    const std::string value =
        field(body, "actualValue").empty() ? field(body, "defaultValue") : field(body, "actualValue");
    objects[index].name = field(body, "label");
    objects[index].subs[sub] = "ParameterName=" + field(body, "label") + "\nObjectType=0x7\nDataType=" + type->second +
                               "\nAccessType=" + access + "\nDefaultValue=" + value +
                               "\nPDOMapping=0\nParameterValue=" + value + "\n";
  }
  char device[640];
  std::snprintf(device, sizeof(device),
                "[DeviceInfo]\nVendorName=Korvel Antriebstechnik\nVendorNumber=0x0000019C\nProductName=Vantra\n"
                "ProductNumber=0x%04X%04X\nRevisionNumber=0x%04X%04X\nOrderCode=VT-1\n"
                "BaudRate_10=1\nBaudRate_20=1\nBaudRate_50=1\nBaudRate_125=1\nBaudRate_250=1\nBaudRate_500=1\n"
                "BaudRate_800=1\nBaudRate_1000=1\n"
                "SimpleBootUpMaster=0\nSimpleBootUpSlave=1\nGranularity=8\nDynamicChannelsSupported=0\n"
                "GroupMessaging=0\nNrOfRXPDO=0\nNrOfTXPDO=0\nLSS_Supported=0\n\n",
                versions[0], versions[2], versions[1], versions[3]);
  std::string text =
      "[FileInfo]\nFileName=Vantra.dcf\nFileVersion=1\nFileRevision=0\nEDSVersion=4.0\nDescription=Vantra\n"
      "CreationTime=10:00AM\nCreationDate=01-01-2026\nCreatedBy=Korvel\nModificationTime=10:00AM\n"
      "ModificationDate=01-01-2026\nModifiedBy=Korvel\n\n";
  text += device;
  char comments[256];
  std::snprintf(comments, sizeof(comments),
                "[Comments]\nLines=4\nLine1=Software Version: 0x%04X\nLine2=Hardware Version: 0x%04X\n"
                "Line3=Application Number: 0x%04X\nLine4=Application Version: 0x%04X\n\n",
                versions[0], versions[1], versions[2], versions[3]);
  text += comments;
  text += "[DummyUsage]\nDummy0001=0\nDummy0002=1\nDummy0003=1\nDummy0004=1\nDummy0005=0\nDummy0006=0\nDummy0007=0\n\n";
  text +=
      "[DeviceComissioning]\nNodeID=1\nNodeName=Vantra\nBaudrate=1000\nNetNumber=1\nNetworkName=Machine\n"
      "CANopenManager=0\nLSS_SerialNumber=0\n\n";
  std::vector<unsigned> manufacturer;
  std::vector<unsigned> optional;
  for (const auto& [index, object] : objects)
    (index >= 0x2000 && index < 0x6000 ? manufacturer : optional).push_back(index);
  auto list = [&text](const char* title, const std::vector<unsigned>& indexes) {
    text += std::string("[") + title + "]\nSupportedObjects=" + std::to_string(indexes.size()) + "\n";
    char line[32];
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      std::snprintf(line, sizeof(line), "%zu=0x%04X\n", i + 1, indexes[i]);
      text += line;
    }
    text += "\n";
  };
  list("MandatoryObjects", {});
  list("OptionalObjects", optional);
  list("ManufacturerObjects", manufacturer);
  char section[32];
  for (const auto& [index, object] : objects) {
    if (object.subs.size() == 1 && object.subs.begin()->first == 0) {
      std::snprintf(section, sizeof(section), "[%04X]\n", index);
      text += section + object.subs.begin()->second + "\n";
      continue;
    }
    std::snprintf(section, sizeof(section), "[%04X]\n", index);
    text += section + std::string("SubNumber=") + std::to_string(object.subs.size()) +
            "\nParameterName=" + object.name + "\nObjectType=0x9\n\n";
    for (const auto& [sub, body] : object.subs) {
      std::snprintf(section, sizeof(section), "[%04Xsub%X]\n", index, sub);
      text += section + body + "\n";
    }
  }
  return text;
}

// The controller's XDC description with the objects of the DCF template.
std::string XdcDescription(const std::string& dcfTemplate) {
  CDcfParameterFile dcf;
  CMemFile source(reinterpret_cast<const BYTE*>(dcfTemplate.data()), dcfTemplate.size());
  EXPECT_TRUE(dcf.ReadFromFile(nullptr, &source, nullptr));
  CDeviceInfo device;
  CFileInfo info;
  CObjectDictionary dictionary;
  EXPECT_TRUE(dcf.ReadDeviceInfo(nullptr, &device, nullptr));
  EXPECT_TRUE(dcf.ReadFileInfo(nullptr, &info, nullptr));
  dictionary.filter.allowInternal = 1;
  EXPECT_TRUE(dcf.ReadObjectDictionary(nullptr, &dictionary, nullptr));
  CXdcParameterFile xdc;
  EXPECT_TRUE(xdc.LoadSkeleton(nullptr) && xdc.WriteDeviceInfo(nullptr, &device, nullptr) &&
              xdc.CreateObjectEntries(&dictionary, nullptr) && xdc.WriteFileInfo(nullptr, &info, nullptr));
  CMemFile target;
  EXPECT_TRUE(xdc.WriteToFile(nullptr, &target, nullptr));
  const std::vector<BYTE> bytes = target.Detach();
  return std::string(bytes.begin(), bytes.end());
}

class ExchangeManagerOnTheSimulator : public CoreRig, public ::testing::WithParamInterface<Parent> {
 protected:
  void SetUp() override {
    // The shipped file holds the digital input function mask (0x4122/2), which the vtc import switches off
    // while the new parameters go in and without which it refuses a file.
    text_ = ReadWhole(SHIPPED_SIMULATION_FILE);
    ASSERT_NE(text_.find("P_DigitalInputFunctionMask"), std::string::npos);
    Start(text_, true, VANTRASIMULATOR, "Vantra.sim", GetParam());
    if (HasFatalFailure()) return;
    adapter_ = std::make_unique<CExchangeCommunicationAdapter>(Device());
    wrapper_.SetCommunicationModel(adapter_.get());
    device_.SetCommunicationWrapper(&wrapper_);
    device_.SetReportHandling(&report_);
    device_.SetPause([](std::uint32_t) {});
    ASSERT_TRUE(wrapper_.GetVersion(&versions_[0], &versions_[1], &versions_[2], &versions_[3], nullptr));
    // The controller's description is the simulation file's own.
    adjustment_.Serve(1, {versions_[0], versions_[1], versions_[2], versions_[3]}, text_);
    manager_.SetOption(0);
    manager_.SetLabel(u"en");
    manager_.SetReportKind(1);
    manager_.SetContext(&adjustment_);
    SetFamily(u"VANTRA");
  }

  void SetFamily(const char16_t* family) {
    ASSERT_TRUE(manager_.SetDeviceFamily(family));
    manager_.GetFactory()->GetParameterDevice()->SetPause([](std::uint32_t) {});
    manager_.SetDeviceOption(adapter_.get());
  }

  std::string SimulationPath() const { return temp_.Path() + "/simulation/Vantra.sim"; }

  // The dictionary of the file's description.
  std::unique_ptr<CParameterDictionary> Dictionary() {
    CVtcParameterFile file;
    CMemFile stream(reinterpret_cast<const BYTE*>(text_.data()), text_.size());
    auto dictionary = std::make_unique<CParameterDictionary>();
    EXPECT_NE(file.ReadTemplate(nullptr, &stream, true), 0);
    EXPECT_NE(file.GetDictionary(*dictionary, true), 0);
    return dictionary;
  }

  // The simulator's persistent values, read apart from the manager.
  Values Persistent() {
    auto dictionary = Dictionary();
    report_.Reset();
    EXPECT_TRUE(device_.ReadParameterDictionary(*dictionary, nullptr, &running_));
    Values values;
    CParameterEntryIterator iterator(*dictionary);
    for (iterator.First(); !iterator.IsDone(); iterator.Next()) {
      const CParameterEntry& entry = *iterator.Current();
      if (entry.IsPersistent()) values[{entry.GetIndex(), entry.GetSubIndex()}] = ValueOf(entry);
    }
    return values;
  }

  // The persistent objects of the change table given other values in the simulator (not stored).
  void ChangeValues() {
    auto dictionary = Dictionary();
    for (const auto& [key, value] : kChanges) {
      CParameterEntry* entry = dictionary->FindEntry(key.first, key.second);
      ASSERT_NE(entry, nullptr) << Name(key);
      ASSERT_TRUE(entry->SetValue(value)) << Name(key);
    }
    ASSERT_TRUE(device_.WriteParameterDictionary(*dictionary, nullptr, &running_));
  }

  // A conversion through the manager without dialog; the end notice.
  Notice Convert(const std::string& source, const std::string& target) {
    RecordingCallback callback;
    const int started = manager_.StartConversion(Wide(source), Wide(target), &callback, false);
    EXPECT_TRUE(started) << source;
    if (!started) return {Notice::Start};
    const Notice end = callback.AwaitEnd();
    int result = 0;
    EXPECT_TRUE(manager_.WaitForResult(result));
    return end;
  }

  // An export or import through the manager without dialog; the end notice.
  Notice Run(bool isExport, const std::string& path) {
    RecordingCallback callback;
    const int started = isExport ? manager_.StartExport(Wide(path), &callback, false)
                                 : manager_.StartImport(Wide(path), &callback, false);
    EXPECT_TRUE(started) << path;
    if (!started) return {Notice::Start};
    const Notice end = callback.AwaitEnd();
    int result = 0;
    EXPECT_TRUE(manager_.WaitForResult(result));
    return end;
  }

  // The report with the run's process texts and messages, for a failure's message.
  std::string Report() {
    CStdStr<WCHAR> text;
    manager_.GetReportHandling()->BuildPlainText(text);
    CStdStr<WCHAR> line;
    for (std::uint32_t id = 1; manager_.GetExportImportProcessText(id, line); ++id) text += line + u"\n";
    std::vector<std::uint32_t> ids;
    manager_.GetProcessMessageIds(ids);
    for (const std::uint32_t id : ids) {
      bool isError = false;
      if (manager_.GetProcessMessage(id, line, isError)) text += (isError ? u"error: " : u"") + line + u"\n";
    }
    return Narrow(text);
  }

  void Restart() { CoreRig::Restart(VANTRASIMULATOR); }

  // A file import that must be refused before any command reaches the simulator: the end notice is a
  // failure, the simulator ran nothing, its values and simulation file are as they were, and the report
  // names the file's error (`reported`, a line of its plain text).
  void ExpectRefused(const std::string& path, const Values& values, const std::string& reported) {
    const std::string stored = ReadWhole(SimulationPath());
    const int before = ParentCommands();
    EXPECT_EQ(Run(false, path), (Notice{Notice::End, 0, 0})) << Report();
    EXPECT_EQ(ParentCommands(), before) << path;
    EXPECT_TRUE(manager_.HasReport());
    EXPECT_NE(Report().find(reported), std::string::npos) << Report();
    EXPECT_EQ(ReadWhole(SimulationPath()), stored);
    EXPECT_EQ(Persistent(), values);
  }

  std::string text_;
  WORD versions_[4] = {};
  std::unique_ptr<CExchangeCommunicationAdapter> adapter_;
  CExportImportCommunicationWrapper wrapper_;
  CParameterExportImportReportHandling report_;
  CVantraParameterDevice device_;
  RunningFlag running_{TRUE};
  korvel::common::ScriptedMessagePresenter boxes_;
  FakeApplicationAdjustment adjustment_;
  CParameterExportImportManager manager_;
};

TEST_P(ExchangeManagerOnTheSimulator, AVtcExportImportedAfterChangesBringsTheValuesBackAlsoAfterARestart) {
  ASSERT_TRUE(adapter_ != nullptr);
  const Values originals = Persistent();
  ASSERT_GT(originals.size(), 40u);
  const std::string vtc = temp_.Path() + "/whole.vtc";
  ASSERT_EQ(Run(true, vtc), (Notice{Notice::End, 1, 0})) << Report();
  ASSERT_TRUE(std::filesystem::exists(vtc));

  ChangeValues();
  if (HasFatalFailure()) return;
  const Values changed = Persistent();
  for (const auto& [key, value] : kChanges) EXPECT_NE(changed.at(key), originals.at(key)) << Name(key);

  ASSERT_EQ(Run(false, vtc), (Notice{Notice::End, 1, 0})) << Report();
  EXPECT_EQ(Persistent(), originals);
  Restart();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Persistent(), originals);
}

TEST_P(ExchangeManagerOnTheSimulator, ATruncatedVtcIsRefusedBeforeAnyCommand) {
  ASSERT_TRUE(adapter_ != nullptr);
  const std::string vtc = temp_.Path() + "/whole.vtc";
  ASSERT_EQ(Run(true, vtc), (Notice{Notice::End, 1, 0})) << Report();
  ChangeValues();
  if (HasFatalFailure()) return;
  const Values changed = Persistent();
  const std::string whole = ReadWhole(vtc);
  const std::string cut = temp_.Write("cut.vtc", whole.substr(0, whole.size() / 2));
  ExpectRefused(cut, changed, "Error Loading File");
}

TEST_P(ExchangeManagerOnTheSimulator, DcfExportConvertedToXdcAndBackImportsEachFileBackAlsoAfterARestart) {
  ASSERT_TRUE(adapter_ != nullptr);
  const std::string dcfTemplate = DcfTemplate(text_, versions_);
  const std::string description = XdcDescription(dcfTemplate);
  const auto serve = [this](const std::string& text) {
    adjustment_.Serve(1, {versions_[0], versions_[1], versions_[2], versions_[3]}, text);
  };
  serve(dcfTemplate);
  SetFamily(u"Generic CANopen");
  manager_.SetOption(1);
  const Values originals = Persistent();

  const std::string dcf = temp_.Path() + "/whole.dcf";
  ASSERT_EQ(Run(true, dcf), (Notice{Notice::End, 1, 0})) << Report();
  // DCF to XDC through the controller's description, then XDC to one DCF per network (here the controller's):
  // the conversions of the catalog's XDC family.
  serve(description);
  SetFamily(u"LIRAK2 P");
  const std::string xdc = temp_.Path() + "/whole.xdc";
  ASSERT_EQ(Convert(dcf, xdc), (Notice{Notice::End, 1, 0})) << Report();
  ASSERT_EQ(Convert(xdc, temp_.Path() + "/again.dcf"), (Notice{Notice::End, 1, 0})) << Report();
  // One DCF beside the target, named after the network the export found the controller on.
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(temp_.Path())) {
    if (entry.path().filename().string().rfind("again-", 0) == 0) written.push_back(entry.path().string());
  }
  ASSERT_EQ(written.size(), 1u);
  const std::string again = written[0];
  serve(dcfTemplate);
  SetFamily(u"Generic CANopen");

  for (const std::string& file : {dcf, again}) {
    SCOPED_TRACE(file);
    ChangeValues();
    if (HasFatalFailure()) return;
    ASSERT_NE(Persistent(), originals);
    // The DCF import stores and resets the controller; the simulated controller offers no reset over its
    // gateway, so the run ends failed after the store with the reset's error and nothing else.
    const Notice end = Run(false, file);
    if (end != Notice{Notice::End, 1, 0}) {
      EXPECT_EQ(end, (Notice{Notice::End, 0, 0}));
      const CParameterExportImportDeviceError* error = manager_.GetReportHandling()->GetDeviceError();
      ASSERT_NE(error, nullptr) << Report();
      EXPECT_EQ(Narrow(error->description), "Function not supported") << Report();
      for (const auto& network : manager_.GetReportHandling()->GetNetworks()) {
        EXPECT_FALSE(network->HasRecords()) << Report();
      }
    }
    EXPECT_EQ(Persistent(), originals);
    Restart();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Persistent(), originals);
  }
}

// A third-party device file (the shared folder beside the source tree); empty when it is not there.
std::string ThirdPartyFile(const std::string& name) {
  for (const char* up : {"/../shared/fixtures/external/", "/../../shared/fixtures/external/"}) {
    const std::string path = std::string(SOURCE_ROOT) + up + name;
    if (std::filesystem::exists(path)) return path;
  }
  return {};
}

TEST_P(ExchangeManagerOnTheSimulator, DamagedAndForeignDcfFilesNeverReachTheStore) {
  ASSERT_TRUE(adapter_ != nullptr);
  adjustment_.Serve(1, {versions_[0], versions_[1], versions_[2], versions_[3]}, DcfTemplate(text_, versions_));
  SetFamily(u"Generic CANopen");
  manager_.SetOption(1);
  const std::string dcf = temp_.Path() + "/whole.dcf";
  ASSERT_EQ(Run(true, dcf), (Notice{Notice::End, 1, 0})) << Report();
  ChangeValues();
  if (HasFatalFailure()) return;
  const Values changed = Persistent();

  // A file cut short, and one whose value of a record's member is no number: refused before any command.
  const std::string whole = ReadWhole(dcf);
  std::string garbled = whole;
  const std::size_t member = garbled.find("ParameterValue=", garbled.find("[4150sub1]"));
  ASSERT_NE(member, std::string::npos);
  garbled.replace(member, garbled.find('\n', member) - member, "ParameterValue=0xZZ");
  struct Damage {
    const char* name;
    std::string content;
    const char* reported;
  };
  const Damage damages[] = {
      // Cut inside a section's name, a third into the file.
      {"cut.dcf", whole.substr(0, whole.find("\n[", whole.size() / 3) + 3), "Error Loading File"},
      {"garbled.dcf", garbled, "Error Reading Values from File: 0x4150 0x01 Position window width"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    ExpectRefused(temp_.Write(damage.name, damage.content), changed, damage.reported);
  }

  // Files of other makers' devices: each import ends with a report of what was refused, and nothing is stored.
  for (const char* name : {"canopen/pycanopen_sample.eds", "canopen/lely_co-sdev.dcf"}) {
    SCOPED_TRACE(name);
    const std::string path = ThirdPartyFile(name);
    if (path.empty()) GTEST_SKIP() << "third-party files not present";
    const std::string stored = ReadWhole(SimulationPath());
    const Notice end =
        Run(false, temp_.Write(std::filesystem::path(name).filename().string() + ".dcf", ReadWhole(path)));
    EXPECT_EQ(end, (Notice{Notice::End, 0, 0})) << Report();
    EXPECT_TRUE(manager_.HasReport()) << Report();
    EXPECT_EQ(ReadWhole(SimulationPath()), stored);
    EXPECT_EQ(Persistent(), changed);
  }
}

INSTANTIATE_TEST_SUITE_P(Parents, ExchangeManagerOnTheSimulator, ::testing::Values(Parent::kChannel, Parent::kSaldrow),
                         ParentName);

}  // namespace
