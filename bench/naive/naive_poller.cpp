// The naive design, for comparison only: a free-running 1000 ms QTimer started at a random
// phase compares the six date and time fields, as text, with the clock on every tick and calls
// logind's PowerOff(false) when they all match. No wall-clock alignment and no catch-up, so a
// tick that skips the target second misses it.
// Usage: naive_poller YEAR MONTH DAY HOUR MINUTE SECOND   (exits after the call)
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() != 6) {
    std::fprintf(stderr, "usage: naive_poller YEAR MONTH DAY HOUR MINUTE SECOND\n");
    return 2;
  }
  QTimer poll;
  poll.setInterval(1000);  // default timer type, as a plain implementation would leave it
  const auto tick = [&] {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    const QStringList fields = {QString::number(d.year()),   QString::number(d.month()),
                                QString::number(d.day()),    QString::number(t.hour()),
                                QString::number(t.minute()), QString::number(t.second())};
    if (fields != args) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
        "PowerOff");
    call << false;
    QDBusConnection::systemBus().call(call, QDBus::Block, 25000);
    app.quit();
  };
  QObject::connect(&poll, &QTimer::timeout, tick);
  // A random phase against the wall-clock second, as a program started at any moment has.
  QTimer::singleShot(QRandomGenerator::global()->bounded(1000), Qt::PreciseTimer, &poll, [&] {
    poll.start();
    tick();
  });
  return app.exec();
}
