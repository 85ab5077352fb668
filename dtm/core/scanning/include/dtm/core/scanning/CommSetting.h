#pragma once
// One way of talking to the bus (a protocol stack on an interface and port, at one transfer rate with one
// timeout) and the ordered, duplicate-free list of them that a scan walks.
#include <cstdint>
#include <list>
#include <memory>

#include "common/StdString.h"

class CCommSetting {
 public:
  // The transfer rate that asks for the automatic bit rate detection.
  static constexpr std::int32_t kAutoTransferRate = -1;

  CCommSetting() = default;
  CCommSetting(const CCommSetting&) = default;
  CCommSetting& operator=(const CCommSetting&) = default;
  virtual ~CCommSetting() = default;

  // Names (exact, case-sensitive) and rates are compared; the timeout takes no part.
  bool operator==(const CCommSetting& other) const;

  const CStdStr<WCHAR>& GetProtocolStackName() const { return m_sProtocolStackName; }
  const CStdStr<WCHAR>& GetInterfaceName() const { return m_sInterfaceName; }
  const CStdStr<WCHAR>& GetPortName() const { return m_sPortName; }
  std::int32_t GetTransferRate() const { return m_lTransferRate; }
  std::uint32_t GetTimeout() const { return m_ulTimeout; }
  bool SetProtocolStackName(CStdStr<WCHAR> name);
  bool SetInterfaceName(CStdStr<WCHAR> name);
  bool SetPortName(CStdStr<WCHAR> name);
  void SetTransferRate(std::int32_t rate) { m_lTransferRate = rate; }
  void SetTimeout(std::uint32_t timeout) { m_ulTimeout = timeout; }
  // Three names, rate and timeout in one call (test and caller convenience).
  void Set(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, std::int32_t rate,
           std::uint32_t timeout);

  bool Clear();
  // Only complete settings are ever applied to a channel: three names and a timeout.
  bool IsComplete() const;

  CStdStr<WCHAR> GetTransferRateText() const;
  CStdStr<WCHAR> GetTimeoutText() const;

  // Every non-empty name of the pattern is equal here, and the pattern's rate is 0 or equal.
  bool MatchesPattern(const CCommSetting& pattern) const;
  // Reorders `list` around this setting: same stack, interface, port and rate first, then the same
  // interface, port and rate on any stack, then the same interface and port, then the same interface,
  // then the rest; each group keeps the list's order.
  bool PrioritizeIn(class CCommSettingList& list) const;

 private:
  CStdStr<WCHAR> m_sProtocolStackName;
  CStdStr<WCHAR> m_sInterfaceName;
  CStdStr<WCHAR> m_sPortName;
  std::int32_t m_lTransferRate = 0;
  std::uint32_t m_ulTimeout = 0;
};

class CCommSettingList {
 public:
  CCommSettingList() = default;
  CCommSettingList(const CCommSettingList&) = delete;
  CCommSettingList& operator=(const CCommSettingList&) = delete;
  virtual ~CCommSettingList() = default;

  // Appends a copy unless an equal entry exists; the new entry, or null when nothing was added.
  CCommSetting* Add(CCommSetting setting);
  bool Contains(const CCommSetting* setting) const;
  // Interface and port ascending, transfer rate descending as unsigned numbers (so the automatic rate
  // comes first and 0 last); entries that compare equal keep their order.
  bool Sort();
  std::size_t GetCount() const { return m_Entries.size(); }
  // The entry at a 0-based position; null past the end.
  CCommSetting* GetAt(std::size_t index) const;
  // Moves the entries that match `pattern`, in order, to the end of `destination`.
  void ExtractMatching(CCommSettingList& destination, const CCommSetting& pattern);
  // Moves every entry of `source`, in order, to the end of this list.
  void AppendAll(CCommSettingList& source);
  void RemoveAll() { m_Entries.clear(); }

 private:
  std::list<std::unique_ptr<CCommSetting>> m_Entries;
};
