// PINDRIV.DB, the dot-matrix printer drivers: made with every database's common tables, given the
// built-in "EPSON" and "IBM" rows whenever it is found empty, and holding each name once.
#include "data/database_folder.h"
#include "data/pin_drivers.h"
#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "platform/db_errors.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz {
namespace {

// Opens the printer-driver table in a throwaway folder and checks what is found there: the
// built-in control codes, the unique name and the wording of a refused code. SetUp prepares the
// folder, points the shared program variables at it and sets up the table; the tests then call
// OpenPinDrivers, which also refills an empty table. TearDown closes the table ahead of the
// folder's databases and resets the variables, so that one test's state does not reach the next.
class PinDrivers : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    PrepareDatabaseFolder(root.path(), {});
    Vars().MainDir = root.path();
    SetUpPinDriversTable(table);
  }
  void TearDown() override {
    table.close();
    CloseFolderDatabases();
    ResetProgramVars();
  }
  QString Field(const char *name) { return table.fieldByName(QString::fromLatin1(name)).asString(); }

  QTemporaryDir root;
  ZTable table;
};

TEST_F(PinDrivers, AnEmptyTableGetsTheBuiltInDriversAgain) {
  OpenPinDrivers(table);
  EXPECT_EQ(table.OutTableName(), QStringLiteral("STEROWNIKI DRUKAREK TXT"));
  EXPECT_EQ(table.fieldByName("Wysokosc").displayLabel(), QStringLiteral("Wysokość linii"));
  EXPECT_EQ(PinDriverNames(table), QStringList({"EPSON", "IBM"}));
  struct Row {
    const char *field, *epson, *ibm;
  } const rows[] = {
      {"Inicjalizacja", "27,80,15", "15"},
      {"Pica", "27,80", "18"},
      {"Elite", "27,77", "27,58"},
      {"CondenseON", "15", "15"},
      {"CondenseOFF", "", "18"},
      {"BoldON", "27,71", "27,71"},
      {"BoldOFF", "27,72", "27,72"},
      {"SzerokiON", "27,87,1", "27,87,1"},
      {"SzerokiOFF", "27,87,0", "27,87,0"},
      {"Wysokosc", "36", "36"},
  };
  for (const char *name : {"EPSON", "IBM"}) {
    ASSERT_TRUE(table.locate("Nazwa", QString::fromLatin1(name)));
    // The first letter of the name picks the column: 'E' reads the EPSON codes, anything else the
    // IBM ones.
    for (const Row &r : rows)
      EXPECT_EQ(Field(r.field), QString::fromLatin1(name[0] == 'E' ? r.epson : r.ibm))
          << name << " " << r.field;
    EXPECT_GT(table.fieldByName("@I").asInteger(), 0);
  }

  // Deleting every row and opening again brings both back; a table with rows is left alone.
  while (!table.isEmpty())
    table.remove();
  // Refilling belongs to opening, so the emptied table has to be closed before OpenPinDrivers can
  // bring the rows back.
  table.close();
  OpenPinDrivers(table);
  EXPECT_EQ(PinDriverNames(table), QStringList({"EPSON", "IBM"}));
  table.append();
  table.fieldByName("Nazwa").setString("AAA");
  table.post();
  table.close();
  OpenPinDrivers(table);
  // "AAA" was added last but is expected first, so the list does not follow the order of entry.
  // The built-in pair is not added a second time.
  EXPECT_EQ(PinDriverNames(table), QStringList({"AAA", "EPSON", "IBM"}));
}

TEST_F(PinDrivers, ANameIsHeldOnce) {
  OpenPinDrivers(table);
  table.append();
  table.fieldByName("Nazwa").setString("IBM");
  // The refused record is still being inserted after the throw; cancel() drops it before the
  // stored names are read.
  EXPECT_THROW(table.post(), KeyViolationError);
  table.cancel();
  EXPECT_EQ(PinDriverNames(table), QStringList({"EPSON", "IBM"}));
}

// A refused code names the field as the record page shows it.
TEST_F(PinDrivers, ARefusedCodeNamesTheFieldAsShown) {
  OpenPinDrivers(table);
  table.edit();
  // 27 is within 0 to 255 and 300 is not: one number out of range refuses the whole code.
  table.fieldByName("Inicjalizacja").setString("27,300");
  try {
    table.post();
    FAIL() << "posted";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QString::fromUtf8("Pole „Sekwencja początkowa”: kod sterujący to liczby od 0 do 255 "
                                          "oddzielone przecinkami (np. 27,80,15)."));
  }
  table.cancel();
  EXPECT_EQ(PinDriverPostError(QStringLiteral("BoldOFF"), QStringLiteral("x")),
            QString::fromUtf8("Pole „Pogrubiona (bold) - Wyłącz”: kod sterujący to liczby od 0 do 255 "
                              "oddzielone przecinkami (np. 27,80,15)."));
}

} // namespace
} // namespace dz
