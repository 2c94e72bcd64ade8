// The home currency at the end of the program's start-up: on a fresh database, as a new user starts
// it, and on one whose currencies table was emptied, the values come from WALUTY.DB's PLN row and
// its rate.
#include "program_environment.h"

#include "app/global_instances.h"
#include "foundation/progvars.h"
#include "platform/db_database.h"
#include "shell/database_root.h"
#include "shell/ui/program_entry.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>
#include "support/patience.h"

namespace {

using namespace dz;

// Starts the whole program on a prepared database folder and copies the two home currency row ids
// out of Vars() at the first idle moment, before the main window is closed. The tests differ only
// in what the folder holds beforehand. After the run they look up the expected rows with SQL and
// compare them with the copies.
class HomeCurrency : public test::ProgramEnvironment {
protected:
  int homeId = 0, homeRateId = 0;
  bool firstIdle = false;

  int Run() {
    QTimer guard;
    FailIfRunHangs(guard);
    return RunProgram({"/DB:" + db}, InstancesWatching([this] {
                        firstIdle = true;
                        homeId = Vars().HomeCurrencyId;
                        homeRateId = Vars().HomeCurrencyRateRowId;
                        // The close is left to a later event, so start-up finishes its idle step
                        // before the main window goes.
                        QTimer::singleShot(20, PMainF, [] { PMainF->close(); });
                      }));
  }
  int Scalar(const QString &sql) { return Bin().scalar(sql).toInt(); }
};

} // namespace

TEST_F(HomeCurrency, AFreshDatabaseGivesThePlnRowAndItsRate) {
  QDir().mkpath(db);
  ScriptedUser user;
  // The folder exists but is empty, so start-up asks about the missing database and needs this Yes
  // to create one.
  user.Answer(IdYes, "nie ma jeszcze bazy danych");
  ASSERT_EQ(Run(), 0);
  ASSERT_TRUE(firstIdle);
  const int pln = Scalar("SELECT \"@I\" FROM \"WALUTY.DB\" WHERE \"NAZWA_NUM\" = 0");
  EXPECT_GT(pln, 0);
  EXPECT_EQ(homeId, pln);
  EXPECT_EQ(homeRateId,
            Scalar("SELECT \"@I\" FROM \"WALPOZ.DB\" WHERE \"@I_WALUTY\" = " + QString::number(pln)));
  // Both ids start at 0, so equality alone could also hold for 0 on both sides.
  EXPECT_GT(homeRateId, 0);
}

TEST_F(HomeCurrency, AnEmptiedTableGetsThePlnRowAgain) {
  QDir().mkpath(db);
  CreateNewDatabase(db, SeedDir());
  // Rates refer to currencies through @I_WALUTY, so both tables are emptied; a leftover rate could
  // otherwise satisfy the last query.
  Bin().exec("DELETE FROM \"WALPOZ.DB\"");
  Bin().exec("DELETE FROM \"WALUTY.DB\"");
  ScriptedUser user;
  ASSERT_EQ(Run(), 0);
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"WALUTY.DB\""), 1);
  const int pln = Scalar("SELECT \"@I\" FROM \"WALUTY.DB\" WHERE \"NAZWA_NUM\" = 0");
  EXPECT_EQ(homeId, pln);
  EXPECT_EQ(homeRateId, Scalar("SELECT \"@I\" FROM \"WALPOZ.DB\" WHERE \"KURS\" = 1 AND \"DATA\" IS NULL"));
  EXPECT_GT(homeRateId, 0);
}
