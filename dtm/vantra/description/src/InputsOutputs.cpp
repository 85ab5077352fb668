// Inputs and outputs: copies, the direction fixing and the resolution against the dictionary.
#include "dtm/vantra/description/InputsOutputs.h"

#include <utility>

#include "dtm/vantra/description/ReferenceResolution.h"
#include "dtm/vantra/parameters/OwnedLists.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"

// An empty identifier means that there is nothing to resolve and succeeds even without a
// dictionary, which is why it is tested before the dictionary. With an identifier, a missing
// dictionary is a failure.
bool ResolveParameterReference(CParameterReference* reference, const CParameterDictionary* dictionary) {
  if (reference == nullptr) return false;
  if (reference->GetUniqueId().empty()) return true;
  if (dictionary == nullptr) return false;
  return dictionary->ResolveReference(reference, nullptr);
}

namespace {

// Replaces the target by clones that it owns. The target is cleared first, so both arguments must
// be different lists, which the callers ensure by comparing addresses. The source must hold no
// null element.
template <class T>
void CloneInto(std::vector<std::unique_ptr<T>>& to, const std::vector<std::unique_ptr<T>>& from) {
  to.clear();
  to.reserve(from.size());
  for (const auto& element : from) to.emplace_back(element->Clone());
}

}  // namespace

// Answers true in each case so that the readers can chain it with the step that adds the element.
bool CInputOutputBase::Set(const std::u16string& uniqueId, const std::u16string& id, const CLabels& labels) {
  m_uniqueId = uniqueId;
  m_id = id;
  m_labels = labels;
  return true;
}

bool CDigitalSignal::Resolve(const CParameterDictionary* dictionary) {
  // Here and in the other resolving methods the call stands left of "&& ok" or has its own
  // variable, so that it runs after an earlier failure too. With the operands swapped, one bad
  // reference would leave the later ones unresolved.
  bool ok = ResolveParameterReference(&m_functionalitySelection, dictionary);
  ok = ResolveParameterReference(&m_functionalityState, dictionary) && ok;
  ok = ResolveParameterReference(&m_state, dictionary) && ok;
  ok = ResolveParameterReference(&m_polarity, dictionary) && ok;
  if (!m_mask.GetUniqueId().empty()) ok = ResolveParameterReference(&m_mask, dictionary) && ok;
  return ok;
}

bool CDigitalInputOutputDirection::Set(const CLabels& labels, const std::u16string& valueText,
                                       const std::u16string& modeValueId, const CParameterReference& parameter) {
  m_labels = labels;
  m_valueText = valueText;
  m_modeValueId = modeValueId;
  m_parameter = parameter;
  return true;
}

bool CDigitalInputOutputDirection::SetModeValue(const CParameterEnumEntry* entry) {
  // The old value goes first, so a null entry clears the direction's mode value and answers false.
  // The entry must not be the one held here, as it would be destroyed before it is copied.
  m_modeValue.reset();
  if (entry == nullptr) return false;
  // The direction keeps a copy of its own and does not depend on how long the caller's entry
  // lives.
  m_modeValue = std::make_unique<CParameterEnumEntry>(*entry);
  return true;
}

void CDigitalInputOutputDirection::Clear() {
  m_labels.Clear();
  m_valueText.clear();
  m_modeValueId.clear();
  m_modeValue.reset();
  m_parameter.Reset();
}

void CDigitalInputOutputDirection::Assign(const CDigitalInputOutputDirection& source) {
  // Needed for more than speed: with itself as the source, SetModeValue would destroy the entry
  // that it is about to copy.
  if (&source == this) return;
  m_labels = source.m_labels;
  m_valueText = source.m_valueText;
  m_modeValueId = source.m_modeValueId;
  m_parameter = source.m_parameter;
  // The answer is ignored on purpose, because a source without a mode value gives false and
  // correctly leaves this one without it.
  SetModeValue(source.m_modeValue.get());
}

// The output is tried only after the input succeeded. A false answer therefore does not mean that
// neither is fixed; AreDirectionsFixed tells whether both are.
bool CDigitalInputOutput::FixDirections() {
  bool result = m_inputDirection.GetParameter().SetFixed();
  if (result) result = m_outputDirection.GetParameter().SetFixed();
  return result;
}

bool CDigitalInputOutput::UnfixDirections() {
  bool result = m_inputDirection.GetParameter().ClearFixed();
  if (result) result = m_outputDirection.GetParameter().ClearFixed();
  return result;
}

bool CDigitalInputOutput::AreDirectionsFixed() const {
  return m_inputDirection.GetParameter().IsFixed() && m_outputDirection.GetParameter().IsFixed();
}

bool CDigitalInputOutput::Resolve(const CParameterDictionary* dictionary) {
  // The mask, polarity and direction references may be empty, as an empty identifier counts as
  // resolved. An element without a direction therefore does not fail here.
  bool ok = ResolveParameterReference(&m_mask, dictionary);
  ok = ResolveParameterReference(&m_polarity, dictionary) && ok;
  ok = ResolveParameterReference(&m_direction, dictionary) && ok;
  ok = ResolveParameterReference(&m_inputDirection.GetParameter(), dictionary) && ok;
  ok = ResolveParameterReference(&m_outputDirection.GetParameter(), dictionary) && ok;
  return ok;
}

// The owned list of potentiometer references cannot be copied member by member, so the work is
// left to the assignment, which clones it into the still empty list.
CAnalogInput::CAnalogInput(const CAnalogInput& other) : CInputOutputBase(other) { *this = other; }

CAnalogInput& CAnalogInput::operator=(const CAnalogInput& other) {
  if (&other == this) return *this;
  // The base part has to be assigned explicitly, or the identifiers and labels of the target would
  // stay.
  CInputOutputBase::operator=(other);
  CloneInto(m_potentiometers, other.m_potentiometers);
  m_functionalitySelection = other.m_functionalitySelection;
  m_state = other.m_state;
  return *this;
}

bool CAnalogInput::AddPotentiometerReference(const CPotentiometerReference& reference) {
  m_potentiometers.emplace_back(reference.Clone());
  return true;
}

bool CAnalogInput::Resolve(const CParameterDictionary* dictionary) {
  // The potentiometer references are the link step's (they name hardware, not parameters).
  const bool selection = ResolveParameterReference(&m_functionalitySelection, dictionary);
  // Held in a variable of its own so that the state is resolved even when the selection failed.
  const bool state = ResolveParameterReference(&m_state, dictionary);
  return selection && state;
}

bool CAnalogOutput::Resolve(const CParameterDictionary* dictionary) {
  const bool selection = ResolveParameterReference(&m_functionalitySelection, dictionary);
  const bool state = ResolveParameterReference(&m_state, dictionary);
  return selection && state;
}

CInputsOutputs& CInputsOutputs::Assign(const CInputsOutputs& source) {
  // Without this test CloneInto would clear the source together with the target.
  if (&source == this) return *this;
  CloneInto(m_digitalInputOutputs, source.m_digitalInputOutputs);
  CloneInto(m_digitalInputs, source.m_digitalInputs);
  CloneInto(m_digitalOutputs, source.m_digitalOutputs);
  CloneInto(m_analogInputs, source.m_analogInputs);
  CloneInto(m_analogOutputs, source.m_analogOutputs);
  return *this;
}

// Destroys the owned elements, so pointers to them taken earlier must not be used afterwards.
void CInputsOutputs::Clear() {
  m_digitalInputOutputs.clear();
  m_digitalInputs.clear();
  m_digitalOutputs.clear();
  m_analogInputs.clear();
  m_analogOutputs.clear();
}

// The adding methods store a clone and leave the argument to the caller. The adopting methods
// further down take over the object itself, which spares the readers a copy.
bool CInputsOutputs::AddDigitalInputOutput(const CDigitalInputOutput& element) {
  m_digitalInputOutputs.emplace_back(element.Clone());
  return true;
}

bool CInputsOutputs::AddDigitalInput(const CDigitalInput& element) {
  m_digitalInputs.emplace_back(element.Clone());
  return true;
}

bool CInputsOutputs::AddDigitalOutput(const CDigitalOutput& element) {
  m_digitalOutputs.emplace_back(element.Clone());
  return true;
}

bool CInputsOutputs::AddAnalogInput(const CAnalogInput& element) {
  m_analogInputs.emplace_back(element.Clone());
  return true;
}

bool CInputsOutputs::AddAnalogOutput(const CAnalogOutput& element) {
  m_analogOutputs.emplace_back(element.Clone());
  return true;
}

using korvel::parameters::AdoptInto;

// The caller gives up its pointer with the call and must not use the element afterwards.
bool CInputsOutputs::AdoptDigitalInputOutput(std::unique_ptr<CDigitalInputOutput> element) {
  return AdoptInto(m_digitalInputOutputs, std::move(element));
}

bool CInputsOutputs::AdoptDigitalInput(std::unique_ptr<CDigitalInput> element) {
  return AdoptInto(m_digitalInputs, std::move(element));
}

bool CInputsOutputs::AdoptDigitalOutput(std::unique_ptr<CDigitalOutput> element) {
  return AdoptInto(m_digitalOutputs, std::move(element));
}

bool CInputsOutputs::AdoptAnalogInput(std::unique_ptr<CAnalogInput> element) {
  return AdoptInto(m_analogInputs, std::move(element));
}

bool CInputsOutputs::AdoptAnalogOutput(std::unique_ptr<CAnalogOutput> element) {
  return AdoptInto(m_analogOutputs, std::move(element));
}

// Goes through the five lists to the end: when the first digital input fails, the analog outputs
// are still resolved and the answer is false.
bool CInputsOutputs::Resolve(const CParameterDictionary* dictionary) {
  bool ok = true;
  for (auto& element : m_digitalInputOutputs) ok = element->Resolve(dictionary) && ok;
  for (auto& element : m_digitalInputs) ok = element->Resolve(dictionary) && ok;
  for (auto& element : m_digitalOutputs) ok = element->Resolve(dictionary) && ok;
  for (auto& element : m_analogInputs) ok = element->Resolve(dictionary) && ok;
  for (auto& element : m_analogOutputs) ok = element->Resolve(dictionary) && ok;
  return ok;
}

CInputsOutputsList& CInputsOutputsList::Assign(const CInputsOutputsList& source) {
  if (&source == this) return *this;
  // The copies are made from the other list's sets, so the old ones can go first once
  // self-assignment is excluded. Each set is dereferenced and must not be null.
  m_sets.clear();
  for (const auto& set : source.m_sets) m_sets.push_back(std::make_unique<CInputsOutputs>(*set));
  return *this;
}

bool CInputsOutputsList::AddInputsOutputs(const CInputsOutputs& set) {
  m_sets.push_back(std::make_unique<CInputsOutputs>(set));
  return true;
}

bool CInputsOutputsList::AdoptInputsOutputs(std::unique_ptr<CInputsOutputs> set) {
  // Turning down null here keeps the list free of null sets, which Assign relies on.
  if (!set) return false;
  m_sets.push_back(std::move(set));
  return true;
}
