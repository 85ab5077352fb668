// The pages' value fields against the update thread and the test device DTM: a block's writable values get
// fields and up-down controls where the body places them (by row or by their paddings, in both sizes), show
// the controller's value in the kind its format asks for (numbers of a unit without decimals truncated,
// hexadecimal kept when the value changes, no type that is no number shown), step by the up-down controls
// of the first five values only, keep an invalid entry red and unstored, and hand an accepted entry to the
// view on Enter, focus loss and a tick; nothing is committed while the display is suspended or the field
// is busy; a read-only page field without a bound object shows its design text.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MonitorThreadFixture.h"
#include "Review.h"
#include "controls/schema/BlockDiagram.h"
#include "controls/schema/LineEditWidget.h"
#include "controls/schema/MonitorRequests.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaResources.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/system/sync.h"
#include "testing/frame_fakes/HostingFakes.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace {

// The monitor's view: records what it is sent; `onWrite` runs once inside the next write request.
class FakeMonitorView : public korvel::testing::RecordingWindow, public korvel::schema::IMonitorRequestTarget {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = RecordingWindow::WindowProc(message, wParam, lParam);
    if (message == korvel::schema::WM_MONITOR_WRITE_VALUE && onWrite) std::exchange(onWrite, nullptr)();
    return result;
  }
  std::function<void()> onWrite;
};

std::string WritableValue(const char* index, const char* sub) {
  return std::string("<value><bind><object type=\"write\" mode=\"active\"><index>") + index + "</index><subIndex>" +
         sub + "</subIndex><default>0</default></object></bind><default>0</default></value>";
}

class LineEditWidgetTest : public monitor_fixture::RunningThread {
 protected:
  void SetUp() override {
    RunningThread::SetUp();
    view.MoveWindow(0, 0, 400, 300);
    view.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    element.reset();
    if (page != nullptr) page->DestroyWindow();
    page.reset();
    if (suspend.IsOpen()) suspend.Reset();
    RunningThread::TearDown();
  }
  // The element of a block with these values; on a page of a large frame when `large`.
  CBlockDiagramElement& Block(const std::string& values, bool large = false) {
    if (large) return LargeBlock(values);
    EXPECT_TRUE(document.ParseText(
        CStdStr<char>(("<ui version=\"4.0\"><widget class=\"QFrame\" name=\"frame_1\"><property name=\"valueList\">" +
                       values + "</property></widget></ui>")
                          .c_str())));
    element = std::make_unique<CBlockDiagramElement>(nullptr, &document, u"frame_1", 7);
    element->SetUpdateThread(&thread);
    EXPECT_TRUE(element->Create(&view));
    element->MoveWindow(0, 0, 204, 204, TRUE);
    return *element;
  }
  CBlockDiagramElement& LargeBlock(const std::string& values) {
    page = std::make_unique<CQTSchemaBody>();
    page->SetHostFrameHeightSource([] { return 800; });
    page->SetDocumentTextSource([values](std::u16string_view name, int) -> std::string {
      if (name == u"Test.ui") {
        return "<ui version=\"4.0\"><widget class=\"QDialog\" name=\"root\"><widget class=\"QFrame\" "
               "name=\"frame_1\"><property name=\"geometry\"><rect><x>0</x><y>0</y><width>204</width><height>204"
               "</height></rect></property></widget></widget></ui>";
      }
      return "<ui version=\"4.0\"><widget class=\"QFrame\" name=\"frame_1\"><property name=\"valueList\">" + values +
             "</property></widget></ui>";
    });
    page->SetUpdateThread(&thread);
    EXPECT_TRUE(page->Create(IDD_SCHEMA_BODY, &view));
    page->MoveWindow(0, 0, 400, 300);
    page->SetDocument(u"Test.ui", true);
    auto* block = dynamic_cast<CBlockDiagramElement*>(page->FindWidgetWindow(u"QFrame", u"frame_1"));
    EXPECT_NE(block, nullptr);
    return *block;
  }
  static CRect Placed(CWnd* window) {
    CRect rect;
    window->GetWindowRect(&rect);
    window->GetParent()->ScreenToClient(&rect);
    return rect;
  }
  int Writes() const {
    return static_cast<int>(std::count_if(view.messages.begin(), view.messages.end(), [](const auto& m) {
      return m.message == korvel::schema::WM_MONITOR_WRITE_VALUE;
    }));
  }

  FakeMonitorView view;
  XML_PARSER document;
  std::unique_ptr<CBlockDiagramElement> element;
  std::unique_ptr<CQTSchemaBody> page;
  korvel::system::NamedEvent suspend;
};

TEST_F(LineEditWidgetTest, ABlocksWritableValuesGetFieldsThatShowAndStepTheControllersValue) {
  fdt_test::SetAnswer(dtm, u"Value.16704.3", 12);
  std::string values;
  for (int i = 0; i < 6; ++i) values += WritableValue("0x4140", "3");
  values += "<value><default>read only</default></value>";
  CBlockDiagramElement& block = Block(values);
  CBlockDiagramBody* body = block.GetBody();
  ASSERT_NE(body, nullptr);
  for (UINT i = 0; i < 6; ++i) {
    ASSERT_NE(body->GetValueEdit(CBlockDiagramBody::kFirstSpinId + i), nullptr) << i;
    EXPECT_EQ(body->GetValueEdit(CBlockDiagramBody::kFirstSpinId + i)->GetDlgCtrlID(),
              static_cast<int>(CBlockDiagramBody::kFirstEditId + i));
  }
  EXPECT_EQ(body->GetValueEdit(CBlockDiagramBody::kFirstSpinId + 6), nullptr) << "not writable: no field";
  // Compact, without paddings: rows of 16 from 24, stretched to 26 short of the body's right edge.
  EXPECT_EQ(Placed(body->GetValueEdit(CBlockDiagramBody::kFirstSpinId + 1)), CRect(10, 40, 200 - 26, 54));
  EXPECT_EQ(Placed(body->GetValueSpin(CBlockDiagramBody::kFirstSpinId + 1)), CRect(200 - 26, 40, 200 - 14, 54));

  ConnectAndRead();
  CQLineEditWidget* first = body->GetValueEdit(CBlockDiagramBody::kFirstSpinId);
  first->Commit();
  EXPECT_TRUE(first->IsShown());
  int kind = -1;
  ASSERT_TRUE(first->GetValueKind(kind));
  EXPECT_EQ(kind, CZubExtEdit::kDecimal) << "a decimal parameter";
  EXPECT_EQ(first->GetWindowText(), u"12");

  // The up-down controls of the first five values step their fields; the sixth's does not.
  for (UINT i : {0u, 5u}) {
    CQLineEditWidget* field = body->GetValueEdit(CBlockDiagramBody::kFirstSpinId + i);
    field->Commit();
    const std::u16string before = field->GetWindowText();
    korvel::ui::UserSpin(body->GetValueSpin(CBlockDiagramBody::kFirstSpinId + i), 1);
    if (i == 0) {
      EXPECT_NE(field->GetWindowText(), before) << "stepped";
    } else {
      EXPECT_EQ(field->GetWindowText(), before) << "the sixth up-down control does not step";
    }
  }
}

TEST_F(LineEditWidgetTest, PaddingsPlaceTheFieldAndItsUpDownControlInBothSizes) {
  // A field spans from its paddings' left and top over one field height plus padding-bottom and is
  // stretched to the inset from the body's right edge (padding-right, else 26); its up-down control is
  // 12 wide from there. Fields are 14 high in a compact frame and 18 in a large one.
  const std::string padded =
      "<value padding-left=\"40\" padding-top=\"60\" padding-right=\"30\" padding-bottom=\"4\"><bind>"
      "<object type=\"write\" mode=\"active\"><index>0x4140</index><subIndex>3</subIndex></object></bind>"
      "<default>0</default></value>";
  struct Case {
    const char* what;
    bool large, paddings;
    int left, top, inset, bottom;
  } cases[] = {
      {"compact, paddings", false, true, 40, 60, 30, 78},
      {"large, paddings", true, true, 40, 60, 30, 82},
      {"large, none: the first row at 28", true, false, 10, 28, 26, 46},
  };
  for (const Case& c : cases) {
    CBlockDiagramBody* body = Block(c.paddings ? padded : WritableValue("0x4140", "3"), c.large).GetBody();
    ASSERT_NE(body->GetValueEdit(CBlockDiagramBody::kFirstSpinId), nullptr) << c.what;
    CRect client;
    body->GetClientRect(&client);
    const int right = client.Width() - c.inset;
    EXPECT_EQ(Placed(body->GetValueEdit(CBlockDiagramBody::kFirstSpinId)), CRect(c.left, c.top, right, c.bottom))
        << c.what;
    EXPECT_EQ(Placed(body->GetValueSpin(CBlockDiagramBody::kFirstSpinId)), CRect(right, c.top, right + 12, c.bottom))
        << c.what;
  }
}

TEST_F(LineEditWidgetTest, EnterHandsTheEntryToTheViewAndNothingIsCommittedWhileSuspended) {
  fdt_test::SetAnswer(dtm, u"Value.16704.3", 12);
  CBlockDiagramElement& block = Block(WritableValue("0x4140", "3"));
  ConnectAndRead();
  CQLineEditWidget* field = block.GetBody()->GetValueEdit(CBlockDiagramBody::kFirstSpinId);
  ASSERT_NE(field, nullptr);
  field->Commit();
  ASSERT_TRUE(field->IsShown());
  CParameterEntry* entry = block.GetValues()[0]->GetParameterEntry();
  ASSERT_NE(entry, nullptr);

  // The first commit of a field without a unit reads the value again and hands it on.
  const int shownWrites = Writes();
  ASSERT_EQ(suspend.Create(CControllerMonitorUpdateThread::SuspendEventName(), true, true), korvel::system::Status::Ok);
  field->SetWindowText(u"33");
  field->OnTextEdited();
  std::int64_t stored = 0;
  ASSERT_TRUE(entry->GetValue(stored));
  EXPECT_EQ(stored, 12) << "suspended: typed, not committed";
  suspend.Reset();

  // Typing stores the number in the writable entry at once, without a write request.
  field->OnTextEdited();
  ASSERT_TRUE(entry->GetValue(stored));
  EXPECT_EQ(stored, 33);
  EXPECT_EQ(Writes(), shownWrites) << "typing requests no write";
  // Enter asks the view to write it.
  view.GetWidget()->activateWindow();
  field->SetFocus();
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return korvel::uitest::FocusedId() == field->GetDlgCtrlID(); }));
  korvel::uitest::PressKey(VK_RETURN);
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return Writes() > shownWrites; }));
  EXPECT_EQ(view.messages.back().message, korvel::schema::WM_MONITOR_WRITE_VALUE);
  EXPECT_EQ(view.messages.back().lParam, reinterpret_cast<LPARAM>(entry));
}

TEST_F(LineEditWidgetTest, ADomainIsNeverShown) {
  CBlockDiagramElement& block = Block(WritableValue("0x3101", "0"));
  ConnectAndRead();
  CQLineEditWidget* field = block.GetBody()->GetValueEdit(CBlockDiagramBody::kFirstSpinId);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Commit(), 0);
  EXPECT_FALSE(field->IsShown());
  EXPECT_EQ(Writes(), 0);
}

TEST_F(LineEditWidgetTest, AReadOnlyPageFieldWithoutAnActiveObjectShowsItsDesignText) {
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, u"monitor", WS_OVERLAPPED, CRect(0, 0, 600, 400), nullptr, 0));
  CQTSchemaBody body;
  body.SetHostFrameHeightSource([] { return 600; });
  body.SetDocumentTextSource([](std::u16string_view name, int) -> std::string {
    if (name == u"Test.ui") {
      return "<ui version=\"4.0\"><widget class=\"QDialog\" name=\"root\"><widget class=\"QLineEdit\" "
             "name=\"lineEdit_1\"><property name=\"geometry\"><rect><x>10</x><y>10</y><width>100</width>"
             "<height>18</height></rect></property><property name=\"text\"><string>design</string></property>"
             "<property name=\"readOnly\"><bool>true</bool></property></widget></widget></ui>";
    }
    return "<ui version=\"4.0\"><widget class=\"QLineEdit\" name=\"lineEdit_1\"><property name=\"valueList\"><value>"
           "<bind><object type=\"read\" mode=\"enabled\"><index>0x3100</index><subIndex>0</subIndex></object>"
           "</bind><default>0</default></value></property></widget></ui>";
  });
  body.SetUpdateThread(&thread);
  ASSERT_TRUE(body.Create(IDD_SCHEMA_BODY, &host));
  body.SetDocument(u"Test.ui", true);
  auto* field = dynamic_cast<CQLineEditWidget*>(body.FindWidgetWindow(u"QLineEdit", u"lineEdit_1"));
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->IsReadOnly());
  EXPECT_EQ(field->GetBoundValue(), nullptr) << "only an enabled object: nothing bound";
  field->OnTimer(field->GetTimerId());
  EXPECT_EQ(field->GetWindowText(), u"design");
  body.DestroyWindow();
  host.DestroyWindow();
}

TEST_F(LineEditWidgetTest, ABlockWithEveryKindOfItemForReview) {
  fdt_test::SetAnswer(dtm, u"Value.16704.3", 12);
  ASSERT_TRUE(document.ParseText(CStdStr<char>(
      "<ui version=\"4.0\"><widget class=\"QFrame\" name=\"frame_1\"><border><color>5078b4</color></border>"
      "<label>Set Value</label><link>properties://controller/setValue</link><property name=\"valueList\">"
      "<value img=\"EDiagramValue_Upright\"><bind><object type=\"write\" mode=\"active\"><index>0x4140</index>"
      "<subIndex>3</subIndex><default>0</default></object></bind><default>0</default></value>"
      "<value img=\"EDiagramValue_Downright\"><bind><object type=\"read\" mode=\"active\"><index>0x3100</index>"
      "<subIndex>0</subIndex><default>0</default></object></bind><default>0</default></value></property>"
      "<property name=\"statusList\"><status img=\"EDiagramStatus_Enabled\">Enabled</status>"
      "<status img=\"EDiagramStatus_Disabled\">Disabled</status>"
      "<status img=\"EDiagramStatus_Warning\">A warning too long for the block</status></property>"
      "</widget></ui>")));
  element = std::make_unique<CBlockDiagramElement>(nullptr, &document, u"frame_1", 7);
  element->SetUpdateThread(&thread);
  ASSERT_TRUE(element->Create(&view));
  element->MoveWindow(10, 10, 200, 130, TRUE);
  ConnectAndRead();
  element->GetBody()->GetValueEdit(CBlockDiagramBody::kFirstSpinId)->Commit();
  element->Tick();
  EXPECT_EQ(element->GetValues()[1]->GetDisplayText(), u"42");
  element->GetBody()->RedrawWindow();
  GrabForReview(view, "widgets_block");
}

// A dictionary of its own for the test device: numbers in decimal, in hexadecimal, in a unit of 2 decimal
// places and without a unit (0 decimal places), the standard fixture's enumeration and record, and a
// boolean, a text, an octet string and an array, all read-write.
constexpr WORD kDecimalIndex = 0x2500;     // INT "dec", -1000 .. 1000
constexpr WORD kHexIndex = 0x2501;         // UINT "hex", 0 .. 1000
constexpr WORD kHundredthsIndex = 0x2502;  // REAL32 in a unit of 2 decimal places, -100 .. 100
constexpr WORD kWholeIndex = 0x2503;       // REAL32 without a unit, -100 .. 100
constexpr WORD kNegativeIndex = 0x2508;    // the same below zero
constexpr WORD kBoolIndex = 0x2504, kStringIndex = 0x2505, kDomainIndex = 0x2506, kArrayIndex = 0x2507;

std::u16string StoreKindsDictionary() {
  using namespace parameter_fixture;
  CParameterDictionary dictionary;
  BuildStandard(dictionary, 0);
  const auto add = [&](const char16_t* id, WORD index, const CParameterDataType& type, const char16_t* format,
                       std::pair<double, double> range, const char16_t* decimals) {
    AddPlain(dictionary, id, index, type, format, range, decimals != nullptr ? u"1" : nullptr, decimals, u"mm");
  };
  add(u"Decimal", kDecimalIndex, Simple(u"INT"), u"dec", {-1000, 1000}, nullptr);
  add(u"Hexadecimal", kHexIndex, Simple(u"UINT"), u"hex", {0, 1000}, nullptr);
  add(u"Hundredths", kHundredthsIndex, Simple(u"REAL32"), u"", {-100, 100}, u"2");
  add(u"Whole", kWholeIndex, Simple(u"REAL32"), u"", {-100, 100}, nullptr);
  add(u"Negative", kNegativeIndex, Simple(u"REAL32"), u"", {-100, 100}, nullptr);
  add(u"Switch", kBoolIndex, Simple(u"BOOLEAN"), u"", {0, 0}, nullptr);
  CParameterSimpleDataType text = Simple(u"VISIBLE_STRING");
  text.SetSize(u"byte", 8);
  add(u"Name", kStringIndex, text, u"", {0, 0}, nullptr);
  CParameterSimpleDataType octets = Simple(u"DOMAIN");
  octets.SetSize(u"byte", 4);
  add(u"Blob", kDomainIndex, octets, u"", {0, 0}, nullptr);
  const CParameterSimpleDataType element = Simple(u"UINT");
  CParameterArrayDataType table;
  table.SetArray(u"Table", 0, 1, u"", &element);
  add(u"Table", kArrayIndex, table, u"", {0, 0}, nullptr);
  dictionary.ResolveReferences();
  const std::string path = ::testing::TempDir() + "/line_edit_kinds_" + std::to_string(::getpid()) + ".image";
  const std::vector<std::uint8_t> image = StoreDictionaryImage(dictionary);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (file != nullptr) {
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
  }
  return std::u16string(path.begin(), path.end());
}

std::string Hex(WORD index) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(index));
  return text;
}

// The bits of a float as the controller holds them.
LONG FloatBits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<LONG>(bits);
}

class LineEditKindsTest : public LineEditWidgetTest {
 protected:
  void ScriptDevice() override { fdt_test::SetText(dtm, u"DictionaryFile", StoreKindsDictionary()); }
  static std::u16string ValueWord(WORD index) {
    const std::string word = "Value." + std::to_string(index) + ".0";
    return std::u16string(word.begin(), word.end());
  }
  // The fields of a block writing the objects, after the thread connected and read them; the first commit
  // shows the controller's value.
  std::vector<CQLineEditWidget*> Fields(std::initializer_list<WORD> indexes) {
    std::string values;
    for (WORD index : indexes) values += WritableValue(Hex(index).c_str(), "0");
    CBlockDiagramElement& block = Block(values);
    ConnectAndRead();
    std::vector<CQLineEditWidget*> fields;
    for (UINT i = 0; i < indexes.size(); ++i) {
      fields.push_back(block.GetBody()->GetValueEdit(CBlockDiagramBody::kFirstSpinId + i));
      EXPECT_NE(fields.back(), nullptr);
    }
    return fields;
  }
  // The one field of a block writing `index`, the controller holding `value`, committed once (null when the
  // block has no field).
  CQLineEditWidget* CommittedField(WORD index, std::int64_t value) {
    fdt_test::SetAnswer(dtm, ValueWord(index), value);
    CQLineEditWidget* field = Fields({index})[0];
    if (field != nullptr) field->Commit();
    return field;
  }
  CParameterEntry* EntryOf(std::size_t value) { return element->GetValues()[value]->GetParameterEntry(); }
  std::int64_t Stored(std::size_t value) {
    std::int64_t stored = 0;
    EXPECT_TRUE(EntryOf(value)->GetValue(stored));
    return stored;
  }
  // Replaces the field's text as the user does: everything selected, then the keys.
  void Type(CQLineEditWidget* field, const std::string& keys) {
    view.GetWidget()->activateWindow();
    field->SetFocus();
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return korvel::uitest::FocusedId() == field->GetDlgCtrlID(); }));
    korvel::uitest::PressKey('A', korvel::uitest::kCtrl);
    for (char key : keys) korvel::uitest::PressKey(static_cast<UINT>(key));
  }
};

TEST_F(LineEditKindsTest, TheFormatChoosesTheKindAndOnlyNumbersAndEnumerationsAreShown) {
  struct Case {
    const char* what;
    WORD index;
    LONG held;
    bool shown;
    int kind;
    const char16_t* text;
  } cases[] = {
      {"decimal", kDecimalIndex, -12, true, CZubExtEdit::kDecimal, u"-12"},
      {"hexadecimal", kHexIndex, 0x1F, true, CZubExtEdit::kHexadecimal, u"0x1F"},
      {"2 decimal places", kHundredthsIndex, FloatBits(1.5f), true, CZubExtEdit::kFloat, u"1.50 mm"},
      {"0 decimal places truncate toward zero", kWholeIndex, FloatBits(12.7f), true, CZubExtEdit::kDecimal, u"12"},
      {"below zero as well", kNegativeIndex, FloatBits(-12.7f), true, CZubExtEdit::kDecimal, u"-12"},
      {"an enumeration by its text", parameter_fixture::kOptionIndex, 2, true, CZubExtEdit::kText, u"opt2"},
      {"Bool", kBoolIndex, 1, false, 0, nullptr},
      {"String", kStringIndex, 0x41, false, 0, nullptr},
      {"Domain", kDomainIndex, 0, false, 0, nullptr},
      {"Array", kArrayIndex, 3, false, 0, nullptr},
      {"Struct", parameter_fixture::kMotorIndex, 3000, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fdt_test::SetAnswer(dtm, ValueWord(c.index), c.held);
    CQLineEditWidget* field = Fields({c.index})[0];
    ASSERT_NE(field, nullptr);
    // The thread reads every object but the octet string (which it never hands out): the field itself
    // refuses the types that are no number.
    if (c.index != kDomainIndex) {
      ASSERT_NE(EntryOf(0), nullptr) << "read";
    }
    const int writes = Writes();
    const int answer = field->Commit();
    EXPECT_EQ(field->IsShown(), c.shown);
    if (!c.shown) {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(Writes(), writes) << "nothing written";
      continue;
    }
    int kind = -1;
    ASSERT_TRUE(field->GetValueKind(kind));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(field->GetWindowText(), c.text);
  }
}

TEST_F(LineEditKindsTest, AHexadecimalFieldStaysHexadecimalWhenTheValueChanges) {
  CQLineEditWidget* field = CommittedField(kHexIndex, 0x1F);
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(field->GetWindowText(), u"0x1F");
  fdt_test::SetText(dtm, u"Sequence." + ValueWord(kHexIndex).substr(6), u"42");  // the controller's next read
  Cycle();
  field->SendMessage(kMonitorValueMessage, 0, 0);
  int kind = -1;
  ASSERT_TRUE(field->GetValueKind(kind));
  EXPECT_EQ(kind, CZubExtEdit::kHexadecimal);
  EXPECT_EQ(field->GetWindowText(), u"0x2A");
}

TEST_F(LineEditKindsTest, AnInvalidEntryIsRedAndNeitherStoredNorWritten) {
  CQLineEditWidget* field = CommittedField(kDecimalIndex, 12);
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(field->GetWindowText(), u"12");
  auto* edit = qobject_cast<QLineEdit*>(field->GetWidget());
  ASSERT_NE(edit, nullptr);
  const int writes = Writes();
  Type(field, "5000");  // beyond 1000
  EXPECT_FALSE(field->IsValid());
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(255, 0, 0));
  EXPECT_EQ(Stored(0), 500) << "each key stores the number typed so far; 5000 is not stored";
  korvel::uitest::PressKey(VK_RETURN);
  EXPECT_EQ(Writes(), writes) << "not written";
  Type(field, "700");
  EXPECT_TRUE(field->IsValid());
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(0, 0, 0));
  EXPECT_EQ(Stored(0), 700) << "a valid number is stored at once";
  EXPECT_EQ(Writes(), writes) << "and written on Enter only";
}

TEST_F(LineEditKindsTest, EnterFocusLossAndATickHandTheEntryToTheViewButNotWhileSuspendedOrBusy) {
  enum Trigger { kEnter, kFocusLoss, kTick };
  struct Case {
    const char* what;
    Trigger trigger;
    bool suspended;
  } cases[] = {{"Enter", kEnter, false},
               {"focus loss", kFocusLoss, false},
               {"a tick of the field's timer", kTick, false},
               {"a tick while suspended", kTick, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fdt_test::SetAnswer(dtm, ValueWord(kDecimalIndex), 12);
    const std::vector<CQLineEditWidget*> fields = Fields({kDecimalIndex, kWholeIndex});
    ASSERT_NE(fields[0], nullptr);
    ASSERT_NE(fields[1], nullptr);
    fields[0]->Commit();
    fields[1]->Commit();
    const int writes = Writes();
    Type(fields[0], "33");
    ASSERT_EQ(Stored(0), 33);
    ASSERT_EQ(Writes(), writes) << "typing requests no write";
    if (c.suspended) {
      ASSERT_EQ(suspend.Create(CControllerMonitorUpdateThread::SuspendEventName(), true, true),
                korvel::system::Status::Ok);
    }
    // While the view handles the request the field is busy: what the user types then and a tick of its
    // timer commit nothing.
    bool busy = false;
    view.onWrite = [&] {
      busy = fields[0]->IsBusy();
      fields[0]->SetWindowText(u"44");
      fields[0]->OnTextEdited();
      fields[0]->SendMessage(WM_TIMER, fields[0]->GetTimerId(), 0);
    };
    switch (c.trigger) {
      case kEnter: korvel::uitest::PressKey(VK_RETURN); break;
      case kFocusLoss:
        fields[1]->SetFocus();
        ASSERT_TRUE(korvel::uitest::WaitFor([&] { return korvel::uitest::FocusedId() == fields[1]->GetDlgCtrlID(); }));
        break;
      case kTick: fields[0]->SendMessage(WM_TIMER, fields[0]->GetTimerId(), 0); break;
    }
    if (c.suspended) {
      EXPECT_EQ(Writes(), writes) << "suspended: no write";
      suspend.Reset();
      view.onWrite = nullptr;
      continue;
    }
    ASSERT_EQ(Writes(), writes + 1);
    EXPECT_EQ(view.messages.back().lParam, reinterpret_cast<LPARAM>(EntryOf(0)));
    EXPECT_TRUE(busy);
    EXPECT_EQ(Stored(0), 33) << "nothing committed while busy";
  }
}

}  // namespace
