#pragma once
// The hardware enumeration of the USB kind. It keeps one record per USB device ever seen (FTDI, HID and
// MCP bridge), gives each a port name that stays while the record exists ("USB%i"), and remembers which
// program and which library instance has a device open. Several programs of the suite, and several
// library instances in one program, use the same devices: the records live per user in the registry and
// every change reloads them, changes them and writes them back under a lock shared by all processes of
// the user (released by the kernel when a holder dies).
//
// It also keeps the USB identifications (vendor and product id) each driver looks for.
//
// Record pointers returned belong to the object and stay valid until its next load.
#include <memory>
#include <vector>

#include "comm/drivers/core/DeviceInfo.h"
#include "comm/interfaces/core/DeviceInfoHandling.h"
#include "platform/system/sync.h"

namespace korvel::comm {

// One identification a driver looks for.
struct UsbIdentification {
  CStdStr<WCHAR> driverName;
  WORD vendorId = 0;
  WORD productId = 0;
};

using UsbRecordList = std::vector<std::unique_ptr<CUsbDeviceInfo>>;

// The registry key of the records below HKEY_CURRENT_USER for a program text (file name without
// extension, a blank and the version): "Software\Korvel\<program>\UsbDeviceInfoHandling", or without the
// program for the sibling host (a program text holding both "lirak" and "plandek", case ignored).
// `siblingHost` (may be null) is set when the text names the sibling host, and when it is set already the
// short form is taken whatever the text.
CStdStr<WCHAR> UsbRecordKeyPath(const CStdStr<WCHAR>& programText, bool* siblingHost);
// The program text of the running program.
CStdStr<WCHAR> UsbProgramText();
// A new empty record of the named class ("CFtd2xxDeviceInfo", "CHidDeviceInfo", "CMcpDeviceInfo"), or null.
std::unique_ptr<CUsbDeviceInfo> CreateUsbRecord(const CStdStr<WCHAR>& className);

}  // namespace korvel::comm

class CUsbDeviceInfoHandling : public CDeviceInfoHandlingBase {
 public:
  // The name of the lock shared by all processes of the user.
  static constexpr const char* kLockName = "Korvel-UsbDeviceInfoHandling";

  // Empty lists; creates or opens the shared lock.
  CUsbDeviceInfoHandling();
  ~CUsbDeviceInfoHandling() override;

  // The shared lock, waiting without time-out. Not re-entrant: UpdateDeviceInfos and SetOpenedBy take it
  // themselves.
  bool Lock();
  bool Unlock();

  // Merges the records an enumeration found (taken over and emptied) into the stored records, under the
  // lock: stale opened-by marks of ended processes are cleared, known devices keep their port names, new
  // ones take the name of the first unplugged record that nobody holds or a new "USB%i". Devices that
  // this instance has open and that came back are reopened through the port of that name in `openPorts`
  // (may be null). True; the results of loading and saving are not used.
  bool UpdateDeviceInfos(korvel::comm::UsbRecordList& found, korvel::comm::PortList* openPorts = nullptr);
  // Marks the device of the port as opened (process, this instance, this module) or released, directly
  // in its registry subkey, then reloads. False when no record has that port name.
  bool SetOpenedBy(const CStdStr<WCHAR>& portName, bool opened);
  // Sorts the stored records by port name (as text: USB10 before USB2) and lists the names of those of
  // the template's class, plugged in or not. True.
  bool GetDeviceNameSelection(korvel::comm::NameList* names, const CUsbDeviceInfo* templ);
  // The first record whose port name equals `portName` exactly.
  CUsbDeviceInfo* FindDeviceInfo(const CStdStr<WCHAR>& portName) const;
  // Reads the records from the registry (the key is not created; missing means none). False when a subkey
  // names no record class or a record cannot be read; the records read before it stay.
  bool LoadDeviceInfos();
  // Rewrites the key: deleted with all subkeys, created again, one subkey per record ("%s %i" of class
  // name without the leading C and position). False when a record cannot be written.
  bool SaveDeviceInfos();
  // Empties the records (the USB interface, under the lock, before it saves the empty set).
  void DeleteDeviceInfos() { m_Records.clear(); }

  // Registers every "VID_xxxx&PID_xxxx" token of the text (blank-separated) for the driver, once. True.
  bool AddIdentifications(const CStdStr<WCHAR>& driverName, const CStdStr<WCHAR>& text);
  // Appends the identifications of exactly that driver name, in registration order. True.
  bool GetIdentifications(const CStdStr<WCHAR>& driverName, std::vector<korvel::comm::UsbIdentification>* ids) const;
  // The machine-wide "ignore serial number" flags of the original system have no counterpart here (device
  // names come from the bus position and serial number anyway): nothing is written and the result is
  // false, as when the flags cannot be written.
  bool SetIgnoreSerialNumberFlags();

  const korvel::comm::UsbRecordList& GetRecords() const { return m_Records; }
  // The key path below HKEY_CURRENT_USER (computed each time: the program may change its version).
  CStdStr<WCHAR> GetKeyPath();
  bool IsSiblingHost() const { return m_bSiblingHost; }
  // The instance identifier written as "OpenedByInstance": the owner key, cut to 32 bits.
  DWORD GetInstanceId() const { return static_cast<DWORD>(m_OwnerKey); }

 private:
  // True when the record is marked as opened by this process and this instance.
  bool IsOpenedHere(const CUsbDeviceInfo& record) const;
  static void ReopenPortOf(const CStdStr<WCHAR>& portName, korvel::comm::PortList* ports);
  void ReleaseStaleMarks(const korvel::comm::UsbRecordList& found);
  void MatchKnownDevices(korvel::comm::UsbRecordList& found, korvel::comm::PortList* ports);
  void PlaceNewDevices(korvel::comm::UsbRecordList& found, korvel::comm::PortList* ports);

  korvel::system::NamedSemaphore m_Lock;
  korvel::comm::UsbRecordList m_Records;
  std::vector<korvel::comm::UsbIdentification> m_Identifications;
  bool m_bSiblingHost = false;
};
