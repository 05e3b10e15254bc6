#pragma once
// The Qt 6 Widgets backend. Needs a QApplication for as long as it lives.
#include <QElapsedTimer>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

#include "platform/backend.h"
#include "platform/qt/link_runner.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/second_timer.h"

namespace pellowin::qt {

// The system services behind the window: sound, power and the web link.
class Services {
 public:
  virtual ~Services() = default;
  virtual void PlayMp3(int count, const Text& path) = 0;
  virtual void PrepareMp3(const Text& path) = 0;
  virtual bool ExitSystem(int mode, bool force) = 0;
  // The work of opening a web address: made on the loop's thread, then run on a worker thread
  // of its own, where it may block. It holds all it needs, as these services may be gone before
  // it ends; true when the address was opened.
  virtual std::function<bool()> LinkOpener(const Text& address) = 0;
  virtual void Stop() = 0;  // the program ends: playback stops
};

// Reports failure for all three: used where no services are built.
std::unique_ptr<Services> NoServices();

class QtBackend final : public Backend {
 public:
  explicit QtBackend(std::unique_ptr<Services> services = NoServices());
  ~QtBackend() override;

  QtWindow* Window() const { return window_; }
  QSystemTrayIcon* TrayIcon() const { return tray_.get(); }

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
  void PostQuit(int code) override;
  int ShowMessage(const Text& text, int style, const Text& title) override;
  std::optional<Text> ShowOpenFileDialog(const OpenFileRequest& request) override;
  bool SetTrayIcon(std::span<const std::uint8_t> ico, const Text& tip) override;
  void PlayMp3(int count, const Text& path) override { services_->PlayMp3(count, path); }
  void PrepareMp3(const Text& path) override { services_->PrepareMp3(path); }
  bool ExitSystem(int mode, bool force) override { return services_->ExitSystem(mode, force); }
  void SetVisualStyle(int scheme) override;
  void OpenLink(UnitId link, const Text& address) override;
  void ShowFatalBox(const Text& text) override;

 private:
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);
  void TakeBackActivation();

  Framework* framework_ = nullptr;
  std::unique_ptr<Services> services_;
  QPointer<QtWindow> window_;
  QPointer<QtWindow> closed_;  // deleted later, or at the end if the loop has stopped first
  std::unique_ptr<QSystemTrayIcon> tray_;
  SecondTimer timers_;
  QElapsedTimer sinceTrigger_;  // hosts that report only activations: two make a double-click
  LinkRunner links_;            // closed by StopServices and at the end
};

}  // namespace pellowin::qt
