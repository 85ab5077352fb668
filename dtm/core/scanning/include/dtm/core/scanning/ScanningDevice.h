#pragma once
// The record of a controller that answered during a scan: its identity, the model and communication
// settings under which it answered, its bus address and the scanning method that found it.
#include <cstdint>
#include <memory>

#include "common/StdString.h"
#include "dtm/core/scanning/ClassTag.h"
#include "dtm/core/scanning/CommSetting.h"

class CScanningMethod;

// The maker's CANopen vendor id (the identity object's vendor id its controllers report; the text form is
// korvel::comm::kCanOpenVendorId).
inline constexpr std::uint32_t kMakerCanOpenVendorId = 0x0000019C;

// The model setting under which a device answered: virtual device kind, device name, protocol stack.
struct CScanningModelSetting {
  CStdStr<WCHAR> m_sVirtualDeviceName;
  CStdStr<WCHAR> m_sDeviceName;
  CStdStr<WCHAR> m_sProtocolStackName;
  bool operator==(const CScanningModelSetting&) const = default;
};

// The values a scanning method reads from a controller.
struct CScanIdentificationValues {
  std::int32_t m_lTransferRate = 0;
  std::uint32_t m_ulVendorId = 0;
  std::uint32_t m_ulDeviceType = 0;
  CStdStr<WCHAR> m_sDeviceName;
  std::uint32_t m_ulProductCode = 0;
  std::uint32_t m_ulRevisionNumber = 0;
  std::uint32_t m_ulSerialNumber = 0;
};

// What GetIdentification hands out.
struct CScannedDeviceIdentification {
  CStdStr<WCHAR> m_sProtocolStackName;
  CStdStr<WCHAR> m_sAddress;
  std::uint32_t m_ulVendorId = 0;
  std::uint32_t m_ulDeviceType = 0;
  CStdStr<WCHAR> m_sDeviceName;
  CStdStr<WCHAR> m_sSixthText;
  std::uint32_t m_ulProductCode = 0;
  std::uint32_t m_ulRevisionNumber = 0;
  std::uint32_t m_ulSerialNumber = 0;
};

// The columns GetText serves.
enum EScanningDeviceText : int {
  kTextKey = 0,
  kTextNode = 1,
  kTextTransferRate = 4,
  kTextDeviceName = 5,
  kTextDeviceNameWithNode = 6,
  kTextVendorId = 7,
  kTextProductCode = 8,
  kTextRevisionNumber = 9,
  kTextSerialNumber = 10,
  kTextScanningMethod = 11,
};

class CNetworkScanningDevice : public CClassTagged {
 public:
  CNetworkScanningDevice();
  virtual ~CNetworkScanningDevice() = default;

  virtual std::unique_ptr<CNetworkScanningDevice> Clone() const = 0;
  // Copies the base part; the derived classes copy their own fields only from a device of their class.
  virtual bool Assign(const CNetworkScanningDevice& other);
  virtual bool ValidateByMethod() = 0;
  virtual bool GetIdentification(CScannedDeviceIdentification& identification) const;
  virtual CStdStr<WCHAR> GetText(int kind) const;
  virtual bool IsTransferRateAutomatic() const { return false; }
  virtual bool SetTransferRate(std::int32_t) { return true; }
  virtual bool IsNodeIdInvalid() const { return false; }
  virtual bool IsMakerDevice() const { return true; }

  CScanningMethod* GetScanningMethod() const { return m_pScanningMethod; }
  void SetScanningMethod(CScanningMethod* method) { m_pScanningMethod = method; }
  const CStdStr<WCHAR>& GetScanningMethodName() const { return m_sScanningMethodName; }
  const CScanningModelSetting& GetModelSetting() const { return m_ModelSetting; }
  void SetModelSetting(const CScanningModelSetting& setting) { m_ModelSetting = setting; }
  const CCommSetting& GetCommSetting() const { return m_CommSetting; }
  void SetCommSetting(const CCommSetting& setting) { m_CommSetting = setting; }
  const CStdStr<WCHAR>& GetKey() const { return m_sKey; }

 protected:
  CNetworkScanningDevice(const CNetworkScanningDevice& other);
  CNetworkScanningDevice& operator=(const CNetworkScanningDevice&) = delete;
  // The columns both kinds show the same way.
  CStdStr<WCHAR> GetCommonText(int kind, std::int32_t transferRate, const CStdStr<WCHAR>& deviceName,
                               const CScanIdentificationValues& values) const;

  CScanningMethod* m_pScanningMethod = nullptr;
  CStdStr<WCHAR> m_sScanningMethodName{u"Unknown Method"};
  CScanningModelSetting m_ModelSetting;
  CCommSetting m_CommSetting;
  CStdStr<WCHAR> m_sKey;
};

// A controller that answers at the interface itself, without a node id.
class CNetworkScanningDirectDevice : public CNetworkScanningDevice {
 public:
  CNetworkScanningDirectDevice();
  CNetworkScanningDirectDevice(const CNetworkScanningDirectDevice& other);

  std::unique_ptr<CNetworkScanningDevice> Clone() const override;
  bool Assign(const CNetworkScanningDevice& other) override;
  bool ValidateByMethod() override;
  bool GetIdentification(CScannedDeviceIdentification& identification) const override;
  CStdStr<WCHAR> GetText(int kind) const override;
  bool SetTransferRate(std::int32_t rate) override {
    m_Values.m_lTransferRate = rate;
    return true;
  }

  // Stores the values and the method name; the key becomes "0".
  void SetScanResult(const CScanIdentificationValues& values, const CStdStr<WCHAR>& methodName);
  const CScanIdentificationValues& GetValues() const { return m_Values; }

 private:
  CScanIdentificationValues m_Values;
};

// A controller with a CANopen node id (0 none, 255 invalid).
class CNetworkScanningCANopenDevice : public CNetworkScanningDevice {
 public:
  static constexpr std::uint8_t kInvalidNodeId = 255;

  CNetworkScanningCANopenDevice();
  CNetworkScanningCANopenDevice(const CNetworkScanningCANopenDevice& other);

  std::unique_ptr<CNetworkScanningDevice> Clone() const override;
  bool Assign(const CNetworkScanningDevice& other) override;
  bool ValidateByMethod() override;
  bool GetIdentification(CScannedDeviceIdentification& identification) const override;
  CStdStr<WCHAR> GetText(int kind) const override;
  bool IsTransferRateAutomatic() const override { return m_Values.m_lTransferRate == CCommSetting::kAutoTransferRate; }
  bool SetTransferRate(std::int32_t rate) override {
    m_Values.m_lTransferRate = rate;
    return true;
  }
  bool IsNodeIdInvalid() const override { return m_ucNodeId == kInvalidNodeId; }
  bool IsMakerDevice() const override { return m_Values.m_ulVendorId == kMakerCanOpenVendorId; }

  // Stores the node id's low 8 bits, the values and the method name; the key becomes the node id.
  void SetScanResult(const CScanIdentificationValues& values, const CStdStr<WCHAR>& methodName, std::uint32_t nodeId);
  // Same object, or no value that both have (not 0, not empty) differs.
  bool MatchesIdentity(const CNetworkScanningCANopenDevice& other) const;
  const CScanIdentificationValues& GetValues() const { return m_Values; }
  std::uint8_t GetNodeId() const { return m_ucNodeId; }
  void SetNodeId(std::uint8_t nodeId) { m_ucNodeId = nodeId; }

 private:
  CStdStr<WCHAR> GetNodeText() const;

  std::uint8_t m_ucNodeId = 0;
  CScanIdentificationValues m_Values;
};
