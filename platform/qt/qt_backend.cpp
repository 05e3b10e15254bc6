#include "platform/qt/qt_backend.h"

#include <xcb/xcb.h>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStyleHints>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/framework.h"
#include "platform/qt/gbk.h"
#include "platform/qt/qt_look.h"

namespace pellowin::qt {
namespace {

class NullServices final : public Services {
 public:
  void PlayMp3(int, const Text&) override {}
  void PrepareMp3(const Text&) override {}
  bool ExitSystem(int, bool) override { return false; }
  std::function<bool()> LinkOpener(const Text&) override {
    return [] { return false; };
  }
  void Stop() override {}
};

std::int64_t WallUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QMessageBox::Icon IconFor(int style) {
  switch (style & 0xF0) {
    case 0x10:
      return QMessageBox::Critical;
    case 0x20:
      return QMessageBox::Question;
    case 0x30:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// A box with no owner, modal to the application: the window takes no input, timers go on.
int RunMessageBox(const Text& text, QMessageBox::Icon icon, const Text& title) {
  QMessageBox box;
  box.setWindowTitle(FromGbk(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(FromGbk(text).replace("\r\n", "\n"));
  box.setIcon(icon);
  box.setStandardButtons(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return 0;  // OK is the only button
}

// Qt marks a window iconic in its X hints when it minimises it, and clears the mark only when it
// restores the window itself. After a restore through the window manager the mark stays, and the
// window manager would map the window iconic the next time it is shown.
void MarkNormalForNextMap(QWidget& window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;  // none offscreen
  if (!c || window.isMinimized()) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  constexpr std::uint32_t kStateHint = 1 << 1, kNormalState = 1, kHintWords = 9;
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kHintWords),
          nullptr),
      &std::free);
  if (!reply || reply->format != 32 || reply->value_len < 3) return;
  std::uint32_t hints[kHintWords] = {};
  std::copy_n(static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())),
              std::min(reply->value_len, kHintWords), hints);
  hints[0] |= kStateHint;
  hints[2] = kNormalState;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                      std::max(reply->value_len, 3u), hints);
}

}  // namespace

std::unique_ptr<Services> NoServices() {
  return std::make_unique<NullServices>();
}

QtBackend::QtBackend(std::unique_ptr<Services> services)
    : services_(std::move(services)),
      timers_([this](UnitId timer) { framework_->TimerElapsed(timer); }, WallUs) {
  QApplication::setQuitOnLastWindowClosed(false);  // a box closing over a hidden window
}

QtBackend::~QtBackend() {
  timers_.StopAll();
  tray_.reset();
  delete window_.data();
  delete closed_.data();
}

void QtBackend::StartServices() {
  QDir::setCurrent(QCoreApplication::applicationDirPath());
  // A log-off or shut-down is never held up. Tied to a member, so it goes with the backend.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &timers_,
                   [this](QSessionManager&) { framework_->QueryEndSession(); });
}

void QtBackend::StopServices() {
  timers_.StopAll();
  links_.Close();
  services_->Stop();
}

std::int64_t QtBackend::Now() {
  return WallUs() / 1000000;
}

bool QtBackend::BuildWindow(const UnitModel& model) {
  window_ = new QtWindow(*framework_, model);
  // Timers start counting as they are made, from the last unit to the first.
  const auto& units = model.Window().units;
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    if (it->type == UnitType::Timer)
      timers_.SetPeriod(it->id, AsInt(model.Get(it->id, prop::kPeriod)));
  }
  return true;
}

void QtBackend::ApplyProperty(UnitId unit, int property) {
  if (!window_) return;
  if (framework_->Model().TypeOf(unit) == UnitType::Timer && property == prop::kPeriod) {
    timers_.SetPeriod(unit, AsInt(framework_->Model().Get(unit, prop::kPeriod)));
    return;
  }
  window_->Refresh(unit);
}

void QtBackend::ShowWindow(bool shown) {
  if (!window_) return;
  if (!shown) {
    window_->hide();
    return;
  }
  MarkNormalForNextMap(*window_);
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtBackend::MinimizeWindow() {
  if (window_) window_->showMinimized();
}

void QtBackend::ApplyFocus(UnitId unit) {
  if (window_) window_->FocusUnit(unit);
}

void QtBackend::DestroyWindow() {
  tray_.reset();
  for (const UnitSpec& desc : framework_->Model().Window().units) {
    if (desc.type == UnitType::Timer) timers_.SetPeriod(desc.id, 0);
  }
  if (window_) {
    window_->hide();
    window_->deleteLater();  // we may be inside one of its own events
    closed_ = window_;
    window_ = nullptr;
  }
}

void QtBackend::RunLoop() {
  QApplication::exec();
}

void QtBackend::PostQuit(int code) {
  QCoreApplication::exit(code);
}

int QtBackend::ShowMessage(const Text& text, int style, const Text& title) {
  const int button = RunMessageBox(text, IconFor(style), title);
  TakeBackActivation();
  return button;
}

// A box or dialog with no owner leaves no window active when it closes unless a window manager
// steps in; the window takes the activation back, as it does on the desktop.
void QtBackend::TakeBackActivation() {
  if (window_ && window_->isVisible() && !window_->isMinimized() && !QApplication::activeWindow())
    window_->activateWindow();
}

std::optional<Text> QtBackend::ShowOpenFileDialog(const OpenFileRequest& request) {
  // Qt's own dialog, so that the visual style reaches it too.
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (!request.title.empty()) dialog.setWindowTitle(FromGbk(request.title));
  QStringList filters;
  for (const auto& [description, pattern] : request.filters) {
    filters << FromGbk(description) + " (" + FromGbk(pattern).replace(';', ' ') + ")";
  }
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(std::max(0, request.selectedFilter - 1)));
  }
  if (!request.initialDirectory.empty()) dialog.setDirectory(FromGbk(request.initialDirectory));
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(FromGbk(request.defaultExtension));
  if (!request.presetFile.empty()) dialog.selectFile(FromGbk(request.presetFile));
  const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  TakeBackActivation();
  if (!accepted) return std::nullopt;
  const QString chosen = dialog.selectedFiles().first();
  // As on Windows, a relative path typed later is taken from the chosen file's folder.
  if (!request.keepCurrentDirectory) QDir::setCurrent(QFileInfo(chosen).absolutePath());
  return ToGbk(QDir::toNativeSeparators(chosen));
}

bool QtBackend::SetTrayIcon(std::span<const std::uint8_t> ico, const Text& tip) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  if (!tray_) {
    tray_ = std::make_unique<QSystemTrayIcon>();
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                     [this](QSystemTrayIcon::ActivationReason r) { TrayActivated(r); });
  }
  tray_->setIcon(IconOf(ico));
  tray_->setToolTip(FromGbk(tip));
  tray_->show();
  return tray_->isVisible();
}

void QtBackend::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger: {
      const bool second =
          sinceTrigger_.isValid() &&
          sinceTrigger_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
      if (second) {
        sinceTrigger_.invalidate();
        framework_->TrayIconEvent(tray::kLeftDoubleClick);
      } else {
        sinceTrigger_.start();
        framework_->TrayIconEvent(tray::kLeftClick);
      }
      break;
    }
    case QSystemTrayIcon::DoubleClick:
      sinceTrigger_.invalidate();
      framework_->TrayIconEvent(tray::kLeftDoubleClick);
      break;
    case QSystemTrayIcon::Context:
      framework_->TrayIconEvent(tray::kRightClick);
      break;
    default:
      break;
  }
}

void QtBackend::SetVisualStyle(int scheme) {
  qApp->setStyleSheet(StyleSheetFor(scheme));
}

void QtBackend::OpenLink(UnitId link, const Text& address) {
  links_.Run(services_->LinkOpener(address),
             [this, link](bool opened) { framework_->LinkOpened(link, opened); });
}

void QtBackend::ShowFatalBox(const Text& text) {
  RunMessageBox(text, QMessageBox::Critical, kFatalTitle);
}

}  // namespace pellowin::qt
