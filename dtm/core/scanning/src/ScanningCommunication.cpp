#include "dtm/core/scanning/ScanningCommunication.h"

#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/protocols/canopen/CANopenCommands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "dtm/core/scanning/NetworkScanningCommunicationModel.h"
#include "platform/system/clock.h"

namespace {

using namespace korvel::comm;

constexpr std::uint32_t kApplicationLayer = 4;
constexpr std::uint8_t kEnterPreOperational = 0x80;
constexpr int kPreparationRounds = 24;

// One scanning command for the controller at `nodeId`.
class CScanningCommand : public CCommand_VCS {
 public:
  CScanningCommand(const char16_t* name, std::uint32_t id, std::uint8_t nodeId) {
    SetCommand(name, kApplicationLayer, id);
    CLayerParameterSet set(3);
    set.AddEntryWithValue(u"NodeId", &nodeId, 1, kTypeUInt8);
    CLayerParameterStack stack;
    stack.Push(set);
    SetLayerParameterStack(stack);
  }
  void AddNumberReturn(const char16_t* name) {
    AddReturnParameter(0, name, kTypeUInt32);
    CommandWriter::Returns(*this).Set<std::uint32_t>(0, 0);
  }
  // A number at the parameter's declared width (a Bool's four bytes too).
  void AddValue(std::uint32_t index, const char16_t* name, std::uint32_t type, std::uint64_t value) {
    AddParameter(index, name, type);
    CommandWriter(*this).Number(index, value);
  }
  std::uint32_t ReturnedNumber() const { return CommandReader::Returns(*this).Get<std::uint32_t>(0); }
  std::vector<std::uint8_t> ReturnedBytes() const {
    const std::span<const BYTE> bytes = CommandReader::Returns(*this).Bytes(0);
    return {bytes.begin(), bytes.end()};
  }
};

bool Run(CNetworkScanningCommunicationModel* model, CCommandRoot& command) {
  return model != nullptr && model->ExecuteCommand(&command);
}

// A read of one number; the output takes what the command returned whether or not it succeeded.
bool ReadNumber(CNetworkScanningCommunicationModel* model, const char16_t* name, std::uint32_t id,
                const char16_t* valueName, std::uint32_t* value, std::uint8_t nodeId = 0) {
  if (model == nullptr) return false;
  CScanningCommand command(name, id, nodeId);
  command.AddNumberReturn(valueName);
  const bool done = Run(model, command);
  if (value != nullptr) *value = command.ReturnedNumber();
  return done;
}

bool RunPlain(CNetworkScanningCommunicationModel* model, const char16_t* name, std::uint32_t id) {
  if (model == nullptr) return false;
  CScanningCommand command(name, id, 0);
  return Run(model, command);
}

}  // namespace

CStdStr<WCHAR> TextFromUtf16Bytes(std::span<const std::uint8_t> bytes) {
  CStdStr<WCHAR> text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<WCHAR>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

bool CCANopenScanningCommunication::IsCANopenStack() const {
  CStdStr<WCHAR> stack;
  return m_pModel->GetProtocolStackName(&stack, nullptr) && stack == u"CANopen";
}

bool CCANopenScanningCommunication::SendEnterPreOperational() {
  if (m_pModel == nullptr) return false;
  if (!IsCANopenStack()) return true;
  CCommand_PS_CANopen command;
  command.DefineCommand(kCmdCoSendNmtService);
  const std::uint8_t allNodes = 0;
  if (!CommandWriter(command)
           .Set<BYTE>(kCoNmtCommandSpecifier, kEnterPreOperational)
           .Set<BYTE>(kCoNmtNodeId, allNodes)
           .Ok())
    return false;
  return Run(m_pModel, command);
}

bool CCANopenScanningCommunication::PrepareNetwork() {
  if (m_pModel == nullptr) return false;
  if (!IsCANopenStack()) return true;
  for (int round = 0; round < kPreparationRounds; ++round) {
    SendEnterPreOperational();
    m_pModel->GetClock().Sleep(0);
  }
  return false;
}

bool CCANopenStdScanningCommunication::ReadVendorId(std::uint32_t* vendorId) {
  return ReadNumber(m_pModel, u"ReadVendorId", kVcsScanReadVendorId, u"vendorId", vendorId);
}

bool CCANopenStdScanningCommunication::ReadDeviceType(std::uint32_t* deviceType) {
  return ReadNumber(m_pModel, u"ReadDeviceType", kVcsScanReadDeviceType, u"deviceType", deviceType);
}

bool CCANopenStdScanningCommunication::ReadDeviceName(CStdStr<WCHAR>* name) {
  if (m_pModel == nullptr) return false;
  CScanningCommand command(u"ReadDeviceName", kVcsScanReadDeviceName, 0);
  command.AddReturnParameter(0, u"deviceName", kTypeText);
  const bool done = Run(m_pModel, command);
  if (name != nullptr) *name = TextFromUtf16Bytes(command.ReturnedBytes());
  return done;
}

bool CCANopenStdScanningCommunication::ReadProductCode(std::uint32_t* productCode) {
  return ReadNumber(m_pModel, u"ReadProductCode", kVcsScanReadProductCode, u"productCode", productCode);
}

bool CCANopenStdScanningCommunication::ReadRevisionNumber(std::uint32_t* revisionNumber) {
  return ReadNumber(m_pModel, u"ReadRevisionNumber", kVcsScanReadRevisionNumber, u"revisionNUmber", revisionNumber);
}

bool CCANopenStdScanningCommunication::ReadSerialNumber(std::uint32_t* serialNumber) {
  return ReadNumber(m_pModel, u"ReadSerialNumber", kVcsScanReadSerialNumber, u"serialNumber", serialNumber);
}

bool CCANopenStdScanningCommunication::ReadNodeId(std::uint8_t nodeId, std::uint8_t* readNodeId) {
  std::uint32_t value = 0;
  const bool done = ReadNumber(m_pModel, u"ReadNodeId", kVcsScanReadNodeId, u"nodeId", &value, nodeId);
  if (m_pModel != nullptr && readNodeId != nullptr) *readNodeId = static_cast<std::uint8_t>(value & 0xFFu);
  return done;
}

bool CCANopenStdScanningCommunication::WriteNodeId(std::uint8_t nodeId) {
  if (m_pModel == nullptr) return false;
  CScanningCommand command(u"WriteNodeId", kVcsScanWriteNodeId, 0);
  command.AddValue(0, u"nodeId", kTypeUInt32, static_cast<std::uint32_t>(nodeId));
  return Run(m_pModel, command);
}

bool CCANopenStdScanningCommunication::ReadTransferRate(std::uint32_t* transferRate) {
  return ReadNumber(m_pModel, u"ReadTransferRate", kVcsScanReadTransferRate, u"transferRate", transferRate);
}

bool CCANopenStdScanningCommunication::WriteTransferRate(std::uint32_t transferRate) {
  if (m_pModel == nullptr) return false;
  CScanningCommand command(u"WriteTransferRate", kVcsScanWriteTransferRate, 0);
  command.AddValue(0, u"transferRate", kTypeUInt32, transferRate);
  return Run(m_pModel, command);
}

bool CCANopenStdScanningCommunication::Store() { return RunPlain(m_pModel, u"Store", kVcsScanStore); }

bool CCANopenStdScanningCommunication::ResetDevice(bool broadcast, std::uint8_t nodeId) {
  if (m_pModel == nullptr) return false;
  CScanningCommand command(u"ResetDevice", kVcsScanResetDevice, nodeId);
  command.AddValue(0, u"broadcast", kTypeBool, static_cast<std::uint8_t>(broadcast ? 1 : 0));
  command.AddValue(1, u"waitForReboot", kTypeBool, static_cast<std::uint8_t>(0));
  return Run(m_pModel, command);
}

bool CCANopenStdScanningCommunication::WaitForReboot() {
  return RunPlain(m_pModel, u"WaitForReboot", kVcsScanWaitForReboot);
}
