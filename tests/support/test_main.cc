// Test entry: creates the application object offscreen so window tests can build their widgets.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                   : qgetenv("QT_QPA_PLATFORM"));
  // Tests find the source tree's test data (and through it the seed set) here.
  if (qEnvironmentVariableIsEmpty("DZ_TEST_DATA"))
    qputenv("DZ_TEST_DATA", QByteArray(DZ_TEST_DATA_DIR));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
