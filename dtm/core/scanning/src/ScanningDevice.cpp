#include "dtm/core/scanning/ScanningDevice.h"

#include "dtm/core/scanning/ScanningMethod.h"
#include "platform/text/format.h"

namespace {

constexpr char16_t kDirectDevice[] = u"CNetworkScanningDirectDevice";
constexpr char16_t kCANopenDevice[] = u"CNetworkScanningCANopenDevice";

CStdStr<WCHAR> Hex(std::uint32_t value) { return CStdStr<WCHAR>(korvel::text::Format(u"0x%.8X", value)); }

void FillValues(CScannedDeviceIdentification& identification, const CScanIdentificationValues& values) {
  identification.m_ulVendorId = values.m_ulVendorId;
  identification.m_ulDeviceType = values.m_ulDeviceType;
  identification.m_sDeviceName = values.m_sDeviceName;
  identification.m_ulProductCode = values.m_ulProductCode;
  identification.m_ulRevisionNumber = values.m_ulRevisionNumber;
  identification.m_ulSerialNumber = values.m_ulSerialNumber;
}

bool ValidateWith(CScanningMethod* method, CNetworkScanningDevice* device) {
  return method != nullptr && method->ValidateDevice(device);
}

}  // namespace

CNetworkScanningDevice::CNetworkScanningDevice() { PrependClassTag(u"CNetworkScanningDevice"); }

CNetworkScanningDevice::CNetworkScanningDevice(const CNetworkScanningDevice& other)
    : CClassTagged(),
      m_pScanningMethod(other.m_pScanningMethod),
      m_sScanningMethodName(other.m_sScanningMethodName),
      m_ModelSetting(other.m_ModelSetting),
      m_CommSetting(other.m_CommSetting),
      m_sKey(other.m_sKey) {
  PrependClassTag(u"CNetworkScanningDevice");
}

bool CNetworkScanningDevice::Assign(const CNetworkScanningDevice& other) {
  if (&other == this) return true;
  m_sScanningMethodName = other.m_sScanningMethodName;
  m_CommSetting = other.m_CommSetting;
  m_ModelSetting = other.m_ModelSetting;
  m_pScanningMethod = other.m_pScanningMethod;
  m_sKey = other.m_sKey;
  return true;
}

bool CNetworkScanningDevice::GetIdentification(CScannedDeviceIdentification& identification) const {
  identification = CScannedDeviceIdentification();
  identification.m_sProtocolStackName = m_CommSetting.GetProtocolStackName();
  return true;
}

CStdStr<WCHAR> CNetworkScanningDevice::GetText(int kind) const {
  if (kind == kTextKey) return m_sKey;
  if (kind == kTextScanningMethod) return m_sScanningMethodName;
  return {};
}

CStdStr<WCHAR> CNetworkScanningDevice::GetCommonText(int kind, std::int32_t transferRate,
                                                     const CStdStr<WCHAR>& deviceName,
                                                     const CScanIdentificationValues& values) const {
  switch (kind) {
    case kTextTransferRate: {
      CCommSetting rate;
      rate.SetTransferRate(transferRate);
      return rate.GetTransferRateText();
    }
    case kTextDeviceName: return deviceName.empty() ? CStdStr<WCHAR>(u"-") : deviceName;
    case kTextVendorId: return Hex(values.m_ulVendorId);
    case kTextProductCode: return Hex(values.m_ulProductCode);
    case kTextRevisionNumber: return Hex(values.m_ulRevisionNumber);
    case kTextSerialNumber: return Hex(values.m_ulSerialNumber);
    default: return CNetworkScanningDevice::GetText(kind);
  }
}

CNetworkScanningDirectDevice::CNetworkScanningDirectDevice() { PrependClassTag(kDirectDevice); }

CNetworkScanningDirectDevice::CNetworkScanningDirectDevice(const CNetworkScanningDirectDevice& other)
    : CNetworkScanningDevice(other), m_Values(other.m_Values) {
  PrependClassTag(kDirectDevice);
}

std::unique_ptr<CNetworkScanningDevice> CNetworkScanningDirectDevice::Clone() const {
  return std::make_unique<CNetworkScanningDirectDevice>(*this);
}

bool CNetworkScanningDirectDevice::Assign(const CNetworkScanningDevice& other) {
  if (&other == this || !HasClassTag(kDirectDevice, &other)) return true;
  CNetworkScanningDevice::Assign(other);
  m_Values = static_cast<const CNetworkScanningDirectDevice&>(other).m_Values;
  return true;
}

bool CNetworkScanningDirectDevice::ValidateByMethod() { return ValidateWith(m_pScanningMethod, this); }

bool CNetworkScanningDirectDevice::GetIdentification(CScannedDeviceIdentification& identification) const {
  CNetworkScanningDevice::GetIdentification(identification);
  FillValues(identification, m_Values);
  return true;
}

CStdStr<WCHAR> CNetworkScanningDirectDevice::GetText(int kind) const {
  const int shown = kind == kTextDeviceNameWithNode ? kTextDeviceName : kind;
  return GetCommonText(shown, m_Values.m_lTransferRate, m_Values.m_sDeviceName, m_Values);
}

void CNetworkScanningDirectDevice::SetScanResult(const CScanIdentificationValues& values,
                                                 const CStdStr<WCHAR>& methodName) {
  m_Values = values;
  m_sScanningMethodName = methodName;
  m_sKey = u"0";
}

CNetworkScanningCANopenDevice::CNetworkScanningCANopenDevice() { PrependClassTag(kCANopenDevice); }

CNetworkScanningCANopenDevice::CNetworkScanningCANopenDevice(const CNetworkScanningCANopenDevice& other)
    : CNetworkScanningDevice(other), m_ucNodeId(other.m_ucNodeId), m_Values(other.m_Values) {
  PrependClassTag(kCANopenDevice);
}

std::unique_ptr<CNetworkScanningDevice> CNetworkScanningCANopenDevice::Clone() const {
  return std::make_unique<CNetworkScanningCANopenDevice>(*this);
}

bool CNetworkScanningCANopenDevice::Assign(const CNetworkScanningDevice& other) {
  if (&other == this || !HasClassTag(kCANopenDevice, &other)) return true;
  CNetworkScanningDevice::Assign(other);
  const auto& device = static_cast<const CNetworkScanningCANopenDevice&>(other);
  m_ucNodeId = device.m_ucNodeId;
  m_Values = device.m_Values;
  return true;
}

bool CNetworkScanningCANopenDevice::ValidateByMethod() { return ValidateWith(m_pScanningMethod, this); }

bool CNetworkScanningCANopenDevice::GetIdentification(CScannedDeviceIdentification& identification) const {
  CNetworkScanningDevice::GetIdentification(identification);
  identification.m_sAddress = korvel::text::Format(u"NodeId=%i", static_cast<int>(m_ucNodeId));
  FillValues(identification, m_Values);
  return true;
}

CStdStr<WCHAR> CNetworkScanningCANopenDevice::GetNodeText() const {
  if (m_ucNodeId == 0) return {};
  if (m_ucNodeId == kInvalidNodeId) return CStdStr<WCHAR>(u"Invalid");
  return CStdStr<WCHAR>(korvel::text::Format(u"Node %u", static_cast<unsigned>(m_ucNodeId)));
}

CStdStr<WCHAR> CNetworkScanningCANopenDevice::GetText(int kind) const {
  if (kind == kTextNode) return GetNodeText();
  if (kind == kTextDeviceNameWithNode && !m_Values.m_sDeviceName.empty()) {
    const CStdStr<WCHAR> node = GetNodeText();
    return node.empty() ? m_Values.m_sDeviceName : m_Values.m_sDeviceName + u" [" + node + u"]";
  }
  const int shown = kind == kTextDeviceNameWithNode ? kTextDeviceName : kind;
  return GetCommonText(shown, m_Values.m_lTransferRate, m_Values.m_sDeviceName, m_Values);
}

void CNetworkScanningCANopenDevice::SetScanResult(const CScanIdentificationValues& values,
                                                  const CStdStr<WCHAR>& methodName, std::uint32_t nodeId) {
  m_ucNodeId = static_cast<std::uint8_t>(nodeId & 0xFFu);
  m_Values = values;
  m_sScanningMethodName = methodName;
  m_sKey = korvel::text::Format(u"%u", static_cast<unsigned>(m_ucNodeId));
}

bool CNetworkScanningCANopenDevice::MatchesIdentity(const CNetworkScanningCANopenDevice& other) const {
  if (&other == this) return true;
  const auto differs = [](std::uint32_t a, std::uint32_t b) { return a != 0 && b != 0 && a != b; };
  const CScanIdentificationValues& a = m_Values;
  const CScanIdentificationValues& b = other.m_Values;
  if (differs(a.m_ulVendorId, b.m_ulVendorId) || differs(a.m_ulDeviceType, b.m_ulDeviceType)) return false;
  if (!a.m_sDeviceName.empty() && !b.m_sDeviceName.empty() && a.m_sDeviceName != b.m_sDeviceName) return false;
  if (differs(a.m_ulProductCode, b.m_ulProductCode) || differs(a.m_ulRevisionNumber, b.m_ulRevisionNumber) ||
      differs(a.m_ulSerialNumber, b.m_ulSerialNumber)) {
    return false;
  }
  return !differs(m_ucNodeId, other.m_ucNodeId);
}
