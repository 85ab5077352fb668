#include "dtm/core/ContainerWrapper.h"

#include "dtm/core/DtmParameters.h"
#include "fdt/documents/SystemTagList.h"

using korvel::com::CComBSTR;
using korvel::com::CComPtr;

namespace {

template <class I>
void QueryFrom(IUnknown* object, CComPtr<I>& target) {
  target.Release();
  if (object) object->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&target));
}

}  // namespace

CFdtContainerWrapper::CFdtContainerWrapper() = default;

CFdtContainerWrapper::~CFdtContainerWrapper() {
  m_pPrivateContainerEvents.Release();
  m_pOptions.Release();
  m_pProject.Release();
  m_pHelp.Release();
  m_pFirmwareFilePool.Release();
  m_pVersionFilePool.Release();
  m_pTopology.Release();
  m_pContainer.Release();
  m_pScanEvents.Release();
  korvel::CLockGuard guard(m_EventsLock);
  m_pEvents.Release();
}

bool CFdtContainerWrapper::Attach(IFdtContainer* container) {
  if (container == nullptr) return false;
  m_pContainer = container;
  CComPtr<IDtmEvents> events;
  QueryFrom(container, events);
  if (!events) return false;
  {
    korvel::CLockGuard guard(m_EventsLock);
    m_pEvents = events;
  }
  QueryFrom(container, m_pTopology);
  QueryFrom(container, m_pScanEvents);
  QueryFrom(container, m_pVersionFilePool);
  QueryFrom(container, m_pFirmwareFilePool);
  QueryFrom(container, m_pHelp);
  QueryFrom(container, m_pProject);
  QueryFrom(container, m_pOptions);
  QueryFrom(container, m_pPrivateContainerEvents);
  return true;
}

IDtmEvents* CFdtContainerWrapper::GetFrameEvents() {
  korvel::CLockGuard guard(m_EventsLock);
  IDtmEvents* events = m_pEvents;
  if (events) events->AddRef();
  return events;
}

// --- notifications --------------------------------------------------------------------------------------

bool CFdtContainerWrapper::NotifyPreparedToRelease(const CStdStr<WCHAR>& systemTag) {
  CComPtr<IDtmEvents> events;
  events.Attach(GetFrameEvents());
  return events && SUCCEEDED(events->OnPreparedToRelease(CComBSTR(systemTag)));
}

bool CFdtContainerWrapper::NotifyPreparedToReleaseCommunication(const CStdStr<WCHAR>& systemTag) {
  CComPtr<IDtmEvents> events;
  events.Attach(GetFrameEvents());
  return events && SUCCEEDED(events->OnPreparedToReleaseCommunication(CComBSTR(systemTag)));
}

bool CFdtContainerWrapper::NotifyOnlineState(const CStdStr<WCHAR>& systemTag, bool online) {
  CComPtr<IDtmEvents> events;
  events.Attach(GetFrameEvents());
  return events && SUCCEEDED(events->OnOnlineStateChanged(CComBSTR(systemTag), online ? VARIANT_TRUE : VARIANT_FALSE));
}

bool CFdtContainerWrapper::NotifyErrorMessage(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& message) {
  CComPtr<IDtmEvents> events;
  events.Attach(GetFrameEvents());
  return events && SUCCEEDED(events->OnErrorMessage(CComBSTR(systemTag), CComBSTR(message)));
}

bool CFdtContainerWrapper::NotifyApplicationClosed(const CStdStr<WCHAR>& invokeId) {
  return SendApplicationClosed(this, invokeId);
}

bool CFdtContainerWrapper::NotifyPrivateParameterChanged(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& name,
                                                         const VARIANT& value) {
  CStdStr<WCHAR> parentTag;
  if (GetParentTag(systemTag, parentTag) && !parentTag.empty()) {
    CComPtr<IDtm> parent;
    if (GetDtm(parentTag, &parent)) {
      CComPtr<IPrivateDtmChildEvents> childEvents;
      QueryFrom(parent, childEvents);
      if (childEvents) childEvents->OnChildPrivateParameterChanged(CComBSTR(systemTag), CComBSTR(name), value);
      childEvents.Release();
      parent.Release();
      ReleaseDtm(parentTag);
    }
  }
  CComPtr<IDtmEvents> events;
  events.Attach(GetFrameEvents());
  CComPtr<IPrivateDtmEvents2> privateEvents;
  QueryFrom(events, privateEvents);
  return privateEvents &&
         SUCCEEDED(privateEvents->OnPrivateParameterChanged(CComBSTR(systemTag), CComBSTR(name), value));
}

bool CFdtContainerWrapper::NotifyChannelPrivateParameterChanged(const CStdStr<WCHAR>& systemTag,
                                                                const CStdStr<WCHAR>& channelPath,
                                                                const CStdStr<WCHAR>& name, const VARIANT& value) {
  CComPtr<IPrivateFdtChannelEvents> channelEvents;
  QueryFrom(m_pContainer, channelEvents);
  return channelEvents && SUCCEEDED(channelEvents->OnChannelPrivateParameterChanged(
                              CComBSTR(systemTag), CComBSTR(channelPath), CComBSTR(name), value));
}

bool CFdtContainerWrapper::SetItemIdentification(const CStdStr<WCHAR>& systemTag, WORD softwareVersion,
                                                 WORD hardwareVersion, WORD applicationNumber,
                                                 WORD applicationVersion) {
  CComPtr<IDtmEvents> events;
  events.Attach(GetFrameEvents());
  CComPtr<IPrivateDtmEvents2> privateEvents;
  QueryFrom(events, privateEvents);
  return privateEvents &&
         SUCCEEDED(privateEvents->SetItemIdentification(CComBSTR(systemTag), softwareVersion, hardwareVersion,
                                                        applicationNumber, applicationVersion));
}

namespace {

// The frame's private DTM events, or null when it offers none.
CComPtr<IPrivateDtmEvents2> PrivateEvents(CFdtContainerWrapper& container) {
  CComPtr<IDtmEvents> events;
  events.Attach(container.GetFrameEvents());
  CComPtr<IPrivateDtmEvents2> privateEvents;
  QueryFrom(events, privateEvents);
  return privateEvents;
}

}  // namespace

bool CFdtContainerWrapper::RequestStopRefresh(const CStdStr<WCHAR>& systemTag) {
  CComPtr<IPrivateDtmEvents2> events = PrivateEvents(*this);
  return events && SUCCEEDED(events->RequestStopRefresh(CComBSTR(systemTag)));
}

bool CFdtContainerWrapper::RequestStartRefresh(const CStdStr<WCHAR>& systemTag) {
  CComPtr<IPrivateDtmEvents2> events = PrivateEvents(*this);
  return events && SUCCEEDED(events->RequestStartRefresh(CComBSTR(systemTag)));
}

bool CFdtContainerWrapper::NotifyScanResponse(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& document) {
  return m_pScanEvents && SUCCEEDED(m_pScanEvents->OnScanResponse(CComBSTR(name), CComBSTR(document)));
}

bool CFdtContainerWrapper::NotifyPrivateContainerEvent(const CStdStr<WCHAR>& channelPath,
                                                       const CStdStr<WCHAR>& document) {
  return m_pPrivateContainerEvents &&
         SUCCEEDED(m_pPrivateContainerEvents->OnContainerEvent(CComBSTR(channelPath), CComBSTR(document)));
}

// --- the topology ---------------------------------------------------------------------------------------

bool CFdtContainerWrapper::CreateChild(const CStdStr<WCHAR>& deviceType, const CStdStr<WCHAR>& parentPath) {
  if (!m_pTopology) return false;
  CComBSTR newTag;
  return SUCCEEDED(m_pTopology->CreateChild(CComBSTR(deviceType), CComBSTR(parentPath), &newTag));
}

bool CFdtContainerWrapper::GetDtm(const CStdStr<WCHAR>& systemTag, IDtm** dtm) {
  if (dtm == nullptr || !m_pTopology) return false;
  *dtm = nullptr;
  if (FAILED(m_pTopology->GetDtmForSystemTag(CComBSTR(systemTag), dtm))) {
    *dtm = nullptr;
    return false;
  }
  if (*dtm == nullptr) return false;
  // The frame's reference goes back with ReleaseDtm; the caller gets one of its own to release (releasing
  // the frame's as well freed a parent DTM that was still running).
  (*dtm)->AddRef();
  return true;
}

bool CFdtContainerWrapper::ReleaseDtm(const CStdStr<WCHAR>& systemTag) {
  if (!m_pTopology) return false;
  VARIANT_BOOL released = VARIANT_FALSE;
  const HRESULT hr = m_pTopology->ReleaseDtmForSystemTag(CComBSTR(systemTag), &released);
  return SUCCEEDED(hr) && released == VARIANT_TRUE;
}

bool CFdtContainerWrapper::GetParentTag(const CStdStr<WCHAR>& systemTag, CStdStr<WCHAR>& parentTag) {
  if (!m_pTopology) return false;
  CComBSTR answer;
  if (FAILED(m_pTopology->GetParentNodes(CComBSTR(systemTag), &answer))) return false;
  auto list = std::make_unique<CDtmSystemTagList>();
  if (!ParseXmlFromText(answer, list.get()) || list->GetParentList() == nullptr) return false;
  parentTag = list->GetParentList()->GetPrimaryParentSystemTag();
  return true;
}

bool CFdtContainerWrapper::GetChildTags(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& channelPath,
                                        std::vector<CStdStr<WCHAR>>& tags) {
  if (!m_pTopology) return false;
  CComBSTR answer;
  if (FAILED(m_pTopology->GetChildNodes(CComBSTR(systemTag), CComBSTR(channelPath), &answer))) return false;
  auto list = std::make_unique<CDtmSystemTagList>();
  if (!ParseXmlFromText(answer, list.get()) || list->GetChildList() == nullptr) return false;
  return list->GetChildList()->GetSystemTags(&tags);
}

bool CFdtContainerWrapper::GetChannelPaths(const CStdStr<WCHAR>& systemTag, std::vector<CStdStr<WCHAR>>& paths) {
  CComPtr<IDtm> dtm;
  if (!GetDtm(systemTag, &dtm)) return false;
  bool read = false;
  {
    CDtmChannels channels;
    read = channels.ReadFromDtm(dtm);
    if (read) {
      for (const auto& channel : channels.GetChannels()) {
        CStdStr<WCHAR> path;
        if (channel->GetChannelPath(path)) paths.push_back(path);
      }
    }
  }
  dtm.Release();
  ReleaseDtm(systemTag);
  return read;
}

template <class Question>
bool CFdtContainerWrapper::AskParentChannel(const CStdStr<WCHAR>& systemTag, Question question) {
  CStdStr<WCHAR> parentTag;
  if (!GetParentTag(systemTag, parentTag) || parentTag.empty()) return false;
  CComPtr<IDtm> parent;
  if (!GetDtm(parentTag, &parent)) return false;
  bool answer = false;
  {
    CDtmChannels channels;
    CFdtChannelWrapper* channel = nullptr;
    if (channels.ReadFromDtm(parent) && FindParentChannel(&channels, systemTag, parentTag, &channel)) {
      answer = question(*channel);
    }
  }
  parent.Release();
  ReleaseDtm(parentTag);
  return answer;
}

bool CFdtContainerWrapper::GetParentChannelAttachedObject(const CStdStr<WCHAR>& systemTag) {
  return AskParentChannel(systemTag, [](CFdtChannelWrapper& channel) { return channel.GetAttachedObject(); });
}

bool CFdtContainerWrapper::QueryParentChannelFlag(const CStdStr<WCHAR>& systemTag) {
  return AskParentChannel(systemTag, [](CFdtChannelWrapper& channel) { return channel.QueryChannelFlag(); });
}

bool CFdtContainerWrapper::IsParentChannelCommunication(const CStdStr<WCHAR>& systemTag) {
  return AskParentChannel(systemTag, [](CFdtChannelWrapper& channel) { return channel.IsCommunicationChannel(); });
}

bool CFdtContainerWrapper::GetDtmPrivateParameter(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& name,
                                                  VARIANT* value) {
  CComPtr<IDtm> dtm;
  if (value == nullptr || !GetDtm(systemTag, &dtm)) return false;
  CComPtr<IPrivateDtmParameter> parameters;
  QueryFrom(dtm, parameters);
  const bool read = parameters && SUCCEEDED(parameters->GetPrivateParameter(CComBSTR(name), value));
  parameters.Release();
  dtm.Release();
  ReleaseDtm(systemTag);
  return read;
}

bool CFdtContainerWrapper::SetDtmPrivateParameter(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& name,
                                                  const VARIANT& value) {
  CComPtr<IDtm> dtm;
  if (!GetDtm(systemTag, &dtm)) return false;
  CComPtr<IPrivateDtmParameter> parameters;
  QueryFrom(dtm, parameters);
  const bool set = parameters && SUCCEEDED(parameters->SetPrivateParameter(CComBSTR(name), value));
  parameters.Release();
  dtm.Release();
  ReleaseDtm(systemTag);
  return set;
}

bool CFdtContainerWrapper::GetChildBusCategories(const CStdStr<WCHAR>& childTag,
                                                 korvel::fdt::OwnedList<CBusCategory>& categories) {
  CComPtr<IDtm> child;
  if (!GetDtm(childTag, &child)) return false;
  bool copied = false;
  {
    auto parameters = std::make_unique<CDtmParameters>();
    const CBusCategories* list = nullptr;
    if (parameters->ReadFromDtm(child) && parameters->GetDeviceType() != nullptr) {
      list = parameters->GetDeviceType()->GetBusCategories();
    }
    if (list != nullptr) {
      std::vector<CBusCategory*> copies;
      copied = list->CopyTo(&copies, true);
      for (CBusCategory* copy : copies) categories.emplace_back(copy);
    }
  }
  child.Release();
  ReleaseDtm(childTag);
  return copied;
}

bool CFdtContainerWrapper::FindParentChannel(const CDtmChannels* channels, const CStdStr<WCHAR>& systemTag,
                                             const CStdStr<WCHAR>& parentTag, CFdtChannelWrapper** channel) {
  if (channels == nullptr || channel == nullptr) return false;
  for (const auto& candidate : channels->GetChannels()) {
    if (ChannelHasChild(systemTag, parentTag, candidate.get())) {
      *channel = candidate.get();
      return true;
    }
  }
  return false;
}

bool CFdtContainerWrapper::ChannelHasChild(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& parentTag,
                                           CFdtChannelWrapper* channel) {
  CStdStr<WCHAR> path;
  std::vector<CStdStr<WCHAR>> children;
  if (channel == nullptr || !channel->GetChannelPath(path) || !GetChildTags(parentTag, path, children)) return false;
  for (const CStdStr<WCHAR>& child : children) {
    if (child == systemTag) return true;
  }
  return false;
}

// --- the frame's other services ---------------------------------------------------------------------------

bool CFdtContainerWrapper::GetCatalogDtmInfo(const CStdStr<WCHAR>& initDocument, CStdStr<WCHAR>& answer) {
  CComPtr<IPrivateFdtContainer> catalog;
  QueryFrom(m_pContainer, catalog);
  if (!catalog) return false;
  CComBSTR text;
  if (FAILED(catalog->GetCatalogDtmInfo(CComBSTR(initDocument), &text))) return false;
  answer = text.Text();
  return true;
}

bool CFdtContainerWrapper::ShowHelp(LONG helpId, const CStdStr<WCHAR>& text1, const CStdStr<WCHAR>& text2, LONG number1,
                                    LONG number2, LONG internal, LONG number3, LONG number4) {
  return m_pHelp && m_pHelp->ShowHelp(helpId, CComBSTR(text1), CComBSTR(text2), number1, number2, internal, number3,
                                      number4) == kHelpCarriedOut;
}

bool CFdtContainerWrapper::ShowHelpTopic(LONG helpId, const CStdStr<WCHAR>& text1, const CStdStr<WCHAR>& text2,
                                         LONG number1, LONG number2, LONG internal, LONG number3, LONG number4) {
  return m_pHelp && m_pHelp->ShowHelpTopic(helpId, CComBSTR(text1), CComBSTR(text2), number1, number2, internal,
                                           number3, number4) == kHelpCarriedOut;
}

bool CFdtContainerWrapper::GetStringOption(const CStdStr<WCHAR>& group, const CStdStr<WCHAR>& name,
                                           CStdStr<WCHAR>& value) {
  if (!m_pOptions) return false;
  CComBSTR text;
  if (FAILED(m_pOptions->GetStringOption(CComBSTR(group), CComBSTR(name), &text))) return false;
  value = text.Text();
  return true;
}
