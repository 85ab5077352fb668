// The wizard's function lists of the digital pins, the analog inputs and the analog outputs over the
// reference description: which of them take part, what Next registers, and when a list is filled anew.
#include <gtest/gtest.h>

#include <algorithm>

#include "WizardTestRig.h"
#include "dtm/vantra/startup/StartupWizardIoPages.h"
#include "platform/text/codec.h"

namespace startup_tests {
namespace {

using korvel::dtm_vantra::CIoFunctionGridWnd;
using korvel::dtm_vantra::CStartupWizardIoListPage;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using startup_pages::kController;

constexpr int kDigitalList = 15;
constexpr int kAnalogInList = 16;
constexpr int kAnalogOutList = 17;

class IoListTest : public WizardTest {
 protected:
  CIoFunctionGridWnd& Grid(int number) {
    return static_cast<CStartupWizardIoListPage*>(sheet_->FindPage(number))->Grid();
  }
  // From the introduction to the offset (14), the page before the lists; the sensor, mode and value pages
  // the controller asks for come between.
  void ToTheLists(Driver& wizard) {
    ASSERT_EQ(ActiveNumber(), 2);
    for (int page = 0; page < 14 && ActiveNumber() != kBeforeLists; ++page) Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), kBeforeLists);
  }
  static constexpr int kBeforeLists = 14;
};

TEST_F(IoListTest, AListWithoutElementsOfItsKindIsPassedOver) {
  const struct {
    const char* name;
    bool pins, analogInputs, analogOutputs;
    std::vector<int> shown;  // after the mode of operation
  } cases[] = {
      {"all three", true, true, true, {kDigitalList, kAnalogInList, kAnalogOutList, 24}},
      {"no analog outputs", true, true, false, {kDigitalList, kAnalogInList, 24}},
      {"no digital pins", false, true, true, {kAnalogInList, kAnalogOutList, 24}},
      {"none", false, false, false, {24}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    OpenDevice();
    if (HasFatalFailure()) return;
    LONG result = -1;
    CStartupWizardSheet& sheet = MakeRealSheet(&result);
    CInputsOutputs& io = sheet.GetInputsOutputs();
    if (!test.pins) io.GetDigitalInputOutputs().clear();
    if (!test.analogInputs) io.GetAnalogInputs().clear();
    if (!test.analogOutputs) io.GetAnalogOutputs().clear();
    UiScript script;
    script.OnDialog([&](Driver& wizard) {
      ToTheLists(wizard);
      for (int number : test.shown) {
        Press(wizard, ID_WIZNEXT);
        ASSERT_EQ(ActiveNumber(), number);
      }
      // Back retraces only the pages shown.
      for (auto page = test.shown.rbegin() + 1; page != test.shown.rend(); ++page) {
        Press(wizard, ID_WIZBACK);
        ASSERT_EQ(ActiveNumber(), *page);
      }
      Press(wizard, ID_WIZBACK);
      EXPECT_EQ(ActiveNumber(), kBeforeLists);
      Press(wizard, IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(script.Pending(), 0U);
    TearDown();
    SetUp();
  }
}

TEST_F(IoListTest, NextRegistersTheListsObjectsEvenUnchangedAndEachOnce) {
  OpenDevice();
  if (HasFatalFailure()) return;
  LONG result = -1;
  CStartupWizardSheet& sheet = MakeRealSheet(&result);
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    ToTheLists(wizard);
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), kDigitalList);
    EXPECT_EQ(Grid(kDigitalList).GetRowCount(), 6);
    Grab(wizard.Window(), "digital_io_list");
    // A choice in row 2: the grid's report reaches the page, whose default button stays its own.
    CDialog* list = sheet.FindPage(kDigitalList);
    const DWORD pageDefault = list->GetDefID();
    CIoFunctionGridWnd& pins = Grid(kDigitalList);
    ASSERT_TRUE(korvel::ui::UserEditGridCell(&pins, pins.GetRow(2), 1, u"5"));
    korvel::uitest::WaitFor([] { return false; }, 0);  // the posted report handled
    EXPECT_EQ(list->GetDefID(), pageDefault);
    EXPECT_EQ(ActiveNumber(), kDigitalList);
    // Taken by the working dictionary: DI3 is the stop input (and the page of its polarity follows the lists).
    std::int64_t stop = -1;
    EXPECT_TRUE(sheet.GetDictionary().FindEntry(0x3105, 0)->GetValue(stop));
    EXPECT_EQ(stop, 5);
    // DI3's own function, direction and mask objects are written with the lists' objects: the masks are
    // computed from them.
    EXPECT_TRUE(Registered(0x3105, 0));
    for (std::uint16_t index : {0x3102, 0x3100}) EXPECT_TRUE(Registered(index, 3)) << std::hex << index;
    // The value pages before the lists register some of the lists' objects already: each is kept once.
    const std::size_t before = sheet.GetRegisteredEntries().size();
    const auto added = [&](std::initializer_list<std::pair<std::uint16_t, std::uint8_t>> objects) {
      std::size_t count = 0;
      for (const auto& [index, subIndex] : objects) count += Registered(index, subIndex) ? 0 : 1;
      return count;
    };
    const std::size_t listed = added({{0x4120, 0}, {0x4121, 0}, {0x4123, 0}});
    const std::size_t all = listed + added({{0x4130, 0}, {0x4132, 0}, {0x4110, 3}});
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), kAnalogInList);
    EXPECT_TRUE(Registered(0x4120, 0));
    EXPECT_TRUE(Registered(0x4121, 0));
    EXPECT_TRUE(Registered(0x4123, 0));
    EXPECT_EQ(sheet.GetRegisteredEntries().size(), before + listed);
    EXPECT_EQ(Grid(kAnalogInList).GetRowCount(), 6);
    Grab(wizard.Window(), "analog_in_list");
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), kAnalogOutList);
    EXPECT_TRUE(Registered(0x4130, 0));
    EXPECT_EQ(Grid(kAnalogOutList).GetRowCount(), 2);
    Grab(wizard.Window(), "analog_out_list");
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), 18) << "the stop input's polarity";
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), 24);
    EXPECT_TRUE(Registered(0x4132, 0));
    // With the stop input's deceleration from its polarity page (0x4120 it registers again, kept once).
    EXPECT_EQ(sheet.GetRegisteredEntries().size(), before + all);
    // Back to the polarity and Next again: nothing is added twice.
    Press(wizard, ID_WIZBACK);
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(sheet.GetRegisteredEntries().size(), before + all);
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

TEST_F(IoListTest, AListIsFilledAnewOnlyWhenTheWizardReachesItAfterItsOwnBack) {
  // DI2 enables the controller: the enable page leaves DI1 as it is.
  OpenDevice(std::string(kController) + "3104/00=1:01\n");
  if (HasFatalFailure()) return;
  LONG result = -1;
  CStartupWizardSheet& sheet = MakeRealSheet(&result);
  const auto shown = [&] {
    CIoFunctionGridWnd& grid = Grid(kDigitalList);
    return korvel::text::Utf16ToUtf8(grid.GetCellText(grid.GetRow(0), 1));
  };
  CParameterEntry* pinOne = sheet.GetDictionary().FindEntry(0x3103, 0);
  ASSERT_NE(pinOne, nullptr);
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    ToTheLists(wizard);
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), kDigitalList);
    EXPECT_EQ(shown(), "0");
    // Changed behind the list: coming back from the next page keeps the list as it was.
    pinOne->SetValue(1);
    Press(wizard, ID_WIZNEXT);
    Press(wizard, ID_WIZBACK);
    ASSERT_EQ(ActiveNumber(), kDigitalList);
    EXPECT_EQ(shown(), "0");
    // Back from the list itself restores the dictionary as it was when the list last became active (1);
    // reaching it again fills it anew.
    pinOne->SetValue(2);
    Press(wizard, ID_WIZBACK);
    ASSERT_EQ(ActiveNumber(), kBeforeLists);
    std::int64_t restored = -1;
    EXPECT_TRUE(pinOne->GetValue(restored));
    EXPECT_EQ(restored, 1) << "the snapshot taken when the list became active";
    pinOne->SetValue(4);
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), kDigitalList);
    EXPECT_EQ(shown(), "4");
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

}  // namespace
}  // namespace startup_tests
