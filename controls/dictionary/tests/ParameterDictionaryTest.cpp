// The parameter dictionary control and its view over the test device DTM: the grid in the standard and the
// developer layout, the rows a filter and a user level leave, the filter combo, sorting across a reload, the
// rotation of the reads over the visible rows on the manual clock, the header states from the control state
// and the pushed controller state, the adjustment, and "Show Active Update".
#include <gtest/gtest.h>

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
      if (layout.type >= 0) EXPECT_EQ(list.GetCellText(row, layout.type), e.type);
      EXPECT_EQ(list.GetCellText(row, layout.access), e.access);
      CParameterEntry* entry = rig.view.EntryOfRow(row);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->GetIndex(), e.index);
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
  ASSERT_TRUE(Init());
  ASSERT_TRUE(impl.Connect());
  ASSERT_TRUE(impl.StartRefresh());
  int first = 0, last = 0;
  List().GetVisibleRowRange(&first, &last);
  const std::vector<HGRIDROW> shown = List().GetShownRows();
  ASSERT_LT(last, static_cast<int>(shown.size())) << "more rows than the window shows";
  // The rows the rotation reads: the visible ones with an entry of their own.
  std::vector<HGRIDROW> expected;
  for (int i = first; i < last; ++i) {
    if (List().GetRowCount(shown[i]) == 0 && view.EntryOfRow(shown[i]) != nullptr) expected.push_back(shown[i]);
  }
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

}  // namespace
