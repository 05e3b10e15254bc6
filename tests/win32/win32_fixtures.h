#pragma once
// The real start window under Wine: the program's backend, framework and handlers, with the
// test pumping the messages in place of the loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_power.h"
#include "schedule/schedule_window.h"
#include "schedule/window_description/window_description.h"

namespace pellowin::win32::testing {

// Milliseconds since 1970 on the clock the backend's timers follow.
inline std::int64_t WallMs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<std::int64_t>((ticks - 116444736000000000ULL) / 10000);
}

// Does what the loop would for up to ms, or until done() holds after a message; true if it held.
inline bool PumpMessages(Win32Backend* backend, const std::function<bool()>& done, int ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (backend) {
        backend->Dispatch(msg);
      } else {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (done && done()) return true;
    }
    if (done && done()) return true;
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= static_cast<DWORD>(ms)) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms) - elapsed, QS_ALLINPUT);
  }
}

inline std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// Records what the program asks of the system, so no test ends the session.
class FakePower : public PowerSystem {
 public:
  struct Call {
    enum { Exit, Suspend } kind;
    UINT flags;
    bool hibernate;
  };
  bool EnableShutdownPrivilege() override {
    ++privilegeRequests;
    return privilegeGranted;
  }
  bool ExitSession(UINT flags) override {
    calls.push_back({Call::Exit, flags, false});
    return result;
  }
  bool Suspend(bool hibernate) override {
    calls.push_back({Call::Suspend, 0, hibernate});
    return result;
  }

  bool privilegeGranted = true;
  bool result = true;
  int privilegeRequests = 0;
  std::vector<Call> calls;
};

// The start window as the program loads it, shown and pumped until it settles.
class StartWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto power = std::make_unique<FakePower>();
    power_ = power.get();
    backend_ = std::make_unique<Win32Backend>(GetModuleHandleW(nullptr), std::move(power));
    fw_ = std::make_unique<Framework>(*backend_, StartWindowDescription());
    window_ = std::make_unique<ScheduleWindow>(*fw_);
    HandlerTable handlers = window_->Handlers();
    WrapHandlers(handlers);
    fw_->SetHandlers(std::move(handlers));
    fw_->StartFramework();
    fw_->LoadStartWindow(启动窗口);
    Pump(200);
  }

  void TearDown() override {
    if (!fw_) return;
    fw_->EndProgram();
    // Gone before the framework it reports to.
    backend_->DestroyWindow();
    window_.reset();
    fw_.reset();
    backend_.reset();
  }

  // A test may put its own recorder around a handler here, before the framework binds them.
  virtual void WrapHandlers(HandlerTable&) {}

  void Pump(int ms) { PumpMessages(backend_.get(), nullptr, ms); }
  bool PumpUntil(const std::function<bool()>& done, int ms) {
    return PumpMessages(backend_.get(), done, ms);
  }

  HWND Control(UnitId unit) const { return backend_->ControlOf(unit); }
  HWND Window() const { return backend_->Window(); }
  Text Content(UnitId box) const { return AsText(fw_->Model().Get(box, prop::kContent)); }

  // A key as the system queues it for the focused control.
  void PressKey(WPARAM key, bool shift = false) {
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE shiftWas = keys[VK_SHIFT];
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    HWND target = GetFocus() ? GetFocus() : Window();
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, key, 1 | scan << 16);
    PostMessageW(target, WM_KEYUP, key, 1 | scan << 16 | 3u << 30);
    Pump(50);
    keys[VK_SHIFT] = shiftWas;
    SetKeyboardState(keys);
  }

  // A left click in the middle of a control, as the mouse would send it.
  void ClickControl(UnitId unit) {
    HWND control = Control(unit);
    RECT r;
    GetClientRect(control, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(control, WM_LBUTTONUP, 0, at);
    Pump(50);
  }

  void Type(UnitId box, const std::wstring& text) {
    for (wchar_t c : text) PostMessageW(Control(box), WM_CHAR, c, 1);
    Pump(50);
  }

  FakePower* power_ = nullptr;
  std::unique_ptr<Win32Backend> backend_;
  std::unique_ptr<Framework> fw_;
  std::unique_ptr<ScheduleWindow> window_;
};

}  // namespace pellowin::win32::testing
