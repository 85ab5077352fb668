// The Overview page's logic on freshly loaded page documents and the reference dictionary: for each
// controller configuration, the widgets shown and hidden, the objects the value fields display, the status
// lines, texts, icons and links, compared with tables of expected annotations.
#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MonitorTestSupport.h"
#include "controls/monitor/ControllerMonitorMessages.h"
#include "controls/monitor/pages/OverviewPageLogic.h"
#include "controls/schema/SchemaDocuments.h"
#include "dtm/vantra/parameters/ParameterConditions.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

using namespace korvel::monitor;
using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;
using monitor_test::Monitor;
namespace schema = korvel::schema;

namespace {

// All 32 bits set, so no four-bit field of the word is 0, the code the cases use for a slot that
// is not used. Fill casts it to int, which makes the table's tag -1.
constexpr std::uint32_t kUnset = 0xFFFFFFFFu;

// What the monitor's logic would have read from the controller.
struct Configuration {
  // Names the case in the failure trace. The tables set fields with designated initializers, which
  // C++ requires in declaration order, so a field moved here breaks the cases that name it.
  const char* name;
  std::uint8_t mode = 1;
  // Four bits a field, lowest first: field 0 is AI1, field 3 is P1 and field 4 is P2, while fields
  // 2 and 7 belong to digital lines. 0x00094001 thus gives AI1 code 1, P1 code 4 and P2 code 9.
  std::uint32_t analogInputs = kUnset;
  // The low four bits are the code of AO1 and the next four that of the second output: 0x31 is
  // code 1 on AO1 and code 3 on the second.
  std::uint32_t analogOutputs = kUnset;
  std::uint32_t digitalInputs = 0;
  // The digital output configuration, the line setup (per line: bit 0 an output, bit 1 the falling edge)
  // and the digital output state.
  std::uint32_t digitalOutputs = 0;
  std::uint32_t setup = 0;
  // Indexed by function code, not by line: bit n tells whether output function n is active. 0x0004
  // marks function 2, on whichever line it is configured.
  std::uint16_t outputState = 0;
  std::uint8_t motor = 0;
  std::uint8_t rotor = 0;
  std::uint8_t speed = 0;
  // Bit n stands for the status whose text has key n in the info register labels; 0x20 sets bit 5.
  std::int32_t infoRegister = 0;
  // Objects taken out of the view's dictionary.
  std::vector<std::pair<int, int>> missing = {};
  // The minimal speed's condition kept (it does not hold on the dictionary's own values) or taken away.
  bool minimalSpeedCondition = false;
  // The PWM output's state object 0x3005/5: taken away, without its condition, or with it (it does not hold).
  enum { kNoPwmOutput, kPwmOutput, kPwmOutputNotSupported } pwmOutput = kNoPwmOutput;
};

// A widget of the page and whether an operation has left it shown, as IsShown reads it.
struct Visible {
  const char* widget;
  bool visible;
};
// One expected string of a widget, read by Annotated from the page's documents and not from the
// live widget. The kinds "disabled" and "direction" are used as well.
struct Annotation {
  const char* widget;
  const char* what;  // "active" (the value field's active objects), "link", "icon", "text", "enabled"
  const char* expected;
};

// Load builds a monitor for one case, puts an edited dictionary and the configuration into its
// view, and then Run calls a single page operation on it. Expect compares the result: visibility
// from the live widgets, everything else from the action and layout documents. Operations change
// the page they work on, so a case needs its own Load.
class OverviewPage : public ::testing::Test {
 protected:
  // The pages loaded; with a device, the monitor's logic is bound to it, so that the page reads objects
  // from it.
  void Open(monitor_test::TestDevice* device) {
    // Each call starts with a new monitor, so no widget hidden or document changed by the previous
    // case is left. The new one is constructed before the assignment destroys the old one.
    monitor = std::make_unique<Monitor>(device != nullptr);
    // The pages load once the mode is known.
    monitor->view.WithConfiguration([](MonitorConfiguration& m) {
      // Only there to get the pages loaded. Load later overwrites the mode with that of its case.
      m.mode = 1;
      m.analogFunction = 0;
      m.ixr = 0;
      return true;
    });
    monitor->view.PostMessage(kShowPage, 0, 0);
    // A posted message is handled later, when the window's messages are pumped. A worker pass
    // before the request has reached the queue would find nothing to carry out, and the wait for
    // the pages below would fail.
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor->view.GetWorkQueue().count(kShowPage) == 1; }));
    monitor->WorkerPass();
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor->view.AllPagesReady(); }));
    if (device != nullptr) {
      // The logic is bound only after both pages are ready. Without a device this step is left
      // out, and the operations work on the view's dictionary and configuration alone.
      ASSERT_TRUE(monitor->Init(*device));
    }
  }
  // The configuration's values and tables over the reference dictionary; with a device, the logic is
  // bound to it.
  void Load(const Configuration& c, monitor_test::TestDevice* device = nullptr) {
    Open(device);
    // An ASSERT in Open returns from Open only. Without this check Load would go on with a monitor
    // whose pages are not ready.
    if (HasFatalFailure()) return;

    // The image is read again for each case, so the removals and replacements below never add up
    // from one case to the next.
    CParameterDictionary dictionary;
    ASSERT_TRUE(LoadDictionaryImage(monitor_test::ReadBytes(REFERENCE_DICTIONARY_IMAGE), dictionary));
    for (const auto& [index, sub] : c.missing) {
      // Repeated until no entry of this index and sub-index is found, so duplicates go too and a
      // pair that is not there is passed over. The ASSERT inside also ends the loop should a
      // removal fail, as the same entry would otherwise be found forever.
      while (CParameterEntry* entry =
                 dictionary.FindEntry(static_cast<std::uint16_t>(index), static_cast<std::uint16_t>(sub))) {
        ASSERT_TRUE(dictionary.RemoveEntry(entry));
      }
    }
    // The reference dictionary's analog output configuration has no sub-entries; the fixture gives it the
    // two of a controller that names its outputs.
    if (CParameterEntry* outputs = dictionary.FindEntry(0x4132, 0)) {
      CParameterEntry* inputs = dictionary.FindEntry(0x4130, 0);
      ASSERT_NE(inputs, nullptr);
      CParameterEntry named(*inputs);
      // Only the copy gets the new index; the input configuration stays in place under 0x4130. The
      // old entry is removed before the copy is added, so that a later lookup of 0x4132 does not
      // find the one without sub-entries. Fill then takes the output names from the copy.
      named.SetIndex(0x4132);
      ASSERT_TRUE(dictionary.RemoveEntry(outputs));
      ASSERT_TRUE(dictionary.AddEntryCopy(&named));
    }
    // The reference's digital output configuration has no sub-entries either: it gets the input's.
    if (CParameterEntry* outputs = dictionary.FindEntry(0x4123, 0)) {
      CParameterEntry named(*dictionary.FindEntry(0x4121, 0));
      named.SetIndex(0x4123);
      ASSERT_TRUE(dictionary.RemoveEntry(outputs));
      ASSERT_TRUE(dictionary.AddEntryCopy(&named));
    }
    // The PWM output's value, whose condition does not hold on the dictionary's values.
    CParameterEntry* pwm = dictionary.FindEntry(0x3005, 5);
    ASSERT_NE(pwm, nullptr);
    // The cases rest on this entry having a condition. If the reference image lost it, "with a
    // condition that fails" and "without a condition" would test the same thing.
    ASSERT_NE(pwm->GetConditionalSupport(), nullptr);
    if (c.pwmOutput == Configuration::kNoPwmOutput) {
      // The entry is gone after this, and the pointer must not be used again. The next test
      // compares the same field with another value, so it cannot hold in this case. The third
      // value enters neither branch and leaves the entry and its condition as they are.
      ASSERT_TRUE(dictionary.RemoveEntry(pwm));
    }
    if (c.pwmOutput == Configuration::kPwmOutput) pwm->SetConditionalSupport(nullptr);
    // A case may have taken 0x4111 out through its missing list; the lookup then gives null and
    // there is no condition to remove.
    if (CParameterEntry* minimal = dictionary.FindEntry(0x4111, 0); minimal && !c.minimalSpeedCondition) {
      minimal->SetConditionalSupport(nullptr);
    }
    // The edited dictionary reaches the view through its stored form, the way the view takes one
    // in. The string is built from iterators and so has an explicit length: zero bytes in the
    // image do not cut it short.
    const std::vector<std::uint8_t> image = StoreDictionaryImage(dictionary);
    ASSERT_TRUE(monitor->view.LoadParameterDictionary(std::string(image.begin(), image.end())));

    // This must follow the loading of the dictionary, because Fill looks up the sub-entry names in
    // the view's dictionary.
    monitor->view.WithConfiguration([&](MonitorConfiguration& m) {
      m.mode = c.mode;
      m.feedback = c.motor;
      m.rotorFeedback = c.rotor;
      m.speedFeedback = c.speed;
      m.infoRegister = c.infoRegister;
      // Keyed by bit number. Bit 8 is left out on purpose: the info register test expects its
      // status to have an empty text.
      m.infoRegisterLabels = {{1, "Motor"}, {2, "Amplifier"}, {5, "Current"}, {6, "Speed"}, {7, "PWM"}};
      Fill(m.analogInputs, 0x4130, c.analogInputs);
      Fill(m.analogOutputs, 0x4132, c.analogOutputs);
      Fill(m.digitalItemC, 0x4121, c.digitalInputs);
      Fill(m.digitalItemD, 0x4123, c.digitalOutputs);
      m.digitalPolarity.Clear();
      // For the polarity only the tag matters here; it carries the setup word, and the table
      // itself gets no texts.
      m.digitalPolarity.SetTag(static_cast<int>(c.setup));
      m.digitalLabels.Clear();
      m.digitalLabels.SetTag(0);
      for (int n = 1; n <= 4; ++n) {
        const std::u16string number = Utf8ToUtf16(std::to_string(n));
        m.digitalLabels.SetTexts(u"SDigitalInOut" + number, u"Level " + number, u"");
      }
      // The state records: a function text names a record member, the member its display text.
      m.digitalTableA.Clear();
      m.digitalTableA.SetValue(0);
      m.digitalTableA.Add(u"SDigitalInputsFunctionalities_Enable", u"F:V_PinDI1", u"On");
      m.digitalTableB.Clear();
      m.digitalTableB.SetValue(c.outputState);
      m.digitalTableB.Add(u"SOutput2", u"F:V_PinDI2", u"Output on");
      return true;
    });
  }
  // A configuration word and its table: each sub-entry's name to "F:<name>".
  void Fill(CMonitorTextTable& table, int index, std::uint32_t value) {
    table.Clear();
    // The tag keeps the whole configuration word, while the texts come from the dictionary. If the
    // entry is missing, the table has its tag but no texts.
    table.SetTag(static_cast<int>(value));
    if (CParameterEntry* entry =
            monitor->view.GetParameterDictionary()->FindEntry(static_cast<std::uint16_t>(index), 0)) {
      for (int i = 0; i < entry->GetStructMemberCount(); ++i) {
        table.SetTexts(entry->GetStructMemberName(i), u"F:" + entry->GetStructMemberName(i), u"");
      }
    }
  }
  // The operations are plain function pointers that receive the view, so all they work on comes
  // from it. They run through OnPage for page 0, the Overview page, and the returned flag tells
  // whether the operation asks for a reload.
  bool Run(bool (*operation)(CControllerMonitorView&)) {
    return monitor->view.OnPage(0, [&] { return operation(monitor->view); });
  }
  CQTSchemaBody& Page() { return *monitor->view.GetPage(0); }
  bool IsShown(const char* widget) {
    for (const auto& record : Page().GetWidgetRecords()) {
      // Qt's isHidden tells whether the widget itself was hidden. isVisible would also be false
      // while a parent is not on screen, and the tests here never show the page, so it could not
      // tell the two apart.
      if (record->name == Utf8ToUtf16(widget)) return !record->window->GetWidget()->isHidden();
    }
    // A name that is not on the page must not count as hidden; otherwise a misspelt widget in a
    // row that expects false would pass.
    ADD_FAILURE() << "no widget " << widget;
    return false;
  }
  Node* ActionWidget(const char* widget) {
    Node* root = Page().GetActionDocument()->GetDocument().first_node("ui");
    // The action document lists its widgets directly under "ui", so one level is enough here. The
    // layout document nests them and needs the recursive search of FindNamed.
    for (Node* w = root ? root->first_node("widget") : nullptr; w; w = w->next_sibling("widget")) {
      if (schema::Attribute(w, "name") == Utf8ToUtf16(widget)) return w;
    }
    return nullptr;
  }
  // Searches depth first in document order, so an outer widget is found before one inside it. Only
  // "widget" elements can match, but the search also goes down through the elements between them,
  // such as layouts and their items. A null node gives null.
  static Node* FindNamed(Node* node, const std::u16string& name) {
    for (Node* child = node ? node->first_node() : nullptr; child; child = child->next_sibling()) {
      if (child->type() != rapidxml::node_element) continue;
      // Compared with its length, as rapidxml hands out a name as pointer and size and need not
      // end it with a zero.
      if (std::string_view(child->name(), child->name_size()) == "widget" && schema::Attribute(child, "name") == name) {
        return child;
      }
      if (Node* found = FindNamed(child, name)) return found;
    }
    return nullptr;
  }
  Node* LayoutWidget(const char* widget) {
    return FindNamed(&Page().GetLayoutDocument()->GetDocument(), Utf8ToUtf16(widget));
  }
  // The objects of a widget's value list in a mode, as "index/subIndex" joined by blanks.
  std::string ObjectsIn(const char* widget, const char* mode) {
    // Follows valueList, value, bind and object, and takes the objects whose mode attribute is
    // exactly the one asked for. The result keeps document order and the spelling of the numbers,
    // so an expected string must be written the same way: "0x3020/0x02", not "0x3020/2". A value
    // without a bind adds nothing, and no match gives an empty string.
    std::string joined;
    Node* list = schema::Property(ActionWidget(widget), "valueList");
    for (Node* v = list ? list->first_node("value") : nullptr; v; v = v->next_sibling("value")) {
      for (Node* o = v->first_node("bind") ? v->first_node("bind")->first_node("object") : nullptr; o;
           o = o->next_sibling("object")) {
        if (schema::Attribute(o, "mode") != Utf8ToUtf16(mode)) continue;
        if (!joined.empty()) joined += " ";
        joined +=
            Utf16ToUtf8(schema::Text(schema::Child(o, "index")) + u"/" + schema::Text(schema::Child(o, "subIndex")));
      }
    }
    return joined;
  }
  std::string Annotated(const Annotation& a) {
    const std::string what = a.what;
    // These two kinds are also the names of object modes. "enabled" is not among them: as a kind
    // it means the widget's property of that name, so the objects in the mode "enabled" are read
    // by calling ObjectsIn directly.
    if (what == "active" || what == "disabled") return ObjectsIn(a.widget, a.what);
    if (what == "link") return Utf16ToUtf8(schema::Text(schema::Child(ActionWidget(a.widget), "link")));
    if (what == "direction") {
      return Utf16ToUtf8(schema::Text(schema::Child(schema::Property(ActionWidget(a.widget), a.what), "enum")));
    }
    if (what == "enabled" || what == "show") {
      return Utf16ToUtf8(schema::Text(schema::Property(ActionWidget(a.widget), a.what)));
    }
    if (what == "icon") {
      return Utf16ToUtf8(schema::Text(
          schema::Child(schema::Child(schema::Property(LayoutWidget(a.widget), "icon"), "iconset"), "normaloff")));
    }
    // Reached by every kind not handled above, "text" as well as the empty one that a test below
    // passes.
    return Utf16ToUtf8(schema::Text(schema::Child(schema::Property(LayoutWidget(a.widget), "text"), "string")));
  }
  // Looks among the statuses of the frame. A null attribute asks for the status's own text, and
  // "?" means that no status has this id, which keeps a missing status apart from one with an
  // empty text.
  std::string Status(const char* id, const char* attribute) {
    Node* list = schema::Property(ActionWidget("frame_11"), "statusList");
    for (Node* s = list ? list->first_node("status") : nullptr; s; s = s->next_sibling("status")) {
      if (schema::Attribute(s, "id") == Utf8ToUtf16(id)) {
        return Utf16ToUtf8(attribute ? schema::Attribute(s, attribute) : schema::Text(s));
      }
    }
    return "?";
  }
  // Uses EXPECT throughout, so one run reports every difference of a case, with the widget named,
  // and not just the first.
  void Expect(const std::vector<Visible>& visible, const std::vector<Annotation>& annotations) {
    for (const Visible& v : visible) EXPECT_EQ(IsShown(v.widget), v.visible) << v.widget;
    for (const Annotation& a : annotations) EXPECT_EQ(Annotated(a), a.expected) << a.widget << " " << a.what;
  }

  std::unique_ptr<Monitor> monitor;
};

// Checks that an analog input's code decides its value field, link and picture, and that a set
// value on an input, analog or digital, switches off the frame's own. The mode picks the object:
// code 1 on AI1 binds 0x3020/0x02 in mode 1 and 0x3021/0x02 in mode 2.
TEST_F(OverviewPage, AnalogInputSlotsFollowTheirFunctionCodes) {
  struct Case {
    Configuration configuration;
    std::vector<Visible> visible;
    std::vector<Annotation> annotations;
  };
  const Case cases[] = {
      // Nothing configured: every slot whose probe entry exists is shown disabled, without value field and
      // arrow; P1 lacks its probe entry and is not shown at all.
      {{.name = "all unused", .analogInputs = 0, .missing = {{0x3010, 3}}},
       {{"pushButton_8", true},
        {"label_37", true},
        {"lineEdit_5", false},
        {"line_40", false},
        {"pushButton_22", false},
        {"label_42", false},
        {"lineEdit_8", false},
        {"pushButton_25", true},
        {"lineEdit_10", false}},
       {{"label_37", "text", "not used"},
        {"pushButton_8", "enabled", "false"},
        {"label_38", "text", "AI1"},
        {"label_43", "text", "P4"}}},
      // A set value on AI1 in the speed mode, the offset on P1 and code 9 on P2.
      {{.name = "set value, offset, code 9", .mode = 1, .analogInputs = 0x00094001},
       {{"lineEdit_5", true},
        {"line_40", true},
        {"lineEdit_8", true},
        {"pushButton_23", true},
        {"lineEdit_7", false},
        {"lineEdit_14", true},
        {"lineEdit_15", true}},
       {{"lineEdit_5", "active", "0x3020/0x02"},
        {"pushButton_8", "link", "properties://controller/setValue"},
        {"pushButton_8", "icon", "ico/inout_analog.jpg"},
        {"lineEdit_8", "active", "0x3025/0x02"},
        {"pushButton_22", "link", "properties://controller/offset"},
        {"pushButton_22", "icon", "ico/inout_potentiometer.jpg"},
        {"pushButton_23", "link", "properties://io/analogInputs/P2"},
        {"frame_11", "disabled", "0x4144/0x03"},
        {"frame_11", "active", ""}}},
      // Code 9 on P1: no value field, and the picture links to the slot itself.
      {{.name = "code 9 on P1", .mode = 1, .analogInputs = 0x00009000},
       {{"pushButton_22", true}, {"lineEdit_8", false}},
       {{"pushButton_22", "link", "properties://io/analogInputs/P1"}}},
      {{.name = "set value in the current mode", .mode = 2, .analogInputs = 0x00000001},
       {{"lineEdit_5", true}, {"lineEdit_15", false}, {"label_59", true}},
       {{"lineEdit_5", "active", "0x3021/0x02"}, {"frame_11", "active", "0x4144/0x03"}}},
      // No analog set value and no digital one: the frame's own set value by the mode, its field hidden.
      {{.name = "fixed set value", .mode = 1, .analogInputs = 0x00000003},
       {{"lineEdit_14", false}, {"lineEdit_5", true}, {"label_60", false}, {"lineEdit_16", false}},
       {{"lineEdit_5", "active", "0x3010/0x01"},
        {"pushButton_8", "link", "properties://motorSensors/sensorSpeed"},
        {"frame_11", "active", "0x4140/0x03"}}},
      // A digital line carries the set value: the field stays and no set value of the frame is active.
      {{.name = "digital set value", .mode = 2, .analogInputs = 0x00000005, .digitalInputs = 0x0060},
       {{"lineEdit_14", true}, {"lineEdit_16", true}, {"label_60", true}},
       {{"frame_11", "active", ""}, {"frame_11", "disabled", "0x4144/0x03"}, {"lineEdit_5", "active", "0x3026/0x02"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.name);
    Load(c.configuration);
    EXPECT_FALSE(Run(&COverviewPageLogic::ShowAnalogInputs)) << "never asks for a reload";
    Expect(c.visible, c.annotations);
  }
}

TEST_F(OverviewPage, ThePwmLimitationStatusFollowsTheDigitalLineFields) {
  // The status depends on fields 2 and 7 of the analog input word. 0x400 has code 4 in field 2 and
  // 0x10000000 has code 1 in field 7, and both enable it; code 3 in field 2 (0x300) does not
  // count, and neither does 0.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x00000400, "enabled"}, {0x10000000, "enabled"}, {0x00000300, "disabled"}, {0x00000000, "disabled"}};
  for (const auto& [config, mode] : cases) {
    SCOPED_TRACE(config);
    Load({.name = "pwm", .analogInputs = config});
    Run(&COverviewPageLogic::ShowAnalogInputs);
    EXPECT_EQ(Status("SInfoRegister_PWMSetValueInputLimitationActive", "mode"), mode);
  }
}

TEST_F(OverviewPage, AnalogOutputsBindTheObjectOfTheirCode) {
  struct Case {
    Configuration configuration;
    std::vector<Visible> visible;
    std::vector<Annotation> annotations;
  };
  // For 0x31, AO1 has code 1 and binds lineEdit_12 to 0x4133/0x03; the second output has code 3
  // and binds lineEdit_11 to 0x3001/0x00. Code 1 has an object for each output: with 0x12 it is on
  // the second one and binds 0x4134/0x03. In the last case the second output loses its probe entry
  // 0x3034/2 and disappears, while AO1 stays as "not used".
  const Case cases[] = {
      {{.name = "fixed value and actual velocity", .analogOutputs = 0x31},
       {{"lineEdit_12", true}, {"lineEdit_11", true}, {"line_46", true}},
       {{"lineEdit_12", "active", "0x4133/0x03"},
        {"lineEdit_11", "active", "0x3001/0x00"},
        {"label_51", "text", "AO1"},
        {"pushButton_27", "icon", "ico/inout_analog.jpg"}}},
      {{.name = "second fixed value", .analogOutputs = 0x12},
       {{"lineEdit_11", true}},
       {{"lineEdit_11", "active", "0x4134/0x03"}, {"lineEdit_12", "active", "0x3000/0x00"}}},
      {{.name = "unused, one probe missing", .analogOutputs = 0x00, .missing = {{0x3034, 2}}},
       {{"pushButton_26", true}, {"lineEdit_12", false}, {"line_46", false}, {"pushButton_27", false}},
       {{"label_50", "text", "not used"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.name);
    Load(c.configuration);
    Run(&COverviewPageLogic::ShowAnalogOutputs);
    Expect(c.visible, c.annotations);
  }
}

// Covers both directions of a line, since an output takes its code from another word and its text
// from another table than an input. The setup decides which pair applies, line by line.
TEST_F(OverviewPage, DigitalLinesAreInputsOrOutputsByTheirSetup) {
  struct Case {
    Configuration configuration;
    std::vector<Visible> visible;
    std::vector<Annotation> annotations;
  };
  constexpr const char* kRising = "ico/inout_digital_rising.jpg";
  constexpr const char* kFalling = "ico/inout_digital_falling.jpg";
  const Case cases[] = {
      // Line 1 an enable input on the falling edge, line 2 not used, line 3 an output whose function's bit is
      // set, line 4 the set value in mode 1.
      {{.name = "inputs and an output",
        .mode = 1,
        .digitalInputs = 0x6001,
        .digitalOutputs = 0x0200,
        .setup = 0x0102,
        .outputState = 0x0004},
       {{"pushButton_4", true},
        {"lineEdit", true},
        {"label_16", true},
        {"line_16", true},
        {"pushButton_5", true},
        {"label_12", true},
        {"lineEdit_2", false},
        {"label_5", false},
        {"line_17", false},
        {"lineEdit_3", true},
        {"line_18", true},
        {"lineEdit_4", true}},
       {{"label_2", "text", "DI1"},
        {"label_14", "text", "F:V_PinDI1"},
        {"lineEdit", "text", "On"},
        {"label_16", "text", "Level 1"},
        {"pushButton_4", "icon", kFalling},
        {"pushButton_4", "link", "properties://controller/enable"},
        {"line_16", "direction", "Qt::RightArrow"},
        {"label_12", "text", "not used"},
        {"pushButton_5", "enabled", "false"},
        {"label_4", "text", "DO3"},
        {"label_15", "text", "F:V_PinDI3"},
        {"lineEdit_3", "text", "Active"},
        {"label_6", "text", "Level 3"},
        {"pushButton_6", "icon", kRising},
        {"pushButton_6", "link", "properties://io/digitalIO/D3"},
        {"line_18", "direction", "Qt::LeftArrow"},
        {"label_7", "text", "DI4"},
        {"lineEdit_4", "active", "0x3020/0x02"},
        {"pushButton_7", "link", "properties://controller/setValue"}}},
      // The PWM input on line 1 feeding the set value (analog field 2 holds 1) in mode 2.
      {{.name = "PWM input as set value", .mode = 2, .analogInputs = 0x00000100, .digitalInputs = 0x0007},
       {{"lineEdit", true}, {"label_16", true}},
       {{"label_14", "text", "F:V_PinDI1 - F:SAnalogInputConfigurations_PWMDI1"},
        {"pushButton_4", "link", "properties://controller/setValue"},
        {"pushButton_4", "icon", "ico/inout_pwm_input.jpg"},
        {"label_16", "active", "0x3004/0x00"},
        {"lineEdit", "active", "0x3021/0x02"},
        {"frame_11", "active", ""}}},
      // Two lines with one code: both take the first one's picture and state text.
      {{.name = "one code on two lines", .digitalInputs = 0x0110, .setup = 0x0020},
       {{"lineEdit_2", true}, {"lineEdit_3", true}},
       {{"pushButton_5", "icon", kFalling},
        {"pushButton_6", "icon", kFalling},
        {"label_5", "text", "Level 2"},
        {"label_6", "text", "Level 2"},
        {"label_3", "text", "DI2"}}},
      // Outputs: the PWM output showing its state object, a function whose bit is clear, one whose record
      // has a text; line 3 an unused input.
      {{.name = "outputs",
        .digitalOutputs = 0x4013,
        .setup = 0x1011,
        .outputState = 0x0000,
        .pwmOutput = Configuration::kPwmOutput},
       {{"label_16", true}, {"lineEdit", true}, {"lineEdit_2", true}, {"lineEdit_3", false}, {"lineEdit_4", true}},
       {{"label_16", "active", "0x3005/0x05"},
        {"pushButton_4", "icon", "ico/inout_pwm_input.jpg"},
        {"lineEdit", "text", "Unactive"},
        {"lineEdit_2", "text", "Output on"},
        {"lineEdit_4", "text", "Unactive"},
        {"label_7", "text", "DO4"},
        {"line_19", "direction", "Qt::LeftArrow"},
        {"label_15", "text", "not used"}}},
      {{.name = "PWM output whose condition fails",
        .digitalOutputs = 0x0003,
        .setup = 0x0001,
        .pwmOutput = Configuration::kPwmOutputNotSupported},
       {{"label_16", true}},
       {{"label_16", "active", ""}, {"label_2", "text", "DO1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.name);
    Load(c.configuration);
    EXPECT_FALSE(Run(&COverviewPageLogic::ShowDigitalLines)) << "never asks for a reload";
    Expect(c.visible, c.annotations);
  }
  // Both configurations must be known.
  Load({.name = "outputs unknown", .digitalInputs = 0x0001});
  monitor->view.WithConfiguration([](MonitorConfiguration& m) {
    m.digitalItemD.Clear();
    return true;
  });
  Run(&COverviewPageLogic::ShowDigitalLines);
  EXPECT_EQ(Annotated({"label_14", "text", ""}), "") << "left as the document has it";
}

// The state records as the monitor's logic reads them from the device DTM: each member's value text names
// the member, so a line whose function text equals a member's value text shows that member's label; an
// output whose record holds no text shows whether its function is active.
TEST_F(OverviewPage, TheStateRecordsTheLogicReadsGiveTheLinesTheirValueTexts) {
  // The edits go into a dictionary file that the device is told to use, not into the view, because
  // here the logic itself reads the configuration and the records.
  monitor_test::DictionaryFile file([](CParameterDictionary& d) {
    CParameterEntry* inputs = d.FindEntry(0x4121, 0);
    ASSERT_NE(inputs, nullptr);
    // The outputs named as the inputs, before line 1's name changes.
    CParameterEntry outputs(*inputs);
    outputs.SetIndex(0x4123);
    ASSERT_TRUE(d.RemoveEntry(d.FindEntry(0x4123, 0)));
    ASSERT_TRUE(d.AddEntryCopy(&outputs));
    // Line 1's function text becomes the value text "1", which only the enable member has below.
    CParameterStructVariable* pin = inputs->FindStructMember(u"V_PinDI1");
    ASSERT_NE(pin, nullptr);
    CLabels named;
    named.SetLabel(u"en", u"1", false);
    // The member's own type is cloned before Set is called on that same member, so the call does
    // not get a pointer to the object it is about to replace.
    const std::unique_ptr<CParameterDataType> type(pin->GetDataType()->Clone());
    ASSERT_TRUE(pin->Set(pin->GetUniqueId(), named, type.get(), pin->GetTypeReference(), u""));
  });
  monitor_test::TestDevice device;
  device.Text(u"DictionaryFile", file.Path());
  // Line 1 the enable input (its record member set), line 4 the stop input; lines 2 and 3 outputs of
  // functions 2 (its bit set) and 1 (clear).
  for (const auto& [object, value] : std::initializer_list<std::pair<const char16_t*, LONG>>{{u"16673.0", 0x5001},
                                                                                             {u"16674.1", 0x0001},
                                                                                             {u"16672.0", 0x0110},
                                                                                             {u"16675.0", 0x0120},
                                                                                             {u"16676.0", 0x0004}}) {
    device.Answer(std::u16string(u"Value.") + object, value);
  }
  // Open is used without Load, which would overwrite with fixed values the very tables this test
  // wants from the logic. The file path and the answers are set before it, so they are in place
  // when the logic starts reading.
  Open(&device);
  ASSERT_FALSE(HasFatalFailure());
  // Each step runs only if the one before it succeeded, as && stops at the first failure.
  ASSERT_TRUE(monitor->logic->Connect() && monitor->logic->StartRefresh() && monitor->logic->SetOnline());
  monitor->Tick();
  const MonitorConfiguration c = monitor->view.GetConfiguration();
  std::u16string label;
  ASSERT_TRUE(c.digitalTableA.LabelOfValue(u"1", label));
  EXPECT_EQ(Utf16ToUtf8(label), "Enable active");

  EXPECT_FALSE(Run(&COverviewPageLogic::ShowDigitalLines));
  Expect({{"lineEdit", true}, {"lineEdit_2", true}, {"lineEdit_3", true}}, {{"label_14", "text", "1"},
                                                                            {"lineEdit", "text", "Enable active"},
                                                                            {"label_3", "text", "DO2"},
                                                                            {"lineEdit_2", "text", "Active"},
                                                                            {"lineEdit_3", "text", "Unactive"},
                                                                            {"label_7", "text", "DI4"},
                                                                            {"lineEdit_4", "text", ""}});
}

// The PWM output's value is there while one line is the PWM output and the others are unused.
TEST(OverviewPwmOutput, TheValueIsSupportedOnlyWithThePwmOutputConfigured) {
  CParameterDictionary dictionary;
  ASSERT_TRUE(LoadDictionaryImage(monitor_test::ReadBytes(REFERENCE_DICTIONARY_IMAGE), dictionary));
  CParameterEntry* pwm = dictionary.FindEntry(0x3005, 5);
  CParameterEntry* outputs = dictionary.FindEntry(0x4123, 0);
  ASSERT_NE(pwm, nullptr);
  ASSERT_NE(outputs, nullptr);
  ASSERT_NE(pwm->GetConditionalSupport(), nullptr);
  const struct {
    std::int64_t configuration;
    bool supported;
  } cases[] = {{0x0, false}, {0x3, true}, {0x30, true}, {0x3000, true}, {0x31, false}, {0x1, false}, {0x30000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configuration);
    // The condition of the PWM entry reads this entry of the same dictionary, so setting the value
    // is all that is needed before it is evaluated. Nothing is added or removed in the loop, so
    // both pointers stay good.
    ASSERT_TRUE(outputs->SetValue(c.configuration));
    EXPECT_EQ(pwm->GetConditionalSupport()->Evaluate(), c.supported);
  }
}

TEST_F(OverviewPage, TheInfoRegisterMarksEachStatusByItsBit) {
  Load({.name = "bit 5", .infoRegister = 0x20});
  Run(&COverviewPageLogic::ShowInfoRegister);
  // Each status id with its expected picture and text. Of the bits with a text, only bit 5, the
  // current, is set by 0x20 and gets the warning. The last status has no text from Load, so the
  // entry with key 8 checked at the end comes from the operation.
  const std::map<std::string, std::pair<const char*, const char*>> expected = {
      {"SInfoRegister_MotorLimitationActive", {"EDiagramStatus_Disabled", "Motor"}},
      {"SInfoRegister_AplifierLimitationActive", {"EDiagramStatus_Disabled", "Amplifier"}},
      {"SInfoRegister_CurrentLimitationActive", {"EDiagramStatus_Warning", "Current"}},
      {"SInfoRegister_SpeedLimitationActive", {"EDiagramStatus_Disabled", "Speed"}},
      {"SInfoRegister_PWMSetValueInputLimitationActive", {"EDiagramStatus_Disabled", "PWM"}},
      {"SInfoRegister_OutputVoltageSaturated", {"EDiagramStatus_Disabled", ""}}};
  for (const auto& [id, imageAndText] : expected) {
    EXPECT_EQ(Status(id.c_str(), "img"), imageAndText.first) << id;
    EXPECT_EQ(Status(id.c_str(), nullptr), imageAndText.second) << id;
  }
  // The bit without a text keeps an empty entry in the table.
  EXPECT_EQ(monitor->view.GetConfiguration().infoRegisterLabels.count(8), 1u);
}

TEST_F(OverviewPage, SensorSectionsFollowMotorAndSensors) {
  struct Case {
    Configuration configuration;
    bool hall;
    bool speed;
    bool speedSensor;
    bool hallSpeed;
  };
  // The four flags stand for label_8, label_65, label_9 and line_3, in this order. Speed sensor 0
  // and speed sensor 4 with rotor sensor 1 give the same picture, the speed taken from the hall
  // sensors, and speed sensor 3 hides the whole speed section. Without the entry 0x4010/1 nothing
  // is shown, whatever the sensor values are.
  const Case cases[] = {
      {{.name = "hall sensors, speed from them", .motor = 0, .rotor = 0, .speed = 0}, true, true, false, true},
      {{.name = "motor type 1 hides the hall sensors", .motor = 1, .rotor = 0, .speed = 2}, false, true, true, false},
      {{.name = "no rotor entry", .rotor = 1, .speed = 1, .missing = {{0x4010, 1}}}, false, false, false, false},
      {{.name = "speed sensor 4 with rotor sensor 1", .motor = 0, .rotor = 1, .speed = 4}, true, true, false, true},
      {{.name = "speed sensor 3", .rotor = 0, .speed = 3}, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.name);
    Load(c.configuration);
    // Both operations run on the same page before anything is checked, so the flags describe their
    // joint result.
    Run(&COverviewPageLogic::ShowHallSensors);
    Run(&COverviewPageLogic::ShowSpeedFeedback);
    EXPECT_EQ(IsShown("label_8"), c.hall);
    EXPECT_FALSE(IsShown("lineEdit_21")) << "never shown with rotor sensor 0 or 1";
    EXPECT_EQ(IsShown("label_65"), c.speed);
    EXPECT_EQ(IsShown("label_9"), c.speedSensor);
    EXPECT_EQ(IsShown("line_3"), c.hallSpeed);
  }
}

TEST_F(OverviewPage, TheOperationModeChoosesStatusesObjectsAndRampFields) {
  struct Case {
    Configuration configuration;
    // The active object expected in lineEdit_14; the member after it is the one expected in
    // frame_11.
    const char* setValue;
    const char* frame;
    bool ramps;
    bool minimalSpeed;
    const char* speedStatus;
  };
  // Mode 1 binds 0x3020 and 0x4140, hides the ramp fields and enables the speed status; modes 2
  // and 3 do the opposite with 0x3021 and 0x4141. The last two rows hide the minimal speed for
  // different reasons: once its entry is missing, once the entry is there but its condition does
  // not hold.
  const Case cases[] = {
      {{.name = "mode 1", .mode = 1}, "0x3020/0x03", "0x4140/0x03", false, true, "enabled"},
      {{.name = "mode 2", .mode = 2}, "0x3021/0x03", "0x4141/0x03", true, true, "disabled"},
      {{.name = "mode 3 without minimal speed", .mode = 3, .missing = {{0x4111, 0}}},
       "0x3021/0x03",
       "0x4141/0x03",
       true,
       false,
       "disabled"},
      {{.name = "minimal speed's condition false", .mode = 2, .minimalSpeedCondition = true},
       "0x3021/0x03",
       "0x4141/0x03",
       true,
       false,
       "disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.name);
    Load(c.configuration);
    Run(&COverviewPageLogic::ApplyOperationMode);
    EXPECT_EQ(ObjectsIn("lineEdit_14", "active"), c.setValue);
    EXPECT_EQ(ObjectsIn("frame_11", "active"), c.frame);
    EXPECT_EQ(IsShown("label_60"), c.ramps);
    EXPECT_EQ(IsShown("label_61"), c.ramps);
    EXPECT_EQ(IsShown("lineEdit_18"), c.minimalSpeed);
    EXPECT_EQ(IsShown("label_62"), c.minimalSpeed);
    // Hiding the fields is not enough: the frame's object for the minimal speed must be switched
    // to disabled at the same time. The list is searched, not compared, because it may hold other
    // disabled objects too.
    EXPECT_EQ(ObjectsIn("frame_11", "disabled").find("0x4111/0x00") != std::string::npos, !c.minimalSpeed);
    EXPECT_EQ(Status("SInfoRegister_SpeedLimitationActive", "mode"), c.speedStatus);
  }
}

// The minimal speed's condition reads the speed sensor from the controller before it is evaluated: the
// dictionary's own value (2) does not satisfy it, the controller's may.
TEST_F(OverviewPage, TheMinimalSpeedFollowsTheSpeedSensorTheControllerReports) {
  for (const auto& [sensor, shown] : {std::pair{1, true}, std::pair{2, false}, std::pair{4, false}}) {
    SCOPED_TRACE(sensor);
    monitor_test::TestDevice device;
    // Set before Load, which binds the logic to the device. The condition is kept in the
    // dictionary by the flag below; without it the fields would be shown for every sensor, and the
    // rows with 2 and 4 would fail.
    device.Answer(monitor_test::Key(u"Value.", 0x4010, 2), sensor);
    Load({.name = "live", .mode = 2, .minimalSpeedCondition = true}, &device);
    Run(&COverviewPageLogic::ShowMinimalSpeed);
    EXPECT_EQ(IsShown("lineEdit_18"), shown);
    EXPECT_EQ(IsShown("label_62"), shown);
    EXPECT_EQ(ObjectsIn("frame_11", "disabled").find("0x4111/0x00") != std::string::npos, !shown);
    // The device lives only for this pass of the loop, while the monitor belongs to the fixture.
    // It is destroyed here so that the logic bound to the device goes first.
    monitor.reset();
  }
}

TEST_F(OverviewPage, ReferencedEntriesWithoutAControlLogicOrAnEntryAreLeftAlone) {
  // No device is passed, so Init never runs and there is no logic to read through; 0x4111/0 is
  // also taken out of the dictionary. Both calls below have to return without doing anything, and
  // the lookup at the end shows that the missing entry was not created.
  Load({.name = "no logic", .missing = {{0x4111, 0}}});
  COverviewPageLogic::RefreshReferencedEntry(monitor->view, 0x4111, 0);
  COverviewPageLogic::RefreshReferencedEntry(monitor->view, 0x2002, 2);
  EXPECT_EQ(monitor->view.GetParameterDictionary()->FindEntry(0x4111, 0), nullptr);
}

TEST_F(OverviewPage, WidgetListsMoveAndRemoveByName) {
  Load({.name = "lists"});
  // Joins the layout names in list order, so the comparisons below check the order that is left
  // and duplicates as well as the members.
  auto names = [](const Members& list) {
    std::string joined;
    for (const auto& m : list)
      joined += (joined.empty() ? "" : " ") + Utf16ToUtf8(schema::Attribute(m.layoutWidget, "name"));
    return joined;
  };
  // The lists are built from the page's groups, so the whole check runs inside OnPage, as the
  // operations do in Run. The callback has to return a bool; its value is not used here.
  monitor->view.OnPage(0, [&] {
    struct Move {
      const char* name;
      bool moved;
      const char* from;
      const char* to;
    };
    const Move moves[] = {{"lineEdit_14", true,
                           "label_57 lineEdit_1 label_58 label_59 lineEdit_15 label_60 lineEdit_16 "
                           "label_61 lineEdit_17 label_62 lineEdit_18 frame_11",
                           "lineEdit_14"},
                          {"lineEdit_99", false, "", ""}};
    for (const Move& m : moves) {
      // Each row gets lists of its own, as a move changes both. For a name that is not in the
      // list, only the returned false is checked.
      Members from = GroupMembers(monitor->view, {u"OV_InfoRegister"});
      Members to;
      EXPECT_EQ(MoveWidgetByName(from, m.name, to), m.moved) << m.name;
      if (m.moved) {
        EXPECT_EQ(names(from), m.from);
        EXPECT_EQ(names(to), m.to);
      }
    }
    // Every widget of the name moves, also when a list holds it twice.
    Members twice = GroupMembers(monitor->view, {u"OV_InfoRegister_Ramp", u"OV_InfoRegister_Ramp"});
    Members hide;
    EXPECT_TRUE(MoveWidgetByName(twice, "label_60", hide));
    EXPECT_EQ(names(twice), "label_61 label_61");
    EXPECT_EQ(names(hide), "label_60 label_60");

    struct Remove {
      const char* name;
      bool withGroup;
      const char* left;
    };
    // The list starts with line_40 in it twice. Without the group flag only the named widget goes,
    // and both remain; with the flag the members of the control group are taken out once each,
    // which leaves one. The row with label_99 shows that this happens even if the name itself is
    // not found.
    const Remove removes[] = {{"lineEdit_5", false, "pushButton_8 label_38 label_37 line_40 line_40"},
                              {"lineEdit_5", true, "pushButton_8 label_38 label_37 line_40"},
                              {"label_99", true, "pushButton_8 label_38 label_37 lineEdit_5 line_40"}};
    for (const Remove& r : removes) {
      Members list = GroupMembers(monitor->view, {u"OV_AnalogInput_IO1", u"OV_AnalogInputCtrl_IO1"});
      RemoveWidgetsByName(monitor->view, list, r.name, u"OV_AnalogInputCtrl_IO1", r.withGroup);
      EXPECT_EQ(names(list), r.left) << r.name << r.withGroup;
    }
    return true;
  });
}

}  // namespace

// The page's documents hold every group and widget the page's operations name, with the objects its value
// lists are switched between and the statuses of the info register.
TEST_F(OverviewPage, TheDocumentsHoldEveryGroupTheOperationsUse) {
  // No operation runs after this, so what follows is read from the documents as loaded. A renamed
  // group or widget is then reported here by name, and not only as a wrong result in the tests
  // above.
  Load({.name = "inventory"});
  // A group with an empty widget list only has to have members; for the others each named widget
  // must be in that very group, not just somewhere on the page.
  const std::vector<std::pair<const char16_t*, std::vector<const char*>>> groups = {
      {u"OV_AnalogInput_IO1", {"pushButton_8", "label_38", "label_37", "lineEdit_5"}},
      {u"OV_AnalogInput_IO2", {"pushButton_9", "label_22", "label_21", "lineEdit_6"}},
      {u"OV_AnalogInput_IO3", {"pushButton_22", "label_40", "label_42", "lineEdit_8"}},
      {u"OV_AnalogInput_IO4", {"pushButton_23", "label_23", "label_29", "lineEdit_7"}},
      {u"OV_AnalogInput_IO5", {"pushButton_24", "label_44", "label_45", "lineEdit_9"}},
      {u"OV_AnalogInput_IO6", {"pushButton_25", "label_43", "label_46", "lineEdit_10"}},
      {u"OV_AnalogOutput_IO1", {"pushButton_26", "label_51", "label_50", "lineEdit_12"}},
      {u"OV_AnalogOutput_IO2", {"pushButton_27", "label_53", "label_52", "lineEdit_11"}},
      {u"OV_InfoRegister", {"frame_11", "lineEdit_14", "lineEdit_18", "label_62"}},
      {u"OV_InfoRegister_Edit", {"lineEdit_14", "lineEdit_15", "lineEdit_16", "lineEdit_17"}},
      {u"OV_InfoRegister_Ramp", {"label_60", "label_61"}},
      {u"OV_InfoRegister_MinimalSpeed", {"label_62", "lineEdit_18"}},
      {u"OV_HallSensors", {"lineEdit_21"}},
      {u"OV_InfoRegister_SetValue", {}},
      {u"OV_Motor", {}},
      {u"OV_SpeedFeedback", {}},
      {u"OV_SpeedFeedbackSensors", {}},
      {u"OV_HallSpeedFeedback", {}},
      {u"OV_DigitalInput_DI1", {"pushButton_4", "label_2", "label_14", "label_16", "lineEdit", "line_16"}},
      {u"OV_DigitalInput_DI2", {"pushButton_5", "label_3", "label_12", "label_5", "lineEdit_2", "line_17"}},
      {u"OV_DigitalInput_DI3", {"pushButton_6", "label_4", "label_15", "label_6", "lineEdit_3", "line_18"}},
      {u"OV_DigitalInput_DI4", {"pushButton_7", "label_7", "label_13", "label_17", "lineEdit_4", "line_19"}},
      {u"OV_DigitalInputCtrl_DI1", {"label_16", "line_16"}},
      {u"OV_DigitalInputCtrl_DI2", {"label_5", "line_17"}},
      {u"OV_DigitalInputCtrl_DI3", {"label_6", "line_18"}},
      {u"OV_DigitalInputCtrl_DI4", {"label_17", "line_19"}},
  };
  std::vector<std::u16string> controlGroups;
  for (int n = 1; n <= 6; ++n) controlGroups.push_back(u"OV_AnalogInputCtrl_IO" + Utf8ToUtf16(std::to_string(n)));
  for (int n = 1; n <= 2; ++n) controlGroups.push_back(u"OV_AnalogOutputCtrl_IO" + Utf8ToUtf16(std::to_string(n)));
  for (const auto& group : controlGroups) EXPECT_FALSE(Page().GetGroupMembers(group).empty()) << Utf16ToUtf8(group);
  for (const auto& [group, widgets] : groups) {
    const auto members = Page().GetGroupMembers(group);
    EXPECT_FALSE(members.empty()) << Utf16ToUtf8(group);
    for (const char* widget : widgets) EXPECT_NE(Page().FindGroupMember(group, Utf8ToUtf16(widget)), nullptr) << widget;
  }
  for (int slot = 1; slot <= 6; ++slot) {
    // In slot order, which is not the order of the widget numbers: slot 3 is lineEdit_8 and slot 4
    // is lineEdit_7.
    const char* fields[] = {"lineEdit_5", "lineEdit_6", "lineEdit_8", "lineEdit_7", "lineEdit_9", "lineEdit_10"};
    const std::string objects = ObjectsIn(fields[slot - 1], "enabled");
    for (const char* object :
         {"0x3020/0x02", "0x3021/0x02", "0x3025/0x02", "0x3026/0x02", "0x3029/0x01", "0x3030/0x01", "0x3032/0x02"}) {
      EXPECT_NE(objects.find(object), std::string::npos) << fields[slot - 1] << " " << object;
    }
    // Before any operation a field shows the slot's own sub-entry of 0x3010, for example
    // 0x3010/0x04 in lineEdit_7 for slot 4. The objects checked above wait in the mode "enabled"
    // until a code makes one of them active.
    EXPECT_EQ(ObjectsIn(fields[slot - 1], "active"), "0x3010/0x0" + std::to_string(slot));
  }
  // The ids are compared letter by letter, so their spelling here must stay the same as in the
  // page's documents.
  for (const char* id : {"SInfoRegister_MotorLimitationActive", "SInfoRegister_AplifierLimitationActive",
                         "SInfoRegister_CurrentLimitationActive", "SInfoRegister_SpeedLimitationActive",
                         "SInfoRegister_PWMSetValueInputLimitationActive", "SInfoRegister_OutputVoltageSaturated"}) {
    EXPECT_NE(Status(id, "img"), "?") << id;
  }
  for (const char* state : {"label_16", "label_5", "label_6", "label_17"}) {
    // Compared as a whole string, so these three objects must be the only ones in this mode and
    // must stand in this order.
    EXPECT_EQ(ObjectsIn(state, "enabled"), "0x3004/0x00 0x3014/0x00 0x3005/0x05") << state;
  }
  for (const char* line : {"line_40", "line_46", "line_2", "line_16", "line_17", "line_18", "line_19"}) {
    // An arrow needs a direction in the document already: for the digital lines the operation
    // switches it to right for an input and to left for an output.
    EXPECT_FALSE(schema::Text(schema::Child(schema::Property(ActionWidget(line), "direction"), "enum")).empty())
        << line;
  }
}
