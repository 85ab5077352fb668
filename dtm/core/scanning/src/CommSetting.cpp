#include "dtm/core/scanning/CommSetting.h"

#include <utility>

#include "platform/text/format.h"

bool CCommSetting::operator==(const CCommSetting& other) const {
  return m_sProtocolStackName == other.m_sProtocolStackName && m_sInterfaceName == other.m_sInterfaceName &&
         m_sPortName == other.m_sPortName && m_lTransferRate == other.m_lTransferRate;
}

bool CCommSetting::SetProtocolStackName(CStdStr<WCHAR> name) {
  m_sProtocolStackName = std::move(name);
  return true;
}

bool CCommSetting::SetInterfaceName(CStdStr<WCHAR> name) {
  m_sInterfaceName = std::move(name);
  return true;
}

bool CCommSetting::SetPortName(CStdStr<WCHAR> name) {
  m_sPortName = std::move(name);
  return true;
}

void CCommSetting::Set(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                       std::int32_t rate, std::uint32_t timeout) {
  m_sProtocolStackName = std::move(protocolStack);
  m_sInterfaceName = std::move(interfaceName);
  m_sPortName = std::move(port);
  m_lTransferRate = rate;
  m_ulTimeout = timeout;
}

bool CCommSetting::Clear() {
  Set({}, {}, {}, 0, 0);
  return true;
}

bool CCommSetting::IsComplete() const {
  return !m_sProtocolStackName.empty() && !m_sInterfaceName.empty() && !m_sPortName.empty() && m_ulTimeout != 0;
}

CStdStr<WCHAR> CCommSetting::GetTransferRateText() const {
  if (m_lTransferRate == kAutoTransferRate) return CStdStr<WCHAR>(u"Auto Bitrate");
  return CStdStr<WCHAR>(korvel::text::Format(u"%d Bit/s", m_lTransferRate));
}

CStdStr<WCHAR> CCommSetting::GetTimeoutText() const {
  return CStdStr<WCHAR>(korvel::text::Format(u"%d ms", static_cast<std::int32_t>(m_ulTimeout)));
}

bool CCommSetting::MatchesPattern(const CCommSetting& pattern) const {
  const auto matches = [](const CStdStr<WCHAR>& wanted, const CStdStr<WCHAR>& mine) {
    return wanted.empty() || wanted == mine;
  };
  return matches(pattern.m_sProtocolStackName, m_sProtocolStackName) &&
         matches(pattern.m_sInterfaceName, m_sInterfaceName) && matches(pattern.m_sPortName, m_sPortName) &&
         (pattern.m_lTransferRate == 0 || pattern.m_lTransferRate == m_lTransferRate);
}

bool CCommSetting::PrioritizeIn(CCommSettingList& list) const {
  CCommSetting patterns[4];
  patterns[0].Set(m_sProtocolStackName, m_sInterfaceName, m_sPortName, m_lTransferRate, 0);
  patterns[1].Set({}, m_sInterfaceName, m_sPortName, m_lTransferRate, 0);
  patterns[2].Set({}, m_sInterfaceName, m_sPortName, 0, 0);
  patterns[3].Set({}, m_sInterfaceName, {}, 0, 0);
  CCommSettingList ordered;
  for (const CCommSetting& pattern : patterns) list.ExtractMatching(ordered, pattern);
  ordered.AppendAll(list);
  list.AppendAll(ordered);
  return true;
}

CCommSetting* CCommSettingList::Add(CCommSetting setting) {
  if (Contains(&setting)) return nullptr;
  m_Entries.push_back(std::make_unique<CCommSetting>(std::move(setting)));
  return m_Entries.back().get();
}

bool CCommSettingList::Contains(const CCommSetting* setting) const {
  if (setting == nullptr) return false;
  for (const auto& entry : m_Entries) {
    if (*entry == *setting) return true;
  }
  return false;
}

bool CCommSettingList::Sort() {
  // A stable merge of the list's nodes gives the order of a bubble sort that exchanges only neighbours
  // in the wrong order.
  m_Entries.sort([](const std::unique_ptr<CCommSetting>& a, const std::unique_ptr<CCommSetting>& b) {
    if (a->GetInterfaceName() != b->GetInterfaceName()) return a->GetInterfaceName() < b->GetInterfaceName();
    if (a->GetPortName() != b->GetPortName()) return a->GetPortName() < b->GetPortName();
    return static_cast<std::uint32_t>(a->GetTransferRate()) > static_cast<std::uint32_t>(b->GetTransferRate());
  });
  return true;
}

CCommSetting* CCommSettingList::GetAt(std::size_t index) const {
  for (const auto& entry : m_Entries) {
    if (index-- == 0) return entry.get();
  }
  return nullptr;
}

void CCommSettingList::ExtractMatching(CCommSettingList& destination, const CCommSetting& pattern) {
  for (auto it = m_Entries.begin(); it != m_Entries.end();) {
    auto next = std::next(it);
    if ((*it)->MatchesPattern(pattern)) destination.m_Entries.splice(destination.m_Entries.end(), m_Entries, it);
    it = next;
  }
}

void CCommSettingList::AppendAll(CCommSettingList& source) {
  if (&source == this) return;
  m_Entries.splice(m_Entries.end(), source.m_Entries);
}
