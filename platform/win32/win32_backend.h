#pragma once
// The Win32 backend: the window and its units as real windows and controls, drawn from the
// model; input goes to the framework, which decides what it does.
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include <map>
#include <memory>

#include "platform/backend.h"
#include "platform/description.h"
#include "platform/tick_schedule.h"
#include "platform/win32/win32_link.h"
#include "platform/win32/win32_player.h"
#include "platform/win32/win32_power.h"

namespace pellowin::win32 {

// The notification icon's callback message.
inline constexpr UINT kTrayMessage = WM_APP + 1;

class Win32Backend final : public Backend {
 public:
  explicit Win32Backend(HINSTANCE instance,
                        std::unique_ptr<PowerSystem> power = std::make_unique<PowerSystem>());
  ~Win32Backend() override;

  HWND Window() const { return window_; }
  HWND ControlOf(UnitId unit) const;
  UnitId UnitOf(HWND control) const;
  const Mp3Player& Player() const { return player_; }
  // Runs what the loop would do with one message; tests pump with it.
  void Dispatch(MSG& message);
  // What opens a link on the worker thread; the shell and the registered browser unless a test
  // puts a stand-in here.
  void SetLinkOpener(LinkWorkers::Opener opener) { linkOpener_ = std::move(opener); }

  void Attach(Framework& framework) override { framework_ = &framework; }
  void StartServices() override;
  void StopServices() override;
  std::int64_t Now() override;
  bool BuildWindow(const UnitModel& model) override;
  void ApplyProperty(UnitId unit, int property) override;
  void ShowWindow(bool shown) override;
  void MinimizeWindow() override;
  void ApplyFocus(UnitId unit) override;
  void DestroyWindow() override;
  void RunLoop() override;
  void PostQuit(int code) override { PostQuitMessage(code); }
  int ShowMessage(const Text& text, int style, const Text& title) override;
  std::optional<Text> ShowOpenFileDialog(const OpenFileRequest& request) override;
  bool SetTrayIcon(std::span<const std::uint8_t> ico, const Text& tip) override;
  void PlayMp3(int count, const Text& path) override;
  // MCI readies a file only by opening it on its device, which must stay free until the second.
  void PrepareMp3(const Text&) override {}
  bool ExitSystem(int mode, bool force) override { return RequestExit(*power_, mode, force); }
  void SetVisualStyle(int scheme) override;
  void OpenLink(UnitId link, const Text& address) override;
  void ShowFatalBox(const Text& text) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK LinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR data);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnLink(HWND link, UINT message, WPARAM wParam, LPARAM lParam);
  bool OnKey(const MSG& message);
  bool CreateUnit(const UnitSpec& desc);  // false when its control cannot be made
  void Refresh(UnitId unit);
  void DrawItem(const DRAWITEMSTRUCT& item);
  Text LinkText(UnitId link) const;  // the caption, or the address when there is none
  void ArmTimer();
  void PutBackTrayIcon();
  void RemoveTrayIcon();
  HFONT FontFor(const Font& font);

  HINSTANCE instance_;
  std::unique_ptr<PowerSystem> power_;
  Framework* framework_ = nullptr;
  const UnitModel* model_ = nullptr;
  HWND window_ = nullptr;
  std::map<UnitId, HWND> controls_;
  std::map<HWND, UnitId> units_;
  TickSchedule ticks_;
  Mp3Player player_;
  // Sent to every top-level window when the notification area starts again, empty.
  const UINT taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  NOTIFYICONDATAW trayData_{};  // the icon as it was last placed, to place it again
  bool trayAdded_ = false;
  HFONT songFont_ = nullptr;
  bool comStarted_ = false;
  bool writing_ = false;  // a content write of ours, not the user's typing
  bool linkHovered_ = false;
  LinkWorkers::Opener linkOpener_ = win32::OpenLink;
  LinkWorkers links_;  // posts to the window while there is one and the services run
};

}  // namespace pellowin::win32
