#pragma once
// Conditions on the current values of other parameters: one comparison (CParameterCondition), a
// conjunction of them (CParameterConditionalSupportCase) and a disjunction of cases with the outcome of
// its last evaluation (CParameterConditionalSupport). Objects whose meaning depends on other parameters
// derive from CParameterDependencies, which ties them to those parameters so that a change reaches them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterReference.h"
#include "dtm/vantra/parameters/ParameterValue.h"

class CArchive;
class CParameterEntry;
class CParameterCommError;

namespace korvel::parameters {
// Comparison operators of conditions.
inline constexpr int kOperatorNone = 0;
inline constexpr int kOperatorEqual = 1;
inline constexpr int kOperatorGreater = 2;
inline constexpr int kOperatorGreaterEqual = 3;
inline constexpr int kOperatorLess = 4;
inline constexpr int kOperatorLessEqual = 5;
inline constexpr int kOperatorUnequal = 6;

// Appends `entry` unless the list holds it or an entry with the same index and subindex.
bool AddEntryOnce(std::vector<CParameterEntry*>& list, CParameterEntry* entry);
}  // namespace korvel::parameters

// Base of the objects that depend on parameter values. The entries (and structure members) it depends on
// keep it in their dependents and call Update after a change; destruction detaches it from both sides.
class CParameterDependencies {
 public:
  CParameterDependencies() = default;
  // Copies depend on nothing until they are wired again.
  CParameterDependencies(const CParameterDependencies&) {}
  CParameterDependencies& operator=(const CParameterDependencies&) { return *this; }
  virtual ~CParameterDependencies();
  virtual bool Update() = 0;

  bool AddDependencyOnEntry(CParameterEntry* entry);
  bool AddDependencyOnMember(CParameterStructVariable* member);
  // Called by an entry or member that goes away.
  void ForgetEntry(CParameterEntry* entry);
  void ForgetMember(CParameterStructVariable* member);
  const std::vector<CParameterEntry*>& GetDependencyEntries() const { return m_entries; }
  const std::vector<CParameterStructVariable*>& GetDependencyMembers() const { return m_members; }
  // Detaches from every entry and member this object depends on.
  void DetachAll();

 private:
  std::vector<CParameterEntry*> m_entries;
  std::vector<CParameterStructVariable*> m_members;
};

class CParameterCondition {
 public:
  CParameterCondition();
  CParameterCondition(const CParameterCondition& other);
  CParameterCondition& operator=(const CParameterCondition& other);
  virtual ~CParameterCondition();

  static int ParseOperator(const std::u16string& text);
  static bool CompareValues(int op, double actual, double operand);

  void Reset();
  CParameterReference& GetReference() { return m_reference; }
  const CParameterReference& GetReference() const { return m_reference; }
  bool SetReference(const CParameterReference& reference);
  bool AddValueOperand(const std::u16string& operatorText, const CParameterValue& value);
  bool AddEnumEntryReference(const std::u16string& operatorText, const std::u16string& reference);
  bool AddEnumEntryOperand(int op, const CParameterEnumEntry& entry);
  const std::vector<std::unique_ptr<CParameterValue>>& GetValueOperands() const { return m_values; }
  std::vector<std::unique_ptr<CParameterValue>>& GetValueOperands() { return m_values; }
  const std::vector<std::int32_t>& GetValueOperators() const { return m_valueOperators; }
  const std::vector<std::unique_ptr<CParameterEnumEntry>>& GetEnumEntryOperands() const { return m_enumEntries; }
  const std::vector<std::u16string>& GetEnumEntryReferences() const { return m_enumEntryReferences; }
  const std::vector<std::int32_t>& GetEnumEntryReferenceOperators() const { return m_enumReferenceOperators; }

  bool Evaluate() const;
  // The enumeration entries of the referenced parameter's type that the condition allows.
  bool GetDefinedTexts(int format, std::vector<std::u16string>& list, int decimals, double factor, double offset) const;
  bool GetDefinedNumbers(std::vector<double>& list, double factor, double offset) const;
  bool GetDefinedNumbersInt64(std::vector<std::int64_t>& list, double factor, double offset) const;
  bool GetDefinedNumbersUInt64(std::vector<std::uint64_t>& list, double factor, double offset) const;
  bool CollectDependencies(std::vector<CParameterEntry*>& list) const;
  // Every reference the condition holds: its own and those of its value operands.
  template <class Visit>
  void ForEachReference(Visit&& visit) {
    visit(&m_reference);
    for (auto& value : m_values) visit(value->GetReference());
  }

  void Serialize(CArchive& ar);

 private:
  const CParameterEnumDataType* TargetEnumType() const;
  template <class Each>
  bool ForEachDefinedEntry(Each&& each) const;

  CParameterReference m_reference;
  std::vector<std::unique_ptr<CParameterValue>> m_values;
  std::vector<std::int32_t> m_valueOperators;
  std::vector<std::unique_ptr<CParameterEnumEntry>> m_enumEntries;
  std::vector<std::int32_t> m_enumOperators;
  std::vector<std::u16string> m_enumEntryReferences;
  std::vector<std::int32_t> m_enumReferenceOperators;
};

class CParameterConditionalSupportCase {
 public:
  CParameterConditionalSupportCase();
  CParameterConditionalSupportCase(const CParameterConditionalSupportCase& other);
  CParameterConditionalSupportCase& operator=(const CParameterConditionalSupportCase& other);
  virtual ~CParameterConditionalSupportCase();

  bool AddCondition(const CParameterCondition& condition);
  const std::vector<std::unique_ptr<CParameterCondition>>& GetConditions() const { return m_conditions; }
  // True without conditions, else when every condition holds (stops at the first that does not).
  bool Holds() const;
  void Serialize(CArchive& ar);

 private:
  std::vector<std::unique_ptr<CParameterCondition>> m_conditions;
};

class CParameterConditionalSupport : public CParameterDependencies {
 public:
  CParameterConditionalSupport();
  CParameterConditionalSupport(const CParameterConditionalSupport& other);
  CParameterConditionalSupport& operator=(const CParameterConditionalSupport& other);
  ~CParameterConditionalSupport() override;
  bool Update() override;
  CParameterConditionalSupport* Clone() const { return new CParameterConditionalSupport(*this); }

  void Reset();
  bool SetTexts(const std::u16string& uniqueId, const std::u16string& commErrorReference);
  bool AddCase(const CParameterConditionalSupportCase& supportCase);
  bool SetCommunicationError(const CParameterCommError& error);
  const std::u16string& GetUniqueID() const { return m_uniqueId; }
  const std::u16string& GetCommunicationErrorReference() const { return m_commErrorReference; }
  const CParameterCommError* GetCommunicationError() const { return m_commError.get(); }
  const std::vector<std::unique_ptr<CParameterConditionalSupportCase>>& GetCases() const { return m_cases; }

  // Evaluates the cases now and keeps the outcome in the supported mark.
  bool Evaluate();
  bool IsSupported() const { return m_supported != 0; }
  void SetSupported(bool supported) { m_supported = supported ? 1 : 0; }
  bool CollectDependencies(std::vector<CParameterEntry*>& list) const;
  template <class Visit>
  void ForEachCondition(Visit&& visit) {
    for (auto& supportCase : m_cases)
      for (const auto& condition : supportCase->GetConditions()) visit(*condition);
  }

  void Serialize(CArchive& ar);

 private:
  std::u16string m_uniqueId;
  std::int32_t m_supported = 0;
  std::vector<std::unique_ptr<CParameterConditionalSupportCase>> m_cases;
  std::unique_ptr<CParameterCommError> m_commError;
  std::u16string m_commErrorReference;
};
