#pragma once
// Log off, shut down, restart, suspend and hibernate through the system, behind a seam so that
// tests can see the flags without ending the session.
#include <windows.h>

namespace pellowin::win32 {

class PowerSystem {
 public:
  virtual ~PowerSystem() = default;
  // Enables SeShutdownPrivilege in the process token; false on any failure.
  virtual bool EnableShutdownPrivilege();
  virtual bool ExitSession(UINT flags);
  virtual bool Suspend(bool hibernate);
};

// Mode 1 power off, 2 reboot, 3 log off, 4 suspend, 5 hibernate; force adds EWX_FORCE.
// Nothing happens, and the result is false, when the privilege cannot be enabled.
bool RequestExit(PowerSystem& system, int mode, bool force);

}  // namespace pellowin::win32
