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
#include "platform/archive/archive.h"
#include "platform/com/atl.h"

class CContextManager;
class CDtmFunctions;
class CEventManager;
class CInstanceManager;

// The FDT states of a DTM as the wrapper sees it.
enum : LONG {
  kDtmNone = 0,
  kDtmCreated = 1,
  kDtmLoaded = 3,
  kDtmNewInstance = 4,
  kDtmInitialised = 5,
  kDtmRunning = 6,
  kDtmOnline = 7,
  kDtmOnlineLast = 10,
  kDtmPreparedToDelete = 11,
  kDtmPreparedToRelease = 12,
};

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
  bool UpdateVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                         const CStdStr<WCHAR>& path);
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
  bool SendActiveLanguage();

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
};

// The frame's catalog record of a DTM it knows: CLSID, ProgID and (for the two kinds) the DTM information.
class CBaseDtm : public CObject {
  KORVEL_DECLARE_SERIAL(CBaseDtm)

 public:
  CBaseDtm() = default;

  // The ProgID, then the CLSID in its braced text form (class-library strings). Loading takes the
  // registry's ProgID of the CLSID when the registry knows one.
  void Serialize(CArchive& ar) override;
  // A new record of the same kind with the CLSID and a copy of the information; null for the base.
  virtual std::unique_ptr<CBaseDtm> Clone() const { return nullptr; }
  // 1 for a communication DTM, 2 otherwise.
  virtual LONG GetDtmKind() const { return 2; }
  // Writes the kind into every device type of the information; false without information.
  bool MarkDeviceTypes();

  CLSID m_Clsid{};
  CStdStr<WCHAR> m_sProgId;
  std::unique_ptr<CDtmInformation> m_pDtmInformation;
};

class CCommDtm : public CBaseDtm {
  KORVEL_DECLARE_SERIAL(CCommDtm)

 public:
  CCommDtm();
  std::unique_ptr<CBaseDtm> Clone() const override;
  LONG GetDtmKind() const override { return 1; }
};

class CDeviceDtm : public CBaseDtm {
  KORVEL_DECLARE_SERIAL(CDeviceDtm)

 public:
  CDeviceDtm();
  std::unique_ptr<CBaseDtm> Clone() const override;
};
