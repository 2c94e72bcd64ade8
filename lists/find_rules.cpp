#include "lists/find_rules.h"

#include "foundation/codepage.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "foundation/ztable.h"
#include "platform/db_errors.h"
#include "platform/error.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace dz {

// ---------------------------------------------------------------- history

QString FindHistoryPath(const QString &folder, const QString &tableName) {
  QString base = QFileInfo(tableName).fileName();
  if (base.endsWith(QStringLiteral(".DB"), Qt::CaseInsensitive))
    base.chop(3);
  return ResolvePathNoCase(folder, base + QStringLiteral(".FRC"));
}

QStringList ReadFindHistory(const QString &path) {
  QFile f(path);
  if (!f.exists()) {
    // Created empty, as the program always had it; a folder that refuses it loses nothing.
    if (f.open(QIODevice::WriteOnly))
      f.close();
    return {};
  }
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można odczytać pliku ") + path, f.errorString());
  QStringList out;
  while (out.size() < kFindHistoryMax && !f.atEnd()) {
    QByteArray line = f.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
      line.chop(1);
    out << FromCp1250(line);
  }
  return out;
}

void WriteFindHistory(const QString &path, const QStringList &oldestFirst) {
  QByteArray bytes;
  for (const QString &text : oldestFirst)
    bytes += ToCp1250(text) + "\r\n";
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw Error(QStringLiteral("Nie można zapisać pliku ") + path, f.errorString());
}

QStringList AddToFindHistory(QStringList oldestFirst, const QString &text) {
  if (text.isEmpty())
    return oldestFirst;
  oldestFirst.removeAll(text);
  oldestFirst << text;
  while (oldestFirst.size() > kFindHistoryMax)
    oldestFirst.removeFirst();
  return oldestFirst;
}

// ---------------------------------------------------------------- comparing

namespace {

QString FloatText(double v) {
  return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString MoneyText(qint64 units) {
  const bool negative = units < 0;
  const quint64 a = negative ? quint64(-(units + 1)) + 1 : quint64(units);
  QString text = QString::number(a / quint64(kMoneyScale));
  QString fraction = QStringLiteral("%1").arg(a % quint64(kMoneyScale), 4, 10, QLatin1Char('0'));
  while (fraction.endsWith(QLatin1Char('0')))
    fraction.chop(1);
  if (!fraction.isEmpty())
    text += QLatin1Char(',') + fraction;
  return negative ? QLatin1Char('-') + text : text;
}

} // namespace

QString SearchValueText(const Field &field) {
  if (field.isNull())
    return {};
  switch (field.type()) {
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc:
    return QString::number(field.asInt64());
  case FieldType::Number:
    return FloatText(field.asFloat());
  case FieldType::Money:
    return MoneyText(field.asMoneyUnits());
  case FieldType::Date:
    return field.asDate().toString(QStringLiteral("dd-MM-yyyy"));
  case FieldType::Memo:
  case FieldType::FmtMemo:
    return MemoFieldToString(field, true, QStringLiteral(" "));
  default:
    return field.asString();
  }
}

namespace {

// `searched` already upper-cased when the case does not matter.
bool MatchesPrepared(const QString &value, const QString &searched, bool caseSensitive, bool beginning,
                     bool fragment) {
  const QString v = caseSensitive ? value : UpperCasePL(value);
  if (fragment)
    return v.contains(searched);
  if (beginning)
    return v.startsWith(searched);
  return v == searched;
}

} // namespace

bool SearchTextMatches(const QString &value, const QString &searched, bool caseSensitive, bool beginning,
                       bool fragment) {
  return MatchesPrepared(value, caseSensitive ? searched : UpperCasePL(searched), caseSensitive, beginning,
                         fragment);
}

QString FindBadValueText() {
  return QStringLiteral("Wpisz poprawnie poszukiwaną wartość pola");
}

QString FindNotFoundText() {
  return QStringLiteral("Nie znaleziono szukanej pozycji");
}

// ---------------------------------------------------------------- the search

namespace {

// The table detached, silent with its calculated fields, its controls disabled; back in the
// reverse order whatever happens.
class SearchScope {
public:
  // Silence is left without a refresh (a search writes nothing); the return to the window brings
  // the one after-scroll.
  explicit SearchScope(ZTable &t) : t_(t), detach_(t, 0), silent_(t, true, true) {
    t_.SetCalcFieldsOn(true);
    t_.disableControls();
  }
  ~SearchScope() {
    t_.enableControls();
    t_.SetCalcFieldsOn(true);
  }
  SearchScope(const SearchScope &) = delete;
  SearchScope &operator=(const SearchScope &) = delete;

private:
  ZTable &t_;
  ZTable::DisableGuard detach_;
  ZTable::SilentGuard silent_;
};

void Restore(Dataset &t, const QByteArray &position) {
  if (position.isEmpty())
    return;
  try {
    t.gotoBookmark(position);
  } catch (const std::exception &) {
    // The row went meanwhile: the table stays where the search left it.
  }
}

enum class QuickOutcome { Found, NotFound, Scan };

QuickOutcome QuickSearch(Dataset &t, const FindRequest &r) {
  LocateOptions o;
  o.caseInsensitive = !r.caseSensitive;
  o.partialKey = r.beginning;
  try {
    return t.locate(r.field, QVariant(r.text), o) ? QuickOutcome::Found : QuickOutcome::NotFound;
  } catch (const DbError &e) {
    // A field the engine cannot look up (calculated, not stored) is scanned instead.
    if (e.kind() == DbErrorKind::FieldMissing)
      return QuickOutcome::Scan;
    if (e.kind() == DbErrorKind::BadValue)
      throw Error(FindBadValueText(), e.detail().isEmpty() ? e.text() : e.detail());
    throw;
  }
}

// dz_find(value, searched, mode): the scan's own comparison of a stored text; `searched` already
// upper-cased unless mode has 4 (case sensitive); mode 1 the beginning, 2 a fragment, 0 the whole.
// A stored value that is not text (nor null) answers 1: its text is left to the walk.
void FindFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
  const int type = sqlite3_value_type(argv[0]);
  if (type != SQLITE_TEXT && type != SQLITE_NULL) {
    sqlite3_result_int(ctx, 1);
    return;
  }
  auto *searched = static_cast<QString *>(sqlite3_get_auxdata(ctx, 1));
  if (searched == nullptr) {
    searched = new QString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])),
                                             sqlite3_value_bytes(argv[1])));
    sqlite3_set_auxdata(ctx, 1, searched, [](void *p) { delete static_cast<QString *>(p); });
  }
  const int mode = sqlite3_value_int(argv[2]);
  const QString value = type == SQLITE_NULL
                            ? QString()
                            : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                                                sqlite3_value_bytes(argv[0]));
  sqlite3_result_int(ctx,
                     MatchesPrepared(value, *searched, (mode & 4) != 0, (mode & 1) != 0, (mode & 2) != 0));
}

// Whether one statement over the view can tell that no row matches: a stored text field, no record
// filter SQL cannot see, every row taken. A stored text reads as itself (Field::asString), so the
// statement compares exactly what the walk would.
bool NoRowMatches(ZTable &t, const Field &field, const QString &searched, const FindRequest &r) {
  if (r.highlightedOnly || field.kind() != FieldKind::Data || field.type() != FieldType::Alpha ||
      t.database() == nullptr || t.tableDef().fieldIndex(field.name()) < 0)
    return false;
  const Dataset::ViewSql view = t.viewSql();
  if (!view.complete)
    return false;
  sqlite3 *db = t.database()->handle();
  // Registering again while another statement runs may be refused; one made earlier still answers,
  // and without one the statement fails and the walk decides.
  sqlite3_create_function(db, "dz_find", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FindFunction,
                          nullptr, nullptr);
  QVariantList params = view.where.params;
  params << searched << ((r.caseSensitive ? 4 : 0) | (r.fragment ? 2 : r.beginning ? 1 : 0));
  const QString sql =
      QStringLiteral("SELECT 1 FROM %1 WHERE %2dz_find(%3, ?, ?) LIMIT 1")
          .arg(view.table,
               view.where.sql.isEmpty() ? QString()
                                        : QLatin1Char('(') + view.where.sql + QStringLiteral(") AND "),
               QuoteIdentifier(t.tableDef().fields[size_t(t.tableDef().fieldIndex(field.name()))].name));
  try {
    return t.database()->scalar(sql, params).isNull();
  } catch (const std::exception &) {
    return false;
  }
}

using NoneMatch = std::function<bool(const Field &field, const QString &searched)>;

FindResult Scan(Dataset &t, const FindRequest &r, bool again, const std::function<bool()> &highlighted,
                const NoneMatch &noneMatch) {
  Field &field = t.fieldByName(r.field);
  const bool forward = !r.backward;
  auto toEnd = [&] { forward ? t.first() : t.last(); };
  auto step = [&] { forward ? t.next() : t.prior(); };
  auto pastEnd = [&] { return forward ? t.eof() : t.bof(); };
  const QString searched = r.caseSensitive ? r.text : UpperCasePL(r.text);
  // Nothing to find: told by one statement over the view, not by a walk through every row.
  if (noneMatch && noneMatch(field, searched))
    return FindResult::NotFound;

  ProgressRun progress(50, t.recordCount(), QStringLiteral("Wyszukiwanie"), false,
                       QStringLiteral("Szukanie pozycji: ") + r.fieldCaption + QStringLiteral(" = ") +
                           r.text);
  int wraps = 0;
  if (again) {
    step();
    if (pastEnd()) {
      toEnd();
      wraps = 1;
    }
  } else if (r.fromStart) {
    toEnd();
  }
  if (t.isEmpty())
    return FindResult::NotFound;
  for (;;) {
    const bool skip = r.highlightedOnly && !highlighted();
    if (!skip && MatchesPrepared(SearchValueText(field), searched, r.caseSensitive, r.beginning, r.fragment))
      return FindResult::Found;
    ProgressStep();
    if (ProgressBreakRequested())
      return FindResult::Broken;
    step();
    if (pastEnd()) {
      if (!again || wraps > 0)
        return FindResult::NotFound;
      ++wraps;
      toEnd();
    }
  }
}

} // namespace

static FindResult RunFind(Dataset &table, const FindRequest &request, bool again,
                          const std::function<bool()> &highlighted, const NoneMatch &noneMatch) {
  const QByteArray position = table.isEmpty() ? QByteArray() : table.bookmark();
  FindResult result = FindResult::NotFound;
  try {
    QuickOutcome quick = QuickOutcome::Scan;
    if (!again && request.quick)
      quick = QuickSearch(table, request);
    if (quick == QuickOutcome::Found)
      result = FindResult::Found;
    else if (quick == QuickOutcome::Scan)
      result = Scan(table, request, again, highlighted, noneMatch);
  } catch (...) {
    Restore(table, position);
    throw;
  }
  if (result != FindResult::Found)
    Restore(table, position);
  return result;
}

FindResult FindInTable(ZTable &table, const FindRequest &request, bool again) {
  SearchScope scope(table);
  return RunFind(
      table, request, again, [&] { return table.IsHighlighted(); },
      [&](const Field &field, const QString &searched) {
        return NoRowMatches(table, field, searched, request);
      });
}

FindResult FindInDataset(Dataset &dataset, const FindRequest &request, bool again,
                         const std::function<bool()> &highlighted) {
  dataset.disableControls();
  struct Enable {
    Dataset &d;
    ~Enable() { d.enableControls(); }
  } enable{dataset};
  return RunFind(dataset, request, again, highlighted, nullptr);
}

} // namespace dz
