// The check boxes' actions on a small page (testing/data/schema/check_boxes.*): the actions of the state
// before the click, conditions "true" and "false", an indeterminate box, targets the page lacks and flags
// that are neither "true" nor "false"; two bodies whose widgets carry the same numbers touching only their
// own widgets; a combo box's selection shown with its name; the containers' background; and a page with
// every kind of widget drawn for review.
#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "MouseClick.h"
#include "Review.h"
#include "controls/schema/ActionManagers.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaResources.h"
#include "controls/schema/SchemaWidgets.h"
#include "platform/text/codec.h"
#include "platform/ui/controls.h"
#include "platform/uitest/harness.h"

namespace {

using korvel::schema::CQDialogWidget;
using korvel::schema::QCheckboxWidget;

std::string Fixture(std::u16string_view name) {
  std::ifstream in(std::string(SCHEMA_TEST_DOCUMENTS) + "/" + korvel::text::Utf16ToUtf8(std::u16string(name)));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A body showing a page of the fixtures (`fixture`.ui and `fixture`.ac), by default the check box page.
struct Page {
  explicit Page(CWnd& host, int x, std::u16string fixture = u"check_boxes", CSize size = CSize(400, 200)) {
    body.SetHostFrameHeightSource([] { return 600; });
    body.SetDocumentTextSource(
        [fixture](std::u16string_view name, int) { return Fixture(fixture + (name == u"Page.ui" ? u".ui" : u".ac")); });
    EXPECT_TRUE(body.Create(IDD_SCHEMA_BODY, &host));
    body.MoveWindow(x, 0, size.cx, size.cy);
    body.ShowWindow(SW_SHOW);
    body.SetDocument(u"Page.ui", true);
  }
  ~Page() { body.DestroyWindow(); }
  QCheckboxWidget* Box(const char16_t* name) {
    return dynamic_cast<QCheckboxWidget*>(body.FindWidgetWindow(u"QCheckBox", name));
  }
  bool Shown(const char16_t* label) {
    CWnd* window = body.FindWidgetWindow(u"QLabel", label);
    return window != nullptr && (window->GetStyle() & WS_VISIBLE) != 0;
  }
  // The labels' visibility: shown, hidden, limits.
  std::string Labels() {
    std::string shown;
    for (const char16_t* label : {u"label_shown", u"label_hidden", u"label_limits"}) shown += Shown(label) ? '1' : '0';
    return shown;
  }
  CQTSchemaBody body;
};

void Click(CWnd& box) { MouseClick(box); }

struct SchemaActionsTest : ::testing::Test {
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(host.Create(nullptr, u"monitor", WS_OVERLAPPED, CRect(0, 0, 820, 240), nullptr, 0));
    host.ShowWindow(SW_SHOW);
  }
  void TearDown() override { host.DestroyWindow(); }
  CWnd host;
};

TEST_F(SchemaActionsTest, AClickRunsTheActionsOfTheStateBeforeItAndTogglesTheBox) {
  Page page(host, 0);
  QCheckboxWidget* details = page.Box(u"checkBox_1");
  QCheckboxWidget* limits = page.Box(u"checkBox_2");
  ASSERT_NE(details, nullptr);
  ASSERT_NE(limits, nullptr);
  EXPECT_EQ(details->GetActionsManager()->GetName(), u"checkBox_1");
  ASSERT_EQ(page.Labels(), "011") << "as the action document shows them";

  const struct {
    const char* what;
    QCheckboxWidget* box;
    int stateBefore;
    int stateAfter;
    const char* labels;
  } steps[] = {
      // "true": the shown label appears, the hidden one goes; the target the page lacks is skipped.
      {"unchecked box", details, BST_UNCHECKED, BST_CHECKED, "101"},
      {"checked box", details, BST_CHECKED, BST_UNCHECKED, "011"},
      // No action for an indeterminate box; it ends checked.
      {"indeterminate box", details, BST_INDETERMINATE, BST_CHECKED, "011"},
      // "false" hides the limits label; a target without flag and one flagged "TRUE" change nothing, and an
      // action whose condition has no value runs nothing.
      {"box checked by its document", limits, -1, BST_UNCHECKED, "010"},
      {"unchecked box without a true action", limits, BST_UNCHECKED, BST_CHECKED, "010"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.stateBefore >= 0) step.box->SetCheck(step.stateBefore);
    Click(*step.box);
    EXPECT_EQ(step.box->GetCheck(), step.stateAfter);
    EXPECT_EQ(page.Labels(), step.labels);
  }
}

TEST_F(SchemaActionsTest, TwoBodiesWithTheSameNumbersTouchOnlyTheirOwnWidgets) {
  Page first(host, 0);
  Page second(host, 410);
  ASSERT_EQ(first.body.GetControlIds(), second.body.GetControlIds()) << "both number their widgets alike";
  // A window of the host with the number of the label the box shows.
  const UINT shownId = first.body.GetControlIds().at(u"label_shown");
  CWnd stranger;
  ASSERT_TRUE(stranger.Create(nullptr, u"stranger", WS_CHILD, CRect(0, 210, 10, 220), &host, shownId));

  Click(*second.Box(u"checkBox_1"));
  EXPECT_EQ(second.Labels(), "101");
  EXPECT_EQ(first.Labels(), "011");
  EXPECT_EQ(stranger.GetStyle() & WS_VISIBLE, 0u);
  stranger.DestroyWindow();
}

TEST_F(SchemaActionsTest, ASelectionTheUserMakesIsShownWithTheComboBoxsName) {
  Page page(host, 0);
  auto* combo = dynamic_cast<korvel::schema::QComboBoxWidget*>(page.body.FindWidgetWindow(u"QComboBox", u"comboBox_1"));
  ASSERT_NE(combo, nullptr);
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"id='comboBox_1', value='Second'");
  korvel::ui::UserSelectComboItem(combo, 1);
  EXPECT_EQ(script.Pending(), 0u);
  // A selection made by the program shows nothing.
  combo->SetCurSel(0);
}

TEST_F(SchemaActionsTest, ContainersStartOnTheButtonFaceAndThePageMakesThemWhite) {
  CQDialogWidget plain(IDD_SCHEMA_DIALOG);
  const COLORREF face = plain.GetBackgroundColor();
  EXPECT_NE(face, RGB(0xFF, 0xFF, 0xFF));
  ASSERT_TRUE(plain.Create(IDD_SCHEMA_DIALOG, &host));
  plain.MoveWindow(0, 0, 40, 30);
  plain.ShowWindow(SW_SHOW);
  EXPECT_EQ(korvel::uitest::Grab(plain).pixel(20, 15) & 0xFFFFFF,
            static_cast<unsigned>(GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face)));
  plain.DestroyWindow();

  Page page(host, 0);
  auto* root = dynamic_cast<CQDialogWidget*>(page.body.GetRootWindow());
  auto* container = dynamic_cast<CQDialogWidget*>(page.body.FindWidgetWindow(u"QWidget", u"container"));
  ASSERT_NE(root, nullptr);
  ASSERT_NE(container, nullptr);
  for (CQDialogWidget* dialog : {root, container}) {
    EXPECT_EQ(dialog->GetBackgroundColor(), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_NE(dialog->GetStyle() & DS_CONTROL, 0u);
  }
  EXPECT_EQ(korvel::uitest::Grab(*container).pixel(390, 190) & 0xFFFFFF, 0xFFFFFFu);

  // The scroll area behind the content: white where the content does not reach.
  korvel::schema::CColorFormView fresh;
  EXPECT_EQ(fresh.GetBackgroundColor(), face);
  auto* area = new korvel::schema::CColorFormView;  // goes with its window
  ASSERT_TRUE(area->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 60), &host, 1));
  area->SetBackgroundColor(RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(korvel::uitest::Grab(*area).pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
  area->DestroyWindow();
}

TEST_F(SchemaActionsTest, APageWithEveryKindOfWidgetForReview) {
  host.MoveWindow(0, 0, 560, 300);
  Page page(host, 0, u"every_widget", CSize(520, 260));
  page.body.LayoutToSize(520, 260, true);
  for (const auto& [className, name] :
       std::vector<std::pair<std::u16string, std::u16string>>{{u"QFrame", u"frame_1"},
                                                              {u"Line", u"line_1"},
                                                              {u"QPushButton", u"pushButton_1"},
                                                              {u"QLabel", u"label_1"},
                                                              {u"QLabel", u"label_2"},
                                                              {u"QLineEdit", u"lineEdit_1"},
                                                              {u"QCheckBox", u"checkBox_1"},
                                                              {u"QComboBox", u"comboBox_1"}}) {
    CWnd* window = page.body.FindWidgetWindow(className, name);
    ASSERT_NE(window, nullptr) << korvel::text::Utf16ToUtf8(name);
    EXPECT_NE(window->GetStyle() & WS_VISIBLE, 0u) << korvel::text::Utf16ToUtf8(name);
  }
  GrabForReview(page.body, "every_widget_kind");
}

}  // namespace
