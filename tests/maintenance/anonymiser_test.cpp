// Encoded data for the service desk: the random texts' shapes, the rules per table, the transfers'
// value maps and kept fields, the users' secrets, the live data never changed, the decoding by key
// and field name, the header and kind checks of encoded archives, and the decoding into the live
// folder through the restore's install step, wholly old or wholly new when it is killed.
#include "archive_fixture.h"

#include "data/schema_catalogue.h"
#include "foundation/archive_zpk.h"
#include "maintenance/anonymiser.h"
#include "maintenance/archive_files.h"
#include "maintenance/sqx_archiver.h"
#include "platform/error.h"

#include <QRegularExpression>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace dz;

// Every table of a folder's database as text, row by row in rowid order.
std::map<QString, QStringList> Dump(const QString &folder) {
  std::map<QString, QStringList> out;
  Database db(folder, false);
  for (const QString &table : db.tableNames()) {
    Statement s = db.prepare("SELECT * FROM " + QuoteIdentifier(table) + " ORDER BY rowid");
    QStringList &rows = out[table];
    while (s.step()) {
      QStringList row;
      for (int c = 0; c < s.columnCount(); ++c)
        row << s.columnName(c) + "=" + s.column(c).toString();
      rows << row.join("|");
    }
  }
  return out;
}

QVariant Value(const QString &folder, const QString &table, const QString &field, const QString &where) {
  Database db(folder, false);
  return db.scalar("SELECT " + QuoteIdentifier(field) + " FROM " + QuoteIdentifier(table) + " WHERE " +
                   where);
}

class AnonymiserTest : public test::ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    try {
      Fill();
    } catch (const Error &e) {
      FAIL() << (e.text() + " " + e.detail()).toStdString();
    }
  }
  void Fill() {
    Database &firm = Db("DANE.2");
    CreateMissingTables(firm, TableFolder::Firm);
    auto transfer = [&](int id, const QString &payee, const QString &title1, int kind) {
      firm.exec(
          "INSERT INTO \"NPrzelew.DB\" (\"@I\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", \"Tytułem 1\", "
          "\"Tytułem 2\", \"Rodzaj\", \"Nr rachunku odbiorcy\", \"Nazwa zleceniodawcy 1\", \"Lk\") "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {id, payee, "ul. Polna 12 3456", title1, "zapłata", kind, "11 1020 3040", "Beta sp. z o.o.", "01"});
    };
    transfer(1, "Jan Kowalski", "Faktura 12/2026", 0);
    transfer(2, "Jan Kowalski", "Faktura 13/2026", 0);
    transfer(3, "Urząd Skarbowy", "PIT-4R 2026 styczeń", 1);
    transfer(4, "Anna Nowak", "Lp nr 5 faktura 7", 0);
    firm.exec("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\", \"Nip\") VALUES (1, '(ABC)', ?, ?)",
              {"Firma ABC\r\nul. Długa 1", "12 3456"});
    firm.exec("INSERT INTO \"DANE.DB\" VALUES ('bez klucza')");

    Database &bin = Db("BIN");
    bin.exec("UPDATE \"BANKACC.DB\" SET \"Konto\" = '12 3456 7890'");
    bin.exec("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES ('Bank Śląski', '10501234')");
    bin.exec("UPDATE \"FIRM.DB\" SET \"Imię os. reprez.\" = 'Adam', \"Nazwisko os. reprez.\" = 'Ząbek', "
             "\"Imię os. (PIT)\" = 'Ewa', \"Nazwisko os. (PIT)\" = 'Lis', \"Miejscowosc\" = 'Kraków'");
    bin.exec("DELETE FROM \"USERS.DB\"");
    bin.exec("INSERT INTO \"USERS.DB\" (\"@I\", \"Nazwa\", \"Haslo\", \"Imie\", \"Nazwisko\") "
             "VALUES (1, 'ADMIN', 'sol$weryfikator', 'Marek', 'Zając')");
    CloseFolderDatabases();
  }

  // Encodes the kind of data and returns the folder the APK unpacked into.
  QString Encode(int kind, const QString &folder, QString *apk = nullptr) {
    QString spa;
    {
      TAnonim anonim(host);
      spa = anonim.EncodeData(kind, Path(folder), false, true);
    }
    const EncodedNames names = EncodedNamesOf(kind, Vars().FirmNo);
    EXPECT_EQ(spa, JoinPath(Vars().WorkDir, names.compressed));
    const QString out = Path("wypakowane" + QString::number(kind));
    QDir().mkpath(out);
    SqxArchiver().ExtractArchive(spa, out, false, "*");
    const QString container = JoinPath(out, names.container);
    if (apk)
      *apk = container;
    int64_t counter = 0;
    UnpackArchive(container, JoinPath(out, "dane"), nullptr, counter);
    return JoinPath(out, "dane");
  }
  RestoreHooks Hooks() {
    RestoreHooks h;
    h.closeConnections = [](int) { CloseFolderDatabases(); };
    return h;
  }
  // The firm's data encoded into Dane2.spa in WorkDir, then a transfer added to the live data: a
  // decoding brings back the data as they were encoded, without it.
  QString EncodeFirmThenAdd() {
    QString spa;
    {
      TAnonim anonim(host);
      spa = anonim.EncodeData(2, Path("DANE.2"), false, true);
    }
    Db("DANE.2").exec("INSERT INTO \"NPrzelew.DB\" (\"@I\", \"Nazwa odbiorcy 1\") VALUES (9, 'Nowy')");
    CloseFolderDatabases();
    return spa;
  }
};

TEST(RandomizeText, KeepsTheShapesAndDrawsAfresh) {
  QRandomGenerator random(7);
  const struct {
    QString text;
    QString shape;
  } cases[] = {
      {"12 3456", "^[0-9]{2} [0-9]{4}$"},
      {"(ABC)", "^\\([a-y]{3}\\)$"},
      {"Żółć-\"x\" 'y' [1]{2}\r\n", "^[a-y]{4}-\"[a-y]\" '[a-y]' \\[[0-9]\\]\\{[0-9]\\}\r\n$"},
      {"", "^$"},
  };
  for (const auto &c : cases)
    EXPECT_TRUE(QRegularExpression(c.shape).match(RandomizeText(c.text, random)).hasMatch())
        << c.text.toStdString();
  QSet<QString> drawn;
  for (int i = 0; i < 20; ++i)
    drawn.insert(RandomizeText("Kowalski Jan", random));
  EXPECT_GT(drawn.size(), 1);
  for (int i = 0; i < 200; ++i)
    EXPECT_FALSE(RandomizeText("zzzzzzzzzz", random).contains('z'));
}

TEST(ValueReplacements, EqualInOneMapAndRunOnlyInTheShapesOfRandomTexts) {
  const ValueReplacements run, other;
  const QString name = QStringLiteral("Kowalski Jan 12 (3)");
  EXPECT_EQ(run(0, name), run(0, QString(name)));
  EXPECT_TRUE(QRegularExpression("^[a-y]{8} [a-y]{3} [0-9]{2} \\([0-9]\\)$").match(run(0, name)).hasMatch());
  // Another map or another run draws afresh (a clash of all 14 draws is beyond chance).
  EXPECT_NE(run(0, name), run(1, name));
  EXPECT_NE(run(0, name), other(0, name));
  EXPECT_NE(run(0, name), run(0, QStringLiteral("Kowalski Jan 12 (4)")));
  EXPECT_FALSE(run(0, QStringLiteral("zzzzzzzzzzzzzzzzzzzz")).contains('z'));
}

TEST_F(AnonymiserTest, FirmTransfersKeepTheirMapsTaxTitlesAndAccountsAndTheLiveDataStay) {
  const auto before = Dump(Path("DANE.2"));
  const QString out = Encode(2, "DANE.2");
  EXPECT_EQ(host.soleUse, 1);
  EXPECT_EQ(host.released, 1);
  EXPECT_EQ(host.closes, host.reopens);
  EXPECT_EQ(Dump(Path("DANE.2")), before);

  auto tv = [&](int id, const QString &field) {
    return Value(out, "NPrzelew.DB", field, "\"@I\" = " + QString::number(id)).toString();
  };
  // Equal payee names, equal replacements; other names differ.
  EXPECT_NE(tv(1, "Nazwa odbiorcy 1"), "Jan Kowalski");
  EXPECT_EQ(tv(1, "Nazwa odbiorcy 1"), tv(2, "Nazwa odbiorcy 1"));
  EXPECT_TRUE(QRegularExpression("^[a-y]{3} [a-y]{8}$").match(tv(1, "Nazwa odbiorcy 1")).hasMatch());
  EXPECT_TRUE(QRegularExpression("^[a-y]{2}[a-y] [a-y]{5} [0-9]{2} [0-9]{4}$")
                  .match(tv(1, "Nazwa odbiorcy 2"))
                  .hasMatch())
      << tv(1, "Nazwa odbiorcy 2").toStdString();
  EXPECT_EQ(tv(1, "Tytułem 2"), tv(4, "Tytułem 2"));
  EXPECT_NE(tv(1, "Tytułem 2"), "zapłata");
  // The first title line of a tax transfer and one with "Lp nr" are as typed.
  EXPECT_NE(tv(1, "Tytułem 1"), "Faktura 12/2026");
  EXPECT_EQ(tv(3, "Tytułem 1"), "PIT-4R 2026 styczeń");
  EXPECT_EQ(tv(4, "Tytułem 1"), "Lp nr 5 faktura 7");
  // The accounts, the payer and the fields of the list stay.
  EXPECT_EQ(tv(2, "Nr rachunku odbiorcy"), "11 1020 3040");
  EXPECT_EQ(tv(2, "Nazwa zleceniodawcy 1"), "Beta sp. z o.o.");
  EXPECT_EQ(tv(2, "Lk"), "01");

  // A fully handled table: shapes kept, a memo as one line.
  EXPECT_TRUE(QRegularExpression("^\\([a-y]{3}\\)$")
                  .match(Value(out, "KONTRAH.DB", "Skrot", "\"@I\" = 1").toString())
                  .hasMatch());
  EXPECT_TRUE(QRegularExpression("^[0-9]{2} [0-9]{4}$")
                  .match(Value(out, "KONTRAH.DB", "Nip", "\"@I\" = 1").toString())
                  .hasMatch());
  EXPECT_TRUE(QRegularExpression("^[a-y]{5} [a-y]{3} [a-y]{3} [a-y]{5} [0-9]$")
                  .match(Value(out, "KONTRAH.DB", "Dane", "\"@I\" = 1").toString())
                  .hasMatch());
  // A table without a key is archived as it stands.
  EXPECT_EQ(Value(out, "DANE.DB", "a", "a = 'bez klucza'").toString(), "bez klucza");
  EXPECT_EQ(ReadArchiveHeaderValue(JoinPath(QFileInfo(out).path(), "Dane2.apk"), 2), "Beta");
}

TEST_F(AnonymiserTest, GeneralDataChangeOnlyTheNamedFieldsAndTheUsersLoseTheirPasswords) {
  const auto before = Dump(Path("BIN"));
  QString apk;
  const QString out = Encode(1, "BIN", &apk);
  // Only our own entries (read before anything opens the copy): no lock or journal file.
  for (const QString &n : QDir(out).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(NeverArchived(n) && n != "dane.sqlite") << n.toStdString();
  EXPECT_EQ(Dump(Path("BIN")), before);
  EXPECT_TRUE(ReadArchiveHeaderValue(apk, 2).startsWith("Dane ogólne (3)"));

  const auto after = Dump(out);
  const auto live = Dump(Path("BIN"));
  // BANK.DB unchanged; BANKACC.DB only in "Konto"; FIRM.DB only in the four names.
  EXPECT_EQ(after.at("BANK.DB"), live.at("BANK.DB"));
  auto without = [](QStringList rows, const QStringList &fields) {
    for (QString &row : rows) {
      QStringList cells = row.split('|');
      for (QString &cell : cells)
        for (const QString &f : fields)
          if (cell.startsWith(f + "="))
            cell = f + "=*";
      row = cells.join('|');
    }
    return rows;
  };
  EXPECT_EQ(without(after.at("BANKACC.DB"), {"Konto"}), without(live.at("BANKACC.DB"), {"Konto"}));
  EXPECT_NE(after.at("BANKACC.DB"), live.at("BANKACC.DB"));
  const QStringList four{"Imię os. reprez.", "Nazwisko os. reprez.", "Imię os. (PIT)", "Nazwisko os. (PIT)"};
  EXPECT_EQ(without(after.at("FIRM.DB"), four), without(live.at("FIRM.DB"), four));
  EXPECT_TRUE(QRegularExpression("^[a-y]{5}$")
                  .match(Value(out, "FIRM.DB", "Nazwisko os. reprez.", "\"@I\" = 1").toString())
                  .hasMatch());
  // Users: no password verifier, random names, the login name kept.
  EXPECT_TRUE(Value(out, "USERS.DB", "Haslo", "\"@I\" = 1").isNull());
  const QString first = Value(out, "USERS.DB", "Imie", "\"@I\" = 1").toString();
  EXPECT_TRUE(QRegularExpression("^[a-y]{5}$").match(first).hasMatch()) << first.toStdString();
  EXPECT_NE(Value(out, "USERS.DB", "Nazwisko", "\"@I\" = 1").toString(), "Zając");
  EXPECT_EQ(Value(out, "USERS.DB", "Nazwa", "\"@I\" = 1").toString(), "ADMIN");
}

TEST_F(AnonymiserTest, DecodingBringsTheTextsBackByKeyAndNameAndKeepsRowsGoneFromTheLiveData) {
  QString apk;
  Encode(2, "DANE.2", &apk);
  QString generalApk;
  Encode(1, "BIN", &generalApk);
  // Rows deleted since the encoding, and a field the live table no longer has at that position.
  Db("DANE.2").exec("DELETE FROM \"NPrzelew.DB\" WHERE \"@I\" = 4");
  CloseFolderDatabases();
  const auto live = Dump(Path("DANE.2"));
  {
    TAnonim anonim(host);
    anonim.DecodeIntoStaging(2, apk, Path("DANE.2"), Path("staging2"));
    anonim.DecodeIntoStaging(1, generalApk, Path("BIN"), Path("staging1"));
  }
  auto decoded = Dump(Path("staging2"));
  const QString gone = Value(Path("staging2"), "NPrzelew.DB", "Nazwa odbiorcy 1", "\"@I\" = 4").toString();
  EXPECT_NE(gone, "Anna Nowak");
  EXPECT_EQ(gone.size(), QString("Anna Nowak").size());
  Database(Path("staging2"), false).exec("DELETE FROM \"NPrzelew.DB\" WHERE \"@I\" = 4");
  decoded = Dump(Path("staging2"));
  EXPECT_EQ(decoded, live);
  // The users' passwords and names come back as well.
  EXPECT_EQ(Dump(Path("staging1")).at("USERS.DB"), Dump(Path("BIN")).at("USERS.DB"));
  EXPECT_EQ(Dump(Path("staging1")).at("FIRM.DB"), Dump(Path("BIN")).at("FIRM.DB"));
}

TEST_F(AnonymiserTest, EncodedHeadersAreCheckedByProgramVersionFamilyAndKind) {
  QDir().mkpath(Path("naglowki"));
  Put("naglowki/plik.inc", "1");
  const struct {
    QString program, version;
    int writtenKind, decodedKind;
    QString refusal; // empty: accepted
    bool ownBox;
  } cases[] = {
      {"RIzuvodiz", "4.02", 2, 2, "", false},
      {"RIzuvodiz", "4.01", 1, 1, "", false},
      {"RIzuvodiz", "3.90", 2, 2,
       "To zakodowane archiwum może być odtworzone tylko w programie RIzuvodiz w.3.9x", true},
      {"RIzuvodiz", "4.10", 2, 2, "Archiwum z nowszej wersji programu (4.10", false},
      {"RIzuvodiz", "5.00", 2, 2, "Archiwum z nowszej wersji programu (5.00", false},
      {"Inny", "4.01", 2, 2,
       "Archiwum z innego programu (Inny).\r\nOdtworzenie danych z tego archiwum nie jest możliwe", false},
      {"RIzuvodiz", "4.01", 2, 1, "Wybrane archiwum zawiera dane firmy Beta zamiast DANYCH OGÓLNYCH", false},
      {"RIzuvodiz", "4.01", 1, 2, "Wybrane archiwum zawiera DANE OGÓLNE zamiast DANYCH WYBRANEJ FIRMY",
       false},
  };
  int n = 0;
  for (const auto &c : cases) {
    const QString apk = Path("naglowki/" + QString::number(++n) + ".apk");
    {
      const ProgramVars saved = Vars();
      Vars().ProductPrefix = c.program;
      Vars().ProgramVersion = c.version;
      int64_t counter = 0;
      PackFilesToArchive(apk, Path("naglowki/plik.inc"), c.writtenKind == 1 ? HeaderNewGeneral : HeaderNew, 3,
                         {}, {}, {}, 1, counter, nullptr);
      PackFilesToArchive(apk, Path("naglowki/brak/*.inc"),
                         c.writtenKind == 1 ? HeaderCompleteGeneral : HeaderComplete, 3, {}, {}, {}, 1,
                         counter, nullptr);
      Vars() = saved;
    }
    SCOPED_TRACE(QString(c.program + " " + c.version).toStdString());
    try {
      CheckEncodedHeader(c.decodedKind, apk);
      EXPECT_TRUE(c.refusal.isEmpty());
    } catch (const Error &e) {
      EXPECT_TRUE(e.text().startsWith(c.refusal) && !c.refusal.isEmpty()) << e.text().toStdString();
      EXPECT_EQ(dynamic_cast<const EncodedVersionRefusal *>(&e) != nullptr, c.ownBox);
    }
  }
}

TEST_F(AnonymiserTest, DecodeArchiveInstallsTheDecodedDataAndRefusesFullArchives) {
  const auto encoded = Dump(Path("DANE.2"));
  const QString spa = EncodeFirmThenAdd();
  host.closes = host.reopens = 0;
  // Full archives are for the restore; a file that is no archive is refused by its header.
  QDir().mkpath(Path("wybor"));
  for (const QString &name : QStringList{"Dane2.zpk", "Dane2.SPK", "Dane2.apk"}) {
    Put("wybor/" + name, "nie archiwum");
    TAnonim anonim(host);
    EXPECT_FALSE(anonim.DecodeArchive(2, Path("DANE.2"), Path("wybor/" + name), Hooks(), nullptr));
  }
  const QString full = "Błąd. Dekodowanie nie zakończyło się pomyślnie.\r\nWybrane archiwum zawiera pełne "
                       "dane. Aby odtworzyć dane z takiego archiwum skorzystaj z funkcji "
                       "Zbiory-Narzędzia-Odtwarzanie";
  ASSERT_EQ(user.texts().size(), 3);
  EXPECT_EQ(user.texts()[0], full);
  EXPECT_EQ(user.texts()[1], full);
  EXPECT_TRUE(user.texts()[2].startsWith("Błąd. Dekodowanie nie zakończyło się pomyślnie.\r\n"));
  EXPECT_EQ(host.closes, 0);
  EXPECT_NE(Dump(Path("DANE.2")), encoded);

  // A No to the question changes nothing; a Yes installs the decoded data.
  user.Clear();
  user.Answer(IdNo, "Dane z firmy: Beta\r\nzarchiwizowane przez: ");
  user.Answer(IdYes, "Dane z firmy: Beta");
  for (bool yes : {false, true}) {
    TAnonim anonim(host);
    EXPECT_EQ(anonim.DecodeArchive(2, Path("DANE.2"), spa, Hooks(), nullptr), yes);
  }
  // The decoded data replace the current ones: No is the question's default answer.
  const ButtonSet asked = ButtonsOf(user.shown().front().request);
  EXPECT_EQ(user.shown().front().request.kind, MsgKind::Confirm);
  EXPECT_EQ(asked.ids.at(size_t(asked.defaultIndex)), IdNo);
  EXPECT_EQ(user.texts().last(), "OK. Dekodowanie zakończone pomyślnie");
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);
  EXPECT_EQ(host.soleUse, host.released);
  EXPECT_EQ(Dump(Path("DANE.2")), encoded);
  EXPECT_EQ(Read(Path("DANE.2/NPRZELEW.INC")), "17");
  EXPECT_TRUE(QDir(Path("DANE.2")).entryList({".odtw-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// The child decodes and dies at the step (killed, or an exception there); the folder then holds
// the live data or the decoded ones, never a mix.
TEST_F(AnonymiserTest, DecodingStoppedAtEachStepLeavesTheFolderWhollyOldOrNew) {
  const auto encoded = Dump(Path("DANE.2"));
  const QString spa = EncodeFirmThenAdd();
  const auto live = Dump(Path("DANE.2"));
  ASSERT_NE(live, encoded);
  const struct {
    const char *step;
    bool kill;
    bool decoded;
  } cases[] = {{"zdekodowane", true, false},  {"sprawdzone", true, false},    {"słowniki", true, false},
               {"przygotowane", true, false}, {"przygotowane", false, false}, {"na miejscu", true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.step) + (c.kill ? " killed" : " thrown"));
    CloseFolderDatabases();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      user.Answer(IdYes, "Dane z firmy: Beta");
      RestoreHooks h = Hooks();
      h.step = [&](const QString &step) {
        if (step != QString::fromUtf8(c.step))
          return;
        if (c.kill)
          ::raise(SIGKILL);
        throw Error("przerwane w teście");
      };
      TAnonim anonim(host);
      const bool decoded = anonim.DecodeArchive(2, Path("DANE.2"), spa, h, nullptr);
      ::_exit(!decoded && user.texts().last().endsWith("przerwane w teście") ? 3 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (c.kill)
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    else
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    FinishInterruptedRestore(Path("DANE.2"));
    EXPECT_EQ(Dump(Path("DANE.2")), c.decoded ? encoded : live);
    EXPECT_EQ(Database(Path("DANE.2"), false).scalar("PRAGMA integrity_check").toString(), "ok");
    if (c.decoded)
      break;
  }
}

} // namespace
