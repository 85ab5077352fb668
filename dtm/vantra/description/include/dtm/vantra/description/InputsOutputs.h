#pragma once
// The controller's inputs and outputs as the device description lists them: sets of bidirectional
// digital inputs/outputs, digital inputs, digital outputs, analog inputs and analog outputs. Each input
// or output is only references to the dictionary parameters that configure it, and its names; users read
// and write the device through those references.
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/description/Connectors.h"
#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterReference.h"

class CParameterDictionary;

class CInputOutputBase {
 public:
  CInputOutputBase() = default;
  CInputOutputBase(const CInputOutputBase&) = default;
  CInputOutputBase& operator=(const CInputOutputBase&) = default;
  virtual ~CInputOutputBase() = default;
  virtual CInputOutputBase* Clone() const { return new CInputOutputBase(*this); }

  bool Set(const std::u16string& uniqueId, const std::u16string& id, const CLabels& labels);
  void Assign(const CInputOutputBase& source) { CInputOutputBase::operator=(source); }
  bool GetLabel(std::u16string& text) const {
    text = m_labels.GetLabel();
    return true;
  }
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const std::u16string& GetId() const { return m_id; }
  const CLabels& GetLabels() const { return m_labels; }
  // The label in the current language.
  std::u16string GetLabelText() const { return m_labels.GetLabel(); }

 private:
  std::u16string m_uniqueId;
  std::u16string m_id;
  CLabels m_labels;
};

// A digital input or output: which function it has, the function's state, polarity, mask and state.
class CDigitalSignal : public CInputOutputBase {
 public:
  CParameterReference& GetFunctionalitySelection() { return m_functionalitySelection; }
  CParameterReference& GetFunctionalityState() { return m_functionalityState; }
  CParameterReference& GetPolarity() { return m_polarity; }
  CParameterReference& GetMask() { return m_mask; }
  CParameterReference& GetState() { return m_state; }
  bool Resolve(const CParameterDictionary* dictionary);

 private:
  CParameterReference m_functionalitySelection;
  CParameterReference m_functionalityState;
  CParameterReference m_polarity;
  CParameterReference m_mask;
  CParameterReference m_state;
};

class CDigitalInput : public CDigitalSignal {
 public:
  CDigitalInput* Clone() const override { return new CDigitalInput(*this); }
};

class CDigitalOutput : public CDigitalSignal {
 public:
  CDigitalOutput* Clone() const override { return new CDigitalOutput(*this); }
};

// One selectable direction of a digital input/output: the value (or enumeration entry) that, written to
// its parameter, makes the pin an input or an output.
class CDigitalInputOutputDirection {
 public:
  CDigitalInputOutputDirection() = default;
  CDigitalInputOutputDirection(const CDigitalInputOutputDirection& other) { Assign(other); }
  CDigitalInputOutputDirection& operator=(const CDigitalInputOutputDirection& other) {
    Assign(other);
    return *this;
  }
  virtual ~CDigitalInputOutputDirection() = default;
  virtual CDigitalInputOutputDirection* Clone() const { return new CDigitalInputOutputDirection(*this); }

  bool Set(const CLabels& labels, const std::u16string& valueText, const std::u16string& modeValueId,
           const CParameterReference& parameter);
  // Replaces the entry by a copy; null keeps none and answers false.
  bool SetModeValue(const CParameterEnumEntry* entry);
  void Clear();
  void Assign(const CDigitalInputOutputDirection& source);

  CParameterReference& GetParameter() { return m_parameter; }
  const CParameterReference& GetParameter() const { return m_parameter; }
  const std::u16string& GetModeValueId() const { return m_modeValueId; }
  const std::u16string& GetValueText() const { return m_valueText; }
  const CParameterEnumEntry* GetModeValue() const { return m_modeValue.get(); }
  bool GetLabel(std::u16string& text) const {
    text = m_labels.GetLabel();
    return true;
  }

 private:
  CLabels m_labels;
  std::u16string m_valueText;
  std::unique_ptr<CParameterEnumEntry> m_modeValue;
  std::u16string m_modeValueId;
  CParameterReference m_parameter;
};

class CDigitalInputOutput : public CInputOutputBase {
 public:
  CDigitalInputOutput* Clone() const override { return new CDigitalInputOutput(*this); }

  CParameterReference& GetMask() { return m_mask; }
  CParameterReference& GetPolarity() { return m_polarity; }
  CParameterReference& GetDirection() { return m_direction; }
  CDigitalInputOutputDirection& GetInputDirection() { return m_inputDirection; }
  CDigitalInputOutputDirection& GetOutputDirection() { return m_outputDirection; }

  // Marks both direction parameters fixed (read-only in the views): the output direction only when the
  // input direction succeeded. The result is the last step's.
  bool FixDirections();
  bool UnfixDirections();
  bool AreDirectionsFixed() const;
  bool Resolve(const CParameterDictionary* dictionary);

 private:
  CParameterReference m_mask;
  CParameterReference m_polarity;
  CParameterReference m_direction;
  CDigitalInputOutputDirection m_inputDirection;
  CDigitalInputOutputDirection m_outputDirection;
};

class CAnalogInput : public CInputOutputBase {
 public:
  CAnalogInput() = default;
  CAnalogInput(const CAnalogInput& other);
  CAnalogInput& operator=(const CAnalogInput& other);
  CAnalogInput* Clone() const override { return new CAnalogInput(*this); }

  bool AddPotentiometerReference(const CPotentiometerReference& reference);
  const std::vector<std::unique_ptr<CPotentiometerReference>>& GetPotentiometers() const { return m_potentiometers; }
  bool HasPotentiometers() const { return !m_potentiometers.empty(); }
  CParameterReference& GetFunctionalitySelection() { return m_functionalitySelection; }
  // The functionality selection, as the parameter-bound controls reach it.
  CParameterReference* GetParameterReference() { return &m_functionalitySelection; }
  CParameterReference& GetState() { return m_state; }
  bool Resolve(const CParameterDictionary* dictionary);

 private:
  std::vector<std::unique_ptr<CPotentiometerReference>> m_potentiometers;
  CParameterReference m_functionalitySelection;
  CParameterReference m_state;
};

class CAnalogOutput : public CInputOutputBase {
 public:
  CAnalogOutput* Clone() const override { return new CAnalogOutput(*this); }
  CParameterReference& GetFunctionalitySelection() { return m_functionalitySelection; }
  CParameterReference& GetState() { return m_state; }
  bool Resolve(const CParameterDictionary* dictionary);

 private:
  CParameterReference m_functionalitySelection;
  CParameterReference m_state;
};

class CInputsOutputs {
 public:
  template <class T>
  using List = std::vector<std::unique_ptr<T>>;

  CInputsOutputs() = default;
  CInputsOutputs(const CInputsOutputs& other) { Assign(other); }
  CInputsOutputs& operator=(const CInputsOutputs& other) { return Assign(other); }
  virtual ~CInputsOutputs() = default;

  CInputsOutputs& Assign(const CInputsOutputs& source);
  void Clear();
  bool AddDigitalInputOutput(const CDigitalInputOutput& element);
  bool AddDigitalInput(const CDigitalInput& element);
  bool AddDigitalOutput(const CDigitalOutput& element);
  bool AddAnalogInput(const CAnalogInput& element);
  bool AddAnalogOutput(const CAnalogOutput& element);
  // The same, taking the element over; false for null.
  bool AdoptDigitalInputOutput(std::unique_ptr<CDigitalInputOutput> element);
  bool AdoptDigitalInput(std::unique_ptr<CDigitalInput> element);
  bool AdoptDigitalOutput(std::unique_ptr<CDigitalOutput> element);
  bool AdoptAnalogInput(std::unique_ptr<CAnalogInput> element);
  bool AdoptAnalogOutput(std::unique_ptr<CAnalogOutput> element);

  List<CDigitalInputOutput>& GetDigitalInputOutputs() { return m_digitalInputOutputs; }
  List<CDigitalInput>& GetDigitalInputs() { return m_digitalInputs; }
  List<CDigitalOutput>& GetDigitalOutputs() { return m_digitalOutputs; }
  List<CAnalogInput>& GetAnalogInputs() { return m_analogInputs; }
  List<CAnalogOutput>& GetAnalogOutputs() { return m_analogOutputs; }

  // Resolves every reference by identifier; every step runs and the result is the AND. An empty
  // identifier (an omitted reference) resolves as success.
  bool Resolve(const CParameterDictionary* dictionary);

 private:
  List<CDigitalInputOutput> m_digitalInputOutputs;
  List<CDigitalInput> m_digitalInputs;
  List<CDigitalOutput> m_digitalOutputs;
  List<CAnalogInput> m_analogInputs;
  List<CAnalogOutput> m_analogOutputs;
};

class CInputsOutputsList {
 public:
  CInputsOutputsList() = default;
  CInputsOutputsList(const CInputsOutputsList& other) { Assign(other); }
  CInputsOutputsList& operator=(const CInputsOutputsList& other) { return Assign(other); }
  virtual ~CInputsOutputsList() = default;

  CInputsOutputsList& Assign(const CInputsOutputsList& source);
  bool AddInputsOutputs(const CInputsOutputs& set);
  // Takes `set` itself; false for null.
  bool AdoptInputsOutputs(std::unique_ptr<CInputsOutputs> set);
  void Swap(CInputsOutputsList& other) { m_sets.swap(other.m_sets); }
  void Clear() { m_sets.clear(); }
  const std::vector<std::unique_ptr<CInputsOutputs>>& GetSets() const { return m_sets; }
  CInputsOutputs* GetAt(std::size_t index) const { return index < m_sets.size() ? m_sets[index].get() : nullptr; }

 private:
  std::vector<std::unique_ptr<CInputsOutputs>> m_sets;
};
