#pragma once
// The controller's diagnosis history (object 0x10F3) as the Brontal gateways keep it: the ring's size,
// the sub-index of the newest message and of the newest acknowledged one, and the 16-byte messages in
// ring order (entry p is sub-index 6 + p). The messages not yet acknowledged are the "new" ones; they are
// counted from the one after the acknowledged position, wrapping at the ring's size.
//
// The controller reports all three numbers as bytes, and the counts and positions here stay bytes: a
// count or position wraps as the controller's own arithmetic does. Whatever the numbers say, an entry is
// only ever read from the messages actually stored.
#include <array>
#include <cstddef>
#include <vector>

#include "platform/text/wintypes.h"

class CDiagnosisHistory {
 public:
  static constexpr std::size_t kEntrySize = 16;
  // Sub-index of the first message of object 0x10F3.
  static constexpr BYTE kFirstMessageSubIndex = 6;
  using Entry = std::array<BYTE, kEntrySize>;

  CDiagnosisHistory() = default;
  virtual ~CDiagnosisHistory();

  // Forgets every message and takes the three numbers of a fresh read; always true.
  bool Reset(BYTE maximumMessages, BYTE newestMessage, BYTE newestAcknowledgedMessage);
  // Appends the next message (sub-index 6 + the number already stored).
  void AddEntry(const Entry& entry);

  BYTE GetMaximumMessages() const { return m_maximum; }
  BYTE GetNewestMessage() const { return m_newest; }
  BYTE GetNewestAcknowledgedMessage() const { return m_acknowledged; }
  std::size_t GetEntryCount() const { return m_entries.size(); }

  // The messages after the acknowledged one up to the newest; 0 when the numbers name none.
  BYTE GetNewMessageCount() const;
  // The i-th new message (from 1). False for 0, for numbers that name no new messages and for a position
  // past the stored messages.
  bool GetEntry(BYTE i, Entry* entry) const;
  // The new messages whose first word (little-endian) is base + code - 1; 0 when one cannot be read.
  BYTE CountMessages(WORD code, WORD base) const;
  // The n-th (from 1) of those messages; false when there are fewer.
  bool FindMessage(BYTE n, WORD base, WORD code, Entry* entry) const;

 private:
  // The ring position of the newest acknowledged message; false when the number names none.
  bool AcknowledgedPosition(BYTE* position) const;

  BYTE m_maximum = 0;
  BYTE m_newest = 0;
  BYTE m_acknowledged = 0;
  std::vector<Entry> m_entries;
};
