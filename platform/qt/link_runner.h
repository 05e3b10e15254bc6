#pragma once
// Runs link openers, which may block for seconds, each on a thread of its own, and hands each
// outcome back on the thread of the Qt loop through a queued call.
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace pellowin::qt {

class LinkRunner {
 public:
  using Open = std::function<bool()>;             // on the worker; holds all it needs
  using Done = std::function<void(bool opened)>;  // on the loop's thread

  LinkRunner();
  // Drops the outcomes not yet handed back. A worker still running is left to finish on its
  // own: it holds nothing of the runner's but the shared gate, and finds it closed.
  ~LinkRunner();
  LinkRunner(const LinkRunner&) = delete;
  LinkRunner& operator=(const LinkRunner&) = delete;

  // Starts `open` on a new thread and returns at once; `done` runs through the loop once it has
  // ended, unless Close came first.
  void Run(Open open, Done done);
  // From here on no `done` runs, queued or not. The runner stays closed.
  void Close();

 private:
  struct Gate {
    std::mutex mutex;
    QObject* receiver = nullptr;  // lives on the loop's thread; null once closed
  };
  // Queues done(opened) for the loop, if the gate is still open.
  static void Finish(Gate& gate, Done done, bool opened);

  std::shared_ptr<Gate> gate_;
  std::unique_ptr<QObject> receiver_;
};

}  // namespace pellowin::qt
