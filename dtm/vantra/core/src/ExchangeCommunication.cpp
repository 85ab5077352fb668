#include "dtm/vantra/core/ExchangeCommunication.h"

#include <cstdint>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "dtm/vantra/core/CoreResources.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "platform/resources/resources.h"

namespace {

ExchangeDeviceHandle ToDevice(std::uint32_t handle) {
  return reinterpret_cast<ExchangeDeviceHandle>(static_cast<std::uintptr_t>(handle));
}

std::uint32_t FromDevice(ExchangeDeviceHandle device) {
  const auto value = reinterpret_cast<std::uintptr_t>(device);
  return value <= UINT32_MAX ? static_cast<std::uint32_t>(value) : 0;
}

// The exchange names the device services it needs ("Store", ...) without an id, since every virtual
// device kind numbers them its own way. These are the ids SERVO serves them under; the object dictionary
// group's ids of the same names mean other commands there (0x10004 restores the defaults).
struct ServiceByName {
  const char16_t* name;
  std::uint32_t id;
};
constexpr ServiceByName kServoServices[] = {
    {u"Store", korvel::comm::kVcsStoreParameters},       {u"Restore", korvel::comm::kVcsRestoreParameters},
    {u"ResetDevice", korvel::comm::kVcsResetDevice},     {u"ClearDeviceErrors", korvel::comm::kVcsClearDeviceErrors},
    {u"GotoSafeState", korvel::comm::kVcsGotoSafeState},
};

bool Refuse(CCommandRoot& command, std::uint32_t code) {
  CErrorInfo error;
  error.SetErrorCode(code);
  command.SetStatus(false, &error);
  return false;
}

}  // namespace

CCommunicationModel* CExchangeCommunicationAdapter::Model() const { return m_DeviceType.GetCommunicationModel(); }

std::uint32_t CExchangeCommunicationAdapter::OpenHandle() const {
  std::uint32_t handle = 0;
  CCommunicationModel* model = Model();
  return model != nullptr && model->GetHandle(&handle) ? handle : 0;
}

bool CExchangeCommunicationAdapter::ExecuteCommand(CCommandRoot* command, ExchangeDeviceHandle device) {
  CCommunicationModel* model = Model();
  const std::uint32_t handle = FromDevice(device);
  // A handle kept from an earlier binding is never used: it may name another device by now.
  if (model == nullptr || command == nullptr || handle == 0 || handle != OpenHandle()) return false;
  if (command->GetLayerCode() != korvel::comm::kLayerVirtualDevice || command->GetCommandId() != 0) {
    return model->ExecuteCommand(command, handle, 0);
  }
  const ServiceByName* service = nullptr;
  for (const ServiceByName& row : kServoServices) {
    if (command->GetName() == row.name) service = &row;
  }
  if (service == nullptr) return Refuse(*command, korvel::comm::kErrorFunctionNotSupported);
  command->SetCommand(command->GetName(), command->GetLayerCode(), service->id);
  if (model->ExecuteCommand(command, handle, 0)) return true;
  // A service the controller does not offer fails without an error of its own: say so, never leave code 0.
  const CErrorInfo* error = command->GetError();
  if (error == nullptr || error->GetErrorCode() == 0) return Refuse(*command, korvel::comm::kErrorFunctionNotSupported);
  return false;
}

bool CExchangeCommunicationAdapter::GetDeviceHandle(ExchangeDeviceHandle& device) {
  device = ToDevice(OpenHandle());
  return true;
}

bool CExchangeCommunicationAdapter::GetVirtualDeviceName(CStdStr<WCHAR>& name) {
  CErrorInfo error;
  CCommunicationModel* model = Model();
  return model != nullptr && model->HasHandle() && model->GetVirtualDeviceName(&name, &error);
}

bool CExchangeCommunicationAdapter::GetDeviceName(CStdStr<WCHAR>& name) {
  CErrorInfo error;
  CCommunicationModel* model = Model();
  return model != nullptr && model->HasHandle() && model->GetDeviceName(&name, &error);
}

bool CExchangeCommunicationAdapter::GetProtocolStackName(CStdStr<WCHAR>& name) {
  CErrorInfo error;
  CCommunicationModel* model = Model();
  return model != nullptr && model->HasHandle() && model->GetProtocolStackName(&name, &error);
}

bool CExchangeCommunicationAdapter::GetInterfaceName(CStdStr<WCHAR>& name) {
  CErrorInfo error;
  CCommunicationModel* model = Model();
  return model != nullptr && model->HasHandle() && model->GetInterfaceName(&name, &error);
}

bool CExchangeCommunicationAdapter::GetTransferRate(std::uint32_t& rate) {
  CErrorInfo error;
  std::uint32_t timeout = 0;
  CCommunicationModel* model = Model();
  return model != nullptr && model->HasHandle() && model->GetProtocolStackSettings(&rate, &timeout, &error);
}

bool CExchangeCommunicationAdapter::GetLayerParameter(std::int32_t layerCode, ExchangeDeviceHandle device,
                                                      const CStdStr<WCHAR>& name, void* buffer, std::uint32_t size) {
  CErrorInfo error;
  CCommunicationModel* model = Model();
  const std::uint32_t handle = FromDevice(device);
  if (model == nullptr || buffer == nullptr || size == 0 || handle == 0 || handle != OpenHandle()) return false;
  return model->CVirtualDeviceCommunicationModelBase::GetLayerParameter(layerCode, handle, name, buffer, size, &error);
}

bool CExchangeCommunicationAdapter::AddDeviceLayerParameters(CLayerParameterStack& stack, int /*network*/) {
  CCommunicationModel* model = Model();
  if (model == nullptr) return false;
  // The model writes the node id into a command's stack; its sets are pushed onto the caller's stack.
  CCommand_VCS scratch;
  if (!model->AddNodeIdParameter(&scratch, 0)) return false;
  const CLayerParameterStack* added = scratch.GetLayerParameterStack();
  if (added == nullptr || added->GetCount() == 0) return false;
  for (const CParameterSet* set : added->GetSets()) {
    const auto* layerSet = dynamic_cast<const CLayerParameterSet*>(set);
    if (layerSet == nullptr || !stack.Push(*layerSet)) return false;
  }
  return true;
}

bool CExchangeCommunicationAdapter::GetErrorText(std::uint32_t errorCode, CStdStr<WCHAR>& text) {
  CCommunicationModel* model = Model();
  if (model != nullptr) return model->GetErrorText(errorCode, &text);
  std::u16string unknown;
  if (!korvel::resources::LoadString(IDS_UNKNOWN_ERROR, unknown)) unknown = u"Unknown Error";
  text = unknown;
  return false;
}

bool CExchangeCommunicationAdapter::SearchDevice(const CStdStr<WCHAR>& title, const CStdStr<WCHAR>& virtualDeviceName,
                                                 const CStdStr<WCHAR>& deviceName,
                                                 const CStdStr<WCHAR>& protocolStackName) {
  CCommunicationModel* model = Model();
  return model != nullptr &&
         model->SearchCommunicationByDeviceType(title, virtualDeviceName, deviceName, protocolStackName, 0);
}

bool CExchangeCommunicationAdapter::CheckNodeId(bool showMessages, CLayerParameterStack* /*stack*/) {
  CCommunicationModel* model = Model();
  return model != nullptr && model->ConfirmNodeId(showMessages ? 1 : 0);
}
