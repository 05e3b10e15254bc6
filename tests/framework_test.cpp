/*
 * Drives the start window through a headless backend that stands in for the desktop: it records
 * calls such as message boxes and link opens, and lets a test press keys, click, tick timers and
 * set the clock. Some tests run the whole program, with a session callback in place of the message
 * loop; others hold the framework and its handlers themselves, so they can call the end path
 * directly or look at link state. Either way input enters through the backend, passes the
 * framework to the real handlers, and is judged by the unit model, the recorded calls and the
 * service counters.
 */
#include "platform/framework.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/program.h"
#include "platform/headless/headless_backend.h"
#include "schedule/schedule_window.h"
#include "schedule/window_description/texts.h"
#include "schedule/window_description/window_description.h"

namespace pellowin {
namespace {

using namespace unit;
using headless::HeadlessBackend;
using headless::MessageCall;

// 2024-03-05 08:00:00 UTC.
constexpr std::int64_t kMorning = 1709625600;
// What the clock label shows then: 2024年3月5日8时
constexpr const char* kMorningClock =
    "2024\xC4\xEA"
    "3\xD4\xC2"
    "5\xC8\xD5"
    "8\xCA\xB1";

// 运行时出错!<CR LF><CR LF>
constexpr const char* kFirstLines = "\xD4\xCB\xD0\xD0\xCA\xB1\xB3\xF6\xB4\xED!\r\n\r\n";
// 错误代码：
constexpr const char* kCodeMark = "\xB4\xED\xCE\xF3\xB4\xFA\xC2\xEB\xA3\xBA";
// 错误信息：
constexpr const char* kMessageMark = "\xB4\xED\xCE\xF3\xD0\xC5\xCF\xA2\xA3\xBA";
// 载入启动窗口失败
constexpr const char* kStartWindowFailed =
    "\xD4\xD8\xC8\xEB\xC6\xF4\xB6\xAF\xB4\xB0\xBF\xDA\xCA\xA7\xB0\xDC";

// The fatal box's whole text, as bytes.
// 运行时出错!<CR LF><CR LF>错误信息：载入窗口模板数据段出错!<CR LF>
constexpr const char* kNoWindowsFatalText =
    "\xD4\xCB\xD0\xD0\xCA\xB1\xB3\xF6\xB4\xED!\r\n\r\n\xB4\xED\xCE\xF3\xD0\xC5\xCF\xA2\xA3\xBA"
    "\xD4\xD8\xC8\xEB\xB4\xB0\xBF\xDA\xC4\xA3\xB0\xE5\xCA\xFD\xBE\xDD\xB6\xCE\xB3\xF6\xB4\xED!\r\n";
// 运行时出错!<CR LF><CR LF>错误信息：载入启动窗口失败<CR LF>
constexpr const char* kNoStartWindowFatalText =
    "\xD4\xCB\xD0\xD0\xCA\xB1\xB3\xF6\xB4\xED!\r\n\r\n\xB4\xED\xCE\xF3\xD0\xC5\xCF\xA2\xA3\xBA"
    "\xD4\xD8\xC8\xEB\xC6\xF4\xB6\xAF\xB4\xB0\xBF\xDA\xCA\xA7\xB0\xDC\r\n";

// Fixes time zone and clock before a program is built, because the date boxes and the clock label
// are filled from the current time.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ now; not every conversion function rereads the
    // variable by itself.
    tzset();
    hp.SetNow(kMorning);
  }

  Text Content(UnitId box) { return AsText(hp.Core().Model().Get(box, prop::kContent)); }
  Text ClockCaption() { return AsText(hp.Core().Model().Get(现在时间, prop::kLabelCaption)); }
  // True while none of the three time boxes has been entered or edited. Gaining focus empties such
  // a box, so a single stray focus event turns this false.
  bool PromptsIntact() {
    return Content(编辑框时) == texts::kPromptHour && Content(编辑框分) == texts::kPromptMinute &&
           Content(编辑框秒) == texts::kPromptSecond;
  }
  // Counts the message boxes recorded since the last ClearCalls, not those open now.
  std::size_t Messages() { return hp.CallsOf<MessageCall>().size(); }

  HeadlessBackend hp;
};

// The whole program, with the session as its message loop.
class FrameworkRunTest : public FrameworkTest {
 protected:
  // Runs the program to its end and hands back its exit code. A failed ASSERT in the session
  // returns from that lambda alone, and a start-up failure skips the session with every check in
  // it; tests therefore look at sessionRan after Run.
  int Run(std::function<void()> session) {
    hp.SetSession([this, session] {
      sessionRan = true;
      session();
    });
    return RunProgram(hp);
  }
  bool sessionRan = false;
};

// The framework and the real handlers without RunProgram, to reach the end path directly.
class FrameworkDirectTest : public FrameworkTest {
 protected:
  // The handlers can be attached here because both members already exist: fw is built from hp, and
  // window from fw. Keep the members in that order.
  FrameworkDirectTest() { fw.SetHandlers(window.Handlers()); }
  // Brings the program up as far as a loaded window, without entering a message loop, so events
  // sent through hp act at once. The hook is set before the load so that it is already in place if
  // loading fails.
  void Start() {
    fw.StartFramework();
    fw.SetEndHook([this] { ++endHookRuns; });
    fw.LoadStartWindow(启动窗口);
  }
  Framework fw{hp, StartWindowDescription()};
  ScheduleWindow window{fw};
  int endHookRuns = 0;
};

// ---------------------------------------------------------------- start-up

// Forwards to the headless backend, looking at the program at the moments the window is built
// and first shown.
class WatchedBackend final : public Backend {
 public:
  explicit WatchedBackend(HeadlessBackend& inner) : in_(inner) {}
  // Either may stay empty; each is tested before it is called.
  std::function<void()> onCreate, onShow;

  void Attach(Framework& framework) override { in_.Attach(framework); }
  void StartServices() override { in_.StartServices(); }
  void StopServices() override { in_.StopServices(); }
  std::int64_t Now() override { return in_.Now(); }
  // The hook runs after the inner build, when the units exist but start-up has not gone on, and
  // the inner result is passed through unchanged.
  bool BuildWindow(const UnitModel& model) override {
    const bool created = in_.BuildWindow(model);
    if (onCreate) onCreate();
    return created;
  }
  void ApplyProperty(UnitId unit, int property) override { in_.ApplyProperty(unit, property); }
  // Here the hook runs before the inner call, so it sees what the window holds just before it
  // appears. Requests to hide skip it.
  void ShowWindow(bool shown) override {
    if (shown && onShow) onShow();
    in_.ShowWindow(shown);
  }
  void MinimizeWindow() override { in_.MinimizeWindow(); }
  void ApplyFocus(UnitId unit) override { in_.ApplyFocus(unit); }
  void DestroyWindow() override { in_.DestroyWindow(); }
  void RunLoop() override { in_.RunLoop(); }
  void PostQuit(int code) override { in_.PostQuit(code); }
  int ShowMessage(const Text& text, int style, const Text& title) override {
    return in_.ShowMessage(text, style, title);
  }
  std::optional<Text> ShowOpenFileDialog(const OpenFileRequest& request) override {
    return in_.ShowOpenFileDialog(request);
  }
  bool SetTrayIcon(std::span<const std::uint8_t> ico, const Text& tip) override {
    return in_.SetTrayIcon(ico, tip);
  }
  void PlayMp3(int count, const Text& path) override { in_.PlayMp3(count, path); }
  void PrepareMp3(const Text& path) override { in_.PrepareMp3(path); }
  bool ExitSystem(int mode, bool force) override { return in_.ExitSystem(mode, force); }
  void SetVisualStyle(int scheme) override { in_.SetVisualStyle(scheme); }
  void OpenLink(UnitId link, const Text& address) override { in_.OpenLink(link, address); }
  void ShowFatalBox(const Text& text) override { in_.ShowFatalBox(text); }

 private:
  HeadlessBackend& in_;
};

TEST_F(FrameworkTest, StartUpFillsTheWindowBeforeShowingIt) {
  // The program gets the wrapper, but Attach is forwarded, so hp.Core() is the same running
  // framework and hp can still be questioned and driven.
  WatchedBackend watched(hp);
  std::vector<std::string> seen;
  watched.onCreate = [&] {
    seen.push_back("create");
    EXPECT_EQ(hp.ServicesStarted(), 1);
    EXPECT_TRUE(hp.Calls().empty());
    // A backend may report focus while it builds the units; nothing may act on it yet.
    hp.Core().FocusGained(编辑框时);
  };
  // By now the date boxes are filled and the visual style is set. The untouched prompts also show
  // that the focus report sent during creation did not empty the hour box.
  watched.onShow = [&] {
    seen.push_back("show");
    EXPECT_TRUE(hp.WindowExists());
    EXPECT_EQ(Content(编辑框年), "2024");
    EXPECT_EQ(Content(编辑框月), "3");
    EXPECT_EQ(Content(编辑框日), "5");
    EXPECT_TRUE(PromptsIntact());
    ASSERT_EQ(hp.Calls().size(), 1u);
    const auto* style = std::get_if<headless::StyleCall>(&hp.Calls()[0]);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->scheme, 3);
  };
  hp.SetSession([&] {
    seen.push_back("loop");
    EXPECT_TRUE(hp.WindowShown());
    // The start focus is a button. Were it one of the time boxes, its prompt would be gone before
    // the user saw it.
    EXPECT_EQ(hp.Core().Focused(), 按钮1);
    EXPECT_TRUE(PromptsIntact());
    hp.Press(Key::Esc);
  });

  EXPECT_EQ(RunProgram(watched, StartWindowDescription()), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"create", "show", "loop"}));
  EXPECT_EQ(hp.ServicesStarted(), 1);
  // Still just the style call from start-up: a plain run and exit add no message and no fatal box.
  EXPECT_EQ(hp.Calls().size(), 1u);
}

// ---------------------------------------------------------------- the end path

TEST_F(FrameworkTest, EscAndTheCloseBoxEndTheProgram) {
  const struct {
    const char* name;
    std::function<void(HeadlessBackend&)> close;
  } cases[] = {
      {"Esc", [](HeadlessBackend& b) { b.Press(Key::Esc); }},
      {"Esc in an edit box",
       [](HeadlessBackend& b) {
         b.Click(编辑框时);
         // Makes sure the key really goes to an edit box, the point of this case.
         ASSERT_EQ(b.Core().Focused(), 编辑框时);
         b.Press(Key::Esc);
       }},
      {"close box", [](HeadlessBackend& b) { b.CloseBox(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new backend for each case, so that the call list, the quit flag and the service counters
    // start fresh.
    HeadlessBackend backend;
    backend.SetSession([&] {
      c.close(backend);
      EXPECT_FALSE(backend.WindowExists());
      EXPECT_TRUE(backend.QuitPosted());
      // Closing the window only posts the quit. The services stop after the loop has returned,
      // which is why the count is 0 here and 1 below.
      EXPECT_EQ(backend.ServicesStopped(), 0);
      backend.Click(按钮3);  // the window is gone: nothing left to answer it
    });
    EXPECT_EQ(RunProgram(backend), 0);
    EXPECT_FALSE(backend.WindowExists());
    EXPECT_EQ(backend.ServicesStarted(), 1);
    EXPECT_EQ(backend.ServicesStopped(), 1);
    EXPECT_TRUE(backend.CallsOf<MessageCall>().empty());
  }
}

TEST_F(FrameworkDirectTest, EndHookRunsOnceAndEventsStopReachingHandlers) {
  Start();
  hp.Tick(时钟1);
  ASSERT_EQ(ClockCaption(), kMorningClock);  // ticks reach the handler before the end

  EXPECT_EQ(fw.EndProgram(), 0);
  // The second call must be harmless: same result, no second run of the hook, no second stop of
  // the services.
  EXPECT_EQ(fw.EndProgram(), 0);
  EXPECT_EQ(endHookRuns, 1);
  EXPECT_EQ(hp.ServicesStopped(), 1);

  // The label shows nothing finer than the hour, so the clock has to move a full hour: a tick that
  // still got through would change the 8 to a 9.
  hp.Advance(3600);
  hp.Tick(时钟1);
  EXPECT_EQ(ClockCaption(), kMorningClock);
  hp.Click(按钮3);
  hp.Press(Key::Space);
  EXPECT_EQ(Messages(), 0u);
}

// Agreeing to the end of the session is only an answer. The hook has not run, the services go on,
// and a tick still updates the clock label.
TEST_F(FrameworkDirectTest, QueryEndSessionAgreesWithoutEnding) {
  Start();
  EXPECT_TRUE(fw.QueryEndSession());
  EXPECT_EQ(endHookRuns, 0);
  EXPECT_EQ(hp.ServicesStopped(), 0);
  ASSERT_TRUE(fw.HasWindow());
  EXPECT_TRUE(hp.WindowExists());
  hp.Tick(时钟1);
  EXPECT_EQ(ClockCaption(), kMorningClock);
}

// ---------------------------------------------------------------- fatal errors

TEST_F(FrameworkTest, UnloadableWindowsEndWithTheFatalBox) {
  // The list still holds a window, but under 0x52010002 instead of 0x52010001, so the lookup of
  // the start window fails rather than the check for an empty list.
  WindowDescription otherId = StartWindowDescription();
  otherId.windows[0].id = 启动窗口 + 1;
  const struct {
    const char* name;
    WindowDescription description;
    bool failCreation;
    const char* text;
  } cases[] = {
      {"no windows", {}, false, kNoWindowsFatalText},
      {"no start window", otherId, false, kNoStartWindowFatalText},
      {"window creation fails", StartWindowDescription(), true, kNoStartWindowFatalText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessBackend backend;
    bool looped = false;
    backend.SetSession([&] { looped = true; });
    // Here the description is good and the backend refuses to build. The text is the same as for a
    // missing start window.
    if (c.failCreation) backend.FailWindowCreation();

    EXPECT_EQ(RunProgram(backend, c.description), -1);
    // The fatal box is the only call: the window's start handler never ran.
    ASSERT_EQ(backend.Calls().size(), 1u);
    const auto* fatal = std::get_if<headless::FatalCall>(&backend.Calls()[0]);
    ASSERT_NE(fatal, nullptr);
    EXPECT_EQ(fatal->text, c.text);
    EXPECT_FALSE(backend.WindowExists());
    EXPECT_FALSE(looped);
    // The services were started before the load failed, so the fatal path has to stop them as
    // well.
    EXPECT_EQ(backend.ServicesStarted(), 1);
    EXPECT_EQ(backend.ServicesStopped(), 1);
  }
}

TEST_F(FrameworkDirectTest, FatalErrorSkipsTheEndHook) {
  fw.StartFramework();
  fw.SetEndHook([this] { ++endHookRuns; });
  hp.FailWindowCreation();
  try {
    fw.LoadStartWindow(启动窗口);
    // Reached only if the load returns normally; without it the test would pass over a missing
    // exception.
    ADD_FAILURE() << "no fatal error";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, -1);
  }
  EXPECT_FALSE(fw.HasWindow());
  fw.EndProgram();  // the end path has already been taken
  EXPECT_EQ(endHookRuns, 0);
  // One stop in all: the fatal error made it, and the EndProgram call after it added none.
  EXPECT_EQ(hp.ServicesStopped(), 1);
}

// Code 0 means there is no code line, and an empty message leaves out the message line. Other
// codes, negative ones too, are printed in decimal: 5 gives the first lines, then the code mark
// with 5 and a blank line, then the message.
TEST(FrameworkFatalText, ErrorCodeLineSitsBetweenTheFirstLineAndTheMessage) {
  const Text message = kStartWindowFailed;
  const Text messageLine = Text(kMessageMark) + message + "\r\n";
  const struct {
    std::int32_t code;
    Text message;
    Text expected;
  } cases[] = {
      {0, message, kFirstLines + messageLine},
      {5, message, kFirstLines + Text(kCodeMark) + "5\r\n\r\n" + messageLine},
      {-3, message, kFirstLines + Text(kCodeMark) + "-3\r\n\r\n" + messageLine},
      {1024, message, kFirstLines + Text(kCodeMark) + "1024\r\n\r\n" + messageLine},
      {7, "", kFirstLines + Text(kCodeMark) + "7\r\n\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FatalErrorText(c.code, c.message), c.expected) << "code " << c.code;
  }
}

// ---------------------------------------------------------------- keys

TEST_F(FrameworkRunTest, SpaceClicksTheFocusedButton) {
  Run([&] {
    // Focus starts on 按钮1, and one step back wraps round to 按钮3.
    hp.Press(Key::ShiftTab);
    ASSERT_EQ(hp.Core().Focused(), 按钮3);
    hp.Press(Key::Space);
    const auto messages = hp.CallsOf<MessageCall>();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, texts::kAboutText);
  });
  EXPECT_TRUE(sessionRan);
}

TEST_F(FrameworkRunTest, SpaceOnADisabledFocusedButtonDoesNothing) {
  Run([&] {
    // Month and day keep 3 and 5 from start-up, so the time set is 9999-03-05 00:00:00. Writing
    // the contents directly avoids moving focus, which would empty the time boxes.
    for (const auto& [box, value] :
         {std::pair{编辑框年, "9999"}, {编辑框时, "0"}, {编辑框分, "0"}, {编辑框秒, "0"}})
      hp.Core().ContentEdited(box, value);  // a second still to come
    hp.Click(注销1);
    ASSERT_EQ(Messages(), 1u);
    ASSERT_TRUE(AsBool(hp.Core().Model().Get(注销1, prop::kDisabled)));
    ASSERT_EQ(hp.Core().Focused(), 注销1);
    // Drops the message from the click, so the check below sees only what Space causes.
    hp.ClearCalls();
    hp.Press(Key::Space);
    EXPECT_TRUE(hp.Calls().empty());
  });
  EXPECT_TRUE(sessionRan);
}

TEST_F(FrameworkRunTest, EnterDoesNothing) {
  Run([&] {
    hp.Click(按钮3);
    hp.ClearCalls();
    // Space would click this button and open its message; Enter must neither do that nor move the
    // focus.
    hp.Press(Key::Enter);
    EXPECT_TRUE(hp.Calls().empty());
    EXPECT_EQ(hp.Core().Focused(), 按钮3);
  });
  EXPECT_TRUE(sessionRan);
}

TEST_F(FrameworkRunTest, TabAndShiftTabRaiseGotFocus) {
  Run([&] {
    // Four steps forward from 按钮1 end on the hour box, whose got-focus handler empties it. The
    // minute box lies further on and keeps its prompt.
    for (int i = 0; i < 4; ++i) hp.Press(Key::Tab);
    EXPECT_EQ(hp.Core().Focused(), 编辑框时);
    EXPECT_EQ(Content(编辑框时), "");
    EXPECT_EQ(Content(编辑框分), texts::kPromptMinute);

    // Backwards from 按钮1 round to the seconds box.
    hp.Click(按钮1);
    // The first step back wraps to 按钮3 and the ninth stops on the seconds box, one stop short of
    // disturbing the minute prompt.
    for (int i = 0; i < 9; ++i) hp.Press(Key::ShiftTab);
    EXPECT_EQ(hp.Core().Focused(), 编辑框秒);
    EXPECT_EQ(Content(编辑框秒), "");
    EXPECT_EQ(Content(编辑框分), texts::kPromptMinute);
  });
  EXPECT_TRUE(sessionRan);
}

// ---------------------------------------------------------------- activation

TEST_F(FrameworkRunTest, ReactivationRefocusesTheRememberedBox) {
  Run([&] {
    hp.Click(编辑框时);
    hp.Type("12");
    ASSERT_EQ(Content(编辑框时), "12");
    hp.Deactivate();
    EXPECT_FALSE(hp.Core().IsActive());
    // Activation gives focus back to the box that had it, and this counts as a new got-focus
    // event.
    hp.Activate();
    EXPECT_EQ(hp.Core().Focused(), 编辑框时);
    EXPECT_EQ(Content(编辑框时), "");  // got-focus again: the typed hour is gone
  });
  EXPECT_TRUE(sessionRan);
}

TEST_F(FrameworkRunTest, ClickThatReactivatesFocusesTheRememberedBoxFirst) {
  Run([&] {
    hp.Click(编辑框时);
    hp.Type("12");
    hp.Deactivate();
    hp.Click(编辑框分);
    EXPECT_EQ(hp.Core().Focused(), 编辑框分);
    // The proof of the order: had the click gone straight to the minute box, the hour would still
    // read 12.
    EXPECT_EQ(Content(编辑框时), "");
    EXPECT_EQ(Content(编辑框分), "");
    EXPECT_EQ(Content(编辑框秒), texts::kPromptSecond);
  });
  EXPECT_TRUE(sessionRan);
}

// ---------------------------------------------------------------- modality

TEST_F(FrameworkRunTest, OpenMessageBoxDropsInputButNotTimers) {
  // The callback runs while the box is open, so everything in it happens under modality. It is set
  // before Run because the session opens the box.
  hp.AnswerNextMessage([&](const MessageCall&) {
    hp.Click(编辑框时);
    hp.Press(Key::Tab);
    hp.Click(按钮3);
    // Focus is still where the opening click put it; neither the click on the hour box nor Tab has
    // moved it.
    EXPECT_EQ(hp.Core().Focused(), 按钮3);
    EXPECT_TRUE(PromptsIntact());
    EXPECT_EQ(Messages(), 1u);

    hp.Tick(时钟1);
    EXPECT_EQ(ClockCaption(), kMorningClock);

    // Both would end the program at other times; under an open box they are dropped like other
    // input.
    hp.Press(Key::Esc);
    hp.CloseBox();
    EXPECT_TRUE(hp.WindowExists());
    return 0;
  });
  Run([&] {
    hp.Click(按钮3);
    ASSERT_EQ(Messages(), 1u);
    ASSERT_TRUE(hp.Core().HasWindow());
    hp.Click(编辑框时);  // the box has closed: input arrives again
    EXPECT_EQ(Content(编辑框时), "");
  });
  EXPECT_TRUE(sessionRan);
}

// ---------------------------------------------------------------- the link bar

// The opener's outcome comes back after the press, and the visited state follows it.
TEST_F(FrameworkDirectTest, TheLinkIsVisitedAfterASuccessfulOpenAndNotAfterAFailedOne) {
  Start();
  // Opens now stay pending until FinishLink gives their outcome, so the state between press and
  // result can be seen.
  hp.HoldLinks();
  hp.PressLink(超级链接框1);
  const auto links = hp.CallsOf<headless::LinkCall>();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].link, 超级链接框1);
  EXPECT_EQ(links[0].address, "https://vel.test/");
  EXPECT_FALSE(fw.LinkVisited()) << "not before the open has ended";
  hp.FinishLink(true);
  EXPECT_TRUE(fw.LinkVisited());

  hp.PressLink(超级链接框1);
  EXPECT_TRUE(fw.LinkVisited()) << "a running open changes nothing yet";
  hp.FinishLink(false);
  EXPECT_FALSE(fw.LinkVisited());
  EXPECT_EQ(Messages(), 0u) << "a failure is not reported";

  // Two at once: each reports, and the last word stands.
  hp.PressLink(超级链接框1);
  hp.PressLink(超级链接框1);
  EXPECT_EQ(hp.LinksRunning(), 2u);
  // Each FinishLink ends one open. The later failure clears the state the earlier success had set.
  hp.FinishLink(true);
  EXPECT_TRUE(fw.LinkVisited());
  hp.FinishLink(false);
  EXPECT_FALSE(fw.LinkVisited());
}

TEST_F(FrameworkDirectTest, AnOpenThatAnswersAtOnceSetsTheStateAtOnce) {
  Start();
  // Without HoldLinks the outcome arrives within PressLink itself, so no open is left running
  // afterwards.
  hp.SetLinkOpens(false);
  hp.PressLink(超级链接框1);
  EXPECT_FALSE(fw.LinkVisited());
  hp.SetLinkOpens(true);
  hp.PressLink(超级链接框1);
  EXPECT_TRUE(fw.LinkVisited());
  EXPECT_EQ(hp.LinksRunning(), 0u);
}

TEST_F(FrameworkDirectTest, AnOpenEndingUnderAMessageBoxIsTakenIn) {
  Start();
  hp.HoldLinks();
  hp.PressLink(超级链接框1);
  hp.AnswerNextMessage([&](const MessageCall&) {
    hp.PressLink(超级链接框1);  // input is dropped while the box is open
    EXPECT_EQ(hp.CallsOf<headless::LinkCall>().size(), 1u);
    // Outcomes, like timer ticks, pass the modal block; if they were dropped, the link would never
    // learn how its open ended.
    hp.FinishLink(true);  // an outcome is not input
    EXPECT_TRUE(fw.LinkVisited());
    return 0;
  });
  hp.Click(按钮3);
  EXPECT_EQ(Messages(), 1u);
  EXPECT_TRUE(fw.LinkVisited());
}

TEST_F(FrameworkDirectTest, AnOpenEndingAfterTheEndPathOrTheWindowChangesNothing) {
  Start();
  hp.HoldLinks();
  // Two opens are left pending so that one can end after the window has closed and the other after
  // the program has ended.
  hp.PressLink(超级链接框1);
  hp.PressLink(超级链接框1);
  hp.CloseBox();
  ASSERT_FALSE(fw.HasWindow());
  hp.FinishLink(true);
  EXPECT_FALSE(fw.LinkVisited()) << "the window is gone";
  fw.EndProgram();
  hp.FinishLink(true);
  EXPECT_FALSE(fw.LinkVisited()) << "the program has ended";
}

}  // namespace
}  // namespace pellowin
