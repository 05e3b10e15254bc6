#pragma once
// Opens a web address with the shell, and failing that with the browser command registered for
// .htm files; the opening runs on a worker thread, and its outcome comes back as a message.
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace pellowin::win32 {

// Blocks until the shell, or the browser, has the address; true when one of them took it. Needs
// COM on the calling thread.
bool OpenLink(const std::wstring& address);

// The message a link worker posts to its window: wParam is 1 when the address was opened, 0 when
// not; lParam the tag it was started with.
inline constexpr UINT kLinkOpenedMessage = WM_APP + 0x10;

// Runs openers on worker threads, each with COM initialised as the shell needs, and posts each
// outcome to a window. A worker still running when its window or the holder goes finishes on its
// own and posts nothing.
class LinkWorkers {
 public:
  using Opener = std::function<bool(const std::wstring&)>;

  LinkWorkers();
  ~LinkWorkers() { SetWindow(nullptr); }
  LinkWorkers(const LinkWorkers&) = delete;
  LinkWorkers& operator=(const LinkWorkers&) = delete;

  // Where outcomes go from now on; nullptr drops them, those still to come too.
  void SetWindow(HWND window);
  // Starts opener(address) on a new thread and returns at once. False when no thread could be
  // made: nothing was started and nothing will be posted.
  bool Start(Opener opener, std::wstring address, LPARAM tag);

 private:
  struct Gate {
    std::mutex mutex;
    HWND window = nullptr;
  };
  std::shared_ptr<Gate> gate_;
};

}  // namespace pellowin::win32
