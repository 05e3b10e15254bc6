// The link bar: the open runs on a worker thread with COM, the loop goes on meanwhile, and the
// outcome comes back as a message that colours the link.
#include <objbase.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "tests/win32/win32_fixtures.h"

namespace pellowin::win32::testing {
namespace {

using namespace unit;

// What the stand-in opener does, shared with its workers, which may outlive the test.
struct OpenerControl {
  OpenerControl() : release(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~OpenerControl() { CloseHandle(release); }
  OpenerControl(const OpenerControl&) = delete;
  OpenerControl& operator=(const OpenerControl&) = delete;

  int Started() {
    std::lock_guard<std::mutex> lock(mutex);
    return started;
  }
  int Finished() {
    std::lock_guard<std::mutex> lock(mutex);
    return finished;
  }

  std::mutex mutex;
  HANDLE release;       // held workers wait for it, 10 s at most
  bool hold = false;    // set before the click
  bool outcome = true;  // set before the click
  int started = 0, finished = 0;
  std::set<DWORD> threads;
  std::vector<std::wstring> addresses;
  std::vector<HRESULT> comOnWorker;  // CoInitializeEx for a single-threaded apartment, there
};

class LinkTest : public StartWindowTest {
 protected:
  void SetUp() override {
    StartWindowTest::SetUp();
    backend_->SetLinkOpener([control = control_](const std::wstring& address) {
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      if (SUCCEEDED(com)) CoUninitialize();
      bool hold, outcome;
      {
        std::lock_guard<std::mutex> lock(control->mutex);
        ++control->started;
        control->threads.insert(GetCurrentThreadId());
        control->addresses.push_back(address);
        control->comOnWorker.push_back(com);
        hold = control->hold, outcome = control->outcome;
      }
      if (hold) WaitForSingleObject(control->release, 10000);
      std::lock_guard<std::mutex> lock(control->mutex);
      ++control->finished;
      return outcome;
    });
  }

  // The opens have ended, and the loop has taken in their outcome.
  void LetOpensEnd(int count) {
    ASSERT_TRUE(PumpUntil([&] { return control_->Finished() >= count; }, 5000));
    Pump(100);
  }

  std::shared_ptr<OpenerControl> control_ = std::make_shared<OpenerControl>();
};

TEST_F(LinkTest, TheClickReturnsAtOnceAndTheLoopGoesOnWhileTheWorkerOpens) {
  control_->hold = true;
  HWND link = Control(超级链接框1);
  ASSERT_NE(link, nullptr);
  // Hovered: captured, as the bar does to see the pointer leave.
  PostMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  Pump(50);
  EXPECT_EQ(GetCapture(), link);

  const DWORD before = GetTickCount();
  ClickControl(超级链接框1);  // posts the press and release, then pumps 50 ms
  EXPECT_LT(GetTickCount() - before, 1000u) << "the click came back to the loop at once";
  EXPECT_NE(GetCapture(), link) << "the pointer is free while the worker opens";
  ASSERT_TRUE(PumpUntil([&] { return control_->Started() == 1; }, 2000));

  // The clock label is rewritten each second meanwhile.
  std::set<std::wstring> shown{WindowText(Control(现在时间))};
  const DWORD waitStart = GetTickCount();
  while (GetTickCount() - waitStart < 2300) {
    Pump(50);
    shown.insert(WindowText(Control(现在时间)));
  }
  EXPECT_GE(shown.size(), 3u) << "clock label values seen over 2.3 s";
  EXPECT_EQ(control_->Finished(), 0);
  EXPECT_FALSE(fw_->LinkVisited()) << "not visited before the open ends";

  {
    std::lock_guard<std::mutex> lock(control_->mutex);
    EXPECT_EQ(control_->addresses, std::vector<std::wstring>{L"https://vel.test/"});
    EXPECT_EQ(control_->threads.count(GetCurrentThreadId()), 0u) << "not on the loop's thread";
    ASSERT_EQ(control_->comOnWorker.size(), 1u);
    EXPECT_EQ(control_->comOnWorker[0], S_FALSE)
        << "COM is already started on the worker, single-threaded";
  }

  SetEvent(control_->release);
  LetOpensEnd(1);
  EXPECT_TRUE(fw_->LinkVisited());
}

TEST_F(LinkTest, TheLinkIsVisitedAfterASuccessfulOpenAndNotAfterAFailedOne) {
  control_->outcome = false;
  ClickControl(超级链接框1);
  LetOpensEnd(1);
  EXPECT_FALSE(fw_->LinkVisited());

  control_->outcome = true;
  ClickControl(超级链接框1);
  LetOpensEnd(2);
  EXPECT_TRUE(fw_->LinkVisited());

  control_->outcome = false;
  ClickControl(超级链接框1);
  LetOpensEnd(3);
  EXPECT_FALSE(fw_->LinkVisited());
}

TEST_F(LinkTest, TwoOpensAtOnceEachReport) {
  control_->hold = true;
  ClickControl(超级链接框1);
  ClickControl(超级链接框1);
  ASSERT_TRUE(PumpUntil([&] { return control_->Started() == 2; }, 2000));
  {
    std::lock_guard<std::mutex> lock(control_->mutex);
    EXPECT_EQ(control_->threads.size(), 2u) << "a worker each";
  }
  SetEvent(control_->release);
  LetOpensEnd(2);
  EXPECT_TRUE(fw_->LinkVisited());
}

TEST_F(LinkTest, AnOpenEndingAfterTheProgramHasGonePostsNothing) {
  control_->hold = true;
  ClickControl(超级链接框1);
  ASSERT_TRUE(PumpUntil([&] { return control_->Started() == 1; }, 2000));
  // The end path and then everything gone, as TearDown would, while the worker still runs.
  fw_->EndProgram();
  backend_->DestroyWindow();
  window_.reset();
  fw_.reset();
  backend_.reset();
  SetEvent(control_->release);
  ASSERT_TRUE(PumpMessages(
      nullptr, [&] { return control_->Finished() == 1; }, 5000));
  Pump(200);  // a message to a window of a backend that is gone would arrive here
}

}  // namespace
}  // namespace pellowin::win32::testing
