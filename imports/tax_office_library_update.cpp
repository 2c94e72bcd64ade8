/*
 * Turns the semicolon-separated tax-office file into rows of the office table, as the tax offices'
 * part of the shared library run. Parse checks the file and keeps its entries, Ask decides for
 * each whether it adds a row, updates one or is passed over, and Write carries that out. They
 * share entries_, actions_ and added_, all indexed by entry, so they must run in that order, with
 * Write taking the indexes upwards. An update may aim at a row which an earlier line of the same
 * file adds; the decision then holds that line's index, because the row has no id yet.
 */
#include "imports/tax_office_library_update.h"

#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/account_numbers.h"
#include "foundation/cond_messages.h"
#include "foundation/downloader.h"
#include "foundation/messages.h"
#include "foundation/table_helpers.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <algorithm>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kFile = QStringLiteral("uskarb.csv");
const QString kCrLf = QStringLiteral("\r\n");
const QString kSwitchboardMark = QStringLiteral("(centrala)");
constexpr int kFields = 20;

// What points at an office in the common folder; the transfers lie in every firm's folder.
const std::vector<LibraryReference> &CommonOfficeUsers() {
  static const std::vector<LibraryReference> users = {{QStringLiteral("FIRM.DB"), QStringLiteral("@IUrzad")},
                                                      {QStringLiteral("Owners.DB"), U("@IUrządSkarbowy")}};
  return users;
}
const LibraryReference kTransferPayees{QStringLiteral("NPrzelew.DB"), tf::PayeeId};

// The last entry gets its CR LF too. An empty list gives an empty text, but a list of one empty
// entry gives a bare CR LF.
QString Lines(const QStringList &entries) {
  QString text;
  for (const QString &e : entries)
    text += e + kCrLf;
  return text;
}

// An office as the questions see it: stored (id > 0) or added by an earlier line of the file.
struct OfficeKey {
  qint64 id = 0;
  int addedBy = -1; // index of the entry that adds it
  QString code, name;
};

} // namespace

// What one line does.
struct TaxOfficeLibraryUpdate::Action {
  enum Kind { Skip, Update, Insert } kind = Insert;
  qint64 id = 0;
  // Index of the earlier entry whose new row this one updates, otherwise -1. When set, it takes
  // precedence over id.
  int addedBy = -1;
};

// Each entry but the last keeps its comma: "12, 34" gives "12," and "34". The list is never empty,
// since a blank text gives one empty entry.
QStringList SplitCommaList(const QString &text) {
  QStringList list;
  QString rest = text.trimmed();
  for (qsizetype p = rest.indexOf(QLatin1Char(',')); p >= 0; p = rest.indexOf(QLatin1Char(','))) {
    list << rest.left(p + 1).trimmed();
    rest.remove(0, p + 1);
  }
  list << rest.trimmed();
  return list;
}

TaxOfficePhones SplitTaxOfficePhones(const QString &field) {
  QStringList entries = SplitCommaList(field);
  QStringList switchboard;
  // Walked from the end so that removeAt does not shift the entries still to be visited; the
  // switchboard numbers are therefore gathered last first.
  for (qsizetype i = entries.size() - 1; i >= 0; --i) {
    // Lower case lets the mark match however it is written. Switchboard entries are stored in this
    // form, while direct ones keep their spelling.
    QString s = entries[i].toLower().trimmed();
    if (!s.contains(kSwitchboardMark))
      continue;
    s.remove(kSwitchboardMark);
    if (const qsizetype comma = s.indexOf(QLatin1Char(',')); comma >= 0)
      s.remove(comma, 1);
    s = s.trimmed();
    switchboard << (switchboard.isEmpty() ? s : s + QLatin1Char(','));
    entries.removeAt(i);
  }
  return {Lines(entries), Lines(switchboard)};
}

QString FaxLines(const QString &field) {
  return Lines(SplitCommaList(field));
}

// The first bad line raises and no entries are returned. Blank lines are passed over, so an
// entry's index is not its line number; the entry keeps that number itself.
std::vector<TaxOfficeLibraryEntry> ParseTaxOfficeLibrary(const std::vector<LibraryLine> &lines) {
  std::vector<TaxOfficeLibraryEntry> entries;
  for (size_t i = 1; i < lines.size(); ++i) { // the first line is the header
    const LibraryLine &l = lines[i];
    if (l.text.trimmed().isEmpty())
      continue;
    // Twenty fields need 19 semicolons. A line with more is accepted, and what follows the
    // twentieth field is not used.
    if (l.text.count(QLatin1Char(';')) < kFields - 1)
      throw Error(LibraryLineMessage(
          QStringLiteral("Wiersz biblioteki urzędów skarbowych ma mniej niż 20 pól."), kFile, l));
    QString rest = l.text;
    QStringList f;
    for (int n = 0; n < kFields; ++n)
      f << HttpDownloader::NextField(rest);
    TaxOfficeLibraryEntry e;
    e.line = l.number;
    e.name = f[0];
    e.name1 = f[1];
    e.name2 = f[2];
    e.areaCode = f[3];
    e.phones = SplitTaxOfficePhones(f[4]);
    e.fax = FaxLines(f[5]);
    e.cit = f[6];
    e.vat = f[7];
    e.pit = f[8];
    e.other = f[10];
    e.code = f[19];
    if (e.name.trimmed().isEmpty())
      throw Error(LibraryLineMessage(QStringLiteral("Brak nazwy urzędu skarbowego."), kFile, l));
    const std::pair<const char *, const QString *> accounts[] = {
        {"CIT", &e.cit}, {"VAT", &e.vat}, {"PIT", &e.pit}, {"INNE", &e.other}};
    // An office may lack any of these accounts, but a filled one must pass the check, and the
    // message names its kind.
    for (const auto &[kind, account] : accounts) {
      if (account->trimmed().isEmpty())
        continue;
      const QString problem = AccountNumberProblem(*account, NrbCheckDigits(*account, 1));
      if (!problem.isEmpty())
        throw Error(LibraryLineMessage(QStringLiteral("Rachunek ") + QString::fromLatin1(kind) +
                                           QStringLiteral(": ") + problem,
                                       kFile, l));
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// Shows the stored name, which may differ from the library's when only the code matched.
QString TaxOfficeByCodeQuestion(const QString &storedName, const QString &code) {
  const QChar q = QLatin1Char('"');
  return QStringLiteral("Urząd skarbowy ") + q + storedName + q + QStringLiteral(" o kodzie ") + q + code +
         q + QStringLiteral(" jest używany, aktualizować dane?");
}

QString TaxOfficeByNameQuestion(const QString &libraryName) {
  const QChar q = QLatin1Char('"');
  return QStringLiteral("Urząd skarbowy o nazwie ") + q + libraryName + q +
         QStringLiteral(" jest używany, aktualizować dane?");
}

TaxOfficeLibraryUpdate::TaxOfficeLibraryUpdate(TDM &dm)
    : LibraryUpdate(dm, dm.UrzSkarbT,
                    {kFile, U("Czy chcesz zaktualizować bibliotekę urzędów skarbowych?"),
                     U("Import biblioteki urzędów skarbowych"),
                     U("Wyszukiwanie nieużywanych urzędów skarbowych - proszę czekać..."),
                     U("Aktualizowanie biblioteki urzędów skarbowych"),
                     U("Import biblioteki urzędów skarbowych zakończony"), CommonOfficeUsers(),
                     kTransferPayees,
                     /*searchStepBeforeReading=*/true, /*firstLineCount=*/1, /*finishedInsideRun=*/true}) {}

// Defined here because destroying actions_ needs the complete Action, which is declared above.
TaxOfficeLibraryUpdate::~TaxOfficeLibraryUpdate() = default;

// The members change only after the whole file has parsed. Resetting added_ to 0 marks every entry
// as not yet written.
size_t TaxOfficeLibraryUpdate::Parse(const std::vector<LibraryLine> &lines) {
  entries_ = ParseTaxOfficeLibrary(lines);
  actions_.assign(entries_.size(), {});
  added_.assign(entries_.size(), 0);
  return entries_.size();
}

void TaxOfficeLibraryUpdate::Ask(Database &db, const QSet<qint64> &going) {
  std::vector<OfficeKey> known;
  {
    // Ordered by id, so that among stored offices sharing a code or a name the searches below find
    // the lowest id. The statement ends with this block, before the first question.
    Statement st = db.prepare(QStringLiteral("SELECT \"@I\", \"Kod\", \"Nazwa\" FROM main.%1 ORDER BY \"@I\"")
                                  .arg(QuoteIdentifier(db.resolveTable(table_.tableName())->name)));
    while (st.step())
      if (!going.contains(st.column(0).toLongLong()))
        known.push_back({st.column(0).toLongLong(), -1, st.column(1).toString(), st.column(2).toString()});
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    const TaxOfficeLibraryEntry &e = entries_[i];
    // The code decides first; the name is tried only when no known office has the code. Both
    // comparisons are exact, including case and blanks.
    auto byCode =
        std::find_if(known.begin(), known.end(), [&](const OfficeKey &k) { return k.code == e.code; });
    OfficeKey *found = nullptr;
    int answer = IdNo;
    if (byCode != known.end()) {
      found = &*byCode;
      answer = dm_.shell().ShowCondMessage(507, TaxOfficeByCodeQuestion(found->name, e.code), CondStorageUser,
                                           CondQuestion);
    } else {
      auto byName =
          std::find_if(known.begin(), known.end(), [&](const OfficeKey &k) { return k.name == e.name; });
      if (byName != known.end()) {
        found = &*byName;
        answer =
            dm_.shell().ShowCondMessage(508, TaxOfficeByNameQuestion(e.name), CondStorageUser, CondQuestion);
      }
    }
    if (found == nullptr) {
      actions_[i] = {Action::Insert, 0, -1};
      // Later lines can now match this office. Growing the list here cannot leave found dangling,
      // as it is null in this branch.
      known.push_back({0, int(i), e.code, e.name});
    } else if (answer == IdYes) {
      actions_[i] = {Action::Update, found->id, found->addedBy};
      // Later lines must be compared with what the row will hold after this update, not with its
      // old code and name.
      found->code = e.code;
      found->name = e.name;
    } else {
      // Any answer but Yes leaves the office as it is, and a later line matching it asks again.
      actions_[i] = {Action::Skip, 0, -1};
    }
  }
}

void TaxOfficeLibraryUpdate::Write(size_t i) {
  const TaxOfficeLibraryEntry &e = entries_[i];
  const Action &a = actions_[i];
  if (a.kind == Action::Skip)
    return;
  ZTable &offices = table_;
  // If entry 0 adds an office and entry 3 updates it, entry 3 has addedBy 0 and takes the id that
  // Write(0) left in added_[0].
  const qint64 id = a.addedBy >= 0 ? added_[size_t(a.addedBy)] : a.id;
  // An update whose row cannot be located falls through to append, so its data is added as a new
  // row.
  if (a.kind == Action::Update && id > 0 && offices.locate(QStringLiteral("@I"), id))
    EditWithRetry(offices);
  else
    offices.append();
  const std::pair<QString, const QString *> values[] = {
      {QStringLiteral("Nazwa"), &e.name},    {QStringLiteral("Nazwa 1"), &e.name1},
      {QStringLiteral("Nazwa 2"), &e.name2}, {QStringLiteral("Kierunkowy"), &e.areaCode},
      {U("Bezpośredni"), &e.phones.direct},  {QStringLiteral("Centrala"), &e.phones.switchboard},
      {QStringLiteral("Fax"), &e.fax},       {QStringLiteral("CIT"), &e.cit},
      {QStringLiteral("VAT"), &e.vat},       {QStringLiteral("PIT"), &e.pit},
      {QStringLiteral("INNE"), &e.other},    {QStringLiteral("Kod"), &e.code}};
  for (const auto &[name, value] : values)
    if (Field *f = offices.findField(name))
      f->setString(*value);
  // Only an office without a choice gets VAT; CIT (0) is a choice like the others.
  Field &def = offices.fieldByName(U("Domyślny"));
  if (def.isNull())
    def.setInteger(1);
  PostChecked(offices);
  // Read after the post, while the table still stands on the written row; later entries with
  // addedBy equal to i depend on it.
  added_[i] = offices.CurrentId();
}

} // namespace dz
