// Readers of the inputs and outputs sets of the device manager.
#include <memory>
#include <utility>

#include "ReaderHelpers.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/description/InputsOutputs.h"

using namespace korvel::description::detail;

namespace {

// The common start of every element: identifiers and labels. False without "uniqueID" or "id".
bool ReadElementBase(CEddFile& reader, std::u16string& uniqueId, std::u16string& id, CLabels& labels) {
  // Only the two identifiers are required. The answer of the label read is not used, so an element
  // whose labels cannot be read is still accepted.
  if (!ReadAttributeText(reader, u"uniqueID", uniqueId) || !ReadAttributeText(reader, u"id", id)) return false;
  reader.ReadLabels(labels);
  return true;
}

}  // namespace

bool CEddFile::ReadInputsOutputsList(CInputsOutputsList& list) {
  // Emptied before reading, so sets of an earlier description do not remain.
  list.Clear();
  CursorGuard guard(*this);
  GotoChild(u"inputsOutputsList");  // else the sets stand directly in the device manager
  return ReadInputsOutputs(list);
}

bool CEddFile::ReadInputsOutputs(CInputsOutputsList& list) {
  bool result = true;
  ForEachChild(*this, u"inputsOutputs", [&] {
    auto set = std::make_unique<CInputsOutputs>();
    // The kinds are read in this order and the first failure ends the chain, so the kinds after it
    // are not read for this set. The next set starts afresh.
    const bool ok = ReadDigitalInputOutputs(*set) && ReadDigitalInputs(*set) && ReadDigitalOutputs(*set) &&
                    ReadAnalogInputs(*set) && ReadAnalogOutputs(*set);
    // One malformed element drops its whole set.
    if (ok) {
      // Ownership passes to the list only here; a set that failed is destroyed at the end of the
      // pass.
      list.AdoptInputsOutputs(std::move(set));
    } else {
      result = false;
    }
  });
  return result;
}

// Each element is built in an object of its own and moved into the set once it is complete, so the
// set holds no half-read element. The siblings of a failed element are still read, although the
// false answer later drops the set.
bool CEddFile::ReadDigitalInputOutputs(CInputsOutputs& set) {
  bool result = true;
  ForEachChild(*this, u"digitalInputOutput", [&] {
    auto element = std::make_unique<CDigitalInputOutput>();
    std::u16string uniqueId;
    std::u16string id;
    CLabels labels;
    bool ok = ReadElementBase(*this, uniqueId, id, labels);
    ok = ok && ReadParameterReference(element->GetMask(), u"mask") &&
         ReadParameterReference(element->GetPolarity(), u"polarity");
    // The direction is optional. When it exists, the inner guard leaves it again before the next
    // element is visited.
    if (ok && HasChild(u"direction")) {
      CursorGuard inner(*this);
      GotoChild(u"direction");
      ok = ReadParameterReference(element->GetDirection(), u"") &&
           ReadDirectionValue(element->GetInputDirection(), u"inputDirection") &&
           ReadDirectionValue(element->GetOutputDirection(), u"outputDirection");
    }
    // The "&&" puts Set before the move; after the move the pointer is empty and could not be
    // used. The same order is kept by the other element readers.
    if (ok) ok = element->Set(uniqueId, id, labels) && set.AdoptDigitalInputOutput(std::move(element));
    if (!ok) result = false;
    PostProgressStep();
  });
  return result;
}

namespace {

// Digital inputs and outputs have the same layout, so one template reads both. The callers supply
// the class, the element name and the function that takes over the finished element.
template <class Element, class Add>
bool ReadDigitalSignals(CEddFile& reader, const char16_t* name, Add&& add) {
  bool result = true;
  ForEachChild(reader, name, [&] {
    auto element = std::make_unique<Element>();
    std::u16string uniqueId;
    std::u16string id;
    CLabels labels;
    bool ok = ReadElementBase(reader, uniqueId, id, labels);
    ok = ok && reader.ReadParameterReference(element->GetFunctionalitySelection(), u"functionalitySelection") &&
         reader.ReadParameterReference(element->GetFunctionalityState(), u"functionalityState") &&
         reader.ReadParameterReference(element->GetPolarity(), u"polarity");
    // The mask is optional: a missing or malformed one leaves the element without mask.
    if (ok && !reader.ReadParameterReference(element->GetMask(), u"mask")) element->GetMask().Reset();
    // Unlike the mask, the state has to be read successfully, or the element is not added.
    ok = ok && reader.ReadParameterReference(element->GetState(), u"state");
    if (ok) ok = element->Set(uniqueId, id, labels) && add(std::move(element));
    if (!ok) result = false;
    // One step for each element, read or failed, as the step count was taken from the elements
    // present.
    reader.PostProgressStep();
  });
  return result;
}

}  // namespace

bool CEddFile::ReadDigitalInputs(CInputsOutputs& set) {
  return ReadDigitalSignals<CDigitalInput>(*this, u"digitalInput", [&](std::unique_ptr<CDigitalInput> element) {
    // The element is moved on into the set, whose answer becomes part of the element's result.
    return set.AdoptDigitalInput(std::move(element));
  });
}

bool CEddFile::ReadDigitalOutputs(CInputsOutputs& set) {
  return ReadDigitalSignals<CDigitalOutput>(*this, u"digitalOutput", [&](std::unique_ptr<CDigitalOutput> element) {
    return set.AdoptDigitalOutput(std::move(element));
  });
}

bool CEddFile::ReadAnalogInputs(CInputsOutputs& set) {
  bool result = true;
  ForEachChild(*this, u"analogInput", [&] {
    auto element = std::make_unique<CAnalogInput>();
    std::u16string uniqueId;
    std::u16string id;
    CLabels labels;
    bool ok = ReadElementBase(*this, uniqueId, id, labels);
    // All references are visited, but after a first failure the rest are passed over. They are
    // added in document order, before the element itself goes into the set.
    ForEachChild(*this, u"potentiometerIDRef", [&] {
      CPotentiometerReference reference;
      if (ok) ok = ReadPotentiometerReference(reference) && element->AddPotentiometerReference(reference);
    });
    ok = ok && ReadParameterReference(element->GetFunctionalitySelection(), u"functionalitySelection") &&
         ReadParameterReference(element->GetState(), u"state");
    if (ok) ok = element->Set(uniqueId, id, labels) && set.AdoptAnalogInput(std::move(element));
    if (!ok) result = false;
    PostProgressStep();
  });
  return result;
}

bool CEddFile::ReadAnalogOutputs(CInputsOutputs& set) {
  bool result = true;
  ForEachChild(*this, u"analogOutput", [&] {
    auto element = std::make_unique<CAnalogOutput>();
    std::u16string uniqueId;
    std::u16string id;
    CLabels labels;
    bool ok = ReadElementBase(*this, uniqueId, id, labels);
    // An analog output is read like an analog input without potentiometer references.
    ok = ok && ReadParameterReference(element->GetFunctionalitySelection(), u"functionalitySelection") &&
         ReadParameterReference(element->GetState(), u"state");
    if (ok) ok = element->Set(uniqueId, id, labels) && set.AdoptAnalogOutput(std::move(element));
    if (!ok) result = false;
    PostProgressStep();
  });
  return result;
}

bool CEddFile::ReadDirectionValue(CDigitalInputOutputDirection& direction, const std::u16string& name) {
  CursorGuard guard(*this);
  // A missing direction element is no failure and leaves the object untouched; it is cleared only
  // once the element has been found.
  if (!GotoChild(name)) return true;
  direction.Clear();
  CLabels labels;
  if (!ReadLabels(labels)) return false;
  std::u16string value;
  std::u16string modeValueId;
  // A value text takes precedence: the enumeration reference is read only without one, so with a
  // value text the mode value's identifier stays empty. Having neither is a failure.
  if (!ReadChildText(*this, u"value", value) &&
      !ReadChildAttribute(*this, u"enumEntryIDRef", u"uniqueIDRef", modeValueId)) {
    return false;
  }
  CParameterReference parameter;
  if (!ReadParameterReference(parameter, u"functionalitySelection")) return false;
  // Everything was gathered in locals, so a failure further up leaves the direction cleared and
  // not half filled.
  return direction.Set(labels, value, modeValueId, parameter);
}

bool CEddFile::ReadPotentiometerReference(CPotentiometerReference& reference) {
  reference.Clear();
  std::u16string id;
  // Just the identifier is stored here; the reference is tied to the hardware's potentiometer in
  // the link step.
  if (!ReadAttributeText(*this, u"uniqueIDRef", id)) return false;
  reference.SetPotentiometerId(id);
  return true;
}
