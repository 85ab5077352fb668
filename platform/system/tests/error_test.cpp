/*
 * Checks that the last error is kept per thread: a second thread reads a clean value and sets its
 * own, and the first thread's value survives.
 */
#include "platform/system/error.h"

#include <thread>

#include <gtest/gtest.h>

namespace korvel::system {
namespace {

TEST(LastErrorTest, EachThreadHasItsOwn) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD seen_by_other = 1;
  std::thread([&] {
    seen_by_other = GetLastError();  // a new thread starts clean
    SetLastError(ERROR_BROKEN_PIPE);
  }).join();
  EXPECT_EQ(seen_by_other, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace korvel::system
