// The sales program: the bytes become the six files of a source folder (a header byte of options
// and answers, one of the break, then each file as a 16-bit length and its bytes: program.ver,
// kontrah.rsf, jedn.rsf, sww.rsf, grupy.rsf, asort.rsf) and run into the prepared firm, whose
// invoicing tables hold rows of their own. The assortment set commits with sound rows, or ends in
// the typed error, or is cancelled, with every invoicing table exactly as prepared.
#include "conversion_fuzz.h"
#include "converter/sales_conversion.h"

#include <array>
#include <cstdint>

using namespace dz;

namespace {

const std::array<QString, 7> kInvoicing = {invoicing::kUnits,     invoicing::kSww,        invoicing::kGroups,
                                           invoicing::kVat,       invoicing::kAssortment, invoicing::kPrices,
                                           invoicing::kPriceKinds};

QString Kept(const QString &table) {
  QString name = table;
  name.replace(QLatin1Char('.'), QLatin1Char('_'));
  return QStringLiteral("temp.dz_fuzz_") + name;
}

// The invoicing tables with rows of their own, taken as they are once.
void Prepare(Database &db) {
  static bool done = false;
  if (done)
    return;
  done = true;
  CreateInvoicingTables(db);
  db.exec(QStringLiteral("INSERT INTO \"JEDN.DB\" (\"@P\", \"Jednostka\") VALUES (4, 'szt'), (0, 'NN1')"));
  db.exec(QStringLiteral("INSERT INTO \"SWWKU.DB\" (\"@P\", \"Nr\") VALUES (0, '-')"));
  db.exec(QStringLiteral("INSERT INTO \"GRUPA.DB\" (\"@P\", \"Grupa\") VALUES (0, 'Towary')"));
  db.exec(QStringLiteral("INSERT INTO \"VAT.DB\" (\"Vat%\", \"@Order\", \"@Active\") VALUES ('8', 1, 0)"));
  db.exec(
      QStringLiteral("INSERT INTO \"ASORT.DB\" (\"@I\", \"Indeks\", \"Nazwa\") VALUES (5, 'NN1', 'Stary')"));
  db.exec(
      QStringLiteral("INSERT INTO \"ASCENY.DB\" (\"@IAsort\", \"Netto\", \"@IRodzaj\") VALUES (5, 1, 1)"));
  for (const QString &t : kInvoicing)
    db.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM main.%2").arg(Kept(t), QuoteIdentifier(t)));
}

bool InvoicingUnchanged(Database &db) {
  for (const QString &t : kInvoicing) {
    const QString live = QStringLiteral("main.") + QuoteIdentifier(t);
    const QString differ =
        QStringLiteral("SELECT (SELECT COUNT(*) FROM (SELECT * FROM %1 EXCEPT SELECT * FROM %2)) + "
                       "(SELECT COUNT(*) FROM (SELECT * FROM %2 EXCEPT SELECT * FROM %1)) + "
                       "ABS((SELECT COUNT(*) FROM %1) - (SELECT COUNT(*) FROM %2))")
            .arg(live, Kept(t));
    if (db.scalar(differ).toLongLong() != 0)
      return false;
  }
  return true;
}

qint64 Count(Database &db, const QString &sql, const QVariantList &params = {}) {
  return db.scalar(sql, params).toLongLong();
}

// The rows of a committed assortment: each article with three prices, every link to a row there,
// the seven default rates present and active. A Yes to the question took the prepared articles away.
bool InvoicingSound(Database &db, qint64 articles, bool deleted) {
  const qint64 before =
      deleted ? 0 : Count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(Kept(invoicing::kAssortment)));
  if (Count(db, QStringLiteral("SELECT COUNT(*) FROM \"ASORT.DB\"")) != before + articles)
    return false;
  if (Count(db, QStringLiteral(
                    "SELECT COUNT(*) FROM \"ASCENY.DB\" C WHERE NOT EXISTS (SELECT 1 FROM \"ASORT.DB\" "
                    "A WHERE A.\"@I\" = C.\"@IAsort\")")) != 0)
    return false;
  if (Count(db,
            QStringLiteral("SELECT COUNT(*) FROM \"ASORT.DB\" A WHERE A.\"@I\" > ? AND (SELECT COUNT(*) FROM "
                           "\"ASCENY.DB\" C WHERE C.\"@IAsort\" = A.\"@I\") <> 3"),
            {deleted ? 0 : 5}) != 0)
    return false;
  if (Count(db,
            QStringLiteral("SELECT COUNT(*) FROM \"ASORT.DB\" A WHERE (A.\"@IJedn\" IS NOT NULL AND NOT "
                           "EXISTS (SELECT 1 FROM \"JEDN.DB\" J WHERE J.\"@I\" = A.\"@IJedn\")) OR "
                           "(A.\"@ISww\" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM \"SWWKU.DB\" S WHERE "
                           "S.\"@I\" = A.\"@ISww\")) OR (A.\"@IGrupa\" IS NOT NULL AND NOT EXISTS (SELECT 1 "
                           "FROM \"GRUPA.DB\" G WHERE G.\"@I\" = A.\"@IGrupa\"))")) != 0)
    return false;
  return Count(db,
               QStringLiteral("SELECT COUNT(*) FROM \"VAT.DB\" WHERE \"Vat%\" IN ('np', 'zw', '0', '3', '5', "
                              "'7', '22') AND \"@Active\" = 1")) == 7;
}

void RestoreInvoicing(Database &db) {
  Database::Transaction tr(db);
  for (const QString &t : kInvoicing) {
    db.exec(QStringLiteral("DELETE FROM main.") + QuoteIdentifier(t));
    db.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM %2").arg(QuoteIdentifier(t), Kept(t)));
  }
  tr.commit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  fuzz::ConversionRoot &root = fuzz::Root();
  Database &db = root.Db();
  Prepare(db);
  const unsigned flags = data[0];
  const int breakAfter = data[1];
  const QString source = root.Source();
  const QStringList files = {QStringLiteral("program.ver"), QStringLiteral("KONTRAH.RSF"),
                             QStringLiteral("jedn.rsf"),    QStringLiteral("Sww.rsf"),
                             QStringLiteral("grupy.rsf"),   QStringLiteral("asort.rsf")};
  size_t at = 2;
  qint64 articles = 0;
  for (const QString &name : files) {
    if (at + 2 > size)
      break;
    size_t length = data[at] | (size_t(data[at + 1]) << 8);
    at += 2;
    length = std::min(length, size - at);
    root.Write(name, QByteArray(reinterpret_cast<const char *>(data + at), static_cast<qsizetype>(length)));
    if (name == QLatin1String("asort.rsf"))
      articles = qint64(length) / DosAssortmentRecord::kSize;
    at += length;
  }

  const ConversionOptions options{(flags & 1) != 0, false, (flags & 2) != 0, false};
  const int contractorAnswer = fuzz::Answer(flags >> 2);
  const int assortmentAnswer = fuzz::Answer(flags >> 4);
  int seen = 0;
  ConversionHost host;
  host.Ask = [&](const QString &q) {
    return q.contains(QStringLiteral("kontrahentami")) ? contractorAnswer : assortmentAnswer;
  };
  host.BreakRequested = [&] { return breakAfter > 0 && ++seen >= breakAfter; };
  SalesCounters counters;

  const qint64 banksBefore = root.MaxBankId();
  ConversionOutcome outcome;
  try {
    outcome = ConvertSalesProgram(source, options, root.Kdm(), host, counters);
  } catch (const ConversionError &e) {
    if (e.text().isEmpty())
      std::abort();
  } catch (const DosFileError &e) {
    if (e.text().isEmpty())
      std::abort();
  }
  // Whatever of the contractors was committed holds unique short names.
  if (!root.Sound(banksBefore))
    std::abort();
  if (outcome.done && options.assortment) {
    if (!InvoicingSound(db, articles, assortmentAnswer == IdYes))
      std::abort();
  } else if (db.tableExists(invoicing::kAssortment) && !InvoicingUnchanged(db)) {
    // A refusal, a break or a cancelled question leaves the invoicing tables as they were.
    std::abort();
  }
  RestoreInvoicing(db);
  root.Restore();
  return 0;
}
