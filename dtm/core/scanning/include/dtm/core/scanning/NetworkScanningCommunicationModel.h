#pragma once
// The communication model a scan talks to the devices on the bus with: a virtual device layer of its own
// whose kinds run on the channel's protocol stack through the scanning target, and the model settings
// (virtual device kind, device name, protocol stack) declared for each protocol stack, which the scanning
// methods open and step through.
#include <map>
#include <vector>

#include "comm/virtual/VirtualDeviceCommunicationModel.h"
#include "dtm/core/scanning/ScanningDevice.h"

class CScanningTargetWrapper;

namespace korvel::system {
class Clock;
}

class CNetworkScanningCommunicationModel : public CVirtualDeviceCommunicationModel {
 public:
  CNetworkScanningCommunicationModel();
  ~CNetworkScanningCommunicationModel() override;

  // Not owned; given to the protocol stack managers of settings declared afterwards.
  void SetScanningTarget(CScanningTargetWrapper* target) { m_pTarget = target; }
  CScanningTargetWrapper* GetScanningTarget() const { return m_pTarget; }
  // The clock of the scanning communications' yields (not owned; null: the real one).
  void SetClock(korvel::system::Clock* clock);
  korvel::system::Clock& GetClock() const { return *m_pClock; }

  // The kind's device runs on the channel's stack through the target; the setting is kept under `stack`.
  bool DeclareSetting(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device);
  // The settings of the protocol stack the channel has open become the range; its first is current.
  bool SelectFirstSetting();
  bool OpenSetting(const CScanningModelSetting& setting);
  // The current setting becomes the start of stepping.
  void MarkStartSetting();
  // Opens the next setting of the range, wrapping once; false when stepping is back at the start.
  bool SelectNextSetting();
  bool IsOtherThanOpenSetting(const CScanningModelSetting& setting) const { return !(setting == m_OpenSetting); }
  bool CloseSetting();
  // Device and application commands run on the open virtual device; protocol and interface commands on
  // the channel's protocol stack.
  using CVirtualDeviceCommunicationModel::ExecuteCommand;
  virtual bool ExecuteCommand(CCommandRoot* command);

  const CScanningModelSetting& GetOpenSetting() const { return m_OpenSetting; }
  // The model setting at the current position (empty without one).
  CScanningModelSetting GetCurrentSetting() const;
  std::size_t GetRangeSize() const;
  // The settings declared for the stack, in declaration order.
  std::vector<CScanningModelSetting> GetSettings(const CStdStr<WCHAR>& stack) const;

 private:
  using Settings = std::multimap<CStdStr<WCHAR>, CScanningModelSetting>;

  CScanningTargetWrapper* m_pTarget = nullptr;
  korvel::system::Clock* m_pClock;
  Settings m_Settings;
  CScanningModelSetting m_OpenSetting;
  Settings::const_iterator m_RangeBegin;
  Settings::const_iterator m_RangeEnd;
  CScanningModelSetting m_StartSetting;
  Settings::const_iterator m_Current;
};
