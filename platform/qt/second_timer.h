#pragma once
// Ticks the window's timers in step with the wall clock: a few milliseconds after each whole
// period, re-armed every time, so ticks neither drift nor bunch up. Timers due at the same
// instant tick in the order they were created.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/units.h"

namespace pellowin::qt {

class SecondTimer : public QObject {
 public:
  using Tick = std::function<void(UnitId)>;
  SecondTimer(Tick tick, std::function<std::int64_t()> nowMs);

  // Adds a timer, or changes its period; a period of 0 stops it.
  void SetPeriod(UnitId timer, int periodMs);
  void StopAll();

  // How long after the due instant a tick is fired: safely past the turn of the second.
  static constexpr int kLateMs = 3;

 private:
  struct Entry {
    UnitId unit;
    int periodMs;
    std::int64_t dueMs;
  };
  void Arm();
  void Fire();
  std::int64_t NextDue(std::int64_t nowMs, int periodMs) const;

  Tick tick_;
  std::function<std::int64_t()> nowMs_;
  std::vector<Entry> entries_;
  QTimer timer_;
};

}  // namespace pellowin::qt
