// The motor page in the properties view: its rows for an EC and a DC motor, the layout without a motor type
// choice, the seven entries it registers when hidden, a change made elsewhere, the motor type change reaching
// the view's tree, and OK writing the typed values through the summary.
#include <gtest/gtest.h>

#include "PropertiesViewRig.h"
#include "dtm/vantra/views/properties/PageMotor.h"
#include "dtm/vantra/views/properties/PropertiesResources.h"

namespace properties_tests {
namespace {

using korvel::dtm_vantra::CPageMotor;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using startup_pages::Without;

class PageMotorTest : public PropertiesViewTest {
 protected:
  CPageMotor& Motor() { return *dynamic_cast<CPageMotor*>(view_->FindPage(0)); }
  bool Visible(int id) {
    CWnd* control = Motor().GetDlgItem(id);
    return control != nullptr && control->IsWindowVisible();
  }
  std::int64_t Value(std::uint16_t index, std::uint8_t subIndex) {
    std::int64_t value = -1;
    CParameterEntry* entry = view_->GetDictionary().FindEntry(index, subIndex);
    if (entry == nullptr || !entry->GetValue(value)) ADD_FAILURE() << std::hex << index;
    return value;
  }
  int Top(int id) {
    CRect place;
    Motor().GetDlgItem(id)->GetWindowRect(&place);
    Motor().ScreenToClient(&place);
    return place.top;
  }
};

// The pole pairs row only while the motor type is not DC; the rotor position topic and the tacho inputs
// follow the motor type through the view's queue.
TEST_F(PageMotorTest, TheMotorTypeDecidesThePolePairsRowAndTheRotorPositionTopic) {
  OpenDevice(kMotorController);
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeView(u"motor", true);
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    Driver page(Motor());
    EXPECT_TRUE(Visible(IDC_MOTOR_POLE_PAIRS) && Visible(IDC_MOTOR_POLE_PAIRS_LABEL));
    EXPECT_EQ(page.Text(IDC_MOTOR_NOMINAL_CURRENT), u"1200 mA");
    Grab(dialog.Window(), "dtm-views", "motor_page_ec");
    calls_.clear();
    page.Select(IDC_MOTOR_TYPE, 1);
    EXPECT_EQ(Value(0x4000, 0), 1);
    EXPECT_FALSE(Visible(IDC_MOTOR_POLE_PAIRS) || Visible(IDC_MOTOR_POLE_PAIRS_LABEL));
    EXPECT_NE(Item(u"Motor/Sensors>Detection of Rotor Position"), nullptr) << "removed on the timer";
    Tick(CPropertiesManager::kUpdateTimer);
    EXPECT_EQ(Item(u"Motor/Sensors>Detection of Rotor Position"), nullptr);
    EXPECT_EQ(CallsOf(1), (std::vector<std::string>{"Hide", "Removed"}));
    Grab(dialog.Window(), "dtm-views", "motor_page_dc");

    CParameterReference& tacho = view.GetInputsOutputs().GetAnalogInputs().front()->GetFunctionalitySelection();
    ASSERT_TRUE(tacho.SetValue(3));
    page.Select(IDC_MOTOR_TYPE, 0);
    std::int64_t function = -1;
    EXPECT_TRUE(tacho.GetValue(function));
    EXPECT_EQ(function, 0) << "an EC motor has no DC tacho";
    EXPECT_TRUE(Visible(IDC_MOTOR_POLE_PAIRS));
    Tick(CPropertiesManager::kUpdateTimer);
    EXPECT_EQ(TreeTexts()[2], u"Motor/Sensors>Detection of Rotor Position") << "right after the motor";
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
}

// Hiding the page writes and registers all seven entries, changed or not; a change made elsewhere shows in
// its row at once.
TEST_F(PageMotorTest, HidingRegistersSevenEntriesAndAChangeElsewhereShows) {
  OpenDevice(kMotorController);
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeView(u"", true);
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    SetEntry(0x4001, 4, 5000);
    EXPECT_EQ(Driver(Motor()).Text(IDC_MOTOR_MAX_SPEED), u"5000 rpm");
    EXPECT_TRUE(view.GetRegisteredEntries().empty());
    ASSERT_TRUE(Click(u"Controller>Offset"));
    std::vector<std::pair<std::uint16_t, std::uint8_t>> registered;
    for (CParameterEntry* entry : view.GetRegisteredEntries())
      registered.emplace_back(entry->GetIndex(), entry->GetSubIndex());
    EXPECT_EQ(registered,
              (std::vector<std::pair<std::uint16_t, std::uint8_t>>{
                  {0x4000, 0}, {0x4001, 8}, {0x4001, 5}, {0x4001, 3}, {0x4001, 4}, {0x4001, 1}, {0x4001, 2}}));
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
}

// Without a choice of motor type the combo box and its prompt go and the rows move up into their place, once.
TEST_F(PageMotorTest, WithoutAChoiceOfMotorTypeTheRowsMoveUpOnce) {
  OpenDevice(kMotorController);
  if (HasFatalFailure()) return;
  int typePromptTop = 0;
  {
    CPropertiesManager& view = MakeView(u"", true);
    UiScript script;
    script.OnDialog([&](Driver& dialog) {
      typePromptTop = Top(IDC_MOTOR_TYPE_PROMPT);
      dialog.Click(IDCANCEL);
    });
    view.DoModal();
  }
  CPropertiesManager& view = MakeView(u"", true);
  CParameterDictionary& dictionary = view.GetDictionary();
  dictionary.RemoveCallbackFromAll(&view);
  ASSERT_TRUE(dictionary.RemoveEntry(dictionary.FindEntry(0x4000, 0)));
  dictionary.AddCallbackToAll(&view);
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    EXPECT_FALSE(Visible(IDC_MOTOR_TYPE) || Visible(IDC_MOTOR_TYPE_PROMPT));
    EXPECT_EQ(Top(IDC_MOTOR_DATA_PROMPT), typePromptTop);
    const int rowTop = Top(IDC_MOTOR_SPEED_CONSTANT);
    ASSERT_TRUE(Click(u"Controller>Offset"));
    ASSERT_TRUE(Click(u"Motor/Sensors>Motor"));
    EXPECT_EQ(Top(IDC_MOTOR_DATA_PROMPT), typePromptTop) << "shown again: no further";
    EXPECT_EQ(Top(IDC_MOTOR_SPEED_CONSTANT), rowTop);
    Grab(dialog.Window(), "dtm-views", "motor_page_single_type");
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
}

// OK writes what was typed and the masks of the configuration through the summary and closes; a failed write
// says so and keeps the view open, whose Cancel then gives the controller its masks back.
TEST_F(PageMotorTest, OkWritesTheTypedValuesOrStaysOpenOnAFailure) {
  OpenDevice(kMotorController);
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeView(u"", true);
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    Driver page(Motor());
    page.Type(IDC_MOTOR_NOMINAL_CURRENT, u"1500");
    page.Type(IDC_MOTOR_MAX_SPEED, u"6000");
    dialog.Click(IDOK);
  });
  EXPECT_EQ(view.DoModal(), IDOK);
  EXPECT_EQ(script.Pending(), 0U);
  EXPECT_EQ(Controller(0x4001, 1, 2), 1500);
  EXPECT_EQ(Controller(0x4001, 4, 2), 6000);
  EXPECT_EQ(Controller(0x4122, 2, 2), view.GetDigitalMask());
  EXPECT_EQ(Controller(0x4131, 0, 1), view.GetAnalogMask());
  TearDown();

  OpenDevice(Without(kMotorController, "4001/08=2:00C8\n"));
  if (HasFatalFailure()) return;
  CPropertiesManager& failing = MakeView(u"", true);
  UiScript refused;
  refused
      .OnDialog([&](Driver& dialog) {
        Driver(Motor()).Type(IDC_MOTOR_NOMINAL_CURRENT, u"1500");
        dialog.Click(IDOK);
        EXPECT_NE(failing.GetSafeHwnd(), nullptr) << "still open";
        EXPECT_EQ(ShownId(), 0) << "on its page";
        dialog.Click(IDCANCEL);
      })
      .OnMessageBox(IDOK, u"Failed writing parameters!");
  EXPECT_EQ(failing.DoModal(), IDCANCEL);
  EXPECT_EQ(refused.Pending(), 0U);
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x03FE);
  EXPECT_EQ(Controller(0x4131, 0, 1), 0x3E);
}

}  // namespace
}  // namespace properties_tests
