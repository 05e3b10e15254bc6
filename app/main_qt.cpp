// Pellowin on the Linux desktop.
#include <QApplication>
#include <memory>

#include "app/program.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/short_slice.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
  // First, so that every thread started later (the player's, logind's) inherits it.
  pellowin::linux_desktop::AskForShortSlices();
  // Repainting the clock label through X shared memory costs a round trip, and two more
  // wakeups, every second while the program only waits; the socket path costs none.
  // The display connection reads it once; programs started later get the user's environment.
  const bool userSetShm = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
  if (!userSetShm) qputenv("QT_XCB_NO_MITSHM", "1");
  QApplication app(argc, argv);
  if (!userSetShm) qunsetenv("QT_XCB_NO_MITSHM");
  pellowin::qt::QtBackend backend(std::make_unique<pellowin::linux_desktop::LinuxServices>());
  return pellowin::RunProgram(backend);
}
