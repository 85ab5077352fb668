#pragma once
// What a scanning method asks of the controller open in the scanning communication model: each request is
// one scanning command of the virtual device layer addressed by the device-layer "NodeId"; for CANopen
// networks also the NMT command that puts every node into the pre-operational state.
#include <cstdint>
#include <span>

#include "common/StdString.h"
#include "dtm/core/scanning/ClassTag.h"

class CNetworkScanningCommunicationModel;

class CScanningCommunication : public CClassTagged {
 public:
  CScanningCommunication() { PrependClassTag(u"CScanningCommunication"); }
  CScanningCommunication(const CScanningCommunication&) = delete;
  CScanningCommunication& operator=(const CScanningCommunication&) = delete;
  virtual ~CScanningCommunication() = default;

  void SetModel(CNetworkScanningCommunicationModel* model) { m_pModel = model; }
  CNetworkScanningCommunicationModel* GetModel() const { return m_pModel; }
  virtual bool PrepareNetwork() { return true; }
  virtual bool SendEnterPreOperational() { return true; }

 protected:
  CNetworkScanningCommunicationModel* m_pModel = nullptr;
};

class CCANopenScanningCommunication : public CScanningCommunication {
 public:
  CCANopenScanningCommunication() { PrependClassTag(u"CCANopenScanningCommunication"); }
  // On a "CANopen" stack: 24 times the NMT command, yielding after each; false (nobody uses the result).
  // On other stacks nothing is sent: true.
  bool PrepareNetwork() override;
  // On a "CANopen" stack: NMT "enter pre-operational" to every node; on other stacks true, nothing sent.
  bool SendEnterPreOperational() override;

 private:
  bool IsCANopenStack() const;
};

class CCANopenStdScanningCommunication : public CCANopenScanningCommunication {
 public:
  CCANopenStdScanningCommunication() { PrependClassTag(u"CCANopenStdScanningCommunication"); }

  // Each runs one command and answers whether it succeeded; the outputs are taken from the command after it
  // ran (0 or empty when it returned nothing), a null output is left alone.
  bool ReadVendorId(std::uint32_t* vendorId);
  bool ReadDeviceType(std::uint32_t* deviceType);
  bool ReadDeviceName(CStdStr<WCHAR>* name);
  bool ReadProductCode(std::uint32_t* productCode);
  bool ReadRevisionNumber(std::uint32_t* revisionNumber);
  bool ReadSerialNumber(std::uint32_t* serialNumber);
  bool ReadNodeId(std::uint8_t nodeId, std::uint8_t* readNodeId);
  bool WriteNodeId(std::uint8_t nodeId);
  bool ReadTransferRate(std::uint32_t* transferRate);
  bool WriteTransferRate(std::uint32_t transferRate);
  bool Store();
  bool ResetDevice(bool broadcast, std::uint8_t nodeId);
  bool WaitForReboot();
};

// The text of a returned UTF-16 value: whole code units up to the first zero, an odd last byte dropped.
CStdStr<WCHAR> TextFromUtf16Bytes(std::span<const std::uint8_t> bytes);
