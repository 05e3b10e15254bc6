#include "platform/tick_schedule.h"

#include <algorithm>
#include <cstdint>

namespace pellowin {
namespace {

std::int64_t NextDue(std::int64_t nowMs, int periodMs) {
  return (nowMs / periodMs + 1) * periodMs;
}

}  // namespace

void TickSchedule::SetPeriod(UnitId timer, int periodMs, std::int64_t nowMs) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [timer](const Entry& e) { return e.unit == timer; });
  if (periodMs <= 0) {
    if (it != entries_.end()) entries_.erase(it);
  } else if (it == entries_.end()) {
    entries_.push_back({timer, periodMs, NextDue(nowMs, periodMs)});
  } else {
    *it = {timer, periodMs, NextDue(nowMs, periodMs)};
  }
}

bool TickSchedule::Running(UnitId timer) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [timer](const Entry& e) { return e.unit == timer; });
}

std::optional<std::int64_t> TickSchedule::WaitMs(std::int64_t nowMs) {
  if (entries_.empty()) return std::nullopt;
  std::int64_t due = INT64_MAX;
  for (Entry& e : entries_) {
    if (e.dueMs - nowMs > e.periodMs) e.dueMs = NextDue(nowMs, e.periodMs);
    due = std::min(due, e.dueMs);
  }
  return std::max<std::int64_t>(0, due + kLateMs - nowMs);
}

std::vector<UnitId> TickSchedule::TakeDue(std::int64_t nowMs) {
  std::vector<UnitId> due;
  for (Entry& e : entries_) {
    if (e.dueMs > nowMs) continue;
    due.push_back(e.unit);
    e.dueMs = NextDue(nowMs, e.periodMs);
  }
  return due;
}

}  // namespace pellowin
