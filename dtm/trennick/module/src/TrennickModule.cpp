// The in-process server Trennick: its application object, its COM module with the object map of the three
// classes, and its registration (the two named component categories, the three classes with their ProgIDs,
// the module's AppID and type library).
#include "dtm/trennick/com/TrennickClasses.h"
#include "platform/com/export.h"
#include "platform/system/folders.h"

namespace {

constexpr korvel::com::CategoryRegistration kCategories[] = {
    {&CATID_KorvelFieldbusUsb, u"KORVEL FIELDBUS USB"},
    {&CATID_KorvelDtmCommunication, u"KORVEL DTM COMMUNICATION"},
};

// The module's application object: nothing of its own. Its name comes from the module's file.
class CTrennickApp {
 public:
  CTrennickApp() : m_sAppName(ModuleName()) { InitInstance(); }
  ~CTrennickApp() { ExitInstance(); }
  CTrennickApp(const CTrennickApp&) = delete;
  CTrennickApp& operator=(const CTrennickApp&) = delete;

  bool InitInstance() { return true; }
  int ExitInstance() { return 0; }
  const std::string& GetAppName() const { return m_sAppName; }

 private:
  static std::string ModuleName() {
    std::string path = korvel::system::OwnModulePath();
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) path.erase(0, slash + 1);
    const std::size_t dot = path.find('.');
    if (dot != std::string::npos) path.erase(dot);
    if (path.rfind("lib", 0) == 0) path.erase(0, 3);
    return path;
  }

  std::string m_sAppName;
};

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
