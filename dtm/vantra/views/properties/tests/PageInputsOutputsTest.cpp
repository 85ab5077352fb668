// The properties view's "Inputs/Outputs" pages in the module's table: the digital pins' settings panel of
// the selected row, the stop input of a topic path, the pin functions a change of the analog functions
// corrects, the analog input page's refresh and fixed marks, and the analog output page's scaling panels.
// The grids are driven with the keys and clicks a user gives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

#include "PropertiesViewRig.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupWizardAnalogOutPage.h"
#include "dtm/vantra/views/properties/PageInputsOutputs.h"
#include "dtm/vantra/views/properties/PropertiesResources.h"

namespace properties_tests {
namespace {

using korvel::dtm_vantra::CIoFunctionGridWnd;
using korvel::dtm_vantra::CPageAnalogInputs;
using korvel::dtm_vantra::CPageAnalogOutputs;
using korvel::dtm_vantra::CPageDigitalIO;
using korvel::dtm_vantra::CStartupWizardAnalogOutConfig;
using korvel::dtm_vantra::CStartupWizardPage;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using Panel = CPageDigitalIO::Panel;

// The reference description's pins' input functions and their directions (sub-index 1 for DI1).
constexpr std::uint16_t kPinFunctions[] = {0x3103, 0x3104, 0x3105, 0x3106, 0x310A, 0x310B};
constexpr std::uint16_t kDirection = startup_pages::kPinDirection;

std::string Objects(const std::vector<std::int64_t>& functions, std::int64_t direction, const std::string& more = {}) {
  return kMotorController + more + startup_pages::PinObjects(functions, direction);
}

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class PageInputsOutputsTest : public PropertiesViewTest {
 protected:
  CPropertiesManager& MakeRealView(const std::u16string& path) {
    view_ = std::make_unique<CPropertiesManager>(nullptr);
    view_->SelectTopic(path);
    EXPECT_TRUE(view_->AttachDeviceType(&Device()));
    return *view_;
  }
  CPageDigitalIO& Digital() { return *dynamic_cast<CPageDigitalIO*>(view_->FindPage(10)); }
  CPageAnalogInputs& AnalogInputs() { return *dynamic_cast<CPageAnalogInputs*>(view_->FindPage(11)); }
  CPageAnalogOutputs& AnalogOutputs() { return *dynamic_cast<CPageAnalogOutputs*>(view_->FindPage(12)); }
  bool Registered(std::uint16_t index, std::uint8_t subIndex) {
    CParameterEntry* wanted = view_->GetDictionary().FindEntry(index, subIndex);
    const auto& registered = view_->GetRegisteredEntries();
    return wanted != nullptr && std::find(registered.begin(), registered.end(), wanted) != registered.end();
  }
  std::int64_t Value(std::uint16_t index, std::uint8_t subIndex = 0) {
    std::int64_t value = -1;
    CParameterEntry* entry = view_->GetDictionary().FindEntry(index, subIndex);
    if (entry == nullptr || !entry->GetValue(value)) return -1;
    return value;
  }
  // The panels of the digital page that exist and show.
  std::vector<Panel> ShownPanels() {
    std::vector<Panel> shown;
    for (int n = 0; n < CPageDigitalIO::kPanelCount; ++n) {
      CStartupWizardPage* panel = Digital().GetPanel(static_cast<Panel>(n));
      if (panel != nullptr && panel->m_hWnd != nullptr && panel->IsWindowVisible())
        shown.push_back(static_cast<Panel>(n));
    }
    return shown;
  }
  static CPoint Where(CWnd& parent, CWnd& child) {
    CRect place;
    child.GetWindowRect(&place);
    parent.ScreenToClient(&place);
    return place.TopLeft();
  }
  // A click on the first cell of `row`, as the mouse gives it.
  static void ClickRow(CIoFunctionGridWnd& grid, int row) {
    auto* tree = qobject_cast<QTreeWidget*>(grid.GetWidget());
    ASSERT_NE(tree, nullptr);
    const RECT cell = grid.GetCellRect(grid.GetRow(row), 0);
    const QPointF point((cell.left + cell.right) / 2.0, (cell.top + cell.bottom) / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, point, tree->viewport()->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, tree->viewport()->mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
    Settle();
  }
  // The user's choice of `text` in the function cell of `row`; the grid's report delivered.
  static bool Choose(CIoFunctionGridWnd& grid, int row, const std::u16string& text) {
    const bool done = korvel::ui::UserEditGridCell(&grid, grid.GetRow(row), 1, text);
    Settle();
    return done;
  }
  static std::u16string CellText(CIoFunctionGridWnd& grid, int row) { return grid.GetCellText(grid.GetRow(row), 1); }
};

// Each row shows the panel of its function's settings at (34, 180); a row whose function has none commits and
// hides the panel shown and leaves the selected row as it was.
TEST_F(PageInputsOutputsTest, TheDigitalPageShowsThePanelOfTheSelectedRowsFunction) {
  const struct {
    const char* name;
    std::vector<std::int64_t> functions;
    std::int64_t direction;
    const char* variant;
    int row;
    std::vector<Panel> shown;
    int selected;  // afterwards
  } cases[] = {
      {"a stop input", {1, 0, 5, 0, 0, 0}, 0, "", 2, {CPageDigitalIO::kInputPolarity}, 2},
      {"an enable input has no settings here", {1, 0, 5, 0, 0, 0}, 0, "", 0, {}, -1},
      {"output function 1", {1, 3, 2, 4, 0, 0}, 1, "", 0, {CPageDigitalIO::kOutputPolarity1}, 0},
      {"output function 3", {1, 3, 2, 4, 0, 0}, 1, "", 1, {CPageDigitalIO::kOutputPolarity3}, 1},
      {"the speed comparator", {1, 3, 2, 4, 0, 0}, 1, "", 2, {CPageDigitalIO::kComparator2}, 2},
      {"the current comparator", {1, 3, 2, 4, 0, 0}, 1, "", 3, {CPageDigitalIO::kComparator4}, 3},
      {"a pin without function", {1, 3, 2, 4, 0, 0}, 1, "", 4, {}, -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    OpenDevice(Objects(test.functions, test.direction), true, test.variant);
    if (HasFatalFailure()) return;
    CPropertiesManager& view = MakeRealView(u"digitalIo");
    UiScript script;
    script.OnDialog([&](Driver& dialog) {
      ASSERT_EQ(ShownId(), 10);
      ASSERT_EQ(Digital().Grid().GetRowCount(), 6);
      EXPECT_TRUE(ShownPanels().empty()) << "no row selected yet";
      ClickRow(Digital().Grid(), test.row);
      EXPECT_EQ(ShownPanels(), test.shown);
      EXPECT_EQ(Digital().GetSelectedRow(), test.selected);
      if (!test.shown.empty()) {
        CStartupWizardPage& panel = *Digital().GetPanel(test.shown.front());
        EXPECT_EQ(Where(Digital(), panel), CPoint(34, 180));
        EXPECT_FALSE(panel.GetDlgItem(IDC_STARTUP_PICTURE)->IsWindowVisible()) << "laid out as a panel";
        Grab(dialog.Window(), "dtm-views", std::string("digital_io_") + test.name);
      }
      dialog.Click(IDCANCEL);
    });
    view.DoModal();
    EXPECT_EQ(script.Pending(), 0U);
    TearDown();
    SetUp();
  }
}

TEST_F(PageInputsOutputsTest, LeavingAStopInputForARowWithoutSettingsCommitsItsPanelAndKeepsTheSelection) {
  OpenDevice(Objects({1, 0, 5, 0, 0, 0}, 0));
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeRealView(u"digitalIo");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    ClickRow(Digital().Grid(), 2);
    ASSERT_EQ(ShownPanels(), std::vector<Panel>{CPageDigitalIO::kInputPolarity});
    EXPECT_FALSE(Registered(0x4120, 0));
    ClickRow(Digital().Grid(), 0);
    EXPECT_TRUE(ShownPanels().empty());
    EXPECT_TRUE(Registered(0x4120, 0)) << "the polarity committed";
    EXPECT_EQ(Digital().GetSelectedRow(), 2);
    // A function chosen for DI4: its own object and the direction are written with the shared ones.
    EXPECT_FALSE(Registered(kPinFunctions[3], 0));
    ASSERT_TRUE(Choose(Digital().Grid(), 3, u"5"));
    EXPECT_TRUE(Registered(kPinFunctions[3], 0));
    EXPECT_TRUE(Registered(kDirection, 4));
    EXPECT_FALSE(Registered(kDirection, 1));
    EXPECT_FALSE(Registered(kPinFunctions[4], 0)) << "the pins left alone stay unwritten";
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// "digitalIo:stop" selects the row of the stop input wherever it lies, or row 4 when there is none.
TEST_F(PageInputsOutputsTest, TheStopInputOfATopicPathIsFoundWhereverItLies) {
  const struct {
    std::vector<std::int64_t> functions;
    int selected;
    bool panel;
  } cases[] = {{{1, 0, 5, 0, 0, 0}, 2, true}, {{0, 5, 0, 0, 0, 5}, 5, true}, {{1, 0, 0, 0, 0, 0}, 4, false}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.selected);
    OpenDevice(Objects(test.functions, 0));
    if (HasFatalFailure()) return;
    CPropertiesManager& view = MakeRealView(u"digitalIo:stop");
    UiScript script;
    script.OnDialog([&](Driver& dialog) {
      ASSERT_EQ(ShownId(), 10);
      EXPECT_EQ(Digital().GetSelectedRow(), test.selected);
      HGRIDROW focused = nullptr;
      EXPECT_TRUE(Digital().Grid().GetFocusedCell(&focused, nullptr));
      EXPECT_EQ(Digital().Grid().GetRowIndex(focused), test.selected);
      EXPECT_EQ(ShownPanels().size(), test.panel ? 1U : 0U);
      dialog.Click(IDCANCEL);
    });
    view.DoModal();
    EXPECT_EQ(script.Pending(), 0U);
    TearDown();
    SetUp();
  }
}

// While the page shows the pins carry no marks; hiding it registers the pin objects even when nothing
// changed and marks the used pins again. A change of the analog functions brings a function that is not
// allowed back to an allowed one and restores the marks.
TEST_F(PageInputsOutputsTest, TheDigitalPageKeepsThePinMarksAndCorrectsFunctionsAfterAnAnalogChange) {
  OpenDevice(Objects({1, 0, 0, 0, 0, 0}, 0));
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeRealView(u"motor");
  auto pin = [&](std::size_t n) -> CDigitalInputOutput& {
    return *view.GetInputsOutputs().GetDigitalInputOutputs()[n];
  };
  // DI2's input function as a member of the enumerated pin functions, holding a value the enumeration lacks.
  CParameterReference& di2 = pin(1).GetInputDirection().GetParameter();
  di2.SetIds(u"P_DigitalInputConfiguration", u"V_PinDI2");
  view.GetInputsOutputs().Resolve(&view.GetDictionary());
  ASSERT_TRUE(di2.SetValue(12));
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    EXPECT_TRUE(pin(0).GetInputDirection().GetParameter().IsFixed()) << "marked by the full refresh";
    EXPECT_FALSE(pin(2).GetInputDirection().GetParameter().IsFixed());
    std::int64_t function = -1;
    ASSERT_TRUE(di2.GetValue(function));
    EXPECT_EQ(function, 12);
    SetEntry(0x4020, 2, 1);
    ASSERT_TRUE(di2.GetValue(function));
    EXPECT_EQ(function, 0) << "brought back to an allowed function";
    EXPECT_TRUE(pin(0).GetInputDirection().GetParameter().IsFixed()) << "the marks restored";
    EXPECT_TRUE(Click(u"Inputs/Outputs>Digital Inputs and Outputs"));
    EXPECT_FALSE(pin(0).GetInputDirection().GetParameter().IsFixed()) << "released while the page shows";
    Grab(dialog.Window(), "dtm-views", "digital_io_page");
    EXPECT_TRUE(Click(u"Inputs/Outputs>Analog Inputs"));
    for (std::uint16_t index : {0x4120, 0x4121, 0x4123}) EXPECT_TRUE(Registered(index, 0)) << std::hex << index;
    // The pins' own objects only once the user chose a function: the grid's own corrections stay unwritten.
    EXPECT_FALSE(Registered(kPinFunctions[0], 0));
    EXPECT_FALSE(Registered(kDirection, 1));
    EXPECT_TRUE(pin(0).GetInputDirection().GetParameter().IsFixed());
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// The analog input page refreshes at the next tick after a change of the analog functions even while hidden;
// a member change while it shows does not refresh it.
TEST_F(PageInputsOutputsTest, TheAnalogInputPageRefreshesOnTheTickAfterAChangeOfTheAnalogFunctions) {
  OpenDevice(kMotorController + "4130/00=4:00000000\n", true, "analog-inputs-in-4130");
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeRealView(u"motor");
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    CPageAnalogInputs& page = AnalogInputs();
    CParameterReference& a1 = view.GetInputsOutputs().GetAnalogInputs()[0]->GetFunctionalitySelection();
    const std::u16string before = CellText(page.Grid(), 0);
    ASSERT_TRUE(a1.SetValue(2));
    page.SendMessage(WM_TIMER, CPageAnalogInputs::kRefreshTimer);
    EXPECT_EQ(CellText(page.Grid(), 0), before) << "a member change while hidden waits until the page shows";
    SetEntry(0x4020, 2, 1);
    page.SendMessage(WM_TIMER, CPageAnalogInputs::kRefreshTimer);
    const std::u16string after = CellText(page.Grid(), 0);
    EXPECT_NE(after, before) << "refreshed at the tick";
    EXPECT_TRUE(Click(u"Inputs/Outputs>Analog Inputs"));
    ASSERT_TRUE(a1.SetValue(0));
    page.SendMessage(WM_TIMER, CPageAnalogInputs::kRefreshTimer);
    EXPECT_EQ(CellText(page.Grid(), 0), after) << "no refresh for a member change while it shows";
    Grab(dialog.Window(), "dtm-views", "analog_inputs_page");
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// A function chosen in the grid fixes its input at the next Apply; setting it back to 0 frees it at once.
TEST_F(PageInputsOutputsTest, AnAnalogInputsMarkIsSetAtTheNextApplyAndClearedAtOnceForNoFunction) {
  OpenDevice(kMotorController);
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeRealView(u"analogInputs");
  // A2 with a selection of its own that offers functions besides none (0 and 6 to 9): DI5's, which stays free
  // (the enable topic's panel gives the controller's last free pin the enable function).
  view.GetInputsOutputs().GetAnalogInputs()[1]->GetFunctionalitySelection().SetIds(u"P_Dio5Function", u"");
  view.GetInputsOutputs().Resolve(&view.GetDictionary());
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    CPageAnalogInputs& page = AnalogInputs();
    ASSERT_EQ(ShownId(), 11);
    CParameterReference& a2 = view.GetInputsOutputs().GetAnalogInputs()[1]->GetFunctionalitySelection();
    const std::vector<std::u16string> choices = page.Grid().GetCellChoices(page.Grid().GetRow(1), 1);
    ASSERT_GE(choices.size(), 2U);
    ASSERT_TRUE(Choose(page.Grid(), 1, choices.back()));
    std::int64_t function = 0;
    ASSERT_TRUE(a2.GetValue(function));
    EXPECT_NE(function, 0);
    EXPECT_FALSE(a2.IsFixed()) << "taken only at the next Apply";
    EXPECT_TRUE(Click(u"Inputs/Outputs>Analog Outputs"));
    EXPECT_TRUE(a2.IsFixed());
    EXPECT_TRUE(Registered(0x4130, 0));
    EXPECT_TRUE(Registered(0x4131, 0));
    EXPECT_TRUE(Registered(0x310A, 0)) << "A2's own selection, chosen by the user";
    EXPECT_TRUE(Click(u"Inputs/Outputs>Analog Inputs"));
    ASSERT_TRUE(Choose(page.Grid(), 1, choices.front()));
    EXPECT_FALSE(a2.IsFixed()) << "set free at once";
    EXPECT_TRUE(page.GetFixedReferences().empty() ||
                std::find(page.GetFixedReferences().begin(), page.GetFixedReferences().end(), &a2) ==
                    page.GetFixedReferences().end());
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// Selecting output 1 after output 0 commits output 0's scaling first; selecting output 0 again makes its panel
// anew with what was committed.
TEST_F(PageInputsOutputsTest, TheScalingPanelOfAnOutputIsCommittedWhenTheOtherIsSelected) {
  // Both outputs give the speed (function 4), each through a selection that allows it.
  OpenDevice(kMotorController + "310A/00=1:04\n310B/00=1:04\n");
  if (HasFatalFailure()) return;
  CPropertiesManager& view = MakeRealView(u"analogOutputs");
  view.GetInputsOutputs().GetAnalogOutputs()[0]->GetFunctionalitySelection().SetIds(u"P_Dio5Function", u"");
  view.GetInputsOutputs().GetAnalogOutputs()[1]->GetFunctionalitySelection().SetIds(u"P_Dio6Function", u"");
  view.GetInputsOutputs().Resolve(&view.GetDictionary());
  UiScript script;
  script.OnDialog([&](Driver& dialog) {
    CPageAnalogOutputs& page = AnalogOutputs();
    ASSERT_EQ(ShownId(), 12);
    ASSERT_EQ(page.Grid().GetRowCount(), 2);
    CWnd* prompt = page.GetDlgItem(IDC_PAGE_SCALING_PROMPT);
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(prompt->IsWindowVisible());
    ClickRow(page.Grid(), 0);
    auto* first = dynamic_cast<CStartupWizardAnalogOutConfig*>(page.Panel(0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsWindowVisible());
    EXPECT_TRUE(prompt->IsWindowVisible());
    EXPECT_EQ(Where(page, *first), CPoint(34, 180));
    Grab(dialog.Window(), "dtm-views", "analog_outputs_page");
    const HWND firstWindow = first->m_hWnd;
    Driver(*first).Type(IDC_SCALING_VOLTAGE1, u"0");
    Driver(*first).Type(IDC_SCALING_VALUE1, u"0");
    Driver(*first).Type(IDC_SCALING_VOLTAGE2, u"10");
    Driver(*first).Type(IDC_SCALING_VALUE2, u"5000");
    ClickRow(page.Grid(), 0);
    EXPECT_EQ(page.Panel(0), first) << "a click on the row shown keeps its panel";
    EXPECT_FALSE(Registered(0x4133, 1));
    ClickRow(page.Grid(), 1);
    EXPECT_TRUE(Registered(0x4133, 1)) << "output 0 committed";
    EXPECT_EQ(page.Panel(0), nullptr);
    ASSERT_NE(page.Panel(1), nullptr);
    EXPECT_TRUE(page.Panel(1)->IsWindowVisible());
    EXPECT_EQ(page.GetCurrentRow(), 1);
    ClickRow(page.Grid(), 0);
    auto* again = dynamic_cast<CStartupWizardAnalogOutConfig*>(page.Panel(0));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->m_hWnd, firstWindow) << "made anew";
    EXPECT_EQ(page.Panel(1), nullptr);
    EXPECT_DOUBLE_EQ(again->GetPoints()[3], 5000) << "the committed points";
    dialog.Click(IDCANCEL);
  });
  view.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

}  // namespace
}  // namespace properties_tests
