#include "dtm/core/communication/CommChannel.h"

#include <algorithm>

#include "comm/framework/core/CommConstants.h"
#include "common/XmlReader.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/communication/ChannelResources.h"
#include "dtm/core/communication/CommCommunicationModel.h"
#include "dtm/core/communication/CommDeviceTypeImpl.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/bstr.h"
#include "platform/resources/resources.h"

const CRuntimeClass CDtmCommChannel::thisClass{"CDtmCommChannel", 0xFFFF, nullptr, &CFdtChannelImpl::thisClass};
const CRuntimeClass* CDtmCommChannel::GetRuntimeClass() const { return &thisClass; }

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr WCHAR kName[] = u"Name";
constexpr WCHAR kProtocolStack[] = u"ProtocolStack";
constexpr WCHAR kInterface[] = u"Interface";
constexpr WCHAR kPort[] = u"Port";
constexpr WCHAR kBaudrate[] = u"Baudrate";
constexpr WCHAR kTimeout[] = u"Timeout";

bool SameIgnoringCase(const CStdStr<WCHAR>& a, const CStdStr<WCHAR>& b) { return CompareNoCase(a, b) == 0; }

template <class List, class Value>
bool Lists(const List& list, const Value& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

VARIANT TextVariant(const CStdStr<WCHAR>& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = korvel::com::NewBstr(text);
  return value;
}

}  // namespace

bool CDtmCommChannel::SetParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  Lock lock(m_Lock);
  if (!CFdtChannelImpl::SetParameter(name, value)) return false;
  if (name == kInterface) return m_pDeviceType == nullptr || m_pDeviceType->SetPrivateParameter(kName, value);
  if (name == kPort) return CFdtChannelImpl::SetParameter(kName, value);
  return true;
}

// --- protocol stacks ------------------------------------------------------------------------------------

std::uint32_t CDtmCommChannel::GetProtocolStack(const CStdStr<WCHAR>& name, CErrorInfo* /*error*/) {
  Lock lock(m_Lock);
  return SameIgnoringCase(name, GetProtocolStackSetting()) ? m_nChannelHandle : 0;
}

std::uint32_t CDtmCommChannel::OpenProtocolStack(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                                 const CStdStr<WCHAR>& port, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  if (model == nullptr) return 0;
  std::uint32_t handle = 0;
  if (!model->PS_OpenProtocolStack(stack, interfaceName, port, &handle, error) || handle == 0) return 0;
  if (!SameIgnoringCase(stack, GetProtocolStackSetting()) || !SameIgnoringCase(interfaceName, GetInterfaceSetting()) ||
      !SameIgnoringCase(port, GetPortSetting())) {
    SetProtocolStackSetting(stack);
    SetInterfaceSetting(interfaceName);
    SetPortSetting(port);
  }
  model->StartTracing(handle);
  m_nChannelHandle = handle;
  return handle;
}

bool CDtmCommChannel::CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  if (model == nullptr) return false;
  if (handle == 0) return true;
  model->StopTracing(handle);
  if (!model->PS_CloseProtocolStack(handle, error)) return false;
  // Another handle closed leaves the channel's own stack open: the channel stays connected to it.
  if (handle == m_nChannelHandle) m_nChannelHandle = 0;
  return true;
}

bool CDtmCommChannel::CloseAllProtocolStacks(CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  if (model == nullptr || !model->PS_CloseAllProtocolStacks(error)) return false;
  m_nChannelHandle = 0;
  return true;
}

bool CDtmCommChannel::GetKeyHandle(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                   const CStdStr<WCHAR>& port, std::uint32_t* handle, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetKeyHandle(stack, interfaceName, port, handle, error) != 0;
}

bool CDtmCommChannel::GetChannelHandle(std::uint32_t* handle) {
  Lock lock(m_Lock);
  if (handle == nullptr) return false;
  *handle = m_nChannelHandle;
  return true;
}

bool CDtmCommChannel::GetDefaultProtocolStackSettings(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                                      const CStdStr<WCHAR>& /*port*/, std::uint32_t* baudrate,
                                                      std::uint32_t* timeout, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr &&
         model->PS_GetDefaultProtocolStackSettings(stack, interfaceName, baudrate, timeout, error) != 0;
}

bool CDtmCommChannel::IsProtocolStackNameSupported(const CStdStr<WCHAR>& stack, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_IsProtocolStackNameSupported(stack, error) != 0;
}

bool CDtmCommChannel::GetErrorInfo(std::uint32_t code, CStdStr<WCHAR>* text) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetErrorInfo(code, text) != 0;
}

bool CDtmCommChannel::GetDriverInfo(CStdStr<WCHAR>* name, CStdStr<WCHAR>* version) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetDriverInfo(name, version) != 0;
}

bool CDtmCommChannel::GetProtocolStackNames(CNameList* names, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetProtocolStackNameSelection(names, error) != 0;
}

bool CDtmCommChannel::GetProtocolStackModes(const CStdStr<WCHAR>& stack, CNameList* names, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetProtocolStackModeSelection(stack, names, error) != 0;
}

bool CDtmCommChannel::GetInterfaceNames(const CStdStr<WCHAR>& stack, CNameList* names, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetInterfaceNameSelection(stack, names, error) != 0;
}

bool CDtmCommChannel::GetPortNames(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName, CNameList* names,
                                   CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetPortNameSelection(stack, interfaceName, names, error) != 0;
}

bool CDtmCommChannel::GetBaudrates(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                   const CStdStr<WCHAR>& port, CBaudrateList* baudrates, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetBaudrateSelection(stack, interfaceName, port, baudrates, error) != 0;
}

bool CDtmCommChannel::GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudrate, std::uint32_t* timeout,
                                               CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetProtocolStackSettings(handle, baudrate, timeout, error) != 0;
}

bool CDtmCommChannel::SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudrate, std::uint32_t timeout,
                                               bool changeOnly, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  if (model == nullptr ||
      !model->PS_SetProtocolStackSettings(handle, baudrate, timeout, changeOnly ? TRUE : FALSE, error)) {
    return false;
  }
  SetBaudrateSetting(baudrate);
  SetTimeoutSetting(timeout);
  return true;
}

bool CDtmCommChannel::GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetProtocolStackMode(handle, mode, error) != 0;
}

bool CDtmCommChannel::SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_SetProtocolStackMode(handle, mode, error) != 0;
}

bool CDtmCommChannel::GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetProtocolStackName(handle, name, error) != 0;
}

bool CDtmCommChannel::GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetInterfaceName(handle, name, error) != 0;
}

bool CDtmCommChannel::GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetPortName(handle, name, error) != 0;
}

bool CDtmCommChannel::ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transaction) {
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_ExecuteCommand(command, handle, transaction) != 0;
}

bool CDtmCommChannel::GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* text) {
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->PS_GetCommands(handle, layer, text) != 0;
}

bool CDtmCommChannel::AbortCommands(std::uint32_t handle, bool active) {
  CDtmCommCommunicationModel* model = GetModel();
  return model == nullptr || model->PS_AbortCommands(handle, active ? TRUE : FALSE) != 0;
}

// --- journal and transactions -------------------------------------------------------------------------

std::int32_t CDtmCommChannel::StartJournal(IUnknown* sink) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  std::int32_t id = 0;
  return model != nullptr && model->StartJournal(sink, m_nChannelHandle, &id) ? id : 0;
}

bool CDtmCommChannel::StopJournal(std::int32_t journalId) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->StopJournal(m_nChannelHandle, journalId);
}

std::int32_t CDtmCommChannel::StartTransaction(std::int32_t journalId) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr ? model->StartTransaction(static_cast<std::int32_t>(m_nChannelHandle), journalId) : 0;
}

bool CDtmCommChannel::StopTransaction(std::int32_t transaction) {
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->StopTransaction(transaction) != 0;
}

bool CDtmCommChannel::StartJournalTime(CJournalTime* time) {
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->StartCommandTime(time) != 0;
}

bool CDtmCommChannel::StopJournalTime(CJournalTime* time) {
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->StopCommandTime(time) != 0;
}

bool CDtmCommChannel::RecordVirtualDeviceCommand(std::int32_t transaction, CCommandRoot* command) {
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->RecordCommand_VCS(transaction, command) != 0;
}

bool CDtmCommChannel::RecordDeviceCommand(std::int32_t transaction, CCommandRoot* command) {
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->RecordCommand_DCS(transaction, command) != 0;
}

bool CDtmCommChannel::RecordProtocolStackCommand(std::int32_t transaction, CCommandRoot* command) {
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->RecordCommand_ProtocolStack(transaction, command) != 0;
}

bool CDtmCommChannel::RecordInterfaceCommand(std::int32_t transaction, CCommandRoot* command) {
  CDtmCommCommunicationModel* model = GetModel();
  return model != nullptr && model->RecordCommand_Interface(transaction, command) != 0;
}

// --- device type and connection -------------------------------------------------------------------------

CDtmCommCommunicationModel* CDtmCommChannel::GetModel() const {
  return m_pDeviceType != nullptr ? m_pDeviceType->GetCommunicationModel() : nullptr;
}

bool CDtmCommChannel::AttachDeviceType(CDtmDeviceTypeImpl* deviceType) {
  if (deviceType == nullptr || !deviceType->IsKindOf(&CDtmCommDeviceTypeImpl::thisClass)) return false;
  Lock lock(m_Lock);
  m_pDeviceType = static_cast<CDtmCommDeviceTypeImpl*>(deviceType);
  ResetParameters();
  ApplyDefaultSettings();
  return true;
}

bool CDtmCommChannel::Connect(IUnknown* /*communication*/) {
  Lock lock(m_Lock);
  if (HasEmptySetting()) ApplyDefaultSettings();
  const std::uint32_t handle =
      OpenProtocolStack(GetProtocolStackSetting(), GetInterfaceSetting(), GetPortSetting(), nullptr);
  if (handle == 0) return false;
  if (SetProtocolStackSettings(handle, GetBaudrateSetting(), GetTimeoutSetting(), true, nullptr)) return true;
  Disconnect();
  return false;
}

bool CDtmCommChannel::Disconnect() {
  Lock lock(m_Lock);
  return CloseProtocolStack(m_nChannelHandle, nullptr);
}

bool CDtmCommChannel::IsConnected() {
  Lock lock(m_Lock);
  return m_nChannelHandle != 0;
}

bool CDtmCommChannel::OnParametersLoaded() {
  Lock lock(m_Lock);
  const CStdStr<WCHAR> stored = GetProtocolStackSetting();
  CNameList names;
  // An empty stack is not looked at: connecting applies the defaults then.
  if (stored.empty() || !GetProtocolStackNames(&names, nullptr) || names.empty() || Lists(names, stored)) return false;
  const CStdStr<WCHAR> current(std::u16string(korvel::comm::CurrentProtocolStackName(stored)));
  if (Lists(names, current)) {
    StoreText(kProtocolStack, current);
    return false;
  }
  StoreText(kProtocolStack, names.front());
  std::u16string format;
  korvel::resources::LoadString(IDS_PROTOCOL_STACK_REPLACED, format);
  CStdStr<WCHAR> message;
  message.Format(format.c_str(), stored.c_str(), names.front().c_str());
  if (GetContainer() != nullptr) GetContainer()->NotifyErrorMessage(GetSystemTag(), message);
  return false;
}

bool CDtmCommChannel::ResetParameters() {
  Lock lock(m_Lock);
  CDtmPrivateParameterManager* parameters = GetPrivateParameters();
  if (parameters == nullptr) return false;
  parameters->DeleteAll();
  VARIANT empty = TextVariant(CStdStr<WCHAR>());
  parameters->Add(kName, empty, true, true);
  for (const WCHAR* name : {kProtocolStack, kInterface, kPort}) parameters->Add(name, empty, true);
  VariantClear(&empty);
  VARIANT zero;
  VariantInit(&zero);
  zero.vt = VT_UI4;
  zero.ulVal = 0;
  parameters->Add(kBaudrate, zero, true);
  parameters->Add(kTimeout, zero, true);
  if (m_pDeviceType != nullptr && m_pDeviceType->GetPrivateParameters() != nullptr) {
    m_pDeviceType->GetPrivateParameters()->SetParent(parameters);
  }
  return true;
}

// --- settings ---------------------------------------------------------------------------------------------

CStdStr<WCHAR> CDtmCommChannel::TextSetting(const WCHAR* name) {
  Lock lock(m_Lock);
  CStdStr<WCHAR> text;
  const VARIANT* value = GetPrivateParameters() ? GetPrivateParameters()->FindValue(name) : nullptr;
  if (value != nullptr && value->vt == VT_BSTR && value->bstrVal != nullptr) text = CStdStr<WCHAR>(value->bstrVal);
  return text;
}

std::uint32_t CDtmCommChannel::NumberSetting(const WCHAR* name) {
  Lock lock(m_Lock);
  const VARIANT* value = GetPrivateParameters() ? GetPrivateParameters()->FindValue(name) : nullptr;
  return value != nullptr && value->vt == VT_UI4 ? value->ulVal : 0;
}

bool CDtmCommChannel::StoreText(const WCHAR* name, const CStdStr<WCHAR>& text) {
  VARIANT value = TextVariant(text);
  const bool stored = SetParameter(name, value);
  VariantClear(&value);
  return stored;
}

bool CDtmCommChannel::StoreNumber(const WCHAR* name, std::uint32_t number) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_UI4;
  value.ulVal = number;
  return SetParameter(name, value);
}

CStdStr<WCHAR> CDtmCommChannel::GetProtocolStackSetting() { return TextSetting(kProtocolStack); }
CStdStr<WCHAR> CDtmCommChannel::GetInterfaceSetting() { return TextSetting(kInterface); }
CStdStr<WCHAR> CDtmCommChannel::GetPortSetting() { return TextSetting(kPort); }
std::uint32_t CDtmCommChannel::GetBaudrateSetting() { return NumberSetting(kBaudrate); }
std::uint32_t CDtmCommChannel::GetTimeoutSetting() { return NumberSetting(kTimeout); }

bool CDtmCommChannel::SetProtocolStackSetting(const CStdStr<WCHAR>& stack) {
  Lock lock(m_Lock);
  return IsProtocolStackSupported(stack) && StoreText(kProtocolStack, stack);
}

bool CDtmCommChannel::SetInterfaceSetting(const CStdStr<WCHAR>& interfaceName) {
  Lock lock(m_Lock);
  return IsInterfaceSupported(GetProtocolStackSetting(), interfaceName) && StoreText(kInterface, interfaceName);
}

bool CDtmCommChannel::SetPortSetting(const CStdStr<WCHAR>& port) {
  Lock lock(m_Lock);
  return IsPortSupported(GetProtocolStackSetting(), GetInterfaceSetting(), port) && StoreText(kPort, port);
}

bool CDtmCommChannel::SetBaudrateSetting(std::uint32_t baudrate) {
  Lock lock(m_Lock);
  return IsBaudrateSupported(GetProtocolStackSetting(), GetInterfaceSetting(), GetPortSetting(), baudrate) &&
         StoreNumber(kBaudrate, baudrate);
}

bool CDtmCommChannel::SetTimeoutSetting(std::uint32_t timeout) {
  Lock lock(m_Lock);
  return StoreNumber(kTimeout, timeout);
}

bool CDtmCommChannel::IsProtocolStackSupported(const CStdStr<WCHAR>& stack) {
  CNameList names;
  return GetProtocolStackNames(&names, nullptr) && Lists(names, stack);
}

bool CDtmCommChannel::IsInterfaceSupported(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName) {
  CNameList names;
  return GetInterfaceNames(stack, &names, nullptr) && Lists(names, interfaceName);
}

bool CDtmCommChannel::IsPortSupported(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                      const CStdStr<WCHAR>& port) {
  CNameList names;
  return GetPortNames(stack, interfaceName, &names, nullptr) && Lists(names, port);
}

bool CDtmCommChannel::IsBaudrateSupported(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                          const CStdStr<WCHAR>& port, std::uint32_t baudrate) {
  CBaudrateList rates;
  return GetBaudrates(stack, interfaceName, port, &rates, nullptr) && Lists(rates, baudrate);
}

CStdStr<WCHAR> CDtmCommChannel::GetDefaultProtocolStack() {
  CNameList names;
  return GetProtocolStackNames(&names, nullptr) ? First(names) : CStdStr<WCHAR>();
}

CStdStr<WCHAR> CDtmCommChannel::GetDefaultInterface(const CStdStr<WCHAR>& stack) {
  CNameList names;
  return GetInterfaceNames(stack, &names, nullptr) ? First(names) : CStdStr<WCHAR>();
}

CStdStr<WCHAR> CDtmCommChannel::GetDefaultPort(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName) {
  CNameList names;
  return GetPortNames(stack, interfaceName, &names, nullptr) ? First(names) : CStdStr<WCHAR>();
}

bool CDtmCommChannel::HasEmptySetting() {
  return GetProtocolStackSetting().empty() || GetInterfaceSetting().empty() || GetPortSetting().empty();
}

bool CDtmCommChannel::ApplyDefaultSettings() {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  if (model == nullptr) return false;
  // Each default is the first name of the list just read, so it is stored without reading the list a second
  // time to check it (reading the interface names rescans the USB devices of every watched interface).
  CNameList names;
  if (GetProtocolStackNames(&names, nullptr) && !names.empty()) StoreText(kProtocolStack, names.front());
  names.clear();
  if (GetInterfaceNames(GetProtocolStackSetting(), &names, nullptr) && !names.empty()) {
    StoreText(kInterface, names.front());
  }
  names.clear();
  if (GetPortNames(GetProtocolStackSetting(), GetInterfaceSetting(), &names, nullptr) && !names.empty()) {
    StoreText(kPort, names.front());
  }
  std::uint32_t baudrate = 0;
  std::uint32_t timeout = 0;
  const bool read = model->PS_GetDefaultProtocolStackSettings(GetProtocolStackSetting(), GetInterfaceSetting(),
                                                              &baudrate, &timeout, nullptr) != 0;
  if (read) {
    SetBaudrateSetting(baudrate);
    SetTimeoutSetting(timeout);
  }
  model->SetProxyProgId(CStdStr<WCHAR>());
  return read;
}

bool CDtmCommChannel::GetCurrentSettings(CStdStr<WCHAR>* stack, CStdStr<WCHAR>* interfaceName, CStdStr<WCHAR>* port,
                                         std::uint32_t* baudrate, std::uint32_t* timeout, CStdStr<WCHAR>* proxyProgId) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  if (m_nChannelHandle != 0) {
    if (model == nullptr) return false;
    CStdStr<WCHAR> texts[3];
    std::uint32_t rate = 0;
    std::uint32_t time = 0;
    CStdStr<WCHAR> progId;
    if (!model->PS_GetProtocolStackName(m_nChannelHandle, &texts[0], nullptr) ||
        !model->PS_GetInterfaceName(m_nChannelHandle, &texts[1], nullptr) ||
        !model->PS_GetPortName(m_nChannelHandle, &texts[2], nullptr) ||
        !model->PS_GetProtocolStackSettings(m_nChannelHandle, &rate, &time, nullptr) ||
        !model->GetProxyProgId(&progId)) {
      return false;
    }
    if (stack) *stack = texts[0];
    if (interfaceName) *interfaceName = texts[1];
    if (port) *port = texts[2];
    if (baudrate) *baudrate = rate;
    if (timeout) *timeout = time;
    if (proxyProgId) *proxyProgId = progId;
    return true;
  }
  if (GetProtocolStackSetting().empty())
    return GetDefaultSettings(stack, interfaceName, port, baudrate, timeout, proxyProgId);
  if (stack) *stack = GetProtocolStackSetting();
  if (interfaceName) *interfaceName = GetInterfaceSetting();
  if (port) *port = GetPortSetting();
  if (baudrate) *baudrate = GetBaudrateSetting();
  if (timeout) *timeout = GetTimeoutSetting();
  if (proxyProgId && model != nullptr) model->GetProxyProgId(proxyProgId);
  return true;
}

bool CDtmCommChannel::GetDefaultSettings(CStdStr<WCHAR>* stack, CStdStr<WCHAR>* interfaceName, CStdStr<WCHAR>* port,
                                         std::uint32_t* baudrate, std::uint32_t* timeout, CStdStr<WCHAR>* proxyProgId) {
  Lock lock(m_Lock);
  CDtmCommCommunicationModel* model = GetModel();
  if (model == nullptr) return false;
  const CStdStr<WCHAR> defaultStack = GetDefaultProtocolStack();
  const CStdStr<WCHAR> defaultInterface = GetDefaultInterface(defaultStack);
  const CStdStr<WCHAR> defaultPort = GetDefaultPort(defaultStack, defaultInterface);
  std::uint32_t rate = 0;
  std::uint32_t time = 0;
  if (!model->PS_GetDefaultProtocolStackSettings(defaultStack, defaultInterface, &rate, &time, nullptr)) return false;
  if (stack) *stack = defaultStack;
  if (interfaceName) *interfaceName = defaultInterface;
  if (port) *port = defaultPort;
  if (baudrate) *baudrate = rate;
  if (timeout) *timeout = time;
  if (proxyProgId) proxyProgId->clear();
  return true;
}

void CDtmCommChannel::AddSerialV2Protocol() {
  auto* category = new CBusCategory();
  category->SetBusCategory(kBusCategorySerialV2);
  category->SetBusCategoryName(kBusCategoryNameSerialV2);
  AddProtocol(new CFdtChannelProtocolImpl(category, new CFdtChannelParametersImpl()), false);
}

bool CDtmCommChannel::SaveChannelElement(CXmlReader* writer, const WCHAR* nameAttribute) {
  if (writer == nullptr || !writer->AddElement(u"Channel")) return false;
  const bool named = writer->SetAttribute(nameAttribute, GetChannelName());
  const bool saved = CFdtChannelImpl::SavePrivateParameters(writer);
  SaveChannelExtras(writer);
  writer->GotoParent();
  return named && saved;
}

bool CDtmCommChannel::LoadChannelElement(CXmlReader* reader, int index) {
  if (reader == nullptr || !reader->GotoChild(u"Channel", index)) return false;
  const bool loaded = CFdtChannelImpl::Load(reader, index);
  LoadChannelExtras(reader);
  if (!loaded) return false;
  return reader->GotoParent();
}
