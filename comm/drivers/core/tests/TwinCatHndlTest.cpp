#include "comm/drivers/core/ZubTwinCatHndl.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(TwinCatHndl, EveryOperationFailsAsNotAvailable) {
  CZubTwinCatHndl handle;
  EXPECT_EQ(handle.GetDeviceName(), u"ETH0");
  EXPECT_EQ(handle.GetTargetAddress().port, 1001);
  EXPECT_EQ(handle.GetTargetAddress().netId[4], 4);
  EXPECT_EQ(handle.GetTargetAddress().netId[5], 1);
  BYTE data[4] = {};
  const std::vector<std::function<bool()>> operations = {
      [&] { return handle.Open(u"ETH0"); },
      [&] { return handle.Close(); },
      [&] { return handle.SelectBoard(u"ETH0"); },
      [&] { return handle.SetTimeout(0, 500); },
      [&] { return handle.ReadObject(1001, (0x6041u << 16) | 0, data, sizeof(data)); },
      [&] { return handle.WriteObject(1001, (0x6040u << 16) | 0, data, 2, 0); },
  };
  for (std::size_t i = 0; i < operations.size(); ++i) {
    handle.SetErrorState(0);
    EXPECT_FALSE(operations[i]()) << i;
    EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorNotAvailable) << i;
  }
  EXPECT_FALSE(handle.IsLibraryAvailable());
  handle.SetErrorState(0);
  const auto state = handle.GetState();
  EXPECT_EQ(state.value1, 0u);
  EXPECT_EQ(state.value2, 0u);
  EXPECT_EQ(state.value3, 0);
  EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorNotAvailable);
}

}  // namespace
