// The link step of the application process: identifier texts resolved into the objects they name. Every
// pass runs to its end and answers the AND of its steps; an unresolved reference leaves its object
// without the target.
#include <string>

#include "ReaderHelpers.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/DeviceManager.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterAllowedValues.h"
#include "dtm/vantra/parameters/ParameterCatalogues.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterGroups.h"

namespace {

using korvel::description::kMaxConfigurationDepth;

// The lookups of one link pass.
class Linker {
 public:
  // Keeps plain pointers and a reference to the lookup and owns none of them, so a linker must not
  // outlive the call that made it. The catalogues may be null; searches in them then find nothing.
  Linker(CParameterDataTypes* types, CParameterTemplates* templates, CParameterUnitsList* units,
         CParameterDictionary* dictionary, const CEddFile::CommErrorLookup& commErrors)
      : m_types(types), m_templates(templates), m_units(units), m_dictionary(dictionary), m_commErrors(commErrors) {}

  bool LinkEntry(CParameterEntry& entry);
  bool LinkUnit(CParameterUnit& unit);
  bool LinkAllowedValues(CParameterAllowedValues& allowed, CParameterEntry* entry);
  bool LinkRange(CParameterRange& range, CParameterEntry* entry);
  bool LinkValue(CParameterValue* value, CParameterEntry* entry);
  bool LinkReference(CParameterReference* reference);
  bool LinkConditionalSupport(CParameterConditionalSupport* support);
  bool LinkCondition(CParameterCondition& condition);
  bool LinkConfiguration(CParameterConfiguration* configuration, int depth);
  bool LinkDefaultConfiguration(const CParameterDefaultConfiguration* configuration);
  bool LinkDefaultCondition(CParameterDefaultCondition& condition);
  bool LinkUnitConfiguration(CConfiguration& configuration);

 private:
  // Null stands for an empty identifier as well as for one not found. Where a missing target is a
  // failure, the callers test the identifier for being empty first.
  const CParameterDataType* FindType(const std::u16string& id) const {
    return id.empty() || m_types == nullptr ? nullptr : m_types->FindType(id);
  }
  const CParameterEnumEntry* FindEnumEntry(const std::u16string& id) const {
    return id.empty() || m_types == nullptr ? nullptr : m_types->FindEnumEntry(id);
  }
  const CParameterStructVariable* FindMember(const std::u16string& id) const {
    return id.empty() || m_types == nullptr ? nullptr : m_types->FindStructVariable(id);
  }
  const CParameterConditionalSupport* FindSupport(const std::u16string& id) const {
    return id.empty() || m_templates == nullptr ? nullptr : m_templates->FindConditionalSupport(id);
  }
  // The entry that a reference designates now (none before the dictionary resolved it).
  static CParameterEntry* Designated(const CParameterReference& reference) {
    // The target can be null or something other than an entry, and the cast gives null for both.
    // LinkValue then leaves a plain value without a type.
    return dynamic_cast<CParameterEntry*>(reference.GetTarget());
  }

  CParameterDataTypes* m_types;
  CParameterTemplates* m_templates;
  CParameterUnitsList* m_units;
  CParameterDictionary* m_dictionary;
  const CEddFile::CommErrorLookup& m_commErrors;
};

// The data type comes first because the values of the allowed sets are typed by the entry.
// Templates and units are added next and linked after that, so that the entry's own ones and the
// added ones go through the same loops.
bool Linker::LinkEntry(CParameterEntry& entry) {
  bool result = true;
  if (const std::u16string& id = entry.GetDataTypeId(); !id.empty()) {
    const CParameterDataType* type = FindType(id);
    // Fails when the type is not in the catalogue and also when the entry does not accept it. An
    // entry without a type identifier is passed over.
    if (type == nullptr || !entry.SetDataType(*type)) result = false;
  }
  if (const std::u16string& id = entry.GetFlagsId(); !id.empty()) {
    const CParameterFlags* flags = m_templates != nullptr ? m_templates->FindFlags(id) : nullptr;
    if (flags == nullptr || !entry.ApplyFlags(*flags)) result = false;
  }
  // Adding sets and units leaves the entry's lists of ids as they are.
  for (const std::u16string& id : entry.GetAllowedValuesIds()) {
    const CParameterAllowedValues* allowed = m_templates != nullptr ? m_templates->FindAllowedValues(id) : nullptr;
    if (allowed == nullptr) {
      result = false;
    } else {
      entry.AddAllowedValues(*allowed);
    }
  }
  // Runs after the templates were added, so it covers both kinds of sets. The linking works on the
  // sets held by the entry, since the catalogue gives its templates out as const.
  for (const auto& allowed : entry.GetAllowedValueSets()) {
    if (!LinkAllowedValues(*allowed, &entry)) result = false;
  }
  for (const std::u16string& id : entry.GetUnitIds()) {
    const CParameterUnit* unit = m_units != nullptr ? m_units->FindUnit(id) : nullptr;
    if (unit == nullptr) {
      result = false;
    } else {
      entry.AddUnit(*unit);
    }
  }
  // A physical quantity stands for its units. They have to be added before the loop below, which
  // links the units that the entry then has.
  for (const std::u16string& id : entry.GetPhysicalQuantityIds()) {
    const CParameterPhysicalQuantity* quantity = m_units != nullptr ? m_units->FindPhysicalQuantity(id) : nullptr;
    if (quantity == nullptr) {
      result = false;
    } else {
      entry.AddUnitsOfQuantity(*quantity);
    }
  }
  for (const auto& unit : entry.GetUnits()) {
    if (!LinkUnit(*unit)) result = false;
  }
  // A support template that is not found leaves the entry's own support and is no failure.
  if (const CParameterConditionalSupport* support = FindSupport(entry.GetConditionalSupportId())) {
    // A template without a unique identifier removes the entry's support instead of replacing it.
    entry.SetConditionalSupport(support->GetUniqueID().empty() ? nullptr : support);
  }
  // Links whichever support the entry holds now, its own or the one just set.
  if (entry.GetConditionalSupport() != nullptr && !LinkConditionalSupport(entry.GetConditionalSupport())) {
    result = false;
  }
  return result;
}

bool Linker::LinkUnit(CParameterUnit& unit) {
  bool result = true;
  if (unit.GetConfiguration() != nullptr) result = LinkUnitConfiguration(*unit.GetConfiguration());
  // As with an entry, a support that is not found is no failure here. Allowed values and ranges
  // are stricter and fail on it.
  if (const CParameterConditionalSupport* support = FindSupport(unit.GetConditionalSupportReference())) {
    unit.SetConditionalSupport(*support);
  }
  if (unit.GetConditionalSupport() != nullptr && !LinkConditionalSupport(unit.GetConditionalSupport())) {
    result = false;
  }
  return result;
}

// A unit's configuration is linked as a recorder's: each value's reference, the dictionary entry it
// names, its value and its enumeration entry.
bool Linker::LinkUnitConfiguration(CConfiguration& configuration) {
  bool result = true;
  for (const auto& value : configuration.GetValues()) {
    CParameterReference& reference = value->GetReference();
    // Two separate steps: first the structure member is looked up among the types, then the
    // dictionary supplies the entry. The second has to come before Designated, which reads the
    // target. Without a dictionary each value makes the result false.
    if (!LinkReference(&reference)) result = false;
    if (m_dictionary == nullptr || !m_dictionary->ResolveReference(&reference, nullptr)) result = false;
    // When the dictionary found no entry, a plain value stays untyped and adds no failure; the
    // lookup above has already recorded it.
    if (value->GetValue() != nullptr && !LinkValue(value->GetValue(), Designated(reference))) result = false;
    if (const std::u16string& id = value->GetEnumEntryReference(); !id.empty()) {
      const CParameterEnumEntry* entry = FindEnumEntry(id);
      if (entry == nullptr) {
        result = false;
      } else {
        value->SetEnumEntry(*entry);
      }
    }
  }
  return result;
}

// Templates named by identifier are added to the set before the set's own lists are linked, in the
// same way as in LinkEntry. Ranges and values take their type from the entry.
bool Linker::LinkAllowedValues(CParameterAllowedValues& allowed, CParameterEntry* entry) {
  bool result = true;
  // A structure member that is not found is no failure: the values then apply to the whole entry.
  if (const CParameterStructVariable* member = FindMember(allowed.GetMemberReference())) {
    if (!allowed.SetStructMember(member)) result = false;
  }
  for (const auto& range : allowed.GetRanges()) {
    if (!LinkRange(*range, entry)) result = false;
  }
  for (const auto& value : allowed.GetValues()) {
    if (!LinkValue(value.get(), entry)) result = false;
  }
  for (const std::u16string& id : allowed.GetEnumEntryReferences()) {
    const CParameterEnumEntry* enumEntry = FindEnumEntry(id);
    if (enumEntry == nullptr) {
      result = false;
    } else {
      // The entries that are found are added even when others are missing, so a false answer can
      // go with a partly filled set.
      allowed.AddEnumEntry(*enumEntry);
    }
  }
  for (const std::u16string& id : allowed.GetConfigurationSetReferences()) {
    const CParameterConfigurationSet* set = m_templates != nullptr ? m_templates->FindConfigurationSet(id) : nullptr;
    if (set == nullptr) {
      result = false;
    } else {
      allowed.AddConfigurationSet(*set);
    }
  }
  for (const auto& set : allowed.GetConfigurationSets()) {
    if (set == nullptr) {
      result = false;
      continue;
    }
    for (const auto& configuration : set->GetConfigurations()) {
      // The outermost configurations start at depth 0, and each nested level adds one.
      if (!LinkConfiguration(configuration.get(), 0)) result = false;
    }
  }
  if (const std::u16string id = allowed.GetConditionalSupportReference(); !id.empty()) {
    const CParameterConditionalSupport* support = FindSupport(id);
    // A support named here has to exist; an empty name leaves the set with the support that it may
    // already have.
    if (support == nullptr || !allowed.SetConditionalSupport(support)) result = false;
  }
  if (allowed.GetConditionalSupport() != nullptr && !LinkConditionalSupport(allowed.GetConditionalSupport())) {
    result = false;
  }
  return result;
}

bool Linker::LinkRange(CParameterRange& range, CParameterEntry* entry) {
  bool result = true;
  // Bounds are typed, but a bound that does not fit the type does not fail the range.
  LinkValue(&range.GetMinimum(), entry);
  LinkValue(&range.GetMaximum(), entry);
  // The bounds above do not affect the answer, so a range fails only through its conditional
  // support.
  if (const std::u16string& id = range.GetConditionalSupportReference(); !id.empty()) {
    const CParameterConditionalSupport* support = FindSupport(id);
    if (support == nullptr || !range.SetConditionalSupport(support)) result = false;
  }
  if (range.GetConditionalSupport() != nullptr && !LinkConditionalSupport(range.GetConditionalSupport())) {
    result = false;
  }
  return result;
}

// Decides by cases: a null value fails, a referring value has its reference linked and takes no
// type, and a value without an entry is left as it is and succeeds. Otherwise the entry's type is
// applied and the value decides whether it fits.
bool Linker::LinkValue(CParameterValue* value, CParameterEntry* entry) {
  if (value == nullptr) return false;
  if (value->IsReferring()) return LinkReference(value->GetReference());
  if (entry == nullptr) return true;
  // The entry's own type is held and shared like its values share it; a catalogue type is copied.
  if (entry->GetDataTypeHandle() != nullptr) return value->SetDataType(entry->GetDataTypeHandle());
  // Used while the entry holds no type. Without a type identifier, or with an unknown one, null is
  // passed on and the answer of SetDataType counts.
  return value->SetDataType(FindType(entry->GetDataTypeId()));
}

bool Linker::LinkReference(CParameterReference* reference) {
  if (reference == nullptr) return false;
  // A reference to a whole entry names no member and has nothing to link. The entry itself is the
  // dictionary's part, so true here does not mean that the reference has a target.
  if (reference->GetMemberId().empty()) return true;
  const CParameterStructVariable* member = FindMember(reference->GetMemberId());
  return member != nullptr && reference->SetMemberVariable(member);
}

bool Linker::LinkConditionalSupport(CParameterConditionalSupport* support) {
  if (support == nullptr) return false;
  bool result = true;
  if (const std::u16string& id = support->GetCommunicationErrorReference(); !id.empty()) {
    // The lookup may be an empty function. A named communication error then counts as not found,
    // whereas a support that names none is unaffected.
    const CParameterCommError* error = m_commErrors ? m_commErrors(id) : nullptr;
    if (error == nullptr) {
      result = false;
    } else {
      support->SetCommunicationError(*error);
    }
  }
  for (const auto& supportCase : support->GetCases()) {
    // A missing case makes the answer false, but the cases after it are still linked.
    if (supportCase == nullptr) {
      result = false;
      continue;
    }
    for (const auto& condition : supportCase->GetConditions()) {
      if (!LinkCondition(*condition)) result = false;
    }
  }
  return result;
}

bool Linker::LinkCondition(CParameterCondition& condition) {
  // The member goes first, and its failure also keeps the loop below from adding any enumeration
  // operand, because the loop runs only while the result is true.
  bool result = LinkReference(&condition.GetReference());
  // The walk over the enumeration operands stops at the first that does not resolve.
  const std::vector<std::u16string> references = condition.GetEnumEntryReferences();
  // Operator and reference belong together by position. The loop ends with the shorter list, so
  // three references and two operators give at most two operands.
  const std::vector<std::int32_t> operators = condition.GetEnumEntryReferenceOperators();
  for (std::size_t i = 0; result && i < references.size() && i < operators.size(); ++i) {
    const CParameterEnumEntry* entry = FindEnumEntry(references[i]);
    if (entry == nullptr) {
      result = false;
    } else {
      condition.AddEnumEntryOperand(operators[i], *entry);
    }
  }
  // The operands are compared with the entry that the condition refers to, so they take that
  // entry's type and not the type of the entry being linked.
  CParameterEntry* target = Designated(condition.GetReference());
  for (const auto& value : condition.GetValueOperands()) {
    if (!LinkValue(value.get(), target)) result = false;
  }
  return result;
}

bool Linker::LinkConfiguration(CParameterConfiguration* configuration, int depth) {
  // Limits the recursion. A configuration that reaches the maximum depth fails and is not linked,
  // nor is anything below it, while its siblings on the level above go on.
  if (configuration == nullptr || depth >= kMaxConfigurationDepth) return false;
  bool result = true;
  for (const auto& condition : configuration->GetConditions()) {
    if (!LinkCondition(*condition)) result = false;
  }
  for (const auto& nested : configuration->GetNestedConfigurations()) {
    if (!LinkConfiguration(nested.get(), depth + 1)) result = false;
  }
  if (configuration->GetDefaultConfiguration() != nullptr &&
      !LinkDefaultConfiguration(configuration->GetDefaultConfiguration())) {
    // Nothing is left to link at this point, so returning early skips no step.
    return false;
  }
  return result;
}

bool Linker::LinkDefaultConfiguration(const CParameterDefaultConfiguration* configuration) {
  if (configuration == nullptr) return false;
  bool result = true;
  for (const auto& condition : configuration->GetDefaultConditions()) {
    if (!LinkDefaultCondition(*condition)) result = false;
  }
  return result;
}

bool Linker::LinkDefaultCondition(CParameterDefaultCondition& condition) {
  bool result = LinkReference(&condition.GetReference());
  // The value is typed by the entry of the condition's own reference; without such an entry it
  // stays untyped, which is no failure.
  if (condition.GetValue() != nullptr && !LinkValue(condition.GetValue(), Designated(condition.GetReference()))) {
    result = false;
  }
  if (const std::u16string& id = condition.GetEnumEntryReference(); !id.empty()) {
    const CParameterEnumEntry* entry = FindEnumEntry(id);
    if (entry == nullptr) {
      result = false;
    } else {
      // Set only when found, so an unresolved identifier leaves the condition without the entry
      // and the answer false.
      condition.SetEnumEntry(*entry);
    }
  }
  return result;
}

}  // namespace

// Array elements and structure members name types of the same catalogue. The catalogue is complete
// by now, so a type may name one that stands after it in the description.
bool CEddFile::LinkDataTypes(CParameterDataTypes* types) {
  if (types == nullptr) return false;
  bool result = true;
  for (const auto& array : types->GetArrayTypes()) {
    if (array == nullptr) {
      result = false;
      continue;
    }
    const std::u16string& id = array->GetElementTypeReference();
    // No identifier means that the array names no catalogue type, which is no failure.
    if (id.empty()) continue;
    const CParameterDataType* type = types->FindType(id);
    if (type == nullptr) {
      result = false;
    } else {
      array->SetElementType(type);
    }
  }
  for (const auto& structure : types->GetStructTypes()) {
    if (structure == nullptr) {
      result = false;
      continue;
    }
    // Members are handled like array elements: an unknown type makes the answer false and the next
    // member is tried.
    for (const auto& member : structure->GetVariables()) {
      const std::u16string id = member->GetTypeReference();
      if (id.empty()) continue;
      const CParameterDataType* type = types->FindType(id);
      if (type == nullptr) {
        result = false;
      } else {
        member->SetDataType(type);
      }
    }
  }
  return result;
}

bool CEddFile::LinkEntries(CParameterDictionary* dictionary, CParameterDataTypes* types, CParameterTemplates* templates,
                           CParameterUnitsList* units, const CommErrorLookup& commErrors) {
  // Only the dictionary is required. Missing catalogues show up as failures of the entries that
  // name something in them.
  if (dictionary == nullptr) return false;
  Linker linker(types, templates, units, dictionary, commErrors);
  bool result = true;
  dictionary->ForEachVisibleEntry([&](CParameterEntry& entry) {
    // The visit goes on after a failure, so one bad entry does not leave the later ones unlinked.
    if (!linker.LinkEntry(entry)) result = false;
  });
  return result;
}

bool CEddFile::LinkParameterGroups(CParameterGroups* groups, CParameterDictionary* dictionary) {
  if (groups == nullptr || dictionary == nullptr) return false;
  bool result = true;
  std::vector<CParameterGroup*> members;
  for (const auto& group : groups->GetEntryList()) {
    if (group == nullptr) result = false;
    members.push_back(group.get());
  }
  // The call stands on the left so that the members are resolved even when a null group has
  // already made the result false.
  return CParameterGroup::ResolveMembersOf(members, *dictionary) && result;
}

// Links the units of the catalogue itself. The units that entries took over are linked with their
// entries in LinkEntry, so neither pass replaces the other.
bool CEddFile::LinkUnitsList(CParameterUnitsList* units, CParameterDataTypes* types, CParameterTemplates* templates,
                             CParameterDictionary* dictionary, const CommErrorLookup& commErrors) {
  if (units == nullptr) return false;
  Linker linker(types, templates, units, dictionary, commErrors);
  bool result = true;
  for (const auto& group : units->GetUnits()) {
    for (const auto& quantity : group->GetQuantities()) {
      for (const auto& unit : quantity->GetUnits()) {
        if (!linker.LinkUnit(*unit)) result = false;
      }
    }
  }
  return result;
}

bool CEddFile::LinkReference(CParameterReference* reference, CParameterDataTypes* types) {
  // The linker keeps a reference to the empty lookup created here. That is valid because both
  // temporaries live to the end of this statement; a named linker built this way would be left
  // with a dangling reference.
  return Linker(types, nullptr, nullptr, nullptr, {}).LinkReference(reference);
}

bool CEddFile::LinkValue(CParameterValue* value, CParameterEntry* entry, CParameterDataTypes* types) {
  // Without the other catalogues this is enough, as linking a value needs the types and the entry
  // alone.
  return Linker(types, nullptr, nullptr, nullptr, {}).LinkValue(value, entry);
}

bool CEddFile::LinkConditionalSupport(CParameterConditionalSupport* support, CParameterDataTypes* types,
                                      const CommErrorLookup& commErrors) {
  return Linker(types, nullptr, nullptr, nullptr, commErrors).LinkConditionalSupport(support);
}

// The data types go first so that entries which copy a type from the catalogue get it with its
// elements and members linked. Each answer has a variable of its own, so a failed step does not
// skip the following ones.
bool CEddFile::LinkApplicationProcess(CApplicationProcess* process, const CommErrorLookup& commErrors) {
  if (process == nullptr) return false;
  const bool types = LinkDataTypes(process->GetDataTypes());
  const bool entries = LinkEntries(process->GetDictionary(), process->GetDataTypes(), process->GetTemplates(),
                                   process->GetUnitsList(), commErrors);
  const bool groups = LinkParameterGroups(process->GetGroups(), process->GetDictionary());
  const bool units = LinkUnitsList(process->GetUnitsList(), process->GetDataTypes(), process->GetTemplates(),
                                   process->GetDictionary(), commErrors);
  return types && entries && groups && units;
}

// Links the parts after they have been read. It needs all four objects and answers false if one is
// missing, yet it restores the reader's state in either case.
bool CEddFile::LinkParts(CDeviceIdentity* identity, CDeviceManager* manager, CDeviceHardware* hardware,
                         CApplicationProcess* process, const CommErrorLookup& commErrors) {
  bool result = false;
  if (identity != nullptr && manager != nullptr && hardware != nullptr && process != nullptr) {
    // Without a lookup of the caller's, communication errors are those of the description itself.
    const CommErrorLookup ownErrors = [manager](const std::u16string& id) -> const CParameterCommError* {
      return manager->GetCommErrors() != nullptr ? manager->GetCommErrors()->FindCommError(id) : nullptr;
    };
    // Binds to one of the two functions without copying. The fallback captures the manager, which
    // therefore has to stay alive during the steps below.
    const CommErrorLookup& lookup = commErrors ? commErrors : ownErrors;
    const bool linked = LinkApplicationProcess(process, lookup);
    // Comes after the application process was linked, when the templates and units have been added
    // to the entries. A process without a dictionary counts as a failure.
    const bool dictionaryLinked = process->GetDictionary() != nullptr && process->GetDictionary()->ResolveReferences();
    const bool managerLinked = LinkDeviceManager(manager, hardware, process, lookup);
    // The link step copied channel selections and trigger sources: the first recorder's channel links
    // and trigger channels are rebuilt from them.
    CDataRecorder* recorder = manager->GetDataRecorder(0);
    // A device without a data recorder has nothing to rebuild and counts as success. The recorder
    // has to follow the manager's link step, whose results it uses.
    const bool relinked = recorder == nullptr || recorder->Relink();
    result = linked && dictionaryLinked && managerLinked && relinked;
  }
  // Undoes what ReadDeviceDescriptionProfile set up, the cursor position and the language, also
  // when nothing was linked.
  GotoRootElement();
  m_language.clear();
  return result;
}

// Answers false for a null process or a missing section only. The answers of the list readers are
// not used, so true does not mean that each list was read without failure.
bool CEddFile::ReadApplicationProcess(CApplicationProcess* process) {
  if (process == nullptr) return false;
  BeginSection(korvel::description::kTextReadingProcess);
  process->Reset();
  korvel::description::detail::CursorGuard guard(*this);
  if (!GotoChild(u"ApplicationProcess")) return false;

  // Each list is read into an object of its own and handed over.
  CParameterDataTypes types;
  ReadDataTypeList(&types);
  // Moved in whole, replacing the old contents. If the process has no such catalogue, the list is
  // still read and then discarded, which keeps the progress steps coming.
  if (process->GetDataTypes() != nullptr) *process->GetDataTypes() = std::move(types);
  CParameterUnitsList units;
  ReadUnitsList(&units);
  if (process->GetUnitsList() != nullptr) *process->GetUnitsList() = std::move(units);
  CParameterTemplates templates;
  ReadTemplateList(&templates);
  if (process->GetTemplates() != nullptr) *process->GetTemplates() = std::move(templates);
  // The entries are read straight into the process's dictionary (emptied above) rather than copied into it
  // from a dictionary of their own; its references are then resolved as a handed-over dictionary's are.
  if (CParameterDictionary* dictionary = process->GetDictionary()) {
    ReadParameterList(dictionary);
    // Gives the references their targets before the link step, where Designated reads them. The
    // answer is dropped here; LinkParts resolves the dictionary again and reports the result.
    dictionary->ResolveReferences();
  }
  CParameterGroups groups;
  // The groups are just read here; LinkParameterGroups resolves their members against the
  // dictionary later.
  ReadParameterGroupList(&groups);
  if (process->GetGroups() != nullptr) *process->GetGroups() = std::move(groups);
  return true;
}
