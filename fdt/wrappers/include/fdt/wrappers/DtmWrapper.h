#pragma once
// The frame's handle on one DTM instance: it creates the DTM's COM object by CLSID, drives it through the
// FDT states (environment, new instance or stored state, user information, communication, release), reads
// its information and functions and reaches its private interfaces. Every operation answers false instead
// of raising and shows nothing; all run on the user-interface thread, and the release steps wait for the
// DTM's events (pumping that thread's events, so callers must expect re-entry).
#include <memory>

#include "common/XmlReader.h"
#include "fdt/documents/DtmDeviceType.h"
#include "fdt/documents/DtmInformation.h"
#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/ChannelWrappers.h"
#include "fdt/wrappers/HostInterfaces.h"
#include "platform/com/atl.h"

class CContextManager;
class CDtmFunctions;
class CEventManager;
class CInstanceManager;

// The FDT states of a DTM as the wrapper sees it.
enum : LONG {
  kDtmNone = 0,
  kDtmCreated = 1,
  // The frame's sequences: the DTM's persistence was initialised as new.
  kDtmPersistenceNew = 2,
  kDtmLoaded = 3,
  kDtmNewInstance = 4,
  kDtmInitialised = 5,
  kDtmRunning = 6,
  kDtmOnline = 7,
  // The frame's: communicating and online (the DTM reported it), as against 7, communicating and offline.
  kDtmOnlineReported = 9,
  kDtmOnlineLast = 10,
  kDtmPreparedToDelete = 11,
  kDtmPreparedToRelease = 12,
};

// A class id's text with one pair of braces around it, whatever braces it came with (DTMs name their
// controls with or without them); empty when no text is left between them.
CStdStr<WCHAR> BracedClsidText(const CStdStr<WCHAR>& text);

class CDtmWrapper {
 public:
  // State 0, a new system tag, empty DTM information and channels.
  CDtmWrapper();
  // Disconnects, empties the channels, releases the DTM as its state allows (PrepareToDelete,
  // PrepareRelease, ReleaseDtm), and then gives back every reference it still holds and leaves the event
  // and instance managers' lists, also when the release was refused or never asked for.
  virtual ~CDtmWrapper();
  CDtmWrapper(const CDtmWrapper&) = delete;
  CDtmWrapper& operator=(const CDtmWrapper&) = delete;

  // The context the owner fills before Create.
  void SetContainer(IFdtContainerHolder* container) { m_pContainer = container; }
  void SetUserContext(CContextManager* context);
  void SetEventManager(CEventManager* eventManager) { m_pEventManager = eventManager; }
  void SetInstanceManager(CInstanceManager* instanceManager) { m_pInstanceManager = instanceManager; }
  // Stores the view and asks it for the control host.
  void SetView(IDtmWrapperView* view);
  void SetState(LONG state) { m_nState = state; }
  LONG GetState() const { return m_nState; }
  void SetClsid(const CLSID& clsid) { m_Clsid = clsid; }
  CLSID GetClsid() const { return m_Clsid; }
  // Takes over the device type a new instance is initialised with (null removes it).
  void SetDeviceType(CDtmDeviceType* deviceType) { m_pDeviceType.reset(deviceType); }
  CDtmDeviceType* GetDeviceType() const { return m_pDeviceType.get(); }

  // Life cycle (see the states above).
  bool Create();
  bool SetEnvironment();
  bool Initialize();
  bool Start();
  bool ReadDtmInformation(CDtmInformation* information);
  bool ReadFunctions(CDtmFunctions* functions);
  // Reads the DTM's channels into `channels` (states 5 to 10), given the user context.
  bool ReadChannels(CDtmChannels* channels);
  bool Connect(IFdtCommunication* communication);
  bool Disconnect();
  bool PrepareToDelete();
  bool PrepareRelease();
  bool ReleaseDtm();

  // The frame's sequences, each false on the first step that fails (the state reached stays).
  // The persistence of a created DTM initialised as new (IPersistStreamInit::InitNew): state 1 to 2.
  bool InitNewPersistence();
  // The catalog's reading of a DTM's information: Create, InitNewPersistence, SetEnvironment (state 4),
  // then the information into `information`, PrepareRelease and ReleaseDtm, whose results do not matter.
  // False for a null document or when a step before state 4 fails.
  bool ReadInformationOnce(CDtmInformation* information);
  // A new instance of the device type up to state 5: a copy of the device type is kept (dropped again on
  // failure), then Create, InitNewPersistence, SetEnvironment (state 4) and Initialize (InitNew).
  bool CreateNew(const CDtmDeviceType& deviceType);
  // A stored instance up to state 5: Create, SetEnvironment, the DTM loads the stream (state 3), Initialize
  // (the environment once more).
  bool LoadInstance(IStream* stream);
  // Start with the language text given here rather than the view's.
  bool Start(const CStdStr<WCHAR>& language);
  // The DTM's report of its online state: in states 7 to 10 the state becomes 9 (online) or 7; false in any
  // other state, which stays.
  bool SetOnlineState(bool online);
  bool IsStarted() const { return m_nState >= kDtmRunning && m_nState <= kDtmOnlineLast; }
  bool IsCommunicationSet() const { return m_nState >= kDtmOnline && m_nState <= kDtmOnlineLast; }

  // Documents.
  // In states 6 to 10 the DTM's parameter document (IDtmParameter, an empty parameter path) parsed into
  // `document`; false otherwise, without the interface or when the text does not parse.
  bool ReadParameters(XML_PARSER* document);
  // This DTM's entry of the running-DTM list under the document's current element.
  bool WriteInstanceList(XML_PARSER* document) const;

  // The DTM handed out to another DTM (the container's topology): with a reference for the caller, counted;
  // false for a null pointer or without DTM. PutDtm gives one back; false without DTM or when none is out.
  bool GetDtm(IDtm** dtm);
  bool PutDtm();
  LONG GetHandedOutCount() const { return m_nHandedOut; }

  // Identity and persistence.
  bool SetClsidText(const CStdStr<WCHAR>& text);
  CStdStr<WCHAR> GetClsidText() const;
  bool SetSystemTag(const CStdStr<WCHAR>& systemTag);
  CStdStr<WCHAR> GetSystemTag() const { return m_sSystemTag; }
  bool HasSystemTag(const CStdStr<WCHAR>& text) const;
  bool LoadDtmState(IDtm* dtm, IStream* stream);
  bool SaveDtmState(IDtm* dtm, IStream* stream);
  bool SaveToXml(CXmlReader* reader);
  bool CheckXml(CXmlReader* reader);

  // The private interfaces.
  bool IsOnline();
  bool IsNotConnected();
  bool SetRefreshRate(LONG rate);
  bool StartRefresh();
  bool StopRefresh();
  bool IsRefreshStopped();
  bool GetPrivateParameter(const CStdStr<WCHAR>& name, VARIANT* value);
  bool SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value);
  bool GetModulePath(CStdStr<WCHAR>& path);
  bool SetVendorId(LONG value);
  bool SetDtmName(const CStdStr<WCHAR>& name);
  bool SetDtmIdentifier(const CStdStr<WCHAR>& identifier);
  bool IsSilentMode();
  bool EnableSilentMode();
  bool DisableSilentMode();
  bool GetDtmName(CStdStr<WCHAR>& text);
  bool GetInterfaceName(CStdStr<WCHAR>& text);
  bool GetPortName(CStdStr<WCHAR>& text);
  bool GetDtmIdentifier(CStdStr<WCHAR>& text);
  // The view's active language as the private parameter "ActiveLanguage"; false without a view.
  bool SendActiveLanguage();
  // The text as the private parameter "ActiveLanguage".
  bool SetActiveLanguage(const CStdStr<WCHAR>& language);
  // IDeviceParameter's value of a device parameter ("SoftwareVersion", ...).
  bool GetDeviceParameter(const CStdStr<WCHAR>& name, VARIANT* value);

  // The adjustment server. Without one these answer true: a DTM without firmware adjustment needs none.
  bool DoAdjustment(VARIANT_BOOL adjustConditionally);
  bool CloseAllNonValidControls();
  bool DeleteAllVersionFiles();
  bool DeleteVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion);
  // These answer false without one (and AddVersionFile for an empty path; UpdateVersionFile asks nothing
  // for an empty path and answers true).
  bool GetVersion(WORD* softwareVersion, WORD* hardwareVersion, WORD* applicationNumber, WORD* applicationVersion);
  bool GetVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                      CStdStr<WCHAR>& path, CStdStr<WCHAR>& firmwareName);
  bool AddVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                      const CStdStr<WCHAR>& path);
  bool UpdateVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                         const CStdStr<WCHAR>& path);

  IDtm* GetDtm() const { return m_pDtm; }
  IPrivateAdjustmentServer* GetAdjustmentServer() const { return m_pAdjustmentServer; }
  IFdtContainerHolder* GetContainer() const { return m_pContainer; }
  CContextManager* GetUserContext() const { return m_pUserContext; }
  CEventManager* GetEventManager() const { return m_pEventManager; }
  CInstanceManager* GetInstanceManager() const { return m_pInstanceManager; }
  IDtmWrapperView* GetView() const { return m_pView; }
  IControlHost* GetControlHost() const { return m_pControlHost; }
  CDtmInformation* GetDtmInformation() const { return m_pDtmInformation.get(); }
  CDtmChannels* GetChannels() const { return m_pChannels.get(); }

 private:
  bool StartWith(const CStdStr<WCHAR>* language);
  bool TextParameter(const WCHAR* name, CStdStr<WCHAR>& text);
  bool Int32Parameter(const WCHAR* name, LONG value);
  template <class I>
  korvel::com::CComPtr<I> Query() const;

  CLSID m_Clsid{};
  CStdStr<WCHAR> m_sSystemTag;
  IFdtContainerHolder* m_pContainer = nullptr;
  korvel::com::CComPtr<IDtm> m_pDtm;
  LONG m_nState = kDtmNone;
  CContextManager* m_pUserContext = nullptr;
  CEventManager* m_pEventManager = nullptr;
  CInstanceManager* m_pInstanceManager = nullptr;
  IDtmWrapperView* m_pView = nullptr;
  IControlHost* m_pControlHost = nullptr;
  std::unique_ptr<CDtmDeviceType> m_pDeviceType;
  std::unique_ptr<CDtmInformation> m_pDtmInformation;
  std::unique_ptr<CDtmChannels> m_pChannels;
  korvel::com::CComPtr<IPrivateAdjustmentServer> m_pAdjustmentServer;
  LONG m_nHandedOut = 0;
};
