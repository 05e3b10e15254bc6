#pragma once
// Log off, shut down and restart through systemd-logind on the system bus.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace pellowin::linux_desktop {

// Modes as the program numbers them: 1 power off, 2 reboot, 3 end this process's session,
// 4 suspend, 5 hibernate. Every request is non-interactive, so no password prompt appears;
// true only when logind accepted it. The force flag has no logind counterpart: logind always
// ends the sessions itself, as a forced Windows shut-down would, so it changes nothing here.
bool RequestPowerAction(int mode, bool force,
                        std::chrono::milliseconds timeout = std::chrono::seconds(3));

// Makes the requests one after another on a thread of its own, so that the caller never waits
// for the bus or for logind. That thread connects to the system bus as it starts and keeps the
// connection, so a request only sends its call; without a bus, each request tries again.
class PowerRequests {
 public:
  explicit PowerRequests(std::chrono::milliseconds timeout = std::chrono::seconds(3));
  // Makes what is still asked, each bounded by the timeout.
  ~PowerRequests();
  PowerRequests(const PowerRequests&) = delete;
  PowerRequests& operator=(const PowerRequests&) = delete;

  // Returns at once; the answer is RequestPowerAction's.
  std::future<bool> Request(int mode, bool force);

 private:
  void Run();

  const std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<int, std::promise<bool>>> asked_;  // mode, answer
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace pellowin::linux_desktop
