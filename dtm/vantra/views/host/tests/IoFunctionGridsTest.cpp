// The I/O function grids over the reference description's dictionary, in a window that records what the
// grids report: the cells each function gets, the writes of a choice, the rows rebuilt after it, and the
// user's keys and clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "dtm/vantra/views/host/IoFunctionGrids.h"
#include "dtm/vantra/views/host/PropertiesManagerBase.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/startup_pages/StartupRig.h"

namespace {

using korvel::dtm_vantra::CAnalogInGridWnd;
using korvel::dtm_vantra::CAnalogOutGridWnd;
using korvel::dtm_vantra::CDigitalInOutGridWnd;
using korvel::dtm_vantra::CIoFunctionGridWnd;
using korvel::dtm_vantra::WM_IO_FUNCTION_CHANGED;
using korvel::dtm_vantra::WM_IO_ROW_SELECTED;
using korvel::ui::CellKind;

constexpr UINT kGridWindow = 9461;
// Entries of the reference dictionary with allowed values (0, 1, 2, 3, 4, 5, 7, 9, shown as numbers): the
// input functions of DI1 to DI6.
constexpr std::uint16_t kPin1Function = 0x3103;
constexpr std::uint16_t kPin5Function = 0x310A;
// DI5 and DI6 don't follow on from DI4's index, so code that walks the pins needs two bases.
constexpr std::uint16_t kPin6Function = 0x310B;
// Each pin's direction and mask, sub-index 1 for DI1 to 6 for DI6; DI1's own output function.
constexpr std::uint16_t kDirection = 0x3102;
// Sub-index 1 belongs to DI1, so a pin counted from 0 needs 1 added here.
constexpr std::uint16_t kMask = 0x3100;
// DI2's output function is at the next index, 0x3111.
constexpr std::uint16_t kPin1OutputFunction = 0x3110;
// The pins' functions as a structure with named values ("None", "Enable", ...), and what PWM and RC-servo
// inputs drive.
constexpr std::uint16_t kPinFunctions = 0x4121;
constexpr std::uint16_t kAnalogSelections = 0x4130;

// Adds nothing to the base: the tests need only its working dictionary and its inputs and outputs.
class Host : public CPropertiesManagerBase {};

// The window around the grid: every report it gets, in order; Enter and the default button stay its own.
class RecordingParent : public CDialog {
 public:
  RecordingParent() : CDialog(kGridWindow) {}
  struct Report {
    UINT message;
    WPARAM row;
    LPARAM changed;
  };
  // Holds sent and posted reports alike, in order of arrival; tests clear it when they need a
  // fresh count.
  std::vector<Report> reports;
  // Returning TRUE ends the handling of the two grid messages here; others go on to the dialog as
  // usual.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_IO_FUNCTION_CHANGED || message == WM_IO_ROW_SELECTED) {
      reports.push_back({message, wParam, lParam});
      *result = 0;
      return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
  }
};

std::string Utf8(const std::u16string& text) { return korvel::text::Utf16ToUtf8(text); }

// The window as a picture below ui-review/dtm-views/.
void GrabForReview(CWnd& window, const std::string& name) {
  const char* root = std::getenv("KORVEL_UI_REVIEW_DIR");
  // Without the environment variable no picture is written and the test goes on unchanged.
  if (root == nullptr) return;
  const std::string folder = std::string(root) + "/dtm-views";
  std::filesystem::create_directories(folder);
  window.ShowWindow(SW_SHOW);
  korvel::uitest::GrabToPng(window, folder + "/" + name + ".png");
}

void Settle() {
  // Several passes, because handling one event can post another. A check for "no report" means
  // something only after this.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class IoGridTest : public startup_pages::StartupRig {
 protected:
  // The class must be registered before the dialog is created, since the dialog's template holds a
  // control of that class.
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    korvel::dtm_vantra::RegisterIoGridClass();
    OpenDevice();
    // A fatal assertion inside OpenDevice leaves only that function, so SetUp has to stop by
    // itself.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(host_.AttachModel(&Device()));
    ASSERT_TRUE(parent_.Create(kGridWindow));
  }
  void TearDown() override {
    // The window may be missing if SetUp stopped early. It goes before the rig takes down the
    // device.
    if (parent_.m_hWnd != nullptr) parent_.DestroyWindow();
    StartupRig::TearDown();
  }
  template <class Grid>
  void Attach(Grid& grid) {
    // The control already exists in the dialog; this ties the test's grid object to it.
    ASSERT_TRUE(grid.SubclassDlgItem(IDC_IO_FUNCTION_GRID, &parent_));
  }
  // Finds entries in the host's working dictionary, the one the grids' references are resolved
  // against, so a value set here is what the next Fill shows.
  CParameterEntry& Entry(std::uint16_t index, std::uint8_t subIndex = 0) {
    CParameterEntry* entry = host_.GetDictionary().FindEntry(index, subIndex);
    EXPECT_NE(entry, nullptr) << std::hex << index;
    return *entry;
  }
  std::int64_t Value(std::uint16_t index, std::uint8_t subIndex = 0) {
    // Starts at -1, which no test expects, so a value that can't be read shows up as a mismatch.
    std::int64_t value = -1;
    Entry(index, subIndex).GetValue(value);
    return value;
  }
  // The analog inputs A1 and A2 (P1 to P4 left out), their functions the entries of DI5 and DI6.
  CInputsOutputs::List<CAnalogInput>& AnalogInputs() {
    auto& inputs = host_.GetInputsOutputs().GetAnalogInputs();
    // Two rows are enough to tell the chosen row from the other ones.
    inputs.resize(2);
    inputs[0]->GetFunctionalitySelection().SetIds(u"P_Dio5Function", u"");
    inputs[1]->GetFunctionalitySelection().SetIds(u"P_Dio6Function", u"");
    // New ids take effect only after Resolve has looked up their entries.
    host_.GetInputsOutputs().Resolve(&host_.GetDictionary());
    return inputs;
  }
  static QTreeWidget* Tree(CWnd& grid) { return qobject_cast<QTreeWidget*>(grid.GetWidget()); }
  // Sends the key straight to the grid's widget, so its effect can be checked as soon as this
  // returns.
  static void Key(CWnd& grid, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(grid.GetWidget(), &press);
  }
  // Presses and releases in the middle of the name cell. The events go to the tree's viewport,
  // which is where a tree widget takes its mouse input.
  static void Click(CIoFunctionGridWnd& grid, int row) {
    QTreeWidget* tree = Tree(grid);
    const RECT cell = grid.GetCellRect(grid.GetRow(row), 0);
    const QPointF point((cell.left + cell.right) / 2.0, (cell.top + cell.bottom) / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, point, tree->viewport()->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, tree->viewport()->mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
  }
  struct Cell {
    std::string name;
    CellKind kind;
    std::string text;
    std::vector<std::string> choices;
  };
  // Takes a copy of what a row shows, in UTF-8 so that failures print readable text. Kind, text
  // and choices all come from column 1, the function.
  static Cell CellOf(CIoFunctionGridWnd& grid, int row) {
    HGRIDROW handle = grid.GetRow(row);
    std::vector<std::string> choices;
    for (const auto& choice : grid.GetCellChoices(handle, 1)) choices.push_back(Utf8(choice));
    return {Utf8(grid.GetCellText(handle, 0)), grid.GetCellKind(handle, 1), Utf8(grid.GetCellText(handle, 1)), choices};
  }

  Host host_;
  RecordingParent parent_;
};

TEST_F(IoGridTest, AnAnalogInputShowsTheFunctionsOtherPagesOwnAndOffersNoneAndTheRest) {
  // Each case stores a function directly in the entry behind A1 and fills the same grid again. The
  // `stored` column checks that building a cell leaves the parameter as it was, though the choices
  // are read by setting it to 0 for a moment. Only the disallowed 10 ends as 0.
  CAnalogInGridWnd grid;
  Attach(grid);
  auto& inputs = AnalogInputs();
  const struct {
    const char* name;
    std::int64_t function;
    CellKind kind;
    const char* text;
    std::vector<std::string> choices;
    std::int64_t stored;
  } cases[] = {
      {"no function", 0, CellKind::DropDown, "0", {"0", "6", "7", "8", "9"}, 0},
      {"set value (its own page)", 1, CellKind::ReadOnly, "1", {}, 1},
      {"DC tacho (its own page)", 3, CellKind::ReadOnly, "3", {}, 3},
      {"ramp (its own page)", 5, CellKind::ReadOnly, "5", {}, 5},
      {"a function of its own", 7, CellKind::DropDown, "7", {"0", "6", "7", "8", "9"}, 7},
      {"a function no longer allowed", 10, CellKind::DropDown, "0", {"0", "6", "7", "8", "9"}, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Bypasses the grid, as a change made on another page would.
    Entry(kPin5Function).SetValue(test.function);
    ASSERT_TRUE(grid.Fill(&inputs, &parent_));
    ASSERT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(Utf8(grid.GetColumnTitle(0)), "Input");
    EXPECT_EQ(Utf8(grid.GetColumnTitle(1)), "Functionality");
    EXPECT_EQ(grid.GetColumnWidth(0), 136);
    EXPECT_EQ(grid.GetColumnWidth(1), 206);
    const Cell cell = CellOf(grid, 0);
    EXPECT_EQ(cell.name, "A1");
    EXPECT_EQ(cell.kind, test.kind);
    EXPECT_EQ(cell.text, test.text);
    EXPECT_EQ(cell.choices, test.choices);
    EXPECT_EQ(Value(kPin5Function), test.stored);
    // The row must give back the very object from the list, not a copy.
    EXPECT_EQ(grid.RowObject<CAnalogInput>(0), inputs[0].get());
  }
  GrabForReview(parent_, "io_grid_analog_inputs");
  Settle();
  // Filling alone reports nothing. Even the stored 10 causes no report: reading the choices leaves
  // 0, which is offered, so no replacement has to be chosen.
  EXPECT_TRUE(parent_.reports.empty());
}

TEST_F(IoGridTest, AChoiceOnAnAnalogInputIsWrittenReportedAndRebuildsTheOtherRows) {
  CAnalogInGridWnd grid;
  Attach(grid);
  auto& inputs = AnalogInputs();
  // Both inputs start without a function, so both rows are drop-downs before the choice.
  Entry(kPin5Function).SetValue(0);
  Entry(kPin6Function).SetValue(0);
  ASSERT_TRUE(grid.Fill(&inputs, nullptr));
  // Behind the grid A2 is taken by another page: the choice on A1 rebuilds A2's cell.
  Entry(kPin6Function).SetValue(2);
  // Edits as a user would, through the grid's own change handling, so the write, the rebuild and
  // the post all run.
  ASSERT_TRUE(korvel::ui::UserEditGridCell(&grid, grid.GetRow(0), 1, u"9"));
  EXPECT_EQ(Value(kPin5Function), 9);
  EXPECT_EQ(CellOf(grid, 0).text, "9");
  // Function 2 is in the range other pages own, so the rebuild turns A2's drop-down into read-only
  // text.
  EXPECT_EQ(CellOf(grid, 1).kind, CellKind::ReadOnly);
  EXPECT_EQ(CellOf(grid, 1).text, "2");
  // Posted: it arrives once the loop runs, with the row and the changed reference.
  EXPECT_TRUE(parent_.reports.empty());
  // The loop has to run before a posted message arrives; Settle then gives a second, unwanted
  // report the chance to show up.
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return !parent_.reports.empty(); }));
  Settle();
  ASSERT_EQ(parent_.reports.size(), 1u);
  EXPECT_EQ(parent_.reports[0].message, WM_IO_FUNCTION_CHANGED);
  EXPECT_EQ(parent_.reports[0].row, 0u);
  EXPECT_EQ(parent_.reports[0].changed, reinterpret_cast<LPARAM>(&inputs[0]->GetFunctionalitySelection()));
  // The read-only cell takes no choice.
  EXPECT_FALSE(korvel::ui::UserEditGridCell(&grid, grid.GetRow(1), 1, u"0"));
}

// Binds both outputs to DI5's entry, so one stored value must appear in two rows.
TEST_F(IoGridTest, AnAnalogOutputOffersEveryAllowedFunctionAndAChoiceRebuildsEveryRow) {
  CAnalogOutGridWnd grid;
  Attach(grid);
  auto& outputs = host_.GetInputsOutputs().GetAnalogOutputs();
  outputs[0]->GetFunctionalitySelection().SetIds(u"P_Dio5Function", u"");
  outputs[1]->GetFunctionalitySelection().SetIds(u"P_Dio5Function", u"");
  host_.GetInputsOutputs().Resolve(&host_.GetDictionary());
  // The analog input grid would show function 3 as read-only; here it stays a choice like the
  // others.
  Entry(kPin5Function).SetValue(3);
  ASSERT_TRUE(grid.Fill(&outputs, nullptr));
  EXPECT_EQ(Utf8(grid.GetColumnTitle(0)), "Output");
  const std::vector<std::string> all = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(CellOf(grid, row).kind, CellKind::DropDown);
    EXPECT_EQ(CellOf(grid, row).choices, all);
    EXPECT_EQ(CellOf(grid, row).text, "3");
  }
  // Both rows name the same entry: a choice on row 1 shows in row 0 too.
  GrabForReview(parent_, "io_grid_analog_outputs");
  ASSERT_TRUE(korvel::ui::UserEditGridCell(&grid, grid.GetRow(1), 1, u"7"));
  EXPECT_EQ(Value(kPin5Function), 7);
  // Row 0 was not edited; it shows 7 only because the choice on row 1 rebuilds the rows before it
  // as well.
  EXPECT_EQ(CellOf(grid, 0).text, "7");
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return !parent_.reports.empty(); }));
  EXPECT_EQ(parent_.reports[0].row, 1u);
}

// Gives the first pin an output side whose functions have names, so its choices can be told from
// the input side's numbers.
class DigitalGridTest : public IoGridTest {
 protected:
  // DI1's output side gets functions of its own (the member of 0x4121 with named values).
  CInputsOutputs::List<CDigitalInputOutput>& Pins() {
    auto& pins = host_.GetInputsOutputs().GetDigitalInputOutputs();
    // Names a member of a structure, so reading and writing this side goes through the member
    // "V_PinDI1" and not through a whole entry.
    pins[0]->GetOutputDirection().GetParameter().SetIds(u"P_DigitalInputConfiguration", u"V_PinDI1");
    host_.GetInputsOutputs().Resolve(&host_.GetDictionary());
    return pins;
  }
};

TEST_F(DigitalGridTest, APinOffersNoneStopAndItsOutputFunctionsAndShowsWhatOtherPagesOwn) {
  CDigitalInOutGridWnd grid;
  Attach(grid);
  auto& pins = Pins();
  CParameterEntry& selections = Entry(kAnalogSelections);
  ASSERT_TRUE(selections.SetStructMemberValue(selections.GetStructMemberName(2), 4));  // PWM drives the offset
  ASSERT_TRUE(selections.SetStructMemberValue(selections.GetStructMemberName(7), 5));  // RC servo the ramp
  // The expected order is the input side's 0 and 5, then the output side's functions. The output
  // side's "None" is missing because only its values above 0 are offered.
  std::vector<std::string> pinOne = {"0", "5"};
  for (const char* output :
       {"Enable", "Enable clockwise", "Enable counter-clockwise", "Direction", "Stop with deceleration",
        "Fixed set values", "PWM input", "Fixed current limits", "RC servo input"}) {
    pinOne.push_back(output);
  }
  const struct {
    const char* name;
    int pin;  // 0 DI1 ... 5 DI6
    std::int64_t function;
    std::int64_t direction;
    CellKind kind;
    const char* rowName;
    const char* text;
  } cases[] = {
      {"DI1 without a function", 0, 0, 0, CellKind::DropDown, "DI1", "0"},
      {"DI1 as stop input", 0, 5, 0, CellKind::DropDown, "Input", "5"},
      {"DI1 as enable (its own page)", 0, 1, 0, CellKind::ReadOnly, "Input", "1"},
      {"DI1 as PWM input", 0, 7, 0, CellKind::ReadOnly, "Input", "7 - Offset"},
      {"DI1 as RC-servo input", 0, 9, 0, CellKind::ReadOnly, "Input", "9 - Ramp"},
      {"DI3 as PWM input", 2, 7, 0, CellKind::ReadOnly, "Input", ""},
      {"DI5, an input only, without a function", 4, 0, 0, CellKind::DropDown, "Input", "0"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    for (std::uint16_t pin = 0; pin < 6; ++pin) {
      // Gives the tested pin its function and the others none. Pin 2 is 0x3103 + 2 = 0x3105, and
      // pin 5 is 0x310A + 1 = 0x310B.
      Entry(pin < 4 ? kPin1Function + pin : kPin5Function + (pin - 4)).SetValue(pin == test.pin ? test.function : 0);
    }
    for (std::uint8_t pin = 1; pin <= 6; ++pin)
      Entry(kDirection, pin).SetValue(pin == test.pin + 1 ? test.direction : 0);
    // The same grid is filled again for each case, so rows of the case before must not remain.
    ASSERT_TRUE(grid.Fill(&pins, &selections));
    ASSERT_EQ(grid.GetRowCount(), 6);
    EXPECT_EQ(Utf8(grid.GetColumnTitle(0)), "Input / Output");
    const Cell cell = CellOf(grid, test.pin);
    // A pin with a function shows its side's label, one without shows "DI1". DI5 has only an input
    // side and shows "Input" even without a function.
    EXPECT_EQ(cell.name, test.rowName);
    EXPECT_EQ(cell.kind, test.kind);
    EXPECT_EQ(cell.text, test.text);
    // Only DI1 has the named output functions, so the list is compared for that pin alone.
    if (test.pin == 0 && test.kind == CellKind::DropDown) {
      EXPECT_EQ(cell.choices, pinOne);
    }
  }
  GrabForReview(parent_, "io_grid_digital");
  // Without the selections entry the grid keeps its rows.
  EXPECT_FALSE(grid.Fill(&pins, nullptr));
  EXPECT_FALSE(grid.Fill(nullptr, &selections));
  // A refused Fill must return before it clears the grid.
  EXPECT_EQ(grid.GetRowCount(), 6);
}

// The cases run one after the other on the same pin, so each starts from the result of the one
// before. "5" after "Enable" also shows that the old output function is cleared, and the final "0"
// that the pin falls back to its general name.
TEST_F(DigitalGridTest, AnOutputChoiceMakesThePinAnOutputAndAnInputChoiceAnInput) {
  CDigitalInOutGridWnd grid;
  Attach(grid);
  auto& pins = Pins();
  Entry(kPin1Function).SetValue(0);
  Entry(kDirection, 1).SetValue(0);
  // Starts at 0 so that the 1 expected later must come from the choice.
  Entry(kMask, 1).SetValue(0);
  ASSERT_TRUE(grid.Fill(&pins, &Entry(kAnalogSelections)));
  const struct {
    const char* choice;
    std::int64_t input;
    std::int64_t output;
    std::int64_t direction;
    const char* rowName;
  } cases[] = {
      {"Enable", 0, 1, 1, "Output"},
      {"5", 5, 0, 0, "Input"},
      {"RC servo input", 0, 9, 1, "Output"},
      {"0", 0, 0, 0, "DI1"},
  };
  std::size_t reports = 0;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.choice);
    ASSERT_TRUE(korvel::ui::UserEditGridCell(&grid, grid.GetRow(0), 1, korvel::text::Utf8ToUtf16(test.choice)));
    // Read through the pin's reference, since this output function is a member of a structure and
    // Value reads whole entries.
    std::int64_t output = -1;
    ASSERT_TRUE(pins[0]->GetOutputDirection().GetParameter().GetValue(output));
    EXPECT_EQ(Value(kPin1Function), test.input);
    EXPECT_EQ(output, test.output);
    EXPECT_EQ(Value(kDirection, 1), test.direction);
    // The mask is set by any choice, even by "0".
    EXPECT_EQ(Value(kMask, 1), 1);
    EXPECT_EQ(CellOf(grid, 0).name, test.rowName);
    EXPECT_EQ(CellOf(grid, 0).text, test.choice);
    ++reports;
    // Waits for an exact running count, so a missing report fails in the case that caused it.
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return parent_.reports.size() == reports; }));
    EXPECT_EQ(parent_.reports.back().message, WM_IO_FUNCTION_CHANGED);
    // The digital grid reports the pin itself, not one of its references.
    EXPECT_EQ(parent_.reports.back().changed, reinterpret_cast<LPARAM>(pins[0].get()));
  }
  // Writing the output function through a member must leave the structure's layout alone.
  EXPECT_EQ(Entry(kPinFunctions).GetStructMemberCount(), 8);
}

// In the shipped description DI1 to DI4 have an output function of their own beside the input function, each
// shown as its number: a choice the list offers for the output side ("2", the speed comparator) makes the pin
// an output even though an input function has the same text, and only 0 and 5 are the input side's.
TEST_F(IoGridTest, AChoiceOfTheOutputSideMakesThePinAnOutputWhereAnInputFunctionHasTheSameText) {
  CDigitalInOutGridWnd grid;
  Attach(grid);
  auto& pins = host_.GetInputsOutputs().GetDigitalInputOutputs();
  // Confirms first that DI2 is wired as the cases assume: an output function of its own at 0x3111
  // and its direction at sub-index 2. Otherwise the checks below would look at the wrong entries.
  ASSERT_EQ(pins[1]->GetOutputDirection().GetParameter().GetEntry(), &Entry(kPin1OutputFunction + 1));
  ASSERT_EQ(pins[1]->GetDirection().GetEntry(), &Entry(kDirection, 2));
  ASSERT_TRUE(grid.Fill(&pins, &Entry(kAnalogSelections)));
  const struct {
    const char* choice;
    std::int64_t input, output, direction;
  } cases[] = {{"5", 5, 0, 0}, {"2", 0, 2, 1}, {"4", 0, 4, 1}, {"0", 0, 0, 0}, {"1", 0, 1, 1}, {"5", 5, 0, 0}};
  // Switches between the sides and back. For "2" the input function first accepts the text and is
  // then set back to 0, so the expected input is 0, the output 2 and the direction 1.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.choice);
    ASSERT_TRUE(korvel::ui::UserEditGridCell(&grid, grid.GetRow(1), 1, korvel::text::Utf8ToUtf16(test.choice)));
    EXPECT_EQ(Value(kPin1Function + 1), test.input);
    EXPECT_EQ(Value(kPin1OutputFunction + 1), test.output);
    EXPECT_EQ(Value(kDirection, 2), test.direction);
    EXPECT_EQ(Value(kDirection, 1), 0) << "the other pins keep their direction";
    EXPECT_EQ(CellOf(grid, 1).text, test.choice);
  }
}

TEST_F(DigitalGridTest, UpDownAndClicksSelectAndReportARowLeftRightDoNot) {
  CDigitalInOutGridWnd grid;
  Attach(grid);
  ASSERT_TRUE(grid.Fill(&Pins(), &Entry(kAnalogSelections)));
  // The clicks and keys below go to a window that is shown and has handled its first events.
  parent_.ShowWindow(SW_SHOW);
  Settle();
  Click(grid, 1);
  // Row reports are sent, not posted, so the count is right without running the loop.
  ASSERT_EQ(parent_.reports.size(), 1u);
  EXPECT_EQ(parent_.reports[0].message, WM_IO_ROW_SELECTED);
  EXPECT_EQ(parent_.reports[0].row, 1u);
  EXPECT_EQ(grid.GetRowIndex(grid.GetSelectedRow()), 1);
  const struct {
    int key;
    int selected;
    bool reported;
  } keys[] = {{Qt::Key_Down, 2, true},
              {Qt::Key_Down, 3, true},
              {Qt::Key_Up, 2, true},
              {Qt::Key_Left, 2, false},
              {Qt::Key_Right, 2, false}};
  // The keys build on each other: from row 1 down to 2 and 3, then up to 2, where left and right
  // leave the selection.
  for (const auto& key : keys) {
    SCOPED_TRACE(key.key);
    parent_.reports.clear();
    Key(grid, key.key);
    EXPECT_EQ(grid.GetRowIndex(grid.GetSelectedRow()), key.selected);
    // Exactly one report for each move, so a key handled twice would fail here.
    ASSERT_EQ(parent_.reports.size(), key.reported ? 1u : 0u);
    if (key.reported) {
      EXPECT_EQ(parent_.reports[0].row, static_cast<WPARAM>(key.selected));
    }
  }
  // Typing searches the rows' names in this grid.
  Key(grid, Qt::Key_D, u8"D");
  // The selection moves on from row 2 to row 3, the opposite of what the analog input grid does
  // with typed text.
  EXPECT_EQ(grid.GetRowIndex(grid.GetSelectedRow()), 3);
}

// "A" begins the names of both rows and "9" and "0" are function texts, so a search by name or an
// edit by typing would show up in the selection, the cell or the stored value.
TEST_F(IoGridTest, TypingIntoTheAnalogInputGridChangesNothing) {
  CAnalogInGridWnd grid;
  Attach(grid);
  auto& inputs = AnalogInputs();
  ASSERT_TRUE(grid.Fill(&inputs, nullptr));
  parent_.ShowWindow(SW_SHOW);
  Settle();
  Click(grid, 0);
  // The click itself reports its row, and that report must not count against the keys.
  parent_.reports.clear();
  for (const char* typed : {"A", "9", "0"}) {
    Key(grid, typed[0], QString::fromLatin1(typed));
    EXPECT_EQ(grid.GetRowIndex(grid.GetSelectedRow()), 0) << typed;
  }
  EXPECT_EQ(CellOf(grid, 0).text, "0");
  EXPECT_EQ(Value(kPin5Function), 0);
  Settle();
  EXPECT_TRUE(parent_.reports.empty());
  // A null list leaves the rows.
  EXPECT_FALSE(grid.Fill(nullptr, nullptr));
  // The refused call must keep both rows, as in the digital grid.
  EXPECT_EQ(grid.GetRowCount(), 2);
}

}  // namespace
