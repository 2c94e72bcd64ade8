// The one-shot upgrades of the contractors' stored rows, run when KONTRAH.DB opens. Each with a key
// is marked done in the firm's section of program.ini only after it succeeded, so one that failed
// runs again at the next open. The row-by-row upgrades work detached from the register window with
// the post-time work silenced, in one transaction; the SQL upgrades go through the local SQL.
#include "data/contractor_names.h"
#include "data/kdm.h"
#include "data/tdm.h"
#include "foundation/account_numbers.h"
#include "foundation/folder_databases.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "platform/db_errors.h"
#include "platform/db_sql_translate.h"

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kDane = QStringLiteral("Dane");
const QString kNazwa1 = QStringLiteral("Nazwa 1");
const QString kNazwa2 = QStringLiteral("Nazwa 2");
const QString kNip = QStringLiteral("Nip");
const QString kNip1 = QStringLiteral("Nip1");
const QString kKod = QStringLiteral("KodPocztowy");
const QString kWoj = QStringLiteral("Wojewodztwo");

// Detached from the window with the post-time work silenced, the position kept, for a scope.
class QuietPass {
public:
  QuietPass(ZTable &t, bool silentEdit)
      : t_(t), detached_(t, 1), post_(t, ZTable::FlagGuard::Post, true),
        edit_(t, ZTable::FlagGuard::Edit, silentEdit || t.SilentEdit()) {}

private:
  ZTable &t_;
  ZTable::DisableGuard detached_;
  ZTable::FlagGuard post_;
  ZTable::FlagGuard edit_;
};

// One pass over every row: a row `wants` picks is edited by `apply` and posted; a row whose edit
// or post fails keeps its old values and the pass goes on.
void ChangeRows(ZTable &t, const QString &field, const std::function<bool()> &wants,
                const std::function<void()> &apply) {
  QuietPass quiet(t, true);
  Database::Transaction tr(*t.database());
  ProgressRun run(500, t.recordCount(), U("Aktualizowanie danych"), true,
                  U("KONTRAHENCI - pole \"") + field + QLatin1Char('"'));
  for (t.first(); !t.eof(); t.next()) {
    ProgressStep();
    if (!wants())
      continue;
    try {
      EditWithRetry(t);
      apply();
      PostChecked(t);
    } catch (const Abort &) {
      throw;
    } catch (const std::exception &) {
      t.cancel();
    }
  }
  tr.commit();
}

} // namespace

std::pair<QString, QString> NamesFromDane(const QString &joined) {
  return {joined.mid(0, 54).trimmed(), joined.mid(54, 54).trimmed()};
}

bool T_KDM::UpgradeDone(const QString &key) const {
  return settings_.ReadProgramBool(shell_.FirmSection(), key, false);
}

void T_KDM::MarkUpgradeDone(const QString &key) {
  settings_.WriteProgramBool(shell_.FirmSection(), key, true);
}

void T_KDM::UpgradeData() {
  UpgradeNamesFromDane();
  UpgradeNip1();
  UpgradePostalCodes();
  UpgradeHomeCurrency();
  UpgradeEuFlags();
}

void T_KDM::UpgradeNamesFromDane() {
  ZTable &t = KontrT;
  if (t.isEmpty())
    return;
  t.first();
  if (!t.fieldByName(kNazwa1).asString().isEmpty() || t.fieldByName(kDane).asString().isEmpty())
    return;
  QuietPass quiet(t, false);
  Database::Transaction tr(*t.database());
  ProgressRun run(1000, t.recordCount(), U("Konwersja danych"), false, U("Konwersja danych"));
  for (t.first(); !t.eof(); t.next()) {
    ProgressStep();
    if (t.fieldByName(kNazwa1).asString().isEmpty() && !t.fieldByName(kDane).asString().isEmpty()) {
      const QString text = MemoFieldToString(t.fieldByName(kDane), true, QStringLiteral(" "));
      EditWithRetry(t);
      const auto [name1, name2] = NamesFromDane(text);
      t.fieldByName(kNazwa1).setString(name1);
      t.fieldByName(kNazwa2).setString(name2);
      PostChecked(t);
    }
    if (ProgressBreakRequested())
      break;
  }
  tr.commit();
}

void T_KDM::UpgradeNip1() {
  const QString key = QStringLiteral("ChkNIP1PL");
  if (UpgradeDone(key))
    return;
  ZTable &t = KontrT;
  QString normal;
  ChangeRows(
      t, kNip1,
      [&] {
        normal = NormalizeNip(t.fieldByName(kNip).asString());
        return t.fieldByName(kNip1).asString() != normal;
      },
      [&] { t.fieldByName(kNip1).setString(normal); });
  MarkUpgradeDone(key);
}

void T_KDM::UpgradePostalCodes() {
  const QString key = QStringLiteral("ChkKOD");
  if (UpgradeDone(key))
    return;
  ZTable &t = KontrT;
  QString code;
  ChangeRows(
      t, U("Kod pocztowy"),
      [&] {
        if (!t.fieldByName(kKod).asString().isEmpty())
          return false;
        code = ExtractPostalCode(MemoFieldToString(t.fieldByName(kDane), true, QStringLiteral(" ")));
        // A row that would stay as it is is not written.
        return !(code.isEmpty() && t.fieldByName(kWoj).isNull());
      },
      [&] {
        const auto woj = VoivodeshipOfPostalCode(code);
        {
          // The code's own change handler would keep a voivodeship the dictionary does not know.
          auto handler = std::move(t.fieldByName(kKod).onChange);
          struct Back {
            Field &f;
            std::function<void(Field &)> &h;
            ~Back() { f.onChange = std::move(h); }
          } back{t.fieldByName(kKod), handler};
          t.fieldByName(kKod).setString(code);
        }
        t.fieldByName(kWoj).setValue(woj ? QVariant(*woj) : QVariant());
      });
  MarkUpgradeDone(key);
}

void T_KDM::UpgradeHomeCurrency() {
  const QString key = QStringLiteral("ChkKontrIWaluta");
  if (UpgradeDone(key))
    return;
  try {
    OpenTableInFolder(WalutyLk, true);
  } catch (const std::exception &) {
  }
  const int home = HomeCurrency();
  // Without a home currency row there is nothing to point at: tried again at the next open.
  if (home <= 0)
    return;
  OpenCloseZTable(KontrT);
  Query q(*KontrT.database());
  q.setSql(
      QStringLiteral(
          "UPDATE \"%1\" A\nSET A.\"@IWaluta\"=:waluta\nWHERE (A.\"@IWaluta\"=0)OR(A.\"@IWaluta\" IS NULL)")
          .arg(KontrT.tableName()));
  q.bind(QStringLiteral("waluta"), home);
  q.exec();
  KontrT.RefreshKeepPosition();
  MarkUpgradeDone(key);
}

void T_KDM::UpgradeEuFlags() {
  const QString key = QStringLiteral("ChkKontrUE");
  if (UpgradeDone(key))
    return;
  {
    HourglassCursor hourglass;
    OpenCloseZTable(KontrT);
    Database &db = *KontrT.database();
    Database::Transaction tr(db);
    for (const char *column : {"UE", "INNY"}) {
      Query q(db);
      q.setSql(QStringLiteral("UPDATE \"%1\" A\nSET A.\"%2\"=FALSE\nWHERE A.\"%2\" IS NULL")
                   .arg(KontrT.tableName(), QString::fromLatin1(column)));
      q.exec();
    }
    tr.commit();
  }
  KontrT.RefreshKeepPosition();
  MarkUpgradeDone(key);
}

} // namespace dz
