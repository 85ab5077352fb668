// The monitor pages' documents: the choice of the variant by the host frame height, the action document's
// name, picture names, localisation of a widget in every place it carries a text, and the element readers
// (geometry, texts, combo items, read-only, the band of a line and its direction, the scroll extent).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "controls/schema/SchemaDocuments.h"
#include "controls/schema/SchemaResources.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/ui/screens.h"
#include "platform/uitest/harness.h"

namespace {

using namespace korvel::schema;

// A parsed document of the test (the parser keeps its texts in the document).
struct Parsed {
  // Takes a copy of the text, so a temporary string may be passed. The result of a parse error is
  // a failed expectation with the text in the message, not an exception to the test.
  explicit Parsed(const std::string& text) : source(text) {
    EXPECT_TRUE(parser->ParseText(CStdStr<char>(source.c_str()))) << text;
  }
  Node* Ui() { return parser->GetDocument().first_node("ui"); }
  // The first "widget" anywhere below `from` whose "name" is `name`.
  Node* Widget(const std::u16string& name, Node* from = nullptr) {
    if (from == nullptr) from = Ui();
    // Goes through children of every element name, unlike a walk over direct "widget" children, so
    // a widget inside an "item" or a "property" is found as well. The search is depth-first: a
    // match nested in an earlier sibling wins over a later sibling.
    for (Node* child = from->first_node(); child != nullptr; child = child->next_sibling()) {
      // Texts between the elements are nodes too, and have neither a name to compare nor children
      // to search.
      if (child->type() != rapidxml::node_element) continue;
      if (std::string_view(child->name()) == "widget" && Attribute(child, "name") == name) return child;
      if (Node* found = Widget(name, child)) return found;
    }
    return nullptr;
  }
  std::string source;
  std::unique_ptr<XML_PARSER> parser = std::make_unique<XML_PARSER>();
};

// Takes width and height as the documents store them, whereas the expected CRect values hold the
// right and bottom edges: Rect(5, 6, 70, 20) is read back as CRect(5, 6, 75, 26).
std::string Rect(int x, int y, int w, int h) {
  return "<property name=\"geometry\"><rect><x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y><width>" +
         std::to_string(w) + "</width><height>" + std::to_string(h) + "</height></rect></property>";
}

TEST(SchemaDocuments, TheHostFrameHeightChoosesTheVariant) {
  // The expected ids on both sides of the threshold, with 0 for a name that has no document. The
  // last three rows show that the name has to match exactly: neither a different case nor a
  // trailing space is accepted.
  struct Case {
    const char16_t* name;
    UINT at646;
    UINT at647;
  } cases[] = {
      {u"ControllerMonitorView.ac", 1007, 1007},
      {u"ControllerMonitorView.ui", 1008, 1011},
      {u"Overview.ac", 1015, 1009},
      {u"Overview.ui", 1010, 1014},
      {u"overview.ui", 0, 0},
      {u"Overview.ui ", 0, 0},
      {u"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DocumentResourceId(c.name, 646), c.at646) << korvel::text::Utf16ToUtf8(c.name);
    EXPECT_EQ(DocumentResourceId(c.name, 647), c.at647) << korvel::text::Utf16ToUtf8(c.name);
    // A height of 0 counts as small and gives the compact variant.
    EXPECT_EQ(DocumentResourceId(c.name, 0), c.at646);
  }
  EXPECT_EQ(ActionDocumentName(u"Overview.ui"), u"Overview.ac");
  EXPECT_EQ(ActionDocumentName(u"ControllerMonitorView.ui"), u"ControllerMonitorView.ac");
  // An unknown name yields an empty text, so a caller can tell it from a document by testing for
  // emptiness.
  EXPECT_EQ(GetResourceText(u"Unknown.ui", 700), "");
}

TEST(SchemaDocuments, PictureNamesMapToTheirResourcesWithoutRegardToCase) {
  EXPECT_EQ(PictureResourceId(u"ico/controller.jpg"), 1000u);
  EXPECT_EQ(PictureResourceId(u"ICO/Inout_Motor.JPG"), 1005u);
  EXPECT_EQ(PictureResourceId(u"ico/inout_pwm_input.jpg"), 1012u);
  EXPECT_EQ(PictureResourceId(u"ico/inout_digital_falling.jpg"), 1013u);
  EXPECT_EQ(PictureResourceId(u"ico/unknown.jpg"), 0u);
  // The folder belongs to the name: the same file without "ico/" is unknown.
  EXPECT_EQ(PictureResourceId(u"controller.jpg"), 0u);
}

TEST(SchemaDocuments, ALocalisedWidgetGetsItsStringInEveryPlace) {
  // The input puts a listed widget inside another listed one and adds a widget that is not listed,
  // so that replacing too much shows up as well as replacing too little. The outer widget has its
  // text in three places, a "label" and two "text" properties, next to a tooltip that must
  // survive.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- page -->\n<ui version=\"4.0\">\n"
      "  <widget class=\"QFrame\" name=\"frame_12\">\n    <label>Endstufe</label>\n"
      "    <property name=\"text\"><string>one</string></property>\n"
      "    <property name=\"text\"><string>two</string></property>\n"
      "    <property name=\"toolTip\"><string>kept</string></property>\n"
      "    <widget class=\"QLabel\" name=\"frame_7\"><property name=\"text\"><string>inner</string></property>"
      "</widget>\n  </widget>\n"
      "  <widget class=\"QLabel\" name=\"label_1\"><property name=\"text\"><string>not listed</string></property>"
      "</widget>\n</ui>\n";
  const std::string localised = LocaliseDocument(text, LocalisationTable(u"ControllerMonitorView.ac"));
  Parsed page(localised);
  Node* frame = page.Widget(u"frame_12");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Text(Child(frame, "label")), u"Power Stage");
  // The counter makes sure that both "text" properties are still there; without it a lost property
  // would go unnoticed, since the loop checks just what it finds.
  int texts = 0;
  for (Node* property = frame->first_node("property"); property; property = property->next_sibling("property")) {
    if (Attribute(property, "name") == u"text") {
      EXPECT_EQ(Text(Child(property, "string")), u"Power Stage");
      ++texts;
    } else {
      EXPECT_EQ(Text(Child(property, "string")), u"kept");
    }
  }
  EXPECT_EQ(texts, 2);
  EXPECT_EQ(ReadWidgetText(page.Widget(u"frame_7")), u"Stop") << "nested widgets are localised too";
  EXPECT_EQ(ReadWidgetText(page.Widget(u"label_1")), u"not listed");
  EXPECT_EQ(localised.find('\n'), std::string::npos) << "printed without indentation";
  // The word occurs in the input only inside the comment, so its absence shows that the comment is
  // gone.
  EXPECT_EQ(localised.find("page"), std::string::npos) << "comments are not kept";

  // A string the table names but the module lacks leaves the text; a text that does not parse is kept.
  const LocalisedWidget missing[] = {{u"label_1", 9999}};
  Parsed unchanged(LocaliseDocument(text, missing));
  EXPECT_EQ(ReadWidgetText(unchanged.Widget(u"label_1")), u"not listed");
  EXPECT_EQ(LocaliseDocument("<ui><widget name=\"frame_12\">", LocalisationTable(u"Overview.ac")),
            "<ui><widget name=\"frame_12\">");
  // This one parses but has no "ui" root, and comes back unchanged.
  EXPECT_EQ(LocaliseDocument("<other/>", LocalisationTable(u"Overview.ac")), "<other/>");
}

TEST(SchemaDocuments, ElementReadersTakeWhatTheLayoutGives) {
  Parsed page("<ui version=\"4.0\"><widget class=\"QDialog\" name=\"root\">" + Rect(0, 0, 878, 342) +
              "<widget class=\"QComboBox\" name=\"combo\">" + Rect(5, 6, 70, 20) +
              "<item><property name=\"text\"><string>first</string></property></item>"
              "<item><property name=\"text\"><string>zwei \xC3\xA4</string></property></item>"
              "<item/></widget>"
              "<widget class=\"QLineEdit\" name=\"edit\"><property name=\"readOnly\"><bool>true</bool></property>"
              "</widget>"
              "<widget class=\"QLineEdit\" name=\"editable\"><property name=\"readOnly\"><bool>True</bool>"
              "</property></widget>"
              "<widget class=\"QLabel\" name=\"bare\"/></widget></ui>");
  // The geometry is turned into edges, so the right edge is x plus width: for the combo box 5 + 70
  // = 75, and the bottom is 6 + 20 = 26.
  EXPECT_EQ(ReadWidgetGeometry(page.Widget(u"root")), CRect(0, 0, 878, 342));
  EXPECT_EQ(ReadWidgetGeometry(page.Widget(u"combo")), CRect(5, 6, 75, 26));
  EXPECT_EQ(ReadWidgetGeometry(page.Widget(u"bare")), CRect(0, 0, 0, 0)) << "no geometry: empty at the origin";
  // The empty "item" still gives an entry, an empty string, so the positions in the list stay
  // those of the document. The bytes C3 A4 of the input are UTF-8 for the single character U+00E4.
  EXPECT_EQ(ReadComboItems(page.Widget(u"combo")), (std::vector<std::u16string>{u"first", u"zwei \u00E4", u""}));
  EXPECT_TRUE(ReadReadOnly(page.Widget(u"edit")));
  EXPECT_FALSE(ReadReadOnly(page.Widget(u"editable"))) << "only the exact text";
  EXPECT_FALSE(ReadReadOnly(page.Widget(u"bare")));
  EXPECT_EQ(ReadWidgetText(page.Widget(u"bare")), u"");
}

TEST(SchemaDocuments, ALineIsABandOfItsWidthAcrossTheMiddle) {
  Parsed page(
      "<ui><widget class=\"QWidget\" name=\"content\">"
      "<widget class=\"Line\" name=\"across\">" +
      Rect(10, 20, 100, 31) +
      "<property name=\"lineWidth\"><number>2</number></property>"
      "<property name=\"orientation\"><enum>Qt::Horizontal</enum></property></widget>"
      "<widget class=\"Line\" name=\"down\">" +
      Rect(40, 5, 9, 60) +
      "<property name=\"lineWidth\"><number>3</number></property>"
      "<property name=\"direction\"><enum>Qt::LeftArrow</enum></property></widget>"
      "<widget class=\"Line\" name=\"thin\">" +
      Rect(0, 0, 50, 5) +
      "<property name=\"orientation\"><enum>Qt::Horizontal</enum></property></widget>"
      "</widget></ui>"
      "<ui><widget class=\"Line\" name=\"across\"><property name=\"direction\"><enum>Qt::RightArrow</enum>"
      "</property></widget></ui>");
  // The test text has two "ui" roots one after the other, the second playing the action document.
  // Ui and Widget look only into the first, so this node has to be reached by hand although it has
  // the same name as the layout's line.
  Node* action = page.parser->GetDocument().first_node("ui")->next_sibling("ui")->first_node("widget");
  const LineGeometry across = ReadLineGeometry(page.Widget(u"across"), action);
  EXPECT_TRUE(across.horizontal);
  // The offset is half of what the line width leaves, rounded down: (31 - 2) / 2 = 14, so the band
  // runs from 20 + 14 = 34 to 36 over the full width.
  EXPECT_EQ(across.band, CRect(10, 34, 110, 36)) << "2 pixels high, 14 below the top";
  EXPECT_EQ(across.direction, u"Qt::RightArrow") << "from the action widget";
  const LineGeometry down = ReadLineGeometry(page.Widget(u"down"), action);
  // A line with no "orientation" property is taken as vertical. Its band is centred across the
  // width instead: (9 - 3) / 2 = 3, giving 43 to 46, while the height stays 5 to 65.
  EXPECT_FALSE(down.horizontal);
  EXPECT_EQ(down.band, CRect(43, 5, 46, 65));
  EXPECT_EQ(down.direction, u"Qt::LeftArrow") << "the layout's own direction first";
  const LineGeometry thin = ReadLineGeometry(page.Widget(u"thin"), nullptr);
  // A missing "lineWidth" counts as 0, so the band collapses to an empty rectangle at 5 / 2 = 2.
  EXPECT_EQ(thin.band, CRect(0, 2, 50, 2)) << "line width 0";
  EXPECT_EQ(thin.direction, u"");
}

TEST(SchemaDocuments, TheScrollExtentIsTheFarthestEdgeOfTheContent) {
  Parsed page("<ui><widget class=\"QScrollArea\" name=\"area\">" + Rect(0, 40, 800, 200) +
              "<widget class=\"QWidget\" name=\"content\">" + Rect(0, 0, 5000, 5000) +
              "<widget class=\"QFrame\" name=\"a\">" + Rect(10, 300, 100, 50) +
              "</widget>"
              "<widget class=\"QLabel\" name=\"b\">" +
              Rect(600, 5, 320, 20) +
              "</widget>"
              "<widget class=\"QLabel\" name=\"c\"/></widget>"
              "<widget class=\"QWidget\" name=\"second\"><widget class=\"QLabel\" name=\"d\">" +
              Rect(0, 0, 10, 400) +
              "</widget></widget></widget>"
              "<widget class=\"QScrollArea\" name=\"empty\"/></ui>");
  // The two edges come from different widgets: the width from b, 600 + 320 = 920, and the height
  // from d, 0 + 400, which lies in a second content widget. The 5000 of the content itself and the
  // size of the area do not count, and c without geometry adds nothing.
  EXPECT_EQ(ReadScrollExtent(page.Widget(u"area")), CSize(920, 400));
  EXPECT_EQ(ReadScrollExtent(page.Widget(u"empty")), CSize(0, 0));
  EXPECT_EQ(ReadScrollExtent(nullptr), CSize(0, 0));
}

}  // namespace

namespace {

// A window chain as the frame hosts a control: the main window, its MDI area, the frame of the view that
// holds the control, the view, the control, and a page inside it.
class Chain : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(frame.Create(nullptr, u"frame", WS_POPUP, CRect(0, 0, 900, 700), nullptr, 0));
    CWnd* parent = &frame;
    // Each window is created as a child of the one before it, so the order of this list is the
    // nesting and a parent exists before its child. The sizes differ from the frame's 700, so a
    // height read from the main window would show.
    for (CWnd* window : {&area, &containerFrame, &view, &control, &page}) {
      ASSERT_TRUE(window->Create(nullptr, u"", WS_CHILD, CRect(0, 0, 800, 600), parent, 0));
      parent = window;
    }
  }
  // Recognises the control by its address, as these plain windows have no type of their own to
  // tell it by. The lambda refers to the fixture and must not outlive it.
  std::function<bool(const CWnd*)> IsControl() {
    return [this](const CWnd* window) { return window == &control; };
  }
  // Declared from the outside in: C++ destroys members in reverse, so the inner windows go before
  // their parents.
  CWnd frame, area, containerFrame, view, control, page;
};

TEST_F(Chain, TheHostFrameHeightIsThePlacementThreeParentsAboveTheControl) {
  // The search goes up from the page, meets the control at once, and then takes three more
  // parents: view, containerFrame, area. The result is the area's 600.
  EXPECT_EQ(GetHostFrameHeight(&page, IsControl()), 600) << "above the control: its view, the view's frame, the area";
  // Only the area is resized, so the changed result proves which window is measured.
  area.MoveWindow(0, 0, 800, 646);
  EXPECT_EQ(GetHostFrameHeight(&page, IsControl()), 646);
  EXPECT_FALSE(IsLargeFrame(GetHostFrameHeight(&page, IsControl())));
  area.MoveWindow(0, 0, 800, 647);
  EXPECT_TRUE(IsLargeFrame(GetHostFrameHeight(&page, IsControl())));

  // No control above the window, or one with fewer than three parents: the screen's work area.
  RECT work{};
  ASSERT_TRUE(GetNearestWorkArea(&page, &work));
  EXPECT_EQ(GetMonitorWorkHeight(&page), work.bottom - work.top);
  EXPECT_EQ(GetHostFrameHeight(&page, [](const CWnd*) { return false; }), work.bottom - work.top);
  // With containerFrame as the match just two parents remain, area and frame, so the third step
  // finds no window and the work area is used.
  EXPECT_EQ(GetHostFrameHeight(&page, [this](const CWnd* w) { return w == &containerFrame; }), work.bottom - work.top);
  // Starting at the control itself, the first window tested is the view, so the predicate matches
  // nothing on the way up.
  EXPECT_EQ(GetHostFrameHeight(&control, IsControl()), work.bottom - work.top) << "the search starts at the parent";
  EXPECT_EQ(GetHostFrameHeight(nullptr, IsControl()), work.bottom - work.top);
}

}  // namespace
