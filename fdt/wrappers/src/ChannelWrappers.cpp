/*
 * Wraps one FDT channel of a DTM, and the list of channels a DTM offers. Attach asks the channel
 * for its COM interfaces and keeps them; later calls go through these pointers and turn HRESULT
 * and VARIANT_BOOL answers into a plain bool, where false can also mean that the channel lacks the
 * interface. CDtmChannels::ReadFromDtm creates a wrapper per channel, gives it the list's context
 * and attaches it. The list owns its wrappers; GetChannels and GetChannel only lend pointers to
 * them.
 */
#include "fdt/wrappers/ChannelWrappers.h"

#include <algorithm>

#include "platform/com/bstr.h"

using korvel::com::CComBSTR;
using korvel::com::CComPtr;

namespace {

template <class I>
void QueryFrom(IUnknown* object, CComPtr<I>& target) {
  // Released first, so that a null object leaves the target null instead of holding the interface
  // of an earlier object.
  target.Release();
  if (object) object->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&target));
}

// A yes needs both a successful call and exactly VARIANT_TRUE (-1); an answer of 1 counts as no.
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

// Keeps whatever interfaces the channel has, even when the result is false. Communication and
// sub-topology decide the result; the second sub-topology interface, scan and function access are
// optional, and their methods return false without them.
bool CFdtChannelWrapper::Attach(IFdtChannel* channel) {
  m_pChannel = channel;
  QueryFrom(channel, m_pCommunication);
  QueryFrom(channel, m_pSubTopology);
  QueryFrom(channel, m_pSubTopology2);
  QueryFrom(channel, m_pScan);
  QueryFrom(channel, m_pFunctionAccess);
  return m_pCommunication && m_pSubTopology;
}

// The copy refers to the same COM objects as the other wrapper. Of the protocols only the bus
// categories are copied, by value, so each wrapper keeps its own protocols object.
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
  return SUCCEEDED(parameters->GetPrivateParameter(CComBSTR(name), value));
}

bool CFdtChannelWrapper::SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  CComPtr<IPrivateDtmParameter> parameters;
  QueryFrom(m_pChannel, parameters);
  if (!parameters) return false;
  return SUCCEEDED(parameters->SetPrivateParameter(CComBSTR(name), value));
}

// True means that the parameter was read, not that a name was found: a value that is no string, or
// a null one, gives true with an empty name.
bool CFdtChannelWrapper::GetName(CStdStr<WCHAR>& name) {
  name.clear();
  VARIANT value;
  VariantInit(&value);
  const bool read = GetPrivateParameter(u"Name", &value);
  if (read && value.vt == VT_BSTR && value.bstrVal) name = CStdStr<WCHAR>(value.bstrVal);
  VariantClear(&value);
  return read;
}

namespace {
// One question of the channel's IPrivateFdtChannel.
bool AskPrivateChannel(IFdtCommunication* communication,
                       HRESULT (STDMETHODCALLTYPE IPrivateFdtChannel::*question)(VARIANT_BOOL*), bool anyNonZero) {
  // A channel without the private interface and a failed call both answer false. With anyNonZero
  // an answer of 1 is a yes; without it only VARIANT_TRUE is.
  CComPtr<IPrivateFdtChannel> channel;
  QueryFrom(communication, channel);
  if (!channel) return false;
  VARIANT_BOOL answer = VARIANT_FALSE;
  if (FAILED((channel.p->*question)(&answer))) return false;
  return anyNonZero ? answer != VARIANT_FALSE : answer == VARIANT_TRUE;
}
}  // namespace

bool CFdtChannelWrapper::GetAttachedObject() {
  return AskPrivateChannel(m_pCommunication, &IPrivateFdtChannel::IsAttached, true);
}

bool CFdtChannelWrapper::QueryChannelFlag() {
  return AskPrivateChannel(m_pCommunication, &IPrivateFdtChannel::QueryChannelFlag, false);
}

bool CFdtChannelWrapper::IsCommunicationChannel() {
  return AskPrivateChannel(m_pCommunication, &IPrivateFdtChannel::IsCommunicationChannel, false);
}

bool CFdtChannelWrapper::GetChannelPath(CStdStr<WCHAR>& path) {
  if (!m_pChannel) return false;
  CComBSTR text;
  // A failed call leaves the caller's path as it was.
  const HRESULT hr = m_pChannel->GetChannelPath(&text);
  if (SUCCEEDED(hr)) path = CStdStr<WCHAR>(text);
  return SUCCEEDED(hr);
}

bool CFdtChannelWrapper::ValidateAddChild(const CStdStr<WCHAR>& systemTag) {
  if (!m_pSubTopology) return false;
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = m_pSubTopology->ValidateAddChild(CComBSTR(systemTag), &answer);
  return IsTrue(hr, answer);
}

bool CFdtChannelWrapper::ValidateRemoveChild(const CStdStr<WCHAR>& systemTag) {
  if (!m_pSubTopology) return false;
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = m_pSubTopology->ValidateRemoveChild(CComBSTR(systemTag), &answer);
  return IsTrue(hr, answer);
}

bool CFdtChannelWrapper::OnAddChild(const CStdStr<WCHAR>& systemTag) {
  if (!m_pSubTopology) return false;
  // Compared with S_OK and not tested with SUCCEEDED, so S_FALSE counts as a refusal.
  // OnRemoveChild follows the same rule.
  return m_pSubTopology->OnAddChild(CComBSTR(systemTag)) == S_OK;
}

bool CFdtChannelWrapper::OnRemoveChild(const CStdStr<WCHAR>& systemTag) {
  if (!m_pSubTopology) return false;
  return m_pSubTopology->OnRemoveChild(CComBSTR(systemTag)) == S_OK;
}

// Builds a request document with one ScanMode element that asks for all addresses on the given bus
// category, then sends it under the caller's invoke id. True means that the channel accepted the
// request.
bool CFdtChannelWrapper::ScanRequest(const CStdStr<WCHAR>& invokeId, const CStdStr<WCHAR>& protocolId) {
  if (!m_pScan) return false;
  CComBSTR request;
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
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = m_pScan->ScanRequest(CComBSTR(invokeId), request, &answer);
  return IsTrue(hr, answer);
}

// --- CDtmChannels ---------------------------------------------------------------------------------------

bool CDtmChannels::DeleteAll() {
  m_Channels.clear();
  return true;
}

// Appends to the list without emptying it, so a second reading needs DeleteAll first. A DTM with
// no channels gives true and adds nothing.
bool CDtmChannels::ReadFromDtm(IUnknown* dtm) {
  CComPtr<IDtmChannel> dtmChannel;
  QueryFrom(dtm, dtmChannel);
  CComPtr<IFdtChannelCollection> collection;
  LONG count = 0;
  if (!dtmChannel || FAILED(dtmChannel->GetChannels(&collection)) || !collection || FAILED(collection->Count(&count)))
    return false;
  // The collection counts from 1: a count of 3 asks for items 1, 2 and 3, and a count of 5000
  // stops after item 1024.
  for (LONG index = 1; index <= std::min(count, kMaxChannels); ++index) {
    VARIANT item;
    VariantInit(&item);
    item.vt = VT_I4;
    item.lVal = index;
    CComPtr<IFdtChannel> channel;
    // A channel that can't be fetched is skipped, so a position in m_Channels need not be the item
    // number minus 1.
    if (FAILED(collection->Item(&item, &channel)) || !channel) continue;
    auto wrapper = std::make_unique<CFdtChannelWrapper>();
    wrapper->SetContext(m_Context);
    // The result is not used: a channel without communication or sub-topology stays in the list.
    wrapper->Attach(channel);
    m_Channels.push_back(std::move(wrapper));
  }
  return true;
}

std::unique_ptr<CFdtChannelWrapper> CFdtChannelWrapper::Clone() const {
  auto copy = std::make_unique<CFdtChannelWrapper>();
  copy->Assign(*this);
  return copy;
}

// Lends the pointer without adding a reference, so the caller must not release it. The result is
// true even when the pointer is null.
bool CFdtChannelWrapper::GetCommunication(IFdtCommunication** communication) const {
  if (communication == nullptr) return false;
  *communication = m_pCommunication;
  return true;
}

bool CFdtChannelWrapper::CallSubTopology2(BSTR deviceList, BSTR* result) {
  return m_pSubTopology2 && SUCCEEDED(m_pSubTopology2->SetChildrenAddresses(deviceList, result));
}

// Fills the caller's object and leaves m_pProtocols alone.
bool CFdtChannelWrapper::ReadProtocols(CFdtChannelProtocols* protocols) const {
  return protocols != nullptr && protocols->LoadFromChannel(m_pCommunication);
}

bool CFdtChannelWrapper::HasChannelPath(const CStdStr<WCHAR>& path) const {
  return m_pProtocols && m_pProtocols->HasChannelPath(path);
}

CFdtChannelProtocol* CFdtChannelWrapper::GetFirstProtocol() const {
  return m_pProtocols ? m_pProtocols->GetFirstProtocol() : nullptr;
}

// The pointers stay valid until DeleteAll or the end of this list.
bool CDtmChannels::GetChannels(std::vector<CFdtChannelWrapper*>* list) const {
  if (list == nullptr) return false;
  list->clear();
  for (const auto& channel : m_Channels) list->push_back(channel.get());
  return true;
}

// The index counts from 0 here, unlike the item numbers of the DTM's collection.
CFdtChannelWrapper* CDtmChannels::GetChannel(int index) const {
  if (index < 0 || index >= static_cast<int>(m_Channels.size())) return nullptr;
  return m_Channels[static_cast<std::size_t>(index)].get();
}
