// The seven shipped documents as the pages' code relies on them: only the widget classes the pages build,
// names unique in each document, the root dialog's size, the header band and the page area, the groups of
// the Controller page with their members in document order, the controller objects bound where the page
// logic switches them, the status lines, every picture name resolving to a JPEG that decodes, every
// localised widget present with its string in the table, each action widget printing to fewer than 4,096
// characters, and the localised texts as GetResourceText gives them.
#include <gtest/gtest.h>

#include <QImage>
#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ControllerGroups.h"
#include "controls/schema/SchemaDocuments.h"
#include "controls/schema/SchemaResources.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"

namespace {

using namespace korvel::schema;
using korvel::text::Utf16ToUtf8;

// The parser comes from its default member initialiser, so it exists before the constructor body
// uses it although it is declared after the text. The checks are EXPECT ones because googletest's
// ASSERT macros cannot be used in a constructor. A document without a "ui" root leaves `ui` null,
// which Widgets and TopLevel turn into an empty list. The node pointers handed out belong to the
// parser's document, so they must not outlive this object.
struct Document {
  explicit Document(UINT id) : text(ResourceText(u"XML", id)) {
    EXPECT_FALSE(text.empty()) << id;
    EXPECT_TRUE(parser->ParseText(CStdStr<char>(text.c_str()))) << id;
    ui = parser->GetDocument().first_node("ui");
    EXPECT_NE(ui, nullptr) << id;
  }
  // Every "widget" element below `from`, parents first.
  void Walk(Node* from, std::vector<Node*>& out) const {
    // Only direct "widget" children are followed, so a widget wrapped in another element is not
    // reached. Each node is pushed before the recursion into it: a root holding A, with its child
    // A1, and then B yields root, A, A1, B.
    for (Node* child = from->first_node("widget"); child != nullptr; child = child->next_sibling("widget")) {
      out.push_back(child);
      Walk(child, out);
    }
  }
  std::vector<Node*> Widgets() const {
    std::vector<Node*> all;
    if (ui != nullptr) Walk(ui, all);
    return all;
  }
  // Stops at one level. The tests read action documents this way, taking each widget directly
  // below the root as one annotation, and use the same list to prove that a layout has a single
  // root.
  std::vector<Node*> TopLevel() const {
    std::vector<Node*> top;
    for (Node* child = ui ? ui->first_node("widget") : nullptr; child; child = child->next_sibling("widget")) {
      top.push_back(child);
    }
    return top;
  }
  // Gives the first match in the order of Walk, or null. With a duplicate name the later widget
  // could not be reached through here, which is one reason the names have to be unique.
  Node* Find(const std::u16string& name) const {
    for (Node* widget : Widgets()) {
      if (Attribute(widget, "name") == name) return widget;
    }
    return nullptr;
  }
  std::string text;
  std::unique_ptr<XML_PARSER> parser = std::make_unique<XML_PARSER>();
  Node* ui = nullptr;
};

// Compared by exact spelling, so a class newly used in a layout has to be added here too. "Line"
// without the Q is how Qt Designer writes a separator.
const std::set<std::u16string> kClasses = {u"QDialog",     u"QScrollArea", u"QWidget",   u"QFrame",    u"QLabel",
                                           u"QPushButton", u"QLineEdit",   u"QComboBox", u"QCheckBox", u"Line"};

// One size variant of a page: its layout, the action document that annotates it, the name that
// selects its localisation table, and the width and height expected of the root dialog.
struct Page {
  UINT layout;
  UINT actions;
  const char16_t* actionName;
  CSize size;
};
// Both Controller variants share one action document, while Overview has one for each variant. The
// two rows of a page share the table name, so one localisation table has to fit both of its
// variants.
const Page kPages[] = {
    {IDR_SCHEMA_CONTROLLER_UI_COMPACT, IDR_SCHEMA_CONTROLLER_AC, u"ControllerMonitorView.ac", CSize(878, 342)},
    {IDR_SCHEMA_CONTROLLER_UI_LARGE, IDR_SCHEMA_CONTROLLER_AC, u"ControllerMonitorView.ac", CSize(1068, 495)},
    {IDR_SCHEMA_OVERVIEW_UI_COMPACT, IDR_SCHEMA_OVERVIEW_AC_COMPACT, u"Overview.ac", CSize(878, 342)},
    {IDR_SCHEMA_OVERVIEW_UI_LARGE, IDR_SCHEMA_OVERVIEW_AC_LARGE, u"Overview.ac", CSize(922, 512)},
};

// The property of an action widget with that name (the first), and the texts of all of them.
std::vector<std::u16string> PropertyTexts(const Node* widget, std::string_view name) {
  std::vector<std::u16string> texts;
  for (Node* p = widget->first_node("property"); p != nullptr; p = p->next_sibling("property")) {
    // The attribute is UTF-16 and the wanted name is narrow, hence the conversion. A property that
    // occurs twice gives two texts in document order, and one that is absent gives an empty
    // vector.
    if (Utf16ToUtf8(Attribute(p, "name")) == name) texts.push_back(Text(p));
  }
  return texts;
}

TEST(SchemaConformance, LayoutsHoldOnlyBuiltClassesUnderTheirRootDialog) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.layout);
    const Document layout(page.layout);
    ASSERT_NE(layout.ui, nullptr);
    EXPECT_EQ(Attribute(layout.ui, "version"), u"4.0");
    const std::vector<Node*> top = layout.TopLevel();
    // Fatal, because the next checks index the first element.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(Attribute(top[0], "class"), u"QDialog");
    EXPECT_EQ(ReadWidgetGeometry(top[0]), CRect(0, 0, page.size.cx, page.size.cy));
    std::set<std::u16string> names;
    for (Node* widget : layout.Widgets()) {
      EXPECT_EQ(kClasses.count(Attribute(widget, "class")), 1u) << Utf16ToUtf8(Attribute(widget, "class"));
      // The second member of insert's result is false when the name was already in the set, so the
      // duplicate itself is reported at its second occurrence.
      EXPECT_TRUE(names.insert(Attribute(widget, "name")).second) << Utf16ToUtf8(Attribute(widget, "name"));
      // No Qt layout element may be present: a widget's place comes from its geometry property
      // alone, which is what ReadWidgetGeometry reads.
      EXPECT_EQ(Child(widget, "layout"), nullptr);
      const CRect rect = ReadWidgetGeometry(widget);
      EXPECT_LE(rect.right, page.size.cx) << Utf16ToUtf8(Attribute(widget, "name"));
    }
    // A header band marked in the action document, and a page area whose content has an extent.
    const Document actions(page.actions);
    // The action document marks the header through a "type" property whose enum is Qt::Header, and
    // the loop keeps the last such widget. The marker carries no class check of its own; the name
    // leads to the layout widget that has to be the QScrollArea.
    Node* header = nullptr;
    for (Node* action : actions.TopLevel()) {
      Node* type = Property(action, "type");
      if (type != nullptr && Text(Child(type, "enum")) == u"Qt::Header") header = action;
    }
    ASSERT_NE(header, nullptr);
    Node* band = layout.Find(Attribute(header, "name"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(Attribute(band, "class"), u"QScrollArea");
    Node* area = layout.Find(u"scrollArea");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(Attribute(Child(area, "widget"), "class"), u"QWidget");
    // The extent is taken from the widgets inside the content, not from the content's own
    // rectangle. Its height may not exceed that of the area, so the page area needs no vertical
    // scrolling; the width only has to be above zero, which rules out an empty content.
    const CSize extent = ReadScrollExtent(area);
    EXPECT_GT(extent.cx, 0);
    EXPECT_LE(extent.cy, ReadWidgetGeometry(area).Height());
  }
}

TEST(SchemaConformance, ActionWidgetsAnnotateLayoutWidgetsAndPrintShort) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.actions);
    const Document layout(page.layout);
    const Document actions(page.actions);
    for (Node* action : actions.TopLevel()) {
      const std::u16string name = Attribute(action, "name");
      // An annotation finds its widget by name alone, so a renamed layout widget would leave its
      // annotation without a target. The class has to agree as well.
      Node* target = layout.Find(name);
      ASSERT_NE(target, nullptr) << Utf16ToUtf8(name);
      EXPECT_EQ(Attribute(target, "class"), Attribute(action, "class")) << Utf16ToUtf8(name);
      std::string printed;
      // Printing without indentation gives the shortest form, and nested elements count towards
      // the length. The limit is in bytes of UTF-8 and strict: 4,095 passes, 4,096 fails.
      rapidxml::print(std::back_inserter(printed), *action, rapidxml::print_no_indenting);
      EXPECT_LT(printed.size(), 4096u) << Utf16ToUtf8(name);
    }
  }
}

TEST(SchemaConformance, TheControllerPagesGroupsListTheirMembersInDocumentOrder) {
  const auto& groups = kControllerGroups;
  const Document actions(IDR_SCHEMA_CONTROLLER_AC);
  std::map<std::u16string, std::vector<std::u16string>> found;
  for (Node* action : actions.TopLevel()) {
    // A widget can carry several "group" properties and is then listed under each of them.
    // Appending while walking the document keeps the members in document order, which the vector
    // comparison below depends on.
    for (const std::u16string& group : PropertyTexts(action, "group"))
      found[group].push_back(Attribute(action, "name"));
  }
  // The count has to be checked before the loop below, because `found[group]` inserts an empty
  // entry for a group that is missing and would change the size. A missing and an extra group
  // together keep the count equal, but then the comparison of the members fails on the empty
  // entry.
  EXPECT_EQ(found.size(), groups.size()) << "exactly these groups";
  for (const auto& [group, members] : groups) EXPECT_EQ(found[group], members) << Utf16ToUtf8(group);
  // The QFrames of the page, and the blocks whose captions and values the digital inputs rebuild.
  const Document layout(IDR_SCHEMA_CONTROLLER_UI_COMPACT);
  for (const char16_t* frame : {u"frame_5", u"frame_6", u"frame_7", u"frame_8", u"frame_9", u"frame_11", u"frame_12",
                                u"frame_13", u"frame_14", u"frame_15"}) {
    ASSERT_NE(layout.Find(frame), nullptr);
    EXPECT_EQ(Attribute(layout.Find(frame), "class"), u"QFrame") << Utf16ToUtf8(frame);
  }
  for (const char16_t* block : {u"frame_15", u"frame_7"}) {
    Node* action = actions.Find(block);
    ASSERT_NE(action, nullptr);
    // The captions are a direct child element of the widget, whereas the values are a property,
    // hence Child here and Property on the next line.
    EXPECT_NE(Child(action, "labelList"), nullptr);
    Node* values = Property(action, "valueList");
    ASSERT_NE(values, nullptr);
    for (Node* v = values->first_node("value"); v != nullptr; v = v->next_sibling("value")) {
      // Nothing may be bound here, since a binding would compete with the values the digital
      // inputs put in. The default has to exist as the text to start from.
      EXPECT_EQ(Child(v, "bind"), nullptr) << "values with a default only";
      EXPECT_NE(Child(v, "default"), nullptr);
    }
  }
}

// "index/sub type" of every object bound in the valueList of a widget, in order.
std::vector<std::string> BoundObjects(const Document& actions, const std::u16string& name) {
  std::vector<std::string> objects;
  Node* action = actions.Find(name);
  Node* values = action ? Property(action, "valueList") : nullptr;
  // A missing widget or a missing "valueList" ends in an empty result, which then differs from the
  // expected list instead of crashing. The objects of all values go into one flat list, so the
  // borders between values are not visible: a value binding two objects looks like two values
  // binding one each.
  for (Node* v = values ? values->first_node("value") : nullptr; v; v = v->next_sibling("value")) {
    for (Node* o = Child(Child(v, "bind"), "object"); o != nullptr; o = o->next_sibling("object")) {
      objects.push_back(
          Utf16ToUtf8(Text(Child(o, "index")) + u"/" + Text(Child(o, "subIndex")) + u" " + Attribute(o, "type")));
    }
  }
  return objects;
}

TEST(SchemaConformance, TheControllerPageBindsTheObjectsItsLogicSwitches) {
  const Document actions(IDR_SCHEMA_CONTROLLER_AC);
  const std::vector<std::string> inputs = {"0x3010/0x01 read", "0x3010/0x02 read", "0x3010/0x03 read",
                                           "0x3010/0x04 read", "0x3010/0x05 read", "0x3010/0x06 read"};
  // The order counts, because whole vectors are compared: the six digital inputs come first and
  // the two further objects are appended, eight entries in all. An additional object in the
  // document fails the test just as a missing one does.
  std::vector<std::string> withPwm = inputs;
  withPwm.push_back("0x3004/0x00 read");
  withPwm.push_back("0x3014/0x00 read");
  for (const char16_t* name : {u"label_16", u"label_6", u"label_27"}) EXPECT_EQ(BoundObjects(actions, name), withPwm);
  for (const char16_t* name : {u"label_7", u"label_8", u"label_9"}) EXPECT_EQ(BoundObjects(actions, name), inputs);
  EXPECT_EQ(BoundObjects(actions, u"frame_6"), (std::vector<std::string>{"0x3020/0x02 read", "0x3021/0x02 read",
                                                                         "0x4140/0x03 write", "0x4141/0x03 write"}));
  // This is the first of the two read objects and the first of the two write objects of frame_6,
  // so the two frames share these bindings.
  EXPECT_EQ(BoundObjects(actions, u"frame_9"), (std::vector<std::string>{"0x3020/0x02 read", "0x4140/0x03 write"}));
  EXPECT_EQ(BoundObjects(actions, u"frame_11"), (std::vector<std::string>{"0x3020/0x03 read", "0x3021/0x03 read"}));
  EXPECT_EQ(BoundObjects(actions, u"frame_13"),
            (std::vector<std::string>{"0x3029/0x01 read", "0x3030/0x01 read", "0x4200/0x01 write", "0x4201/0x01 write",
                                      "0x4202/0x01 write"}));

  // Status lines: the six ids of the info register among its members, each with a picture and a mode.
  const std::map<std::u16string, std::vector<std::u16string>> statuses = {
      {u"frame_5", {u"SInfoRegister_PWMSetValueInputLimitationActive"}},
      {u"frame_6", {u"SInfoRegister_PWMSetValueInputLimitationActive"}},
      {u"frame_9", {u"SInfoRegister_PWMSetValueInputLimitationActive"}},
      {u"frame_11", {u"SInfoRegister_CurrentLimitationActive", u"SInfoRegister_SpeedLimitationActive"}},
      {u"frame_12",
       {u"SInfoRegister_OutputVoltageSaturated", u"SInfoRegister_AplifierLimitationActive",
        u"SInfoRegister_MotorLimitationActive"}},
  };
  // The ids are compared in document order and exactly as spelled. Three of the frames share one
  // id, which is why five lists hold only six different ids.
  for (const auto& [name, ids] : statuses) {
    Node* list = Property(actions.Find(name), "statusList");
    ASSERT_NE(list, nullptr) << Utf16ToUtf8(name);
    std::vector<std::u16string> got;
    for (Node* s = list->first_node("status"); s != nullptr; s = s->next_sibling("status")) {
      got.push_back(Attribute(s, "id"));
      EXPECT_FALSE(Attribute(s, "img").empty());
      EXPECT_TRUE(Attribute(s, "mode") == u"enabled" || Attribute(s, "mode") == u"disabled");
    }
    EXPECT_EQ(got, ids) << Utf16ToUtf8(name);
  }
}

TEST(SchemaConformance, EveryPictureNameIsADecodableJpegAndEveryLocalisedWidgetIsThere) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.layout);
    const Document layout(page.layout);
    const Document actions(page.actions);
    for (Node* widget : layout.Widgets()) {
      // The two kinds of picture are stored differently: a "pixmap" property holds the file name
      // as the text of its element, while an "icon" property wraps it in an "iconset" whose
      // "normaloff" child has the name. The pair gives the property and the element to look for.
      for (const auto& [property, element] : {std::pair{"pixmap", "pixmap"}, std::pair{"icon", "iconset"}}) {
        Node* holder = Child(Property(widget, property), element);
        if (holder == nullptr) continue;
        const std::u16string image =
            property == std::string_view("icon") ? Text(Child(holder, "normaloff")) : Text(holder);
        const UINT id = PictureResourceId(image);
        // Zero is the answer for a name that is not in the table, so it must not be used for the
        // lookup that follows.
        ASSERT_NE(id, 0u) << Utf16ToUtf8(image);
        const auto* file = korvel::resources::FindFile(korvel::resources::ResId::Named(u"JPEG"), static_cast<WORD>(id),
                                                       korvel::resources::ThisModule());
        ASSERT_NE(file, nullptr);
        QImage decoded;
        // Naming the format makes Qt decode the data as JPEG instead of working out the type from
        // the content.
        EXPECT_TRUE(decoded.loadFromData(file->data.data(), static_cast<int>(file->data.size()), "JPEG"))
            << Utf16ToUtf8(image);
        // An image that failed to decode is null and has width 0, so it fails here too.
        EXPECT_GE(decoded.width(), 32);
      }
    }
    for (const LocalisedWidget& entry : LocalisationTable(page.actionName)) {
      std::u16string text;
      EXPECT_TRUE(korvel::resources::LoadString(entry.stringId, text, korvel::resources::ThisModule()))
          << entry.stringId;
      // One table serves both documents of a page, so an entry may name a widget of either. An
      // entry found in neither would be a string with no place to go.
      EXPECT_TRUE(actions.Find(std::u16string(entry.name)) != nullptr || layout.Find(std::u16string(entry.name)))
          << Utf16ToUtf8(entry.name);
    }
  }
}

TEST(SchemaConformance, ResourceTextsAreLocalisedButTheControllerLayout) {
  // 646 is the last height that gets the compact variant and 647 the first that gets the large
  // one, so the two passes cover both.
  for (int height : {646, 647}) {
    SCOPED_TRACE(height);
    const std::string layout = GetResourceText(u"ControllerMonitorView.ui", height);
    // The Controller layout is handed out unprocessed. A text that had been parsed and printed
    // again would lose its line breaks and comments and could not match the resource.
    EXPECT_EQ(layout, ResourceText(u"XML", DocumentResourceId(u"ControllerMonitorView.ui", height))) << "byte for byte";
    const Document overview(DocumentResourceId(u"Overview.ui", height));
    std::unique_ptr<XML_PARSER> localised = std::make_unique<XML_PARSER>();
    const std::string text = GetResourceText(u"Overview.ui", height);
    ASSERT_TRUE(localised->ParseText(CStdStr<char>(text.c_str())));
    EXPECT_EQ(text.find('\n'), std::string::npos) << "printed again";
    const std::string actions = GetResourceText(u"ControllerMonitorView.ac", height);
    EXPECT_NE(actions.find("<label>Power Stage</label>"), std::string::npos);
    EXPECT_NE(text.find("<string>Inputs / Outputs</string>"), std::string::npos);
    // Looking for the escaped form proves that the ampersand is written back as an entity. A bare
    // one would make the text unparsable for its next reader.
    EXPECT_NE(GetResourceText(u"Overview.ac", height).find("<label>Digital Inputs &amp; Outputs</label>"),
              std::string::npos)
        << "an escaped text stays escaped";
  }
}

}  // namespace
