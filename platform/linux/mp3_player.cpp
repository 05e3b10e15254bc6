#include "platform/linux/mp3_player.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <mpg123.h>
#include <out123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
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
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);  // the old one closes with other
    return *this;
  }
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

// What tells a file from the one that replaced it under the same path.
struct FileId {
  dev_t device;
  ino_t inode;
  off_t size;
  std::int64_t modifiedNs;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino, st.st_size,
                st.st_mtim.tv_sec * std::int64_t{1000000000} + st.st_mtim.tv_nsec};
}

// A file's decoder, its output format fixed, with its next block of sound decoded ahead.
struct Source {
  FileDescriptor fd;
  Decoder decoder;
  long rate = 0;
  int channels = 0, encoding = 0;
  std::vector<unsigned char> buffer{};
  std::size_t aheadBytes = 0;
  int aheadResult = MPG123_OK;
  bool ahead = false;

  // The next block of sound into buffer: the one decoded ahead first.
  int Read(std::size_t& decoded) {
    if (std::exchange(ahead, false)) {
      decoded = aheadBytes;
      return aheadResult;
    }
    return mpg123_read(decoder.get(), buffer.data(), buffer.size(), &decoded);
  }
};

std::optional<Source> OpenSource(FileDescriptor fd) {
  int error = MPG123_OK;
  Source source{std::move(fd), Decoder(mpg123_new(nullptr, &error))};
  mpg123_handle* decoder = source.decoder.get();
  if (!decoder) return std::nullopt;
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  if (mpg123_open_fd(decoder, source.fd.get()) != MPG123_OK) return std::nullopt;
  if (mpg123_getformat(decoder, &source.rate, &source.channels, &source.encoding) != MPG123_OK)
    return std::nullopt;
  // Keep one output format for the whole file, so repeats need no reopening and leave no gap.
  mpg123_format_none(decoder);
  mpg123_format(decoder, source.rate, source.channels, source.encoding);
  source.buffer.resize(mpg123_outblock(decoder));
  source.aheadResult =
      mpg123_read(decoder, source.buffer.data(), source.buffer.size(), &source.aheadBytes);
  source.ahead = true;
  return source;
}

struct Prepared {
  std::string path;
  FileId id;
  Source source;
  Output output;  // opened on its driver but not started: the device itself is closed
};

std::optional<Prepared> PrepareFile(const std::string& path) {
  FileDescriptor fd(OpenRegularFile(path));
  const std::optional<FileId> id = IdOf(fd.get());
  if (!id) return std::nullopt;
  std::optional<Source> source = OpenSource(std::move(fd));
  if (!source) return std::nullopt;
  return Prepared{path, *id, std::move(*source), nullptr};
}

struct DlClose {
  void operator()(void* module) const { dlclose(module); }
};
using Module = std::unique_ptr<void, DlClose>;

// Where libout123 looks for its output modules: MPG123_MODDIR, else its own folder's mpg123/.
std::string ModuleFolder() {
  if (const char* folder = std::getenv("MPG123_MODDIR")) return folder;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&out123_new), &info) == 0 || !info.dli_fname) return {};
  const std::string library = info.dli_fname;
  return library.substr(0, library.rfind('/') + 1) + "mpg123";
}

// The output modules of the drivers named, kept loaded: libout123 loading them at the second
// then finds them in memory, their libraries bound. The built-in drivers have none.
std::vector<Module> LoadModules(const std::string& drivers) {
  std::vector<Module> modules;
  const std::string folder = ModuleFolder();
  for (std::size_t at = 0; at <= drivers.size();) {
    const std::size_t end = std::min(drivers.find(',', at), drivers.size());
    const std::string file = folder + "/output_" + drivers.substr(at, end - at) + ".so";
    if (Module module{dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)}) {
      modules.push_back(std::move(module));
    }
    at = end + 1;
  }
  return modules;
}

// ALSA's configuration parsed now: opening the device then only checks that its files are
// unchanged. Reached through the ALSA module, which links alsa-lib, so no ALSA headers are needed.
void LoadAlsaConfiguration(const std::vector<Module>& modules) {
  for (const Module& module : modules) {
    if (void* update = dlsym(module.get(), "snd_config_update")) {
      reinterpret_cast<int (*)()>(update)();
    }
  }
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
  std::string path;
};

}  // namespace

// What the caller and the player thread share. The thread plays one request at a time, so a
// new sound starts only once the old one has let go of the output.
struct Mp3Player::Shared {
  explicit Shared(AudioOutput output) : destination(std::move(output)) {}
  void Loop();
  void Run(Request request, std::optional<Prepared> prepared);
  Output OpenOutput() const;
  const char* Drivers() const {
    return destination.driver.empty() ? kDesktopDrivers : destination.driver.c_str();
  }

  const AudioOutput destination;
  std::mutex mutex;
  std::condition_variable wake;
  std::optional<Request> next;          // not yet taken by the thread
  std::optional<std::string> hint;      // a Prepare not yet taken; empty drops what is prepared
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
  shared_->hint.emplace();  // what was prepared serves this call or none
  if (shared_->busy) shared_->next.emplace(Request{id, count, std::move(fd), path});
  shared_->wake.notify_all();
}

void Mp3Player::Prepare(const std::string& path) {
  const std::lock_guard lock(shared_->mutex);
  shared_->hint = path;
  shared_->wake.notify_all();
}

bool Mp3Player::Busy() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->busy;
}

void Mp3Player::Shared::Loop() {
  std::vector<Module> modules;  // loaded with the first hint, kept to the end
  std::optional<Prepared> prepared;
  std::unique_lock lock(mutex);
  for (;;) {
    wake.wait(lock, [this] { return quit || next || hint; });
    if (quit) break;
    if (!next) {
      const std::string path = std::move(*hint);
      hint.reset();
      lock.unlock();
      prepared.reset();  // before the next one is made, so that memory stays flat
      if (!path.empty()) {
        if (modules.empty()) modules = LoadModules(Drivers());
        LoadAlsaConfiguration(modules);
        prepared = PrepareFile(path);
        if (prepared) prepared->output = OpenOutput();
      }
      lock.lock();
      continue;
    }
    Request request = std::move(*next);
    next.reset();
    const std::uint64_t id = request.id;
    lock.unlock();
    // The file and the output are closed when it returns.
    Run(std::move(request), std::exchange(prepared, std::nullopt));
    lock.lock();
    if (asked == id) busy = false;
  }
  ended = true;
  wake.notify_all();
}

// An output opened on the first driver of the list that works (the sound server, where one
// answers, before the sound device), not started. libout123 opens the device only to try it and
// closes it again, so nothing is held until out123_start.
Output Mp3Player::Shared::OpenOutput() const {
  Output output(out123_new());
  if (!output) return nullptr;
  out123_param_int(output.get(), OUT123_FLAGS, OUT123_QUIET);
  if (out123_open(output.get(), Drivers(), OrNull(destination.device)) != OUT123_OK) return nullptr;
  return output;
}

void Mp3Player::Shared::Run(Request request, std::optional<Prepared> prepared) {
  const int count = request.count;
  // What was prepared stands for the file only while the path still names it, unchanged.
  const bool same =
      prepared && prepared->path == request.path && IdOf(request.fd.get()) == prepared->id;
  std::optional<Source> source =
      same ? std::move(prepared->source) : OpenSource(std::move(request.fd));
  Output output = prepared ? std::move(prepared->output) : nullptr;
  prepared.reset();
  if (!source) return;

  // The output opened at arming first; should it fail now, one opened afresh as unprepared.
  auto start = [&](const Output& o) {
    return o &&
           out123_start(o.get(), source->rate, source->channels, source->encoding) == OUT123_OK;
  };
  if (!start(output) && !start(output = OpenOutput())) return;

  std::vector<unsigned char>& buffer = source->buffer;
  for (int played = 0; count < 0 || played < count; ++played) {
    if (played > 0 && mpg123_seek(source->decoder.get(), 0, SEEK_SET) < 0) break;
    for (;;) {
      if (asked != request.id) {
        out123_drop(output.get());
        return;
      }
      size_t decoded = 0;
      const int result = source->Read(decoded);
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
