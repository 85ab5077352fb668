#pragma once
// Hardware enumeration: one object per interface kind keeps what is known about the connected hardware of
// its kind as a list of device records, turns it into the device and port names the interface layer
// offers and finds the record behind a name. It does not talk to a driver: the driver gateways of its kind
// ask their driver and hand the result over. The interface manager makes one object per kind, keeps it for
// its whole life and gives it to every interface, port and gateway of the kind.
//
// The objects have no lock of their own: the NI, IXXAT and Vector gateways enumerate under a lock of their
// driver, the RS232 gateways under theirs, and the interface manager's lock serialises the rest. Records
// returned by pointer belong to the object and stay valid until its next update.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "comm/drivers/core/DeviceInfo.h"
#include "comm/interfaces/core/InterfaceTypes.h"

namespace korvel::comm {
struct CNetworkAdapter;
}

class CDeviceInfoHandlingBase {
 public:
  CDeviceInfoHandlingBase() = default;
  CDeviceInfoHandlingBase(const CDeviceInfoHandlingBase&) = delete;
  CDeviceInfoHandlingBase& operator=(const CDeviceInfoHandlingBase&) = delete;
  virtual ~CDeviceInfoHandlingBase() = default;

  korvel::comm::OwnerKey m_OwnerKey = 0;
};

// NI-CAN cards. The device name is "%s %i" of stored name and index (the stored name for index -1).
class CNiDeviceInfoHandling : public CDeviceInfoHandlingBase {
 public:
  using RecordList = std::vector<std::unique_ptr<CNiDeviceInfo>>;
  // Replaces the held records by clones of `records`, numbering the caller's records 0, 1, ... first.
  bool UpdateDeviceInfos(RecordList& records);
  bool GetDeviceNameSelection(korvel::comm::NameList* names) const;
  CNiDeviceInfo* FindDeviceInfo(const CStdStr<WCHAR>& deviceName) const;
  // False when no record has that device name; else the output becomes a copy of its port names.
  bool GetPortNameSelection(const CStdStr<WCHAR>& deviceName, korvel::comm::NameList* names) const;
  const RecordList& GetRecords() const { return m_Records; }

 private:
  RecordList m_Records;
};

// Vector channels; the device name is the stored name.
class CVectorDeviceInfoHandling : public CDeviceInfoHandlingBase {
 public:
  using RecordList = std::vector<std::unique_ptr<CVectorDeviceInfo>>;
  bool UpdateDeviceInfos(RecordList& records);
  bool GetDeviceNameSelection(korvel::comm::NameList* names) const;
  CVectorDeviceInfo* FindDeviceInfo(const CStdStr<WCHAR>& deviceName) const;
  bool GetPortNameSelection(const CStdStr<WCHAR>& deviceName, korvel::comm::NameList* names) const;
  const RecordList& GetRecords() const { return m_Records; }

 private:
  RecordList m_Records;
};

// Serial ports; the device name is the port name.
class CRs232DeviceInfoHandling : public CDeviceInfoHandlingBase {
 public:
  using RecordList = std::vector<std::unique_ptr<CRs232DeviceInfo>>;
  // Replaces the held records by clones of `records`; the records keep their own index.
  bool UpdateDeviceInfos(const RecordList& records);
  bool GetDeviceNameSelection(korvel::comm::NameList* names) const;
  CRs232DeviceInfo* FindDeviceInfo(const CStdStr<WCHAR>& deviceName) const;
  const RecordList& GetRecords() const { return m_Records; }

 private:
  RecordList m_Records;
};

// IXXAT boards of VCI V2 and V3. Each operation takes a template record whose class selects the records
// it works on.
class CIxxatDeviceInfoHandling : public CDeviceInfoHandlingBase {
 public:
  using RecordList = std::vector<std::unique_ptr<CIxxatDeviceInfo>>;
  // Merges the records of one driver version: held records of that version that the new list lacks are
  // deleted (an empty list deletes all), known ones take the new board data, new ones move from `records`
  // into the held list; then all held records are renumbered. What stays in `records` is the caller's.
  bool UpdateDeviceInfos(RecordList& records);
  bool GetDeviceNameSelection(const CIxxatDeviceInfo* templ, korvel::comm::NameList* names) const;
  CIxxatDeviceInfo* FindDeviceInfo(const CIxxatDeviceInfo* templ, const CStdStr<WCHAR>& deviceName) const;
  bool GetPortNameSelection(const CIxxatDeviceInfo* templ, const CStdStr<WCHAR>& deviceName,
                            korvel::comm::NameList* names) const;
  // "VCI2" when a VCI V2 board has that device name, else "VCI3" when a V3 board has, else empty.
  CStdStr<WCHAR> GetDriverName(const CStdStr<WCHAR>& deviceName) const;
  const RecordList& GetRecords() const { return m_Records; }

 private:
  RecordList m_Records;
};

// One Ethernet adapter.
struct CNetworkAdapterInfo {
  LONG m_lAdapterIndex = 0;
  CStdStr<WCHAR> m_sAdapterName;
  CStdStr<WCHAR> m_sDescription;
  CStdStr<WCHAR> m_sFriendlyName;  // the name shown to the user; the record's device name
  CStdStr<WCHAR> m_sDescription2;
  CStdStr<WCHAR> m_sEthernetName = u"ETH0";
  LONG m_lReserved = 0;
  CStdStr<WCHAR> m_sReserved;
};

// The Ethernet adapters of the system, keyed by adapter index.
class CNetworkAdapterInfoHandling : public CDeviceInfoHandlingBase {
 public:
  using AdapterLister = std::function<std::vector<korvel::comm::CNetworkAdapter>()>;

  CNetworkAdapterInfoHandling();
  // Replaces the records by the Ethernet adapters listed now (one per adapter index; the loopback device
  // and other kinds are left out). False when no Ethernet adapter was seen.
  bool UpdateDeviceInfos();
  // Appends the friendly names in ascending adapter index to what `names` holds.
  bool GetDeviceNameSelection(korvel::comm::NameList* names) const;
  // A copy of the first record (ascending index) with that friendly name.
  bool FindDeviceInfo(const CStdStr<WCHAR>& friendlyName, CNetworkAdapterInfo* info) const;
  // Appends the adapter's Ethernet name when it is known; true either way.
  bool GetEthernetNameSelection(const CStdStr<WCHAR>& friendlyName, korvel::comm::NameList* names) const;
  // For tests: the source of the adapter list (default: the system's).
  void SetAdapterLister(AdapterLister lister) { m_Lister = std::move(lister); }

 private:
  std::map<LONG, CNetworkAdapterInfo> m_Adapters;
  AdapterLister m_Lister;
};
