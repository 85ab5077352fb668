// Triggers against a recorder and a dictionary: source binding, resolution of channels, attributes and
// condition values, the class name compared without case, copies that come out unresolved, and the
// template values of conditions.
#include <gtest/gtest.h>

#include "RecorderFixture.h"

namespace {

using namespace recorder_test;

// A configuration with one condition whose high and mask values come from the attribute "level" and
// whose low value is fixed; the condition's variable is the trigger's source channel.
CTriggerConfiguration SourceConfiguration() {
  CTriggerCondition condition;
  // "cond" is the id the tests pass to FindCondition later, and RecRatio serves both as the
  // condition's parameter and as its mode parameter.
  condition.SetParameter(u"cond", Ref(u"RecRatio"));
  condition.SetModeParameter(Ref(u"RecRatio"));
  condition.SetSelected(nullptr, 1, 1);
  // The first argument is a fixed text and the third an attribute id. Low takes the text "5",
  // while high and mask leave the text empty and name "level", which must match the id given to
  // the attribute below.
  EXPECT_TRUE(condition.SetLowValue(u"5", u"", u""));
  EXPECT_TRUE(condition.SetHighValue(u"", u"", u"level"));
  EXPECT_TRUE(condition.SetMaskValue(u"", u"", u"level"));
  CTriggerAttribute attribute;
  EXPECT_TRUE(attribute.Set(u"level", CLabels(), u"edit"));
  CTriggerConfiguration configuration;
  configuration.AddCondition(condition);
  configuration.AddAttributeIfMissing(attribute);
  return configuration;
}

// The dictionary is declared before the recorder, so it is destroyed after it. Resolve ties the
// recorder's objects to entries of this dictionary, which have to outlive them.
struct Model {
  CParameterDictionary dictionary;
  CDataRecorder recorder;
  Model() {
    BuildDictionary(dictionary);
    // With 0 here channel 1 records SigA, the entry the first test expects behind its attribute.
    // Selecting 1 in its place later yields SigB.
    dictionary.FindParameterEntry(u"RecSel1")->SetValueUInt64(Selector(kSignalIndex, 0));
    recorder = MakeRecorder();
  }
  // Adds a group of this one trigger (the recorder keeps a copy) and answers the recorder's copy.
  template <class T>
  T* AddGroup(T* trigger) {
    // This local group ends with the function, so callers go on with the returned pointer and not
    // with the one they passed in.
    CTriggerGroup group;
    group.AddTrigger(trigger);
    recorder.AddTriggerGroup(group);
    // The cast to T also checks the copying: a copy that lost its derived class would come back as
    // null.
    return dynamic_cast<T*>(recorder.GetTriggerGroups().back()->GetTriggers().back().get());
  }
};

TEST(TriggerResolution, ChannelTriggerBindsChannelAttributesAndValues) {
  Model model;
  auto* trigger = new CTriggerChannel;
  trigger->SetConfiguration(SourceConfiguration());
  trigger->GetChannel().SetChannelId(u"ch1");
  // Called on the original once its configuration and channel id are set. The checks below read
  // the recorder's copy, not this object.
  ASSERT_TRUE(trigger->BindSource());
  auto* resolved = model.AddGroup(trigger);
  ASSERT_TRUE(model.recorder.Resolve(&model.dictionary));

  ASSERT_NE(resolved, nullptr);
  CRecorderChannel* channel = model.recorder.GetChannel(1);
  EXPECT_EQ(resolved->GetChannel().GetChannel(), channel);
  EXPECT_TRUE(resolved->HasSource());
  EXPECT_TRUE(resolved->IsSourceValid());
  std::u16string name;
  resolved->GetDisplayName(name);
  EXPECT_EQ(name, u"Channel 1");

  CTriggerConfiguration* configuration = resolved->GetConfiguration();
  CTriggerAttribute* attribute = configuration->FindAttribute(u"level");
  ASSERT_NE(attribute, nullptr);
  EXPECT_EQ(attribute->GetChannel()->GetChannel(), channel);
  ASSERT_NE(attribute->GetValueHolder(), nullptr);
  EXPECT_EQ(attribute->GetValueHolder()->GetUniqueId(), u"SigA");  // the recorded entry
  // The list leads from the channel back to the attributes that follow it. The attribute stands in
  // it once, although two condition values use it.
  ASSERT_EQ(channel->GetDependents().size(), 1u);
  EXPECT_EQ(channel->GetDependents()[0], attribute);

  CTriggerCondition* condition = configuration->FindCondition(u"cond");
  ASSERT_NE(condition->GetSelectedChannel(), nullptr);
  EXPECT_EQ(condition->GetSelectedChannel()->GetChannel(), channel);
  EXPECT_EQ(condition->GetHigh()->GetAttribute(), attribute);
  EXPECT_EQ(condition->GetMask()->GetAttribute(), attribute);
  // Low was set from the text "5", so it has no attribute to link to, even after a successful
  // Resolve.
  EXPECT_EQ(condition->GetLow()->GetAttribute(), nullptr);
  EXPECT_EQ(attribute->GetUsers().size(), 2u);  // high and mask
  EXPECT_NE(condition->GetTriggerParameter().GetEntry(), nullptr);

  // Resolving again builds nothing twice.
  ASSERT_TRUE(model.recorder.Resolve(&model.dictionary));
  // The channel and attribute pointers were fetched before the second Resolve and are still used
  // here, so resolving again must keep these objects in place instead of replacing them.
  EXPECT_EQ(channel->GetDependents().size(), 1u);
  EXPECT_EQ(attribute->GetUsers().size(), 2u);

  // Selecting another parameter for the channel refreshes the attribute and keeps its value.
  attribute->GetValueHolder()->SetValue(77);
  // The change reaches the attribute through the channel's dependents, without another Resolve.
  // The value holder is fetched anew after it, since it now stands for SigB.
  ASSERT_TRUE(channel->SetSelectedParameter(kSignalIndex, 1));
  EXPECT_EQ(attribute->GetValueHolder()->GetUniqueId(), u"SigB");
  // Starting from 0 makes a failed read visible, because the result of GetValue is not checked.
  std::int64_t kept = 0;
  attribute->GetValueHolder()->GetValue(kept);
  EXPECT_EQ(kept, 77);
}

TEST(TriggerResolution, ClassNameIsComparedWithoutCase) {
  struct Case {
    const char16_t* className;
    const char16_t* channelId;
    bool resolves;
    bool hasSource;
  };
  // The first three rows vary the spelling of the class name, the third on another channel as
  // well. The last has the exact name but an unknown channel id, so there the id alone makes
  // Resolve fail.
  for (const Case& c :
       {Case{u"CTriggerChannel", u"ch0", true, true}, Case{u"ctriggerchannel", u"ch0", true, true},
        Case{u"CTRIGGERCHANNEL", u"ch2", true, true}, Case{u"CTriggerChannel", u"nowhere", false, false}}) {
    Model model;
    auto* trigger = new CTriggerChannel;
    // BindSource is not called in this test, so Resolve by itself has to give the trigger its
    // source.
    trigger->SetConfiguration(SourceConfiguration());
    trigger->GetChannel().SetChannelId(c.channelId);
    trigger = model.AddGroup(trigger);
    // Set after AddGroup and on the recorder's copy, since that is the object Resolve works on.
    trigger->SetClassNameField(c.className);
    // The message shows the name's length because a UTF-16 string cannot be written to a narrow
    // stream.
    EXPECT_EQ(model.recorder.Resolve(&model.dictionary), c.resolves) << std::u16string(c.className).size();
    EXPECT_EQ(trigger->HasSource(), c.hasSource);
    if (!c.hasSource) {
      // The configuration stays unresolved.
      EXPECT_EQ(trigger->GetConfiguration()->FindCondition(u"cond")->GetTriggerParameter().GetEntry(), nullptr);
    }
  }
}

TEST(TriggerResolution, ParameterTriggerAndPlainTrigger) {
  Model model;
  auto* parameter = new CTriggerParameter;
  CTriggerConfiguration configuration = SourceConfiguration();
  parameter->SetConfiguration(configuration);
  parameter->GetParameter() = Ref(u"SigExpert");
  parameter->BindSource();
  parameter = model.AddGroup(parameter);
  auto* plain = new CTrigger;
  plain->Set(u"always", parameter_fixture::Label(u"Always"));
  CTriggerMode mode;
  mode.Set(u"rising", CLabels());
  // An empty configuration has nothing to bind, and the plain trigger has no source. Neither may
  // make Resolve fail for the whole recorder.
  mode.SetConfiguration(CTriggerConfiguration());
  plain->AddMode(mode);
  plain = model.AddGroup(plain);

  EXPECT_FALSE(parameter->HasSource());  // unresolved before the dictionary
  ASSERT_TRUE(model.recorder.Resolve(&model.dictionary));
  EXPECT_TRUE(parameter->HasSource());
  std::u16string name;
  plain->GetDisplayName(name);
  // A plain trigger shows its label "Always", not its id "always"; the channel trigger above took
  // the name of its channel.
  EXPECT_EQ(name, u"Always");
  CTriggerAttribute* attribute = parameter->GetConfiguration()->FindAttribute(u"level");
  ASSERT_NE(attribute->GetValueHolder(), nullptr);
  // Here the attribute follows the trigger's own parameter, where a channel trigger's attribute
  // follows the entry its channel records.
  EXPECT_EQ(attribute->GetValueHolder()->GetUniqueId(), u"SigExpert");
  CTriggerCondition* condition = parameter->GetConfiguration()->FindCondition(u"cond");
  ASSERT_NE(condition->GetSelectedParameter(), nullptr);
  EXPECT_NE(condition->GetSelectedParameter()->GetEntry(), nullptr);
}

TEST(TriggerResolution, CopiesComeOutUnresolvedUntilRelinkOrResolve) {
  Model model;
  auto* trigger = new CTriggerChannel;
  trigger->SetConfiguration(SourceConfiguration());
  trigger->GetChannel().SetChannelId(u"ch1");
  trigger->BindSource();
  trigger = model.AddGroup(trigger);
  ASSERT_TRUE(model.recorder.Resolve(&model.dictionary));

  // Clone hands over a raw pointer that the caller owns, hence the unique_ptr around it.
  std::unique_ptr<CTriggerBase> clone(trigger->Clone());
  auto* copy = dynamic_cast<CTriggerChannel*>(clone.get());
  ASSERT_NE(copy, nullptr);
  // The id survives the copy but the link found through it does not; a copied pointer would still
  // lead to the original recorder's channel.
  EXPECT_EQ(copy->GetChannel().GetChannelId(), u"ch1");
  EXPECT_EQ(copy->GetChannel().GetChannel(), nullptr);
  CTriggerCondition* condition = copy->GetConfiguration()->FindCondition(u"cond");
  EXPECT_EQ(condition->GetHigh()->GetAttribute(), nullptr);
  EXPECT_EQ(condition->GetTriggerParameter().GetEntry(), nullptr);

  // A copied recorder: Relink finds the channels without a dictionary, Resolve the parameters.
  CDataRecorder copied(model.recorder);
  auto* relinked = dynamic_cast<CTriggerChannel*>(copied.GetTriggerGroups()[0]->GetTriggers()[0].get());
  EXPECT_EQ(relinked->GetChannel().GetChannel(), copied.GetChannel(1));
  CTriggerCondition* copiedCondition = relinked->GetConfiguration()->FindCondition(u"cond");
  EXPECT_EQ(copiedCondition->GetTriggerParameter().GetEntry(), nullptr);
  // High finds its attribute again by id inside the copied configuration, which takes no
  // dictionary. The parameter entry above stays null until Resolve supplies one.
  EXPECT_NE(copiedCondition->GetHigh()->GetAttribute(), nullptr);
  ASSERT_TRUE(copied.Resolve(&model.dictionary));
  EXPECT_NE(copiedCondition->GetTriggerParameter().GetEntry(), nullptr);
  // Both recorders are now resolved against one dictionary, yet the original channel still has its
  // single dependent, and the copy's channel lists its own attribute object.
  EXPECT_TRUE(model.recorder.GetChannel(1)->GetDependents().size() == 1u);
  EXPECT_NE(copied.GetChannel(1)->GetDependents()[0], model.recorder.GetChannel(1)->GetDependents()[0]);
}

TEST(TriggerModel, ConditionValuesAndAttributes) {
  CTriggerConditionValue value;
  EXPECT_FALSE(value.SetInstance(u"", u"", u""));  // neither text nor attribute
  EXPECT_TRUE(value.GetText().empty());
  EXPECT_TRUE(value.GetAttributeId().empty());
  // A template needs its default value; the parameter is kept all the same.
  EXPECT_FALSE(value.SetTemplate(Ref(u"RecRatio"), u"", u""));
  EXPECT_EQ(value.GetParameter().GetUniqueId(), u"RecRatio");
  // The same object accepts the template once a default text is there. The text is read as
  // hexadecimal, so "0x10" gives 16.
  ASSERT_TRUE(value.SetTemplate(Ref(u"RecRatio"), u"0x10", u""));
  std::uint64_t number = 0;
  ASSERT_TRUE(value.GetValue()->GetUInt64(number));
  EXPECT_EQ(number, 16u);

  CTriggerAttribute attribute;
  // The kind "edit" is compared with case, unlike the trigger's class name, so "Edit" is refused.
  EXPECT_FALSE(attribute.Set(u"x", CLabels(), u"Edit"));
  CTriggerConfiguration configuration;
  CTriggerAttribute first;
  first.Set(u"dup", parameter_fixture::Label(u"first"), u"edit");
  CTriggerAttribute second;
  second.Set(u"dup", parameter_fixture::Label(u"second"), u"edit");
  EXPECT_TRUE(configuration.AddAttributeIfMissing(first));
  // True means that an attribute with this id is present, not that this one was added: the second
  // "dup" is dropped and the label stays "first".
  EXPECT_TRUE(configuration.AddAttributeIfMissing(second));
  ASSERT_EQ(configuration.GetAttributes().size(), 1u);
  EXPECT_EQ(configuration.GetAttributes()[0]->GetLabels().GetLabel(), u"first");

  CTriggerBase* none = new CTrigger;
  std::unique_ptr<CTriggerBase> owner(none);
  CParameterConditionalSupport support;
  // Set was never called on this trigger, so its identifier is empty. The refused call must leave
  // no support behind, as the last check shows.
  EXPECT_FALSE(none->SetConditionalSupport(&support));  // no identifier
  EXPECT_FALSE(none->SetConditionalSupport(nullptr));
  EXPECT_EQ(none->GetConditionalSupport(), nullptr);
}

// A group's choice of trigger and mode: a trigger with modes needs one, one without takes none; the chosen
// mode's limit values go into the trigger entries; copies keep the choice.
TEST(TriggerGroup, SelectsATriggerAndModeAndWritesTheModesValues) {
  Model model;
  CTriggerGroup group;
  auto* withModes = new CTrigger;
  withModes->Set(u"edge", parameter_fixture::Label(u"Edge"));
  CTriggerMode rising;
  rising.Set(u"rising", parameter_fixture::Label(u"Rising"));
  CTriggerCondition condition;
  condition.SetParameter(u"cond", Ref(u"RecRatio"));
  condition.SetModeParameter(Ref(u"RecRatio"));
  // The low value gets RecStart as its own parameter, apart from the condition's RecRatio. That
  // entry is where selecting the mode writes the 5.
  ASSERT_TRUE(condition.SetLowTemplate(Ref(u"RecStart"), u"5", u""));
  CTriggerConfiguration configuration;
  configuration.AddCondition(condition);
  rising.SetConfiguration(configuration);
  withModes->AddMode(rising);
  group.AddTrigger(withModes);
  auto* plain = new CTrigger;
  plain->Set(u"now", parameter_fixture::Label(u"Now"));
  group.AddTrigger(plain);
  model.recorder.AddTriggerGroup(group);
  // Resolve comes before any Select, because the mode's value needs its RecStart entry to be
  // written to.
  ASSERT_TRUE(model.recorder.Resolve(&model.dictionary));
  CTriggerGroup& chosen = *model.recorder.GetTriggerGroups().back();

  // The search goes by label: "Now" finds the trigger whose id is "now", at index 1. An unknown
  // label gives -1.
  EXPECT_EQ(chosen.FindTrigger(u"Now"), 1);
  EXPECT_EQ(chosen.FindTrigger(u"Later"), -1);
  EXPECT_EQ(CTriggerGroup::FindMode(*chosen.GetTriggers()[0], u"Rising"), 0);
  struct Case {
    int trigger, mode;
    bool taken;
  };
  // Trigger 0 has one mode, so -1 and 1 are refused and 0 is taken. Trigger 1 has none, so 0 is
  // refused and -1 is taken. Index 2 is past the end. The row {0, 0} must stay last, since the
  // checks after the loop read the selection it leaves.
  const Case cases[] = {{0, -1, false}, {0, 1, false}, {1, 0, false}, {2, -1, false}, {1, -1, true}, {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.trigger << "/" << c.mode);
    // A refused choice must leave the earlier selection standing, so the index is noted before the
    // call.
    const int before = chosen.GetSelectedTriggerIndex();
    EXPECT_EQ(chosen.Select(c.trigger, c.mode), c.taken);
    EXPECT_EQ(chosen.GetSelectedTriggerIndex(), c.taken ? c.trigger : before);
  }
  ASSERT_NE(chosen.GetSelectedMode(), nullptr);
  EXPECT_EQ(chosen.GetSelectedMode()->GetUniqueId(), u"rising");
  // The mode's fixed low value (5) went into its entry.
  std::int64_t low = 0;
  model.dictionary.FindParameterEntry(u"RecStart")->GetValue(low);
  EXPECT_EQ(low, 5);
  // The choice is kept as two indices, which hold in the copy without another Resolve.
  const CTriggerGroup copy(chosen);
  EXPECT_EQ(copy.GetSelectedTriggerIndex(), 0);
  EXPECT_EQ(copy.GetSelectedModeIndex(), 0);
}

}  // namespace
