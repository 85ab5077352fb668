#pragma once
// The frame's FDT container: the COM object every DTM receives with its environment and calls back. It
// carries the eight FDT frame interfaces and the seven private interfaces of the frame, owns nothing but its
// reference count and its schema folder, and passes every call to one of the frame objects the container
// manager hands it (none owned; each may be missing, and a method then answers as documented). No
// marshalling: a DTM may call it from a thread of its own; the event manager locks itself, and the topology
// reaches windows only by posting to the main window.
//
// Answers: S_OK or E_FAIL (a missing frame object or a failed frame operation), E_POINTER for a null out
// pointer, E_NOTIMPL for the scan events' second method; a null BSTR argument is the empty text;
// VARIANT_BOOL results are VARIANT_TRUE or VARIANT_FALSE. The IDispatch part answers no names and no type
// information (the suite calls through the table).
#include <string>

#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/HostInterfaces.h"
#include "frame/options/FrameServices.h"
#include "platform/com/atl.h"

class CDtmCatalog;
class CEventManager;
class CInstanceManager;
class COptionsProvider;
class CPersistenceManager;
class INetworkScanningManager;
class INetworkTopology;

// The folder of the FDT schemas, fixed when the frame is built.
const WCHAR* FdtSchemaFolder();
// The folder of the DTMs' bulk data: "FdtBulkData/" below the user's application data folder.
std::u16string FdtBulkDataFolder();

class CFdtContainer : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                      public IDispatchImpl<IFdtContainer>,
                      public IDispatchImpl<IDtmEvents>,
                      public IDispatchImpl<IDtmAuditTrailEvents>,
                      public IDispatchImpl<IFdtActiveX>,
                      public IDispatchImpl<IFdtBulkData>,
                      public IDispatchImpl<IFdtDialog>,
                      public IDispatchImpl<IFdtTopology>,
                      public IDispatchImpl<IDtmScanEvents>,
                      public IPrivateFdtContainer,
                      public IPrivateDtmEvents2,
                      public IPrivateVersionFilePool,
                      public IPrivateFirmwareFilePool,
                      public IHelp,
                      public IProject,
                      public IOptionsServer {
 public:
  BEGIN_COM_MAP(CFdtContainer)
  COM_INTERFACE_ENTRY2_IID(IID_IDispatch, IDispatch, IFdtContainer)
  COM_INTERFACE_ENTRY(IFdtContainer)
  COM_INTERFACE_ENTRY(IDtmEvents)
  COM_INTERFACE_ENTRY(IDtmAuditTrailEvents)
  COM_INTERFACE_ENTRY(IFdtActiveX)
  COM_INTERFACE_ENTRY(IFdtBulkData)
  COM_INTERFACE_ENTRY(IFdtDialog)
  COM_INTERFACE_ENTRY(IFdtTopology)
  COM_INTERFACE_ENTRY(IPrivateFdtContainer)
  COM_INTERFACE_ENTRY(IPrivateDtmEvents2)
  COM_INTERFACE_ENTRY(IPrivateVersionFilePool)
  COM_INTERFACE_ENTRY(IPrivateFirmwareFilePool)
  COM_INTERFACE_ENTRY(IDtmScanEvents)
  COM_INTERFACE_ENTRY(IHelp)
  COM_INTERFACE_ENTRY(IProject)
  COM_INTERFACE_ENTRY(IOptionsServer)
  END_COM_MAP()

  // The frame objects (not owned; null: missing). The persistence manager and the options provider ignore a
  // null argument.
  void SetEventManager(CEventManager* events) { m_pEventManager = events; }
  void SetInstanceManager(CInstanceManager* instances) { m_pInstanceManager = instances; }
  void SetStatusManager(IStatusManager* status) { m_pStatusManager = status; }
  void SetVersionFilePool(IApplicationAdjustment* pool) { m_pFilePool = pool; }
  void SetTopology(INetworkTopology* topology) { m_pTopology = topology; }
  void SetScanningManager(INetworkScanningManager* scanning) { m_pScanningManager = scanning; }
  void SetCatalog(CDtmCatalog* catalog) { m_pCatalog = catalog; }
  void SetPersistenceManager(CPersistenceManager* persistence) {
    if (persistence) m_pPersistenceManager = persistence;
  }
  void SetOptionsProvider(COptionsProvider* options) {
    if (options) m_pOptionsProvider = options;
  }

  // IFdtContainer: every data set request is granted; the schema folder (E_FAIL for a null pointer).
  STDMETHOD(DataSetRequest1)(BSTR systemTag, VARIANT_BOOL* result) override;
  STDMETHOD(DataSetRequest2)(BSTR systemTag, VARIANT_BOOL* result) override;
  STDMETHOD(DataSetRequest3)(BSTR systemTag, VARIANT_BOOL* result) override;
  STDMETHOD(GetSchemaFolder)(BSTR* folder) override;

  // IDtmEvents
  STDMETHOD(UnusedEvent1)(BSTR, BSTR) override { return S_OK; }
  // Into the debug log only.
  STDMETHOD(OnErrorMessage)(BSTR systemTag, BSTR message) override;
  STDMETHOD(UnusedEvent3)(BSTR, BSTR, BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent4)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent5)(BSTR, BSTR) override { return S_OK; }
  // Recorded in the event manager (nothing without one); the application user interfaces of the invoke id
  // are told they ended.
  STDMETHOD(OnApplicationClosed)(BSTR invokeId) override;
  STDMETHOD(OnFunctionsChanged)(BSTR systemTag) override;
  STDMETHOD(OnChannelFunctionsChanged)(BSTR systemTag, BSTR channelId) override;
  STDMETHOD(UnusedEvent9)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedEvent10)(BSTR) override { return S_OK; }
  // The registered wrapper of the tag takes the state; then the topology's item shows it.
  STDMETHOD(OnOnlineStateChanged)(BSTR systemTag, VARIANT_BOOL online) override;
  STDMETHOD(OnPreparedToRelease)(BSTR systemTag) override;
  STDMETHOD(OnPreparedToReleaseCommunication)(BSTR systemTag) override;
  STDMETHOD(OnInvokedFunctionFinished)(BSTR invokeId, VARIANT_BOOL success) override;
  // To the scanning manager (the number as its invoke id text); E_FAIL when it rejects it or is missing.
  STDMETHOD(OnScanResponse)(BSTR response, LONG value) override;

  // IDtmAuditTrailEvents: nothing.
  STDMETHOD(UnusedAuditTrail1)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedAuditTrail2)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(UnusedAuditTrail3)(BSTR, BSTR) override { return S_OK; }

  // IFdtActiveX
  STDMETHOD(OpenUserInterface)(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) override;
  STDMETHOD(CloseUserInterface)(BSTR invokeId, VARIANT_BOOL* result) override;

  // IFdtBulkData
  STDMETHOD(UnusedBulkData1)(BSTR, BSTR) override { return S_OK; }
  STDMETHOD(GetBulkDataFolder)(BSTR systemTag, BSTR* folder) override;

  // IFdtDialog: no dialog.
  STDMETHOD(UnusedDialog)(BSTR, BSTR, VARIANT_BOOL*) override { return S_OK; }

  // IFdtTopology
  STDMETHOD(GetParentNodes)(BSTR systemTag, BSTR* parents) override;
  STDMETHOD(GetChildNodes)(BSTR systemTag, BSTR channelId, BSTR* children) override;
  // S_OK whatever happens; an empty system tag when the child was not created.
  STDMETHOD(CreateChild)(BSTR deviceType, BSTR channelId, BSTR* systemTag) override;
  STDMETHOD(DeleteChild)(BSTR systemTag, BSTR unused, VARIANT_BOOL* result) override;
  STDMETHOD(GetDtmForSystemTag)(BSTR systemTag, IDtm** dtm) override;
  STDMETHOD(GetDtmList)(BSTR* list) override;
  STDMETHOD(MoveChild)(BSTR systemTag, BSTR channelId, VARIANT_BOOL* result) override;
  STDMETHOD(ReleaseDtmForSystemTag)(BSTR systemTag, VARIANT_BOOL* result) override;

  // IDtmScanEvents
  STDMETHOD(OnScanResponse)(BSTR invokeId, BSTR response) override;
  STDMETHOD(UnusedScanEvent2)(BSTR, BSTR) override { return E_NOTIMPL; }

  // IPrivateFdtContainer
  STDMETHOD(FindDtmForDevice)(BSTR deviceType, BSTR scanIdentification, BSTR* initDocument) override;
  STDMETHOD(GetCatalogDtmInfo)(BSTR deviceType, BSTR* initDocument) override;

  // IPrivateDtmEvents2
  STDMETHOD(OnPrivateParameterChanged)(BSTR systemTag, BSTR parameterName, VARIANT value) override;
  STDMETHOD(SetItemIdentification)
  (BSTR systemTag, WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
   WORD applicationVersion) override;
  STDMETHOD(SetItemIdentification2)
  (BSTR systemTag, WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
   WORD applicationVersion) override;
  STDMETHOD(SetItemCatalogDtm)(BSTR systemTag, BSTR deviceType) override;
  STDMETHOD(RequestStartRefresh)(BSTR systemTag) override;
  STDMETHOD(RequestStopRefresh)(BSTR systemTag) override;
  STDMETHOD(RequestItemAction)(BSTR systemTag) override;

  // IPrivateVersionFilePool
  STDMETHOD(AddVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR path) override;
  STDMETHOD(GetVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR* path) override;
  STDMETHOD(UpdateVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR path) override;
  STDMETHOD(DeleteVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion) override;
  STDMETHOD(DeleteAllVersionFiles)() override;

  // IPrivateFirmwareFilePool
  STDMETHOD(GetFirmwareFileCount)(WORD hardwareVersion, LONG* count) override;
  STDMETHOD(GetFirmwareFile)(WORD hardwareVersion, LONG index, BSTR* path) override;

  // IHelp: the application's help sink. S_FALSE when it carried the request out (the answer the device DTM's
  // own help gives), E_FAIL when it did not or there is no sink.
  STDMETHOD(ShowHelp)
  (LONG helpNumber, BSTR text1, BSTR text2, LONG value1, LONG value2, LONG value3, LONG value4, LONG value5) override;
  STDMETHOD(ShowHelpTopic)
  (LONG helpNumber, BSTR text1, BSTR text2, LONG value1, LONG value2, LONG value3, LONG value4, LONG value5) override;

  // IProject
  STDMETHOD(GetProjectPath)(BSTR* path) override;
  STDMETHOD(ProjectRequest)() override;

  // IOptionsServer (the options provider's operations; E_FAIL for an unknown key or without provider).
  STDMETHOD(RegisterOptionsClient)(BSTR group, BSTR name, IUnknown* client) override;
  STDMETHOD(UnregisterOptionsClient)(BSTR group, BSTR name, IUnknown* client) override;
  STDMETHOD(GetBooleanOption)(BSTR group, BSTR name, VARIANT_BOOL* value) override;
  STDMETHOD(GetDoubleOption)(BSTR group, BSTR name, LONGLONG* value) override;
  STDMETHOD(GetStringOption)(BSTR group, BSTR name, BSTR* value) override;
  STDMETHOD(GetOptionMinimum)(BSTR group, BSTR name, LONGLONG* value) override;
  STDMETHOD(GetOptionMaximum)(BSTR group, BSTR name, LONGLONG* value) override;
  STDMETHOD(GetOptionEntries)(BSTR group, BSTR name, VARIANT* entries) override;
  STDMETHOD(GetOptionTexts)(BSTR group, BSTR name, BSTR* text1, BSTR* text2, BSTR* text3) override;
  STDMETHOD(SetBooleanOption)(BSTR group, BSTR name, VARIANT_BOOL value) override;
  STDMETHOD(SetDoubleOption)(BSTR group, BSTR name, LONGLONG value) override;
  STDMETHOD(SetStringOption)(BSTR group, BSTR name, BSTR value) override;
  STDMETHOD(SetOptionMinimum)(BSTR group, BSTR name, LONGLONG value) override;
  STDMETHOD(SetOptionMaximum)(BSTR group, BSTR name, LONGLONG value) override;
  STDMETHOD(SetEnumEntries)(BSTR group, BSTR name, VARIANT entries) override;
  STDMETHOD(ImportDtmUserLevels)(BSTR group, BSTR name, BSTR systemTag) override;

 private:
  HRESULT Identification(BSTR systemTag, WORD software, WORD hardware, WORD number, WORD version, int adjust);

  CEventManager* m_pEventManager = nullptr;
  CInstanceManager* m_pInstanceManager = nullptr;
  IStatusManager* m_pStatusManager = nullptr;
  IApplicationAdjustment* m_pFilePool = nullptr;
  INetworkTopology* m_pTopology = nullptr;
  INetworkScanningManager* m_pScanningManager = nullptr;
  CDtmCatalog* m_pCatalog = nullptr;
  CPersistenceManager* m_pPersistenceManager = nullptr;
  COptionsProvider* m_pOptionsProvider = nullptr;
};

// One container object of a container manager: it creates the object and holds a reference to it and to
// its IFdtContainer; the DTMs get that interface with their environment.
class CFdtContainerWrapper : public IFdtContainerHolder {
 public:
  CFdtContainerWrapper();
  virtual ~CFdtContainerWrapper();
  CFdtContainerWrapper(const CFdtContainerWrapper&) = delete;
  CFdtContainerWrapper& operator=(const CFdtContainerWrapper&) = delete;

  IFdtContainer* GetFdtContainer() override { return m_pFdtContainer; }
  // The object; null when it could not be created.
  CFdtContainer* GetContainer() const { return m_pContainer; }

  // Hand the frame objects to the container; false when there is none.
  bool SetEventManager(CEventManager* events);
  bool SetInstanceManager(CInstanceManager* instances);
  bool SetStatusManager(IStatusManager* status);
  bool SetVersionFilePool(IApplicationAdjustment* pool);
  bool SetTopology(INetworkTopology* topology);
  bool SetScanningManager(INetworkScanningManager* scanning);
  bool SetCatalog(CDtmCatalog* catalog);
  bool SetPersistenceManager(CPersistenceManager* persistence);
  bool SetOptionsProvider(COptionsProvider* options);

 private:
  CFdtContainer* m_pContainer = nullptr;
  korvel::com::CComPtr<IFdtContainer> m_pFdtContainer;
};
