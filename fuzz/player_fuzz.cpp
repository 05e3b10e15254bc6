// The player's open-and-decode path on mutated MP3 files, into libout123's WAVE writer. Only our
// code is instrumented: the fuzzer steers by how the player handles what libmpg123 reports.
#include <stdlib.h>  // mkdtemp

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/linux/mp3_player.h"

namespace {

// A folder of this process's own for the input and the sound written from it.
class Scratch {
 public:
  Scratch() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pellowin-player-fuzz.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

int OpenFiles() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// Far longer than any input of 70 KB takes to decode into a file, however it is built.
constexpr auto kDecodeLimit = std::chrono::seconds(10);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  const std::string song = scratch / "song.mp3";
  std::ofstream(song, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  const int openBefore = OpenFiles();
  pellowin::linux_desktop::Mp3Player player({"wav", scratch / "played.wav"});
  // Odd sizes play twice, so the seek back to the start for a repeat is reached as well.
  player.Play(size % 2 == 0 ? 1 : 2, song);
  const auto until = std::chrono::steady_clock::now() + kDecodeLimit;
  while (player.Busy()) {
    if (std::chrono::steady_clock::now() > until) {
      std::fprintf(stderr, "the player is still decoding after %lld s\n",
                   static_cast<long long>(kDecodeLimit.count()));
      __builtin_trap();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  player.Stop();
  if (OpenFiles() != openBefore) {
    std::fprintf(stderr, "the player left a file open\n");
    __builtin_trap();
  }
  return 0;
}
