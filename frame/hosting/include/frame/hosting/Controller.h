#pragma once
// A servo controller the frame knows: the device DTM's device type that matches it, its hardware and
// software identities (the product code and revision number a scan reports), the record of its firmware
// package, and what the user sees of it (product family and name, product texts by language, order
// number). An online controller adds how it is reached: the communication DTM's device type and the
// settings of its channel.
#include <cstdint>
#include <map>
#include <string>

#include "common/XmlReader.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "fdt/documents/DtmDeviceType.h"

class CController {
 public:
  CController() = default;
  CController(const CController&) = delete;
  CController& operator=(const CController&) = delete;
  virtual ~CController() = default;

  // The text menus and lists show.
  virtual CStdStr<WCHAR> GetName() const = 0;

  // Copies; true.
  bool GetDeviceType(CDtmDeviceType& deviceType) const;
  std::uint32_t GetHardwareIdentity() const { return m_dwHardwareIdentity; }
  std::uint32_t GetSoftwareIdentity() const { return m_dwSoftwareIdentity; }
  const CFirmwareInfo& GetFirmware() const { return m_Firmware; }
  CStdStr<WCHAR> GetProductFamily() const { return m_sProductFamily; }
  CStdStr<WCHAR> GetProductName() const { return m_sProductName; }
  const std::map<std::u16string, std::u16string>& GetProductTexts() const { return m_ProductTexts; }
  CStdStr<WCHAR> GetOrderNumber() const { return m_sOrderNumber; }

  // The identity with the firmware package's record; then the texts from the package's device description
  // (ReadDeviceIdentity). The values and the record are kept also when the description cannot be read.
  bool SetIdentity(const CDtmDeviceType& deviceType, std::uint32_t hardwareIdentity, std::uint32_t softwareIdentity,
                   const CFirmwareInfo& firmware);
  // The identity without a package: the record cleared, the names from the device type; true.
  bool SetIdentityFromDeviceType(const CDtmDeviceType& deviceType, std::uint32_t hardwareIdentity,
                                 std::uint32_t softwareIdentity);
  // Product family and name := the device type's version-information name; texts and order number emptied.
  bool SetNamesFromDeviceType();
  // The device description of the firmware package. The frame does not read firmware packages yet: false,
  // the texts unchanged.
  bool ReadDeviceIdentity();
  // A device description's bytes (a UTF-8 byte order mark skipped): "Profile" > "ProfileBody" parsed. False
  // for bytes that are no XML or lack the elements; what was read before a failure stays.
  bool ReadDeviceDescription(const std::string& bytes);
  // With the reader on "ProfileBody": "DeviceIdentity" with "productFamily", "productName", "productText"
  // ("label" children by their "lang"; a later one replaces an earlier one of the same code) and
  // "orderNumber". Every element is read that is there; false when one is missing or a label lacks its
  // language or text (that label is not stored).
  bool ParseDeviceIdentity(CXmlReader& reader);

  // The same object, or the same device type.
  virtual bool IsSameController(const CController& other) const;

 protected:
  CDtmDeviceType m_DeviceType;
  std::uint32_t m_dwHardwareIdentity = 0;
  std::uint32_t m_dwSoftwareIdentity = 0;
  CFirmwareInfo m_Firmware;
  CStdStr<WCHAR> m_sProductFamily;
  CStdStr<WCHAR> m_sProductName;
  std::map<std::u16string, std::u16string> m_ProductTexts;
  CStdStr<WCHAR> m_sOrderNumber;
};

class COnlineController : public CController {
 public:
  // "<product name> - <port>".
  CStdStr<WCHAR> GetName() const override;

  bool GetCommDeviceType(CDtmDeviceType& deviceType) const;
  CStdStr<WCHAR> GetProtocolStack() const { return m_sProtocolStack; }
  CStdStr<WCHAR> GetInterface() const { return m_sInterface; }
  CStdStr<WCHAR> GetPort() const { return m_sPort; }
  std::uint32_t GetBaudrate() const { return m_dwBaudrate; }
  std::uint32_t GetTimeout() const { return m_dwTimeout; }
  // Replaces all six; true.
  bool SetCommunication(const CDtmDeviceType& commDeviceType, const CStdStr<WCHAR>& protocolStack,
                        const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port, std::uint32_t baudrate,
                        std::uint32_t timeout);

  // Also the communication device type and the protocol stack, interface and port texts (exactly) must
  // agree; baudrate, timeout, identities and texts play no part.
  bool IsSameController(const CController& other) const override;

 private:
  CDtmDeviceType m_CommDeviceType;
  CStdStr<WCHAR> m_sProtocolStack;
  CStdStr<WCHAR> m_sInterface;
  CStdStr<WCHAR> m_sPort;
  std::uint32_t m_dwBaudrate = 0;
  std::uint32_t m_dwTimeout = 0;
};
