/*
 * Keeps one due instant per timer, on a whole multiple of its period. A backend sleeps for WaitUs
 * and then calls TakeDue, which moves the due timers on. Changing a period replaces the entry in
 * place, so the timer keeps its turn.
 */
#include "platform/tick_schedule.h"

#include <algorithm>
#include <cstdint>

namespace pellowin {
namespace {

// Strictly after now: with a period of 1,000,000, both 2,000,000 and 2,300,000 give 3,000,000. The
// period must not be 0.
std::int64_t NextDue(std::int64_t nowUs, std::int64_t periodUs) {
  return (nowUs / periodUs + 1) * periodUs;
}

}  // namespace

void TickSchedule::SetPeriod(UnitId timer, int periodMs, std::int64_t nowUs) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [timer](const Entry& e) { return e.unit == timer; });
  if (periodMs <= 0) {
    if (it != entries_.end()) entries_.erase(it);
    return;
  }
  const std::int64_t periodUs = std::int64_t{periodMs} * 1000;
  const Entry entry{timer, periodUs, NextDue(nowUs, periodUs)};
  if (it == entries_.end()) {
    entries_.push_back(entry);
  } else {
    *it = entry;
  }
}

bool TickSchedule::Running(UnitId timer) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [timer](const Entry& e) { return e.unit == timer; });
}

std::optional<std::int64_t> TickSchedule::WaitUs(std::int64_t nowUs) {
  if (entries_.empty()) return std::nullopt;
  std::int64_t due = INT64_MAX;
  for (Entry& e : entries_) {
    // More than a whole period ahead means that the clock went back.
    if (e.dueUs - nowUs > e.periodUs) e.dueUs = NextDue(nowUs, e.periodUs);
    due = std::min(due, e.dueUs);
  }
  return std::max<std::int64_t>(0, due + kLateUs - nowUs);
}

std::vector<UnitId> TickSchedule::TakeDue(std::int64_t nowUs) {
  std::vector<UnitId> due;
  for (Entry& e : entries_) {
    if (e.dueUs > nowUs) continue;
    due.push_back(e.unit);
    e.dueUs = NextDue(nowUs, e.periodUs);
  }
  return due;
}

}  // namespace pellowin
