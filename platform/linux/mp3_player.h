#pragma once
// Plays an MP3 file a number of times on a thread of its own, with libmpg123 decoding into
// libout123. The caller never waits for the sound, and a file that cannot be played is silence.
#include <memory>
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
  // Waits a little for the playback to end; a thread still stuck in the output then is left to
  // the process's exit.
  ~Mp3Player();
  Mp3Player(const Mp3Player&) = delete;
  Mp3Player& operator=(const Mp3Player&) = delete;

  // Stops whatever plays, then plays the file count times in a row: 0 only stops, a negative
  // count plays without end. Only regular files are opened, so a folder, a FIFO or a device
  // can neither block the caller nor the next call. Neither call waits for the player thread:
  // what plays stops at its next block of sound, and the new file starts after it.
  void Play(int count, const std::string& path);
  void Stop();
  // A hint that the file may be played soon: the player thread loads the output's modules and
  // ALSA's configuration, opens the output on its driver (which tries the device and closes it
  // again) and decodes the file's first block, so that a Play of the same unchanged file only
  // starts the device. Nothing of the device is held meanwhile. An empty path, and every Play,
  // drop what was prepared.
  void Prepare(const std::string& path);
  // The last Play has not yet ended.
  bool Busy() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;  // with the player thread, which may outlive the player
  std::thread thread_;
};

}  // namespace pellowin::linux_desktop
