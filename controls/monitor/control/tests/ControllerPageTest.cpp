// The Controller page's logic on freshly loaded page documents: for each controller configuration, the
// windows shown and hidden, the objects the value widgets display, the status lines and the texts, after
// the page operation, compared with tables of expected attributes.
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "ControllerConfigurations.h"
#include "MonitorTestSupport.h"
#include "controls/monitor/ControllerMonitorMessages.h"
#include "controls/monitor/pages/ControllerPageLogic.h"
#include "controls/monitor/pages/WidgetBinding.h"
#include "controls/schema/SchemaDocuments.h"

using namespace korvel::monitor;
using monitor_pages_test::ControllerConfiguration;
using monitor_test::Monitor;
namespace schema = korvel::schema;

namespace {

// What a widget is expected to show after an operation.
struct Visible {
  const char* widget;
  bool visible;
};
// The mode of a bound object in a widget's value list ("" when the widget's list lacks it).
struct BoundMode {
  const char* widget;
  const char* index;
  const char* subIndex;
  const char* mode;
};

class ControllerPage : public ::testing::Test {
 protected:
  // Both pages freshly loaded with the configuration, the Controller page's documents as the resources
  // hold them.
  void Load(const ControllerConfiguration& configuration) {
    monitor = std::make_unique<Monitor>(false);
    // The pages load once the mode is known; the configuration under test may leave it unknown.
    ControllerConfiguration{.name = "known mode"}.ApplyTo(monitor->view);
    monitor->view.PostMessage(kShowPage, 0, 0);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor->view.GetWorkQueue().count(kShowPage) == 1; }));
    monitor->WorkerPass();
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor->view.AllPagesReady(); }));
    configuration.ApplyTo(monitor->view);
  }
  template <class Operation>
  bool Run(Operation operation) {
    return monitor->view.OnPage(1, [&] { return (logic.*operation)(monitor->view); });
  }
  CQTSchemaBody& Page() { return *monitor->view.GetPage(1); }
  bool IsShown(const char* widget) {
    for (const auto& record : Page().GetWidgetRecords()) {
      // Shown by its own state: the page itself stays hidden until the view shows it.
      if (record->name == korvel::text::Utf8ToUtf16(widget)) return !record->window->GetWidget()->isHidden();
    }
    ADD_FAILURE() << "no widget " << widget;
    return false;
  }
  Node* ActionWidget(const char* widget) {
    Node* root = Page().GetActionDocument()->GetDocument().first_node("ui");
    for (Node* w = root ? root->first_node("widget") : nullptr; w; w = w->next_sibling("widget")) {
      if (schema::Attribute(w, "name") == korvel::text::Utf8ToUtf16(widget)) return w;
    }
    return nullptr;
  }
  Node* PropertyOf(const char* widget, const char* property) {
    return schema::Property(ActionWidget(widget), property);
  }
  std::string ModeOf(const BoundMode& b) {
    Node* list = PropertyOf(b.widget, "valueList");
    for (Node* v = list ? list->first_node("value") : nullptr; v; v = v->next_sibling("value")) {
      for (Node* bind = v->first_node("bind"); bind; bind = bind->next_sibling("bind")) {
        for (Node* o = bind->first_node("object"); o; o = o->next_sibling("object")) {
          if (schema::Text(schema::Child(o, "index")) == korvel::text::Utf8ToUtf16(b.index) &&
              schema::Text(schema::Child(o, "subIndex")) == korvel::text::Utf8ToUtf16(b.subIndex)) {
            return korvel::text::Utf16ToUtf8(schema::Attribute(o, "mode"));
          }
        }
      }
    }
    return "";
  }
  // The "active" objects of a widget's value list, as "index/subIndex".
  std::vector<std::string> ActiveOf(const char* widget) {
    std::vector<std::string> active;
    Node* list = PropertyOf(widget, "valueList");
    for (Node* v = list ? list->first_node("value") : nullptr; v; v = v->next_sibling("value")) {
      for (Node* o = v->first_node("bind") ? v->first_node("bind")->first_node("object") : nullptr; o;
           o = o->next_sibling("object")) {
        if (schema::Attribute(o, "mode") == u"active") {
          active.push_back(korvel::text::Utf16ToUtf8(schema::Text(schema::Child(o, "index")) + u"/" +
                                                     schema::Text(schema::Child(o, "subIndex"))));
        }
      }
    }
    return active;
  }
  std::string StatusAttribute(const char* widget, const char* id, const char* attribute) {
    Node* list = PropertyOf(widget, "statusList");
    for (Node* s = list ? list->first_node("status") : nullptr; s; s = s->next_sibling("status")) {
      if (schema::Attribute(s, "id") == korvel::text::Utf8ToUtf16(id)) {
        return korvel::text::Utf16ToUtf8(attribute ? schema::Attribute(s, attribute) : schema::Text(s));
      }
    }
    return "?";
  }
  static Node* FindNamed(Node* node, const std::u16string& name) {
    for (Node* child = node ? node->first_node() : nullptr; child; child = child->next_sibling()) {
      if (child->type() != rapidxml::node_element) continue;
      if (std::string_view(child->name(), child->name_size()) == "widget" && schema::Attribute(child, "name") == name) {
        return child;
      }
      if (Node* found = FindNamed(child, name)) return found;
    }
    return nullptr;
  }
  std::string LayoutText(const char* widget) {
    Node* w = FindNamed(&Page().GetLayoutDocument()->GetDocument(), korvel::text::Utf8ToUtf16(widget));
    return w ? korvel::text::Utf16ToUtf8(schema::Text(schema::Child(schema::Property(w, "text"), "string"))) : "?";
  }
  // The texts of a block's captions and of its values' defaults.
  std::vector<std::string> Captions(const char* widget) {
    std::vector<std::string> texts;
    Node* list = schema::Child(ActionWidget(widget), "labelList");
    for (Node* l = list ? list->first_node("label") : nullptr; l; l = l->next_sibling("label")) {
      texts.push_back(korvel::text::Utf16ToUtf8(schema::Text(l)));
    }
    return texts;
  }
  std::vector<std::string> Values(const char* widget) {
    std::vector<std::string> texts;
    Node* list = PropertyOf(widget, "valueList");
    for (Node* v = list ? list->first_node("value") : nullptr; v; v = v->next_sibling("value")) {
      texts.push_back(korvel::text::Utf16ToUtf8(schema::Text(schema::Child(v, "default"))));
    }
    return texts;
  }
  void Expect(const std::vector<Visible>& visible, const std::vector<BoundMode>& modes) {
    for (const Visible& v : visible) EXPECT_EQ(IsShown(v.widget), v.visible) << v.widget;
    for (const BoundMode& b : modes) EXPECT_EQ(ModeOf(b), b.mode) << b.widget << " " << b.index << "/" << b.subIndex;
  }

  CControllerPageLogic logic;
  std::unique_ptr<Monitor> monitor;
};

TEST_F(ControllerPage, TheOperationModeChoosesTheBlocksAndTheirObjects) {
  struct Case {
    ControllerConfiguration configuration;
    std::vector<Visible> visible;
    std::vector<BoundMode> modes;
    const char* speedStatus;
    const char* currentStatus;
  };
  const Case cases[] = {
      // Speed mode: frame_11 is not among the members its edits search, so it keeps the loaded state.
      {{.name = "mode 1", .mode = 1},
       {{"frame_8", false}, {"line_30", true}, {"frame_9", false}, {"frame_14", false}, {"label_9", false}},
       {{"frame_6", "0x3020", "0x02", "active"}, {"frame_11", "0x3020", "0x03", "active"}},
       "enabled",
       "disabled"},
      {{.name = "mode 2 with IxR", .mode = 2, .ixr = 3},
       {{"frame_8", true},
        {"line_30", false},
        {"frame_9", true},
        {"frame_14", true},
        {"label_9", false},
        {"frame_13", true}},
       {{"frame_6", "0x3021", "0x02", "active"},
        {"frame_6", "0x3020", "0x02", "enabled"},
        {"frame_11", "0x3021", "0x03", "active"}},
       "disabled",
       "enabled"},
      {{.name = "mode 3", .mode = 3, .ixr = 0xFF},
       {{"frame_8", true}, {"frame_13", false}, {"label_8", false}, {"frame_14", false}, {"frame_9", true}},
       {{"frame_11", "0x3021", "0x03", "active"}},
       "disabled",
       "enabled"},
      // An unknown mode collects nothing.
      {{.name = "unset mode", .mode = 0xFF},
       {{"frame_8", true}, {"line_30", true}, {"frame_9", true}, {"frame_13", true}},
       {{"frame_6", "0x3020", "0x02", "active"}, {"frame_11", "0x3020", "0x03", "active"}},
       "enabled",
       "disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.name);
    Load(c.configuration);
    Run(&CControllerPageLogic::UpdateOperationMode);
    Expect(c.visible, c.modes);
    EXPECT_EQ(StatusAttribute("frame_11", "SInfoRegister_SpeedLimitationActive", "mode"), c.speedStatus);
    EXPECT_EQ(StatusAttribute("frame_11", "SInfoRegister_CurrentLimitationActive", "mode"), c.currentStatus);
  }
}

TEST_F(ControllerPage, AnalogInputsShowTheInputsThatCarryEachFunction) {
  struct Case {
    ControllerConfiguration configuration;
    bool changed;
    std::vector<Visible> visible;
    std::vector<BoundMode> modes;
    std::vector<std::pair<const char*, const char*>> texts;
  };
  const Case cases[] = {
      // Analog input 1 carries the set value, analog input 2 the offset, potentiometer 3 the current limit;
      // no input carries the P gain, whose block switches to the fixed gain.
      {{.name = "AI1 set value, AI2 offset, P3 current limit", .mode = 2, .analogInputs = 0x00200041},
       true,
       {{"label_4", true},
        {"frame_5", true},
        {"label_17", true},
        {"label_26", true},
        {"label_7", false},
        {"label_8", false}},
       {{"label_16", "0x3010", "0x01", "active"},
        {"label_6", "0x3010", "0x02", "active"},
        {"label_27", "0x3010", "0x05", "active"},
        {"frame_9", "0x3020", "0x02", "active"},
        {"frame_9", "0x4140", "0x03", "disabled"}},
       {{"label_4", "AI1"}, {"label_17", "AI2"}, {"label_26", "P3"}}},
      // No input carries the set value: the fixed set value of the mode, both offset groups hidden whatever
      // the offset nibble says; no current limit in speed mode, its in/out group stays hidden.
      {{.name = "mode 1 without set value input", .mode = 1, .analogInputs = 0x00000024},
       true,
       {{"label_4", false}, {"frame_5", false}, {"label_6", false}, {"label_26", false}},
       {{"frame_6", "0x4140", "0x03", "active"},
        {"frame_6", "0x4141", "0x03", "disabled"},
        {"frame_6", "0x3020", "0x02", "enabled"}},
       {}},
      {{.name = "mode 2 without set value input", .mode = 2, .analogInputs = 0},
       true,
       {{"label_4", false}, {"label_26", false}},
       {{"frame_6", "0x4141", "0x03", "active"},
        {"frame_6", "0x4140", "0x03", "disabled"},
        {"frame_9", "0x4140", "0x03", "active"},
        {"frame_9", "0x3020", "0x02", "disabled"},
        {"frame_13", "0x4201", "0x01", "active"}},
       {}},
      {{.name = "mode 2 fixed P gain of analog function 2", .mode = 2, .analogFunction = 2, .analogInputs = 1},
       true,
       {{"label_8", false}},
       {{"frame_13", "0x4202", "0x01", "active"},
        {"frame_13", "0x3030", "0x01", "disabled"},
        {"frame_13", "0x3029", "0x01", "enabled"}},
       {}},
      {{.name = "mode 1 P gain on P1", .mode = 1, .analogInputs = 0x00006001},
       false,
       {{"label_8", true}, {"label_19", true}},
       {{"frame_13", "0x3029", "0x01", "active"},
        {"frame_13", "0x3030", "0x01", "disabled"},
        {"label_8", "0x3010", "0x03", "active"}},
       {{"label_19", "P1"}}},
      // The PWM input carries the set value: selected for label_16, then left disabled until a digital
      // input takes the PWM function.
      {{.name = "PWM set value", .mode = 2, .analogInputs = 0x00000100},
       true,
       {{"label_4", true}},
       {{"label_16", "0x3004", "0x00", "disabled"}, {"label_16", "0x3010", "0x01", "enabled"}},
       {{"label_4", "D?"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.name);
    Load(c.configuration);
    EXPECT_EQ(Run(&CControllerPageLogic::UpdateAnalogInputs), c.changed);
    Expect(c.visible, c.modes);
    for (const auto& [widget, text] : c.texts) EXPECT_EQ(LayoutText(widget), text) << widget;
  }
}

TEST_F(ControllerPage, PwmAndRcServoInputsMarkTheBlockTheyFeed) {
  constexpr const char* kPwm = "SInfoRegister_PWMSetValueInputLimitationActive";
  struct Case {
    ControllerConfiguration configuration;
    const char* frame5;
    const char* frame6;
    const char* frame9;
  };
  const Case cases[] = {
      {{.name = "PWM nibble 1", .analogInputs = 0x00000100}, "disabled", "enabled", "disabled"},
      {{.name = "RC servo nibble 4", .analogInputs = 0x40000001}, "enabled", "disabled", "disabled"},
      {{.name = "PWM nibble 2 in mode 2", .mode = 2, .analogInputs = 0x00000200}, "disabled", "disabled", "enabled"},
      {{.name = "PWM nibble 2 in mode 1", .mode = 1, .analogInputs = 0x00000200}, "disabled", "disabled", "disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.name);
    Load(c.configuration);
    Run(&CControllerPageLogic::UpdateAnalogInputs);
    EXPECT_EQ(StatusAttribute("frame_5", kPwm, "mode"), c.frame5);
    EXPECT_EQ(StatusAttribute("frame_6", kPwm, "mode"), c.frame6);
    EXPECT_EQ(StatusAttribute("frame_9", kPwm, "mode"), c.frame9);
  }
}

TEST_F(ControllerPage, UnsetAnalogInputsChangeNothing) {
  Load({.name = "unset", .analogInputs = -1});
  EXPECT_FALSE(Run(&CControllerPageLogic::UpdateAnalogInputs));
  Expect({{"label_4", true}, {"label_6", true}, {"label_26", true}, {"label_9", true}},
         {{"label_16", "0x3010", "0x01", "active"}});
}

TEST_F(ControllerPage, FeedbackSourcesFollowTheirTables) {
  struct Case {
    std::uint8_t speed, feedback, rotor;
    bool source, sensors, hall;
  };
  const Case cases[] = {
      {0, 1, 0, false, false, false}, {0, 0, 1, false, false, false}, {0, 0, 0, true, false, true},
      {1, 0, 1, false, false, false}, {1, 0, 0, true, true, false},   {2, 1, 0, true, true, false},
      {2, 0, 0, false, false, false}, {3, 0, 0, false, false, false}, {4, 1, 1, false, false, false},
      {4, 0, 1, true, false, true},   {4, 0, 0, false, false, false}, {0xFF, 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.speed) << " " << int(c.feedback) << " " << int(c.rotor));
    Load({.name = "feedback", .feedback = c.feedback, .rotorFeedback = c.rotor, .speedFeedback = c.speed});
    Run(&CControllerPageLogic::UpdateSpeedFeedback);
    Expect({{"line_26", c.source}, {"label_23", c.source}, {"label_14", c.sensors}, {"line_33", c.hall}}, {});
  }
  struct Rotor {
    std::uint8_t rotor, feedback;
    bool shown;
  };
  for (const Rotor& r : {Rotor{0, 1, false}, Rotor{1, 0, true}, Rotor{0xFF, 1, true}}) {
    SCOPED_TRACE(int(r.rotor));
    Load({.name = "rotor", .feedback = r.feedback, .rotorFeedback = r.rotor});
    Run(&CControllerPageLogic::UpdateRotorAngleFeedback);
    Expect({{"pushButton_13", r.shown}, {"label_13", r.shown}}, {});
  }
}

TEST_F(ControllerPage, TheIxRGainBlockFollowsTheIxRByte) {
  for (const auto& [ixr, shown] : {std::pair<std::uint8_t, bool>{0, false}, {0xFF, false}, {4, true}}) {
    SCOPED_TRACE(int(ixr));
    Load({.name = "ixr", .ixr = ixr});
    Run(&CControllerPageLogic::UpdateIxRGain);
    Expect({{"frame_14", shown}, {"line_14", shown}}, {});
  }
}

TEST_F(ControllerPage, InfoRegisterBitsWarnWithTheRegistersTexts) {
  struct Case {
    std::int32_t value;
    const char* current;
    const char* motor;
    const char* speed;
  };
  const Case cases[] = {
      {0x20, "EDiagramStatus_Warning", "EDiagramStatus_Disabled", "EDiagramStatus_Disabled"},
      {0x42, "EDiagramStatus_Disabled", "EDiagramStatus_Warning", "EDiagramStatus_Warning"},
      // Unset: every bit counts as set.
      {-1, "EDiagramStatus_Warning", "EDiagramStatus_Warning", "EDiagramStatus_Warning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Load({.name = "info", .infoRegister = c.value});
    Run(&CControllerPageLogic::UpdateInfoRegister);
    EXPECT_EQ(StatusAttribute("frame_11", "SInfoRegister_CurrentLimitationActive", "img"), c.current);
    EXPECT_EQ(StatusAttribute("frame_12", "SInfoRegister_MotorLimitationActive", "img"), c.motor);
    EXPECT_EQ(StatusAttribute("frame_11", "SInfoRegister_SpeedLimitationActive", "img"), c.speed);
    EXPECT_EQ(StatusAttribute("frame_11", "SInfoRegister_CurrentLimitationActive", nullptr), "Current limitation");
    EXPECT_EQ(StatusAttribute("frame_11", "SInfoRegister_SpeedLimitationActive", nullptr), "");
    EXPECT_EQ(StatusAttribute("frame_11", "SInfoRegister_SpeedLimitationActive", "mode"), "enabled")
        << "modes are not touched";
    // The key without text is kept as an empty entry.
    EXPECT_EQ(monitor->view.GetConfiguration().infoRegisterLabels.count(6), 1u);
  }
}

TEST_F(ControllerPage, DigitalFunctionsFillTheEnableAndStopBlocks) {
  using Texts = std::vector<std::string>;
  struct Case {
    ControllerConfiguration configuration;
    std::vector<Visible> visible;
    Texts captions;
    Texts values;
    std::vector<std::pair<const char*, const char*>> texts;
  };
  const Case cases[] = {
      {{.name = "nothing assigned", .digitalFunctions = 0},
       {{"label_21", false}, {"label_22", false}, {"label_5", false}},
       {},
       {},
       {}},
      // Item C unset: its low word gives the nibble 0xF on every channel, which no function matches.
      {{.name = "item C unset", .digitalFunctions = -1}, {{"label_21", false}, {"label_22", false}}, {}, {}, {}},
      {{.name = "direction without enable", .digitalFunctions = 0x0040},
       {{"label_21", false}, {"label_22", true}},
       {"", "Direction"},
       {"", "F:Direction"},
       {{"label_22", "DI2"}, {"label_11", "Input 2"}}},
      {{.name = "enable CCW without CW", .digitalFunctions = 0x0030},
       {{"label_21", true}, {"label_22", false}},
       {"Enable CCW"},
       {"", "F:EnableCCW"},
       {{"label_21", "DI2"}}},
      {{.name = "enable CW and CCW", .digitalFunctions = 0x0032, .digitalPolarity = 0x0010},
       {{"label_21", true}, {"label_22", true}},
       {"Enable CW", "Enable CCW"},
       {"F:EnableCW", "F:EnableCCW"},
       {{"label_21", "DI1"}, {"label_22", "DO2"}}},
      {{.name = "enable and direction, table A unset", .digitalFunctions = 0x4001, .tableA = false},
       {{"label_21", true}, {"label_22", true}},
       {"Enable", "Direction"},
       {"", ""},
       {{"label_22", "DI4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration.name);
    Load(c.configuration);
    EXPECT_FALSE(Run(&CControllerPageLogic::UpdateDigitalInputs));
    Expect(c.visible, {});
    EXPECT_EQ(Captions("frame_15"), c.captions);
    EXPECT_EQ(Values("frame_15"), c.values);
    for (const auto& [widget, text] : c.texts) EXPECT_EQ(LayoutText(widget), text) << widget;
  }
}

TEST_F(ControllerPage, StopAndAnalogFeedingChannels) {
  // Stop on channel 3, which the polarity word makes an output.
  Load({.name = "stop", .digitalFunctions = 0x0500, .digitalPolarity = 0x0100});
  EXPECT_FALSE(Run(&CControllerPageLogic::UpdateDigitalInputs));
  EXPECT_EQ(Captions("frame_7"), (std::vector<std::string>{"", "Stop"}));
  EXPECT_EQ(Values("frame_7"), (std::vector<std::string>{"F:Stop"}));
  EXPECT_EQ(LayoutText("label_5"), "DO3");
  Expect({{"frame_7", true}, {"label_5", true}}, {});

  // Channel 1 feeds the set value: the input objects of label_16 are all switched off but the last.
  Load({.name = "set value", .mode = 2, .digitalFunctions = 0x0006});
  EXPECT_TRUE(Run(&CControllerPageLogic::UpdateDigitalInputs));
  EXPECT_TRUE(ActiveOf("label_16").empty());
  Expect({{"label_4", true}}, {{"label_16", "0x3014", "0x00", "disabled"},
                               {"label_16", "0x3004", "0x00", "enabled"},
                               {"label_16", "0x3010", "0x01", "enabled"},
                               {"frame_6", "0x3021", "0x02", "active"}});
  EXPECT_EQ(LayoutText("label_4"), "DI1");

  // The PWM input on channel 2, its nibble carrying the set value, after the analog logic ran.
  Load({.name = "PWM", .mode = 2, .analogInputs = 0x00000100, .digitalFunctions = 0x0070});
  Run(&CControllerPageLogic::UpdateAnalogInputs);
  EXPECT_TRUE(Run(&CControllerPageLogic::UpdateDigitalInputs));
  EXPECT_EQ(ActiveOf("label_16"), (std::vector<std::string>{"0x3004/0x00"}));
  EXPECT_EQ(LayoutText("label_4"), "DI2");

  // Code 7 with the analog input labels unset does nothing.
  Load({.name = "PWM unset", .mode = 2, .analogInputs = -1, .digitalFunctions = 0x0070});
  EXPECT_FALSE(Run(&CControllerPageLogic::UpdateDigitalInputs));
  EXPECT_EQ(ActiveOf("label_16"), (std::vector<std::string>{"0x3010/0x01"}));
}

}  // namespace
