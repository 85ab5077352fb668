#include "frame/hosting/Controller.h"

#include <vector>

#include "dtm/vantra/firmware/FirmwareFile.h"
#include "platform/archive/archive.h"

namespace {

// Device types are the same when each matches the other.
bool SameDeviceType(const CDtmDeviceType& left, const CDtmDeviceType& right) {
  return CDtmDeviceType::Matches(&left, &right) && CDtmDeviceType::Matches(&right, &left);
}

}  // namespace

bool CController::GetDeviceType(CDtmDeviceType& deviceType) const {
  if (&deviceType != &m_DeviceType) deviceType = m_DeviceType;
  return true;
}

bool CController::SetIdentity(const CDtmDeviceType& deviceType, std::uint32_t hardwareIdentity,
                              std::uint32_t softwareIdentity, const CFirmwareInfo& firmware) {
  if (&deviceType != &m_DeviceType) m_DeviceType = deviceType;
  m_dwHardwareIdentity = hardwareIdentity;
  m_dwSoftwareIdentity = softwareIdentity;
  m_Firmware = firmware;
  return ReadDeviceIdentity();
}

bool CController::SetIdentityFromDeviceType(const CDtmDeviceType& deviceType, std::uint32_t hardwareIdentity,
                                            std::uint32_t softwareIdentity) {
  if (&deviceType != &m_DeviceType) m_DeviceType = deviceType;
  m_dwHardwareIdentity = hardwareIdentity;
  m_dwSoftwareIdentity = softwareIdentity;
  m_Firmware = CFirmwareInfo();
  return SetNamesFromDeviceType();
}

bool CController::SetNamesFromDeviceType() {
  m_sProductFamily = m_DeviceType.GetName();
  m_sProductName = m_sProductFamily;
  m_ProductTexts.clear();
  m_sOrderNumber.clear();
  return true;
}

bool CController::ReadDeviceIdentity() {
  CFirmwareFile package;
  if (!package.Open(m_Firmware.GetPackagePath())) return false;
  CMemFile description(1024);
  const bool read =
      package.ReadFile(m_Firmware.GetStoragePath() + u"\\Parameter\\", u"DeviceDescription.xdd", description);
  package.Close();
  std::vector<char> text;
  std::size_t start = 0;
  if (!read || !ReadMemoryFileText(&description, text, start)) return false;
  // ReadDeviceDescription skips the byte order mark itself; the text ends before the added zero.
  return ReadDeviceDescription(std::string(text.data(), text.size() - 1));
}

bool CController::ReadDeviceDescription(const std::string& bytes) {
  std::string_view text(bytes);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  CXmlReader reader;
  if (text.empty() || !reader.LoadFromMemory(text.data(), static_cast<int>(text.size())) || !reader.GotoRootElement() ||
      !reader.GotoChild(u"Profile") || !reader.GotoChild(u"ProfileBody"))
    return false;
  return ParseDeviceIdentity(reader);
}

bool CController::ParseDeviceIdentity(CXmlReader& reader) {
  if (!reader.GotoChild(u"DeviceIdentity")) return false;
  bool complete = reader.ReadElementText(u"productFamily", 0, m_sProductFamily);
  complete = reader.ReadElementText(u"productName", 0, m_sProductName) && complete;
  m_ProductTexts.clear();
  if (reader.GotoChild(u"productText")) {
    for (int index = 0; reader.GotoChild(u"label", index); ++index) {
      CStdStr<WCHAR> language, text;
      if (reader.ReadAttribute(u"lang", language) && reader.GetCurrentText(text) && !text.empty()) {
        m_ProductTexts[language] = text;
      } else {
        complete = false;
      }
      reader.GotoParent();
    }
    reader.GotoParent();
  } else {
    complete = false;
  }
  complete = reader.ReadElementText(u"orderNumber", 0, m_sOrderNumber) && complete;
  reader.GotoParent();
  return complete;
}

bool CController::IsSameController(const CController& other) const {
  return &other == this || SameDeviceType(m_DeviceType, other.m_DeviceType);
}

CStdStr<WCHAR> COnlineController::GetName() const { return m_sProductName + u" - " + m_sPort; }

bool COnlineController::GetCommDeviceType(CDtmDeviceType& deviceType) const {
  if (&deviceType != &m_CommDeviceType) deviceType = m_CommDeviceType;
  return true;
}

bool COnlineController::SetCommunication(const CDtmDeviceType& commDeviceType, const CStdStr<WCHAR>& protocolStack,
                                         const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                                         std::uint32_t baudrate, std::uint32_t timeout) {
  if (&commDeviceType != &m_CommDeviceType) m_CommDeviceType = commDeviceType;
  m_sProtocolStack = protocolStack;
  m_sInterface = interfaceName;
  m_sPort = port;
  m_dwBaudrate = baudrate;
  m_dwTimeout = timeout;
  return true;
}

bool COnlineController::IsSameController(const CController& other) const {
  if (&other == this) return true;
  const auto* online = dynamic_cast<const COnlineController*>(&other);
  return online && CController::IsSameController(other) && SameDeviceType(m_CommDeviceType, online->m_CommDeviceType) &&
         m_sProtocolStack == online->m_sProtocolStack && m_sInterface == online->m_sInterface &&
         m_sPort == online->m_sPort;
}
