// Test entry: creates the application object offscreen so window tests can build their widgets.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                   : qgetenv("QT_QPA_PLATFORM"));
  // Tests find the source tree's test data (and through it the seed set) here.
  if (qEnvironmentVariableIsEmpty("DZ_TEST_DATA"))
    qputenv("DZ_TEST_DATA", QByteArray(DZ_TEST_DATA_DIR));
  // Qt's dialogs take their dates from the system's locale: Polish, as the program's entry sets it
  // (the variable is gone again once Qt has read it).
  const bool polishDates = qEnvironmentVariableIsEmpty("LC_ALL") && !qEnvironmentVariableIsSet("LC_TIME");
  if (polishDates)
    qputenv("LC_TIME", "pl_PL.UTF-8");
  QApplication app(argc, argv);
  if (polishDates) {
    (void)QLocale::system();
    qunsetenv("LC_TIME");
    ::setlocale(LC_CTYPE, "");
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
