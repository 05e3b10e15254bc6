#pragma once
// Arms one system timer for the window's timers, in step with the wall clock. It is a timerfd
// watched by the event loop: Qt's own timers count whole milliseconds and come one or two late,
// so one serves only where no timerfd can be made.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/tick_schedule.h"

namespace pellowin::qt {

// A timerfd on the monotonic clock, closed with its owner; -1 when none could be made.
class TimerFd {
 public:
  TimerFd();
  ~TimerFd();
  TimerFd(const TimerFd&) = delete;
  TimerFd& operator=(const TimerFd&) = delete;
  int get() const { return fd_; }
  // Fires once after waitUs (at least 1 µs), or never again with nullopt.
  void Arm(std::optional<std::int64_t> waitUs);
  // Takes the expiry, so the descriptor is quiet again.
  void Acknowledge();

 private:
  int fd_;
};

class SecondTimer : public QObject {
 public:
  using Tick = std::function<void(UnitId)>;
  // nowUs: the wall clock the ticks keep step with, in microseconds.
  SecondTimer(Tick tick, std::function<std::int64_t()> nowUs);

  // Adds a timer, or changes its period; a period of 0 stops it.
  void SetPeriod(UnitId timer, int periodMs);
  void StopAll();

 private:
  void Arm();
  void Fire();

  Tick tick_;
  std::function<std::int64_t()> nowUs_;
  TickSchedule schedule_;
  TimerFd timer_;
  std::unique_ptr<QSocketNotifier> notifier_;  // on timer_
  QTimer fallback_;                            // without timer_
};

}  // namespace pellowin::qt
