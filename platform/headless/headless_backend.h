#pragma once
// An in-memory backend: no screen, a clock the test sets, modal boxes the test answers, and a
// record of every call that reaches outside the window. The test's session runs as the loop.
#include <deque>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "platform/backend.h"
#include "platform/framework.h"

namespace pellowin::headless {

struct MessageCall {
  Text text;
  int style;
  Text title;
};
struct DialogCall {
  OpenFileRequest request;
};
struct TrayCall {
  ByteArray ico;
  Text tip;
};
struct MinimizeCall {};
struct PlayCall {
  int count;
  Text path;
};
struct PrepareCall {
  Text path;
};
struct ExitCall {
  int mode;
  bool force;
};
struct StyleCall {
  int scheme;
};
struct LinkCall {
  UnitId link;
  Text address;
};
struct FatalCall {
  Text text;
};
using Call = std::variant<MessageCall, DialogCall, TrayCall, MinimizeCall, PlayCall, PrepareCall,
                          ExitCall, StyleCall, LinkCall, FatalCall>;

class HeadlessBackend final : public Backend {
 public:
  using MessageAnswer = std::function<int(const MessageCall&)>;
  using DialogAnswer = std::function<std::optional<Text>(const OpenFileRequest&)>;

  // --- Set-up, before or while the program runs.
  void SetNow(std::int64_t instant) { now_ = instant; }
  void Advance(std::int64_t seconds) { now_ += seconds; }
  std::int64_t NowInstant() const { return now_; }
  // Each reading of the clock moves it on by this much afterwards: a clock turning mid-handler.
  void SetAdvancePerReading(std::int64_t seconds) { advancePerReading_ = seconds; }
  int ClockReadings() const { return clockReadings_; }
  // The next message box runs this and returns its result; unanswered boxes close with OK.
  void AnswerNextMessage(MessageAnswer answer) { messageAnswers_.push_back(std::move(answer)); }
  // The next file dialog; unanswered dialogs are cancelled.
  void AnswerNextDialog(DialogAnswer answer) { dialogAnswers_.push_back(std::move(answer)); }
  void SetNotificationArea(bool present) { notificationArea_ = present; }
  // An open reports this outcome at once, from inside OpenLink.
  void SetLinkOpens(bool opens) { linkOpens_ = opens; }
  // Opens report nothing until FinishLink does: an opener still running.
  void HoldLinks() { holdLinks_ = true; }
  std::size_t LinksRunning() const { return runningLinks_.size(); }
  // The oldest running open ends with this outcome, reported as the loop would.
  void FinishLink(bool opened);
  void SetExitSystemResult(bool accepted) { exitAccepted_ = accepted; }
  void FailWindowCreation() { failCreation_ = true; }
  // What the message loop does: the test's session of clicks, keys and ticks.
  void SetSession(std::function<void()> session) { session_ = std::move(session); }

  // --- Input, forwarded to the framework as a real backend would.
  void Tick(UnitId timer) { framework_->TimerElapsed(timer); }
  void Click(UnitId unit) { framework_->Clicked(unit); }
  void Press(Key key) { framework_->KeyPressed(key); }
  // Types at the end of the focused edit box.
  void Type(const Text& text);
  void Activate() { framework_->Activated(); }
  void Deactivate() { framework_->Deactivated(); }
  void Minimize();  // through the minimise box
  void RestoreFromTaskbar() {
    minimized_ = false;
    framework_->Restored();
  }
  void CloseBox() { framework_->CloseRequested(); }
  void TrayMouse(int action) { framework_->TrayIconEvent(action); }
  void LoseTrayIcon() { framework_->TrayIconLost(); }
  void PressLink(UnitId link) { framework_->LinkPressed(link); }

  // --- What happened.
  const std::vector<Call>& Calls() const { return calls_; }
  template <class T>
  std::vector<T> CallsOf() const {
    std::vector<T> found;
    for (const Call& call : calls_) {
      if (const T* c = std::get_if<T>(&call)) found.push_back(*c);
    }
    return found;
  }
  void ClearCalls() { calls_.clear(); }
  const std::vector<std::pair<UnitId, int>>& Reads() const { return reads_; }
  void ClearReads() { reads_.clear(); }
  bool WindowExists() const { return created_ && !destroyed_; }
  bool WindowShown() const { return shown_; }
  bool WindowMinimized() const { return minimized_; }
  bool QuitPosted() const { return quitPosted_; }
  int ServicesStarted() const { return servicesStarted_; }
  int ServicesStopped() const { return servicesStopped_; }
  Framework& Core() { return *framework_; }

  // --- Backend.
  void Attach(Framework& framework) override { framework_ = &framework; }
  void StartServices() override { ++servicesStarted_; }
  void StopServices() override { ++servicesStopped_; }
  std::int64_t Now() override;
  bool BuildWindow(const UnitModel& model) override;
  void ApplyProperty(UnitId, int) override {}
  void ShowWindow(bool shown) override;
  void MinimizeWindow() override;
  void ApplyFocus(UnitId) override {}
  void DestroyWindow() override { destroyed_ = true, shown_ = false; }
  void RunLoop() override;
  void PostQuit(int) override { quitPosted_ = true; }
  int ShowMessage(const Text& text, int style, const Text& title) override;
  std::optional<Text> ShowOpenFileDialog(const OpenFileRequest& request) override;
  bool SetTrayIcon(std::span<const std::uint8_t> ico, const Text& tip) override;
  void PlayMp3(int count, const Text& path) override { calls_.push_back(PlayCall{count, path}); }
  void PrepareMp3(const Text& path) override { calls_.push_back(PrepareCall{path}); }
  bool ExitSystem(int mode, bool force) override;
  void SetVisualStyle(int scheme) override { calls_.push_back(StyleCall{scheme}); }
  void OpenLink(UnitId link, const Text& address) override;
  void ShowFatalBox(const Text& text) override { calls_.push_back(FatalCall{text}); }
  void PropertyRead(UnitId unit, int property) override { reads_.emplace_back(unit, property); }

 private:
  Framework* framework_ = nullptr;
  std::int64_t now_ = 0;
  std::int64_t advancePerReading_ = 0;
  int clockReadings_ = 0;
  std::deque<MessageAnswer> messageAnswers_;
  std::deque<DialogAnswer> dialogAnswers_;
  std::function<void()> session_;
  bool notificationArea_ = true, linkOpens_ = true, exitAccepted_ = true, failCreation_ = false;
  bool holdLinks_ = false;
  std::deque<UnitId> runningLinks_;
  bool created_ = false, destroyed_ = false, shown_ = false, minimized_ = false;
  bool quitPosted_ = false;
  int servicesStarted_ = 0, servicesStopped_ = 0;
  std::vector<Call> calls_;
  std::vector<std::pair<UnitId, int>> reads_;
};

}  // namespace pellowin::headless
