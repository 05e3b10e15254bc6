#pragma once
// Log off, shut down and restart through systemd-logind on the system bus.
#include <chrono>

namespace pellowin::linux_desktop {

// Modes as the program numbers them: 1 power off, 2 reboot, 3 end this process's session,
// 4 suspend, 5 hibernate. Every request is non-interactive, so no password prompt appears;
// true only when logind accepted it. The force flag has no logind counterpart: logind always
// ends the sessions itself, as a forced Windows shut-down would, so it changes nothing here.
bool RequestPowerAction(int mode, bool force,
                        std::chrono::milliseconds timeout = std::chrono::seconds(3));

}  // namespace pellowin::linux_desktop
