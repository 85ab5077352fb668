#include "dtm/core/FdtChannelImpl.h"

#include <limits>

#include "common/XmlReader.h"
#include "dtm/core/ContainerWrapper.h"
#include "fdt/documents/StringTokenizer.h"
#include "platform/com/bstr.h"

using korvel::com::CComPtr;

const CRuntimeClass CFdtChannelImpl::thisClass{"CFdtChannelImpl", 0xFFFF, nullptr, nullptr};
const CRuntimeClass* CFdtChannelImpl::GetRuntimeClass() const { return &thisClass; }

CFdtChannelImpl::CFdtChannelImpl()
    : m_pProtocols(std::make_unique<CFdtChannelProtocolsImpl>()),
      m_pPrivateParameters(std::make_unique<CDtmPrivateParameterManager>()),
      m_pFunctionsRoot(std::make_unique<CDtmFunctionsImpl>()) {
  m_pFunctionsRoot->SetTexts(u"functions", u"Functions", CStdStr<WCHAR>());
}

CFdtChannelImpl::~CFdtChannelImpl() {
  m_Children.clear();
  m_pCurrentProtocol = nullptr;
  m_pProtocols.reset();
  m_DeviceTypes.clear();
  m_pPrivateParameters.reset();
  m_pFunctionsRoot.reset();
}

bool CFdtChannelImpl::SetParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  CDtmPrivateParameterEntry* entry = m_pPrivateParameters ? m_pPrivateParameters->FindEntry(name) : nullptr;
  if (entry == nullptr) return false;
  const bool stored = entry->SetValue(value);
  CStdStr<WCHAR> path;
  if (stored && m_pContainer != nullptr && GetChannelPath(path)) {
    m_pContainer->NotifyChannelPrivateParameterChanged(m_sSystemTag, path, name, value);
  }
  return stored;
}

bool CFdtChannelImpl::GetParameter(const CStdStr<WCHAR>& name, VARIANT* value) {
  const VARIANT* stored = m_pPrivateParameters ? m_pPrivateParameters->FindValue(name) : nullptr;
  if (value == nullptr || stored == nullptr) return false;
  VariantInit(value);
  return SUCCEEDED(VariantCopy(value, stored));
}

bool CFdtChannelImpl::ValidateAddChild(const CStdStr<WCHAR>& systemTag) {
  for (const auto& child : m_Children) {
    if (child->GetSystemTag() == systemTag) return false;
  }
  return true;
}

bool CFdtChannelImpl::ValidateRemoveChild(const CStdStr<WCHAR>& systemTag) { return !ValidateAddChild(systemTag); }

bool CFdtChannelImpl::OnAddChild(const CStdStr<WCHAR>& systemTag) {
  if (!ValidateAddChild(systemTag)) return false;
  m_Children.push_back(std::make_unique<CChildDtm>(systemTag));
  if (m_pContainer != nullptr && m_pProtocols && m_pCurrentProtocol == nullptr) {
    korvel::fdt::OwnedList<CBusCategory> categories;
    if (m_pContainer->GetChildBusCategories(systemTag, categories)) {
      std::vector<CBusCategory*> list;
      for (const auto& category : categories) list.push_back(category.get());
      CFdtChannelProtocolImpl* protocol = nullptr;
      if (m_pProtocols->FindCommonProtocol(&list, &protocol)) m_pCurrentProtocol = protocol;
    }
  }
  return true;
}

bool CFdtChannelImpl::OnRemoveChild(const CStdStr<WCHAR>& systemTag) {
  for (auto it = m_Children.begin(); it != m_Children.end(); ++it) {
    if ((*it)->GetSystemTag() != systemTag) continue;
    m_Children.erase(it);
    if (m_Children.empty()) m_pCurrentProtocol = nullptr;
    return true;
  }
  return false;
}

bool CFdtChannelImpl::SetChildrenAddresses(const WCHAR* deviceList, BSTR* result) {
  auto list = std::make_unique<CDeviceList>();
  if (!list->Load(deviceList)) return false;
  bool addressed = true;
  for (const auto& device : list->GetDevices()) {
    if (!SetChildAddress(device->GetSystemTag(), device->GetBusAddress())) addressed = false;
  }
  if (result != nullptr) *result = korvel::com::NewBstr(CStdStr<WCHAR>(deviceList));
  return addressed;
}

bool CFdtChannelImpl::SetChildAddress(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& address) {
  std::vector<CStdStr<WCHAR>> names;
  std::vector<CStdStr<WCHAR>> values;
  if (!SplitNameValuePairs(address, names, values)) return false;
  bool set = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::int64_t number = 0;
    if (m_pContainer == nullptr || !korvel::dtm::ParseDecimal(values[i], std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max(), number)) {
      set = false;
      continue;
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = static_cast<LONG>(number);
    if (!m_pContainer->SetDtmPrivateParameter(systemTag, names[i], value)) set = false;
  }
  return set;
}

CFdtChannelProtocolImpl* CFdtChannelImpl::ProtocolOfChannel() const {
  if (m_pCurrentProtocol != nullptr) return m_pCurrentProtocol;
  if (!m_pProtocols || m_pProtocols->GetProtocols().empty()) return nullptr;
  return m_pProtocols->GetProtocols().front().get();
}

CStdStr<WCHAR> CFdtChannelImpl::GetChannelId() const {
  const CFdtChannelProtocolImpl* protocol = ProtocolOfChannel();
  if (protocol == nullptr || protocol->GetParameters() == nullptr) return CStdStr<WCHAR>();
  return protocol->GetParameters()->GetId();
}

bool CFdtChannelImpl::GetChannelPath(CStdStr<WCHAR>& path) {
  const CFdtChannelProtocolImpl* protocol = ProtocolOfChannel();
  if (protocol == nullptr || protocol->GetParameters() == nullptr) return false;
  path = m_sSystemTag + u"/" + protocol->GetParameters()->GetId();
  return true;
}

bool CFdtChannelImpl::GetChannelParameters(const CStdStr<WCHAR>& parameterPath, const CStdStr<WCHAR>& protocolId,
                                           BSTR* parameters) {
  return m_pProtocols && m_pProtocols->GetParameters(parameterPath, protocolId, parameters);
}

bool CFdtChannelImpl::SetChannelParameters(const CStdStr<WCHAR>& parameterPath, const CStdStr<WCHAR>& protocolId,
                                           const CStdStr<WCHAR>& /*parameters*/) {
  return m_pProtocols && m_pProtocols->SetParameters(parameterPath, protocolId);
}

bool CFdtChannelImpl::GetSupportedProtocols(BSTR* protocols) { return m_pProtocols && m_pProtocols->GetXml(protocols); }

void CFdtChannelImpl::SetContainer(CFdtContainerWrapper* container) {
  m_pContainer = container;
  if (m_pFunctionsRoot) m_pFunctionsRoot->SetContainer(container);
}

bool CFdtChannelImpl::StartRefresh() {
  m_nRefreshing = 1;
  return true;
}

bool CFdtChannelImpl::StopRefresh() {
  m_nRefreshing = 0;
  return true;
}

bool CFdtChannelImpl::SetRefreshRate(ULONG rate) {
  m_nRefreshRate = rate;
  return true;
}

bool CFdtChannelImpl::SetChannelData(const CStdStr<WCHAR>& id, const CStdStr<WCHAR>& tag,
                                     const CStdStr<WCHAR>& description, const CStdStr<WCHAR>& version,
                                     LONG maximumChildren, LONG internal) {
  return m_pProtocols && m_pProtocols->ApplySettings(id, tag, description, version, maximumChildren, internal);
}

bool CFdtChannelImpl::SavePrivateParameters(CXmlReader* writer) {
  return !m_pPrivateParameters || m_pPrivateParameters->Save(writer);
}

bool CFdtChannelImpl::Load(CXmlReader* reader, int /*index*/) {
  if (!m_pPrivateParameters) return true;
  const bool loaded = m_pPrivateParameters->Load(reader);
  OnParametersLoaded();
  return loaded;
}

bool CFdtChannelImpl::ResetParameters() {
  if (!m_pPrivateParameters) return false;
  m_pPrivateParameters->DeleteAll();
  return true;
}

bool CFdtChannelImpl::AddProtocol(CFdtChannelProtocolImpl* protocol, bool makeCurrent) {
  if (!m_pProtocols) {
    delete protocol;
    return false;
  }
  if (makeCurrent) m_pCurrentProtocol = protocol;
  if (protocol == nullptr) return false;
  m_pProtocols->Add(protocol);
  return true;
}

bool CFdtChannelImpl::WriteChannelReference(XML_PARSER* document) const {
  if (document == nullptr || !document->AddChildElement(u"fdt:ChannelReference")) return false;
  document->SetAttribute(u"idref", GetChannelId());
  korvel::fdt::ReturnToParent(*document);
  return true;
}

bool CFdtChannelImpl::IsFirstChild(const CStdStr<WCHAR>& systemTag) const {
  return !m_Children.empty() && m_Children.front()->GetSystemTag() == systemTag;
}

bool CFdtChannelImpl::GetFirstChild(CStdStr<WCHAR>* systemTag) const {
  if (m_Children.empty()) return false;
  if (systemTag != nullptr) *systemTag = m_Children.front()->GetSystemTag();
  return true;
}

bool CFdtChannelImpl::CreateChildDtms(CFdtContainerWrapper* container) {
  CStdStr<WCHAR> path;
  if (container == nullptr || !GetChannelPath(path)) return false;
  bool created = true;
  for (const auto& deviceType : m_DeviceTypes) {
    korvel::com::CComBSTR init;
    if (!deviceType->GetInitXml(&init)) {
      created = false;
      continue;
    }
    if (!container->CreateChild(CStdStr<WCHAR>(init), path)) created = false;
  }
  return created;
}

bool CFdtChannelImpl::SendScanResponse(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& document) {
  return m_pContainer != nullptr && m_pContainer->NotifyScanResponse(name, document);
}

bool CFdtChannelImpl::SendScanFinished(const CStdStr<WCHAR>& document) {
  CStdStr<WCHAR> path;
  return m_pContainer != nullptr && GetChannelPath(path) && m_pContainer->NotifyPrivateContainerEvent(path, document);
}

template <class Call>
bool CFdtChannelImpl::ForEachChildDtm(Call call) {
  CStdStr<WCHAR> path;
  std::vector<CStdStr<WCHAR>> children;
  if (m_pContainer == nullptr || !GetChannelPath(path) || !m_pContainer->GetChildTags(m_sSystemTag, path, children)) {
    return false;
  }
  bool passed = true;
  for (const CStdStr<WCHAR>& child : children) {
    CComPtr<IDtm> dtm;
    if (!m_pContainer->GetDtm(child, &dtm)) continue;
    CComPtr<IDeviceParameter> parameters;
    dtm->QueryInterface(IID_IDeviceParameter, reinterpret_cast<void**>(&parameters));
    if (!parameters || FAILED(call(parameters.p))) passed = false;
    parameters.Release();
    dtm.Release();
    m_pContainer->ReleaseDtm(child);
  }
  return passed;
}

bool CFdtChannelImpl::SetChildDeviceParameter(bool backup, const CStdStr<WCHAR>& name, const VARIANT& value) {
  return ForEachChildDtm([&](IDeviceParameter* child) {
    return child->SetDeviceParameter(korvel::com::CComBSTR(name), value, backup ? VARIANT_TRUE : VARIANT_FALSE,
                                     VARIANT_FALSE);
  });
}

bool CFdtChannelImpl::RestoreChildDeviceParameter(const CStdStr<WCHAR>& name) {
  return ForEachChildDtm([&](IDeviceParameter* child) {
    return child->RestoreDeviceParameter(korvel::com::CComBSTR(name), VARIANT_FALSE);
  });
}

void CFdtChannelImpl::AddDeviceType(CDtmDeviceType* deviceType) {
  if (deviceType) m_DeviceTypes.emplace_back(deviceType);
}
