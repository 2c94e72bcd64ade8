// The transfers module's benchmark firm: a database root whose firm holds 1,000 or 1,000,000
// transfers spread over ten years (2001-2010), with 1,000 contractors and ten tax offices as their
// recipients, the firm's names and default account, and the three modules over it. The
// million-row firm folder is built once in the system's temporary folder and reused.
#pragma once

#include "data/kdm.h"
#include "data/przdm.h"
#include "data/tdm.h"
#include "firm_root.h"

#include <QDir>
#include <memory>

namespace dz::bench {

// This count also selects the storage: Register takes exactly this many rows from the reusable
// folder and fills its own firm for other counts.
constexpr int kMillion = 1000000;
constexpr int kContractors = 1000;
constexpr int kOffices = 10;
inline const QDate kFirstDay(2001, 1, 1);
// Ten years of 365 days plus the leap days of 2004 and 2008. Day offsets run from 0 to 3651, the
// last being 31 December 2010.
constexpr int kDays = 3652; // ten years

// Answers each conditional message with 1 at once, so a run does not wait for a user.
class QuietShell : public TDMShell {
public:
  int ShowCondMessage(int, const QString &, int, int) override { return 1; }
};

// The section named here must be the one Register writes its check settings to.
class BenchKdmShell : public KDMShell {
public:
  bool AddressHistoryOn() const override { return false; }
  QString FirmSection() const override { return QStringLiteral("Firma_1"); }
};

// The firm tables of the catalogue with `rows` transfers in date order and their contractors.
inline void FillFirm(Database &firm, int rows) {
  // The tables must exist before the inserts are prepared. One transaction then covers all rows,
  // since SQLite would otherwise commit each insert on its own.
  CreateMissingTables(firm, TableFolder::Firm);
  Database::Transaction tr(firm);
  {
    Statement st = firm.prepare(QStringLiteral(
        "INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\", \"Nip\", \"Nip1\", \"Nazwa 1\", "
        "\"Konto brutto Wn\") VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= kContractors; ++i) {
      const QString skrot = QStringLiteral("KONTRAHENT %1").arg(i, 4, 10, QLatin1Char('0'));
      const QString nip = QString::number(1000000000LL + i);
      st.bindAll({qint64(i), skrot, skrot, nip, nip, skrot, QStringLiteral("201-%1").arg(i)});
      st.step();
      st.reset();
    }
  }
  // The nine placeholders take their values in the order of bindAll below. "@I" is not listed, so
  // the table numbers the rows itself; MillionFolder counts on those numbers reaching kMillion.
  Statement st = firm.prepare(QString::fromUtf8(
      "INSERT INTO \"NPrzelew.DB\" (\"Lk\", \"Nr banku\", \"WP\", \"Waluta\", \"Kwota\", "
      "\"Nr rachunku zleceniodawcy\", \"Zus\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", "
      "\"Nazwa zleceniodawcy 1\", \"Tytułem 1\", \"Data\", \"Nr rachunku ZUS\", \"Typ wpłaty\", \"ZLk\", "
      "\"NIP płatnika\", \"Deklaracja\", \"Numer deklaracji\", \"Wyeksportowany\", \"Nr rachunku odbiorcy\", "
      "\"@IOdbiorca\", \"@IZleceniodawca\", \"@Kontrahent\", \"Rodzaj\", \"Rok\", \"Typ okresu\", \"Nr "
      "okresu\", "
      "\"Typ identyfikatora\", \"@IRodzajRachunku\") VALUES "
      "('94', '10901522', 'P', 'PLN', ?, '10901522 0000 0000 5225 5177', ?, ?, 'ul. Długa 5', 'Firma', ?, ?, "
      "'US', 'S', '94', '5250001234', '122010', '01', 0, '0000 0000 5225 5177', ?, ?, ?, ?, 10, 'M', '11', "
      "'N', 1)"));
  for (int i = 0; i < rows; ++i) {
    // Kinds rotate: 0 is a contractor, 1 a tax office, 2 a contractor with the "Zus" flag set.
    const int kind = i % 3;
    // Multiplying before dividing spreads the rows evenly, in date order: of 1,000 rows, row 500
    // gets offset 1826, which is 1 January 2006. The product needs 64 bits for a million rows.
    const QDate day = kFirstDay.addDays(static_cast<qint64>(i) * kDays / rows);
    // Office numbers start at 900001, clear of the contractors' 1 to 1000, and must match the rows
    // Register inserts. Row 4 goes to office 900005, row 5 to contractor 6.
    const qint64 recipient = kind == 1 ? 900001 + i % kOffices : 1 + i % kContractors;
    st.bindAll({qint64(1000000 + (i * 7919LL) % 100000000), qint64(kind == 2),
                QStringLiteral("Odbiorca %1").arg(i % 5000),
                QStringLiteral("Faktura %1/%2").arg(i).arg(day.year()), day.toString(Qt::ISODate), recipient,
                qint64(1 + (i * 7) % kContractors), qint64(kind != 1), qint64(kind)});
    st.step();
    // SQLite accepts new bindings only after the stepped statement is reset.
    st.reset();
  }
  tr.commit();
}

// The million-row firm folder, made once; rows a former run posted are removed.
inline QString MillionFolder() {
  // The fixed name lets later runs find the folder. The check below looks only at row numbers and
  // the contractor count, so after a change to FillFirm's data the folder must be deleted by hand.
  const QString dir = QDir::tempPath() + QStringLiteral("/dz_bench_przdm_1m");
  {
    QDir().mkpath(dir);
    Database db(dir, true);
    // The table test comes first, so the queries do not run on a new, empty database. An
    // interrupted fill has no committed rows and leads to a rebuild.
    if (db.tableExists(QStringLiteral("NPrzelew.DB")) &&
        db.scalar(QStringLiteral("SELECT MAX(\"@I\") FROM \"NPrzelew.DB\"")).toLongLong() >= kMillion &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"KONTRAH.DB\"")).toInt() == kContractors) {
      db.exec(QStringLiteral("DELETE FROM \"NPrzelew.DB\" WHERE \"@I\" > ?"), {qint64(kMillion)});
      return dir;
    }
  }
  // The block above has closed its database by now, so the files can be removed.
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  Database db(dir, true);
  FillFirm(db, kMillion);
  return dir;
}

// A database root whose firm holds `rows` transfers, with the three modules over it.
struct Register {
  // The settings, month and firm data are put in place before the modules are built. The month
  // lives in the program's global variables, so two Registers alive together would share it.
  explicit Register(int rows) : env(rows == kMillion ? MillionFolder() : QString()) {
    if (rows != kMillion)
      FillFirm(env.Firm(), rows);
    Database &bin = env.Bin();
    bin.exec(QString::fromUtf8(
        "UPDATE \"FIRM.DB\" SET \"Nazwa 1\" = 'Firma Handlowa', \"Nazwa 2\" = 'ul. Krótka 1', "
        "\"NIP\" = '525-000-12-34', \"Regon\" = '012345678' WHERE \"@I\" = 1"));
    bin.exec(
        QString::fromUtf8("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"Konto\", \"Domyślny\", "
                          "\"Aktywny\") VALUES (1, 'Główny', '94 1090 1522 0000 0000 5225 5177', 1, 1)"));
    for (int i = 1; i <= kOffices; ++i)
      bin.exec(
          QString::fromUtf8("INSERT INTO \"URZSKARB.DB\" (\"@I\", \"Nazwa\", \"CIT\", \"Konto brutto Wn\") "
                            "VALUES (?, ?, '10101010-11', '220-1')"),
          {qint64(900000 + i), QStringLiteral("Urząd %1").arg(i)});
    for (const char *key : {"ChkNIP1PL", "ChkKOD", "ChkKontrIWaluta", "ChkKontrUE"})
      env.settings.WriteProgramBool(QStringLiteral("Firma_1"), QString::fromLatin1(key), true);
    ProgramVars &v = Vars();
    v.mainCurDate = QDate(2010, 12, 15);
    SetMonth(12, 2010);
    dm = std::make_unique<TDM>(env.settings, shell);
    kdm = std::make_unique<TKDM>(*dm, env.settings, kshell);
    przdm = std::make_unique<TPrzDM>(*dm, *kdm, env.settings, pshell);
    przdm->NPrzelewT.BeforePostConfirmation = false;
    przdm->NPrzelewT.EnsureOpen();
    przdm->ApplyPeriodRange();
  }
  ~Register() {
    // The modules go in reverse order of construction, because each was given references to the
    // earlier ones.
    przdm.reset();
    kdm.reset();
    dm.reset();
  }
  // Sets only the global dates; callers follow it with ApplyPeriodRange to move the table's range.
  // February 2004 ends on the 29th through daysInMonth.
  static void SetMonth(int month, int year) {
    ProgramVars &v = Vars();
    v.mainCurMonth = month;
    v.mainCurYear = year;
    v.mainBeginDate = QDate(year, month, 1);
    v.mainEndDate = QDate(year, month, QDate(year, month, 1).daysInMonth());
  }

  // Declared before the modules, so the root and the shells they were built with are destroyed
  // after them.
  FirmRoot env;
  QuietShell shell;
  BenchKdmShell kshell;
  PrzDMShell pshell;
  std::unique_ptr<TDM> dm;
  std::unique_ptr<TKDM> kdm;
  std::unique_ptr<TPrzDM> przdm;
  // Keeps counting across benchmark runs on the same Register, so each posted transfer gets a new
  // amount and title.
  int posted = 0;
};

} // namespace dz::bench
