// The pages' value fields against the update thread and the test device DTM: a block's writable values get
// fields and up-down controls where the body places them, show the controller's value by its format, step
// by the up-down controls of the first five values only, and hand an accepted entry to the view on Enter;
// nothing is committed while the display is suspended; a domain is never shown; a read-only page field
// without a bound object shows its design text.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <string>

#include "MonitorThreadFixture.h"
#include "Review.h"
#include "controls/schema/BlockDiagram.h"
#include "controls/schema/LineEditWidget.h"
#include "controls/schema/MonitorRequests.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaResources.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/system/sync.h"
#include "testing/frame_fakes/HostingFakes.h"

namespace {

class FakeMonitorView : public korvel::testing::RecordingWindow, public korvel::schema::IMonitorRequestTarget {};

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
    if (suspend.IsOpen()) suspend.Reset();
    RunningThread::TearDown();
  }
  CBlockDiagramElement& Block(const std::string& values) {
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

}  // namespace
