#pragma once
// The three controls of the module and their property pages. Each control is the shared shell with its own
// class, interfaces, names, pages and about box, its view on its dialog, and its implementation object; the
// views and implementations are the controls' empty ones until the controls' own logic comes.
#include <memory>

#include "controls/dictionary/ParameterDictionaryControl.h"
#include "controls/dictionary/ParameterDictionaryView.h"
#include "controls/framework/ControlShell.h"
#include "controls/framework/DtmActiveXControlImpl.h"
#include "controls/monitor/control/ControllerMonitorControlImpl.h"
#include "controls/monitor/control/ControllerMonitorView.h"
#include "controls/recorder/DataRecorderControlImpl.h"
#include "controls/recorder/DataRecorderView.h"
#include "platform/com/atl.h"

class CControllerMonitorCtl : public CDtmControlShell {
 public:
  CControllerMonitorCtl();
  static const korvel::com::ClassRegistration& GetRegistration();

 protected:
  std::unique_ptr<CDtmActiveXControlImpl> CreateImplementation() override;
  std::unique_ptr<CDtmControlView> CreateView() override;
  void* GetEventsPart(REFIID iid) override;

 private:
  // The DTM's configuration summary: the monitor reads its configuration again (the text is not looked at).
  struct XControllerMonitorEvents : CControlInterfacePart<IControllerMonitorEvents> {
    using CControlInterfacePart::CControlInterfacePart;
    STDMETHOD(OnConfigurationSummary)(BSTR summary) override;
  };
  XControllerMonitorEvents m_xControllerMonitorEvents{this};
  // Shared by the view's value writes and links with the logic.
  korvel::CRecursiveMutex m_lock;
};

class CDataRecorderCtl : public CDtmControlShell {
 public:
  CDataRecorderCtl();
  static const korvel::com::ClassRegistration& GetRegistration();

 protected:
  std::unique_ptr<CDtmActiveXControlImpl> CreateImplementation() override;
  std::unique_ptr<CDtmControlView> CreateView() override;
};

class CParameterDictionaryCtrl : public CDtmControlShell {
 public:
  CParameterDictionaryCtrl();
  static const korvel::com::ClassRegistration& GetRegistration();
  bool GetShowActiveUpdate() const;

 protected:
  std::unique_ptr<CDtmActiveXControlImpl> CreateImplementation() override;
  std::unique_ptr<CDtmControlView> CreateView() override;
  void* GetEventsPart(REFIID iid) override;
  // The persisted property: "Show Active Update", one 32-bit value of which loading takes the low byte.
  void DoPropExchange(CPropExchange* exchange) override;

 private:
  // The sink the dictionary hands to the DTM with its connections: no dictionary or filter updates are taken
  // (E_NOTIMPL); a model the DTM withdraws is acknowledged.
  struct XParameterDictionaryEvents : CControlInterfacePart<IParameterDictionaryEvents> {
    using CControlInterfacePart::CControlInterfacePart;
    STDMETHOD(UpdateParameterDictionary)() override { return E_NOTIMPL; }
    STDMETHOD(UpdateParameterFilters)() override { return E_NOTIMPL; }
    STDMETHOD(ReleaseParameterModel)(IParameterModel* model) override;
  };
  XParameterDictionaryEvents m_xParameterDictionaryEvents{this};
  // The property while the view does not exist.
  bool m_bShowActiveUpdate = true;
};

// A control's property page class: registered under its name and made by its class object; the controls show
// their pages themselves (the Properties verb), so the object offers nothing beyond its identity.
class CControlPropertyPage : public CComObjectRootEx<CComMultiThreadModel>, public IUnknown {
 public:
  BEGIN_COM_MAP(CControlPropertyPage)
  COM_INTERFACE_ENTRY_IID(IID_IUnknown, IUnknown)
  END_COM_MAP()
};
