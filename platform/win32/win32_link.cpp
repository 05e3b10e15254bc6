/*
 * Tries the shell first; if it refuses, two registry reads lead from the .htm extension to its
 * class and on to that class's open command, which is started as a process. LinkWorkers runs an
 * opener on a detached thread that shares only the gate, a mutex and a window handle, with its
 * holder. The thread keeps the gate alive, so it can finish after the holder is gone.
 */
#include "platform/win32/win32_link.h"

#include <windows.h>
// shellapi.h and objbase.h need windows.h first.
#include <objbase.h>
#include <shellapi.h>

#include <system_error>
#include <thread>
#include <vector>

#include "platform/win32/browser_command.h"

namespace pellowin::win32 {
namespace {

// The default value of a key under the root of file classes.
bool ClassValue(const std::wstring& key, std::wstring& value) {
  LONG size = 0;
  if (RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, &size) != ERROR_SUCCESS || size <= 0)
    return false;
  // The size is in bytes: 18 gives 9 characters plus one spare, so the text ends in a null even if
  // the stored value does not.
  std::vector<wchar_t> buffer(static_cast<size_t>(size) / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), buffer.data(), &size) != ERROR_SUCCESS)
    return false;
  value = buffer.data();
  return !value.empty();
}

// Taken by value because CreateProcessW may write into the command line it is given.
bool RunCommandLine(std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

bool OpenLink(const std::wstring& address) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success only by a value above 32.
  if (result > 32) return true;
  std::wstring htmClass, command;
  if (!ClassValue(L".htm", htmClass)) return false;
  if (!ClassValue(htmClass + L"\\shell\\open\\command", command)) return false;
  return RunCommandLine(BrowserCommandLine(command, address));
}

LinkWorkers::LinkWorkers() : gate_(std::make_shared<Gate>()) {}

void LinkWorkers::SetWindow(HWND window) {
  std::lock_guard<std::mutex> lock(gate_->mutex);
  gate_->window = window;
}

bool LinkWorkers::Start(Opener opener, std::wstring address, LPARAM tag) {
  try {
    std::thread([gate = gate_, opener = std::move(opener), address = std::move(address), tag] {
      // ShellExecute may hand the address to a shell extension through COM: an apartment of
      // the worker's own, without the old DDE of OLE 1.
      const HRESULT com =
          CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      // Runs before the lock is taken, so a slow opener never holds up SetWindow.
      const bool opened = opener(address);
      if (SUCCEEDED(com)) CoUninitialize();
      // Held through the post, so once SetWindow(nullptr) returns no worker can still post to the
      // old window.
      std::lock_guard<std::mutex> lock(gate->mutex);
      if (gate->window) PostMessageW(gate->window, kLinkOpenedMessage, opened ? 1 : 0, tag);
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace pellowin::win32
