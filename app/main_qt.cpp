// Pellowin on the Linux desktop.
#include <QApplication>

#include "app/program.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  pellowin::qt::QtBackend backend;
  return pellowin::RunProgram(backend);
}
