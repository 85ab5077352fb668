// The in-process server VantraControls: the controls of the Vantra controllers that the device DTM names
// for its functions, hosted by the frame in its windows. Its application object (the module's key
// pre-translation and language pack), the six classes with their class factories (three controls, three
// property pages) and its registration as data: the classes, and the keys of the type library
// "VantraControlsLib" 1.0 (the library itself is not built: its identifiers are fixed in
// dtm/vantra/typelib/VantraControlsLib.h and every call goes through the interfaces' tables). The
// application's registry script and the side-by-side manifest are resource data that no step applies.
#include <functional>
#include <memory>

#include "ControlShells.h"
#include "controls/framework/ControlsLanguage.h"
#include "dtm/vantra/typelib/VantraControlsLib.h"
#include "platform/com/atl.h"
#include "platform/com/export.h"
#include "platform/com/module_state.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/ui/frame.h"
#include "platform/ui/keyhook.h"
#include "platform/ui/olecontrol.h"

using korvel::com::ClassRegistration;
using korvel::com::ModuleRegistration;
using korvel::com::ObjectMapEntry;

namespace {

// The module's application object: it lives from the module's load to the process's end. Its start lets
// the controls pre-translate the keys the host's loop delivers to them (their views' dialog navigation); its
// end takes that back and returns to the module's own resources.
class CVantraControlsApp : public CWinApp {
 public:
  CVantraControlsApp() : CWinApp(u"VantraControls") { InitInstance(); }
  ~CVantraControlsApp() override { ExitInstance(); }

  BOOL InitInstance() override {
    // Without a user interface on the loading thread (the registration tool) there is nothing to
    // pre-translate.
    m_keys.Install();
    return TRUE;
  }
  int ExitInstance() override {
    m_keys.Remove();
    korvel::controls::UnloadControlsLanguageLibrary();
    return 0;
  }

  // The module's pre-translation: a key for a window inside one of its live controls is offered to that
  // window and its parents up to the control's window.
  static BOOL PreTranslateMessage(MSG* message) { return COleControl::PreTranslateControls(message); }

 private:
  korvel::ui::CKeyPreTranslation m_keys{&CVantraControlsApp::PreTranslateMessage};
};

const ClassRegistration& PageRegistration(const char16_t* progId, const char16_t* description) {
  // One registration per page class, kept for the module's life.
  static std::vector<std::unique_ptr<ClassRegistration>> registrations;
  for (const auto& registration : registrations) {
    if (registration->progId == progId) return *registration;
  }
  registrations.push_back(std::make_unique<ClassRegistration>(
      ClassRegistration{.progId = progId, .description = description, .programmable = false, .inTypeLib = false}));
  return *registrations.back();
}

const ClassRegistration& ControllerMonitorPage() {
  return PageRegistration(kProgIdControllerMonitorPropPage, u"Vantra ControllerMonitor Property Page");
}
const ClassRegistration& DataRecorderPage() {
  return PageRegistration(kProgIdDataRecorderPropPage, u"Vantra DataRecorder Property Page");
}
const ClassRegistration& ParameterDictionaryPage() {
  return PageRegistration(kProgIdParameterDictionaryPropPage, u"Vantra ParameterDictionary Property Page");
}

void NoObjectMain(bool) {}

template <class Control>
ObjectMapEntry ControlEntry(const CLSID& clsid) {
  return {&clsid, &COleControl::CreateInstance<Control>, &korvel::com::CreateClassObject<CComClassFactory>,
          &Control::GetRegistration, &NoObjectMain};
}
ObjectMapEntry PageEntry(const CLSID& clsid, const ClassRegistration& (*registration)()) {
  return {&clsid, &CComCreator<CComObject<CControlPropertyPage>>::CreateInstance,
          &korvel::com::CreateClassObject<CComClassFactory>, registration, &NoObjectMain};
}

// In the order of registration.
ObjectMapEntry g_objects[] = {
    ControlEntry<CControllerMonitorCtl>(CLSID_ControllerMonitorCtrl),
    PageEntry(CLSID_ControllerMonitorPropPage, &ControllerMonitorPage),
    ControlEntry<CDataRecorderCtl>(CLSID_DataRecorderCtrl),
    PageEntry(CLSID_DataRecorderPropPage, &DataRecorderPage),
    ControlEntry<CParameterDictionaryCtrl>(CLSID_ParameterDictionaryCtrl),
    PageEntry(CLSID_ParameterDictionaryPropPage, &ParameterDictionaryPage),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

class CVantraControlsModule : public CAtlDllModuleT<CVantraControlsModule> {
 public:
  CVantraControlsModule() : CAtlDllModuleT(g_objects, kRegistration) {}

  static inline const ModuleRegistration kRegistration{
      .typeLib = &LIBID_VantraControlsLib, .typeLibVersion = u"1.0", .typeLibName = u"VantraControlsLib"};

  // The type library first (SELFREG_E_TYPELIB when it cannot be written), then every class
  // (SELFREG_E_CLASS), then the module's own registration, which writes the type library again.
  HRESULT RegisterServer() {
    AFX_MANAGE_STATE(korvel::resources::ThisModule());
    if (FAILED(ApplyTypeLib(true))) return SELFREG_E_TYPELIB;
    if (FAILED(ApplyClasses(true))) return SELFREG_E_CLASS;
    return ApplyTypeLib(true);
  }
  // The same the other way round; S_OK once the classes are gone.
  HRESULT UnregisterServer() {
    AFX_MANAGE_STATE(korvel::resources::ThisModule());
    if (FAILED(ApplyTypeLib(false))) return SELFREG_E_TYPELIB;
    if (FAILED(ApplyClasses(false))) return SELFREG_E_CLASS;
    return S_OK;
  }

 private:
  HRESULT ApplyTypeLib(bool registering) {
    return korvel::com::Guarded([&] {
      korvel::com::RegistrationBuilder builder;
      builder.AddTypeLib(kRegistration);
      return builder.Apply(registering);
    });
  }
  HRESULT ApplyClasses(bool registering) {
    return korvel::com::Guarded([&] {
      const std::u16string path = korvel::text::Utf8ToUtf16(korvel::system::OwnModulePath());
      korvel::com::RegistrationBuilder builder;
      for (ObjectMapEntry* entry = g_objects; entry->clsid; ++entry) {
        builder.AddClass(*entry->clsid, entry->registration(), kRegistration, path);
      }
      return builder.Apply(registering);
    });
  }
};

CVantraControlsApp g_app;
CVantraControlsModule g_module;

}  // namespace

extern "C" KORVEL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded([&] { return g_module.DllGetClassObject(clsid, iid, object); });
}
extern "C" KORVEL_COM_EXPORT HRESULT DllCanUnloadNow() { return g_module.DllCanUnloadNow(); }
extern "C" KORVEL_COM_EXPORT HRESULT DllRegisterServer() { return g_module.RegisterServer(); }
extern "C" KORVEL_COM_EXPORT HRESULT DllUnregisterServer() { return g_module.UnregisterServer(); }
