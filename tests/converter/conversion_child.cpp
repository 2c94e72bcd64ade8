// The child process of the conversion's kill test: "init <root>" makes a database with one firm
// and a DOS transfer program's folder of many records; "run <root>" converts them (No to the
// questions) and says "ready" before it starts and "done" after the commit.
#include "converter/converter_run.h"
#include "converter/dos_conversion.h"
#include "data/database_folder.h"
#include "data/schema_catalogue.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "platform/db_database.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

// Two commands share one program: init builds the database and the DOS folder once, and run
// converts that folder and may be killed at any point. The parent follows run through its output,
// so "ready" and "done" have to leave the process when they are printed. The number of records has
// to agree with the constant of the kill test, which checks the tables in multiples of it.
constexpr int kRecords = 60;

// Writes the length in byte 0, the text after it and zeros up to the area's size. "Firma 1" in 77
// bytes gives 7, seven letters and 69 zeros. The text has to be shorter than the area, since
// nothing here checks it.
QByteArray Counted(const QByteArray &text, int area) {
  QByteArray out(area, '\0');
  out[0] = char(text.size());
  for (qsizetype i = 0; i < text.size(); ++i)
    out[1 + i] = text[i];
  return out;
}

// Returns 2 when a DOS file can't be created, so the parent's check of the exit code stops the
// test before any round.
int Init(const QString &root) {
  dz::PrepareDatabaseFolder(root, qEnvironmentVariable("DZ_SEED_DIR"));
  dz::Vars().MainDir = root;
  dz::FolderDatabase(root + QStringLiteral("/BIN"))
      .exec(QStringLiteral(
          "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (1, 'A', 'DANE.1')"));
  QDir(root).mkpath(QStringLiteral("DANE.1"));
  { dz::Database made(root + QStringLiteral("/DANE.1"), true); }
  dz::CreateMissingTables(dz::FolderDatabase(root + QStringLiteral("/DANE.1")), dz::TableFolder::Firm);
  QDir(root).mkpath(QStringLiteral("dos"));
  QFile version(root + QStringLiteral("/dos/version"));
  if (!version.open(QIODevice::WriteOnly))
    return 2;
  version.write("6.2b");
  QFile main2(root + QStringLiteral("/dos/main2.dbx"));
  if (!main2.open(QIODevice::WriteOnly))
    return 2;
  // The areas add up to one 240-byte record: 77 + 51 + 51 + 61. Each record has its own bank name
  // and number, 10000001-1 for the first, so no two of them share a bank.
  for (int i = 1; i <= kRecords; ++i) {
    const QByteArray n = QByteArray::number(i);
    main2.write(Counted("Firma " + n, 77) + Counted({}, 51) + Counted("Bank " + n, 51) +
                Counted(QByteArray::number(10000000 + i) + "-1", 61));
  }
  return 0;
}

// Answering No to every question keeps the rows of earlier rounds, so the tables grow by whole
// runs.
int Run(const QString &root) {
  dz::ProgramVars &v = dz::Vars();
  v.MainDir = root;
  v.FirmDir = root + QStringLiteral("/DANE.1");
  v.FirmNo = 1;
  dz::ConverterModules modules;
  dz::ConversionHost host;
  host.Ask = [](const QString &) { return int(dz::IdNo); };
  std::printf("ready\n");
  // Output to a pipe is buffered in full, so without the flush the parent would wait for "ready"
  // until the process ended.
  std::fflush(stdout);
  const dz::ConversionOutcome outcome = dz::ConvertTransferProgram(
      root + QStringLiteral("/dos"), dz::ConversionOptions{true, true, false, false}, modules.Kdm(), host);
  std::printf(outcome.done ? "done\n" : "cancelled\n");
  std::fflush(stdout);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 3 && args[1] == QLatin1String("init"))
    return Init(args[2]);
  if (args.size() >= 3 && args[1] == QLatin1String("run"))
    return Run(args[2]);
  std::fprintf(stderr, "conversion_child init|run <root>\n");
  return 1;
}
