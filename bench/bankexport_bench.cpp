// The bank export of 100,000 and of 1,000,000 mixed transfers (ordinary, tax and social-insurance,
// realistic names, accounts and banks) for every system built, against a bare baseline: one sqlite3
// statement reading the same columns, a write of the same bytes into as many files through one
// buffer each and the same marking statement.
// Aim: the export within 1.5 times the baseline by CPU time (wall time printed beside it).
#include "bankexport/export_options.h"
#include "bankexport/export_record.h"
#include "bankexport/export_run.h"
#include "bankexport/line_builders.h"
#include "data/schema_catalogue.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"

#include "paired_timing.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <unistd.h>

using namespace dz;
using namespace dz::bench;

namespace {

const char *const kFirst[] = {"Jan", "Anna", "Piotr", "Małgorzata", "Krzysztof", "Zofia", "Łukasz", "Ewa"};
const char *const kLast[] = {"Kowalski", "Nowak",       "Wiśniewski", "Wójcik",
                             "Kamińska", "Lewandowski", "Zieliński",  "Szymańska"};
const char *const kStreets[] = {"ul. Długa", "ul. Krótka", "al. Jerozolimskie", "ul. Świętokrzyska",
                                "pl. Grunwaldzki"};
const char *const kCities[] = {"00-950 Warszawa", "31-100 Kraków", "80-001 Gdańsk", "50-001 Wrocław",
                               "60-101 Poznań"};
const char *const kBanks[] = {"10201026", "10501012", "11402004", "12401037", "10901522",
                              "16001462", "19101048", "10301508", "11602202", "12601012"};

QString u(const char *s) {
  return QString::fromUtf8(s);
}

// A valid account of the bank: check digits and 24 digits.
QString Account(const char *bank, int n) {
  const QString rest = QString::fromLatin1(bank) + QStringLiteral("%1").arg(n, 16, 10, QLatin1Char('0'));
  // mod 97 of rest + "PL00" as digits
  const QString digits = rest + QStringLiteral("252100");
  int mod = 0;
  for (QChar c : digits)
    mod = (mod * 10 + c.digitValue()) % 97;
  return QStringLiteral("%1").arg(98 - mod, 2, 10, QLatin1Char('0')) + rest;
}

struct Firm {
  explicit Firm(int rows) {
    db = std::make_unique<Database>(dir.path(), true);
    CreateMissingTables(*db, TableFolder::Firm);
    CreateMissingTables(*db, TableFolder::Common);
    Database::Transaction tr(*db);
    {
      Statement st = db->prepare(u("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES (?, ?)"));
      int i = 0;
      for (const char *b : kBanks) {
        st.bindAll({u("Bank %1 Oddział w mieście").arg(++i), QString::fromLatin1(b)});
        st.step();
        st.reset();
      }
    }
    db->exec(
        u("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\", \"Nazwa 1\", \"Nazwa 2\") VALUES (1, "
          "'Firma', 'DANE.1', 'Przedsiębiorstwo Handlowo-Usługowe', 'ul. Fabryczna 12 00-950 Warszawa')"));
    db->exec(u("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"Konto\") VALUES (1, 'Pomocniczy', "
               "'11 1020 1026 0000 1102 0012 3456'), (1, 'Główny', ?)"),
             {Account("10901522", 52255177)});
    Statement st = db->prepare(u(
        "INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", \"Tytułem 1\", "
        "\"Tytułem 2\", \"Nazwa zleceniodawcy 1\", \"Nazwa zleceniodawcy 2\", \"Nr rachunku zleceniodawcy\", "
        "\"ZLk\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", \"Nr banku\", \"Nr rachunku odbiorcy\", "
        "\"Lk\", "
        "\"Zus\", \"Nr rachunku ZUS\", \"NIP płatnika\", \"Wyeksportowany\") VALUES (?, 'P', ?, ?, 'PLN', ?, "
        "?, "
        "'Przedsiębiorstwo Handlowo-Usługowe', 'ul. Fabryczna 12 00-950 Warszawa', ?, ?, ?, ?, ?, ?, ?, ?, "
        "'US', '5250001234', 0)"));
    const QString payer = Account("10901522", 52255177);
    for (int i = 0; i < rows; ++i) {
      const int kind = i % 3;
      const char *bank = kBanks[i % 10];
      const QString acct = Account(bank, 1000000 + i * 37);
      const QString name = u(kFirst[i % 8]) + QLatin1Char(' ') + u(kLast[(i / 8) % 8]);
      const QString address =
          u(kStreets[i % 5]) + QStringLiteral(" %1 ").arg(1 + i % 120) + u(kCities[(i / 5) % 5]);
      st.bindAll({qint64(kind), QDate(2011, 1, 1).addDays(i % 365).toString(Qt::ISODate),
                  qint64(1000000 + (i * 7919LL) % 100000000),
                  QStringLiteral("Faktura VAT nr %1/%2/2011 za usługi transportowe").arg(i).arg(1 + i % 12),
                  QStringLiteral("zamówienie %1").arg(i * 3), payer.mid(2), payer.left(2), name, address,
                  acct.mid(2, 8), acct.mid(10), acct.left(2), qint64(kind == 2)});
      st.step();
      st.reset();
    }
    tr.commit();
    target = dir.filePath(QStringLiteral("Import.txt"));
  }
  void Unmark() { db->exec(u("UPDATE \"NPrzelew.DB\" SET \"Wyeksportowany\" = 0")); }

  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  QString target;
};

// One firm at a time: the 1,000,000 rows take the place of the 100,000.
Firm &TheFirm(int rows) {
  static std::unique_ptr<Firm> firm;
  static int made = 0;
  if (made != rows) {
    firm.reset();
    firm = std::make_unique<Firm>(rows);
    made = rows;
  }
  return *firm;
}

// The options a new user has, except that BZWBK24 is cut into parts of 1,000 lines (100 parts).
ExportOptions DefaultOptions(int system) {
  ExportOptions options;
  options.Set(u("CommonFile"), true);
  for (const ExportOptionSpec &spec : ExportOptionSpecs())
    for (size_t i = 0; i < spec.systems.size(); ++i)
      if (spec.systems[i] == system)
        options.Set(spec.name, spec.defaults[i]);
  if (system == SysBZWBK24)
    options.Set(u("LinesPerPart"), u("1000"));
  return options;
}

// The folder as a run of one system finds it: the files of an earlier run (the target, the parts,
// the payees file, the bare copies) removed, so that each system's files are its own.
void ClearOutput(Firm &firm) {
  for (const QFileInfo &info :
       QDir(firm.dir.path()).entryInfoList({u("Import*"), u("kontrahenci.txt")}, QDir::Files | QDir::Hidden))
    QFile::remove(info.filePath());
}

BankExportResult Export(Firm &firm, int system) {
  Dataset transfers(firm.db.get());
  transfers.setTableName(u("NPrzelew.DB"));
  transfers.setIndexName(u("Wg daty"));
  transfers.open();
  BankExportRequest request;
  request.system = system;
  request.target = firm.target;
  request.firmNo = 1;
  request.options = DefaultOptions(system);
  return RunBankExport(transfers, request, {});
}

// The same columns read by one bare statement, the export's bytes written through one buffer, and
// the marking statement over the ids of the rows written.
class Baseline {
public:
  Baseline(Firm &firm, int system) : firm_(firm) {
    firm.Unmark();
    ClearOutput(firm);
    Export(firm, system);
    // Every file the export wrote: the target or its parts, and the payees file; the bare write
    // makes as many files, each durable, as the export does.
    for (const QFileInfo &info :
         QDir(firm.dir.path()).entryInfoList({u("Import*.txt"), u("kontrahenci.txt")}, QDir::Files)) {
      QFile f(info.filePath());
      f.open(QIODevice::ReadOnly);
      files_.push_back(f.readAll());
    }
    ids_ = "[";
    Statement st = firm.db->prepare(u("SELECT \"@I\" FROM \"NPrzelew.DB\" WHERE \"Wyeksportowany\" = 1"));
    bool first = true;
    while (st.step()) {
      if (!first)
        ids_ += ',';
      first = false;
      ids_ += QByteArray::number(st.column(0).toLongLong());
    }
    ids_ += ']';
  }

  void Run() {
    static const QByteArray sql =
        u("SELECT \"@I\", \"WP\", \"Wyeksportowany\", \"Rodzaj\", \"Data\", \"Kwota\", \"Waluta\", "
          "\"Tytułem 1\", \"Tytułem 2\", \"Nazwa zleceniodawcy 1\", \"Nazwa zleceniodawcy 2\", "
          "\"Nr rachunku zleceniodawcy\", \"ZLk\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", \"Nr banku\", "
          "\"Nr rachunku odbiorcy\", \"Lk\", \"Zus\", \"Nr rachunku ZUS\", \"NIP płatnika\", "
          "\"Typ ident.uzupełn.\", \"Identyfikator uzupełn.\", \"Typ wpłaty\", \"Deklaracja\", "
          "\"Numer deklaracji\", \"Typ identyfikatora\", \"Rok\", \"Typ okresu\", \"Nr okresu\" "
          "FROM \"NPrzelew.DB\" ORDER BY \"Data\" COLLATE PL, rowid")
            .toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(firm_.db->handle(), sql.constData(), int(sql.size()), &st, nullptr);
    size_t total = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < 30; ++c)
        total += size_t(sqlite3_column_bytes(st, c));
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(total);
    for (size_t n = 0; n < files_.size(); ++n) {
      const QByteArray &bytes = files_[n];
      QFile out(firm_.target + u(".bare%1").arg(n));
      out.open(QIODevice::WriteOnly);
      for (qsizetype at = 0; at < bytes.size(); at += 1 << 20)
        out.write(bytes.mid(at, 1 << 20));
      out.flush();
      ::fsync(out.handle()); // the export's files are made durable before they replace the target
      out.close();
    }
    Database::Transaction tr(*firm_.db);
    firm_.db->exec(u("UPDATE \"NPrzelew.DB\" SET \"Wyeksportowany\" = 1 WHERE \"@I\" IN (SELECT value "
                     "FROM json_each(?))"),
                   {QString::fromLatin1(ids_)});
    tr.commit();
  }

private:
  Firm &firm_;
  std::vector<QByteArray> files_;
  QByteArray ids_;
};

// The export and its baseline timed in pairs (see paired_timing.h), each on unmarked rows.
void BM_ExportAgainstBaseline(benchmark::State &state) {
  const int system = int(state.range(0));
  const int rows = int(state.range(1));
  Firm &firm = TheFirm(rows);
  Baseline baseline(firm, system);
  for (auto _ : state) {
    const PairedResult r = TimePairs(
        rows > 100000 ? 3 : 5, [&] { benchmark::DoNotOptimize(Export(firm, system)); },
        [&] { baseline.Run(); },
        [&] {
          firm.Unmark();
          ClearOutput(firm);
        });
    Report(state, QStringLiteral("system %1, %2 rows").arg(system).arg(rows).toStdString(), r);
  }
  state.SetLabel(QStringLiteral("system %1").arg(system).toStdString());
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  for (const int rows : {100000, 1000000})
    for (int system = SysBGZ; system <= SysZorbaPKOBP; ++system)
      benchmark::RegisterBenchmark("BM_ExportAgainstBaseline", BM_ExportAgainstBaseline)
          ->Args({system, rows})
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
