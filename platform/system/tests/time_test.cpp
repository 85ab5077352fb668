#include "platform/system/time.h"

#include <gtest/gtest.h>

namespace korvel::system {
namespace {

// Waits (bounded) until the monotonic clock has moved on by `ns`.
void WaitForClock(std::int64_t ns) {
  const std::int64_t until = MonotonicNanoseconds() + ns;
  while (MonotonicNanoseconds() < until) {
  }
}

TEST(TickCountTest, DifferenceSurvivesTheWrapOfTheCount) {
  struct Case {
    DWORD later, earlier, expected;
  } cases[] = {
      {1500, 1000, 500},
      {5, 0xFFFFFFFBu, 10},  // the count wrapped between the two readings
      {0, 0xFFFFFFFFu, 1},
      {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(TickDiff(c.later, c.earlier), c.expected) << c.later << " " << c.earlier;
}

TEST(TickCountTest, ThirtyTwoBitCountIsTheLowPartOfTheSixtyFourBitOne) {
  ULONGLONG wide = GetTickCount64();
  DWORD narrow = GetTickCount();
  // Read in that order, the narrow count is at most a few ms later (modulo 2^32).
  EXPECT_LT(TickDiff(narrow, static_cast<DWORD>(wide)), 1000u);
}

TEST(PerformanceCounterTest, CountsNanosecondsMonotonically) {
  LARGE_INTEGER frequency{}, first{}, second{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1000000000);
  ASSERT_TRUE(QueryPerformanceCounter(&first));
  WaitForClock(1000000);
  ASSERT_TRUE(QueryPerformanceCounter(&second));
  EXPECT_GE(second.QuadPart - first.QuadPart, 1000000);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
  static_assert(sizeof(LARGE_INTEGER) == 8);
}

TEST(StopwatchTest, RunsFromStartAndFreezesAtStop) {
  Stopwatch watch;
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.ElapsedNanoseconds(), 0);

  watch.Start();
  WaitForClock(2000000);
  EXPECT_GE(watch.ElapsedMilliseconds(), 2);
  watch.Stop();
  const std::int64_t frozen = watch.ElapsedNanoseconds();
  WaitForClock(1000000);
  EXPECT_EQ(watch.ElapsedNanoseconds(), frozen);
  EXPECT_EQ(watch.ElapsedMicroseconds(), frozen / 1000);

  watch.Start();  // restarts from zero
  EXPECT_LT(watch.ElapsedNanoseconds(), frozen);
  watch.Reset();
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.ElapsedNanoseconds(), 0);
}

}  // namespace
}  // namespace korvel::system
