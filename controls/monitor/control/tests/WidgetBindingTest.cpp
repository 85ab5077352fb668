// The widget binding helpers: the decoders of the in/out configuration words as tables, the switching of a
// value list's bound objects on a small document, and the edits of the Controller page's real documents and
// windows in a view.
#include "controls/monitor/pages/WidgetBinding.h"

#include <gtest/gtest.h>

#include "MonitorTestSupport.h"
#include "controls/monitor/ControllerMonitorMessages.h"
#include "controls/schema/SchemaDocuments.h"

using namespace korvel::monitor;
using monitor_test::Monitor;

namespace {

std::size_t CountChildren(const Node* node) {
  std::size_t count = 0;
  for (Node* child = node->first_node(); child != nullptr; child = child->next_sibling()) ++count;
  return count;
}

// Besides the decoded texts, this pins the difference between the name and the id when one code
// sits on two inputs. The expected image belongs to the input that the id names.
TEST(AnalogDecoders, NameIdAndImageFollowTheirOwnOrders) {
  struct Case {
    std::uint32_t config;
    int code;
    const char16_t* name;
    const char16_t* id;
    const char16_t* image;
  };
  // Each hex digit of the config word holds the function code of one input, lowest digit first:
  // AI1, AI2, PWMDI1, P1, P2, P3, P4, RcServoDI1. So 0x00000020 puts code 2 on AI2, and 0x00070000
  // puts code 7 on P2. Both the PWM and the servo input are named "D?", so only the id tells them
  // apart. The last row looks for a code that no digit holds.
  const Case cases[] = {
      // Code 5 on potentiometer 1 and analog input 1: the name order ends with P1, the id order with AI1.
      {0x00005005, 5, u"P1", u"SAnalogInputConfigurations_AI1", u"ico/inout_analog.jpg"},
      {0x00000020, 2, u"AI2", u"SAnalogInputConfigurations_AI2", u"ico/inout_analog.jpg"},
      {0x00000400, 4, u"D?", u"SAnalogInputConfigurations_PWMDI1", u"ico/inout_pwm_input.jpg"},
      {0x10000000, 1, u"D?", u"SAnalogInputConfigurations_RcServoDI1", u"ico/inout_pwm_input.jpg"},
      {0x08000000 | 0x00800000, 8, u"P4", u"SAnalogInputConfigurations_P4", u"ico/inout_potentiometer.jpg"},
      {0x00070000, 7, u"P2", u"SAnalogInputConfigurations_P2", u"ico/inout_potentiometer.jpg"},
      {0x00000000, 6, u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.config << " code " << c.code);
    // The expected assignment is derived from the row itself: an empty name means the code is on
    // no input, while "D?" still counts as assigned.
    EXPECT_EQ(IsAnalogFunctionAssigned(c.code, c.config), *c.name != 0);
    EXPECT_EQ(GetAnalogInputNameOfFunction(c.config, c.code), c.name);
    EXPECT_EQ(GetAnalogInputConfigId(c.code, c.config), c.id);
    EXPECT_EQ(GetAnalogInputImage(c.code, c.config), c.image);
  }
  // With no configuration word at all, even code 0 is unassigned, although zero digits in a real
  // word would match it.
  EXPECT_FALSE(IsAnalogFunctionAssigned(0, std::nullopt));
  EXPECT_EQ(GetAnalogInputNameOfFunction(std::nullopt, 1), u"");
  // The index is the digit position in the config word. Positions 2 and 7, the PWM and servo
  // inputs, have no plain name and give an empty string, as do indexes outside the range.
  const std::u16string inputs[] = {u"AI1", u"AI2", u"", u"P1", u"P2", u"P3", u"P4", u""};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GetAnalogInputName(i), inputs[i]) << i;
  EXPECT_EQ(GetAnalogInputName(-1), u"");
  EXPECT_EQ(GetAnalogOutputName(0), u"AO1");
  EXPECT_EQ(GetAnalogOutputName(1), u"AO2");
  EXPECT_EQ(GetAnalogOutputName(2), u"");
}

TEST(DigitalDecoders, ChannelNamesFollowTheDirectionBits) {
  struct Case {
    int index;
    DigitalConfig directions;
    const char16_t* name;
  };
  // Each channel has one hex digit of direction, lowest first, and here the value 1 makes it an
  // output: 0x0100 turns index 2 into DO3. The value 2 leaves index 0 an input, a fifth channel
  // stays DI5 even with 0xFFFF, and a missing word reads as input.
  const Case cases[] = {
      {0, 0x0001, u"DO1"}, {1, 0x0010, u"DO2"}, {2, 0x0100, u"DO3"}, {3, 0x1000, u"DO4"},
      {1, 0x0001, u"DI2"}, {0, 0x0002, u"DI1"}, {4, 0xFFFF, u"DI5"}, {2, std::nullopt, u"DI3"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDigitalIoName(c.index, c.directions), c.name) << c.index;

  // Code 3 on channels 2 and 4: the last channel names the function; code 7 on none.
  const std::uint16_t functions = 0x3130;
  EXPECT_TRUE(IsDigitalFunctionAssigned(3, functions));
  EXPECT_FALSE(IsDigitalFunctionAssigned(7, functions));
  EXPECT_FALSE(IsDigitalFunctionAssigned(0, std::nullopt));
  // Read from the lowest digit, 0x3130 gives channels 1 to 4 the codes 0, 3, 1, 3. Code 3
  // therefore ends at channel 4, which 0x1000 makes an output, hence DO4 and not DI2.
  EXPECT_EQ(GetDigitalIoNameOfFunction(3, functions, 0x1000), u"DO4");
  EXPECT_EQ(GetDigitalIoNameOfFunction(1, functions, 0x1000), u"DI3");
  EXPECT_EQ(GetDigitalIoNameOfFunction(7, functions, 0x1000), u"");
  EXPECT_EQ(GetDigitalIoNameOfFunction(3, std::nullopt, 0x1000), u"");
}

// A value list of three bound objects.
class BoundObjects : public ::testing::Test {
 protected:
  // Parsed afresh for each test, so every test starts from the modes "enabled disabled active".
  // Both read objects share subindex 2, which makes the order of the walk visible.
  void SetUp() override {
    ASSERT_TRUE(document.ParseText(
        "<property name=\"valueList\"><value><bind>"
        "<object type=\"read\" mode=\"enabled\"><index>0x3020</index><subIndex>0x02</subIndex></object>"
        "<object type=\"read\" mode=\"disabled\"><index>0x3021</index><subIndex>0x02</subIndex></object>"
        "<object type=\"write\" mode=\"active\"><index>0x4140</index><subIndex>0x03</subIndex></object>"
        "</bind></value></property>"));
    property = document.GetDocument().first_node();
  }
  // Flattens the modes of the first value's objects in document order. Each mode is followed by a
  // space, so the expected strings end with one too.
  std::string Modes() const {
    std::string modes;
    for (Node* o = property->first_node()->first_node()->first_node(); o; o = o->next_sibling()) {
      modes += korvel::text::Utf16ToUtf8(korvel::schema::Attribute(o, "mode")) + " ";
    }
    return modes;
  }
  XML_PARSER document;
  Node* property = nullptr;
};

TEST_F(BoundObjects, ActivatingStopsAtTheFirstMatch) {
  // The first object matches: the walk ends there and the third stays active.
  EXPECT_TRUE(ActivateBoundObjectBySubIndex(property, 2));
  EXPECT_EQ(Modes(), "active disabled active ");
  // Now the match is the last object, so the walk passes the first one and drops it from active to
  // enabled. The second keeps its disabled mode: activation elsewhere does not re-enable it.
  EXPECT_TRUE(ActivateBoundObjectByAddress(property, 0x4140, 3));
  EXPECT_EQ(Modes(), "enabled disabled active ");
  // Index and subindex must both match; 0x4140 exists here only with subindex 3.
  EXPECT_FALSE(ActivateBoundObjectByAddress(property, 0x4140, 4));
  EXPECT_FALSE(ActivateBoundObjectBySubIndex(nullptr, 2));
}

TEST_F(BoundObjects, DisablingReEnablesEveryOtherDisabledObject) {
  EXPECT_TRUE(DisableBoundObject(0x3020, property, 2));
  // The second object started out disabled and is enabled as a side effect, while the active third
  // one is left alone.
  EXPECT_EQ(Modes(), "disabled enabled active ");
  // A false result does not mean an untouched list: no object has this address, yet the walk still
  // re-enables the first one.
  EXPECT_FALSE(DisableBoundObjectByAddress(property, 0x3010, 1));
  EXPECT_EQ(Modes(), "enabled enabled active ");
}

// The flag selects the write object when true and the read object when false. The return value
// reports a change, so asking for the current source gives false and leaves the modes as they
// were.
TEST_F(BoundObjects, TheValueSourceSwitchesOnlyWhenItDiffers) {
  EXPECT_TRUE(IsWriteSourceActive(property));
  EXPECT_FALSE(SwitchValueSource(property, true)) << "the write object is already active";
  EXPECT_EQ(Modes(), "enabled disabled active ");
  EXPECT_TRUE(SwitchValueSource(property, false));
  // The source that loses its place becomes enabled, not disabled, and the object that was
  // disabled from the start is not touched.
  EXPECT_EQ(Modes(), "active disabled enabled ");
  EXPECT_FALSE(IsWriteSourceActive(property));
  EXPECT_FALSE(SwitchValueSource(property, false));
  EXPECT_TRUE(SwitchValueSource(property, true));
  EXPECT_EQ(Modes(), "enabled disabled active ");
}

TEST_F(BoundObjects, StatusModesAndArrowsAreSet) {
  ASSERT_TRUE(
      document.ParseText("<property name=\"statusList\"><status id=\"SOne\" mode=\"enabled\"/>"
                         "<status id=\"sone\"/><status id=\"STwo\" mode=\"enabled\"/></property>"));
  Node* list = document.GetDocument().first_node();
  // Ids are compared without regard to case and every match is changed, so "SONE" reaches both
  // "SOne" and "sone".
  EXPECT_TRUE(SetStatusDisabled(list, u"SONE"));
  Node* first = list->first_node();
  EXPECT_EQ(korvel::schema::Attribute(first, "mode"), u"disabled");
  EXPECT_EQ(korvel::schema::Attribute(first->next_sibling(), "mode"), u"disabled") << "created where missing";
  EXPECT_EQ(korvel::schema::Attribute(first->next_sibling()->next_sibling(), "mode"), u"enabled");
  EXPECT_TRUE(SetStatusEnabled(list, u"sOne"));
  EXPECT_EQ(korvel::schema::Attribute(first, "mode"), u"enabled");
  // An id that no status carries gives false.
  EXPECT_FALSE(SetStatusEnabled(list, u"SThree"));

  ASSERT_TRUE(document.ParseText("<w><property name=\"arrowType\"><enum>Qt::LeftArrow</enum></property></w>"));
  Node* arrow = document.GetDocument().first_node()->first_node();
  EXPECT_TRUE(SetArrowDirection(arrow, true));
  EXPECT_EQ(korvel::schema::Text(korvel::schema::Child(arrow, "enum")), u"Qt::RightArrow");
  // The outer element has no enum child of its own, only a nested one, so there is nothing to set.
  EXPECT_FALSE(SetArrowDirection(document.GetDocument().first_node(), true));
}

// The view with both pages loaded, the Controller page current for the helpers.
class ControllerPageEdits : public ::testing::Test {
 protected:
  // The order matters: the configuration is in place before the page is requested, and the request
  // must have reached the work queue before the worker pass runs, or the pass would find nothing
  // to load. Tests start only once all pages are ready.
  void SetUp() override {
    monitor.view.WithConfiguration([](MonitorConfiguration& c) {
      c.mode = 2;
      c.analogFunction = 0;
      c.ixr = 0;
      return true;
    });
    monitor.view.PostMessage(kShowPage, 0, 0);
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor.view.GetWorkQueue().count(kShowPage) == 1; }));
    monitor.WorkerPass();
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return monitor.view.AllPagesReady(); }));
  }
  // Collects the group's members inside OnPage, so that the lookup runs with page 1 as the current
  // one.
  Members Group(std::u16string_view group) {
    return monitor.view.OnPage(1, [&] { return GroupMembers(monitor.view, {group}); });
  }
  Monitor monitor{false};
};

TEST_F(ControllerPageEdits, ShowingAndHidingReachWindowsAndTheShowProperty) {
  const Members members = Group(u"AnalogInput_SetValue_IO");
  ASSERT_EQ(members.size(), 4u);
  ShowMembers(members, SW_HIDE);
  for (const auto& m : members) {
    EXPECT_FALSE(m.window->IsWindowVisible());
    // Passing a list of just this member ties the lookup to its own action widget, and the false
    // flag keeps the lookup from creating the property it is meant to verify.
    EXPECT_EQ(korvel::schema::Text(FindActionProperty(
                  {m}, korvel::text::Utf16ToUtf8(korvel::schema::Attribute(m.actionWidget, "name")), "show", false)),
              u"false");
  }
  ShowMembers(members, SW_SHOW);
  EXPECT_EQ(korvel::schema::Text(FindActionProperty(members, "label_4", "show", false)), u"true");

  // Members without action elements are hidden and get no property.
  Members bare = members;
  std::vector<std::size_t> before;
  for (auto& m : bare) {
    // The count is taken before the pointer is cleared, since CountChildren dereferences its
    // argument. The original list keeps the nodes for the comparison afterwards.
    before.push_back(CountChildren(m.actionWidget));
    m.actionWidget = nullptr;
  }
  ShowMembers(bare, SW_HIDE);
  for (std::size_t i = 0; i < bare.size(); ++i) {
    EXPECT_FALSE(bare[i].window->IsWindowVisible());
    EXPECT_EQ(CountChildren(members[i].actionWidget), before[i]);
  }
}

// The last argument of FindActionProperty decides whether a missing property is created. Creation
// is limited to widgets of the given members, so an outside name yields null even with the flag
// set.
TEST_F(ControllerPageEdits, PropertiesAreFoundCreatedAndTheirTextsSet) {
  const Members members = Group(u"AnalogInput_SetValue_IO");
  EXPECT_EQ(FindActionProperty(members, "label_4", "enabled", false), nullptr);
  Node* created = FindActionProperty(members, "label_4", "enabled", true);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(FindActionProperty(members, "label_4", "enabled", false), created);
  EXPECT_EQ(FindActionProperty(members, "frame_6", "valueList", true), nullptr) << "not a member of this group";

  EXPECT_TRUE(SetLayoutText(members, "label_4", u"P3"));
  EXPECT_EQ(korvel::schema::Text(korvel::schema::Child(FindLayoutProperty(members, "label_4", "text"), "string")),
            u"P3");
  EXPECT_TRUE(SetLayoutIcon(members, "pushButton_4", u"ico/inout_potentiometer.jpg"));
  // The icon path is stored twice, as the iconset's own text and in its normaloff child, and both
  // must change together.
  Node* iconset = korvel::schema::Child(FindLayoutProperty(members, "pushButton_4", "icon"), "iconset");
  EXPECT_EQ(korvel::schema::Text(iconset), u"ico/inout_potentiometer.jpg");
  EXPECT_EQ(korvel::schema::Text(korvel::schema::Child(iconset, "normaloff")), u"ico/inout_potentiometer.jpg");
  EXPECT_FALSE(SetLayoutText(members, "label_99", u"P3"));

  // The input's value object of the select widget: potentiometer 3 is subindex 5 of 0x3010.
  EXPECT_TRUE(SelectAnalogInputValue(0x00500000, members, "label_16", 5));
  Node* list = FindActionProperty(members, "label_16", "valueList", false);
  // Without this flag the loop would pass when no object is active at all.
  bool found = false;
  for (Node* v = list->first_node("value"); v; v = v->next_sibling("value")) {
    for (Node* o = v->first_node("bind")->first_node("object"); o; o = o->next_sibling("object")) {
      if (korvel::schema::Attribute(o, "mode") == u"active") {
        EXPECT_EQ(korvel::schema::Text(korvel::schema::Child(o, "subIndex")), u"0x05");
        found = true;
      }
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(ControllerPageEdits, LabelsAndEdgesComeFromTheViewsTables) {
  // The tag 0x0020 puts the value 2 on channel 2 and 0 on the others. The label table holds a text
  // for SDigitalInOut2 only.
  monitor.view.WithConfiguration([](MonitorConfiguration& c) {
    c.digitalLabels.SetTag(0);
    c.digitalLabels.SetTexts(u"SDigitalInOut2", u"Enable", u"");
    c.digitalPolarity.SetTag(0x0020);
    c.analogInputs.SetTag(0x5);
    c.analogInputs.SetTexts(u"SAnalogInputConfigurations_AI1", u"Analog input 1", u"");
    return true;
  });
  // Code 1 on channels 2 and 3: the first of them gives label and edge.
  EXPECT_EQ(GetDigitalInOutLabel(monitor.view, 1, 0x0110), u"Enable");
  // Channel 2 comes first in 0x0110 and has polarity 2, hence falling. In 0x1000 the code is on
  // channel 4, whose polarity digit is 0, hence rising.
  EXPECT_EQ(GetDigitalEdgeImage(monitor.view, 1, 0x0110), u"ico/inout_digital_falling.jpg");
  EXPECT_EQ(GetDigitalEdgeImage(monitor.view, 1, 0x1000), u"ico/inout_digital_rising.jpg");
  EXPECT_EQ(GetDigitalInOutLabel(monitor.view, 2, 0x0110), u"");
  EXPECT_EQ(GetDigitalEdgeImage(monitor.view, 1, std::nullopt), u"");
  monitor.view.OnPage(1, [&] {
    EXPECT_TRUE(HasAnalogInputLabel(monitor.view, u"Controller", "frame_11", u"SAnalogInputConfigurations_AI1"));
    EXPECT_FALSE(HasAnalogInputLabel(monitor.view, u"Controller", "frame_11", u"SAnalogInputConfigurations_AI2"));
    EXPECT_FALSE(
        HasAnalogInputLabel(monitor.view, u"AnalogInput_SetValue_IO", "label_16", u"SAnalogInputConfigurations_AI1"))
        << "a widget without label";
    return true;
  });
  // An unset polarity tag is not the same as zero: zero digits give the rising image, whereas an
  // unset table gives no image even though the code is assigned.
  monitor.view.WithConfiguration([](MonitorConfiguration& c) {
    c.digitalPolarity.SetTag(CMonitorTextTable::kUnset);
    return true;
  });
  EXPECT_EQ(GetDigitalEdgeImage(monitor.view, 1, 0x0110), u"");
}

}  // namespace
