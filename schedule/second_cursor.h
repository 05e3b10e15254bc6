#pragma once
// Hands a timer handler every second since the one it was last handed, so that a late, skipped
// or stalled tick loses no second and none is handled twice.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/clock.h"

namespace pellowin {

class SecondCursor {
 public:
  // A stall longer than this is caught up on its last seconds only.
  static constexpr std::int64_t kMaxCatchUp = 60;

  template <class Test>
  void ForEachNewSecond(const DateTime& now, Test&& test) {
    if (last_ && now.instant == *last_) return;  // a second tick in the same second
    std::int64_t first = now.instant;            // the first tick, or the clock went back
    if (last_ && now.instant > *last_) first = std::max(*last_ + 1, now.instant - kMaxCatchUp + 1);
    last_ = now.instant;
    for (std::int64_t t = first; t < now.instant; ++t) test(DateTimeAt(t));
    test(now);
  }

  // The next tick tests the current second again, even if it has been handed out already: an
  // action armed within it may still fire.
  void Recheck(const DateTime& now) {
    if (last_ && *last_ >= now.instant) last_ = now.instant - 1;
  }

 private:
  std::optional<std::int64_t> last_;
};

}  // namespace pellowin
