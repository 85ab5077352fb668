// The wizard's sensor and mode pages in the module's sheet over the controller of scripted objects: which of
// them apply for the motor and the description, the choice each offers and the picture it shows, the
// analog input that takes a DC tacho, and what Next registers.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "WizardTestRig.h"
#include "dtm/vantra/startup/StartupChoicePages.h"
#include "dtm/vantra/startup/StartupResources.h"

namespace startup_tests {
namespace {

using korvel::dtm_vantra::CStartupWizardChoicePage;
using korvel::dtm_vantra::CStartupWizardMinimalSpeed;
using korvel::dtm_vantra::CStartupWizardOperationMode;
using korvel::dtm_vantra::CStartupWizardSensorSpeed;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using startup_pages::kController;

// The motor (0x4000 holds `motor`), its data, its sensors (rotor position `rotor`, speed sensor `speed`,
// all polarities normal), the mode's variants, the analog inputs' functions (A1 the set value), the minimal
// speed and the error details.
std::string Objects(int motor, int rotor, int speed) {
  char sensors[160];
  std::snprintf(sensors, sizeof sensors,
                "4000/00=1:%02X\n4010/01=1:%02X\n4010/02=1:%02X\n4010/03=2:01F4\n4010/04=2:0208\n4010/05=1:00\n", motor,
                rotor, speed);
  return std::string(kController) + sensors +
         "4001/01=2:04B0\n4001/02=2:0960\n4001/03=1:01\n4001/04=2:1388\n4001/05=2:0028\n4001/08=2:00C8\n"
         "4020/03=1:00\n4020/04=1:00\n4130/00=4:00000001\n4111/00=2:0000\n2003/03=2:0000\n";
}

class ChoicePagesTest : public WizardTest {
 protected:
  // With Next (past the safety instructions) until page `number` is active.
  void WalkTo(Driver& wizard, int number) {
    if (ActivePage() == 1) PassSafety(wizard);
    for (int step = 0; step < 14 && ActivePage() != number; ++step) Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActivePage(), number);
  }
  CParameterEntry* Entry(std::uint16_t index, std::uint8_t subIndex) {
    return sheet_->GetDictionary().FindEntry(index, subIndex);
  }
  std::int64_t Value(std::uint16_t index, std::uint8_t subIndex) {
    std::int64_t value = -1;
    CParameterEntry* entry = Entry(index, subIndex);
    return entry != nullptr && entry->GetValue(value) ? value : -1;
  }
  bool Registered(std::uint16_t index, std::uint8_t subIndex) {
    for (CParameterEntry* entry : sheet_->GetRegisteredEntries()) {
      if (entry == Entry(index, subIndex)) return true;
    }
    return false;
  }
  WORD PictureOf(int number) {
    return dynamic_cast<CStartupWizardChoicePage&>(*sheet_->FindPage(number)).Picture().GetImageId();
  }
  bool Visible(int number, int control) {
    CWnd* window = sheet_->FindPage(number)->GetDlgItem(control);
    return window != nullptr && window->IsWindowVisible();
  }
  std::vector<std::u16string> Items(int number, int control) {
    auto* combo = static_cast<CComboBox*>(sheet_->FindPage(number)->GetDlgItem(control));
    std::vector<std::u16string> items;
    for (int n = 0; combo != nullptr && n < combo->GetCount(); ++n) items.push_back(combo->GetLBText(n));
    return items;
  }
  // The analog input "A1": its function and whether a page marked it fixed.
  CParameterReference* A1() { return sheet_->GetInputsOutputs().GetAnalogInputs().front()->GetParameterReference(); }
  std::int64_t A1Function() {
    std::int64_t value = -1;
    A1()->GetValue(value);
    return value;
  }
  void Run(const std::function<void(Driver&)>& body) {
    UiScript script;
    script.OnDialog([&](Driver& wizard) {
      body(wizard);
      Press(wizard, IDCANCEL);
    });
    sheet_->DoModal();
    EXPECT_EQ(script.Pending(), 0U);
  }
};

// The rotor position is asked for an EC motor only, in both directions; the speed sensor only when the
// description offers more than one; the minimal speed (after the enable, set value, current limit and ramp) only
// while the sensor chosen supports it.
TEST_F(ChoicePagesTest, TheSensorPagesApplyForTheMotorAndTheChoicesTheDescriptionOffers) {
  struct Case {
    const char* name;
    int motor;
    const char* variant;
    std::vector<int> forward;  // the pages from the system data on
  };
  const Case kCases[] = {
      {"an EC motor", 0, "", {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"a DC motor", 1, "", {5, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"one speed sensor only", 0, "speed-sensor-one-value", {5, 6, 8, 9, 10, 11, 12, 13, 14}},
      {"no minimal speed for the sensor", 0, "minimal-speed-unsupported", {5, 6, 7, 8, 9, 10, 11, 12, 14}},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    OpenDevice(Objects(test.motor, 0, 1), true, test.variant);
    if (HasFatalFailure()) return;
    MakeRealSheet();
    Run([&](Driver& wizard) {
      WalkTo(wizard, 5);
      for (std::size_t n = 1; n < test.forward.size(); ++n) {
        Press(wizard, ID_WIZNEXT);
        EXPECT_EQ(ActivePage(), test.forward[n]);
      }
      for (std::size_t n = test.forward.size() - 1; n > 0; --n) {
        Press(wizard, ID_WIZBACK);
        EXPECT_EQ(ActivePage(), test.forward[n - 1]) << "back";
      }
    });
    TearDown();
    SetUp();
  }
}

// Hall sensors show their polarity and its picture, sensorless the back-EMF; Next registers the sensor and
// the polarity it showed.
TEST_F(ChoicePagesTest, TheRotorPageShowsTheHallPolarityAndThePictureOfTheChoice) {
  OpenDevice(Objects(0, 0, 1));
  if (HasFatalFailure()) return;
  MakeRealSheet();
  Run([&](Driver& wizard) {
    WalkTo(wizard, 6);
    Driver page(*sheet_->FindPage(6));
    EXPECT_EQ(Items(6, IDC_CHOICE_TYPE), (std::vector<std::u16string>{u"Hall sensors", u"Sensorless"}));
    EXPECT_TRUE(Visible(6, IDC_CHOICE_RADIO1));
    EXPECT_EQ(sheet_->FindPage(6)->GetDlgItemText(IDC_ROW_LABEL1), u"Hall sensor polarity:");
    EXPECT_EQ(PictureOf(6), IDB_HALL_NORMAL);
    Grab(wizard.Window(), "rotor_hall");
    page.Click(IDC_CHOICE_RADIO2);
    EXPECT_EQ(PictureOf(6), IDB_HALL_INVERTED);
    EXPECT_EQ(Value(0x4010, 5), 4) << "member 2 inverted";
    page.Select(IDC_CHOICE_TYPE, 1);
    EXPECT_EQ(PictureOf(6), IDB_BACK_EMF);
    EXPECT_FALSE(Visible(6, IDC_CHOICE_RADIO1));
    EXPECT_EQ(Value(0x4010, 1), 1);
    Grab(wizard.Window(), "rotor_sensorless");
    Press(wizard, ID_WIZNEXT);
    EXPECT_TRUE(Registered(0x4010, 1));
    EXPECT_FALSE(Registered(0x4010, 5)) << "no polarity shown for sensorless";
    Press(wizard, ID_WIZBACK);
    EXPECT_EQ(ActivePage(), 6);
    EXPECT_EQ(Value(0x4010, 1), 1) << "the value of the page left";
    Press(wizard, ID_WIZBACK);
    EXPECT_FALSE(Registered(0x4010, 1)) << "Back takes the sensor back";
  });
}

// The DC tacho takes its analog input at once and keeps it fixed past Next; another sensor frees it again.
// (The inputs' functions are members of 0x4130 here.)
TEST_F(ChoicePagesTest, TheTachoTakesItsAnalogInputAndAnotherSensorFreesIt) {
  OpenDevice(Objects(1, 0, 1), true, "analog-inputs-in-4130");
  if (HasFatalFailure()) return;
  MakeRealSheet();
  Run([&](Driver& wizard) {
    WalkTo(wizard, 7);
    Driver page(*sheet_->FindPage(7));
    EXPECT_EQ(Items(7, IDC_CHOICE_TYPE), (std::vector<std::u16string>{u"Digital incremental encoder", u"DC tacho"}));
    EXPECT_EQ(PictureOf(7), IDB_ENCODER_NORMAL);
    EXPECT_TRUE(Visible(7, IDC_ROW_EDIT1));
    EXPECT_FALSE(Visible(7, IDC_CHOICE_INPUT));
    Grab(wizard.Window(), "speed_encoder");
    page.Select(IDC_CHOICE_TYPE, 1);
    EXPECT_EQ(A1Function(), 3) << "the tacho on the first input at once";
    EXPECT_TRUE(Visible(7, IDC_CHOICE_INPUT));
    EXPECT_EQ(sheet_->FindPage(7)->GetDlgItemText(IDC_ROW_LABEL1), u"Input:");
    EXPECT_FALSE(Visible(7, IDC_ROW_EDIT1));
    EXPECT_TRUE(Visible(7, IDC_ROW_EDIT2));
    EXPECT_EQ(PictureOf(7), IDB_TACHO_FALLING);
    page.Click(IDC_CHOICE_RADIO4);
    EXPECT_EQ(PictureOf(7), IDB_TACHO_RISING);
    page.Select(IDC_CHOICE_INPUT, 1);
    EXPECT_EQ(A1Function(), 0) << "the function moves to the input chosen";
    auto* a2 = sheet_->GetInputsOutputs().GetAnalogInputs()[1]->GetParameterReference();
    std::int64_t a2Function = -1;
    EXPECT_TRUE(a2->GetValue(a2Function));
    EXPECT_EQ(a2Function, 3);
    page.Select(IDC_CHOICE_INPUT, 0);
    Grab(wizard.Window(), "speed_tacho");
    Press(wizard, ID_WIZNEXT);
    EXPECT_TRUE(A1()->IsFixed()) << "fixed while the wizard goes on";
    EXPECT_TRUE(Registered(0x4130, 0));
    Press(wizard, ID_WIZBACK);
    ASSERT_EQ(ActivePage(), 7);
    EXPECT_FALSE(A1()->IsFixed()) << "released when the page shows again";
    page.Select(IDC_CHOICE_TYPE, 0);
    EXPECT_EQ(A1Function(), 3) << "the choice alone moves nothing";
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(A1Function(), 0) << "Next with another sensor frees the input";
    EXPECT_FALSE(A1()->IsFixed());
    EXPECT_EQ(Value(0x4010, 2), 1);
    EXPECT_TRUE(Registered(0x4010, 2));
    EXPECT_TRUE(Registered(0x4010, 3)) << "the pulses shown";
  });
}

// Without an analog input that can take a tacho, the choice is not offered; a tacho the controller held
// gives way to the first choice.
TEST_F(ChoicePagesTest, WithoutATachoInputTheTachoIsNotOffered) {
  OpenDevice(Objects(1, 0, 2), true, "no-tacho-input");
  if (HasFatalFailure()) return;
  MakeRealSheet();
  Run([&](Driver& wizard) {
    WalkTo(wizard, 7);
    EXPECT_EQ(Items(7, IDC_CHOICE_TYPE), (std::vector<std::u16string>{u"Digital incremental encoder"}));
    EXPECT_EQ(Value(0x4010, 2), 1);
    EXPECT_FALSE(Visible(7, IDC_CHOICE_INPUT));
    EXPECT_EQ(PictureOf(7), IDB_ENCODER_NORMAL);
  });
}

// Counts the notifications of one entry.
class EntryCounter : public CParameterEntryCallback {
 public:
  explicit EntryCounter(CParameterEntry* entry) : m_pEntry(entry) {}
  bool ValueChanged(CParameterEntry* entry) override {
    if (entry == m_pEntry) ++count;
    return true;
  }
  int count = 0;

 private:
  CParameterEntry* m_pEntry;
};

// Typing the pulse number stores it as it is typed; a change from elsewhere is shown and writes nothing back.
TEST_F(ChoicePagesTest, ThePulseNumberIsStoredAsTypedAndAnOutsideChangeIsOnlyShown) {
  OpenDevice(Objects(1, 0, 1));
  if (HasFatalFailure()) return;
  MakeRealSheet();
  Run([&](Driver& wizard) {
    WalkTo(wizard, 7);
    auto& page = dynamic_cast<CStartupWizardSensorSpeed&>(*sheet_->FindPage(7));
    EXPECT_EQ(page.PulseEdit().GetWindowText(), u"500 pulses/turn");
    Driver(page).Type(IDC_ROW_EDIT1, u"1024");
    EXPECT_EQ(Value(0x4010, 3), 1024) << "stored while typing";
    CParameterEntry* pulses = Entry(0x4010, 3);
    EntryCounter counter(pulses);
    sheet_->GetDictionary().AddCallbackToAll(&counter);
    ASSERT_TRUE(pulses->SetValue(std::int64_t{2000}));
    EXPECT_EQ(page.PulseEdit().GetWindowText(), u"2000 pulses/turn");
    EXPECT_EQ(counter.count, 1) << "the edit shown anew does not store again";
    sheet_->GetDictionary().RemoveCallbackFromAll(&counter);
  });
}

// The picture of each mode for the motor and sensor chosen before.
TEST_F(ChoicePagesTest, TheModePageShowsTheControlLoopOfModeMotorAndSensor) {
  OpenDevice(Objects(0, 0, 1));
  if (HasFatalFailure()) return;
  MakeRealSheet();
  struct Case {
    int motor, sensor, mode;
    WORD picture;  // 0: none
  };
  const Case kCases[] = {
      {1, 1, 1, IDB_LOOP_CURRENT_DC},
      {0, 0, 1, IDB_LOOP_CURRENT_EC},
      {1, 1, 2, IDB_LOOP_SPEED_DC_ENCODER},
      {1, 2, 2, IDB_LOOP_SPEED_DC_TACHO},
      {1, 0, 2, IDB_LOOP_SPEED_DC_TACHO},
      {0, 1, 2, IDB_LOOP_SPEED_EC_ENCODER},
      {0, 0, 2, IDB_LOOP_SPEED_EC_HALL},
      {0, 4, 2, IDB_LOOP_SPEED_EC_EMF},
      {1, 1, 3, IDB_LOOP_OPEN_DC},
      {0, 0, 3, IDB_LOOP_OPEN_EC_HALL},
      {0, 4, 3, IDB_LOOP_OPEN_EC},
      {7, 1, 1, 0},
      {7, 1, 2, 0},
      {7, 1, 3, 0},
  };
  Run([&](Driver& wizard) {
    WalkTo(wizard, 8);
    Driver page(*sheet_->FindPage(8));
    EXPECT_EQ(Items(8, IDC_CHOICE_TYPE), (std::vector<std::u16string>{u"Current control", u"Closed-loop speed control",
                                                                      u"Open-loop speed control"}));
    for (const Case& test : kCases) {
      SCOPED_TRACE(testing::Message() << test.motor << " " << test.sensor << " " << test.mode);
      // 7: neither motor kind.
      ASSERT_TRUE(Entry(0x4000, 0)->SetValue(std::int64_t{test.motor}));
      ASSERT_TRUE(Entry(0x4010, 2)->SetValue(std::int64_t{test.sensor}));
      page.Select(IDC_CHOICE_TYPE, test.mode - 1);
      EXPECT_EQ(PictureOf(8), test.picture);
      if (test.motor == 0 && test.sensor == 0) Grab(wizard.Window(), "mode_" + std::to_string(test.mode));
    }
  });
}

// Current control binds the variant radios to 0x4020/3, open loop to 0x4020/4; Next registers the mode and
// the variant shown only.
TEST_F(ChoicePagesTest, TheVariantFollowsTheModeAndNextRegistersOnlyWhatIsShown) {
  OpenDevice(Objects(1, 0, 1));
  if (HasFatalFailure()) return;
  MakeRealSheet();
  Run([&](Driver& wizard) {
    WalkTo(wizard, 8);
    auto& page = dynamic_cast<CStartupWizardOperationMode&>(*sheet_->FindPage(8));
    Driver(page).Select(IDC_CHOICE_TYPE, 0);
    EXPECT_EQ(page.VariantEntry(), Entry(0x4020, 3));
    Driver(page).Select(IDC_CHOICE_TYPE, 2);
    EXPECT_EQ(page.VariantEntry(), Entry(0x4020, 4));
    EXPECT_EQ(Value(0x4020, 2), 3);
    Press(wizard, ID_WIZNEXT);
    EXPECT_TRUE(Registered(0x4020, 2));
    EXPECT_TRUE(Registered(0x4020, 4));
    EXPECT_FALSE(Registered(0x4020, 3));
  });
}

// A sensorless speed sensor adds the stall behaviour to the minimal speed; once another sensor is chosen the
// page drops it again, so Next registers the minimal speed alone. A minimal speed out of range keeps the page.
TEST_F(ChoicePagesTest, TheStallBehaviourComesAndGoesWithTheSensorlessSpeedSensor) {
  OpenDevice(Objects(1, 0, 1), true, "minimal-speed-sensorless");
  if (HasFatalFailure()) return;
  MakeRealSheet();
  UiScript script;
  script
      .OnDialog([&](Driver& wizard) {
        WalkTo(wizard, 7);
        // The encoder and sensorless: no analog input takes a DC tacho in this description.
        Driver(*sheet_->FindPage(7)).Select(IDC_CHOICE_TYPE, 1);
        WalkTo(wizard, 13);
        auto& page = dynamic_cast<CStartupWizardMinimalSpeed&>(*sheet_->FindPage(13));
        EXPECT_EQ(page.GetTitle(), u"Minimal Speed/Stall Behavior");
        EXPECT_EQ(page.GetDlgItemText(IDC_STARTUP_TITLE), u"Minimal Speed/Stall Behavior");
        EXPECT_TRUE(Visible(13, IDC_STALL_TEXT));
        EXPECT_EQ(page.StallEntry(), Entry(0x2003, 3));
        EXPECT_TRUE(Visible(13, IDC_ROW_EDIT1));
        EXPECT_TRUE(Visible(13, IDC_STALL_RADIO1));
        EXPECT_TRUE(Visible(13, IDC_STALL_RADIO2));
        Grab(wizard.Window(), "minimal_speed_stall");
        for (int step = 0; step < 6 && ActivePage() != 7; ++step) Press(wizard, ID_WIZBACK);
        ASSERT_EQ(ActivePage(), 7);
        Driver(*sheet_->FindPage(7)).Select(IDC_CHOICE_TYPE, 0);  // the encoder
        WalkTo(wizard, 13);
        EXPECT_EQ(page.GetTitle(), u"Minimal Speed") << "the suffix once, and only with the stall behaviour";
        EXPECT_FALSE(Visible(13, IDC_STALL_TEXT));
        EXPECT_FALSE(Visible(13, IDC_STALL_RADIO1));
        EXPECT_EQ(page.StallEntry(), nullptr) << "unbound";
        Grab(wizard.Window(), "minimal_speed");
        Driver(page).Type(IDC_ROW_EDIT1, u"5000");
        Press(wizard, ID_WIZNEXT);
        EXPECT_EQ(ActivePage(), 13) << "out of range";
        Driver(page).Type(IDC_ROW_EDIT1, u"120");
        Press(wizard, ID_WIZNEXT);
        EXPECT_EQ(ActivePage(), 14);
        EXPECT_EQ(Value(0x4111, 0), 120);
        EXPECT_TRUE(Registered(0x4111, 0));
        EXPECT_FALSE(Registered(0x2003, 3));
        Press(wizard, IDCANCEL);
      })
      .OnMessageBox(IDOK, u"Range check error");
  sheet_->DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

}  // namespace
}  // namespace startup_tests
