// The child process of the cash conversion's kill test: "init <root>" makes a database with one
// firm and a DOS cash program's folder; "run <root>" converts it (Yes to both questions, so every
// run ends in the same rows) and says "ready" before it starts and "done" after the commit.
#include "converter/cash_conversion.h"
#include "converter/converter_run.h"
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
#include <cstring>

namespace {

constexpr int kContractors = 60;
constexpr int kKinds = 5;
// Init spreads the documents over the reports with (i - 1) % kReports + 1, so 1000 over 200 gives
// each report five: report 1 gets documents 1, 201, 401, 601 and 801.
constexpr int kDocuments = 1000;
constexpr int kReports = 200;

// Starts from zero bytes, so whatever no field covers stays zero. The number goes into the first
// two bytes, low byte first (1000 becomes E8 03), and has to fit in 16 bits. The caller keeps each
// offset plus length within size.
QByteArray Record(int size, int number, std::initializer_list<std::pair<int, QByteArray>> fields) {
  QByteArray out(size, '\0');
  out[0] = char(number & 0xff);
  out[1] = char(number >> 8);
  for (const auto &[offset, bytes] : fields)
    std::memcpy(out.data() + offset, bytes.constData(), size_t(bytes.size()));
  return out;
}

QByteArray Amount(double v) {
  QByteArray b(8, '\0');
  std::memcpy(b.data(), &v, 8);
  return b;
}

QByteArray Code(int v) {
  QByteArray b(2, '\0');
  b[0] = char(v & 0xff);
  b[1] = char(v >> 8);
  return b;
}

// Numbers the records from 1. The result is 2 when the file cannot be opened and 0 otherwise,
// values that Init can join with a bitwise or.
int Write(const QString &path, int count, const std::function<QByteArray(int)> &record) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return 2;
  for (int i = 1; i <= count; ++i)
    f.write(record(i));
  return 0;
}

int Init(const QString &root) {
  dz::PrepareDatabaseFolder(root, qEnvironmentVariable("DZ_SEED_DIR"));
  dz::Vars().MainDir = root;
  dz::FolderDatabase(root + QStringLiteral("/BIN"))
      .exec(QStringLiteral(
          "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (1, 'A', 'DANE.1')"));
  // The folder is made before its database, under the name that the FIRM.DB row gives as Katalog
  // and that Run uses for FirmDir.
  QDir(root).mkpath(QStringLiteral("DANE.1"));
  { dz::Database made(root + QStringLiteral("/DANE.1"), true); }
  dz::CreateMissingTables(dz::FolderDatabase(root + QStringLiteral("/DANE.1")), dz::TableFolder::Firm);
  const QString dos = root + QStringLiteral("/dos/");
  QDir(root).mkpath(QStringLiteral("dos"));
  const QByteArray date("\xd3\x07\x01\x01", 4); // 2003-01-01
  // With | and not ||, all four files are attempted even when one fails, and a 2 from any of them
  // becomes the exit code.
  return Write(dos + QStringLiteral("kontrah.rsf"), kContractors,
               [](int i) {
                 return Record(
                     672, i, {{4, "FIRMA " + QByteArray::number(i)}, {25, "Firma " + QByteArray::number(i)}});
               }) |
         Write(dos + QStringLiteral("numer.rsf"), kKinds,
               [](int i) {
                 return Record(505, i, {{4, "Kasa " + QByteArray::number(i)}});
               }) |
         Write(dos + QStringLiteral("obroty.rsf"), kDocuments,
               [&](int i) {
                 // Odd documents carry 7 at offset 87 and even ones 5 at offset 79, so each has
                 // exactly one amount that is not zero.
                 return Record(241, i,
                               {{4, date},
                                {79, Amount(i % 2 ? 0 : 5)},
                                {87, Amount(i % 2 ? 7 : 0)},
                                {139, Code((i - 1) % kReports + 1)},
                                {141, QByteArray(1, char(i % 3))},
                                {142, QByteArray::number(i) + "/2003"}});
               }) |
         Write(dos + QStringLiteral("kasa.rsf"), kReports, [&](int i) {
           // i % kKinds + 1 stays within 1 to 5, so every report names a kind that numer.rsf
           // holds. The byte strings need their explicit length of 4, because they begin with a
           // zero byte and would otherwise end there.
           return Record(126, i,
                         {{4, QByteArray::number(i) + "/2003"},
                          {20, date},
                          {24, date},
                          {105, Code(i % kKinds + 1)},
                          {108, QByteArray("\0\x08\0\0", 4)},
                          {112, QByteArray("\0\x10\0\0", 4)}});
         });
}

int Run(const QString &root) {
  dz::ProgramVars &v = dz::Vars();
  v.MainDir = root;
  v.FirmDir = root + QStringLiteral("/DANE.1");
  v.FirmNo = 1;
  dz::ConverterModules modules;
  dz::ConversionHost host;
  host.Ask = [](const QString &) { return int(dz::IdYes); };
  dz::CashPageState page;
  // Output to a pipe is buffered, so without the flush a waiting parent would not see the word
  // before the conversion starts.
  std::printf("ready\n");
  std::fflush(stdout);
  const dz::ConversionOutcome outcome =
      dz::ConvertCashProgram(root + QStringLiteral("/dos"), dz::ConversionOptions{true, false, false, true},
                             modules.Kdm(), host, page);
  // The exit code is 0 in both cases; only the printed word tells a finished conversion from a
  // cancelled one.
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
  std::fprintf(stderr, "cash_child init|run <root>\n");
  return 1;
}
