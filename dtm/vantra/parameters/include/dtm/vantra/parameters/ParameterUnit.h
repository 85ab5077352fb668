#pragma once
// Display units of parameters. A unit scales the raw number linearly (shown = raw x multiplier + offset),
// shows it with a number of decimal places, and may apply only under a unit configuration (values that
// other parameters must have) or a conditional support. Units are grouped by physical quantity, and
// quantities by unit set.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterConditions.h"
#include "dtm/vantra/parameters/ParameterConfigurations.h"

class CArchive;
class CParameterEntry;

// One value of a unit configuration: present while its parameter has that value.
class CConfigurationValue : public CParameterDefaultCondition {
 public:
  using CParameterDefaultCondition::CParameterDefaultCondition;
  // True when the referenced parameter reads (unscaled, after it re-selected its unit) equal to the value
  // or, failing that, to the enumeration entry's value.
  bool IsPresent() const;
};

class CConfiguration {
 public:
  CConfiguration();
  CConfiguration(const CConfiguration& other);
  CConfiguration& operator=(const CConfiguration& other);
  virtual ~CConfiguration();

  bool SetFromDescription(const std::u16string& uniqueId, const CLabels& labels);
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const CLabels& GetLabels() const { return m_labels; }
  bool AddValue(const CConfigurationValue& value);
  const std::vector<std::unique_ptr<CConfigurationValue>>& GetValues() const { return m_values; }
  // Every value present: valid (kept in the valid mark).
  bool Evaluate();
  bool IsValid() const { return m_valid != 0; }
  // True when a value refers to a parameter that is resolved.
  bool RefersToResolvedParameter() const;
  template <class Visit>
  void ForEachReference(Visit&& visit) {
    for (auto& value : m_values) value->ForEachReference(visit);
  }

  void Serialize(CArchive& ar);

 private:
  std::u16string m_uniqueId;
  std::int32_t m_valid = 0;
  CLabels m_labels;
  std::vector<std::unique_ptr<CConfigurationValue>> m_values;
};

class CParameterUnit {
 public:
  CParameterUnit();
  CParameterUnit(const CParameterUnit& other);
  CParameterUnit& operator=(const CParameterUnit& other);
  virtual ~CParameterUnit();
  virtual CParameterUnit* Clone() const;

  void Reset();
  // Multiplier and offset by the C library's number conversion; decimal places from their text, or from
  // the multiplier and offset texts when it is empty. Always true.
  bool InitFromDescription(const CLabels& labels, const std::u16string& uniqueId, const std::u16string& memberName,
                           const std::u16string& multiplierText, const std::u16string& decimalPlacesText,
                           const std::u16string& offsetText, const CParameterConditionalSupport& support,
                           const std::u16string& supportReference);
  bool SetConfiguration(const CConfiguration& configuration);
  bool SetConditionalSupport(const CParameterConditionalSupport& support);
  bool IsConfiguredFor(const std::u16string& member, bool evaluate);
  bool IsSupportedFor(const std::u16string& member, bool evaluate);

  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  const std::u16string& GetMemberName() const { return m_memberName; }
  CLabels GetLabels() const { return m_labels; }
  std::u16string GetLabelText() const { return m_labels.GetLabel(); }
  double GetMultiplier() const { return m_multiplier; }
  double GetOffset() const { return m_offset; }
  int GetDecimalPlaces() const { return m_decimalPlaces; }
  void SetScaling(double multiplier, double offset, int decimalPlaces);
  CConfiguration* GetConfiguration() const { return m_configuration.get(); }
  CParameterConditionalSupport* GetConditionalSupport() const { return m_support.get(); }
  const std::u16string& GetConditionalSupportReference() const { return m_supportReference; }

  void Serialize(CArchive& ar);

 private:
  std::u16string m_uniqueId;
  std::u16string m_memberName;
  CLabels m_labels;
  double m_multiplier = 1.0;
  double m_offset = 0.0;
  std::int32_t m_decimalPlaces = 0;
  std::unique_ptr<CConfiguration> m_configuration;
  std::unique_ptr<CParameterConditionalSupport> m_support;
  std::u16string m_supportReference;
};

class CParameterPhysicalQuantity {
 public:
  CParameterPhysicalQuantity();
  CParameterPhysicalQuantity(const CParameterPhysicalQuantity& other);
  CParameterPhysicalQuantity& operator=(const CParameterPhysicalQuantity& other);
  virtual ~CParameterPhysicalQuantity();
  virtual CParameterPhysicalQuantity* Clone() const { return new CParameterPhysicalQuantity(*this); }

  // Kinds: "Current" 1, "Torque" 2, "Acceleration" 3, "Velocity" 4, "Position" 5 (exact); else 0 and false.
  bool SetFromDescription(const CLabels& labels, const std::u16string& uniqueId, const std::u16string& kindText);
  bool AddUnit(const CParameterUnit& unit);
  // The same, taking the unit over; false for null.
  bool AdoptUnit(std::unique_ptr<CParameterUnit> unit);
  // The first unit of that unique id; none for an empty one.
  CParameterUnit* FindUnit(const std::u16string& name) const;
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  int GetKind() const { return m_kind; }
  const CLabels& GetLabels() const { return m_labels; }
  const std::vector<std::unique_ptr<CParameterUnit>>& GetUnits() const { return m_units; }

 private:
  std::u16string m_uniqueId;
  std::int32_t m_kind = 0;
  CLabels m_labels;
  std::vector<std::unique_ptr<CParameterUnit>> m_units;
};

class CParameterUnits {
 public:
  CParameterUnits();
  CParameterUnits(const CParameterUnits& other);
  CParameterUnits& operator=(const CParameterUnits& other);
  virtual ~CParameterUnits();
  virtual CParameterUnits* Clone() const { return new CParameterUnits(*this); }

  // Kind of access "Controller" 1, "Axis" 2 (exact); else 0 and false.
  bool SetFromDescription(const std::u16string& uniqueId, const std::u16string& kindOfAccessText);
  bool AddPhysicalQuantity(const CParameterPhysicalQuantity& quantity);
  // The same, taking the quantity over; false for null.
  bool AdoptPhysicalQuantity(std::unique_ptr<CParameterPhysicalQuantity> quantity);
  CParameterPhysicalQuantity* FindPhysicalQuantity(const std::u16string& uniqueId) const;
  CParameterUnit* FindUnit(const std::u16string& name) const;
  const std::u16string& GetUniqueId() const { return m_uniqueId; }
  int GetKindOfAccess() const { return m_kindOfAccess; }
  const std::vector<std::unique_ptr<CParameterPhysicalQuantity>>& GetQuantities() const { return m_quantities; }

 private:
  std::u16string m_uniqueId;
  std::int32_t m_kindOfAccess = 0;
  std::vector<std::unique_ptr<CParameterPhysicalQuantity>> m_quantities;
};
