// Use counts of referenced rows. The count changes of a detail row's post or delete are written
// through the detail's own connection inside the row's transaction (a firm connection sees the
// common tables under "bin"), so the row and the counts commit or roll back together and a row in
// use can never be deleted.
#include "foundation/references.h"

#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "platform/polish_collation.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace dz {

namespace {

const QString kUC = QStringLiteral("@UC");
const QString kCrLf = QStringLiteral("\r\n");

// Null until EnsureConnectedTables() first fills it and again after FreeConnectedTables(). It is
// handed out by reference so that those two can create and reset the object in place.
std::unique_ptr<ZConnectedTables> &Global() {
  static std::unique_ptr<ZConnectedTables> connected;
  return connected;
}

// A key for comparing folders, not a path to open: "/db/x/../Bin/" and "/db/BIN" both become
// "/DB/BIN". The text alone is normalised and the disk is not asked, so two names joined only by a
// symbolic link stay different.
QString FolderKey(const QString &folder) {
  return UpperCasePL(QDir::cleanPath(QDir::fromNativeSeparators(folder)));
}

// The stored name of a table in one schema of a connection; empty when it is not there.
QString StoredName(Database &db, const QString &schema, const QString &table) {
  // A schema name cannot be a bound parameter, so it is quoted into the text while the table name
  // is bound. A missing table gives a null value, which toString() turns into the empty string
  // callers test for.
  return db
      .scalar(
          QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
              .arg(QuoteIdentifier(schema)),
          {table})
      .toString();
}

// An empty field reads as 0, and 0 means "refers to nothing" in all the counting below.
qint64 IntValue(const Field &f) {
  const QVariant v = f.value();
  return v.isNull() ? 0 : v.toLongLong();
}

} // namespace

// ---------------------------------------------------------------- registration on the tables

void ZTable::AddReference(const QString &detailField, const QString &masterKeyField, ZTable &master) {
  // The master need not be open to be registered: when it is closed, the field list comes from its
  // table definition instead of the dataset.
  bool masterHasUC = false;
  if (master.isOpen()) {
    masterHasUC = master.HasUC();
  } else {
    // Only a master with a fixed folder is looked up through the database it already has;
    // otherwise the connection is chosen by the folder the table would be placed in.
    Database &db = master.database() && master.FolderFixed ? *master.database()
                                                           : FolderDatabase(master.PlacementFolder());
    const auto ref = db.resolveTable(master.tableName());
    masterHasUC = ref && db.tableDef(master.tableName()).findField(kUC);
  }
  // Raised before anything is registered, so a refused master leaves neither a relation nor a
  // window name behind.
  if (!masterHasUC)
    throw Error(QStringLiteral("Tablica ") + master.name() + QStringLiteral(" nie posiada pola @UC"));
  // Checked before anything is registered: a common table cannot see a firm's tables at all.
  EnsureConnectedTables().AddRelation(*this, detailField, masterKeyField, master);
  // The master collects the names of its users here. RefuseDeleteInUse() lists them, and
  // RowInUse() answers false as long as there are none.
  master.AddUsageWindow(OutTableName().isEmpty() ? UpperCasePL(tableName()) : OutTableName());
  // New entries go to the front, so the loops below take the latest registration first. The entry
  // keeps a plain pointer to the master, which therefore has to live until FreeReferences() or the
  // end of this table.
  references_.insert(references_.begin(), TRIItem{detailField, masterKeyField, &master, 0});
}

// Drops only this table's own list. The relation in ZConnectedTables and the window name given to
// the master both stay.
void ZTable::FreeReferences() {
  references_.clear();
}

void ZTable::AddUsageWindow(const QString &name) {
  // Several fields of one detail may refer to the same master; its window is still listed once.
  if (!usageWindows_.contains(name))
    usageWindows_ << name;
}

QString ZTable::UsageWindowsText() const {
  QStringList lines;
  for (const QString &w : usageWindows_)
    lines << QStringLiteral("- ") + w;
  return lines.join(kCrLf);
}

// ---------------------------------------------------------------- the table's event points

void ZTable::ClearReferenceValues() {
  // A new row has referred to nothing yet. With 0 remembered, ApplyReferenceCounts() lowers no
  // count and only raises those of the values being posted.
  for (TRIItem &item : references_)
    item.remembered = 0;
  // A new insert begins: a note of an earlier one that never posted is void.
  ownOrderNoted_ = false;
  releasePending_ = false;
}

// Takes the snapshot that ApplyReferenceCounts() later compares with the posted values. If it were
// missed before an edit, the old master's count would not be lowered correctly.
void ZTable::SaveReferenceValues() {
  for (TRIItem &item : references_) {
    const Field *f = findField(item.detailField);
    item.remembered = f && isOpen() && !isEmpty() ? static_cast<int>(IntValue(*f)) : 0;
  }
}

// After the commit: the remembered values follow the row, and open masters show their new counts.
void ZTable::UpdateReferenceCounts() {
  // Has to run after ApplyReferenceCounts(): it overwrites the remembered values, which are the
  // "before" side of that comparison.
  for (TRIItem &item : references_) {
    const Field *f = findField(item.detailField);
    const int now = f ? static_cast<int>(IntValue(*f)) : 0;
    if (now == item.remembered)
      continue;
    item.remembered = now;
    ZTable *m = item.master;
    // While a collecting list is set, each master is put on it once instead of being refreshed
    // after every row, so a batch of posts does not reread the same master again and again.
    if (m && deferredMasterRefresh_) {
      if (std::find(deferredMasterRefresh_->begin(), deferredMasterRefresh_->end(), m) ==
          deferredMasterRefresh_->end())
        deferredMasterRefresh_->push_back(m);
      continue;
    }
    // Only a browsing master is refreshed; one in the middle of an edit or insert keeps its
    // unposted row undisturbed.
    if (m && m->isOpen() && m->state() == DatasetState::Browse) {
      try {
        m->refresh();
      } catch (const std::exception &) {
        // The master's view catches up at its next refresh.
      }
    }
  }
}

// Changes no count itself. It only sets a mark, which stays false for a table without references
// and is withdrawn by ClearReferenceValues() when a new insert begins.
void ZTable::ReleaseReferenceCounts() {
  releasePending_ = !references_.empty();
}

// Inside the row's transaction. A master in the common folder is reached through the "bin" schema
// of a firm connection.
void ZTable::ApplyReferenceCounts(bool deleting) {
  // Each reference is reduced to a pair, the key referred to before and the key referred to after.
  // Changing a field from 7 to 9 lowers the count of master row 7 by one and raises that of row 9;
  // an insert has before = 0 and a delete has after = 0, so only one side is written.
  Database &db = *database();
  for (const TRIItem &item : references_) {
    const Field &f = fieldByName(item.detailField);
    qint64 before, after;
    if (deleting) {
      // An unposted change of the field is not what the stored row refers to.
      before = state() == DatasetState::Edit ? item.remembered : IntValue(f);
      after = 0;
    } else {
      before = item.remembered;
      after = IntValue(f);
    }
    // An edit that leaves the reference alone must not touch the master at all, not even to find
    // its table.
    if (before == after)
      continue;
    ZTable &master = *item.master;
    const QString masterFolder = FolderKey(master.PlacementFolder());
    // Stays empty when the master lies neither in this connection's folder nor in its common
    // folder; that case ends in the error below, since no statement here could reach the table.
    QString schema;
    if (masterFolder == FolderKey(db.folder()))
      schema = QStringLiteral("main");
    else if (!db.commonFolder().isEmpty() && masterFolder == FolderKey(db.commonFolder()))
      schema = QStringLiteral("bin");
    const QString stored = schema.isEmpty() ? QString() : StoredName(db, schema, master.tableName());
    // Raising here makes the row's own change fail too, instead of letting it be stored with a
    // count that no longer matches.
    if (stored.isEmpty())
      throw Error(QStringLiteral("Nie można uaktualnić liczników powiązań: brak tabeli ") +
                  master.tableName() + QStringLiteral(" obok tabeli ") + tableName());
    const QString table = QuoteIdentifier(schema) + QLatin1Char('.') + QuoteIdentifier(stored);
    const QString uc = QuoteIdentifier(kUC);
    const QString key = QuoteIdentifier(item.masterKeyField);
    // The count stops at 0: a stored 0 or an empty field gives MAX(-1, 0) = 0, so a count that was
    // already too low never turns negative.
    if (before != 0)
      db.exec(
          QStringLiteral("UPDATE %1 SET %2 = MAX(COALESCE(%2, 0) - 1, 0) WHERE %3 = ?").arg(table, uc, key),
          {before});
    if (after != 0)
      db.exec(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + 1 WHERE %3 = ?").arg(table, uc, key),
              {after});
  }
}

// A table without a count field, or one that no detail has registered with, never reports a row in
// use, whatever number is stored.
bool ZTable::RowInUse() {
  if (!HasUC() || usageWindows_.isEmpty() || !isOpen() || isEmpty())
    return false;
  // The stored count, not the one the view fetched: another copy may have changed it.
  const QVariant uc = database()->scalar(QStringLiteral("SELECT %1 FROM main.%2 WHERE rowid = ?")
                                             .arg(QuoteIdentifier(kUC), QuoteIdentifier(tableDef().name)),
                                         {currentRowId()});
  return !uc.isNull() && uc.toLongLong() > 0;
}

// Never returns normally: it shows the explanation and throws. It expects what RowInUse() has
// checked, an open table with the count field and a current row. The count is read again for the
// text, so it may differ from the one that led to the refusal.
void ZTable::RefuseDeleteInUse() {
  const QVariant stored = database()->scalar(QStringLiteral("SELECT %1 FROM main.%2 WHERE rowid = ?")
                                                 .arg(QuoteIdentifier(kUC), QuoteIdentifier(tableDef().name)),
                                             {currentRowId()});
  const int count = static_cast<int>(stored.toLongLong());
  const QString details =
      QStringLiteral("Tej pozycji nie można usunąć, gdyż jest ona używana łącznie ") +
      QString::number(count) + QLatin1Char(' ') + NounFormY(QStringLiteral("raz"), count) +
      QStringLiteral(" w jednym, kilku lub wszystkich oknach:") + kCrLf + UsageWindowsText() + kCrLf + kCrLf +
      QStringLiteral(
          "Aby upewnić się czy powyższe wyjaśnienie jest prawidłowe, można skorzystać z polecenia menu "
          "\"Zbiory-Narzędzia-Weryfikacja bazy danych-Odbudowa powiązań relacyjnych\".") +
      kCrLf + QStringLiteral("Po wykonaniu weryfikacji należy ponownie spróbować usunąć żądaną pozycję.");
  // The message comes before the throw because Abort is raised without any text of its own.
  DetailErrorMsg(QStringLiteral("Tej pozycji nie można usunąć."), details);
  throw Abort();
}

// ---------------------------------------------------------------- the registrations of the run

ZConnectedTables *ConnectedTables() {
  return Global().get();
}

// Creates the registry on first use. The reference is valid until FreeConnectedTables(), so it
// should not be kept across that call.
ZConnectedTables &EnsureConnectedTables() {
  if (!Global())
    Global() = std::make_unique<ZConnectedTables>();
  return *Global();
}

void FreeConnectedTables() {
  Global().reset();
}

// The private connections of one rebuild, one write transaction each, committed together. They
// attach nothing, so each holds the lock of its own folder only.
class ZConnectedTables::Session {
public:
  // Opens a folder's connection and begins its transaction on first request, then returns the same
  // one. A detail and its master in one folder thus share a connection; two separate ones would
  // compete for the same database's write lock.
  Database &Db(const QString &folder) {
    const QString key = FolderKey(folder);
    auto it = open_.find(key);
    if (it == open_.end()) {
      Entry e;
      e.db = std::make_unique<Database>(folder, false, Vars().UserName);
      e.tx = std::make_unique<Database::Transaction>(*e.db);
      it = open_.emplace(key, std::move(e)).first;
    }
    return *it->second.db;
  }
  // Callers ask this before Db(), so a folder without a database file is passed over instead of
  // being opened.
  bool Has(const QString &folder) const { return QFileInfo::exists(JoinPath(folder, Database::fileName())); }
  void CommitAll() {
    for (auto &[key, e] : open_)
      e.tx->commit();
  }
  ~Session() {
    for (auto &[key, e] : open_)
      e.tx.reset(); // rolls back whatever was not committed
  }

private:
  // Members are destroyed in reverse order, so the transaction has to stay declared after the
  // connection it works on.
  struct Entry {
    std::unique_ptr<Database> db;
    std::unique_ptr<Database::Transaction> tx;
  };
  std::map<QString, Entry> open_;
};

ZConnectedTables::ZConnectedTables() = default;
ZConnectedTables::~ZConnectedTables() = default;

// Returns the index of an existing entry or of a new one. Names match regardless of case, but a
// common table and a firm table of the same name are two masters. Relations store this index, so
// entries must not be removed or reordered.
int ZConnectedTables::AddMaster(const QString &tableName, bool bin) {
  for (size_t i = 0; i < masters_.size(); ++i)
    if (masters_[i].bin == bin && UpperCasePL(masters_[i].tableName) == UpperCasePL(tableName))
      return static_cast<int>(i);
  masters_.push_back({tableName, bin});
  // The counts per side are kept because RebuildAll() multiplies the firm ones by the number of
  // firm folders.
  ++(bin ? binMasters_ : firmMasters_);
  return static_cast<int>(masters_.size()) - 1;
}

int ZConnectedTables::AddMaster(const ZTable &master) {
  return AddMaster(master.tableName(), master.Bin);
}

void ZConnectedTables::AddRelation(const ZTable &detail, const QString &detailField,
                                   const QString &masterKeyField, const ZTable &master) {
  // RecountRelation() looks for a firm master in the detail's own folder. For a common detail that
  // would be the common folder, where no firm's table lies, so such a pair is refused.
  if (detail.Bin && !master.Bin)
    throw Error(QStringLiteral("Nieprawidłowe powiązanie:") + kCrLf + QStringLiteral("Detail: \\Bin\\") +
                detail.tableName() + QStringLiteral(", ") + detailField + kCrLf +
                QStringLiteral("Master: \\Dane.X\\") + master.tableName() + QStringLiteral(", ") +
                masterKeyField);
  const int m = AddMaster(master);
  relations_.push_back({detail.tableName(), detail.Bin, detailField, masterKeyField, m});
  ++(detail.Bin ? binRelations_ : firmRelations_);
}

// Finds the firm folders by name on disk: all of them, or only the current firm's. The number is
// compared as a number, so "DANE.007" is firm 7.
QStringList ZConnectedTables::FirmFolders(bool allFirms) const {
  static const QRegularExpression pattern(QStringLiteral("^dane\\.(\\d+)$"),
                                          QRegularExpression::CaseInsensitiveOption);
  std::vector<std::pair<qint64, QString>> found;
  const QDir main(Vars().MainDir);
  for (const QString &name : main.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const auto match = pattern.match(name);
    if (!match.hasMatch())
      continue;
    // Twelve digits always fit in 64 bits, so an overlong folder name cannot make the conversion
    // overflow.
    const qint64 no = match.captured(1).left(12).toLongLong();
    if (no == 0 || (!allFirms && no != Vars().FirmNo))
      continue;
    found.emplace_back(no, main.filePath(name));
  }
  // Sorting the pairs orders by number first: firm 2 comes before firm 10, which a sort by name
  // would reverse.
  std::sort(found.begin(), found.end());
  QStringList out;
  for (const auto &f : found)
    out << NativePath(f.second);
  return out;
}

void ZConnectedTables::Step(const QString &path, const QString &caption) const {
  if (step_)
    step_(NativePath(path), caption);
}

// Runs a pass in the session already open, or in one of its own that it commits afterwards. This
// lets the single passes be called alone and also join the one big session of RebuildAll().
void ZConnectedTables::InSession(const std::function<void()> &pass) {
  std::unique_ptr<Session> own;
  if (!session_) {
    own = std::make_unique<Session>();
    session_ = own.get();
  }
  // Declared after the owned session and therefore destroyed before it, so session_ never points
  // to a freed object, also when the pass throws.
  struct Clear {
    ZConnectedTables &c;
    bool own;
    ~Clear() {
      if (own)
        c.session_ = nullptr;
    }
  } clear{*this, bool(own)};
  // An exception skips the commit, and the owned session then rolls back as it goes. In a borrowed
  // session the commit is left to whoever opened it.
  pass();
  if (own)
    own->CommitAll();
}

void ZConnectedTables::ZeroUseCounts(const QString &folder, bool bin) {
  InSession([&] {
    for (const ConnectedTableType &m : masters_) {
      if (m.bin != bin)
        continue;
      // Reported before the checks that may skip the table, because RebuildAll() counts every
      // registered master in its total whether or not the table exists.
      Step(JoinPath(folder, m.tableName), QStringLiteral("Zerowanie powiązań relacyjnych"));
      if (!session_->Has(folder))
        continue;
      Database &db = session_->Db(folder);
      const QString stored = StoredName(db, QStringLiteral("main"), m.tableName);
      if (stored.isEmpty())
        continue;
      // IS NOT treats an empty count as different from 0, so those rows are set too, while rows
      // already at 0 are not rewritten.
      db.exec(QStringLiteral("UPDATE main.%1 SET %2 = 0 WHERE %2 IS NOT 0")
                  .arg(QuoteIdentifier(stored), QuoteIdentifier(kUC)));
    }
  });
}

// Adds to the stored counts instead of setting them, since several relations may lead to one
// master. The counts must have been zeroed before the first relation is taken, and each relation
// may be taken only once per folder.
void ZConnectedTables::RecountRelation(const RelationType &rel, const QString &folder) {
  const ConnectedTableType &m = masters_[static_cast<size_t>(rel.masterIndex)];
  const QString masterFolder = m.bin ? CommonFolder() : folder;
  Step(JoinPath(folder, rel.detailTable), QStringLiteral("Odbudowa powiązań relacyjnych"));
  if (!session_->Has(folder) || !session_->Has(masterFolder))
    return;
  Database &detailDb = session_->Db(folder);
  Database &masterDb = session_->Db(masterFolder);
  const QString detail = StoredName(detailDb, QStringLiteral("main"), rel.detailTable);
  const QString master = StoredName(masterDb, QStringLiteral("main"), m.tableName);
  if (detail.isEmpty() || master.isEmpty())
    return;
  const QString field = QuoteIdentifier(rel.detailField);
  // Detail values 5, 5, 0, empty and 8 give the pairs (0,1), (5,2) and (8,1). The loop below
  // passes over 0, so master row 5 gains 2 and row 8 gains 1.
  Statement counts = detailDb.prepare(
      QStringLiteral("SELECT CAST(%1 AS INTEGER), COUNT(*) FROM main.%2 WHERE %1 IS NOT NULL GROUP BY 1")
          .arg(field, QuoteIdentifier(detail)));
  // The groups are read to the end and the query is reset before the first update, as detail and
  // master may share one connection or even be the same table.
  std::vector<std::pair<qint64, qint64>> found;
  while (counts.step())
    found.emplace_back(counts.column(0).toLongLong(), counts.column(1).toLongLong());
  counts.reset();
  Statement raise = masterDb.prepare(
      QStringLiteral("UPDATE main.%1 SET %2 = COALESCE(%2, 0) + ? WHERE %3 = ?")
          .arg(QuoteIdentifier(master), QuoteIdentifier(kUC), QuoteIdentifier(rel.masterKeyField)));
  for (const auto &[value, n] : found) {
    if (value == 0)
      continue;
    raise.bind(1, n);
    raise.bind(2, value);
    raise.step();
    // A statement has to be reset before it can be bound and run again for the next key.
    raise.reset();
  }
}

void ZConnectedTables::RecountUseCounts(const QString &folder, bool bin) {
  InSession([&] {
    for (const RelationType &rel : relations_)
      if (rel.detailBin == bin)
        RecountRelation(rel, folder);
  });
}

void ZConnectedTables::ZeroAllUseCounts(bool allFirms) {
  ZeroUseCounts(CommonFolder(), true);
  for (const QString &folder : FirmFolders(allFirms))
    ZeroUseCounts(folder, false);
}

// Only correct right after ZeroAllUseCounts() with the same argument, because each pass adds to
// what is stored.
void ZConnectedTables::RecountAllUseCounts(bool allFirms) {
  RecountUseCounts(CommonFolder(), true);
  for (const QString &folder : FirmFolders(allFirms))
    RecountUseCounts(folder, false);
  if (allFirms)
    return;
  // The common masters were zeroed for every firm: the other firms' references count as well.
  const QStringList taken = FirmFolders(false);
  for (const QString &folder : FirmFolders(true)) {
    if (taken.contains(folder))
      continue;
    // Only relations leading to common masters are taken from the other firms. Those firms' own
    // masters were not zeroed, so counting them here would double their numbers.
    for (const RelationType &rel : relations_)
      if (!rel.detailBin && masters_[static_cast<size_t>(rel.masterIndex)].bin)
        RecountRelation(rel, folder);
  }
}

void ZConnectedTables::RebuildAll(const StartCallback &start, const StepCallback &step, bool allFirms) {
  // With nothing registered neither callback is called, so a caller cannot rely on start to have
  // run.
  if (masters_.empty())
    return;
  step_ = step;
  // Clears both members on every way out, since the callback and the session belong to this call
  // alone.
  struct Done {
    ZConnectedTables &c;
    ~Done() {
      c.step_ = nullptr;
      c.session_ = nullptr;
    }
  } done{*this};
  const int taken = CountFirmFolders(allFirms);
  // The total must equal the number of Step() calls. With 3 firms of which 1 is taken, 4 firm
  // masters, 6 firm relations, 2 common masters and 1 common relation it is 1 * (4 + 6) + 2 + 1 =
  // 13; if 2 of the firm relations lead to common masters, the other firms add (3 - 1) * 2 = 4,
  // giving 17.
  int total = taken * (firmMasters_ + firmRelations_) + binMasters_ + binRelations_;
  if (!allFirms) {
    int toBin = 0;
    for (const RelationType &rel : relations_)
      if (!rel.detailBin && masters_[static_cast<size_t>(rel.masterIndex)].bin)
        ++toBin;
    total += (CountFirmFolders(true) - taken) * toBin;
  }
  if (start)
    start(total);
  Session session;
  // With the session set here, every pass below joins it instead of committing on its own. An
  // exception in either pass, also one from a callback, therefore leaves the old counts in place
  // rather than zeroed ones.
  session_ = &session;
  ZeroAllUseCounts(allFirms);
  RecountAllUseCounts(allFirms);
  session.CommitAll();
}

} // namespace dz
