// Readers of a "dataRecorder" element: templates, buffer, channels, trigger groups and configurations.
// Identifiers stay texts here; the device manager's link step resolves them.
#include <array>
#include <cstddef>
#include <memory>
#include <utility>

#include "ReaderHelpers.h"
#include "dtm/vantra/description/DataRecorder.h"
#include "dtm/vantra/description/EddFile.h"

using namespace korvel::description::detail;

// Clears the recorder and fills it part by part, stopping at the first part that fails. Nothing is
// rolled back here, so after a false result the recorder can hold some parts and lack others, and
// the caller should not use it as complete.
bool CEddFile::ReadDataRecorder(CDataRecorder& recorder) {
  recorder.Clear();
  // The templates must come first: the trigger groups read later look up channel selections,
  // parameter selections and conditions through the recorder's templates.
  if (!ReadRecorderTemplateList(recorder)) return false;
  // The buffer's references change only when all of them were read.
  if (recorder.GetBuffer() == nullptr || !ReadRecorderBuffer(*recorder.GetBuffer())) return false;
  return ReadRecorderChannels(recorder) && ReadTriggerGroupSelection(recorder) && ReadConfigurationList(recorder);
}

// Collects the four kinds of template in a local object and hands it to the recorder only if every
// entry was good. A bad entry does not end the walk; it only makes the final result false, so the
// recorder never receives a partial list.
bool CEddFile::ReadRecorderTemplateList(CDataRecorder& recorder) {
  CursorGuard guard(*this);
  if (!GotoChild(u"recorderTemplateList")) return false;
  CRecorderTemplates templates;
  bool result = true;

  ForEachChild(*this, u"channelSelection", [&] {
    auto selection = std::make_unique<CRecorderChannelSelection>();
    std::u16string id;
    // At least one reference is required. The loop below does nothing when there are no such
    // children, so without this test an empty selection would be accepted.
    bool ok = ReadAttributeText(*this, u"uniqueID", id) && HasChild(u"channelIDRef");
    ForEachChild(*this, u"channelIDRef", [&] {
      std::u16string channel;
      // ForEachChild offers its visitor no way to stop early, so after the first bad reference the
      // remaining visits simply do nothing and the failure is kept.
      if (ok)
        ok = ReadAttributeText(*this, u"uniqueIDRef", channel) &&
             selection->AddChannelReference(CRecorderChannelReference(channel));
    });
    // The id has to be set before the next step, which moves the selection out of this pointer.
    selection->SetUniqueId(id);
    if (ok) ok = templates.AdoptChannelSelection(std::move(selection));
    if (!ok) result = false;
  });

  ForEachChild(*this, u"parameterSelection", [&] {
    auto selection = std::make_unique<CParameterSelection>();
    std::u16string id;
    bool ok = ReadAttributeText(*this, u"uniqueID", id) && HasChild(u"paramIDRef");
    ForEachChild(*this, u"paramIDRef", [&] {
      std::u16string parameter;
      CParameterReference reference;
      if (ok)
        ok = ReadAttributeText(*this, u"uniqueIDRef", parameter) && reference.SetIds(std::move(parameter), u"") &&
             selection->AddParameter(reference);
    });
    {
      // User levels are optional: without the element, ok keeps its value. If the element is
      // there, one level without its reference attribute rejects the whole selection.
      CursorGuard inner(*this);
      if (ok && GotoChild(u"userLevels")) {
        ForEachChild(*this, u"userLevelIDRef", [&] {
          std::u16string level;
          if (ok) ok = ReadAttributeText(*this, u"uniqueIDRef", level) && selection->AddUserLevel(level);
        });
      }
    }
    selection->SetUniqueId(id);
    if (ok) ok = templates.AdoptParameterSelection(std::move(selection));
    if (!ok) result = false;
  });

  ForEachChild(*this, u"triggerAttribute", [&] {
    auto attribute = std::make_unique<CTriggerAttribute>();
    std::u16string type;
    std::u16string id;
    CLabels labels;
    // The chain runs left to right and stops at the first failure, so the attribute is adopted
    // only after its texts and labels were read and Set accepted them.
    const bool ok = ReadAttributeText(*this, u"type", type) && ReadAttributeText(*this, u"uniqueID", id) &&
                    ReadLabels(labels) && attribute->Set(id, labels, type) &&
                    templates.AdoptTriggerAttribute(std::move(attribute));
    if (!ok) result = false;
  });

  ForEachChild(*this, u"triggerCondition", [&] {
    auto condition = std::make_unique<CTriggerCondition>();
    std::u16string id;
    CParameterReference parameter;
    CParameterReference mode;
    // One row for each value template of a condition: the element to look for and what was read
    // from it. The rows are used by index further down, 0 for high, 1 for low and 2 for mask, so
    // their order must not change alone.
    struct Template {
      const char16_t* name;
      CParameterReference reference;
      std::u16string text;
      std::u16string encoding;
    };
    std::array<Template, 3> values = {{{u"triggerConditionHigh", {}, {}, {}},
                                       {u"triggerConditionLow", {}, {}, {}},
                                       {u"triggerConditionMask", {}, {}, {}}}};
    bool ok = ReadAttributeText(*this, u"uniqueID", id) &&
              ReadParameterReference(parameter, u"triggerConditionParam") &&
              ReadParameterReference(mode, u"triggerConditionMode");
    // All three templates are required, each with its own default value. The inner guard returns
    // the cursor to the condition after each row; without it the low template would be searched
    // for beneath the high one.
    for (auto& value : values) {
      if (!ok) break;
      CursorGuard inner(*this);
      ok = GotoChild(value.name) && ReadParameterReference(value.reference, u"") &&
           ReadTextElement(u"defaultValue", value.text, value.encoding);
    }
    // The setters run only once everything was read, and adoption comes last because it moves the
    // condition away.
    if (ok) {
      condition->SetParameter(id, parameter);
      condition->SetModeParameter(mode);
      ok = condition->SetHighTemplate(values[0].reference, values[0].text, values[0].encoding) &&
           condition->SetLowTemplate(values[1].reference, values[1].text, values[1].encoding) &&
           condition->SetMaskTemplate(values[2].reference, values[2].text, values[2].encoding) &&
           templates.AdoptTriggerCondition(std::move(condition));
    }
    if (!ok) result = false;
  });

  if (!result) return false;
  return recorder.SetTemplates(std::move(templates));
}

// Reads one parameter reference per buffer role into a local array and passes the array on as a
// whole. A single missing reference returns early, before the buffer is touched.
bool CEddFile::ReadRecorderBuffer(CRecorderBuffer& buffer) {
  CursorGuard guard(*this);
  if (!GotoChild(u"buffer")) return false;
  // The position of a name here is the position of its reference in the array given to the buffer.
  // Reordering the names, or changing the number of roles without changing this list, would put
  // references into the wrong role.
  static constexpr std::array<const char16_t*, CRecorderBuffer::kRoleCount> kNames = {
      u"paramBuffer",         u"paramSamplingPeriod",      u"paramPrecedingSamplesRatio",
      u"paramMaxNbOfSamples", u"paramNbOfRecordedSamples", u"paramStartOffset"};
  std::array<CParameterReference, CRecorderBuffer::kRoleCount> references;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (!ReadParameterReference(references[i], kNames[i])) return false;
  }
  return buffer.Set(std::move(references));
}

// The channel list is optional, and a channel that cannot be read is left out without failing the
// recorder, so this method returns true on both paths.
bool CEddFile::ReadRecorderChannels(CDataRecorder& recorder) {
  CursorGuard guard(*this);
  if (!GotoChild(u"channels")) return true;
  std::int32_t number = 0;
  ForEachChild(*this, u"channel", [&] {
    auto channel = std::make_unique<CRecorderChannel>();
    std::u16string id;
    CLabels labels;
    CParameterReference selector;
    bool ok = ReadAttributeText(*this, u"uniqueID", id) && ReadLabels(labels) &&
              ReadParameterReference(selector, u"") && HasChild(u"parameterSelectionIDRef");
    ForEachChild(*this, u"parameterSelectionIDRef", [&] {
      std::u16string selection;
      if (ok) ok = ReadAttributeText(*this, u"uniqueIDRef", selection) && channel->AddSelectionId(selection);
    });
    // Leaves only the visitor, not the method: the walk goes on with the next channel and the
    // number is not used up. With three channels of which the second is bad, the first gets 0 and
    // the third gets 1.
    if (!ok) return;
    // Only accepted channels are numbered: the number is the channel's block in the sample memory.
    channel->Set(id, number, labels, selector);
    ++number;
    recorder.AdoptChannel(std::move(channel));
  });
  return true;
}

// Unlike the channel list, the selection element must be present. A bad group makes the result
// false, but the groups after it are still read, and the good ones stay in the recorder.
bool CEddFile::ReadTriggerGroupSelection(CDataRecorder& recorder) {
  CursorGuard guard(*this);
  if (!GotoChild(u"triggerGroupSelection")) return false;
  bool result = true;
  ForEachChild(*this, u"triggerGroup", [&] {
    // The group is read in place and handed over: its triggers are bound to their own parts already.
    auto group = std::make_unique<CTriggerGroup>();
    std::u16string id;
    CLabels labels;
    const bool ok =
        ReadAttributeText(*this, u"uniqueID", id) && ReadLabels(labels) && ReadTriggerSelection(recorder, *group);
    if (ok) {
      group->Set(id, labels);
      recorder.AdoptTriggerGroup(std::move(group));
    } else {
      result = false;
    }
  });
  return result;
}

// Fills a group from up to three sources, in this order: a referenced channel selection, a
// referenced parameter selection, and triggers written out in place. The first two are expanded
// here into one trigger per channel or parameter, so the recorder's templates must already be set.
bool CEddFile::ReadTriggerSelection(CDataRecorder& recorder, CTriggerGroup& group) {
  CursorGuard guard(*this);
  if (!GotoChild(u"triggerSelection")) return false;
  const CRecorderTemplates* templates = recorder.GetTemplates();
  bool result = true;
  if (HasChild(u"channelSelectionIDRef")) {
    CursorGuard inner(*this);
    GotoChild(u"channelSelectionIDRef");
    std::u16string id;
    auto trigger = std::make_unique<CTriggerChannel>();
    // The modes are children of the reference element, so they are read once while the cursor
    // stands on it, and all the triggers made from this selection start from them.
    if (!ReadAttributeText(*this, u"uniqueIDRef", id) || !ReadTriggerModes(recorder, *trigger)) return false;
    // An id that matches no selection adds no triggers and is not treated as an error.
    if (const CRecorderChannelSelection* selection =
            templates != nullptr ? templates->FindChannelSelection(id) : nullptr) {
      // One trigger per channel: copies of the one read, which itself goes to the last channel.
      const auto& channels = selection->GetChannels();
      for (std::size_t i = 0; i < channels.size(); ++i) {
        trigger->GetChannel().SetChannelId(channels[i]->GetChannelId());
        // The channel id is set and bound before the trigger is cloned or released, so each copy
        // is taken with its own channel in place. For three channels, the steps for 0 and 1 add
        // clones and step 2 adds the trigger itself; the pointer is empty after that and must not
        // be used again.
        trigger->BindChannel(trigger->GetChannel());
        if (!group.AddTrigger(i + 1 < channels.size() ? trigger->Clone() : trigger.release())) return false;
      }
    }
  }
  if (HasChild(u"parameterSelectionIDRef")) {
    CursorGuard inner(*this);
    GotoChild(u"parameterSelectionIDRef");
    std::u16string id;
    auto trigger = std::make_unique<CTriggerParameter>();
    result = ReadAttributeText(*this, u"uniqueIDRef", id) && ReadTriggerModes(recorder, *trigger);
    // A failure here is kept in the result instead of returning at once; it also keeps the
    // triggers written out in place from being read.
    if (result) {
      if (const CParameterSelection* selection =
              templates != nullptr ? templates->FindParameterSelection(id) : nullptr) {
        // As for channels: the trigger read goes to the last parameter, its copies to the others.
        const auto& parameters = selection->GetParameters();
        for (std::size_t i = 0; i < parameters.size(); ++i) {
          trigger->GetParameter() = *parameters[i];
          trigger->BindParameter(trigger->GetParameter());
          if (!group.AddTrigger(i + 1 < parameters.size() ? trigger->Clone() : trigger.release())) {
            result = false;
            break;
          }
        }
      }
    }
  }
  if (result && HasChild(u"trigger")) {
    ForEachChild(*this, u"trigger", [&] {
      auto trigger = std::make_unique<CTrigger>();
      if (ReadTrigger(recorder, *trigger)) {
        group.AddTrigger(trigger.release());
      } else {
        result = false;
      }
    });
  }
  return result;
}

// Accepts only a CTrigger, although the parameter is the base type; another kind of trigger
// returns false before anything is changed. The id and labels are stored last, once the modes or
// the configuration are settled.
bool CEddFile::ReadTrigger(CDataRecorder& recorder, CTriggerBase& trigger) {
  auto* plain = dynamic_cast<CTrigger*>(&trigger);
  if (plain == nullptr) return false;
  plain->Clear();
  std::u16string id;
  CLabels labels;
  if (!ReadAttributeText(*this, u"uniqueID", id) || !ReadLabels(labels)) return false;
  if (!ReadTriggerModes(recorder, trigger)) {
    // Without (good) modes the trigger's own condition references make its configuration.
    CTriggerConfiguration configuration;
    // The guard in ReadTriggerModes has put the cursor back on the trigger, so this call finds the
    // condition references that are the trigger's own children.
    if (recorder.GetTemplates() == nullptr || !ReadTriggerConfiguration(*recorder.GetTemplates(), configuration))
      return false;
    trigger.SetConfiguration(configuration);
  }
  std::u16string support;
  // The reference is optional: whether one was found does not affect the result.
  ReadConditionalSupportIdRef(support);
  trigger.SetConditionalSupportId(support);
  plain->Set(id, labels);
  return true;
}

// Returns false both when the selection element is missing and when one of its modes is bad.
// ReadTrigger answers either case by trying the trigger's own conditions, while the selection
// expansion in ReadTriggerSelection treats both as a failure. A selection element without modes
// returns true.
bool CEddFile::ReadTriggerModes(CDataRecorder& recorder, CTriggerBase& trigger) {
  CursorGuard guard(*this);
  if (!GotoChild(u"triggerModeSelection")) return false;
  bool result = true;
  ForEachChild(*this, u"triggerMode", [&] {
    // The mode and its configuration are read in place and handed over.
    auto mode = std::make_unique<CTriggerMode>();
    std::u16string id;
    CLabels labels;
    auto configuration = std::make_unique<CTriggerConfiguration>();
    const bool ok = ReadAttributeText(*this, u"uniqueID", id) && ReadLabels(labels) &&
                    recorder.GetTemplates() != nullptr &&
                    ReadTriggerConfiguration(*recorder.GetTemplates(), *configuration);
    if (ok) {
      mode->Set(id, labels);
      mode->AdoptConfiguration(std::move(configuration));
      trigger.AdoptMode(std::move(mode));
    } else {
      result = false;
    }
  });
  return result;
}

// Starts from all the template conditions and then lets each reference fill in the values of the
// one it names. Conditions that are not referenced stay as the template gave them, and a
// configuration without references still succeeds.
bool CEddFile::ReadTriggerConfiguration(const CRecorderTemplates& templates, CTriggerConfiguration& configuration) {
  configuration.ClearConditions();
  for (const auto& condition : templates.GetTriggerConditions()) configuration.AddCondition(*condition);
  bool result = true;
  ForEachChild(*this, u"triggerConditionIDRef", [&] {
    std::u16string id;
    CTriggerCondition* condition = nullptr;
    // The order matters: the id is needed for the lookup, and the condition is dereferenced only
    // if the lookup found one. The search runs in the configuration, which was filled above,
    // because the templates are const here. An unknown id is an error.
    if (!ReadAttributeText(*this, u"uniqueIDRef", id) || (condition = configuration.FindCondition(id)) == nullptr ||
        !ReadTriggerConditionInstance(*condition)) {
      result = false;
    }
  });
  return result;
}

// Reads the values of one condition with the cursor on its reference element. Parameter, mode and
// high value are required, low and mask are optional. Each part is stored as soon as it is read,
// so after false the condition may be partly changed.
bool CEddFile::ReadTriggerConditionInstance(CTriggerCondition& condition) {
  {
    CursorGuard guard(*this);
    if (!GotoChild(u"triggerConditionParamValue")) return false;
    std::u16string parameter;
    bool present = false;
    // The flag separates two failures of this call. A paramIDRef without its attribute sets
    // present and is an error; no paramIDRef at all leaves it false, and the two selected forms
    // are tried next.
    if (ReadChildAttribute(*this, u"paramIDRef", u"uniqueIDRef", parameter, &present)) {
      CParameterReference reference;
      reference.SetIds(std::move(parameter), u"");
      condition.SetSelected(&reference, 0, 0);
    } else if (present) {
      return false;
    } else if (HasChild(u"selectedChannel")) {
      condition.SetSelected(nullptr, 1, 0);
    } else if (HasChild(u"selectedParameter")) {
      condition.SetSelected(nullptr, 0, 1);
    } else {
      return false;
    }
  }
  {
    // The block above has ended and its guard has restored the cursor, so the mode is looked up
    // beneath the condition and not beneath the parameter value.
    CursorGuard guard(*this);
    std::u16string mode;
    if (!GotoChild(u"triggerConditionModeValue") ||
        !ReadChildAttribute(*this, u"enumEntryIDRef", u"uniqueIDRef", mode)) {
      return false;
    }
    condition.SetModeId(mode);
  }
  std::u16string text;
  std::u16string encoding;
  std::u16string attribute;
  if (!ReadTriggerConditionValue(u"triggerConditionHighValue", text, encoding, attribute) ||
      !condition.SetHighValue(text, encoding, attribute)) {
    return false;
  }
  // Tested first because ReadTriggerConditionValue returns false for a missing element as well as
  // for a bad one, and only the second is an error here. The three texts can be reused, since that
  // method clears them before reading.
  if (HasChild(u"triggerConditionLowValue")) {
    if (!ReadTriggerConditionValue(u"triggerConditionLowValue", text, encoding, attribute) ||
        !condition.SetLowValue(text, encoding, attribute)) {
      return false;
    }
  }
  if (HasChild(u"triggerConditionMaskValue")) {
    if (!ReadTriggerConditionValue(u"triggerConditionMaskValue", text, encoding, attribute) ||
        !condition.SetMaskValue(text, encoding, attribute)) {
      return false;
    }
  }
  return true;
}

// A value is either a literal with its encoding or a reference to a trigger attribute. The literal
// is tried first, and when it is read the attribute id stays empty. With neither, the result is
// false.
bool CEddFile::ReadTriggerConditionValue(const std::u16string& elementName, std::u16string& text,
                                         std::u16string& encoding, std::u16string& attributeId) {
  CursorGuard guard(*this);
  text.clear();
  encoding.clear();
  attributeId.clear();
  if (!GotoChild(elementName)) return false;
  if (ReadTextElement(u"value", text, encoding)) return true;
  return ReadChildAttribute(*this, u"triggerAttributeIDRef", u"uniqueIDRef", attributeId);
}

// The list is optional. Each configuration is read into a fresh local object and added only when
// it is good; a bad one is left out and makes the result false, while the walk goes on.
bool CEddFile::ReadConfigurationList(CDataRecorder& recorder) {
  CursorGuard guard(*this);
  if (!GotoChild(u"configurationList")) return true;
  bool result = true;
  ForEachChild(*this, u"configuration", [&] {
    CConfiguration configuration;
    if (ReadConfiguration(configuration)) {
      recorder.AddConfiguration(configuration);
    } else {
      result = false;
    }
  });
  return result;
}
