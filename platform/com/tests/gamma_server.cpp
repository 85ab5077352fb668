// Test in-process server "Gamma": while it loads, one of its static objects asks the run time for
// another server's class object, as a module whose start-up uses COM does.
#include "peer_base.h"

namespace {

// The answer of the lookup made while the module was loading (in a process without COM it is
// CO_E_NOTINITIALIZED, as in the registration tool).
HRESULT g_lookupWhileLoading = E_UNEXPECTED;

struct LookupWhileLoading {
  LookupWhileLoading() {
    IClassFactory* factory = nullptr;
    g_lookupWhileLoading = CoGetClassObject(CLSID_TestBeta, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                            reinterpret_cast<void**>(&factory));
    if (factory) factory->Release();
  }
} g_lookup;

class CGamma : public CComObjectRootEx<CComMultiThreadModel>,
               public CComCoClass<CGamma, &CLSID_TestGamma>,
               public comtest::PeerBase {
 public:
  CGamma() : PeerBase(g_lookupWhileLoading == S_OK ? u"Gamma" : u"Gamma without Beta") {}

  DECLARE_NOT_AGGREGATABLE(CGamma)
  DECLARE_CLASS_REGISTRATION({.description = u"korvel.TestGamma Class", .threadingModel = u"Both"})

  BEGIN_COM_MAP(CGamma)
  COM_INTERFACE_ENTRY(ITestPeer)
  END_COM_MAP()
};

class CGammaModule : public CAtlDllModuleT<CGammaModule> {
 public:
  using CAtlDllModuleT::CAtlDllModuleT;
};

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_TestGamma, CGamma)
END_OBJECT_MAP()

const korvel::com::ModuleRegistration kRegistration{};
CGammaModule g_module(ObjectMap, kRegistration);

}  // namespace

KORVEL_COM_SERVER_EXPORTS(g_module)
