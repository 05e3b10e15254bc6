#pragma once
// Plays an MP3 file a number of times on a thread of its own, with libmpg123 decoding into
// libout123. The caller never waits for the sound, and a file that cannot be played is silence.
#include <atomic>
#include <string>
#include <thread>

namespace pellowin::linux_desktop {

// Where the sound goes: libout123's driver and device; empty for the system's default.
struct AudioOutput {
  std::string driver;
  std::string device;
};

class Mp3Player {
 public:
  explicit Mp3Player(AudioOutput output = {});
  ~Mp3Player();
  Mp3Player(const Mp3Player&) = delete;
  Mp3Player& operator=(const Mp3Player&) = delete;

  // Stops whatever plays, then plays the file count times in a row: 0 only stops, a negative
  // count plays without end. Only regular files are opened, so a folder, a FIFO or a device
  // can neither block the caller nor the next call.
  void Play(int count, const std::string& path);
  void Stop();
  // The player thread is still decoding or playing.
  bool Busy() const { return busy_; }

 private:
  void Run(int fd, int count);

  AudioOutput output_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> busy_{false};
};

}  // namespace pellowin::linux_desktop
