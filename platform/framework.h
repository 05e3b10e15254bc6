#pragma once
// The operations the program calls, and the rules of its window that every backend shares:
// event delivery, focus, keys, closing, the end path and fatal errors.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/description.h"
#include "platform/unit_model.h"

namespace pellowin {

using EventArgs = std::vector<int>;
using Handler = std::function<void(const EventArgs&)>;
using HandlerTable = std::vector<std::pair<std::string, Handler>>;

// Thrown to end the process at once with this exit code; caught where the program was started.
struct ProcessExit {
  int code;
};

enum class Key { Tab, ShiftTab, Esc, Space, Enter };

// The fatal-error box's text.
Text FatalErrorText(std::int32_t code, const Text& message);
// Its title, 错误.
inline constexpr const char* kFatalTitle = "\xB4\xED\xCE\xF3";
// The message box's default title, 信息：.
inline constexpr const char* kDefaultMessageTitle = "\xD0\xC5\xCF\xA2\xA3\xBA";
// Message box styles.
inline constexpr int kMessageOk = 0, kMessageExclamation = 0x30, kMessageStop = 0x10;

// Builds an open-file dialog from a common-dialog unit's properties.
OpenFileRequest OpenFileRequestFrom(const UnitModel& model, UnitId dialog);

class Framework {
 public:
  Framework(Backend& backend, const WindowDescription& description);
  Framework(const Framework&) = delete;
  Framework& operator=(const Framework&) = delete;

  // The program's handlers, by name; bindings are resolved against them when the framework starts.
  void SetHandlers(HandlerTable handlers) { handlers_ = std::move(handlers); }

  // --- Operations the program calls.
  void StartFramework();
  void SetEndHook(std::function<void()> hook);
  void LoadStartWindow(WindowId window);
  void RunMessageLoop();
  Value GetUnitProperty(WindowId window, UnitId unit, int property);
  void SetUnitProperty(WindowId window, UnitId unit, int property, Value value);
  DateTime CurrentDateTime();
  int ShowMessage(const Text& text, int style, std::optional<Text> title = std::nullopt);
  int ShowCommonDialog(WindowId window, UnitId dialog);
  bool SetTrayIcon(WindowId window, std::span<const std::uint8_t> ico,
                   std::optional<Text> tip = std::nullopt);
  void MinimizeWindow(WindowId window);
  void PlayMp3(int count, const Text& path);
  void PrepareMp3(const Text& path);
  bool ExitSystem(int mode, std::optional<bool> force = std::nullopt);
  void SetVisualStyle(int scheme);

  // The end path, once the start routine has returned: gives the process's exit code.
  int EndProgram();
  // Shows the fatal-error box, then ends the process with -1 (throws ProcessExit).
  [[noreturn]] void Fatal(std::int32_t code, const Text& message);

  // --- What backends report. Input is dropped while a modal box is open, as on the desktop.
  void TimerElapsed(UnitId timer);
  void Clicked(UnitId unit);
  void KeyPressed(Key key);
  void FocusGained(UnitId unit);
  void Activated();
  void Deactivated();
  void Minimized();  // by the minimise box
  void Restored();   // back from the taskbar
  void CloseRequested();
  void TrayIconEvent(int action);
  void TrayIconLost();  // the notification area dropped the icon and would not take it back
  void LinkPressed(UnitId link);
  // The outcome of an open that LinkPressed started; not input, so a modal box does not hold
  // it back. The visited colour follows it: shown after a successful open, not after a failed one.
  void LinkOpened(UnitId link, bool opened);
  void ContentEdited(UnitId box, const Text& content);
  // The system asks whether the session may end; the window never objects.
  bool QueryEndSession();

  // --- State backends draw from.
  bool HasWindow() const { return model_ != nullptr; }
  const UnitModel& Model() const { return *model_; }
  std::optional<UnitId> Focused() const { return focused_; }
  bool IsActive() const { return active_; }
  bool IsMinimized() const { return minimized_; }
  bool HasTrayIcon() const { return trayIcon_; }
  bool LinkVisited() const { return linkVisited_; }
  bool ModalOpen() const { return modal_ > 0; }
  bool LoopRunning() const { return loopRunning_; }

 private:
  void Raise(UnitId unit, int event, const EventArgs& args = {});
  bool TakesInput() const { return model_ && !modal_ && delivering_; }
  void MoveFocus(UnitId unit);
  void Show(bool shown);
  void Destroy();
  const WindowSpec* FindWindow(WindowId window) const;
  bool Addresses(WindowId window, UnitId unit) const;

  Backend& backend_;
  const WindowDescription& description_;
  HandlerTable handlers_;
  std::map<std::pair<UnitId, int>, Handler> bound_;
  std::function<void()> endHook_;
  std::unique_ptr<UnitModel> model_;
  WindowId windowId_ = 0;

  bool delivering_ = false;  // events reach handlers
  bool loopRunning_ = false;
  bool ended_ = false;
  int quitCode_ = 0;
  int modal_ = 0;

  bool shown_ = false, active_ = false, minimized_ = false;
  std::optional<UnitId> focused_, remembered_;
  bool trayIcon_ = false;
  bool linkVisited_ = false;
};

}  // namespace pellowin
