// The host of the configuration pages over the core's rig: the working model from the reference description,
// the controller a table of scripted objects behind the parent channel; what reached the controller is read
// back through the device type, the order of the writes seen where the requests cross the channel.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/MessageDialog.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/views/host/PropertiesManagerBase.h"
#include "testing/startup_pages/StartupRig.h"

namespace {

using korvel::common::IDCANCEL;
using korvel::common::IDOK;
using korvel::common::ScriptedMessagePresenter;
using startup_pages::kController;

// A host as the properties view is one, without a window.
class Host : public CPropertiesManagerBase {};

// Gives the scripted object table without one line. Tests use it to make the controller refuse
// that object, for example dropping "2001/00=2:0037\n" makes reading the statusword fail.
std::string Remove(const std::string& objects, const std::string& line) {
  return startup_pages::Without(objects, line);
}

// Every test gets its own fixture, so masks, registrations and message state kept in the host
// never pass from one test to the next. Nothing is opened in advance: each test calls Open itself,
// with the object table it needs.
class PropertiesHostTest : public startup_pages::StartupRig {
 protected:
  // The controller started with `objects`, the model adjusted to the reference description and the host
  // attached.
  void Open(const std::string& objects = kController, bool bind = true) {
    OpenDevice(objects, bind);
    // A fatal assertion leaves only the function it stands in, so the failure has to be asked for
    // here before Device() is used. The tests repeat the same check after Open for the same
    // reason.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(host_.AttachModel(&Device()));
  }

  // Looks the entry up in the host's working dictionary. The fatal gtest macros need a void
  // function, so a missing entry is reported with EXPECT_NE and the reference is still formed:
  // call this only for entries that exist.
  CParameterEntry& Entry(std::uint16_t index, std::uint8_t subIndex) {
    CParameterEntry* entry = host_.GetDictionary().FindEntry(index, subIndex);
    EXPECT_NE(entry, nullptr) << std::hex << index << "/" << int(subIndex);
    return *entry;
  }
  // Changes the working dictionary the host computes from, which is separate from what
  // Controller() reads back.
  void Set(std::uint16_t index, std::uint8_t subIndex, std::int64_t value) {
    ASSERT_TRUE(Entry(index, subIndex).SetValue(value)) << std::hex << index << "/" << int(subIndex);
  }

  // A test that opens two devices attaches this same host twice, so its state carries over from
  // the first half to the second.
  Host host_;
};

// The reference description's objects the masks are computed from.
constexpr std::uint16_t kPin1Function = 0x3103;    // DI1's input function; DI2 to DI6 follow
constexpr std::uint16_t kAnalogFunction = 0x3040;  // the functionality of every analog input
// A structured entry: the test sets its members by name, one for the PWM function and one for the
// RC-servo function.
constexpr std::uint16_t kAnalogSelections = 0x4130;

struct MaskCase {
  // Put into the scoped trace, so a failed expectation names its row.
  const char* name;
  std::int64_t pinFunction;     // DI1's function (the other pins 0)
  std::int64_t analogFunction;  // every analog input's functionality
  int mode;                     // 0x4020/2; -1: the entry removed from the working dictionary
  std::int64_t selection;       // the member of 0x4130/0 a PWM (7) or RC-servo (9) pin reads
  // Function n sets bit n-1, so direction (4) gives 0x08 and two fixed current limits (8) gives
  // 0x80. Functions 7 and 9 set no digital bit; they act through their selection on the analog
  // mask.
  std::uint16_t digitalMask;
  // A PWM or RC-servo selection is mapped like an analog input's functionality: value 5 gives
  // 0x100 by either way. Value 1 also depends on the mode: 0x01 in mode 1, 0x02 in modes 2 and 3,
  // nothing in mode 0.
  std::uint16_t analogMask;
};

// All rows run on one host and one dictionary, so each pass must set every input of the
// computation again, or a row would see its predecessor's values.
TEST_F(PropertiesHostTest, TheMasksFollowTheConfiguredInputFunctions) {
  Open();
  if (HasFatalFailure()) return;
  static const MaskCase kCases[] = {
      {"enable", 1, 0, 2, 0, 0x01, 0},
      {"enable clockwise", 2, 0, 2, 0, 0x02, 0},
      {"enable counter-clockwise", 3, 0, 2, 0, 0x04, 0},
      {"direction", 4, 0, 2, 0, 0x08, 0},
      {"polarity and deceleration", 5, 0, 2, 0, 0x10, 0},
      {"two fixed set values", 6, 0, 2, 0, 0x20, 0},
      {"PWM input without selection", 7, 0, 2, 0, 0, 0},
      {"two fixed current limits", 8, 0, 2, 0, 0x80, 0},
      {"RC-servo input without selection", 9, 0, 2, 0, 0, 0},
      {"set value in current control", 0, 1, 1, 0, 0, 0x01},
      {"set value in closed-loop speed", 0, 1, 2, 0, 0, 0x02},
      {"set value in open-loop speed", 0, 1, 3, 0, 0, 0x02},
      {"set value without a mode", 0, 1, 0, 0, 0, 0},
      {"current limit", 0, 2, 2, 0, 0, 0x01},
      {"DC tacho", 0, 3, 2, 0, 0, 0},
      {"offset", 0, 4, 2, 0, 0, 0x10},
      {"ramp", 0, 5, 2, 0, 0, 0x100},
      {"analog 6", 0, 6, 2, 0, 0, 0x800},
      {"analog 7", 0, 7, 2, 0, 0, 0x1000},
      {"analog 8", 0, 8, 2, 0, 0, 0x4000},
      {"PWM input selecting the set value", 7, 0, 1, 1, 0, 0x01},
      {"PWM input selecting the current limit", 7, 0, 2, 2, 0, 0x01},
      {"PWM input selecting the offset", 7, 0, 2, 4, 0, 0x10},
      {"PWM input selecting the ramp", 7, 0, 2, 5, 0, 0x100},
      {"PWM input selecting the DC tacho", 7, 0, 2, 3, 0, 0},
      {"RC-servo input selecting the set value", 9, 0, 2, 1, 0, 0x02},
      {"RC-servo input selecting the ramp", 9, 0, 2, 5, 0, 0x100},
      {"enable beside an offset", 1, 4, 2, 0, 0x01, 0x10},
      // Last: the entry stays removed.
      {"set value with the mode missing", 0, 1, -1, 0, 0, 0},
  };
  CParameterEntry& selections = Entry(kAnalogSelections, 0);
  // Members are found by position but written by name, so both names are taken once before the
  // loop.
  const std::u16string pwmMember = selections.GetStructMemberName(2);
  const std::u16string servoMember = selections.GetStructMemberName(7);
  for (const MaskCase& test : kCases) {
    SCOPED_TRACE(test.name);
    CParameterEntry& analogSelections = Entry(kAnalogSelections, 0);
    // Covers 0x3103 to 0x3108. Pins 2 to 6 go back to 0, so the digital mask shows DI1's
    // contribution alone.
    for (std::uint16_t pin = 0; pin < 6; ++pin) Set(kPin1Function + pin, 0, pin == 0 ? test.pinFunction : 0);
    Set(kAnalogFunction, 0, test.analogFunction);
    // The selection goes only to the member that belongs to the pin's function and the other gets
    // 0. Otherwise the ramp chosen in the last PWM row would still be set during the RC-servo
    // rows.
    ASSERT_TRUE(analogSelections.SetStructMemberValue(pwmMember, test.pinFunction == 7 ? test.selection : 0));
    ASSERT_TRUE(analogSelections.SetStructMemberValue(servoMember, test.pinFunction == 9 ? test.selection : 0));
    // Set needs the entry to exist, so a row placed after this one could no longer choose a mode.
    if (test.mode < 0) {
      ASSERT_TRUE(host_.GetDictionary().RemoveEntry(&Entry(CPropertiesManagerBase::kModeIndex, 2)));
    } else {
      Set(CPropertiesManagerBase::kModeIndex, 2, test.mode);
    }
    // The result is true even when the mode entry is missing; that row simply yields two zero
    // masks.
    ASSERT_TRUE(host_.ComputeInputOutputMasks());
    EXPECT_EQ(host_.GetDigitalMask(), test.digitalMask);
    EXPECT_EQ(host_.GetAnalogMask(), test.analogMask);
  }
}

TEST_F(PropertiesHostTest, AConfigurationWithoutInputFunctionsLeavesBothMasks) {
  Open();
  if (HasFatalFailure()) return;
  // Two distinct nonzero values, so that clearing, overwriting or swapping the masks would each
  // show.
  host_.SetMasks(0x1234, 0x5678);
  host_.GetInputsOutputs().Clear();
  EXPECT_FALSE(host_.ComputeInputOutputMasks());
  EXPECT_EQ(host_.GetDigitalMask(), 0x1234);
  EXPECT_EQ(host_.GetAnalogMask(), 0x5678);
}

// Opening saves the controller's masks and zeroes them with the controlword; a commit writes the computed
// masks.
TEST_F(PropertiesHostTest, OpeningZeroesTheMasksAndTheControlwordOnceAndACommitWritesTheComputedMasks) {
  Open();
  if (HasFatalFailure()) return;
  // The controller's masks have to be read before they are zeroed; the saved 0x03FE and 0x3E are
  // the values it started with.
  host_.DisableInputsOutputs();
  EXPECT_EQ(host_.GetSavedDigitalMask(), 0x03FE);
  EXPECT_EQ(host_.GetSavedAnalogMask(), 0x3E);
  EXPECT_TRUE(host_.AreInputsOutputsDisabled());
  EXPECT_EQ(Controller(0x4122, 2, 2), 0);
  EXPECT_EQ(Controller(0x4131, 0, 1), 0);
  EXPECT_EQ(Controller(0x2000, 0, 2), 0);

  // Recording begins after the first call, so Writes() holds only what the second call sends.
  RecordWrites();
  host_.DisableInputsOutputs();
  EXPECT_TRUE(Writes().empty()) << "a second time does nothing";

  // The masks are set directly, which keeps this test independent of how they are computed.
  host_.SetMasks(0x0011, 0x0010);
  EXPECT_TRUE(host_.WriteInputOutputMasks(true));
  EXPECT_FALSE(host_.AreInputsOutputsDisabled());
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x0011);
  EXPECT_EQ(Controller(0x4131, 0, 1), 0x10);
}

// The controller refuses the controlword and the analog mask: the host still counts as disabled once, and the
// trace says what failed.
TEST_F(PropertiesHostTest, FailedWritesWhenOpeningAreTracedAndNotRepeated) {
  // With their lines gone from the table, the controlword and the analog mask can't be written,
  // while the digital mask still can.
  Open(Remove(Remove(kController, "2000/00=2:000F\n"), "4131/00=1:3E\n"));
  if (HasFatalFailure()) return;
  // The trace is switched on and stderr captured before the call, since both messages are written
  // during it.
  setenv("KORVEL_DEBUG_TRACE", "1", 1);
  ::testing::internal::CaptureStderr();
  host_.DisableInputsOutputs();
  RecordWrites();
  host_.DisableInputsOutputs();
  const std::string trace = ::testing::internal::GetCapturedStderr();
  unsetenv("KORVEL_DEBUG_TRACE");
  EXPECT_NE(trace.find("the input function masks were not zeroed"), std::string::npos) << trace;
  EXPECT_NE(trace.find("clearing the controlword failed"), std::string::npos) << trace;
  // The disabled state is entered even though two writes failed, so the second call sends nothing
  // and does not retry them.
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(Controller(0x4122, 2, 2), 0) << "the digital mask is zeroed all the same";
}

TEST_F(PropertiesHostTest, MaskWritesAnswerFalseForAMissingEntryAndForARefusedWrite) {
  // The description without the analog mask: the digital one is written, false, and no longer zeroed.
  Open();
  if (HasFatalFailure()) return;
  // The entry is removed from the working dictionary only; the controller still has the object.
  ASSERT_TRUE(host_.GetDictionary().RemoveEntry(&Entry(0x4131, 0)));
  host_.SetMasks(0x0021, 0x0010);
  EXPECT_FALSE(host_.WriteInputOutputMasks(true));
  EXPECT_FALSE(host_.AreInputsOutputsDisabled());
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x0021);
  // Ends the first device so that Open can start another in the same test; gtest runs TearDown
  // again at the end for the second one.
  TearDown();

  // The controller refuses the analog mask.
  Open(Remove(kController, "4131/00=1:3E\n"));
  if (HasFatalFailure()) return;
  EXPECT_FALSE(host_.WriteInputOutputMasks(false));
  // The disabled state follows the argument and not the result: false leaves it set and true
  // clears it, although both calls fail here.
  EXPECT_TRUE(host_.AreInputsOutputsDisabled());
  host_.SetMasks(0x0021, 0x0010);
  EXPECT_FALSE(host_.WriteInputOutputMasks(true));
  // A refused analog mask does not keep the digital mask from being written.
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x0021);
}

TEST_F(PropertiesHostTest, RegisteredEntriesAreWrittenInIndexAndSubindexOrder) {
  Open();
  if (HasFatalFailure()) return;
  std::uint32_t error = 0;
  CParameterEntry* failed = nullptr;
  // An empty list answers 0, distinct from the 1 of a successful write below. That 1 is no count,
  // as three entries are written there.
  EXPECT_EQ(host_.WriteRegisteredEntries(&error, &failed), 0) << "nothing registered";
  EXPECT_FALSE(host_.RegisterEntry(nullptr));
  // Deliberately out of order and with 0x4020/2 twice, so the expected writes can come neither
  // from registration order nor from repeated entries.
  for (auto [index, subIndex] : {std::pair{0x4020, 2}, {0x2000, 0}, {0x4020, 1}, {0x4020, 2}}) {
    host_.RegisterEntry(&Entry(static_cast<std::uint16_t>(index), static_cast<std::uint8_t>(subIndex)));
  }
  ASSERT_EQ(host_.GetRegisteredEntries().size(), 3U) << "an entry registered twice is held once";
  RecordWrites();
  EXPECT_EQ(host_.WriteRegisteredEntries(&error, &failed), 1) << std::hex << error;
  using Write = std::pair<std::uint16_t, std::uint8_t>;
  EXPECT_EQ(Writes(), (std::vector<Write>{{0x2000, 0}, {0x4020, 1}, {0x4020, 2}}));
  // Writing does not empty the list, so entries leave it by being unregistered.
  EXPECT_EQ(host_.GetRegisteredEntries().size(), 3U) << "the list stays";
  EXPECT_TRUE(host_.UnregisterEntry(&Entry(0x2000, 0)));
  EXPECT_EQ(host_.GetRegisteredEntries().size(), 2U);
}

TEST_F(PropertiesHostTest, AWriteErrorNamesTheEntryItsValueAndTheDevicesText) {
  Open();
  if (HasFatalFailure()) return;
  Set(0x4122, 2, 1022);
  CStdStr<WCHAR> deviceText;
  const std::uint32_t known = 0x0A000001;
  // The expected text is built from the device's own wording, so it must be nonempty for the
  // brackets to mean anything.
  ASSERT_TRUE(Device().GetErrorText(known, &deviceText) && !deviceText.IsEmpty());
  const std::u16string device(deviceText.c_str());
  std::u16string text;
  host_.FormatWriteError(&text, known, &Entry(0x4122, 2));
  EXPECT_EQ(text, u"Digital input function mask: 1022 (" + device + u")");
  host_.FormatWriteError(&text, known, nullptr);
  EXPECT_EQ(text, device);
  // Error code 0 adds no bracketed device text, leaving the entry's name and value.
  host_.FormatWriteError(&text, 0, &Entry(0x4122, 2));
  EXPECT_EQ(text, u"Digital input function mask: 1022");
  Host unattached;
  unattached.FormatWriteError(&text, known, &Entry(0x4122, 2));
  // The string still held the previous message, so this also shows that a host without a model
  // clears it.
  EXPECT_TRUE(text.empty());
}

TEST_F(PropertiesHostTest, TheCommunicationCheckReportsALossOnceAndThenStaysSilent) {
  {
    // The device is left unbound, which gives the "not connected" message. The block ends this
    // presenter's life before the next one is made, so each half counts its own boxes.
    Open(kController, false);
    if (HasFatalFailure()) return;
    ScriptedMessagePresenter boxes;
    EXPECT_FALSE(host_.CheckCommunication(true));
    ASSERT_EQ(boxes.Requests().size(), 1U);
    EXPECT_EQ(boxes.Requests()[0].text, u"Controller is not connected.\n\nPlease connect controller first.");
    TearDown();
  }
  Open(Remove(kController, "2001/00=2:0037\n"));
  if (HasFatalFailure()) return;
  ScriptedMessagePresenter boxes;
  // All four calls fail, but only two boxes appear: first the plain message, then the recovery
  // steps.
  EXPECT_FALSE(host_.CheckCommunication(false));
  EXPECT_FALSE(host_.CheckCommunication(true));
  EXPECT_FALSE(host_.CheckCommunication(false));
  EXPECT_FALSE(host_.CheckCommunication(true));
  const auto requests = boxes.Requests();
  ASSERT_EQ(requests.size(), 2U) << "silent after the recovery message";
  EXPECT_EQ(requests[0].text, u"No communication with controller.\n\nPlease connect controller first.");
  EXPECT_EQ(requests[1].text,
            u"No communication with controller.\n\n1. Unplug USB cable\n2. Power down Vantra\n3. Reconnect Vantra");
  EXPECT_EQ(requests[1].Icon(), korvel::common::MB_ICONHAND);
}

TEST_F(PropertiesHostTest, TheCommunicationCheckPassesWhileTheStatuswordAnswers) {
  Open();
  if (HasFatalFailure()) return;
  ScriptedMessagePresenter boxes;
  EXPECT_TRUE(host_.CheckCommunication(true));
  EXPECT_FALSE(host_.IsControllerEnabled()) << "statusword 0x0037";
  EXPECT_TRUE(boxes.Requests().empty());
}

// DI1 is active at the controller; configured to enable, it warns until the user cancels.
TEST_F(PropertiesHostTest, ActiveEnableInputsWarnUntilTheUserCancels) {
  // The old line is removed before the new one is added, so the table holds one value for the
  // object, with the lowest bit set for DI1.
  Open(Remove(kController, "3012/00=1:00\n") + "3012/00=1:01\n");
  if (HasFatalFailure()) return;
  Set(kPin1Function, 0, 1);
  ScriptedMessagePresenter boxes;
  // Set changed the working copy only, so the check against the reference copy finds no enabling
  // input and asks nothing.
  EXPECT_TRUE(host_.CheckDigitalInputStates(true)) << "the reference copy has no enable input";
  EXPECT_TRUE(boxes.Requests().empty());
  // The answers are queued in order. After OK the states are checked again, and as DI1 is still
  // active a second box appears; Cancel then ends the loop with false.
  boxes.Answer(IDOK);
  boxes.Answer(IDCANCEL);
  EXPECT_FALSE(host_.CheckDigitalInputStates(false));
  const auto requests = boxes.Requests();
  ASSERT_EQ(requests.size(), 2U) << "asked again after OK";
  EXPECT_EQ(requests[0].text,
            u"Actual digital inputs states will cause the controller to enable.\n- DI1 function\n\n"
            u"Set digital inputs to ensure disable state.");
  EXPECT_EQ(requests[0].Icon(), korvel::common::MB_ICONEXCLAMATION);
}

TEST_F(PropertiesHostTest, AGuidTextHasTheRegistryLayout) {
  Host host;
  const std::u16string text = host.CreateGuidText();
  // 32 hex digits in groups of 8, 4, 4, 4 and 12 plus four dashes make 36 characters, with the
  // dashes at 8, 13, 18 and 23.
  ASSERT_EQ(text.size(), 36U);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(text[i], u'-');
    } else {
      // Digits are upper case, except that the third group, positions 14 to 17, may also hold
      // lower case.
      EXPECT_TRUE((text[i] >= u'0' && text[i] <= u'9') || (text[i] >= u'A' && text[i] <= u'F') ||
                  (i >= 14 && i < 18 && text[i] >= u'a' && text[i] <= u'f'))
          << i;
    }
  }
  // A second call must give a different text, so the result can't be a constant.
  EXPECT_NE(host.CreateGuidText(), text);
}

}  // namespace
