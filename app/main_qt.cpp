// Pellowin on the Linux desktop.
#include <QApplication>
#include <memory>

#include "app/program.h"
#include "platform/linux/linux_services.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
  // Repainting the clock label through X shared memory costs a round trip, and two more
  // wakeups, every second while the program only waits; the socket path costs none.
  if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  QApplication app(argc, argv);
  pellowin::qt::QtBackend backend(std::make_unique<pellowin::linux_desktop::LinuxServices>());
  return pellowin::RunProgram(backend);
}
