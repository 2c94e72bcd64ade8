#include "platform/db_catalog.h"

#include "platform/db_errors.h"
#include "platform/polish_collation.h"

#include <sqlite3.h>

#include <QRegularExpression>

namespace dz {

namespace {

struct TypeCode {
  FieldType type;
  const char *code;
  const char *affinity;
};

// The codes are stored in the database files as part of the column types, so changing one makes
// existing columns unreadable to FieldFromDeclared.
constexpr TypeCode kTypes[] = {
    {FieldType::Alpha, "DZ_ALPHA", "TEXT"},         {FieldType::Short, "DZ_SHORT", "INTEGER"},
    {FieldType::Long, "DZ_LONG", "INTEGER"},        {FieldType::Number, "DZ_NUMBER", "REAL"},
    {FieldType::Money, "DZ_MONEY", "INTEGER"},      {FieldType::Logical, "DZ_LOGICAL", "INTEGER"},
    {FieldType::Date, "DZ_DATE", "TEXT"},           {FieldType::Time, "DZ_TIME", "TEXT"},
    {FieldType::Timestamp, "DZ_TIMESTAMP", "TEXT"}, {FieldType::Memo, "DZ_MEMO", "TEXT"},
    {FieldType::FmtMemo, "DZ_FMTMEMO", "TEXT"},     {FieldType::Graphic, "DZ_GRAPHIC", "BLOB"},
    {FieldType::Blob, "DZ_BLOB", "BLOB"},           {FieldType::Bytes, "DZ_BYTES", "BLOB"},
    {FieldType::AutoInc, "DZ_AUTOINC", "INTEGER"},
};

class Stmt {
public:
  Stmt(sqlite3 *db, const QString &sql) {
    QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v2(db, u.constData(), static_cast<int>(u.size()), &s_, nullptr) != SQLITE_OK)
      ThrowSqliteError(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
  }
  ~Stmt() { sqlite3_finalize(s_); }
  bool step() { return sqlite3_step(s_) == SQLITE_ROW; }
  QString text(int c) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s_, c)));
  }
  int integer(int c) { return sqlite3_column_int(s_, c); }
  sqlite3_stmt *get() { return s_; }

private:
  sqlite3_stmt *s_ = nullptr;
};

} // namespace

QString PrimaryIndexCaption() {
  return QStringLiteral("Kolejność wprowadzania");
}
QString OwnOrderIndexName() {
  return QStringLiteral("Własne ułożenie");
}

// The pointer leads into the fields vector and is good only until that vector changes or the
// definition goes.
const FieldDef *TableDef::findField(const QString &n) const {
  for (const auto &f : fields)
    if (SameNamePolish(f.name, n))
      return &f;
  return nullptr;
}

int TableDef::fieldIndex(const QString &n) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (SameNamePolish(fields[i].name, n))
      return static_cast<int>(i);
  return -1;
}

const IndexDef *TableDef::findIndex(const QString &n) const {
  for (const auto &ix : indexes) {
    // An empty name matches by the primary flag, not by the name.
    if (n.isEmpty() ? ix.primary : SameNamePolish(ix.name, n))
      return &ix;
  }
  return nullptr;
}

const FieldDef *TableDef::autoIncField() const {
  for (const auto &f : fields)
    if (f.type == FieldType::AutoInc)
      return &f;
  return nullptr;
}

QString QuoteIdentifier(const QString &name) {
  QString q = name;
  // Doubling the inner quotes keeps the name one identifier: a"b becomes "a""b".
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

QString SqlIndexName(const QString &table, const QString &index) {
  // The primary index has an empty name, so it is stored as the table name followed by a bare "|".
  return table + QLatin1Char('|') + index;
}

QString DeclaredType(const FieldDef &def) {
  // SQLite makes a column the row's own identifier only when declared exactly so.
  if (def.type == FieldType::AutoInc)
    return QStringLiteral("INTEGER");
  // A required Alpha of size 54 comes out as "DZ_ALPHA REQUIRED TEXT(54)"; the part in brackets is
  // left out when the size is 0.
  for (const auto &t : kTypes) {
    if (t.type != def.type)
      continue;
    QString s = QLatin1String(t.code);
    if (def.required)
      s += QLatin1String(" REQUIRED");
    s += QLatin1Char(' ') + QLatin1String(t.affinity);
    if (def.size > 0)
      s += QStringLiteral("(%1)").arg(def.size);
    return s;
  }
  return {};
}

std::optional<FieldDef> FieldFromDeclared(const QString &name, const QString &declared) {
  // Must accept whatever DeclaredType builds: the code, the optional REQUIRED, the affinity and
  // the optional size, in that order.
  static const QRegularExpression re(QStringLiteral("^(DZ_[A-Z]+)( REQUIRED)? [A-Z]+(?:\\((\\d+)\\))?$"));
  auto m = re.match(declared.trimmed().toUpper());
  FieldDef f;
  f.name = name;
  if (!m.hasMatch()) {
    // A column made by plain SQL: take its affinity.
    QString d = declared.toUpper();
    // INT is looked for first, as in SQLite's own affinity rules; "VARCHAR(20)" becomes a Memo,
    // and its 20 is not kept as a size.
    if (d.contains(QLatin1String("INT")))
      f.type = FieldType::Long;
    else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) || d.isEmpty())
      f.type = FieldType::Memo;
    else if (d.contains(QLatin1String("BLOB")))
      f.type = FieldType::Blob;
    else
      f.type = FieldType::Number;
    return f;
  }
  QString code = m.captured(1);
  for (const auto &t : kTypes)
    if (code == QLatin1String(t.code)) {
      f.type = t.type;
      f.required = !m.captured(2).isEmpty();
      // Without a size in brackets the captured text is empty and toInt gives 0, which
      // DeclaredType leaves out again.
      f.size = m.captured(3).toInt();
      return f;
    }
  // The declaration has the right shape but an unknown code; ReadTableDef turns this into an error
  // rather than guess a type.
  return std::nullopt;
}

// Queries have to order by this same term to be served by the index, since SQLite uses an index
// for sorting only when the collations match.
QString IndexTerm(const FieldDef &field, bool caseInsensitive) {
  QString t = QuoteIdentifier(field.name);
  if (IsTextType(field.type))
    t += caseInsensitive ? QLatin1String(" COLLATE PL_NOCASE") : QLatin1String(" COLLATE PL");
  return t;
}

static QString Qualified(const QString &schema, const QString &name) {
  return schema.isEmpty() ? QuoteIdentifier(name)
                          : QuoteIdentifier(schema) + QLatin1Char('.') + QuoteIdentifier(name);
}

QString CreateIndexSql(const QString &table, const IndexDef &index, const TableDef &def,
                       const QString &schema) {
  QStringList terms;
  for (const auto &fn : index.fields) {
    const FieldDef *f = def.findField(fn);
    if (!f)
      throw DbError(DbErrorKind::FieldMissing, QStringLiteral("Brak pola: ") + fn);
    // The case and direction flags belong to the whole index, so each term gets the same ones.
    QString t = IndexTerm(*f, index.caseInsensitive);
    if (index.descending)
      t += QLatin1String(" DESC");
    terms << t;
  }
  // SQLite takes the schema before the index name only; the table after ON must stand bare and is
  // looked up in that schema.
  return QStringLiteral("CREATE %1INDEX %2 ON %3(%4)")
      .arg(index.unique || index.primary ? QStringLiteral("UNIQUE ") : QString(),
           Qualified(schema, SqlIndexName(table, index.primary ? QString() : index.name)),
           QuoteIdentifier(table), terms.join(QLatin1String(", ")));
}

QStringList CreateTableSql(const TableDef &def, const QString &schema) {
  QStringList cols;
  for (const auto &f : def.fields) {
    QString c = QuoteIdentifier(f.name) + QLatin1Char(' ') + DeclaredType(f);
    // The auto-increment field is the row's own identifier, never reused.
    if (f.type == FieldType::AutoInc)
      c += QLatin1String(" PRIMARY KEY AUTOINCREMENT");
    cols << c;
  }
  QStringList out;
  // The table comes first in the list, because the index statements after it need it to exist.
  out << QStringLiteral("CREATE TABLE %1 (%2)")
             .arg(Qualified(schema, def.name), cols.join(QLatin1String(", ")));
  const FieldDef *ai = def.autoIncField();
  for (const auto &ix : def.indexes) {
    // A primary index on the auto-increment field alone is the table's own row order.
    if (ix.primary && ai && ix.fields.size() == 1 && SameNamePolish(ix.fields[0], ai->name))
      continue;
    out << CreateIndexSql(def.name, ix, def, schema);
  }
  return out;
}

std::optional<TableDef> ReadTableDef(sqlite3 *db, const QString &schema, const QString &table) {
  QString sch = schema.isEmpty() ? QStringLiteral("main") : schema;
  TableDef def;
  {
    // NOCASE folds ASCII letters only. From here on the stored spelling is used, as the index
    // prefix is built from it.
    Stmt s(db,
           QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE")
               .arg(QuoteIdentifier(sch)));
    QByteArray t = table.toUtf8();
    sqlite3_bind_text(s.get(), 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    if (!s.step())
      return std::nullopt;
    def.name = s.text(0);
  }
  {
    Stmt s(db,
           QStringLiteral("PRAGMA %1.table_info(%2)").arg(QuoteIdentifier(sch), QuoteIdentifier(def.name)));
    while (s.step()) {
      auto f = FieldFromDeclared(s.text(1), s.text(2));
      // The auto-increment field is declared as plain INTEGER, which FieldFromDeclared reads as
      // Long; being the primary key (column 5) is what tells it apart.
      if (f && s.integer(5) == 1 && s.text(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
        f->type = FieldType::AutoInc;
      if (!f)
        throw DbError(DbErrorKind::General, QStringLiteral("Nieznany typ pola ") + s.text(1), s.text(2));
      // Column 3 is SQLite's NOT NULL mark, so a column made by plain SQL can be required without
      // the REQUIRED word.
      if (s.integer(3))
        f->required = true;
      def.fields.push_back(*f);
    }
  }
  const QString prefix = def.name + QLatin1Char('|');
  // Points into def.fields, which must not grow after this.
  const FieldDef *ai = def.autoIncField();
  bool havePrimary = false;
  {
    Stmt s(db,
           QStringLiteral("PRAGMA %1.index_list(%2)").arg(QuoteIdentifier(sch), QuoteIdentifier(def.name)));
    std::vector<std::pair<QString, bool>> names;
    while (s.step())
      names.emplace_back(s.text(1), s.integer(2) != 0);
    for (auto &[sqlName, unique] : names) {
      if (!sqlName.startsWith(prefix, Qt::CaseInsensitive))
        continue; // SQLite's own automatic indexes
      IndexDef ix;
      ix.name = sqlName.mid(prefix.size());
      ix.primary = ix.name.isEmpty();
      ix.unique = unique;
      bool anyDesc = false, anyNoCase = false;
      Stmt c(db,
             QStringLiteral("PRAGMA %1.index_xinfo(%2)").arg(QuoteIdentifier(sch), QuoteIdentifier(sqlName)));
      while (c.step()) {
        if (sqlite3_column_int(c.get(), 5) == 0)
          continue; // the row identifier that every index carries
        ix.fields << c.text(2);
        // One descending or case-blind term marks the whole index. With no text field there is no
        // collation to read, so caseInsensitive comes back false whatever it was at creation.
        anyDesc = anyDesc || c.integer(3) != 0;
        anyNoCase = anyNoCase || c.text(4).compare(QLatin1String("PL_NOCASE"), Qt::CaseInsensitive) == 0;
      }
      ix.descending = anyDesc;
      ix.caseInsensitive = anyNoCase;
      havePrimary = havePrimary || ix.primary;
      def.indexes.push_back(ix);
    }
  }
  // CreateTableSql makes no SQL index for a primary index on the auto-increment field alone, so it
  // is put back here for callers that look for one.
  if (!havePrimary && ai) {
    IndexDef ix;
    ix.primary = true;
    ix.unique = true;
    ix.fields << ai->name;
    def.indexes.insert(def.indexes.begin(), ix);
  }
  // Primary first, the others by name as the original engine listed them.
  std::stable_sort(def.indexes.begin(), def.indexes.end(),
                   [](const IndexDef &a, const IndexDef &b) { return a.primary && !b.primary; });
  return def;
}

} // namespace dz
