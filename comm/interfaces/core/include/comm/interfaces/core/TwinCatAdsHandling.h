#pragma once
// The port names of the TwinCAT kind: ADS ports "ETH<n>", added and removed on request (the interface
// manager's I_AddPortName and I_RemovePortName through the TwinCAT interface and its gateway). They live
// in memory only and start empty in every run.
#include <map>

#include "comm/interfaces/core/DeviceInfoHandling.h"

// One ADS port; only the port name is ever set.
struct CAdsPortEntry {
  CStdStr<WCHAR> m_sText1;
  CStdStr<WCHAR> m_sText2;
  CStdStr<WCHAR> m_sPortName;
  CStdStr<WCHAR> m_sText3;
  LONG m_lValue = 0;
};

class CTwinCatAdsHandling : public CDeviceInfoHandlingBase {
 public:
  // Adds "ETH<n>" under key n = the number of entries; nothing when key n is taken (after a removal).
  // Always true.
  bool AddPortEntry();
  // AddPortEntry, then the name under key (count - 1); empty when there is none.
  CStdStr<WCHAR> GetNewPortName(CStdStr<WCHAR>* name = nullptr);
  // Removes the first entry of that name; true when one was removed.
  bool RemovePortEntry(const CStdStr<WCHAR>& name);
  // The names in key order; true when there is at least one.
  bool GetDeviceNameSelection(korvel::comm::NameList* names) const;

 private:
  std::map<DWORD, CAdsPortEntry> m_Entries;
};
