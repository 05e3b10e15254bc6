// Keys, clicks, the message box's own loop and the notification icon, through the real controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/win32_text.h"
#include "schedule/window_description/texts.h"
#include "tests/win32/win32_fixtures.h"

namespace pellowin::win32::testing {
namespace {

using namespace unit;

using InputTest = StartWindowTest;

// Buttons and boxes from the last unit of the description to the first.
const UnitId kTabOrder[] = {按钮1,    编辑框年, 编辑框月, 编辑框日, 编辑框时,
                            编辑框分, 编辑框秒, 编辑框1,  注销1,    关机1,
                            重启1,    闹钟,     按钮5,    按钮2,    按钮3};

::testing::AssertionResult FocusIsOn(const Framework& fw, const Win32Backend& backend,
                                     UnitId unit) {
  if (fw.Focused() != unit) return ::testing::AssertionFailure() << "the framework's focus moved";
  if (GetFocus() != backend.ControlOf(unit))
    return ::testing::AssertionFailure() << "the keyboard focus is on " << GetFocus();
  return ::testing::AssertionSuccess();
}

TEST_F(InputTest, TabAndShiftTabWalkTheFrameworksOrderWithTheKeyboardFocus) {
  ASSERT_TRUE(FocusIsOn(*fw_, *backend_, 按钮1));
  for (size_t i = 1; i <= std::size(kTabOrder); ++i) {
    PressKey(VK_TAB);
    const UnitId expected = kTabOrder[i % std::size(kTabOrder)];
    ASSERT_TRUE(FocusIsOn(*fw_, *backend_, expected)) << "Tab number " << i;
  }
  PressKey(VK_TAB, /*shift=*/true);
  EXPECT_TRUE(FocusIsOn(*fw_, *backend_, 按钮3));
  PressKey(VK_TAB, /*shift=*/true);
  EXPECT_TRUE(FocusIsOn(*fw_, *backend_, 按钮2));
}

TEST_F(InputTest, TabIntoTheHourBoxEmptiesItAndEscThenClosesTheWindow) {
  EXPECT_EQ(WindowText(Control(编辑框时)), L"\u8F93\u5165\u65F6");  // 输入时
  for (UnitId unit : kTabOrder) {
    if (unit == 编辑框时) break;
    PressKey(VK_TAB);
  }
  ASSERT_TRUE(FocusIsOn(*fw_, *backend_, 编辑框时));
  EXPECT_EQ(WindowText(Control(编辑框时)), L"");
  EXPECT_EQ(Content(编辑框时), "");
  EXPECT_EQ(WindowText(Control(编辑框分)), L"\u8F93\u5165\u5206");  // 输入分, not yet entered

  HWND window = Window();
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(fw_->HasWindow());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Window(), nullptr);
}

TEST_F(InputTest, ClickingIntoABoxAndTypingPutsTheTextInTheModel) {
  ClickControl(编辑框分);
  ASSERT_TRUE(FocusIsOn(*fw_, *backend_, 编辑框分));
  Type(编辑框分, L"07");
  EXPECT_EQ(WindowText(Control(编辑框分)), L"07");
  EXPECT_EQ(Content(编辑框分), "07");
}

TEST_F(InputTest, APasteOfAHundredThousandCharactersReachesTheModelWhole) {
  std::wstring text(100000, L'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<wchar_t>(L'a' + i % 26);
  ASSERT_TRUE(OpenClipboard(Window()));
  EmptyClipboard();
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  ASSERT_NE(data, nullptr);
  std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(data)));
  GlobalUnlock(data);
  if (!SetClipboardData(CF_UNICODETEXT, data)) GlobalFree(data);  // the clipboard owns it if set
  CloseClipboard();

  ClickControl(编辑框1);
  ASSERT_TRUE(FocusIsOn(*fw_, *backend_, 编辑框1));
  SendMessageW(Control(编辑框1), EM_SETSEL, 0, -1);
  SendMessageW(Control(编辑框1), WM_PASTE, 0, 0);  // what Ctrl+V does
  Pump(50);
  EXPECT_EQ(GetWindowTextLengthW(Control(编辑框1)), 100000);
  EXPECT_EQ(Content(编辑框1), Narrow(text));
}

// Watches for the message box from a thread timer, which its own loop runs; closes it with
// its OK button once the clock label has moved on, or after two seconds.
struct BoxWatch {
  HWND clock = nullptr;
  HWND box = nullptr;
  DWORD openedAt = 0;
  std::wstring text, clockAtOpen;
  DWORD clockMovedAfter = 0;  // ms after the box opened; 0 while it has not moved
  bool closed = false;
  HWND button = nullptr;
  bool buttonOffAtOpen = false;
};
BoxWatch* watch = nullptr;

void CALLBACK WatchForBox(HWND, UINT, UINT_PTR, DWORD) {
  if (!watch || watch->closed) return;
  HWND box = FindWindowW(L"#32770", L"\u4FE1\u606F\uFF1A");  // 信息：
  if (!box) return;
  if (!watch->box) {
    watch->box = box;
    watch->openedAt = GetTickCount();
    watch->text = WindowText(GetDlgItem(box, 0xFFFF));
    watch->clockAtOpen = WindowText(watch->clock);
    watch->buttonOffAtOpen = !IsWindowEnabled(watch->button);
  }
  const DWORD open = GetTickCount() - watch->openedAt;
  if (!watch->clockMovedAfter && WindowText(watch->clock) != watch->clockAtOpen)
    watch->clockMovedAfter = open ? open : 1;
  if (watch->clockMovedAfter || open > 2000) {
    watch->closed = true;
    SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  }
}

TEST_F(InputTest, ArmingDisablesTheButtonThenShowsTheBoxWhileTheClockRunsOn) {
  ClickControl(编辑框年);
  SendMessageW(Control(编辑框年), EM_SETSEL, 0, -1);
  Type(编辑框年, L"2099");  // a second still to come
  for (UnitId box : {编辑框时, 编辑框分, 编辑框秒}) {
    ClickControl(box);
    Type(box, L"0");
  }
  ASSERT_EQ(Content(编辑框年), "2099");
  ASSERT_EQ(Content(编辑框秒), "0");

  BoxWatch box;
  box.clock = Control(现在时间);
  box.button = Control(关机1);
  watch = &box;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, WatchForBox);
  PostMessageW(Control(关机1), BM_CLICK, 0, 0);
  PumpUntil([&] { return box.closed && !IsWindowEnabled(Control(关机1)); }, 6000);
  KillTimer(nullptr, timer);
  watch = nullptr;

  ASSERT_NE(box.box, nullptr) << "no message box titled 信息：";
  EXPECT_EQ(box.text, Wide(texts::kShutDownArmed));
  EXPECT_TRUE(box.buttonOffAtOpen) << "the button was still on while its confirmation was open";
  EXPECT_GT(box.clockMovedAfter, 0u) << "the clock stood still while the box was open";
  EXPECT_LE(box.clockMovedAfter, 1500u);
  EXPECT_EQ(WindowText(box.clock), Wide(AsText(fw_->Model().Get(现在时间, prop::kLabelCaption))));
  EXPECT_FALSE(IsWindow(box.box));
  EXPECT_FALSE(IsWindowEnabled(Control(关机1)));
  EXPECT_TRUE(IsWindowEnabled(Control(注销1)));
  EXPECT_EQ(window_->PendingPowerAction(), 2);
  EXPECT_TRUE(power_->calls.empty());
}

// Records what reaches the tray handler, then lets it run.
class TrayTest : public StartWindowTest {
 protected:
  void WrapHandlers(HandlerTable& handlers) override {
    for (auto& [name, handler] : handlers) {
      if (name != "RestoreFromTray") continue;
      handler = [this, real = handler](const EventArgs& args) {
        actions.push_back(args.empty() ? 0 : args[0]);
        real(args);
      };
    }
  }
  void Send(LPARAM mouse) {
    SendMessageW(Window(), kTrayMessage, 1, mouse);
    Pump(50);
  }
  std::vector<int> actions;
};

TEST_F(TrayTest, TheIconsMouseMessagesReachTheHandlerAndADoubleClickBringsTheWindowBack) {
  SendMessageW(Control(按钮2), BM_CLICK, 0, 0);
  Pump(100);
  if (!fw_->HasTrayIcon()) {
    // No notification area took the icon: the window goes to the taskbar instead.
    EXPECT_TRUE(IsIconic(Window()));
    GTEST_SKIP() << "no notification area under this Wine; the window was minimised";
  }
  ASSERT_FALSE(IsWindowVisible(Window()));

  for (LPARAM mouse : {WM_LBUTTONUP, WM_RBUTTONUP, WM_CONTEXTMENU, WM_MOUSEMOVE}) Send(mouse);
  EXPECT_EQ(actions, (std::vector<int>{tray::kLeftClick, tray::kRightClick, tray::kRightClick}));
  EXPECT_FALSE(IsWindowVisible(Window()));

  Send(WM_LBUTTONDBLCLK);
  EXPECT_EQ(actions.back(), tray::kLeftDoubleClick);
  EXPECT_TRUE(IsWindowVisible(Window()));
  EXPECT_TRUE(fw_->IsActive());
}

TEST_F(TrayTest, AWindowRestoredFromTheTaskbarComesBackFromTheTrayOnScreen) {
  ShowWindow(Window(), SW_MINIMIZE);  // as the minimise box does
  Pump(100);
  EXPECT_TRUE(fw_->IsMinimized());
  ShowWindow(Window(), SW_RESTORE);  // as the taskbar does
  Pump(100);
  EXPECT_FALSE(fw_->IsMinimized());
  EXPECT_TRUE(fw_->IsActive());

  SendMessageW(Control(按钮2), BM_CLICK, 0, 0);
  Pump(100);
  if (!fw_->HasTrayIcon()) {
    GTEST_SKIP() << "no notification area under this Wine";
  }
  Send(WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(Window()));
  EXPECT_FALSE(IsIconic(Window()));
  EXPECT_TRUE(fw_->IsActive());
}

// The notification area starting again: it tells every top-level window, and whatever icons it
// holds then are all the window has. Wine's stays up, so the test empties it by hand where a
// restart would; an icon left in it makes it refuse the same icon again.
struct TrayRestart {
  const char* name;
  bool emptied;  // the restarted area holds no icon of ours
  bool iconTakenBack;
};
const TrayRestart kTrayRestarts[] = {
    {"EmptyAreaTakesTheIconBack", true, true},
    {"AreaRefusingTheIconShowsTheWindow", false, false},
};

class TrayRestartTest : public TrayTest, public ::testing::WithParamInterface<TrayRestart> {
 protected:
  NOTIFYICONDATAW IconId() const {
    NOTIFYICONDATAW id{};
    id.cbSize = sizeof id;
    id.hWnd = Window();
    id.uID = 1;  // the program's one icon
    return id;
  }
};

TEST_P(TrayRestartTest, AHiddenWindowStaysWithinReach) {
  SendMessageW(Control(按钮2), BM_CLICK, 0, 0);
  Pump(100);
  if (!fw_->HasTrayIcon()) {
    GTEST_SKIP() << "no notification area under this Wine";
  }
  ASSERT_FALSE(IsWindowVisible(Window()));
  NOTIFYICONDATAW id = IconId();
  if (GetParam().emptied) {
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &id));
  }

  SendMessageW(Window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  Pump(100);
  const bool taken = GetParam().iconTakenBack;
  EXPECT_EQ(fw_->HasTrayIcon(), taken);
  EXPECT_EQ(IsWindowVisible(Window()) != FALSE, !taken);
  EXPECT_EQ(AsBool(fw_->Model().Get(kWindowUnit, prop::kVisible)), !taken);
  if (!taken) {
    EXPECT_TRUE(fw_->IsActive());
    return;
  }
  id.uFlags = NIF_TIP;  // changes only an icon that is there
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &id)) << "the icon was not put back";
  Send(WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(Window()));
}

INSTANTIATE_TEST_SUITE_P(Restarts, TrayRestartTest, ::testing::ValuesIn(kTrayRestarts),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace pellowin::win32::testing
