// Focus, keys and the link bar on the Qt window: Qt's focus widget must be the unit the
// framework holds focused, and keys must do what the framework says and nothing more.
#include <QClipboard>
#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "platform/qt/qt_look.h"
#include "tests/qt/qt_support.h"

namespace pellowin::qt::testing {
namespace {

using namespace unit;

const struct {
  UnitId box;
  const char* prompt;
} kTimeBoxes[] = {
    {编辑框时, texts::kPromptHour},
    {编辑框分, texts::kPromptMinute},
    {编辑框秒, texts::kPromptSecond},
};

class QtInputTest : public QtProgramTest {
 protected:
  // Qt and the framework agree on the focused unit, and there is one.
  ::testing::AssertionResult FocusAgrees() {
    if (FwFocus() == 0) return ::testing::AssertionFailure() << "the framework focuses nothing";
    if (QtFocus() != FwFocus()) {
      return ::testing::AssertionFailure()
             << std::hex << "Qt focuses " << QtFocus() << ", the framework " << FwFocus();
    }
    return ::testing::AssertionSuccess();
  }
  QString Shown(UnitId box) const { return Box(box)->text(); }
};

// ---------------------------------------------------------------- focus

TEST_F(QtInputTest, AtStartTheFocusIsOnTheSongButtonAndTheTimeBoxesPrompt) {
  EXPECT_EQ(FwFocus(), 按钮1);
  EXPECT_TRUE(FocusAgrees());
  for (const auto& [box, prompt] : kTimeBoxes) {
    EXPECT_EQ(Content(box), prompt);
    EXPECT_EQ(Shown(box), FromGbk(prompt));
  }
}

TEST_F(QtInputTest, ClickingIntoATimeBoxFocusesAndEmptiesIt) {
  Click(编辑框时);
  EXPECT_EQ(FwFocus(), 编辑框时);
  EXPECT_TRUE(FocusAgrees());
  EXPECT_EQ(Content(编辑框时), "");
  EXPECT_EQ(Shown(编辑框时), "");
  EXPECT_EQ(Content(编辑框分), texts::kPromptMinute);
}

// Tab visits every button and box once and comes back; Shift+Tab, as the keyboard sends it
// either way, walks the same cycle backwards.
TEST_F(QtInputTest, TabAndShiftTabWalkTheWholeCycleWithQtsFocusFollowing) {
  std::vector<UnitId> forward;
  for (int i = 0; i < 15; ++i) {
    Press(Qt::Key_Tab);
    ASSERT_TRUE(FocusAgrees()) << "after Tab " << i + 1;
    forward.push_back(FwFocus());
  }
  EXPECT_EQ(forward.back(), 按钮1);
  const std::set<UnitId> visited(forward.begin(), forward.end());
  EXPECT_EQ(visited,
            (std::set<UnitId>{按钮1, 编辑框年, 编辑框月, 编辑框日, 编辑框时, 编辑框分, 编辑框秒,
                              编辑框1, 注销1, 关机1, 重启1, 闹钟, 按钮5, 按钮2, 按钮3}));

  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    SCOPED_TRACE(key == Qt::Key_Tab ? "Shift+Tab" : "Backtab");
    for (int i = 13; i >= -1; --i) {
      Press(key, Qt::ShiftModifier);
      ASSERT_TRUE(FocusAgrees());
      EXPECT_EQ(FwFocus(), i >= 0 ? forward[static_cast<size_t>(i)] : 按钮1);
    }
  }
}

// Arming the shut-down disables its button: the focus goes back to the first unit, and Tab
// passes over the button.
TEST_F(QtInputTest, TabSkipsADisabledButton) {
  Click(编辑框年);
  QTest::keyClick(W(编辑框年), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(W(编辑框年), "9999");  // a second still to come
  Type(编辑框时, "7");
  Type(编辑框分, "0");
  Type(编辑框秒, "0");
  {
    ModalCloser closer;
    Click(关机1);
    ASSERT_EQ(closer.Seen().size(), 1);
  }
  ASSERT_FALSE(W(关机1)->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return FwFocus() != 0; }, 2000));
  EXPECT_EQ(FwFocus(), 按钮1);
  EXPECT_TRUE(FocusAgrees());

  Click(编辑框1);
  Press(Qt::Key_Tab);
  EXPECT_EQ(FwFocus(), 注销1);
  Press(Qt::Key_Tab);
  EXPECT_EQ(FwFocus(), 重启1);
  EXPECT_TRUE(FocusAgrees());
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(FwFocus(), 注销1);
  EXPECT_TRUE(FocusAgrees());
}

// Coming back to the window gives the box its focus again, and so empties it again.
TEST_F(QtInputTest, ReactivatingWithTheCaretInATimeBoxEmptiesIt) {
  Type(编辑框时, "7");
  ASSERT_EQ(Content(编辑框时), "7");
  Deactivate();
  EXPECT_FALSE(fw_->IsActive());
  EXPECT_EQ(Content(编辑框时), "7");

  Reactivate();
  EXPECT_EQ(FwFocus(), 编辑框时);
  EXPECT_TRUE(FocusAgrees());
  EXPECT_EQ(Content(编辑框时), "");
  EXPECT_EQ(Shown(编辑框时), "");
}

// ---------------------------------------------------------------- keys

TEST_F(QtInputTest, EscClosesTheWindow) {
  Click(编辑框时);
  QPointer<QtWindow> window = Window();
  Press(Qt::Key_Escape);
  QTest::qWait(0);
  EXPECT_FALSE(fw_->HasWindow());
  EXPECT_TRUE(window.isNull());
}

// Space clicks the focused button once, when it is released.
TEST_F(QtInputTest, SpaceClicksTheFocusedButtonOnRelease) {
  Press(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(FwFocus(), 按钮3);
  ModalCloser closer;
  QTest::keyPress(W(按钮3), Qt::Key_Space);
  QTest::qWait(50);
  EXPECT_TRUE(closer.Seen().isEmpty());
  QTest::keyRelease(W(按钮3), Qt::Key_Space);
  QTest::qWait(50);
  EXPECT_EQ(closer.Seen(), QStringList{FromGbk(texts::kAboutTitle)});
}

// There is no default button, and the boxes hold a single line.
TEST_F(QtInputTest, EnterDoesNothing) {
  Type(编辑框时, "12");
  const struct {
    const char* where;
    UnitId unit;
  } cases[] = {{"in a box", 编辑框时}, {"on a button", 按钮3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    W(c.unit)->setFocus();
    ASSERT_EQ(FwFocus(), c.unit);
    ModalCloser closer;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) Press(key);
    QTest::qWait(50);
    EXPECT_TRUE(closer.Seen().isEmpty());
    EXPECT_EQ(FwFocus(), c.unit);
    EXPECT_TRUE(FocusAgrees());
    EXPECT_EQ(Content(编辑框时), "12");
    EXPECT_EQ(Shown(编辑框时), "12");
  }
}

// The boxes have no length limit: Qt's own would cut a paste at 32,767 characters.
TEST_F(QtInputTest, APasteLongerThanQtsDefaultLimitArrivesWhole) {
  QString pasted;
  for (int i = 0; i < 100'000; ++i) pasted += QChar(u'a' + i % 26);
  QApplication::clipboard()->setText(pasted);
  Click(编辑框1);
  Press(Qt::Key_V, Qt::ControlModifier);
  // Lengths first: a failed comparison of the whole texts would print 200,000 characters.
  ASSERT_EQ(Content(编辑框1).size(), 100'000u);
  EXPECT_TRUE(Content(编辑框1) == pasted.toStdString());
  EXPECT_EQ(Shown(编辑框1).size(), 100'000);
}

// ---------------------------------------------------------------- the link bar

class QtLinkTest : public QtProgramTest {
 protected:
  // The pointer leaves the bar, so that the next window does not open under it.
  void TearDown() override {
    if (backend_ && Window()) Leave();
    QtProgramTest::TearDown();
  }
  QWidget* Link() const { return W(超级链接框1); }
  ::testing::AssertionResult LinkDrawnIn(QColor ink) {
    return DrawnIn(Grab(Link()), ColourOf(kButtonFace), ink);
  }
  void Hover() { QTest::mouseMove(Link(), Link()->rect().center()); }
  void Leave() { QTest::mouseMove(Window(), QPoint(100, 100)); }
  void PressLink() { QTest::mousePress(Link(), Qt::LeftButton, {}, Link()->rect().center()); }
  void ReleaseLink() { QTest::mouseRelease(Link(), Qt::LeftButton, {}, Link()->rect().center()); }

  const QColor red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
};

// What the stand-in opener does, shared with its jobs, which may outlive the test's services.
struct OpenerControl {
  std::mutex mutex;
  std::condition_variable changed;
  bool hold = false;  // jobs wait until released
  bool released = false;
  bool outcome = true;
  int started = 0, finished = 0;
  std::set<std::thread::id> threads;

  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
  int Finished() {
    std::lock_guard<std::mutex> lock(mutex);
    return finished;
  }
  int Started() {
    std::lock_guard<std::mutex> lock(mutex);
    return started;
  }
};

// Records the links the program asks to open, on the loop's thread; its jobs report the outcome
// the control holds, once released if it holds them.
class RecordingServices final : public Services {
 public:
  RecordingServices(std::vector<Text>& links, std::shared_ptr<OpenerControl> control)
      : links_(links), control_(std::move(control)) {}
  void PlayMp3(int, const Text&) override {}
  void PrepareMp3(const Text&) override {}
  bool ExitSystem(int, bool) override { return false; }
  std::function<bool()> LinkOpener(const Text& address) override {
    links_.push_back(address);
    return [control = control_] {
      std::unique_lock<std::mutex> lock(control->mutex);
      ++control->started;
      control->threads.insert(std::this_thread::get_id());
      control->changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return !control->hold || control->released; });
      ++control->finished;
      return control->outcome;
    };
  }
  void Stop() override {}

 private:
  std::vector<Text>& links_;
  std::shared_ptr<OpenerControl> control_;
};

class QtOpenedLinkTest : public QtLinkTest {
 protected:
  std::unique_ptr<Services> MakeServices() override {
    return std::make_unique<RecordingServices>(links_, control_);
  }
  // Every job has ended, and the loop has had the time to take in their outcomes.
  void LetOpensEnd(int count) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return control_->Finished() >= count; }, 5000));
    QTest::qWait(100);
  }
  std::vector<Text> links_;
  std::shared_ptr<OpenerControl> control_ = std::make_shared<OpenerControl>();
};

TEST_F(QtOpenedLinkTest, RedGreenWhileHoveredAndRedAgainWhenTheLinkDidNotOpen) {
  control_->outcome = false;
  EXPECT_TRUE(LinkDrawnIn(red));
  Hover();
  EXPECT_TRUE(LinkDrawnIn(green));
  PressLink();
  ReleaseLink();
  LetOpensEnd(1);
  EXPECT_EQ(links_, std::vector<Text>{texts::kSiteLink});
  EXPECT_TRUE(LinkDrawnIn(green));
  Leave();
  EXPECT_FALSE(fw_->LinkVisited());
  EXPECT_TRUE(LinkDrawnIn(red));
}

TEST_F(QtOpenedLinkTest, TheLinkOpensOnThePressAndIsBlueOnceThePointerLeaves) {
  Hover();
  PressLink();
  EXPECT_EQ(links_, std::vector<Text>{texts::kSiteLink});
  ReleaseLink();
  EXPECT_EQ(links_.size(), 1u);
  LetOpensEnd(1);
  EXPECT_TRUE(fw_->LinkVisited());
  EXPECT_TRUE(LinkDrawnIn(green));
  Leave();
  EXPECT_TRUE(LinkDrawnIn(blue));
}

TEST_F(QtOpenedLinkTest, AFailedOpenAfterASuccessfulOneTakesTheVisitedColourAway) {
  Hover();
  PressLink();
  ReleaseLink();
  LetOpensEnd(1);
  ASSERT_TRUE(fw_->LinkVisited());
  control_->outcome = false;
  PressLink();
  ReleaseLink();
  LetOpensEnd(2);
  EXPECT_FALSE(fw_->LinkVisited());
  Leave();
  EXPECT_TRUE(LinkDrawnIn(red));
}

TEST_F(QtOpenedLinkTest, WhileTheOpenerRunsTheLoopGoesOnAndThePointerIsFree) {
  control_->hold = true;
  Hover();
  EXPECT_EQ(QWidget::mouseGrabber(), Link()) << "captured while hovered";
  QElapsedTimer pressed;
  pressed.start();
  PressLink();
  EXPECT_LT(pressed.elapsed(), 500) << "the press returns at once";
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the pointer is free while the opener runs";
  ReleaseLink();
  ASSERT_TRUE(QTest::qWaitFor([&] { return control_->Started() == 1; }, 2000));
  EXPECT_FALSE(control_->threads.count(std::this_thread::get_id())) << "not on the loop's thread";

  // The clock label is rewritten each second meanwhile.
  std::set<Text> shown{Caption(现在时间)};
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 2300) {
    QTest::qWait(50);
    shown.insert(Caption(现在时间));
  }
  EXPECT_GE(shown.size(), 3u) << "clock label values seen over 2.3 s";
  EXPECT_EQ(control_->Finished(), 0);
  EXPECT_FALSE(fw_->LinkVisited()) << "not visited before the open ends";

  // A second press while the first runs starts a second open.
  PressLink();
  ReleaseLink();
  EXPECT_EQ(links_.size(), 2u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return control_->Started() == 2; }, 2000));
  control_->Release();
  LetOpensEnd(2);
  EXPECT_TRUE(fw_->LinkVisited());
  Leave();
  EXPECT_TRUE(LinkDrawnIn(blue));
}

TEST_F(QtOpenedLinkTest, AnOpenEndingAfterTheEndPathReportsNothing) {
  control_->hold = true;
  Hover();
  PressLink();
  ReleaseLink();
  ASSERT_TRUE(QTest::qWaitFor([&] { return control_->Started() == 1; }, 2000));
  fw_->EndProgram();
  control_->Release();
  LetOpensEnd(1);
  EXPECT_FALSE(fw_->LinkVisited());
}

TEST_F(QtOpenedLinkTest, AnOpenEndingAfterTheBackendAndFrameworkAreGoneReportsNothing) {
  control_->hold = true;
  Hover();
  PressLink();
  ReleaseLink();
  ASSERT_TRUE(QTest::qWaitFor([&] { return control_->Started() == 1; }, 2000));
  Leave();
  backend_.reset();  // first, as the fixture does: the window refers to the framework
  fw_.reset();
  program_.reset();
  control_->Release();
  LetOpensEnd(1);  // a call into either would crash, or show under the sanitizers
}

}  // namespace
}  // namespace pellowin::qt::testing
