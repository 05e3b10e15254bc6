// When the window's timers tick, whatever system timer a backend arms for them.
#include <gtest/gtest.h>

#include "platform/tick_schedule.h"

namespace pellowin {
namespace {

// Small distinct ids, compared only with what TakeDue returns; adding kClock before kPower fixes
// the order expected of ticks that fall due together.
constexpr UnitId kClock = 1, kPower = 2;
constexpr std::int64_t kMs = 1000;                         // the schedule counts microseconds
// A round second keeps the arithmetic readable: kSecond + 420 * kMs is 420 ms into a second, so
// the next boundary is 580 ms away.
constexpr std::int64_t kSecond = 1'700'000'000'000 * kMs;  // a whole second

TEST(TickSchedule, TicksJustAfterEachWholeSecondInTheOrderTimersWereAdded) {
  TickSchedule s;
  s.SetPeriod(kClock, 1000, kSecond + 420 * kMs);
  s.SetPeriod(kPower, 1000, kSecond + 430 * kMs);
  // The wait runs to the boundary at +1000 ms, not to +1420 or +1430 where a full period from each
  // SetPeriod would end; kLateUs is added so the wake-up lands just past the boundary.
  EXPECT_EQ(s.WaitUs(kSecond + 500 * kMs), 500 * kMs + TickSchedule::kLateUs);
  EXPECT_TRUE(s.TakeDue(kSecond + 999 * kMs).empty());  // a system timer that fired early
  EXPECT_EQ(s.TakeDue(kSecond + 1003 * kMs), (std::vector<UnitId>{kClock, kPower}));
  // Re-armed for the next second, not 1000 later.
  EXPECT_EQ(s.WaitUs(kSecond + 1010 * kMs), 990 * kMs + TickSchedule::kLateUs);
}

TEST(TickSchedule, ASystemTimerThatFiresEarlyTicksNothingAndIsArmedForTheRest) {
  // The gaps run from 1 µs to 999 ms, so even the smallest earliness must not count as due.
  for (std::int64_t early : {kMs / 1000, kMs / 10, 2 * kMs, 30 * kMs, 999 * kMs}) {
    SCOPED_TRACE(early);
    TickSchedule s;
    s.SetPeriod(kClock, 1000, kSecond);
    EXPECT_TRUE(s.TakeDue(kSecond + 1000 * kMs - early).empty());
    EXPECT_EQ(s.WaitUs(kSecond + 1000 * kMs - early), early + TickSchedule::kLateUs);
    // kLateUs pads only the wait; a timer is already due at the exact boundary.
    EXPECT_EQ(s.TakeDue(kSecond + 1000 * kMs),
              std::vector<UnitId>{kClock});  // the second has turned
  }
}

TEST(TickSchedule, ALateTickIsNotFollowedByABurst) {
  TickSchedule s;
  s.SetPeriod(kClock, 1000, kSecond);
  // Five boundaries have passed by +5400 ms, yet the timer is returned once and next falls due at
  // +6000, hence the 500 ms wait from +5500.
  EXPECT_EQ(s.TakeDue(kSecond + 5400 * kMs), std::vector<UnitId>{kClock});
  EXPECT_TRUE(s.TakeDue(kSecond + 5500 * kMs).empty());
  EXPECT_EQ(s.WaitUs(kSecond + 5500 * kMs), 500 * kMs + TickSchedule::kLateUs);
}

TEST(TickSchedule, AClockThatWentBackBringsTheNextTickBackWithIt) {
  TickSchedule s;
  s.SetPeriod(kClock, 1000, kSecond);
  // One hour back plus 200 ms leaves 800 ms to the next whole second there; a kept due time would
  // make the wait over an hour.
  EXPECT_EQ(s.WaitUs(kSecond - 3'600'000 * kMs + 200 * kMs), 800 * kMs + TickSchedule::kLateUs);
}

TEST(TickSchedule, PeriodZeroStopsOneTimerAndTheLastStopsTheSystemTimer) {
  TickSchedule s;
  s.SetPeriod(kClock, 1000, kSecond);
  s.SetPeriod(kPower, 1000, kSecond);
  s.SetPeriod(kClock, 0, kSecond);
  EXPECT_FALSE(s.Running(kClock));
  EXPECT_EQ(s.TakeDue(kSecond + 1003 * kMs), std::vector<UnitId>{kPower});
  s.SetPeriod(kPower, 0, kSecond);
  // With no timer left there is no wait at all, which is distinct from a wait of zero.
  EXPECT_FALSE(s.WaitUs(kSecond).has_value());
}

}  // namespace
}  // namespace pellowin
