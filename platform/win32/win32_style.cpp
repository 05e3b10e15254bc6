/*
 * Draws push buttons, edit frames and group boxes in its own colours while a scheme is set.
 * SetScheme keeps a CBT hook in step with the scheme, and the hook subclasses buttons and edits as
 * they are created. From then on ForeignProc gets their messages first, paints what it recognises
 * and passes the rest down the chain. A subclass outlives a switch to off, so StyleOn is asked
 * again at each message. The scheme and the hook handle are globals without a lock, and the hook
 * covers only the thread that set it.
 */
#include "platform/win32/win32_style.h"

#include <commctrl.h>

namespace pellowin::win32 {
namespace {

int scheme = 0;
HHOOK cbtHook = nullptr;

constexpr COLORREF kEditFrame = RGB(198, 197, 215);
constexpr COLORREF kButtonBorder = RGB(142, 140, 170);
constexpr COLORREF kButtonTop = RGB(252, 252, 255);
constexpr COLORREF kButtonBottom = RGB(222, 221, 236);
constexpr COLORREF kButtonPressed = RGB(210, 208, 230);
constexpr UINT_PTR kForeignSubclass = 0x5057;

void FillGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom) {
  const int height = r.bottom - r.top;
  for (int y = 0; y < height; ++y) {
    // Dividing by height - 1 gives the last row exactly the bottom colour, and a single row
    // divides by 1 instead of 0. Red from 252 to 222 over 24 rows, at y = 12: 252 + (-30 * 12) /
    // 23 = 237.
    const auto mix = [&](int a, int b) { return a + (b - a) * y / (height > 1 ? height - 1 : 1); };
    HBRUSH line = CreateSolidBrush(RGB(mix(GetRValue(top), GetRValue(bottom)),
                                       mix(GetGValue(top), GetGValue(bottom)),
                                       mix(GetBValue(top), GetBValue(bottom))));
    RECT row{r.left, r.top + y, r.right, r.top + y + 1};
    FillRect(dc, &row, line);
    DeleteObject(line);
  }
}

void Frame(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

bool IsPushButton(HWND control) {
  const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

std::wstring TextOf(HWND window) {
  // One character more than the length, for the terminator. The reported length may exceed the
  // real one, so the text is then cut to the count actually copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

LRESULT CALLBACK ForeignProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR) {
  if (StyleOn()) {
    // A longer class name is cut to 15 characters and still cannot equal "Button".
    wchar_t cls[16] = {};
    GetClassNameW(control, cls, 16);
    const bool button = lstrcmpiW(cls, L"Button") == 0;
    if (message == WM_NCPAINT && !button && PaintEditFrame(control)) return 0;
    if (message == WM_PAINT && button && IsPushButton(control)) {
      // The button's own procedure never sees this message, so BeginPaint must run here: it
      // validates the area, without which WM_PAINT would keep coming.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(control, &ps);
      RECT r;
      GetClientRect(control, &r);
      // The button still handles mouse and keys itself; only its pushed state is read back for the
      // drawing.
      const LRESULT state = SendMessageW(control, BM_GETSTATE, 0, 0);
      // Mnemonics as the system draws them: underlined only while the window shows accelerators.
      const bool hideAccel = SendMessageW(control, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL;
      DrawPushButton(dc, r, TextOf(control),
                     reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)),
                     (state & BST_PUSHED) != 0, GetFocus() == control, IsWindowEnabled(control),
                     hideAccel ? DT_HIDEPREFIX : 0);
      EndPaint(control, &ps);
      return 0;
    }
    if (message == WM_PAINT && button &&
        (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX &&
        PaintGroupFrame(control))
      return 0;
  }
  // Stands outside the style check, so the subclass also comes off when the style is off by then.
  // The message still goes on to the rest of the chain.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(control, ForeignProc, kForeignSubclass);
  return DefSubclassProc(control, message, wParam, lParam);
}

// Styles the buttons and edit boxes of windows the thread creates while the style is on.
LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    const LPCWSTR cls = create->lpcs->lpszClass;
    // A class may be given as an atom instead of a string, and comparing that as text would read
    // through a bad pointer.
    const bool named = cls && !IS_INTRESOURCE(cls);
    if (named && (lstrcmpiW(cls, L"Button") == 0 || lstrcmpiW(cls, L"Edit") == 0))
      StyleForeignControl(reinterpret_cast<HWND>(wParam));
  }
  return CallNextHookEx(cbtHook, code, wParam, lParam);
}

}  // namespace

void SetScheme(int value) {
  // Moving from one scheme to another keeps the hook already set. If setting it failed, the handle
  // is still null and the next call with a scheme tries again.
  scheme = value >= 1 && value <= 3 ? value : 0;
  if (scheme && !cbtHook) {
    cbtHook = SetWindowsHookExW(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
  } else if (!scheme && cbtHook) {
    UnhookWindowsHookEx(cbtHook);
    cbtHook = nullptr;
  }
}

bool StyleOn() {
  return scheme != 0;
}

void StyleForeignControl(HWND control) {
  // The procedure and the id together identify a subclass, so styling the same control twice does
  // not stack a second one.
  SetWindowSubclass(control, ForeignProc, kForeignSubclass, 0);
}

void DrawPushButton(HDC dc, RECT rect, const std::wstring& caption, HFONT font, bool pressed,
                    bool focused, bool enabled, UINT prefix) {
  if (StyleOn()) {
    FillGradient(dc, rect, pressed ? kButtonPressed : kButtonTop,
                 pressed ? kButtonPressed : kButtonBottom);
    Frame(dc, rect, kButtonBorder);
  } else {
    DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  }
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  // Centred both ways, wrapped onto further lines when wider than the button.
  RECT text = rect;
  InflateRect(&text, -3, -2);
  RECT measured = text;
  // Only measures: with DT_CALCRECT the rectangle grows downwards to fit the wrapped lines. In a
  // button 40 high the text has 36; a caption 26 high then starts (36 - 26) / 2 = 5 lower.
  DrawTextW(dc, caption.c_str(), -1, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | prefix);
  const int height = measured.bottom - measured.top;
  text.top += (text.bottom - text.top - height) / 2;
  DrawTextW(dc, caption.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK | prefix);
  SelectObject(dc, old);
  if (focused) {
    RECT focus = rect;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

bool PaintEditFrame(HWND edit) {
  if (!StyleOn()) return false;
  HDC dc = GetWindowDC(edit);
  RECT r;
  GetWindowRect(edit, &r);
  // A window DC counts from the window's own corner, while GetWindowRect gives screen coordinates.
  OffsetRect(&r, -r.left, -r.top);
  Frame(dc, r, kEditFrame);
  InflateRect(&r, -1, -1);
  Frame(dc, r, GetSysColor(COLOR_WINDOW));
  ReleaseDC(edit, dc);
  return true;
}

bool PaintGroupFrame(HWND group) {
  if (!StyleOn()) return false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(group, &ps);
  RECT r;
  GetClientRect(group, &r);
  r.top += 6;  // where the ordinary frame runs, under the caption line
  HPEN pen = CreatePen(PS_SOLID, 1, kEditFrame);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The hollow brush makes RoundRect draw the outline alone, leaving the inside as it was.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  RoundRect(dc, r.left, r.top, r.right, r.bottom, 6, 6);
  // The pen has to be out of the DC before it can be deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  EndPaint(group, &ps);
  return true;
}

}  // namespace pellowin::win32
