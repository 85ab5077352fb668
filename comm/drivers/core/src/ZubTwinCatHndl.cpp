#include "comm/drivers/core/ZubTwinCatHndl.h"

#include <algorithm>

CZubTwinCatHndlBase::CZubTwinCatHndlBase() : m_sDeviceName(u"ETH0") {
  // The router of the local machine: a private IPv4 address followed by 4 and 1, ADS port 1001.
  const BYTE netId[6] = {192, 168, 1, 100, 4, 1};
  std::copy(std::begin(netId), std::end(netId), m_TargetAddress.netId);
  m_TargetAddress.port = kDefaultAmsPort;
}

bool CZubTwinCatHndlBase::IsLibraryAvailable() {
  // No ADS library is ever loaded, so the slots stay empty and this never holds.
  return std::all_of(std::begin(m_Functions), std::end(m_Functions), [](PAdsFunction slot) { return slot != nullptr; });
}

bool CZubTwinCatHndlBase::CheckAvailable() {
  if (IsLibraryAvailable()) return true;
  m_lErrorState = eErrorNotAvailable;
  return false;
}

// Every operation needs ADS functions that are never bound: the availability check records error state 1
// and the operation fails. Should the slots ever be filled, the calls belong where "&& false" stands.
bool CZubTwinCatHndlBase::Close() { return CheckAvailable() && false; }
bool CZubTwinCatHndlBase::SelectBoard(const CStdStr<WCHAR>&) { return CheckAvailable() && false; }
bool CZubTwinCatHndlBase::Open(const CStdStr<WCHAR>&) { return CheckAvailable() && false; }
bool CZubTwinCatHndlBase::SetTimeout(DWORD, DWORD) { return CheckAvailable() && false; }
CZubTwinCatHndlDef::AdsState CZubTwinCatHndlBase::GetState() {
  CheckAvailable();
  return AdsState{0, 0, 0};
}
bool CZubTwinCatHndlBase::ReadObject(WORD, DWORD, void*, DWORD) { return CheckAvailable() && false; }
bool CZubTwinCatHndlBase::WriteObject(WORD, DWORD, const void*, DWORD, DWORD) { return CheckAvailable() && false; }
