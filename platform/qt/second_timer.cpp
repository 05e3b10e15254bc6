#include "platform/qt/second_timer.h"

#include <algorithm>
#include <cstdint>

namespace pellowin::qt {

SecondTimer::SecondTimer(Tick tick, std::function<std::int64_t()> nowMs)
    : tick_(std::move(tick)), nowMs_(std::move(nowMs)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Fire(); });
}

std::int64_t SecondTimer::NextDue(std::int64_t nowMs, int periodMs) const {
  return (nowMs / periodMs + 1) * periodMs;
}

void SecondTimer::SetPeriod(UnitId unit, int periodMs) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [unit](const Entry& e) { return e.unit == unit; });
  if (periodMs <= 0) {
    if (it != entries_.end()) entries_.erase(it);
  } else if (it == entries_.end()) {
    entries_.push_back({unit, periodMs, NextDue(nowMs_(), periodMs)});
  } else {
    *it = {unit, periodMs, NextDue(nowMs_(), periodMs)};
  }
  Arm();
}

void SecondTimer::StopAll() {
  entries_.clear();
  timer_.stop();
}

void SecondTimer::Arm() {
  if (entries_.empty()) {
    timer_.stop();
    return;
  }
  const std::int64_t now = nowMs_();
  std::int64_t due = INT64_MAX;
  for (Entry& e : entries_) {
    if (e.dueMs - now > e.periodMs) e.dueMs = NextDue(now, e.periodMs);  // the clock went back
    due = std::min(due, e.dueMs);
  }
  timer_.start(static_cast<int>(std::max<std::int64_t>(0, due + kLateMs - now)));
}

void SecondTimer::Fire() {
  const std::int64_t now = nowMs_();
  std::vector<UnitId> due;
  for (Entry& e : entries_) {
    if (e.dueMs > now) continue;
    due.push_back(e.unit);
    e.dueMs = NextDue(now, e.periodMs);  // missed periods are not made up with a burst
  }
  Arm();
  // A tick may stop a timer or open a box that runs its own loop; the list is taken first.
  for (UnitId unit : due) {
    if (std::any_of(entries_.begin(), entries_.end(),
                    [unit](const Entry& e) { return e.unit == unit; }))
      tick_(unit);
  }
}

}  // namespace pellowin::qt
