// The services need a Qt application object for D-Bus, but no screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  // The services connect to the system bus as they start; the tests' own bus replaces this
  // one, and no test reaches the machine's.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/pellowin-test-bus", 1);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
