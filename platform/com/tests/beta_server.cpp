// Test in-process server "Beta": not aggregatable, free to be called from any thread.
#include "peer_base.h"

namespace {

// Serves a COM class that adds only its identity and registration to PeerBase, and answers for
// ITestPeer through its interface map. The object map links class and CLSID, and the module object
// passes that link to the exported entry points.
class CBeta : public CComObjectRootEx<CComMultiThreadModel>,
              public CComCoClass<CBeta, &CLSID_TestBeta>,
              public comtest::PeerBase {
 public:
  CBeta() : PeerBase(u"Beta") {}

  DECLARE_NOT_AGGREGATABLE(CBeta)
  static constexpr CATID kCategories[] = {CATID_TestPeers};
  DECLARE_CLASS_REGISTRATION({.progId = u"korvel.TestBeta.1",
                              .versionIndependentProgId = u"korvel.TestBeta",
                              .description = u"korvel.TestBeta Class",
                              .threadingModel = u"Both",
                              .implementedCategories = kCategories})

  BEGIN_COM_MAP(CBeta)
  COM_INTERFACE_ENTRY(ITestPeer)
  END_COM_MAP()
};

class CBetaModule : public CAtlDllModuleT<CBetaModule> {
 public:
  using CAtlDllModuleT::CAtlDllModuleT;
};

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_TestBeta, CBeta)
END_OBJECT_MAP()

const korvel::com::ModuleRegistration kRegistration{.appId = &APPID_TestServers};
// The registration names only an application ID; its other fields keep their defaults.
CBetaModule g_module(ObjectMap, kRegistration);

}  // namespace

KORVEL_COM_SERVER_EXPORTS(g_module)
