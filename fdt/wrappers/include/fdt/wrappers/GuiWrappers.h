#pragma once
// The user interfaces of a DTM's functions as the frame opens them. Every function that can be opened owns
// one GUI wrapper of its kind; every opened instance is a clone of it with an invoke id of its own:
// - CDtmActiveXControlWrapper hosts the DTM's control in a window of the frame (through the control host);
// - CDtmApplicationWrapper lets the DTM open its own application window;
// - CDtmFunctionWrapper runs a function without user interface and waits for its end.
// User-interface thread only; the waits pump its events, so callers must expect re-entry.
#include <memory>
#include <mutex>
#include <vector>

#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/HostInterfaces.h"
#include "platform/com/atl.h"

class CDtmFunctionBase;
class CDtmWrapper;
class CEventManager;
class CDtmActiveXControlEventsSource;
class CIDtmActiveXControlEvents;

// Resource ids of the library used here (fdt/resources/fdt.rc).
inline constexpr UINT IDS_FAILED_CREATING_CONTROL = 10359;
inline constexpr WORD IDI_CONTROL_DEFAULT = 11003, IDI_CONTROL_CONFIGURATION = 11002;

// A new invoke id: a new GUID as "%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X" (the third group in
// lower case); empty when the system gives the null GUID.
CStdStr<WCHAR> NewInvokeId();

// The 16 by 16 toolbox icon of a control class ("{...}"): the entry "file, number" (the file possibly in
// double quotes) under HKCR\CLSID\{...}\ToolboxBitmap32, else ToolboxBitmap, read from that module file
// as data; null without one.
HICON ToolboxIcon(const CStdStr<WCHAR>& clsidText);

class CDtmGuiWrapper {
 public:
  CDtmGuiWrapper();
  virtual ~CDtmGuiWrapper();
  CDtmGuiWrapper(const CDtmGuiWrapper&) = delete;
  CDtmGuiWrapper& operator=(const CDtmGuiWrapper&) = delete;

  // A new wrapper of the same class (with a new invoke id) given this one's settings.
  virtual std::unique_ptr<CDtmGuiWrapper> Clone() const;
  // Copies event manager and DTM wrapper (not the invoke id); nothing for itself.
  virtual void Assign(const CDtmGuiWrapper& other);
  virtual bool SetControlHost(IControlHost* host);
  virtual bool SaveState(IStream* stream);
  virtual bool Open(LONG first, CIDtmActiveXControlEvents* second);
  virtual bool Activate(LONG value);
  virtual bool Query(LONG* value);
  virtual bool Close();
  // True when the invoke id equals the text (exactly).
  virtual bool HasInvokeId(const CStdStr<WCHAR>& text) const;
  // True for an ActiveX instance.
  virtual bool IsControlWrapper() const { return false; }
  // The application ended on its own (the DTM reported it closed): an application instance stops running.
  virtual bool OnApplicationClosed() { return false; }
  virtual int HostOperation3(const VARIANT& value);
  virtual int HostOperation4(const VARIANT& value);
  virtual int HostOperation1();
  virtual int HostOperation2();
  // 1 unless the instance's window says otherwise.
  virtual int CanClose();
  virtual HICON GetIcon();
  // Asks the function to close this instance.
  virtual bool CloseThroughFunction();
  virtual int IsExemptFromLimit();

  void SetInvokeId(const CStdStr<WCHAR>& invokeId) { m_sInvokeId = invokeId; }
  CStdStr<WCHAR> GetInvokeId() const { return m_sInvokeId; }
  // The DTM wrapper's system tag; empty without one.
  CStdStr<WCHAR> GetSystemTag() const;
  void SetEventManager(CEventManager* eventManager) { m_pEventManager = eventManager; }
  void SetDtmWrapper(CDtmWrapper* dtmWrapper) { m_pDtmWrapper = dtmWrapper; }
  CEventManager* GetEventManager() const { return m_pEventManager; }
  CDtmWrapper* GetDtmWrapper() const { return m_pDtmWrapper; }

 protected:
  // Clones as a new T assigned from this one.
  template <class T>
  std::unique_ptr<CDtmGuiWrapper> CloneAs() const {
    auto copy = std::make_unique<T>();
    copy->Assign(*this);
    return copy;
  }

  CEventManager* m_pEventManager = nullptr;
  CDtmWrapper* m_pDtmWrapper = nullptr;
  CStdStr<WCHAR> m_sInvokeId;
};

// What listens to the events of a control's events source.
class CIDtmActiveXControlEvents {
 public:
  virtual ~CIDtmActiveXControlEvents();
  virtual void OnText(CDtmGuiWrapper* owner, const CStdStr<WCHAR>& text);
  virtual void OnValues(CDtmGuiWrapper* owner, LONG first, LONG second);
  virtual void OnNotification3(CDtmGuiWrapper* owner);
  virtual void OnNotification4(CDtmGuiWrapper* owner);

  // The sources it listens to (kept by the sources; a listener leaves them when it is destroyed).
  std::vector<CDtmActiveXControlEventsSource*> m_Sources;
};

class CDtmActiveXControlWrapper : public CDtmGuiWrapper, public IControlWrapper, public CIDtmActiveXControlEvents {
 public:
  CDtmActiveXControlWrapper();
  ~CDtmActiveXControlWrapper() override;

  // The control's class id ("{" + text + "}"), the DTM (a reference is taken) and the function.
  void Init(const CStdStr<WCHAR>& controlId, IDtm* dtm, CDtmFunctionBase* function);

  std::unique_ptr<CDtmGuiWrapper> Clone() const override { return CloneAs<CDtmActiveXControlWrapper>(); }
  void Assign(const CDtmGuiWrapper& other) override;
  bool SetControlHost(IControlHost* host) override;
  bool SaveState(IStream* stream) override;
  // Creates the site, initialises the control with the function call and connects its events. False,
  // after the clean-up, when the host makes no site (with the message "Failed Creating Control!"), the site
  // holds no control or the control refuses Init.
  bool Open(LONG first, CIDtmActiveXControlEvents* second) override;
  bool Activate(LONG value) override;
  bool Query(LONG* value) override;
  // The control must prepare to release and its "ApplicationClosed" event come; then the site goes.
  bool Close() override;
  bool IsControlWrapper() const override { return true; }
  int HostOperation3(const VARIANT& value) override;
  int HostOperation4(const VARIANT& value) override;
  int HostOperation1() override;
  int HostOperation2() override;
  int CanClose() override;
  // The control class's toolbox icon; else the library's icon 11002 (function id 0x2000000) or 11003.
  HICON GetIcon() override;
  bool CloseThroughFunction() override;
  int IsExemptFromLimit() override;

  // IControlWrapper
  CStdStr<WCHAR> GetClsidText() const override { return m_sClsidText; }
  CStdStr<WCHAR> GetTitle() override;
  CStdStr<WCHAR> GetSiteText1() override;
  CStdStr<WCHAR> GetSiteText2() override;
  CStdStr<WCHAR> GetSiteText3() override;
  CStdStr<WCHAR> GetSystemTag() const override { return CDtmGuiWrapper::GetSystemTag(); }
  bool IsSameControl(const IControlWrapper* other) const override;
  LONG GetFunctionId() const override;
  CStdStr<WCHAR> GetInvokeId() const override { return CDtmGuiWrapper::GetInvokeId(); }
  bool NotifySource() override;
  bool SetControlValue(LONG value) override;

  // CIDtmActiveXControlEvents: a title for the site.
  void OnText(CDtmGuiWrapper* owner, const CStdStr<WCHAR>& text) override;

  CLSID GetClsid() const { return m_Clsid; }
  IControlSite* GetSite() const { return m_pSite; }
  IDtmActiveXControl* GetControl() const { return m_pControl; }
  CDtmActiveXControlEventsSource* GetEventsSource() const { return m_pEventsSource; }

 private:
  void ConnectEvents();
  void DisconnectEvents();
  // Drops what an opening made: events, the event manager's registration, the site, the control.
  void Discard();

  CStdStr<WCHAR> m_sClsidText;
  CLSID m_Clsid{};
  CDtmFunctionBase* m_pFunction = nullptr;
  korvel::com::CComPtr<IDtm> m_pDtm;
  korvel::com::CComPtr<IDtmActiveXControl> m_pControl;
  IControlHost* m_pControlHost = nullptr;
  IControlSite* m_pSite = nullptr;
  CDtmActiveXControlEventsSource* m_pEventsSource = nullptr;  // one reference held
};

// The COM object through which a control sends events to the frame; registered with the control's private
// function interface. Free-threaded, with its own lock; its listeners run on the user-interface thread.
class CDtmActiveXControlEventsSource : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                                       public IPrivateDtmActiveXControlFunctionEvents {
 public:
  BEGIN_COM_MAP(CDtmActiveXControlEventsSource)
  COM_INTERFACE_ENTRY(IPrivateDtmActiveXControlFunctionEvents)
  END_COM_MAP()

  ~CDtmActiveXControlEventsSource();

  // A new source with a reference for the caller; null when it cannot be made.
  static CDtmActiveXControlEventsSource* Create();

  void SetOwner(CDtmActiveXControlWrapper* owner);
  // Registers with the control (a reference to its interface is held); false when the control refuses.
  bool Register(IPrivateDtmActiveXControlFunction* control);
  // Unregisters and lets the interface go; false when it was not registered or the control refuses.
  bool Unregister();
  void AddListener(CIDtmActiveXControlEvents* listener);
  void RemoveListener(CIDtmActiveXControlEvents* listener);
  void RemoveAllListeners();

  STDMETHOD(Detach)(VARIANT_BOOL* result) override;
  STDMETHOD(OnText)(BSTR text) override;
  STDMETHOD(OnValues)(LONG first, LONG second) override;
  STDMETHOD(OnNotification3)() override;
  STDMETHOD(OnNotification4)() override;

 private:
  std::vector<CIDtmActiveXControlEvents*> Listeners();

  std::recursive_mutex m_Lock;
  CDtmActiveXControlWrapper* m_pOwner = nullptr;
  korvel::com::CComPtr<IPrivateDtmActiveXControlFunction> m_pControl;
  std::vector<CIDtmActiveXControlEvents*> m_Listeners;
};

class CDtmApplicationWrapper : public CDtmGuiWrapper {
 public:
  CDtmApplicationWrapper() = default;
  ~CDtmApplicationWrapper() override;

  // The function, the DTM's application interface (a reference is taken; may be null) and the access
  // object used instead by objects that are no DTM (a reference is taken; may be null).
  void Init(CDtmFunctionBase* function, IDtmApplication* application, IFdtFunctionAccess* access);

  std::unique_ptr<CDtmGuiWrapper> Clone() const override { return CloneAs<CDtmApplicationWrapper>(); }
  void Assign(const CDtmGuiWrapper& other) override;
  // Starts the application (StartApplication must answer VARIANT_TRUE); false while it runs.
  bool Open(LONG first, CIDtmActiveXControlEvents* second) override;
  // Exits it (ExitApplication must answer VARIANT_TRUE); false while it does not run.
  bool Close() override;
  bool OnApplicationClosed() override;

  bool IsRunning() const { return m_nRunning != 0; }

 private:
  bool Start();
  bool Exit();

  CDtmFunctionBase* m_pFunction = nullptr;
  korvel::com::CComPtr<IDtmApplication> m_pApplication;
  korvel::com::CComPtr<IFdtFunctionAccess> m_pAccess;
  LONG m_nRunning = 0;
};

class CDtmFunctionWrapper : public CDtmGuiWrapper {
 public:
  CDtmFunctionWrapper() = default;

  // The function, the DTM (a reference is taken; may be null) and the access object (may be null).
  void Init(CDtmFunctionBase* function, IDtm* dtm, IFdtFunctionAccess* access);

  std::unique_ptr<CDtmGuiWrapper> Clone() const override { return CloneAs<CDtmFunctionWrapper>(); }
  void Assign(const CDtmGuiWrapper& other) override;
  // Asks the DTM to run the function (InvokeFunctionRequest must answer VARIANT_TRUE), waits for its
  // "InvokeFunctionFinished" event and answers that event's result; false while it runs.
  bool Open(LONG first, CIDtmActiveXControlEvents* second) override;
  bool Close() override;

  bool IsRunning() const { return m_nRunning != 0; }

 private:
  CDtmFunctionBase* m_pFunction = nullptr;
  korvel::com::CComPtr<IDtm> m_pDtm;
  korvel::com::CComPtr<IFdtFunctionAccess> m_pAccess;
  LONG m_nRunning = 0;
};
