/*
 * Turns a mode number into D-Bus calls to logind and reports whether they were accepted.
 * RequestPowerAction does so on the calling thread; PowerRequests queues each mode with a promise,
 * which its own thread fulfils in the order asked. The mutex guards the queue and the quit flag
 * and is released during bus calls, so asking does not wait for logind.
 */
#include "platform/linux/logind_power.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>

namespace pellowin::linux_desktop {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

QDBusMessage Call(QDBusConnection& bus, const QDBusMessage& message,
                  std::chrono::milliseconds timeout) {
  return bus.call(message, QDBus::Block, static_cast<int>(timeout.count()));
}

// Errors, a timeout among them, arrive as a message of another type and so count as refusal.
bool Accepted(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ReplyMessage;
}

// Two calls, each with the full timeout, so this can take twice as long as the other modes.
bool EndOwnSession(QDBusConnection& bus, std::chrono::milliseconds timeout) {
  QDBusMessage lookUp =
      QDBusMessage::createMethodCall(kService, kManagerPath, kManager, "GetSessionByPID");
  // The cast fixes the D-Bus argument type as unsigned 32-bit, which the method's signature
  // requires.
  lookUp << static_cast<uint>(getpid());
  const QDBusMessage found = Call(bus, lookUp, timeout);
  if (!Accepted(found) || found.arguments().isEmpty()) return false;
  const QString session = found.arguments().first().value<QDBusObjectPath>().path();
  if (session.isEmpty()) return false;
  return Accepted(
      Call(bus, QDBusMessage::createMethodCall(kService, session, kSession, "Terminate"), timeout));
}

bool Ask(QDBusConnection& bus, int mode, std::chrono::milliseconds timeout) {
  const char* method = nullptr;
  switch (mode) {
    case 1:
      method = "PowerOff";
      break;
    case 2:
      method = "Reboot";
      break;
    // Leaves method null, so mode 3 must branch off before the manager call is built.
    case 3:
      break;
    case 4:
      method = "Suspend";
      break;
    case 5:
      method = "Hibernate";
      break;
    default:
      return false;
  }
  if (!bus.isConnected()) return false;
  if (mode == 3) return EndOwnSession(bus, timeout);
  QDBusMessage request = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, method);
  request << false;  // not interactive: polkit refuses rather than asking for a password
  return Accepted(Call(bus, request, timeout));
}

// A connection of its own, under a name no other holds; a failed one is dropped first, as Qt
// would hand it back again under the same name.
QDBusConnection ConnectSystemBus(const QString& name) {
  QDBusConnection::disconnectFromBus(name);
  return QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
}

}  // namespace

bool RequestPowerAction(int mode, bool /*force*/, std::chrono::milliseconds timeout) {
  QDBusConnection bus = QDBusConnection::systemBus();
  return Ask(bus, mode, timeout);
}

// The thread is the last member declared, so the mutex, queue and flag that Run uses exist before
// it starts.
PowerRequests::PowerRequests(std::chrono::milliseconds timeout)
    : timeout_(timeout), thread_([this] { Run(); }) {}

PowerRequests::~PowerRequests() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::future<bool> PowerRequests::Request(int mode, bool /*force*/) {
  std::promise<bool> answer;
  // Taken before the promise moves into the queue, after which the thread may fulfil it at any
  // moment.
  std::future<bool> future = answer.get_future();
  {
    const std::lock_guard lock(mutex_);
    asked_.emplace_back(mode, std::move(answer));
  }
  wake_.notify_all();
  return future;
}

void PowerRequests::Run() {
  const QString name = QStringLiteral("pellowin-power-%1").arg(reinterpret_cast<quintptr>(this));
  // Connected before anything is asked: at the armed second, the call goes out at once.
  QDBusConnection bus = ConnectSystemBus(name);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || !asked_.empty(); });
    // Tests the queue rather than quit_, so requests still waiting at destruction are made before
    // the thread ends.
    if (asked_.empty()) break;
    // Moved out before the pop destroys the element; the promise then belongs to this thread alone
    // and needs no lock.
    auto [mode, answer] = std::move(asked_.front());
    asked_.pop_front();
    lock.unlock();
    if (!bus.isConnected()) bus = ConnectSystemBus(name);
    answer.set_value(Ask(bus, mode, timeout_));
    lock.lock();
  }
  QDBusConnection::disconnectFromBus(name);  // closed once `bus` lets go of it
}

}  // namespace pellowin::linux_desktop
