/*
 * Presents one SQLite table as a scrollable, editable view. buildOrder() and buildWhere() turn the
 * index, filter, range and master link into SQL terms, and fetch() reads pages of rows by them
 * into a window of neighbouring pages round the current row. The next page is found from the key
 * of the window's edge row, not by an offset, so the order ends with the row id to tell equal keys
 * apart. Edits go into a separate buffer, which post() writes before the window is placed on the
 * row again. The order must be built before the condition, and both before a fetch.
 */
#include "platform/db_dataset.h"

#include "platform/db_errors.h"
#include "platform/polish_collation.h"

#include <sqlite3.h>

#include <QDir>

#include <algorithm>
#include <limits>
#include <optional>

namespace dz {

namespace {

// The dataset whose calculated fields are being computed for its edited row: the handler sets
// those fields, which must not start the computation again.
thread_local const Dataset *recalculating = nullptr;

// The calculated fields of the row being edited or inserted computed again from its values; the
// handler reads the edited values, so the dataset's state stays as it is while it runs.
template <class Calculate>
void RecalculateEditedRow(const Dataset *dataset, const std::vector<Field *> &calculated,
                          std::vector<QVariant> &values, bool &held, bool wanted, Calculate &&calculate) {
  // A handler that sets a data field comes back here through setFieldValue(); the nested call for
  // the same dataset ends at once. A handler may still edit a row of another dataset, whose fields
  // are then computed within this run.
  if (recalculating == dataset)
    return;
  // Most are empty already (an import sets many fields a row): no pass over them then.
  if (held) {
    // An invalid QVariant means empty, so a field the handler leaves alone this time reads as null
    // and not as the value of its last run.
    for (const Field *f : calculated) {
      QVariant &v = values[size_t(f->index())];
      if (v.isValid())
        v = QVariant();
    }
    // Lowered before the handler runs: its setFieldValue() calls raise the flag again, and the
    // next run then knows there are values to empty.
    held = false;
  }
  if (calculated.empty() || !wanted)
    return;
  const Dataset *outer = recalculating;
  recalculating = dataset;
  // Put back by a destructor, so that a handler that throws does not leave this dataset marked as
  // computing, which would stop later computations.
  struct Back {
    const Dataset *outer;
    ~Back() { recalculating = outer; }
  } back{outer};
  calculate();
}

} // namespace

namespace {

// The marker a deferred row number holds in its calculated field until the value is read.
struct PendingRecNo {};

bool IsPendingRecNo(const QVariant &v) {
  return v.metaType() == QMetaType::fromType<PendingRecNo>();
}

// The window starts with a page of 64 rows, and each further page is asked for at double the size:
// 128, 256, 512, then 1024 each time. With 16 pages kept, it holds at most 16384 rows.
constexpr int kFirstPage = 64;
constexpr int kMaxPage = 1024;
constexpr size_t kMaxPages = 16;
// The most text room a page reserves before it reads (it grows past that as it must).
constexpr size_t kMaxArenaReserve = size_t(4) << 20;

// A page's texts are addressed by 32-bit offsets: a page that would outgrow them is refused
// rather than read with offsets that wrap.
void CheckArenaRoom(size_t used, int len) {
  // The sum is taken in size_t, before the offset is narrowed to 32 bits: an arena of 4294967000
  // bytes takes a text of 295 bytes and refuses one of 296.
  if (used + size_t(std::max(len, 0)) > std::numeric_limits<quint32>::max())
    throw DbError(DbErrorKind::General, QStringLiteral("Wiersze zbioru są zbyt duże, aby je odczytać"));
}

// Lists of field names come as one text: "A; B;" gives A and B, the empty part after the last
// semicolon being dropped.
QStringList SplitNames(const QString &names) {
  QStringList out;
  for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    out << n.trimmed();
  return out;
}

// Parts are joined by AND as they stand, so a part with an OR at its top level must bring its own
// brackets. Parameters are added in the order of the texts, which keeps each value at its question
// mark.
void Append(SqlFragment &into, const SqlFragment &part) {
  if (part.empty())
    return;
  into.sql = into.sql.isEmpty() ? part.sql : into.sql + QStringLiteral(" AND ") + part.sql;
  into.params += part.params;
}

// The two units are the surrogate pair of U+10FFFF, the highest code point. For the prefix KOW the
// partial search then takes texts from KOW up to, but not including, KOW followed by that
// character.
QString UpperBound(const QString &prefix) {
  return prefix + QString(QChar(0xDBFF)) + QString(QChar(0xDFFF));
}

} // namespace

namespace {
// Every dataset alive now (the program runs its tables in one thread).
std::vector<Dataset *> &LiveDatasets() {
  // Made at the first call, so a dataset constructed during static initialisation finds the list
  // ready.
  static std::vector<Dataset *> list;
  return list;
}
} // namespace

// The list keeps the bare address, so the object has to stay where it is until its destructor
// takes the address out.
Dataset::Dataset(Database *db) : db_(db) {
  LiveDatasets().push_back(this);
}

bool Dataset::AnyOpenInFolder(const QString &folder) {
  const QString key = QDir::cleanPath(QDir::fromNativeSeparators(folder));
  for (const Dataset *d : LiveDatasets())
    if (d->isOpen() && d->db_ != nullptr && d->db_->folder() == key)
      return true;
  return false;
}

// Does not go through close(): no handler or observer is called, and an edit still open is
// dropped. The links to the master and the details are cut on both sides so that none keeps a dead
// pointer. The Database must still exist if the dataset is open, since its locks are given back
// here.
Dataset::~Dataset() {
  auto &live = LiveDatasets();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (master_) {
    auto &d = master_->details_;
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
  }
  for (Dataset *d : details_)
    d->master_ = nullptr;
  if (isOpen()) {
    releaseLock();
    stmts_.clear();
    inserts_.clear();
    if (tableLocked_ && db_)
      db_->locks().closeTable(def_.name, exclusive_);
  }
}

// ---------------------------------------------------------------- settings

void Dataset::setDatabase(Database *db) {
  if (isOpen())
    throw DbError(DbErrorKind::WrongState,
                  QStringLiteral("Operacja niedozwolona na otwartym zbiorze danych"));
  db_ = db;
}

void Dataset::setTableName(const QString &t) {
  if (isOpen())
    throw DbError(DbErrorKind::WrongState,
                  QStringLiteral("Operacja niedozwolona na otwartym zbiorze danych"));
  // Nothing is checked yet: the name is looked up in the catalogue by open().
  tableName_ = t;
}

QStringList Dataset::indexNames() const {
  QStringList out;
  for (const auto &ix : def_.indexes)
    out << ix.name;
  return out;
}

// A null result is a normal case: buildOrder() then orders the view by row id alone.
const IndexDef *Dataset::currentIndex() const {
  return def_.findIndex(indexName_);
}

// On a closed dataset the name is only kept, and open() checks it. On an open one a pending edit
// is posted or cancelled first, the order and condition are built again, and the view returns to
// the row it stood on, now at its place in the new order.
void Dataset::setIndexName(const QString &name) {
  if (!isOpen()) {
    indexName_ = name;
    return;
  }
  if (SameNamePolish(name, indexName_))
    return;
  if (!def_.findIndex(name) && !name.isEmpty())
    throw DbError(DbErrorKind::IndexMissing, QStringLiteral("Brak indeksu: ") + name);
  checkBrowseMode();
  bool had = hasCurrent();
  qint64 rowid = had ? currentRowId() : -1;
  RowRef cur = had ? current() : RowRef{nullptr, 0};
  // RowRef holds a bare pointer into the page; this share keeps the page alive even if the window
  // is emptied before the key is read from it.
  std::shared_ptr<Page> keep = had ? pages_[pi_] : nullptr;
  indexName_ = name;
  // The range values belonged to the fields of the old index and would be compared with the wrong
  // columns. This must come before buildWhere(), which would still add them.
  rangeSet_ = false;
  buildOrder();
  buildWhere();
  stmts_.clear();
  inserts_.clear();
  if (had) {
    // keyOf() follows order_, so the key is taken from the old page only after buildOrder() has
    // set the new terms. The row id settles which of several rows with equal keys is meant.
    positionAt(keyOf(*cur.page, cur.row), rowid, true);
  } else {
    resetWindow();
  }
  activate();
  notifyObservers(DatasetEvent::DataChanged);
}

// ---------------------------------------------------------------- fields

Field &Dataset::declareField(const QString &name) {
  // A field already known is only marked as declared. A new one is a placeholder with a name and
  // no more; open() gives it the table's definition, or raises an error when the table has no such
  // field.
  if (Field *f = findField(name)) {
    f->declared_ = true;
    return *f;
  }
  FieldDef d;
  d.name = name;
  auto f = std::unique_ptr<Field>(new Field(this, d, FieldKind::Data));
  f->declared_ = true;
  f->index_ = static_cast<int>(fields_.size());
  fields_.push_back(std::move(f));
  calculatedKnown_ = false;
  return *fields_.back();
}

// Allowed only while closed, because buildFields() sizes the arrays of calculated and lookup
// values when the table is opened.
Field &Dataset::addCalculatedField(const QString &name, FieldType type, int size) {
  if (isOpen())
    throw DbError(DbErrorKind::WrongState,
                  QStringLiteral("Operacja niedozwolona na otwartym zbiorze danych"));
  if (findField(name))
    throw DbError(DbErrorKind::General, QStringLiteral("Pole już istnieje: ") + name);
  auto f = std::unique_ptr<Field>(new Field(this, FieldDef{name, type, size, false}, FieldKind::Calculated));
  f->declared_ = true;
  f->index_ = static_cast<int>(fields_.size());
  fields_.push_back(std::move(f));
  calculatedKnown_ = false;
  return *fields_.back();
}

// Made as a calculated field first, to pass the same checks (dataset closed, name free), and then
// turned into a lookup, whose value computeLookup() finds in the other dataset.
Field &Dataset::addLookupField(const QString &name, FieldType type, int size, const LookupSpec &spec) {
  Field &f = addCalculatedField(name, type, size);
  f.kind_ = FieldKind::Lookup;
  f.lookup_ = spec;
  return f;
}

void Dataset::removeField(const QString &name) {
  if (isOpen())
    throw DbError(DbErrorKind::WrongState,
                  QStringLiteral("Operacja niedozwolona na otwartym zbiorze danych"));
  for (auto it = fields_.begin(); it != fields_.end(); ++it)
    if (SameNamePolish((*it)->name(), name) && (*it)->kind() != FieldKind::Data) {
      // The name cache holds bare pointers, so it is emptied before the field is destroyed. The
      // loop must end after the erase, which makes its iterator invalid.
      foundByName_.clear();
      fields_.erase(it);
      calculatedKnown_ = false;
      break;
    }
  // The index addresses the per-field arrays, so the fields after the removed one move down:
  // without field 2, the former field 3 becomes 2.
  for (size_t i = 0; i < fields_.size(); ++i)
    fields_[i]->index_ = static_cast<int>(i);
}

// The cache is keyed by the spelling asked for, so "Nazwa" and "NAZWA" get an entry each for the
// same field. A name not found is not remembered, which lets a field added later be found.
// Whatever destroys fields must empty the cache.
Field *Dataset::findField(const QString &name) const {
  // Fields are looked up by name for every value a row gets: a name once found is known at once.
  if (Field *known = foundByName_.value(name))
    return known;
  for (const auto &f : fields_)
    if (SameNamePolish(f->name(), name)) {
      foundByName_.insert(name, f.get());
      return f.get();
    }
  return nullptr;
}

Field &Dataset::fieldByName(const QString &name) const {
  Field *f = findField(name);
  if (!f)
    throw DbError(DbErrorKind::FieldMissing,
                  QStringLiteral("Brak pola %1 w zbiorze %2").arg(name, tableName_.toUpper()));
  return *f;
}

// One name gives the plain value; several give a list in the order of the names, and so does an
// empty text, whose list is empty.
QVariant Dataset::fieldValues(const QString &names) const {
  QStringList list = SplitNames(names);
  if (list.size() == 1)
    return fieldByName(list[0]).value();
  QVariantList out;
  for (const QString &n : list)
    out << fieldByName(n).value();
  return out;
}

// Holds bare pointers into fields_, so each change to that list has to lower calculatedKnown_ to
// have them gathered again.
const std::vector<Field *> &Dataset::calculatedFields() const {
  if (!calculatedKnown_) {
    calculated_.clear();
    for (const auto &f : fields_)
      if (f->isCalculated())
        calculated_.push_back(f.get());
    calculatedKnown_ = true;
  }
  return calculated_;
}

// Matches the Field objects with the columns of the table just opened. A field that was there
// before is used again with the new definition, so pointers to it and handlers set on it live
// through a close and open. Table columns come first, in table order, and calculated and lookup
// fields after them.
void Dataset::buildFields() {
  calculatedKnown_ = false;
  std::vector<std::unique_ptr<Field>> data, rest;
  for (auto &f : fields_)
    (f->kind() == FieldKind::Data ? data : rest).push_back(std::move(f));
  fields_.clear();
  foundByName_.clear();
  for (const FieldDef &cd : def_.fields) {
    auto it = std::find_if(data.begin(), data.end(), [&](const std::unique_ptr<Field> &f) {
      return f && SameNamePolish(f->name(), cd.name);
    });
    std::unique_ptr<Field> f;
    if (it != data.end()) {
      f = std::move(*it);
      data.erase(it);
      f->def_ = cd;
    } else {
      f.reset(new Field(this, cd, FieldKind::Data));
    }
    fields_.push_back(std::move(f));
  }
  // What is left here has no column in this table. A field that was only made for an earlier table
  // goes away with the local list; one declared by the program is an error.
  for (auto &f : data) {
    if (f && f->declared_) {
      QString missing = f->name();
      // Keep the declarations for a later open of a table that has the field.
      fields_.push_back(std::move(f));
      // fields_ was emptied above and the local lists die with the throw, so the calculated and
      // lookup fields have to be moved back before it.
      for (auto &r : rest)
        fields_.push_back(std::move(r));
      for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->index_ = static_cast<int>(i);
      throw DbError(DbErrorKind::FieldMissing,
                    QStringLiteral("Brak pola %1 w zbiorze %2").arg(missing, def_.name.toUpper()));
    }
  }
  for (auto &r : rest) {
    if (def_.findField(r->name()))
      throw DbError(DbErrorKind::General, QStringLiteral("Pole już istnieje: ") + r->name());
    fields_.push_back(std::move(r));
  }
  dataFields_.clear();
  for (size_t i = 0; i < fields_.size(); ++i) {
    Field &f = *fields_[i];
    f.index_ = static_cast<int>(i);
    if (f.kind() == FieldKind::Data) {
      // Two numberings: column_ counts table columns and addresses page cells, the edit buffer and
      // the key buffer; index_ counts all fields and addresses calculated and lookup values. In a
      // table of five columns the first calculated field has index 5. Data fields follow
      // def_.fields, so a column number also serves as a place in that list, which order_ relies
      // on.
      f.column_ = static_cast<int>(dataFields_.size());
      dataFields_.push_back(&f);
    }
  }
  calcValues_.assign(fields_.size(), QVariant());
  lookupDone_.assign(fields_.size(), 0);
  lookupValues_.assign(fields_.size(), QVariant());
}

// Turns the current index into sort terms and adds the row id, marked by column -1, as the last
// one. It makes the order complete: no two rows compare equal, so paging by key neither skips nor
// repeats a row. A primary index on the auto-increment field alone gives no term of its own, since
// that field holds the row id.
void Dataset::buildOrder() {
  order_.clear();
  const IndexDef *ix = currentIndex();
  const FieldDef *ai = def_.autoIncField();
  if (ix && !(ix->primary && ai && ix->fields.size() == 1 && SameNamePolish(ix->fields[0], ai->name))) {
    for (const QString &fn : ix->fields) {
      int col = def_.fieldIndex(fn);
      order_.push_back({IndexTerm(def_.fields[col], ix->caseInsensitive), col, ix->descending});
    }
  }
  order_.push_back({QStringLiteral("rowid"), -1, false});
}

// The row id comes first, so data column c is result column c + 1; readRows() and
// reloadCurrentForEdit() both count on this.
QString Dataset::selectList() const {
  QString s = QStringLiteral("rowid");
  for (const Field *f : dataFields_)
    s += QStringLiteral(", ") + QuoteIdentifier(f->name());
  return s;
}

// Joins all that limits the view: the filter, the range, the master's row and the extra condition.
// where_ is assigned only at the end, so when a part raises an error the former condition still
// stands, and callers can put the old setting back.
void Dataset::buildWhere() {
  SqlFragment w;
  if (filtered_ && !filterText_.trimmed().isEmpty()) {
    SqlFragment f = FilterToSql(filterText_, def_, filterOptions_);
    // A filter the engine cannot take (too deep, too many values) is the filter's fault.
    try {
      // The statement is only prepared, not run: that is enough for the engine to refuse an
      // expression it cannot take.
      Statement(db_->handle(), QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(schemaTable_, f.sql));
    } catch (const DbError &e) {
      // Errors of other kinds, such as a busy file, say nothing about the filter and go on
      // unchanged.
      if (e.kind() != DbErrorKind::General)
        throw;
      throw DbError(DbErrorKind::BadFilter, QStringLiteral("Błędny filtr: ") + filterText_,
                    QStringLiteral("wyrażenie zbyt złożone\n") + e.detail());
    }
    Append(w, f);
  }
  // This condition counts only while the filter is switched on, unlike extra_ below, which is
  // added in either case.
  if (filtered_)
    Append(w, filteredCondition());
  if (rangeSet_) {
    auto convert = [&](const QVariantList &vals) {
      QVariantList out;
      // Values pair with the sort terms by position, and any beyond the last term are ignored. As
      // the row id is itself a term, a value may stand for it after those of the index fields.
      for (int i = 0; i < vals.size() && i < static_cast<int>(order_.size()); ++i) {
        int col = order_[i].column;
        out << (col < 0 ? QVariant(vals[i].toLongLong()) : ToStorage(def_.fields[col], vals[i]));
      }
      return out;
    };
    if (!rangeStart_.isEmpty()) {
      QVariantList k = convert(rangeStart_);
      // A bound may name fewer fields than the index has. With the index A, B and the range from 5
      // to 7 only A is compared: the conditions become A >= 5 and A <= 7, whatever B holds.
      Append(w, keyCondition(k, -1, true, true, static_cast<int>(k.size())));
    }
    if (!rangeEnd_.isEmpty()) {
      QVariantList k = convert(rangeEnd_);
      Append(w, keyCondition(k, -1, false, true, static_cast<int>(k.size())));
    }
  }
  if (master_) {
    QStringList mf = SplitNames(masterFields_), df = SplitNames(detailFields_);
    if (!master_->isOpen() || master_->isEmpty() || mf.size() != df.size()) {
      // With no master row, or with field lists of different lengths, the condition is false for
      // every row: the detail view is empty and does not show the whole table.
      Append(w, SqlFragment{QStringLiteral("0"), {}});
    } else {
      for (int i = 0; i < mf.size(); ++i) {
        const FieldDef *f = def_.findField(df[i]);
        if (!f)
          throw DbError(DbErrorKind::FieldMissing,
                        QStringLiteral("Brak pola %1 w zbiorze %2").arg(df[i], def_.name.toUpper()));
        QVariant v = ToStorage(*f, master_->fieldByName(mf[i]).value());
        // In SQL nothing equals null, so a null in the master's field has to be matched with IS
        // NULL.
        if (v.isNull())
          Append(w, SqlFragment{QuoteIdentifier(f->name) + QStringLiteral(" IS NULL"), {}});
        else
          Append(w, SqlFragment{QuoteIdentifier(f->name) + QStringLiteral(" = ?"), {v}});
      }
    }
  }
  Append(w, extra_);
  // The number of rows belonged to the old condition; -1 marks it unknown, and recordCount() finds
  // it again when asked.
  where_ = w;
  count_ = -1;
}

// ---------------------------------------------------------------- keys and fetching

QVariant Dataset::cellStorage(const Page &p, int row, int col) const {
  // Cells lie row after row in one array: with five columns, row 2 and column 3 give cell 13.
  // Texts and blobs are copied out of the arena, so the value may outlive the page.
  const Cell &c = p.cells[static_cast<size_t>(row) * p.ncols + col];
  switch (c.type) {
  case Cell::Int:
    return c.i;
  case Cell::Real:
    return c.d;
  case Cell::Text:
    return QString::fromUtf8(p.arena.data() + c.s.off, c.s.len);
  case Cell::Blob:
    return QByteArray(p.arena.data() + c.s.off, c.s.len);
  default:
    return {};
  }
}

QVariantList Dataset::keyOf(const Page &p, int row) const {
  // The row id is left out of the key; callers pass it to keyCondition() as an argument of its
  // own.
  QVariantList k;
  for (const auto &o : order_)
    if (o.column >= 0)
      k << cellStorage(p, row, o.column);
  return k;
}

// Rows after (or at) a key in view order: the lexicographic comparison written out term by
// term, null-aware (nulls sort first), with each term's collation and direction.
SqlFragment Dataset::keyCondition(const QVariantList &key, qint64 rowid, bool forward, bool inclusive,
                                  int prefixLen) const {
  // With the index A, B, the key 5, x and row id 9, reading forward and exclusive, the result is:
  // A >= 5 AND (A > 5 OR (A = 5 AND (B > x OR (B = x AND rowid > 9)))). The values are bound in
  // the order 5, 5, 5, x, x, 9.
  struct Term {
    QString expr;
    bool asc;
    QVariant v;
    bool rowid; // never null: no null alternative, which would keep the engine from seeking
  };
  std::vector<Term> terms;
  // Nulls sort first: "after or at" a non-null start on an ascending leading term, or "before or at"
  // a non-null end on a descending one, leaves them out of the view.
  bool leadingNotNull = false;
  if (rangeSet_ && !order_.empty() && order_[0].column >= 0) {
    const QVariantList &bound = order_[0].desc ? rangeEnd_ : rangeStart_;
    leadingNotNull = !bound.isEmpty() && !ToStorage(def_.fields[order_[0].column], bound.front()).isNull();
  }
  int ki = 0;
  for (const auto &o : order_) {
    // A prefixLen of 0 or more limits the comparison to that many leading terms, as ranges and
    // nearest-key searches need; -1 takes them all, down to the row id.
    if (prefixLen >= 0 && static_cast<int>(terms.size()) >= prefixLen)
      break;
    QVariant v;
    if (o.column < 0) {
      // Under a prefix the caller's list may reach as far as the row id; otherwise its value comes
      // from the separate argument.
      if (prefixLen >= 0 && ki < key.size())
        v = key[ki++];
      else
        v = rowid;
    } else {
      v = ki < key.size() ? key[ki] : QVariant();
      ++ki;
    }
    // A leading term the range keeps from being null compares like the row id: no null
    // alternative, which would keep the engine from walking the index in order.
    const bool notNull = o.column < 0 || (terms.empty() && leadingNotNull);
    // Reading backward turns each term round, so the code below has to write only "further on in
    // the reading direction". A descending field read backward is compared with > like an
    // ascending one read forward.
    terms.push_back({o.expr, forward ? !o.desc : o.desc, v, notNull});
  }
  // Each part carries its own parameters: a comparison left out takes its value with it.
  std::function<SqlFragment(size_t)> build = [&](size_t i) -> SqlFragment {
    // All terms were equal, so this is the key's own row: inclusive lets it in, exclusive keeps it
    // out.
    if (i == terms.size())
      return {inclusive ? QStringLiteral("1") : QStringLiteral("0"), {}};
    const Term &t = terms[i];
    if (inclusive && i + 1 == terms.size()) {
      // After or equal on the last term in one comparison, which the engine can seek on.
      if (t.v.isNull())
        return {t.asc ? QStringLiteral("1") : t.expr + QStringLiteral(" IS NULL"), {}};
      return {t.asc     ? t.expr + QStringLiteral(" >= ?")
              : t.rowid ? t.expr + QStringLiteral(" <= ?")
                        : QStringLiteral("(%1 <= ? OR %1 IS NULL)").arg(t.expr),
              {t.v}};
    }
    SqlFragment after, eq;
    // Nulls come first in ascending order, so everything that is not null lies after a null; in
    // descending order they come last and nothing follows.
    if (t.v.isNull()) {
      after.sql = t.asc ? t.expr + QStringLiteral(" IS NOT NULL") : QStringLiteral("0");
      eq.sql = t.expr + QStringLiteral(" IS NULL");
    } else {
      after = {t.asc     ? t.expr + QStringLiteral(" > ?")
               : t.rowid ? t.expr + QStringLiteral(" < ?")
                         : QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(t.expr),
               {t.v}};
      eq = {t.expr + QStringLiteral(" = ?"), {t.v}};
    }
    const SqlFragment inner = build(i + 1);
    // When nothing may follow on equal keys the equality branch is left out, and its parameter
    // with it. This is how the exclusive form ends in a bare comparison of the row id.
    if (inner.sql == QLatin1String("0"))
      return after;
    if (inner.sql == QLatin1String("1"))
      return {QStringLiteral("(%1 OR %2)").arg(after.sql, eq.sql), after.params + eq.params};
    return {QStringLiteral("(%1 OR (%2 AND %3))").arg(after.sql, eq.sql, inner.sql),
            after.params + eq.params + inner.params};
  };
  SqlFragment out = build(0);
  // A bound on the leading term lets the index seek instead of scanning from one end.
  if (!terms.empty() && terms.size() > 1 && !terms[0].v.isNull() && (terms[0].asc || terms[0].rowid)) {
    // Not done for a descending term that may be null: its nulls lie further on in the view, and a
    // plain <= would lose them. The bound's question mark comes first in the text, so its value
    // goes to the front of the list.
    out.sql = QStringLiteral("%1 %2 ? AND %3")
                  .arg(terms[0].expr, terms[0].asc ? QStringLiteral(">=") : QStringLiteral("<="), out.sql);
    out.params.prepend(terms[0].v);
  }
  return out;
}

// Gives a statement ready to be bound, made once for each SQL text. When more than 32 are held
// they are all destroyed before the next is made, so the reference must not be kept over a call
// that may ask for another statement.
Statement &Dataset::cached(const QString &sql) {
  auto it = stmts_.find(sql);
  if (it != stmts_.end()) {
    (*it)->reset();
    return **it;
  }
  if (stmts_.size() > 32)
    stmts_.clear();
  auto st = std::make_shared<Statement>(db_->handle(), sql);
  stmts_.insert(sql, st);
  return *st;
}

// Moves rows from a bound statement into the page until it holds limit rows or the statement ends.
// Rows the record filter refuses do not count towards the limit. Each column value becomes a small
// typed cell; the bytes of texts and blobs go into the page's one arena, and the cell keeps their
// offset and length.
void Dataset::readRows(Statement &st, Page &page, int limit) {
  sqlite3_stmt *s = st.get();
  const int n = page.ncols;
  bool filter = hasRecordFilter();
  // The page's rows in one allocation, not grown row by row; its text in room the last page's rows
  // needed.
  const size_t rows = static_cast<size_t>(std::clamp(limit, 0, kMaxPage));
  page.rowids.reserve(page.rowids.size() + rows);
  page.cells.reserve(page.cells.size() + rows * static_cast<size_t>(n));
  const size_t arenaStart = page.arena.size();
  const int rowsStart = page.size();
  // The estimate is bounded: one long value in the last page must not reserve its length for
  // every row of this one.
  page.arena.reserve(arenaStart + std::min(rows * arenaPerRow_, kMaxArenaReserve));
  // The size is tested before the step, so a full page does not run the statement one row too far.
  while (page.size() < limit && st.step()) {
    page.rowids.push_back(sqlite3_column_int64(s, 0));
    size_t base = page.cells.size();
    page.cells.resize(base + n);
    for (int c = 0; c < n; ++c) {
      Cell &cell = page.cells[base + c];
      // One value handle per cell: its kind and contents read without a lookup each.
      sqlite3_value *v = sqlite3_column_value(s, c + 1);
      switch (sqlite3_value_type(v)) {
      case SQLITE_INTEGER:
        cell.type = Cell::Int;
        cell.i = sqlite3_value_int64(v);
        break;
      case SQLITE_FLOAT:
        cell.type = Cell::Real;
        cell.d = sqlite3_value_double(v);
        break;
      case SQLITE_TEXT: {
        const char *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
        // The length is asked after the text: sqlite3_value_text() may convert the value to UTF-8,
        // and the byte count has to be that of the converted text. The pointer holds only until
        // the next step, hence the copy.
        const int len = sqlite3_value_bytes(v);
        CheckArenaRoom(page.arena.size(), len);
        cell.type = Cell::Text;
        cell.s.off = static_cast<quint32>(page.arena.size());
        cell.s.len = static_cast<quint32>(len);
        if (len > 0)
          page.arena.append(t, size_t(len));
        break;
      }
      case SQLITE_BLOB: {
        const char *b = static_cast<const char *>(sqlite3_value_blob(v));
        const int len = sqlite3_value_bytes(v);
        CheckArenaRoom(page.arena.size(), len);
        cell.type = Cell::Blob;
        cell.s.off = static_cast<quint32>(page.arena.size());
        cell.s.len = static_cast<quint32>(len);
        // SQLite gives a null pointer for a blob of no length, so there is nothing to append from.
        if (len > 0)
          page.arena.append(b, size_t(len));
        break;
      }
      default:
        cell.type = Cell::Null;
      }
    }
    // The row has to be in the page before it is asked about, since the filter handler's fields
    // read it from there. A refused row loses its id and cells; its text stays in the arena with
    // no cell pointing at it.
    if (filter && !accept(page, page.size() - 1)) {
      page.rowids.pop_back();
      page.cells.resize(base);
    }
  }
  // Ends the read at once, so that the statement kept in the cache does not hold the file open for
  // reading.
  st.reset();
  // Average text per row of this page plus 8 bytes, and at least 16, as the estimate for the next
  // one: 64 rows with 1920 bytes give 38, so a following page of 128 rows reserves 4864 bytes.
  if (page.size() > rowsStart)
    arenaPerRow_ =
        std::max<size_t>(16, (page.arena.size() - arenaStart) / size_t(page.size() - rowsStart) + 8);
  // A short page (the end of the view) does not keep the room it did not use.
  if (page.cells.capacity() > 2 * page.cells.size() + 1024) {
    page.cells.shrink_to_fit();
    page.rowids.shrink_to_fit();
    page.arena.shrink_to_fit();
  }
}

// Both callbacks are optional; without either of them the table is taken as complete.
void Dataset::completePendingRows() const {
  if (rowsPending && completeRows && rowsPending())
    completeRows();
}

// Reads up to limit rows of the view, narrowed further by from and extra. Read backward, the rows
// come last one first, and a caller that keeps them turns them with reversePage(). A page shorter
// than limit tells the caller that the rows end on that side, which the atStart_ and atEnd_ flags
// are set from.
std::shared_ptr<Dataset::Page> Dataset::fetch(bool forward, const SqlFragment *from, int limit,
                                              const SqlFragment *extra, const QVariant *leadValue) {
  if (!forward && !from && !readingBeside_)
    completePendingRows(); // the view's last rows
  auto page = std::make_shared<Page>();
  page->ncols = static_cast<int>(dataFields_.size());
  page->rowids.reserve(limit);
  page->cells.reserve(static_cast<size_t>(limit) * page->ncols);
  SqlFragment w = where_;
  if (from)
    Append(w, *from);
  if (extra)
    Append(w, *extra);
  QStringList ord;
  // Each term is turned round for a backward read, the row id too; a term left as it was would
  // break the exact mirror of the forward order that paging in both directions needs.
  for (const auto &o : order_)
    ord << o.expr + ((forward ? o.desc : !o.desc) ? QStringLiteral(" DESC") : QString());
  QString sql =
      QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
          .arg(selectList(), schemaTable_, w.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + w.sql,
               ord.join(QStringLiteral(", ")));
  // With a record filter the engine cannot know how many rows will be refused, so the limit is
  // left to readRows(). The number stands in the SQL text, so pages of different sizes have
  // statements of their own in the cache.
  if (!hasRecordFilter())
    sql += QStringLiteral(" LIMIT %1").arg(limit);
  try {
    Statement &st = cached(sql);
    st.bindAll(w.params);
    readRows(st, *page, limit);
  } catch (...) {
    RethrowNamingTable(def_.name);
  }
  // A short page would be taken for the end of the view. While rows are still pending they are
  // completed first, and the same page is read again.
  if (forward && page->size() < limit && !readingBeside_ && rowsPending && rowsPending()) {
    completePendingRows();
    return fetch(forward, from, limit, extra, leadValue);
  }
  return page;
}

// Asks the filter handler about one row of a page still being read. While filterPage_ is set the
// data fields show that row and not the current one. The former values are put back, also when the
// handler throws, since one filter run may take place within another.
bool Dataset::accept(const Page &p, int row) {
  const Page *savedPage = filterPage_;
  int savedRow = filterRow_;
  DatasetState saved = state_;
  filterPage_ = &p;
  filterRow_ = row;
  state_ = DatasetState::Filter;
  lookupDone_.assign(fields_.size(), 0);
  bool ok = false;
  try {
    ok = doFilterRecord();
  } catch (...) {
    filterPage_ = savedPage;
    filterRow_ = savedRow;
    state_ = saved;
    throw;
  }
  filterPage_ = savedPage;
  filterRow_ = savedRow;
  state_ = saved;
  lookupDone_.assign(fields_.size(), 0);
  return ok;
}

// Swaps whole rows of cells from both ends towards the middle. The arena stays as it is, because a
// cell's offset goes with the cell.
void Dataset::reversePage(Page &p) {
  std::reverse(p.rowids.begin(), p.rowids.end());
  const int n = p.ncols;
  const int rows = p.size();
  for (int a = 0, b = rows - 1; a < b; ++a, --b)
    std::swap_ranges(p.cells.begin() + static_cast<ptrdiff_t>(a) * n,
                     p.cells.begin() + static_cast<ptrdiff_t>(a + 1) * n,
                     p.cells.begin() + static_cast<ptrdiff_t>(b) * n);
}

// The state of an empty view: both ends reached and no row. Callers that find rows lower bof_ and
// eof_ themselves. recStart_ is the number, from 1, of the window's first row in the view; 0 means
// not known.
void Dataset::resetWindow() {
  pages_.clear();
  pi_ = ri_ = 0;
  atStart_ = atEnd_ = false;
  bof_ = eof_ = true;
  recStart_ = 0;
  pageSize_ = kFirstPage;
}

bool Dataset::hasCurrent() const {
  return !pages_.empty() && pi_ < static_cast<int>(pages_.size()) && ri_ < pages_[pi_]->size();
}

// Only for use when hasCurrent() is true: the page is taken without a check.
Dataset::RowRef Dataset::current() const {
  return RowRef{pages_[pi_].get(), ri_};
}

qint64 Dataset::currentRowId() const {
  // During an edit this is the id taken by edit(), the row the lock was asked for. Without a row
  // the result is -1.
  if (state_ == DatasetState::Edit)
    return editRowId_;
  return hasCurrent() ? pages_[pi_]->rowids[ri_] : -1;
}

// Builds the window anew with the row at the key, or the next one after it, as its first row. What
// lies before it is not read, so its number stays unknown until recNo() counts it. When nothing
// follows, the view stands on its last row, or is left empty if it has none.
void Dataset::positionAt(const QVariantList &key, qint64 rowid, bool inclusive) {
  resetWindow();
  SqlFragment from = keyCondition(key, rowid, true, inclusive);
  auto page = fetch(true, &from, kFirstPage);
  if (page->size() > 0) {
    pages_.push_back(page);
    atEnd_ = page->size() < kFirstPage;
    bof_ = eof_ = false;
    return;
  }
  // Nothing at or after the key: the last row of the view, if any.
  auto back = fetch(false, nullptr, kFirstPage);
  if (back->size() == 0)
    return;
  reversePage(*back);
  pages_.push_back(back);
  atEnd_ = true;
  // The whole view fitted in this page, so its first row is known to be number 1.
  atStart_ = back->size() < kFirstPage;
  if (atStart_)
    recStart_ = 1;
  pi_ = 0;
  ri_ = back->size() - 1;
  bof_ = eof_ = false;
}

bool Dataset::fetchForward() {
  if (atEnd_ || pages_.empty())
    return false;
  // Reading goes on strictly after the window's last row, so rows added or deleted meanwhile by
  // others do not shift the place where the next page begins.
  const Page &lastPage = *pages_.back();
  SqlFragment from = keyCondition(keyOf(lastPage, lastPage.size() - 1), lastPage.rowids.back(), true, false);
  pageSize_ = std::min(pageSize_ * 2, kMaxPage);
  auto page = fetch(true, &from, pageSize_);
  if (page->size() < pageSize_)
    atEnd_ = true;
  // Nothing follows: atEnd_ is already set and the window is as it was, so the caller stays on its
  // row.
  if (page->size() == 0)
    return false;
  pages_.push_back(page);
  // Pages are dropped at the far side, never the current one. Dropping the first 64 rows of a
  // window that began at row 1 makes it begin at row 65, and the view's start has to be read again
  // to be reached.
  while (pages_.size() > kMaxPages && pi_ > 0) {
    if (recStart_ > 0)
      recStart_ += pages_.front()->size();
    pages_.pop_front();
    --pi_;
    atStart_ = false;
  }
  return true;
}

// Puts a page in front of the window. The current page's index goes up with it, so the same row
// stays current and the caller makes the step back itself.
bool Dataset::fetchBackward() {
  if (atStart_ || pages_.empty())
    return false;
  pageSize_ = std::min(pageSize_ * 2, kMaxPage);
  // On an ascending leading term the key condition alone, with its "or null" branch, makes the
  // engine walk the index from its far end; a bound on that term lets it seek: first the rows up to
  // the key's leading value, then those whose leading term is null (they come first in the order).
  const Page &firstPage = *pages_.front();
  const QVariantList key = keyOf(firstPage, 0);
  const qint64 rowid = firstPage.rowids.front();
  SqlFragment from = keyCondition(key, rowid, false, false);
  std::shared_ptr<Page> page;
  if (order_.empty() || order_[0].desc) {
    page = fetch(false, &from, pageSize_);
  } else {
    const bool rowidLed = order_[0].column < 0; // never null
    const QVariant lead = rowidLed ? QVariant(rowid) : key.isEmpty() ? QVariant() : key.front();
    // With the index A and a first row of 5, this reads rows with A <= 5 from the nearest one
    // back. The condition in from still cuts off those at or after the window's first row.
    if (!lead.isNull()) {
      const SqlFragment upToKey{order_[0].expr + QStringLiteral(" <= ?"), {lead}};
      page = fetch(false, &from, pageSize_, &upToKey);
    }
    // Nulls lie before all other values, so they are wanted only when the first read ran out
    // before the page was full, and then only as many as are missing. A row id is not null and
    // needs no second read.
    if (!rowidLed && (!page || page->size() < pageSize_)) {
      const SqlFragment nullLed{order_[0].expr + QStringLiteral(" IS NULL"), {}};
      auto rest = fetch(false, &from, pageSize_ - (page ? page->size() : 0), &nullLed);
      if (!page) {
        page = rest;
      } else {
        // The rows led by nulls follow the others in this backward page.
        const auto base = static_cast<quint32>(page->arena.size());
        page->rowids.insert(page->rowids.end(), rest->rowids.begin(), rest->rowids.end());
        const size_t first = page->cells.size();
        page->cells.insert(page->cells.end(), rest->cells.begin(), rest->cells.end());
        // The offsets of the second page count from its own arena. With 500 bytes already in the
        // first one, a text at offset 10 is found at 510 after the join.
        for (size_t i = first; i < page->cells.size(); ++i)
          if (page->cells[i].type == Cell::Text || page->cells[i].type == Cell::Blob)
            page->cells[i].s.off += base;
        page->arena.append(rest->arena);
      }
    }
  }
  if (page->size() < pageSize_) {
    atStart_ = true;
  }
  if (page->size() == 0) {
    // No row lies before the window, so its first row is number 1.
    recStart_ = 1;
    return false;
  }
  reversePage(*page);
  pages_.push_front(page);
  ++pi_;
  // A known number moves back by the rows put in front: a window from row 65 that gains 64 rows
  // begins at row 1.
  if (recStart_ > 0)
    recStart_ -= page->size();
  if (atStart_)
    recStart_ = 1;
  // Going backward the pages at the end are given up, and the view's end then counts as not read.
  while (pages_.size() > kMaxPages && pi_ < static_cast<int>(pages_.size()) - 1) {
    pages_.pop_back();
    atEnd_ = false;
  }
  return true;
}

// ---------------------------------------------------------------- open and close

void Dataset::requireOpen() const {
  if (!isOpen())
    throw DbError(DbErrorKind::NotOpen,
                  QStringLiteral("Zbiór danych %1 nie jest otwarty").arg(tableName_.toUpper()));
}

// A pending edit is not refused here: checkBrowseMode() posts it if it was changed and drops it if
// not. A mere move may therefore write to the database and raise the errors of post().
void Dataset::requireBrowse() {
  requireOpen();
  checkBrowseMode();
}

// Finds the table, takes its entry in the lock file, builds fields, order and condition, and reads
// the first page. An error after the lock was taken brings the dataset back to the closed state
// and gives the lock back. Opening an open dataset does nothing.
void Dataset::open() {
  if (isOpen())
    return;
  if (!db_)
    throw DbError(DbErrorKind::NotOpen,
                  QStringLiteral("Zbiór danych %1 nie ma bazy danych").arg(tableName_.toUpper()));
  doBeforeOpen();
  // Looked up after the handler has run, so that beforeOpen may still set the table's name.
  auto ref = db_->resolveTable(tableName_);
  const bool temporary = ref && ref->schema == QLatin1String("temp");
  const bool common = ref && commonSchemaAllowed_ && ref->schema == QLatin1String("bin");
  // A table found only in the common folder counts as missing unless this dataset was allowed to
  // use that schema.
  if (!ref || (ref->schema != QLatin1String("main") && !temporary && !common))
    throw TableMissingError(tableName_);
  def_ = db_->tableDef(tableName_);
  if (!indexName_.isEmpty() && !def_.findIndex(indexName_))
    throw DbError(DbErrorKind::IndexMissing, QStringLiteral("Brak indeksu: ") + indexName_);
  schemaTable_ = ref->schema + QLatin1Char('.') + QuoteIdentifier(def_.name);
  inserts_.clear();
  // A private table of the connection: no other copy sees it, so the lock file knows nothing of it.
  if (!temporary && !common) {
    db_->locks().openTable(def_.name, exclusive_);
    // Set only after the lock was granted, so that close() and the destructor do not give back an
    // entry that was refused.
    tableLocked_ = true;
  }
  try {
    buildFields();
    buildOrder();
    state_ = DatasetState::Browse;
    buildWhere();
    resetWindow();
    auto page = fetch(true, nullptr, kFirstPage);
    if (page->size() > 0) {
      pages_.push_back(page);
      bof_ = true;
      eof_ = false;
    }
    atStart_ = true;
    atEnd_ = page->size() < kFirstPage;
    recStart_ = 1;
  } catch (...) {
    state_ = DatasetState::Inactive;
    stmts_.clear();
    inserts_.clear();
    if (tableLocked_)
      db_->locks().closeTable(def_.name, exclusive_);
    tableLocked_ = false;
    RethrowNamingTable(def_.name);
  }
  notifyObservers(DatasetEvent::Opened);
  // Calculated fields and details are brought up to date before the handlers run, which may read
  // them. The scroll handler is called only if there is a row to stand on.
  activate();
  doAfterOpen();
  if (!isEmpty())
    doAfterScroll();
}

// An edit still open is dropped, not posted, and no cancel handler runs for it; a program that
// wants it kept must post before closing.
void Dataset::close() {
  if (!isOpen())
    return;
  doBeforeClose();
  releaseLock();
  editBuf_.clear();
  modified_ = false;
  state_ = DatasetState::Inactive;
  resetWindow();
  stmts_.clear();
  inserts_.clear();
  if (tableLocked_)
    db_->locks().closeTable(def_.name, exclusive_);
  tableLocked_ = false;
  notifyObservers(DatasetEvent::Closed);
  // The state is inactive by now, so each open detail builds a condition that no row meets and
  // shows an empty view.
  for (Dataset *d : details_)
    d->masterChanged();
  doAfterClose();
}

// ---------------------------------------------------------------- navigation

bool Dataset::isEmpty() const {
  return !isOpen() || pages_.empty() || pages_.front()->size() == 0;
}

void Dataset::first() {
  requireBrowse();
  doBeforeScroll();
  resetWindow();
  auto page = fetch(true, nullptr, kFirstPage);
  if (page->size() > 0) {
    pages_.push_back(page);
    eof_ = false;
  }
  atStart_ = true;
  atEnd_ = page->size() < kFirstPage;
  recStart_ = 1;
  bof_ = true;
  activate();
  doAfterScroll();
}

// Reads one page from the end of the view backward and turns it, so the rows in between are not
// walked through.
void Dataset::last() {
  requireBrowse();
  doBeforeScroll();
  resetWindow();
  auto page = fetch(false, nullptr, kFirstPage);
  if (page->size() > 0) {
    reversePage(*page);
    pages_.push_back(page);
    ri_ = page->size() - 1;
    bof_ = false;
  }
  atEnd_ = true;
  atStart_ = page->size() < kFirstPage;
  // From a known count the number of the window's first row follows: 1000 rows and a page of 64
  // give 937. Without a count it stays 0, and recNo() counts when asked.
  recStart_ = atStart_ ? 1 : (count_ >= 0 ? count_ - page->size() + 1 : 0);
  eof_ = true;
  activate();
  doAfterScroll();
}

void Dataset::next() {
  moveBy(1);
}
void Dataset::prior() {
  moveBy(-1);
}

// Moves by up to the given number of rows and returns how many it went, negative for backward.
// Asked for 5 with three rows left, it returns 3, stays on the last row and sets eof_. The scroll
// handlers run even if nothing moved; the row is activated only if it changed.
int Dataset::moveBy(int distance) {
  requireBrowse();
  doBeforeScroll();
  int moved = 0;
  if (hasCurrent()) {
    bof_ = eof_ = false;
    while (distance > 0) {
      if (ri_ + 1 < pages_[pi_]->size()) {
        ++ri_;
      } else if (pi_ + 1 < static_cast<int>(pages_.size()) || fetchForward()) {
        ++pi_;
        ri_ = 0;
      } else {
        eof_ = true;
        break;
      }
      --distance;
      ++moved;
    }
    while (distance < 0) {
      if (ri_ > 0) {
        --ri_;
      } else if (pi_ > 0 || fetchBackward()) {
        // fetchBackward() has raised pi_ for the page it put in front, so one step down is right
        // whether that page was there before or has just been read.
        --pi_;
        ri_ = pages_[pi_]->size() - 1;
      } else {
        bof_ = true;
        break;
      }
      ++distance;
      --moved;
    }
  }
  if (moved != 0)
    activate();
  doAfterScroll();
  return moved;
}

// The row's number in the view, from 1; 0 when there is no row or while visiting_ is set.
int Dataset::recNo() {
  requireOpen();
  if (visiting_)
    return 0;
  if (!hasCurrent())
    return 0;
  if (recStart_ <= 0) {
    // The rows before the window are counted once. With 200 of them the window begins at 201, and
    // later page reads keep that number up to date, so further calls only add up page sizes.
    const Page &fp = *pages_.front();
    SqlFragment before = keyCondition(keyOf(fp, 0), fp.rowids.front(), false, false);
    recStart_ = countRows(&before) + 1;
  }
  int off = ri_;
  for (int i = 0; i < pi_; ++i)
    off += pages_[i]->size();
  return recStart_ + off;
}

// Counting the rows before the window may take long, and the field may not be read at all for this
// row. A calculated field of this dataset therefore gets a marker, and fieldValue() puts the
// number in its place at the first read. Any other field gets the number now.
void Dataset::deferRecNo(Field &f) {
  if (&f.dataset() != this || f.kind() != FieldKind::Calculated) {
    f.setInteger(recNo());
    return;
  }
  calcValues_[size_t(f.index())] = QVariant::fromValue(PendingRecNo{});
  calcValuesHeld_ = true;
}

// Counts from 1 and walks from the first row; a number past the end stops on the last row, and one
// below 2 on the first.
void Dataset::setRecNo(int n) {
  first();
  if (n > 1)
    moveBy(n - 1);
}

int Dataset::countRows(const SqlFragment *extra) {
  // Rows still pending have to be in the table before they can be counted.
  completePendingRows();
  if (!hasRecordFilter()) {
    SqlFragment w = where_;
    if (extra)
      Append(w, *extra);
    Statement &st =
        cached(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                   .arg(schemaTable_, w.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + w.sql));
    st.bindAll(w.params);
    int n = st.step() ? st.column(0).toInt() : 0;
    st.reset();
    return n;
  }
  // With a record filter every row of the view has to be asked.
  int n = 0;
  std::shared_ptr<Page> p = fetch(true, nullptr, kMaxPage, extra);
  for (;;) {
    n += p->size();
    // A page that is not full is the last one; a view of exactly 1024 rows takes a second, empty
    // read to find that out.
    if (p->size() < kMaxPage)
      return n;
    SqlFragment from = keyCondition(keyOf(*p, p->size() - 1), p->rowids.back(), true, false);
    if (extra)
      Append(from, *extra);
    p = fetch(true, &from, kMaxPage);
  }
}

// The count is kept until the condition is built anew, a row is posted or the view is refreshed.
// Until then rows added by another connection do not show in it.
int Dataset::recordCount() {
  requireOpen();
  if (count_ < 0)
    count_ = windowCount();
  if (count_ < 0)
    count_ = countRows(nullptr);
  return count_;
}

int Dataset::windowCount() const {
  // A window read from the view's first row to its last holds the whole view: a view of a few
  // rows among many is counted by the read that found them, not by a second pass.
  if (!atStart_ || !atEnd_ || state_ != DatasetState::Browse || hasRecordFilter())
    return -1;
  int n = 0;
  for (const auto &p : pages_)
    n += p->size();
  return n;
}

// ---------------------------------------------------------------- bookmarks

QByteArray Dataset::bookmark() const {
  // A bookmark is the row id written in decimal, so it stays good when the order changes or the
  // window is read again. With no row it is empty.
  qint64 id = currentRowId();
  return id < 0 ? QByteArray() : QByteArray::number(id);
}

// Asks the view and not the table: a row that exists but is left out by the filter, the range or
// the master is not valid here.
bool Dataset::bookmarkValid(const QByteArray &b) {
  requireOpen();
  bool ok = false;
  qint64 id = b.toLongLong(&ok);
  if (!ok)
    return false;
  SqlFragment cond{QStringLiteral("rowid = ?"), {id}};
  return fetch(true, nullptr, 1, &cond)->size() == 1;
}

void Dataset::gotoBookmark(const QByteArray &b) {
  requireBrowse();
  bool ok = false;
  qint64 id = b.toLongLong(&ok);
  // A bookmark that is not a number asks for row id -1, used here for "no row", and so takes the
  // same way as a row that is gone.
  SqlFragment cond{QStringLiteral("rowid = ?"), {ok ? id : -1}};
  auto p = fetch(true, nullptr, 1, &cond);
  if (p->size() == 0)
    throw DbError(DbErrorKind::RecordDeleted, QStringLiteral("Pozycja nie istnieje (została usunięta)"));
  doBeforeScroll();
  positionAt(keyOf(*p, 0), id, true);
  activate();
  doAfterScroll();
}

// ---------------------------------------------------------------- record activation

void Dataset::activate() {
  // Runs whenever another row becomes current or its values may have changed. Old lookups and
  // calculated values go first, the handler computes new ones, and only then are observers and
  // details told, so that they read finished values.
  lookupDone_.assign(fields_.size(), 0);
  bool anyCalc = std::any_of(fields_.begin(), fields_.end(), [](const auto &f) { return f->isCalculated(); });
  if (anyCalc) {
    for (auto &f : fields_)
      if (f->isCalculated())
        calcValues_[f->index()] = QVariant();
    if (hasCurrent() && calcFieldsWanted()) {
      DatasetState saved = state_;
      // In this state the handler can set calculated fields, while setting a data field raises an
      // error. Data fields still read the current row.
      state_ = DatasetState::CalcFields;
      try {
        doOnCalcFields();
      } catch (...) {
        state_ = saved;
        throw;
      }
      state_ = saved;
    }
  }
  notifyObservers(DatasetEvent::RecordChanged);
  detailRefresh();
}

void Dataset::detailRefresh() {
  if (details_.empty())
    return;
  // With controls disabled a long walk over the master does not read the details again at each
  // row; enableControls() does it once.
  if (disableCount_ > 0) {
    pendingDetails_ = true;
    return;
  }
  // Works on a copy of the list, as handlers run by a detail may attach or detach details.
  for (Dataset *d : std::vector<Dataset *>(details_))
    d->masterChanged();
}

// Follows the master to another row. An edit open in the detail is posted or cancelled first,
// while the condition still belongs to the old master row.
void Dataset::masterChanged() {
  if (!isOpen())
    return;
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
    checkBrowseMode();
  buildWhere();
  first();
  notifyObservers(DatasetEvent::DataChanged);
}

// The two lists of names are paired by position: "A;B" with "C;D" ties C to A and D to B. A null
// master takes the dataset out of the link it had, and an open view is then read again without it.
void Dataset::setMasterSource(Dataset *master, const QString &masterFields, const QString &detailFields) {
  if (master_) {
    auto &d = master_->details_;
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
  }
  master_ = master;
  masterFields_ = masterFields;
  detailFields_ = detailFields;
  if (master_)
    master_->details_.push_back(this);
  if (isOpen()) {
    buildWhere();
    first();
  }
}

// ---------------------------------------------------------------- field values

QVariant Dataset::readDataField(const Field &f) const {
  const int col = f.column_;
  if (col < 0)
    return {};
  // Sources in order of precedence: the row the filter is asked about, the edited row, the key
  // being typed, and last the current row of the window.
  if (filterPage_)
    return FromStorage(f.type(), cellStorage(*filterPage_, filterRow_, col));
  switch (state_) {
  case DatasetState::Edit:
  case DatasetState::Insert:
    return FromStorage(f.type(), editBuf_[col]);
  case DatasetState::SetKey:
    return FromStorage(f.type(), keyBuf_[col]);
  default:
    break;
  }
  if (!hasCurrent())
    return {};
  return FromStorage(f.type(), cellStorage(*pages_[pi_], ri_, col));
}

QVariant Dataset::computeLookup(const Field &f) const {
  const LookupSpec &l = f.lookup();
  if (!l.dataset || !l.dataset->isOpen())
    return {};
  QStringList keys = SplitNames(l.keyFields);
  QVariantList vals;
  for (const QString &k : keys) {
    // One null among the key fields gives an empty result without a search.
    QVariant v = fieldByName(k).value();
    if (v.isNull())
      return {};
    vals << v;
  }
  return l.dataset->lookup(l.lookupKeyFields, vals, l.resultField);
}

QVariant Dataset::fieldValue(const Field &f) const {
  switch (f.kind()) {
  case FieldKind::Data:
    return readDataField(f);
  case FieldKind::Calculated: {
    // The array gets its size when the table is opened; before that the field reads as empty.
    if (calcValues_.size() <= static_cast<size_t>(f.index()))
      return {};
    QVariant &v = calcValues_[size_t(f.index())];
    calcValuesHeld_ = true;
    if (IsPendingRecNo(v)) {
      // Counted for the row the fields show now, as it would have been when the row was computed.
      v = QVariant();
      if (isOpen())
        v = FromStorage(f.type(), ToStorage(f.def(), QVariant(qint64(const_cast<Dataset *>(this)->recNo()))));
    }
    return v;
  }
  case FieldKind::Lookup: {
    if (!isOpen())
      return {};
    // The key fields of a row being edited or filtered may differ at each read, so the result is
    // computed every time. For a browsed row it is kept until activate() or forgetLookups() drops
    // it.
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert || state_ == DatasetState::Filter)
      return computeLookup(f);
    if (!lookupDone_[f.index()]) {
      lookupValues_[f.index()] = computeLookup(f);
      lookupDone_[f.index()] = 1;
      lookupsKept_ = true;
    }
    return lookupValues_[f.index()];
  }
  }
  return {};
}

// Gives a reference into the edit buffer, good only until the buffer is changed or emptied.
// Outside editing, or for a field without a column, it is a shared empty value.
const QVariant &Dataset::editStorage(const Field &f) const {
  static const QVariant none;
  if ((state_ != DatasetState::Edit && state_ != DatasetState::Insert) || f.column_ < 0 ||
      static_cast<size_t>(f.column_) >= editBuf_.size())
    return none;
  return editBuf_[static_cast<size_t>(f.column_)];
}

// Takes a value already in storage form and puts it in as it is: the field's handlers, its
// read-only mark and the calculated fields are all passed by, unlike in setFieldValue().
void Dataset::setEditStorage(Field &f, QVariant stored) {
  if ((state_ != DatasetState::Edit && state_ != DatasetState::Insert) || f.column_ < 0 ||
      static_cast<size_t>(f.column_) >= editBuf_.size())
    throw DbError(DbErrorKind::WrongState,
                  QStringLiteral("Zbiór danych %1 nie jest w trybie edycji").arg(tableName_.toUpper()));
  editBuf_[static_cast<size_t>(f.column_)] = std::move(stored);
  changed_[static_cast<size_t>(f.column_)] = 1;
  modified_ = true;
}

void Dataset::forgetLookups() {
  // Rows being edited compute their lookups at each read: only a browsed row keeps any.
  if (!lookupsKept_)
    return;
  lookupDone_.assign(fields_.size(), 0);
  lookupsKept_ = false;
}

// Where the value goes depends on the field and the state: calculated values to their own array in
// any open state, keys being typed to the key buffer, and data fields to the edit buffer, which
// only an edit or insert allows. Lookup fields are refused.
void Dataset::setFieldValue(Field &f, const QVariant &v) {
  requireOpen();
  if (f.kind() == FieldKind::Calculated) {
    calcValuesHeld_ = true;
    // The way through the storage form and back leaves the value just as a data field of this type
    // would give it.
    calcValues_[f.index()] =
        v.isNull() || !v.isValid() ? QVariant() : FromStorage(f.type(), ToStorage(f.def(), v));
    return;
  }
  if (f.kind() == FieldKind::Lookup)
    throw DbError(DbErrorKind::ReadOnly, QStringLiteral("Próba zmiany pola tylko do odczytu"), f.name());
  const int col = f.column_;
  if (state_ == DatasetState::SetKey) {
    keyBuf_[col] = ToStorage(f.def(), v);
    return;
  }
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
    throw DbError(DbErrorKind::WrongState,
                  QStringLiteral("Zbiór danych %1 nie jest w trybie edycji").arg(tableName_.toUpper()));
  if (f.readOnly())
    throw DbError(DbErrorKind::ReadOnly, QStringLiteral("Próba zmiany pola tylko do odczytu"), f.name());
  // Converted before it is checked, so onValidate sees the value as it will read back after the
  // post. If the handler throws, the buffer still has the old value.
  QVariant stored = ToStorage(f.def(), v);
  if (f.onValidate)
    f.onValidate(f, FromStorage(f.type(), stored));
  editBuf_[col] = std::move(stored);
  // post() writes only the marked columns of an edited row.
  changed_[col] = 1;
  modified_ = true;
  // Must come before onChange, whose handler may read a lookup that depends on the field just set.
  forgetLookups();
  if (f.onChange)
    f.onChange(f);
  // What is shown from calculated fields follows the row as it is typed, not only after the post.
  RecalculateEditedRow(this, calculatedFields(), calcValues_, calcValuesHeld_, calcFieldsWanted(), [this] { doOnCalcFields(); });
  notifyObservers(DatasetEvent::FieldChanged, &f);
}

// ---------------------------------------------------------------- editing

Dataset::StoredValues Dataset::changedValues() const {
  // Pairs of column number and stored value, in the form setChangedValues() takes.
  StoredValues values;
  for (size_t c = 0; c < changed_.size() && c < editBuf_.size(); ++c)
    if (changed_[c])
      values.emplace_back(static_cast<int>(c), editBuf_[c]);
  return values;
}

// Puts many stored values into the edited row at once and computes the calculated fields a single
// time. The column numbers must belong to a table with the same columns; no field handler is
// called.
void Dataset::setChangedValues(const StoredValues &values) {
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
    throw DbError(DbErrorKind::WrongState,
                  QStringLiteral("Zbiór danych %1 nie jest w trybie edycji").arg(tableName_.toUpper()));
  for (const auto &[column, value] : values) {
    editBuf_[size_t(column)] = value;
    changed_[size_t(column)] = 1;
  }
  if (values.empty())
    return;
  modified_ = true;
  forgetLookups();
  RecalculateEditedRow(this, calculatedFields(), calcValues_, calcValuesHeld_, calcFieldsWanted(), [this] { doOnCalcFields(); });
}

// Ends whatever state is open: a changed row is posted, an unchanged one is dropped, and a key
// being typed is forgotten.
void Dataset::checkBrowseMode() {
  requireOpen();
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
    if (modified_)
      post();
    else
      cancel();
  } else if (state_ == DatasetState::SetKey) {
    cancel();
  }
}

// Starts a new row in the edit buffer; nothing reaches the table before post(). Any other edit is
// finished first, and the window stays on its row, to which cancel() returns.
void Dataset::insert() {
  requireOpen();
  if (readOnly_)
    throw ReadOnlyError(def_.name);
  checkBrowseMode();
  doBeforeInsert();
  doBeforeScroll();
  editBuf_.assign(dataFields_.size(), QVariant());
  changed_.assign(dataFields_.size(), 0);
  // A detail row belongs to the master's current row from the start.
  if (master_ && master_->isOpen() && !master_->isEmpty()) {
    const QStringList mf = SplitNames(masterFields_), df = SplitNames(detailFields_);
    for (int i = 0; i < mf.size() && i < df.size(); ++i)
      if (Field *f = findField(df[i]); f && f->kind() == FieldKind::Data) {
        editBuf_[f->column_] = ToStorage(f->def(), master_->fieldByName(mf[i]).value());
        // Marked as set, so that changedValues() hands the link fields on with the rest.
        changed_[f->column_] = 1;
      }
  }
  editRowId_ = -1;
  state_ = DatasetState::Insert;
  modified_ = false;
  // The new row's calculated fields are its own, never the previous row's.
  RecalculateEditedRow(this, calculatedFields(), calcValues_, calcValuesHeld_, calcFieldsWanted(), [this] { doOnCalcFields(); });
  notifyObservers(DatasetEvent::StateChanged);
  try {
    doOnNewRecord();
  } catch (...) {
    // The handler failed, so the half-made row is dropped and the dataset browses again. No record
    // lock was taken for a new row.
    state_ = DatasetState::Browse;
    editBuf_.clear();
    modified_ = false;
    notifyObservers(DatasetEvent::StateChanged);
    throw;
  }
  // Values filled in by the handler are defaults, not the user's changes: a new row left as it is
  // will be cancelled by checkBrowseMode(), not posted.
  modified_ = false;
  doAfterInsert();
  doAfterScroll();
}

void Dataset::append() {
  // The place of a row in the view follows from the order alone, so there is no difference between
  // adding at the end and inserting.
  insert();
}

// Locks the row, reads it again from the table and only then enters the edit state. A failure on
// the way gives the lock back and leaves the dataset browsing. On an empty view it starts a new
// row; during an edit or insert it does nothing.
void Dataset::edit() {
  requireOpen();
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
    return;
  if (readOnly_)
    throw ReadOnlyError(def_.name);
  if (state_ == DatasetState::SetKey)
    cancel();
  if (isEmpty()) {
    insert();
    return;
  }
  doBeforeEdit();
  qint64 rowid = pages_[pi_]->rowids[ri_];
  // The lock comes before the row is read: the other way round, another copy could change the row
  // in between and its change would not be seen.
  db_->locks().lockRecord(def_.name, rowid, this);
  lockedRowId_ = rowid;
  try {
    editRowId_ = rowid;
    reloadCurrentForEdit();
  } catch (...) {
    releaseLock();
    throw;
  }
  // The buffer now holds the row as read; only what is set from here on counts as changed.
  changed_.assign(dataFields_.size(), 0);
  state_ = DatasetState::Edit;
  modified_ = false;
  notifyObservers(DatasetEvent::StateChanged);
  doAfterEdit();
}

// The row as it is now on disk: another copy may have changed it since it was fetched.
void Dataset::reloadCurrentForEdit() {
  Statement &st = cached(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(selectList(), schemaTable_));
  st.bind(1, editRowId_);
  if (!st.step()) {
    st.reset();
    // The row is gone, so the view is read anew before the error is raised. This can be done here
    // because edit() has not yet left the browse state.
    refresh();
    throw DbError(
        DbErrorKind::RecordDeleted,
        QStringLiteral("Pozycja została usunięta przez innego użytkownika (%1)").arg(def_.name.toUpper()));
  }
  editBuf_.resize(dataFields_.size());
  for (size_t c = 0; c < dataFields_.size(); ++c)
    editBuf_[c] = st.column(static_cast<int>(c) + 1);
  st.reset();
}

// May be called with no lock held: lockedRowId_ is then -1 and nothing happens.
void Dataset::releaseLock() {
  if (lockedRowId_ >= 0 && db_)
    db_->locks().unlockRecord(def_.name, lockedRowId_, this);
  lockedRowId_ = -1;
}

// Writes the edited or new row and places the view on it. If a check, the statement or a handler
// inside the transaction fails, the dataset stays in its edit or insert state with buffer and lock
// kept, so the row can be put right and posted again. Without an edit it does nothing.
void Dataset::post() {
  requireOpen();
  if (state_ == DatasetState::SetKey) {
    cancel();
    return;
  }
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
    return;
  // The handler runs before required fields are checked, so it may still fill them in.
  doBeforePost();
  for (const Field *f : dataFields_)
    if (f->required() && f->type() != FieldType::AutoInc && editBuf_[f->column_].isNull())
      throw RequiredFieldError(f->name());
  const bool inserting = state_ == DatasetState::Insert;
  qint64 rowid = editRowId_;
  try {
    // Left empty when the dataset is set to use a transaction the caller has already begun; the
    // row is then final only when the caller commits. Otherwise this object rolls the change back
    // if anything below throws.
    std::optional<Database::Transaction> t;
    if (!postsInCallerTransaction_ || !db_->inTransaction())
      t.emplace(*db_);
    if (inserting) {
      // The rows of a run (an import) fill the same few sets of fields: the statement made for a
      // set serves again for each next row that fills it, bound straight from the edited row.
      insertMask_.resize(dataFields_.size());
      // Marks which columns are filled: values in the first two of three columns give 1, 1, 0, and
      // the statement names just those two. The columns left out get the table's defaults.
      for (size_t i = 0; i < dataFields_.size(); ++i) {
        // Most fields of a new row are left empty: an empty value is told without asking its type.
        const QVariant &v = editBuf_[dataFields_[i]->column_];
        insertMask_[i] = v.isValid() && !v.isNull();
      }
      auto made = std::find_if(inserts_.begin(), inserts_.end(),
                               [&](const MadeInsert &m) { return m.filled == insertMask_; });
      if (made == inserts_.end()) {
        QStringList cols, marks;
        for (size_t i = 0; i < dataFields_.size(); ++i)
          if (insertMask_[i]) {
            cols << QuoteIdentifier(dataFields_[i]->name());
            marks << QStringLiteral("?");
          }
        // At most eight statements are kept, so the search through them stays short; a ninth set
        // of fields starts the list afresh.
        if (inserts_.size() >= 8)
          inserts_.clear();
        const QString sql =
            cols.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(schemaTable_)
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(schemaTable_, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        inserts_.push_back({insertMask_, std::make_shared<Statement>(db_->handle(), sql)});
        made = inserts_.end() - 1;
      }
      Statement &st = *made->statement;
      // SQLite takes new parameters only on a statement that has been reset, and an earlier run
      // may have ended in an error.
      st.reset();
      int param = 1;
      for (size_t i = 0; i < dataFields_.size(); ++i)
        if (insertMask_[i])
          st.bind(param++, editBuf_[dataFields_[i]->column_]);
      st.step();
      st.reset();
      // Asked at once, because an insert made by doWithinPost() on the same connection would
      // change the answer.
      rowid = sqlite3_last_insert_rowid(db_->handle());
      // The engine gave the number; the buffer needs it because the key for positionAt() is taken
      // from there.
      if (const FieldDef *ai = def_.autoIncField())
        editBuf_[def_.fieldIndex(ai->name)] = rowid;
    } else {
      QStringList sets;
      QVariantList vals;
      for (const Field *f : dataFields_) {
        if (!changed_[f->column_])
          continue;
        sets << QuoteIdentifier(f->name()) + QStringLiteral(" = ?");
        vals << editBuf_[f->column_];
      }
      // With no column changed there is no UPDATE to run, yet the steps after it, doWithinPost()
      // included, still follow.
      if (!sets.isEmpty()) {
        vals << rowid;
        Statement &st = cached(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                   .arg(schemaTable_, sets.join(QStringLiteral(", "))));
        st.bindAll(vals);
        st.step();
        st.reset();
      }
    }
    // Still inside the transaction: what this step writes is kept or rolled back together with the
    // row.
    doWithinPost(rowid);
    if (t)
      t->commit();
  } catch (const KeyViolationError &e) {
    // The engine's error is raised again with the table's name, which is what the user can
    // recognise.
    throw KeyViolationError(def_.name, e.detail());
  } catch (const DbError &e) {
    if (e.kind() == DbErrorKind::ReadOnly)
      throw ReadOnlyError(def_.name);
    throw;
  }
  // The key of the written row in view order, taken now because the buffer is emptied a few lines
  // below.
  QVariantList key;
  for (const auto &o : order_)
    if (o.column >= 0)
      key << editBuf_[o.column];
  releaseLock();
  state_ = DatasetState::Browse;
  modified_ = false;
  editBuf_.clear();
  // A posted row may fall outside the filter or the range, so the count cannot simply be raised by
  // one.
  count_ = -1;
  if (postInPlace_) {
    // The fields read the row the view stands on again, its lookups anew.
    lookupDone_.assign(fields_.size(), 0);
  } else {
    // The written values may have moved the row within the order, so the window is built again
    // round it. If the row no longer belongs to the view, the next one becomes current.
    positionAt(key, rowid, true);
    notifyObservers(DatasetEvent::StateChanged);
    notifyObservers(DatasetEvent::DataChanged);
    activate();
  }
  doAfterPost();
}

// The window was not touched during the edit, so dropping the buffer shows the row as it was
// fetched. Leaving the set-key state runs no cancel handlers.
void Dataset::cancel() {
  requireOpen();
  if (state_ == DatasetState::SetKey) {
    state_ = DatasetState::Browse;
    keyBuf_.clear();
    notifyObservers(DatasetEvent::StateChanged);
    return;
  }
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
    return;
  doBeforeCancel();
  releaseLock();
  state_ = DatasetState::Browse;
  editBuf_.clear();
  modified_ = false;
  notifyObservers(DatasetEvent::StateChanged);
  activate();
  doAfterCancel();
}

// Deletes the current row and moves to the one after it, or to the last row if none follows. A new
// row not yet posted, or a key being typed, is only cancelled.
void Dataset::remove() {
  requireOpen();
  if (state_ == DatasetState::Insert || state_ == DatasetState::SetKey) {
    cancel();
    return;
  }
  if (readOnly_)
    throw ReadOnlyError(def_.name);
  if (isEmpty())
    throw DbError(DbErrorKind::WrongState, QStringLiteral("Operacja niedozwolona na pustym zbiorze danych"));
  doBeforeDelete();
  doBeforeScroll();
  const qint64 rowid = currentRowId();
  const RowRef cur = current();
  std::shared_ptr<Page> keep = pages_[pi_];
  QVariantList key = keyOf(*cur.page, cur.row);
  // In an edit the row is already locked by this dataset; that lock is used and then released.
  // Otherwise one is taken just for the deletion.
  bool ownLock = lockedRowId_ == rowid;
  if (!ownLock)
    db_->locks().lockRecord(def_.name, rowid, this);
  // Asked before the deletion, and only if the window's number is known, when it costs no
  // counting.
  int before = recStart_ > 0 ? recNo() : 0;
  try {
    Database::Transaction t(*db_);
    Statement &st = cached(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(schemaTable_));
    st.bind(1, rowid);
    st.step();
    st.reset();
    doWithinDelete(rowid);
    t.commit();
  } catch (...) {
    if (!ownLock)
      db_->locks().unlockRecord(def_.name, rowid, this);
    throw;
  }
  if (ownLock)
    releaseLock();
  else
    db_->locks().unlockRecord(def_.name, rowid, this);
  state_ = DatasetState::Browse;
  editBuf_.clear();
  modified_ = false;
  if (count_ > 0)
    --count_;
  // The key describes a place in the order, not a row, so it can still be searched from after the
  // row is gone.
  positionAt(key, rowid, false);
  if (before > 0 && hasCurrent() && recStart_ == 0) {
    // The next row takes the deleted row's number; at the end the previous one is current.
    bool wentBack = atEnd_ && pi_ == static_cast<int>(pages_.size()) - 1 && ri_ == pages_[pi_]->size() - 1 &&
                    count_ >= 0 && before > count_;
    // Deleting row 4 makes the next row, at place 0 of the new page, number 4. Deleting the last
    // of 100 leaves a page of 64 rows with the last one current at place 63: 100 - 1 - 63 = 36, so
    // the page holds rows 36 to 99.
    recStart_ = wentBack ? before - 1 - ri_ : before - ri_;
    if (recStart_ < 1)
      recStart_ = 0;
  }
  notifyObservers(DatasetEvent::StateChanged);
  notifyObservers(DatasetEvent::DataChanged);
  activate();
  doAfterDelete();
  doAfterScroll();
}

// ---------------------------------------------------------------- ranges and filters

void Dataset::viewChanged() {
  if (!isOpen())
    return;
  // Reads with where_ as it stands, so callers have to build the condition before they come here.
  first();
  notifyObservers(DatasetEvent::DataChanged);
}

// Limits the view to keys from start to end, both included, given as values of the index fields.
// An empty list leaves that side open, and a short one compares only the leading fields: 5 as both
// start and end gives all rows whose first index field is 5.
void Dataset::setRange(const QVariantList &start, const QVariantList &end) {
  if (isOpen())
    checkBrowseMode();
  bool oldSet = rangeSet_;
  QVariantList oldS = rangeStart_, oldE = rangeEnd_;
  rangeSet_ = true;
  rangeStart_ = start;
  rangeEnd_ = end;
  if (!isOpen())
    return;
  try {
    buildWhere();
  } catch (...) {
    // A value that cannot be converted raises an error while the condition is built; the former
    // range is put back so that settings and condition agree again.
    rangeSet_ = oldSet;
    rangeStart_ = oldS;
    rangeEnd_ = oldE;
    buildWhere();
    throw;
  }
  viewChanged();
}

void Dataset::cancelRange() {
  if (!rangeSet_)
    return;
  if (isOpen())
    checkBrowseMode();
  rangeSet_ = false;
  rangeStart_.clear();
  rangeEnd_.clear();
  if (!isOpen())
    return;
  buildWhere();
  viewChanged();
}

void Dataset::setFilter(const QString &text) {
  if (text == filterText_)
    return;
  // While the filter is off, or the dataset closed, the text is only kept; mistakes in it show
  // when the filter takes effect.
  if (!isOpen() || !filtered_) {
    filterText_ = text;
    return;
  }
  checkBrowseMode();
  QString old = filterText_;
  filterText_ = text;
  try {
    buildWhere();
  } catch (...) {
    filterText_ = old;
    buildWhere();
    throw;
  }
  viewChanged();
}

void Dataset::setFiltered(bool on) {
  if (on == filtered_)
    return;
  if (!isOpen()) {
    filtered_ = on;
    return;
  }
  checkBrowseMode();
  filtered_ = on;
  try {
    buildWhere();
  } catch (...) {
    filtered_ = !on;
    buildWhere();
    throw;
  }
  viewChanged();
}

void Dataset::setFilterOptions(const FilterOptions &o) {
  filterOptions_ = o;
  if (isOpen() && filtered_) {
    checkBrowseMode();
    buildWhere();
    viewChanged();
  }
}

void Dataset::setExtraCondition(const SqlFragment &cond) {
  // Added to the view whether or not the filter is on, with its parameters in the order of its
  // question marks.
  extra_ = cond;
  if (isOpen()) {
    checkBrowseMode();
    buildWhere();
    viewChanged();
  }
}

// ---------------------------------------------------------------- search

SqlFragment Dataset::matchCondition(const QStringList &fields, const QVariantList &values,
                                    LocateOptions o) const {
  // Builds the condition that the named fields hold the given values, paired by position. Null
  // values are matched with IS NULL.
  if (fields.size() != values.size())
    throw DbError(DbErrorKind::BadValue, QStringLiteral("Liczba wartości nie odpowiada liczbie pól"));
  SqlFragment out;
  for (int i = 0; i < fields.size(); ++i) {
    const FieldDef *f = def_.findField(fields[i]);
    if (!f)
      throw DbError(DbErrorKind::FieldMissing,
                    QStringLiteral("Brak pola %1 w zbiorze %2").arg(fields[i], def_.name.toUpper()));
    QString col = QuoteIdentifier(f->name);
    QVariant v = ToStorage(*f, values[i]);
    if (v.isNull()) {
      Append(out, SqlFragment{col + QStringLiteral(" IS NULL"), {}});
      continue;
    }
    if (IsTextType(f->type)) {
      // Without this the column is compared by its own collation.
      QString coll = o.caseInsensitive ? QStringLiteral(" COLLATE PL_NOCASE") : QString();
      if (o.partialKey) {
        QString p = v.toString();
        // A prefix is searched as a range and not as a pattern, so an index can serve it. Only
        // text fields take partial keys; others are compared for equality even when the option is
        // set.
        Append(out, SqlFragment{QStringLiteral("%1%2 >= ? AND %1%2 < ?").arg(col, coll), {p, UpperBound(p)}});
      } else {
        Append(out, SqlFragment{QStringLiteral("%1%2 = ?").arg(col, coll), {v}});
      }
      continue;
    }
    Append(out, SqlFragment{col + QStringLiteral(" = ?"), {v}});
  }
  return out;
}

// Finds the first matching row in view order and then builds the window from its key. Without a
// match it returns false before any handler runs, and the current row stays.
bool Dataset::positionOnFirstMatch(const SqlFragment &cond) {
  auto p = fetch(true, nullptr, 1, &cond);
  if (p->size() == 0)
    return false;
  doBeforeScroll();
  positionAt(keyOf(*p, 0), p->rowids[0], true);
  activate();
  doAfterScroll();
  return true;
}

bool Dataset::locate(const QString &fields, const QVariantList &values, LocateOptions options) {
  requireBrowse();
  return positionOnFirstMatch(matchCondition(SplitNames(fields), values, options));
}

// Reads values from the first matching row of the view without moving the current one or ending an
// edit. One result field gives its plain value, several give a list, and no match gives an empty
// value. Only fields of the table itself can be asked for.
QVariant Dataset::lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields) {
  requireOpen();
  SqlFragment cond = matchCondition(SplitNames(keyFields), values, {});
  auto p = fetch(true, nullptr, 1, &cond);
  if (p->size() == 0)
    return {};
  QVariantList out;
  for (const QString &rf : SplitNames(resultFields)) {
    const FieldDef *f = def_.findField(rf);
    if (!f)
      throw DbError(DbErrorKind::FieldMissing,
                    QStringLiteral("Brak pola %1 w zbiorze %2").arg(rf, def_.name.toUpper()));
    out << FromStorage(f->type, cellStorage(*p, 0, def_.fieldIndex(rf)));
  }
  return out.size() == 1 ? out[0] : QVariant(out);
}

// Looks for a row equal to the values in the fields of the current order. Fewer values than fields
// compare the leading ones only, and no values at all match the first row.
bool Dataset::findKey(const QVariantList &values) {
  requireBrowse();
  SqlFragment cond;
  for (int i = 0; i < values.size() && i < static_cast<int>(order_.size()); ++i) {
    const OrderKey &o = order_[i];
    QVariant v =
        o.column < 0 ? QVariant(values[i].toLongLong()) : ToStorage(def_.fields[o.column], values[i]);
    if (v.isNull())
      Append(cond, SqlFragment{o.expr + QStringLiteral(" IS NULL"), {}});
    else
      Append(cond, SqlFragment{o.expr + QStringLiteral(" = ?"), {v}});
  }
  return positionOnFirstMatch(cond);
}

// Goes to the first row at or after the key, or to the last row when all lie before it. With keys
// 10, 20 and 30, asking for 15 finds 20 and asking for 40 ends on 30.
void Dataset::findNearest(const QVariantList &values) {
  requireBrowse();
  QVariantList key;
  for (int i = 0; i < values.size() && i < static_cast<int>(order_.size()); ++i) {
    const OrderKey &o = order_[i];
    key << (o.column < 0 ? QVariant(values[i].toLongLong()) : ToStorage(def_.fields[o.column], values[i]));
  }
  SqlFragment cond = keyCondition(key, -1, true, true, static_cast<int>(key.size()));
  if (!positionOnFirstMatch(cond))
    last();
}

void Dataset::setKey() {
  requireBrowse();
  // From here until the key is taken or cancelled, data fields read and write this buffer and not
  // a row.
  keyBuf_.assign(dataFields_.size(), QVariant());
  state_ = DatasetState::SetKey;
  notifyObservers(DatasetEvent::StateChanged);
}

static QVariantList KeyFromBuffer(const std::vector<QVariant> &buf, const std::vector<int> &cols) {
  QVariantList out;
  for (int c : cols) {
    // The key ends at the first field left empty, since the order can only be searched by leading
    // fields: with A and C typed for the index A, B, C only A is used.
    if (c < 0 || buf[c].isNull())
      break;
    out << buf[c];
  }
  return out;
}

// The key typed in set-key state, as values of the index fields; leaves set-key state.
QVariantList Dataset::takeSetKeyValues() {
  std::vector<int> cols;
  for (const auto &o : order_)
    if (o.column >= 0)
      cols.push_back(o.column);
  // Taken before cancel(), which empties the key buffer and returns to browsing, the state the
  // search needs.
  QVariantList key = KeyFromBuffer(keyBuf_, cols);
  cancel();
  QVariantList typed;
  // Turned back to field values because findKey() and findNearest() convert to the storage form
  // themselves.
  for (int i = 0; i < key.size(); ++i)
    typed << FromStorage(def_.fields[cols[i]].type, key[i]);
  return typed;
}

bool Dataset::gotoKey() {
  return findKey(takeSetKeyValues());
}

void Dataset::gotoNearest() {
  findNearest(takeSetKeyValues());
}

// Reads the view again from the table and returns to the same row, or to the next one if it is
// gone. A pending edit is first posted or cancelled.
void Dataset::refresh() {
  requireBrowse();
  buildWhere(); // the table class's own conditions may have changed
  count_ = -1;
  stmts_.clear();
  inserts_.clear();
  if (hasCurrent()) {
    RowRef cur = current();
    std::shared_ptr<Page> keep = pages_[pi_];
    const bool wholeView = atStart_ && atEnd_;
    positionAt(keyOf(*cur.page, cur.row), cur.page->rowids[cur.row], true);
    // A view that fitted the window is read whole again, so that its count stays known: the rows
    // before the current one cost no more to read than to count, which every grid does next.
    if (wholeView && atEnd_ && !atStart_)
      fetchBackward();
  } else {
    resetWindow();
    auto page = fetch(true, nullptr, kFirstPage);
    if (page->size() > 0) {
      pages_.push_back(page);
      bof_ = eof_ = false;
    }
    atStart_ = true;
    atEnd_ = page->size() < kFirstPage;
    recStart_ = 1;
  }
  notifyObservers(DatasetEvent::DataChanged);
  activate();
}

// ---------------------------------------------------------------- controls

void Dataset::disableControls() {
  // Calls nest: events are held back until enableControls() has been called as many times.
  ++disableCount_;
}

void Dataset::enableControls() {
  if (disableCount_ == 0)
    return;
  if (--disableCount_ > 0)
    return;
  // However many events were held back, observers get one, telling them to read everything again.
  if (pendingNotify_) {
    pendingNotify_ = false;
    notifyObservers(DatasetEvent::DataChanged);
  }
  if (pendingDetails_) {
    pendingDetails_ = false;
    detailRefresh();
  }
}

void Dataset::addObserver(DatasetObserver *o) {
  if (std::find(observers_.begin(), observers_.end(), o) == observers_.end())
    observers_.push_back(o);
}

void Dataset::removeObserver(DatasetObserver *o) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void Dataset::notifyObservers(DatasetEvent ev, Field *f) {
  if (disableCount_ > 0) {
    pendingNotify_ = true;
    return;
  }
  // Works on a copy, since an observer may add or remove observers while it is being told.
  for (DatasetObserver *o : std::vector<DatasetObserver *>(observers_))
    o->datasetEvent(*this, ev, f);
}

// Takes over what defines the view: table, index, filter, range, extra condition and master.
// Fields and handlers are left out, except the record filter, which decides the rows as well.
void Dataset::copySettingsFrom(const Dataset &o) {
  if (isOpen())
    throw DbError(DbErrorKind::WrongState,
                  QStringLiteral("Operacja niedozwolona na otwartym zbiorze danych"));
  db_ = o.db_;
  // If the other dataset has been opened, its definition holds the name exactly as stored;
  // otherwise the name as it was set is used.
  tableName_ = o.def_.name.isEmpty() ? o.tableName_ : o.def_.name;
  indexName_ = o.indexName_;
  filterText_ = o.filterText_;
  filtered_ = o.filtered_;
  filterOptions_ = o.filterOptions_;
  onFilterRecord = o.onFilterRecord;
  rangeSet_ = o.rangeSet_;
  rangeStart_ = o.rangeStart_;
  rangeEnd_ = o.rangeEnd_;
  extra_ = o.extra_;
  filteredCondition_ = o.filteredCondition();
  readOnly_ = o.readOnly_;
  if (o.master_)
    setMasterSource(o.master_, o.masterFields_, o.detailFields_);
}

// ---------------------------------------------------------------- event hooks

#define DZ_HOOK(method, handler)                                                                             \
  void Dataset::method() {                                                                                   \
    if (handler)                                                                                             \
      handler(*this);                                                                                        \
  }
// Each step calls the program's handler if one is set. An exception from it ends the operation at
// that point, which lets a "before" handler refuse it.
DZ_HOOK(doBeforeOpen, beforeOpen)
DZ_HOOK(doAfterOpen, afterOpen)
DZ_HOOK(doBeforeClose, beforeClose)
DZ_HOOK(doAfterClose, afterClose)
DZ_HOOK(doBeforeInsert, beforeInsert)
DZ_HOOK(doAfterInsert, afterInsert)
DZ_HOOK(doBeforeEdit, beforeEdit)
DZ_HOOK(doAfterEdit, afterEdit)
DZ_HOOK(doBeforePost, beforePost)
DZ_HOOK(doAfterPost, afterPost)
DZ_HOOK(doBeforeCancel, beforeCancel)
DZ_HOOK(doAfterCancel, afterCancel)
DZ_HOOK(doBeforeDelete, beforeDelete)
DZ_HOOK(doAfterDelete, afterDelete)
DZ_HOOK(doBeforeScroll, beforeScroll)
DZ_HOOK(doAfterScroll, afterScroll)
DZ_HOOK(doOnNewRecord, onNewRecord)
DZ_HOOK(doOnCalcFields, onCalcFields)
#undef DZ_HOOK

bool Dataset::doFilterRecord() {
  return onFilterRecord ? onFilterRecord(*this) : true;
}

} // namespace dz
