// The application object's guard: an exception thrown in a slot, in the middle of Qt's event
// delivery, reaches the exception handler, is logged and shown, and the event loop goes on.
#include "foundation/codepage.h"
#include "foundation/exception_handler.h"
#include "foundation/progvars.h"
#include "foundation/ui/application.h"
#include "platform/db_errors.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace dz {
namespace {

class ApplicationTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkdir(QStringLiteral("BIN"));
    Vars().MainDir = dir_.path();
  }
  void TearDown() override { ResetProgramVars(); }
  QString Log() const {
    QFile f(dir_.path() + QStringLiteral("/BIN/log.txt"));
    return f.open(QIODevice::ReadOnly) ? FromCp1250(f.readAll()) : QString();
  }
  QTemporaryDir dir_;
};

TEST_F(ApplicationTest, TypedErrorInASlotReachesTheHandler) {
  ScriptedUser user;
  // A signal delivered by the event loop (the timer's event) to a connected slot that throws.
  QTimer source;
  source.setSingleShot(true);
  QObject::connect(&source, &QTimer::timeout,
                   [] { throw KeyViolationError(QStringLiteral("BANK"), QStringLiteral("UNIQUE failed")); });
  bool afterwards = false;
  QTimer::singleShot(300, [&afterwards] {
    afterwards = true; // the loop survived the exception and went on
    QCoreApplication::exit(0);
  });
  source.start(0);
  QCoreApplication::exec();
  EXPECT_TRUE(afterwards);
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Taka pozycja już istnieje")});
  EXPECT_TRUE(Log().contains(QStringLiteral("  Original: Taka pozycja już istnieje [UNIQUE failed]\r\n")));
  EXPECT_FALSE(TerminateRequested());
}

TEST_F(ApplicationTest, AbortAndRaiseAgainEndQuietly) {
  ScriptedUser user;
  QTimer::singleShot(0, [] { throw Abort(); });
  QTimer::singleShot(0, [] { throw TableMissingError(QStringLiteral("nprzelew")); }); // raise again
  QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Brak zbioru: NPRZELEW")});
}

TEST_F(ApplicationTest, FatalFailureEndsTheEventLoop) {
  ScriptedUser user;
  bool reached = false;
  QTimer::singleShot(0, [] { throw Error(QStringLiteral("Nieokreślony użytkownik")); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&reached] {
    reached = true;
    QCoreApplication::exit(0);
  });
  guard.start(2000);
  QCoreApplication::exec();
  EXPECT_FALSE(reached);
  EXPECT_TRUE(TerminateRequested());
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Nieokreślony użytkownik")});
  ClearTerminateRequest();
}

} // namespace
} // namespace dz

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  dz::Application app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
