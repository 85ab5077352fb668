// The export and import manager over the device DTM's communication model, bound to a parent channel whose
// named-pipe port starts the real simulator program on a copy of the shipped simulation file: the whole
// parameter set exported and imported back after the simulator's values were changed, also across a restart
// of the simulator; files that cannot be read refused before they reach the simulator.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestRig.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/core/ExchangeCommunication.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"
#include "testing/exchange/ExchangeFakes.h"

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

// The shipped simulation file with the digital input enable object (0x4122 subindex 2) beside the input
// state: the vtc import switches it off while the new parameters go in and refuses a file without it, and
// the shipped file has none.
std::string SimulationWithInputEnable() {
  std::string text = ReadWhole(SHIPPED_SIMULATION_FILE);
  const std::size_t state = text.find("<parameter uniqueID=\"P_DigitalInputState\"");
  if (state == std::string::npos) return text;
  text.insert(state, R"(<parameter uniqueID="P_DigitalInputEnable" persistent="true">
          <index>0x4122</index>
          <subIndex>2</subIndex>
          <label lang="en">Digital input enable</label>
          <label lang="de">Digitaleingaenge Freigabe</label>
          <dataType><type>UNSIGNED16</type></dataType>
          <access>rw</access>
          <defaultValue>0</defaultValue>
          <actualValue>3</actualValue>
        </parameter>
        )");
  return text;
}

class ExchangeManagerOnTheSimulator : public CoreRig {
 protected:
  void SetUp() override {
    text_ = SimulationWithInputEnable();
    ASSERT_NE(text_.find("P_DigitalInputEnable"), std::string::npos);
    Start(text_, true, VANTRASIMULATOR, "Vantra.sim");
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

  void Restart() {
    ASSERT_TRUE(impl_->ReleaseCommunication());
    channel_->CloseAll();
    ASSERT_TRUE(channel_->OpenSimulator(temp_.Path() + "/simulation/", VANTRASIMULATOR));
    ASSERT_TRUE(impl_->SetCommunication(static_cast<IPrivateCommunication*>(channel_)));
  }

  // A file import that must be refused before any command reaches the simulator: the end notice is a
  // failure, the simulator ran nothing, and its values and simulation file are as they were.
  void ExpectRefused(const std::string& path, const Values& values) {
    const std::string stored = ReadWhole(SimulationPath());
    const int before = channel_->ExecuteCount();
    EXPECT_EQ(Run(false, path), (Notice{Notice::End, 0, 0})) << Report();
    EXPECT_EQ(channel_->ExecuteCount(), before) << path;
    const CParameterExportImportFileError* error = manager_.GetReportHandling()->GetFileError();
    EXPECT_NE(error, nullptr) << Report();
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

TEST_F(ExchangeManagerOnTheSimulator, AVtcExportImportedAfterChangesBringsTheValuesBackAlsoAfterARestart) {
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

TEST_F(ExchangeManagerOnTheSimulator, ATruncatedVtcIsRefusedBeforeAnyCommand) {
  ASSERT_TRUE(adapter_ != nullptr);
  const std::string vtc = temp_.Path() + "/whole.vtc";
  ASSERT_EQ(Run(true, vtc), (Notice{Notice::End, 1, 0})) << Report();
  ChangeValues();
  if (HasFatalFailure()) return;
  const Values changed = Persistent();
  const std::string whole = ReadWhole(vtc);
  const std::string cut = temp_.Write("cut.vtc", whole.substr(0, whole.size() / 2));
  ExpectRefused(cut, changed);
}

}  // namespace
