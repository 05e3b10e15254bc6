// The machine's own wake-up floor: how late a single thread wakes from an absolute timerfd
// expiry, with no program around it. Run under the same load as the firing series, it tells
// what part of a firing delay no scheduling choice inside the program can remove.
// Usage: wake_floor default|slice|fifo WAKES
//   default: the normal policy; slice: the normal policy with the program's short slice;
//   fifo: SCHED_FIFO 20, the instruments' priority (needs the right to ask for it).
#include <sched.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "platform/linux/short_slice.h"

namespace {

int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

bool SetPolicy(const char* name) {
  if (std::strcmp(name, "default") == 0) return true;
  if (std::strcmp(name, "fifo") == 0) {
    sched_param p{};
    p.sched_priority = 20;
    return sched_setscheduler(0, SCHED_FIFO, &p) == 0;
  }
  if (std::strcmp(name, "slice") == 0) return pellowin::linux_desktop::AskForShortSlices();
  return false;
}

class TimerFd {
 public:
  TimerFd() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {}
  ~TimerFd() {
    if (fd_ >= 0) close(fd_);
  }
  TimerFd(const TimerFd&) = delete;
  TimerFd& operator=(const TimerFd&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Sleeps until the monotonic clock reads `at_ns`.
  bool WaitUntil(int64_t at_ns) {
    itimerspec when{};
    when.it_value.tv_sec = at_ns / 1'000'000'000;
    when.it_value.tv_nsec = at_ns % 1'000'000'000;
    if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr) != 0) return false;
    uint64_t expiries = 0;
    return read(fd_, &expiries, sizeof expiries) == sizeof expiries;
  }

 private:
  int fd_;
};

}  // namespace

int main(int argc, char** argv) {
  const int wakes = argc == 3 ? std::atoi(argv[2]) : 0;
  if (wakes <= 0) {
    std::fprintf(stderr, "usage: wake_floor default|slice|fifo WAKES\n");
    return 2;
  }
  if (!SetPolicy(argv[1])) {
    std::fprintf(stderr, "wake_floor: could not set policy '%s'\n", argv[1]);
    return 1;
  }
  TimerFd timer;
  if (!timer.ok()) return 1;
  // 50-70 ms apart at a random phase, so the wakes do not line up with the kernel's tick.
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int64_t> gap(50'000'000, 70'000'000);
  std::vector<double> late_ms;
  for (int i = 0; i < wakes; ++i) {
    const int64_t at = MonotonicNs() + gap(random);
    if (!timer.WaitUntil(at)) return 1;
    late_ms.push_back(static_cast<double>(MonotonicNs() - at) / 1e6);
  }
  // A firing series is 30 trials and its p99 is its slowest: how many groups of 30 wakes in a
  // row would have failed a 10 ms target on the floor alone.
  int groups = 0, groups_over = 0;
  for (size_t g = 0; g + 30 <= late_ms.size(); g += 30, ++groups) {
    if (*std::max_element(late_ms.begin() + g, late_ms.begin() + g + 30) > 10) ++groups_over;
  }
  std::sort(late_ms.begin(), late_ms.end());
  const auto rank = [&](double q) {  // nearest rank
    const size_t r = static_cast<size_t>(q * static_cast<double>(wakes) + 0.999999);
    return late_ms[std::clamp<size_t>(r, 1, late_ms.size()) - 1];
  };
  const auto over = std::count_if(late_ms.begin(), late_ms.end(), [](double v) { return v > 10; });
  std::printf(
      "policy=%s wakes=%d p50_ms=%.3f p99_ms=%.3f max_ms=%.3f over_10ms=%ld groups_of_30=%d "
      "groups_over_10ms=%d\n",
      argv[1], wakes, rank(0.5), rank(0.99), late_ms.back(), static_cast<long>(over), groups,
      groups_over);
  return 0;
}
