/*
 * Carries out an exit mode in a fixed order: range check, privilege, then one system call whose
 * success is the result.
 */
#include "platform/win32/win32_power.h"

#include <powrprof.h>

namespace pellowin::win32 {

bool PowerSystem::EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return false;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool enabled =
      LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid);
  if (enabled) {
    // The call can return TRUE without granting the privilege, so its result is passed over and
    // the last error decides, read before another call can overwrite it.
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    enabled = GetLastError() == ERROR_SUCCESS;  // ERROR_NOT_ALL_ASSIGNED: the account lacks it
  }
  CloseHandle(token);
  return enabled;
}

bool PowerSystem::ExitSession(UINT flags) {
  return ExitWindowsEx(flags, 0) != FALSE;
}

bool PowerSystem::Suspend(bool hibernate) {
  return SetSuspendState(hibernate ? TRUE : FALSE, FALSE, FALSE) != FALSE;
}

bool RequestExit(PowerSystem& system, int mode, bool force) {
  // Checked ahead of the privilege, so an unknown mode leaves the token untouched and default
  // below can only mean 5.
  if (mode < 1 || mode > 5) return false;
  if (!system.EnableShutdownPrivilege()) return false;
  const UINT forced = force ? EWX_FORCE : 0;
  switch (mode) {
    case 1:
      return system.ExitSession(EWX_POWEROFF | forced);
    case 2:
      return system.ExitSession(EWX_REBOOT | forced);
    case 3:
      return system.ExitSession(EWX_LOGOFF | forced);
    case 4:
      // Modes 4 and 5 take no flags, so force has no effect on them.
      return system.Suspend(false);
    default:
      return system.Suspend(true);
  }
}

}  // namespace pellowin::win32
