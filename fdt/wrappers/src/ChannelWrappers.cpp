#include "fdt/wrappers/ChannelWrappers.h"

#include <algorithm>

#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/EventManager.h"

using korvel::com::CComPtr;

namespace {

template <class I>
void QueryFrom(IUnknown* object, CComPtr<I>& target) {
  target.Release();
  if (object) object->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&target));
}

bool IsTrue(HRESULT hr, VARIANT_BOOL answer) { return SUCCEEDED(hr) && answer == VARIANT_TRUE; }

// A DTM's count is another module's word: no DTM has more channels than this, and a larger count is not
// walked item by item.
constexpr LONG kMaxChannels = 1024;

}  // namespace

CFdtChannelWrapper::CFdtChannelWrapper() : m_pProtocols(std::make_unique<CFdtChannelProtocols>()) {}

CFdtChannelWrapper::~CFdtChannelWrapper() {
  m_pProtocols.reset();
  m_pFunctionAccess.Release();
  m_pScan.Release();
  m_pSubTopology2.Release();
  m_pSubTopology.Release();
  m_pCommunication.Release();
  m_pChannel.Release();
}

bool CFdtChannelWrapper::Attach(IFdtChannel* channel) {
  m_pChannel = channel;
  QueryFrom(channel, m_pCommunication);
  QueryFrom(channel, m_pSubTopology);
  QueryFrom(channel, m_pSubTopology2);
  QueryFrom(channel, m_pScan);
  QueryFrom(channel, m_pFunctionAccess);
  return m_pCommunication && m_pSubTopology;
}

void CFdtChannelWrapper::Assign(const CFdtChannelWrapper& other) {
  if (this == &other) return;
  m_pChannel = other.m_pChannel;
  m_pCommunication = other.m_pCommunication;
  m_pSubTopology = other.m_pSubTopology;
  m_pSubTopology2 = other.m_pSubTopology2;
  m_pScan = other.m_pScan;
  m_pFunctionAccess = other.m_pFunctionAccess;
  m_Context = other.m_Context;
  if (m_pProtocols && other.m_pProtocols) *m_pProtocols->GetBusCategories() = *other.m_pProtocols->GetBusCategories();
}

bool CFdtChannelWrapper::GetPrivateParameter(const CStdStr<WCHAR>& name, VARIANT* value) {
  CComPtr<IPrivateDtmParameter> parameters;
  QueryFrom(m_pChannel, parameters);
  if (!parameters || value == nullptr) return false;
  BSTR argument = StringToBstr(name);
  const HRESULT hr = parameters->GetPrivateParameter(argument, value);
  SysFreeString(argument);
  return SUCCEEDED(hr);
}

bool CFdtChannelWrapper::SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  CComPtr<IPrivateDtmParameter> parameters;
  QueryFrom(m_pChannel, parameters);
  if (!parameters) return false;
  BSTR argument = StringToBstr(name);
  const HRESULT hr = parameters->SetPrivateParameter(argument, value);
  SysFreeString(argument);
  return SUCCEEDED(hr);
}

bool CFdtChannelWrapper::GetName(CStdStr<WCHAR>& name) {
  name.clear();
  VARIANT value;
  VariantInit(&value);
  const bool read = GetPrivateParameter(u"Name", &value);
  if (read && value.vt == VT_BSTR && value.bstrVal) name = CStdStr<WCHAR>(value.bstrVal);
  VariantClear(&value);
  return read;
}

bool CFdtChannelWrapper::ValidateAddChild(const CStdStr<WCHAR>& systemTag) {
  if (!m_pSubTopology) return false;
  BSTR tag = StringToBstr(systemTag);
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = m_pSubTopology->ValidateAddChild(tag, &answer);
  SysFreeString(tag);
  return IsTrue(hr, answer);
}

bool CFdtChannelWrapper::ValidateRemoveChild(const CStdStr<WCHAR>& systemTag) {
  if (!m_pSubTopology) return false;
  BSTR tag = StringToBstr(systemTag);
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = m_pSubTopology->ValidateRemoveChild(tag, &answer);
  SysFreeString(tag);
  return IsTrue(hr, answer);
}

bool CFdtChannelWrapper::OnAddChild(const CStdStr<WCHAR>& systemTag) {
  if (!m_pSubTopology) return false;
  BSTR tag = StringToBstr(systemTag);
  const HRESULT hr = m_pSubTopology->OnAddChild(tag);
  SysFreeString(tag);
  return hr == S_OK;
}

bool CFdtChannelWrapper::OnRemoveChild(const CStdStr<WCHAR>& systemTag) {
  if (!m_pSubTopology) return false;
  BSTR tag = StringToBstr(systemTag);
  const HRESULT hr = m_pSubTopology->OnRemoveChild(tag);
  SysFreeString(tag);
  return hr == S_OK;
}

bool CFdtChannelWrapper::ScanRequest(const CStdStr<WCHAR>& invokeId, const CStdStr<WCHAR>& protocolId) {
  if (!m_pScan) return false;
  BSTR request = nullptr;
  const bool written = korvel::fdt::WriteDocument(
      &request,
      {{u"xmlns", u"x-schema:FDTTopologyScanRequestSchema.xml"}, {u"xmlns:fdt", korvel::fdt::kSchemaDataTypes}},
      [&](XML_PARSER& document) {
        if (!document.AddChildElement(u"ScanMode")) return false;
        document.SetAttribute(u"scanMode", u"allAddresses");
        document.SetAttribute(u"busCategory", protocolId);
        korvel::fdt::ReturnToParent(document);
        return true;
      });
  if (!written) return false;
  BSTR id = StringToBstr(invokeId);
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = m_pScan->ScanRequest(id, request, &answer);
  SysFreeString(id);
  SysFreeString(request);
  return IsTrue(hr, answer);
}

bool CFdtChannelWrapper::ReadFunctions(CDtmFunctions* functions, void* owner) {
  if (functions == nullptr || !m_pFunctionAccess || !m_Context.m_pUserContext ||
      !m_Context.m_pUserContext->GetOperationPhase())
    return false;
  BSTR phase = nullptr;
  if (!m_Context.m_pUserContext->GetOperationPhase()->GetXml(&phase)) return false;
  const bool loaded = functions->LoadFromDtmAccess(m_pFunctionAccess, phase, m_Context.m_pEventManager, nullptr, owner);
  SysFreeString(phase);
  if (loaded) functions->SetControlHost(m_Context.m_pControlHost);
  return loaded;
}

// --- CDtmChannels ---------------------------------------------------------------------------------------

bool CDtmChannels::DeleteAll() {
  m_Channels.clear();
  return true;
}

bool CDtmChannels::ReadFromDtm(IUnknown* dtm) {
  CComPtr<IDtmChannel> dtmChannel;
  QueryFrom(dtm, dtmChannel);
  CComPtr<IFdtChannelCollection> collection;
  LONG count = 0;
  if (!dtmChannel || FAILED(dtmChannel->GetChannels(&collection)) || !collection || FAILED(collection->Count(&count)))
    return false;
  for (LONG index = 1; index <= std::min(count, kMaxChannels); ++index) {
    VARIANT item;
    VariantInit(&item);
    item.vt = VT_I4;
    item.lVal = index;
    CComPtr<IFdtChannel> channel;
    if (FAILED(collection->Item(&item, &channel)) || !channel) continue;
    auto wrapper = std::make_unique<CFdtChannelWrapper>();
    wrapper->SetContext(m_Context);
    wrapper->Attach(channel);
    m_Channels.push_back(std::move(wrapper));
  }
  return true;
}
