#include "dtm/vantra/exchange/CommunicationWrapper.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"
#include "dtm/vantra/core/object_access/ServoObjectAccess.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

using korvel::dtm_vantra::ServoObjectAccess;
using namespace korvel::exchange;
namespace comm = korvel::comm;

namespace {

// Which command set reads and writes: the CANopen kind's or the servo kind's (same ids).
enum : std::uint32_t { kCanOpenKind = 1, kServoKind = 2 };

bool DefineObjectCommand(CCommandRoot& command, std::uint32_t kind, std::uint32_t id) {
  if (kind == kServoKind) return comm::DefineVirtualCommand(command, comm::ServoObjectDictionaryCommandDefs(), id);
  return comm::DefineVirtualCommand(command, comm::ObjectDictionaryCommandDefs(), id);
}

// The bytes a Boolean goes out in, from a value of one or two bytes.
std::uint16_t BooleanWord(const CObjectEntry& entry) {
  const std::uint8_t* v = entry.GetValue();
  if (entry.GetValueSize() == 1) return v[0];
  std::uint16_t word = 0;
  std::memcpy(&word, v, 2);
  return word;
}

}  // namespace

CExportImportCommunicationWrapper::CExportImportCommunicationWrapper()
    : m_pOwnParameters(std::make_unique<CLayerParameterStack>()) {}
CExportImportCommunicationWrapper::~CExportImportCommunicationWrapper() = default;

bool CExportImportCommunicationWrapper::GetDeviceName(CStdStr<WCHAR>& name) {
  return m_pModel != nullptr && m_pModel->GetDeviceName(name);
}

bool CExportImportCommunicationWrapper::GetProtocolStackName(CStdStr<WCHAR>& name) {
  return m_pModel != nullptr && m_pModel->GetProtocolStackName(name);
}

bool CExportImportCommunicationWrapper::GetInterfaceName(CStdStr<WCHAR>& name) {
  return m_pModel != nullptr && m_pModel->GetInterfaceName(name);
}

bool CExportImportCommunicationWrapper::GetTransferRate(std::uint32_t& rate) {
  return m_pModel != nullptr && m_pModel->GetTransferRate(rate);
}

// The routing when it has entries, else the own parameters when they have entries, else the model's
// device-layer parameters of network 0.
bool CExportImportCommunicationWrapper::FindDeviceParameter(const CStdStr<WCHAR>& name, void* buffer,
                                                            std::uint32_t size) {
  if (m_pRoutingParameters && m_pRoutingParameters->GetCount() > 0) {
    return m_pRoutingParameters->GetParameterData(comm::kLayerDevice, name, buffer, size);
  }
  if (m_pOwnParameters->GetCount() > 0)
    return m_pOwnParameters->GetParameterData(comm::kLayerDevice, name, buffer, size);
  if (m_pModel == nullptr) return false;
  CLayerParameterStack stack;
  return m_pModel->AddDeviceLayerParameters(stack, 0) && stack.GetParameterData(comm::kLayerDevice, name, buffer, size);
}

bool CExportImportCommunicationWrapper::GetNodeId(std::uint16_t& nodeId) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::uint8_t id = 0;
    bool found = FindDeviceParameter(u"NodeId", &id, 1);
    if (!found && m_pModel != nullptr) {
      ExchangeDeviceHandle device = nullptr;
      m_pModel->GetDeviceHandle(device);
      found = m_pModel->GetLayerParameter(static_cast<std::int32_t>(comm::kLayerDevice), device, u"NodeId", &id, 1);
    }
    if (found) {
      nodeId = id;
      return true;
    }
  }
  return false;
}

bool CExportImportCommunicationWrapper::GetRemoteNetworkId(std::uint16_t& networkId) {
  std::uint16_t id = 0;
  networkId = FindDeviceParameter(u"RemoteNetworkId", &id, 2) ? id : 0;
  return true;
}

bool CExportImportCommunicationWrapper::GetNetworkName(CStdStr<WCHAR>& name) {
  std::uint16_t id = 0;
  GetRemoteNetworkId(id);
  name.Format(u"Network %i", static_cast<int>(id));
  return true;
}

bool CExportImportCommunicationWrapper::SetRoutingParameters(const CLayerParameterStack& stack) {
  if (!m_pRoutingParameters) m_pRoutingParameters = std::make_unique<CLayerParameterStack>();
  m_pRoutingParameters->Assign(stack);
  return true;
}

bool CExportImportCommunicationWrapper::ClearRoutingParameters() {
  m_pRoutingParameters.reset();
  return true;
}

bool CExportImportCommunicationWrapper::Execute(CCommandRoot& command, std::uint32_t* errorCode) {
  if (m_pModel == nullptr) return false;
  CLayerParameterStack stack;
  if (m_pRoutingParameters) {
    stack.Assign(*m_pRoutingParameters);
  } else if (m_pOwnParameters->GetCount() > 0) {
    stack.Assign(*m_pOwnParameters);
  } else {
    m_pModel->AddDeviceLayerParameters(stack, 0);
  }
  command.SetLayerParameterStack(stack);
  ExchangeDeviceHandle device = nullptr;
  m_pModel->GetDeviceHandle(device);
  const bool result = m_pModel->ExecuteCommand(&command, device);
  if (errorCode != nullptr) {
    const CErrorInfo* error = command.GetError();
    *errorCode = error != nullptr ? error->GetErrorCode() : 0;
  }
  return result;
}

bool CExportImportCommunicationWrapper::ExecuteNamed(const char16_t* name, std::uint32_t* errorCode) {
  if (m_pModel == nullptr) return false;
  CCommand_VCS command;
  // Identified by name: the kinds give these commands different ids.
  command.SetCommand(name, comm::kLayerVirtualDevice, 0);
  return Execute(command, errorCode);
}

bool CExportImportCommunicationWrapper::ReadRaw(std::uint32_t kind, std::uint16_t index, std::uint8_t subIndex,
                                                void* buffer, std::uint32_t size, std::uint32_t* errorCode,
                                                std::uint32_t* read) {
  if (m_pModel == nullptr || buffer == nullptr || size == 0) return false;
  CCommand_VCS command;
  if (!DefineObjectCommand(command, kind, comm::kVcsGetObject)) return false;
  const ServoObjectAccess access([&](CCommandRoot& filled) { return Execute(filled, errorCode); });
  const auto answer = access.Read(command, index, subIndex, size);
  // A failed read leaves the buffer; an answer is copied by the device's count, never by the size asked.
  if (!answer.done) return false;
  const std::uint32_t copied = answer.CopyTo({static_cast<BYTE*>(buffer), size});
  if (read != nullptr) *read = copied;
  return true;
}

bool CExportImportCommunicationWrapper::WriteRaw(std::uint32_t kind, std::uint16_t index, std::uint8_t subIndex,
                                                 const void* buffer, std::uint32_t size, std::uint32_t* errorCode) {
  if (m_pModel == nullptr || buffer == nullptr || size == 0) return false;
  CCommand_VCS command;
  if (!DefineObjectCommand(command, kind, comm::kVcsSetObject)) return false;
  const ServoObjectAccess access([&](CCommandRoot& filled) { return Execute(filled, errorCode); });
  return access.Write(command, index, subIndex, {static_cast<const BYTE*>(buffer), size}).done;
}

bool CExportImportCommunicationWrapper::ReadObjectData(std::uint16_t index, std::uint8_t subIndex, void* buffer,
                                                       std::uint32_t size, std::uint32_t* errorCode) {
  return ReadRaw(kCanOpenKind, index, subIndex, buffer, size, errorCode, nullptr);
}

bool CExportImportCommunicationWrapper::ReadObjectData(std::uint16_t index, std::uint8_t subIndex, void* buffer,
                                                       std::uint32_t size, std::uint32_t* errorCode,
                                                       std::uint32_t* read) {
  return ReadRaw(kCanOpenKind, index, subIndex, buffer, size, errorCode, read);
}

bool CExportImportCommunicationWrapper::WriteObjectData(std::uint16_t index, std::uint8_t subIndex, const void* buffer,
                                                        std::uint32_t size, std::uint32_t* errorCode) {
  return WriteRaw(kCanOpenKind, index, subIndex, buffer, size, errorCode);
}

bool CExportImportCommunicationWrapper::ReadObject(CObjectEntry* entry, std::uint32_t* errorCode) {
  if (entry == nullptr) return false;
  if ((entry->GetObjFlagsValue() & kObjFlagRefuseReadOnScan) != 0 || entry->GetAccessType() == kAccessWO) return true;
  const std::uint16_t index = entry->GetIndex();
  const std::uint8_t sub = entry->GetSubIndex();
  switch (entry->GetDataType()) {
    case kTypeBoolean: {
      std::uint16_t word = 0;
      if (!ReadObjectData(index, sub, &word, 2, errorCode)) return false;
      return entry->SetValueFromText(word != 0 ? u"TRUE" : u"FALSE");
    }
    case kTypeString: {
      std::uint8_t text[256] = {};
      std::uint32_t read = 0;
      if (!ReadRaw(kCanOpenKind, index, sub, text, sizeof(text), errorCode, &read) &&
          !ReadRaw(kCanOpenKind, index, sub, text, 4, errorCode, &read)) {
        return false;
      }
      if (read == 0) {
        entry->FreeValue();
        return true;
      }
      return entry->SetValueData(read, text);
    }
    default: break;
  }
  const ObjectDataTypeInfo* type = FindObjectDataType(entry->GetDataType());
  if (type == nullptr || type->typeSize == 0) return false;
  std::uint8_t bytes[8] = {};
  if (!ReadObjectData(index, sub, bytes, type->typeSize, errorCode)) return false;
  return entry->SetValueData(type->typeSize, bytes);
}

bool CExportImportCommunicationWrapper::WriteObject(CObjectEntry* entry, std::uint32_t* errorCode) {
  if (entry == nullptr) return false;
  if ((entry->GetObjFlagsValue() & kObjFlagRefuseWriteOnDownload) != 0) return true;
  const std::int32_t access = entry->GetAccessType();
  if ((access != kAccessRW && access != kAccessRWR && access != kAccessRWW) || !entry->HasValue()) return true;
  const std::int32_t type = entry->GetDataType();
  if (type == kTypeBoolean) {
    // A Boolean is sent in its two bytes, whether its value holds one (set byte-wise) or two (from text).
    if (entry->GetValueSize() != 1 && entry->GetValueSize() != 2) return false;
    const std::uint16_t word = BooleanWord(*entry);
    return WriteObjectData(entry->GetIndex(), entry->GetSubIndex(), &word, 2, errorCode);
  }
  const ObjectDataTypeInfo* info = FindObjectDataType(type);
  if (info == nullptr || info->typeSize == 0) return false;
  // Never a substitute: a value of another size than its type's is not sent.
  if (entry->GetValueSize() != info->typeSize) return false;
  return WriteObjectData(entry->GetIndex(), entry->GetSubIndex(), entry->GetValue(), info->typeSize, errorCode);
}

bool CExportImportCommunicationWrapper::ReadParameter(CParameterEntry* entry, std::uint32_t* errorCode) {
  if (entry == nullptr) return false;
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (!entry->GetValueData(data, size) || data == nullptr || size <= 0) return false;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
  if (!ReadRaw(kServoKind, entry->GetIndex(), entry->GetSubIndex(), buffer.data(), static_cast<std::uint32_t>(size),
               errorCode, nullptr)) {
    return false;
  }
  return entry->SetValueFromData(buffer.data(), size);
}

bool CExportImportCommunicationWrapper::WriteParameter(CParameterEntry* entry, std::uint32_t* errorCode) {
  if (entry == nullptr) return false;
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (!entry->GetValueData(data, size) || data == nullptr || size <= 0) return false;
  return WriteRaw(kServoKind, entry->GetIndex(), entry->GetSubIndex(), data, static_cast<std::uint32_t>(size),
                  errorCode);
}

bool CExportImportCommunicationWrapper::RestoreDefaultParameters(std::uint32_t* errorCode) {
  return ExecuteNamed(u"Restore", errorCode);
}

bool CExportImportCommunicationWrapper::StoreParameters(std::uint32_t* errorCode) {
  return ExecuteNamed(u"Store", errorCode);
}

bool CExportImportCommunicationWrapper::ResetDevice(std::uint32_t* errorCode) {
  if (m_pModel == nullptr) return false;
  CCommand_VCS command;
  command.SetCommand(u"ResetDevice", comm::kLayerVirtualDevice, 0);
  command.AddParameter(0, u"waitForReboot", comm::kTypeBool);
  if (!comm::CommandWriter(command).Number(0, 1).Ok()) return false;
  return Execute(command, errorCode);
}

bool CExportImportCommunicationWrapper::ClearDeviceErrors(std::uint32_t* errorCode) {
  return ExecuteNamed(u"ClearDeviceErrors", errorCode);
}

bool CExportImportCommunicationWrapper::GotoSafeState(std::uint32_t* errorCode) {
  return ExecuteNamed(u"GotoSafeState", errorCode);
}

bool CExportImportCommunicationWrapper::GetVersion(std::uint16_t* softwareVersion, std::uint16_t* hardwareVersion,
                                                   std::uint16_t* applicationNumber, std::uint16_t* applicationVersion,
                                                   std::uint32_t* errorCode) {
  if (m_pModel == nullptr) return false;
  CCommand_VCS command;
  if (!comm::DefineVirtualCommand(command, comm::VersionCommandDefs(), comm::kVcsGetVersion)) return false;
  if (!Execute(command, errorCode)) return false;
  // Returns: hardwareVersion, softwareVersion, applicationNumber, applicationVersion.
  comm::CommandReader returned = comm::CommandReader::Returns(command);
  std::uint16_t* out[4] = {hardwareVersion, softwareVersion, applicationNumber, applicationVersion};
  for (std::uint32_t i = 0; i < 4; ++i) {
    if (out[i] != nullptr) *out[i] = returned.Get<std::uint16_t>(i);
  }
  return true;
}

bool CExportImportCommunicationWrapper::GetHardwareVersion(std::uint16_t* hardwareVersion, std::uint32_t* errorCode) {
  return GetVersion(nullptr, hardwareVersion, nullptr, nullptr, errorCode);
}

bool CExportImportCommunicationWrapper::SearchCommunication(bool showMessages) {
  if (m_pModel == nullptr) return false;
  std::uint16_t hardware = 0;
  if (GetHardwareVersion(&hardware, nullptr)) return true;
  CStdStr<WCHAR> virtualName;
  CStdStr<WCHAR> deviceName;
  CStdStr<WCHAR> stackName;
  m_pModel->GetVirtualDeviceName(virtualName);
  m_pModel->GetDeviceName(deviceName);
  m_pModel->GetProtocolStackName(stackName);
  const bool found =
      m_pModel->SearchDevice(CStdStr<WCHAR>(IDS_EXCHANGE_SEARCHING_COMMUNICATION), virtualName, deviceName, stackName);
  m_pModel->CheckNodeId(showMessages, m_pOwnParameters->GetCount() > 0 ? m_pOwnParameters.get() : nullptr);
  return found;
}

bool CExportImportCommunicationWrapper::GetErrorText(std::uint32_t errorCode, CStdStr<WCHAR>& text) {
  return m_pModel != nullptr && m_pModel->GetErrorText(errorCode, text);
}
