// The window's timers tick just after each whole second of the wall clock, the clock first.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/win32_text.h"
#include "tests/win32/win32_fixtures.h"

namespace pellowin::win32::testing {
namespace {

using namespace unit;

class TimerTest : public StartWindowTest {
 protected:
  struct Tick {
    UnitId timer;
    std::int64_t atMs;
  };
  void WrapHandlers(HandlerTable& handlers) override {
    for (auto& [name, handler] : handlers) {
      const UnitId timer = name == "ClockTick" ? 时钟1 : name == "PowerActionTick" ? 时钟注关重 : 0;
      if (!timer) continue;
      handler = [this, timer, real = handler](const EventArgs& args) {
        ticks.push_back({timer, WallMs()});
        real(args);
      };
    }
  }
  std::vector<Tick> ticks;
};

TEST_F(TimerTest, BothTimersTickJustAfterEachWholeSecondTheClockFirst) {
  ticks.clear();  // those of loading
  Pump(3300);
  ASSERT_GE(ticks.size(), 6u);
  // Wine's timers may come late by a few milliseconds more than the 3 asked for.
  constexpr std::int64_t kLatestMs = 60;
  for (size_t i = 0; i < ticks.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "tick " << i);
    EXPECT_LE(ticks[i].atMs % 1000, kLatestMs);
    EXPECT_EQ(ticks[i].timer, i % 2 == 0 ? 时钟1 : 时钟注关重);
    const std::int64_t second = ticks[i].atMs / 1000, first = ticks[0].atMs / 1000;
    EXPECT_EQ(second, first + static_cast<std::int64_t>(i / 2)) << "one pair each second";
  }
  // The clock label shows the second of the last tick.
  const std::wstring shown = WindowText(Control(现在时间));
  EXPECT_EQ(shown, Wide(AsText(fw_->Model().Get(现在时间, prop::kLabelCaption))));
  EXPECT_EQ(shown, Wide(ValueToText(DateTimeAt(ticks.back().atMs / 1000))));
}

}  // namespace
}  // namespace pellowin::win32::testing
