// Pellowin on the Linux desktop.
#include <QApplication>
#include <memory>

#include "app/program.h"
#include "platform/linux/linux_services.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  pellowin::qt::QtBackend backend(std::make_unique<pellowin::linux_desktop::LinuxServices>());
  return pellowin::RunProgram(backend);
}
