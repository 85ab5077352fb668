// The reader of "dataRecorder" elements: which recorders survive, the template lists, channel numbering,
// trigger selections of every kind and condition instances, and the link of channels and triggers.
#include <gtest/gtest.h>

#include <string>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/DeviceIdentity.h"
#include "dtm/vantra/description/DeviceManager.h"
#include "dtm/vantra/description/EddFile.h"

namespace {

// Wraps one paramIDRef in the given element: Ref("paramBuffer", "RecBuffer") gives
// <paramBuffer><paramIDRef uniqueIDRef="RecBuffer"/></paramBuffer>. Neither argument is escaped,
// so both must be plain names without quotes or angle brackets.
std::string Ref(const std::string& element, const std::string& id) {
  return "<" + element + "><paramIDRef uniqueIDRef=\"" + id + "\"/></" + element + ">";
}

std::string Label(const std::string& text) { return "<label lang=\"en\">" + text + "</label>"; }

// Builds a complete trigger condition template. The variable and the mode are bare references,
// while high, low and mask also carry default values (100, 0 and 0xFFFFFFFF). The tests tell
// template values from instance values by these texts, so changing one here means changing the
// expectations below.
std::string ConditionTemplate(const std::string& id) {
  const auto value = [](const std::string& element, const std::string& parameter, const std::string& text) {
    return "<" + element + "><paramIDRef uniqueIDRef=\"" + parameter + "\"/><defaultValue>" + text +
           "</defaultValue></" + element + ">";
  };
  return "<triggerCondition uniqueID=\"" + id + "\">" + Ref("triggerConditionParam", "TrigVar") +
         Ref("triggerConditionMode", "TrigMode") + value("triggerConditionHigh", "TrigHigh", "100") +
         value("triggerConditionLow", "TrigLow", "0") + value("triggerConditionMask", "TrigMask", "0xFFFFFFFF") +
         "</triggerCondition>";
}

// Shared by nearly every recorder in these tests. csA selects three channels and csB only c3,
// which decides how many channel triggers a selection unfolds into. psExpert is the one selection
// with a user level. The string is built during static initialization, in order of definition, so
// constants made from other constants must stay below them.
const std::string kTemplates =
    "<recorderTemplateList>"
    "<channelSelection uniqueID=\"csA\"><channelIDRef uniqueIDRef=\"c1\"/><channelIDRef uniqueIDRef=\"c2\"/>"
    "<channelIDRef uniqueIDRef=\"c3\"/></channelSelection>"
    "<channelSelection uniqueID=\"csB\"><channelIDRef uniqueIDRef=\"c3\"/></channelSelection>"
    "<parameterSelection uniqueID=\"psAll\"><paramIDRef uniqueIDRef=\"SigA\"/><paramIDRef uniqueIDRef=\"SigB\"/>"
    "</parameterSelection>"
    "<parameterSelection uniqueID=\"psExpert\"><paramIDRef uniqueIDRef=\"SigExpert\"/>"
    "<userLevels><userLevelIDRef uniqueIDRef=\"ulExpert\"/></userLevels></parameterSelection>"
    "<triggerAttribute type=\"edit\" uniqueID=\"taLevel\">" +
    Label("Level") + "</triggerAttribute>" + ConditionTemplate("tcEdge") + "</recorderTemplateList>";

// Holds all six references a buffer needs; the case "a buffer reference missing" keeps only the
// first and loses its recorder. No parameter with these ids is defined in the test descriptions,
// since reading keeps the ids without looking up their targets.
const std::string kBuffer = "<buffer>" + Ref("paramBuffer", "RecBuffer") + Ref("paramSamplingPeriod", "RecPeriod") +
                            Ref("paramPrecedingSamplesRatio", "RecRatio") + Ref("paramMaxNbOfSamples", "RecMax") +
                            Ref("paramNbOfRecordedSamples", "RecCount") + Ref("paramStartOffset", "RecStart") +
                            "</buffer>";

// The selector parameter's id is derived from the channel's id, so channel "c2" refers to "Selc2".
// The selections are passed as raw markup, which lets a caller leave them out or make them
// invalid.
std::string Channel(const std::string& id, const std::string& selections) {
  return "<channel uniqueID=\"" + id + "\">" + Label(id) + "<paramIDRef uniqueIDRef=\"Sel" + id + "\"/>" + selections +
         "</channel>";
}

// Five channel elements, of which three are accepted. "bad1" has no selection and the first "c2"
// has an empty reference, so both are dropped. The second "c2" reuses the id of the dropped one
// and is kept, although its last reference, "psNone", names no selection.
const std::string kChannels =
    "<channels>" + Channel("c1", "<parameterSelectionIDRef uniqueIDRef=\"psAll\"/>") + Channel("bad1", "") +
    Channel("c2", "<parameterSelectionIDRef uniqueIDRef=\"\"/>") +
    Channel("c2",
            "<parameterSelectionIDRef uniqueIDRef=\"psAll\"/><parameterSelectionIDRef uniqueIDRef=\"psExpert\"/>"
            "<parameterSelectionIDRef uniqueIDRef=\"psNone\"/>") +
    Channel("c3", "<parameterSelectionIDRef uniqueIDRef=\"psAll\"/>") + "</channels>";

// Overrides part of the tcEdge template: the variable becomes the selected channel, high becomes a
// reference to taLevel instead of 100, and the mask becomes 0xFF. The low value is left out on
// purpose, so a test can see the template's 0 remain.
const std::string kInstance =
    "<triggerConditionIDRef uniqueIDRef=\"tcEdge\">"
    "<triggerConditionParamValue><selectedChannel/></triggerConditionParamValue>"
    "<triggerConditionModeValue><enumEntryIDRef uniqueIDRef=\"modeRising\"/></triggerConditionModeValue>"
    "<triggerConditionHighValue><triggerAttributeIDRef uniqueIDRef=\"taLevel\"/></triggerConditionHighValue>"
    "<triggerConditionMaskValue><value>0xFF</value></triggerConditionMaskValue></triggerConditionIDRef>";

// One mode holding one condition instance. The same text is placed under channel and parameter
// selections, so each trigger unfolded from a selection gets its own mode with its own
// configuration.
const std::string kModes = "<triggerModeSelection><triggerMode uniqueID=\"rising\">" + Label("Rising") + kInstance +
                           "</triggerMode></triggerModeSelection>";

// Unfolds into six triggers in document order: three for the channels of csA, one for the single
// parameter of psExpert, then tPlain and tOwn. The tests address triggers by these positions, so a
// new element belongs at the end.
const std::string kTriggerGroups =
    "<triggerGroupSelection><triggerGroup uniqueID=\"tg\">" + Label("Triggers") +
    "<triggerSelection><channelSelectionIDRef uniqueIDRef=\"csA\">" + kModes +
    "</channelSelectionIDRef><parameterSelectionIDRef uniqueIDRef=\"psExpert\">" + kModes +
    "</parameterSelectionIDRef><trigger uniqueID=\"tPlain\">" + Label("Immediately") +
    "</trigger><trigger uniqueID=\"tOwn\">" + Label("Own") + kInstance +
    "<conditionalSupportIDRef uniqueIDRef=\"csupNone\"/></trigger></triggerSelection></triggerGroup>"
    "</triggerGroupSelection>";

// Reads a description with the given recorder markup as soon as it is constructed. The checks are
// EXPECT and not ASSERT because a fatal assertion returns from its function, which GoogleTest does
// not support in constructors.
struct Read {
  CEddFile reader;
  CDeviceManager manager;
  explicit Read(const std::string& recorders) {
    EXPECT_TRUE(vantra_test::Open(reader, "<DeviceManager>" + recorders + "<userLevelList/></DeviceManager>"));
    // Reading must succeed even when the recorder in it is rejected: a bad recorder is dropped
    // from the list and does not fail the device manager. That is why the tests look at Count() to
    // see a rejection.
    EXPECT_TRUE(reader.ReadDeviceManager(&manager));
  }
  std::size_t Count() const { return manager.GetDataRecorders()->GetRecorders().size(); }
};

std::string Recorder(const std::string& parts) { return "<dataRecorder>" + parts + "</dataRecorder>"; }

TEST(RecorderReader, WhichRecordersSurvive) {
  struct Case {
    const char* name;
    std::string description;
    std::size_t recorders;
  };
  // The third case is the smallest recorder that survives: templates, buffer and an empty trigger
  // group selection. The rejected cases start from that set and leave out or spoil one of its
  // parts, or add a part that fails. Channels may be absent, but the trigger group selection may
  // not, even if it is empty.
  const Case cases[] = {
      {"complete, in a list",
       "<dataRecorderList>" + Recorder(kTemplates + kBuffer + kChannels + kTriggerGroups) + "</dataRecorderList>", 1},
      {"directly in the device manager", Recorder(kTemplates + kBuffer + kChannels + kTriggerGroups), 1},
      {"without channels and configurations", Recorder(kTemplates + kBuffer + "<triggerGroupSelection/>"), 1},
      {"without trigger groups", Recorder(kTemplates + kBuffer + kChannels), 0},
      {"without buffer", Recorder(kTemplates + kChannels + "<triggerGroupSelection/>"), 0},
      {"without templates", Recorder(kBuffer + kChannels + "<triggerGroupSelection/>"), 0},
      {"a buffer reference missing",
       Recorder(kTemplates + "<buffer>" + Ref("paramBuffer", "RecBuffer") + "</buffer><triggerGroupSelection/>"), 0},
      {"an attribute of type Edit",
       Recorder("<recorderTemplateList><triggerAttribute type=\"Edit\" uniqueID=\"x\"/></recorderTemplateList>" +
                kBuffer + "<triggerGroupSelection/>"),
       0},
      {"a condition template without mask",
       Recorder("<recorderTemplateList><triggerCondition uniqueID=\"t\">" + Ref("triggerConditionParam", "P") +
                Ref("triggerConditionMode", "M") + "</triggerCondition></recorderTemplateList>" + kBuffer +
                "<triggerGroupSelection/>"),
       0},
      {"a configuration that fails",
       Recorder(kTemplates + kBuffer +
                "<triggerGroupSelection/><configurationList><configuration/></configurationList>"),
       0},
  };
  // Each case gets a fresh reader and manager, so no recorder carries over into the next count.
  // The check is not fatal, so one failing case does not hide the others.
  for (const Case& c : cases) {
    Read read(c.description);
    EXPECT_EQ(read.Count(), c.recorders) << c.name;
  }
}

TEST(RecorderReader, TemplatesChannelsAndTriggers) {
  // Only the device manager is read here and nothing is linked, so the checks below show what
  // reading alone provides: ids, texts and the channels picked for each trigger.
  Read read(Recorder(kTemplates + kBuffer + kChannels + kTriggerGroups));
  ASSERT_EQ(read.Count(), 1u);
  CDataRecorder& recorder = *read.manager.GetDataRecorder(0);
  const CRecorderTemplates& templates = *recorder.GetTemplates();
  ASSERT_EQ(templates.GetChannelSelections().size(), 2u);
  EXPECT_EQ(templates.GetChannelSelections()[0]->GetChannels().size(), 3u);
  ASSERT_EQ(templates.GetChannelSelections()[1]->GetChannels().size(), 1u);
  EXPECT_EQ(templates.GetChannelSelections()[1]->GetChannels()[0]->GetChannelId(), u"c3");
  // The level is matched by its id. The userLevelList that Read writes is empty, so this holds
  // without any definition of "ulExpert".
  EXPECT_TRUE(templates.FindParameterSelection(u"psExpert")->HasUserLevel(u"ulExpert"));
  EXPECT_EQ(recorder.GetBuffer()->Get(CRecorderBuffer::kStartOffset).GetUniqueId(), u"RecStart");

  // Rejected channels take no number.
  ASSERT_EQ(recorder.GetChannels().size(), 3u);
  // The accepted channels are numbered 0, 1 and 2. If "bad1" and the first "c2" had used up
  // numbers, the surviving c2 would be 3 and c3 would be 4.
  EXPECT_EQ(recorder.GetChannel(0)->GetUniqueId(), u"c1");
  EXPECT_EQ(recorder.GetChannel(1)->GetUniqueId(), u"c2");
  EXPECT_EQ(recorder.GetChannel(1)->GetNumber(), 1);
  EXPECT_EQ(recorder.GetChannel(2)->GetNumber(), 2);
  EXPECT_EQ(recorder.GetChannel(1)->GetSelector()->GetUniqueId(), u"Selc2");

  // The casts below depend on document order: indices 0 to 2 come from csA, 3 from psExpert, 4 is
  // tPlain and 5 is tOwn.
  const auto& triggers = recorder.GetTriggerGroups()[0]->GetTriggers();
  ASSERT_EQ(triggers.size(), 6u);  // three channel triggers, one parameter trigger, two plain triggers
  for (int i = 0; i < 3; ++i) {
    auto* channel = dynamic_cast<CTriggerChannel*>(triggers[i].get());
    ASSERT_NE(channel, nullptr);
    // The expected id is computed from the position: i = 0 gives "c1" and i = 2 gives "c3". The
    // sum is an int, so it is cast back to one UTF-16 unit before it is appended.
    EXPECT_EQ(channel->GetChannel().GetChannelId(), std::u16string(u"c") + static_cast<char16_t>(u'1' + i));
    ASSERT_EQ(channel->GetModes().size(), 1u);
    CTriggerCondition* condition = channel->GetModes()[0]->GetConfiguration()->FindCondition(u"tcEdge");
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->GetSelectedChannelFlag(), 1);
    // Each trigger's conditions select its own channel, the trigger read for the last one as its copies.
    ASSERT_NE(condition->GetSelectedChannel(), nullptr);
    EXPECT_EQ(condition->GetSelectedChannel()->GetChannelId(), channel->GetChannel().GetChannelId());
    EXPECT_EQ(condition->GetModeId(), u"modeRising");
    // The instance names an attribute for its high value, so the id is checked here and not a
    // text; the template's 100 no longer applies.
    EXPECT_EQ(condition->GetHigh()->GetAttributeId(), u"taLevel");
    // The mask is compared as text, so it has to be kept as written, prefix included, and not
    // turned into 255.
    EXPECT_EQ(condition->GetMask()->GetText(), u"0xFF");
    EXPECT_EQ(condition->GetLow()->GetText(), u"0");  // the template's low value stays
    EXPECT_EQ(condition->GetTriggerParameter().GetUniqueId(), u"TrigVar");
  }
  auto* parameter = dynamic_cast<CTriggerParameter*>(triggers[3].get());
  ASSERT_NE(parameter, nullptr);
  EXPECT_EQ(parameter->GetParameter().GetUniqueId(), u"SigExpert");
  auto* plain = dynamic_cast<CTrigger*>(triggers[4].get());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetUniqueId(), u"tPlain");
  // Neither modes nor condition references: copies of every template condition with template values.
  ASSERT_NE(plain->GetConfiguration(), nullptr);
  CTriggerCondition* own = plain->GetConfiguration()->FindCondition(u"tcEdge");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetHigh()->GetText(), u"100");
  // With condition references and no modes, the trigger's own configuration takes the instance.
  auto* withOwn = dynamic_cast<CTrigger*>(triggers[5].get());
  ASSERT_NE(withOwn, nullptr);
  // The id is kept although the description defines no such conditional support; an unresolved
  // reference of this kind does not reject the trigger.
  EXPECT_EQ(withOwn->GetConditionalSupportId(), u"csupNone");
  EXPECT_EQ(withOwn->GetConfiguration()->FindCondition(u"tcEdge")->GetHigh()->GetAttributeId(), u"taLevel");
}

TEST(RecorderReader, ConditionInstances) {
  // Puts the body into the only condition reference of a plain trigger without modes, so the
  // result lands in the trigger's own configuration. The recorder has no channels, which is
  // allowed, and everything around the body is valid, so a rejection comes from the body.
  const auto instance = [](const std::string& body) {
    return Recorder(kTemplates + kBuffer +
                    "<triggerGroupSelection><triggerGroup uniqueID=\"tg\"><triggerSelection>"
                    "<trigger uniqueID=\"t\"><triggerConditionIDRef uniqueIDRef=\"tcEdge\">" +
                    body +
                    "</triggerConditionIDRef></trigger></triggerSelection></triggerGroup></triggerGroupSelection>");
  };
  const std::string mode = "<triggerConditionModeValue><enumEntryIDRef uniqueIDRef=\"m\"/></triggerConditionModeValue>";
  const std::string high = "<triggerConditionHighValue><value>7</value></triggerConditionHighValue>";
  struct Case {
    const char* name;
    std::string body;
    bool accepted;
  };
  // The accepted case gives neither low nor mask, so the template may supply those. A high value
  // must be present in the instance even though the template has 100, and an empty high element is
  // not enough. The variable must be named too, by a parameter or by one of the selected markers.
  const Case cases[] = {
      {"parameter and channel: the parameter",
       "<triggerConditionParamValue><paramIDRef uniqueIDRef=\"SigA\"/><selectedChannel/></triggerConditionParamValue>" +
           mode + high,
       true},
      {"no high value", "<triggerConditionParamValue><selectedParameter/></triggerConditionParamValue>" + mode, false},
      {"no variable", "<triggerConditionParamValue/>" + mode + high, false},
      {"high value with neither value nor attribute",
       "<triggerConditionParamValue><selectedParameter/></triggerConditionParamValue>" + mode +
           "<triggerConditionHighValue/>",
       false},
  };
  for (const Case& c : cases) {
    Read read(instance(c.body));
    // A failing trigger fails its group, and a failing group the whole recorder.
    ASSERT_EQ(read.Count(), c.accepted ? 1u : 0u) << c.name;
    // A rejected recorder is absent from the manager, so there is nothing further to inspect.
    if (!c.accepted) continue;
    const auto& groups = read.manager.GetDataRecorder(0)->GetTriggerGroups();
    ASSERT_EQ(groups.size(), 1u);
    auto* trigger = groups[0]->GetTriggers()[0].get();
    CTriggerCondition* condition = trigger->GetConfiguration()->FindCondition(u"tcEdge");
    ASSERT_NE(condition->GetSelectedParameter(), nullptr);
    EXPECT_EQ(condition->GetSelectedParameter()->GetUniqueId(), u"SigA");
    // The body also contains selectedChannel, but the named parameter wins and the flag stays 0.
    EXPECT_EQ(condition->GetSelectedChannelFlag(), 0);
  }
}

TEST(RecorderReader, LinkCopiesSelectionsAttributesAndModeValues) {
  // Defines the enumeration entry "modeRising" that kInstance refers to. Without it the link would
  // have no entry to attach to the condition as its mode value.
  const std::string process =
      "<ApplicationProcess><dataTypeList><enum uniqueID=\"TrigModes\"><dataType><type>UNSIGNED8</type></dataType>"
      "<enumEntry uniqueID=\"modeRising\"><value>1</value>" +
      Label("Rising") +
      "</enumEntry></enum></dataTypeList>"
      "</ApplicationProcess>";
  // Uses csB, which holds only c3, so the group has exactly one trigger and its source is known to
  // be c3.
  const std::string groups =
      "<triggerGroupSelection><triggerGroup uniqueID=\"tg\"><triggerSelection><channelSelectionIDRef "
      "uniqueIDRef=\"csB\">" +
      kModes +
      "</channelSelectionIDRef></triggerSelection></triggerGroup>"
      "</triggerGroupSelection>";
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Open(reader, "<DeviceManager>" + Recorder(kTemplates + kBuffer + kChannels + groups) +
                                            "<userLevelList/></DeviceManager><DeviceHardware/>" + process));
  CDeviceIdentity identity;
  CDeviceManager manager;
  CDeviceHardware hardware;
  CApplicationProcess applicationProcess;
  ASSERT_TRUE(reader.ReadDeviceManager(&manager));
  ASSERT_TRUE(reader.ReadApplicationProcess(&applicationProcess));
  // Linking comes after both reads because it joins them: the condition's mode id comes from the
  // device manager and the enumeration entry from the application process. Identity and hardware
  // were not read and are passed as constructed.
  reader.LinkParts(&identity, &manager, &hardware, &applicationProcess);

  CDataRecorder& recorder = *manager.GetDataRecorder(0);
  // "psNone" names no selection and is skipped.
  ASSERT_EQ(recorder.GetChannel(1)->GetSelections().size(), 2u);
  EXPECT_EQ(recorder.GetChannel(1)->GetSelections()[1]->GetUniqueId(), u"psExpert");
  // Index 0 is the trigger for c3, the only channel in csB. Its single mode holds the
  // configuration the link has to complete.
  auto* trigger = dynamic_cast<CTriggerChannel*>(recorder.GetTriggerGroups()[0]->GetTriggers()[0].get());
  ASSERT_NE(trigger, nullptr);
  CTriggerConfiguration* configuration = trigger->GetModes()[0]->GetConfiguration();
  CTriggerCondition* condition = configuration->FindCondition(u"tcEdge");
  ASSERT_NE(condition->GetModeValue(), nullptr);
  EXPECT_EQ(condition->GetModeValue()->GetName(), u"modeRising");
  // The attribute is looked up in the trigger's configuration and not in the templates, because
  // the channel it is bound to belongs to this trigger.
  CTriggerAttribute* attribute = configuration->FindAttribute(u"taLevel");
  ASSERT_NE(attribute, nullptr);
  EXPECT_EQ(attribute->GetChannel()->GetChannelId(), u"c3");  // bound to the trigger's source
  ASSERT_NE(condition->GetSelectedChannel(), nullptr);
  EXPECT_EQ(condition->GetSelectedChannel()->GetChannelId(), u"c3");
}

}  // namespace
