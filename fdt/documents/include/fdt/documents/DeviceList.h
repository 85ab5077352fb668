#pragma once
// The device list that the frame hands to a communication channel (each child device's system tag and bus
// address), and the channel's record of one child DTM.
#include "fdt/documents/FdtXml.h"

class CDevice {
 public:
  virtual ~CDevice() = default;

  // With the cursor on "Device" (nothing on any other element or for a null parser): "fdt:systemTag" when
  // present, and "fdt:busAddress" of the first "BusAddress" of "BusAddressList" when present.
  void ReadXml(XML_PARSER* parser);

  // Appends "Device" with "fdt:systemTag" and "BusAddressList" > "BusAddress" with "fdt:busAddress" under the
  // cursor, which comes back; false for a null parser.
  bool WriteXml(XML_PARSER* parser) const;

  void Set(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& busAddress) {
    m_sSystemTag = systemTag;
    m_sBusAddress = busAddress;
  }
  CStdStr<WCHAR> GetSystemTag() const { return m_sSystemTag; }
  CStdStr<WCHAR> GetBusAddress() const { return m_sBusAddress; }

 private:
  CStdStr<WCHAR> m_sSystemTag;
  CStdStr<WCHAR> m_sBusAddress;
};

class CDeviceList : public XML_PARSER {
 public:
  CDeviceList();
  CDeviceList(const CDeviceList&) = delete;
  CDeviceList& operator=(const CDeviceList&) = delete;

  // Every "Device" element becomes a device.
  void OnNode() override;
  // Replaces the devices by those of the text. False for a null text or text that does not parse; the
  // devices held before are then kept.
  bool Load(const WCHAR* text);

  const korvel::fdt::OwnedList<CDevice>& GetDevices() const { return m_Devices; }
  // Appends a device of the system tag and bus address; true.
  bool Add(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& busAddress);
  int GetCount() const { return static_cast<int>(m_Devices.size()); }
  // The device at a 0-based index; null out of range.
  CDevice* GetAt(int index) const;
  // The device list document ("FDT" of the device list schema > "DeviceList" > one "Device" each, in
  // order) as a new text the caller frees. False, with *out untouched, for a null out or a failed print.
  bool WriteXml(BSTR* out) const;

 private:
  korvel::fdt::OwnedList<CDevice> m_Devices;
};

// A channel's record of one child DTM: its system tag.
class CChildDtm {
 public:
  explicit CChildDtm(const CStdStr<WCHAR>& systemTag = CStdStr<WCHAR>()) : m_sSystemTag(systemTag) {}
  virtual ~CChildDtm() = default;

  CStdStr<WCHAR> GetSystemTag() const { return m_sSystemTag; }
  void SetSystemTag(const CStdStr<WCHAR>& systemTag) { m_sSystemTag = systemTag; }

 private:
  CStdStr<WCHAR> m_sSystemTag;
};
