#pragma once
// The DTM's side of the frame's container: the interfaces of the container object the frame hands over in
// its environment call, and every call the DTM makes on the frame, including the searches through the
// frame's topology that the DTM, its device type and its channels share. Texts cross as BSTRs made for the
// call and freed after it. An interface the frame does not offer makes the call answer false without any
// COM call; "succeeds" means a non-negative HRESULT.
#include <memory>
#include <mutex>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "fdt/documents/BusCategory.h"
#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/ChannelWrappers.h"
#include "fdt/wrappers/DtmSideFunctions.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"

class CFdtContainerWrapper : public IDtmFunctionHost {
 public:
  CFdtContainerWrapper();
  // Releases every interface held, the last member first.
  virtual ~CFdtContainerWrapper();
  CFdtContainerWrapper(const CFdtContainerWrapper&) = delete;
  CFdtContainerWrapper& operator=(const CFdtContainerWrapper&) = delete;

  // Keeps the container, then asks it for the frame's events interface (required) and for the topology,
  // scan events, version file pool, firmware file pool, help, project, options and private container events
  // (each optional).
  // False for a null container, or when the events interface is missing: the other members then stay as
  // they were, only the container is the new one.
  bool Attach(IFdtContainer* container);

  // --- notifications -----------------------------------------------------------------------------------
  bool NotifyPreparedToRelease(const CStdStr<WCHAR>& systemTag);
  bool NotifyPreparedToReleaseCommunication(const CStdStr<WCHAR>& systemTag);
  bool NotifyOnlineState(const CStdStr<WCHAR>& systemTag, bool online);
  bool NotifyApplicationClosed(const CStdStr<WCHAR>& invokeId);
  // A message of the DTM for the frame's message log (IDtmEvents::OnErrorMessage): what the DTM changed or
  // could not do on its own, for the user to find later.
  bool NotifyErrorMessage(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& message);
  // Tells the parent DTM (through its private child events, which no DTM of the suite offers) and then the
  // frame (IPrivateDtmEvents2); true when the frame's call succeeded.
  bool NotifyPrivateParameterChanged(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& name, const VARIANT& value);
  // The frame's channel events (not offered by the suite's frame).
  bool NotifyChannelPrivateParameterChanged(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& channelPath,
                                            const CStdStr<WCHAR>& name, const VARIANT& value);
  bool SetItemIdentification(const CStdStr<WCHAR>& systemTag, WORD softwareVersion, WORD hardwareVersion,
                             WORD applicationNumber, WORD applicationVersion);
  // The frame asked, through its private DTM events, to stop the cyclic refresh of the DTM's item and to
  // start it again.
  bool RequestStopRefresh(const CStdStr<WCHAR>& systemTag);
  bool RequestStartRefresh(const CStdStr<WCHAR>& systemTag);
  bool NotifyScanResponse(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& document);
  // The private container events (not offered by the suite's frame).
  bool NotifyPrivateContainerEvent(const CStdStr<WCHAR>& channelPath, const CStdStr<WCHAR>& document);

  // --- the topology ------------------------------------------------------------------------------------
  // A new child for a device type document (its DTM init document) below a channel path.
  bool CreateChild(const CStdStr<WCHAR>& deviceType, const CStdStr<WCHAR>& parentPath);
  // The DTM object of a system tag with a reference for the caller, which releases it. False for a null
  // out, a failed call or an empty answer. Each successful GetDtm is followed by ReleaseDtm, which gives the
  // frame's own hand-out back.
  bool GetDtm(const CStdStr<WCHAR>& systemTag, IDtm** dtm);
  // True only when the frame's call succeeds and answers VARIANT_TRUE.
  bool ReleaseDtm(const CStdStr<WCHAR>& systemTag);
  // The primary parent's system tag of the parent list the frame answers (empty for a DTM at the top);
  // false when the answer holds no "DtmParentList".
  bool GetParentTag(const CStdStr<WCHAR>& systemTag, CStdStr<WCHAR>& parentTag);
  // The system tags of the child list the frame answers for a DTM's channel, in order (two empty texts:
  // every node of the project); false when the answer holds no "DtmChildList".
  bool GetChildTags(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& channelPath,
                    std::vector<CStdStr<WCHAR>>& tags);
  // The paths of the channels of the DTM of a system tag, as the frame sees them; false when its channels
  // cannot be read.
  bool GetChannelPaths(const CStdStr<WCHAR>& systemTag, std::vector<CStdStr<WCHAR>>& paths);
  // The three questions of the parent DTM's channel that holds this DTM; false without parent, parent DTM,
  // its channels or such a channel.
  bool GetParentChannelAttachedObject(const CStdStr<WCHAR>& systemTag);
  bool QueryParentChannelFlag(const CStdStr<WCHAR>& systemTag);
  bool IsParentChannelCommunication(const CStdStr<WCHAR>& systemTag);
  // A private parameter of another DTM (IPrivateDtmParameter of its object); true when the call succeeded.
  bool GetDtmPrivateParameter(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& name, VARIANT* value);
  bool SetDtmPrivateParameter(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& name, const VARIANT& value);
  // The bus categories of a child's DTM parameters document (copies, owned by the caller's list); false
  // when the child, its document or its bus categories cannot be read.
  bool GetChildBusCategories(const CStdStr<WCHAR>& childTag, korvel::fdt::OwnedList<CBusCategory>& categories);
  // The first channel of a parent DTM's channels whose child list (the topology's answer for the parent's
  // system tag `parentTag` and the channel's path) holds `systemTag`; false for a null list or out.
  bool FindParentChannel(const CDtmChannels* channels, const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& parentTag,
                         CFdtChannelWrapper** channel);
  bool ChannelHasChild(const CStdStr<WCHAR>& systemTag, const CStdStr<WCHAR>& parentTag, CFdtChannelWrapper* channel);

  // --- the frame's other services ------------------------------------------------------------------------
  // The catalog's answer to a DTM init document (IPrivateFdtContainer's second method).
  bool GetCatalogDtmInfo(const CStdStr<WCHAR>& initDocument, CStdStr<WCHAR>& answer);
  // IHelp's first and second method: (help id, the two texts, the request's numbers 1 and 2, the internal
  // mark, numbers 3 and 4); true only when the frame answers that it carried the request out.
  bool ShowHelp(LONG helpId, const CStdStr<WCHAR>& text1, const CStdStr<WCHAR>& text2, LONG number1, LONG number2,
                LONG internal, LONG number3, LONG number4);
  bool ShowHelpTopic(LONG helpId, const CStdStr<WCHAR>& text1, const CStdStr<WCHAR>& text2, LONG number1, LONG number2,
                     LONG internal, LONG number3, LONG number4);
  // IOptionsServer's text option.
  bool GetStringOption(const CStdStr<WCHAR>& group, const CStdStr<WCHAR>& name, CStdStr<WCHAR>& value);

  // The frame's events interface for the report of a finished function (from the report's own thread).
  IDtmEvents* GetFrameEvents() override;

  IFdtContainer* GetContainer() const { return m_pContainer; }
  IFdtTopology* GetTopology() const { return m_pTopology; }
  IPrivateVersionFilePool* GetVersionFilePool() const { return m_pVersionFilePool; }
  IPrivateFirmwareFilePool* GetFirmwareFilePool() const { return m_pFirmwareFilePool; }
  IProject* GetProject() const { return m_pProject; }
  IOptionsServer* GetOptions() const { return m_pOptions; }

 private:
  template <class Question>
  bool AskParentChannel(const CStdStr<WCHAR>& systemTag, Question question);

  korvel::CMutex m_EventsLock;  // the report of a finished function reads the events from its own thread
  korvel::com::CComPtr<IDtmEvents> m_pEvents KORVEL_GUARDED_BY(m_EventsLock);
  korvel::com::CComPtr<IDtmScanEvents> m_pScanEvents;
  korvel::com::CComPtr<IFdtContainer> m_pContainer;
  korvel::com::CComPtr<IFdtTopology> m_pTopology;
  korvel::com::CComPtr<IPrivateVersionFilePool> m_pVersionFilePool;
  korvel::com::CComPtr<IPrivateFirmwareFilePool> m_pFirmwareFilePool;
  korvel::com::CComPtr<IHelp> m_pHelp;
  korvel::com::CComPtr<IProject> m_pProject;
  korvel::com::CComPtr<IOptionsServer> m_pOptions;
  korvel::com::CComPtr<IPrivateFdtContainerEvents> m_pPrivateContainerEvents;
};
