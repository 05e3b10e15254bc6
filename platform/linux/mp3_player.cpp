#include "platform/linux/mp3_player.h"

#include <fcntl.h>
#include <mpg123.h>
#include <out123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellowin::linux_desktop {
namespace {

struct Mpg123Delete {
  void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};
struct Out123Delete {
  void operator()(out123_handle* h) const { out123_del(h); }
};
using Decoder = std::unique_ptr<mpg123_handle, Mpg123Delete>;
using Output = std::unique_ptr<out123_handle, Out123Delete>;

// Closes the file when playback ends, however it ends, or when a newer call replaces it.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A regular file opened for reading, or -1. O_NONBLOCK keeps a FIFO from blocking the open.
int OpenRegularFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

const char* OrNull(const std::string& s) {
  return s.empty() ? nullptr : s.c_str();
}

// The desktop's sound servers and devices only: other modules libout123 would fall through to
// when neither is there (OpenAL among them) can hang in their final drain, and nothing plays after.
constexpr char kDesktopDrivers[] = "pulse,alsa";

// How long the end of the program waits for the playback to let go of the output.
constexpr auto kEndWait = std::chrono::seconds(1);

struct Request {
  std::uint64_t id;
  int count;
  FileDescriptor fd;
};

}  // namespace

// What the caller and the player thread share. The thread plays one request at a time, so a
// new sound starts only once the old one has let go of the output.
struct Mp3Player::Shared {
  explicit Shared(AudioOutput output) : destination(std::move(output)) {}
  void Loop();
  void Run(Request request);

  const AudioOutput destination;
  std::mutex mutex;
  std::condition_variable wake;
  std::optional<Request> next;          // not yet taken by the thread
  std::atomic<std::uint64_t> asked{0};  // every call counts: a play of an older one stops
  bool busy = false;
  bool quit = false;
  bool ended = false;  // the thread has left its loop
};

Mp3Player::Mp3Player(AudioOutput output) : shared_(std::make_shared<Shared>(std::move(output))) {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  thread_ = std::thread([shared = shared_] { shared->Loop(); });
}

Mp3Player::~Mp3Player() {
  std::unique_lock lock(shared_->mutex);
  shared_->quit = true;
  shared_->next.reset();
  ++shared_->asked;
  shared_->wake.notify_all();
  const bool ended = shared_->wake.wait_for(lock, kEndWait, [this] { return shared_->ended; });
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();  // it holds its own share of the state
  }
}

void Mp3Player::Stop() {
  Play(0, {});
}

void Mp3Player::Play(int count, const std::string& path) {
  FileDescriptor fd(count == 0 || path.empty() ? -1 : OpenRegularFile(path));
  const std::lock_guard lock(shared_->mutex);
  const std::uint64_t id = ++shared_->asked;
  shared_->busy = fd.get() >= 0;
  shared_->next.reset();
  if (!shared_->busy) return;
  shared_->next.emplace(Request{id, count, std::move(fd)});
  shared_->wake.notify_all();
}

bool Mp3Player::Busy() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->busy;
}

void Mp3Player::Shared::Loop() {
  std::unique_lock lock(mutex);
  for (;;) {
    wake.wait(lock, [this] { return quit || next; });
    if (quit) break;
    Request request = std::move(*next);
    next.reset();
    const std::uint64_t id = request.id;
    lock.unlock();
    Run(std::move(request));  // the file and the output are closed when it returns
    lock.lock();
    if (asked == id) busy = false;
  }
  ended = true;
  wake.notify_all();
}

void Mp3Player::Shared::Run(Request request) {
  const FileDescriptor fd = std::move(request.fd);
  const int count = request.count;
  int error = MPG123_OK;
  Decoder decoder(mpg123_new(nullptr, &error));
  if (!decoder) return;
  mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  if (mpg123_open_fd(decoder.get(), fd.get()) != MPG123_OK) return;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK) return;
  // Keep one output format for the whole file, so repeats need no reopening and leave no gap.
  mpg123_format_none(decoder.get());
  mpg123_format(decoder.get(), rate, channels, encoding);

  Output output(out123_new());
  if (!output) return;
  out123_param_int(output.get(), OUT123_FLAGS, OUT123_QUIET);
  const char* driver = destination.driver.empty() ? kDesktopDrivers : destination.driver.c_str();
  if (out123_open(output.get(), driver, OrNull(destination.device)) != OUT123_OK) return;
  if (out123_start(output.get(), rate, channels, encoding) != OUT123_OK) return;

  std::vector<unsigned char> buffer(mpg123_outblock(decoder.get()));
  for (int played = 0; count < 0 || played < count; ++played) {
    if (played > 0 && mpg123_seek(decoder.get(), 0, SEEK_SET) < 0) break;
    for (;;) {
      if (asked != request.id) {
        out123_drop(output.get());
        return;
      }
      size_t decoded = 0;
      const int result = mpg123_read(decoder.get(), buffer.data(), buffer.size(), &decoded);
      if (decoded > 0) out123_play(output.get(), buffer.data(), decoded);
      if (result == MPG123_DONE) break;
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
        out123_drain(output.get());  // what was decoded plays; the rest of a bad file does not
        return;
      }
    }
  }
  out123_drain(output.get());
}

}  // namespace pellowin::linux_desktop
