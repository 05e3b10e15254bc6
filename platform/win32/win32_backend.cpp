/*
 * Carries out the framework's orders on Win32 and brings the input back to it. BuildWindow makes
 * the window and the controls, and controls_ and units_ map between unit ids and handles. Changes
 * in the model reach the screen through ApplyProperty and Refresh; input comes in through RunLoop
 * and the three window procedures and ends in calls on framework_. BuildWindow sets window_ and
 * model_ and DestroyWindow clears them, and handlers check them or the handle maps, because
 * messages also arrive while windows are being made or torn down. The unit timers share one
 * WM_TIMER, armed from ticks_.
 */
#include "platform/win32/win32_backend.h"

#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>

#include <vector>

#include "platform/framework.h"
#include "platform/win32/win32_link.h"
#include "platform/win32/win32_style.h"
#include "platform/win32/win32_text.h"

namespace pellowin::win32 {
namespace {

using namespace prop;

constexpr wchar_t kWindowClass[] = L"PellowinWindow";
constexpr wchar_t kLinkClass[] = L"PellowinLinkBar";
constexpr UINT_PTR kTickTimer = 1;
// Together with ControlProc this identifies the subclass, so setting and removing it must use the
// same number.
constexpr UINT_PTR kControlSubclass = 0x5055;
// The shell knows the icon by window and this id, so adding, changing and deleting must agree on
// it.
constexpr UINT kTrayId = 1;

// The buffer has room for the terminator, and the count GetWindowTextW returns leaves it out
// again: "abc" takes a buffer of 4 and ends with size 3.
std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// COLORREF keeps red in the low byte, so the channels change places: 0xFF8000 becomes 0x0080FF.
// The button-face value is tested first because the masks would turn -1 into white.
COLORREF ColourRef(Colour colour) {
  if (colour == kButtonFace) return GetSysColor(COLOR_BTNFACE);
  return RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

void FillColour(HDC dc, const RECT& r, Colour colour) {
  HBRUSH brush = CreateSolidBrush(ColourRef(colour));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The image of a one-image ICO file, as an icon.
HICON IconFromIco(std::span<const std::uint8_t> ico) {
  // 22 bytes are the 6-byte ICO header and one 16-byte directory entry. The image's size stands at
  // byte 14 and its offset at byte 18.
  if (ico.size() < 22) return nullptr;
  auto dword = [&](size_t at) {
    return static_cast<DWORD>(ico[at] | ico[at + 1] << 8 | ico[at + 2] << 16 | ico[at + 3] << 24);
  };
  const DWORD size = dword(14), offset = dword(18);
  // Subtracting keeps the test right for huge sizes, where offset + size could wrap around in 32
  // bits.
  if (offset > ico.size() || size > ico.size() - offset) return nullptr;
  // The caller owns the icon and has to destroy it.
  return CreateIconFromResourceEx(const_cast<PBYTE>(ico.data() + offset), size, TRUE, 0x00030000,
                                  32, 32, LR_DEFAULTCOLOR);
}

// FILETIME counts 100 ns steps from 1601. Taking off the steps up to 1970 and dividing by 10
// leaves microseconds.
std::int64_t WallUs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<std::int64_t>((ticks - 116444736000000000ULL) / 10);  // since 1970
}

}  // namespace

Win32Backend::Win32Backend(HINSTANCE instance, std::unique_ptr<PowerSystem> power)
    : instance_(instance), power_(std::move(power)) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = WindowProc;
  cls.hInstance = instance_;
  cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A system colour given in place of a brush has to be its index plus one.
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  cls.lpszClassName = kWindowClass;
  cls.hIcon =
      static_cast<HICON>(LoadImageW(instance_, L"DEFAULT_ICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  cls.hIconSm = static_cast<HICON>(LoadImageW(instance_, L"DEFAULT_ICON", IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), 0));
  RegisterClassExW(&cls);

  // This class has no background brush and no cursor: OnLink fills the whole bar when it paints
  // and sets the hand itself.
  WNDCLASSEXW link{};
  link.cbSize = sizeof link;
  link.lpfnWndProc = LinkProc;
  link.hInstance = instance_;
  link.lpszClassName = kLinkClass;
  RegisterClassExW(&link);
}

Win32Backend::~Win32Backend() {
  links_.SetWindow(nullptr);
  // window_ is still set during this call, so WM_DESTROY reaches OnMessage, which takes the tray
  // icon away. Its image is destroyed after that.
  if (window_) ::DestroyWindow(window_);
  if (trayData_.hIcon) DestroyIcon(trayData_.hIcon);
  if (songFont_) DeleteObject(songFont_);
  SetScheme(0);
}

// Null for the window itself and for units without a control, such as timers and the common
// dialog.
HWND Win32Backend::ControlOf(UnitId unit) const {
  auto it = controls_.find(unit);
  return it == controls_.end() ? nullptr : it->second;
}

// 0 stands for no unit; callers test for it before they ask the model.
UnitId Win32Backend::UnitOf(HWND control) const {
  auto it = units_.find(control);
  return it == units_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- services

void Win32Backend::StartServices() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring exe(path, length);
  // Makes the program's own folder the current directory, so that relative paths are resolved
  // there.
  if (const size_t slash = exe.find_last_of(L'\\'); slash != std::wstring::npos) {
    SetCurrentDirectoryW(exe.substr(0, slash).c_str());
  }
  // A thread that had COM started already also reports success, and that call has to be balanced
  // as well.
  comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

// The links, the player and the timers are stopped before COM is released. Clearing comStarted_
// keeps a second call from releasing it twice.
void Win32Backend::StopServices() {
  links_.SetWindow(nullptr);
  player_.Stop();
  ticks_.Clear();
  if (window_) KillTimer(window_, kTickTimer);
  if (comStarted_) CoUninitialize();
  comStarted_ = false;
}

std::int64_t Win32Backend::Now() {
  return WallUs() / 1000000;
}

// ---------------------------------------------------------------- the window

bool Win32Backend::BuildWindow(const UnitModel& model) {
  // Kept as a pointer, so the model must live until DestroyWindow. It is set before the controls
  // are made because CreateUnit calls Refresh, which reads it.
  model_ = &model;
  const UnitSpec& desc = *model.Spec(kWindowUnit);
  // Centred on the primary screen whatever position the description gives: a width of 400 on 1920
  // pixels starts at 760.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - desc.width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - desc.height) / 2;
  // Made without WS_VISIBLE; ShowWindow brings it up later. While this call runs window_ is still
  // null, so WindowProc leaves the creation messages to the default handler.
  window_ =
      CreateWindowExW(0, kWindowClass, Wide(AsText(model.Get(kWindowUnit, kTitle))).c_str(),
                      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                      left, top, desc.width, desc.height, nullptr, nullptr, instance_, this);
  if (!window_) return false;
  links_.SetWindow(window_);
  // From the last unit to the first: each new child goes on top, so the first unit of the
  // description lies above the rest.
  const auto& units = model.Window().units;
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    if (!CreateUnit(*it)) {
      DestroyWindow();  // a window with a unit missing is as unloadable as no window
      return false;
    }
  }
  // Timers start once the controls are complete. They are added from last to first, so timers due
  // together tick in that order.
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    if (it->type == UnitType::Timer)
      ticks_.SetPeriod(it->id, AsInt(model.Get(it->id, kPeriod)), WallUs());
  }
  ArmTimer();
  return true;
}

bool Win32Backend::CreateUnit(const UnitSpec& desc) {
  const DWORD child = WS_CHILD | WS_CLIPSIBLINGS;
  const wchar_t* cls = nullptr;
  DWORD style = child, exStyle = 0;
  switch (desc.type) {
    case UnitType::Label:
      // Owner-drawn labels and buttons are painted by DrawItem when WM_DRAWITEM arrives.
      cls = L"STATIC", style |= SS_OWNERDRAW;
      break;
    case UnitType::Button:
      cls = L"BUTTON", style |= BS_OWNERDRAW | WS_TABSTOP;
      break;
    case UnitType::EditBox:
      cls = L"EDIT", style |= ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, exStyle = WS_EX_CLIENTEDGE;
      break;
    case UnitType::GroupBox:
      // WS_CLIPCHILDREN keeps the group's background fill off the controls inside it.
      cls = L"BUTTON", style |= BS_GROUPBOX | WS_CLIPCHILDREN;
      break;
    case UnitType::HyperLinker:
      cls = kLinkClass;
      break;
    default:
      return true;  // timers and the common dialog are never shown
  }
  // Units are made from last to first, so a group must stand after its children's place in
  // creation, that is, be described later than the units it holds. Otherwise the parent is null
  // here, the child cannot be created and BuildWindow fails.
  HWND parent = desc.parent == kWindowUnit ? window_ : ControlOf(desc.parent);
  HWND control = CreateWindowExW(exStyle, cls, L"", style, desc.left, desc.top, desc.width,
                                 desc.height, parent, nullptr, instance_, this);
  if (!control) return false;
  // A new child goes below its siblings; this one belongs above those made before it.
  SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Both maps are filled before the subclass and Refresh, which look the control up in them. Until
  // then LinkProc hands a link's messages to the default handler.
  controls_[desc.id] = control;
  units_[control] = desc.id;
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  SetWindowSubclass(control, ControlProc, kControlSubclass, reinterpret_cast<DWORD_PTR>(this));
  // The control's own limit would cut a longer paste at 30,000 characters; 0 lifts it.
  if (desc.type == UnitType::EditBox) SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
  // Also shows the control when the model says so, since it was created hidden.
  Refresh(desc.id);
  return true;
}

// Copies the unit's state from the model to its control, whichever property changed. For the
// window that is the title alone; a unit without a control is left out.
void Win32Backend::Refresh(UnitId unit) {
  if (!model_) return;
  if (unit == kWindowUnit) {
    SetWindowTextW(window_, Wide(AsText(model_->Get(unit, kTitle))).c_str());
    return;
  }
  HWND control = ControlOf(unit);
  if (!control) return;
  const bool enabled = model_->IsEnabled(unit);
  // Disabling the focused control leaves the keys with the window; the framework keeps the unit.
  if (!enabled && GetFocus() == control) SetFocus(window_);
  SetWindowPos(control, nullptr, AsInt(model_->Get(unit, kLeft)), AsInt(model_->Get(unit, kTop)),
               AsInt(model_->Get(unit, kWidth)), AsInt(model_->Get(unit, kHeight)),
               SWP_NOZORDER | SWP_NOACTIVATE);
  EnableWindow(control, enabled);
  switch (model_->TypeOf(unit)) {
    case UnitType::Button:
      SetWindowTextW(control, Wide(AsText(model_->Get(unit, kButtonCaption))).c_str());
      break;
    case UnitType::EditBox:
      // Written only when it differs, because setting the text again would move the caret and drop
      // the selection while the user types.
      if (const std::wstring content = Wide(AsText(model_->Get(unit, kContent)));
          content != TextOf(control)) {
        // SetWindowTextW sends EN_CHANGE before it returns. The flag keeps OnMessage from
        // reporting the program's own write as an edit by the user.
        writing_ = true;
        SetWindowTextW(control, content.c_str());
        writing_ = false;
      }
      break;
    case UnitType::Label:
      SetWindowTextW(control, Wide(AsText(model_->Get(unit, kLabelCaption))).c_str());
      break;
    // Painted by us, but the window text is what accessibility tools read as the name.
    case UnitType::HyperLinker:
      SetWindowTextW(control, Wide(LinkText(unit)).c_str());
      break;
    case UnitType::GroupBox:
      SetWindowTextW(control, Wide(AsText(model_->Get(unit, kGroupCaption))).c_str());
      break;
    default:
      break;
  }
  ::ShowWindow(control, AsBool(model_->Get(unit, kVisible)) ? SW_SHOWNA : SW_HIDE);
  // Colours and fonts are read from the model while painting, so a change to them shows only after
  // a repaint.
  InvalidateRect(control, nullptr, TRUE);
}

void Win32Backend::ApplyProperty(UnitId unit, int property) {
  if (!window_) return;
  // A timer has no control to refresh; a new period goes to the schedule, and the system timer is
  // armed again because the nearest due instant may have moved.
  if (model_->TypeOf(unit) == UnitType::Timer && property == kPeriod) {
    ticks_.SetPeriod(unit, AsInt(model_->Get(unit, kPeriod)), WallUs());
    ArmTimer();
    return;
  }
  Refresh(unit);
}

void Win32Backend::ShowWindow(bool shown) {
  if (!window_) return;
  ::ShowWindow(window_, shown ? SW_SHOW : SW_HIDE);
  if (shown) SetForegroundWindow(window_);
}

void Win32Backend::MinimizeWindow() {
  if (window_) ::ShowWindow(window_, SW_MINIMIZE);
}

void Win32Backend::ApplyFocus(UnitId unit) {
  // SetFocus sends WM_SETFOCUS before it returns, so ControlProc calls FocusGained while this call
  // is still running.
  if (HWND control = ControlOf(unit); control && GetFocus() != control) SetFocus(control);
}

void Win32Backend::DestroyWindow() {
  // Comes first, because the shell needs the handle in window_ to find the icon.
  RemoveTrayIcon();
  ticks_.Clear();
  links_.SetWindow(nullptr);
  // The members are cleared before the window is destroyed, so that the messages sent on the way
  // down find no window and no unit and get default handling, and no framework call comes out of
  // them. Destroying the window also ends its system timer.
  HWND window = window_;
  window_ = nullptr;
  model_ = nullptr;
  controls_.clear();
  units_.clear();
  if (window) ::DestroyWindow(window);
}

// Setting a timer under the same id replaces the one before, so at most one is pending.
void Win32Backend::ArmTimer() {
  if (!window_) return;
  const std::optional<std::int64_t> waitUs = ticks_.WaitUs(WallUs());
  if (!waitUs) {
    KillTimer(window_, kTickTimer);
    return;
  }
  // 250,100 µs become 251 ms. A wait of 100 µs becomes 1 ms and is then raised to the system's
  // minimum of 10.
  SetTimer(window_, kTickTimer,
           static_cast<UINT>(std::max<std::int64_t>(CeilMs(*waitUs), USER_TIMER_MINIMUM)), nullptr);
}

// ---------------------------------------------------------------- the loop and its input

void Win32Backend::RunLoop() {
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; either ends the loop.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

// A key that OnKey takes never gets to TranslateMessage, so no WM_CHAR follows and the control
// sees nothing of it.
void Win32Backend::Dispatch(MSG& message) {
  if (OnKey(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// Tab, Esc, Enter and Space follow the framework's rules, not the controls' own.
bool Win32Backend::OnKey(const MSG& message) {
  // Combinations with Alt arrive as WM_SYSKEYDOWN and pass through untouched.
  if (message.message != WM_KEYDOWN && message.message != WM_KEYUP) return false;
  // Keys for other windows of this thread keep their usual meaning.
  if (!window_ || (message.hwnd != window_ && !IsChild(window_, message.hwnd))) return false;
  const bool down = message.message == WM_KEYDOWN;
  switch (message.wParam) {
    case VK_TAB:
      // GetKeyState sets the high bit for a key held down, which makes the result negative.
      if (down) framework_->KeyPressed(GetKeyState(VK_SHIFT) < 0 ? Key::ShiftTab : Key::Tab);
      // The release is swallowed too, so the control does not get half a keystroke.
      return true;
    case VK_ESCAPE:
      if (down) framework_->KeyPressed(Key::Esc);
      return true;
    case VK_RETURN:
      // Enter goes neither to the control nor to the framework.
      return true;
    case VK_SPACE: {
      const UnitId unit = UnitOf(message.hwnd);
      // In an edit box Space has to go on to TranslateMessage, or no blank could be typed.
      if (!unit || !model_ || model_->TypeOf(unit) != UnitType::Button) return false;
      if (!down) framework_->KeyPressed(Key::Space);  // clicked on release, as with the mouse
      return true;
    }
    default:
      return false;
  }
}

// The backend's pointer comes in with WM_NCCREATE and is kept in the window's user data. The
// comparison with window_ sends messages from before the end of BuildWindow's creation call and
// from after DestroyWindow to the default handler.
LRESULT CALLBACK Win32Backend::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || window != self->window_) return DefWindowProcW(window, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

LRESULT Win32Backend::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The second test keeps an unset id of 0 from matching WM_NULL, which is 0 as well.
  if (message == taskbarCreated_ && taskbarCreated_) {
    PutBackTrayIcon();
    return 0;
  }
  switch (message) {
    case WM_COMMAND: {
      const UnitId unit = UnitOf(reinterpret_cast<HWND>(lParam));
      if (!unit) break;
      // BN_CLICKED is 0, a code that other kinds of control may send with another meaning, so the
      // unit's type is tested too.
      if (HIWORD(wParam) == BN_CLICKED && model_->TypeOf(unit) == UnitType::Button) {
        framework_->Clicked(unit);
      } else if (HIWORD(wParam) == EN_CHANGE && !writing_) {
        framework_->ContentEdited(unit, Narrow(TextOf(reinterpret_cast<HWND>(lParam))));
      }
      return 0;
    }
    case WM_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:  // sent for a disabled or read-only box
      // The box's own colours, not the system theme's.
      if (const UnitId unit = UnitOf(reinterpret_cast<HWND>(lParam));
          unit && model_->TypeOf(unit) == UnitType::EditBox) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        const COLORREF back = ColourRef(AsInt(model_->Get(unit, kEditBackColour)));
        SetTextColor(dc, ColourRef(AsInt(model_->Get(unit, kEditTextColour))));
        SetBkColor(dc, back);
        // SetBkColor covers the ground behind the characters and the returned brush the rest of
        // the box. DC_BRUSH is a stock object that takes its colour from the device context, so
        // there is nothing to free.
        SetDCBrushColor(dc, back);
        return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        framework_->Deactivated();
      } else if (!HIWORD(wParam)) {
        framework_->Activated();
      }
      return 0;  // the framework gives the focus back, not the default handler
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) framework_->Minimized();
      // SIZE_RESTORED also comes with an ordinary change of size, so Restored can be called with
      // no Minimized before it.
      if (wParam == SIZE_RESTORED) framework_->Restored();
      break;
    case WM_TIMER:
      if (wParam == kTickTimer) {
        // A system timer repeats until it is killed, while the schedule wants one shot for each
        // wait.
        KillTimer(window_, kTickTimer);
        const std::vector<UnitId> due = ticks_.TakeDue(WallUs());
        ArmTimer();  // before the ticks: one may open a box that runs its own loop
        for (UnitId timer : due) {
          // An earlier tick may have stopped this timer or destroyed the window, which empties the
          // schedule.
          if (ticks_.Running(timer)) framework_->TimerElapsed(timer);
        }
        return 0;
      }
      break;
    case kTrayMessage:
      // The low word holds the mouse message. A double click also brings the button releases
      // around it, so the framework gets left clicks besides the double click.
      switch (LOWORD(lParam)) {
        case WM_LBUTTONUP:
          framework_->TrayIconEvent(tray::kLeftClick);
          break;
        case WM_LBUTTONDBLCLK:
          framework_->TrayIconEvent(tray::kLeftDoubleClick);
          break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
          framework_->TrayIconEvent(tray::kRightClick);
          break;
        default:
          break;
      }
      return 0;
    case kLinkOpenedMessage:
      // wParam says whether the open succeeded and lParam carries the unit's id, packed as in
      // OpenLink.
      framework_->LinkOpened(static_cast<UnitId>(lParam), wParam != 0);
      return 0;
    case WM_CLOSE:
      // The default handler would destroy the window at once; here the framework decides.
      framework_->CloseRequested();
      return 0;
    case WM_DESTROY:
      // Comes here when the window is destroyed while window_ is still set, as in the destructor.
      // After DestroyWindow the icon is already gone.
      RemoveTrayIcon();
      return 0;
    case WM_QUERYENDSESSION:
      return framework_->QueryEndSession() ? TRUE : FALSE;
    case WM_ENDSESSION:
      return 0;  // the system ends the process; the end path does not run
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK Win32Backend::ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<Win32Backend*>(data);
  const UnitId unit = self->UnitOf(control);
  switch (message) {
    case WM_SETFOCUS: {
      // The control takes the focus completely before the framework hears of it, so whatever
      // FocusGained does starts from a settled state.
      const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
      if (unit) self->framework_->FocusGained(unit);
      return result;
    }
    case WM_NCPAINT:
      // When PaintEditFrame returns false, the control paints its usual border.
      if (unit && self->model_ && self->model_->TypeOf(unit) == UnitType::EditBox &&
          PaintEditFrame(control)) {
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      // The group's own colour goes over its whole client area. The 1 tells the system that the
      // background is done, so it does not erase it again.
      if (unit && self->model_ && self->model_->TypeOf(unit) == UnitType::GroupBox) {
        RECT r;
        GetClientRect(control, &r);
        FillColour(reinterpret_cast<HDC>(wParam), r,
                   AsInt(self->model_->Get(unit, kGroupBackColour)));
        return 1;
      }
      break;
    case WM_PAINT:
      if (unit && self->model_ && self->model_->TypeOf(unit) == UnitType::GroupBox &&
          PaintGroupFrame(control)) {
        return 0;
      }
      break;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message a window gets, so the subclass has to come off here; the
      // message still goes on to the control.
      RemoveWindowSubclass(control, ControlProc, kControlSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

// ---------------------------------------------------------------- drawing

HFONT Win32Backend::FontFor(const Font& font) {
  // The stock font belongs to the system and songFont_ to the backend, which frees it in the
  // destructor. Callers must not delete what they get.
  if (font.isDefault) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (!songFont_) {
    songFont_ =
        CreateFontW(font.height, 0, 0, 0, font.weight, font.italic, font.underline, font.strikeOut,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, Wide(font.face).c_str());
  }
  return songFont_;  // the window stores one font record, shared by its labels
}

// Paints labels and buttons from the model, not from the window text, into the device context the
// system supplies.
void Win32Backend::DrawItem(const DRAWITEMSTRUCT& item) {
  const UnitId unit = UnitOf(item.hwndItem);
  if (!unit || !model_) return;
  HDC dc = item.hDC;
  if (model_->TypeOf(unit) == UnitType::Label) {
    // Back colour, then one left-aligned line, centred vertically and cut at the right edge.
    FillColour(dc, item.rcItem, AsInt(model_->Get(unit, kLabelBackColour)));
    // std::get cannot throw here: a label has this property by default as a Font, and
    // UnitModel::Set refuses other kinds for it.
    HGDIOBJ old = SelectObject(dc, FontFor(std::get<Font>(model_->Get(unit, kLabelFont))));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColourRef(AsInt(model_->Get(unit, kLabelTextColour))));
    RECT r = item.rcItem;
    DrawTextW(dc, Wide(AsText(model_->Get(unit, kLabelCaption))).c_str(), -1, &r,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The device context is borrowed, so its former font has to be put back.
    SelectObject(dc, old);
  } else if (model_->TypeOf(unit) == UnitType::Button) {
    DrawPushButton(dc, item.rcItem, Wide(AsText(model_->Get(unit, kButtonCaption))),
                   FontFor(std::get<Font>(model_->Get(unit, kButtonFont))),
                   (item.itemState & ODS_SELECTED) != 0, (item.itemState & ODS_FOCUS) != 0,
                   (item.itemState & ODS_DISABLED) == 0, DT_NOPREFIX);
  }
}

// A link without a caption shows its target instead. Both the painting and the window text take it
// from here.
Text Win32Backend::LinkText(UnitId link) const {
  Text caption = AsText(model_->Get(link, kLinkCaption));
  return caption.empty() ? AsText(model_->Get(link, kLinkTarget)) : caption;
}

// Messages go to OnLink only while units_ knows the bar, that is, after CreateUnit has stored it
// and until DestroyWindow. OnLink can therefore read the model without testing for null.
LRESULT CALLBACK Win32Backend::LinkProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(link, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(link, GWLP_USERDATA));
  if (!self || !self->UnitOf(link)) return DefWindowProcW(link, message, wParam, lParam);
  return self->OnLink(link, message, wParam, lParam);
}

LRESULT Win32Backend::OnLink(HWND link, UINT message, WPARAM wParam, LPARAM lParam) {
  const UnitId unit = UnitOf(link);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(link, &ps);
      RECT r;
      GetClientRect(link, &r);
      FillColour(dc, r, AsInt(model_->Get(unit, kLinkBackColour)));
      int colour = kNormalColour;
      // Hovering comes before visited, so a visited link still lights up under the pointer.
      if (linkHovered_) {
        colour = kHoverColour;
      } else if (framework_->LinkVisited()) {
        colour = kVisitedColour;
      }
      HGDIOBJ old = SelectObject(dc, FontFor(std::get<Font>(model_->Get(unit, kLinkFont))));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, ColourRef(AsInt(model_->Get(unit, colour))));
      DrawTextW(dc, Wide(LinkText(unit)).c_str(), -1, &r,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
      EndPaint(link, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
      // TRUE ends the handling here, so the default handler does not put another cursor in place.
      return TRUE;
    case WM_MOUSEMOVE: {
      RECT r;
      GetClientRect(link, &r);
      // While captured, the pointer may lie left of or above the bar. The signed cast reads 0xFFFB
      // as -5 rather than 65531.
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const bool inside = PtInRect(&r, at);
      // Captured while hovered, so that leaving the bar is seen wherever the pointer goes.
      if (inside && !linkHovered_) {
        linkHovered_ = true;
        SetCapture(link);
        InvalidateRect(link, nullptr, TRUE);
      } else if (!inside && linkHovered_) {
        // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED at once and that case then
        // finds nothing left to do.
        linkHovered_ = false;
        ReleaseCapture();
        InvalidateRect(link, nullptr, TRUE);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture can also end from outside, when another window takes it, or through a press on the
      // bar. The hover colour must go then too, as no further move outside would be seen.
      if (linkHovered_) {
        linkHovered_ = false;
        InvalidateRect(link, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONDOWN:
      // The pointer is free before the open starts; the next move over the bar takes it back.
      if (GetCapture() == link) ReleaseCapture();
      framework_->LinkPressed(unit);
      return 0;
    default:
      return DefWindowProcW(link, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- boxes, dialog, tray, sound

int Win32Backend::ShowMessage(const Text& text, int style, const Text& title) {
  // With no owner, MB_TASKMODAL is what disables this thread's other windows. The box runs its own
  // message loop, so timers go on ticking behind it, but keys do not pass through OnKey.
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(),
              static_cast<UINT>(style) | MB_TASKMODAL);
  return 0;  // OK is the only button
}

std::optional<Text> Win32Backend::ShowOpenFileDialog(const OpenFileRequest& request) {
  std::wstring filter;
  for (const auto& [description, pattern] : request.filters) {
    // Windows wants pairs of texts, each ended by a null, and one more null after the last pair:
    // Text, null, *.txt, null, null.
    filter += Wide(description) + L'\0' + Wide(pattern) + L'\0';
  }
  filter += L'\0';
  std::vector<wchar_t> file(MAX_PATH, L'\0');  // 260 characters, the terminator included
  const std::wstring preset = Wide(request.presetFile);
  // At most 259 characters are copied, so the last one stays null and ends the name.
  preset.copy(file.data(), std::min<size_t>(preset.size(), MAX_PATH - 1));
  // The structure below holds bare pointers, so these strings have to stay alive until the dialog
  // returns.
  const std::wstring title = Wide(request.title);
  const std::wstring directory = Wide(request.initialDirectory);
  const std::wstring extension = Wide(request.defaultExtension);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window_;
  // A null pointer, unlike an empty string, asks for the system's own behaviour; the title, folder
  // and extension are treated the same way.
  ofn.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(request.selectedFilter);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
  if (request.createPrompt) ofn.Flags |= OFN_CREATEPROMPT;
  if (request.fileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
  if (request.pathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
  if (request.keepCurrentDirectory) ofn.Flags |= OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;  // a path too long for the buffer too
  return Narrow(file.data());
}

bool Win32Backend::SetTrayIcon(std::span<const std::uint8_t> ico, const Text& tip) {
  if (!window_) return false;
  HICON icon = IconFromIco(ico);
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kTrayId;
  data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = icon;
  // The structure starts out zeroed and one place is left free, so a tip that is cut short is
  // still terminated.
  Wide(tip).copy(data.szTip, std::size(data.szTip) - 1);
  // Adds the icon the first time and changes it afterwards; trayAdded_ tells which.
  const bool placed = Shell_NotifyIconW(trayAdded_ ? NIM_MODIFY : NIM_ADD, &data) != FALSE;
  if (!placed) {
    // On failure the new image is dropped, while the former icon and trayData_ stay as they were.
    if (icon) DestroyIcon(icon);
    return false;
  }
  trayAdded_ = true;
  if (trayData_.hIcon) DestroyIcon(trayData_.hIcon);  // the image it replaced
  // Kept with its image so that PutBackTrayIcon can add the same icon again.
  trayData_ = data;
  return true;
}

void Win32Backend::PutBackTrayIcon() {
  if (!trayAdded_ || Shell_NotifyIconW(NIM_ADD, &trayData_)) return;
  // The icon is gone for good, so the next SetTrayIcon must add one rather than change it.
  trayAdded_ = false;
  framework_->TrayIconLost();
}

void Win32Backend::RemoveTrayIcon() {
  // Makes a second call do nothing. The image stays in trayData_ until the next SetTrayIcon or the
  // destructor destroys it.
  if (!trayAdded_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kTrayId;
  Shell_NotifyIconW(NIM_DELETE, &data);
  trayAdded_ = false;
}

void Win32Backend::PlayMp3(int count, const Text& path) {
  player_.Play(count, Wide(path));
}

void Win32Backend::SetVisualStyle(int scheme) {
  SetScheme(scheme);
  // The edit boxes' borders are painted on WM_NCPAINT, so the frames have to be invalidated along
  // with the contents, down to the child controls.
  if (window_)
    RedrawWindow(window_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void Win32Backend::OpenLink(UnitId link, const Text& address) {
  if (!window_) return;
  // The id travels with the request, so that LinkOpened can name the link it belongs to. The
  // failure below is posted rather than called, so the framework hears of it after OpenLink has
  // returned.
  const auto tag = static_cast<LPARAM>(link);
  // With no thread to open it on, the open has failed, and says so the same way.
  if (!links_.Start(linkOpener_, Wide(address), tag))
    PostMessageW(window_, kLinkOpenedMessage, 0, tag);
}

void Win32Backend::ShowFatalBox(const Text& text) {
  // Needs no owner window, so it also works before BuildWindow and after DestroyWindow.
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(kFatalTitle).c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace pellowin::win32
