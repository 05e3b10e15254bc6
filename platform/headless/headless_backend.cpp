/*
 * Stands in for a desktop: input helpers call the framework as a user's actions would, and the
 * overrides record calls and return prepared results. Queued answers are used up in order, one per
 * box. Attach must have run before input is sent, because the helpers use the framework pointer.
 */
#include "platform/headless/headless_backend.h"

namespace pellowin::headless {

void HeadlessBackend::Type(const Text& text) {
  const std::optional<UnitId> box = framework_->Focused();
  if (!box || !framework_->HasWindow()) return;
  if (framework_->Model().TypeOf(*box) != UnitType::EditBox) return;
  // Passes the whole new content, so one call raises one change event however long the text is.
  framework_->ContentEdited(*box, AsText(framework_->Model().Get(*box, prop::kContent)) + text);
}

void HeadlessBackend::Minimize() {
  if (!shown_ || minimized_) return;
  framework_->Minimized();
  minimized_ = true;
}

std::int64_t HeadlessBackend::Now() {
  ++clockReadings_;
  const std::int64_t reading = now_;
  // With the clock at 100 and a step of 5, readings give 100, then 105.
  now_ += advancePerReading_;
  return reading;
}

bool HeadlessBackend::BuildWindow(const UnitModel&) {
  if (failCreation_) return false;
  created_ = true;
  return true;
}

void HeadlessBackend::ShowWindow(bool shown) {  // showing keeps a minimised window minimised
  shown_ = shown;
  if (!shown) minimized_ = false;
}

void HeadlessBackend::MinimizeWindow() {
  minimized_ = true;
  // Only the program's own request is recorded; Minimize, the user's route, is not.
  calls_.push_back(MinimizeCall{});
}

void HeadlessBackend::RunLoop() {
  if (session_) session_();
}

int HeadlessBackend::ShowMessage(const Text& text, int style, const Text& title) {
  const MessageCall call{text, style, title};
  calls_.push_back(call);
  if (messageAnswers_.empty()) return 0;
  // Taken off the queue before it runs, because the answer may itself open another box or queue
  // more answers.
  MessageAnswer answer = std::move(messageAnswers_.front());
  messageAnswers_.pop_front();
  return answer(call);
}

std::optional<Text> HeadlessBackend::ShowOpenFileDialog(const OpenFileRequest& request) {
  calls_.push_back(DialogCall{request});
  if (dialogAnswers_.empty()) return std::nullopt;
  DialogAnswer answer = std::move(dialogAnswers_.front());
  dialogAnswers_.pop_front();
  return answer(request);
}

bool HeadlessBackend::SetTrayIcon(std::span<const std::uint8_t> ico, const Text& tip) {
  calls_.push_back(TrayCall{ByteArray(ico.begin(), ico.end()), tip});
  return notificationArea_;
}

bool HeadlessBackend::ExitSystem(int mode, bool force) {
  calls_.push_back(ExitCall{mode, force});
  return exitAccepted_;
}

void HeadlessBackend::OpenLink(UnitId link, const Text& address) {
  calls_.push_back(LinkCall{link, address});
  if (holdLinks_) {
    runningLinks_.push_back(link);
  } else {
    // Reports back before OpenLink returns, so the framework is re-entered from inside
    // LinkPressed.
    framework_->LinkOpened(link, linkOpens_);
  }
}

void HeadlessBackend::FinishLink(bool opened) {
  if (runningLinks_.empty()) return;
  const UnitId link = runningLinks_.front();
  runningLinks_.pop_front();
  framework_->LinkOpened(link, opened);
}

}  // namespace pellowin::headless
