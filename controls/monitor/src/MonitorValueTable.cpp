/*
 * Holds labels and value texts by id, finds a label through its value text, and compares whole
 * tables so that a caller can tell whether to read again.
 */
#include "controls/monitor/MonitorValueTable.h"

void CMonitorValueTable::Clear() {
  m_wValue = kUnset;
  m_Labels.clear();
  m_Values.clear();
  m_IdsByValue.clear();
}

void CMonitorValueTable::Add(const std::u16string& id, const std::u16string& valueText, const std::u16string& label) {
  m_Labels[id] = label;
  m_Values[id] = valueText;
  // If two ids share a value text, the one added last wins: after "a" and "b" with value "1",
  // LabelOfValue("1") gives the label of "b".
  m_IdsByValue[valueText] = id;
}

bool CMonitorValueTable::Equals(const CMonitorValueTable& other) const {
  // An unset table equals nothing, not even another unset one: the logic takes "not equal" as "read again".
  return IsSet() && m_wValue == other.m_wValue && m_Labels == other.m_Labels && m_Values == other.m_Values;
}

bool CMonitorValueTable::LabelOfValue(const std::u16string& valueText, std::u16string& label) const {
  const auto id = m_IdsByValue.find(valueText);
  return id != m_IdsByValue.end() && FindLabel(m_Labels, id->second, label);
}

bool FindLabel(const CMonitorValueTable::TextMap& map, const std::u16string& id, std::u16string& text) {
  const auto found = map.find(id);
  if (found == map.end()) return false;
  text = found->second;
  return true;
}
