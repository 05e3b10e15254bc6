#include "platform/linux/mp3_player.h"

#include <fcntl.h>
#include <mpg123.h>
#include <out123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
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

// Closes the file when playback ends, however it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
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
// when neither is there (OpenAL among them) can hang in their final drain, and Stop waits for it.
constexpr char kDesktopDrivers[] = "pulse,alsa";

}  // namespace

Mp3Player::Mp3Player(AudioOutput output) : output_(std::move(output)) {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

Mp3Player::~Mp3Player() {
  Stop();
}

void Mp3Player::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  stop_ = false;
}

void Mp3Player::Play(int count, const std::string& path) {
  Stop();
  if (count == 0 || path.empty()) return;
  const int fd = OpenRegularFile(path);
  if (fd < 0) return;
  busy_ = true;
  thread_ = std::thread([this, fd, count] {
    Run(fd, count);
    busy_ = false;
  });
}

void Mp3Player::Run(int rawFd, int count) {
  const FileDescriptor fd(rawFd);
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
  const char* driver = output_.driver.empty() ? kDesktopDrivers : output_.driver.c_str();
  if (out123_open(output.get(), driver, OrNull(output_.device)) != OUT123_OK) return;
  if (out123_start(output.get(), rate, channels, encoding) != OUT123_OK) return;

  std::vector<unsigned char> buffer(mpg123_outblock(decoder.get()));
  for (int played = 0; count < 0 || played < count; ++played) {
    if (played > 0 && mpg123_seek(decoder.get(), 0, SEEK_SET) < 0) break;
    for (;;) {
      if (stop_) {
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
