/*
 * Keeps the list of currencies with their dated rates and fills the rates from the tables of the
 * Polish central bank (NBP). Free functions parse a table, find its name on the index page and
 * work out likely names; the class ties the currencies and rates together as master and detail and
 * holds their rules in event handlers. A download saves a file in the work folder and hands it to
 * ImportRateTable, which asks about differing rates first and then writes in one transaction.
 * RatesChanged, importing_ and inAfterPost_ tell the handlers what is under way, and opening the
 * currencies provides the home currency.
 */
#include "data/currencies.h"

#include "data/currency_codes.h"
#include "data/schema_catalogue.h"
#include "data/tdm.h"
#include "foundation/cond_messages.h"
#include "foundation/dates.h"
#include "foundation/downloader.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/money.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "foundation/table_helpers.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <optional>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kI = QStringLiteral("@I");
// Holds the currency's number in CurrencyCodes(), not its letters.
const QString kCode = QStringLiteral("NAZWA_NUM");
const QString kCurrencyOfRate = QStringLiteral("@I_WALUTY");
const QString kDate = QStringLiteral("DATA");
const QString kRate = QStringLiteral("KURS");
const QString kTable = QStringLiteral("Tabela");

// Bounds of what a downloaded file may hold before it is read.
constexpr qint64 kMaxPageBytes = 4 << 20;
constexpr qint64 kMaxTableBytes = 4 << 20;
constexpr int kMaxTableEntries = 1000;
// Limit on the distance between the start of a link and its ".xml" ending on one line of the index
// page; a wider pair is not taken as one link.
constexpr int kMaxLinkDistance = 60;

QString BrokenTable(const QString &reason) {
  return U("Niepoprawna tabela kursów NBP: ") + reason;
}

// A rate as the tables write it: digits with a decimal comma or dot; to 1/10000, the fifth
// decimal rounding half up. Exact decimal arithmetic, whatever the locale.
std::optional<qint64> ParseRate(const QString &text) {
  static const QRegularExpression shape(QStringLiteral("^([0-9]{1,9})(?:[.,]([0-9]{1,12}))?$"));
  const QRegularExpressionMatch m = shape.match(text);
  if (!m.hasMatch())
    return std::nullopt;
  // Padding with zeros gives five digits to work with: "4,1" becomes 10000, and "4,12345" stays
  // 12345. The first four are the units and the fifth decides the rounding, so 4,12345 gives 41234
  // and then 41235.
  const QString fraction = (m.captured(2) + QStringLiteral("00000")).left(5);
  qint64 units = m.captured(1).toLongLong() * Money::kScale + fraction.left(4).toLongLong();
  if (fraction[4] >= QLatin1Char('5'))
    ++units;
  // A rate of zero, or one so small that it rounds to zero, counts as unreadable.
  if (units <= 0)
    return std::nullopt;
  return units;
}

// The size is checked before reading, and the read itself is bounded too, so a file that grows in
// between still cannot fill the memory.
QByteArray ReadBounded(const QString &fileName, qint64 limit, const QString &tooLarge) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(U("Błąd otwarcia zbioru: ") + QDir::toNativeSeparators(fileName));
  if (f.size() > limit)
    throw Error(tooLarge);
  return f.read(limit);
}

// The rates keep the link they had before an import or a period download.
class LinkScope {
public:
  // Remembers the present link and ties the rates to the currencies. The destructor puts the old
  // link back on every way out, an exception included, which is why the class cannot be copied.
  explicit LinkScope(ZTable &rates, ZTable &currencies)
      : rates_(rates), master_(rates.masterSource()), masterFields_(rates.masterFields()),
        detailFields_(rates.detailFields()) {
    rates_.setMasterSource(&currencies, kI, kCurrencyOfRate);
  }
  ~LinkScope() { rates_.setMasterSource(master_, masterFields_, detailFields_); }
  LinkScope(const LinkScope &) = delete;
  LinkScope &operator=(const LinkScope &) = delete;

private:
  ZTable &rates_;
  Dataset *master_;
  QString masterFields_, detailFields_;
};

Database &BinDatabase() {
  return FolderDatabase(CommonFolder());
}

// Both tables of an older folder go to the common one when it has neither: created there from
// the catalogue, their rows copied and the old tables dropped, in one transaction over both files.
void MoveCurrencyTables(const QString &from, const QString &to) {
  // An empty path or a folder without a database file means there is nothing to move.
  if (from.isEmpty() || to.isEmpty() || !QFileInfo::exists(JoinPath(from, Database::fileName())) ||
      !QFileInfo::exists(JoinPath(to, Database::fileName())))
    return;
  const QStringList tables = {QStringLiteral("WALUTY.DB"), QStringLiteral("WALPOZ.DB")};
  Database source(from, false);
  source.attachCommon(to);
  // Finds a table whatever the case of its name and returns the name as stored, or an empty text
  // when there is none.
  auto stored = [&source](const QString &schema, const QString &table) {
    return source
        .scalar(
            QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' AND lower(name)=lower(?)")
                .arg(schema),
            {table})
        .toString();
  };
  QStringList old;
  for (const QString &t : tables) {
    // Both tables move or neither does: one missing in the old folder, or one already present in
    // the common folder, ends the move before anything is written.
    old << stored(QStringLiteral("main"), t);
    if (old.last().isEmpty() || !stored(QStringLiteral("bin"), t).isEmpty())
      return;
  }
  Database::Transaction tr(source);
  for (int i = 0; i < tables.size(); ++i) {
    // The old definition can be dereferenced here because the loop above found the table.
    const TableDef was = *ReadTableDef(source.handle(), QStringLiteral("main"), old[i]);
    const TableDef &def = FindCatalogueTable(tables[i])->def;
    for (const QString &sql : CreateTableSql(def, QStringLiteral("bin")))
      source.exec(sql);
    // Copies the columns that both definitions have. A column new in the catalogue is left out of
    // the INSERT, and one the catalogue no longer knows is dropped with the old table.
    QStringList columns;
    for (const FieldDef &f : def.fields)
      if (was.findField(f.name))
        columns << QuoteIdentifier(f.name);
    source.exec(
        QStringLiteral("INSERT INTO bin.%1 (%2) SELECT %2 FROM main.%3")
            .arg(QuoteIdentifier(def.name), columns.join(QStringLiteral(", ")), QuoteIdentifier(old[i])));
    source.exec(QStringLiteral("DROP TABLE main.%1").arg(QuoteIdentifier(old[i])));
  }
  tr.commit();
  // The counter of the currencies' identifiers goes with them.
  if (const auto counter = FindPathNoCase(from, QStringLiteral("WALUTY.INC"))) {
    // A file copy cannot take part in the transaction, so it follows the commit. An existing
    // counter in the target is kept, and the old one is removed after a successful copy.
    const QString target = ResolvePathNoCase(to, QStringLiteral("WALUTY.INC"));
    if (!QFileInfo::exists(target) && QFile::copy(*counter, target))
      QFile::remove(*counter);
  }
}

} // namespace

// ------------------------------------------------------------------------------ the files

RateTable ParseRateTable(const QByteArray &bytes) {
  // Reads the document as a stream and keeps four things: the first table number, the first
  // publication date and the pairs of code and average rate. Anything missing or malformed raises
  // an error, so a returned table has a number, a valid date and at least one rate.
  if (bytes.size() > kMaxTableBytes)
    throw Error(BrokenTable(U("plik jest zbyt duży")));
  QXmlStreamReader xml(bytes);
  RateTable table;
  bool haveNumber = false, haveDate = false;
  QString pendingCode;
  bool awaitingRate = false;
  auto notXml = [&xml] {
    return Error(BrokenTable(U("plik nie jest poprawnym dokumentem XML (wiersz %1)").arg(xml.lineNumber())));
  };
  // Reads the text up to the element's end tag; a nested element inside it is reported as an error
  // rather than skipped.
  auto text = [&xml, &notXml] {
    const QString t = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
    if (xml.hasError())
      throw notXml();
    return t;
  };
  while (!xml.atEnd() && !xml.hasError()) {
    xml.readNext();
    if (!xml.isStartElement())
      continue;
    const QStringView name = xml.name();
    // The average rate has to be the next element to start after a code. Without this check, a
    // code lacking its rate would take the rate of the following currency.
    if (awaitingRate && name != QLatin1String("kurs_sredni"))
      throw Error(BrokenTable(U("brak kursu średniego waluty ") + pendingCode));
    // Later elements of the same name are ignored, so the first number and the first date stand.
    if (name == QLatin1String("numer_tabeli") && !haveNumber) {
      table.number = text();
      haveNumber = true;
      if (table.number.isEmpty() || table.number.size() > 20)
        throw Error(BrokenTable(U("niepoprawny numer tabeli")));
    } else if (name == QLatin1String("data_publikacji") && !haveDate) {
      table.dateText = text();
      table.date = QDate::fromString(table.dateText, QStringLiteral("yyyy-MM-dd"));
      haveDate = true;
      if (!table.date.isValid())
        throw Error(BrokenTable(U("niepoprawna data publikacji: ") + table.dateText.left(20)));
    } else if (name == QLatin1String("kod_waluty")) {
      // The code waits here until its rate arrives: "USD" followed by "4,0215" makes one entry of
      // 40215 units.
      pendingCode = text();
      static const QRegularExpression codeShape(QStringLiteral("^[A-Z]{2,4}$"));
      if (!codeShape.match(pendingCode).hasMatch())
        throw Error(BrokenTable(U("niepoprawny kod waluty: ") + pendingCode.left(10)));
      awaitingRate = true;
    } else if (name == QLatin1String("kurs_sredni") && awaitingRate) {
      const QString rateText = text();
      const auto units = ParseRate(rateText);
      if (!units)
        throw Error(BrokenTable(U("niepoprawny kurs waluty ") + pendingCode + QStringLiteral(": ") +
                                rateText.left(20)));
      if (int(table.entries.size()) >= kMaxTableEntries)
        throw Error(BrokenTable(U("zbyt wiele pozycji")));
      table.entries.push_back({pendingCode, rateText, *units});
      awaitingRate = false;
    }
  }
  // Checked before the missing parts, so a file cut off in the middle is reported as broken XML
  // and not as a table without rates.
  if (xml.hasError())
    throw notXml();
  if (awaitingRate)
    throw Error(BrokenTable(U("brak kursu średniego waluty ") + pendingCode));
  if (!haveNumber)
    throw Error(BrokenTable(U("brak numeru tabeli")));
  if (!haveDate)
    throw Error(BrokenTable(U("brak daty publikacji")));
  if (table.entries.empty())
    throw Error(BrokenTable(U("brak kursów walut")));
  return table;
}

// Looks at the page line by line and returns the first usable name, or an empty text. The line
// href="/kursy/xml/a123z240625.xml" gives a123z240625: the name lies between "xml/" and ".xml",
// and the 28 characters from the link's start to ".xml" are within the limit.
QString FindRateTableName(const QByteArray &page) {
  static const QRegularExpression nameShape(QStringLiteral("^[A-Za-z0-9_-]{1,60}$"));
  for (const QByteArray &raw : page.split('\n')) {
    const QString line = QString::fromLatin1(raw);
    const qsizetype p1 = line.indexOf(QLatin1String("href=\"/"));
    const qsizetype p2 = line.indexOf(QLatin1String(".xml\""));
    const qsizetype p3 = line.indexOf(QLatin1String("xml/"));
    if (p1 < 0 || p2 < 0 || p3 < 0 || p2 - p1 <= 0 || p2 - p1 >= kMaxLinkDistance)
      continue;
    const QString name = line.mid(p3 + 4, p2 - (p3 + 4));
    // The name becomes part of an address: only a plain name is taken.
    if (p2 > p3 + 4 && nameShape.match(name).hasMatch())
      return name;
  }
  return {};
}

// Names to try for the table numbered n of day d, the exact one first, then three steps back and
// two ahead. Number and date move together: 12 and 17 January 2024 give a012z240117, a011z240116,
// a010z240115, a009z240114, a013z240118 and a014z240119. The later tries help when the counted
// number is off from the bank's.
QStringList RateTableTrialNames(int n, const QDate &d) {
  QStringList names;
  for (int k : {0, -1, -2, -3, 1, 2})
    names << QStringLiteral("a") + QStringLiteral("%1").arg(n + k, 3, 10, QLatin1Char('0')) +
                 QStringLiteral("z") + d.addDays(k).toString(QStringLiteral("yyMMdd"));
  return names;
}

QString CurrentIndexFile() {
  return JoinPath(Vars().WorkDir, QStringLiteral("tabNBP"));
}
QString CurrentTableFile() {
  return JoinPath(Vars().WorkDir, QStringLiteral("tabNBPKursy"));
}
QString PeriodFile() {
  return JoinPath(Vars().WorkDir, QStringLiteral("archNBP"));
}

// Four decimals with a comma, so 4.0215 becomes "4,0215" whatever the locale.
QString FormatRate(double rate) {
  return Money::FromDouble(rate).Format(4, QLatin1Char(','));
}

// ------------------------------------------------------------------------------ the module

TdtmWaluty::TdtmWaluty(TDM &dm) : dm_(dm), settings_(dm.settings()), shell_(dm.shell()) {
  tblWaluty.setName(QStringLiteral("tblWaluty"));
  tblWaluty.setTableName(QStringLiteral("WALUTY.DB"));
  tblWaluty.SetOutTableName(QStringLiteral("WALUTY"));
  tblWaluty.Bin = true;
  tblWaluty.BeforeDeleteConfirmation = true;
  AddComponent(tblWaluty);
  tblWalutyPoz.setName(QStringLiteral("tblWalutyPoz"));
  tblWalutyPoz.setTableName(QStringLiteral("WALPOZ.DB"));
  tblWalutyPoz.SetOutTableName(QStringLiteral("KURSY WALUT"));
  // RateNewRecord and HomeCurrencyRateId sort by currency and date in their own SQL, so they do
  // not depend on the cursor's position.
  tblWalutyPoz.setIndexName(QStringLiteral("IWaluta_Data"));
  tblWalutyPoz.Bin = true;
  tblWalutyPoz.BeforeDeleteConfirmation = true;
  AddComponent(tblWalutyPoz);

  // Held as a function and called when a download starts, so another downloader can be put in its
  // place.
  Downloader = []() -> HttpDownloader & { return SharedDownloader(); };

  // ---- currencies
  tblWaluty.addCalculatedField(QStringLiteral("Kraj"), FieldType::Alpha, 30);
  tblWaluty.addCalculatedField(QStringLiteral("Mnoznik"), FieldType::Money).setDisplayLabel(U("Mnożnik"));
  tblWaluty.declareField(kCode).setDisplayLabel(QStringLiteral("Waluta"));
  tblWaluty.fieldByName(kCode).onGetText = [](const Field &f) {
    return FieldToEnumText(f, CurrencyCodes(), kHighestCurrencyCode);
  };
  tblWaluty.fieldByName(kCode).onSetText = [](Field &f, const QString &text) {
    EnumTextToField(f, text, CurrencyCodes(), kHighestCurrencyCode);
  };
  // Has to run before the tables open, as the move may create them in the common folder.
  tblWaluty.beforeOpen = [this](Dataset &) { MoveTablesToBin(); };
  tblWaluty.afterOpen = [this](Dataset &) { CurrencyAfterOpen(); };
  tblWaluty.onNewRecord = [](Dataset &ds) { ds.fieldByName(kCode).setInteger(kHomeCurrencyCode); };
  tblWaluty.beforePost = [this](Dataset &) { CurrencyBeforePost(); };
  // The flag covers one edit of a currency row, so it starts afresh with each insert and edit.
  tblWaluty.afterInsert = [this](Dataset &) { RatesChanged = false; };
  tblWaluty.afterEdit = [this](Dataset &) { RatesChanged = false; };
  tblWaluty.beforeCancel = [this](Dataset &) { CurrencyBeforeCancel(); };
  // The rates go before their currency, so none is left pointing to a missing row.
  tblWaluty.beforeDelete = [this](Dataset &ds) { DeleteRatesOf(ds.fieldByName(kI).asInteger()); };
  tblWaluty.afterPost = [this](Dataset &) { CurrencyAfterPost(); };
  tblWaluty.onCalcFields = [this](Dataset &) { CurrencyCalcFields(); };

  // ---- rates
  tblWalutyPoz.addCalculatedField(QStringLiteral("Kurs z dnia"), FieldType::Alpha, 50);
  tblWalutyPoz.declareField(kI).setVisible(false);
  tblWalutyPoz.declareField(kCurrencyOfRate).setVisible(false);
  tblWalutyPoz.declareField(kDate)
      .setDisplayLabel(QStringLiteral("Data"))
      .setEditMask(QString::fromLatin1(kDateFieldMask));
  tblWalutyPoz.declareField(kRate)
      .setDisplayLabel(QStringLiteral("Kurs"))
      .setDisplayFormat(QStringLiteral("0.0000"));
  tblWalutyPoz.beforeInsert = [this](Dataset &) { RateBeforeChange(true); };
  tblWalutyPoz.beforeEdit = [this](Dataset &) { RateBeforeChange(false); };
  tblWalutyPoz.beforeDelete = [this](Dataset &) { RateBeforeChange(false); };
  tblWalutyPoz.onNewRecord = [this](Dataset &) { RateNewRecord(); };
  tblWalutyPoz.beforePost = [this](Dataset &) { RateBeforePost(); };
  // A posted or deleted rate is already in the table, which CurrencyBeforeCancel has to know.
  tblWalutyPoz.afterPost = [this](Dataset &) { RatesChanged = true; };
  tblWalutyPoz.afterDelete = [this](Dataset &) { RatesChanged = true; };
  tblWalutyPoz.onCalcFields = [this](Dataset &) { RateCalcFields(); };

  // Lets the central module ask for the home currency without knowing this class.
  dm_.HomeCurrencyId = [this] { return CurrencyIdByCode(kHomeCurrencyCode); };
}

TdtmWaluty::~TdtmWaluty() {
  // The function set in the constructor holds this object, so it must be gone before the object
  // is.
  dm_.HomeCurrencyId = nullptr;
  tblWalutyPoz.close();
  tblWaluty.close();
}

void TdtmWaluty::LinkRates() {
  tblWalutyPoz.setMasterSource(&tblWaluty, kI, kCurrencyOfRate);
}

void TdtmWaluty::UnlinkRates() {
  tblWalutyPoz.setMasterSource(nullptr, QString(), QString());
}

// Several rules depend on the link: with it the rates shown belong to the current currency and are
// saved along with it, without it the rates stand alone.
bool TdtmWaluty::RatesLinked() const {
  return tblWalutyPoz.masterSource() == &tblWaluty;
}

// ---- before the currencies open: older firm databases kept both tables in the firm's folder

void TdtmWaluty::MoveTablesToBin() {
  const ProgramVars &v = Vars();
  if (v.MainDir.isEmpty())
    return;
  // The firm's folder goes first; the template databases under DB then get the same treatment with
  // their own BIN folder.
  MoveCurrencyTables(v.FirmDir, CommonFolder());
  if (const auto templates = FindPathNoCase(v.MainDir, QStringLiteral("DB")))
    if (const auto templatesBin = FindPathNoCase(*templates, QStringLiteral("BIN")))
      MoveCurrencyTables(*templates, *templatesBin);
}

// ---- the currencies' rules

int TdtmWaluty::CurrencyIdByCode(int code) {
  tblWaluty.EnsureOpen();
  // Gives the row's identifier for a currency number, or -1 when the list lacks that currency.
  const QVariant id = tblWaluty.lookup(kCode, {code}, kI);
  return id.isNull() ? -1 : id.toInt();
}

// Relies on Vars().HomeCurrencyId being set already; when no currency has that identifier, the
// result is -1.
int TdtmWaluty::HomeCurrencyRateId() {
  tblWaluty.EnsureOpen();
  if (tblWaluty.lookup(kI, {Vars().HomeCurrencyId}, kI).isNull())
    return -1;
  tblWalutyPoz.EnsureOpen();
  // The first row in the rates' index order: the home currency's dateless rate sorts first.
  const QVariant id = BinDatabase().scalar(
      QStringLiteral("SELECT \"@I\" FROM \"WALPOZ.DB\" ORDER BY \"@I_WALUTY\", \"DATA\", \"@I\" LIMIT 1"));
  return id.isNull() ? -1 : id.toInt();
}

// The order matters, because HomeCurrencyRateId checks the identifier that the first line stores.
void TdtmWaluty::ReadHomeCurrency() {
  Vars().HomeCurrencyId = CurrencyIdByCode(kHomeCurrencyCode);
  Vars().HomeCurrencyRateRowId = HomeCurrencyRateId();
}

// Makes sure the list holds the home currency, then opens the rates and stores the identifiers of
// both rows in Vars(). A missing home currency is added with one rate of 1 and no date, the single
// kind of rate that RateBeforePost accepts without a date.
void TdtmWaluty::CurrencyAfterOpen() {
  if (tblWaluty.lookup(kCode, {kHomeCurrencyCode}, kI).isNull()) {
    tblWaluty.append();
    tblWaluty.fieldByName(kCode).setInteger(kHomeCurrencyCode);
    tblWaluty.post();
    const int home = tblWaluty.fieldByName(kI).asInteger();
    tblWalutyPoz.EnsureOpen();
    tblWalutyPoz.append();
    tblWalutyPoz.fieldByName(kCurrencyOfRate).setInteger(home);
    tblWalutyPoz.fieldByName(kDate).clear();
    tblWalutyPoz.fieldByName(kRate).setFloat(1.0);
    tblWalutyPoz.post();
    // Posting the first rate has set the flag, though no user changed anything.
    RatesChanged = false;
  }
  tblWalutyPoz.EnsureOpen();
  Vars().HomeCurrencyId = CurrencyIdByCode(kHomeCurrencyCode);
  Vars().HomeCurrencyRateRowId = HomeCurrencyRateId();
}

void TdtmWaluty::CurrencyBeforePost() {
  const Field &code = tblWaluty.fieldByName(kCode);
  if (code.isNull() || code.asInteger() == kUndeterminedCurrencyCode)
    throw Error(U("Nieokreślona waluta"));
}

// Rates are stored as soon as they are posted, so cancelling the currency row does not undo them.
// For a new currency they are deleted here; for an existing one the cancel is refused, since the
// old values are gone.
void TdtmWaluty::CurrencyBeforeCancel() {
  if (tblWaluty.state() == DatasetState::Insert) {
    DeleteRatesOf(tblWaluty.fieldByName(kI).asInteger());
  } else if (tblWaluty.state() == DatasetState::Edit && RatesChanged) {
    throw Error(U("Nie możesz zrezygnować ze zmian jeśli zmodyfikowałeś pozycje."));
  }
}

void TdtmWaluty::DeleteRatesOf(int currencyId) {
  // A row without an identifier yet has no rates to delete.
  if (currencyId <= 0)
    return;
  BinDatabase().exec(QStringLiteral("DELETE FROM \"WALPOZ.DB\" WHERE \"@I_WALUTY\" = ?"), {currencyId});
  // The SQL goes past the cursor, so the list is read again, but not while a rate is being edited,
  // whose input would be lost.
  if (tblWalutyPoz.isOpen() && tblWalutyPoz.state() == DatasetState::Browse)
    tblWalutyPoz.refresh();
}

// Offers a download when the currency just saved has no rate. The flags keep the question away
// while an import saves currency rows and while this handler's own downloads run.
void TdtmWaluty::CurrencyAfterPost() {
  tblWalutyPoz.EnsureOpen();
  if (importing_ || inAfterPost_ || !RatesLinked())
    return;
  const int id = tblWaluty.fieldByName(kI).asInteger();
  const QVariant rate = BinDatabase().scalar(
      QStringLiteral("SELECT 1 FROM \"WALPOZ.DB\" WHERE \"@I_WALUTY\" = ? LIMIT 1"), {id});
  if (!rate.isNull())
    return;
  // The assignment yields the member itself, so one expression raises the flag and binds the guard
  // to it; the guard lowers it on every way out.
  struct Guard {
    bool &flag;
    ~Guard() { flag = false; }
  } guard{inAfterPost_ = true};
  if (ConfirmMsg(U("Ta waluta nie ma żadnego kursu! Czy chcesz teraz pobrać aktualne kursy z internetu?"),
                 MbYesNo) != IdYes)
    return;
  // The table of the last working day is fetched just when the current one was imported.
  if (DownloadCurrentRates(false))
    DownloadRatesForLastWorkingDay(false);
}

void TdtmWaluty::CurrencyCalcFields() {
  const Field &code = tblWaluty.fieldByName(kCode);
  const int i = code.isNull() ? -1 : code.asInteger();
  // A number outside the code list would index past its end, so such a row gets no country and an
  // empty multiplier.
  const bool known = i >= 0 && i <= kHighestCurrencyCode;
  tblWaluty.fieldByName(QStringLiteral("Kraj")).setString(known ? CurrencyCountries()[i] : QString());
  Field &multiplier = tblWaluty.fieldByName(QStringLiteral("Mnoznik"));
  // Money is set in its smallest units: a multiplier of 100 is passed as 100 times kScale.
  if (known)
    multiplier.setMoneyUnits(qint64(CurrencyMultiplier(CurrencyCodes()[i])) * Money::kScale);
  else
    multiplier.clear();
}

// ---- the rates' rules

void TdtmWaluty::RateBeforeChange(bool inserting) {
  // Opens the currency row for editing before one of its rates changes, so that the user ends both
  // with one save. Rates that stand alone have no currency row to open.
  if (!RatesLinked())
    return;
  const DatasetState master = tblWaluty.state();
  // The row is already open, as it is when a second rate is changed in the same edit.
  if (master == DatasetState::Edit || master == DatasetState::Insert)
    return;
  // Without a currency a rate would belong to nothing; Abort ends the insert.
  if (inserting && tblWaluty.isEmpty())
    throw Abort();
  // The currency row is saved together with its rates. Its edit reads the row again, which moves
  // the rates to their first row: the rate being changed is found again.
  const int rate = inserting || tblWalutyPoz.isEmpty() ? 0 : tblWalutyPoz.fieldByName(kI).asInteger();
  EditWithRetry(tblWaluty);
  if (rate && tblWalutyPoz.fieldByName(kI).asInteger() != rate && !tblWalutyPoz.locate(kI, rate))
    throw Error(U("Kurs został usunięty przez innego użytkownika"));
}

// Proposes the day after the latest rate and repeats its value: after 4.0215 on 8 March comes
// 4.0215 on 9 March. With no rate yet it offers today and 1. Unlinked, the latest rate of the
// currency with the highest identifier serves.
void TdtmWaluty::RateNewRecord() {
  QString sql = QStringLiteral("SELECT \"DATA\", \"KURS\" FROM \"WALPOZ.DB\"");
  QVariantList params;
  if (RatesLinked()) {
    sql += QStringLiteral(" WHERE \"@I_WALUTY\" = ?");
    params << tblWaluty.fieldByName(kI).asInteger();
  }
  sql += QStringLiteral(" ORDER BY \"@I_WALUTY\" DESC, \"DATA\" DESC, \"@I\" DESC LIMIT 1");
  QDate date = QDate::currentDate();
  double rate = 1.0;
  Statement st = BinDatabase().prepare(sql);
  st.bindAll(params);
  if (st.step()) {
    // The home currency's rate has no date; today's date is then kept, and its value is still
    // taken over.
    const QDate last = FromStorage(FieldType::Date, st.column(0)).toDate();
    if (last.isValid())
      date = last.addDays(1);
    rate = FromStorage(FieldType::Number, st.column(1)).toDouble();
  }
  st.reset();
  if (RatesLinked())
    tblWalutyPoz.fieldByName(kCurrencyOfRate).setInteger(tblWaluty.fieldByName(kI).asInteger());
  tblWalutyPoz.fieldByName(kDate).setDate(date);
  tblWalutyPoz.fieldByName(kRate).setFloat(rate);
}

// With the link, the current currency row answers, even while it is being inserted and is not in
// the table yet. Otherwise the rate's own currency is looked up, with -1 for an unknown one.
int TdtmWaluty::CurrencyCodeOfRate() {
  if (RatesLinked() && !tblWaluty.isEmpty())
    return tblWaluty.fieldByName(kCode).asInteger();
  const QVariant code =
      BinDatabase().scalar(QStringLiteral("SELECT \"NAZWA_NUM\" FROM \"WALUTY.DB\" WHERE \"@I\" = ?"),
                           {tblWalutyPoz.fieldByName(kCurrencyOfRate).asInteger()});
  return code.isNull() ? -1 : code.toInt();
}

// Requires a rate other than zero and, except for the home currency, a date on which that currency
// has no other rate.
void TdtmWaluty::RateBeforePost() {
  const bool home = CurrencyCodeOfRate() == kHomeCurrencyCode;
  const Field &date = tblWalutyPoz.fieldByName(kDate);
  const Field &rate = tblWalutyPoz.fieldByName(kRate);
  QString missing;
  if (!home && date.isNull())
    missing += QStringLiteral("- Data\r");
  if (rate.isNull() || rate.asFloat() == 0.0)
    missing += QStringLiteral("- Kurs\r");
  if (!missing.isEmpty())
    throw Error(U("Nieokreślone pola:\r") + missing);
  // The home currency's rate may lack a date, so the search for a second rate of the same day does
  // not apply to it.
  if (home)
    return;
  QString sql = QStringLiteral("SELECT A.\"@I\" FROM \"WALPOZ.DB\" A WHERE (A.\"@I_WALUTY\" = ?) AND "
                               "(A.\"DATA\" = ?)");
  QVariantList params = {tblWalutyPoz.fieldByName(kCurrencyOfRate).asInteger(),
                         ToStorage(date.def(), date.asDate())};
  // An edited row is already stored and would otherwise be found as its own duplicate.
  if (tblWalutyPoz.state() == DatasetState::Edit) {
    sql += QStringLiteral(" AND (A.\"@I\" <> ?)");
    params << tblWalutyPoz.fieldByName(kI).asInteger();
  }
  if (!BinDatabase().scalar(sql + QStringLiteral(" LIMIT 1"), params).isNull())
    throw Error(U("Kurs z tego dnia już istnieje."));
}

// Builds the one-line text of a rate, such as "4,0215 z 08-03-24 tabela 049". The home currency
// shows the rate alone, and a rate typed by hand has no table part when Tabela is empty.
void TdtmWaluty::RateCalcFields() {
  const Field &rate = tblWalutyPoz.fieldByName(kRate);
  QString text = rate.isNull() ? QString() : FormatRate(rate.asFloat());
  const int currency = tblWalutyPoz.fieldByName(kCurrencyOfRate).asInteger();
  if (currency != Vars().HomeCurrencyId) {
    text +=
        QStringLiteral(" z ") + tblWalutyPoz.fieldByName(kDate).asDate().toString(QStringLiteral("dd-MM-yy"));
    const QString table = tblWalutyPoz.fieldByName(kTable).asString();
    if (!table.isEmpty())
      text += QStringLiteral(" tabela ") + table;
  }
  tblWalutyPoz.fieldByName(QStringLiteral("Kurs z dnia")).setString(text);
}

// ---- reading the central bank's tables

QString TdtmWaluty::NbpAddress(bool silent, bool &ok) {
  // A failing setting gives ok = false and an empty address in silent mode; otherwise the error
  // goes on to the caller.
  ok = true;
  try {
    return NbpServerAddress(settings_);
  } catch (const Error &) {
    ok = false;
    if (!silent)
      throw;
    return {};
  }
}

// Fetches the index page, takes the first table name on it, downloads that table and imports it.
// True means a table was imported; in silent mode a missing connection or name gives false instead
// of an error.
bool TdtmWaluty::DownloadCurrentRates(bool silent) {
  tblWaluty.EnsureOpen();
  if (tblWaluty.isEmpty()) {
    if (!silent)
      WarningMsg(U("Brak walut w bibliotece!"));
    return false;
  }
  if (!IsInternetConnected()) {
    if (silent)
      return false;
    throw Error(U("Brak połączenia z internetem!"));
  }
  bool ok = false;
  const QString server = NbpAddress(silent, ok);
  if (!ok)
    return false;
  HttpDownloader &downloader = Downloader();
  const QString indexUrl = server + QLatin1String(kNbpIndexPath);
  const QString page = CurrentIndexFile();
  if (!downloader.DownloadFile(indexUrl, page, false))
    return false;
  QString name;
  {
    // The block ends before the table is downloaded, so the page is deleted by then, also when
    // reading it fails.
    struct Remove {
      const QString &file;
      ~Remove() { QFile::remove(file); }
    } remove{page};
    name = FindRateTableName(
        ReadBounded(page, kMaxPageBytes, U("Strona z tabelami kursów jest zbyt duża: ") + indexUrl));
  }
  if (name.isEmpty()) {
    if (silent)
      return false;
    throw Error(U("Brak tekstu href=xml/ na stronie: ") + indexUrl);
  }
  const QString table = CurrentTableFile();
  if (!downloader.DownloadFile(server + QStringLiteral("/Kursy/xml/") + name + QStringLiteral(".xml"), table,
                               false))
    return false;
  return ImportRateTable(table, silent);
}

// Takes over the file: it is deleted once read, whether or not it could be parsed. An unreadable
// table gives false, while a failure in writing the rates is thrown to the caller after everything
// has been undone.
bool TdtmWaluty::ImportRateTable(const QString &fileName, bool silent) {
  RateTable table;
  try {
    struct Remove {
      const QString &file;
      ~Remove() { QFile::remove(file); }
    } remove{fileName};
    table = ParseRateTable(ReadBounded(fileName, kMaxTableBytes, BrokenTable(U("plik jest zbyt duży"))));
  } catch (const Error &e) {
    if (!silent)
      ErrorMsg(e.text());
    return false;
  }

  tblWaluty.EnsureOpen();
  tblWalutyPoz.EnsureOpen();
  // The writing below finds a rate among those of the current currency, so the link must stand
  // during the import, whatever the caller had.
  LinkScope link(tblWalutyPoz, tblWaluty);
  const bool confirm = tblWalutyPoz.BeforePostConfirmation;
  // The user has already answered for the differing rates, so the posts should not ask again; Back
  // restores the setting and importing_ also after an exception.
  tblWalutyPoz.BeforePostConfirmation = false;
  struct Back {
    TdtmWaluty &m;
    bool confirm;
    ~Back() {
      m.tblWalutyPoz.BeforePostConfirmation = confirm;
      m.importing_ = false;
    }
  } back{*this, confirm};
  importing_ = true;

  // What changes is decided (and asked) first; the changes then go in one transaction.
  struct Step {
    int currencyId;
    int rateRowId; // 0: a new rate row
    qint64 units;
  };
  // The steps are collected before the transaction starts, so the database is not held locked
  // while a question waits for its answer.
  std::vector<Step> steps;
  QStringList codesRead;
  Database &db = BinDatabase();
  for (const RateTableEntry &e : table.entries) {
    // Noted before the checks below, so a code counts as read even when its rate needs no change
    // or the user keeps the old one.
    codesRead << e.code;
    const int index = CurrencyCodeIndex(e.code);
    // A code the program does not know, or a currency the user has not added to the list, is
    // passed over.
    if (index < 0)
      continue;
    const QVariant currency = db.scalar(
        QStringLiteral("SELECT \"@I\" FROM \"WALUTY.DB\" WHERE \"NAZWA_NUM\" = ? ORDER BY \"@I\" LIMIT 1"),
        {index});
    if (currency.isNull())
      continue;
    Statement st =
        db.prepare(QStringLiteral("SELECT \"@I\", \"KURS\" FROM \"WALPOZ.DB\" WHERE \"@I_WALUTY\" = ? "
                                  "AND \"DATA\" = ? ORDER BY \"@I\" LIMIT 1"));
    st.bindAll({currency, ToStorage(FieldDef{kDate, FieldType::Date}, table.date)});
    if (st.step()) {
      const int rowId = st.column(0).toInt();
      const double stored = FromStorage(FieldType::Number, st.column(1)).toDouble();
      st.reset();
      // Compared in units of 1/10000, because the stored value is a floating number: 4.0215 gives
      // 40215 on both sides. An equal rate needs neither a question nor a write.
      if (Money::FromDouble(stored).units() == e.rateUnits)
        continue;
      const QString question = U("Dla waluty ") + e.code + U(" na dzień ") + table.dateText +
                               U(" jest już wpisany kurs: ") + FormatRate(stored) +
                               U(". Natomiast kurs w tabeli NBP wynosi ") + e.rateText +
                               U(". Czy wpisać kurs z tabeli NBP?");
      // A refusal leaves the stored rate as it is and the other currencies go on.
      if (ConfirmMsg(question, MbYesNo) == IdYes)
        steps.push_back({currency.toInt(), rowId, e.rateUnits});
    } else {
      st.reset();
      steps.push_back({currency.toInt(), 0, e.rateUnits});
    }
  }

  try {
    Database::Transaction tr(db);
    for (const Step &s : steps) {
      // The currency must become current first: the link then shows its rates, where the next
      // locate can find the row.
      if (!tblWaluty.locate(kI, s.currencyId))
        throw Error(U("Brak waluty w bibliotece (identyfikator %1)").arg(s.currencyId));
      if (s.rateRowId) {
        if (!tblWalutyPoz.locate(kI, s.rateRowId))
          throw Error(U("Brak kursu waluty (identyfikator %1)").arg(s.rateRowId));
        EditWithRetry(tblWalutyPoz);
      } else {
        // Inserting runs the usual handlers, which propose a date and a rate; the values of the
        // table replace both.
        tblWalutyPoz.insert();
        tblWalutyPoz.fieldByName(kCurrencyOfRate).setInteger(s.currencyId);
        tblWalutyPoz.fieldByName(kDate).setDate(table.date);
        tblWalutyPoz.fieldByName(kTable).setString(table.number);
      }
      tblWalutyPoz.fieldByName(kRate).setFloat(double(s.units) / double(Money::kScale));
      tblWalutyPoz.post();
      // RateBeforeChange has opened the currency row for editing. It is posted here, so the next
      // step can move to another currency.
      if (tblWaluty.state() == DatasetState::Edit || tblWaluty.state() == DatasetState::Insert)
        tblWaluty.post();
    }
    tr.commit();
  } catch (...) {
    // Nothing of the table stays: the cursors leave their half-done rows and read again.
    RatesChanged = false;
    // RatesChanged is cleared before this point because CurrencyBeforeCancel would refuse to
    // cancel a currency row in edit while it is set.
    try {
      if (tblWalutyPoz.state() != DatasetState::Browse)
        tblWalutyPoz.cancel();
      if (tblWaluty.state() != DatasetState::Browse)
        tblWaluty.cancel();
      tblWaluty.refresh();
      tblWalutyPoz.refresh();
    } catch (...) {
      // The failure that stopped the import is the one to tell.
    }
    throw;
  }

  QString missing;
  Statement all = db.prepare(QStringLiteral("SELECT \"NAZWA_NUM\" FROM \"WALUTY.DB\" ORDER BY \"@I\""));
  while (all.step()) {
    const QVariant code = all.column(0);
    if (code.isNull())
      continue;
    const int i = code.toInt();
    // The home currency has a fixed rate and is not expected in the table; numbers without a code
    // could not be named in the message.
    if (i == kHomeCurrencyCode || i < 0 || i > kHighestCurrencyCode)
      continue;
    if (!codesRead.contains(CurrencyCodes()[i]))
      missing += QStringLiteral("\r\n") + CurrencyCodes()[i];
  }
  all.reset();
  if (!missing.isEmpty())
    shell_.ShowCondMessage(
        551,
        U("Kursy walut wymienionych poniżej NIE zostały automatycznie odczytane z internetu. "
          "Dla tych walut kurs należy wprowadzić ręcznie.") +
            missing,
        CondStorageProgram, CondWarning);
  // True tells that the table was read and its changes stored, even if some currencies of the list
  // were not in it.
  return true;
}

// Imports the tables of the working days from start to end and returns how many were imported. A
// table's name contains its number within the year, which is counted here from January of one
// year, so both dates must share that year.
int TdtmWaluty::DownloadRatesForPeriod(bool silent, const QDate &end, const QDate &start) {
  if (start.year() != end.year()) {
    if (!silent)
      ErrorMsg(U("Daty okresu muszą być z tego samego roku!"));
    return 0;
  }
  int imported = 0;
  QString failure;
  const qint64 days = start.daysTo(end);
  const bool progress = days > 2;
  try {
    tblWaluty.EnsureOpen();
    tblWalutyPoz.EnsureOpen();
    // Holds the link for the whole run; each import sets the same link and puts this one back.
    LinkScope link(tblWalutyPoz, tblWaluty);
    const QString file = PeriodFile();
    shell_.ReenableCondMessage(509, CondStorageUser);
    struct Controls {
      ZTable &t;
      explicit Controls(ZTable &table) : t(table) { t.disableControls(); }
      ~Controls() { t.enableControls(); }
    } controls(tblWalutyPoz);
    ZTable::DisableGuard detached(tblWalutyPoz, 0);
    std::optional<ProgressRun> run;
    if (progress)
      run.emplace(1, days + 2, U("Odczytywanie tabel kursowych"), false, U("Nawiązywanie połączenia"));

    bool ok = false;
    const QString server = NbpAddress(silent, ok);
    if (!ok)
      return 0;
    HttpDownloader &downloader = Downloader();
    // The page is fetched to see whether the server answers and is deleted unread.
    if (!downloader.DownloadFile(server + QLatin1String(kNbpIndexPath), file, false))
      return 0;
    QFile::remove(file);
    if (progress)
      ProgressStep();

    // The loop moves on before it looks at a day, so the first day examined is 2 January.
    QDate d(start.year(), 1, 1);
    int n = 0;
    for (int step = 0; step < 366; ++step) {
      if (ProgressBreakRequested() || d > end)
        break;
      d = d.addDays(1);
      const bool inPeriod = start <= d && d <= end;
      if (!IsWorkingDay(d)) {
        if (inPeriod && progress)
          ProgressStep();
        continue;
      }
      // Days before the period count too, as they determine the number. If 2 to 5 January 2024 are
      // working days and 6 and 7 are not, 8 January gets n = 5 and the first name tried is
      // a005z240108.
      ++n;
      if (!inPeriod)
        continue;
      if (progress)
        ProgressStep(U("Odczyt tabeli z dnia: ") + FormatDateDMY(d));
      bool read = false;
      // The first name that downloads ends the tries, even when its content cannot be imported.
      // The rates get the date written in the file, which may be a neighbouring day's.
      for (const QString &name : RateTableTrialNames(n, d)) {
        // One file serves the whole run, so what an earlier try left is removed first.
        QFile::remove(file);
        if (downloader.DownloadFile(server + QStringLiteral("/Kursy/xml/") + name + QStringLiteral(".xml"),
                                    file, true)) {
          if (ImportRateTable(file, silent)) {
            ++imported;
            read = true;
          }
          break;
        }
        if (downloader.Aborted())
          break;
      }
      // A download stopped by its break ends the whole reading.
      if (downloader.Aborted())
        break;
      // In silent mode a day without a table is passed over; otherwise the user decides whether
      // the run goes on.
      if (!read && !silent &&
          shell_.ShowCondMessage(509,
                                 U("Nie udało się odczytać tabeli z dnia: ") + FormatDateDMY(d) +
                                     QStringLiteral("\r\n") + U("Czy chcesz kontynuować odczytywanie?"),
                                 CondStorageUser, CondQuestion) != IdYes)
        break;
    }
  } catch (const Abort &) {
  } catch (const Error &e) {
    // The tables read so far stay; what stopped the run is told afterwards.
    failure = e.text();
  }
  // Told after the block has ended, when the progress display is closed and the controls work
  // again.
  if (!failure.isEmpty() && !silent)
    ErrorMsg(failure);
  return imported;
}

// Steps back at least once, so the current date itself is not taken; from a Monday it reaches
// Friday if that is a working day. The program's own date is preferred to the computer's when it
// is valid.
int TdtmWaluty::DownloadRatesForLastWorkingDay(bool silent) {
  QDate d = Vars().mainCurDate.isValid() ? Vars().mainCurDate : QDate::currentDate();
  do
    d = d.addDays(-1);
  while (!IsWorkingDay(d));
  return DownloadRatesForPeriod(silent, d, d);
}

} // namespace dz
