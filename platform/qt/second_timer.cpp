#include "platform/qt/second_timer.h"

namespace pellowin::qt {

SecondTimer::SecondTimer(Tick tick, std::function<std::int64_t()> nowMs)
    : tick_(std::move(tick)), nowMs_(std::move(nowMs)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Fire(); });
}

void SecondTimer::SetPeriod(UnitId unit, int periodMs) {
  schedule_.SetPeriod(unit, periodMs, nowMs_());
  Arm();
}

void SecondTimer::StopAll() {
  schedule_.Clear();
  timer_.stop();
}

void SecondTimer::Arm() {
  if (const std::optional<std::int64_t> wait = schedule_.WaitMs(nowMs_())) {
    timer_.start(static_cast<int>(*wait));
  } else {
    timer_.stop();
  }
}

void SecondTimer::Fire() {
  const std::vector<UnitId> due = schedule_.TakeDue(nowMs_());
  Arm();  // before the ticks: one may open a box that runs its own loop
  for (UnitId unit : due) {
    if (schedule_.Running(unit)) tick_(unit);  // an earlier tick may have stopped it
  }
}

}  // namespace pellowin::qt
