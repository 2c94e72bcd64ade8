// The seed set: the shipped dictionaries read into rows of their tables, the default rows of a
// new database and firm, the default program.ini, and the faults of broken seed files.

#include "data/seed_set.h"

#include "foundation/codepage.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz {
namespace {

// Finds the shipped seed files from the test folder: DZ_TEST_DATA if it is set, otherwise the
// folder of this source file. With tests in /p/tests/data, the two steps up lead to /p/data/seed.
// The variable is needed when the tests run where the source path no longer exists.
QString SourceSeedDir() {
  QString tests = qEnvironmentVariable("DZ_TEST_DATA");
  if (tests.isEmpty())
    tests = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath();
  return QDir(tests + QStringLiteral("/../../data/seed")).absolutePath();
}

QString Csv(Dictionary d) {
  return SourceSeedDir() + QStringLiteral("/PREFILES/") + DictionaryCsvName(d);
}

// Opening for writing empties an existing file, so the tests reuse one path for several contents.
// The file is closed on return, before a reader opens it. ASSERT_TRUE leaves only this function
// and requires it to return void.
void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(SeedSet, CsvReaderHandlesQuotesAndLineEnds) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.csv"));
  // One file with the awkward cases together: CRLF and LF line ends, doubled quotes, a comma and a
  // line break inside quotes, a blank line and an empty last value.
  WriteFile(path, "kod,nazwa\r\n1,\"Bank \"\"Silesia\"\", Katowice\"\r\n\r\n2,\"dwie\nlinie\"\n3,\n");
  const auto rows = ReadCsvFile(path);
  // The header is returned as row 0 and the blank line is left out, so the five pieces of text
  // give four rows.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], (QStringList{"1", "Bank \"Silesia\", Katowice"}));
  EXPECT_EQ(rows[2], (QStringList{"2", "dwie\nlinie"}));
  // The comma after 3 still opens a second value, so the row has two entries and not one.
  EXPECT_EQ(rows[3], (QStringList{"3", ""}));

  WriteFile(path, "kod,nazwa\n1,\"bez końca\n");
  try {
    ReadCsvFile(path);
    FAIL() << "an open quote must be refused";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Błędny format pliku słownika")))
        << e.text().toStdString();
    EXPECT_TRUE(e.text().contains(QStringLiteral("(wiersz 2)")));
  }
  EXPECT_THROW(ReadCsvFile(dir.filePath(QStringLiteral("brak.csv"))), Error);

  // A file without the column a dictionary needs names the column.
  WriteFile(path, "kod,miasto\n00-001,Warszawa\n");
  // The file reads well as CSV, but its second column is called "miasto" where the dictionary
  // looks for "miejscowosc". The message must therefore name the column.
  try {
    LoadDictionary(Dictionary::PostCodes, path);
    FAIL();
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().contains(QStringLiteral("\"miejscowosc\""))) << e.text().toStdString();
  }
}

// Each shipped dictionary loads into rows whose fields all belong to its target table and fit it.
TEST(SeedSet, ShippedDictionariesLoadIntoTheirTables) {
  struct Case {
    Dictionary d;
    // A count of 0 means that the number is not fixed. For the postal codes the test asks only
    // that there are some rows.
    size_t rows;
    QStringList fields;
  } cases[] = {
      {Dictionary::Banks, 3156, {"@I", "Nazwa", "Nr banku"}},
      {Dictionary::TaxOffices, 400, {"@I", "Kod", "Nazwa", "Nazwa 1", "Domyślny"}},
      {Dictionary::Countries, 249, {"@I", "Nazwa", "Kod"}},
      {Dictionary::PostCodes, 0, {"@I", "Kod", "Miasto", "IWOJ"}},
  };
  QTemporaryDir dir;
  Database db(dir.path());
  for (const auto &c : cases) {
    SCOPED_TRACE(DictionaryTableName(c.d).toStdString());
    const auto rows = LoadDictionary(c.d, Csv(c.d));
    if (c.rows) {
      EXPECT_EQ(rows.size(), c.rows);
    }
    ASSERT_FALSE(rows.empty());
    // The rows are measured against the catalogue definition of the final table, while
    // FillDictionaryTable further down writes them to a table of their own, such as "PreKRAJ.db".
    const TableDef &target = FindCatalogueTable(DictionaryTargetTable(c.d))->def;
    for (const RowData &r : rows) {
      for (auto it = r.constBegin(); it != r.constEnd(); ++it) {
        const FieldDef *f = target.findField(it.key());
        ASSERT_NE(f, nullptr) << it.key().toStdString();
        // Only text fields have a width to overrun, so other types are checked by name alone.
        if (f->type == FieldType::Alpha) {
          ASSERT_LE(it.value().toString().size(), f->size) << it.value().toString().toStdString();
        }
      }
    }
    // Both lists are sorted because only the set of columns matters, not the order in which the
    // case names them.
    QStringList keys = rows.front().keys();
    QStringList want = c.fields;
    keys.sort();
    want.sort();
    EXPECT_EQ(keys, want);
    // Identifiers run on from 1 without gaps, so the last one equals the number of rows, 3156 for
    // the banks.
    EXPECT_EQ(rows.back().value(QStringLiteral("@I")).toInt(), int(rows.size()));

    // The rows go into a table of the target's structure as they are.
    EXPECT_EQ(FillDictionaryTable(db, c.d, Csv(c.d)), int(rows.size()));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(DictionaryTableName(c.d))).toInt(),
              int(rows.size()));
  }
  // Refilling replaces the rows rather than adding to them.
  EXPECT_EQ(FillDictionaryTable(db, Dictionary::Countries, Csv(Dictionary::Countries)), 249);
  // Were the second fill added to the first, the count would be 498.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"PreKRAJ.db\"")).toInt(), 249);

  const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
  EXPECT_EQ(
      db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"PreBank.db\" WHERE \"Nr banku\" IS NULL")).toInt(), 0);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT \"Nazwa\" FROM \"PreKRAJ.db\" WHERE \"Kod\"='PL'")).toString(),
            QStringLiteral("Polska"));
  // The code is kept as text. As a number, "0202" would lose its leading zero.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT \"Kod\" FROM \"PreUS.db\" WHERE \"Nazwa 1\"=?"),
                      {QStringLiteral("Urząd Skarbowy w Bolesławcu")})
                .toString(),
            QStringLiteral("0202"));
  for (const RowData &r : LoadDictionary(Dictionary::Banks, Csv(Dictionary::Banks)))
    ASSERT_TRUE(eightDigits.match(r.value(QStringLiteral("Nr banku")).toString()).hasMatch());
  // Voivodeships become their statistical codes 2 … 32; Warsaw lies in mazowieckie (14).
  EXPECT_EQ(
      db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"PreKOD.db\" WHERE \"IWOJ\" IS NULL OR \"IWOJ\" % 2 "
                               "<> 0 OR \"IWOJ\" NOT BETWEEN 2 AND 32"))
          .toInt(),
      0);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT \"IWOJ\" FROM \"PreKOD.db\" WHERE \"Kod\"='00-002'")).toInt(),
            14);
  // Indexes count from 0 and the code is twice the index plus two: 15 gives 32 and 4 gives 10. The
  // capital "Ł" is matched as well, and an unknown name gives -1.
  EXPECT_EQ(VoivodeshipIndex(QStringLiteral("zachodniopomorskie")), 15);
  EXPECT_EQ(VoivodeshipIndex(QStringLiteral("Łódzkie")), 4);
  EXPECT_EQ(VoivodeshipIndex(QStringLiteral("Bawaria")), -1);
}

TEST(SeedSet, NewDatabaseAndFirmGetTheDefaultRowsOnce) {
  QTemporaryDir bin, firm;
  Database common(bin.path()), firmDb(firm.path());
  // The tables must exist before the seed rows go in, in both databases.
  CreateMissingTables(common, TableFolder::Common);
  CreateMissingTables(firmDb, TableFolder::Firm);

  const int written = InstallSeedRows(common, SourceSeedDir(), TableFolder::Common);
  EXPECT_EQ(written, 9); // group, five table rights, ADMIN, PLN and its rate
  EXPECT_EQ(common.scalar(QStringLiteral("SELECT \"Nazwa\" FROM \"USERS.DB\" WHERE \"@I\"=1")).toString(),
            QStringLiteral("ADMIN"));
  // Goes through the join and not straight to the group's row, which proves that "@IRights" of the
  // user points at the group that was really written.
  EXPECT_EQ(common
                .scalar(QStringLiteral("SELECT A.\"NAZWA\" FROM \"RIGHTS.DB\" A JOIN \"USERS.DB\" U ON "
                                       "U.\"@IRights\"=A.\"@I\""))
                .toString(),
            QStringLiteral("Administratorzy"));
  EXPECT_EQ(
      common
          .scalar(QStringLiteral("SELECT COUNT(*) FROM \"TBRIGHTS.DB\" WHERE \"@I_WZOR\"=1 AND \"F6\"=1 AND "
                                 "\"F8A\"=1 AND \"TABLENAME\"=?"),
                  {QStringLiteral("URZĘDY SKARBOWE")})
          .toInt(),
      1);
  // The rate hangs on its currency by identifier, so the join fails if the two rows were numbered
  // apart. PLN has the rate 1 and no date.
  EXPECT_EQ(
      common
          .scalar(QStringLiteral("SELECT \"KURS\" FROM \"WALPOZ.DB\" W JOIN \"WALUTY.DB\" C ON "
                                 "W.\"@I_WALUTY\"=C.\"@I\" WHERE C.\"NAZWA_NUM\"=0 AND W.\"DATA\" IS NULL"))
          .toDouble(),
      1.0);
  // A second install finds the tables filled and writes nothing.
  EXPECT_EQ(InstallSeedRows(common, SourceSeedDir(), TableFolder::Common), 0);

  // Twelve of the fifteen rows belong to owner 16, as the next check shows, and at least one of
  // the rest to owner 17.
  EXPECT_EQ(InstallSeedRows(firmDb, SourceSeedDir(), TableFolder::Firm), 15);
  EXPECT_EQ(firmDb.scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tresc.DB\" WHERE \"@Owner\"=16")).toInt(),
            12);
  EXPECT_EQ(firmDb
                .scalar(QStringLiteral("SELECT \"@Owner\" FROM \"Tresc.DB\" WHERE \"Nazwa\"=?"),
                        {QStringLiteral("POD.OD POS.PSÓW")})
                .toInt(),
            17);

  // The firm's defaults come back as values and are not inserted: the nine rows counted above
  // include none for FIRM.DB.
  const RowData firmValues = DefaultFirmValues(SourceSeedDir());
  EXPECT_EQ(firmValues.value(QStringLiteral("Nazwa")).toString(), QStringLiteral("Nazwa Twojej Firmy"));
  EXPECT_EQ(firmValues.value(QStringLiteral("Miejscowosc")).toString(), QStringLiteral("Twoja Miejscowość"));
}

TEST(SeedSet, DefaultProgramIniIsWrittenOnlyWhereMissing) {
  QTemporaryDir bin;
  ASSERT_TRUE(InstallDefaultProgramIni(SourceSeedDir(), bin.path()));
  QFile f(bin.filePath(QStringLiteral("program.ini")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  f.close();
  // The file is decoded before the text checks because "ó" is the single byte F3 on disk, which is
  // not valid UTF-8 at that place.
  const QString text = FromCp1250(bytes);
  EXPECT_TRUE(text.contains(QStringLiteral("[Ogólne]\r\nFirstStart=1\r\n")));
  EXPECT_TRUE(bytes.contains("[Og\xF3lne]")) << "code page 1250 on disk";
  EXPECT_FALSE(text.contains(QStringLiteral("Nazwa programu")))
      << "stamped by the program at close, not shipped";

  // An existing file in any letter case is kept.
  QFile::remove(bin.filePath(QStringLiteral("program.ini")));
  WriteFile(bin.filePath(QStringLiteral("Program.INI")), "[Ogolne]\r\n");
  // The return value tells whether a file was written, so false here means that "Program.INI" was
  // recognised as the existing file.
  EXPECT_FALSE(InstallDefaultProgramIni(SourceSeedDir(), bin.path()));
  EXPECT_FALSE(QFile::exists(bin.filePath(QStringLiteral("program.ini"))));
}

TEST(SeedSet, BrokenRowsFilesNameFileAndLine) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rows.txt"));
  // An unknown table, an unknown field, a value before the first table header, and a field given
  // twice. In the last case "Nazwa" and "nazwa" count as one field.
  const std::pair<const char *, const char *> cases[] = {
      {"[NIEMA.DB]\nx = 1\n", "Nieznana tabela NIEMA.DB"},
      {"[USERS.DB]\nNazwisko = A\nBrakPola = 1\n", "Tabela USERS.DB nie ma pola BrakPola"},
      {"Nazwa = ADMIN\n", "Oczekiwano"},
      {"[USERS.DB]\nNazwa = A\nnazwa = B\n", "podano dwa razy"},
  };
  for (const auto &[content, detail] : cases) {
    WriteFile(path, content);
    try {
      ReadSeedRows(path);
      ADD_FAILURE() << content;
    } catch (const Error &e) {
      // The text opens the same way for each fault, and what exactly is wrong stands in detail(),
      // so both parts are checked.
      EXPECT_TRUE(e.text().startsWith(QStringLiteral("Błąd w pliku danych domyślnych")))
          << e.text().toStdString();
      EXPECT_TRUE(e.detail().contains(QString::fromUtf8(detail))) << e.detail().toStdString();
    }
  }
  // Escapes, comments and empty values.
  WriteFile(path, "# komentarz\n[firm.db]\nnazwa = A\\r\\nB\nNIP =\n");
  const auto rows = ReadSeedRows(path);
  ASSERT_EQ(rows.size(), 1u);
  // Names are brought to the catalogue's spelling: "[firm.db]" becomes "FIRM.DB" and "nazwa"
  // becomes "Nazwa". Later lookups by the declared name depend on it.
  EXPECT_EQ(rows[0].table, QStringLiteral("FIRM.DB"));
  EXPECT_EQ(rows[0].values.value(QStringLiteral("Nazwa")).toString(), QStringLiteral("A\r\nB"));
  // An empty value leaves the field out of the row altogether, which is not the same as setting it
  // to an empty text.
  EXPECT_FALSE(rows[0].values.contains(QStringLiteral("NIP")));

  // A value that does not fit its field is refused at insert, and nothing is written.
  QTemporaryDir bin;
  Database db(bin.path());
  CreateMissingTables(db, TableFolder::Common);
  // The good row comes first on purpose. A count of 0 afterwards shows that it was not left behind
  // when the second one failed.
  std::vector<RowData> bad = {{{QStringLiteral("NAZWA_NUM"), QStringLiteral("0")}},
                              {{QStringLiteral("NAZWA_NUM"), QStringLiteral("nie liczba")}}};
  EXPECT_THROW(InsertRows(db, QStringLiteral("WALUTY.DB"), bad), Error);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"WALUTY.DB\"")).toInt(), 0);
}

} // namespace
} // namespace dz
