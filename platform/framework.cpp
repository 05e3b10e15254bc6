/*
 * Runs one window from a description: checks it, binds events to named handlers, builds the unit
 * model, and then turns backend reports into state changes and handler calls. The program calls
 * SetHandlers, StartFramework, LoadStartWindow, RunMessageLoop and EndProgram in that order.
 * Property changes go to the model first and then to the backend. Handlers run synchronously and
 * may change or close the window, so code that goes on after Raise has to test model_ again. Modal
 * depth, delivering_ and the shown, active and minimized flags decide which reports have an
 * effect.
 */
#include "platform/framework.h"

#include <set>

namespace pellowin {
namespace {

// 运行时出错! / 错误代码： / 错误信息：
constexpr const char* kRunTimeError = "\xD4\xCB\xD0\xD0\xCA\xB1\xB3\xF6\xB4\xED!";
constexpr const char* kErrorCode = "\xB4\xED\xCE\xF3\xB4\xFA\xC2\xEB\xA3\xBA";
constexpr const char* kErrorMessage = "\xB4\xED\xCE\xF3\xD0\xC5\xCF\xA2\xA3\xBA";
// 载入窗口模板数据段出错!
constexpr const char* kDescriptionUnreadable =
    "\xD4\xD8\xC8\xEB\xB4\xB0\xBF\xDA\xC4\xA3\xB0\xE5\xCA\xFD\xBE\xDD\xB6\xCE\xB3\xF6\xB4\xED!";
// 载入启动窗口失败
constexpr const char* kStartWindowFailed =
    "\xD4\xD8\xC8\xEB\xC6\xF4\xB6\xAF\xB4\xB0\xBF\xDA\xCA\xA7\xB0\xDC";
constexpr const char* kCrLf = "\r\n";
// Counted in bytes of the encoded text, not in characters.
constexpr std::size_t kTipBytes = 62;

bool WellFormed(const WindowSpec& window) {
  // The window's own id is in the set from the start, so a unit that reuses it fails as a
  // duplicate.
  std::set<UnitId> ids{kWindowUnit};
  for (const UnitSpec& unit : window.units) {
    if (unit.id == 0 || !ids.insert(unit.id).second) return false;
  }
  // A second pass, because a unit may name a parent that is described after it.
  for (const UnitSpec& unit : window.units) {
    if (!ids.count(unit.parent) || unit.parent == unit.id) return false;
  }
  for (const Binding& binding : window.bindings) {
    if (!ids.count(binding.unit)) return false;
  }
  return true;
}

bool WellFormed(const WindowDescription& description) {
  if (description.windows.empty()) return false;
  for (const WindowSpec& window : description.windows) {
    if (!WellFormed(window)) return false;
  }
  return true;
}

// Counts a modal box or dialog for as long as it is open.
class ModalScope {
 public:
  // A count rather than a flag, since a handler run by a timer can open a second box over the
  // first. The destructor also restores it when ProcessExit unwinds the stack.
  explicit ModalScope(int& depth) : depth_(depth) { ++depth_; }
  ~ModalScope() { --depth_; }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  int& depth_;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

Text FatalErrorText(std::int32_t code, const Text& message) {
  Text text = Text(kRunTimeError) + kCrLf + kCrLf;
  // Code 0 and an empty message each leave out their own paragraph; the heading is there in either
  // case.
  if (code != 0) text += Text(kErrorCode) + ValueToText(code) + kCrLf + kCrLf;
  if (!message.empty()) text += Text(kErrorMessage) + message + kCrLf;
  return text;
}

OpenFileRequest OpenFileRequestFrom(const UnitModel& model, UnitId dialog) {
  using namespace prop;
  OpenFileRequest request;
  Text filter = AsText(model.Get(dialog, kFilter));
  while (!filter.empty() && IsBlank(filter.back())) filter.pop_back();
  // The added bars close the list: "Text|*.txt" becomes "Text|*.txt||", which splits into "Text",
  // "*.txt" and an empty field, and so gives one filter.
  if (!filter.empty() && !filter.ends_with("||")) filter += "||";
  // Descriptions and patterns alternate; the first empty field ends the list.
  std::vector<Text> fields;
  for (std::size_t start = 0, bar; start < filter.size(); start = bar + 1) {
    bar = filter.find('|', start);
    if (bar == Text::npos) bar = filter.size();
    fields.push_back(filter.substr(start, bar - start));
  }
  // A description without a pattern after it ends the list and is left out.
  for (std::size_t i = 0; i + 1 < fields.size() && !fields[i].empty() && !fields[i + 1].empty();
       i += 2) {
    request.filters.emplace_back(fields[i], fields[i + 1]);
  }
  // The property counts from 0 and the request from 1, so index 0 selects filter 1. Without
  // filters the request keeps its default.
  if (!request.filters.empty()) request.selectedFilter = AsInt(model.Get(dialog, kFilterIndex)) + 1;
  request.presetFile = AsText(model.Get(dialog, kFileName));
  request.title = AsText(model.Get(dialog, kDialogTitle));
  request.initialDirectory = AsText(model.Get(dialog, kInitialDirectory));
  request.defaultExtension = AsText(model.Get(dialog, kDefaultExtension));
  request.createPrompt = AsBool(model.Get(dialog, kCreatePrompt));
  request.fileMustExist = AsBool(model.Get(dialog, kFileMustExist));
  request.pathMustExist = AsBool(model.Get(dialog, kPathMustExist));
  request.keepCurrentDirectory = AsBool(model.Get(dialog, kKeepCurrentDirectory));
  return request;
}

Framework::Framework(Backend& backend, const WindowDescription& description)
    : backend_(backend), description_(description) {
  // Attached in the body, when the other members are already initialised. The backend and the
  // description are held by reference and must outlive the framework.
  backend_.Attach(*this);
}

// ---------------------------------------------------------------- start, loop, end

void Framework::StartFramework() {
  // Services start before the check because Fatal shows its box through the backend and then stops
  // them.
  backend_.StartServices();
  if (!WellFormed(description_)) Fatal(0, kDescriptionUnreadable);
  for (const WindowSpec& window : description_.windows) {
    for (const Binding& binding : window.bindings) {
      for (const auto& [name, handler] : handlers_) {
        // Handlers must be set before this point. A binding whose name matches no handler stays
        // unbound without an error; if a name or binding occurs twice, the last one wins.
        if (name == binding.handler) bound_[{binding.unit, binding.event}] = handler;
      }
    }
  }
}

void Framework::SetEndHook(std::function<void()> hook) {
  endHook_ = std::move(hook);
}

void Framework::LoadStartWindow(WindowId window) {
  const WindowSpec* desc = FindWindow(window);
  if (!desc) Fatal(0, kStartWindowFailed);
  delivering_ = false;  // nothing reaches a handler while the units are made
  model_ = std::make_unique<UnitModel>(*desc);
  windowId_ = window;
  if (!backend_.BuildWindow(*model_)) {
    // Without a model, the window and its units can no longer be addressed.
    model_.reset();
    Fatal(0, kStartWindowFailed);
  }
  delivering_ = true;
  Raise(kWindowUnit, event::kCreated);
  for (int ev : {3, 4}) {
    // A handler of an earlier event may have closed the window, so the model is tested before each
    // one. desc stays valid because it belongs to the description, not to the model.
    if (model_) Raise(kWindowUnit, ev);
  }
  if (model_ && desc->visible) Show(true);
}

void Framework::RunMessageLoop() {
  loopRunning_ = true;
  // If the window was closed during start-up, Destroy posted no quit, and a loop entered now would
  // have nothing to end it.
  if (!model_) return;
  backend_.RunLoop();
}

int Framework::EndProgram() {
  if (ended_) return quitCode_;
  // Set before the hook runs, so that a nested or later call only returns the code and services
  // are stopped once.
  ended_ = true;
  delivering_ = false;
  std::function<void()> hook = std::move(endHook_);
  endHook_ = nullptr;
  if (hook) hook();
  backend_.StopServices();
  return quitCode_;
}

void Framework::Fatal(std::int32_t code, const Text& message) {
  delivering_ = false;  // ticks are dropped, not queued, while the box is open
  backend_.ShowFatalBox(FatalErrorText(code, message));
  // The end hook does not run on this path, and ended_ keeps a later EndProgram from stopping the
  // services again.
  endHook_ = nullptr;
  ended_ = true;
  backend_.StopServices();
  throw ProcessExit{-1};
}

// ---------------------------------------------------------------- operations

const WindowSpec* Framework::FindWindow(WindowId window) const {
  for (const WindowSpec& desc : description_.windows) {
    if (desc.id == window) return &desc;
  }
  return nullptr;
}

bool Framework::Addresses(WindowId window, UnitId unit) const {
  // False before the window is loaded, after it is closed, and for another window's id; the
  // operations that ask then do nothing or return 0 or false.
  return model_ && window == windowId_ && model_->Has(unit);
}

Value Framework::GetUnitProperty(WindowId window, UnitId unit, int property) {
  if (!Addresses(window, unit)) return Value{0};
  backend_.PropertyRead(unit, property);
  return model_->Get(unit, property);
}

void Framework::SetUnitProperty(WindowId window, UnitId unit, int property, Value value) {
  // When Set returns false, the backend is not told and no event is raised.
  if (!Addresses(window, unit) || !model_->Set(unit, property, std::move(value))) return;
  // The window's visibility goes through Show, which also saves or restores the focus.
  if (unit == kWindowUnit && property == prop::kVisible) {
    Show(AsBool(model_->Get(unit, property)));
    return;
  }
  backend_.ApplyProperty(unit, property);
  // The program's own writes raise this event too, so a handler that writes the content of its own
  // box can be entered again.
  if (model_->TypeOf(unit) == UnitType::EditBox && property == prop::kContent) {
    Raise(unit, event::kContentChanged);
  }
}

DateTime Framework::CurrentDateTime() {
  return DateTimeAt(backend_.Now());
}

int Framework::ShowMessage(const Text& text, int style, std::optional<Text> title) {
  // Holds back clicks, keys and close requests, but not timer ticks, which TimerElapsed passes on
  // regardless.
  ModalScope modal(modal_);
  return backend_.ShowMessage(text, style, title.value_or(kDefaultMessageTitle));
}

int Framework::ShowCommonDialog(WindowId window, UnitId dialog) {
  if (!Addresses(window, dialog) || model_->TypeOf(dialog) != UnitType::CommonDlg) return 0;
  if (AsInt(model_->Get(dialog, prop::kDialogKind)) != 0) return 0;  // only open-file is offered
  std::optional<Text> chosen;
  {
    ModalScope modal(modal_);
    chosen = backend_.ShowOpenFileDialog(OpenFileRequestFrom(*model_, dialog));
  }
  // Handlers can run while the dialog is open, so the model is tested again. A cancelled dialog
  // leaves the file name as it was.
  if (!chosen || !model_) return 0;
  model_->Set(dialog, prop::kFileName, *chosen);
  return 1;
}

bool Framework::SetTrayIcon(WindowId window, std::span<const std::uint8_t> ico,
                            std::optional<Text> tip) {
  if (!Addresses(window, kWindowUnit)) return false;
  Text shortTip = tip.value_or(Text{}).substr(0, kTipBytes);
  const bool placed = backend_.SetTrayIcon(ico, shortTip);
  // A failed replacement does not clear the flag set by an icon placed earlier; the return value
  // speaks for this call alone.
  trayIcon_ = trayIcon_ || placed;
  return placed;
}

void Framework::MinimizeWindow(WindowId window) {
  if (!Addresses(window, kWindowUnit) || !shown_ || minimized_) return;
  // The state changes before the backend acts, so a Minimized report coming back from it finds
  // nothing left to do.
  Minimized();
  backend_.MinimizeWindow();
}

void Framework::PlayMp3(int count, const Text& path) {
  backend_.PlayMp3(count, path);
}

void Framework::PrepareMp3(const Text& path) {
  backend_.PrepareMp3(path);
}

bool Framework::ExitSystem(int mode, std::optional<bool> force) {
  return backend_.ExitSystem(mode, force.value_or(false));
}

void Framework::SetVisualStyle(int scheme) {
  backend_.SetVisualStyle(scheme);
}

// ---------------------------------------------------------------- window rules

void Framework::Raise(UnitId unit, int ev, const EventArgs& args) {
  // Events are dropped here, not queued for later.
  if (!delivering_) return;
  auto it = bound_.find({unit, ev});
  if (it == bound_.end()) return;
  Handler handler = it->second;  // the table may not outlive a handler that closes the window
  handler(args);
}

void Framework::Show(bool shown) {
  if (shown == shown_) return;  // showing is not restoring
  if (shown) {
    // Activated refuses a window that is not shown, so the flag has to be set first.
    shown_ = true;
    backend_.ShowWindow(true);
    Activated();
  } else {
    Deactivated();
    shown_ = false;
    backend_.ShowWindow(false);
  }
}

void Framework::MoveFocus(UnitId unit) {
  if (focused_ == unit) return;
  // Recorded before the backend is told, so a FocusGained report for the same unit ends at the
  // test above instead of raising the event twice.
  focused_ = unit;
  backend_.ApplyFocus(unit);
  Raise(unit, event::kGotFocus);
}

void Framework::Activated() {
  if (!model_ || !shown_ || minimized_ || active_) return;
  active_ = true;
  std::optional<UnitId> target = remembered_;
  remembered_.reset();
  // The remembered unit may have been disabled or hidden meanwhile; the model then picks the
  // initial one.
  if (!target || !model_->CanHoldFocus(*target)) target = model_->InitialFocus();
  if (target) MoveFocus(*target);
}

void Framework::Deactivated() {
  if (!active_) return;
  active_ = false;
  // Clearing focused_ makes the next activation a real focus move, which raises the got-focus
  // event again.
  remembered_ = focused_;
  focused_.reset();
}

void Framework::Minimized() {
  if (!model_ || !shown_ || minimized_) return;
  Deactivated();
  minimized_ = true;
}

void Framework::Restored() {
  if (!minimized_) return;
  // Must precede Activated, which does nothing while the window counts as minimised.
  minimized_ = false;
  Activated();
}

void Framework::Destroy() {
  // The backend goes first, while the model it draws from still exists.
  backend_.DestroyWindow();
  model_.reset();
  shown_ = active_ = minimized_ = trayIcon_ = false;
  focused_.reset();
  remembered_.reset();
  // Before the loop runs no quit is needed, as RunMessageLoop returns at once without a model.
  if (loopRunning_) {
    quitCode_ = 0;
    backend_.PostQuit(quitCode_);
  }
}

// ---------------------------------------------------------------- input

void Framework::TimerElapsed(UnitId timer) {
  if (!model_ || model_->TypeOf(timer) != UnitType::Timer) return;
  // Stops a tick that arrives after a handler has set the period to 0.
  if (AsInt(model_->Get(timer, prop::kPeriod)) <= 0) return;
  Raise(timer, event::kElapsed);
}

void Framework::Clicked(UnitId unit) {
  if (!TakesInput() || !shown_ || !model_->Has(unit)) return;
  Activated();
  if (model_->CanHoldFocus(unit)) MoveFocus(unit);
  // The got-focus handler may have changed the unit or closed the window, so both are tested again
  // before the click counts.
  if (model_ && model_->TypeOf(unit) == UnitType::Button && model_->CanHoldFocus(unit)) {
    Raise(unit, event::kClicked);
  }
}

void Framework::KeyPressed(Key key) {
  if (!TakesInput() || !active_) return;
  switch (key) {
    case Key::Tab:
    case Key::ShiftTab:
      if (auto next = model_->NextFocus(focused_, key == Key::Tab)) MoveFocus(*next);
      break;
    case Key::Esc:
      if (AsBool(model_->Get(kWindowUnit, prop::kEscCloses))) CloseRequested();
      break;
    case Key::Space:
      if (focused_ && model_->TypeOf(*focused_) == UnitType::Button &&
          model_->CanHoldFocus(*focused_)) {
        Raise(*focused_, event::kClicked);
      }
      break;
    case Key::Enter:  // no default button, and the boxes hold one line
      break;
  }
}

void Framework::FocusGained(UnitId unit) {
  if (!TakesInput() || !model_->CanHoldFocus(unit)) return;
  // Activated is not used here: it would first focus the remembered unit and raise an event for
  // it.
  if (!active_) {
    active_ = true;
    remembered_.reset();
  }
  MoveFocus(unit);
}

void Framework::CloseRequested() {
  if (!TakesInput()) return;
  Raise(kWindowUnit, event::kCloseQuery);  // no handler here can keep the window open
  if (model_) Destroy();
}

void Framework::TrayIconEvent(int action) {
  // An open modal box does not hold this event back, unlike clicks and keys.
  if (!model_ || !trayIcon_) return;
  Raise(kWindowUnit, event::kTrayIcon, {action});
}

void Framework::TrayIconLost() {
  trayIcon_ = false;
  if (!model_) return;
  // With no icon to double-click, a hidden window could never come back.
  model_->Set(kWindowUnit, prop::kVisible, true);
  Show(true);
}

void Framework::LinkPressed(UnitId link) {
  if (!TakesInput() || model_->TypeOf(link) != UnitType::HyperLinker) return;
  Activated();
  Text address;
  // Kind 1 opens the target as it stands; other kinds use the mail address, and an empty address
  // opens nothing.
  if (AsInt(model_->Get(link, prop::kLinkKind)) == 1) {
    address = AsText(model_->Get(link, prop::kLinkTarget));
  } else if (Text mail = AsText(model_->Get(link, prop::kMailAddress)); !mail.empty()) {
    address = "mailto:" + mail;
  }
  if (address.empty()) return;
  backend_.OpenLink(link, address);  // reports no failure: the outcome only colours the link
}

void Framework::LinkOpened(UnitId link, bool opened) {
  // An opener can finish after the window has closed or the program has ended.
  if (ended_ || !model_ || !model_->Has(link)) return;
  linkVisited_ = opened;
  backend_.ApplyProperty(link, prop::kVisitedColour);
}

void Framework::ContentEdited(UnitId box, const Text& content) {
  if (!TakesInput() || model_->TypeOf(box) != UnitType::EditBox) return;
  // The backend is not told to apply the content, since the edit came from it.
  model_->Set(box, prop::kContent, content);
  Raise(box, event::kContentChanged);
}

bool Framework::QueryEndSession() {
  // Raises the close query even under a modal box, and leaves the window standing.
  if (model_) Raise(kWindowUnit, event::kCloseQuery);
  return true;
}

}  // namespace pellowin
