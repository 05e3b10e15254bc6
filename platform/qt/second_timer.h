#pragma once
// Arms one precise Qt timer for the window's timers, in step with the wall clock.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "platform/tick_schedule.h"

namespace pellowin::qt {

class SecondTimer : public QObject {
 public:
  using Tick = std::function<void(UnitId)>;
  SecondTimer(Tick tick, std::function<std::int64_t()> nowMs);

  // Adds a timer, or changes its period; a period of 0 stops it.
  void SetPeriod(UnitId timer, int periodMs);
  void StopAll();

 private:
  void Arm();
  void Fire();

  Tick tick_;
  std::function<std::int64_t()> nowMs_;
  TickSchedule schedule_;
  QTimer timer_;
};

}  // namespace pellowin::qt
