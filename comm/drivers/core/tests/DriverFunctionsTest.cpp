// The one binder of driver functions: what each binding order leaves bound when functions are missing,
// and that clearing and the required check follow the table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "comm/drivers/core/DriverFunctions.h"

namespace {

using namespace korvel::comm;

using Fn = void();

struct FakeHandle {
  Fn* open = nullptr;
  Fn* optional = nullptr;
  Fn* close = nullptr;
  Fn* missing = nullptr;
};

constexpr DriverFunction<FakeHandle> kRequiredMissingLast[] = {
    DriverFunctionOf<&FakeHandle::open>("FT_Open"),
    DriverFunctionOf<&FakeHandle::optional>("NoSuchOptionalFunction", false),
    DriverFunctionOf<&FakeHandle::close>("FT_Close"),
    DriverFunctionOf<&FakeHandle::missing>("NoSuchRequiredFunction"),
};

class DriverFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KORVEL_DRIVER_PATH", FTD2XX_PROVIDER_DIR, 1);
    ASSERT_TRUE(library.Load("ftd2xx.dll")) << library.GetErrorText();
  }
  korvel::drivers::CDriverLibrary library;
};

TEST_F(DriverFunctions, EveryBindsAllItCanAndReportsMissingRequiredOnes) {
  FakeHandle handle;
  const std::span<const DriverFunction<FakeHandle>> all(kRequiredMissingLast);
  EXPECT_FALSE(BindDriverFunctions(handle, library, all, DriverBinding::Every));
  EXPECT_NE(handle.open, nullptr);
  EXPECT_NE(handle.close, nullptr) << "binding goes on past a missing optional function";
  EXPECT_FALSE(RequiredDriverFunctionsBound(handle, all));
  // Without the missing required row only the optional one is absent, which the handle can live with.
  EXPECT_TRUE(BindDriverFunctions(handle, library, all.first(3), DriverBinding::Every));
  EXPECT_TRUE(RequiredDriverFunctionsBound(handle, all.first(3)));

  ClearDriverFunctions(handle, all);
  EXPECT_EQ(handle.open, nullptr);
  EXPECT_EQ(handle.close, nullptr);
  EXPECT_FALSE(RequiredDriverFunctionsBound(handle, all.first(3)));
}

TEST_F(DriverFunctions, UntilMissingStopsAtTheFirstMissingRow) {
  FakeHandle handle;
  handle.close = reinterpret_cast<Fn*>(&::setenv);  // a stale value that binding must not reach
  EXPECT_FALSE(BindDriverFunctions<FakeHandle>(handle, library, kRequiredMissingLast, DriverBinding::UntilMissing));
  EXPECT_NE(handle.open, nullptr);
  EXPECT_EQ(handle.optional, nullptr);
  EXPECT_EQ(handle.close, reinterpret_cast<Fn*>(&::setenv));
}

TEST_F(DriverFunctions, AnUnloadedLibraryBindsNothing) {
  FakeHandle handle;
  library.Free();
  EXPECT_FALSE(BindDriverFunctions<FakeHandle>(handle, library, kRequiredMissingLast, DriverBinding::Every));
  EXPECT_EQ(handle.open, nullptr);
}

}  // namespace
