/*
 * Builds and runs the report definitions of an owner window. BuildQuery turns the current
 * definition row into SELECT text, which is stored in that row; RunReport then posts a pending
 * edit, copies the owner's rows into a temporary working table (PrepareData), runs the text into a
 * temporary result table (FillResult) and returns it as a read-only dataset. The owner set by
 * SetOwner supplies the rows, labels and display formats, so it is needed before any work on the
 * tables. The messages of the definitions table drive the upkeep between runs. The lists
 * available_ and active_ are shared by all of this, and listsFilled_ tells whether available_ was
 * built from real fields or only read back as text.
 */
#include "reports/report_engine.h"

#include "data/rdm.h"
#include "data/report_definitions.h"
#include "data/report_fields.h"
#include "data/schema_catalogue.h"
#include "data/selection_triples.h"
#include "data/tdm.h"
#include "foundation/folder_databases.h"
#include "foundation/highlight_rules.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "lists/selection_conditions.h"
#include "platform/db_errors.h"
#include "platform/db_filter.h"
#include "platform/db_sql_translate.h"
#include "platform/polish_collation.h"
#include "reports/report_texts.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The row number's label. As a list item it may have no field behind it, and FillResult then makes
// the column itself.
const QString kLp = QStringLiteral("Lp.");

bool IsSummable(FieldType t) {
  return t == FieldType::Number || t == FieldType::Money;
}

// Unused rows and sections are empty texts in these lists; without the first test a column with an
// empty label would match them.
bool ContainsExact(const QStringList &list, const QString &text) {
  return !text.isEmpty() && list.contains(text);
}

// Inner quotes are doubled so that the value cannot end its literal early: O'Neil becomes
// 'O''Neil'.
QString FilterLiteral(const QString &value) {
  QString doubled = value;
  doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// A storage value written into SQL text (for a condition the engine itself composes).
QString SqlLiteral(const QVariant &v) {
  if (v.isNull())
    return QStringLiteral("NULL");
  switch (v.typeId()) {
  case QMetaType::LongLong:
  case QMetaType::Int:
    return QString::number(v.toLongLong());
  case QMetaType::Double:
    // 17 significant digits are enough for a double to be read back as the same value.
    return QString::number(v.toDouble(), 'g', 17);
  case QMetaType::QByteArray:
    return QStringLiteral("X'") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
  default: {
    QString s = v.toString();
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
  }
  }
}

// The condition's placeholders replaced by its values, outside quoted texts and names.
QString InlineParams(const SqlFragment &f) {
  // RightsReadSubquery returns plain text, which has no place for bound values, so they are
  // written into the condition here.
  return ReplaceParams(f, [](int, const QVariant &value) { return SqlLiteral(value); });
}

// The owner's stored fields (not calculated, not looked up).
bool IsStored(const Field &f) {
  return f.kind() == FieldKind::Data;
}

} // namespace

QString ReportRunFailureText(const QString &message) {
  return U("Nie można przygotować tego zestawienia:   \r(") + message + QLatin1Char(')');
}

ReportEngine::ReportEngine(TDM &dm, Settings &settings, T_RDM *rights)
    : dm_(dm), settings_(settings), rights_(rights), definitions_(dm.ZestawT) {
  work_.setName(QStringLiteral("ZestawTable"));
  // The lambda reads the user's number at each call rather than keeping the one valid at
  // construction. RightsReadSubquery takes an unset function as an empty filter.
  if (rights_)
    RightsFilterOf = [this](const QString &outName) {
      return rights_->UserTableFilter(Vars().UserNo, outName);
    };
  BuildTemplates();
}

// An exception must not leave a destructor, so failures of closing are swallowed. The definitions
// table belongs to the data module and lives on; its OwnerWindow is cleared only if it still
// points here, as another engine may have taken it over.
ReportEngine::~ReportEngine() {
  try {
    CloseResult();
    work_.close();
  } catch (const std::exception &) {
  }
  if (definitions_.OwnerWindow == this)
    definitions_.OwnerWindow = nullptr;
}

// Resetting rememberedId_ makes the next RowChanged read the lists again even if the definition
// row is the same one as under the previous owner.
void ReportEngine::SetOwner(ReportOwner *owner) {
  owner_ = owner;
  listsFilled_ = false;
  rememberedId_ = 0;
  if (owner_ && owner_->ReportSetNumber() != 0)
    BuildTemplates();
  insertMenu_ = BuildInsertMenu();
}

QString ReportEngine::WindowCondition() const {
  return owner_ ? ReportWindowCondition(owner_->ReportOwnerName()) : QString();
}

// ------------------------------------------------------------------------ definition fields

QString ReportEngine::Text(const QString &fieldName) const {
  const Field *f = definitions_.findField(fieldName);
  return f ? f->asString() : QString();
}

bool ReportEngine::Flag(const QString &fieldName) const {
  const Field *f = definitions_.findField(fieldName);
  return f && f->asBoolean();
}

bool ReportEngine::HasRow8() const {
  return definitions_.findField(QStringLiteral("Wiersz 8")) != nullptr;
}

QStringList ReportEngine::RowValues() const {
  QStringList out;
  // The presence of the field "Wiersz 8" decides between seven and nine rows, so a definitions
  // table with the shorter layout is read without asking for fields it lacks.
  const int last = HasRow8() ? 9 : 7;
  for (int k = 1; k <= last; ++k)
    out << Text(rf::Row(k));
  return out;
}

// Empty settings keep their place in the list: the index, not the text, tells BuildQuery and
// CompleteBeforePost which section a value belongs to.
QStringList ReportEngine::SectionValues() const {
  QStringList out;
  for (int k = 1; k <= 3; ++k)
    out << Text(rf::BreakOn(k));
  return out;
}

QStringList ReportEngine::OrderValues() const {
  QStringList out;
  for (int k = 1; k <= 3; ++k)
    out << Text(rf::OrderBy(k));
  return out;
}

// One filled row is enough to turn the whole query into a grouping.
bool ReportEngine::RowGrouped() const {
  const QStringList rows = RowValues();
  return std::any_of(rows.begin(), rows.end(), [](const QString &r) { return !r.isEmpty(); });
}

// ------------------------------------------------------------------------ working table

QString ReportEngine::WorkTableName() const {
  // User 5 gets Z5.DB. BuildQuery writes the same name as Z{UIde}.DB into the stored text, and
  // RunReport passes the user's number to CompleteReportSql, so the two forms must stay in step.
  return QStringLiteral("Z%1.DB").arg(Vars().UserNo);
}

Database &ReportEngine::FirmDatabase() const {
  const QString firm = Vars().FirmDir;
  return FolderDatabase(firm.isEmpty() ? CommonFolder() : firm);
}

// Needed after every opening: WorkFieldByLabel and BuildQuery find columns by display label, not
// by field name, and the definitions store labels. A field the owner does not have keeps its own
// texts.
void ReportEngine::LabelWorkTable() {
  if (!owner_)
    return;
  Dataset &source = owner_->ReportDataset();
  for (int i = 0; i < work_.fieldCount(); ++i) {
    Field &f = work_.field(i);
    if (const Field *o = source.findField(f.name())) {
      f.setDisplayLabel(o->displayLabel());
      f.onSetText = o->onSetText;
      f.onGetText = o->onGetText;
      f.setCodeTexts(o->codeTexts());
      if (f.type() == FieldType::Number || f.type() == FieldType::Money)
        f.setDisplayFormat(o->displayFormat());
    }
  }
}

void ReportEngine::OpenWorkTable() {
  // A run leaves only its own fields behind: the lists and the selection would offer no others, and
  // a row or section chosen among the rest would drop every column of the definition.
  if (workReduced_) {
    CreateWorkTable();
    return;
  }
  if (work_.isOpen())
    return;
  Database &db = FirmDatabase();
  const auto ref = db.resolveTable(WorkTableName());
  // Only a table in the temp schema counts as the working table; a stored table that happens to
  // bear the name is not used in its place.
  if (!ref || ref->schema != QLatin1String("temp"))
    CreateWorkTable();
  work_.setDatabase(&db);
  work_.setTableName(WorkTableName());
  work_.setReadOnly(true);
  work_.open();
  LabelWorkTable();
}

QStringList ReportEngine::OwnerLabels() const {
  QStringList out;
  if (!owner_)
    return out;
  Dataset &source = owner_->ReportDataset();
  for (int i = 0; i < source.fieldCount(); ++i)
    out << source.field(i).displayLabel();
  return out;
}

// Where two fields share a label the first one wins. Null means no such label, as with the row
// number or a column the owner no longer has; BuildQuery passes over it.
Field *ReportEngine::WorkFieldByLabel(const QString &label) const {
  for (int i = 0; i < work_.fieldCount(); ++i)
    if (work_.field(i).displayLabel() == label)
      return &work_.field(i);
  return nullptr;
}

// Makes the working table anew, without rows, from the owner's fields. With a report id it holds
// only the fields that the conditions and active columns of the current definition row use;
// without one it holds them all. The table is left open and labelled.
void ReportEngine::CreateWorkTable(std::optional<int> reportId) {
  if (!owner_)
    throw Error(U("Brak okna, dla którego przygotowuje się zestawienie"));
  work_.close();
  Database &db = FirmDatabase();
  if (const auto ref = db.resolveTable(WorkTableName()); ref && ref->schema == QLatin1String("temp"))
    db.dropTable(WorkTableName());

  QStringList conditionFields, activeItems;
  const bool reduced = reportId.has_value();
  if (reduced) {
    for (const SelectionTriple &t : ReadSelectionTriples(Text(rf::Condition(1))))
      conditionFields << t.fieldName;
    activeItems = ReadQuotedList(Text(rf::ActiveColumns));
  }
  // A field counts as used when a condition names it, when its label is an active item, or when an
  // active item is its alias behind an aggregate prefix. The last form is needed because a grouped
  // definition lists its summed columns by result name, not by label.
  auto used = [&](const Field &f) {
    for (const QString &name : conditionFields)
      if (SameNamePolish(name, f.name()))
        return true;
    const QString label = f.displayLabel();
    if (activeItems.contains(label))
      return true;
    const QString alias = ReportAliasForm(label);
    for (const QString &prefix : ReportAggregatePrefixes())
      if (activeItems.contains(prefix + alias))
        return true;
    return false;
  };

  Dataset &source = owner_->ReportDataset();
  TableDef def;
  def.name = WorkTableName();
  for (int i = 0; i < source.fieldCount(); ++i) {
    const Field &f = source.field(i);
    if (reduced && !used(f))
      continue;
    FieldDef fd = f.def();
    // A number drawn by the owner's table is a plain number here: the working table's rows keep
    // the owner's order in their own row numbers.
    if (fd.type == FieldType::AutoInc)
      fd.type = FieldType::Long;
    // A computed field may not be required here: PrepareData can insert the stored columns first
    // and fill the computed ones by later updates, so they stand empty in between.
    fd.required = fd.required && IsStored(f);
    def.fields.push_back(fd);
  }
  db.createTemporaryTable(def);
  // Remembered so that OpenWorkTable replaces a reduced table with a full one before the column
  // lists are built from it.
  workReduced_ = reduced;
  work_.setDatabase(&db);
  work_.setTableName(WorkTableName());
  work_.setReadOnly(true);
  work_.open();
  LabelWorkTable();
}

// Fills the working table with the owner's rows. Where the owner's view can be written as SQL, one
// statement copies the stored columns and a walk over the dataset adds the computed ones;
// otherwise the walk inserts everything. A stop by the user throws Abort.
void ReportEngine::PrepareData() {
  if (!owner_)
    throw Error(U("Brak okna, dla którego przygotowuje się zestawienie"));
  work_.close();
  listsFilled_ = false;
  CreateWorkTable(definitions_.CurrentId());
  work_.close();

  Dataset &source = owner_->ReportDataset();
  // Simple conditions narrow the owner's rows where its filter acts; the query's WHERE text holds
  // the whole condition in any case.
  QStringList items;
  static const QStringList kSimple{QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("="),
                                   QStringLiteral("<>"), QStringLiteral(">="), QStringLiteral("<=")};
  for (const SelectionTriple &t : ReadSelectionTriples(Text(rf::Condition(1)))) {
    const Field *f = source.findField(t.fieldName);
    // Other operators and computed fields are left out of the filter; that only means more rows
    // are copied, since the query tests the condition again.
    if (!f || !IsStored(*f) || !kSimple.contains(t.operatorText))
      continue;
    QString value = t.value;
    // A date typed as 2024.03.01 becomes 2024-03-01 before it is converted.
    if (f->type() == FieldType::Date)
      value.replace(QLatin1Char('.'), QLatin1Char('-'));
    value = DisplayTextToStoredValue(source, f->name(), value);
    // For a field X, the operator > and the stored value 100 this gives ([X]>'100') AND (NOT [X]
    // IS NULL), so rows with an empty field are left out.
    items << QStringLiteral("([") + f->name() + QLatin1Char(']') + t.operatorText + FilterLiteral(value) +
                 QStringLiteral(") AND (NOT [") + f->name() + QStringLiteral("] IS NULL)");
  }
  const QString previousFilter = source.filter();
  const QByteArray position = source.isEmpty() ? QByteArray() : source.bookmark();
  // Puts the owner's dataset back on every way out, exceptions included. The filter returns before
  // the bookmark is sought, because the narrowed filter may hide the row the user stood on.
  // Failures are swallowed, as the destructor may run while another exception is on its way.
  struct Restore {
    Dataset &source;
    const QByteArray &position;
    const QString &filter;
    bool filterChanged = false;
    bool progress = false;
    ~Restore() {
      if (progress)
        ProgressEnd();
      try {
        if (filterChanged)
          source.setFilter(filter);
      } catch (const std::exception &) {
      }
      source.enableControls();
      try {
        if (!position.isEmpty() && source.bookmarkValid(position))
          source.gotoBookmark(position);
      } catch (const std::exception &) {
      }
    }
  };

  Database &db = FirmDatabase();
  const TableDef workDef = db.tableDef(WorkTableName());
  bool stopped = false;
  {
    source.disableControls();
    Restore restore{source, position, previousFilter};
    if (!items.isEmpty()) {
      const QString joined = items.join(QStringLiteral(" AND "));
      // Set before the call, so that a setFilter that fails halfway is undone as well.
      restore.filterChanged = true;
      source.setFilter(previousFilter.isEmpty() ? joined
                                                : QStringLiteral("(") + previousFilter +
                                                      QStringLiteral(")AND(") + joined + QLatin1Char(')'));
    }
    // Counted after the filter is narrowed, so the progress runs over the rows that are really
    // walked.
    const int total = source.recordCount();
    ProgressBegin(20, total, U("Zestawienia"), false, U("Przygotowywanie danych"));
    restore.progress = true;

    // Which working fields the owner stores and which it computes row by row.
    QStringList stored, computed;
    for (const FieldDef &f : workDef.fields) {
      const Field *o = source.findField(f.name);
      if (o && IsStored(*o))
        stored << f.name;
      else if (o)
        computed << f.name;
    }
    auto quoted = [](const QStringList &names) {
      QStringList out;
      for (const QString &n : names)
        out << QuoteIdentifier(n);
      return out.join(QStringLiteral(", "));
    };
    const QString target = QStringLiteral("temp.") + QuoteIdentifier(WorkTableName());

    Database::Transaction tr(db, true);
    Dataset::ViewSql view;
    bool inSql = false;
    // The view's SQL can run here only if this connection reaches its tables: the owner uses the
    // same database, or the common folder's database, whose tables go by the schema name "bin" on
    // this connection.
    if (source.database() == &db || (source.database() && !db.commonFolder().isEmpty() &&
                                     source.database()->folder() == db.commonFolder())) {
      view = source.viewSql();
      inSql = view.complete;
      // The owner's "main" is a different database here, so the prefix of five characters is
      // exchanged: main.X becomes bin.X.
      if (source.database() != &db && view.table.startsWith(QLatin1String("main.")))
        view.table = QStringLiteral("bin.") + view.table.mid(5);
    }
    if (inSql && !stored.isEmpty()) {
      // The stored columns in one statement, in the owner's order, so that row k of the working
      // table is the owner's k-th row.
      QString sql =
          QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(target, quoted(stored), view.table);
      if (!view.where.empty())
        sql += QStringLiteral(" WHERE ") + view.where.sql;
      if (!view.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + view.order;
      Statement st = db.prepare(sql);
      st.bindAll(view.where.params);
      st.step();
      // With nothing computed the row loop below is skipped, so this is the one place where a stop
      // can be noticed.
      if (computed.isEmpty()) {
        ProgressPump();
        stopped = ProgressBreakRequested();
      }
    }
    // The walk is needed when the view is not complete SQL, when no stored column was copied, or
    // when computed columns are still to be filled.
    const bool rowByRow = !inSql || stored.isEmpty() || !computed.isEmpty();
    if (rowByRow && !stopped) {
      const QStringList &names = inSql && !stored.isEmpty() ? computed : stored + computed;
      QString sql;
      if (inSql && !stored.isEmpty()) {
        QStringList sets;
        for (const QString &n : names)
          sets << QuoteIdentifier(n) + QStringLiteral(" = ?");
        // Relies on the fresh table numbering its rows 1, 2, 3 in the order of insertion: the k-th
        // row of the walk below updates rowid k. The walk and the view must therefore give the
        // rows in the same order.
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(target, sets.join(QStringLiteral(", ")));
      } else {
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
          marks << QStringLiteral("?");
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(target, quoted(names), marks.join(QStringLiteral(", ")));
      }
      Statement st = db.prepare(sql);
      std::vector<const FieldDef *> defs;
      std::vector<Field *> from;
      for (const QString &n : names) {
        defs.push_back(workDef.findField(n));
        from.push_back(source.findField(n));
      }
      qint64 row = 0;
      for (source.first(); !source.eof(); source.next()) {
        ++row;
        int c = 1;
        for (qsizetype i = 0; i < names.size(); ++i, ++c) {
          QVariant value;
          // A value that does not fit leaves its field empty; the copy goes on.
          try {
            value = ToStorage(*defs[i], from[i]->value());
          } catch (const std::exception &) {
            value = QVariant();
          }
          st.bind(c, value);
        }
        // After the inner loop c stands one past the last value, at the mark of the rowid: with
        // three computed columns the values take 1 to 3 and the row number 4.
        if (inSql && !stored.isEmpty())
          st.bind(c, row);
        st.step();
        st.reset();
        ProgressStep();
        if (ProgressBreakRequested()) {
          stopped = true;
          break;
        }
      }
    }
    if (!stopped)
      tr.commit();
  }
  // The reduced and partly filled table is exchanged for an empty full one before the stop is
  // reported, so the column lists can be built again from all the owner's fields.
  if (stopped) {
    CreateWorkTable();
    work_.close();
    throw Abort();
  }
  listsFilled_ = false;
}

// ------------------------------------------------------------------------ the query

void ReportEngine::BuildQuery(BuildMode mode) {
  // Full rebuilds both lists and the SQL, AvailableRefresh only the available items, and
  // ActiveOrder writes the SQL again in the order of the active items. The active items are copied
  // before they are cleared, so that a rebuild keeps the columns chosen so far.
  const QStringList previous = active_;
  if (mode == BuildMode::Full) {
    available_.clear();
    active_.clear();
  } else if (mode == BuildMode::AvailableRefresh) {
    available_.clear();
  }
  QString select = QStringLiteral("SELECT\r\n");
  QString from = QStringLiteral("\r\nFROM Z{UIde}.DB A");
  QString where, groupBy, orderBy;
  std::array<QString, 6> orderSlots;
  bool firstColumn = true;

  const QStringList rows = RowValues();
  const QStringList sections = SectionValues();
  const QStringList orders = OrderValues();
  const bool grouped = RowGrouped();
  const auto aggregate = ReportAggregateOf(Text(QStringLiteral("Grupowanie")));
  const bool showSystem = owner_ && owner_->ShowSystemColumns();

  std::vector<Field *> array;
  if (mode != BuildMode::ActiveOrder) {
    OpenWorkTable();
    // Sets the order of the available items: sections, grouping rows, the row number, then the
    // remaining fields. Unknown labels and repeats are dropped, so a field that is both a section
    // and a row comes up once.
    auto add = [&](Field *f) {
      if (f && std::find(array.begin(), array.end(), f) == array.end())
        array.push_back(f);
    };
    QStringList leading = sections + rows;
    leading << kLp;
    for (const QString &label : leading)
      if (!label.isEmpty())
        add(WorkFieldByLabel(label));
    for (int i = 0; i < work_.fieldCount(); ++i)
      add(&work_.field(i));
  } else {
    // An active item missing from the available ones is dropped from the list. The row number
    // stays in it even with a null field, which the loop below leaves out of the SELECT.
    QStringList kept;
    for (const QString &item : active_) {
      const auto it = std::find_if(available_.begin(), available_.end(),
                                   [&](const ReportColumnItem &a) { return a.text == item; });
      if (it == available_.end())
        continue;
      kept << item;
      array.push_back(it->field);
    }
    active_ = kept;
  }

  std::vector<ReportColumnItem> newlySelected;
  for (Field *f : array) {
    if (!f)
      continue;
    const QString label = f->displayLabel();
    if (label.startsWith(QLatin1Char('@')) && !showSystem)
      continue;
    // Without grouping every column counts as a grouping column and is taken as it is; with
    // grouping only those named in the rows are, and the others must be summable.
    const bool groupingColumn = !grouped || rows.contains(label);
    // Only amounts and measures are summed: a sum of years, ordinals or codes means nothing.
    if (!groupingColumn && !IsSummable(f->type()))
      continue;
    const bool aggregated = !groupingColumn && aggregate.has_value();
    const QString alias = ReportAliasForm(label);
    const QString resultName = aggregated ? aggregate->prefix + alias : QString();
    bool selected =
        ContainsExact(sections, label) || (grouped && ContainsExact(rows, label)) || previous.contains(label);
    // Any prefix counts, not just the current one: a column chosen as a sum stays chosen when the
    // definition changes to another aggregate.
    for (const QString &prefix : ReportAggregatePrefixes())
      selected = selected || previous.contains(prefix + alias);
    const QString column = QStringLiteral("A.'") + f->name() + QLatin1Char('\'');
    if (selected) {
      if (!firstColumn)
        select += QStringLiteral(", ");
      // The aggregate's function text brings its own opening bracket; only the closing one is
      // added here.
      select += aggregated ? aggregate->function + column + QStringLiteral(") AS ") + resultName : column;
      firstColumn = false;
    }
    const QString name = aggregated ? resultName : label;
    if (mode != BuildMode::ActiveOrder)
      available_.push_back({name, f});
    if (mode == BuildMode::Full && selected)
      newlySelected.push_back({name, f});
    if (ContainsExact(rows, label)) {
      groupBy += groupBy.isEmpty() ? QStringLiteral("\r\nGROUP BY ") : QStringLiteral(", ");
      groupBy += column;
    }
    // Six positions: 0-2 are the sections, 3-5 the order settings, and the Desc flags count from
    // 1. The second order setting is position 4 and reads Desc 5. A label set both as a section
    // and as an order is found at its section first, so it is sorted by once.
    const QStringList slotValues = sections + orders;
    const qsizetype s = slotValues.indexOf(label);
    if (!label.isEmpty() && s >= 0) {
      if (orderBy.isEmpty())
        orderBy = QStringLiteral("\r\nORDER BY ");
      // An aggregated column is sorted by its result name, since the plain field is not one value
      // per group. The slots are joined later by position, so sections lead the order whatever the
      // sequence of the columns.
      orderSlots[s] = aggregated ? resultName : column;
      orderSlots[s] +=
          Flag(rf::Desc(static_cast<int>(s) + 1)) ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    }
  }
  // The row number is offered even when no field bears its label; the null field marks it as an
  // item the SELECT cannot supply.
  if (std::none_of(available_.begin(), available_.end(),
                   [](const ReportColumnItem &a) { return a.text == kLp; }))
    available_.push_back({kLp, nullptr});

  if (mode == BuildMode::Full) {
    // Takes an item out of the newly selected ones and tells whether it was there. Thus the
    // sections come first, then earlier choices in their old order, then the rest, and no column
    // is added again by a later step.
    auto takeFromNew = [&](const QString &text) {
      const auto it = std::find_if(newlySelected.begin(), newlySelected.end(),
                                   [&](const ReportColumnItem &n) { return n.text == text; });
      if (it == newlySelected.end())
        return false;
      newlySelected.erase(it);
      return true;
    };
    for (const QString &section : sections)
      if (!section.isEmpty()) {
        active_ << section;
        takeFromNew(section);
      }
    for (const QString &p : previous)
      if (takeFromNew(p))
        active_ << p;
    for (const ReportColumnItem &n : newlySelected)
      active_ << n.text;
  }

  const MergedSelection merged = MergeReportSelection(from, where, Text(QStringLiteral("Selekcja SQL")));
  from = merged.fromList;
  where = merged.where;

  for (const QString &slot : orderSlots) {
    if (slot.isEmpty())
      continue;
    // While the text is still the bare keyword no slot has been added, so the first one goes in
    // without a comma.
    if (orderBy != QLatin1String("\r\nORDER BY "))
      orderBy += QStringLiteral(", ");
    orderBy += slot;
  }
  if (mode != BuildMode::ActiveOrder)
    listsFilled_ = true;
  // A refresh of the available items must not put the definition into edit state or change its
  // SQL. A row already being edited or inserted is written to directly.
  if (mode != BuildMode::AvailableRefresh) {
    if (definitions_.state() == DatasetState::Browse)
      EditWithRetry(definitions_);
    definitions_.fieldByName(QStringLiteral("SQL")).setString(select + from + where + groupBy + orderBy);
  }
  // The SQL written above has the columns in field order; the second pass writes it in the order
  // of active_, on which RunReport relies when it gives out the labels.
  if (mode == BuildMode::Full)
    BuildQuery(BuildMode::ActiveOrder);
}

// ------------------------------------------------------------------------ column lists

QStringList ReportEngine::AvailableTexts() const {
  QStringList out;
  for (const ReportColumnItem &a : available_)
    out << a.text;
  return out;
}

// Items read back by RowChanged have no fields, so they are rebuilt first when listsFilled_ is
// false. An empty active list leaves the stored one as it is, and the SQL is composed again only
// if the active list's text differs from the stored one.
void ReportEngine::StoreColumnLists() {
  if (!listsFilled_)
    BuildQuery(BuildMode::AvailableRefresh);
  if (definitions_.state() == DatasetState::Browse)
    EditWithRetry(definitions_);
  definitions_.fieldByName(rf::AvailableColumns).setString(WriteQuotedList(AvailableTexts()));
  if (active_.isEmpty())
    return;
  Field &active = definitions_.fieldByName(rf::ActiveColumns);
  const QString text = WriteQuotedList(active_);
  if (text != active.asString()) {
    active.setString(text);
    BuildQuery(BuildMode::ActiveOrder);
  }
}

// Loads the lists of the row moved to, as stored. The same row is not read twice, and nothing is
// read during an edit, which would lose the choices made in it.
void ReportEngine::RowChanged() {
  if (!definitions_.isOpen() || definitions_.state() != DatasetState::Browse || definitions_.isEmpty())
    return;
  const int id = definitions_.CurrentId();
  if (id == rememberedId_)
    return;
  CloseResult();
  rememberedId_ = id;
  available_.clear();
  for (const QString &item : ReadQuotedList(Text(rf::AvailableColumns)))
    available_.push_back({item, nullptr});
  active_ = ReadQuotedList(Text(rf::ActiveColumns));
  // The items just read carry no fields, so they must be rebuilt before any SQL is composed from
  // them.
  listsFilled_ = false;
}

// ------------------------------------------------------------------------ messages

void ReportEngine::TableMessage(ZTable &table, int message, std::intptr_t, std::intptr_t) {
  if (&table != &definitions_)
    return;
  switch (message) {
  case UM_REPORTDEFBEFOREPOST:
    CompleteBeforePost();
    break;
  case UM_REPORTDEFCHANGED:
    BuildQuery(BuildMode::Full);
    break;
  case UM_REPORTDEFSCROLLED:
  case UM_AFTERSCROLL:
    RowChanged();
    break;
  case UM_NEWRECORD:
    NewRecord();
    break;
  // An open result still shows the definition as it was before the post.
  case UM_AFTERPOST:
    CloseResult();
    break;
  default:
    break;
  }
}

void ReportEngine::CompleteBeforePost() {
  if (!owner_)
    return;
  Dataset &source = owner_->ReportDataset();
  const QStringList sections = SectionValues();
  for (int k = 1; k <= 3; ++k) {
    Field *name = definitions_.findField(QStringLiteral("ZPodzialemNa%1FN").arg(k));
    if (!name)
      continue;
    const QString label = sections[k - 1];
    // The definition names its sections by label; the field name is derived from the label at each
    // post, so the two cannot drift apart. An empty section clears it.
    name->setString(label.isEmpty() ? QString() : FieldNameByDisplayLabel(source, label));
  }
  definitions_.fieldByName(QStringLiteral("OwnerTableName"))
      .setString(ReportOwnerKey(owner_->ReportOwnerName()));
  StoreColumnLists();
}

// Starts from an empty active list, so nothing carries over from the row before. A template index
// of -1 ("Inne") or an owner without a set gives a blank definition. A read-only template brings
// its own SQL, which a build would overwrite.
void ReportEngine::NewRecord() {
  active_.clear();
  const int set = owner_ ? owner_->ReportSetNumber() : 0;
  const std::vector<TZestawienie> &templates = Templates(set);
  if (set != 0 && templateIndex_ >= 0 && templateIndex_ < static_cast<int>(templates.size()))
    ApplyTemplate(templates[templateIndex_], false);
  if (!Flag(QStringLiteral("@ReadOnly")))
    BuildQuery(BuildMode::Full);
}

// ------------------------------------------------------------------------ built-in sets

void ReportEngine::BuildTemplates() {
  set8_ = ReportSetTemplates(8);
  set6_ = ReportSetTemplates(6);
}

// A set number other than 6 and 8 gives an empty list; it is static so that the returned reference
// stays valid.
const std::vector<TZestawienie> &ReportEngine::Templates(int setNumber) const {
  static const std::vector<TZestawienie> none;
  return setNumber == 8 ? set8_ : setNumber == 6 ? set6_ : none;
}

// The templates stand first and in their own order, because ChooseInsertEntry uses the position in
// this menu as the template's index.
QStringList ReportEngine::BuildInsertMenu() const {
  QStringList menu;
  const int set = owner_ ? owner_->ReportSetNumber() : 0;
  for (const TZestawienie &t : Templates(set))
    menu << t.Nazwa;
  if (set != 0)
    menu << QStringLiteral("-") << QStringLiteral("Inne");
  return menu;
}

void ReportEngine::ChooseInsertEntry(const QString &caption) {
  QString text = caption;
  text.remove(QLatin1Char('&'));
  templateIndex_ = text == QLatin1String("Inne") ? -1 : static_cast<int>(insertMenu_.indexOf(caption));
  // Comes after templateIndex_ is set, as NewRecord reads the index to fill the new row.
  definitions_.insert();
}

void ReportEngine::ApplyTemplate(const TZestawienie &t, bool forInstall) {
  // The fields are set silently as one batch; the callers build the query once afterwards, unless
  // the template is read-only.
  ZTable::SilentGuard silent(definitions_);
  // A field the definitions table lacks is passed over, so the rows 8 and 9 of a template do no
  // harm in a table with seven.
  auto set = [this](const QString &name, const QVariant &value) {
    if (Field *f = definitions_.findField(name))
      f->setValue(value);
  };
  set(QStringLiteral("Nazwa"), t.Nazwa);
  set(rf::Header, t.Naglowek);
  if (!forInstall)
    set(rf::Footer, t.Stopka);
  set(QStringLiteral("Dane firmy"), t.DaneFirmy);
  set(QStringLiteral("Grupowanie"), t.Grupowanie);
  for (int k = 1; k <= 9; ++k)
    set(rf::Row(k), t.Wiersz[k - 1]);
  for (int k = 1; k <= 3; ++k) {
    set(rf::BreakOn(k), t.ZPodzialemNa[k - 1]);
    set(rf::OrderBy(k), t.Uporzadkowanie[k - 1]);
    set(QStringLiteral("GF%1Summary").arg(k), t.GFSummary[k - 1]);
  }
  set(rf::Condition(1), t.Warunek1);
  for (int k = 1; k <= 6; ++k)
    set(rf::Desc(k), t.Desc[k - 1]);
  set(rf::ActiveColumns, t.AktywneKolumny);
  set(QStringLiteral("DefinicjeKolumn"), t.DefinicjeKolumn);
  set(QStringLiteral("Ramka"), t.Ramka);
  set(QStringLiteral("OrientacjaPapieru"), t.OrientacjaPapieru);
  set(QStringLiteral("TotalSummary"), t.TotalSummary);
  set(QStringLiteral("ForceNewPage"), t.ForceNewPage);
  set(QStringLiteral("Selekcja SQL"), t.SelekcjaSQL);
  set(QStringLiteral("Czcionka"), t.Czcionka);
  set(QStringLiteral("Rozmiar"), t.Rozmiar);
  set(QStringLiteral("@ReadOnly"), t.ReadOnly);
  set(QStringLiteral("SQL"), t.SQL);
  if (!forInstall) {
    set(QStringLiteral("PomijanieKont"), false);
    set(QStringLiteral("ZapytajODaty"), false);
  }
  // The build that follows takes these as the earlier choices and so keeps the template's columns
  // and their order.
  active_ = ReadQuotedList(t.AktywneKolumny);
}

void ReportEngine::InstallReportSet(const QString &ownerName) {
  const int set = ReportSetOfOwner(ownerName);
  for (const TZestawienie &t : Templates(set)) {
    ZTable &d = definitions_;
    // Ends the silence even when inserting or filling the row throws; otherwise the shared
    // definitions table would stay silent.
    struct LeaveSilence {
      ZTable &t;
      ~LeaveSilence() {
        try {
          t.SetSilent(false);
        } catch (const std::exception &) {
        }
      }
    } leave{d};
    d.SetSilent(true);
    d.insert();
    ApplyTemplate(t, true);
    d.fieldByName(QStringLiteral("OwnerTableName")).setString(ReportOwnerKey(ownerName));
    // A silent post would pass by the definition's checks and the completion: the row is posted
    // audibly, so a taken name stops the installation as it stops every post.
    d.SetSilent(false);
    PostChecked(d);
    // The completion during the post may have dropped items from active_, so the template's own
    // list is put back before the build.
    active_ = ReadQuotedList(t.AktywneKolumny);
    if (!t.ReadOnly)
      BuildQuery(BuildMode::Full);
    // The available items are known only after the build, so they go into the row by a second edit
    // and post.
    EditWithRetry(d);
    d.fieldByName(rf::AvailableColumns).setString(WriteQuotedList(AvailableTexts()));
    PostChecked(d);
  }
  // Written after the last template, so an installation that fails on the way still counts as due.
  settings_.WriteProgramBool(QStringLiteral("Zestaw"), ownerName, true);
}

void ReportEngine::InstallReportSetIfDue() {
  if (!owner_ || owner_->ReportSetNumber() == 0)
    return;
  const QString name = owner_->ReportOwnerName();
  if (!settings_.ReadProgramBool(QStringLiteral("Zestaw"), name, false))
    InstallReportSet(name);
}

// ------------------------------------------------------------------------ the run

void ReportEngine::CloseResult() {
  // The result must be closed before FillResult drops its table, which is why RunReport calls this
  // first.
  if (!result_)
    return;
  result_->close();
  result_.reset();
}

// Tells the query what to read in place of a table; an empty text means the table itself. Of the
// temporary tables only the user's own working table may be read, and naming any other stops the
// query with an error.
QString ReportEngine::RightsSubquery(const TableRef &ref) const {
  if (ref.schema == QLatin1String("temp")) {
    if (ref.name.compare(WorkTableName(), Qt::CaseInsensitive) != 0)
      throw DbError(DbErrorKind::BadSql, U("Błąd wyrażenia SQL: niedostępny zbiór ") + ref.name);
    return {};
  }
  return RightsReadSubquery(FirmDatabase(), ref, RightsFilterOf);
}

// Gives a subquery holding only the rows the user's rights admit, or an empty text when the table
// is not under rights or no condition applies.
QString RightsReadSubquery(Database &db, const TableRef &ref,
                           const std::function<QString(const QString &outName)> &rightsFilterOf) {
  const CatalogueTable *cat = FindCatalogueTable(ref.name);
  if (!cat || !TRDM::IsRightsTable(cat->outName))
    return {};
  const QString filter = rightsFilterOf ? rightsFilterOf(cat->outName) : QString();
  const TableDef def = *ReadTableDef(db.handle(), ref.schema, ref.name);
  const RightsCondition c = MakeRightsCondition(filter, def.findField(QStringLiteral("@I")) != nullptr,
                                                def.findField(QStringLiteral("@F7")) != nullptr,
                                                def.findField(QStringLiteral("@P")) != nullptr);
  QString condition;
  if (c.hideAll) {
    // A condition of 0 is false for every row, so the table reads as empty rather than raising an
    // error.
    condition = QStringLiteral("0");
  } else if (!c.text.isEmpty()) {
    try {
      condition = InlineParams(FilterToSql(c.text, def));
    } catch (const std::exception &) {
      condition = QStringLiteral("0"); // a rights filter the parser refuses hides every row
    }
  }
  if (condition.isEmpty())
    return {};
  return QStringLiteral("(SELECT * FROM %1.%2 WHERE %3)")
      .arg(QuoteIdentifier(ref.schema), QuoteIdentifier(ref.name), condition);
}

ReadAccess HidePasswordVerifier(const QString &, const QString &table, const QString &column) {
  // The schema is not looked at, so the column is hidden in the firm's and the common folder's
  // database alike. Letter case is ignored because SQLite ignores it in names.
  if (table.compare(QLatin1String("USERS.DB"), Qt::CaseInsensitive) == 0 &&
      column.compare(QLatin1String("Haslo"), Qt::CaseInsensitive) == 0)
    return ReadAccess::Hide;
  return ReadAccess::Allow;
}

// Opens the query twice: first to learn the columns and make the result table, then to copy the
// rows. Returns whether a row number column was added, which RunReport needs to match the labels
// to the columns.
bool ReportEngine::FillResult(const QString &text, bool readOnlyRow, bool rowNumbers) {
  Database &db = FirmDatabase();
  const QString resultTable = QStringLiteral("Z%1W.DB").arg(Vars().UserNo);
  const QString work = WorkTableName();
  const TableDef workDef = db.tableDef(work);
  const ReadGuard guard = [work](const QString &schema, const QString &table, const QString &column) {
    // In the temp schema only the working table is open to the text; this holds for each column
    // read, beside the table check in RightsSubquery.
    if (schema == QLatin1String("temp"))
      return table.compare(work, Qt::CaseInsensitive) == 0 ? ReadAccess::Allow : ReadAccess::Refuse;
    return HidePasswordVerifier(schema, table, column);
  };
  Query q(db);
  q.setTableSource([this](const TableRef &ref) { return RightsSubquery(ref); });
  q.setSelectOnly(true);
  // Sections, groups and orders of texts follow the Polish letter order.
  q.setPolishOrder(true);
  q.setReadGuard(guard);
  q.setSql(text);

  // The result's columns: typed by the query's parse where it names them, else by what the engine
  // knows of the column.
  const std::vector<ReportResultField> parsed =
      readOnlyRow ? std::vector<ReportResultField>{} : ParseReportResultFields(text);
  TableDef def;
  def.name = resultTable;
  std::vector<FieldType> types;
  q.open();
  // The first row is asked for only by a column neither the parse nor the statement types: a
  // grouping runs whole before its first row, and the copy below runs it again.
  bool stepped = false, any = false;
  auto firstRow = [&] {
    if (!stepped) {
      any = q.next();
      stepped = true;
    }
    return any;
  };
  // The row number is a column of the result itself, first as the active list has it: the grid,
  // the printout and the exports then read one number in one place.
  for (int c = 0; rowNumbers && c < q.columnCount(); ++c)
    if (SameNamePolish(q.columnName(c), kLp))
      rowNumbers = false;
  if (rowNumbers)
    def.fields.push_back(FieldDef{kLp, FieldType::Long, 0, false});
  for (int c = 0; c < q.columnCount(); ++c) {
    const QString column = q.columnName(c);
    FieldDef fd{column, FieldType::Memo, 0, false};
    FieldType known;
    const auto p = std::find_if(parsed.begin(), parsed.end(), [&](const ReportResultField &r) {
      return SameNamePolish(r.resultName, column) || SameNamePolish(r.fieldName, column);
    });
    // The type is sought in three steps: the working table's field the parse names, the type the
    // statement reports, then the value in the first row. With none of them the column stays a
    // memo.
    const FieldDef *w = p != parsed.end() ? workDef.findField(p->fieldName) : nullptr;
    if (w) {
      fd = *w;
      fd.required = false;
      fd.name = p->aggregate ? p->resultName : w->name;
    } else if (q.columnType(c, &known)) {
      fd.type = known;
    } else if (firstRow()) {
      const QVariant v = q.value(c);
      fd.type = v.typeId() == QMetaType::LongLong ? FieldType::Long
                : v.typeId() == QMetaType::Double ? FieldType::Number
                                                  : FieldType::Memo;
    }
    // The numbers are copied from the rows, not drawn anew, and may repeat in the result.
    if (fd.type == FieldType::AutoInc)
      fd.type = FieldType::Long;
    if (fd.type == FieldType::Alpha && fd.size <= 0)
      fd.size = 255;
    // Two columns of one name get a number each after the first.
    QString name = fd.name;
    // Each try starts from the unnumbered name: three columns called X become X, X_1 and X_2, not
    // X_1_2.
    for (int n = 1; def.findField(name); ++n)
      name = fd.name + QStringLiteral("_%1").arg(n);
    fd.name = name;
    def.fields.push_back(fd);
    types.push_back(fd.type);
  }
  q.close();

  if (const auto ref = db.resolveTable(resultTable); ref && ref->schema == QLatin1String("temp"))
    db.dropTable(resultTable);
  db.createTemporaryTable(def);
  {
    Database::Transaction tr(db, true);
    QStringList marks;
    for (size_t i = 0; i < def.fields.size(); ++i)
      marks << QStringLiteral("?");
    // The row number, if any, takes the first place, so the query's column 0 is bound at 2 instead
    // of 1.
    const int first = rowNumbers ? 2 : 1;
    qint64 number = 0;
    Statement insert = db.prepare(
        def.fields.empty()
            ? QStringLiteral("INSERT INTO temp.%1 DEFAULT VALUES").arg(QuoteIdentifier(resultTable))
            : QStringLiteral("INSERT INTO temp.%1 VALUES (%2)")
                  .arg(QuoteIdentifier(resultTable), marks.join(QStringLiteral(", "))));
    // Prepared under the guard again: the result table changed the schema.
    q.open();
    while (q.next()) {
      if (rowNumbers)
        insert.bind(1, ++number);
      // The list types holds the query's columns only, without the row number, so its index is the
      // query's own.
      for (int c = 0; c < static_cast<int>(types.size()); ++c) {
        QVariant v = q.value(c);
        FieldType source;
        if (q.columnType(c, &source)) {
          // A value that does not convert becomes empty and the copy goes on, as in PrepareData.
          try {
            v = ToStorage(FieldDef{QStringLiteral("x"), source, 0, false}, v);
          } catch (const std::exception &) {
            v = QVariant();
          }
        } else if (v.typeId() == QMetaType::Double &&
                   (IsIntegerType(types[c]) || types[c] == FieldType::Money)) {
          // An average of amounts is in their units already: exact to the unit.
          v = static_cast<qint64>(std::llround(v.toDouble()));
        }
        insert.bind(c + first, v);
      }
      insert.step();
      insert.reset();
    }
    q.close();
    tr.commit();
  }
  return rowNumbers;
}

Dataset &ReportEngine::RunReport() {
  try {
    // The post comes first because it completes the column lists and the SQL that are read from
    // the row below.
    if (definitions_.state() == DatasetState::Edit || definitions_.state() == DatasetState::Insert)
      PostChecked(definitions_);
    if (!definitions_.isOpen() || definitions_.isEmpty())
      throw Error(U("Najpierw zdefiniuj zestawienie"));
    CloseResult();
    PrepareData();
    const QString text = CompleteReportSql(Text(QStringLiteral("SQL")), Vars().mainCurDate, Vars().UserNo);
    const bool readOnlyRow = Flag(QStringLiteral("@ReadOnly"));
    // A read-only definition never gets the engine's row number; otherwise it depends on the item
    // being active.
    const bool numbered = FillResult(text, readOnlyRow, !readOnlyRow && active_.contains(kLp));

    auto result = std::make_unique<Dataset>(&FirmDatabase());
    result->setName(QStringLiteral("ZestawQuery"));
    result->setTableName(QStringLiteral("Z%1W.DB").arg(Vars().UserNo));
    result->setReadOnly(true);
    Dataset *ds = result.get();
    result->open();
    // The owner's display texts and formats follow their columns; the labels are the active items,
    // the row number's own where the result numbers its rows itself.
    Dataset *source = owner_ ? &owner_->ReportDataset() : nullptr;
    QStringList labels = active_;
    // The number column is titled on its own below; left in the list, its label would shift every
    // title by one column.
    if (numbered)
      labels.removeAll(kLp);
    // An aggregated column is titled by its sum's name and its field's label, not by its alias.
    const QStringList ownerLabels = OwnerLabels();
    for (QString &label : labels)
      label = ReportColumnTitle(label, ownerLabels);
    // Titles are given out by position: with the number column first and the labels A and B,
    // column 1 becomes A and column 2 becomes B. Columns beyond the last label keep their own.
    int next = 0;
    for (int i = 0; i < ds->fieldCount(); ++i) {
      Field &f = ds->field(i);
      if (numbered && i == 0) {
        f.setDisplayLabel(kLp);
        continue;
      }
      if (source)
        if (const Field *o = source->findField(f.name())) {
          f.onGetText = o->onGetText;
          f.setCodeTexts(o->codeTexts());
          if (f.type() == FieldType::Number || f.type() == FieldType::Money)
            f.setDisplayFormat(o->displayFormat());
        }
      if (next < labels.size())
        f.setDisplayLabel(labels[next++]);
    }
    // Kept only once complete, so a failed run leaves no result. The engine owns the dataset, and
    // the returned reference is valid until CloseResult, which a new run, a move to another
    // definition or a post calls.
    result_ = std::move(result);
    return *result_;
  } catch (const Abort &) {
    // A stop asked for by the user passes on as it is, without the text that reports a failed run.
    throw;
  } catch (const Error &e) {
    throw Error(ReportRunFailureText(e.text()), e.detail());
  } catch (const std::exception &e) {
    throw Error(ReportRunFailureText(QString::fromUtf8(e.what())));
  }
}

} // namespace dz
