#pragma once
// When the window's timers tick: just after each whole period of the wall clock, so ticks
// neither drift nor bunch up, and never before it: a system timer that fires early ticks
// nothing and is armed again for the rest. Timers due together tick in the order they were added.
// Backends arm one system timer for NextDueMs and hand the due timers to the framework.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/units.h"

namespace pellowin {

class TickSchedule {
 public:
  // How long after the due instant the system timer is asked to fire: the clock's next
  // millisecond, so that a timer on time finds the second turned.
  static constexpr int kLateMs = 1;

  // Adds a timer or changes its period; 0 stops it.
  void SetPeriod(UnitId timer, int periodMs, std::int64_t nowMs);
  void Clear() { entries_.clear(); }
  bool Running(UnitId timer) const;

  // Milliseconds from now until the system timer should fire, or nothing when none runs. A
  // clock that went back brings the next tick back with it.
  std::optional<std::int64_t> WaitMs(std::int64_t nowMs);
  // The timers due now, each moved on to its next period; missed periods are not made up.
  std::vector<UnitId> TakeDue(std::int64_t nowMs);

 private:
  struct Entry {
    UnitId unit;
    int periodMs;
    std::int64_t dueMs;
  };
  std::vector<Entry> entries_;
};

}  // namespace pellowin
