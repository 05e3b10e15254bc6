// What the system theme must not change: the boxes' own colours, and the styled buttons of
// other windows drawing their mnemonics as the system's do.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_style.h"
#include "platform/win32/win32_text.h"
#include "tests/win32/win32_fixtures.h"

namespace pellowin::win32::testing {
namespace {

using namespace unit;

// Pixels as 0xRRGGBB, row by row.
struct Image {
  int width = 0, height = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// What draw() leaves on a white 32-bit bitmap.
Image Render(int width, int height, const std::function<void(HDC)>& draw) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  draw(dc);
  GdiFlush();
  Image image{width, height, {}};
  const auto* first = static_cast<const DWORD*>(bits);
  image.pixels.assign(first, first + width * height);
  for (DWORD& p : image.pixels) p &= 0xFFFFFF;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return image;
}

// A control's client area as it is on the screen, once it has painted again.
Image Shown(HWND control) {
  InvalidateRect(control, nullptr, TRUE);
  UpdateWindow(control);
  RECT r;
  GetClientRect(control, &r);
  return Render(r.right, r.bottom, [&](HDC dc) {
    HDC screen = GetDC(control);
    BitBlt(dc, 0, 0, r.right, r.bottom, screen, 0, 0, SRCCOPY);
    ReleaseDC(control, screen);
  });
}

// ---------------------------------------------------------------- the boxes' colours

// Dark system window colours for the test's time.
class DarkTheme {
 public:
  DarkTheme() {
    for (int i = 0; i < 2; ++i) saved_[i] = GetSysColor(elements_[i]);
    const COLORREF dark[] = {RGB(32, 32, 32), RGB(230, 230, 230)};
    SetSysColors(2, elements_, dark);
  }
  ~DarkTheme() { SetSysColors(2, elements_, saved_); }
  DarkTheme(const DarkTheme&) = delete;
  DarkTheme& operator=(const DarkTheme&) = delete;

 private:
  const int elements_[2] = {COLOR_WINDOW, COLOR_WINDOWTEXT};
  COLORREF saved_[2] = {};
};

using EditColourTest = StartWindowTest;

TEST_F(EditColourTest, ABoxStaysBlackOnWhiteUnderADarkTheme) {
  const DarkTheme dark;
  ASSERT_EQ(GetSysColor(COLOR_WINDOW), RGB(32, 32, 32));
  fw_->SetUnitProperty(启动窗口, 编辑框1, prop::kContent, Text("WWWW"));
  HWND box = Control(编辑框1);
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    fw_->SetUnitProperty(启动窗口, 编辑框1, prop::kDisabled, !enabled);
    Pump(50);

    // The answer the box gets for its colours: a disabled box asks as a static control does.
    const Image answer = Render(4, 4, [&](HDC dc) {
      SetDCBrushColor(dc, RGB(1, 2, 3));  // the box's own colour, not one the DC had
      const auto brush = reinterpret_cast<HBRUSH>(
          SendMessageW(Window(), enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                       reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box)));
      EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
      EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
      RECT r{0, 0, 4, 4};
      if (brush) FillRect(dc, &r, brush);
    });
    EXPECT_EQ(answer.At(1, 1), 0xFFFFFFu) << std::hex << answer.At(1, 1);

    // What it then draws: a white back, and dark text where it was light on the theme's.
    const Image shown = Shown(box);
    ASSERT_GT(shown.width, 8);
    EXPECT_EQ(shown.At(shown.width - 4, shown.height / 2), 0xFFFFFFu)
        << std::hex << shown.At(shown.width - 4, shown.height / 2);
    if (enabled) {
      int darkest = 255;
      for (DWORD p : shown.pixels)
        darkest = std::min(darkest,
                           static_cast<int>(std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF})));
      // The theme's text is RGB(230,230,230); thin anti-aliased strokes of black stay grey.
      EXPECT_LT(darkest, 200) << "no dark text";
    }
  }
}

// ---------------------------------------------------------------- mnemonics

// Where a caption's text colour lies, cut to the smallest rectangle around it.
struct Ink {
  int width = 0, height = 0;
  std::vector<bool> mask;
  friend bool operator==(const Ink&, const Ink&) = default;
};

Ink InkOf(const Image& image, DWORD colour) {
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) != colour) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  Ink ink;
  if (right < 0) return ink;
  ink.width = right - left + 1, ink.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) ink.mask.push_back(image.At(x, y) == colour);
  }
  return ink;
}

DWORD Packed(COLORREF c) {
  return static_cast<DWORD>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
}

// A top-level window with a push button made while the style is on, as a message box's are.
class StyledButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScheme(1);
    // Smoothing would blend the text's edges into the button's back, which a plain text has not.
    font_ = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    window_ = CreateWindowExW(0, L"#32770", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr,
                              nullptr, nullptr, nullptr);
    button_ = CreateWindowExW(0, L"Button", L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 160,
                              36, window_, nullptr, nullptr, nullptr);
    SendMessageW(button_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SetFocus(window_);
    PumpMessages(nullptr, nullptr, 100);
  }
  void TearDown() override {
    DestroyWindow(window_);
    DeleteObject(font_);
    SetScheme(0);
  }

  // The caption's ink as the hook draws it.
  Ink Drawn(const wchar_t* caption) {
    SetWindowTextW(button_, caption);
    return InkOf(Shown(button_), Packed(GetSysColor(COLOR_BTNTEXT)));
  }

  // A text's ink as DrawText makes it in the same font.
  Ink Plain(const wchar_t* text, UINT format) {
    const COLORREF colour = GetSysColor(COLOR_BTNTEXT);
    return InkOf(Render(160, 36,
                        [&](HDC dc) {
                          SelectObject(dc, font_);
                          SetBkMode(dc, TRANSPARENT);
                          SetTextColor(dc, colour);
                          RECT r{0, 0, 160, 36};
                          DrawTextW(dc, text, -1, &r, DT_SINGLELINE | format);
                        }),
                 Packed(colour));
  }

  HFONT font_ = nullptr;
  HWND window_ = nullptr, button_ = nullptr;
};

TEST_F(StyledButtonTest, AMnemonicIsDrawnAsTheSystemDrawsItNeverAsAnAmpersand) {
  // Wine keeps no keyboard-cue state, so there the underline always shows.
  const UINT cues =
      SendMessageW(button_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL ? DT_HIDEPREFIX : 0;
  const struct {
    const wchar_t* caption;
    const wchar_t* text;  // as the system shows it
    UINT format;
  } cases[] = {
      {L"&Open", L"&Open", cues},  // Open, the O underlined where cues show
      {L"A&&B", L"A&B", DT_NOPREFIX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.caption));
    const Ink drawn = Drawn(c.caption);
    ASSERT_GT(drawn.width, 0) << "no caption drawn";
    EXPECT_EQ(drawn, Plain(c.text, c.format));
  }
}

}  // namespace
}  // namespace pellowin::win32::testing
