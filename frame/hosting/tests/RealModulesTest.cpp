// The frame's hosting with the suite's own DTM modules, registered from the build into the test's
// registry: the catalog the frame builds from them, and each DTM created, started and released through
// the real FDT container.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostingTestSupport.h"
#include "fdt/documents/BusCategory.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "frame/hosting/DtmModuleLoader.h"
#include "platform/com/runtime.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"

using namespace hosting_test;

namespace {

// Tests here need COM running on the main thread and the three modules in the registry before any
// of them starts, so both are done once for the whole program, not per test.
class RealModulesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    // S_OK is returned only for the first initialisation of a thread; an earlier one would give
    // S_FALSE and fail here.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // Registration has to leave the modules unmapped in this process, because the loader test
    // begins by asserting that none is loaded.
    for (const char* module : {DTM_TRENNICK, DTM_SALDROW, DTM_VANTRA_MODULE})
      ASSERT_TRUE(fdt_test::RegisterServer(KORVEL_REGSVR, module)) << module;
  }
  void TearDown() override { CoUninitialize(); }
};
// Runs during static initialisation, ahead of RUN_ALL_TESTS; googletest takes ownership of the
// environment and deletes it.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new RealModulesEnvironment);

std::string Text(const CStdStr<WCHAR>& text) { return korvel::text::Utf16ToUtf8(text); }

struct Lists {
  std::vector<CDtmDeviceType*> hardware, simulation, device;
};

// Uses EXPECT because ASSERT cannot return from a function with a result. A failed query therefore
// leaves its list empty, and callers check for that before using front() or looping. The lists
// hold plain pointers and free nothing.
Lists ListsOf(const HostingFrame& frame) {
  Lists lists;
  EXPECT_TRUE(frame.manager->GetHardwareCommDeviceTypes(&lists.hardware));
  EXPECT_TRUE(frame.manager->GetSimulationCommDeviceTypes(&lists.simulation));
  EXPECT_TRUE(frame.manager->GetCatalog()->GetDeviceDtmDeviceTypes(&lists.device));
  return lists;
}

TEST(RealModules, TheCatalogHoldsTheThreeDtmsAndTheUsbDtmKeepsWhatTheDeviceDtmSupports) {
  HostingFrame frame;
  ASSERT_TRUE(frame.manager->Start());
  const CDtmCatalog& catalog = *frame.manager->GetCatalog();
  // These lists count DTM classes. One class may offer several device types, which is why the
  // lists from ListsOf are only required to be non-empty and are looped over.
  EXPECT_EQ(catalog.GetList(CDtmCatalog::kHardwareComm).size(), 1u);
  EXPECT_EQ(catalog.GetList(CDtmCatalog::kSimulationComm).size(), 1u);
  EXPECT_EQ(catalog.GetList(CDtmCatalog::kDevice).size(), 1u);
  for (const CLSID& clsid : {CLSID_TrennickDtm, CLSID_SaldrowDtm, CLSID_DtmVantraDtm})
    EXPECT_TRUE(catalog.IsCatalogClass(clsid));

  const Lists lists = ListsOf(frame);
  ASSERT_FALSE(lists.hardware.empty());
  ASSERT_FALSE(lists.simulation.empty());
  ASSERT_FALSE(lists.device.empty());
  // Each row ties a list to the one class its entries must come from and to their kind: 1 for both
  // communication DTMs, 2 for the device DTM.
  for (const auto& [list, clsid, kind] :
       {std::tuple{&lists.hardware, CLSID_TrennickDtm, 1}, std::tuple{&lists.simulation, CLSID_SaldrowDtm, 1},
        std::tuple{&lists.device, CLSID_DtmVantraDtm, 2}}) {
    for (const CDtmDeviceType* deviceType : *list) {
      EXPECT_TRUE(IsEqualCLSID(deviceType->GetDtmClassId(), clsid)) << Text(deviceType->GetDeviceTypeId());
      EXPECT_EQ(deviceType->GetDtmKind(), kind);
    }
  }

  // What the USB DTM still offers, the device DTM supports; and at least one road remains (USB).
  std::size_t kept = 0;
  for (const CDtmDeviceType* deviceType : lists.hardware) {
    for (const auto& category : deviceType->GetBusCategories()->GetCategories()) {
      std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>> layers;
      category->GetPhysicalLayers(&layers);
      for (const auto& layer : layers) {
        // Counts the category and layer pairs checked. Two categories with one and two layers give
        // 3; with no pair left the inner check would never run, and only the count would show it.
        ++kept;
        EXPECT_TRUE(catalog.IsProtocolSupported(category->GetBusCategory(), layer.first))
            << Text(category->GetBusCategory()) << " on " << Text(layer.first);
      }
    }
  }
  EXPECT_GT(kept, 0u);

  // Each DTM was created once, asked, released, and gave its references back.
  EXPECT_TRUE(frame.manager->GetInstanceManager()->GetInstances().empty());
}

// Whether the module file is loaded in this process (without loading it).
bool IsLoaded(const char* module) {
  // With RTLD_NOLOAD a handle comes back only for a module already resident, but it still adds a
  // reference. The dlclose gives that back, so asking does not keep the module loaded.
  void* handle = dlopen(module, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

TEST(RealModules, ModulesLoadedAheadOnAThreadOfTheirOwnServeTheCatalogBuiltAfterwards) {
  const char* const modules[] = {DTM_TRENNICK, DTM_SALDROW, DTM_VANTRA_MODULE};
  // Holds only while no earlier test in the same process has left a module mapped.
  for (const char* module : modules) ASSERT_FALSE(IsLoaded(module)) << module;
  {
    // The loader's thread loads the modules; a class nobody registered is passed over.
    CDtmModuleLoader loader;
    // Placed between two registered classes, so that finding the Saldrow module loaded proves the
    // loader went on after the failure.
    const CLSID unregistered = {0x6b1d0c52, 0x3f0e, 0x4a7c, {0x9a, 0x51, 0x2c, 0x44, 0x7e, 0x10, 0x93, 0xd1}};
    ASSERT_TRUE(loader.Begin({CLSID_TrennickDtm, unregistered, CLSID_SaldrowDtm}));
    // Nothing has waited for the first loading yet, so this one must be refused. The later check
    // that the Vantra module is still absent shows the refused class was not queued either.
    EXPECT_FALSE(loader.Begin({CLSID_DtmVantraDtm})) << "one loading at a time";
    loader.Wait();
    EXPECT_TRUE(IsLoaded(DTM_TRENNICK));
    EXPECT_TRUE(IsLoaded(DTM_SALDROW));
    EXPECT_FALSE(IsLoaded(DTM_VANTRA_MODULE));
    ASSERT_TRUE(loader.Begin({CLSID_DtmVantraDtm})) << "a new loading once the last one was waited for";
  }  // the destructor waits for it
  EXPECT_TRUE(IsLoaded(DTM_VANTRA_MODULE));

  // The catalog of a manager that loaded its modules ahead holds all three, and no DTM is left running.
  HostingFrame frame;
  // Must precede Start, which builds the catalog from the modules.
  ASSERT_TRUE(frame.manager->LoadCatalogModulesAhead());
  ASSERT_TRUE(frame.manager->Start());
  const CDtmCatalog& catalog = *frame.manager->GetCatalog();
  for (const CLSID& clsid : {CLSID_TrennickDtm, CLSID_SaldrowDtm, CLSID_DtmVantraDtm})
    EXPECT_TRUE(catalog.IsCatalogClass(clsid));
  EXPECT_TRUE(frame.manager->GetInstanceManager()->GetInstances().empty());
}

TEST(RealModules, EachDtmIsCreatedStartedAndReleasedThroughTheRealContainer) {
  for (const auto& [name, clsid] : {std::pair{"Trennick", CLSID_TrennickDtm}, std::pair{"Saldrow", CLSID_SaldrowDtm},
                                    std::pair{"DtmVantra", CLSID_DtmVantraDtm}}) {
    SCOPED_TRACE(name);
    // A fresh frame for each DTM keeps catalog and instances of one round out of the next.
    HostingFrame frame;
    frame.Wire();
    ASSERT_TRUE(frame.manager->Start());
    const Lists lists = ListsOf(frame);
    // For Saldrow the first comparison fails and the second picks the simulation list; the device
    // list is what remains for the third class.
    const std::vector<CDtmDeviceType*>& list = IsEqualCLSID(clsid, CLSID_TrennickDtm)  ? lists.hardware
                                               : IsEqualCLSID(clsid, CLSID_SaldrowDtm) ? lists.simulation
                                                                                       : lists.device;
    ASSERT_FALSE(list.empty());
    auto wrapper = frame.NewWrapper(clsid);
    ASSERT_TRUE(wrapper->CreateNew(*list.front()));
    ASSERT_TRUE(wrapper->Start(u"en"));
    EXPECT_EQ(wrapper->GetState(), kDtmRunning);
    EXPECT_FALSE(wrapper->GetSystemTag().empty());
    // The DTM is let go in three steps, and the state reaches kDtmPreparedToRelease before
    // ReleaseDtm clears the pointer.
    ASSERT_TRUE(wrapper->PrepareToDelete());
    ASSERT_TRUE(wrapper->PrepareRelease());
    EXPECT_EQ(wrapper->GetState(), kDtmPreparedToRelease);
    ASSERT_TRUE(wrapper->ReleaseDtm());
    EXPECT_EQ(wrapper->GetDtm(), nullptr);
    // The wrapper is still in scope, so the empty instance list is the work of ReleaseDtm, not of
    // the wrapper's destructor.
    EXPECT_TRUE(frame.manager->GetInstanceManager()->GetInstances().empty());
  }
}

}  // namespace
