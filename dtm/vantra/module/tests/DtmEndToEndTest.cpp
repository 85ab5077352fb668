// The device DTM under a parent channel over the real protocol stack manager, reaching the real simulator
// program through the named-pipe port: the simulation file is a copy of the shipped one in the test's own
// folder. Object values, commands, a stored parameter surviving a restart, two threads at once, the status, no
// simulator left behind, and parameter files moved between the controller and the user's folder.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>

#include "ModuleTestRig.h"
#include "comm/framework/core/CommandBstr.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual/ServoCatalog.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/core/DtmFunctions.h"
#include "dtm/vantra/core/VantraStatus.h"
#include "dtm/vantra/description/DescriptionLoad.h"
#include "dtm/vantra/diagnostics/DiagnosticsResources.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/exchange/ui/ExchangeUiIds.h"
#include "dtm/vantra/firmware/FirmwareResources.h"
#include "dtm/vantra/firmware/FirmwareUpdateResources.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/support_ui/FileViewers.h"
#include "dtm/vantra/tuning/ui/TuningResources.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "platform/archive/archive.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/ui/grid.h"
#include "platform/ui/propsheet.h"
#include "platform/uitest/harness.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/flash_image/DownloadPackage.h"
#include "testing/pipe_reader/PipeReader.h"
#include "testing/support/FastClock.h"
#include "testing/support/ProcessFolders.h"

using namespace module_tests;
using korvel::dtm_vantra::kFunctionDiagnostics;
using korvel::dtm_vantra::kFunctionDownloadParameters;
using korvel::dtm_vantra::kFunctionFirmwareUpdate;
using korvel::dtm_vantra::kFunctionRegulationTuning;
using korvel::dtm_vantra::kFunctionUploadParameters;
using korvel::testing::PipeReader;

namespace {

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

std::string ShippedSimulation() {
  std::ifstream file(SHIPPED_SIMULATION_FILE);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The shipped simulation with another software version: the device identity and the object 0x5002/1.
std::string SimulationWithSoftwareVersion(const std::string& version) {
  std::string text = ShippedSimulation();
  const auto replaceValue = [&](const std::string& before, const std::string& element) {
    const std::size_t anchor = text.find(before);
    const std::size_t value = text.find(element, anchor);
    if (anchor == std::string::npos || value == std::string::npos) return false;
    const std::size_t start = value + element.size();
    text.replace(start, text.find('<', start) - start, version);
    return true;
  };
  if (!replaceValue("<DeviceIdentity>", "<version versionType=\"SW\">") ||
      !replaceValue("uniqueID=\"P_SoftwareVersion\"", "<defaultValue>")) {
    return {};
  }
  return text;
}

// A window as it looks now, for review in the build's folder of pictures.
void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  const std::string folder = std::string(dir) + "/tuning";
  std::filesystem::create_directories(folder);
  korvel::uitest::GrabToPng(window, folder + "/" + name + ".png");
}

std::u16string FunctionCall(int functionId) {
  const std::string id = std::to_string(functionId);
  return u"<FDT><FDTFunctionCall func:functionId=\"" + std::u16string(id.begin(), id.end()) + u"\"/></FDT>";
}

// A parameter file's text with the actual value of the parameter `index`/`subIndex` ("0x4001", 1) replaced;
// empty when the file has no such parameter.
std::string WithActualValue(std::string text, const std::string& index, int subIndex, const std::string& value) {
  const std::size_t at =
      text.find("<index>" + index + "</index>\n\t\t\t\t\t\t<subIndex>" + std::to_string(subIndex) + "</subIndex>");
  const std::size_t held = text.find("<actualValue>", at);
  if (at == std::string::npos || held == std::string::npos || held > text.find("</parameter>", at)) return {};
  const std::size_t start = held + std::strlen("<actualValue>");
  text.replace(start, text.find('<', start) - start, value);
  return text;
}

// The named pipes' sockets left in this test program's runtime folder.
int PipeSockets() {
  int count = 0;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(korvel::testing::ProcessRuntimeDir() + "/korvel/pipe", error)) {
    if (entry.is_socket()) ++count;
  }
  return count;
}

// The children of this process whose program name is the simulator's (or the test controller program's).
int SimulatorChildren() {
  int count = 0;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return -1;
  while (dirent* entry = readdir(processes)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    const std::string name = line.substr(line.find('(') + 1, close - line.find('(') - 1);
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    const bool simulator = name.rfind("VantraSim", 0) == 0 || name.rfind("simulator_core", 0) == 0;
    if (parent == getpid() && simulator && state != 'Z') ++count;
  }
  closedir(processes);
  return count;
}

// Reading and writing the controller's objects through the device DTM's dictionary, and the steps that every
// parent runs the same way.
class DtmOnTheSimulator : public DtmObject {
 protected:
  static constexpr int kVersions[] = {0x0102, 0x0003, 0x0001, 0x0100};

  void Bind() { Drive(7, ShippedSimulation(), VANTRASIMULATOR, "Vantra.sim"); }
  bool Read(WORD index, BYTE sub, std::vector<BYTE>& value, ULONG* code = nullptr) {
    ULONG read = 0;
    ULONG error = 0;
    const HRESULT hr = As<IParameterDictionary>()->GetParameterValue(index, sub, static_cast<ULONG>(value.size()),
                                                                     value.data(), &read, &error);
    if (code != nullptr) *code = error;
    return hr == S_OK && read == value.size();
  }
  bool Write(WORD index, BYTE sub, std::vector<BYTE> value) {
    ULONG code = 0;
    return As<IParameterDictionary>()->SetParameterValue(index, sub, static_cast<ULONG>(value.size()), value.data(),
                                                         &code) == S_OK;
  }
  std::uint32_t Word32(const std::vector<BYTE>& value) {
    return value[0] | (value[1] << 8) | (value[2] << 16) | (static_cast<std::uint32_t>(value[3]) << 24);
  }

  // The identity of the simulation file.
  void ExpectIdentity() {
    for (BYTE sub = 1; sub <= 4; ++sub) {
      std::vector<BYTE> value(2);
      ASSERT_TRUE(Read(0x5002, sub, value)) << int{sub};
      EXPECT_EQ(value[0] | (value[1] << 8), kVersions[sub - 1]) << int{sub};
    }
  }

  // A GetObject sent as a command comes back executed with the object's value.
  void ExpectInvokedGetObjectExecuted() {
    CCommand_VCS_Servo get;
    get.Reset();
    get.SetCommand(CStdStr<WCHAR>(), korvel::comm::kLayerVirtualDevice, 0);
    get.InitObjectDictionaryCommand(korvel::comm::kVcsServoGetObject);
    const WORD index = 0x5002;
    const BYTE sub = 1;
    const DWORD count = 2;
    get.SetParameterData(0, &index, 2);
    get.SetParameterData(1, &sub, 1);
    get.SetParameterData(2, &count, 4);
    BSTR image = korvel::comm::StoreCommandToBstr(get);
    ASSERT_EQ(As<ICommands>()->InvokeCommand(&image, 0), S_OK);
    CCommand_VCS executed;
    const bool loaded = korvel::comm::LoadCommandFromBstr(image, executed);
    SysFreeString(image);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(executed.GetStatus(), 1);
    const auto value = korvel::comm::GetReturnBytes(executed, 0);
    ASSERT_EQ(value.size(), 2u);
    EXPECT_EQ(value[0] | (value[1] << 8), kVersions[0]);
  }

  // Two threads reading at once each get their own objects' values.
  void ExpectTwoThreadsReadTheirOwnValues() {
    std::atomic<int> wrong{0};
    auto reader = [&](BYTE object) {
      for (int i = 0; i < 20; ++i) {
        std::vector<BYTE> value(2);
        if (!Read(0x5002, object, value) || (value[0] | (value[1] << 8)) != kVersions[object - 1]) ++wrong;
      }
    };
    std::thread first(reader, 1);
    std::thread second(reader, 4);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
  }

  // The status of the two error words.
  void ExpectStatusOfTheErrorWords() {
    BSTR status = nullptr;
    ASSERT_EQ(As<IPrivateDtmVantraOnlineDiagnosis>()->GetOnlineDiagnosis(&status), S_OK);
    CVantraStatus read;
    EXPECT_TRUE(read.LoadImage(status));
    SysFreeString(status);
    std::vector<BYTE> error(4);
    std::vector<BYTE> mask(4);
    ASSERT_TRUE(Read(0x2003, 1, error));
    ASSERT_TRUE(Read(0x2003, 2, mask));
    EXPECT_EQ(read.GetErrorWord(), static_cast<std::int32_t>(Word32(error)));
    EXPECT_EQ(read.GetWarningMask(), static_cast<std::int32_t>(Word32(mask)));
  }

  // A persistent parameter written and saved ("save" to 0x2005/1).
  void WriteAndSaveWarningMask() {
    ASSERT_TRUE(Write(0x2003, 2, {0x34, 0x12, 0x00, 0x00}));
    ASSERT_TRUE(Write(0x2005, 1, {0x73, 0x61, 0x76, 0x65}));
  }
  void ExpectSavedWarningMask() {
    std::vector<BYTE> mask(4);
    ASSERT_TRUE(Read(0x2003, 2, mask));
    EXPECT_EQ(mask, (std::vector<BYTE>{0x34, 0x12, 0x00, 0x00}));
  }
};

TEST_F(DtmOnTheSimulator, VersionsCommandsStoredParametersThreadsAndStatus) {
  Bind();
  if (HasFatalFailure()) return;
  ExpectIdentity();
  ExpectInvokedGetObjectExecuted();
  ExpectTwoThreadsReadTheirOwnValues();
  ExpectStatusOfTheErrorWords();

  // A persistent parameter written and saved survives a restart of the simulator.
  WriteAndSaveWarningMask();
  if (HasFatalFailure()) return;
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm_->ReleaseCommunication(&ok), S_OK);
  channel_->CloseAll();
  EXPECT_EQ(SimulatorChildren(), 0);
  ASSERT_TRUE(channel_->OpenSimulator(temp_.Path() + "/simulation/", VANTRASIMULATOR));
  ASSERT_EQ(dtm_->SetCommunication(static_cast<IFdtCommunication*>(channel_), &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  ExpectSavedWarningMask();

  // Releasing the parent leaves no simulator behind.
  ASSERT_EQ(dtm_->ReleaseCommunication(&ok), S_OK);
  channel_->CloseAll();
  EXPECT_EQ(SimulatorChildren(), 0);
}

// The device DTM below the named-pipe communication DTM, both created by class as the frame creates them:
// the communication DTM finds the test's copy of the simulation file through KORVEL_SIMULATION_DIR and
// starts the simulator when it goes online; the device DTM binds to its first channel. The DTMs are made on
// a process clock ten times faster than the real one: the device DTM's refresh periods, pauses and the
// adjustment's settle pass in a tenth of their time, while the simulator and the stacks run in real time.
class DtmUnderSaldrow : public DtmOnTheSimulator {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(Regsvr({DTM_SALDROW}), 0); }

  // Never destroyed: whatever took it may outlive a test.
  static korvel::testing::FastClock& FastTime() {
    static auto* clock = new korvel::testing::FastClock(10);
    return *clock;
  }

  void SetUp() override {
    clockScope_.emplace(FastTime());
    DtmOnTheSimulator::SetUp();
    if (HasFatalFailure()) return;
    temp_.Write("simulation/Vantra.sim", ShippedSimulation());
    ASSERT_EQ(::setenv("KORVEL_SIMULATION_DIR", temp_.File("simulation").c_str(), 1), 0);
    ASSERT_EQ(CoCreateInstance(CLSID_SaldrowDtm, nullptr, CLSCTX_INPROC_SERVER, KORVEL_IID_OF(IDtm),
                               reinterpret_cast<void**>(&parent_)),
              S_OK);
    project_.AddNode(u"Saldrow1", u"", u"", parent_);
    StartParent();
    if (HasFatalFailure()) return;
    Drive(6);
    if (HasFatalFailure()) return;
    GoOnline();
  }
  void TearDown() override {
    if (parent_ != nullptr) {
      GoOffline();
      VARIANT_BOOL ok = VARIANT_FALSE;
      EXPECT_EQ(parent_->PrepareToRelease(&ok), S_OK);
      EXPECT_EQ(ok, VARIANT_TRUE);
      project_.SetDtm(u"Saldrow1", nullptr);
      parent_.Release();
    }
    DtmOnTheSimulator::TearDown();
    EXPECT_EQ(SimulatorChildren(), 0);
    EXPECT_EQ(PipeSockets(), 0);
    ::unsetenv("KORVEL_SIMULATION_DIR");
    clockScope_.reset();
  }

  // The FDT calls of a new communication DTM up to Config.
  void StartParent() {
    VARIANT_BOOL ok = VARIANT_FALSE;
    CComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(parent_->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
    ASSERT_EQ(persist->InitNew(), S_OK);
    ASSERT_EQ(parent_->Environment(Bstr(u"Saldrow1"), project_.GetContainer(), &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    CComPtr<IDtmInformation> informationSource;
    ASSERT_EQ(parent_->QueryInterface(KORVEL_IID_OF(IDtmInformation), reinterpret_cast<void**>(&informationSource)),
              S_OK);
    BSTR information = nullptr;
    ASSERT_EQ(informationSource->GetInformation(&information), S_OK);
    CDtmInformation document;
    const bool parsed = ParseXmlFromText(information, &document);
    SysFreeString(information);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(document.GetDeviceTypes().size(), 1u);
    BSTR init = nullptr;
    ASSERT_TRUE(document.GetDeviceTypes().front()->GetInitXml(&init));
    ASSERT_EQ(parent_->InitNew(init, &ok), S_OK);
    SysFreeString(init);
    ASSERT_EQ(ok, VARIANT_TRUE);
    ASSERT_EQ(parent_->Config(nullptr, &ok), S_OK);
  }
  // The first channel of the communication DTM, as the frame hands it to a child.
  CComPtr<IFdtCommunication> ParentChannel() {
    CComPtr<IDtmChannel> channels;
    CComPtr<IFdtChannelCollection> collection;
    CComPtr<IFdtChannel> channel;
    CComPtr<IFdtCommunication> communication;
    VARIANT first;
    VariantInit(&first);
    first.vt = VT_I4;
    first.lVal = 1;
    if (parent_->QueryInterface(KORVEL_IID_OF(IDtmChannel), reinterpret_cast<void**>(&channels)) == S_OK &&
        channels->GetChannels(&collection) == S_OK && collection->Item(&first, &channel) == S_OK) {
      channel->QueryInterface(KORVEL_IID_OF(IFdtCommunication), reinterpret_cast<void**>(&communication));
    }
    return communication;
  }
  // The communication DTM goes online (its simulator starts), then the device DTM binds to its channel.
  void GoOnline() {
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(parent_->SetCommunication(nullptr, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    ASSERT_EQ(SimulatorChildren(), 1);
    EXPECT_EQ(PipeSockets(), 1);
    CComPtr<IFdtCommunication> channel = ParentChannel();
    ASSERT_TRUE(channel);
    ASSERT_EQ(dtm_->SetCommunication(channel, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    online_ = true;
  }
  // The device DTM lets its channel go, then the communication DTM goes offline (its simulator ends).
  void GoOffline() {
    if (!online_) return;
    online_ = false;
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(dtm_->ReleaseCommunication(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(parent_->PrepareToReleaseCommunication(Bstr(u""), &ok), S_OK);
    EXPECT_EQ(parent_->ReleaseCommunication(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(SimulatorChildren(), 0);
  }

  CComPtr<IDtm> parent_;
  bool online_ = false;
  std::optional<korvel::testing::ProcessClockScope> clockScope_;
};

TEST_F(DtmUnderSaldrow, TheIdentityACommandAndTheStatusComeFromTheSimulator) {
  ExpectIdentity();
  ExpectInvokedGetObjectExecuted();
  ExpectStatusOfTheErrorWords();
}

// The simulator answers every readable object of its description at the description's width (the objects of
// 1, 2 or 4 bytes; wider ones are refused as the protocol says, and so are reads of write-only objects), and
// takes a writable object's value back as read, as an outside client of its pipe sees it.
TEST_F(DtmUnderSaldrow, EveryObjectOfTheDescriptionAnswersAtItsWidthThroughThePipe) {
  std::u16string why;
  const auto description = korvel::description::LoadDeviceDescriptionBytes(ShippedSimulation(), {}, &why);
  ASSERT_NE(description, nullptr) << korvel::text::Utf16ToUtf8(why);
  struct Object {
    std::string address;
    int size;
    bool readable;
    bool writable;
  };
  std::vector<Object> objects;
  CParameterEntryIterator it(*description->process.GetDictionary());
  for (it.First(); !it.IsDone(); it.Next()) {
    const CParameterEntry* entry = it.Current();
    char address[16];
    std::snprintf(address, sizeof address, "0x%04X/0x%02X", entry->GetIndex(), entry->GetSubIndex());
    // Access kinds: 1 const, 2 read, 3 write, 4 readWrite, 5 none.
    const int access = entry->GetAccess();
    objects.push_back({address, entry->GetSize(2), access == 1 || access == 2 || access == 4, access == 4});
  }
  ASSERT_GT(objects.size(), 20u);
  // The commissioning objects that the device views and the startup wizard work on are all among them, each
  // readable at 1, 2 or 4 bytes (structures included), so that the reads and writes below take every one.
  struct Range {
    int index, first, last;
  };
  constexpr Range kCommissioning[] = {
      {0x2000, 0, 0}, {0x2001, 0, 0}, {0x2003, 1, 3}, {0x3000, 0, 0}, {0x3002, 0, 0}, {0x3004, 0, 0}, {0x3011, 1, 1},
      {0x3012, 0, 0}, {0x3014, 0, 0}, {0x3300, 0, 0}, {0x3301, 0, 0}, {0x4300, 0, 0}, {0x4000, 0, 0}, {0x4001, 1, 8},
      {0x4010, 1, 5}, {0x4020, 1, 4}, {0x4110, 1, 3}, {0x4111, 0, 0}, {0x4120, 0, 0}, {0x4121, 0, 0}, {0x4122, 1, 2},
      {0x4123, 0, 0}, {0x4125, 1, 4}, {0x4126, 1, 4}, {0x4130, 0, 0}, {0x4131, 0, 0}, {0x4132, 0, 0}, {0x4133, 1, 7},
      {0x4134, 1, 3}, {0x4140, 1, 8}, {0x4141, 1, 8}, {0x4144, 1, 7}, {0x4145, 1, 6}, {0x5002, 1, 4}};
  for (const Range& range : kCommissioning) {
    for (int sub = range.first; sub <= range.last; ++sub) {
      char address[16];
      std::snprintf(address, sizeof address, "0x%04X/0x%02X", range.index, sub);
      const auto found =
          std::find_if(objects.begin(), objects.end(), [&](const Object& object) { return object.address == address; });
      ASSERT_NE(found, objects.end()) << address;
      EXPECT_TRUE(found->size == 1 || found->size == 2 || found->size == 4) << address << " " << found->size;
      EXPECT_TRUE(found->readable) << address;
    }
  }
  std::vector<std::string> reads{"read"};
  for (const Object& object : objects) reads.push_back(object.address);
  const std::vector<std::string> answers = PipeReader(reads);
  ASSERT_EQ(answers.size(), objects.size());
  std::vector<std::string> writes{"write"};
  std::vector<std::string> written;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Object& object = objects[i];
    std::istringstream fields(answers[i]);
    std::string index;
    std::string sub;
    std::string value;
    std::string code;
    fields >> index >> sub >> value >> code;
    if (object.size != 1 && object.size != 2 && object.size != 4) {
      EXPECT_EQ(value + " " + code, "error 0x06070010") << answers[i];
      continue;
    }
    if (!object.readable) {
      EXPECT_EQ(value, "error") << answers[i];
      continue;
    }
    ASSERT_EQ(value.rfind("0x", 0), 0u) << answers[i];
    const unsigned long number = std::stoul(value, nullptr, 16);
    // The value fits the object's width (the answer zero-extends it to 32 bits).
    if (object.size < 4) {
      EXPECT_EQ(number >> (8 * object.size), 0u) << answers[i];
    }
    if (object.writable && index != "0x2005") {
      writes.push_back(object.address + "=" + value + ":" + std::to_string(object.size));
      written.push_back(answers[i]);
    }
  }
  ASSERT_GT(written.size(), 5u);
  const std::vector<std::string> taken = PipeReader(writes);
  ASSERT_EQ(taken.size(), written.size());
  for (const std::string& line : taken) EXPECT_EQ(line.substr(line.size() - 2), "ok") << line;
  std::vector<std::string> again{"read"};
  for (std::size_t i = 1; i < writes.size(); ++i) again.push_back(writes[i].substr(0, writes[i].find('=')));
  EXPECT_EQ(PipeReader(again), written);
}

TEST_F(DtmUnderSaldrow, TwoThreadsReadingAtOnceEachGetTheirOwnValues) { ExpectTwoThreadsReadTheirOwnValues(); }

TEST_F(DtmUnderSaldrow, AStoredParameterSurvivesARestartOfTheSimulator) {
  WriteAndSaveWarningMask();
  if (HasFatalFailure()) return;
  GoOffline();
  GoOnline();
  if (HasFatalFailure()) return;
  ExpectSavedWarningMask();
}

// The communication DTM let go while it is still online (the device DTM has let its channel go) ends the
// simulator with its last reference.
TEST_F(DtmUnderSaldrow, ReleasingTheParentLeavesNoSimulatorBehind) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm_->ReleaseCommunication(&ok), S_OK);
  online_ = false;
  ASSERT_EQ(SimulatorChildren(), 1);
  project_.SetDtm(u"Saldrow1", nullptr);
  parent_.Release();
  EXPECT_EQ(SimulatorChildren(), 0);
}

// The smallest refresh rate the frame's options allow, and their default.
constexpr ULONG kFrameRefreshRate = 100;

// The frame's part of the adjustment, played by the test: the package of the controller's firmware is
// registered with the DTM, the refresh started, and the adjustment run when the DTM reports the controller.
TEST_F(DtmUnderSaldrow, TheDtmAdjustsToTheControllersPackageAndNoticesAnotherFirmware) {
  const std::string package = temp_.File("simulation.bin");
  ASSERT_TRUE(
      korvel::testing::WriteFirmwarePackage(package, korvel::testing::FirmwarePackageVariant::SimulationIdentity));
  CComPtr<IPrivateAdjustmentServer> server = As<IPrivateAdjustmentServer>();
  ASSERT_EQ(server->AddVersionFile(0x0102, 3, 1, 0x100, Bstr(korvel::text::Utf8ToUtf16(package))), S_OK);
  korvel::common::ScriptedMessagePresenter user;
  CComPtr<IPrivateDtmRefreshParameter> refresh = As<IPrivateDtmRefreshParameter>();
  // The frame's refresh rate as its options set it by default (the DTM's own default is a second).
  ASSERT_EQ(refresh->SetRefreshRate(kFrameRefreshRate), S_OK);
  project_.ClearCalls();
  ASSERT_EQ(refresh->StartRefresh(), S_OK);
  ASSERT_TRUE(project_.AwaitCall(u"SetItemIdentification "));
  EXPECT_EQ(project_.Calls(u"SetItemIdentification "),
            std::vector<std::u16string>{u"SetItemIdentification Dtm1 258.3.1.256"});

  // Not adjusted yet: a function that needs the adjusted firmware is refused.
  VARIANT_BOOL result = VARIANT_TRUE;
  ASSERT_EQ(dtm_->InvokeFunctionRequest(Bstr(u"Invoke-1"), Bstr(FunctionCall(6)), &result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  ASSERT_EQ(user.Requests().size(), 1u);

  ASSERT_EQ(server->DoAdjustment(VARIANT_TRUE), S_OK);
  WORD words[4] = {};
  ASSERT_EQ(server->GetVersion(&words[0], &words[1], &words[2], &words[3]), S_OK);
  EXPECT_EQ(std::vector<WORD>(words, words + 4), (std::vector<WORD>{0x0102, 3, 1, 0x100}));
  BSTR path = nullptr;
  BSTR name = nullptr;
  ASSERT_EQ(server->GetVersionFile(0x0102, 3, 1, 0x100, &path, &name), S_OK);
  EXPECT_EQ(korvel::text::Utf16ToUtf8(path), package);
  EXPECT_EQ(std::u16string(name), u"VantraFirmware1");
  SysFreeString(path);
  SysFreeString(name);
  // Adjusted: the function is taken, and nothing more to do for the same controller.
  result = VARIANT_FALSE;
  ASSERT_EQ(dtm_->InvokeFunctionRequest(Bstr(u"Invoke-2"), Bstr(FunctionCall(6)), &result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  EXPECT_EQ(server->DoAdjustment(VARIANT_TRUE), S_OK);
  EXPECT_EQ(user.Requests().size(), 1u);

  // The simulator restarted on a file with another software version: the DTM notices and reports it.
  ASSERT_EQ(refresh->StopRefresh(), S_OK);
  GoOffline();
  temp_.Write("simulation/Vantra.sim", SimulationWithSoftwareVersion("0x0103"));
  GoOnline();
  if (HasFatalFailure()) return;
  std::vector<BYTE> software(2);
  ASSERT_TRUE(Read(0x5002, 1, software));
  EXPECT_EQ(software[0] | (software[1] << 8), 0x0103);
  ASSERT_EQ(refresh->SetRefreshRate(kFrameRefreshRate), S_OK);
  project_.ClearCalls();
  ASSERT_EQ(refresh->StartRefresh(), S_OK);
  ASSERT_TRUE(project_.AwaitCall(u"SetItemIdentification "));
  EXPECT_EQ(project_.Calls(u"SetItemIdentification "),
            std::vector<std::u16string>{u"SetItemIdentification Dtm1 259.3.1.256"});
  EXPECT_EQ(refresh->StopRefresh(), S_OK);
}

// An adjustment client as the controls are one: it records the firmware it is told of.
struct RecordingAdjustmentClient : IPrivateAdjustmentClient {
  STDMETHOD(QueryInterface)(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++references; }
  STDMETHOD_(ULONG, Release)() override { return --references; }
  STDMETHOD(DoAdjustment)(WORD sw, WORD hw, WORD an, WORD av, BSTR path, BSTR name) override {
    char words[32];
    std::snprintf(words, sizeof words, "%04X/%04X/%04X/%04X", sw, hw, an, av);
    calls.push_back(std::string(words) + " " + korvel::text::Utf16ToUtf8(path) + " " + korvel::text::Utf16ToUtf8(name));
    return S_OK;
  }
  std::atomic<ULONG> references{1};
  std::vector<std::string> calls;
};

// The frame's part on going online as the frame plays it: the package its pool holds for the controller's
// words is handed to the DTM, which adjusts to it (its description read and checked) and tells its client;
// a package whose description fails its check never reaches the parameter model and is forgotten here and
// in the pool; with the pool empty the DTM asks the user, in the frame's firmware folder.
TEST_F(DtmUnderSaldrow, TheDtmAdjustsToThePoolsPackageAndAsksTheUserWhenThereIsNone) {
  const std::string folder = temp_.Path() + "/firmware";
  std::filesystem::create_directories(folder);
  const std::string package = folder + "/simulation.bin";
  ASSERT_TRUE(
      korvel::testing::WriteFirmwarePackage(package, korvel::testing::FirmwarePackageVariant::SimulationIdentity));
  // The package the user picks holds a second firmware: the choice between them comes up.
  const std::string twoFirmwares = folder + "/two.bin";
  korvel::testing::FirmwarePackageEntry second =
      korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::OtherHardware);
  second.name = "VantraFirmware2";
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(
      twoFirmwares,
      {korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::SimulationIdentity), second}));
  const std::string damaged = folder + "/damaged.bin";
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(damaged, korvel::testing::FirmwarePackageVariant::WrongCode));
  project_.SetStringOption(OptionKeyTable::Paths::kGroup, OptionKeyTable::Paths::kFirmwareAbsolute,
                           korvel::text::Utf8ToUtf16(temp_.Path()));
  CComPtr<IPrivateAdjustmentServer> server = As<IPrivateAdjustmentServer>();
  RecordingAdjustmentClient client;
  ASSERT_EQ(server->RegisterAdjustmentClient(&client), S_OK);
  CComPtr<IPrivateDtmRefreshParameter> refresh = As<IPrivateDtmRefreshParameter>();
  ASSERT_EQ(refresh->SetRefreshRate(kFrameRefreshRate), S_OK);
  project_.ClearCalls();
  ASSERT_EQ(refresh->StartRefresh(), S_OK);
  ASSERT_TRUE(project_.AwaitCall(u"SetItemIdentification "));
  ASSERT_EQ(refresh->StopRefresh(), S_OK);
  const auto handPoolPackage = [&] {
    const std::optional<std::u16string> path = project_.VersionFile(0x0102, 3, 1, 0x100);
    return path && server->AddVersionFile(0x0102, 3, 1, 0x100, Bstr(*path)) == S_OK;
  };
  const auto adjustedWords = [&] {
    WORD words[4] = {};
    server->GetVersion(&words[0], &words[1], &words[2], &words[3]);
    return std::vector<WORD>(words, words + 4);
  };
  const std::vector<WORD> simulation{0x0102, 3, 1, 0x100};

  // A damaged package in the pool: refused by the configuration, forgotten by the DTM and by the pool.
  korvel::common::ScriptedMessagePresenter user;
  project_.SetVersionFile(0x0102, 3, 1, 0x100, korvel::text::Utf8ToUtf16(damaged));
  ASSERT_TRUE(handPoolPackage());
  EXPECT_EQ(server->DoAdjustment(VARIANT_FALSE), E_FAIL);
  EXPECT_EQ(adjustedWords(), std::vector<WORD>(4, 0));
  EXPECT_TRUE(client.calls.empty());
  EXPECT_FALSE(project_.VersionFile(0x0102, 3, 1, 0x100));
  // The configuration says why the description was not taken.
  ASSERT_EQ(user.Requests().size(), 1u);
  EXPECT_NE(user.Requests()[0].text.find(u"Device description file is not valid"), std::u16string::npos);

  // The pool's package: adjusted to it, the client told.
  project_.SetVersionFile(0x0102, 3, 1, 0x100, korvel::text::Utf8ToUtf16(package));
  ASSERT_TRUE(handPoolPackage());
  EXPECT_EQ(server->DoAdjustment(VARIANT_FALSE), S_OK);
  EXPECT_EQ(adjustedWords(), simulation);
  EXPECT_EQ(client.calls, std::vector<std::string>{"0102/0003/0001/0100 " + package + " VantraFirmware1"});
  std::vector<BYTE> value(2);
  ASSERT_TRUE(Read(0x5002, 1, value));
  EXPECT_EQ(value[0] | (value[1] << 8), 0x0102);

  // The pool and the DTM forget it: the user is asked, picks the package of two firmwares in the frame's
  // firmware folder and chooses the controller's; the progress window shows while the DTM adjusts.
  CComPtr<IPrivateVersionFilePool> pool;
  ASSERT_EQ(
      project_.GetContainer()->QueryInterface(KORVEL_IID_OF(IPrivateVersionFilePool), reinterpret_cast<void**>(&pool)),
      S_OK);
  ASSERT_EQ(pool->DeleteAllVersionFiles(), S_OK);
  ASSERT_EQ(server->DeleteVersionFile(0x0102, 3, 1, 0x100), S_OK);
  project_.ClearCalls();
  korvel::uitest::UiScript script;
  script
      .OnDialog([](korvel::uitest::Driver& browse) {
        EXPECT_EQ(browse.Text(IDC_BROWSE_DEVICE_SOFTWARE_VERSION), u"0x0102");
        EXPECT_EQ(browse.Text(IDC_BROWSE_DEVICE_APPLICATION_VERSION), u"0x0100");
        browse.Click(IDC_BROWSE_PICK);
      })
      .OnFileDialog({korvel::text::Utf8ToUtf16(twoFirmwares)},
                    [&](const korvel::ui::FileDialogRequest& request) {
                      EXPECT_EQ(request.initialPath, korvel::text::Utf8ToUtf16(temp_.Path()));
                    })
      .OnDialog([](korvel::uitest::Driver& selection) {
        selection.Select(IDC_FIRMWARE_LIST, u"VantraFirmware1");
        selection.Click(IDOK);
      })
      .OnDialog([](korvel::uitest::Driver& progress) {
        EXPECT_EQ(progress.Window().GetWindowText(), u"Application Adjustment - VANTRA");
        auto* dialog = dynamic_cast<CDialog*>(&progress.Window());
        ASSERT_NE(dialog, nullptr);
        // Its worker ends it once every step reloaded.
        EXPECT_TRUE(korvel::uitest::WaitFor([&] { return dialog->IsEnding(); }, 20000));
      });
  EXPECT_EQ(server->DoAdjustment(VARIANT_FALSE), S_OK);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(adjustedWords(), simulation);
  EXPECT_EQ(client.calls.size(), 2u);
  EXPECT_EQ(project_.Calls(u"SetStringOption"), std::vector<std::u16string>{u"SetStringOption Paths FirmwareAbsolute " +
                                                                            korvel::text::Utf8ToUtf16(folder)});
  BSTR path = nullptr;
  BSTR name = nullptr;
  ASSERT_EQ(server->GetVersionFile(0x0102, 3, 1, 0x100, &path, &name), S_OK);
  EXPECT_EQ(korvel::text::Utf16ToUtf8(path), twoFirmwares);
  SysFreeString(path);
  SysFreeString(name);
  ASSERT_EQ(server->UnregisterAdjustmentClient(&client), S_OK);
}

// What the adjusted device DTM serves from the controller's description: the filters of its parameter groups,
// a user filter defined in the dialog and kept in the project, the named device parameters, and the parameter
// files the user uploads from the controller and downloads into it with their reports.
class AdjustedDtmUnderSaldrow : public DtmUnderSaldrow {
 protected:
  void SetUp() override {
    DtmUnderSaldrow::SetUp();
    if (HasFatalFailure()) return;
    project_.SetStringOption(OptionKeyTable::Advanced::kGroup, OptionKeyTable::Advanced::kSetUserLevel,
                             u"USR_Internal");
    project_.SetStringOption(OptionKeyTable::Advanced::kGroup, OptionKeyTable::Advanced::kSetUserRole, u"operator");
    const korvel::testing::FirmwarePackageEntry entry = PackageEntry();
    const std::string package = temp_.File("simulation.bin");
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(package, {entry}));
    CComPtr<IPrivateAdjustmentServer> server = As<IPrivateAdjustmentServer>();
    ASSERT_EQ(server->AddVersionFile(entry.softwareVersion, entry.hardwareVersion, entry.applicationNumber,
                                     entry.applicationVersion, Bstr(korvel::text::Utf8ToUtf16(package))),
              S_OK);
    CComPtr<IPrivateDtmRefreshParameter> refresh = As<IPrivateDtmRefreshParameter>();
    ASSERT_EQ(refresh->SetRefreshRate(kFrameRefreshRate), S_OK);
    project_.ClearCalls();
    ASSERT_EQ(refresh->StartRefresh(), S_OK);
    ASSERT_TRUE(project_.AwaitCall(u"SetItemIdentification "));
    ASSERT_EQ(server->DoAdjustment(VARIANT_TRUE), S_OK);
  }
  void TearDown() override {
    if (CComPtr<IPrivateDtmRefreshParameter> refresh = As<IPrivateDtmRefreshParameter>()) refresh->StopRefresh();
    DtmUnderSaldrow::TearDown();
  }
  // The package the DTM is adjusted with: the simulated controller's.
  virtual korvel::testing::FirmwarePackageEntry PackageEntry() {
    return korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::SimulationIdentity);
  }

  // The user runs the DTM function `functionId` on the file `file` of the test's folder: the progress dialog
  // titled `title` shows `ending`, then ends by itself (`waitForEnd`) or is closed by the user; `report` drives
  // the report that follows, when one is expected. The function's answer.
  bool Transfer(LONG functionId, const std::string& file, const std::u16string& title, const std::u16string& ending,
                bool waitForEnd, std::function<void(korvel::uitest::Driver&)> report = nullptr) {
    std::filesystem::create_directories(std::filesystem::path(temp_.File(file)).parent_path());
    korvel::uitest::UiScript script;
    script.OnFileDialog({korvel::text::Utf8ToUtf16(temp_.File(file))});
    script.OnDialog([&](korvel::uitest::Driver& d) {
      EXPECT_EQ(d.Window().GetWindowText(), title);
      EXPECT_TRUE(korvel::uitest::WaitFor([&] { return d.Text(IDC_EXCHANGE_PROCESS_TEXT) == ending; }))
          << korvel::text::Utf16ToUtf8(d.Text(IDC_EXCHANGE_PROCESS_TEXT));
      if (!waitForEnd) {
        d.Key(Qt::Key_Escape);
        return;
      }
      auto& progress = static_cast<CDialog&>(d.Window());
      EXPECT_TRUE(korvel::uitest::WaitFor([&] { return progress.IsEnding(); }, 10000));
    });
    if (report) script.OnDialog(std::move(report));
    project_.ClearCalls();
    VARIANT_BOOL result = VARIANT_FALSE;
    const std::u16string invokeId = u"Invoke-" + korvel::text::Utf8ToUtf16(std::to_string(++invocations_));
    EXPECT_EQ(dtm_->InvokeFunctionRequest(Bstr(invokeId), Bstr(FunctionCall(functionId)), &result), S_OK);
    EXPECT_EQ(script.Pending(), 0u);
    // The chosen folder is kept for the next transfer.
    EXPECT_EQ(project_.Calls(u"SetStringOption Paths ParameterAbsolute").size(), 1u);
    // The refresh the transfer suspended comes back, and with it the online state the next transfer needs.
    EXPECT_TRUE(project_.AwaitCall(u"OnOnlineStateChanged Dtm1 1"));
    return result == VARIANT_TRUE;
  }
  // The controller's parameters uploaded into `file` of the test's folder: the file's text.
  std::string Upload(const std::string& file) {
    Transfer(kFunctionUploadParameters, file, u"Upload Parameters", u"Parameter Upload succeeded", false);
    std::ifstream written(temp_.File(file));
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_FALSE(text.str().empty()) << file;
    return text.str();
  }

  // The filter names the parameter dictionary lists, without the entry its clients read past the end.
  static std::vector<std::u16string> FilterNames(IDtm* dtm) {
    CComPtr<IParameterDictionary> dictionary;
    dtm->QueryInterface(KORVEL_IID_OF(IParameterDictionary), reinterpret_cast<void**>(&dictionary));
    IEnumVARIANT* names = nullptr;
    std::vector<std::u16string> result;
    if (!dictionary || dictionary->GetParameterFilterNames(&names) != S_OK || names == nullptr) return result;
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    while (names->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      if (item.vt == VT_BSTR) result.emplace_back(item.bstrVal, SysStringLen(item.bstrVal));
      VariantClear(&item);
    }
    names->Release();
    if (!result.empty() && result.back() == u"dummyEntry") result.pop_back();
    return result;
  }

  int invocations_ = 0;
};

TEST_F(AdjustedDtmUnderSaldrow, ItListsTheGroupFiltersAndKeepsADefinedUserFilterInTheProject) {
  // One predefined filter per group of the controller's description; a group none of whose parameters the
  // controller has gives none.
  EXPECT_EQ(FilterNames(dtm_), (std::vector<std::u16string>{u"Motion", u"Identity", u"Motor"}));

  // The user defines a filter in the dialog.
  BSTR selected = SysAllocString(u"");
  {
    korvel::uitest::UiScript script;
    script.OnDialog([&](korvel::uitest::Driver& d) {
      script.OnDialog([](korvel::uitest::Driver& named) {
        named.Type(IDC_FILTER_NAME, u"Commissioning");
        named.Click(IDOK);
      });
      d.Click(IDC_FILTER_NEW);
      d.Click(IDOK);
    });
    ASSERT_EQ(As<IParameterDictionary>()->DefineParameterFilter(&selected), S_OK);
    EXPECT_EQ(script.Pending(), 0u);
  }
  EXPECT_EQ(Take(selected), u"Commissioning");
  EXPECT_EQ(FilterNames(dtm_), (std::vector<std::u16string>{u"Motion", u"Identity", u"Motor", u"Commissioning"}));
  EXPECT_FALSE(project_.Calls(u"ProjectRequest").empty());
  ASSERT_EQ(As<IParameterDictionary>()->SetSelectedParameterFilter(Bstr(u"Commissioning")), S_OK);

  // The project saved and reopened: the loaded instance has the user filter and its selection.
  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(As<IPersistStreamInit>()->Save(stream, TRUE), S_OK);
  LARGE_INTEGER start{};
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  CComPtr<IDtm> reopened = NewInstance(u"Dtm2");
  ASSERT_TRUE(reopened);
  CComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(reopened->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  ASSERT_EQ(persist->Load(stream), S_OK);
  EXPECT_EQ(FilterNames(reopened), std::vector<std::u16string>{u"Commissioning"});
  CComPtr<IParameterDictionary> dictionary;
  ASSERT_EQ(reopened->QueryInterface(KORVEL_IID_OF(IParameterDictionary), reinterpret_cast<void**>(&dictionary)), S_OK);
  BSTR name = nullptr;
  ASSERT_EQ(dictionary->GetSelectedParameterFilter(&name), S_OK);
  EXPECT_EQ(Take(name), u"Commissioning");
  dictionary.Release();
  persist.Release();
  project_.SetDtm(u"Dtm2", nullptr);
}

TEST_F(AdjustedDtmUnderSaldrow, ItReadsBacksUpAndRestoresADeviceParameterAndUploadsTheParameters) {
  CComPtr<IDeviceParameter> parameters = As<IDeviceParameter>();
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(parameters->GetDeviceParameter(Bstr(u"SoftwareVersion"), &value), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  // As an outside client of the simulator's pipe reads it.
  char expected[40];
  std::snprintf(expected, sizeof expected, "0x5002 0x01 0x%08X", static_cast<unsigned>(value.lVal));
  EXPECT_EQ(PipeReader({"read", "0x5002/1"}), std::vector<std::string>{expected});
  std::vector<BYTE> software(2);
  // The backup reads the controller's value; its restore writes it back, which the controller refuses for its
  // read-only software version; the backup is used up either way.
  EXPECT_EQ(parameters->SetDeviceParameter(Bstr(u"SoftwareVersion"), value, VARIANT_TRUE, VARIANT_FALSE), S_OK);
  EXPECT_EQ(parameters->RestoreDeviceParameter(Bstr(u"SoftwareVersion"), VARIANT_FALSE), E_FAIL);
  EXPECT_EQ(parameters->RestoreDeviceParameter(Bstr(u"SoftwareVersion"), VARIANT_FALSE), E_FAIL);
  ASSERT_TRUE(Read(0x5002, 1, software));
  EXPECT_EQ(value.lVal, software[0] | (software[1] << 8));
  VariantClear(&value);

  // The controller's parameters uploaded into the file the user chooses, among them one sub-index of the
  // reference description's range 0x4310/1-4.
  ASSERT_TRUE(Write(0x2003, 2, {0x21, 0x43, 0x00, 0x00}));
  ASSERT_TRUE(Write(0x4310, 3, {0xFB, 0xFF}));
  // The upload's progress ends by itself with every value written; there is nothing to report.
  const std::string uploaded = Upload("upload/axis.vtc");
  if (HasFatalFailure()) return;
  const std::size_t mask = uploaded.find("<index>0x2003</index>\n\t\t\t\t\t\t<subIndex>2</subIndex>");
  ASSERT_NE(mask, std::string::npos) << uploaded;
  EXPECT_EQ(uploaded.substr(uploaded.find("<actualValue>", mask), 32), "<actualValue>17185</actualValue>");
  // Each sub-index of the range has a parameter of its own, with the value the controller has.
  for (int subIndex = 1; subIndex <= 4; ++subIndex) {
    const std::size_t at =
        uploaded.find("<index>0x4310</index>\n\t\t\t\t\t\t<subIndex>" + std::to_string(subIndex) + "</subIndex>");
    ASSERT_NE(at, std::string::npos) << subIndex << "\n" << uploaded;
    const std::size_t value = uploaded.find("<actualValue>", at);
    EXPECT_EQ(uploaded.substr(value, uploaded.find("</actualValue>", value) + 14 - value),
              subIndex == 3 ? "<actualValue>-5</actualValue>" : "<actualValue>0</actualValue>");
  }
  EXPECT_NE(uploaded.find("uniqueID=\"P_AnalogInputOffset_3\""), std::string::npos);
  EXPECT_EQ(uploaded.find("SubIndex>"), std::string::npos);
  // The file holds the nominal current 0x4001/1 as the simulator has it.
  const std::size_t motor = uploaded.find("<index>0x4001</index>\n\t\t\t\t\t\t<subIndex>1</subIndex>");
  ASSERT_NE(motor, std::string::npos) << uploaded;
  {
    const std::size_t held = uploaded.find("<actualValue>", motor);
    ASSERT_LT(held, uploaded.find("</parameter>", motor)) << uploaded;
    const std::string read = PipeReader({"read", "0x4001/1"}).at(0);
    EXPECT_EQ(uploaded.substr(held, uploaded.find('<', held + 1) - held),
              "<actualValue>" + std::to_string(std::stoul(read.substr(read.rfind(' ') + 1), nullptr, 16)))
        << read;
  }
  // The file read as an import reads it: the range's values come back with the others.
  CVtcParameterFile imported;
  CMemFile bytes(reinterpret_cast<const BYTE*>(uploaded.data()), uploaded.size());
  ASSERT_TRUE(imported.ReadFromFile(nullptr, &bytes, nullptr));
  CParameterDictionary back;
  ASSERT_TRUE(imported.GetDictionary(back, false));
  for (const auto& [index, subIndex, expected] : {std::tuple{0x2003, 2, 17185}, {0x4310, 3, -5}, {0x4310, 4, 0}}) {
    CParameterEntry* entry = back.FindEntry(static_cast<std::uint16_t>(index), static_cast<std::uint8_t>(subIndex));
    std::int64_t read = -1;
    ASSERT_TRUE(entry != nullptr && entry->GetValue(read)) << index << "/" << subIndex;
    EXPECT_EQ(read, expected) << index << "/" << subIndex;
  }
}

// A parameter file the user edited goes into the controller: downloaded into the simulator, its values are
// what an outside client of the simulator's pipe reads.
TEST_F(AdjustedDtmUnderSaldrow, ADownloadedParameterFileLeavesItsValuesInTheController) {
  const std::string uploaded = Upload("parameters/axis.vtc");
  if (HasFatalFailure()) return;
  std::string edited = WithActualValue(uploaded, "0x2003", 2, "4660");
  edited = WithActualValue(edited, "0x4310", 3, "-7");
  edited = WithActualValue(edited, "0x4001", 1, "1500");
  ASSERT_FALSE(edited.empty()) << uploaded;
  temp_.Write("parameters/edited.vtc", edited);

  const std::vector<std::string> downloaded{"0x2003 0x02 0x00001234", "0x4310 0x03 0x0000FFF9",
                                            "0x4001 0x01 0x000005DC"};
  EXPECT_NE(PipeReader({"read", "0x2003/2", "0x4310/3", "0x4001/1"}), downloaded);

  EXPECT_TRUE(Transfer(kFunctionDownloadParameters, "parameters/edited.vtc", u"Download Parameters",
                       u"Parameter Download succeeded", true));
  EXPECT_EQ(PipeReader({"read", "0x2003/2", "0x4310/3", "0x4001/1"}), downloaded);
  // The download stored them: they are the controller's values after a restart.
  ASSERT_EQ(As<IPrivateDtmRefreshParameter>()->StopRefresh(), S_OK);
  GoOffline();
  GoOnline();
  if (HasFatalFailure()) return;
  EXPECT_EQ(PipeReader({"read", "0x2003/2", "0x4310/3", "0x4001/1"}), downloaded);
}

// The report after a transfer carries the objects' index and sub-index for the role "developer" alone,
// spelled exactly so.
TEST_F(AdjustedDtmUnderSaldrow, TheReportOfADownloadShowsTheObjectAddressesOnlyToTheRoleDeveloper) {
  const std::string uploaded = Upload("parameters/axis.vtc");
  if (HasFatalFailure()) return;
  // A value beyond the 16 bits of the nominal current: the download goes on without it and reports it.
  const std::string beyond = WithActualValue(uploaded, "0x4001", 1, "70000");
  ASSERT_FALSE(beyond.empty()) << uploaded;
  temp_.Write("parameters/beyond.vtc", beyond);
  const struct {
    const char16_t* role;
    bool addresses;
  } roles[] = {{u"developer", true}, {u"Developer", false}};
  for (const auto& row : roles) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(row.role));
    project_.SetStringOption(OptionKeyTable::Advanced::kGroup, OptionKeyTable::Advanced::kSetUserRole, row.role);
    std::string html;
    Transfer(kFunctionDownloadParameters, "parameters/beyond.vtc", u"Download Parameters",
             u"Parameter Download succeeded", false, [&](korvel::uitest::Driver& d) {
               EXPECT_EQ(d.Window().GetWindowText(), u"Report");
               auto* viewer = dynamic_cast<CShowHtmlFileContentDlg*>(&d.Window());
               ASSERT_NE(viewer, nullptr);
               html = korvel::text::Utf16ToUtf8(viewer->GetHtml());
               d.Click(IDOK);
             });
    EXPECT_NE(html.find("<td class=\"tablerwd\">P_NominalCurrent</td>"), std::string::npos) << html;
    EXPECT_EQ(html.find("tablehdr Index") != std::string::npos, row.addresses) << html;
    EXPECT_EQ(html.find("<td class=\"tablerwd\">0x4001</td>") != std::string::npos, row.addresses) << html;
  }
}

// The simulated controller's firmware (0x0102) is older than the diagnostics need: the function says so and
// leaves the controller as it was (its input function masks and operation enable untouched).
TEST_F(AdjustedDtmUnderSaldrow, DiagnosticsRefuseTheSimulatorsFirmwareAndWriteNothing) {
  const std::vector<std::string> objects = {"read", "0x4122/2", "0x4131/0", "0x4020/1"};
  const std::vector<std::string> before = PipeReader(objects);
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"Firmware version is not compatible with Diagnostics (Required version >= 0x0120)");
  // The function's window is the DTM's application: the frame starts it as one.
  CComPtr<IDtmApplication> application = As<IDtmApplication>();
  ASSERT_TRUE(application);
  VARIANT_BOOL result = VARIANT_FALSE;
  EXPECT_EQ(application->StartApplication(Bstr(u"Invoke-Diagnostics"), Bstr(FunctionCall(kFunctionDiagnostics)),
                                          Bstr(u"Diagnostics"), &result),
            S_OK);
  EXPECT_EQ(script.Pending(), 0u);
  ASSERT_EQ(script.Boxes().size(), 1u);
  EXPECT_NE(std::u16string(script.Boxes()[0].text.c_str()).find(u"Please update firmware."), std::u16string::npos);
  EXPECT_EQ(PipeReader(objects), before);
}

// The regulation tuning's road: the function opens the wizard, `drive` runs on it; the start of a run is
// confirmed.
void RunRegulationTuning(CComPtr<IDtmApplication> application,
                         const std::function<void(korvel::uitest::Driver&)>& drive) {
  korvel::uitest::UiScript script;
  script.OnDialog(drive);
  script.OnMessageBox(korvel::common::IDYES, u"Your system will move!");
  ASSERT_TRUE(application);
  VARIANT_BOOL result = VARIANT_FALSE;
  EXPECT_EQ(application->StartApplication(Bstr(u"Invoke-Tuning"), Bstr(FunctionCall(kFunctionRegulationTuning)),
                                          Bstr(u"Regulation Tuning"), &result),
            S_OK);
  EXPECT_EQ(script.Pending(), 0u);
}

// Next to the auto tuning page, Start, and the run awaited to its end; the auto tuning view.
CWnd* RunAutoTuning(korvel::uitest::Driver& d) {
  auto& sheet = static_cast<CPropertySheet&>(d.Window());
  d.Click(ID_WIZNEXT);
  CPropertyPage* page = sheet.GetActivePage();
  EXPECT_TRUE(page != nullptr && page->GetTemplateId() == static_cast<UINT>(IDD_TUNING_AUTO));
  CWnd* view = page != nullptr ? page->GetDlgItem(IDD_TUNING_AUTO_VIEW) : nullptr;
  if (view == nullptr) return nullptr;
  korvel::uitest::Driver viewDriver(*view);
  viewDriver.Click(IDC_TUNING_START);
  // The run ends with the button reading "Start" again and the sheet's buttons enabled.
  EXPECT_TRUE(korvel::uitest::WaitFor(
      [&] { return viewDriver.Text(IDC_TUNING_START) == u"Start" && d.Control(IDCANCEL)->IsWindowEnabled(); }, 60000));
  return view;
}

// Each column's title and its verification's summary ("-" without verification), once `done` holds of them:
// the columns show the summaries from their next timer tick on.
std::vector<std::u16string> ColumnSummaries(CWnd& view,
                                            const std::function<bool(const std::vector<std::u16string>&)>& done) {
  std::vector<std::u16string> texts;
  korvel::uitest::WaitFor([&] {
    texts.clear();
    for (int column = 600; CWnd* child = view.GetDlgItem(column); ++column) {
      CWnd* step = child->GetDlgItem(IDC_TUNING_COLUMN_STEP);
      texts.push_back(child->GetDlgItem(IDC_TUNING_COLUMN_TITLE)->GetWindowText() + u"|" +
                      (step->IsWindowVisible() ? step->GetWindowText() : u"-"));
    }
    return done(texts);
  });
  return texts;
}

// The regulation tuning on the simulated controller, whose tuning objects are plain stored values: the
// function opens the wizard, an auto tuning runs through every regulator (every process state reads as done)
// and draws the flat recording, and Cancel writes the values of before back, the input function mask
// 0x4122/2 that the wizard held at 0 included.
TEST_F(AdjustedDtmUnderSaldrow, AnAutoTuningRunsOnTheSimulatorAndCancelWritesTheBackupBack) {
  const std::vector<std::string> objects = {"read", "0x4122/2", "0x4020/1", "0x4300/0"};
  const std::vector<std::string> before = PipeReader(objects);
  ASSERT_EQ(before.size(), 3u);
  std::vector<std::string> during;
  std::vector<std::u16string> steps;
  RunRegulationTuning(As<IDtmApplication>(), [&](korvel::uitest::Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Regulation Tuning");
    during = PipeReader({"read", "0x4122/2"});
    GrabForReview(d.Window(), "e2e_type_page");
    CWnd* view = RunAutoTuning(d);
    ASSERT_NE(view, nullptr);
    steps = ColumnSummaries(*view, [](const std::vector<std::u16string>& texts) {
      return std::none_of(texts.begin(), texts.end(),
                          [](const std::u16string& text) { return text.ends_with(u"|Step"); });
    });
    GrabForReview(d.Window(), "e2e_auto_page_after_run");
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].substr(during[0].rfind(' ') + 1), "0x00000000");
  // The simulated controller's configuration (an EC motor without rotor sensor) has its regulators, and
  // each verification shows the flat recording's summary.
  EXPECT_EQ(steps,
            (std::vector<std::u16string>{u"Current Controller|Step: 0 mA", u"Speed Controller Closed Loop|Step: 0 rpm",
                                         u"Speed Controller Open Loop|-"}));
  // The mask is the controller's again; the run left the controller in its normal mode after its reset command.
  const std::vector<std::string> after = PipeReader(objects);
  EXPECT_EQ(after, (std::vector<std::string>{before[0], "0x4020 0x01 0x00000000", "0x4300 0x00 0x00000102"}));
}

// The regulation tuning on the test controller program with its tuning behaviour (processes that run a few
// polls, every regulator dimensioned by the tuning, a recorded step response in the recorder objects): an
// auto tuning of the simulated EC motor without rotor sensor dimensions its current and sensorless speed
// regulators, the verification charts show the peer's step response, and Finish writes the mask back and
// stores: the gains the controller holds then are its values after a restart.
class TuningPeerUnderSaldrow : public AdjustedDtmUnderSaldrow {
 protected:
  void SetUp() override {
    // Under a simulator's name, which the checks of the fixture count its children by.
    const std::string program = temp_.File("VantraSimulatorPeer");
    std::filesystem::copy_file(SIMULATOR_CORE_PROGRAM, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    ASSERT_EQ(::setenv("KORVEL_SIMULATOR_PROGRAM", program.c_str(), 1), 0);
    temp_.Write("simulation/Vantra.sim.behaviour",
                "tuning\n"
                "process 0x0111 3 0\nprocess 0x0112 2 0\nprocess 0x0113 2 0\n"
                "process 0x0141 3 0\nprocess 0x0142 2 0\nprocess 0x0143 2 0\n"
                "query 0x0213 0x0E00\nquery 0x0243 0xE000\n"
                "recording 400 300\n");
    AdjustedDtmUnderSaldrow::SetUp();
  }
  void TearDown() override {
    AdjustedDtmUnderSaldrow::TearDown();
    ::unsetenv("KORVEL_SIMULATOR_PROGRAM");
  }
};

TEST_F(TuningPeerUnderSaldrow, AnAutoTuningDimensionsEveryRegulatorAndFinishStores) {
  const std::vector<std::string> mask = {"read", "0x4122/2"};
  const std::vector<std::string> gains = {"read", "0x4200/1", "0x4201/1"};
  const std::vector<std::string> before = PipeReader(mask);
  const std::vector<std::string> tuned = {"0x4200 0x01 0x000004D2", "0x4201 0x01 0x00000237"};
  ASSERT_NE(PipeReader(gains), tuned);
  std::vector<std::u16string> steps;
  RunRegulationTuning(As<IDtmApplication>(), [&](korvel::uitest::Driver& d) {
    CWnd* view = RunAutoTuning(d);
    ASSERT_NE(view, nullptr);
    steps = ColumnSummaries(*view, [](const std::vector<std::u16string>& texts) {
      return texts.size() == 3 && texts[0].ends_with(u"|Step: 1000 mA") && texts[1].ends_with(u"|Step: 1000 rpm");
    });
    GrabForReview(d.Window(), "e2e_peer_auto_page_after_run");
    // The gains the controller's calculation leaves, set here through another client of the pipe: not stored
    // yet, a restart now would give the old ones back.
    ASSERT_EQ(PipeReader({"write", "0x4200/1=1234:2", "0x4201/1=567:2"}).size(), 2u);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return d.Control(ID_WIZFINISH)->IsWindowVisible() != FALSE; }));
    d.Click(ID_WIZFINISH);
  });
  // Each verification shows the height of the peer's recorded step; the open loop has none.
  EXPECT_EQ(steps, (std::vector<std::u16string>{u"Current Controller|Step: 1000 mA",
                                                u"Speed Controller Closed Loop|Step: 1000 rpm",
                                                u"Speed Controller Open Loop|-"}));
  EXPECT_EQ(PipeReader(mask), before);
  // Finish stored them: the peer started again reads them from its file.
  ASSERT_EQ(As<IPrivateDtmRefreshParameter>()->StopRefresh(), S_OK);
  GoOffline();
  GoOnline();
  if (HasFatalFailure()) return;
  EXPECT_EQ(PipeReader(gains), tuned);
  EXPECT_EQ(PipeReader(mask), before);
}

// The data recorder control's road through the DTM: the device's dictionary handed back for an export that
// reads the controller first, and the file read back into a copy of the dictionary.
TEST_F(AdjustedDtmUnderSaldrow, TheSimulatorsRecordingExportsAsTheFixtureAndImportsBack) {
  const std::string fixtures = RECORDED_DATA_FIXTURES;
  auto fileText = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  auto afterDateLine = [](const std::string& text) {
    const std::size_t end = text.find("\r\n");
    return end == std::string::npos ? std::string() : text.substr(end);
  };
  CComPtr<IParameterDictionary> dictionary = As<IParameterDictionary>();
  CComPtr<IDataRecorderExportImport> recorded = As<IDataRecorderExportImport>();
  ASSERT_TRUE(dictionary && recorded);
  BSTR image = nullptr;
  ASSERT_EQ(dictionary->GetParameterDictionary(&image), S_OK);
  const std::string path = temp_.File("recording.csv");
  LONG status = -1;
  // The image is the DTM's from here on.
  EXPECT_EQ(recorded->ExportRecordedData(Bstr(korvel::text::Utf8ToUtf16(path)), image, VARIANT_TRUE, &status), S_OK);
  EXPECT_EQ(status, 0);
  const std::string written = fileText(path);
  EXPECT_EQ(written.rfind("Date:;", 0), 0u);
  EXPECT_EQ(afterDateLine(written), afterDateLine(fileText(fixtures + "/recording.csv")));

  BSTR imported = nullptr;
  status = -1;
  ASSERT_EQ(recorded->ImportRecordedData(Bstr(korvel::text::Utf8ToUtf16(path)), &imported, &status), S_OK);
  EXPECT_EQ(status, 0);
  CParameterDictionary loaded;
  const std::span<const BYTE> bytes(reinterpret_cast<const BYTE*>(imported), SysStringByteLen(imported));
  EXPECT_TRUE(korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); }));
  SysFreeString(imported);
  std::uint64_t value = 0;
  ASSERT_NE(loaded.FindEntry(0x2404, 0), nullptr);
  EXPECT_TRUE(loaded.FindEntry(0x2404, 0)->GetValueUInt64(value));
  EXPECT_EQ(value, 512u);
  EXPECT_TRUE(loaded.FindEntry(0x2411, 0)->GetValueUInt64(value));
  EXPECT_EQ(value, 0x60730000u);

  // Refused files: E_FAIL with their status; the dictionary's image is handed out for the content check too.
  struct Case {
    std::string path;
    LONG status;
    bool image;
  };
  for (const Case& c : {Case{temp_.File("missing/recording.csv"), 2, true}, Case{fixtures + "/header_cut.csv", 3, true},
                        Case{fixtures + "/index_counts_differ.csv", 4, true}}) {
    SCOPED_TRACE(c.path);
    imported = nullptr;
    status = -1;
    EXPECT_EQ(recorded->ImportRecordedData(Bstr(korvel::text::Utf8ToUtf16(c.path)), &imported, &status), E_FAIL);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(imported != nullptr, c.image);
    SysFreeString(imported);
  }
  image = nullptr;
  ASSERT_EQ(dictionary->GetParameterDictionary(&image), S_OK);
  status = -1;
  EXPECT_EQ(recorded->ExportRecordedData(Bstr(korvel::text::Utf8ToUtf16(temp_.File("missing/rec.csv"))), image,
                                         VARIANT_FALSE, &status),
            E_FAIL);
  EXPECT_EQ(status, 2);
}

// The device DTM below Saldrow, whose simulator is the peer program playing the drive plant (started in the
// simulator's place): an EC motor with Hall sensors and a DC tacho (which an EC motor has no tests for), on firmware
// the diagnostics take, its Hall sensor wires given by the side file the user "rewires" while the program runs.
class DiagnosticsOnThePlant : public AdjustedDtmUnderSaldrow {
 protected:
  void SetUp() override {
    // A copy named as the simulator, whose children the fixture counts.
    const std::string program = temp_.File("VantraSimPlant");
    std::filesystem::copy_file(SIMULATOR_CORE_PROGRAM, program);
    ASSERT_EQ(::setenv("KORVEL_SIMULATOR_PROGRAM", program.c_str(), 1), 0);
    Wire("1 0 2");
    AdjustedDtmUnderSaldrow::SetUp();
  }
  void TearDown() override {
    AdjustedDtmUnderSaldrow::TearDown();
    ::unsetenv("KORVEL_SIMULATOR_PROGRAM");
  }
  korvel::testing::FirmwarePackageEntry PackageEntry() override {
    korvel::testing::FirmwarePackageEntry entry = AdjustedDtmUnderSaldrow::PackageEntry();
    entry.softwareVersion = 0x0120;
    return entry;
  }
  void Wire(const std::string& hallWiring) {
    // The motor currents stay the table's (1200 and 2400 mA): the windings are measured against 40 % of 1200.
    temp_.Write("simulation/Vantra.sim.behaviour",
                "plant\nset 0x5002 1 0x0120\nset 0x4010 1 0\n"
                "hall-wiring " +
                    hallWiring + "\n");
  }
  // The last value the program took for `object` ("IIII/SS"), empty when it took none.
  std::string LastWrite(const std::string& object) {
    std::ifstream file(temp_.File("simulation/Vantra.sim.writes"));
    std::string last;
    for (std::string line; std::getline(file, line);) {
      if (line.rfind(object + "=", 0) == 0) last = line.substr(object.size() + 1);
    }
    return last;
  }
};

// A text of the window's pages (their controls lie below the window).
std::u16string PageText(CWnd& window, int id) {
  CWnd* control = window.GetDescendantWindow(id);
  return control != nullptr ? control->GetWindowText() : std::u16string();
}

TEST_F(DiagnosticsOnThePlant, SwappedHallWiresFailSequenceAndTheCorrectedWiringPassesOnResume) {
  const std::vector<std::string> held = {"read", "0x4122/2", "0x4131/0"};
  const std::vector<std::string> before = PipeReader(held);
  korvel::uitest::UiScript script;
  script.OnDialog([&](korvel::uitest::Driver& d) {
    // The window's icon comes from the module's own pictures.
    EXPECT_NE(d.Window().GetIcon(FALSE), nullptr);
    d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 2);
    d.Click(IDC_DIAGNOSTICS_DEFAULT);
    ASSERT_TRUE(
        korvel::uitest::WaitFor([&] { return PageText(d.Window(), IDC_DIAGNOSTICS_STATUS) == u"Failed"; }, 120000))
        << korvel::text::Utf16ToUtf8(PageText(d.Window(), IDC_DIAGNOSTICS_STATUS) + u"|" +
                                     PageText(d.Window(), IDC_DIAGNOSTICS_TITLE) + u"|" +
                                     PageText(d.Window(), IDC_DIAGNOSTICS_LINE_0));
    EXPECT_EQ(PageText(d.Window(), IDC_DIAGNOSTICS_LINE_0), u"- Hall sensor wires 1 and 2 interchanged");
    EXPECT_EQ(d.Text(IDC_DIAGNOSTICS_DEFAULT), u"Resume Tests");
    // The user swaps the wires and resumes: the Hall sensors' unit runs again from its first test.
    Wire("0 1 2");
    d.Click(IDC_DIAGNOSTICS_DEFAULT);
    ASSERT_TRUE(
        korvel::uitest::WaitFor([&] { return PageText(d.Window(), IDC_DIAGNOSTICS_STATUS) == u"Passed"; }, 120000));
    EXPECT_EQ(PageText(d.Window(), IDC_DIAGNOSTICS_LINE_0), u"All test have completed successfully.");
    d.Click(IDC_DIAGNOSTICS_CLOSE);
  });
  // The motor's unit first: the user sees the shaft turn clockwise, then exactly one turn.
  script.OnDialog([](korvel::uitest::Driver& d) { d.Click(IDC_MOVEMENT_OK); });
  script.OnDialog([](korvel::uitest::Driver& d) {
    d.Click(IDC_MOVEMENT_OK);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return d.Control(IDC_MOVEMENT_OK)->IsWindowEnabled() != FALSE; }, 60000));
    d.Click(IDC_MOVEMENT_OK);
  });
  CComPtr<IDtmApplication> application = As<IDtmApplication>();
  ASSERT_TRUE(application);
  VARIANT_BOOL result = VARIANT_FALSE;
  EXPECT_EQ(application->StartApplication(Bstr(u"Invoke-Diagnostics"), Bstr(FunctionCall(kFunctionDiagnostics)),
                                          Bstr(u"Diagnostics"), &result),
            S_OK);
  EXPECT_EQ(script.Pending(), 0u);
  // Closing left diagnostics mode, gave the held objects back and stored the parameters.
  EXPECT_EQ(PipeReader(held), before);
  EXPECT_EQ(LastWrite("4020/01"), "0");
  EXPECT_FALSE(LastWrite("2005/01").empty());
}

}  // namespace

namespace {

constexpr std::uint16_t kImageBootVersion = korvel::testing::flash::kDownloadBootVersion;

// The end-to-end download package for the simulated controller in the test's pool folder.
std::string WriteDownloadPackage(korvel::testing::TempFolder& temp, std::uint16_t software) {
  std::filesystem::create_directories(temp.File("pool"));
  const std::string path = temp.File("pool/update.bin");
  EXPECT_TRUE(korvel::testing::flash::WriteDownloadPackage(path, software));
  return path;
}

// The persistent parameters of the shipped simulation, as the pipe client names them ("read" first).
std::vector<std::string> PersistentObjects() {
  const std::string text = ShippedSimulation();
  std::vector<std::string> objects = {"read"};
  for (std::size_t at = text.find("persistent=\"true\">"); at != std::string::npos;
       at = text.find("persistent=\"true\">", at + 1)) {
    const std::size_t index = text.find("<index>", at);
    const std::size_t sub = text.find("<subIndex>", at);
    if (index == std::string::npos || sub == std::string::npos) break;
    const std::string indexText = text.substr(index + 7, text.find('<', index + 7) - index - 7);
    const std::string subText = text.substr(sub + 10, text.find('<', sub + 10) - sub - 10);
    objects.push_back(indexText + "/" + subText);
  }
  return objects;
}

// The control of the wizard's pages with this id (the ids are unique across the pages used here).
CWnd* PageControl(korvel::uitest::Driver& sheet, int id) { return sheet.Window().GetDescendantWindow(id); }

bool Usable(CWnd* control) { return control != nullptr && control->IsWindowEnabled() && control->IsWindowVisible(); }

void Press(korvel::uitest::Driver& sheet, int id) {
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return Usable(sheet.Window().GetDlgItem(id)); })) << "button " << id;
  sheet.Click(id);
}

// Finish, pressed again while the sheet refuses it: the download's worker may still be winding down after its end
// was reported, and nothing closes the wizard while it lives.
void FinishWizard(korvel::uitest::Driver& sheet) {
  auto* wizard = dynamic_cast<CPropertySheet*>(&sheet.Window());
  ASSERT_NE(wizard, nullptr);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] {
    if (wizard->IsEnding()) return true;
    if (Usable(sheet.Window().GetDlgItem(ID_WIZFINISH))) sheet.Click(ID_WIZFINISH);
    return wizard->IsEnding();
  }));
}

// The user's road through the wizard up to the download page's end: the warning confirmed, the latest package
// with the parameter mode `keep`, Start; the status text at the end.
std::u16string RunUpdate(korvel::uitest::Driver& sheet, bool keep, int timeoutMs, bool standard = true) {
  std::u16string status;
  CWnd* confirm = PageControl(sheet, IDC_FWU_CONFIRM);
  EXPECT_NE(confirm, nullptr);
  if (confirm == nullptr) return status;
  korvel::uitest::Driver(*confirm->GetParent()).Click(IDC_FWU_CONFIRM);
  Press(sheet, ID_WIZNEXT);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Usable(PageControl(sheet, IDC_FWU_DEFAULT_PARAMETERS)); }));
  CWnd* options = PageControl(sheet, IDC_FWU_DEFAULT_PARAMETERS)->GetParent();
  // Only the standard download keeps the parameters: a controller in its download mode has none to keep.
  EXPECT_EQ(Usable(PageControl(sheet, IDC_FWU_KEEP_PARAMETERS)), standard);
  korvel::uitest::Driver(*options).Click(keep ? IDC_FWU_KEEP_PARAMETERS : IDC_FWU_DEFAULT_PARAMETERS);
  Press(sheet, ID_WIZNEXT);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Usable(PageControl(sheet, IDC_FWU_START)); }));
  CWnd* download = PageControl(sheet, IDC_FWU_START)->GetParent();
  korvel::uitest::Driver page(*download);
  page.Click(IDC_FWU_START);
  std::string seen;
  const auto ended = [&] {
    const std::u16string now = page.Text(IDC_FWU_STATUS);
    if (now != status) seen += korvel::text::Utf16ToUtf8(now) + " | ";
    status = now;
    return status.rfind(u"Firmware Update", 0) == 0 || status.rfind(u"Parameter Update", 0) == 0;
  };
  EXPECT_TRUE(korvel::uitest::WaitFor(ended, timeoutMs)) << seen;
  return status;
}

// The kept backup's path as the status names it; empty when it names none.
std::string KeptBackup(const std::u16string& status) {
  const std::u16string lead = u"Your parameters were saved in ";
  const std::size_t at = status.find(lead);
  if (at == std::u16string::npos) return {};
  const std::size_t end = status.find(u".vtc", at);
  return end == std::u16string::npos
             ? std::string()
             : korvel::text::Utf16ToUtf8(status.substr(at + lead.size(), end + 4 - at - lead.size()));
}

// "Keep Actual Parameters" on the simulator: the backup is made, the simulator takes no segmented write, so the
// download fails at its first one; the backup stays and is named, and the controller keeps every parameter,
// its input functions written back when the wizard closes.
TEST_F(AdjustedDtmUnderSaldrow, AFirmwareUpdateFailingOnTheSimulatorKeepsTheBackupAndEveryParameter) {
  project_.AddFirmwareFile(0x0003, korvel::text::Utf8ToUtf16(WriteDownloadPackage(temp_, 0x0102)));
  const std::vector<std::string> objects = PersistentObjects();
  ASSERT_GT(objects.size(), 20u);
  const std::vector<std::string> before = PipeReader(objects);
  std::u16string status;
  std::vector<std::string> during;
  korvel::uitest::UiScript script;
  script.OnDialog([&](korvel::uitest::Driver& sheet) {
    EXPECT_EQ(sheet.Window().GetWindowText(), u"Firmware Update");
    status = RunUpdate(sheet, true, 60000);
    during = PipeReader({"read", "0x4122/2"});
    FinishWizard(sheet);
  });
  CComPtr<IDtmApplication> application = As<IDtmApplication>();
  ASSERT_TRUE(application);
  VARIANT_BOOL result = VARIANT_FALSE;
  EXPECT_EQ(application->StartApplication(Bstr(u"Invoke-Firmware"), Bstr(FunctionCall(kFunctionFirmwareUpdate)),
                                          Bstr(u"Firmware Update"), &result),
            S_OK);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(status.rfind(u"Firmware Update failed", 0), 0u) << korvel::text::Utf16ToUtf8(status);
  const std::string backup = KeptBackup(status);
  ASSERT_FALSE(backup.empty()) << korvel::text::Utf16ToUtf8(status);
  EXPECT_TRUE(std::filesystem::is_regular_file(backup));
  std::ifstream saved(backup);
  std::stringstream savedText;
  savedText << saved.rdbuf();
  EXPECT_NE(savedText.str().find("<ProfileContainer"), std::string::npos) << "a parameter file of the controller";
  EXPECT_EQ(std::filesystem::status(backup).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0], "0x4122 0x02 0x00000000") << "the input functions are off while the wizard is open";
  EXPECT_EQ(PipeReader(objects), before);
  std::filesystem::remove(backup);
}

}  // namespace

namespace {

constexpr std::uint16_t kNewSoftware = 0x0103;

// The shipped simulation served by the test controller program with its download model, started by the
// named-pipe driver in the simulator's place; after a download it restarts with the package's words.
class AdjustedDtmOnTheControllerModel : public AdjustedDtmUnderSaldrow {
 protected:
  void SetUp() override {
    ASSERT_EQ(::setenv("KORVEL_SIMULATOR_PROGRAM", SIMULATOR_CORE_PROGRAM, 1), 0);
    WriteSideFile(SideFileExtra());
    AdjustedDtmUnderSaldrow::SetUp();
  }
  void TearDown() override {
    AdjustedDtmUnderSaldrow::TearDown();
    ::unsetenv("KORVEL_SIMULATOR_PROGRAM");
  }
  virtual std::string SideFileExtra() { return std::string(); }
  std::string SideFile() {
    std::ifstream file(temp_.File("simulation/Vantra.sim.behaviour"));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  void WriteSideFile(const std::string& extra) {
    std::ostringstream words;
    words << std::hex << "0x" << kNewSoftware << " 0x0003 0x0001 0x0100 0x" << kImageBootVersion;
    temp_.Write("simulation/Vantra.sim.behaviour",
                "download\ngroup B 0x0 0x1000 0x40\ngroup P 0x1000 0x2000 0x112C\npackage " + words.str() +
                    "\nreboot 50\n" + extra);
  }
  // (The restart is short: the wait for it runs on the fast clock of these tests.)
  // The wizard run from the DTM function with the parameter mode `keep`: the status at its end.
  std::u16string Update(bool keep, const std::u16string& closingBox = std::u16string(), bool standard = true,
                        std::function<void(korvel::uitest::UiScript&, korvel::uitest::Driver&)> atEnd = nullptr) {
    if (!packaged_)
      project_.AddFirmwareFile(0x0003, korvel::text::Utf8ToUtf16(WriteDownloadPackage(temp_, kNewSoftware)));
    packaged_ = true;
    std::u16string status;
    korvel::uitest::UiScript script;
    script.OnDialog([&](korvel::uitest::Driver& sheet) {
      status = RunUpdate(sheet, keep, 120000, standard);
      if (atEnd) atEnd(script, sheet);
      FinishWizard(sheet);
    });
    if (!closingBox.empty()) script.OnMessageBox(IDOK, closingBox);
    CComPtr<IDtmApplication> application = As<IDtmApplication>();
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(application->StartApplication(Bstr(u"Invoke-Firmware"), Bstr(FunctionCall(kFunctionFirmwareUpdate)),
                                            Bstr(u"Firmware Update"), &result),
              S_OK);
    EXPECT_EQ(script.Pending(), 0u);
    return status;
  }
  bool packaged_ = false;
};

// "Keep Actual Parameters": backup, the standard download with its boot block, the restart, the check of the
// new words and the restore; the backup has served and is gone, and the controller holds the user's values.
TEST_F(AdjustedDtmOnTheControllerModel, AFirmwareUpdateKeepingTheParametersSucceedsAndDeletesTheBackup) {
  const std::vector<std::string> objects = PersistentObjects();
  // A value of the user's that the defaults do not hold.
  ASSERT_EQ(PipeReader({"write", "0x4001/1=1234:2"}).size(), 1u);
  const std::vector<std::string> before = PipeReader(objects);
  // The history of the run: the backup's steps, the download's and the restore's, in that order.
  std::vector<std::u16string> rows;
  const std::u16string status =
      Update(true, std::u16string(), true, [&](korvel::uitest::UiScript& script, korvel::uitest::Driver& sheet) {
        script.OnDialog([&](korvel::uitest::Driver& history) {
          EXPECT_EQ(history.Window().GetWindowText(), u"History");
          auto* grid =
              dynamic_cast<korvel::ui::GridWnd*>(history.Window().GetDescendantWindow(IDC_UPDATE_HISTORY_GRID + 1));
          ASSERT_NE(grid, nullptr);
          for (int i = 0; i < grid->GetRowCount(); ++i) rows.push_back(grid->GetCellText(grid->GetRow(i), 0));
          history.Click(IDOK);
        });
        CWnd* page = PageControl(sheet, IDC_FWU_HISTORY)->GetParent();
        korvel::uitest::Driver(*page).Click(IDC_FWU_HISTORY);
      });
  EXPECT_EQ(status, u"Firmware Update successful");
  const auto at = [&](const std::u16string& text) { return std::find(rows.begin(), rows.end(), text) - rows.begin(); };
  std::string listed;
  for (const auto& row : rows) listed += korvel::text::Utf16ToUtf8(row) + " | ";
  ASSERT_LT(at(u"Reboot Done"), static_cast<long>(rows.size())) << listed;
  ASSERT_LT(at(u"Parameters Downloaded"), static_cast<long>(rows.size())) << listed;
  EXPECT_LT(at(u"Parameters Uploaded"), at(u"Reboot Done"));
  EXPECT_LT(at(u"Reboot Done"), at(u"Parameters Downloaded"));
  EXPECT_LT(at(u"Firmware Downloaded - Boot Block"), at(u"Reboot Done")) << "the boot block was rewritten";
  EXPECT_TRUE(KeptBackup(status).empty());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(korvel::system::TemporaryFolder(), error)) {
    EXPECT_EQ(entry.path().filename().string().rfind("VantraParameter_", 0), std::string::npos) << entry.path();
  }
  EXPECT_EQ(PipeReader({"read", "0x5002/1"}), std::vector<std::string>{"0x5002 0x01 0x00000103"});
  EXPECT_NE(SideFile().find("running 0x103 0x3 0x1 0x100 0x9\n"), std::string::npos) << SideFile();
  EXPECT_EQ(PipeReader(objects), before);
}

// "Default Parameters": the download, then the controller's defaults in place of the user's values.
TEST_F(AdjustedDtmOnTheControllerModel, AFirmwareUpdateWithDefaultParametersRestoresTheDefaults) {
  ASSERT_EQ(PipeReader({"write", "0x4001/1=1234:2"}).size(), 1u);
  EXPECT_EQ(Update(false), u"Firmware Update successful");
  EXPECT_EQ(PipeReader({"read", "0x5002/1", "0x4001/1"}),
            (std::vector<std::string>{"0x5002 0x01 0x00000103", "0x4001 0x01 0x000004B0"}));
}

}  // namespace

namespace {

// The controller is killed inside the program block (before the block's CRC record).
class KilledDuringTheUpdate : public AdjustedDtmOnTheControllerModel {
 protected:
  std::string SideFileExtra() override { return "kill-at-record 4\n"; }
};

// The run fails with the backup kept and named; the controller, started again, is in its download mode: the
// wizard opened again on it (its connection check quiet) finds the recovery method, updates with the default
// parameters, and the kept backup imported through the DTM's parameter import gives the user's values back.
TEST_F(KilledDuringTheUpdate, TheWizardRecoversTheControllerAndTheKeptBackupGivesTheParametersBack) {
  ASSERT_EQ(PipeReader({"write", "0x4001/1=1234:2"}).size(), 1u);
  const std::vector<std::string> objects = PersistentObjects();
  const std::vector<std::string> before = PipeReader(objects);
  const std::u16string failed = Update(true, u"No communication with controller.");
  EXPECT_EQ(failed.rfind(u"Firmware Update failed", 0), 0u) << korvel::text::Utf16ToUtf8(failed);
  const std::string backup = KeptBackup(failed);
  ASSERT_FALSE(backup.empty()) << korvel::text::Utf16ToUtf8(failed);
  EXPECT_NE(SideFile().find("valid P 0\n"), std::string::npos) << SideFile();

  // The controller starts again in its download mode.
  As<IPrivateDtmRefreshParameter>()->StopRefresh();
  GoOffline();
  GoOnline();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Update(false, std::u16string(), false), u"Firmware Update successful");
  EXPECT_NE(SideFile().find("valid P 1\n"), std::string::npos) << SideFile();
  EXPECT_EQ(PipeReader({"read", "0x5002/1", "0x4001/1"}),
            (std::vector<std::string>{"0x5002 0x01 0x00000103", "0x4001 0x01 0x000004B0"}));

  // Online again for the parameter import.
  project_.ClearCalls();
  ASSERT_EQ(As<IPrivateDtmRefreshParameter>()->StartRefresh(), S_OK);
  ASSERT_TRUE(project_.AwaitCall(u"OnOnlineStateChanged Dtm1 1"));
  std::filesystem::create_directories(temp_.File("restore"));
  std::filesystem::copy_file(backup, temp_.File("restore/kept.vtc"));
  Transfer(kFunctionDownloadParameters, "restore/kept.vtc", u"Download Parameters", u"Parameter Download succeeded",
           false);
  EXPECT_EQ(PipeReader(objects), before);
  std::filesystem::remove(backup);
}

}  // namespace
