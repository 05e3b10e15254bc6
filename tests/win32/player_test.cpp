// MP3 playback through MCI's MPEG device, on a tone that with_wine.sh makes for the run.
#include <windows.h>

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win32/win32_player.h"
#include "platform/win32/win32_text.h"
#include "tests/win32/win32_fixtures.h"

namespace pellowin::win32::testing {
namespace {

// Plays a tone, and files that hold no sound, and checks what Mp3Player reports through Playing
// and PlaysStarted. SetUp takes the tone's path from the environment and measures it with MCI
// directly, so the tests' time limits scale with its length. The tests pump messages while they
// wait, since MCI announces the end of a play by a message to a window. The last test goes through
// Win32Backend with a narrow path instead of using a player of its own.
std::wstring TempDirectory() {
  wchar_t path[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, path);
  return path;
}

// The file's length as MCI gives it; 0 when MCI cannot open it.
DWORD LengthMs(const std::wstring& path) {
  MCI_OPEN_PARMSW open{};
  open.lpstrDeviceType = L"mpegvideo";
  open.lpstrElementName = path.c_str();
  // MCI_WAIT holds the call until the open is done, so wDeviceID is valid for the commands below.
  if (mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                      reinterpret_cast<DWORD_PTR>(&open)) != 0)
    return 0;
  MCI_SET_PARMS set{};
  // The length comes back in the device's current time format, so milliseconds are set before it
  // is asked for.
  set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
  mciSendCommandW(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT,
                  reinterpret_cast<DWORD_PTR>(&set));
  MCI_STATUS_PARMS status{};
  status.dwItem = MCI_STATUS_LENGTH;
  mciSendCommandW(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                  reinterpret_cast<DWORD_PTR>(&status));
  mciSendCommandW(open.wDeviceID, MCI_CLOSE, MCI_WAIT, 0);
  return static_cast<DWORD>(status.dwReturn);
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tone = std::getenv("PELLOWIN_TEST_MP3");
    if (!tone || !*tone) GTEST_SKIP() << "PELLOWIN_TEST_MP3 is unset: run under with_wine.sh";
    tone_ = Wide(tone);
    lengthMs_ = LengthMs(tone_);
    // A failed open gives 0 and ends here too. The tone must outlast the 200 ms pumps after which
    // a play is expected to go on.
    ASSERT_GT(lengthMs_, 300u) << "MCI cannot open the tone: are the 32-bit GStreamer base and "
                                  "good plugins installed?";
  }

  // Milliseconds until the player stops, pumping meanwhile; -1 if it plays on past limitMs.
  int MsUntilSilent(const Mp3Player& player, int limitMs) {
    // The unsigned difference stays right when the tick count wraps to 0.
    const DWORD start = GetTickCount();
    if (!PumpMessages(
            nullptr, [&] { return !player.Playing(); }, limitMs))
      return -1;
    return static_cast<int>(GetTickCount() - start);
  }

  std::wstring tone_;
  DWORD lengthMs_ = 0;
};

TEST_F(PlayerTest, PlaysTheFileThreeTimesInARowThenFallsSilent) {
  Mp3Player player;
  player.Play(3, tone_);
  ASSERT_TRUE(player.Playing());
  EXPECT_EQ(player.PlaysStarted(), 1);
  const int ms = MsUntilSilent(player, static_cast<int>(lengthMs_) * 3 + 3000);
  ASSERT_GE(ms, 0) << "still playing";
  EXPECT_EQ(player.PlaysStarted(), 3);
  // For a 1000 ms tone the three plays must take at least 2500 ms; overlapping ones would end near
  // 1000.
  EXPECT_GE(ms, static_cast<int>(lengthMs_) * 5 / 2) << "the plays overlapped or were cut short";
}

TEST_F(PlayerTest, PlayingZeroTimesStopsAndNoOldNoticeStartsItAgain) {
  Mp3Player player;
  player.Play(3, tone_);
  PumpMessages(nullptr, nullptr, 200);
  player.Play(0, tone_);
  EXPECT_FALSE(player.Playing());
  // One and a half lengths outlast the stopped play, so a late notice of its end would arrive
  // within this wait.
  PumpMessages(nullptr, nullptr, static_cast<int>(lengthMs_) * 3 / 2);
  EXPECT_FALSE(player.Playing());
  EXPECT_EQ(player.PlaysStarted(), 1);
}

TEST_F(PlayerTest, ANoticeLeftByTheStoppedPlayDoesNotEndTheNextOne) {
  Mp3Player player;
  player.Play(3, tone_);
  // As MCI posts it when a play ends just as the next is asked for; Wine names no device.
  HWND notify = FindWindowExW(HWND_MESSAGE, nullptr, L"PellowinPlayerNotify", nullptr);
  ASSERT_NE(notify, nullptr);
  // Posted, not sent: it stays in the queue until the pump below, when the second play is already
  // running.
  PostMessageW(notify, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
  player.Play(1, tone_);
  PumpMessages(nullptr, nullptr, 200);
  EXPECT_TRUE(player.Playing());
  // One start for each Play call; the count goes on across calls.
  EXPECT_EQ(player.PlaysStarted(), 2);
}

TEST_F(PlayerTest, ANegativeCountPlaysOnUntilStopped) {
  Mp3Player player;
  player.Play(-1, tone_);
  EXPECT_TRUE(PumpMessages(
      nullptr, [&] { return player.PlaysStarted() >= 3; }, static_cast<int>(lengthMs_) * 3 + 3000));
  EXPECT_TRUE(player.Playing());
  player.Stop();
  EXPECT_FALSE(player.Playing());
}

TEST_F(PlayerTest, AFileThatIsNoMp3IsSilenceAndAGoodOnePlaysAfterIt) {
  const std::wstring notMp3 = TempDirectory() + L"pellowin-not-an-mp3.mp3";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // player opens it.
  std::ofstream(notMp3.c_str(), std::ios::binary) << "not a sound at all, just some text\n";
  const std::wstring cases[] = {
      TempDirectory() + L"pellowin-missing\\none.mp3",
      notMp3,
      L"",
  };
  Mp3Player player;
  for (const std::wstring& path : cases) {
    SCOPED_TRACE(Narrow(path));
    player.Play(3, path);
    EXPECT_FALSE(player.Playing());
    PumpMessages(nullptr, nullptr, 200);
    EXPECT_FALSE(player.Playing());
  }
  DeleteFileW(notMp3.c_str());
  // A play that fails to open is not counted, so the good one below is number 1.
  EXPECT_EQ(player.PlaysStarted(), 0);

  player.Play(1, tone_);
  EXPECT_TRUE(player.Playing());
  EXPECT_GE(MsUntilSilent(player, static_cast<int>(lengthMs_) + 3000), 0);
  EXPECT_EQ(player.PlaysStarted(), 1);
}

TEST_F(PlayerTest, TheBackendPlaysAPathGivenAsGbkTextWithChineseFolders) {
  // %TEMP%\闹钟\铃声.mp3
  const std::wstring folder = TempDirectory() + L"\u95F9\u949F";
  const std::wstring song = folder + L"\\\u94C3\u58F0.mp3";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(tone_.c_str(), song.c_str(), FALSE));
  {
    // The block destroys the backend before the song is deleted and its folder, which must be
    // empty by then, is removed.
    Win32Backend backend(GetModuleHandleW(nullptr), std::make_unique<FakePower>());
    backend.PlayMp3(1, Narrow(song));
    EXPECT_TRUE(backend.Player().Playing());
    EXPECT_GE(MsUntilSilent(backend.Player(), static_cast<int>(lengthMs_) + 3000), 0);
    EXPECT_EQ(backend.Player().PlaysStarted(), 1);
  }
  DeleteFileW(song.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace pellowin::win32::testing
