/*
 * Turns the waits of a TickSchedule into single shots of one system timer: a timerfd where one
 * could be made, a QTimer otherwise. SetPeriod and StopAll change the schedule and arm again; an
 * expiry reaches Fire, which takes the due units, arms the next wait and then runs the ticks.
 */
#include "platform/qt/second_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pellowin::qt {

TimerFd::TimerFd() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

TimerFd::~TimerFd() {
  if (fd_ >= 0) close(fd_);
}

void TimerFd::Arm(std::optional<std::int64_t> waitUs) {
  itimerspec when{};  // all zero disarms
  if (waitUs) {
    // A zero time would disarm the timer, so an overdue tick waits 1 µs instead.
    const std::int64_t us = std::max<std::int64_t>(*waitUs, 1);
    when.it_value.tv_sec = static_cast<time_t>(us / 1000000);
    // 1,500,000 µs splits into 1 s and 500,000,000 ns.
    when.it_value.tv_nsec = static_cast<long>(us % 1000000 * 1000);
  }
  timerfd_settime(fd_, 0, &when, nullptr);
}

void TimerFd::Acknowledge() {
  std::uint64_t expiries = 0;
  // The descriptor does not block: with no expiry pending, read fails with EAGAIN and the loop
  // ends.
  while (read(fd_, &expiries, sizeof expiries) < 0 && errno == EINTR) {
  }
}

SecondTimer::SecondTimer(Tick tick, std::function<std::int64_t()> nowUs)
    : tick_(std::move(tick)), nowUs_(std::move(nowUs)) {
  if (timer_.get() >= 0) {
    // Declared after timer_, so it is destroyed before the descriptor it watches is closed.
    notifier_ = std::make_unique<QSocketNotifier>(timer_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Fire(); });
  } else {
    fallback_.setSingleShot(true);
    fallback_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&fallback_, &QTimer::timeout, this, [this] { Fire(); });
  }
}

void SecondTimer::SetPeriod(UnitId unit, int periodMs) {
  schedule_.SetPeriod(unit, periodMs, nowUs_());
  Arm();
}

void SecondTimer::StopAll() {
  schedule_.Clear();
  Arm();
}

void SecondTimer::Arm() {
  const std::optional<std::int64_t> waitUs = schedule_.WaitUs(nowUs_());
  if (notifier_) {
    timer_.Arm(waitUs);
  } else if (waitUs) {
    fallback_.start(static_cast<int>(CeilMs(*waitUs)));
  } else {
    fallback_.stop();
  }
}

void SecondTimer::Fire() {
  if (notifier_) timer_.Acknowledge();
  const std::vector<UnitId> due = schedule_.TakeDue(nowUs_());
  Arm();  // before the ticks: one may open a box that runs its own loop
  for (UnitId unit : due) {
    if (schedule_.Running(unit)) tick_(unit);  // an earlier tick may have stopped it
  }
}

}  // namespace pellowin::qt
