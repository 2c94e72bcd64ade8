// The walk of a user importing a large dBASE table into the contractors' register while a second
// copy of the program, on the same database, posts a transfer every second: how long each of those
// posts waits for the import's write lock. Run without arguments; the second copy is this program
// started again with "post <database root>".
#include "firm_root.h"
#include "przdm_firm.h"

#include "foundation/exception_handler.h"
#include "foundation/messages.h"
#include "imports/data_import.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdio>

using namespace dz;
using namespace dz::bench;

namespace {

// Yes to every question but the one offering to delete the rows already there.
class YesUser : public UserMessages {
public:
  int Show(const MessageRequest &r) override {
    return r.text.contains(QStringLiteral("Usunąć je przed importem")) ? IdNo : IdYes;
  }
  void Beep() override {}
};

QString Flag(const QString &root, const char *name) {
  return root + QLatin1Char('/') + QLatin1String(name);
}

// The second copy: posts a transfer each second until the importer is done; prints each post's
// time in milliseconds, or its failure.
int PostEverySecond(const QString &root) {
  ResetProgramVars();
  ProgramVars &v = Vars();
  v.MainDir = root;
  v.UserName = QStringLiteral("ADMIN");
  SetCurrentUserNo(2);
  v.FirmNo = 1;
  v.FirmDir = root + QStringLiteral("/DANE.1");
  v.mainCurDate = QDate(2010, 12, 15);
  Register::SetMonth(12, 2010);
  Settings settings;
  settings.SetFirmSection(QStringLiteral("Firma_1"));
  QuietShell shell;
  BenchKdmShell kshell;
  PrzDMShell pshell;
  YesUser yes;
  ScopedUserMessages scope(&yes);
  {
    TDM dm(settings, shell);
    TKDM kdm(dm, settings, kshell);
    TPrzDM przdm(dm, kdm, settings, pshell);
    ZTable &t = przdm.NPrzelewT;
    t.BeforePostConfirmation = false;
    t.EnsureOpen();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int n = 1; !QFile::exists(Flag(root, "done")); ++n) {
      QThread::msleep(1000);
      QElapsedTimer clock;
      clock.start();
      try {
        t.insert();
        t.fieldByName(QStringLiteral("Kwota")).setMoneyUnits(100000 + n);
        t.fieldByName(QStringLiteral("Nazwa odbiorcy 1")).setString(QStringLiteral("Odbiorca %1").arg(n));
        t.post();
        std::printf("post %d: %lld ms\n", n, static_cast<long long>(clock.elapsed()));
      } catch (const std::exception &e) {
        if (t.state() != DatasetState::Browse)
          t.cancel();
        std::printf("post %d failed after %lld ms: %s\n", n, static_cast<long long>(clock.elapsed()),
                    ExceptionText(e).toUtf8().constData());
      }
      std::fflush(stdout);
    }
  }
  CloseFolderDatabases();
  return 0;
}

int ImportBesideAPoster(const QString &self, int rows) {
  Register firm(1000);
  const QString root = firm.env.root.path();
  const QString dbf = root + QStringLiteral("/KONTR.DBF");
  QList<QList<QByteArray>> records;
  for (int i = 1; i <= rows; ++i) {
    const QByteArray n = QByteArray::number(i);
    records.append({"KONTRAHENT " + n,
                    "Przedsi\xea"
                    "biorstwo " +
                        n,
                    "ul. D\xb3uga " + n, QByteArray::number(i % 100000) + ".25", QByteArray::number(i % 60),
                    "uwaga " + n});
  }
  DbfTable::Write(dbf,
                  {{QStringLiteral("SKROT"), 'C', 30, 0, 0},
                   {QStringLiteral("NAZWA1"), 'C', 54, 0, 0},
                   {QStringLiteral("NAZWA2"), 'C', 54, 0, 0},
                   {QStringLiteral("LIMIT"), 'N', 12, 2, 0},
                   {QStringLiteral("TERMIN"), 'N', 3, 0, 0},
                   {QStringLiteral("UWAGI"), 'M', 10, 0, 0}},
                  records);
  QProcess poster;
  poster.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  poster.start(self, {QStringLiteral("post"), root});
  if (!poster.waitForReadyRead(60000))
    return 1;
  std::printf("second copy: %s", poster.readAll().constData());
  QThread::msleep(2500); // two posts before the import
  YesUser yes;
  ScopedUserMessages scope(&yes);
  ImportRequest r;
  r.table = &firm.kdm->KontrT;
  r.joins = ParseJoins({QStringLiteral("SKROT -> Skrot"), QStringLiteral("NAZWA1 -> Nazwa 1"),
                        QStringLiteral("NAZWA2 -> Nazwa 2"), QStringLiteral("LIMIT -> LimitKredytu"),
                        QStringLiteral("TERMIN -> Termin"), QStringLiteral("UWAGI -> Uwagi")});
  r.openRows = [dbf] { return std::make_unique<DbfImportRows>(DbfTable::Open(dbf), kSourceCp1250); };
  firm.kdm->KontrT.EnsureOpen();
  QElapsedTimer clock;
  clock.start();
  const bool ok = StartImport(r);
  std::printf("import of %d rows: %s in %lld ms\n", rows, ok ? "done" : "FAILED",
              static_cast<long long>(clock.elapsed()));
  QThread::msleep(2500); // two posts after it
  QFile(Flag(root, "done")).open(QIODevice::WriteOnly);
  poster.waitForFinished(60000);
  std::printf("%s", poster.readAll().constData());
  std::printf("contractors: %lld\n",
              firm.env.Firm().scalar(QStringLiteral("SELECT COUNT(*) FROM \"KONTRAH.DB\"")).toLongLong());
  return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 3 && args[1] == QLatin1String("post"))
    return PostEverySecond(args[2]);
  const int rows = args.size() >= 2 ? args[1].toInt() : 100000;
  return ImportBesideAPoster(app.applicationFilePath(), rows > 0 ? rows : 100000);
}
