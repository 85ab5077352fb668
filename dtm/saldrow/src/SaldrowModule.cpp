// The in-process server Saldrow: its application object, its COM module with the object map of the three
// classes, and its registration (the three classes with their ProgIDs, the AppID shared with Trennick and
// the module's type library; no component categories).
#include "dtm/core/com/ModuleApp.h"
#include "dtm/saldrow/SaldrowClasses.h"
#include "platform/com/export.h"

namespace {

// The module's application object.
class CSaldrowApp : public korvel::dtm::CModuleApp {};

BEGIN_OBJECT_MAP(g_objects)
OBJECT_ENTRY(CLSID_SaldrowDtm, CSaldrowDtm)
OBJECT_ENTRY(CLSID_SaldrowFdtChannelCollection, CSaldrowFdtChannelCollection)
OBJECT_ENTRY(CLSID_SaldrowFdtChannel, CSaldrowFdtChannel)
END_OBJECT_MAP()

// The module: lock count, object map, and the AppID and type library of every class.
class CSaldrowModule : public CAtlDllModuleT<CSaldrowModule> {
 public:
  CSaldrowModule() : CAtlDllModuleT(g_objects, kRegistration) {}
  static inline const korvel::com::ModuleRegistration kRegistration{.appId = &APPID_CommunicationDtm,
                                                                    .typeLib = &LIBID_Saldrow};
};

CSaldrowApp g_app;
CSaldrowModule g_module;

}  // namespace

KORVEL_COM_SERVER_EXPORTS(g_module)
