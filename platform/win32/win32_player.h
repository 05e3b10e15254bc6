#pragma once
// MP3 playback through MCI: the file is opened as an MPEG device and played again from the
// start each time MCI reports the last play finished, until the count is spent.
#include <windows.h>

#include <string>

namespace pellowin::win32 {

class Mp3Player {
 public:
  Mp3Player();
  ~Mp3Player();
  Mp3Player(const Mp3Player&) = delete;
  Mp3Player& operator=(const Mp3Player&) = delete;

  // Stops and closes what plays, then plays the file count times: 0 only stops, a negative
  // count plays without end. Any MCI error is silence.
  void Play(int count, const std::wstring& path);
  void Stop();
  bool Playing() const { return device_ != 0; }
  int PlaysStarted() const { return started_; }

 private:
  static LRESULT CALLBACK NotifyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool PlayFromStart();
  void Finished(WPARAM result, UINT device);

  HWND notify_ = nullptr;  // a message-only window that receives MCI's notices
  UINT device_ = 0;
  int remaining_ = 0;
  int started_ = 0;
};

}  // namespace pellowin::win32
