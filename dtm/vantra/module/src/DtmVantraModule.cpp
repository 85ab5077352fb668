// The in-process server DtmVantra, the device DTM of the Vantra controllers: its application object, its
// COM module with the object map of the four classes, and its registration (the classes with their ProgIDs,
// the application "DtmVantra" with its module key, the type library's key; no component category).
#include <string>

#include "DtmObject.h"
#include "dtm/vantra/core/VantraChannels.h"
#include "dtm/vantra/diagnostics/ui/DiagnosticsSheet.h"
#include "dtm/vantra/firmware/ui/FirmwareFileDialogs.h"
#include "dtm/vantra/firmware/ui/FirmwareUpdateWizard.h"
#include "dtm/vantra/online/AdjustmentClient.h"
#include "dtm/vantra/tuning/ui/RegulationTuningSheet.h"
#include "dtm/vantra/views/device/WiringOverviewModel.h"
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
    // The wizard manager opens the diagnostics window for the function "diagnostics", the firmware update
    // wizard for "firmwareUpdateWizard" and the regulation tuning wizard for "regulationTuning".
    korvel::dtm_vantra::SWizardSheets sheets = korvel::dtm_vantra::SetWizardSheets({});
    sheets.diagnostics = &korvel::dtm_vantra::RunDiagnostics;
    sheets.firmwareUpdate = &korvel::dtm_vantra::RunFirmwareUpdateWizard;
    sheets.regulationTuning = &korvel::dtm_vantra::RunRegulationTuning;
    korvel::dtm_vantra::SetWizardSheets(sheets);
    return true;
  }

 private:
  CFirmwareFileDialogs m_FirmwareDialogs;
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
