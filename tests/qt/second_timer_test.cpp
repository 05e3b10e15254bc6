// The Qt timer behind the window's timers, on a real event loop: its ticks come just after each
// whole second of the clock it is given, and never before, even when that clock steps back
// while the timer is armed.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <vector>

#include "platform/qt/second_timer.h"

namespace pellowin::qt {
namespace {

std::int64_t WallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TEST(SecondTimer, TicksComeJustAfterEachSecondNeverBeforeItWhenTheClockStepsBack) {
  for (std::int64_t stepBackMs : {0, 2, 30}) {
    SCOPED_TRACE(::testing::Message() << "clock steps back " << stepBackMs << " ms each tick");
    std::int64_t behindMs = 0;
    const auto now = [&behindMs] { return WallMs() - behindMs; };
    std::vector<std::int64_t> ticks;
    // Each tick moves the clock back, after the timer was armed for the next one: that timer
    // then fires before the next second of this clock.
    SecondTimer timer(
        [&](UnitId) {
          ticks.push_back(now());
          behindMs += stepBackMs;
        },
        now);
    timer.SetPeriod(1, 1000);
    QTest::qWait(3300);
    ASSERT_GE(ticks.size(), 3u);
    for (size_t i = 0; i < ticks.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "tick " << i << " at " << ticks[i] % 1000 << " ms");
      // An early one lands late in the second before; a busy machine may delay one a little.
      EXPECT_LE(ticks[i] % 1000, 50) << "not just after a whole second";
      if (i > 0) {
        EXPECT_EQ(ticks[i] / 1000, ticks[i - 1] / 1000 + 1) << "not one a second";
      }
    }
  }
}

}  // namespace
}  // namespace pellowin::qt
