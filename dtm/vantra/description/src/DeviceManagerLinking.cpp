// The link step of the device manager: structure members of the error and input/output references,
// enumeration entries of the directions and trigger modes, potentiometers of the analog inputs, channel
// selections, trigger templates and conditional supports of the recorders, and recorder configurations.
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/DeviceIdentity.h"
#include "dtm/vantra/description/DeviceManager.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterCatalogues.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"

namespace {

const CParameterEnumEntry* FindEnumEntry(CParameterDataTypes* types, const std::u16string& id) {
  return id.empty() || types == nullptr ? nullptr : types->FindEnumEntry(id);
}

}  // namespace

bool CEddFile::LinkDeviceManager(CDeviceManager* manager, CDeviceHardware* hardware, CApplicationProcess* process,
                                 const CommErrorLookup& commErrors) {
  if (manager == nullptr || process == nullptr) return false;
  CParameterDataTypes* types = process->GetDataTypes();
  bool errorsLinked = true;
  if (CDeviceErrors* errors = manager->GetDeviceErrors()) {
    for (const auto& bitfield : errors->GetBitfields()) {
      if (bitfield == nullptr) {
        errorsLinked = false;
        continue;
      }
      const bool linked =
          LinkReference(&bitfield->GetErrorRegister(), types) && LinkReference(&bitfield->GetWarningMask(), types);
      if (!linked) errorsLinked = false;
    }
  }
  LinkInputsOutputs(manager->GetInputsOutputsList(), types, hardware);
  const CommErrorLookup ownErrors = [manager](const std::u16string& id) -> const CParameterCommError* {
    return manager->GetCommErrors() != nullptr ? manager->GetCommErrors()->FindCommError(id) : nullptr;
  };
  const bool recordersLinked = LinkDataRecorders(manager->GetDataRecorders(), process->GetTemplates(), types,
                                                 process->GetDictionary(), commErrors ? commErrors : ownErrors);
  return errorsLinked && recordersLinked;
}

bool CEddFile::LinkInputsOutputs(CInputsOutputsList* list, CParameterDataTypes* types, CDeviceHardware* hardware) {
  if (list == nullptr) return true;
  for (const auto& set : list->GetSets()) {
    if (set == nullptr) continue;
    for (auto& element : set->GetDigitalInputOutputs()) {
      LinkReference(&element->GetMask(), types);
      LinkReference(&element->GetPolarity(), types);
      LinkReference(&element->GetDirection(), types);
      for (CDigitalInputOutputDirection* direction : {&element->GetInputDirection(), &element->GetOutputDirection()}) {
        if (const CParameterEnumEntry* entry = FindEnumEntry(types, direction->GetModeValueId()))
          direction->SetModeValue(entry);
        LinkReference(&direction->GetParameter(), types);
      }
    }
    for (auto& element : set->GetAnalogInputs()) {
      for (const auto& reference : element->GetPotentiometers()) {
        const CPotentiometer* potentiometer =
            hardware != nullptr ? hardware->FindPotentiometer(reference->GetPotentiometerId()) : nullptr;
        if (potentiometer != nullptr) reference->SetPotentiometer(potentiometer);
      }
      LinkReference(&element->GetFunctionalitySelection(), types);
      LinkReference(&element->GetState(), types);
    }
    for (auto& element : set->GetAnalogOutputs()) {
      LinkReference(&element->GetFunctionalitySelection(), types);
      LinkReference(&element->GetState(), types);
    }
  }
  return true;
}

namespace {

// Mode values from their identifiers, and copies of the template attributes that the values name.
bool LinkTriggerConfiguration(CTriggerConfiguration& configuration, const CRecorderTemplates& templates,
                              CParameterDataTypes* types) {
  bool result = true;
  std::vector<CTriggerConditionValue*> values;
  for (const auto& condition : configuration.GetConditions()) {
    if (const CParameterEnumEntry* entry = FindEnumEntry(types, condition->GetModeId())) {
      condition->SetModeValue(*entry);
    } else {
      result = false;
    }
    values.clear();
    condition->CollectValues(values);
    for (const CTriggerConditionValue* value : values) {
      if (value->GetAttributeId().empty()) continue;
      const CTriggerAttribute* attribute = templates.FindTriggerAttribute(value->GetAttributeId());
      if (attribute != nullptr && !configuration.AddAttributeIfMissing(*attribute)) result = false;
    }
  }
  return result;
}

}  // namespace

bool CEddFile::LinkDataRecorders(CDataRecorderList* recorders, CParameterTemplates* templates,
                                 CParameterDataTypes* types, CParameterDictionary* dictionary,
                                 const CommErrorLookup& commErrors) {
  if (recorders == nullptr) return true;
  bool result = true;
  for (const auto& recorder : recorders->GetRecorders()) {
    if (recorder == nullptr) continue;
    bool ok = true;
    const CRecorderTemplates* recorderTemplates = recorder->GetTemplates();
    if (recorderTemplates != nullptr) {
      for (const auto& channel : recorder->GetChannels()) {
        for (const auto& id : channel->GetSelectionIds()) {
          if (const CParameterSelection* selection = recorderTemplates->FindParameterSelection(id)) {
            if (!channel->AddSelection(*selection)) ok = false;
          }
        }
      }
      for (const auto& group : recorder->GetTriggerGroups()) {
        for (const auto& trigger : group->GetTriggers()) {
          if (CTriggerConfiguration* configuration = trigger->GetConfiguration()) {
            if (!LinkTriggerConfiguration(*configuration, *recorderTemplates, types)) ok = false;
          }
          for (const auto& mode : trigger->GetModes()) {
            if (mode->GetConfiguration() != nullptr &&
                !LinkTriggerConfiguration(*mode->GetConfiguration(), *recorderTemplates, types))
              ok = false;
          }
          if (!trigger->GetConditionalSupportId().empty()) {
            const CParameterConditionalSupport* support =
                templates != nullptr ? templates->FindConditionalSupport(trigger->GetConditionalSupportId()) : nullptr;
            if (support != nullptr && !support->GetCases().empty()) {
              trigger->SetConditionalSupport(support);
            } else {
              ok = false;
            }
          }
          if (trigger->GetConditionalSupport() != nullptr &&
              !LinkConditionalSupport(trigger->GetConditionalSupport(), types, commErrors))
            ok = false;
          if (!trigger->BindSource()) ok = false;
        }
      }
    }
    for (const auto& configuration : recorder->GetConfigurations()) {
      for (const auto& value : configuration->GetValues()) {
        CParameterReference& reference = value->GetReference();
        if (!LinkReference(&reference, types)) ok = false;
        CParameterEntry* entry =
            dictionary != nullptr ? dictionary->FindParameterEntry(reference.GetUniqueId()) : nullptr;
        if (entry != nullptr && value->GetValue() != nullptr && !LinkValue(value->GetValue(), entry, types)) ok = false;
        if (!value->GetEnumEntryReference().empty()) {
          if (const CParameterEnumEntry* found = FindEnumEntry(types, value->GetEnumEntryReference())) {
            value->SetEnumEntry(*found);
          } else {
            ok = false;
          }
        }
      }
    }
    if (!ok) result = false;
  }
  return result;
}
