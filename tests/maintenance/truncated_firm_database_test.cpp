// A firm's database file cut short (as a full disk or a broken copy leaves it), so that it no longer
// opens: a restore of a sound archive brings the firm back with the damaged file kept beside it, and
// the verification rebuilds the firm from what can still be read, or names the file and why not.
#include "archive_fixture.h"

#include "data/database_folder.h"
#include "maintenance/spx_archive.h"
#include "maintenance/spx_restore.h"
#include "maintenance/verify_db.h"
#include "platform/db_catalog.h"
#include "platform/error.h"

#include <QFileInfo>

namespace dz::test {
namespace {

class AnsweringView : public VerifyView {
public:
  bool answer = true;
  QStringList questions;
  bool ConfirmRepair(const QString &q) override {
    questions << q;
    return answer;
  }
};

class TruncatedFirmDatabaseTest : public ArchiveTest, public ::testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    // Enough transfers that the file has pages past the cut.
    Database &firm = Db("DANE.1");
    Database::Transaction t(firm);
    for (int i = 1; i <= 300; ++i)
      firm.exec("INSERT INTO \"NPrzelew.DB\" (\"@I\", \"Tytułem 1\", \"Kwota\") VALUES (?, ?, ?)",
                {i, QString("PRZELEW-%1 ").arg(i, 3, 10, QChar('0')) + QString(60, QChar('x')), i});
    t.commit();
    CloseFolderDatabases();
  }
  QString Folder() { return Path("DANE.1"); }
  QString File() { return Folder() + "/" + Database::fileName(); }
  void Truncate() {
    CloseFolderDatabases();
    QFile f(File());
    ASSERT_GT(f.size(), GetParam() + 8192);
    ASSERT_TRUE(f.resize(GetParam()));
    original_ = Read(File());
  }
  // The files beside the database that keep the damaged one.
  QStringList Kept() {
    return QDir(Folder()).entryList({Database::fileName() + ".uszkodzony-*"}, QDir::Files);
  }
  QByteArray original_;
};

TEST_P(TruncatedFirmDatabaseTest, RestoreBringsTheArchivedFirmBackAndKeepsTheDamagedFile) {
  SpxRequest a;
  a.target = Path("kopia.spx");
  a.items = {{0, 1, "Dane firmy (1) [Alfa]"}};
  RunSpxArchive(host, a, nullptr);
  Truncate();

  SpxRestoreRequest r;
  r.archive = a.target;
  r.info = ReadSpxInfo(r.archive, Path("TEMP/work/ARCHIWUM"), nullptr);
  r.ticked = {true};
  RestoreHooks h;
  h.closeConnections = [](int) { CloseFolderDatabases(); };
  try {
    RunSpxRestore(host, r, h, nullptr);
  } catch (const Error &e) {
    FAIL() << e.text().toStdString() << " / " << e.detail().toStdString();
  }
  Database firm(Folder(), false);
  EXPECT_TRUE(firm.integrityCheck().isEmpty());
  EXPECT_EQ(firm.scalar("SELECT COUNT(*) FROM \"NPrzelew.DB\"").toInt(), 300);
  EXPECT_EQ(firm.scalar("SELECT a FROM \"DANE.DB\"").toString(), "dane firmy Alfa");
  const QStringList kept = Kept();
  ASSERT_EQ(kept.size(), 1) << QDir(Folder()).entryList().join(' ').toStdString();
  EXPECT_EQ(Read(Folder() + "/" + kept[0]), original_);
}

VerifyOutcome Verify(test::ArchiveTestHost &host, const QString &root, int firmNo, AnsweringView &view) {
  VerifyChoice c;
  c.general = false;
  c.currentFirm = true;
  try {
    return RunVerification(host, root, c, firmNo, view);
  } catch (const Error &e) {
    ADD_FAILURE() << e.text().toStdString() << " / " << e.detail().toStdString();
  }
  return {};
}

// A firm whose tables' descriptions lay past the cut: nothing can be read. The question names the
// file and why; the firm gets empty tables and the damaged file is kept.
TEST_P(TruncatedFirmDatabaseTest, VerificationNamesAFileOfWhichNothingCanBeRead) {
  Truncate();
  // Refused: nothing changes.
  AnsweringView no;
  no.answer = false;
  EXPECT_TRUE(Verify(host, Path(""), 1, no).refused);
  EXPECT_EQ(Read(File()), original_);
  EXPECT_TRUE(Kept().isEmpty());
  host.reopens = 0;

  AnsweringView view;
  const VerifyOutcome o = Verify(host, Path(""), 1, view);
  ASSERT_EQ(view.questions.size(), 1);
  const QString q = view.questions[0];
  EXPECT_TRUE(q.startsWith("Uszkodzony plik bazy danych: " + QDir::toNativeSeparators(File()) +
                           "\r\nPrzyczyna: plik jest obcięty."))
      << q.toStdString();
  EXPECT_TRUE(q.contains("Nie da się z niego odczytać żadnych danych")) << q.toStdString();

  const QStringList kept = Kept();
  ASSERT_EQ(kept.size(), 1) << QDir(Folder()).entryList().join(' ').toStdString();
  EXPECT_TRUE(q.contains(kept[0])) << q.toStdString();
  EXPECT_EQ(Read(Folder() + "/" + kept[0]), original_);
  Database firm(Folder(), false);
  EXPECT_TRUE(firm.integrityCheck().isEmpty());
  EXPECT_TRUE(firm.tableExists("NPrzelew.DB"));
  EXPECT_EQ(firm.scalar("SELECT COUNT(*) FROM \"NPrzelew.DB\"").toInt(), 0);
  const QString m = FinalMessage(o);
  EXPECT_TRUE(m.contains(QDir::toNativeSeparators(File()) + " (plik jest obcięty) nie udało się odczytać"))
      << m.toStdString();
  EXPECT_TRUE(m.contains(kept[0])) << m.toStdString();
  EXPECT_EQ(host.reopens, 1);

}

// A firm of few tables, their descriptions before the cut: the rows that can still be read are kept
// and counted, the damaged file kept beside the new one.
TEST_P(TruncatedFirmDatabaseTest, VerificationKeepsAndCountsTheRowsItCanRead) {
  const QString folder = Path("DANE.4");
  QDir().mkpath(folder);
  {
    Database firm(folder, true);
    firm.createTable(FindCatalogueTable("NPrzelew.DB")->def);
    Database::Transaction t(firm);
    for (int i = 1; i <= 300; ++i)
      firm.exec("INSERT INTO \"NPrzelew.DB\" (\"@I\", \"Tytułem 1\", \"Kwota\") VALUES (?, ?, ?)",
                {i, QString("PRZELEW-%1 ").arg(i, 3, 10, QChar('0')) + QString(60, QChar('x')), i});
    t.commit();
  }
  const QString file = folder + "/" + Database::fileName();
  {
    QFile f(file);
    ASSERT_TRUE(f.resize(GetParam()));
  }
  const QByteArray damaged = Read(file);
  AnsweringView view;
  const VerifyOutcome o = Verify(host, Path(""), 4, view);
  ASSERT_EQ(view.questions.size(), 1);
  EXPECT_TRUE(view.questions[0].startsWith("Uszkodzony plik bazy danych: " + QDir::toNativeSeparators(file)))
      << view.questions[0].toStdString();
  EXPECT_TRUE(view.questions[0].contains("Zbudować plik od nowa z danych, które da się z niego odczytać"));

  const QStringList kept = QDir(folder).entryList({Database::fileName() + ".uszkodzony-*"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1) << QDir(folder).entryList().join(' ').toStdString();
  EXPECT_EQ(Read(folder + "/" + kept[0]), damaged);
  Database firm(folder, false);
  EXPECT_TRUE(firm.integrityCheck().isEmpty());
  EXPECT_TRUE(firm.tableExists("KONTRAH.DB")); // the firm's other tables made anew
  const int rows = firm.scalar("SELECT COUNT(*) FROM \"NPrzelew.DB\"").toInt();
  EXPECT_LT(rows, 300);
  if (GetParam() == 20480)
    EXPECT_GT(rows, 0);
  // The rows kept are the archived ones, whole.
  EXPECT_EQ(firm.scalar("SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"Kwota\" = \"@I\" AND "
                        "\"Tytułem 1\" LIKE 'PRZELEW-%'")
                .toInt(),
            rows);
  const QString m = FinalMessage(o);
  EXPECT_TRUE(m.contains(QDir::toNativeSeparators(file) + " (plik jest obcięty) zbudowano od nowa"))
      << m.toStdString();
  EXPECT_TRUE(m.contains(kept[0])) << m.toStdString();
  EXPECT_TRUE(m.contains(QString("DANE.4/NPRZELEW.DB: zachowano %1 ").arg(rows))) << m.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cut, TruncatedFirmDatabaseTest, ::testing::Values(20480, 8192));

} // namespace
} // namespace dz::test
