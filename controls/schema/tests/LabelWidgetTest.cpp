// The pages' labels in a schema body on small documents: fixed texts shortened with the whole text as
// tooltip, the alignment, the bold-flag rules, an anchored label's place and size, and a label bound to a
// controller object registering its window, showing the value with its unit and registering again; the
// value timer's period.
#include <gtest/gtest.h>

#include <QLabel>

#include <memory>
#include <string>

#include "MonitorThreadFixture.h"
#include "controls/monitor/MonitoredObject.h"
#include "controls/schema/LabelWidget.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaResources.h"

namespace {

// Rectangles are relative to the parent widget, as in Qt Designer files.
std::string Geometry(int x, int y, int w, int h) {
  return "<property name=\"geometry\"><rect><x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y><width>" +
         std::to_string(w) + "</width><height>" + std::to_string(h) + "</height></rect></property>";
}

// Each label sits at (10, 40) and is 16 high; only the width varies. `text` goes into the XML
// unescaped, so it must not contain characters such as < or &. `extra` takes further property
// elements inside the same widget.
std::string Label(const std::string& name, const std::string& text, int width, const std::string& extra = "") {
  return "<widget class=\"QLabel\" name=\"" + name + "\">" + Geometry(10, 40, width, 16) +
         "<property name=\"text\"><string>" + text + "</string></property>" + extra + "</widget>";
}

// Runs a real schema body in a host window, fed from two strings instead of files: `layout` holds
// the page's widgets, `actions` the anchors and value lists that refer to them by class and name.
class LabelWidgetTest : public monitor_fixture::RunningThread {
 protected:
  void SetUp() override {
    RunningThread::SetUp();
    ASSERT_TRUE(host.Create(nullptr, u"monitor", WS_OVERLAPPED, CRect(0, 0, 600, 400), nullptr, 0));
    host.ShowWindow(SW_SHOW);
    // The fixed frame height takes part in the choice of font, so the anchored label test must
    // pass the same 600 when it measures text.
    body.SetHostFrameHeightSource([] { return 600; });
    // The lambda reads `layout` and `actions` when the body asks for a document, not when it is
    // installed. That lets one body serve several loads with different contents.
    body.SetDocumentTextSource([this](std::u16string_view name, int) {
      return name == u"Test.ui" ? "<ui version=\"4.0\"><widget class=\"QDialog\" name=\"root\">" +
                                      Geometry(0, 0, 500, 300) + layout + "</widget></ui>"
                                : "<ui version=\"4.0\">" + actions + "</ui>";
    });
    ASSERT_TRUE(body.Create(IDD_SCHEMA_BODY, &host));
    body.MoveWindow(0, 0, 600, 400);
    body.ShowWindow(SW_SHOW);
  }
  // Goes from the inside out: the body with its labels first, then its host, and the base fixture
  // last, because labels may still be registered with the thread.
  void TearDown() override {
    body.DestroyWindow();
    host.DestroyWindow();
    RunningThread::TearDown();
  }
  // The strings must be set before SetDocument, which asks for both documents. Use the returned
  // pointer after every call and drop earlier ones, as the page is loaded anew. The result is null
  // when no label of that name exists.
  CQLabelWidget* Load(const std::string& layoutWidgets, const std::string& actionWidgets = "",
                      const char16_t* name = u"label_1") {
    layout = layoutWidgets;
    actions = actionWidgets;
    body.SetDocument(u"Test.ui", true);
    body.LayoutToSize(600, 400, true);
    return dynamic_cast<CQLabelWidget*>(body.FindWidgetWindow(u"QLabel", name));
  }

  CWnd host;
  CQTSchemaBody body;
  std::string layout, actions;
};

TEST_F(LabelWidgetTest, AFixedTextTooWideEndsInDotsWithTheWholeTextAsTooltip) {
  CQLabelWidget* label =
      Load(Label("label_1", "Minimal speed of the motor in operation", 60) + Label("label_2", "Fits", 200));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), u"Minimal speed of the motor in operation");
  const std::u16string shown = label->GetShownText();
  // Four characters mean at least one of the text before the dots, and they keep the subtraction
  // on the next line from wrapping below zero.
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  EXPECT_LT(shown.size(), label->GetText().size());
  EXPECT_EQ(label->GetToolTipText(), label->GetText());
  // The window carries the shortened text while GetText keeps the whole one, so code that needs
  // the full caption must not read it from the window.
  EXPECT_EQ(label->GetWindowText(), shown);
  auto* fits = dynamic_cast<CQLabelWidget*>(body.FindWidgetWindow(u"QLabel", u"label_2"));
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(fits->GetShownText(), u"Fits");
  EXPECT_EQ(fits->GetToolTipText(), u"");
}

TEST_F(LabelWidgetTest, AlignmentAndTheBoldFlag) {
  CQLabelWidget* label = Load(Label("label_1", "Right", 200,
                                    "<property name=\"alignment\"><set>Qt::AlignLeading|Qt::AlignRight|Qt::AlignVCenter"
                                    "</set></property>"));
  ASSERT_NE(label, nullptr);
  auto* widget = qobject_cast<QLabel*>(label->GetWidget());
  ASSERT_NE(widget, nullptr);
  // Qt gives AlignLeading the same value as AlignLeft, so simply combining the three names would
  // ask for left and right together. The explicit right alignment has to win.
  EXPECT_EQ(widget->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(widget->contentsMargins().right(), 2) << "2 pixels to spare at the right";
  // Without an alignment property the label goes to the top left, and the spare 2 pixels move from
  // the right to the top.
  label = Load(Label("label_1", "Top left", 200));
  widget = qobject_cast<QLabel*>(label->GetWidget());
  EXPECT_EQ(widget->alignment(), Qt::AlignLeft | Qt::AlignTop);
  EXPECT_EQ(widget->contentsMargins().top(), 2);

  // Only the exact lower-case "true" turns the flag on. "yes" and "TRUE" are not understood and
  // leave it off, its state before the property is read.
  struct Case {
    const char* bold;
    bool expected;
  } cases[] = {{"true", true}, {"false", false}, {"yes", false}, {"TRUE", false}};
  for (const Case& c : cases) {
    label = Load(Label("label_1", "Caption", 200,
                       std::string("<property name=\"font\"><font><bold>") + c.bold + "</bold></font></property>"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->IsBold(), c.expected) << c.bold << ": any other text keeps the flag as it was";
  }
}

TEST_F(LabelWidgetTest, AnAnchoredLabelSitsAboveItsTargetsUpperRightCornerAtItsTextsSize) {
  const std::string button =
      "<widget class=\"QPushButton\" name=\"pushButton_1\">" + Geometry(200, 100, 80, 24) + "</widget>";
  struct Case {
    const char* offsets;
    int h, v;
  } cases[] = {{"", 4, 4}, {" offsetH=\"10\" offsetV=\"0\"", 10, 0}};
  // Without offset attributes both distances are 4; the second case shows that an explicit 0 is
  // respected and not taken for a missing value.
  for (const Case& c : cases) {
    CQLabelWidget* label =
        Load(button + Label("label_1", "A caption wider than its own rectangle", 20),
             std::string("<widget class=\"QLabel\" name=\"label_1\"><property name=\"anchor\" type=\"rightTop\"") +
                 c.offsets + "><widget class=\"QPushButton\" name=\"pushButton_1\"/></property></widget>");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetShownText(), u"A caption wider than its own rectangle") << "never shortened";
    CClientDC dc(label);
    CFont font;
    // Measures with the font the label itself uses, so the expected size follows the machine's
    // fonts and not fixed numbers.
    CFont* previous = SelectSchemaFont(label, &dc, font, false, true, 600);
    const CSize size = dc.GetTextExtent(label->GetText());
    // The old font must go back into the device context before `font` is destroyed at the end of
    // the loop body.
    dc.SelectObject(previous);
    CRect placed;
    label->GetWindowRect(&placed);
    label->GetParent()->ScreenToClient(&placed);
    // The button's upper right corner is (200 + 80, 100). For a text of 150 by 16 and offsets of
    // 4, the label runs from (126, 80) to (280, 100) and touches the corner exactly. With offsets
    // 10 and 0 it runs from (120, 84) to (274, 104), because the 4 pixels added to the size do not
    // depend on the offsets.
    EXPECT_EQ(placed, CRect(280 - size.cx - c.h, 100 - size.cy - c.v, 280 - size.cx - c.h + size.cx + 4,
                            100 - size.cy - c.v + size.cy + 4))
        << c.offsets;
    EXPECT_FALSE(label->NeedsPlacement());
  }
}

TEST_F(LabelWidgetTest, WithoutAnUpdateThreadTheAnchorTimerRunsAtTheShortestIntervalNotOnEveryIdleLoop) {
  CQLabelWidget* label = Load(Label("label_1", "Caption", 200));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetPeriod(), 0u) << "no thread: period 0";
  // In Qt a timer with interval 0 fires on every pass of the event loop, so the period of 0 must
  // be raised to the minimum before it reaches the timer.
  EXPECT_EQ(label->GetTimerInterval(CQLabelWidget::kAnchorTimer), USER_TIMER_MINIMUM);
  EXPECT_EQ(label->GetTimerInterval(CQLabelWidget::kValueTimer), 0u) << "no value timer without a thread";
}

TEST_F(LabelWidgetTest, ABoundLabelRegistersShowsItsValueAndRegistersAgain) {
  // The first object is merely "enabled" and has to be passed over. The second is written "ACTIVE"
  // to show that the mode is matched without regard to case.
  const std::string bound =
      "<widget class=\"QLabel\" name=\"label_1\"><property name=\"valueList\"><value><bind>"
      "<object type=\"read\" mode=\"enabled\"><index>0x3100</index><subIndex>0</subIndex></object>"
      "<object type=\"read\" mode=\"ACTIVE\"><index>0x2011</index><subIndex>0</subIndex></object>"
      "</bind></value></property></widget>";
  // Period and thread are set before the page loads, so the label can register its window while it
  // is being created. 200 is deliberately below the label's own minimum.
  thread.SetPeriod(200);
  body.SetUpdateThread(&thread);
  CQLabelWidget* label = Load(Label("label_1", "design", 200), bound);
  ASSERT_NE(label, nullptr);
  const std::u16string key = CControllerMonitorUpdateThread::MakeKey(0x2011, 0);
  EXPECT_EQ(label->GetKey(), key) << "the first active object";
  ASSERT_NE(thread.FindRecord(key), nullptr);
  EXPECT_EQ(WindowsOf(*thread.FindRecord(key)), std::set<HWND>{label->GetSafeHwnd()});
  EXPECT_EQ(label->GetText(), u"") << "no value yet, and the design text is not a value's";
  ConnectAndRead();
  // SendMessage returns only after the label has handled the message, so the text can be checked
  // at once without waiting for the thread's notification.
  label->SendMessage(kMonitorValueMessage, 0, 0);
  EXPECT_EQ(label->GetText(), u"25 rpm");

  // Dropped from the key (as the thread drops dead windows), the label's next tick registers it again.
  ASSERT_TRUE(thread.UnregisterWindow(key, label->GetSafeHwnd()));
  EXPECT_TRUE(WindowsOf(*thread.FindRecord(key)).empty());
  // Calls the tick directly to avoid waiting for the timer. It both restores the lost registration
  // and takes over the thread's current period.
  label->ValueTick();
  EXPECT_EQ(WindowsOf(*thread.FindRecord(key)), std::set<HWND>{label->GetSafeHwnd()});
  // The thread's 200 is raised to 250, whereas the 900 set next is above the minimum and is used
  // unchanged from the following tick on.
  EXPECT_EQ(label->GetPeriod(), CQLabelWidget::kMinimumPeriod) << "never below 250 ms";
  thread.SetPeriod(900);
  label->ValueTick();
  EXPECT_EQ(label->GetPeriod(), 900u);

  // Objects that are only "enabled": nothing bound, the design text stays.
  label = Load(Label("label_1", "design", 200),
               "<widget class=\"QLabel\" name=\"label_1\"><property name=\"valueList\"><value><bind>"
               "<object type=\"read\" mode=\"enabled\"><index>0x3100</index><subIndex>0</subIndex></object>"
               "</bind></value></property></widget>");
  ASSERT_NE(label, nullptr);
  // A value list alone does not make a label bound: without an active object it has no key and
  // behaves like a fixed text.
  EXPECT_TRUE(label->HasNoValue());
  EXPECT_EQ(label->GetKey(), u"");
  EXPECT_EQ(label->GetText(), u"design");
}

}  // namespace
