#include "controls/framework/MonitorTextTable.h"

void CMonitorTextTable::Clear() {
  m_nTag = kUnset;
  m_First.clear();
  m_Second.clear();
}

void CMonitorTextTable::SetTexts(const std::u16string& key, const std::u16string& first, const std::u16string& second) {
  m_First[key] = first;
  m_Second[key] = second;
}

bool operator==(const CMonitorTextTable& left, const CMonitorTextTable& right) {
  return left.m_nTag != CMonitorTextTable::kUnset && left.m_nTag == right.m_nTag && left.m_First == right.m_First &&
         left.m_Second == right.m_Second;
}
