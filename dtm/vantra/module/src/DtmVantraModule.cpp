// The in-process server DtmVantra, the device DTM of the Vantra controllers: its application object, its
// COM module with the object map of the four classes, and its registration (the classes with their ProgIDs,
// the application "DtmVantra" with its module key, the type library's key; no component category).
#include <string>

#include "DtmObject.h"
#include "dtm/vantra/core/VantraChannels.h"
#include "dtm/vantra/firmware/ui/FirmwareFileDialogs.h"
#include "dtm/vantra/online/AdjustmentClient.h"
#include "dtm/vantra/views/properties/WizardManager.h"
#include "platform/com/export.h"
#include "platform/registry/registry.h"
#include "platform/system/folders.h"

namespace {

// The module's application object. Its start writes the value the HTML views of the device DTM would have
// needed from the system's browser control (here kept as volatile data that nothing reads) and installs the
// device views' factory and the wizard manager; while it lives the firmware packages' dialogs (the selection and
// browse dialogs, the adjustment's progress window, the viewers) are the module's firmware user interface.
class CDtmVantraApp {
 public:
  CDtmVantraApp() { InitInstance(); }
  CDtmVantraApp(const CDtmVantraApp&) = delete;
  CDtmVantraApp& operator=(const CDtmVantraApp&) = delete;

  bool InitInstance() {
    SetBrowserEmulation();
    // Every device type of the module takes its configuration manager, device addressing, device parameter
    // manager and wizard manager from the device views.
    korvel::dtm_vantra::SetDeviceServicesFactory(&korvel::dtm_vantra::ModuleServicesFactory());
    return true;
  }

 private:
  CFirmwareFileDialogs m_FirmwareDialogs;

  static void SetBrowserEmulation() {
    std::string program = korvel::system::ProgramPath();
    const std::size_t slash = program.find_last_of("/\\");
    if (slash != std::string::npos) program.erase(0, slash + 1);
    if (program.empty()) return;
    // The setting lasts for the session (a volatile key), but its parents are ordinary keys: made volatile
    // on a user registry that has none of them yet, "Software" itself would turn volatile and every later
    // setting below it would fail until the process ends.
    HKEY parent = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl", 0, nullptr,
                        0, KEY_CREATE_SUB_KEY, nullptr, &parent, nullptr) != ERROR_SUCCESS) {
      return;
    }
    HKEY key = nullptr;
    const LONG created = RegCreateKeyExW(parent, u"FEATURE_BROWSER_EMULATION", 0, nullptr, REG_OPTION_VOLATILE,
                                         KEY_WRITE, nullptr, &key, nullptr);
    RegCloseKey(parent);
    if (created != ERROR_SUCCESS) return;
    const std::u16string name(program.begin(), program.end());
    const DWORD value = 8888;
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
};

BEGIN_OBJECT_MAP(g_objects)
OBJECT_ENTRY(CLSID_DtmVantraDtm, CDtm)
OBJECT_ENTRY(CLSID_DtmVantraFdtChannel, CDtmVantraFdtChannel)
OBJECT_ENTRY(CLSID_DtmVantraFdtChannelCollection, CDtmVantraFdtChannelCollection)
OBJECT_ENTRY(CLSID_AdjustmentClient, CAdjustmentClient)
END_OBJECT_MAP()

class CDtmVantraModule : public CAtlDllModuleT<CDtmVantraModule> {
 public:
  CDtmVantraModule() : CAtlDllModuleT(g_objects, kRegistration) {}
  static inline const korvel::com::ModuleRegistration kRegistration{.appId = &APPID_DtmVantra,
                                                                    .appIdName = u"DtmVantra",
                                                                    .appIdModuleKey = u"DtmVantra.DLL",
                                                                    .typeLib = &LIBID_DtmVantra,
                                                                    .typeLibName = u"DtmVantra 1.0 Type Library"};
};

CDtmVantraApp g_app;
CDtmVantraModule g_module;

}  // namespace

KORVEL_COM_SERVER_EXPORTS(g_module)
