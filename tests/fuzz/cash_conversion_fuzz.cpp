// The cash program's conversion: the bytes become the four files of a source folder (the first byte
// picks the options, the answers to both questions and the names' letter case, the second a break
// after that many records, the next four the record counts of kontrah.rsf, numer.rsf, obroty.rsf
// and kasa.rsf, whose bytes follow one after another) and run into a prepared firm whose cash
// tables hold rows. Whatever happens, the cash tables hold wholly their prepared rows or a sound
// committed set, the other document types are never touched, and the contractors stay sound.
#include "conversion_fuzz.h"
#include "converter/cash_conversion.h"

#include <cstdint>

using namespace dz;

namespace {

const QString kKinds = QStringLiteral("main.\"Doctype.DB\"");
const QString kDocuments = QStringLiteral("main.\"KP.db\"");
const QString kPayments = QStringLiteral("main.\"PLATNOSC.DB\"");
const QString kReports = QStringLiteral("main.\"kasa.DB\"");

struct CashTables {
  explicit CashTables(fuzz::ConversionRoot &root) : db(root.Db()) {
    for (const TableDef &def : CashTableDefs())
      db.createTable(def);
    db.exec(QStringLiteral("INSERT INTO %1 (\"Nazwa\", \"Rodzaj\", \"Pierwszy\", \"Wroku\") VALUES "
                           "('Faktura', 1, 55, 1999), ('Stara kasa', 7, 3, 2000)")
                .arg(kKinds));
    db.exec(QStringLiteral(
                "INSERT INTO %1 (\"@I\", \"@IKB\", \"Rodzaj\", \"@NrInny\") VALUES (1, 1, 0, '4/2000')")
                .arg(kDocuments));
    db.exec(QStringLiteral("INSERT INTO %1 (\"@IKP\", \"Rodzaj\", \"Paid\") VALUES (1, 0, 10000)")
                .arg(kPayments));
    db.exec(QStringLiteral("INSERT INTO %1 (\"@I\", \"@NrStr\", \"@IKasa\", \"Do\") VALUES (1, '2/2000', 2, "
                           "'2000-05-31')")
                .arg(kReports));
    for (const auto &[table, kept] : Tables())
      db.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2").arg(kept, table));
  }
  static std::vector<std::pair<QString, QString>> Tables() {
    return {{kKinds, QStringLiteral("temp.dz_fuzz_doctype")},
            {kDocuments, QStringLiteral("temp.dz_fuzz_kp")},
            {kPayments, QStringLiteral("temp.dz_fuzz_platnosc")},
            {kReports, QStringLiteral("temp.dz_fuzz_kasa")}};
  }
  qint64 Scalar(const QString &sql) { return db.scalar(sql).toLongLong(); }
  bool Unchanged() {
    for (const auto &[table, kept] : Tables())
      if (Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM (SELECT * FROM %1 EXCEPT SELECT * FROM %2)) + "
                                "(SELECT COUNT(*) FROM (SELECT * FROM %2 EXCEPT SELECT * FROM %1)) + "
                                "ABS((SELECT COUNT(*) FROM %1) - (SELECT COUNT(*) FROM %2))")
                     .arg(table, kept)) != 0)
        return false;
    return true;
  }
  // A committed set: the other document type as prepared, the kinds numbered, every payment line
  // of a document, every report's counts those of its documents.
  bool Sound(qint64 kinds) {
    if (Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"Rodzaj\" <> 7").arg(kKinds)) != 1 ||
        Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"Nazwa\" = 'Faktura' AND \"Pierwszy\" = 55 AND "
                              "\"Wroku\" = 1999")
                   .arg(kKinds)) != 1)
      return false;
    if (Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"Rodzaj\" = 7").arg(kKinds)) != kinds)
      return false;
    if (Scalar(QStringLiteral(
                   "SELECT COUNT(*) FROM %1 WHERE \"Rodzaj\" = 7 AND (\"Pierwszy\" IS NULL OR "
                   "\"Pierwszy\" < 1 OR \"PierwszyKP\" < 1 OR \"PierwszyKW\" < 1 OR \"Wroku\" IS NULL)")
                   .arg(kKinds)) != 0)
      return false;
    if (Scalar(
            QStringLiteral("SELECT COUNT(*) FROM %1 P WHERE NOT EXISTS (SELECT 1 FROM %2 D WHERE D.\"@I\" = "
                           "P.\"@IKP\")")
                .arg(kPayments, kDocuments)) != 0)
      return false;
    return Scalar(QStringLiteral(
                      "SELECT COUNT(*) FROM %1 R WHERE R.\"Ile_kp\" + R.\"Ile_kw\" + R.\"Ile_inny\" <> "
                      "(SELECT COUNT(*) FROM %2 D WHERE D.\"@IKB\" = R.\"@I\" AND D.\"Rodzaj\" IN (0, 1, "
                      "2))")
                      .arg(kReports, kDocuments)) == 0;
  }
  void Restore() {
    Database::Transaction tr(db);
    for (const auto &[table, kept] : Tables()) {
      db.exec(QStringLiteral("DELETE FROM ") + table);
      db.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(table, kept));
    }
    tr.commit();
  }
  Database &db;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 6)
    return 0;
  fuzz::ConversionRoot &root = fuzz::Root();
  static CashTables cash(root);
  static CashPageState page;
  const unsigned flags = data[0];
  const int breakAfter = data[1];
  const QString &source = root.Source();
  const QString names[] = {DosContractorRecord::kFile, DosCashKindRecord::kFile, DosCashDocumentRecord::kFile,
                           DosCashReportRecord::kFile};
  const int sizes[] = {DosContractorRecord::kSize, DosCashKindRecord::kSize, DosCashDocumentRecord::kSize,
                       DosCashReportRecord::kSize};
  size_t at = 6;
  qint64 kinds = 0;
  for (int f = 0; f < 4; ++f) {
    const size_t wanted = size_t(data[2 + f] % 8) * size_t(sizes[f]);
    const size_t taken = std::min(wanted, size - at);
    // A file of no records is now and then missing altogether.
    if (taken > 0 || (flags & 64))
      root.Write(flags & 128 ? names[f].toUpper() : names[f],
                 QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(taken)));
    if (f == 1)
      kinds = qint64(taken) / sizes[f];
    at += taken;
  }

  const ConversionOptions options{(flags & 1) != 0, false, false, (flags & 2) != 0};
  const int answers[] = {fuzz::Answer(flags >> 2), fuzz::Answer(flags >> 4)};
  int asked = 0, seen = 0, lastAnswer = 0;
  ConversionHost host;
  host.Ask = [&](const QString &) { return lastAnswer = answers[std::min(asked++, 1)]; };
  host.BreakRequested = [&] { return breakAfter > 0 && ++seen >= breakAfter; };

  const qint64 banksBefore = root.MaxBankId();
  ConversionOutcome outcome;
  try {
    outcome = ConvertCashProgram(source, options, root.Kdm(), host, page);
  } catch (const ConversionError &e) {
    if (e.text().isEmpty())
      std::abort();
  } catch (const DosFileError &e) {
    if (e.text().isEmpty())
      std::abort();
  }
  // The contractors are sound whether their set was committed or not.
  if (root.Kdm().KontrT.state() != DatasetState::Browse || !root.Sound(banksBefore))
    std::abort();
  if (outcome.done && options.cash) {
    // The prepared cash kind stays unless the question about the reports was answered Yes.
    if (!cash.Sound(kinds + (lastAnswer == IdYes ? 0 : 1)))
      std::abort();
  } else if (!cash.Unchanged()) {
    std::abort();
  }
  root.Restore();
  cash.Restore();
  return 0;
}
