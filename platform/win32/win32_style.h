#pragma once
// The visual style, drawn by the backend itself: push buttons, edit frames in RGB(198,197,215)
// and group boxes, in the program's window and in every window the UI thread makes later, such
// as message boxes and the file dialog. Labels, the link bar and frames keep their drawing.
#include <windows.h>

#include <string>

namespace pellowin::win32 {

// 1 to 3 switches the style on with that scheme, anything else off.
void SetScheme(int scheme);
bool StyleOn();

// prefix: how DrawText takes '&' in the caption (DT_NOPREFIX, 0 or DT_HIDEPREFIX).
void DrawPushButton(HDC dc, RECT rect, const std::wstring& caption, HFONT font, bool pressed,
                    bool focused, bool enabled, UINT prefix);
// An edit control's frame, for WM_NCPAINT; false when the style is off.
bool PaintEditFrame(HWND edit);
// A group box's frame, for WM_PAINT; false when the style is off.
bool PaintGroupFrame(HWND group);

// Subclasses a control of another window (a message box, the file dialog) so it takes the style.
void StyleForeignControl(HWND control);

}  // namespace pellowin::win32
