#include "platform/win32/win32_player.h"

#include <mmsystem.h>

namespace pellowin::win32 {
namespace {

constexpr wchar_t kNotifyClass[] = L"PellowinPlayerNotify";

}  // namespace

Mp3Player::Mp3Player() {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = NotifyProc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = kNotifyClass;
  RegisterClassExW(&cls);
  notify_ = CreateWindowExW(0, kNotifyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            cls.hInstance, nullptr);
  SetWindowLongPtrW(notify_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Mp3Player::~Mp3Player() {
  Stop();
  if (notify_) DestroyWindow(notify_);
}

void Mp3Player::Stop() {
  if (device_ == 0) return;
  const UINT device = device_;
  device_ = 0;
  remaining_ = 0;
  mciSendCommandW(device, MCI_STOP, 0, 0);
  mciSendCommandW(device, MCI_CLOSE, 0, 0);
  // A notice of the closed device may wait in the queue; it must not end what plays next.
  MSG stale;
  while (PeekMessageW(&stale, notify_, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) {
  }
}

void Mp3Player::Play(int count, const std::wstring& path) {
  Stop();
  if (count == 0 || path.empty()) return;
  // The path goes in a parameter block, not a command string, so no text in it is a command.
  MCI_OPEN_PARMSW open{};
  open.lpstrDeviceType = L"mpegvideo";
  open.lpstrElementName = path.c_str();
  if (mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                      reinterpret_cast<DWORD_PTR>(&open)) != 0) {
    return;
  }
  device_ = open.wDeviceID;
  remaining_ = count;
  if (!PlayFromStart()) Stop();
}

bool Mp3Player::PlayFromStart() {
  // Wine plays a device that has reached its end again only once it has been stopped.
  mciSendCommandW(device_, MCI_STOP, MCI_WAIT, 0);
  MCI_PLAY_PARMS play{};
  play.dwCallback = reinterpret_cast<DWORD_PTR>(notify_);
  play.dwFrom = 0;
  if (mciSendCommandW(device_, MCI_PLAY, MCI_NOTIFY | MCI_FROM,
                      reinterpret_cast<DWORD_PTR>(&play)) != 0)
    return false;
  ++started_;
  if (remaining_ > 0) --remaining_;
  return true;
}

void Mp3Player::Finished(WPARAM result, UINT device) {
  // Wine's notices name no device.
  if (device_ == 0 || (device != device_ && device != 0) || result != MCI_NOTIFY_SUCCESSFUL)
    return;  // a stopped or old play
  if (remaining_ == 0) {
    Stop();
  } else if (!PlayFromStart()) {
    Stop();
  }
}

LRESULT CALLBACK Mp3Player::NotifyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == MM_MCINOTIFY) {
    auto* player = reinterpret_cast<Mp3Player*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (player) player->Finished(wParam, static_cast<UINT>(lParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace pellowin::win32
