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

bool Accepted(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ReplyMessage;
}

bool EndOwnSession(QDBusConnection& bus, std::chrono::milliseconds timeout) {
  QDBusMessage lookUp =
      QDBusMessage::createMethodCall(kService, kManagerPath, kManager, "GetSessionByPID");
  lookUp << static_cast<uint>(getpid());
  const QDBusMessage found = Call(bus, lookUp, timeout);
  if (!Accepted(found) || found.arguments().isEmpty()) return false;
  const QString session = found.arguments().first().value<QDBusObjectPath>().path();
  if (session.isEmpty()) return false;
  return Accepted(
      Call(bus, QDBusMessage::createMethodCall(kService, session, kSession, "Terminate"), timeout));
}

}  // namespace

bool RequestPowerAction(int mode, bool /*force*/, std::chrono::milliseconds timeout) {
  const char* method = nullptr;
  switch (mode) {
    case 1:
      method = "PowerOff";
      break;
    case 2:
      method = "Reboot";
      break;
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
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return false;
  if (mode == 3) return EndOwnSession(bus, timeout);
  QDBusMessage request = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, method);
  request << false;  // not interactive: polkit refuses rather than asking for a password
  return Accepted(Call(bus, request, timeout));
}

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

std::future<bool> PowerRequests::Request(int mode, bool force) {
  std::packaged_task<bool()> task(
      [mode, force, timeout = timeout_] { return RequestPowerAction(mode, force, timeout); });
  std::future<bool> answer = task.get_future();
  {
    const std::lock_guard lock(mutex_);
    asked_.push_back(std::move(task));
  }
  wake_.notify_all();
  return answer;
}

void PowerRequests::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || !asked_.empty(); });
    if (asked_.empty()) return;
    std::packaged_task<bool()> task = std::move(asked_.front());
    asked_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace pellowin::linux_desktop
