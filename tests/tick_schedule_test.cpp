// When the window's timers tick, whatever system timer a backend arms for them.
#include <gtest/gtest.h>

#include "platform/tick_schedule.h"

namespace pellowin {
namespace {

constexpr UnitId kClock = 1, kPower = 2;
constexpr std::int64_t kSecond = 1'700'000'000'000;  // a whole second, in ms

TEST(TickSchedule, TicksJustAfterEachWholeSecondInTheOrderTimersWereAdded) {
  TickSchedule s;
  s.SetPeriod(kClock, 1000, kSecond + 420);
  s.SetPeriod(kPower, 1000, kSecond + 430);
  EXPECT_EQ(s.WaitMs(kSecond + 500), 500 + TickSchedule::kLateMs);
  EXPECT_TRUE(s.TakeDue(kSecond + 999).empty());  // a system timer that fired early
  EXPECT_EQ(s.TakeDue(kSecond + 1003), (std::vector<UnitId>{kClock, kPower}));
  // Re-armed for the next second, not 1000 later.
  EXPECT_EQ(s.WaitMs(kSecond + 1010), 990 + TickSchedule::kLateMs);
}

TEST(TickSchedule, ASystemTimerThatFiresEarlyTicksNothingAndIsArmedForTheRest) {
  for (std::int64_t early : {1, 2, 30, 999}) {
    SCOPED_TRACE(early);
    TickSchedule s;
    s.SetPeriod(kClock, 1000, kSecond);
    EXPECT_TRUE(s.TakeDue(kSecond + 1000 - early).empty());
    EXPECT_EQ(s.WaitMs(kSecond + 1000 - early), early + TickSchedule::kLateMs);
    EXPECT_EQ(s.TakeDue(kSecond + 1000), std::vector<UnitId>{kClock});  // the second has turned
  }
}

TEST(TickSchedule, ALateTickIsNotFollowedByABurst) {
  TickSchedule s;
  s.SetPeriod(kClock, 1000, kSecond);
  EXPECT_EQ(s.TakeDue(kSecond + 5400), std::vector<UnitId>{kClock});
  EXPECT_TRUE(s.TakeDue(kSecond + 5500).empty());
  EXPECT_EQ(s.WaitMs(kSecond + 5500), 500 + TickSchedule::kLateMs);
}

TEST(TickSchedule, AClockThatWentBackBringsTheNextTickBackWithIt) {
  TickSchedule s;
  s.SetPeriod(kClock, 1000, kSecond);
  EXPECT_EQ(s.WaitMs(kSecond - 3'600'000 + 200), 800 + TickSchedule::kLateMs);
}

TEST(TickSchedule, PeriodZeroStopsOneTimerAndTheLastStopsTheSystemTimer) {
  TickSchedule s;
  s.SetPeriod(kClock, 1000, kSecond);
  s.SetPeriod(kPower, 1000, kSecond);
  s.SetPeriod(kClock, 0, kSecond);
  EXPECT_FALSE(s.Running(kClock));
  EXPECT_EQ(s.TakeDue(kSecond + 1003), std::vector<UnitId>{kPower});
  s.SetPeriod(kPower, 0, kSecond);
  EXPECT_FALSE(s.WaitMs(kSecond).has_value());
}

}  // namespace
}  // namespace pellowin
