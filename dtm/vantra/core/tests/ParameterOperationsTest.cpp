// The parameter operations with the user against a controller of scripted objects: the two checks before
// each operation, store and the two restores with their questions, the digital-inputs check and the
// dialog loop that keeps restored defaults from enabling the controller, and the summary for the
// controller monitor. The user's answers come from a script.
#include <cstring>
#include <deque>
#include <functional>

#include "common/MessageDialog.h"
#include "testing/parameter_fixture/ParameterFixture.h"
#include "testing/vantra_core_rig/CoreTestRig.h"
#include "testing/vantra_core_rig/FakeControl.h"

namespace vantra_core_tests {
namespace {

namespace fx = parameter_fixture;
using korvel::common::IDCANCEL;
using korvel::common::IDNO;
using korvel::common::IDOK;
using korvel::common::IDYES;

constexpr DWORD kSave = 0x65766173;  // what the store writes into 0x2005/1
constexpr DWORD kLoad = 0x64616F6C;  // what a restore writes into 0x2005/2 (defaults) or /3 (factory)

// The controller: disabled (statusword 0x0100), the store/restore object, the controlword, the inputs
// (0x3012, DI3 high), the error word, the object that inputs must not enable with, and what the
// dictionary holds.
std::string Controller(const std::string& statusword = "0100", const std::string& inputs = "3012/00=1:04\n",
                       const std::string& errors = "00000000") {
  return "2001/00=2:" + statusword + "\n2000/00=2:0000\n2005/01=4:0\n2005/02=4:0\n2005/03=4:0\n" + inputs +
         "2003/01=4:" + errors + "\n4122/02=2:0007\n5002/01=2:0102\n2071/01=1:01\n2079/01=1:00\n";
}

// Answers each box from a script of button ids (or runs a step first) and records the boxes.
class ScriptedUser : public korvel::common::MessagePresenter {
 public:
  ScriptedUser() : previous_(korvel::common::SetMessagePresenter(this)) {}
  ~ScriptedUser() override { korvel::common::RestoreMessagePresenter(previous_); }
  int Present(const korvel::common::MessageBoxRequest& request) override {
    boxes.push_back(request.text);
    if (answers.empty()) return -1;
    auto [answer, step] = answers.front();
    answers.pop_front();
    if (step) step();
    return answer;
  }
  void Answer(int button, std::function<void()> step = nullptr) { answers.emplace_back(button, std::move(step)); }
  std::vector<std::u16string> boxes;
  std::deque<std::pair<int, std::function<void()>>> answers;

 private:
  korvel::process::MessagePresenterSlot previous_;
};

// The configuration the operations read: a dictionary and one digital input/output whose input function
// and polarity are dictionary entries.
class TestConfiguration : public CDeviceConfiguration {
 public:
  TestConfiguration(const std::u16string& firstInput, const std::u16string& functionDefault,
                    const std::u16string& polarityDefault) {
    const auto usint = fx::Simple(u"USINT");
    const auto uint16 = fx::Simple(u"UINT");
    for (const CParameterEntry& entry :
         {fx::Plain(u"Version", 0x5002, 1, uint16, u"0"), fx::Plain(u"DioFn1", 0x2071, 1, usint, functionDefault),
          fx::Plain(u"DioPol1", 0x2079, 1, usint, polarityDefault),
          fx::Plain(u"DisableInput", 0x4122, 2, uint16, u"0")}) {
      dictionary.AddEntryCopy(&entry);
    }
    dictionary.ResolveReferences();
    CDigitalInputOutput element;
    element.Set(firstInput, firstInput, fx::Label(firstInput));
    element.GetInputDirection().GetParameter() = fx::Reference(u"DioFn1");
    element.GetPolarity() = fx::Reference(u"DioPol1");
    inputsOutputs.AddDigitalInputOutput(element);
    inputsOutputs.Resolve(&dictionary);
  }
  CParameterDictionary* GetParameterDictionary() override { return &dictionary; }
  CInputsOutputs* GetInputsOutputs() override { return &inputsOutputs; }
  bool Adjust(const CFirmwareInfo&, CProgressDlg*) override { return true; }
  bool SaveParameterFilters(CXmlReader*) override { return true; }
  bool LoadParameterFilters(CXmlReader*) override { return true; }

  CParameterDictionary dictionary;
  CInputsOutputs inputsOutputs;
};

class ParameterOperations : public CoreRig {
 protected:
  // The controller, a configuration (DI3 with the input function 1 and polarity 0 by default) and the DTM
  // online with the dictionary connected.
  void Begin(const std::string& controller = Controller(), const std::u16string& firstInput = u"DI3",
             const std::u16string& function = u"1", const std::u16string& polarity = u"0", bool online = true) {
    Start(controller);
    if (HasFatalFailure()) return;
    auto configuration = std::make_unique<TestConfiguration>(firstInput, function, polarity);
    configuration_ = configuration.get();
    Device().SetDeviceConfiguration(std::move(configuration));
    ASSERT_TRUE(Device().GetParameterConnections()->SetParameterDictionary(&configuration_->dictionary));
    if (online) Impl().GoOnline();
  }
  DWORD Object(WORD index, BYTE subIndex, DWORD size) {
    BYTE data[4] = {};
    DWORD read = 0;
    DWORD error = 0;
    EXPECT_TRUE(Device().ReadObject(index, subIndex, data, size, &read, &error, 0));
    DWORD value = 0;
    std::memcpy(&value, data, 4);
    return value;
  }
  bool Contains(std::size_t box, const std::u16string& text) {
    return box < user_.boxes.size() && user_.boxes[box].find(text) != std::u16string::npos;
  }

  ScriptedUser user_;
  TestConfiguration* configuration_ = nullptr;
};

TEST_F(ParameterOperations, TheChecksComeFirstAndShowTheirDialogsEvenWithMessagesOff) {
  Begin(Controller("0237"));
  if (HasFatalFailure()) return;
  DWORD error = 0;
  // Enabled: the checked store answers true with nothing done and nothing shown, unless asked to show it.
  EXPECT_TRUE(Device().SaveAllParametersChecked(true, false, &error));
  EXPECT_TRUE(user_.boxes.empty());
  EXPECT_FALSE(Device().SaveAllParametersChecked(true, true, &error));
  EXPECT_FALSE(Device().SaveAllParameters(false, &error));
  EXPECT_FALSE(Device().RestoreDefaultParameters(false, &error));
  EXPECT_FALSE(Device().RestoreFactoryDefaultParameters(false, &error));
  EXPECT_FALSE(Device().UploadParameters());
  EXPECT_FALSE(Device().DownloadParameters());
  ASSERT_EQ(user_.boxes.size(), 6u);
  for (const std::u16string& box : user_.boxes) EXPECT_EQ(box, u"Controller is not in disable state.");
  EXPECT_EQ(Object(0x2005, 1, 4), 0u) << "nothing stored";
}

TEST_F(ParameterOperations, AnOfflineControllerIsNotConnected) {
  Begin(Controller(), u"DI3", u"1", u"0", false);
  if (HasFatalFailure()) return;
  DWORD error = 0;
  EXPECT_FALSE(Device().SaveAllParameters(false, &error));
  ASSERT_EQ(user_.boxes.size(), 1u);
  EXPECT_TRUE(Contains(0, u"Controller is not connected."));
  EXPECT_TRUE(Contains(0, u"Please connect controller first."));
  EXPECT_EQ(Object(0x2005, 1, 4), 0u);
}

TEST_F(ParameterOperations, StoreAndTheRestoresAskAndRunTheirCommands) {
  Begin(Controller("0100", "3012/00=1:00\n"));
  if (HasFatalFailure()) return;
  DWORD error = 0;
  EXPECT_TRUE(Device().SaveAllParameters(true, &error));
  EXPECT_EQ(Object(0x2005, 1, 4), kSave);
  ASSERT_EQ(user_.boxes.size(), 1u);
  EXPECT_EQ(user_.boxes[0], u"All parameters are saved!");
  // Without messages the store shows nothing.
  EXPECT_TRUE(Device().SaveAllParameters(false, &error));
  EXPECT_EQ(user_.boxes.size(), 1u);

  // A restore answered No is done with nothing executed.
  user_.Answer(IDNO);
  EXPECT_TRUE(Device().RestoreDefaultParameters(true, &error));
  ASSERT_EQ(user_.boxes.size(), 2u);
  EXPECT_TRUE(Contains(1, u"Restore Default Parameters."));
  EXPECT_TRUE(Contains(1, u"Do you want to continue?"));
  EXPECT_EQ(Object(0x2005, 2, 4), 0u);
  EXPECT_EQ(Object(0x4122, 2, 2), 7u) << "the inputs object untouched";

  // Yes: the inputs pass (no input high), the object keeps 0 and the defaults come back. Without a summary
  // the publication fails.
  user_.Answer(IDYES);
  EXPECT_FALSE(Device().RestoreDefaultParameters(true, &error));
  EXPECT_EQ(Object(0x2005, 2, 4), kLoad);
  EXPECT_EQ(Object(0x4122, 2, 2), 0u);
  ASSERT_EQ(user_.boxes.size(), 4u);
  EXPECT_EQ(user_.boxes[3], u"Default parameters restored and saved!");

  // The factory defaults: asked first with the same question; No leaves them.
  user_.Answer(IDNO);
  EXPECT_TRUE(Device().RestoreFactoryDefaultParameters(true, &error));
  EXPECT_EQ(Object(0x2005, 3, 4), 0u);
  user_.Answer(IDYES);
  EXPECT_TRUE(Device().RestoreFactoryDefaultParameters(true, &error));
  EXPECT_EQ(Object(0x2005, 3, 4), kLoad);
  ASSERT_EQ(user_.boxes.size(), 7u);
  EXPECT_TRUE(Contains(4, u"Restore Default Parameters."));
  EXPECT_TRUE(Contains(5, u"Do you want to continue?"));
  EXPECT_EQ(user_.boxes[6], u"Default parameters restored and saved!");
}

TEST_F(ParameterOperations, AFailedStoreShowsTheDevicesErrorText) {
  // The controller has no store object: the write fails.
  Begin("2001/00=2:0100\n5002/01=2:0102\n2071/01=1:01\n2079/01=1:00\n4122/02=2:0007\n");
  if (HasFatalFailure()) return;
  DWORD error = 0;
  EXPECT_FALSE(Device().SaveAllParameters(true, &error));
  EXPECT_NE(error, 0u);
  ASSERT_EQ(user_.boxes.size(), 1u);
  EXPECT_TRUE(Contains(0, u"Failed store all parameters!\n"));
  CStdStr<WCHAR> errorText;
  ASSERT_TRUE(Device().GetErrorText(error, &errorText));
  EXPECT_TRUE(Contains(0, errorText));
}

TEST_F(ParameterOperations, TheDigitalInputsCheck) {
  struct Case {
    const char* name;
    std::string inputs;  // the 0x3012 line ("" for none)
    std::string errors;
    std::u16string firstInput;
    std::u16string function;
    std::u16string polarity;
    bool useDefaults;
    bool passes;
  };
  const Case cases[] = {
      {"inputs unreadable", "", "00000000", u"DI3", u"1", u"0", true, true},
      {"DI3 high with an input function", "3012/00=1:04\n", "00000000", u"DI3", u"1", u"0", true, false},
      {"the error bit lets it pass", "3012/00=1:04\n", "00000002", u"DI3", u"1", u"0", true, true},
      {"DI3 low", "3012/00=1:00\n", "00000000", u"DI3", u"1", u"0", true, true},
      {"DI1 is bit 0, which is low", "3012/00=1:04\n", "00000000", u"DI1", u"1", u"0", true, true},
      {"another name counts as bit 0", "3012/00=1:01\n", "00000000", u"X7", u"3", u"0", true, false},
      {"function 0", "3012/00=1:04\n", "00000000", u"DI3", u"0", u"0", true, true},
      {"function 4", "3012/00=1:04\n", "00000000", u"DI3", u"4", u"0", true, true},
      {"inverted polarity", "3012/00=1:04\n", "00000000", u"DI3", u"2", u"1", true, true},
      {"inverted polarity with the input low", "3012/00=1:00\n", "00000000", u"DI3", u"2", u"1", true, false},
      // The controller's actual values (function 1, polarity 0) instead of the defaults.
      {"actual values", "3012/00=1:04\n", "00000000", u"DI3", u"0", u"1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    channel_ = nullptr;
    Begin(Controller("0100", c.inputs, c.errors), c.firstInput, c.function, c.polarity);
    if (HasFatalFailure()) return;
    if (!c.useDefaults) {
      std::uint32_t error = 0;
      CParameterEntry* failed = nullptr;
      ASSERT_TRUE(Device().GetParameterConnections()->ReadAllEntries(&configuration_->dictionary, &error, &failed, 0));
    }
    CStdStr<WCHAR> message = u"untouched";
    EXPECT_EQ(Device().CheckDigitalInputsState(configuration_->inputsOutputs.GetDigitalInputOutputs(), &message,
                                               c.useDefaults),
              c.passes);
    EXPECT_EQ(message, c.passes ? u"untouched" : u"- DioFn1");
  }
  BYTE bit = 9;
  CInputsOutputs::List<CDigitalInputOutput> empty;
  EXPECT_FALSE(CDtmVantraDeviceTypeImpl::FindFirstDigitalInput(empty, &bit));
  EXPECT_EQ(bit, 0);
}

TEST_F(ParameterOperations, TheInputsDialogRepeatsOnOkAndCancelPutsTheObjectBack) {
  Begin();
  if (HasFatalFailure()) return;
  DWORD error = 0;
  // Yes to the restore; OK twice with the input still high; Cancel.
  user_.Answer(IDYES);
  user_.Answer(IDOK);
  user_.Answer(IDOK);
  user_.Answer(IDCANCEL);
  EXPECT_FALSE(Device().RestoreDefaultParameters(true, &error));
  ASSERT_EQ(user_.boxes.size(), 5u);
  for (std::size_t box : {1u, 2u, 3u}) {
    EXPECT_TRUE(Contains(box, u"Actual digital inputs states will cause the controller to enable."));
    EXPECT_TRUE(Contains(box, u"- DioFn1"));
    EXPECT_TRUE(Contains(box, u"Set digital inputs to ensure disable state."));
  }
  EXPECT_TRUE(Contains(4, u"Failed restore default parameters!"));
  EXPECT_EQ(Object(0x4122, 2, 2), 7u) << "the old value written back";
  EXPECT_EQ(Object(0x2005, 2, 4), 0u) << "no restore executed";

  // The user sets the input low while the dialog is open: the check passes, the object keeps 0.
  user_.boxes.clear();
  user_.Answer(IDYES);
  user_.Answer(IDOK, [&] {
    BYTE low = 0;
    DWORD written = 0;
    DWORD code = 0;
    Device().WriteObject(0x3012, 0, &low, 1, &written, &code, 0);
  });
  EXPECT_FALSE(Device().RestoreDefaultParameters(false, &error)) << "no summary to publish";
  EXPECT_EQ(user_.boxes.size(), 2u) << "no box after the passed check with messages off";
  EXPECT_EQ(Object(0x4122, 2, 2), 0u);
  EXPECT_EQ(Object(0x2005, 2, 4), kLoad);
}

// The summary's source: the test's dictionary, no inputs and outputs.
class SummarySource : public CConfigurationSource {
 public:
  explicit SummarySource(CParameterDictionary* dictionary) : m_pDictionary(dictionary) {}
  bool CopyParameterDictionary(CParameterDictionary& copy) override {
    copy = *m_pDictionary;
    return true;
  }
  bool HasDeviceIdentity() override { return true; }
  bool CopyInputsOutputs(CSummaryInputsOutputs&) override { return false; }

 private:
  CParameterDictionary* m_pDictionary;
};

TEST_F(ParameterOperations, TheSummaryReachesTheControllerMonitor) {
  Begin(Controller("0100", "3012/00=1:00\n"));
  if (HasFatalFailure()) return;
  EXPECT_FALSE(Device().PublishConfigurationSummary()) << "no summary";
  SummarySource source(&configuration_->dictionary);
  Device().SetConfigurationSummary(
      std::make_unique<CConfigurationSummary>(&source, Device().GetParameterConnections()));
  EXPECT_TRUE(Device().PublishConfigurationSummary()) << "no controller monitor: nothing to tell";

  auto* dictionaryView = new FakeControl(korvel::dtm_vantra::kFunctionParameterDictionary, u"Dictionary-1");
  dictionaryView->monitors = true;
  auto* monitor = new FakeControl(korvel::dtm_vantra::kFunctionControllerMonitor, u"Monitor-1");
  ASSERT_TRUE(Impl().RegisterActiveXControl(dictionaryView));
  ASSERT_TRUE(Impl().RegisterActiveXControl(monitor));
  EXPECT_FALSE(Device().PublishConfigurationSummary()) << "a monitor without the events interface";
  monitor->monitors = true;
  EXPECT_TRUE(Device().PublishConfigurationSummary());
  ASSERT_EQ(monitor->summaries.size(), 1u);
  EXPECT_EQ(monitor->summaries[0], Device().GetConfigurationSummary()->GetText());
  EXPECT_TRUE(dictionaryView->summaries.empty()) << "only the control that reports 102";

  // A restore publishes it.
  DWORD error = 0;
  user_.Answer(IDYES);
  EXPECT_TRUE(Device().RestoreDefaultParameters(false, &error));
  EXPECT_EQ(monitor->summaries.size(), 2u);
  Impl().UnregisterActiveXControl(monitor, u"Monitor-1");
  Impl().UnregisterActiveXControl(dictionaryView, u"Dictionary-1");
  monitor->Release();
  dictionaryView->Release();
}

}  // namespace
}  // namespace vantra_core_tests
