// The in-process server Trennick: its application object, its COM module with the object map of the three
// classes, and its registration (the two named component categories, the three classes with their ProgIDs,
// the module's AppID and type library).
#include "dtm/core/com/ModuleApp.h"
#include "dtm/trennick/module/TrennickClasses.h"
#include "platform/com/export.h"

namespace {

constexpr korvel::com::CategoryRegistration kCategories[] = {
    {&CATID_KorvelFieldbusUsb, u"KORVEL FIELDBUS USB"},
    {&CATID_KorvelDtmCommunication, u"KORVEL DTM COMMUNICATION"},
};

// The module's application object.
class CTrennickApp : public korvel::dtm::CModuleApp {};

BEGIN_OBJECT_MAP(g_objects)
OBJECT_ENTRY(CLSID_TrennickDtm, CTrennickDtm)
OBJECT_ENTRY(CLSID_TrennickFdtChannelCollection, CTrennickFdtChannelCollection)
OBJECT_ENTRY(CLSID_TrennickFdtChannel, CTrennickFdtChannel)
END_OBJECT_MAP()

// The module: lock count, object map, and the AppID and type library of every class.
class CTrennickModule : public CAtlDllModuleT<CTrennickModule> {
 public:
  CTrennickModule() : CAtlDllModuleT(g_objects, kRegistration) {}
  static inline const korvel::com::ModuleRegistration kRegistration{
      .appId = &APPID_CommunicationDtm, .typeLib = &LIBID_Trennick, .categories = kCategories};
};

CTrennickApp g_app;
CTrennickModule g_module;

}  // namespace

KORVEL_COM_SERVER_EXPORTS(g_module)
