#pragma once
// The application process of a device description: its data types, units, templates, parameter
// dictionary and parameter groups. The description reader fills it; the parameter file code uses it too.
#include <memory>

#include "dtm/vantra/parameters/ParameterCatalogues.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterGroups.h"

class CApplicationProcess {
 public:
  CApplicationProcess();
  virtual ~CApplicationProcess();
  CApplicationProcess(const CApplicationProcess&) = delete;
  CApplicationProcess& operator=(const CApplicationProcess&) = delete;

  // Empties every list of every part; a missing part is skipped.
  void Reset();
  // Exchanges the contents of every part with `other`'s (the dictionary's entries re-linked to the filter of
  // the dictionary that now holds them); each part object stays where it is, so pointers to the parts stay
  // valid. Both must have every part.
  void Swap(CApplicationProcess& other);
  // Replaces the four template lists by deep copies of `source`'s; false without templates.
  bool SetTemplates(const CParameterTemplates& source);
  // Replaces the dictionary by copies of `source`'s entries and resolves their references (the result of
  // the resolution is not used: unresolved references are reported by the link step).
  bool SetParameterDictionary(const CParameterDictionary& source);

  CParameterDataTypes* GetDataTypes() const { return m_dataTypes.get(); }
  CParameterUnitsList* GetUnitsList() const { return m_units.get(); }
  CParameterTemplates* GetTemplates() const { return m_templates.get(); }
  CParameterDictionary* GetDictionary() const { return m_dictionary.get(); }
  CParameterGroups* GetGroups() const { return m_groups.get(); }

 private:
  // Created in this order by the constructor and destroyed in the same order.
  std::unique_ptr<CParameterDataTypes> m_dataTypes;
  std::unique_ptr<CParameterUnitsList> m_units;
  std::unique_ptr<CParameterTemplates> m_templates;
  std::unique_ptr<CParameterDictionary> m_dictionary;
  std::unique_ptr<CParameterGroups> m_groups;
};
