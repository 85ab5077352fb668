#pragma once
// What the three control shells share (the controller monitor, the data recorder and the parameter
// dictionary): the COM face of a control that does no work of its own. Its window, made as a child of the
// host's window, is filled by the control's view; its implementation object (a CDtmActiveXControlImpl) is
// made with the window and gone with it, and every interface call is handed to it. The interface parts, in
// the order of the interface map: IDtmActiveXControl (dual, its IDispatch the control's own),
// IPrivateDtmActiveXControl, IPrivateDtmActiveXControlInformation, the control's events part where it has
// one, IPrivateAdjustmentClient; then the layer's (COleControl). The dispatch interface has one member,
// AboutBox (DISPID -552); nothing is fired on the event interface. Each interface method enters the
// controls' module state and catches what its code throws.
//
// User-interface thread.
#include <memory>
#include <vector>

#include "controls/framework/DtmActiveXControlImpl.h"
#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/ui/dialog.h"
#include "platform/ui/olecontrol.h"

// The dialog that fills a control's window. A view is no dialog that ends: Enter and Escape do nothing.
// Its combo boxes take the text their template gives them as their first entry, selected.
class CDtmControlView : public CDialog {
 public:
  explicit CDtmControlView(UINT templateId);

  // The implementation of the control the view belongs to (not owned; null once it went).
  void SetImplementation(CDtmActiveXControlImpl* implementation) { m_pImplementation = implementation; }
  CDtmActiveXControlImpl* GetImplementation() const { return m_pImplementation; }
  // Runs once the view and its implementation know each other. Nothing here.
  virtual void InitView() {}

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  CDtmActiveXControlImpl* m_pImplementation = nullptr;
};

class CDtmControlShell : public COleControl {
 public:
  // What a control class is: its class, its dispatch and event interfaces, its user type name (a string),
  // its property page (dialog and caption string) and its about box (a dialog).
  struct Settings {
    const CLSID* classId;
    const IID* dispatchInterface;
    const IID* eventInterface;
    UINT userTypeName;
    UINT propertyPageDialog;
    UINT propertyPageCaption;
    UINT aboutDialog;
  };
  // The initial size of every control, in pixels.
  static constexpr int kInitialWidth = 700;
  static constexpr int kInitialHeight = 400;

  explicit CDtmControlShell(const Settings& settings);
  ~CDtmControlShell() override;

  const CLSID& GetClassId() const override { return *m_Settings.classId; }
  HINSTANCE GetControlModule() const override;
  CDtmActiveXControlImpl* GetImplementation() const { return m_pImplementation.get(); }
  CDtmControlView* GetView() const { return m_pView.get(); }

  // The window's creation: the module's language from the host window's caption (while it has none), the
  // view as a child, a new implementation wired to the view and to the control's own interfaces.
  int OnCreate(LPCREATESTRUCT create);
  // The window's end: a control still registered with its DTM (released without PrepareToRelease)
  // unregisters first; then the implementation and the view go.
  void OnDestroy();
  // The view fills the control.
  void OnSize(UINT type, int cx, int cy);
  // Shows the control's about box modally.
  HRESULT AboutBox(WORD flags, DISPPARAMS* params, VARIANT* result);

 protected:
  virtual std::unique_ptr<CDtmActiveXControlImpl> CreateImplementation() = 0;
  virtual std::unique_ptr<CDtmControlView> CreateView() = 0;
  // The control's events part, in the slot before the adjustment client (none by default).
  virtual void* GetEventsPart(REFIID /*iid*/) { return nullptr; }

  void* GetInterface(REFIID iid) override;
  bool IsDispatchInterface(REFIID iid) const override;
  HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;
  std::vector<std::unique_ptr<CPropertyPage>> CreatePropertyPages() override;
  std::u16string GetPropertiesCaption() const override;

 private:
  struct XDtmActiveXControl : CControlDispatchPart<IDtmActiveXControl> {
    using CControlDispatchPart::CControlDispatchPart;
    STDMETHOD(Init)(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result) override;
    STDMETHOD(PrepareToRelease)(VARIANT_BOOL* result) override;
  };
  struct XPrivateDtmActiveXControl : CControlInterfacePart<IPrivateDtmActiveXControl> {
    using CControlInterfacePart::CControlInterfacePart;
    STDMETHOD(Connect)() override;
    STDMETHOD(Disconnect)() override;
    STDMETHOD(IsConnected)(VARIANT_BOOL* poConnected) override;
    STDMETHOD(StartRefresh)() override;
    STDMETHOD(SetRefreshRate)(ULONG dRefreshRate) override;
    STDMETHOD(GetRefreshRate)(ULONG* pdRefreshRate) override;
    STDMETHOD(IsRefreshing)(VARIANT_BOOL* poRefreshing) override;
    STDMETHOD(StopRefresh)() override;
    STDMETHOD(SetOnline)() override;
    STDMETHOD(SetOffline)() override;
    STDMETHOD(IsOnline)(VARIANT_BOOL* poOnline) override;
  };
  struct XPrivateDtmActiveXControlInformation : CControlInterfacePart<IPrivateDtmActiveXControlInformation> {
    using CControlInterfacePart::CControlInterfacePart;
    STDMETHOD(GetFunctionId)(LONG* functionId) override;
    STDMETHOD(GetClassId)(BSTR* classId) override;
    STDMETHOD(GetCoClassId)(BSTR* classId) override;
    STDMETHOD(GetInvokeId)(BSTR* invokeId) override;
  };
  struct XPrivateAdjustmentClient : CControlInterfacePart<IPrivateAdjustmentClient> {
    using CControlInterfacePart::CControlInterfacePart;
    STDMETHOD(DoAdjustment)
    (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR filePath,
     BSTR firmwareName) override;
  };

  const Settings m_Settings;
  XDtmActiveXControl m_xDtmActiveXControl{this};
  XPrivateDtmActiveXControl m_xPrivateDtmActiveXControl{this};
  XPrivateDtmActiveXControlInformation m_xPrivateDtmActiveXControlInformation{this};
  XPrivateAdjustmentClient m_xPrivateAdjustmentClient{this};
  std::unique_ptr<CDtmActiveXControlImpl> m_pImplementation;
  std::unique_ptr<CDtmControlView> m_pView;

  DECLARE_MESSAGE_MAP()
};
