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
