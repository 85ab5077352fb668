// The communication channel's settings for its child DTMs and the user: the protocol stack a child speaks,
// the proxy ProgID it asks for, its node id, and the application of new settings to an open link.
#include <algorithm>
#include <cmath>

#include "common/MessageDialog.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/communication/ChannelResources.h"
#include "dtm/core/communication/CommChannel.h"
#include "dtm/core/communication/CommCommunicationModel.h"
#include "dtm/core/communication/CommDeviceTypeImpl.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/bstr.h"
#include "platform/resources/resources.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr std::uint8_t kLastNodeId = 127;
// The devices' command timeout against the link's: the single-precision value of 0.95.
constexpr double kCommandTimeoutShare = static_cast<double>(0.95f);
constexpr std::uint32_t kShortestCommandTimeout = 50;

// The child's private parameter interface, with its DTM object kept for the call; released through the
// container wrapper at the end.
class ChildParameters {
 public:
  ChildParameters(CFdtContainerWrapper& container, const CStdStr<WCHAR>& systemTag)
      : container_(container), tag_(systemTag) {
    if (!container_.GetDtm(tag_, &dtm_)) return;
    dtm_->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters_));
  }
  ~ChildParameters() {
    parameters_.Release();
    if (dtm_) {
      dtm_.Release();
      container_.ReleaseDtm(tag_);
    }
  }
  ChildParameters(const ChildParameters&) = delete;
  ChildParameters& operator=(const ChildParameters&) = delete;

  IPrivateDtmParameter* Get() const { return parameters_; }
  bool Read(const WCHAR* name, VARIANT* value) {
    VariantInit(value);
    if (!parameters_) return false;
    return SUCCEEDED(parameters_->GetPrivateParameter(korvel::com::CComBSTR(name), value));
  }

 private:
  CFdtContainerWrapper& container_;
  CStdStr<WCHAR> tag_;
  korvel::com::CComPtr<IDtm> dtm_;
  korvel::com::CComPtr<IPrivateDtmParameter> parameters_;
};

CStdStr<WCHAR> ResourceText(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return CStdStr<WCHAR>(text);
}

}  // namespace

bool CDtmCommChannel::OnAddChild(const CStdStr<WCHAR>& systemTag) {
  Lock lock(m_Lock);
  if (!CFdtChannelImpl::OnAddChild(systemTag)) return false;
  ApplyChildCommunicationSettings(systemTag);
  AssignChildNodeId(systemTag);
  return true;
}

bool CDtmCommChannel::ChildTags(std::vector<CStdStr<WCHAR>>* tags) {
  CStdStr<WCHAR> path;
  return m_pDeviceType != nullptr && GetContainer() != nullptr && GetChannelPath(path) &&
         GetContainer()->GetChildTags(GetSystemTag(), path, *tags);
}

bool CDtmCommChannel::ApplyChildCommunicationSettings(const CStdStr<WCHAR>& systemTag) {
  Lock lock(m_Lock);
  CStdStr<WCHAR> proxy;
  ReadChildProxyProgId(systemTag, &proxy);
  if (!IsFirstChild(systemTag) && !IsProxyProgIdChanged(proxy)) return true;
  CFdtChannelProtocolImpl* protocol = GetCurrentProtocol();
  if (protocol == nullptr || protocol->GetBusCategory() == nullptr) return false;
  const CStdStr<WCHAR> stack = protocol->GetBusCategory()->GetBusCategoryName();
  CStdStr<WCHAR> interfaceName, port;
  std::uint32_t baudrate = 0, timeout = 0;
  if (!AdjustSettingsForProtocolStack(stack, &interfaceName, &port, &baudrate, &timeout)) return false;
  return ChangeCommunicationSettings(stack, interfaceName, port, baudrate, timeout, proxy);
}

bool CDtmCommChannel::ReadChildProxyProgId(const CStdStr<WCHAR>& systemTag, CStdStr<WCHAR>* progId) {
  std::vector<CStdStr<WCHAR>> tags;
  if (progId == nullptr || !ChildTags(&tags)) return false;
  progId->clear();
  if (!systemTag.empty()) tags.insert(tags.begin(), systemTag);
  for (const CStdStr<WCHAR>& tag : tags) {
    ChildParameters child(*GetContainer(), tag);
    VARIANT value;
    const bool read = child.Read(u"ProxyProgId", &value);
    if (read && value.vt == VT_BSTR && value.bstrVal != nullptr && value.bstrVal[0] != 0) {
      *progId = CStdStr<WCHAR>(value.bstrVal);
    }
    VariantClear(&value);
    if (!progId->empty()) break;
  }
  return true;
}

bool CDtmCommChannel::IsProxyProgIdChanged(const CStdStr<WCHAR>& progId) {
  CStdStr<WCHAR> current;
  if (GetModel() != nullptr) GetModel()->GetProxyProgId(&current);
  return progId != current;
}

bool CDtmCommChannel::AdjustSettingsForProtocolStack(const CStdStr<WCHAR>& stack, CStdStr<WCHAR>* interfaceName,
                                                     CStdStr<WCHAR>* port, std::uint32_t* baudrate,
                                                     std::uint32_t* timeout) {
  Lock lock(m_Lock);
  if (!IsProtocolStackSupported(stack)) return false;
  CStdStr<WCHAR> chosen = GetInterfaceSetting();
  if (stack != GetProtocolStackSetting() && !IsInterfaceSupported(stack, chosen)) {
    chosen = GetDefaultInterface(stack);
    if (chosen.empty()) chosen = GetInterfaceSetting();
  }
  *interfaceName = chosen;
  if (AdjustSettingsForInterface(stack, chosen, port, baudrate, timeout)) return true;
  *interfaceName = GetInterfaceSetting();
  *port = GetPortSetting();
  *baudrate = GetBaudrateSetting();
  *timeout = GetTimeoutSetting();
  return true;
}

bool CDtmCommChannel::AdjustSettingsForInterface(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                                 CStdStr<WCHAR>* port, std::uint32_t* baudrate,
                                                 std::uint32_t* timeout) {
  Lock lock(m_Lock);
  if (!IsInterfaceSupported(stack, interfaceName)) return false;
  CStdStr<WCHAR> chosen = GetPortSetting();
  if ((stack != GetProtocolStackSetting() || interfaceName != GetInterfaceSetting()) &&
      !IsPortSupported(stack, interfaceName, chosen)) {
    chosen = GetDefaultPort(stack, interfaceName);
  }
  *port = chosen;
  if (AdjustSettingsForPort(stack, interfaceName, chosen, baudrate, timeout)) return true;
  *port = GetPortSetting();
  *baudrate = GetBaudrateSetting();
  *timeout = GetTimeoutSetting();
  return true;
}

bool CDtmCommChannel::AdjustSettingsForPort(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                            const CStdStr<WCHAR>& port, std::uint32_t* baudrate,
                                            std::uint32_t* timeout) {
  Lock lock(m_Lock);
  if (!IsPortSupported(stack, interfaceName, port)) return false;
  std::uint32_t rate = GetBaudrateSetting();
  const bool changed =
      stack != GetProtocolStackSetting() || interfaceName != GetInterfaceSetting() || port != GetPortSetting();
  if (changed && !IsBaudrateSupported(stack, interfaceName, port, rate)) {
    rate = GetDefaultBaudrate(stack, interfaceName, port);
  }
  if (!IsBaudrateSupported(stack, interfaceName, port, rate)) rate = GetBaudrateSetting();
  *baudrate = rate;
  *timeout = GetTimeoutSetting();
  return true;
}

std::uint32_t CDtmCommChannel::GetDefaultBaudrate(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                                  const CStdStr<WCHAR>& /*port*/) {
  CDtmCommCommunicationModel* model = GetModel();
  if (model == nullptr) return 0;
  std::uint32_t rate = 0;
  if (GetChildDefaultTransferRate(&rate)) return rate;
  std::uint32_t timeout = 0;
  rate = 0;
  return model->PS_GetDefaultProtocolStackSettings(stack, interfaceName, &rate, &timeout, nullptr) ? rate : 0;
}

bool CDtmCommChannel::GetChildDefaultTransferRate(std::uint32_t* baudrate) {
  CStdStr<WCHAR> first;
  if (GetContainer() == nullptr || !GetFirstChild(&first)) return false;
  VARIANT value;
  VariantInit(&value);
  const bool read = GetContainer()->GetDtmPrivateParameter(first, u"DefaultTransferRate", &value) && value.vt == VT_UI4;
  if (read) *baudrate = value.ulVal;
  VariantClear(&value);
  return read;
}

void CDtmCommChannel::StoreSettings(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                    const CStdStr<WCHAR>& port, std::uint32_t baudrate, std::uint32_t timeout,
                                    const CStdStr<WCHAR>& proxyProgId) {
  SetProtocolStackSetting(stack);
  SetInterfaceSetting(interfaceName);
  SetPortSetting(port);
  SetBaudrateSetting(baudrate);
  SetTimeoutSetting(timeout);
  if (GetModel() != nullptr) GetModel()->SetProxyProgId(proxyProgId);
}

bool CDtmCommChannel::ChangeCommunicationSettings(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                                  const CStdStr<WCHAR>& port, std::uint32_t baudrate,
                                                  std::uint32_t timeout, const CStdStr<WCHAR>& proxyProgId) {
  Lock lock(m_Lock);
  CStdStr<WCHAR> oldStack, oldInterface, oldPort, oldProxy;
  std::uint32_t oldBaudrate = 0, oldTimeout = 0;
  GetCurrentSettings(&oldStack, &oldInterface, &oldPort, &oldBaudrate, &oldTimeout, &oldProxy);
  const bool linkChanges =
      stack != oldStack || interfaceName != oldInterface || port != oldPort || proxyProgId != oldProxy;
  if (m_nChannelHandle == 0) {
    if (!linkChanges && baudrate == oldBaudrate && timeout == oldTimeout) return true;
    StoreSettings(stack, interfaceName, port, baudrate, timeout, proxyProgId);
    NotifyProjectModified();
    return true;
  }
  if (timeout != oldTimeout) NotifyTimeoutChanged(timeout);
  if (baudrate != oldBaudrate && m_pDeviceType != nullptr) {
    m_pDeviceType->OnChannelBaudrateChanged(m_nChannelHandle, baudrate, true);
  }
  if (linkChanges) {
    if (!Disconnect()) return false;
    StoreSettings(stack, interfaceName, port, baudrate, timeout, proxyProgId);
    NotifyProjectModified();
    if (Connect(nullptr)) return true;
    ShowMessageDialog(0, ResourceText(IDS_FAILED_OPENING_CONFIGURATION), CStdStr<WCHAR>(), CStdStr<WCHAR>(),
                      CStdStr<WCHAR>(), GetInterfaceSetting());
    StoreSettings(oldStack, oldInterface, oldPort, oldBaudrate, oldTimeout, oldProxy);
    Connect(nullptr);
    return false;
  }
  if (baudrate == oldBaudrate && timeout == oldTimeout) return true;
  if (!SetProtocolStackSettings(m_nChannelHandle, baudrate, timeout, true, nullptr)) return false;
  NotifyProjectModified();
  return true;
}

namespace {

std::mutex& DialogLock() {
  static std::mutex lock;
  return lock;
}
CommunicationPropertiesDialog& Dialog() {
  static CommunicationPropertiesDialog dialog;
  return dialog;
}

}  // namespace

CommunicationPropertiesDialog CDtmCommChannel::SetCommunicationPropertiesDialog(CommunicationPropertiesDialog dialog) {
  std::lock_guard<std::mutex> lock(DialogLock());
  std::swap(Dialog(), dialog);
  return dialog;
}

bool CDtmCommChannel::ShowCommunicationProperties(const CStdStr<WCHAR>& title) {
  CommunicationPropertiesDialog dialog;
  {
    std::lock_guard<std::mutex> lock(DialogLock());
    dialog = Dialog();
  }
  SCommunicationSettings settings;
  GetCurrentSettings(&settings.protocolStack, &settings.interfaceName, &settings.port, &settings.baudrate,
                     &settings.timeout, &settings.proxyProgId);
  CStdStr<WCHAR> protocol;
  if (GetCurrentProtocol() != nullptr && GetCurrentProtocol()->GetBusCategory() != nullptr) {
    protocol = GetCurrentProtocol()->GetBusCategory()->GetBusCategoryName();
  }
  // The dialog is modal: the channel is not locked while the user chooses.
  if (!dialog || !dialog(title, protocol, settings, GetModel())) return true;
  return ChangeCommunicationSettings(settings.protocolStack, settings.interfaceName, settings.port, settings.baudrate,
                                     settings.timeout, settings.proxyProgId);
}

bool CDtmCommChannel::NotifyTimeoutChanged(std::uint32_t timeout) {
  if (m_pDeviceType == nullptr) return false;
  auto derived = static_cast<std::uint32_t>(std::trunc(static_cast<double>(timeout) * kCommandTimeoutShare));
  derived = std::max(derived, kShortestCommandTimeout);
  return m_pDeviceType->OnChannelTimeoutChanged(m_nChannelHandle, derived, true);
}

bool CDtmCommChannel::NotifyProjectModified() {
  CFdtContainerWrapper* container = GetContainer();
  if (m_pDeviceType == nullptr || container == nullptr || container->GetProject() == nullptr) return false;
  return SUCCEEDED(container->GetProject()->ProjectRequest());
}

bool CDtmCommChannel::AssignChildNodeId(const CStdStr<WCHAR>& systemTag) {
  if (m_pDeviceType == nullptr || GetContainer() == nullptr) return false;
  std::uint8_t nodeId = 0;
  if (!GetChildNodeId(systemTag, &nodeId)) return false;
  if (nodeId != 0) return true;
  std::vector<std::uint8_t> used;
  if (!CollectChildNodeIds(systemTag, &used)) return false;
  for (std::uint8_t candidate = 1; candidate <= kLastNodeId; ++candidate) {
    if (std::find(used.begin(), used.end(), candidate) == used.end()) return SetChildNodeId(systemTag, candidate);
  }
  return false;
}

bool CDtmCommChannel::CollectChildNodeIds(const CStdStr<WCHAR>& leaveOut, std::vector<std::uint8_t>* used) {
  std::vector<CStdStr<WCHAR>> tags;
  if (used == nullptr || !ChildTags(&tags)) return false;
  used->clear();
  for (const CStdStr<WCHAR>& tag : tags) {
    std::uint8_t nodeId = 0;
    if (tag != leaveOut && GetChildNodeId(tag, &nodeId)) used->push_back(nodeId);
  }
  return true;
}

bool CDtmCommChannel::GetChildNodeId(const CStdStr<WCHAR>& systemTag, std::uint8_t* nodeId) {
  if (GetContainer() == nullptr || nodeId == nullptr) return false;
  ChildParameters child(*GetContainer(), systemTag);
  VARIANT value;
  bool read = child.Read(u"NodeId", &value) && SUCCEEDED(VariantChangeType(&value, &value, 0, VT_UI1));
  if (read) *nodeId = value.bVal;
  VariantClear(&value);
  return read;
}

bool CDtmCommChannel::SetChildNodeId(const CStdStr<WCHAR>& systemTag, std::uint8_t nodeId) {
  if (GetContainer() == nullptr) return false;
  ChildParameters child(*GetContainer(), systemTag);
  if (child.Get() == nullptr) return true;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = nodeId;
  return SUCCEEDED(child.Get()->SetPrivateParameter(korvel::com::CComBSTR(u"NodeId"), value));
}
