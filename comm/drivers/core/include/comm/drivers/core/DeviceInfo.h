#pragma once
// Hardware description records: one record per piece of hardware that an interface can use (a CAN card,
// a serial port, a USB device behind the FTDI D2XX driver, plain HID or the MCP bridge). The driver
// handles create them when they enumerate the hardware; the hardware enumerations keep them in lists,
// match fresh records against known ones and, for USB, keep them per user in the registry.
//
// The records tell their classes apart by a kind tag instead of run-time type information: each
// constructor level puts "-" and its class name in front of the tag, so a finished tag reads
// "-CMcpDeviceInfo-CHidDeviceInfo-CUsbDeviceInfo-" (most derived class first). The tag is built by the
// constructors and never copied.
//
// Ownership: a record belongs to the list that holds it. Clone returns a new record owned by the caller.
#include <vector>

#include "common/StdString.h"
#include "platform/text/wintypes.h"

class CZubUserSettingsBase;

namespace korvel::comm {

// What every record has: the kind tag and the name. The records of the system share no other base.
class CDeviceInfoKind {
 public:
  virtual ~CDeviceInfoKind() = default;

  // True when the class name, enclosed in "-" on both sides, occurs in the record's kind tag: a
  // CMcpDeviceInfo is also of kind "CHidDeviceInfo" and "CUsbDeviceInfo". A null record, an empty class
  // name or the beginning of a class name only match nothing.
  static bool IsKindOf(const CDeviceInfoKind* record, const CStdStr<WCHAR>& className);
  // The most derived class name ("CMcpDeviceInfo"); empty for a null record or an empty tag.
  static CStdStr<WCHAR> GetClassName(const CDeviceInfoKind* record);

  const CStdStr<WCHAR>& GetKindTag() const { return m_sKindTag; }
  CStdStr<WCHAR> GetName() const { return m_sName; }
  void SetName(const CStdStr<WCHAR>& name) { m_sName = name; }

  // The port or device name by which the interface offers the record.
  CStdStr<WCHAR> m_sName;

 protected:
  CDeviceInfoKind() : m_sKindTag(u"-") {}
  CDeviceInfoKind(const CDeviceInfoKind&) = delete;
  CDeviceInfoKind& operator=(const CDeviceInfoKind&) = delete;
  // Puts "-" and the class name in front of the tag; each constructor level calls it for itself.
  void PrependKind(const WCHAR* className);

 private:
  CStdStr<WCHAR> m_sKindTag;
};

// "%s %i" with name and number, or the name alone for number -1.
CStdStr<WCHAR> FormatDisplayName(const CStdStr<WCHAR>& name, LONG number);

}  // namespace korvel::comm

// IsKindOf and GetClassName as the system's code calls them.
inline bool IsKindOf(const korvel::comm::CDeviceInfoKind* record, const CStdStr<WCHAR>& className) {
  return korvel::comm::CDeviceInfoKind::IsKindOf(record, className);
}
inline CStdStr<WCHAR> GetClassName(const korvel::comm::CDeviceInfoKind* record) {
  return korvel::comm::CDeviceInfoKind::GetClassName(record);
}

using CDeviceChannelNames = std::vector<CStdStr<WCHAR>>;

// ---------------------------------------------------------------------------------------------------------
// CAN cards

// A National Instruments CAN card ("NI_" followed by the form factor).
class CNiDeviceInfo : public korvel::comm::CDeviceInfoKind {
 public:
  CNiDeviceInfo();
  ~CNiDeviceInfo() override = default;
  virtual CNiDeviceInfo* Clone() const;
  virtual void AddKindTag();

  CStdStr<WCHAR> GetDisplayName() const { return korvel::comm::FormatDisplayName(m_sName, m_lNumber); }
  CDeviceChannelNames GetChannelNames() const { return m_ChannelNames; }
  bool SetNiNames(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& transceiver, const CStdStr<WCHAR>& formFactor);
  CStdStr<WCHAR> GetTransceiver() const { return m_sTransceiver; }
  CStdStr<WCHAR> GetFormFactor() const { return m_sFormFactor; }

  LONG m_lNumber = -1;  // position given by the enumeration, -1 when none
  CStdStr<WCHAR> m_sTransceiver;
  CStdStr<WCHAR> m_sFormFactor;
  CDeviceChannelNames m_ChannelNames;  // "CAN%i" per channel, filled by the driver handle
};

// Base of the IXXAT cards (VCI V2 and V3).
class CIxxatDeviceInfo : public korvel::comm::CDeviceInfoKind {
 public:
  ~CIxxatDeviceInfo() override = default;
  virtual CIxxatDeviceInfo* Clone() const = 0;
  virtual void AddKindTag();
  // Takes the hardware identity of a record of the own class; false (nothing changed) for another kind.
  virtual bool CopyHardwareFrom(const CIxxatDeviceInfo* other) = 0;
  virtual bool IsSameDevice(const CIxxatDeviceInfo* other) const = 0;

  CStdStr<WCHAR> GetDisplayName() const { return korvel::comm::FormatDisplayName(m_sName, m_lNumber); }
  CDeviceChannelNames GetChannelNames() const { return m_ChannelNames; }

  LONG m_lNumber = -1;
  CDeviceChannelNames m_ChannelNames;

 protected:
  CIxxatDeviceInfo();
  void CopyIxxatFields(const CIxxatDeviceInfo& from);
};

class CVci2DeviceInfo : public CIxxatDeviceInfo {
 public:
  CVci2DeviceInfo();
  CVci2DeviceInfo* Clone() const override;
  void AddKindTag() override;
  bool CopyHardwareFrom(const CIxxatDeviceInfo* other) override;    // board type and index
  bool IsSameDevice(const CIxxatDeviceInfo* other) const override;  // equal board index

  bool SetBoard(const CStdStr<WCHAR>& boardType, WORD boardIndex);
  CStdStr<WCHAR> GetBoardType() const { return m_sBoardType; }
  WORD GetBoardIndex() const { return m_wBoardIndex; }

  CStdStr<WCHAR> m_sBoardType;
  WORD m_wBoardIndex = 0;
};

class CVci3DeviceInfo : public CIxxatDeviceInfo {
 public:
  CVci3DeviceInfo();
  CVci3DeviceInfo* Clone() const override;
  void AddKindTag() override;
  bool CopyHardwareFrom(const CIxxatDeviceInfo* other) override;    // position and information block
  bool IsSameDevice(const CIxxatDeviceInfo* other) const override;  // equal position

  WORD m_wPosition = 0;
  // An opaque copy of the device information record of the VCI V3 library, kept and copied whole.
  std::vector<BYTE> m_DeviceInfoBlock;
};

// A Vector XL channel ("Vector_" followed by the channel name).
class CVectorDeviceInfo : public korvel::comm::CDeviceInfoKind {
 public:
  CVectorDeviceInfo();
  ~CVectorDeviceInfo() override = default;
  virtual CVectorDeviceInfo* Clone() const;
  virtual void AddKindTag();

  CStdStr<WCHAR> GetDisplayName() const { return korvel::comm::FormatDisplayName(m_sName, m_lNumber); }
  CDeviceChannelNames GetChannelNames() const { return m_ChannelNames; }
  bool SetVectorNames(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& channelName);
  CStdStr<WCHAR> GetChannelName() const { return m_sChannelName; }

  LONG m_lNumber = -1;
  CStdStr<WCHAR> m_sChannelName;
  CDeviceChannelNames m_ChannelNames;
};

// ---------------------------------------------------------------------------------------------------------
// Serial ports

// A serial port; the name is the port's name (a device path such as "/dev/ttyUSB0").
class CRs232DeviceInfo : public korvel::comm::CDeviceInfoKind {
 public:
  CRs232DeviceInfo();
  explicit CRs232DeviceInfo(const CStdStr<WCHAR>& portName) : CRs232DeviceInfo() { m_sName = portName; }
  ~CRs232DeviceInfo() override = default;
  virtual CRs232DeviceInfo* Clone() const;
  virtual void AddKindTag();
};

// ---------------------------------------------------------------------------------------------------------
// USB devices

// Base of the USB records. The USB enumeration keeps them per user in the registry, one subkey per record
// (default value = name, "PluggedIn", "OpenedByProcess", "OpenedByInstance", "OpenedBy", and the values of
// the derived classes).
class CUsbDeviceInfo : public korvel::comm::CDeviceInfoKind {
 public:
  ~CUsbDeviceInfo() override = default;
  virtual CUsbDeviceInfo* Clone() const = 0;
  virtual void AddKindTag();
  // Takes the hardware identity of a record of the own kind; false (nothing changed) for another kind.
  virtual bool CopyHardwareFrom(const CUsbDeviceInfo* other) = 0;
  // Takes what a fresh enumeration knows better (see the derived classes); false for another kind.
  virtual bool UpdateHardwareFrom(const CUsbDeviceInfo* other) = 0;
  virtual bool IsSameDevice(const CUsbDeviceInfo* other) const = 0;
  virtual bool IsSameSerialNumber(const CUsbDeviceInfo* other) const = 0;
  // Replaces `text` with one line describing the record (verbose 0 or 1; other values leave it unchanged).
  virtual void FormatText(CStdStr<WCHAR>& text, int verbose) const = 0;
  // Writes the values of the record's subkey, stopping at the first write that fails. False without a
  // store or when a write failed (values written before it stay).
  virtual bool SaveToSettings(CZubUserSettingsBase* settings) const;
  // Reads them: missing texts read as empty, missing numbers as -1. False only without a store.
  virtual bool LoadFromSettings(CZubUserSettingsBase* settings);

  bool SetOpenedBy(const CStdStr<WCHAR>& module);
  CStdStr<WCHAR> GetOpenedBy() const { return m_sOpenedBy; }

  LONG m_lPluggedIn = 0;          // non-zero when present at the last scan
  DWORD m_dOpenedByProcess = 0;   // process id of the holder, 0 when none
  DWORD m_dOpenedByInstance = 0;  // enumeration object of the holder, 0 when none
  CStdStr<WCHAR> m_sOpenedBy;     // file name of the module that opened it, empty when none

 protected:
  CUsbDeviceInfo();
  void CopyUsbFields(const CUsbDeviceInfo& from);
};

// A device behind the FTDI D2XX driver.
class CFtd2xxDeviceInfo : public CUsbDeviceInfo {
 public:
  CFtd2xxDeviceInfo();
  CFtd2xxDeviceInfo* Clone() const override;
  void AddKindTag() override;
  bool CopyHardwareFrom(const CUsbDeviceInfo* other) override;    // location id, serial number, flags
  bool UpdateHardwareFrom(const CUsbDeviceInfo* other) override;  // location id; serial number unless empty
  // Both location ids non-zero: equal location ids; otherwise equal serial numbers.
  bool IsSameDevice(const CUsbDeviceInfo* other) const override;
  bool IsSameSerialNumber(const CUsbDeviceInfo* other) const override;  // always false
  void FormatText(CStdStr<WCHAR>& text, int verbose) const override;
  bool SaveToSettings(CZubUserSettingsBase* settings) const override;  // + "SerialNumber", "LocationId"
  bool LoadFromSettings(CZubUserSettingsBase* settings) override;      // flags become 0 (not stored)

  bool SetFtdiIdentity(DWORD locationId, const CStdStr<WCHAR>& serialNumber, DWORD flags);
  CStdStr<WCHAR> GetSerialNumber() const { return m_sSerialNumber; }
  DWORD GetLocationId() const { return m_dLocationId; }
  DWORD GetFlags() const { return m_dFlags; }

  DWORD m_dLocationId = 0;
  CStdStr<WCHAR> m_sSerialNumber;
  DWORD m_dFlags = 0;
};

// A plain HID device, identified by its (upper-case) device path.
class CHidDeviceInfo : public CUsbDeviceInfo {
 public:
  CHidDeviceInfo();
  CHidDeviceInfo* Clone() const override;
  void AddKindTag() override;
  bool CopyHardwareFrom(const CUsbDeviceInfo* other) override;          // device path
  bool UpdateHardwareFrom(const CUsbDeviceInfo* other) override;        // device path unless empty
  bool IsSameDevice(const CUsbDeviceInfo* other) const override;        // equal device paths (case matters)
  bool IsSameSerialNumber(const CUsbDeviceInfo* other) const override;  // always false
  void FormatText(CStdStr<WCHAR>& text, int verbose) const override;
  bool SaveToSettings(CZubUserSettingsBase* settings) const override;  // + "DevicePath"
  bool LoadFromSettings(CZubUserSettingsBase* settings) override;

  bool SetDevicePath(const CStdStr<WCHAR>& path);
  CStdStr<WCHAR> GetDevicePath() const { return m_sDevicePath; }

  CStdStr<WCHAR> m_sDevicePath;

 protected:
  void CopyHidFields(const CHidDeviceInfo& from);
};

// The MCP bridge, a HID device of its own kind; everything but Clone and AddKindTag as CHidDeviceInfo.
class CMcpDeviceInfo : public CHidDeviceInfo {
 public:
  CMcpDeviceInfo();
  CMcpDeviceInfo* Clone() const override;
  void AddKindTag() override;
};

// ---------------------------------------------------------------------------------------------------------

// Appends to `list` the entries of `folder` (which should end with a path separator; '/' is added when it
// does not) that match the wildcard `pattern` ('*' and '?', letter case ignored as on the original
// system). With `recursive` set the subfolders are searched first, depth first; entries of one folder come
// in name order. A matching folder is listed with a '/' at the end of its path. "." and ".." are never
// listed; a folder that does not exist appends nothing. Linked folders are followed, but each folder is
// searched once, so a link back up the tree neither repeats files nor keeps the search going.
void FindFiles(const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& pattern, bool recursive,
               std::vector<CStdStr<WCHAR>>& list);
