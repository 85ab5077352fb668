#pragma once
// The DTM instance behind a COM "Dtm" object: every FDT and private call of the frame and of the DTM's
// controls reaches one CDtmImpl through the DTM manager. It enforces the DTM's state machine, owns the
// instance's objects (persistence manager, container wrapper, DTM information, device type, registered
// controls) and leaves the device-specific work to the device type. A final class supplies the device
// type (CreateDeviceTypeImpl), the DTM information and, when it keeps configurations, the persistence
// manager.
//
// Outside its preconditions an operation answers false and changes nothing, except where a comment names a
// partial effect. Operations run on the DTM's apartment thread; calls to other DTMs go through the frame's
// topology while this object is inside one of its own operations.
#include <iosfwd>
#include <memory>
#include <vector>

#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/ControlWrapper.h"
#include "dtm/core/DeviceTypeImpl.h"
#include "dtm/core/PersistenceManager.h"
#include "fdt/documents/DtmInformation.h"

class CDtmImpl;
class CXmlReader;

class CDtmImpl {
 public:
  // The DTM states (the frame's DTM wrapper keeps the same numbers); 8 and 10 count as connected and are
  // never entered.
  enum State : LONG {
    kCreated = 1,
    kNewDataSet = 2,
    kDataSetLoaded = 3,
    kNewDataSetWithEnvironment = 4,
    kConfigured = 5,
    kCommunicationNotSet = 6,
    kCommunicationSet = 7,
    kOnline = 9,
    kPreparedToDelete = 11,
    kPreparedToRelease = 12,
  };

  // State 1, no persistence manager (a final class that keeps configurations gives one).
  CDtmImpl();
  // Deletes the persistence manager, the controls, the device type, the container wrapper and the DTM
  // information, and releases a communication a suspension kept.
  virtual ~CDtmImpl();
  CDtmImpl(const CDtmImpl&) = delete;
  CDtmImpl& operator=(const CDtmImpl&) = delete;

  // --- the operations a derived DTM may replace ------------------------------------------------------------
  // The archive image of the device data; no DTM of the suite keeps device data, so false here.
  virtual bool GetDeviceDataImage(BSTR* /*image*/) { return false; }
  // Suspends the refresh (stopping a running one) and, with `disconnect` in state 7, takes the
  // communication away (state 6); `suspendRoot` suspends the topmost ancestor as well. A failed disconnect
  // undoes the suspension; false then.
  virtual bool Suspend(bool disconnect, bool suspendRoot);
  // Gives back what the suspension took: the communication (state 7) and, with `restartRefresh`, the
  // refresh it stopped; `resumeRoot` resumes the topmost ancestor.
  virtual bool Resume(bool restartRefresh, bool resumeRoot);
  virtual bool IsSuspended() const { return m_nRefreshSuspended != 0; }
  // The device type's OpenCommunication.
  virtual bool TakeCommunication(IUnknown** communication);
  // Clears the suspension and releases a communication it kept.
  virtual void ResetSuspension();
  // The persistence manager's load and save; false without one.
  virtual bool LoadFromStream(std::iostream& stream);
  virtual bool SaveToStream(std::iostream& stream);
  // A new device type object for the document (the core then gives it the document); null when none.
  virtual CDtmDeviceTypeImpl* CreateDeviceTypeImpl(const CDtmDeviceType* deviceType) = 0;

  // --- the life cycle (IDtm and persistence) --------------------------------------------------------------
  bool InitNewDataSet();
  // States 1, 2, 3. The system tag and a new container wrapper replace the old ones even when the
  // container is refused (false then). 1 stays 1, 2 becomes 4, 3 becomes 5 (with a device type).
  bool Environment(const CStdStr<WCHAR>& systemTag, IFdtContainer* container);
  // State 4 with DTM information: the device type document must match one the information lists. The old
  // device type is deleted, the new one created and given its environment; with its communication created
  // it gets its default settings and the state becomes 5 (else it stays 4). True from the creation on.
  bool InitNew(const WCHAR* deviceTypeXml);
  // State 5 (the user information is not read): the first Config of a new data set asks the frame for the
  // channels' default children. State 6.
  bool Config(const WCHAR* userInformation);
  // State 6: the device type connects every channel; state 7 and the controls connect.
  bool SetCommunication(IUnknown* communication);
  // States 4, 6, 11 with a container wrapper: the device type prepares and releases its communication, the
  // controls are let go, and the frame is told; state 12 only when it heard the report.
  bool PrepareToRelease();
  // Any state with device type and container wrapper: stops the refresh (state 7 when that succeeds),
  // clears the suspension and tells the frame; answers whether the refresh stopped.
  bool PrepareToReleaseCommunication();
  // State 7: the device type disconnects; state 6 and the controls disconnect.
  bool ReleaseCommunication();
  // State 6: the device type releases its communication, the controls are let go; state 11.
  bool PrepareToDelete();
  bool SetLanguage(LONG languageId);
  // The functions document (the operation phase is not used).
  bool GetFunctions(const CStdStr<WCHAR>& operationPhase, BSTR* functions);
  bool InvokeFunctionRequest(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall);
  bool PrivateDialogEnabled(bool enabled);

  // --- information and parameters -----------------------------------------------------------------------
  bool GetInformation(BSTR* information);
  bool GetChannels(IFdtChannelCollection** channels);
  // The DTM parameters document (the path is not read).
  bool GetParameters(const CStdStr<WCHAR>& parameterPath, BSTR* parameters);
  // True once a device type exists; the document is neither read nor applied.
  bool SetParameters(const CStdStr<WCHAR>& parameterPath, const WCHAR* parameters);
  // The control of the user-interface function a function-call document names.
  bool GetActiveXGuid(const WCHAR* functionCall, CStdStr<WCHAR>& classId);
  bool GetActiveXProgId(const WCHAR* functionCall, CStdStr<WCHAR>& progId);
  bool StartApplication(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall, const CStdStr<WCHAR>& argument);
  bool ExitApplication(const CStdStr<WCHAR>& invokeId);
  bool SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value);
  bool GetPrivateParameter(const CStdStr<WCHAR>& name, VARIANT* value);

  // --- controls ---------------------------------------------------------------------------------------------
  // With a device type: a control registered once (again: true) whose function the device type prepares,
  // then brought to the DTM's state (SyncControl).
  bool RegisterActiveXControl(IPrivateDtmActiveXControl* control);
  // Tells the frame that the control's application closed, shuts the control down and lets it go; false
  // for a control that is not registered.
  bool UnregisterActiveXControl(IPrivateDtmActiveXControl* control, const CStdStr<WCHAR>& invokeId);
  bool IsOnline() const { return m_nState == kOnline; }
  bool IsConnected() const { return m_nState >= kCommunicationSet && m_nState <= 10; }

  // --- refresh ---------------------------------------------------------------------------------------------
  // The device type, then every control; the last control's answer (true without controls).
  bool SetRefreshRate(ULONG rate);
  ULONG GetRefreshRate();
  // Connected states only; StopRefresh ends online (state 7).
  bool StartRefresh();
  bool StopRefresh();
  bool IsStoppedRefresh();
  // With `children` the children first (false ends it); then Suspend(false, false) / Resume(true, false).
  bool SuspendRefresh(bool children);
  bool ResumeRefresh(bool children);

  // --- device parameters and safe state ----------------------------------------------------------------------
  // The device type's; with `passOn` also every ancestor (false when one fails or cannot be reached) and
  // every child below the channels.
  bool SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& value, bool backup, bool passOn);
  bool RestoreDeviceParameter(const CStdStr<WCHAR>& name, bool passOn);
  bool GetDeviceParameter(const CStdStr<WCHAR>& name, VARIANT* value);
  bool SaveDeviceParameters();
  bool ActivateDeviceParameters();
  // The device type's; with `passOn` every child DTM below the DTM's channels as well, each passing it to
  // its own children.
  bool GotoSafeState(bool backup, bool passOn);
  bool RestoreState(bool passOn);

  // --- for the device type and the persistence manager -----------------------------------------------------
  void GoOnline();
  void GoOffline();
  // A stored configuration's device type: the DTM information's device type of the stored name and
  // vendor, as the frame's catalog answers it, becomes the new device type object; state 3.
  bool LoadDeviceType(CXmlReader* reader);
  bool LoadDeviceTypeSettings(CXmlReader* reader);
  bool SaveDeviceTypeSettings(CXmlReader* writer);
  // The invoke ids of the registered controls that tell them, in registration order.
  bool GetControlInvokeIds(std::vector<CStdStr<WCHAR>>& invokeIds);
  bool DeletePersistenceManager();
  void DeleteInformation() { m_pInformation.reset(); }

  LONG GetState() const { return m_nState; }
  CStdStr<WCHAR> GetSystemTag() const { return m_sSystemTag; }
  LONG GetLanguage() const { return m_nLanguage; }
  bool ArePrivateDialogsEnabled() const { return m_nPrivateDialogsEnabled != 0; }
  CFdtContainerWrapper* GetContainer() const { return m_pContainer.get(); }
  CDtmDeviceTypeImpl* GetDeviceTypeImpl() const { return m_pDeviceType.get(); }
  CDtmInformation* GetInformationDocument() const { return m_pInformation.get(); }
  const std::vector<std::unique_ptr<CDtmControlWrapper>>& GetControls() const { return m_Controls; }

 protected:
  // The final class's documents (taken over).
  void SetInformation(CDtmInformation* information) { m_pInformation.reset(information); }
  void SetPersistenceManager(CDtmPersistenceManager* manager);

 private:
  enum class ControlAction { kConnect, kDisconnect, kStartRefresh, kStopRefresh };
  bool NotifyControls(ControlAction action);
  bool SyncControl(CDtmControlWrapper& wrapper);
  void DeleteControls() { m_Controls.clear(); }
  void CreateDefaultChildren();
  // The topmost ancestor's system tag (this DTM's own at the top); false without container wrapper or for
  // a topology that answers in a circle.
  bool FindRootTag(const CStdStr<WCHAR>& systemTag, CStdStr<WCHAR>& rootTag);
  bool SuspendRoot();
  bool ResumeRoot();
  bool RefreshRoot(bool suspend);
  template <class Interface, class Call>
  bool PassOnToChildren(Call call);
  template <class Call>
  bool PassOnToAncestors(Call call);
  bool SuspendChildren();
  bool ResumeChildren();

  LONG m_nState = kCreated;
  LONG m_nRefreshSuspended = 0;
  LONG m_nRefreshStoppedBySuspension = 0;
  LONG m_nCommunicationReleasedBySuspension = 0;
  korvel::com::CComPtr<IUnknown> m_pSavedCommunication;
  CStdStr<WCHAR> m_sSystemTag;
  LONG m_nLanguage = 0;
  LONG m_nPrivateDialogsEnabled = 0;
  LONG m_nNewDataSet = 0;
  std::unique_ptr<CDtmPersistenceManager> m_pPersistenceManager;
  std::unique_ptr<CFdtContainerWrapper> m_pContainer;
  std::unique_ptr<CDtmInformation> m_pInformation;
  std::unique_ptr<CDtmDeviceTypeImpl> m_pDeviceType;
  std::vector<std::unique_ptr<CDtmControlWrapper>> m_Controls;
};
