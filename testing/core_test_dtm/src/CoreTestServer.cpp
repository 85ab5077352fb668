// The core test DTM as an in-process server of its own, as the frame creates DTMs.
#include "testing/core_test_dtm/CoreTestDtm.h"

namespace {

BEGIN_OBJECT_MAP(g_objects)
OBJECT_ENTRY(core_test::kCoreTestDtm, core_test::CDtmObject)
OBJECT_ENTRY(core_test::kCoreTestChannelCollection, core_test::CCollectionObject)
OBJECT_ENTRY(core_test::kCoreTestChannel, core_test::CChannelObject)
END_OBJECT_MAP()

class CCoreTestModule : public CAtlDllModuleT<CCoreTestModule> {
 public:
  CCoreTestModule() : CAtlDllModuleT(g_objects, kRegistration) {}
  static inline const korvel::com::ModuleRegistration kRegistration{};
};
CCoreTestModule g_module;

}  // namespace

KORVEL_COM_SERVER_EXPORTS(g_module)
