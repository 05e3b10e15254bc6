// Pellowin on 32-bit Windows.
#include <windows.h>

#include "app/program.h"
#include "platform/win32/win32_backend.h"

// Runs the shared program on a Win32 backend and returns its exit code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  pellowin::win32::Win32Backend backend(instance);
  return pellowin::RunProgram(backend);
}
