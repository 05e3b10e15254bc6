#pragma once
// When the window's timers tick: just after each whole period of the wall clock, so ticks
// neither drift nor bunch up, and never before it: a system timer that fires early ticks
// nothing and is armed again for the rest. Timers due together tick in the order they were added.
// Backends arm one system timer for WaitUs and hand the due timers to the framework. Times are
// microseconds of the wall clock, so that a fine system timer can fire within the millisecond.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/units.h"

namespace pellowin {

class TickSchedule {
 public:
  // How long after the due instant the system timer is asked to fire: a margin for a clock
  // read a little coarser than the timer, so that a timer on time finds the second turned.
  static constexpr int kLateUs = 100;

  // Adds a timer or changes its period; 0 stops it.
  void SetPeriod(UnitId timer, int periodMs, std::int64_t nowUs);
  void Clear() { entries_.clear(); }
  bool Running(UnitId timer) const;

  // Microseconds from now until the system timer should fire, or nothing when none runs. A
  // clock that went back brings the next tick back with it.
  std::optional<std::int64_t> WaitUs(std::int64_t nowUs);
  // The timers due now, each moved on to its next period; missed periods are not made up.
  std::vector<UnitId> TakeDue(std::int64_t nowUs);

 private:
  struct Entry {
    UnitId unit;
    std::int64_t periodUs;
    std::int64_t dueUs;
  };
  std::vector<Entry> entries_;
};

// A wait in whole milliseconds, rounded up, for system timers that count them: never before the
// second.
constexpr std::int64_t CeilMs(std::int64_t us) {
  return (us + 999) / 1000;
}

}  // namespace pellowin
