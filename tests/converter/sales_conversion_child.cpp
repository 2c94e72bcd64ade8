// The child process of the sales conversion's kill test: "init <root>" makes a database with one
// firm and a DOS sales program's folder of many records; "run <root>" converts its contractors and
// assortment (No about the contractors, Yes about the assortment, so every run starts it afresh)
// and says "ready" before it starts and "done" after the commits.
#include "converter/converter_run.h"
#include "converter/sales_conversion.h"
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

// The kill test holds the same three numbers and checks the tables against them: contractors in
// multiples of 40, articles 0 or 300. Change both places together.
constexpr int kContractors = 40, kLookups = 30, kArticles = 300;

// The code goes little-endian into the first two bytes, so 300 gives 44 and 1; the rest stays
// zero. No length is checked: offset and text must fit the size.
QByteArray Record(int size, int code, int offset, const QByteArray &text) {
  QByteArray out(size, '\0');
  out[0] = char(code & 0xff);
  out[1] = char(code >> 8);
  for (qsizetype i = 0; i < text.size(); ++i)
    out[offset + i] = text[i];
  return out;
}

void Put(QByteArray &r, int offset, int code) {
  r[offset] = char(code & 0xff);
  r[offset + 1] = char(code >> 8);
}

bool Write(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int Init(const QString &root) {
  dz::PrepareDatabaseFolder(root, qEnvironmentVariable("DZ_SEED_DIR"));
  dz::Vars().MainDir = root;
  dz::FolderDatabase(root + QStringLiteral("/BIN"))
      .exec(QStringLiteral(
          "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (1, 'A', 'DANE.1')"));
  QDir(root).mkpath(QStringLiteral("DANE.1"));
  { dz::Database made(root + QStringLiteral("/DANE.1"), true); }
  dz::CreateMissingTables(dz::FolderDatabase(root + QStringLiteral("/DANE.1")), dz::TableFolder::Firm);
  const QString dos = root + QStringLiteral("/dos/");
  QDir(root).mkpath(QStringLiteral("dos"));
  QByteArray contractors, units, sww, groups, articles;
  for (int i = 1; i <= kContractors; ++i)
    contractors += Record(672, i, 4, "Firma " + QByteArray::number(i));
  for (int i = 1; i <= kLookups; ++i) {
    const QByteArray n = QByteArray::number(i);
    units += Record(26, i, 4, "J" + n);
    groups += Record(26, i, 4, "G" + n);
    QByteArray s = Record(92, i, 4, "1." + n);
    // An index into the VAT rates, here 0 to 6, not a percentage.
    s[85] = char(i % 7);
    sww += s;
  }
  for (int i = 1; i <= kArticles; ++i) {
    QByteArray a = Record(973, 0, 4, "Towar " + QByteArray::number(i));
    const QByteArray index = "T" + QByteArray::number(i);
    std::memcpy(a.data() + 220, index.constData(), size_t(index.size()));
    // The codes wrap round within 1 to 30: article 29 gets 30 and article 30 gets 1, so each
    // article points at lookup records that exist.
    Put(a, 246, i % kLookups + 1);
    Put(a, 429, i % kLookups + 1);
    Put(a, 433, i % kLookups + 1);
    // Three net prices from 316 and three gross from 340 lie in one row: article 1 gets 1 to 6.
    for (int k = 0; k < 6; ++k) {
      const double price = i + k;
      std::memcpy(a.data() + 316 + 8 * k, &price, 8);
    }
    articles += a;
  }
  // The chain stops at the first file that fails; exit code 2 is then distinct from main's 1 for
  // wrong arguments.
  const bool ok =
      Write(dos + QStringLiteral("program.ver"), "3.8a ") &&
      Write(dos + QStringLiteral("kontrah.rsf"), contractors) &&
      Write(dos + QStringLiteral("jedn.rsf"), units) && Write(dos + QStringLiteral("sww.rsf"), sww) &&
      Write(dos + QStringLiteral("grupy.rsf"), groups) && Write(dos + QStringLiteral("asort.rsf"), articles);
  return ok ? 0 : 2;
}

int Run(const QString &root) {
  dz::ProgramVars &v = dz::Vars();
  v.MainDir = root;
  v.FirmDir = root + QStringLiteral("/DANE.1");
  v.FirmNo = 1;
  dz::ConverterModules modules;
  dz::ConversionHost host;
  // No lets the contractors grow by 40 with each run that commits them; Yes clears the assortment
  // first, so it holds 300 articles at most.
  host.Ask = [](const QString &q) {
    return int(q.contains(QStringLiteral("kontrahentami")) ? dz::IdNo : dz::IdYes);
  };
  dz::SalesCounters counters;
  std::printf("ready\n");
  // A piped stdout is buffered in blocks, so without the flush the parent would not see the line
  // in time.
  std::fflush(stdout);
  const dz::ConversionOutcome outcome =
      dz::ConvertSalesProgram(root + QStringLiteral("/dos"), dz::ConversionOptions{true, false, true, false},
                              modules.Kdm(), host, counters);
  // A kill between the commit and this line leaves a whole assortment without "done", so the
  // parent demands whole tables only when it has read the word. Both outcomes exit with 0.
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
  std::fprintf(stderr, "sales_conversion_child init|run <root>\n");
  return 1;
}
