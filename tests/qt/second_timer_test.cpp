// The system timer behind the window's timers, on a real Qt event loop: its ticks come just after
// each whole second of the clock it is given, within the millisecond, and never before, even
// when that clock steps back while the timer is armed.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/qt/second_timer.h"

namespace pellowin::qt {
namespace {

std::int64_t WallUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

constexpr std::int64_t kSecondUs = 1'000'000;

TEST(SecondTimer, TicksComeJustAfterEachSecondNeverBeforeItWhenTheClockStepsBack) {
  for (std::int64_t stepBackUs : {0, 2000, 30000}) {
    SCOPED_TRACE(::testing::Message() << "clock steps back " << stepBackUs << " µs each tick");
    std::int64_t behindUs = 0;
    const auto now = [&behindUs] { return WallUs() - behindUs; };
    std::vector<std::int64_t> ticks;
    // Each tick moves the clock back, after the timer was armed for the next one: that timer
    // then fires before the next second of this clock.
    SecondTimer timer(
        [&](UnitId) {
          ticks.push_back(now());
          behindUs += stepBackUs;
        },
        now);
    timer.SetPeriod(1, 1000);
    // A loop that blocks in its wait, as the program's does (qWait sleeps in steps of its own).
    QEventLoop loop;
    QTimer::singleShot(3300, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_GE(ticks.size(), 3u);
    std::int64_t soonestUs = kSecondUs;
    for (size_t i = 0; i < ticks.size(); ++i) {
      const std::int64_t lateUs = ticks[i] % kSecondUs;
      SCOPED_TRACE(::testing::Message() << "tick " << i << " " << lateUs << " µs into its second");
      // An early one lands late in the second before; a busy machine may delay one a little.
      EXPECT_LE(lateUs, 50'000) << "not just after a whole second";
      if (i > 0) {
        EXPECT_EQ(ticks[i] / kSecondUs, ticks[i - 1] / kSecondUs + 1) << "not one a second";
      }
      soonestUs = std::min(soonestUs, lateUs);
    }
    // Milliseconds timers come at least one late; this one needs only the wake-up.
    EXPECT_LE(soonestUs, 1000) << "no tick within the millisecond after its second";
  }
}

}  // namespace
}  // namespace pellowin::qt
