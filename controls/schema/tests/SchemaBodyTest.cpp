// The schema body on the shipped documents: control ids, the groups of the Controller page, rebuilds only
// after an edit or a forced call, an edit that does not parse, the centring of the page area under its
// header band, drift repaired by the timer unless the display is suspended, scroll sizes and pictures; and
// the pages drawn for review.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QLabel>
#include <QPixmap>

#include <set>
#include <string>

#include "ControllerGroups.h"
#include "Review.h"
#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaResources.h"
#include "platform/system/sync.h"
#include "platform/text/codec.h"
#include "platform/ui/scrollview.h"
#include "platform/uitest/harness.h"

namespace {

using korvel::schema::Attribute;
using korvel::schema::Node;
using korvel::schema::Property;
using korvel::text::Utf16ToUtf8;

// Host frame heights that the tests put into frameHeight. The two heights give each page two
// sizes, so the tests that depend on size run at both.
constexpr int kCompact = 600, kLarge = 700;

struct SchemaBodyTest : ::testing::Test {
  // Runs once, before the first test of the suite. The process id makes the suffix differ between
  // test programs running at the same time, so one run does not meet the named objects of another.
  static void SetUpTestSuite() {
    CControllerMonitorUpdateThread::SetNameSuffixForTests(".schema." + std::to_string(::getpid()));
  }
  void SetUp() override {
    // The application has to exist before the first window is created, since Qt allows no widget
    // without it.
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(host.Create(nullptr, u"monitor", WS_OVERLAPPED, CRect(0, 0, 1300, 900), nullptr, 0));
    host.ShowWindow(SW_SHOW);
    // The source reads frameHeight at the time of the call, not a copy taken here. A test can
    // therefore assign frameHeight and then set a document to get the other size.
    body.SetHostFrameHeightSource([this] { return frameHeight; });
    ASSERT_TRUE(body.Create(IDD_SCHEMA_BODY, &host));
    body.MoveWindow(0, 0, 1300, 900);
    body.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // Googletest calls TearDown even when an ASSERT ended SetUp early, so the body may have no
    // window yet. The body goes before the host, which is its parent.
    if (body.m_hWnd != nullptr) body.DestroyWindow();
    host.DestroyWindow();
  }
  // Every "widget" below `from` in the layout document: parents first, or (as the records come, each
  // entered once its children are built) children first.
  static void Walk(Node* from, std::vector<Node*>& out, bool childrenFirst = false) {
    // Appends to `out` without clearing it and leaves `from` itself out. For a widget A holding B
    // and C the result is A, B, C, or B, C, A with childrenFirst. Only widgets nested directly in
    // one another are reached.
    for (Node* child = from->first_node("widget"); child != nullptr; child = child->next_sibling("widget")) {
      if (!childrenFirst) out.push_back(child);
      Walk(child, out, childrenFirst);
      if (childrenFirst) out.push_back(child);
    }
  }
  // Looks through the direct children of "ui" only, as the action document lists its widgets flat.
  // Null when no widget has the name. A document must have been set before.
  Node* ActionWidget(const char16_t* name) {
    Node* ui = body.GetActionDocument()->GetDocument().first_node("ui");
    for (Node* w = ui->first_node("widget"); w != nullptr; w = w->next_sibling("widget")) {
      if (Attribute(w, "name") == name) return w;
    }
    return nullptr;
  }
  // Sets an element's text in the document in memory, as page logic does (the text is the element's data).
  static void SetText(Node* element, const char* value) {
    // Both places are written because rapidxml prints a data child in preference to the element's
    // own value; with the value alone the edit would be missing from the printed text. rapidxml
    // keeps the pointer and copies nothing, so `value` must outlive the document. The callers pass
    // literals.
    element->value(value);
    if (Node* data = element->first_node(); data != nullptr && data->type() == rapidxml::node_data) data->value(value);
  }
  // Sets a property's text of an action widget in the document in memory.
  void Edit(const char16_t* widget, const char* property, const char* value) {
    // The ASSERTs end this helper only, and the calling test runs on. The windows do not change
    // until the next SetDocument, which has to be unforced, since a forced one reloads the
    // resources and drops the edit.
    Node* action = ActionWidget(widget);
    ASSERT_NE(action, nullptr);
    Node* p = Property(action, property);
    ASSERT_NE(p, nullptr);
    SetText(p, value);
  }
  CWnd* Window(const char16_t* className, const char16_t* name) { return body.FindWidgetWindow(className, name); }
  // The rectangle in client coordinates of the window's own parent, so the results for two windows
  // with different parents are not directly comparable.
  CRect Placed(CWnd* window) {
    CRect rect;
    window->GetWindowRect(&rect);
    window->GetParent()->ScreenToClient(&rect);
    return rect;
  }
  int frameHeight = kCompact;
  CWnd host;
  // Declared after the host and so destroyed before it. It takes the host's address while the host
  // still has no window; that one is created in SetUp.
  CQTSchemaBody body{&host};
};

TEST_F(SchemaBodyTest, WidgetsAreNumberedFromFourAndTheRootDialogStaysOutOfTheMap) {
  struct Case {
    const char16_t* page;
    int height;
  } cases[] = {{korvel::schema::kControllerPage.data(), kCompact},
               {korvel::schema::kControllerPage.data(), kLarge},
               {korvel::schema::kOverviewPage.data(), kCompact},
               {korvel::schema::kOverviewPage.data(), kLarge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.page) + " " + std::to_string(c.height));
    frameHeight = c.height;
    // Neighbouring cases share a page and differ only in height, so the call is forced to have the
    // page built again for the new height.
    body.SetDocument(c.page, true);
    EXPECT_TRUE(body.IsReady());
    CWnd* root = body.GetRootWindow();
    ASSERT_NE(root, nullptr);
    Node* rootElement = body.GetLayoutDocument()->GetDocument().first_node("ui")->first_node("widget");
    EXPECT_EQ(body.GetControlIds().count(Attribute(rootElement, "name")), 0u);
    // The same widgets in two orders: children first to compare with the records, parents first to
    // find the widget that got the first number. Both walks start below the root dialog, which is
    // why it is not counted.
    std::vector<Node*> elements, documentOrder;
    Walk(rootElement, elements, true);
    Walk(rootElement, documentOrder);
    const auto& records = body.GetWidgetRecords();
    ASSERT_EQ(records.size(), elements.size());
    // A parent is numbered before its children but recorded after them, so the lowest number need
    // not belong to records[0].
    EXPECT_EQ(body.GetControlIds().at(Attribute(documentOrder[0], "name")), 4u) << "the first widget built";
    std::set<UINT> ids;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const auto& record = *records[i];
      ASSERT_NE(record.window, nullptr) << Utf16ToUtf8(record.name);
      EXPECT_EQ(record.name, Attribute(elements[i], "name"));
      const UINT id = body.GetControlIds().at(record.name);
      EXPECT_EQ(static_cast<UINT>(record.window->GetDlgCtrlID()), id) << Utf16ToUtf8(record.name);
      // insert reports false for a number already in the set, which catches two widgets sharing
      // one.
      EXPECT_TRUE(ids.insert(id).second);
    }
    // With n distinct numbers, a lowest of 4 and a highest of 3 + n leave no gap: 10 records would
    // have to carry exactly 4 to 13.
    EXPECT_EQ(*ids.begin(), 4u);
    EXPECT_EQ(*ids.rbegin(), 3u + records.size());
  }
}

TEST_F(SchemaBodyTest, EveryGroupOfTheControllerPageGivesItsMembersInDocumentOrder) {
  for (int height : {kCompact, kLarge}) {
    SCOPED_TRACE(height);
    frameHeight = height;
    body.SetDocument(std::u16string(korvel::schema::kControllerPage), true);
    for (const auto& [group, names] : kControllerGroups) {
      SCOPED_TRACE(Utf16ToUtf8(group));
      const std::vector<CQTSchemaBody::GroupMember> members = body.GetGroupMembers(group);
      ASSERT_EQ(members.size(), names.size());
      for (std::size_t i = 0; i < names.size(); ++i) {
        // The class comes from the action document and is used to find the window, so a class that
        // differs between the documents and the built widget shows up here.
        const std::u16string className = Attribute(members[i].actionWidget, "class");
        EXPECT_EQ(Attribute(members[i].actionWidget, "name"), names[i]);
        EXPECT_EQ(Attribute(members[i].layoutWidget, "name"), names[i]);
        EXPECT_EQ(members[i].window, body.FindWidgetWindow(className, names[i]));
        // Needed beside the comparison above, which would also hold if both sides were null.
        EXPECT_NE(members[i].window, nullptr);
        EXPECT_EQ(body.FindGroupMember(group, names[i]), members[i].actionWidget);
      }
    }
    EXPECT_TRUE(body.GetGroupMembers(u"NoSuchGroup").empty());
    // frame_11 is a widget of this page, so the null comes from its not being in the group asked
    // for, not from an unknown name.
    EXPECT_EQ(body.FindGroupMember(u"OperationMode_Current", u"frame_11"), nullptr);
    EXPECT_EQ(body.GetWidgetType(u"QScrollArea", u"scrollArea_header"), u"Qt::Header");
  }
}

TEST_F(SchemaBodyTest, ThePageIsBuiltAgainOnlyAfterAnEditAForcedCallOrAnotherPage) {
  const std::u16string controller(korvel::schema::kControllerPage);
  body.SetDocument(controller, false);
  CWnd* first = body.GetRootWindow();
  ASSERT_NE(first, nullptr);
  // The handle is kept rather than the pointer because a rebuild replaces the root window; `first`
  // is not used after that.
  HWND firstHandle = first->m_hWnd;
  body.SetDocument(controller, false);
  EXPECT_EQ(body.GetRootWindow()->m_hWnd, firstHandle) << "nothing changed: nothing built";

  // Visible before the edit, so the hidden frame further down can only come from the edit.
  ASSERT_TRUE(Window(u"QFrame", u"frame_11")->IsWindowVisible());
  Edit(u"frame_11", "show", "false");
  body.SetDocument(controller, false);
  EXPECT_NE(body.GetRootWindow()->m_hWnd, firstHandle);
  EXPECT_FALSE(Window(u"QFrame", u"frame_11")->IsWindowVisible()) << "the edit is shown";
  HWND edited = body.GetRootWindow()->m_hWnd;
  // An edit is taken up once. After the rebuild the document counts as unchanged and the same call
  // builds nothing.
  body.SetDocument(controller, false);
  EXPECT_EQ(body.GetRootWindow()->m_hWnd, edited);

  body.SetDocument(controller, true);
  EXPECT_NE(body.GetRootWindow()->m_hWnd, edited) << "forced: built from the resources again";
  // The forced call also threw away the edit made in memory, so the frame is visible again.
  EXPECT_TRUE(Window(u"QFrame", u"frame_11")->IsWindowVisible());

  body.SetDocument(std::u16string(korvel::schema::kOverviewPage), false);
  EXPECT_EQ(body.GetPageName(), korvel::schema::kOverviewPage);
  EXPECT_EQ(Window(u"QFrame", u"frame_13"), nullptr) << "a block of the Controller page only";
  EXPECT_NE(Window(u"QScrollArea", u"scrollArea"), nullptr);
  // A page without documents keeps what is shown.
  HWND overview = body.GetRootWindow()->m_hWnd;
  body.SetDocument(u"Unknown.ui", false);
  EXPECT_TRUE(body.IsReady());
  EXPECT_EQ(body.GetRootWindow()->m_hWnd, overview);
}

TEST_F(SchemaBodyTest, AnEditThatDoesNotParseKeepsThePreviousDocumentAndTree) {
  const std::u16string controller(korvel::schema::kControllerPage);
  body.SetDocument(controller, false);
  HWND built = body.GetRootWindow()->m_hWnd;
  Node* action = ActionWidget(u"frame_11");
  ASSERT_NE(action, nullptr);
  // The renamed element no longer matches "widget", so ActionWidget cannot find frame_11 in the
  // edited document. Finding it again below shows that the earlier document was put back.
  action->name("widget name<");  // prints as a tag no parser takes
  body.SetDocument(controller, false);
  EXPECT_TRUE(body.IsReady());
  EXPECT_EQ(body.GetRootWindow()->m_hWnd, built);
  EXPECT_NE(ActionWidget(u"frame_11"), nullptr) << "the document is the one the tree was built from";
  EXPECT_EQ(body.GetGroupMembers(u"Controller").size(), 1u);
  // The rejected edit does not stay pending: another call neither tries it again nor rebuilds.
  body.SetDocument(controller, false);
  EXPECT_EQ(body.GetRootWindow()->m_hWnd, built);
}

TEST_F(SchemaBodyTest, ThePageAreaIsCentredUnderItsHeaderBand) {
  body.SetDocument(std::u16string(korvel::schema::kOverviewPage), false);
  CWnd* header = Window(u"QScrollArea", u"scrollArea_header");
  CWnd* page = Window(u"QScrollArea", u"scrollArea");
  ASSERT_NE(header, nullptr);
  ASSERT_NE(page, nullptr);
  // The page area is 878 x 302 under a band 40 high.
  struct Case {
    const char* what;
    int width, height;
    CRect page;
  } cases[] = {
      {"roomy", 1200, 800, CRect(161, 229, 161 + 878, 229 + 342)},
      {"narrow", 600, 800, CRect(0, 229, 600, 229 + 342)},
      {"short", 1200, 360, CRect(161, 0, 161 + 878, 360 - 41)},
      {"slightly taller", 1200, 400, CRect(161, 0, 161 + 878, 383)},
      {"margin of a band and a pixel", 1200, 424, CRect(161, 41, 161 + 878, 41 + 342)},
  };
  // The area and its band are 302 + 40 = 342 high together. In the roomy case the left edge is
  // (1200 - 878) / 2 = 161 and the top (800 - 342) / 2 = 229. In the narrow case 600 is less than
  // 878, so the area starts at 0 and takes the whole width, while the top stays at 229.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The height decides whether there is a top margin. At 424 it is (424 - 342) / 2 = 41 and is
    // used. At 400 it would be 29 and at 360 only 9, and in both cases the area starts at 0
    // instead. At 360 the area is also cut to 360 - 41 = 319.
    body.LayoutToSize(c.width, c.height, false);
    EXPECT_EQ(Placed(page), c.page);
    EXPECT_EQ(body.GetAppliedPageRect(), c.page);
    // The header's place in its parent is the same in every case, even when the area is narrower
    // than 878.
    EXPECT_EQ(Placed(header), CRect(0, 0, 878, 40));
    EXPECT_EQ(body.GetAppliedRootSize(), CSize(c.width, c.height));
    EXPECT_EQ(Placed(body.GetRootWindow()).Size(), CSize(c.width, c.height));
  }
  // The same size again is not laid out again unless forced.
  page->MoveWindow(1, 2, 30, 40);
  // 1200 x 424 is the size the last case applied, so the call returns without touching the page
  // moved by hand. Reordering the cases would break this step.
  body.LayoutToSize(1200, 424, false);
  EXPECT_EQ(Placed(page), CRect(1, 2, 31, 42));
  body.LayoutToSize(1200, 424, true);
  EXPECT_EQ(Placed(page), CRect(161, 41, 161 + 878, 41 + 342));
}

TEST_F(SchemaBodyTest, TheTimerRepairsDriftUnlessTheDisplayIsSuspended) {
  body.SetDocument(std::u16string(korvel::schema::kOverviewPage), false);
  body.LayoutToSize(1200, 800, true);
  CWnd* page = Window(u"QScrollArea", u"scrollArea");
  const CRect laidOut = Placed(page);
  // SendMessage returns after the handler has run, so the result can be checked at once without
  // waiting for a real timer.
  const auto tick = [&] { body.SendMessage(WM_TIMER, CQTSchemaBody::kLayoutTimer); };

  korvel::system::NamedEvent suspend;
  ASSERT_EQ(suspend.Create(CControllerMonitorUpdateThread::SuspendEventName(), true, false),
            korvel::system::Status::Ok);
  page->MoveWindow(0, 0, 100, 100);
  // The body looks at the event on each tick: set, the drift stays; reset, the very next tick
  // repairs it.
  ASSERT_EQ(suspend.Set(), korvel::system::Status::Ok);
  tick();
  EXPECT_EQ(Placed(page), CRect(0, 0, 100, 100)) << "suspended: nothing done";
  ASSERT_EQ(suspend.Reset(), korvel::system::Status::Ok);
  tick();
  EXPECT_EQ(Placed(page), laidOut);

  // The root window is watched as well as the page area and goes back to the size last laid out,
  // 1200 x 800.
  body.GetRootWindow()->MoveWindow(0, 0, 300, 300);
  tick();
  EXPECT_EQ(Placed(body.GetRootWindow()), CRect(0, 0, 1200, 800));
}

TEST_F(SchemaBodyTest, ScrollAreasTakeTheirContentsExtentAndPicturesAreDecodedOncePerName) {
  body.SetDocument(std::u16string(korvel::schema::kOverviewPage), false);
  auto* page = dynamic_cast<CScrollView*>(Window(u"QScrollArea", u"scrollArea"));
  auto* header = dynamic_cast<CScrollView*>(Window(u"QScrollArea", u"scrollArea_header"));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(header, nullptr);
  const CSize extent = korvel::schema::ReadScrollExtent(body.FindLayoutWidget(u"QScrollArea", u"scrollArea"));
  ASSERT_GT(extent.cy, 42);
  // Holds exactly when the total height is at least the extent read from the document; a larger
  // total is accepted.
  EXPECT_EQ(page->GetTotalSize().cy, std::max(extent.cy, page->GetTotalSize().cy));
  // The content dialog of each area sets the area's size to its own extent.
  const CRect content =
      korvel::schema::ReadWidgetGeometry(body.FindLayoutWidget(u"QWidget", u"scrollAreaWidgetContents_header"));
  // Right and bottom are used, not width and height, so an offset of the content counts: content
  // of 100 x 20 at (10, 5) would need 110 x 25.
  EXPECT_EQ(header->GetTotalSize(), CSize(content.right, content.bottom));

  // Every label with a picture shows it stretched to its rectangle; each picture decoded once.
  std::set<std::u16string> names;
  int pictured = 0;
  for (const auto& record : body.GetWidgetRecords()) {
    if (record->className != u"QLabel") continue;
    Node* element = body.FindLayoutWidget(record->className, record->name);
    const std::u16string picture = korvel::schema::Text(korvel::schema::Child(Property(element, "pixmap"), "pixmap"));
    if (picture.empty()) continue;
    names.insert(picture);
    ++pictured;
    auto* label = qobject_cast<QLabel*>(record->window->GetWidget());
    ASSERT_NE(label, nullptr);
    const CRect rect = korvel::schema::ReadWidgetGeometry(element);
    EXPECT_EQ(label->pixmap().size(), QSize(rect.Width(), rect.Height())) << Utf16ToUtf8(record->name);
  }
  ASSERT_GT(pictured, 0);
  // The buttons' icons are pictures of the same cache.
  for (const auto& record : body.GetWidgetRecords()) {
    if (record->className != u"QPushButton") continue;
    Node* element = body.FindLayoutWidget(record->className, record->name);
    const std::u16string icon = korvel::schema::Text(
        korvel::schema::Child(korvel::schema::Child(Property(element, "icon"), "iconset"), "normaloff"));
    // Goes into the same set as the labels' pictures: a name used by both a label and a button
    // adds one decode, not two.
    if (!icon.empty()) names.insert(icon);
  }
  EXPECT_EQ(body.GetPictureDecodeCount(), static_cast<int>(names.size()));
  // Even a forced rebuild, which creates all the windows again, adds nothing to the count.
  body.SetDocument(std::u16string(korvel::schema::kOverviewPage), true);
  EXPECT_EQ(body.GetPictureDecodeCount(), static_cast<int>(names.size())) << "kept for the body's life";

  // A picture that is not among the pages' leaves its label without one.
  Node* ui = body.GetLayoutDocument()->GetDocument().first_node("ui");
  std::vector<Node*> all;
  Walk(ui, all);
  Node* pictureLabel = nullptr;
  for (Node* element : all) {
    // Each match overwrites the one before, so the last such widget in document order is used.
    if (Property(element, "pixmap") != nullptr) pictureLabel = element;
  }
  ASSERT_NE(pictureLabel, nullptr);
  // The name is copied out because SetDocument may replace the document the node belongs to. After
  // each call the element and its window are looked up again by this name.
  const std::u16string edited = Attribute(pictureLabel, "name");
  SetText(korvel::schema::Child(Property(pictureLabel, "pixmap"), "pixmap"), "ico/none.jpg");
  // Unforced on purpose: a forced call would load the resources again and lose the edited picture
  // name.
  body.SetDocument(std::u16string(korvel::schema::kOverviewPage), false);
  auto* label = qobject_cast<QLabel*>(Window(u"QLabel", edited.c_str())->GetWidget());
  EXPECT_TRUE(label->pixmap().isNull());
  // Nor is a picture stretched into a rectangle beyond what a page's pictures take.
  Node* rect = korvel::schema::Child(Property(body.FindLayoutWidget(u"QLabel", edited), "geometry"), "rect");
  SetText(korvel::schema::Child(rect, "width"), "5000");
  // The picture name is changed along with the width, so that ico/none.jpg is no longer the reason
  // for an empty label and only the rectangle is left to cause it.
  SetText(korvel::schema::Child(Property(body.FindLayoutWidget(u"QLabel", edited), "pixmap"), "pixmap"),
          "ico/controller.jpg");
  body.SetDocument(std::u16string(korvel::schema::kOverviewPage), false);
  label = qobject_cast<QLabel*>(Window(u"QLabel", edited.c_str())->GetWidget());
  EXPECT_TRUE(label->pixmap().isNull());
}

// Builds and lays out all four combinations in every run; the pictures are written only when the
// review folder is set.
TEST_F(SchemaBodyTest, BothPagesInBothSizesForReview) {
  struct Case {
    const char16_t* page;
    int height;
    const char* file;
  } cases[] = {{korvel::schema::kOverviewPage.data(), kCompact, "overview_compact"},
               {korvel::schema::kOverviewPage.data(), kLarge, "overview_large"},
               {korvel::schema::kControllerPage.data(), kCompact, "controller_compact"},
               {korvel::schema::kControllerPage.data(), kLarge, "controller_large"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    frameHeight = c.height;
    body.SetDocument(c.page, true);
    // Read after SetDocument, since the root's size belongs to the layout chosen for the current
    // frameHeight.
    const CRect root = korvel::schema::ReadWidgetGeometry(
        body.GetLayoutDocument()->GetDocument().first_node("ui")->first_node("widget"));
    // Room for the page area centred below its band, as the monitor's view gives it.
    body.MoveWindow(0, 0, root.Width() + 40, root.Height() + 120);
    // For an area as high as the root, the extra 120 gives a margin of 60 above and below, more
    // than the 41 from which the area is centred. Forced, so that the layout is done even if this
    // size has already been applied.
    body.LayoutToSize(root.Width() + 40, root.Height() + 120, true);
    GrabForReview(body, c.file);
  }
}

}  // namespace
