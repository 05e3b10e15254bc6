// The start window as real Win32 windows: frame, placement, controls, stacking, captions, icons,
// and the fatal error when a control cannot be made.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/win32/win32_text.h"
#include "schedule/window_description/icons.h"
#include "tests/win32/win32_fixtures.h"

namespace pellowin::win32::testing {
namespace {

using namespace unit;

using WindowTest = StartWindowTest;

// Checks the start window by asking Win32 about the real windows and comparing the answers with
// fixed places, styles and texts or with the framework's model. Most tests use the window that
// StartWindowTest has loaded. StartWindowFailure runs the whole program instead, while a hook
// refuses one child window and a thread timer closes the fatal box; both work through globals that
// the test sets and clears around each run. The icon tests compare the executable's resource and
// the window's icon with the bytes from WindowIconIco.
RECT RectIn(HWND control, HWND parent) {
  RECT r;
  GetWindowRect(control, &r);
  // A RECT is mapped as two points, which turns screen coordinates into the parent's client
  // coordinates.
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(WindowTest, OpensCentredAtItsOuterSizeWithAFixedFrameAndNoMaximiseBox) {
  HWND window = Window();
  ASSERT_TRUE(IsWindowVisible(window));
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, 507);
  EXPECT_EQ(r.bottom - r.top, 328);
  // Centred on the whole primary screen, not the work area: at a width of 1024, left is (1024 -
  // 507) / 2 = 258.
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 507) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 328) / 2);

  const LONG style = GetWindowLongW(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(WindowText(window), L"Pellowin - Velmora\u8F6F\u4EF6\u7AD9|vel.test");
}

TEST_F(WindowTest, EachShownUnitIsAControlAtItsPlaceInItsParent) {
  const struct {
    UnitId unit, parent;
    RECT at;
    const wchar_t* cls;
  } cases[] = {
      {按钮3, kWindowUnit, {392, 16, 496, 40}, L"Button"},
      {编辑框年, kWindowUnit, {75, 56, 128, 80}, L"Edit"},
      {标签4, kWindowUnit, {123, 55, 136, 80}, L"Static"},
      {现在时间, kWindowUnit, {176, 104, 384, 128}, L"Static"},
      {编辑框1, kWindowUnit, {112, 232, 352, 256}, L"Edit"},
      {分组框1, kWindowUnit, {0, 264, 504, 304}, L"Button"},
      {超级链接框1, 分组框1, {0, 8, 504, 32}, L"PellowinLinkBar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.unit);
    HWND control = Control(c.unit);
    ASSERT_NE(control, nullptr);
    // The link bar sits inside the group box, so its place counts from that box and not from the
    // window.
    HWND parent = c.parent == kWindowUnit ? Window() : Control(c.parent);
    EXPECT_EQ(GetParent(control), parent);
    const RECT r = RectIn(control, parent);
    EXPECT_EQ(r.left, c.at.left);
    EXPECT_EQ(r.top, c.at.top);
    EXPECT_EQ(r.right, c.at.right);
    EXPECT_EQ(r.bottom, c.at.bottom);
    wchar_t cls[64] = {};
    GetClassNameW(control, cls, 64);
    // Class names ignore case in Win32, so the spelling that comes back may differ in case.
    EXPECT_EQ(lstrcmpiW(cls, c.cls), 0) << cls;
    EXPECT_TRUE(IsWindowVisible(control));
    EXPECT_EQ(backend_->UnitOf(control), c.unit);
  }
}

// Returning TRUE keeps the enumeration going to the last window.
BOOL CALLBACK CountWindow(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

TEST_F(WindowTest, TimersAndTheCommonDialogHaveNoControl) {
  for (UnitId unit : {时钟1, 时钟注关重, 通用对话框1}) EXPECT_EQ(Control(unit), nullptr);
  // Every other unit has exactly one window, and no window is left over.
  int windows = 0;
  // This also visits children of children, so the link bar inside the group box is counted.
  EnumChildWindows(Window(), CountWindow, reinterpret_cast<LPARAM>(&windows));
  EXPECT_EQ(windows, static_cast<int>(fw_->Model().Window().units.size()) - 3);
}

TEST_F(WindowTest, AnEarlierUnitLiesAboveALaterOneWhereTheyOverlap) {
  const struct {
    POINT at;
    UnitId top;  // the other unit there lies below it
  } cases[] = {
      {{125, 68}, 标签4},     // over 编辑框年
      {{255, 68}, 编辑框时},  // over the label 小时
      {{330, 68}, 编辑框分},  // over 标签1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
    // The topmost direct child at the point is returned. At x = 125 both 编辑框年 (75 to 128) and 标签4
    // (123 to 136) are there, and the label must win.
    EXPECT_EQ(ChildWindowFromPointEx(Window(), c.at, CWP_SKIPINVISIBLE), Control(c.top));
  }
}

// Accessibility tools name a control by its window text, so each carries its caption.
TEST_F(WindowTest, EachControlsWindowTextIsItsCaption) {
  const std::map<UnitType, int> captionOf = {{UnitType::Label, prop::kLabelCaption},
                                             {UnitType::Button, prop::kButtonCaption},
                                             {UnitType::HyperLinker, prop::kLinkCaption},
                                             {UnitType::GroupBox, prop::kGroupCaption}};
  for (const UnitSpec& desc : fw_->Model().Window().units) {
    const auto caption = captionOf.find(desc.type);
    // Types without a caption in the map, such as the edit boxes, are passed over.
    if (caption == captionOf.end()) continue;
    SCOPED_TRACE(::testing::Message() << std::hex << desc.id);
    EXPECT_EQ(WindowText(Control(desc.id)),
              Wide(AsText(fw_->Model().Get(desc.id, caption->second))));
  }
}

// Refuses the first child window of one class that the thread goes on to create.
const wchar_t* refusedClass = nullptr;
// The first match clears refusedClass. Later windows are then made as usual, among them the fatal
// box's own button and text, and the test can see that a refusal took place.
LRESULT CALLBACK RefuseOneChild(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && refusedClass) {
    const CREATESTRUCTW& create = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
    // The class may be given as an atom instead of a string, so that is ruled out before lstrcmpiW
    // reads it as a pointer.
    if ((create.style & WS_CHILD) && !IS_INTRESOURCE(create.lpszClass) &&
        lstrcmpiW(create.lpszClass, refusedClass) == 0) {
      refusedClass = nullptr;
      // A nonzero answer to HCBT_CREATEWND makes the creation fail with a null handle.
      return 1;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Reads and closes the fatal box from a thread timer, which the box's own loop runs; ends the
// message loop instead if no box has come after three seconds.
struct FatalWatch {
  DWORD start = GetTickCount();
  bool seen = false;
  std::wstring text;
};
// A timer callback gets no pointer of the caller's, so it finds the test's watch here; null means
// there is nothing to watch.
FatalWatch* fatalWatch = nullptr;

void CALLBACK WatchForFatalBox(HWND, UINT, UINT_PTR, DWORD) {
  if (!fatalWatch || fatalWatch->seen) return;
  if (HWND box = FindWindowW(L"#32770", L"\u9519\u8BEF")) {  // 错误
    // Set before the click, so a tick that comes while the box closes does nothing more.
    fatalWatch->seen = true;
    fatalWatch->text = WindowText(GetDlgItem(box, 0xFFFF));
    SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  } else if (GetTickCount() - fatalWatch->start > 3000) {
    // Without this a start that wrongly succeeded would keep RunProgram in its loop and hang the
    // test.
    PostQuitMessage(0);
  }
}

TEST(StartWindowFailure, AControlThatCannotBeMadeIsTheFatalStartError) {
  for (const wchar_t* cls : {L"Edit", L"Static", L"Button", L"PellowinLinkBar"}) {
    SCOPED_TRACE(::testing::Message() << "refused: " << Narrow(cls));
    Win32Backend backend(GetModuleHandleW(nullptr), std::make_unique<FakePower>());
    refusedClass = cls;
    // Limited to this thread, so windows made by other threads are not affected.
    HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseOneChild, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    FatalWatch watch;
    fatalWatch = &watch;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, WatchForFatalBox);

    const int code = RunProgram(backend);
    KillTimer(nullptr, timer);
    // The watch is a local of this round, so the global must not keep pointing at it.
    fatalWatch = nullptr;
    UnhookWindowsHookEx(hook);

    // Still set would mean that no child of this class was ever asked for, so the round would have
    // proved nothing.
    EXPECT_EQ(refusedClass, nullptr) << "no such control was made";
    EXPECT_EQ(code, -1);
    ASSERT_TRUE(watch.seen) << "no fatal box";
    // 运行时出错!<CR LF><CR LF>错误信息：载入启动窗口失败<CR LF>
    EXPECT_EQ(watch.text,
              L"\u8FD0\u884C\u65F6\u51FA\u9519!\r\n\r\n\u9519\u8BEF\u4FE1\u606F\uFF1A"
              L"\u8F7D\u5165\u542F\u52A8\u7A97\u53E3\u5931\u8D25\r\n");
    EXPECT_EQ(backend.Window(), nullptr);
    EXPECT_EQ(FindWindowW(L"PellowinWindow", nullptr), nullptr) << "the window outlived the error";
  }
}

// The image of a one-image ICO: everything after its 6-byte header and 16-byte entry.
std::vector<BYTE> IcoImage() {
  const auto ico = WindowIconIco();
  // 6 + 16 = 22 is where the image begins; of the 2238 bytes, 2216 remain.
  return {ico.begin() + 22, ico.end()};
}

TEST(Icons, TheExecutablesIconResourceIsTheWindowIconsImage) {
  ASSERT_EQ(WindowIconIco().size(), 2238u);
  HRSRC group = FindResourceW(nullptr, L"DEFAULT_ICON", RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, group)));
  ASSERT_GE(SizeofResource(nullptr, group), 6u + 14u);
  const WORD count = static_cast<WORD>(dir[4] | dir[5] << 8);
  ASSERT_EQ(count, 1);
  // An entry in the resource has 14 bytes, not the file's 16, and ends in a two-byte id. The first
  // entry's id is therefore at bytes 18 and 19, low byte first.
  const WORD id = static_cast<WORD>(dir[6 + 12] | dir[6 + 13] << 8);  // the entry's nID

  HRSRC image = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_ICON);
  ASSERT_NE(image, nullptr);
  const std::vector<BYTE> expected = IcoImage();
  // Equal sizes are required first, as memcmp reads that many bytes from both.
  ASSERT_EQ(SizeofResource(nullptr, image), expected.size());
  const void* bytes = LockResource(LoadResource(nullptr, image));
  EXPECT_EQ(std::memcmp(bytes, expected.data(), expected.size()), 0);
}

// An icon's colour pixels at 32x32, as 32-bit values.
std::vector<DWORD> Pixels(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  std::vector<DWORD> pixels(32 * 32);
  BITMAPINFO bmi{};
  // The negative height asks for the rows from the top down.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, 32, pixels.data(), &bmi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  // GetIconInfo hands out copies of both bitmaps, which the caller has to delete.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return pixels;
}

TEST_F(WindowTest, TheWindowShowsTheWindowIconsImage) {
  auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(Window(), GCLP_HICON));
  ASSERT_NE(icon, nullptr);
  std::vector<BYTE> image = IcoImage();
  // The call takes the bare image, without the ICO header and entry, and 32 by 32 is the size that
  // Pixels reads.
  HICON expected = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE,
                                            0x00030000, 32, 32, LR_DEFAULTCOLOR);
  ASSERT_NE(expected, nullptr);
  const std::vector<DWORD> shown = Pixels(icon), wanted = Pixels(expected);
  DestroyIcon(expected);
  // Pixels returns nothing on failure, and two empty results would compare as equal.
  ASSERT_FALSE(wanted.empty());
  EXPECT_EQ(shown, wanted);
}

}  // namespace
}  // namespace pellowin::win32::testing
