// The parameter dictionary control and its view over the test device DTM: the grid in the standard and the
// developer layout, the rows a filter and a user level leave, the filter combo, sorting across a reload, the
// rotation of the reads over the visible rows on the manual clock, the header states from the control state
// and the pushed controller state, the adjustment, "Show Active Update", the single values (reading, the
// edit dialogs by type and display format, the error report, the value files) and the context menu.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "controls/dictionary/DictionaryResources.h"
#include "controls/dictionary/ParameterDictionaryControl.h"
#include "controls/dictionary/ParameterDictionaryView.h"
#include "controls/framework/FrameworkResources.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/StructuredParameterEntry.h"
#include "platform/archive/archive.h"
#include "platform/system/clock.h"
#include "platform/text/codec.h"
#include "platform/ui/frame.h"
#include "platform/uitest/harness.h"
#include "testing/control_rig/ControlRig.h"
#include "testing/parameter_fixture/ParameterFixture.h"

using namespace framework_test;
using korvel::system::ManualClock;
using parameter_fixture::Plain;
using parameter_fixture::Simple;

namespace {

constexpr char16_t kLevelService[] = u"UL_Service";
constexpr char16_t kLevelExpert[] = u"UL_Expert";

std::u16string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return korvel::text::Utf8ToUtf16(text);
}

// A dictionary of its own for the DTM to hand out: every type, access and bit size the grid names, entries
// for one level only, a group whose members lie at different levels and one whose members all lie at a
// level the tests do not choose.
std::u16string OwnDictionaryImage() {
  CParameterDictionary dictionary;
  CParameterSimpleDataType twelveBits = Simple(u"UINT");
  twelveBits.SetSize(u"bit", 12);
  struct Row {
    const char16_t* id;
    WORD index;
    CParameterSimpleDataType type;
    int access;
    const char16_t* level;
  };
  const Row rows[] = {
      {u"Small", 0x2200, twelveBits, korvel::parameters::kAccessReadWrite, nullptr},
      {u"Counter", 0x2201, Simple(u"UDINT"), korvel::parameters::kAccessRead, nullptr},
      {u"Fixed", 0x2202, Simple(u"SINT"), korvel::parameters::kAccessConst, nullptr},
      {u"Flag", 0x2203, Simple(u"BOOLEAN"), korvel::parameters::kAccessWrite, nullptr},
      {u"Gain", 0x2204, Simple(u"REAL32"), korvel::parameters::kAccessNoAccess, nullptr},
      {u"Blob", 0x2205, Simple(u"DOMAIN"), korvel::parameters::kAccessNone, nullptr},
      {u"ExpertOnly", 0x2206, Simple(u"UINT"), korvel::parameters::kAccessReadWrite, kLevelExpert},
  };
  for (const Row& row : rows) {
    CParameterEntry entry = Plain(row.id, row.index, 0, row.type, u"0");
    entry.SetAccess(row.access);
    if (row.level != nullptr) entry.AddUserLevelId(row.level);
    dictionary.AddEntryCopy(&entry);
  }
  const auto group = [&](const char16_t* id, WORD index, std::vector<const char16_t*> levels) {
    CStructuredParameterEntry structured;
    structured.Set(id, index, parameter_fixture::Label(id));
    for (std::size_t m = 0; m < levels.size(); ++m) {
      CParameterEntry member = Plain(std::u16string(id) + u"_" + Hex(static_cast<unsigned>(m + 1), 1), index,
                                     static_cast<std::uint8_t>(m + 1), Simple(u"UINT"), u"0");
      member.AddUserLevelId(levels[m]);
      structured.AddMemberCopy(&member);
    }
    dictionary.AddEntryCopy(&structured);
  };
  group(u"Group", 0x2300, {kLevelService, kLevelExpert});
  group(u"Hidden", 0x2301, {kLevelExpert});
  dictionary.ResolveReferences();
  const std::vector<BYTE> bytes = korvel::archive::StoreToBytes([&](CArchive& ar) { dictionary.Serialize(ar); });
  return std::u16string(bytes.begin(), bytes.end());
}

// A filter document as the DTM answers it.
std::u16string FilterXml(const std::u16string& name, std::vector<std::pair<WORD, BYTE>> plain,
                         std::vector<WORD> structured) {
  CParameterFilter filter;
  filter.SetName(name);
  for (const auto& [index, subIndex] : plain) filter.AddVisibleParameter(u"P" + Hex(index, 4), index, subIndex);
  for (WORD index : structured) filter.AddStructuredParameter(u"S" + Hex(index, 4), index);
  std::u16string text;
  EXPECT_TRUE(filter.GetXmlText(&text));
  return text;
}

// The control bound to the test device DTM, its view in a shown window of 800 x 400 pixels, the update
// thread on the manual clock. The user's role is "operator", the level the service level.
struct Rig {
  Rig() {
    korvel::uitest::EnsureApplication();
    device.project.SetStringOption(u"Advanced", u"SetUserRole", u"operator");
    device.project.SetStringOption(u"Advanced", u"SetUserLevel", kLevelService);
    EXPECT_TRUE(host.Create(nullptr, u"dictionary host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 400), nullptr, 0));
    EXPECT_TRUE(view.Create(IDD_PARAMETERDICTIONARY_VIEW, &host));
    view.MoveWindow(0, 0, 800, 400);
    view.ShowWindow(SW_SHOW);
    impl.GetUpdateThread()->SetClock(&clock);
    impl.SetDictionaryView(&view);
    view.SetImplementation(&impl);
    view.InitView();
  }
  ~Rig() {
    impl.GetUpdateThread()->Stop();
    device.Answer(u"PushThread", 0);
    device.Answer(u"UnregisterActiveXControl", 1);
    impl.PrepareToRelease();
    control->Forget();
    view.SetImplementation(nullptr);
    view.DestroyWindow();
    host.DestroyWindow();
  }
  bool Init() {
    if (!impl.Init(u"INV-1", call.InOut(), device.dtm)) return false;
    korvel::uitest::WaitFor([] { return false; }, 20);  // the posted header state
    return true;
  }
  CParameterListCtrl& List() { return view.GetList(); }
  // The top-level rows' texts of a column, in order.
  std::vector<std::u16string> Column(int column) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < List().GetRowCount(); ++i) texts.push_back(List().GetCellText(List().GetRow(i), column));
    return texts;
  }
  HGRIDROW RowOf(WORD index, int subIndex = 0) {
    for (HGRIDROW row : List().GetShownRows()) {
      WORD i = 0;
      BYTE s = 0;
      if (List().GetRowObject(row, i, s) && i == index && s == subIndex) return row;
    }
    return nullptr;
  }
  HGRIDROW RowNamed(const std::u16string& name) {
    for (int i = 0; i < List().GetRowCount(); ++i) {
      if (List().GetCellText(List().GetRow(i), List().GetNameColumn()) == name) return List().GetRow(i);
    }
    return nullptr;
  }
  std::vector<std::u16string> ComboItems() {
    std::vector<std::u16string> items;
    CComboBox* combo = view.GetCombo();
    for (int i = 0; combo != nullptr && i < combo->GetCount(); ++i) items.push_back(combo->GetLBText(i));
    return items;
  }
  void ChooseFilter(int item) {
    view.GetCombo()->SetCurSel(item);
    view.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILTER_COMBO, CBN_SELENDOK),
                     reinterpret_cast<LPARAM>(view.GetCombo()->m_hWnd));
  }
  // Online with the refresh running: the window's visible range of the shown rows, and those of its rows that
  // have an entry of their own (no group rows), in the grid's order.
  struct VisibleRows {
    int first = 0, last = 0;
    std::vector<HGRIDROW> shown, entries;
  };
  VisibleRows StartRotation() {
    VisibleRows rows;
    if (!Init() || !impl.Connect() || !impl.StartRefresh()) return rows;
    List().GetVisibleRowRange(&rows.first, &rows.last);
    rows.shown = List().GetShownRows();
    for (int i = rows.first; i < rows.last && i < static_cast<int>(rows.shown.size()); ++i) {
      if (List().GetRowCount(rows.shown[i]) == 0 && view.EntryOfRow(rows.shown[i]) != nullptr)
        rows.entries.push_back(rows.shown[i]);
    }
    return rows;
  }
  // One period on the clock; waits for the thread's read and for the view to take it.
  bool Period() {
    if (!clock.AwaitWaiters(1)) return false;
    const int handled = view.GetHandledUpdates();
    clock.Advance(CUpdateThread::kDefaultPeriod);
    return korvel::uitest::WaitFor([&] { return view.GetHandledUpdates() > handled; });
  }
  // Periods until the rotation reads `row` (at most `limit`).
  bool PeriodsUntil(HGRIDROW row, int limit = 100) {
    for (int i = 0; i < limit; ++i) {
      if (view.GetCurrentRow() == row) return true;
      if (!Period()) return false;
    }
    return false;
  }
  // The objects read from the device, "<index>/<subindex>".
  std::vector<std::u16string> Reads() {
    std::vector<std::u16string> lines;
    for (const std::u16string& line : device.LogOf(u"Model.ReadValue ")) lines.push_back(line.substr(16, 6));
    return lines;
  }
  // The script word of the object of a row.
  std::u16string Word(HGRIDROW row) {
    CParameterEntry* entry = view.EntryOfRow(row);
    return korvel::text::Utf8ToUtf16(std::to_string(entry->GetIndex()) + "." + std::to_string(entry->GetSubIndex()));
  }

  TestDevice device;
  ManualClock clock{1000};
  CWnd host;
  CParameterDictionaryView view;
  CParameterDictionaryControlImpl impl;
  CComPtr<TestControl::Object> control = TestControl::Make(impl);
  CComBSTR call = CComBSTR(FunctionCall(u"func:functionId=\"101\""));
};

class Dictionary : public ::testing::Test, public Rig {};

// --- the grid ---------------------------------------------------------------------------------------------

TEST(DictionaryGrid, EachLayoutBuildsItsColumnsWithTheirTextsAndWidths) {
  struct Layout {
    const char16_t* role;
    std::vector<std::u16string> titles;
    int index, subIndex, name, type, access, value;
  };
  for (const Layout& layout :
       {Layout{u"operator", {u"Name", u"Index", u"SubIndex", u"Access", u"Value", u""}, 1, 2, 0, -1, 3, 4},
        Layout{u"developer", {u"Index", u"SubIndex", u"Name", u"Type", u"Access", u"Value", u""}, 0, 1, 2, 3, 4, 5}}) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(layout.role));
    Rig rig;
    rig.device.Text(u"DictionaryImage", OwnDictionaryImage());
    rig.device.project.SetStringOption(u"Advanced", u"SetUserRole", layout.role);
    ASSERT_TRUE(rig.Init());
    CParameterListCtrl& list = rig.List();
    ASSERT_EQ(list.GetColumnCount(), static_cast<int>(layout.titles.size()));
    for (int c = 0; c < list.GetColumnCount(); ++c) EXPECT_EQ(list.GetColumnTitle(c), layout.titles[c]) << c;
    EXPECT_EQ(list.GetValueColumn(), layout.value);
    // Every column at least its minimum; the standard layout's index columns none at all, the marker 10.
    if (layout.type < 0) {
      EXPECT_EQ(list.GetColumnWidth(1), 0);
      EXPECT_EQ(list.GetColumnWidth(2), 0);
      EXPECT_GE(list.GetColumnWidth(3), 93);
      EXPECT_GE(list.GetColumnWidth(4), 279);
    } else {
      for (const auto& [column, minimum] : {std::pair{0, 139}, {1, 83}, {2, 418}, {3, 55}, {4, 55}, {5, 176}}) {
        EXPECT_GE(list.GetColumnWidth(column), minimum) << column;
      }
    }
    EXPECT_EQ(list.GetColumnWidth(list.GetMarkerColumn()), 10);

    // The texts of the rows, and the rows found again from their hidden or shown index columns.
    struct Expected {
      WORD index;
      const char16_t* type;
      const char16_t* access;
    };
    for (const Expected& e : {Expected{0x2200, u"UInt16:12", u"RW"}, Expected{0x2201, u"UInt32", u"RO"},
                              Expected{0x2202, u"Int8", u"Const"}, Expected{0x2203, u"Bool", u"WO"},
                              Expected{0x2204, u"Float", u"NO"}, Expected{0x2205, u"Domain", u"?"}}) {
      HGRIDROW row = rig.RowOf(e.index);
      ASSERT_NE(row, nullptr) << e.index;
      EXPECT_EQ(list.GetCellText(row, layout.index), u"0x" + Hex(e.index, 4));
      EXPECT_EQ(list.GetCellText(row, layout.subIndex), u"0x00");
      if (layout.type >= 0) {
        EXPECT_EQ(list.GetCellText(row, layout.type), e.type);
      }
      EXPECT_EQ(list.GetCellText(row, layout.access), e.access);
      CParameterEntry* entry = rig.view.EntryOfRow(row);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->GetIndex(), e.index);
    }
  }
}

// At every size of the grid the columns share what the rows are shown in, less the marker's 10 pixels
// while Show Active Update is on, none below the minimum it was built with; the developer layout's Type
// and Access columns never narrow, and the standard layout's index columns stay hidden.
TEST(DictionaryGrid, EachLayoutSharesTheWidthAgainWhenTheViewIsResized) {
  struct Share {
    int column, percent;
    bool neverNarrower;
  };
  struct Layout {
    const char16_t* role;
    std::vector<Share> shares;
    std::vector<int> hidden;
  };
  struct Step {
    int width;  // the view's
    bool showActiveUpdate;
  };
  const std::vector<Step> steps = {{1200, true}, {900, true}, {1000, false}, {1300, true}};
  for (const Layout& layout :
       {Layout{u"operator", {{0, 60, false}, {3, 10, false}, {4, 30, false}}, {1, 2}},
        Layout{u"developer",
               {{0, 15, false}, {1, 9, false}, {2, 45, false}, {3, 6, true}, {4, 6, true}, {5, 19, false}},
               {}}}) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(layout.role));
    Rig rig;
    rig.device.project.SetStringOption(u"Advanced", u"SetUserRole", layout.role);
    ASSERT_TRUE(rig.Init());
    CParameterListCtrl& list = rig.List();
    std::map<int, int> widest;  // a never-narrower column's width so far
    for (const Share& share : layout.shares) widest[share.column] = list.GetColumnWidth(share.column);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.width);
      rig.view.SetShowActiveUpdate(step.showActiveUpdate);
      const int before = list.GetDataWidth();
      rig.view.MoveWindow(0, 0, step.width, 400);
      ASSERT_NE(list.GetDataWidth(), before) << "the grid follows the view";
      const int b = list.GetDataWidth() - (step.showActiveUpdate ? 10 : 0);
      for (const Share& share : layout.shares) {
        int expected = std::max(b * share.percent / 100, list.GetColumnMinWidth(share.column));
        if (share.neverNarrower) expected = std::max(expected, widest[share.column]);
        EXPECT_EQ(list.GetColumnWidth(share.column), expected) << "column " << share.column;
        widest[share.column] = list.GetColumnWidth(share.column);
      }
      for (int column : layout.hidden) EXPECT_EQ(list.GetColumnWidth(column), 0) << "column " << column;
      EXPECT_EQ(list.GetColumnWidth(list.GetMarkerColumn()), step.showActiveUpdate ? 10 : 0);
    }
  }
}

TEST_F(Dictionary, RowsFollowTheUserLevelAndAGroupWithoutMembersForItKeepsItsRow) {
  device.Text(u"DictionaryImage", OwnDictionaryImage());
  ASSERT_TRUE(Init());
  EXPECT_EQ(RowOf(0x2206), nullptr) << "for the expert level only";
  ASSERT_NE(RowOf(0x2200), nullptr) << "an entry naming no level is for every level";
  HGRIDROW group = RowNamed(u"Group"), hidden = RowNamed(u"Hidden");
  ASSERT_NE(group, nullptr);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(List().GetRowCount(group), 1) << "the service level's member alone";
  EXPECT_EQ(List().GetRowCount(hidden), 0);
  EXPECT_EQ(List().GetCellText(hidden, List().GetSubIndexColumn()), u"");
  EXPECT_EQ(view.EntryOfRow(hidden), nullptr) << "a group row has no entry";

  // Another level from the options rebuilds the grid.
  device.project.SetStringOption(u"Advanced", u"SetUserLevel", kLevelExpert);
  device.project.ChangeOption(u"Advanced", u"SetUserLevel");
  EXPECT_NE(RowOf(0x2206), nullptr);
  EXPECT_EQ(List().GetRowCount(RowNamed(u"Group")), 1) << "the expert level's member alone";
  EXPECT_EQ(List().GetRowCount(RowNamed(u"Hidden")), 1);
}

TEST(DictionaryFilters, TheComboListsTheDtmsFiltersWithAllParametersLast) {
  struct Case {
    const char* name;
    const char16_t* names;  // null: the DTM has no filter list
    bool nullEnumerator;
    const char16_t* selected;
    std::vector<std::u16string> items;
    int selection;
  };
  for (const Case& c :
       {Case{"none", nullptr, false, nullptr, {u"All Parameters"}, 0},
        Case{"a null enumerator", u"", true, nullptr, {u"All Parameters"}, 0},
        Case{"selected", u"Motor|Limits", false, u"Limits", {u"Motor", u"Limits", u"All Parameters"}, 1},
        Case{"unknown selection", u"Motor", false, u"Gone", {u"Motor", u"All Parameters"}, 1},
        Case{"empty selection", u"Motor", false, u"", {u"Motor", u"All Parameters"}, 1},
        // The device DTM appends an element after its names: the combo shows what it is given.
        Case{"a trailing element",
             u"Motor|dummyEntry",
             false,
             u"Motor",
             {u"Motor", u"dummyEntry", u"All Parameters"},
             0}}) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.names != nullptr) rig.device.Text(u"FilterNames", c.names);
    rig.device.Answer(u"NullFilterEnumerator", c.nullEnumerator ? 1 : 0);
    if (c.selected != nullptr) rig.device.Text(u"SelectedFilter", c.selected);
    ASSERT_TRUE(rig.Init());
    EXPECT_EQ(rig.ComboItems(), c.items);
    EXPECT_EQ(rig.view.GetCombo()->GetCurSel(), c.selection);
  }
}

TEST_F(Dictionary, TheChosenFilterLimitsTheRowsAndAllParametersShowsThemAgain) {
  device.Text(u"FilterNames", u"Motor|Groups");
  device.Text(u"Filter.Motor", FilterXml(u"Motor", {{parameter_fixture::kMotorIndex, 0}, {0x2001, 0}}, {}));
  device.Text(u"Filter.Groups", FilterXml(u"Groups", {}, {parameter_fixture::kLimitsIndex}));
  ASSERT_TRUE(Init());
  const int all = List().GetRowCount();
  ChooseFilter(0);
  EXPECT_EQ(device.LogOf(u"SetSelectedParameterFilter"),
            (std::vector<std::u16string>{u"SetSelectedParameterFilter Motor"}));
  EXPECT_EQ(List().GetRowCount(), 2);
  EXPECT_NE(RowOf(0x2001), nullptr);
  EXPECT_NE(RowOf(parameter_fixture::kMotorIndex), nullptr);
  ChooseFilter(1);
  ASSERT_EQ(List().GetRowCount(), 1);
  EXPECT_EQ(List().GetRowCount(List().GetRow(0)), 2) << "a structured index keeps every member";
  ChooseFilter(2);  // "All Parameters": the DTM knows no such filter
  EXPECT_EQ(List().GetRowCount(), all);
}

TEST_F(Dictionary, SortingByAHeaderIsKeptAcrossAReload) {
  ASSERT_TRUE(Init());
  EXPECT_EQ(List().GetSortMark(0), 1) << "the tree column sorts at the start";
  korvel::ui::UserClickGridHeader(&List(), 3);  // Access
  korvel::ui::UserClickGridHeader(&List(), 3);  // again: descending
  EXPECT_EQ(List().GetSortMark(3), -1);
  EXPECT_EQ(List().GetSortMark(0), 0);
  const std::vector<std::u16string> order = Column(0);
  korvel::ui::UserClickGridHeader(&List(), 4);  // Value does not sort
  EXPECT_EQ(Column(0), order);
  ASSERT_TRUE(view.ReloadGrid());
  EXPECT_EQ(List().GetSortMark(3), -1);
  EXPECT_EQ(Column(0), order);
}

// --- the rotation -----------------------------------------------------------------------------------------

TEST_F(Dictionary, OneVisibleRowIsReadPerPeriodWithTheMarkerOnItAndTheRotationWraps) {
  const VisibleRows rows = StartRotation();
  ASSERT_LT(rows.last, static_cast<int>(rows.shown.size())) << "more rows than the window shows";
  // The rows the rotation reads: the visible ones with an entry of their own.
  const std::vector<HGRIDROW>& expected = rows.entries;
  ASSERT_GT(expected.size(), 2u);
  const auto address = [&](HGRIDROW row) {
    CParameterEntry* entry = view.EntryOfRow(row);
    return Hex(entry->GetIndex(), 4) + u"/" + korvel::text::Utf8ToUtf16(std::to_string(entry->GetSubIndex()));
  };
  std::vector<std::u16string> wanted;
  device.ClearLog();
  for (std::size_t period = 0; period < expected.size() + 2; ++period) {
    HGRIDROW reading = view.GetCurrentRow();
    EXPECT_EQ(reading, expected[period % expected.size()]) << period;
    int type = 0;
    view.EntryOfRow(reading)->GetDataTypeCode(type);
    if (type != korvel::parameters::kTypeOctetString) wanted.push_back(address(reading));
    ASSERT_TRUE(Period());
  }
  EXPECT_EQ(Reads(), wanted) << "one read a period, visible rows only, a Domain never read";
  for (HGRIDROW row : expected) {
    EXPECT_EQ(List().GetCellText(row, List().GetValueColumn()),
              CParameterDictionaryView::ValueText(*view.EntryOfRow(row)));
  }
  korvel::ui::UserSelectGridRow(&List(), expected[1]);
  EXPECT_EQ(view.GetCurrentRow(), expected[1]) << "the focused row is the rotation's";
}

// The marker is on the row being read and on no other visible row; a value that reads the same again
// leaves its cell alone, a changed one is written once.
TEST_F(Dictionary, TheMarkerFollowsTheReadRowAndOnlyAChangedValueIsWritten) {
  const VisibleRows rows = StartRotation();
  const int first = rows.first, last = rows.last;
  const std::vector<HGRIDROW>& shown = rows.shown;
  std::vector<HGRIDROW> read;  // the rows the rotation reads, in its order (a Domain's is never read)
  for (HGRIDROW row : rows.entries) {
    int type = 0;
    view.EntryOfRow(row)->GetDataTypeCode(type);
    if (type != korvel::parameters::kTypeOctetString) read.push_back(row);
  }
  ASSERT_GT(read.size(), 2u);
  const int marker = List().GetMarkerColumn();
  const auto markedRows = [&] {
    std::vector<HGRIDROW> marked;
    for (int i = first; i < last; ++i) {
      if (List().GetCellImage(shown[i], marker) == 0) marked.push_back(shown[i]);
    }
    return marked;
  };
  // A pass over the rows read, the marker on each in turn.
  const auto pass = [&] {
    for (HGRIDROW row : read) {
      ASSERT_TRUE(PeriodsUntil(row));
      EXPECT_EQ(markedRows(), std::vector<HGRIDROW>{row});
      ASSERT_TRUE(Period());
    }
  };
  pass();  // every cell brought to what the controller holds
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const int writes = List().GetCellTextWriteCount();
  pass();  // the same values again
  EXPECT_EQ(List().GetCellTextWriteCount(), writes) << "unchanged values are not rewritten";
  // The controller's value of one row changes: that cell alone is written, when its row is read.
  HGRIDROW changed = read[1];
  const std::u16string old = List().GetCellText(changed, List().GetValueColumn());
  device.Answer(u"Value." + Word(changed), 7);
  ASSERT_TRUE(PeriodsUntil(changed));
  ASSERT_TRUE(Period());
  ASSERT_TRUE(PeriodsUntil(read[0]));
  EXPECT_EQ(List().GetCellTextWriteCount(), writes + 1);
  EXPECT_NE(List().GetCellText(changed, List().GetValueColumn()), old);
  EXPECT_EQ(List().GetCellText(changed, List().GetValueColumn()).substr(0, 2), u"7 ");
}

TEST_F(Dictionary, AFailedReadBlanksTheCellAndANewValueIsShown) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(impl.Connect());
  HGRIDROW row = view.GetCurrentRow();
  ASSERT_NE(row, nullptr);
  CParameterEntry* entry = view.EntryOfRow(row);
  int type = 0;
  entry->GetDataTypeCode(type);
  if (type == korvel::parameters::kTypeOctetString) {
    // Not the Domain: the next row.
    ASSERT_TRUE(impl.StartRefresh());
    ASSERT_TRUE(Period());
    row = view.GetCurrentRow();
    ASSERT_TRUE(impl.StopRefresh());
  }
  const std::u16string word = Word(row);
  const int column = List().GetValueColumn();
  device.Answer(u"Fail." + word, 0x08000020);
  ASSERT_TRUE(impl.StartRefresh());
  ASSERT_TRUE(PeriodsUntil(row));
  ASSERT_TRUE(Period());
  EXPECT_EQ(List().GetCellText(row, column), u" ");
  device.Answer(u"Fail." + word, 0);
  device.Answer(u"Value." + word, 1);
  ASSERT_TRUE(PeriodsUntil(row));
  ASSERT_TRUE(Period());
  EXPECT_EQ(List().GetCellText(row, column).substr(0, 2), u"1 ");
}

// --- the header -------------------------------------------------------------------------------------------

TEST(DictionaryHeader, TheStateComesFromTheControlStateAndTheControllerBits) {
  struct Case {
    LONG state;
    bool refresh;
    unsigned bits;
    int header;
  };
  for (const Case& c :
       {Case{kControlDisconnected, false, 0x200, kHeaderDisconnected}, Case{kControlConnected, false, 0, kHeaderPaused},
        Case{kControlConnected, true, 0, kHeaderOffline}, Case{kControlRefreshStopped, true, 0, kHeaderPaused},
        Case{kControlRefreshing, true, 0x200, kHeaderOffline}, Case{kControlOnline, true, 0, kHeaderDisabled},
        Case{kControlOnline, true, 0x100, kHeaderDisabled}, Case{kControlOnline, true, 0x200, kHeaderEnabled},
        Case{kControlOnline, true, 0x1000, kHeaderError}, Case{kControlOnline, true, 0x1200, kHeaderNone}}) {
    EXPECT_EQ(DictionaryHeaderStateOf(c.state, c.refresh, c.bits), c.header) << c.state << " " << c.bits;
  }
}

TEST_F(Dictionary, TheHeaderFollowsThePushedStateAndAFailedReadGoingOnlineGivesDisabled) {
  device.Answer(u"Value.8193.0", 0x0200);
  ASSERT_TRUE(Init());
  EXPECT_EQ(view.GetHeaderStateText(), u"Disconnected");
  ASSERT_TRUE(impl.Connect());
  ASSERT_TRUE(impl.StartRefresh());
  ASSERT_TRUE(impl.SetOnline());
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return view.GetShownHeaderState() == kHeaderEnabled; }));
  EXPECT_EQ(view.GetHeader().GetWindowText(), u"Parameters - Enabled");

  // Pushes: 2 bytes count, other lengths do not.
  CParameterDictionaryCallback callback(&impl);
  const BYTE error[] = {0x00, 0x10, 0x00};
  EXPECT_TRUE(callback.OnValue(error, 3, 1, 0, u""));
  EXPECT_TRUE(callback.OnValue(error, 1, 1, 0, u""));
  EXPECT_EQ(impl.GetStateBits(), 0x200u);
  EXPECT_TRUE(callback.OnValue(error, 2, 1, 0, u""));
  EXPECT_EQ(impl.GetStateBits(), 0x1000u);
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return view.GetShownHeaderState() == kHeaderError; }));
  callback.Deactivate();
  const BYTE enabled[] = {0x00, 0x02};
  EXPECT_TRUE(callback.OnValue(enabled, 2, 1, 0, u""));
  EXPECT_EQ(impl.GetStateBits(), 0x1000u) << "an inactive observer stores nothing";

  // Going online again with the read failing: no bits, "Disabled".
  ASSERT_TRUE(impl.SetOffline());
  device.Answer(u"Fail.8193.0", 0x08000020);
  ASSERT_TRUE(impl.SetOnline());
  EXPECT_EQ(impl.GetStateBits(), 0u);
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return view.GetShownHeaderState() == kHeaderDisabled; }));
}

TEST_F(Dictionary, TheDtmsPushesFromItsOwnThreadReachTheHeader) {
  device.Answer(u"Value.8193.0", 0x1000);
  device.Answer(u"PushThread", 1);
  ASSERT_TRUE(Init());
  ASSERT_TRUE(impl.Connect());
  ASSERT_TRUE(impl.StartRefresh());
  ASSERT_TRUE(impl.SetOnline());
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return view.GetShownHeaderState() == kHeaderError; }, 20000));
}

// --- adjustment, refresh rate, Show Active Update ---------------------------------------------------------

TEST_F(Dictionary, AnAdjustmentToNewFirmwareRebuildsAndRestartsARunningThread) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(impl.Connect());
  ASSERT_TRUE(impl.StartRefresh());
  device.ClearLog();
  EXPECT_FALSE(impl.DoAdjustment(0, 1, 2, 3, u"", u"")) << "version 0: nothing";
  EXPECT_TRUE(device.Log().empty());
  device.Text(u"DictionaryImage", OwnDictionaryImage());
  EXPECT_TRUE(impl.DoAdjustment(0x2140, 1, 2, 3, u"", u""));
  EXPECT_NE(RowOf(0x2200), nullptr) << "the new dictionary";
  EXPECT_EQ(device.LogOf(u"DisconnectParameter 2001"), (std::vector<std::u16string>{u"DisconnectParameter 2001/0"}));
  EXPECT_EQ(device.LogOf(u"ConnectParameter 2001"), (std::vector<std::u16string>{u"ConnectParameter 2001/0"}));
  EXPECT_TRUE(impl.GetUpdateThread()->IsRunning());
  const unsigned reads = impl.GetUpdateThread()->GetReadCount();
  ASSERT_TRUE(Period()) << "the restarted thread reads and posts";
  EXPECT_EQ(impl.GetUpdateThread()->GetReadCount(), reads + 1);

  ULONG rate = 0;
  EXPECT_TRUE(impl.SetRefreshRate(500));
  EXPECT_TRUE(impl.GetRefreshRate(&rate));
  EXPECT_EQ(rate, 500u);
  EXPECT_FALSE(impl.GetRefreshRate(nullptr));
}

TEST_F(Dictionary, ShowActiveUpdateSwitchesTheMarkerColumn) {
  ASSERT_TRUE(Init());
  const int marker = List().GetMarkerColumn();
  EXPECT_EQ(List().GetColumnWidth(marker), 10);
  view.SetShowActiveUpdate(false);
  EXPECT_EQ(List().GetColumnWidth(marker), 0);
  view.SetShowActiveUpdate(true);
  EXPECT_EQ(List().GetColumnWidth(marker), 10);
}

// --- single values: reading, editing, writing, value files ------------------------------------------------

constexpr WORD kReadOnly = 0x3100;
constexpr WORD kWriteOnly = 0x3102;
constexpr WORD kCurrentLimit = 0x4140;

// The value the controller holds, as the test DTM's log saw it last written: "<index>/<sub> <size>".
std::vector<std::u16string> Writes(Rig& rig) { return rig.device.LogOf(u"Model.WriteValue "); }

TEST_F(Dictionary, EditValueOpensOnlyOnReadWriteParametersAndWritesWhatTheUserTyped) {
  ASSERT_TRUE(Init());
  // Not read-write: told so, no dialog.
  for (WORD index : {kReadOnly, kWriteOnly}) {
    HGRIDROW row = RowOf(index);
    ASSERT_NE(row, nullptr) << index;
    korvel::uitest::UiScript script;
    script.OnMessageBox(IDOK, u"Parameter is not ReadWrite.");
    EXPECT_FALSE(view.GetHelper().EditValue(view.EntryOfRow(row), row));
    EXPECT_EQ(script.Pending(), 0u);
  }
  HGRIDROW row = RowOf(kCurrentLimit, 3);
  ASSERT_NE(row, nullptr);
  const int column = List().GetValueColumn();
  // Cancel writes nothing and the cell shows the value just read.
  device.Answer(u"Value.16704.3", 250);
  {
    korvel::uitest::UiScript script;
    script.OnDialog([](korvel::uitest::Driver& d) {
      EXPECT_EQ(d.Text(IDC_DICTIONARY_EDIT_VALUE).substr(0, 3), u"250");
      d.Click(IDCANCEL);
    });
    EXPECT_FALSE(view.GetHelper().EditValue(view.EntryOfRow(row), row));
    EXPECT_EQ(script.Pending(), 0u);
  }
  EXPECT_TRUE(Writes(*this).empty());
  EXPECT_EQ(List().GetCellText(row, column).substr(0, 4), u"250 ");
  // OK writes the typed value; the cell shows it.
  {
    korvel::uitest::UiScript script;
    script.OnDialog([](korvel::uitest::Driver& d) {
      d.Type(IDC_DICTIONARY_EDIT_VALUE, u"1234");
      d.Click(IDOK);
    });
    EXPECT_TRUE(view.GetHelper().EditValue(view.EntryOfRow(row), row));
    EXPECT_EQ(script.Pending(), 0u);
  }
  ASSERT_EQ(Writes(*this).size(), 1u);
  EXPECT_EQ(List().GetCellText(row, column).substr(0, 5), u"1234 ");
  // The controller holds it: read back.
  device.Answer(u"Value.16704.3", -1);
  EXPECT_TRUE(view.GetHelper().ReadValue(view.EntryOfRow(row), row, true, true));
  EXPECT_EQ(List().GetCellText(row, column).substr(0, 5), u"1234 ");
}

TEST_F(Dictionary, WriteValueStartsWithinTheRangeAndAWriteOnlyValueIsNotKept) {
  ASSERT_TRUE(Init());
  HGRIDROW row = RowOf(kReadOnly);
  {
    korvel::uitest::UiScript script;
    script.OnMessageBox(IDOK, u"Parameter is not writable.");
    EXPECT_FALSE(view.GetHelper().WriteValue(view.EntryOfRow(row), row));
    EXPECT_EQ(script.Pending(), 0u);
  }
  // A write-only word shown with a fixed point and no decimal places: edited as an integer, written as a
  // number of its unit, and nothing read, since it cannot be.
  row = RowOf(kWriteOnly);
  ASSERT_NE(row, nullptr);
  CParameterEntry* entry = view.EntryOfRow(row);
  korvel::uitest::UiScript script;
  script.OnDialog([](korvel::uitest::Driver& d) {
    EXPECT_EQ(d.Text(IDC_DICTIONARY_EDIT_VALUE), u"0");
    d.Type(IDC_DICTIONARY_EDIT_VALUE, u"77");
    d.Click(IDOK);
  });
  EXPECT_TRUE(view.GetHelper().WriteValue(entry, row));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(device.LogOf(u"Model.ReadValue ").size(), 0u) << "nothing read before the write";
  EXPECT_EQ(device.LogOf(u"Model.ReadUnit ").size(), 2u) << "the unit for the range and for the write";
  ASSERT_EQ(Writes(*this).size(), 1u);
  std::int64_t kept = -1;
  EXPECT_TRUE(entry->GetValue(kept));
  EXPECT_EQ(kept, 0) << "the value written is not kept";
  // Cancelled, nothing is written, and a value the entry held is cleared all the same.
  ASSERT_TRUE(entry->SetValue(std::int64_t{5}));
  script.OnDialog([](korvel::uitest::Driver& d) { d.Click(IDCANCEL); });
  EXPECT_FALSE(view.GetHelper().WriteValue(entry, row));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(Writes(*this).size(), 1u);
  EXPECT_TRUE(entry->GetValue(kept));
  EXPECT_EQ(kept, 0);
}

// The dictionary stored into a file the test DTM reads for its parameters.
std::u16string StoredForTheDtm(CParameterDictionary& dictionary, const std::string& path) {
  const std::vector<BYTE> bytes = korvel::archive::StoreToBytes([&](CArchive& ar) { dictionary.Serialize(ar); });
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (file != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  return korvel::text::Utf8ToUtf16(path);
}

// A dictionary of its own for the DTM: an enumeration and a Domain of 1 MiB, both read-write, and an empty
// Domain, with a text if asked.
constexpr WORD kChoice = 0x2400;
constexpr WORD kImage = 0x2401;
constexpr WORD kEmpty = 0x2402;
constexpr WORD kName = 0x2403;

std::u16string WriteValuesDictionary(const std::string& folder, bool withText = false) {
  CParameterDictionary dictionary;
  CParameterEntry choice = Plain(u"Choice", kChoice, 0, parameter_fixture::OptionEnum(), u"2");
  dictionary.AddEntryCopy(&choice);
  CParameterSimpleDataType octets = Simple(u"DOMAIN");
  octets.SetSize(u"byte", static_cast<int>(kMaxValueFileBytes));
  CParameterEntry image = Plain(u"Image", kImage, 0, octets, u"");
  const std::vector<std::uint8_t> zeros(kMaxValueFileBytes, 0);
  image.SetValueFromData(zeros.data(), static_cast<int>(zeros.size()));
  dictionary.AddEntryCopy(&image);
  CParameterEntry empty = Plain(u"Empty", kEmpty, 0, Simple(u"DOMAIN"), u"");
  dictionary.AddEntryCopy(&empty);
  CParameterEntry name = Plain(u"Name", kName, 0, Simple(u"VISIBLE_STRING"), u"");
  if (withText) dictionary.AddEntryCopy(&name);
  dictionary.ResolveReferences();
  return StoredForTheDtm(dictionary, folder + "/values_dictionary.image");
}

TEST_F(Dictionary, AnEnumerationIsEditedByItsTextsAndWrittenAsTheChosenOne) {
  device.Text(u"DictionaryFile", WriteValuesDictionary(::testing::TempDir()));
  ASSERT_TRUE(Init());
  HGRIDROW row = RowOf(kChoice);
  ASSERT_NE(row, nullptr);
  device.Answer(u"Value.9216.0", 2);  // the controller holds "opt2"
  korvel::uitest::UiScript script;
  script.OnDialog([](korvel::uitest::Driver& d) {
    CComboBox* combo = static_cast<CComboBox*>(d.Window().GetDlgItem(IDC_DICTIONARY_EDIT_ENUM));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), 4);
    ASSERT_GE(combo->GetCurSel(), 0) << "the current text is selected";
    EXPECT_EQ(combo->GetLBText(combo->GetCurSel()).substr(0, 4), u"opt2");
    d.Select(IDC_DICTIONARY_EDIT_ENUM, u"opt4");
    d.Click(IDOK);
  });
  EXPECT_TRUE(view.GetHelper().EditValue(view.EntryOfRow(row), row));
  EXPECT_EQ(script.Pending(), 0u);
  ASSERT_EQ(Writes(*this).size(), 1u);
  EXPECT_NE(List().GetCellText(row, List().GetValueColumn()).find(u"opt4"), std::u16string::npos);
}

// A dictionary of its own for the DTM, for the number dialogs: integers shown in decimal and in hexadecimal
// over ranges below and above 0, floating values with units of 2 and of 0 decimal places, an unsigned 64-bit
// number over its whole range, a floating value whose unit scales its range beyond every number; and the
// standard fixture's record and enumeration, the mode leaving the enumeration no choice.
constexpr WORD kDecimal = 0x2500;      // INT shown "dec", -20 .. -10
constexpr WORD kHexadecimal = 0x2501;  // UINT shown "hex", 10 .. 20
constexpr WORD kHundredths = 0x2502;   // REAL32 in a unit of 2 decimal places
constexpr WORD kWhole = 0x2503;        // REAL32 without a unit (0 decimal places), 10 .. 20
constexpr WORD kHuge = 0x2504;         // ULINT without a range of its own
constexpr WORD kBeyond = 0x2505;       // UDINT in a unit that multiplies by 1e300
constexpr WORD kSwitch = 0x2506;       // BOOLEAN

std::u16string NumbersDictionary(const std::string& folder) {
  using parameter_fixture::Label;
  using parameter_fixture::Range;
  CParameterDictionary dictionary;
  parameter_fixture::BuildStandard(dictionary, 0);
  dictionary.FindEntry(parameter_fixture::kModeIndex, 0)->SetValue(std::int64_t{2});
  const auto add = [&](const char16_t* id, WORD index, const char16_t* typeName, const char16_t* format,
                       std::pair<double, double> range, const char16_t* multiplier, const char16_t* decimals) {
    parameter_fixture::AddPlain(dictionary, id, index, Simple(typeName), format, range, multiplier, decimals);
  };
  add(u"Decimal", kDecimal, u"INT", u"dec", {-20, -10}, nullptr, nullptr);
  add(u"Hexadecimal", kHexadecimal, u"UINT", u"hex", {10, 20}, nullptr, nullptr);
  add(u"Hundredths", kHundredths, u"REAL32", u"", {-100, 100}, u"1", u"2");
  add(u"Whole", kWhole, u"REAL32", u"", {10, 20}, nullptr, nullptr);
  add(u"Huge", kHuge, u"ULINT", u"", {0, 0}, nullptr, nullptr);
  add(u"Beyond", kBeyond, u"UDINT", u"", {0, 0}, u"1e300", u"0");
  add(u"Switch", kSwitch, u"BOOLEAN", u"", {0, 0}, nullptr, nullptr);
  dictionary.ResolveReferences();
  return StoredForTheDtm(dictionary, folder + "/numbers_dictionary.image");
}

// The script word of an object: "<index>.<subindex>" in decimal.
std::u16string ObjectWord(WORD index) { return korvel::text::Utf8ToUtf16(std::to_string(index) + ".0"); }

TEST_F(Dictionary, EachDisplayFormatIsEditedAndWrittenInItsOwnDialog) {
  device.Text(u"DictionaryFile", NumbersDictionary(::testing::TempDir()));
  ASSERT_TRUE(Init());
  struct Case {
    const char* name;
    WORD index;
    bool edit;               // Edit Value; else Write Value
    LONG held;               // the controller's raw value
    int mode;                // the dialog's
    const char16_t* opened;  // the text the dialog opens with (its beginning)
    const char16_t* typed;
    const char16_t* shown;  // the value cell afterwards (its beginning)
  };
  const Case cases[] = {
      {"decimal", kDecimal, true, -15, CEditDlg::kDecimal, u"-15", u"-12", u"-12"},
      {"decimal, written from within -20 .. -10", kDecimal, false, -15, CEditDlg::kDecimal, u"-10", u"-19", u"-19"},
      {"hexadecimal", kHexadecimal, true, 17, CEditDlg::kHexadecimal, u"0x11", u"13", u"0x0013"},
      {"hexadecimal, written from within 10 .. 20", kHexadecimal, false, 17, CEditDlg::kHexadecimal, u"0x0A", u"E",
       u"0x000E"},
      {"a record in hexadecimal", parameter_fixture::kMotorIndex, true, 0x04000BB8, CEditDlg::kHexadecimal,
       u"0x04000BB8", u"4000BB9", u"0x04 0x00 0x0BB9"},
      {"floating, 2 decimal places", kHundredths, true, 0x3FC00000, CEditDlg::kFloating, u"1.50", u"-2.25", u"-2.25"},
      {"floating, 0 decimal places: an integer", kWhole, true, 0x41400000, CEditDlg::kDecimal, u"12", u"17", u"17"},
      {"floating, 0 decimal places, written from within 10 .. 20", kWhole, false, 0x41400000, CEditDlg::kDecimal, u"10",
       u"19", u"19"},
      // Held within the 64-bit range, the largest integer is in it; written as a double, it becomes 2^63.
      {"unsigned 64 bits, the range held at the largest integer", kHuge, true, 0, CEditDlg::kDecimal, u"0",
       u"9223372036854775807", u"9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HGRIDROW row = RowOf(c.index);
    ASSERT_NE(row, nullptr);
    device.Answer(u"Value." + ObjectWord(c.index), c.held);
    device.ClearLog();
    korvel::uitest::UiScript script;
    script.OnDialog([&](korvel::uitest::Driver& d) {
      auto* dialog = dynamic_cast<CEditDlg*>(&d.Window());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->GetMode(), c.mode);
      int kind = -1;
      EXPECT_TRUE(dialog->GetEdit().GetValueKind(kind));
      EXPECT_EQ(kind, c.mode);
      const std::u16string opened = d.Text(IDC_DICTIONARY_EDIT_VALUE);
      EXPECT_EQ(opened.substr(0, std::char_traits<char16_t>::length(c.opened)), c.opened)
          << korvel::text::Utf16ToUtf8(opened);
      d.Type(IDC_DICTIONARY_EDIT_VALUE, c.typed);
      d.Click(IDOK);
    });
    CParameterEntryListCtrlHelper& helper = view.GetHelper();
    EXPECT_TRUE(c.edit ? helper.EditValue(view.EntryOfRow(row), row) : helper.WriteValue(view.EntryOfRow(row), row));
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(Writes(*this).size(), 1u);
    EXPECT_EQ(device.LogOf(u"Model.ReadValue ").size(), c.edit ? 1u : 0u) << "Write Value reads nothing";
    // Read back from the controller: what it holds now.
    device.Answer(u"Value." + ObjectWord(c.index), -1);
    EXPECT_TRUE(helper.ReadValue(view.EntryOfRow(row), row, false, true));
    const std::u16string cell = List().GetCellText(row, List().GetValueColumn());
    EXPECT_EQ(cell.substr(0, std::char_traits<char16_t>::length(c.shown)), c.shown) << korvel::text::Utf16ToUtf8(cell);
  }
}

TEST_F(Dictionary, AFailedReadOrWriteIsReportedWithTheOperationTheCodeAndTheObject) {
  device.Text(u"DictionaryFile", NumbersDictionary(::testing::TempDir()));
  ASSERT_TRUE(Init());
  struct Case {
    const char* name;
    WORD index;
    bool edit;
    LONG failure;           // the code the controller's answers fail with
    const char16_t* typed;  // what the user types into the dialog that comes first (none: no dialog)
    const char16_t* report;
  };
  const Case cases[] = {
      {"a failed read, the code described", kDecimal, true, 0x08000020, nullptr,
       u"Error reading object.\nError Code: 0x08000020 - Injected failure\n\nParameter Name: Decimal\n"
       u"Index: 0x2500; SubIndex: 0x00"},
      {"a failed write, the code without a text", kHexadecimal, false, 0x0FFFFFFF, u"12",
       u"Error writing object.\nError Code: 0x0FFFFFFF\n\nParameter Name: Hexadecimal\nIndex: 0x2501; SubIndex: 0x00"},
      // The unit scales the type's range beyond every number: no integer can show it.
      {"a range that is not finite", kBeyond, true, 0, nullptr,
       u"Error reading object.\nError Code: 0x00000000\n\nParameter Name: Beyond\nIndex: 0x2505; SubIndex: 0x00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HGRIDROW row = RowOf(c.index);
    ASSERT_NE(row, nullptr);
    device.Answer(u"Fail." + ObjectWord(c.index), c.failure);
    korvel::uitest::UiScript script;  // another dialog would fail the script
    if (c.typed != nullptr) {
      script.OnDialog([&](korvel::uitest::Driver& d) {
        d.Type(IDC_DICTIONARY_EDIT_VALUE, c.typed);
        d.Click(IDOK);
      });
    }
    script.OnMessageBox(IDOK);
    CParameterEntryListCtrlHelper& helper = view.GetHelper();
    EXPECT_FALSE(c.edit ? helper.EditValue(view.EntryOfRow(row), row) : helper.WriteValue(view.EntryOfRow(row), row));
    EXPECT_EQ(script.Pending(), 0u);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, c.report);
    EXPECT_EQ(script.Boxes()[0].caption, u"Error");
    device.Answer(u"Fail." + ObjectWord(c.index), 0);
  }
}

TEST_F(Dictionary, ABoolIsNeitherEditedNorWritten) {
  device.Text(u"DictionaryFile", NumbersDictionary(::testing::TempDir()));
  ASSERT_TRUE(Init());
  HGRIDROW row = RowOf(kSwitch);
  ASSERT_NE(row, nullptr);
  korvel::uitest::UiScript script;  // a dialog or a box would fail the script
  EXPECT_FALSE(view.GetHelper().EditValue(view.EntryOfRow(row), row));
  EXPECT_FALSE(view.GetHelper().WriteValue(view.EntryOfRow(row), row));
  EXPECT_TRUE(script.Boxes().empty());
  EXPECT_TRUE(Writes(*this).empty());
}

TEST_F(Dictionary, AnEnumerationWithoutChoicesKeepsItsDialogOpenOnOk) {
  device.Text(u"DictionaryFile", NumbersDictionary(::testing::TempDir()));
  ASSERT_TRUE(Init());
  HGRIDROW row = RowOf(parameter_fixture::kOptionIndex);
  ASSERT_NE(row, nullptr);
  korvel::uitest::UiScript script;
  script.OnDialog([](korvel::uitest::Driver& d) {
    CComboBox* combo = static_cast<CComboBox*>(d.Control(IDC_DICTIONARY_EDIT_ENUM));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(combo->GetCurSel(), -1);
    d.Click(IDOK);
    EXPECT_TRUE(d.Window().IsWindowVisible()) << "nothing chosen: the dialog stays";
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(view.GetHelper().WriteValue(view.EntryOfRow(row), row));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(Writes(*this).empty());
}

TEST_F(Dictionary, TextsAndDomainsAreNotEditedInADialog) {
  device.Text(u"DictionaryFile", WriteValuesDictionary(::testing::TempDir(), true));
  ASSERT_TRUE(Init());
  struct Case {
    WORD index;
    bool write;
    const char16_t* told;
  };
  for (const Case& c : {Case{kName, false, u"Unable to read object of type VISIBLE_STRING."},
                        Case{kName, true, u"Unable to write object of type VISIBLE_STRING."},
                        Case{kImage, false, u"Unable to read object of type DOMAIN."}}) {
    HGRIDROW row = RowOf(c.index);
    ASSERT_NE(row, nullptr) << c.index;
    korvel::uitest::UiScript script;  // a dialog would fail the script
    script.OnMessageBox(IDOK, c.told);
    CParameterEntryListCtrlHelper& helper = view.GetHelper();
    EXPECT_FALSE(c.write ? helper.WriteValue(view.EntryOfRow(row), row) : helper.EditValue(view.EntryOfRow(row), row));
    EXPECT_EQ(script.Pending(), 0u) << korvel::text::Utf16ToUtf8(c.told);
  }
  EXPECT_TRUE(Writes(*this).empty());
}

TEST_F(Dictionary, DomainValuesGoToAndComeFromValueFiles) {
  const std::string folder = ::testing::TempDir();
  device.Text(u"DictionaryFile", WriteValuesDictionary(folder));
  ASSERT_TRUE(Init());
  // A Domain without content is an error, and no file is asked for or written.
  {
    HGRIDROW row = RowOf(kEmpty);
    ASSERT_NE(row, nullptr);
    korvel::uitest::UiScript script;
    script.OnMessageBox(IDOK, u"Error reading object.");
    EXPECT_TRUE(view.GetHelper().ReadValue(view.EntryOfRow(row), row, true, true));
    EXPECT_EQ(script.Pending(), 0u);
  }
  // Read All Values never opens a file dialog (a dialog would fail the script).
  {
    korvel::uitest::UiScript script;
    EXPECT_TRUE(view.ReadAllValues());
    EXPECT_TRUE(script.Boxes().empty());
  }
  HGRIDROW row = RowOf(kImage);
  ASSERT_NE(row, nullptr);
  CParameterEntry* entry = view.EntryOfRow(row);
  // Loading: a missing file, an empty one and one beyond 1 MiB are refused with what is wrong, and nothing
  // is written; a file of 1 MiB is the value.
  const auto writeFile = [&](const std::string& name, const std::vector<char>& content) {
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file != nullptr) {
      if (!content.empty()) std::fwrite(content.data(), 1, content.size(), file);
      std::fclose(file);
    }
    return path;
  };
  std::vector<char> bytes(kMaxValueFileBytes + 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const struct {
    std::string path;
    const char16_t* told;
  } refused[] = {
      {folder + "/no/such/file.mem", u"Unable to open file."},
      {writeFile("empty.mem", {}), u"The file is empty: there is no value to load."},
      {writeFile("big.mem", bytes), u"The file is larger than 1 MiB, the most a value may hold: nothing was loaded."},
  };
  for (const auto& test : refused) {
    SCOPED_TRACE(test.path);
    korvel::uitest::UiScript script;
    script.OnFileDialog({korvel::text::Utf8ToUtf16(test.path)});
    script.OnMessageBox(IDOK, test.told);
    EXPECT_FALSE(view.GetHelper().WriteValue(entry, row));
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_TRUE(Writes(*this).empty());
  }
  bytes.pop_back();
  const std::string whole = writeFile("whole.mem", bytes);
  korvel::uitest::UiScript script;
  script.OnFileDialog({korvel::text::Utf8ToUtf16(whole)},
                      [](const korvel::ui::FileDialogRequest& request) { EXPECT_TRUE(request.open); });
  script.OnMessageBox(IDOK, u"Data loaded from file.");
  EXPECT_TRUE(view.GetHelper().WriteValue(entry, row));
  EXPECT_EQ(script.Pending(), 0u);
  ASSERT_EQ(Writes(*this).size(), 1u);
  EXPECT_NE(Writes(*this)[0].find(u" 1048576"), std::u16string::npos) << korvel::text::Utf16ToUtf8(Writes(*this)[0]);
  // What the controller holds is saved again, byte for byte, without a header.
  const std::string saved = folder + "/saved.mem";
  script.OnFileDialog({korvel::text::Utf8ToUtf16(saved)},
                      [](const korvel::ui::FileDialogRequest& request) { EXPECT_FALSE(request.open); });
  script.OnMessageBox(IDOK, u"Data saved to file.");
  EXPECT_TRUE(view.GetHelper().ReadValue(entry, row, true, true));
  EXPECT_EQ(script.Pending(), 0u);
  std::FILE* file = std::fopen(saved.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<char> back(kMaxValueFileBytes + 1);
  const std::size_t got = std::fread(back.data(), 1, back.size(), file);
  std::fclose(file);
  ASSERT_EQ(got, kMaxValueFileBytes);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(got), bytes.begin()));
}

// Sets the largest file size the process may write for its lifetime, the signal of a write beyond it
// ignored: the write fails as a full disk does, whoever runs the test.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    m_signal = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_signal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool IsSet() const { return m_set; }

 private:
  rlimit m_old{};
  void (*m_signal)(int) = SIG_DFL;
  bool m_set = false;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A save that cannot be completed says so and leaves what had the name as it was, with no part of the
// new file beside it; once the way is clear the value replaces the old file.
TEST_F(Dictionary, AFailedSaveOfAValueFileKeepsTheFileItWasToReplace) {
  const std::string folder = ::testing::TempDir() + "/failed_value_save";
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  device.Text(u"DictionaryFile", WriteValuesDictionary(folder));
  ASSERT_TRUE(Init());
  HGRIDROW row = RowOf(kImage);
  ASSERT_NE(row, nullptr);
  const std::string old = folder + "/old.mem";
  std::ofstream(old, std::ios::binary) << "the previous value";
  const std::string taken = folder + "/taken.mem";  // a folder holds the name
  ASSERT_TRUE(std::filesystem::create_directory(taken));
  std::ofstream(taken + "/inside", std::ios::binary) << "kept";
  const std::set<std::string> before = NamesIn(folder);

  const auto save = [&](const std::string& path, const char16_t* told) {
    korvel::uitest::UiScript script;
    script.OnFileDialog({korvel::text::Utf8ToUtf16(path)});
    script.OnMessageBox(IDOK, told);
    EXPECT_TRUE(view.GetHelper().ReadValue(view.EntryOfRow(row), row, true, true)) << "the read itself succeeded";
    EXPECT_EQ(script.Pending(), 0u);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, told);
  };
  {
    SCOPED_TRACE("the disk takes no more than 4 KiB of the 1 MiB");
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.IsSet());
    save(old, u"Unable to open file.");
  }
  EXPECT_TRUE(Contents(old) == "the previous value") << Contents(old).size() << " bytes";
  {
    SCOPED_TRACE("a folder has the name");
    save(taken, u"Unable to open file.");
  }
  EXPECT_TRUE(std::filesystem::is_directory(taken));
  EXPECT_EQ(Contents(taken + "/inside"), "kept");
  EXPECT_EQ(NamesIn(folder), before) << "no temporary file is left";

  save(old, u"Data saved to file.");
  EXPECT_TRUE(Contents(old) == std::string(kMaxValueFileBytes, '\0')) << Contents(old).size() << " bytes";
  EXPECT_EQ(NamesIn(folder), before);
}

// The menu the next right click opens: its items' states, and the command chosen.
struct MenuLook {
  MenuLook(UINT choose) {
    previous = korvel::ui::SetPopupMenuHook([this, choose](CMenu& menu) {
      for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        const UINT id = menu.GetMenuItemID(i);
        if (id != 0) states[id] = menu.GetMenuState(id, MF_BYCOMMAND);
      }
      ++shown;
      return choose;
    });
  }
  ~MenuLook() { korvel::ui::SetPopupMenuHook(previous); }
  bool Enabled(UINT id) const { return states.count(id) && (states.at(id) & MF_GRAYED) == 0; }
  std::map<UINT, UINT> states;
  int shown = 0;
  korvel::ui::PopupMenuHook previous;
};

TEST_F(Dictionary, TheContextMenuOffersTheRowsCommandsByWhatWasClickedAndRunsThem) {
  ASSERT_TRUE(Init());
  const auto rightClick = [&](HGRIDROW row) {
    POINT point{5, 5000};
    if (row != nullptr) {
      const RECT cell = List().GetCellRect(row, List().GetNameColumn());
      point = POINT{cell.left + 5, cell.top + 3};
    }
    const POINT screen = List().ScreenPointFromData(point);
    List().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List().m_hWnd), MAKELPARAM(screen.x, screen.y));
  };
  const UINT single[] = {ID_DICTIONARY_READ_VALUE, ID_DICTIONARY_WRITE_VALUE, ID_DICTIONARY_EDIT_VALUE};
  struct Case {
    HGRIDROW row;
    bool read, write, edit;
  };
  HGRIDROW group = nullptr;
  for (int i = 0; i < List().GetRowCount() && group == nullptr; ++i) {
    if (List().GetRowCount(List().GetRow(i)) > 0) group = List().GetRow(i);
  }
  ASSERT_NE(group, nullptr);
  for (const Case& c : {Case{nullptr, false, false, false}, Case{group, false, false, false},
                        Case{RowOf(kReadOnly), true, false, false}, Case{RowOf(kWriteOnly), false, true, false},
                        Case{RowOf(kCurrentLimit, 3), true, true, true}}) {
    MenuLook look(0);
    rightClick(c.row);
    ASSERT_EQ(look.shown, 1);
    EXPECT_EQ(look.Enabled(single[0]), c.read);
    EXPECT_EQ(look.Enabled(single[1]), c.write);
    EXPECT_EQ(look.Enabled(single[2]), c.edit);
    for (UINT always :
         {ID_DICTIONARY_READ_ALL, ID_DICTIONARY_STORE, ID_DICTIONARY_RESTORE_FACTORY, ID_DICTIONARY_EXPAND_ALL,
          ID_DICTIONARY_COLLAPSE_ALL, ID_DICTIONARY_DEFINE_FILTER, ID_DICTIONARY_HELP}) {
      EXPECT_TRUE(look.Enabled(always)) << always;
    }
    EXPECT_EQ(look.states.count(ID_DICTIONARY_EXPORT_RECORDED), 0u) << "no recorder object here";
  }
  // A command chosen runs on the clicked row: Read Value reads it.
  device.ClearLog();
  {
    MenuLook look(ID_DICTIONARY_READ_VALUE);
    rightClick(RowOf(kReadOnly));
  }
  EXPECT_EQ(Reads(), std::vector<std::u16string>{u"3100/0"});
  // Store Parameters asks the DTM, with its own messages.
  device.Answer(u"SaveAllParameters", 1);
  {
    MenuLook look(ID_DICTIONARY_STORE);
    rightClick(nullptr);
  }
  EXPECT_EQ(device.LogOf(u"SaveAllParameters"), std::vector<std::u16string>{u"SaveAllParameters device"});
  // Restore Factory Parameters too, asking for the device's own defaults.
  device.Answer(u"RestoreDefaultParameters", 1);
  {
    MenuLook look(ID_DICTIONARY_RESTORE_FACTORY);
    rightClick(nullptr);
  }
  EXPECT_EQ(device.LogOf(u"RestoreDefaultParameters"), std::vector<std::u16string>{u"RestoreDefaultParameters device"});
  // "Show Active Update" toggles at every choice, the check mark following.
  for (bool on : {false, true, false}) {
    MenuLook look(ID_DICTIONARY_SHOW_ACTIVE_UPDATE);
    rightClick(nullptr);
    EXPECT_EQ(view.GetShowActiveUpdate(), on);
    EXPECT_EQ((look.states[ID_DICTIONARY_SHOW_ACTIVE_UPDATE] & MF_CHECKED) != 0, !on);
  }
  // A double click on a parameter row edits it.
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"Parameter is not ReadWrite.");
  NMGRID notify{{List().m_hWnd, IDC_DICTIONARY_GRID, NM_DBLCLK}, RowOf(kReadOnly), 0};
  view.SendMessage(WM_NOTIFY, IDC_DICTIONARY_GRID, reinterpret_cast<LPARAM>(&notify));
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(Dictionary, ExportRecordedDataIsOfferedOnTheRecorderObjectToDevelopersOnly) {
  ASSERT_TRUE(Init());
  CParameterEntry recorder =
      parameter_fixture::Plain(u"RecorderData", 0x501C, 0, parameter_fixture::Simple(u"UINT"), u"0");
  EXPECT_FALSE(view.OffersExport(&recorder)) << "the operator is not offered it";
  view.SetRoleAndLevel(u"developer", kLevelService, false);
  EXPECT_TRUE(view.OffersExport(&recorder));
  CParameterEntry other = parameter_fixture::Plain(u"Other", 0x501C, 1, parameter_fixture::Simple(u"UINT"), u"0");
  EXPECT_FALSE(view.OffersExport(&other));
  // A cancelled file dialog is a failure, said as one.
  korvel::uitest::UiScript script;
  script.OnFileDialog({});
  script.OnMessageBox(IDOK, u"Failed saving recorded data");
  EXPECT_FALSE(view.ExportRecordedData());
  EXPECT_EQ(script.Pending(), 0u);
}

// What the user is told after the DTM's export, by its result code; a failed call brings the code the
// DTM gives with it, and a DTM without an export is a failure without one.
TEST_F(Dictionary, TheExportOfRecordedDataTellsTheUserTheDtmsResult) {
  ASSERT_TRUE(Init());
  const std::u16string path = korvel::text::Utf8ToUtf16(::testing::TempDir() + "/recording.csv");
  struct Case {
    const char* name;
    LONG code;
    bool callFails;
    bool noExport;
    const char16_t* caption;  // null: no message
    const char16_t* told;
  };
  const Case cases[] = {
      {"written", 0, false, false, u"Information", u"Recorded data successfully saved."},
      {"failed", 1, true, false, u"Error", u"Failed saving recorded data"},
      {"the file cannot be opened", 2, true, false, u"Error",
       u"Failed saving recorded data\nFile is used by another application.\n\n"
       u"Close file before exporting recorded data."},
      {"the DTM said why itself", 3, true, false, nullptr, nullptr},
      {"a code of the DTM's own", 7, true, false, u"Error", u"Failed saving recorded data"},
      {"a failed call without a code", 0, true, false, u"Error", u"Failed saving recorded data"},
      {"no export offered", 0, false, true, u"Error", u"Failed saving recorded data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.Answer(u"ExportResult", c.code);
    device.Answer(u"ExportRecordedData", c.callFails ? -1 : 0);
    device.Answer(u"NoDataRecorder", c.noExport ? 1 : 0);
    device.ClearLog();
    korvel::uitest::UiScript script;  // a message not scripted fails the script
    script.OnFileDialog({path}, [](const korvel::ui::FileDialogRequest& request) { EXPECT_FALSE(request.open); });
    if (c.told != nullptr) script.OnMessageBox(IDOK);
    EXPECT_EQ(view.ExportRecordedData(), c.code == 0 && !c.callFails && !c.noExport);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(device.LogOf(u"ExportRecordedData").size(), c.noExport ? 0u : 1u);
    if (c.told == nullptr) {
      EXPECT_TRUE(script.Boxes().empty());
      continue;
    }
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].caption, c.caption);
    EXPECT_EQ(script.Boxes()[0].text, c.told);
  }
}

}  // namespace
