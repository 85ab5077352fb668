#include "comm/family_gateways/DiagnosisHistory.h"

CDiagnosisHistory::~CDiagnosisHistory() { m_entries.clear(); }

bool CDiagnosisHistory::Reset(BYTE maximumMessages, BYTE newestMessage, BYTE newestAcknowledgedMessage) {
  m_entries.clear();
  m_maximum = maximumMessages;
  m_newest = newestMessage;
  m_acknowledged = newestAcknowledgedMessage;
  return true;
}

void CDiagnosisHistory::AddEntry(const Entry& entry) { m_entries.push_back(entry); }

bool CDiagnosisHistory::AcknowledgedPosition(BYTE* position) const {
  if (m_acknowledged >= kFirstMessageSubIndex) {
    *position = static_cast<BYTE>(m_acknowledged - kFirstMessageSubIndex);
    return true;
  }
  // None acknowledged yet: the ring's last position, so the first new message is position 0.
  if (m_acknowledged == 0) {
    *position = static_cast<BYTE>(m_maximum - 1);
    return true;
  }
  return false;
}

BYTE CDiagnosisHistory::GetNewMessageCount() const {
  BYTE acknowledged = 0;
  if (m_newest < kFirstMessageSubIndex || !AcknowledgedPosition(&acknowledged)) return 0;
  const auto newest = static_cast<BYTE>(m_newest - kFirstMessageSubIndex);
  if (acknowledged <= newest) return static_cast<BYTE>(newest - acknowledged);
  return static_cast<BYTE>(newest + m_maximum - acknowledged);
}

bool CDiagnosisHistory::GetEntry(BYTE i, Entry* entry) const {
  BYTE acknowledged = 0;
  if (entry == nullptr || i == 0 || !AcknowledgedPosition(&acknowledged)) return false;
  auto position = static_cast<BYTE>(acknowledged + i);
  if (position >= m_maximum) position = static_cast<BYTE>(position - m_maximum);
  if (position >= m_entries.size()) return false;
  *entry = m_entries[position];
  return true;
}

BYTE CDiagnosisHistory::CountMessages(WORD code, WORD base) const {
  const auto wanted = static_cast<WORD>(base + code - 1);
  const BYTE count = GetNewMessageCount();
  BYTE found = 0;
  for (unsigned i = 1; i <= count; ++i) {
    Entry entry{};
    if (!GetEntry(static_cast<BYTE>(i), &entry)) return 0;
    if (static_cast<WORD>(entry[0] | (entry[1] << 8)) == wanted) found = static_cast<BYTE>(found + 1);
  }
  return found;
}

bool CDiagnosisHistory::FindMessage(BYTE n, WORD base, WORD code, Entry* entry) const {
  if (entry == nullptr || n == 0) return false;
  const auto wanted = static_cast<WORD>(base + code - 1);
  const BYTE count = GetNewMessageCount();
  BYTE found = 0;
  for (unsigned i = 1; i <= count; ++i) {
    Entry candidate{};
    if (!GetEntry(static_cast<BYTE>(i), &candidate)) return false;
    if (static_cast<WORD>(candidate[0] | (candidate[1] << 8)) != wanted) continue;
    if (++found == n) {
      *entry = candidate;
      return true;
    }
  }
  return false;
}
