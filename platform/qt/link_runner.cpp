#include "platform/qt/link_runner.h"

#include <system_error>
#include <thread>

namespace pellowin::qt {

LinkRunner::LinkRunner() : gate_(std::make_shared<Gate>()), receiver_(std::make_unique<QObject>()) {
  gate_->receiver = receiver_.get();
}

LinkRunner::~LinkRunner() {
  Close();
}

void LinkRunner::Close() {
  {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    gate_->receiver = nullptr;  // a worker finishing from now on posts nothing
  }
  receiver_.reset();  // calls already queued for it are deleted unrun
}

void LinkRunner::Run(Open open, Done done) {
  {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    if (!gate_->receiver) return;
  }
  try {
    std::thread([gate = gate_, open = std::move(open), done]() mutable {
      Finish(*gate, std::move(done), open());
    }).detach();
  } catch (const std::system_error&) {
    Finish(*gate_, std::move(done), false);  // no thread to open it on: a failed open
  }
}

void LinkRunner::Finish(Gate& gate, Done done, bool opened) {
  std::lock_guard<std::mutex> lock(gate.mutex);
  if (!gate.receiver) return;
  // Queued to the receiver's thread: posting is safe from any thread, and the receiver cannot
  // go while the gate is held.
  QMetaObject::invokeMethod(
      gate.receiver, [done = std::move(done), opened] { done(opened); }, Qt::QueuedConnection);
}

}  // namespace pellowin::qt
