// The files a bank export writes besides its target, through the whole run into a temporary folder:
// one file per payer bank (Multicash/Eliksir, VideoTEL, Veririv KB), the numbered parts of BZWBK24
// with the parts of an earlier run cleared, and the payees file of defCOM; the refusals that leave
// every file as it was and mark nothing; the amounts too wide for a fixed-width field.
#include "bankexport/export_options.h"
#include "bankexport/export_placement.h"
#include "bankexport/export_record.h"
#include "bankexport/export_run.h"
#include "data/przdm_fixture.h"
#include "platform/error.h"
#include "platform/held_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <map>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dz::test {
namespace {

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The lines of a file ended by CR LF; each must be.
QList<QByteArray> Lines(const QByteArray &bytes) {
  QList<QByteArray> lines = bytes.split('\n');
  EXPECT_TRUE(lines.last().isEmpty()) << "the file does not end with CR LF";
  lines.removeLast();
  for (QByteArray &l : lines) {
    EXPECT_TRUE(l.endsWith('\r'));
    l.chop(1);
  }
  return lines;
}

class ExportFilesTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    out = Path(u("eksport"));
    QDir().mkpath(out);
  }

  // A transfer "P" from the payer account as stored (with its check digits apart) to one payee.
  void AddTransfer(const QString &payerAccount, const QString &zlk, qint64 units = 1234500, int kind = 0,
                   const QString &payee = u("Odbiorca")) {
    Db(u("DANE.1"))
        .exec(u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", \"Tytułem "
                "1\", "
                "\"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", \"Nazwa odbiorcy 1\", "
                "\"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Zus\", \"Nr rachunku ZUS\", "
                "\"Wyeksportowany\") VALUES (?, 'P', '2011-04-28', ?, 'PLN', 'Faktura', 'Firma', ?, ?, ?, "
                "'10201026', '0000 1102 0012 3456', '45', ?, ?, 0)"),
              {qint64(kind), units, payerAccount, zlk, payee, qint64(kind == KindZus),
               kind == KindZus ? u("US") : QString()});
  }
  void AddTransfers(int count) {
    for (int i = 0; i < count; ++i)
      AddTransfer(u("1090 1522 0000 0000 5225 5177"), u("94"), 10000 * (i + 1));
  }

  BankExportResult Run(int system, const QString &targetName, ExportOptions options,
                       const BankExportHooks &hooks = {}) {
    BankExportRequest request;
    request.system = system;
    request.target = JoinPath(out, targetName);
    request.options = std::move(options);
    request.transfersTable = true;
    request.firmNo = 1;
    Prz().refresh();
    return RunBankExport(Prz(), request, hooks);
  }
  // The text of the run's failure; empty when it succeeded.
  QString Failure(int system, const QString &targetName, const ExportOptions &options,
                  const BankExportHooks &hooks = {}) {
    try {
      Run(system, targetName, options, hooks);
    } catch (const Error &e) {
      return e.text();
    }
    return {};
  }
  ExportOptions Options(int system, std::initializer_list<std::pair<const char *, QVariant>> values = {}) {
    ExportOptions o = LoadExportOptions(settings, system);
    for (const auto &[name, value] : values)
      o.Set(u(name), value);
    return o;
  }

  // The files of the export folder with their contents.
  std::map<QString, QByteArray> Files() const {
    std::map<QString, QByteArray> files;
    for (const QString &name : QDir(out).entryList(QDir::Files | QDir::Hidden))
      files[name] = ReadAll(JoinPath(out, name));
    return files;
  }
  QStringList Names() const {
    QStringList names;
    for (const auto &[name, bytes] : Files())
      names << name;
    return names;
  }
  int Marked() {
    return int(Db(u("DANE.1"))
                   .scalar(u("SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"Wyeksportowany\" = 1"))
                   .toLongLong());
  }

  QString out;
};

TEST_F(ExportFilesTest, OneFilePerPayerBank) {
  struct Case {
    int system;
    const char *target;
    bool investBank;
    QStringList files; // besides the target, each with one line of the target
  } cases[] = {
      {SysMulticash, "Eliksir.pli", false, {u("10201026.pli"), u("10901522.pli")}},
      {SysMulticash, "Eliksir.pli", true, {u("16800007.pli")}},
      {SysVideoTEL, "Przelewy.imp", false, {u("10201026.imp"), u("10901522.imp")}},
      {SysVeririvKB, "Import.txt", false, {u("10201026.txt"), u("10901522.txt")}},
  };
  // NRB accounts of two banks, stored with blanks between the groups and without them.
  AddTransfer(u("1090 1522 0000 0000 5225 5177"), u("94"));
  AddTransfer(u("102010260000110200123456"), u("11"));
  for (const Case &c : cases) {
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    Db(u("DANE.1")).exec(u("UPDATE \"NPrzelew.DB\" SET \"Wyeksportowany\" = 0"));
    Run(c.system, u(c.target), Options(c.system, {{"CommonFile", false}, {"InvestBank", c.investBank}}));
    const std::map<QString, QByteArray> files = Files();
    QStringList expected = c.files;
    expected << u(c.target);
    expected.sort();
    EXPECT_EQ(Names(), expected) << c.target;
    const QList<QByteArray> target = Lines(files.at(u(c.target)));
    ASSERT_EQ(target.size(), 2) << c.target;
    QList<QByteArray> routed;
    for (const QString &name : c.files)
      routed += Lines(files.at(name));
    // Every line of the target in the file of its bank, the target itself complete.
    EXPECT_EQ(routed.size(), 2) << c.target;
    for (const QByteArray &line : target)
      EXPECT_TRUE(routed.contains(line)) << c.target << ": " << line.toStdString();
    // The payer of the first transfer in the file of its bank.
    if (!c.investBank) {
      EXPECT_TRUE(Lines(files.at(c.files[1])).first().contains("5225")) << c.target;
    }
    EXPECT_EQ(Marked(), 2);
  }
  // Ticked, the box asks for no split.
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  Db(u("DANE.1")).exec(u("UPDATE \"NPrzelew.DB\" SET \"Wyeksportowany\" = 0"));
  Run(SysMulticash, u("Eliksir.pli"), Options(SysMulticash));
  EXPECT_EQ(Names(), QStringList{u("Eliksir.pli")});
}

TEST_F(ExportFilesTest, RefusalsLeaveEveryFileAndMark) {
  AddTransfers(2);
  struct Case {
    int system;
    const char *target;
    ExportOptions options;
    const char *text; // the start of the refusal
    int extraBanks;   // transfers from further banks, one each
  } cases[] = {
      {SysMulticash, "10901522.pli", Options(SysMulticash, {{"CommonFile", false}}),
       "Nazwa pliku docelowego pokrywa się z nazwą pliku banku 10901522", 0},
      {SysVideoTEL, "Przelewy.imp", Options(SysVideoTEL, {{"CommonFile", false}}),
       "Przekroczony zakres NRBZlecCount", 100},
      {SysGoniec, "Przelewy.txt", Options(SysGoniec, {{"DateFormat", u("DD.MM.YYYY")}}),
       "Format daty daje więcej niż 8 znaków: DD.MM.YYYY", 0},
      {SysBankSpoldzielczy, "Przelewy.txt",
       Options(SysBankSpoldzielczy, {{"TransferDate", true}, {"DateFormat", u("YYYY/MM/DD")}}),
       "Format daty daje więcej niż 8 znaków: YYYY/MM/DD", 0},
      {SysDefCOM, "KONTRAHENCI.TXT", Options(SysDefCOM),
       "Nazwa pliku docelowego pokrywa się z nazwą pliku kontrahentów", 0},
  };
  for (const Case &c : cases) {
    for (int i = 0; i < c.extraBanks; ++i)
      AddTransfer(QStringLiteral("%1 0000 0000 0000 0000").arg(20000000 + i), QString());
    // What an earlier run left stays as it was.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    WriteFile(JoinPath(out, u(c.target)), "earlier\r\n");
    WriteFile(JoinPath(out, u("10901522.pli")), "earlier\r\n");
    const std::map<QString, QByteArray> before = Files();
    EXPECT_TRUE(Failure(c.system, u(c.target), c.options).startsWith(u(c.text))) << c.text;
    EXPECT_EQ(Files(), before) << c.text;
    EXPECT_EQ(Marked(), 0) << c.text;
  }
  // With the date not written, a long pattern of Bank Spółdzielczy is no fault.
  EXPECT_EQ(Failure(SysBankSpoldzielczy, u("Przelewy.txt"),
                    Options(SysBankSpoldzielczy, {{"DateFormat", u("YYYY/MM/DD")}})),
            QString());
}

// Another copy holding the database's write lock past the busy timeout when the run would mark
// its rows: the run fails with the busy text before any file is put in place.
TEST_F(ExportFilesTest, ABusyDatabaseAtMarkingLeavesEveryFileAsItWas) {
  AddTransfers(45);
  WriteFile(JoinPath(out, u("Przelewy1.txt")), "earlier\r\n");
  WriteFile(JoinPath(out, u("Przelewy.txt")), "earlier\r\n");
  const std::map<QString, QByteArray> before = Files();
  // The run's own connection waits a tenth of a second for the lock, not ten seconds.
  sqlite3_busy_timeout(Db(u("DANE.1")).handle(), 100);
  {
    Database other(Path(u("DANE.1")), false);
    other.exec(u("BEGIN IMMEDIATE"));
    const QString failure = Failure(SysBZWBK24, u("Przelewy.txt"), Options(SysBZWBK24));
    other.exec(u("ROLLBACK"));
    EXPECT_TRUE(failure.startsWith(u("Baza danych jest zajęta"))) << failure.toStdString();
  }
  sqlite3_busy_timeout(Db(u("DANE.1")).handle(), BusyTimeoutMs());
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(Marked(), 0);
  // Tried again, it puts all the parts in place and marks every row.
  EXPECT_EQ(Failure(SysBZWBK24, u("Przelewy.txt"), Options(SysBZWBK24)), QString());
  EXPECT_EQ(Names(), (QStringList{u("Przelewy1.txt"), u("Przelewy2.txt"), u("Przelewy3.txt")}));
  EXPECT_EQ(Marked(), 45);
}

// Temporary files that killed runs left beside the target (its own, its parts', the files per
// payer bank) are cleared by the next run; other files and the files of a run still writing there
// stay.
TEST_F(ExportFilesTest, TheNextRunClearsStaleTemporaryFilesOfItsTarget) {
  AddTransfers(2);
  const char *stale[] = {"Przelewy.txt.ABCDEFGH.tmp", "przelewy.TXT.QWERTYUI.tmp",
                         "Przelewy12.txt.ASDFGHJK.tmp", "10901522.txt.ZXCVBNMA.tmp"};
  const char *others[] = {"Inny.txt.ABCDEFGH.tmp", "Przelewy.txt.ABC.tmp", "Przelewy.txt",
                          "Przelewy.csv.ABCDEFGH.tmp", "Przelewy.txt.ABCDEFGH.bak"};
  auto place = [&] {
    for (const char *name : stale)
      WriteFile(JoinPath(out, u(name)), "x");
    for (const char *name : others)
      WriteFile(JoinPath(out, u(name)), "x");
  };
  place();
  {
    // Another run writing in the folder: nothing of the pattern is taken for stale.
    FolderHold running;
    ASSERT_TRUE(running.Shared(out));
    EXPECT_EQ(ClearStaleExportFiles(JoinPath(out, u("Przelewy.txt")), QString(), nullptr), 0);
  }
  EXPECT_EQ(Failure(SysBZWBK24, u("Przelewy.txt"), Options(SysBZWBK24)), QString());
  QStringList left = Names();
  for (const char *name : stale)
    EXPECT_FALSE(left.contains(u(name))) << name;
  for (const char *name : others)
    EXPECT_TRUE(left.contains(u(name))) << name;
  // The program's start clears them too.
  place();
  ClearAfterBankExports(Db(u("DANE.1")), {JoinPath(out, u("Przelewy.txt"))}, {QString()});
  left = Names();
  for (const char *name : stale)
    EXPECT_FALSE(left.contains(u(name))) << name;
}

TEST_F(ExportFilesTest, NumberedPartsOfBZWBK24) {
  struct Case {
    int transfers;
    const char *perPart;
    std::map<QString, int> files; // name: transfer lines after the version line
  } cases[] = {
      {45, "20", {{u("Przelewy1.txt"), 20}, {u("Przelewy2.txt"), 20}, {u("Przelewy3.txt"), 5}}},
      {20, "20", {{u("Przelewy1.txt"), 20}}},
      {19, "20", {{u("Przelewy.txt"), 19}}},
      {0, "20", {{u("Przelewy.txt"), 0}}},
      {3, "co 2 pozycje", {{u("Przelewy1.txt"), 2}, {u("Przelewy2.txt"), 1}}},
      {3, "bez cyfr", {{u("Przelewy.txt"), 3}}},
  };
  for (const Case &c : cases) {
    Db(u("DANE.1")).exec(u("DELETE FROM \"NPrzelew.DB\""));
    AddTransfers(c.transfers);
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    // Parts of an earlier run of any number go; other files of a like name stay.
    for (const char *name : {"Przelewy1.txt", "Przelewy7.txt", "Przelewy12.txt", "Przelewy_archiwum.txt",
                             "Przelewy.csv", "PrzelewyA1.txt"})
      WriteFile(JoinPath(out, u(name)), "earlier\r\n");
    Run(SysBZWBK24, u("Przelewy.txt"), Options(SysBZWBK24, {{"LinesPerPart", u(c.perPart)}}));
    std::map<QString, QByteArray> files = Files();
    const bool digits = QString::fromLatin1(c.perPart).contains(QRegularExpression(u("[0-9]")));
    for (const char *kept : {"Przelewy_archiwum.txt", "Przelewy.csv", "PrzelewyA1.txt"})
      EXPECT_EQ(files[u(kept)], QByteArray("earlier\r\n")) << c.transfers << " " << kept;
    if (!digits)
      for (const char *earlier : {"Przelewy1.txt", "Przelewy7.txt", "Przelewy12.txt"})
        files.erase(u(earlier));
    for (const char *kept : {"Przelewy_archiwum.txt", "Przelewy.csv", "PrzelewyA1.txt"})
      files.erase(u(kept));
    std::map<QString, int> found;
    int serial = 0;
    for (const auto &[name, bytes] : files) {
      const QList<QByteArray> lines = Lines(bytes);
      ASSERT_FALSE(lines.isEmpty()) << name.toStdString();
      EXPECT_EQ(lines.first(), QByteArray("3220106")) << name.toStdString();
      found[name] = int(lines.size()) - 1;
      serial += found[name];
    }
    EXPECT_EQ(found, c.files) << c.transfers << " " << c.perPart;
    EXPECT_EQ(serial, c.transfers);
    EXPECT_EQ(Marked(), c.transfers);
  }
}

TEST_F(ExportFilesTest, PartsKeepTheSpellingOfEarlierOnesThatDifferInCase) {
  AddTransfers(45);
  for (const char *name : {"PRZELEWY2.TXT", "przelewy3.txt"})
    WriteFile(JoinPath(out, u(name)), "earlier\r\n");
  Run(SysBZWBK24, u("Przelewy.txt"), Options(SysBZWBK24, {{"LinesPerPart", u("20")}}));
  const std::map<QString, QByteArray> files = Files();
  ASSERT_EQ(Names(), QStringList({u("PRZELEWY2.TXT"), u("Przelewy1.txt"), u("przelewy3.txt")}));
  EXPECT_EQ(Lines(files.at(u("PRZELEWY2.TXT"))).size(), 21);
  EXPECT_EQ(Lines(files.at(u("przelewy3.txt"))).size(), 6);
}

TEST_F(ExportFilesTest, PayeesFileOfDefCom) {
  // An empty dataset: the header lines alone.
  Run(SysDefCOM, u("Przelewy.txt"), Options(SysDefCOM));
  EXPECT_EQ(ReadAll(JoinPath(out, u("kontrahenci.txt"))), QByteArray("Kontrahenci|MAZOVIA\r\n"));
  EXPECT_EQ(ReadAll(JoinPath(out, u("Przelewy.txt"))), QByteArray("Zlecenia|MAZOVIA\r\n"));

  // A break in the payees' loop: every file as before, no mark. The file's name keeps the case on
  // disk.
  AddTransfer(u("1090 1522 0000 0000 5225 5177"), u("94"), 1234500, KindOrdinary, u("Łukasz Żak"));
  AddTransfer(u("1090 1522 0000 0000 5225 5177"), u("94"), 500000, KindTax, u("Urząd Skarbowy"));
  QFile::remove(JoinPath(out, u("kontrahenci.txt")));
  WriteFile(JoinPath(out, u("Kontrahenci.TXT")), "earlier\r\n");
  const std::map<QString, QByteArray> before = Files();
  bool payees = false;
  QStringList labels;
  BankExportHooks hooks;
  hooks.label = [&](const QString &text) {
    labels << text;
    payees = text.startsWith(u("Export kontrahentów ("));
  };
  hooks.step = [&](int) { return !payees; };
  EXPECT_EQ(Failure(SysDefCOM, u("Przelewy.txt"), Options(SysDefCOM), hooks),
            u("Export przerwany przez użytkownika"));
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(Marked(), 0);
  EXPECT_EQ(labels, QStringList{u("Export kontrahentów (") + JoinPath(out, u("Kontrahenci.TXT")) + u(")")});

  // Without the break: one payee line per row, the tax row too, which has no transfer line.
  labels.clear();
  hooks.step = {};
  Run(SysDefCOM, u("Przelewy.txt"), Options(SysDefCOM), hooks);
  const QList<QByteArray> lines = Lines(ReadAll(JoinPath(out, u("Kontrahenci.TXT"))));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[1], QByteArray("\x9Cukasz \xA1"
                                 "ak | | | |45102010260000110200123456 || | | |"));
  EXPECT_TRUE(lines[2].startsWith("Urz\x86"
                                  "d Skarbowy |"));
  EXPECT_EQ(Lines(ReadAll(JoinPath(out, u("Przelewy.txt")))).size(), 2);
  EXPECT_EQ(labels.last(), u("Export:"));
  EXPECT_EQ(Marked(), 1);
}

TEST_F(ExportFilesTest, AmountsOfTheFixedWidthFields) {
  // 21 474 836,48 zł, past a 32-bit count of grosze, in GBPZ's twelve digits.
  AddTransfer(u("1090 1522 0000 0000 5225 5177"), u("94"), 214748364800);
  Run(SysGBPZ, u("Przelewy.txt"), Options(SysGBPZ));
  const QByteArray line = Lines(ReadAll(JoinPath(out, u("Przelewy.txt")))).value(0);
  EXPECT_EQ(line.mid(350, 12), QByteArray("002147483648"));
  EXPECT_EQ(line.size(), 372);

  // An amount wider than its field is refused naming the payee and the amount; nothing written.
  struct Case {
    int system;
    qint64 units;
  } cases[] = {
      {SysGBPZ, 100000000000000},          // 10 000 000 000,00 zł: 13 digits of grosze
      {SysBNPParibas, 100000000000000000}, // 16 digits of grosze
      {SysGoniec, 10000000000000000},      // "1000000000000.00": 16 characters
      {SysGetin, 100000000000000000},      // "10000000000000,00": 17 characters
  };
  for (const Case &c : cases) {
    Db(u("DANE.1")).exec(u("UPDATE \"NPrzelew.DB\" SET \"Kwota\" = ?, \"Wyeksportowany\" = 0"), {c.units});
    QFile::remove(JoinPath(out, u("Przelewy.txt")));
    const QString text = Failure(c.system, u("Przelewy.txt"), Options(c.system));
    EXPECT_TRUE(text.startsWith(u("Kwota ") + Money::FromUnits(c.units).Format(2, QLatin1Char(','))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u("Odbiorca: Odbiorca"))) << text.toStdString();
    EXPECT_TRUE(Names().isEmpty()) << c.system;
    EXPECT_EQ(Marked(), 0);
  }
}

} // namespace
} // namespace dz::test

namespace dz::test {
namespace {

// The disk full while the file is written (a file size limit in a child process stands for it):
// the run says so with the file, in Polish, where it said Qt's "Unknown error"; nothing is marked and
// no temporary file stays.
TEST_F(ExportFilesTest, FullDiskNamesTheFileAndMarksNothing) {
  Db(u("DANE.1")).exec(u("BEGIN"));
  AddTransfers(3000);
  Db(u("DANE.1")).exec(u("COMMIT"));
  // One run beforehand opens every table the run needs (what opening writes is written now), then
  // its file and marks are taken back.
  ASSERT_EQ(Failure(SysMulticash, u("Eliksir.pli"), Options(SysMulticash)), QString());
  Db(u("DANE.1")).exec(u("UPDATE \"NPrzelew.DB\" SET \"Wyeksportowany\" = 0"));
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      128 * 1024, 128 * 1024
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const QString text = Failure(SysMulticash, u("Eliksir.pli"), Options(SysMulticash));
    const bool named =
        text.startsWith(u("Brak miejsca na dysku: ") + QDir::toNativeSeparators(out) + u("/")) &&
        text.endsWith(u(".pli"));
    if (!named)
      fprintf(stderr, "%s\n", text.toUtf8().constData());
    ::_exit(named ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Marked(), 0);
  EXPECT_TRUE(Names().isEmpty()) << Names().join(u(", ")).toStdString();
}

} // namespace
} // namespace dz::test
