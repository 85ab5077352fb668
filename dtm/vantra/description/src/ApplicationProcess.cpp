/*
 * Owns the five parts of an application process and creates, empties, swaps and fills them. The
 * constructor makes all five, and later calls change their contents in place. A dictionary copied
 * in is resolved only after its last entry is added.
 */
#include "dtm/vantra/description/ApplicationProcess.h"

#include <utility>

CApplicationProcess::CApplicationProcess()
    : m_dataTypes(std::make_unique<CParameterDataTypes>()),
      m_units(std::make_unique<CParameterUnitsList>()),
      m_templates(std::make_unique<CParameterTemplates>()),
      m_dictionary(std::make_unique<CParameterDictionary>()),
      m_groups(std::make_unique<CParameterGroups>()) {}

CApplicationProcess::~CApplicationProcess() {
  m_dataTypes.reset();
  m_units.reset();
  m_templates.reset();
  m_dictionary.reset();
  m_groups.reset();
}

void CApplicationProcess::Reset() {
  if (m_dataTypes) *m_dataTypes = CParameterDataTypes();
  if (m_units) *m_units = CParameterUnitsList();
  if (m_templates) *m_templates = CParameterTemplates();
  if (m_dictionary) m_dictionary->DeleteAllEntries();
  if (m_groups) *m_groups = CParameterGroups();
}

// Contents change places while the part objects stay with their owners; both sides must hold all
// five parts.
void CApplicationProcess::Swap(CApplicationProcess& other) {
  std::swap(*m_dataTypes, *other.m_dataTypes);
  std::swap(*m_units, *other.m_units);
  std::swap(*m_templates, *other.m_templates);
  m_dictionary->Swap(*other.m_dictionary);
  std::swap(*m_groups, *other.m_groups);
}

bool CApplicationProcess::SetTemplates(const CParameterTemplates& source) {
  if (!m_templates) return false;
  if (&source != m_templates.get()) *m_templates = source;
  return true;
}

bool CApplicationProcess::SetParameterDictionary(const CParameterDictionary& source) {
  if (!m_dictionary) return false;
  // Without this test, a dictionary assigned to itself would be emptied before it could be copied.
  if (&source == m_dictionary.get()) return true;
  m_dictionary->DeleteAllEntries();
  for (const auto& entry : source.GetEntryList()) m_dictionary->AddEntryCopy(entry.get());
  m_dictionary->ResolveReferences();
  return true;
}
