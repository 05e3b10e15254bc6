// Power requests against a mock logind on a private bus that stands in for the system bus.
#include "platform/linux/logind_power.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <future>
#include <memory>
#include <vector>

#include "platform/linux/linux_services.h"
#include "tests/linux/fixtures.h"

// Checks which logind calls a power mode turns into, and that a refusal, a silent logind, a
// missing logind or a missing bus all come back as false. The suite starts a dbus-daemon of its
// own, points DBUS_SYSTEM_BUS_ADDRESS at it before Qt first connects, and runs python-dbusmock's
// logind template on it. Before each test the mock is started if need be and reset to one session;
// the test then makes its requests and reads the mock's call log over the same bus. The daemon and
// the mock are shared by the whole suite, so a test that stops or freezes the mock must leave it
// in a state from which the next reset can go on.
extern char** environ;

namespace pellowin::linux_desktop {
namespace {

using namespace std::chrono_literals;
using testing::ElapsedSince;
using testing::TempDir;
using testing::WaitUntil;

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

// Starts a program with its output in a file; the pid, or 0.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& log, int stdoutFd = -1) {
  std::vector<char*> args;
  // The pointers reach into argv's own strings, which outlive the call. The cast is needed because
  // posix_spawn takes pointers to non-const char.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries these out in the order they are added. Descriptor 2 has to be the log before
  // 1 is made a copy of it; the other way round, the output would go to the test's own stderr.
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
  }
  pid_t pid = 0;
  // No search through PATH is made here, so the program must be given by its path. The result is
  // an error number, with 0 for success.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Sets the caller's pid to 0, the mark for not running, so a second call does nothing.
void End(pid_t& pid) {
  // Must come before kill, for which 0 means the whole process group and -1 nearly every process.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  kill(pid, SIGCONT);  // a stopped one ends only once it runs again
  // Waits for the real end and reaps the child, so no zombie is left.
  waitpid(pid, nullptr, 0);
  pid = 0;
}

// Qt makes this shared connection on first use, from the address then in the environment. A call
// before SetUpTestSuite has set the variable would tie the process to another bus.
QDBusConnection Bus() {
  return QDBusConnection::systemBus();
}

// Talks to the mock's control interface rather than to logind's. An error or five seconds of
// silence comes back as an error message, so callers look at the reply's type.
QDBusMessage CallMock(const QString& path, const QString& method, const QVariantList& args = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(kService, path, kMock, method);
  message.setArguments(args);
  return Bus().call(message, QDBus::Block, 5000);
}

// One call that the mock logged: the method and its arguments.
struct Call {
  QString method;
  QVariantList args;
  bool operator==(const Call&) const = default;
};

// Lets GoogleTest print a call in a failure message, for example PowerOff(false). It has to be in
// the same namespace as Call to be found.
std::ostream& operator<<(std::ostream& out, const Call& call) {
  QStringList args;
  for (const QVariant& arg : call.args) args << arg.toString();
  return out << call.method.toStdString() << "(" << args.join(", ").toStdString() << ")";
}

// How many connections this process has on the bus.
int OwnConnections() {
  // Counts unique names, those that begin with a colon, since a connection has one of these but
  // may own several others. The shared connection from Bus is counted too, so tests compare with
  // an earlier count. A name that vanishes in between gives pid 0 and does not match.
  int n = 0;
  for (const QString& name : Bus().interface()->registeredServiceNames().value()) {
    if (name.startsWith(':') && Bus().interface()->servicePid(name).value() == uint(getpid())) ++n;
  }
  return n;
}

// Reads the log of one object; the manager and a session have separate ones. A failed read is
// reported as a test failure, because the empty list it returns would otherwise satisfy a test
// that expects no calls.
std::vector<Call> Calls(const QString& path) {
  const QDBusMessage reply = CallMock(path, "GetCalls");
  std::vector<Call> calls;
  if (reply.type() != QDBusMessage::ReplyMessage) {
    ADD_FAILURE() << "GetCalls on " << path.toStdString() << ": "
                  << reply.errorMessage().toStdString();
    return calls;
  }
  // The log is an array of structures: a time, the method's name and an array of variants. The
  // reading has to follow that shape exactly, with every begin matched by its end.
  const QDBusArgument log = reply.arguments().at(0).value<QDBusArgument>();
  log.beginArray();
  while (!log.atEnd()) {
    Call call;
    // Read just to get past it to the name.
    qulonglong time = 0;
    log.beginStructure();
    log >> time >> call.method;
    log.beginArray();
    while (!log.atEnd()) {
      QDBusVariant arg;
      log >> arg;
      // Takes the value out of its D-Bus wrapper, so that it compares equal to a plain false or
      // number in the expected call.
      call.args << arg.variant();
    }
    log.endArray();
    log.endStructure();
    calls.push_back(call);
  }
  log.endArray();
  return calls;
}

// One bus serves all the tests, because Qt keeps its system bus connection and would not follow to
// a second address. The mock may come and go on it.
class LogindPowerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    socket_ = *dir_ / "system_bus_socket";
    const std::string config = *dir_ / "bus.conf";
    // The policy lets any user own any name, which is what allows the mock to take logind's name
    // without being root.
    testing::WriteFile(config, R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)" + socket_ + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)");
    int address[2];
    ASSERT_EQ(pipe(address), 0);
    bus_ =
        Spawn({"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + config, "--print-address=1"},
              *dir_ / "bus.log", address[1]);
    // The parent's copy of the write end must be closed before the reading starts. Otherwise a
    // daemon that died without printing its address would leave the read waiting for ever instead
    // of at end of file.
    close(address[1]);
    std::string line;
    // The daemon prints its address once it listens, so this also waits until clients can connect.
    for (char c; read(address[0], &c, 1) == 1 && c != '\n';) line += c;
    close(address[0]);
    ASSERT_GT(bus_, 0) << "dbus-daemon did not start";
    // Compares the beginning alone, since the daemon adds a guid after the path.
    ASSERT_EQ(line.rfind("unix:path=" + socket_, 0), 0u) << "bus address: " << line;
    address_ = line;
    // Before the process's first system bus connection, which Qt keeps for its lifetime.
    env_ = new testing::ScopedEnv("DBUS_SYSTEM_BUS_ADDRESS", address_);
  }

  static void TearDownTestSuite() {
    // The mock goes before the bus it is connected to. End skips a pid of 0, so this also works
    // after a setup that failed halfway.
    End(mock_);
    End(bus_);
    delete env_;
    env_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }

  static void StartMock() {
    // The mock inherits the private address through environ, which is why the variable has to be
    // set by now.
    mock_ = Spawn({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"},
                  *dir_ / "mock.log");
    ASSERT_GT(mock_, 0);
    // The spawn returns long before Python has loaded the template, so the name on the bus is the
    // sign that the mock is ready.
    ASSERT_TRUE(
        WaitUntil([] { return Bus().interface()->isServiceRegistered(kService).value(); }, 10s))
        << testing::ReadFile(*dir_ / "mock.log");
  }

  static void StopMock() {
    End(mock_);
    // The process is gone by now, but the bus drops its name in its own time, and until then a
    // request could still be sent towards it.
    ASSERT_TRUE(
        WaitUntil([] { return !Bus().interface()->isServiceRegistered(kService).value(); }, 5s));
  }

  void SetUp() override {
    // Nothing here may reach the real system bus: the one Qt uses must be ours.
    ASSERT_STREQ(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), address_.c_str());
    // A second connection, made by the explicit address, against which the shared one is compared.
    // Each bus daemon has its own id.
    QDBusConnection own = QDBusConnection::connectToBus(QString::fromStdString(address_), "own");
    const auto id = [](QDBusConnection bus) {
      return bus
          .call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetId"))
          .arguments()
          .value(0)
          .toString();
    };
    // Needed before the comparison: two failed calls would both give an empty id and pass as
    // equal.
    ASSERT_FALSE(id(own).isEmpty());
    ASSERT_EQ(id(Bus()), id(own)) << "the system bus connection is not the private bus";
    // Frees the name, as connectToBus would hand the next test the old connection under it.
    QDBusConnection::disconnectFromBus("own");
    ResetMock();
  }

  // A fresh logind with one session, ours, and an empty call log.
  void ResetMock() {
    // True for the first test and after StopMock, which leaves the pid at 0.
    if (mock_ == 0) {
      // An ASSERT inside StartMock leaves just that function; this wrapper makes the failure end
      // the reset as well.
      ASSERT_NO_FATAL_FAILURE(StartMock());
    }
    ASSERT_EQ(CallMock(kManagerPath, "Reset").type(), QDBusMessage::ReplyMessage);
    const QDBusMessage added = CallMock(
        kManagerPath, "AddSession",
        {QString("c1"), QString("seat0"), static_cast<uint>(getuid()), QString("tester"), true});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    session_ = added.arguments().value(0).toString();
    // The template lacks it: our own pid's session, and none for any other.
    ASSERT_TRUE(AddMethod(kManagerPath, kManager, "GetSessionByPID", "u", "o",
                          QString("if args[0] != %1:\n"
                                  "    raise dbus.exceptions.DBusException('no session',"
                                  " name='org.freedesktop.login1.NoSessionForPID')\n"
                                  "ret = '%2'")
                              .arg(getpid())
                              .arg(session_)));
    // Comes last, so that the test begins with an empty log whatever the setup has called.
    ASSERT_EQ(CallMock(kManagerPath, "ClearCalls").type(), QDBusMessage::ReplyMessage);
  }

  // The strings in and out are D-Bus signatures: u is an unsigned number, o an object path, b a
  // boolean, and an empty one means nothing. The code is Python that the mock runs at each call,
  // with the arguments in args and the answer in ret. A method that exists already is replaced.
  static bool AddMethod(const QString& path, const QString& interface, const QString& name,
                        const QString& in, const QString& out, const QString& code) {
    return CallMock(path, "AddMethod", {interface, name, in, out, code}).type() ==
           QDBusMessage::ReplyMessage;
  }

  static inline TempDir* dir_ = nullptr;
  static inline testing::ScopedEnv* env_ = nullptr;
  static inline std::string socket_;
  static inline std::string address_;
  static inline pid_t bus_ = 0;
  static inline pid_t mock_ = 0;
  QString session_;
};

TEST_F(LogindPowerTest, EachPowerModeAsksLogindWithoutInteraction) {
  const std::vector<std::pair<int, QString>> modes{
      {1, "PowerOff"}, {2, "Reboot"}, {4, "Suspend"}, {5, "Hibernate"}};
  for (const auto& [mode, method] : modes) {
    for (bool force : {false, true}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (force ? " forced" : ""));
      ASSERT_EQ(CallMock(kManagerPath, "ClearCalls").type(), QDBusMessage::ReplyMessage);
      EXPECT_TRUE(RequestPowerAction(mode, force));
      // The argument is logind's interactive flag, not force, so it is false in both rounds.
      EXPECT_EQ(Calls(kManagerPath), (std::vector<Call>{{method, {false}}}));
      EXPECT_TRUE(Calls(session_).empty());
    }
  }
}

TEST_F(LogindPowerTest, LoggingOffEndsTheSessionOfThisProcess) {
  EXPECT_TRUE(RequestPowerAction(3, false));
  // Logging off takes two steps: the manager is asked for the session of this pid, then the
  // session it names is told to terminate. Each step shows up in the log of its own object.
  EXPECT_EQ(Calls(kManagerPath),
            (std::vector<Call>{{"GetSessionByPID", {static_cast<uint>(getpid())}}}));
  EXPECT_EQ(Calls(session_), (std::vector<Call>{{"Terminate", {}}}));
}

TEST_F(LogindPowerTest, OtherModesAskNothing) {
  // 0 and 6 lie just outside the modes 1 to 5 that do reach logind.
  for (int mode : {0, 6, -1, 100}) {
    SCOPED_TRACE(mode);
    EXPECT_FALSE(RequestPowerAction(mode, true));
  }
  EXPECT_TRUE(Calls(kManagerPath).empty());
  EXPECT_TRUE(Calls(session_).empty());
}

TEST_F(LogindPowerTest, ARefusalIsFalse) {
  const QString refuse =
      "raise dbus.exceptions.DBusException('refused', name='org.freedesktop.DBus.Error."
      "AccessDenied')";
  struct Case {
    const char* name;
    int mode;
    bool onSession;  // the method to replace is the session's, not the manager's
    QString method, in, out, code;
  };
  const std::vector<Case> cases{
      {"power off refused", 1, false, "PowerOff", "b", "", refuse},
      {"suspend refused", 4, false, "Suspend", "b", "", refuse},
      {"no session for us", 3, false, "GetSessionByPID", "u", "o", refuse},
      {"session gone", 3, false, "GetSessionByPID", "u", "o",
       "ret = '/org/freedesktop/login1/session/gone'"},
      {"terminate refused", 3, true, "Terminate", "", "", refuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts GetSessionByPID back and empties the log, so the check of the last call sees this case
    // alone.
    ASSERT_NO_FATAL_FAILURE(ResetMock());
    ASSERT_TRUE(AddMethod(c.onSession ? session_ : kManagerPath, c.onSession ? kSession : kManager,
                          c.method, c.in, c.out, c.code));
    EXPECT_FALSE(RequestPowerAction(c.mode, false));
    const std::vector<Call> calls = Calls(c.onSession ? session_ : kManagerPath);
    // False could also come from a request that was not sent at all, so the refused method must be
    // the last one logged.
    EXPECT_TRUE(!calls.empty() && calls.back().method == c.method) << "not asked";
  }
}

TEST_F(LogindPowerTest, ALogindThatDoesNotAnswerIsFalseAfterTheTimeout) {
  ASSERT_GT(mock_, 0);
  // A stopped process keeps its name on the bus, so calls are delivered but stay unanswered.
  // Ending it would test an immediate error instead.
  ASSERT_EQ(kill(mock_, SIGSTOP), 0);
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RequestPowerAction(mode, false, 200ms));
    EXPECT_GE(ElapsedSince(start), 150ms);
    EXPECT_LT(ElapsedSince(start), 800ms);
  }
  // The loop uses EXPECT, so a failure there still gets here. A mock left stopped would not answer
  // the next test's reset.
  kill(mock_, SIGCONT);
}

TEST_F(LogindPowerTest, NoLogindIsFalseAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StopMock());
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RequestPowerAction(mode, false));
    // With no owner for the name, and no service files in the bus's configuration to start one,
    // the bus itself answers with an error. No timeout has to run out.
    EXPECT_LT(ElapsedSince(start), 500ms);
  }
}

// A logind that takes a second over an answer: it has logged the call before it sleeps.
const QString kSlow = QStringLiteral("time.sleep(1)");

TEST_F(LogindPowerTest, TheServicesExitSystemGoesToLogindWithoutWaitingForIt) {
  struct Case {
    const char* name;
    int mode;
    bool force;
    QString slowMethod;  // empty: logind answers at once
    bool onSession;      // where the slow method and the awaited call are
    Call call;
  };
  const std::vector<Case> cases{
      {"restart, forced", 2, true, "", false, {"Reboot", {false}}},
      {"slow shut-down", 1, false, "PowerOff", false, {"PowerOff", {false}}},
      {"slow log off", 3, false, "Terminate", true, {"Terminate", {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ResetMock());
    const QString path = c.onSession ? session_ : kManagerPath;
    if (!c.slowMethod.isEmpty()) {
      ASSERT_TRUE(AddMethod(path, c.onSession ? kSession : kManager, c.slowMethod,
                            c.onSession ? "" : "b", "", kSlow));
    }
    LinuxServices services;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(services.ExitSystem(c.mode, c.force));
    EXPECT_LT(ElapsedSince(start), 50ms);
    // The mock handles one call at a time, so reading the log may have to wait behind the
    // one-second sleep; the 5 s leave room for that.
    EXPECT_TRUE(WaitUntil([&] { return Calls(path) == std::vector<Call>{c.call}; }, 5s))
        << "logind was not asked";
  }
}

TEST_F(LogindPowerTest, RequestsAreMadeInTurnAndAnsweredLater) {
  ASSERT_TRUE(AddMethod(kManagerPath, kManager, "Reboot", "b", "", kSlow));
  ASSERT_TRUE(AddMethod(kManagerPath, kManager, "Suspend", "b", "",
                        "raise dbus.exceptions.DBusException('refused', "
                        "name='org.freedesktop.DBus.Error.AccessDenied')"));
  PowerRequests requests;
  const auto start = std::chrono::steady_clock::now();
  std::future<bool> reboot = requests.Request(2, false);
  std::future<bool> suspend = requests.Request(4, false);
  EXPECT_LT(ElapsedSince(start), 50ms);
  // The refusal itself would come at once. That it is still missing after half a second, while the
  // reboot sleeps for one, shows that the second request waits for the first to be answered.
  EXPECT_EQ(suspend.wait_for(500ms), std::future_status::timeout) << "not after the reboot";
  ASSERT_EQ(reboot.wait_for(3s), std::future_status::ready);
  EXPECT_TRUE(reboot.get());
  ASSERT_EQ(suspend.wait_for(3s), std::future_status::ready);
  EXPECT_FALSE(suspend.get());
  EXPECT_EQ(Calls(kManagerPath), (std::vector<Call>{{"Reboot", {false}}, {"Suspend", {false}}}));
}

TEST_F(LogindPowerTest, TheBusConnectionIsMadeBeforeAnyRequestAndKept) {
  // Taken before the requests object exists, so the shared connection does not count as its own.
  const int before = OwnConnections();
  {
    PowerRequests requests;
    EXPECT_TRUE(WaitUntil([&] { return OwnConnections() == before + 1; }, 3s))
        << "no connection of its own before a request";
    std::future<bool> first = requests.Request(1, false);
    std::future<bool> second = requests.Request(2, false);
    ASSERT_EQ(second.wait_for(3s), std::future_status::ready);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(Calls(kManagerPath), (std::vector<Call>{{"PowerOff", {false}}, {"Reboot", {false}}}));
    EXPECT_EQ(OwnConnections(), before + 1) << "a request made a connection of its own";
  }
  // The bus may notice the closed connection a little later, hence the wait.
  EXPECT_TRUE(WaitUntil([&] { return OwnConnections() == before; }, 3s))
      << "the connection outlived its requests";
}

TEST_F(LogindPowerTest, WithoutABusARequestIsFalseAndALaterOneConnects) {
  // The bus goes out of reach by its socket's path; connections made before stay.
  const std::string away = socket_ + ".away";
  // The daemon goes on listening on the renamed socket, but a new connection by the old path
  // fails. Renaming it back is enough to restore it.
  ASSERT_EQ(rename(socket_.c_str(), away.c_str()), 0);
  PowerRequests requests;
  std::future<bool> without = requests.Request(1, false);
  // The result is kept and checked after the socket is back, since an ASSERT that left the test
  // here would cut the later tests off from the bus.
  const bool ready = without.wait_for(1s) == std::future_status::ready;
  ASSERT_EQ(rename(away.c_str(), socket_.c_str()), 0);
  ASSERT_TRUE(ready) << "a request without a bus waited";
  EXPECT_FALSE(without.get());
  std::future<bool> with = requests.Request(1, false);
  ASSERT_EQ(with.wait_for(3s), std::future_status::ready);
  EXPECT_TRUE(with.get());
  // One call, not two: the request that failed was not saved up and sent once the bus was back.
  EXPECT_EQ(Calls(kManagerPath), (std::vector<Call>{{"PowerOff", {false}}}));
}

}  // namespace
}  // namespace pellowin::linux_desktop
