// The environment of the hosting tests over test DTMs: the application, the apartment, and the catalog's
// test DTMs registered under the classes of the suite's three DTMs.
#include <gtest/gtest.h>

#include "HostingTestSupport.h"
#include "platform/uitest/harness.h"

namespace hosting_test {

namespace {
class HostingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_TRUE(fdt_test::RegisterServer(KORVEL_REGSVR, FDT_CATALOG_TEST_DTM));
    ASSERT_TRUE(fdt_test::RegisterServer(KORVEL_REGSVR, FDT_TEST_DTM));
  }
  void TearDown() override { CoUninitialize(); }
};
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new HostingEnvironment);
}  // namespace

}  // namespace hosting_test
