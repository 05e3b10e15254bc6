// Real decoding of generated MP3 files into libout123's own WAVE file writer.
#include "platform/linux/mp3_player.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/linux/linux_services.h"
#include "tests/linux/fixtures.h"

namespace pellowin::linux_desktop {
namespace {

using namespace std::chrono_literals;
using testing::ElapsedSince;
using testing::FileSize;
using testing::ReadFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WaitUntil;
using testing::WriteFile;

// A generated sine tone and its MP3 encoding.
struct Tone {
  const char* name;
  int rate;
  int channels;
  double seconds;
  // Samples per channel in one MP3 frame: 1152 for MPEG-1 rates, 576 below 32 kHz.
  int frameSamples;

  long SourceFrames() const { return static_cast<long>(rate * seconds); }
};

constexpr double kPitch = 440;
const Tone kMono{"mono", 44100, 1, 0.3, 1152};
const Tone kStereo{"stereo", 22050, 2, 0.3, 576};

// What the WAVE writer left: the format and the samples of a finished file.
struct Wave {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  std::string data;

  long Frames() const { return static_cast<long>(data.size() / (channels * bits / 8)); }
  // Sign changes of the first channel; a sine has two per period.
  long Crossings() const {
    long crossings = 0;
    bool wasNegative = false;
    const std::size_t step = static_cast<std::size_t>(channels) * 2;
    for (std::size_t at = 0; at + 1 < data.size(); at += step) {
      const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(data[at]) |
                                                    static_cast<unsigned char>(data[at + 1]) << 8);
      const bool negative = sample < 0;
      if (at > 0 && negative != wasNegative) ++crossings;
      wasNegative = negative;
    }
    return crossings;
  }
};

std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A finished WAVE file; nullopt while its header does not yet account for its data.
std::optional<Wave> ReadWave(const std::string& path) {
  const std::string bytes = ReadFile(path);
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return std::nullopt;
  if (Le(bytes, 4, 4) != bytes.size() - 8) return std::nullopt;
  Wave wave;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = Le(bytes, at + 4, 4);
    if (at + 8 + size > bytes.size()) return std::nullopt;
    if (id == "fmt " && size >= 16) {
      wave.channels = static_cast<int>(Le(bytes, at + 10, 2));
      wave.rate = static_cast<int>(Le(bytes, at + 12, 4));
      wave.bits = static_cast<int>(Le(bytes, at + 22, 2));
    } else if (id == "data") {
      wave.data = bytes.substr(at + 8, size);
    }
    at += 8 + size + (size & 1);
  }
  if (wave.channels <= 0 || wave.bits != 16) return std::nullopt;
  return wave;
}

// Samples per channel that the output holds: 0 for no file or an empty one.
long PlayedFrames(const std::string& path) {
  if (FileSize(path) <= 0) return 0;
  const std::optional<Wave> wave = ReadWave(path);
  return wave ? wave->Frames() : -1;
}

// A FIFO for the player's raw output that nobody reads until Release: once the pipe is full, the
// player thread's write waits, as it would on a stuck sound device.
class StuckOutput {
 public:
  explicit StuckOutput(const std::string& path) {
    if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path;
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~StuckOutput() {
    done_ = true;
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
  }
  StuckOutput(const StuckOutput&) = delete;
  StuckOutput& operator=(const StuckOutput&) = delete;

  // Bytes in the pipe, not yet read.
  int Held() const {
    int held = 0;
    ioctl(fd_, FIONREAD, &held);
    return held;
  }
  bool Full() const { return Held() >= fcntl(fd_, F_GETPIPE_SZ); }

  // From now on everything written is read and counted.
  void Release() {
    reader_ = std::thread([this] {
      std::vector<char> buffer(1 << 16);
      while (!done_) {
        const ssize_t got = read(fd_, buffer.data(), buffer.size());
        if (got > 0) {
          read_ += got;
          continue;
        }
        if (got == 0) ++ends_;
        std::this_thread::sleep_for(1ms);
      }
    });
  }

  // The bytes read once the last writer has closed the FIFO and nothing is left in it.
  std::optional<long long> ReadToEnd() const {
    const int ends = ends_;
    if (!WaitUntil([&] { return ends_ > ends; }, 5s)) return std::nullopt;
    return read_.load();
  }

 private:
  int fd_ = -1;
  std::atomic<bool> done_{false};
  std::atomic<long long> read_{0};
  std::atomic<int> ends_{0};  // reads that found neither a writer nor anything to read
  std::thread reader_;
};

class Mp3PlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testing::HaveProgram("sox") || !testing::HaveProgram("lame")) {
      GTEST_SKIP() << "sox and lame are needed to make the MP3 files";
    }
    tones_ = new TempDir;
    for (const Tone& tone : {kMono, kStereo}) {
      const std::string wav = *tones_ / (std::string(tone.name) + ".wav");
      const std::string command = "sox -n -r " + std::to_string(tone.rate) + " -c " +
                                  std::to_string(tone.channels) + " " + wav + " synth " +
                                  std::to_string(tone.seconds) + " sine " + std::to_string(kPitch) +
                                  " vol 0.5 && lame --quiet -b 128 " + wav + " " + Mp3(tone);
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
  }
  static void TearDownTestSuite() {
    delete tones_;
    tones_ = nullptr;
  }

  void SetUp() override {
    if (!tones_) GTEST_SKIP() << "no MP3 files to play";
  }

  static std::string Mp3(const Tone& tone) { return *tones_ / (std::string(tone.name) + ".mp3"); }

  // Waits for the player to finish on its own.
  static bool Finishes(const Mp3Player& player) {
    return WaitUntil([&] { return !player.Busy(); }, 5s);
  }

  // Expects the output to be count passes of the tone. Gapless decoding trims the encoder's
  // delay and padding by the LAME tag, so each pass is exact to within one MP3 frame.
  static void ExpectPlayed(const std::string& output, const Tone& tone, int count) {
    const std::optional<Wave> wave = ReadWave(output);
    ASSERT_TRUE(wave) << "no finished WAVE file at " << output;
    EXPECT_EQ(wave->rate, tone.rate);
    EXPECT_EQ(wave->channels, tone.channels);
    EXPECT_NEAR(wave->Frames(), count * tone.SourceFrames(), count * tone.frameSamples);
    const double crossings = 2 * kPitch * tone.seconds * count;
    EXPECT_NEAR(wave->Crossings(), crossings, crossings * 0.02) << "not the tone";
  }

  // Starts an endless play and waits until it has written something.
  static void StartEndless(Mp3Player& player, const std::string& output) {
    player.Play(-1, Mp3(kMono));
    ASSERT_TRUE(player.Busy());
    ASSERT_TRUE(WaitUntil([&] { return FileSize(output) > 8192; }, 5s));
  }

  // True when the output file does not grow any more.
  static bool Still(const std::string& output) {
    const long long before = FileSize(output);
    std::this_thread::sleep_for(100ms);
    return FileSize(output) == before;
  }

  static inline TempDir* tones_ = nullptr;
  TempDir out_;
  const std::string output_ = out_ / "out.wav";
  Mp3Player player_{AudioOutput{"wav", output_}};
};

TEST_F(Mp3PlayerTest, PlaysTheToneCountTimesInTheFilesOwnFormat) {
  for (const Tone& tone : {kMono, kStereo}) {
    long once = 0;
    for (int count : {1, 3}) {
      SCOPED_TRACE(std::string(tone.name) + " x" + std::to_string(count));
      const std::string output = out_ / (std::string(tone.name) + std::to_string(count) + ".wav");
      Mp3Player player(AudioOutput{"wav", output});
      player.Play(count, Mp3(tone));
      ASSERT_TRUE(Finishes(player));
      ExpectPlayed(output, tone, count);
      if (count == 1) {
        once = PlayedFrames(output);
      } else {  // the repeats are whole passes of the same decoded length
        EXPECT_NEAR(PlayedFrames(output), count * once, tone.frameSamples);
      }
    }
  }
}

TEST_F(Mp3PlayerTest, ASecondPlayStopsTheFirst) {
  player_.Play(-1, Mp3(kStereo));
  ASSERT_TRUE(WaitUntil([&] { return FileSize(output_) > 8192; }, 5s));
  const auto start = std::chrono::steady_clock::now();
  player_.Play(1, Mp3(kMono));
  EXPECT_LT(ElapsedSince(start), 500ms);
  ASSERT_TRUE(Finishes(player_));
  // Only the second file's one pass is left: the endless first one wrote nothing more.
  ExpectPlayed(output_, kMono, 1);
  EXPECT_TRUE(Still(output_));
}

TEST_F(Mp3PlayerTest, StoppingEndsAnEndlessPlayAtOnce) {
  const std::string missing = out_ / "missing.mp3";
  const std::vector<std::pair<const char*, std::function<void(Mp3Player&)>>> stoppers{
      {"Play(0, file)", [](Mp3Player& p) { p.Play(0, Mp3(kMono)); }},
      {"Stop()", [](Mp3Player& p) { p.Stop(); }},
      {"Play(1, \"\")", [](Mp3Player& p) { p.Play(1, ""); }},
      {"Play(1, missing)", [&](Mp3Player& p) { p.Play(1, missing); }},
  };
  for (const auto& [name, stop] : stoppers) {
    SCOPED_TRACE(name);
    StartEndless(player_, output_);
    const auto start = std::chrono::steady_clock::now();
    stop(player_);
    EXPECT_LT(ElapsedSince(start), 500ms);
    EXPECT_FALSE(player_.Busy());
    // The player thread lets go at its next block of sound.
    EXPECT_TRUE(WaitUntil([&] { return Still(output_); }, 500ms));
  }
}

TEST_F(Mp3PlayerTest, NeitherStopNorPlayWaitsForAStuckOutput) {
  const long long onePass = kMono.SourceFrames() * 2;  // 16-bit mono
  const long long tolerance = kMono.frameSamples * 2;
  struct Case {
    const char* name;
    std::function<void(Mp3Player&)> call;
    long long playedAfter;  // bytes, besides what the stuck write still had
  };
  const std::vector<Case> cases{
      {"Stop()", [](Mp3Player& p) { p.Stop(); }, 0},
      {"Play(1, file)", [](Mp3Player& p) { p.Play(1, Mp3(kMono)); }, onePass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fifo = out_ / (std::string(c.name) + ".fifo");
    StuckOutput output(fifo);
    Mp3Player player(AudioOutput{"raw", fifo});
    player.Play(-1, Mp3(kMono));
    const bool stuck = WaitUntil([&] { return output.Full(); }, 5s);
    std::this_thread::sleep_for(50ms);  // the writer is waiting now
    auto call = std::async(std::launch::async, [&] { c.call(player); });
    const bool returned = call.wait_for(50ms) == std::future_status::ready;
    const long long held = output.Held();
    output.Release();  // frees a player that waits, so that a failure does not hang the run
    call.wait();
    ASSERT_TRUE(stuck) << "the output never filled up";
    EXPECT_TRUE(returned) << "waited for the stuck output";
    // Once the output moves again, the endless play ends and the new one, if any, plays.
    ASSERT_TRUE(WaitUntil([&] { return !player.Busy(); }, 5s));
    const std::optional<long long> read = output.ReadToEnd();
    ASSERT_TRUE(read) << "the output is still written to";
    const long long after = *read - held;
    EXPECT_GE(after, c.playedAfter - tolerance);
    EXPECT_LE(after, c.playedAfter + tolerance + 16384) << "the endless play went on";
  }
}

TEST_F(Mp3PlayerTest, DestroyingThePlayerWaitsForAStuckOutputOnlyABit) {
  const std::string fifo = out_ / "out.fifo";
  StuckOutput output(fifo);
  auto player = std::make_unique<Mp3Player>(AudioOutput{"raw", fifo});
  player->Play(-1, Mp3(kMono));
  const bool stuck = WaitUntil([&] { return output.Full(); }, 5s);
  auto destroyed = std::async(std::launch::async, [&] { player.reset(); });
  const bool returned = destroyed.wait_for(2s) == std::future_status::ready;
  output.Release();
  destroyed.wait();
  ASSERT_TRUE(stuck) << "the output never filled up";
  EXPECT_TRUE(returned) << "the player's end waited for the stuck output";
  // The thread left behind still ends once the output moves.
  EXPECT_TRUE(output.ReadToEnd());
}

TEST_F(Mp3PlayerTest, DestroyingThePlayerStopsIt) {
  auto player = std::make_unique<Mp3Player>(AudioOutput{"wav", output_});
  StartEndless(*player, output_);
  const auto start = std::chrono::steady_clock::now();
  player.reset();
  EXPECT_LT(ElapsedSince(start), 500ms);
  EXPECT_TRUE(Still(output_));
}

TEST_F(Mp3PlayerTest, WhatIsNoMp3FilePlaysNothingAndThePlayerGoesOn) {
  const std::string zeroBytes = out_ / "empty.mp3";
  const std::string text = out_ / "text.mp3";
  const std::string truncated = out_ / "truncated.mp3";
  WriteFile(zeroBytes, "");
  WriteFile(text, "This is not an MP3 file at all.\nJust some lines of text.\n");
  WriteFile(truncated, ReadFile(Mp3(kMono)).substr(0, 100));
  const std::vector<std::pair<const char*, std::string>> cases{
      {"empty path", ""},
      {"missing file", out_ / "missing.mp3"},
      {"folder", out_.path()},
      {"device", "/dev/zero"},
      {"zero-byte file", zeroBytes},
      {"text file", text},
      {"first 100 bytes of an MP3", truncated},
  };
  for (const auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    std::filesystem::remove(output_);
    const auto start = std::chrono::steady_clock::now();
    player_.Play(1, path);
    EXPECT_LT(ElapsedSince(start), 500ms);
    ASSERT_TRUE(Finishes(player_));
    EXPECT_EQ(PlayedFrames(output_), 0);

    player_.Play(1, Mp3(kMono));
    ASSERT_TRUE(Finishes(player_));
    ExpectPlayed(output_, kMono, 1);
  }
}

// Large or unplayable inputs must neither hold up the caller nor keep the player busy.
TEST_F(Mp3PlayerTest, A200MegabyteFileOfNoAudioIsGivenUpQuickly) {
  const std::string big = out_ / "big.mp3";
  { std::ofstream(big, std::ios::binary); }
  std::filesystem::resize_file(big, 200LL << 20);  // sparse: zeros, no MP3 frame anywhere
  const auto start = std::chrono::steady_clock::now();
  player_.Play(1, big);
  EXPECT_LT(ElapsedSince(start), 500ms);
  ASSERT_TRUE(Finishes(player_));
  EXPECT_LT(ElapsedSince(start), 5s);
  EXPECT_EQ(PlayedFrames(output_), 0);
}

TEST_F(Mp3PlayerTest, NoAudioDeviceIsSilenceAndTheNextCallWorks) {
  Mp3Player deaf{AudioOutput{"wav", out_ / "no/such/folder/out.wav"}};
  deaf.Play(1, Mp3(kMono));
  ASSERT_TRUE(Finishes(deaf));
  deaf.Play(1, Mp3(kMono));
  ASSERT_TRUE(Finishes(deaf));
  player_.Play(1, Mp3(kMono));
  ASSERT_TRUE(Finishes(player_));
  ExpectPlayed(output_, kMono, 1);
}

TEST_F(Mp3PlayerTest, AFifoBlocksNeitherPlayNorThePlayer) {
  const std::string fifo = out_ / "fifo.mp3";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // With no writer, opening it waits; with a silent writer, reading it does.
  for (bool silentWriter : {false, true}) {
    SCOPED_TRACE(silentWriter ? "a writer that writes nothing" : "no writer");
    const int writer = silentWriter ? open(fifo.c_str(), O_RDWR | O_NONBLOCK) : -1;
    auto played = std::async(std::launch::async, [&] { player_.Play(1, fifo); });
    const bool returned = played.wait_for(500ms) == std::future_status::ready;
    const bool finished = returned && WaitUntil([&] { return !player_.Busy(); }, 500ms);
    // Free whatever waits, so that a failure does not hang the run.
    if (writer >= 0) close(writer);
    if (!returned) close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE(returned) << "Play waited on the FIFO";
    EXPECT_TRUE(finished) << "the player waited on the FIFO";
    played.wait();
    ASSERT_TRUE(Finishes(player_));
    EXPECT_EQ(PlayedFrames(output_), 0);
  }
  player_.Play(1, Mp3(kMono));
  ASSERT_TRUE(Finishes(player_));
  ExpectPlayed(output_, kMono, 1);
}

TEST_F(Mp3PlayerTest, AGbkPathPlaysTheFileItNamesOnDisk) {
  // 音乐/歌.mp3: the folder and the file, in UTF-8 on disk and GBK in the program.
  const std::string folder = out_ / "\xE9\x9F\xB3\xE4\xB9\x90";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(Mp3(kMono), folder + "/\xE6\xAD\x8C.mp3");
  LinuxServices services(AudioOutput{"wav", output_});
  services.PlayMp3(1, out_ / "\xD2\xF4\xC0\xD6/\xB8\xE8.mp3");
  ASSERT_TRUE(WaitUntil([&] { return ReadWave(output_).has_value(); }, 3s)) << "nothing played";
  ExpectPlayed(output_, kMono, 1);
}

// Counts the openings of one file, by inotify.
class OpenCount {
 public:
  explicit OpenCount(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) ADD_FAILURE() << "inotify " << path;
  }
  ~OpenCount() { close(fd_); }
  OpenCount(const OpenCount&) = delete;
  OpenCount& operator=(const OpenCount&) = delete;

  // Openings since the last call.
  int Take() {
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        opens += (event->mask & IN_OPEN) != 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opens;
  }

 private:
  int fd_;
};

// How many times the process holds the file open.
int Holdings(const std::string& path) {
  int held = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    held += target == path || target == path + " (deleted)";
  }
  return held;
}

// The process holds the file open, as a prepared player does.
bool HeldOpen(const std::string& path) {
  return Holdings(path) > 0;
}

// Waits until the player holds the file, then a little for the decoding and loading behind it.
bool PreparedNow(const std::string& path) {
  if (!WaitUntil([&] { return HeldOpen(path); }, 5s)) return false;
  std::this_thread::sleep_for(200ms);
  return true;
}

// ALSA on a configuration of its own: the default device is the file plugin over the null one
// (which holds /dev/null while open), each opening of it reads the probe file (a function looks
// the output path up there), and each start of it makes a new numbered file in the audio folder.
class AlsaPrepareTest : public Mp3PlayerTest {
 protected:
  void SetUp() override {
    Mp3PlayerTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directory(audio_);
    WriteFile(probe_, "probe.path \"" + audio_ + "/played.raw\"\n");
  }

  // A new configuration file (a new inode), so that alsa-lib, which keeps what it parsed for
  // the whole process, has to read it again.
  void RenewConfiguration() {
    const std::string fresh = config_ + ".new";
    WriteFile(fresh,
              "pcm.!default { type file; slave.pcm \"null\"; format \"raw\"; truncate false\n"
              "  file { @func refer file \"" +
                  probe_ +
                  "\" name \"probe.path\" } }\n"
                  "pcm.null { type null }\n");
    std::filesystem::rename(fresh, config_);
  }

  int AudioFiles() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(audio_),
                                          std::filesystem::directory_iterator()));
  }

  const std::string audio_ = out_ / "audio";
  const std::string probe_ = out_ / "probe.conf";
  const std::string config_ = out_ / "alsa.conf";
  ScopedEnv env_{"ALSA_CONFIG_PATH", config_};
};

TEST_F(AlsaPrepareTest, APreparedPlayOnlyStartsTheDeviceWhichIsFreeUntilThen) {
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "not prepared");
    RenewConfiguration();
    OpenCount configReads(config_), deviceOpens(probe_);
    const int files = AudioFiles();
    const int heldBefore = Holdings("/dev/null");  // what the null device opens
    Mp3Player player(AudioOutput{"alsa", ""});
    if (prepared) {
      player.Prepare(Mp3(kStereo));
      ASSERT_TRUE(PreparedNow(Mp3(kStereo)));
      EXPECT_GT(configReads.Take(), 0) << "ALSA's configuration was not loaded ahead";
      // Tried at arming, then closed again.
      EXPECT_GT(deviceOpens.Take(), 0) << "the device was not tried ahead";
      EXPECT_EQ(Holdings("/dev/null"), heldBefore) << "the device is held while prepared";
      EXPECT_EQ(AudioFiles(), files) << "the device was started while prepared";
      // Another player has the device meanwhile.
      Mp3Player other(AudioOutput{"alsa", ""});
      other.Play(1, Mp3(kMono));
      ASSERT_TRUE(Finishes(other));
      EXPECT_GT(AudioFiles(), files);
      configReads.Take();
      deviceOpens.Take();
    }
    const int before = AudioFiles();
    player.Play(1, Mp3(kStereo));
    ASSERT_TRUE(Finishes(player));
    EXPECT_GT(deviceOpens.Take(), 0);
    EXPECT_GT(AudioFiles(), before);
    EXPECT_EQ(configReads.Take() > 0, !prepared) << "when ALSA's configuration was read";
  }
}

// A sound server's socket that counts the clients that try it and turns each away.
class RefusingSoundServer {
 public:
  explicit RefusingSoundServer(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    listen(fd_, 8);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        ++tries_;
        close(client);
      }
    });
  }
  ~RefusingSoundServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  RefusingSoundServer(const RefusingSoundServer&) = delete;
  RefusingSoundServer& operator=(const RefusingSoundServer&) = delete;
  int Take() { return tries_.exchange(0); }
  // What came within a while, for a client that may still be on its way.
  int TakeWithin(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (tries_ == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Take();
  }

 private:
  const int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<int> tries_{0};
  std::thread thread_;
};

// With the desktop's drivers, the sound server is looked for when the song is prepared: where
// none answers, the alarm's second goes straight to the sound device.
TEST_F(AlsaPrepareTest, WithoutASoundServerAPreparedPlayDoesNotLookForOne) {
  const std::string socket = out_ / "pulse.socket";
  RefusingSoundServer server(socket);
  const ScopedEnv pulse("PULSE_SERVER", "unix:" + socket);
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "not prepared");
    RenewConfiguration();
    Mp3Player player;
    if (prepared) {
      player.Prepare(Mp3(kStereo));
      ASSERT_TRUE(PreparedNow(Mp3(kStereo)));
      EXPECT_GT(server.TakeWithin(std::chrono::seconds(2)), 0)
          << "the sound server was not looked for ahead";
    }
    const int before = AudioFiles();
    player.Play(1, Mp3(kStereo));
    ASSERT_TRUE(Finishes(player));
    EXPECT_GT(AudioFiles(), before) << "the sound device did not play";
    EXPECT_EQ(server.Take() > 0, !prepared) << "when the sound server was tried";
  }
}

TEST_F(Mp3PlayerTest, APreparedPlayPlaysWhatThePathNamesAtThePlay) {
  // What a fresh decode of each tone gives, three times.
  auto decode = [&](const Tone& tone) {
    const std::string output = out_ / (std::string("fresh-") + tone.name + ".wav");
    Mp3Player fresh(AudioOutput{"wav", output});
    fresh.Play(3, Mp3(tone));
    EXPECT_TRUE(Finishes(fresh));
    return ReadWave(output).value_or(Wave{}).data;
  };
  const std::string mono = decode(kMono), stereo = decode(kStereo);
  ASSERT_FALSE(mono.empty());
  ASSERT_FALSE(stereo.empty());
  const std::string song = out_ / "song.mp3";
  const std::string other = out_ / "other.mp3";
  struct Case {
    const char* name;
    std::function<void()> change;
    const std::string* played;  // nullptr: nothing
  };
  const std::vector<Case> cases{
      {"unchanged", [] {}, &mono},
      {"replaced by another file",
       [&] {
         std::filesystem::copy_file(Mp3(kStereo), other);
         std::filesystem::rename(other, song);
       },
       &stereo},
      {"rewritten in place", [&] { WriteFile(song, ReadFile(Mp3(kStereo))); }, &stereo},
      {"removed", [&] { std::filesystem::remove(song); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output_);
    std::filesystem::copy_file(Mp3(kMono), song, std::filesystem::copy_options::overwrite_existing);
    player_.Prepare(song);
    ASSERT_TRUE(PreparedNow(song));
    c.change();
    player_.Play(3, song);
    ASSERT_TRUE(Finishes(player_));
    if (c.played) {
      const std::optional<Wave> wave = ReadWave(output_);
      ASSERT_TRUE(wave);
      EXPECT_TRUE(wave->data == *c.played) << "not the file the path names at the play";
    } else {
      EXPECT_EQ(PlayedFrames(output_), 0);
    }
  }
}

TEST_F(Mp3PlayerTest, WhatWasPreparedIsLetGo) {
  const std::vector<std::pair<const char*, std::function<void(Mp3Player&)>>> cases{
      {"Prepare(\"\")", [](Mp3Player& p) { p.Prepare(""); }},
      {"Prepare(other file)", [](Mp3Player& p) { p.Prepare(Mp3(kStereo)); }},
      {"Play(other file)", [](Mp3Player& p) { p.Play(1, Mp3(kStereo)); }},
      {"Play(same file)", [](Mp3Player& p) { p.Play(1, Mp3(kMono)); }},
      {"Stop()", [](Mp3Player& p) { p.Stop(); }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    player_.Prepare(Mp3(kMono));
    ASSERT_TRUE(PreparedNow(Mp3(kMono)));
    call(player_);
    EXPECT_TRUE(WaitUntil([&] { return !HeldOpen(Mp3(kMono)); }, 2s));
  }
}

TEST(FileSystemPathTest, GivesTheGbkPathInUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/tmp/x/tone.mp3", "/tmp/x/tone.mp3"},
      {"/tmp/x/\xB8\xE8.mp3", "/tmp/x/\xE6\xAD\x8C.mp3"},
      {"/\xD2\xF4\xC0\xD6/\xD6\xD0\xCE\xC4 a.mp3",
       "/\xE9\x9F\xB3\xE4\xB9\x90/\xE4\xB8\xAD\xE6\x96\x87 a.mp3"},
      {"", ""},
  };
  for (const auto& [gbk, utf8] : cases) EXPECT_EQ(FileSystemPath(gbk), utf8) << gbk;
}

}  // namespace
}  // namespace pellowin::linux_desktop
