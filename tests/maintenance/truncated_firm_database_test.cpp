// A firm's database file cut short (as a full disk or a broken copy leaves it), so that it no longer
// opens: a restore of a sound archive brings the firm back with the damaged file kept beside it, and
// the verification rebuilds the firm from what can still be read, or names the file and why not.
#include "archive_fixture.h"

#include "data/database_folder.h"
#include "maintenance/spx_archive.h"
#include "maintenance/spx_restore.h"
#include "maintenance/verify_db.h"
#include "platform/error.h"

#include <QFileInfo>

namespace dz::test {
namespace {

class AnsweringView : public VerifyView {
public:
  QStringList questions;
  bool ConfirmRepair(const QString &q) override {
    questions << q;
    return true;
  }
};

class TruncatedFirmDatabaseTest : public ArchiveTest, public ::testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    // Enough transfers that the file has pages past the cut.
    Database &firm = Db("DANE.1");
    for (int i = 1; i <= 300; ++i)
      firm.exec("INSERT INTO \"NPrzelew.DB\" (\"@I\", \"Tytułem 1\", \"Kwota\") VALUES (?, ?, ?)",
                {i, QString("PRZELEW-%1 ").arg(i, 3, 10, QChar('0')) + QString(60, QChar('x')), i});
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

INSTANTIATE_TEST_SUITE_P(Cut, TruncatedFirmDatabaseTest, ::testing::Values(20480, 8192));

} // namespace
} // namespace dz::test
