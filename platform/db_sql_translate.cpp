/*
 * Turns a statement in the program's SQL dialect into SQLite's and runs it. The text is cut into
 * tokens, each of which keeps its source text and receives its output SQL; the passes rewrite
 * standard forms, find tables, resolve fields, convert literals and add the Polish collation, and
 * the outputs are then joined. A query is given its text first, since that clears the parameters,
 * then its values, and is then opened and stepped, executed or copied into a temporary table.
 * While a statement is prepared and started, an optional guard on the connection judges what it
 * reads and writes, and limits on size and time apply while it is stepped. The guard belongs to
 * the whole connection, so each path has to take it off before other statements run.
 */
#include "platform/db_sql_translate.h"

#include "platform/db_errors.h"
#include "platform/polish_collation.h"

#include <sqlite3.h>

#include <algorithm>

#include <QDir>
#include <QRegularExpression>

namespace dz {

namespace {

// The noreturn mark lets functions such as closing() and cast() end in this call without returning
// a value.
[[noreturn]] void Bad(const QString &why, const QString &sql) {
  throw DbError(DbErrorKind::BadSql, QStringLiteral("Błąd wyrażenia SQL: ") + why, sql);
}

// A literal that does not fit the column it is compared with: its own kind, so that a caller can
// tell a wrong value from a wrong statement.
[[noreturn]] void BadValue(const QString &why, const QString &sql) {
  throw DbError(DbErrorKind::BadValue, QStringLiteral("Błąd wyrażenia SQL: ") + why, sql);
}

// A token with a non-empty out is finished and later passes leave it alone. A text that begins
// with the character 1 marks a table name or alias already handled, so that it matches no keyword
// and no field.
struct Tok {
  enum Type { Space, Word, Number, SQuote, DQuote, Param, Punct } type;
  QString text; // for quotes: the unquoted value
  // filled by the translation
  bool isColumn = false;
  // Has a meaning only while isColumn is set.
  FieldType colType = FieldType::Alpha;
  QString out;
};

// Cuts the statement into tokens. Each run of white space becomes one blank and comments
// disappear, so the joined output has neither line ends outside quoted texts nor comments that
// could swallow text added after it.
std::vector<Tok> Lex(const QString &s) {
  std::vector<Tok> out;
  int i = 0;
  while (i < s.size()) {
    QChar c = s[i];
    if (c.isSpace()) {
      int j = i;
      while (j < s.size() && s[j].isSpace())
        ++j;
      out.push_back({Tok::Space, QStringLiteral(" ")});
      i = j;
    } else if (c == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
      // Stops at the line end without consuming it; the line end then becomes the blank that parts
      // the neighbouring words.
      while (i < s.size() && s[i] != u'\n')
        ++i;
    } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
      const int end = s.indexOf(QLatin1String("*/"), i + 2);
      if (end < 0)
        Bad(QStringLiteral("niezamknięty komentarz"), s);
      // The comment parts the words on its two sides.
      out.push_back({Tok::Space, QStringLiteral(" ")});
      i = end + 2;
    } else if (c == u'\'' || c == u'"') {
      QString v;
      int j = i + 1;
      for (;;) {
        if (j >= s.size())
          Bad(QStringLiteral("niezamknięty tekst"), s);
        if (s[j] == c) {
          // A doubled quote stands for one quote character inside the text: 'O''Neil' gives
          // O'Neil. A single one ends it.
          if (j + 1 < s.size() && s[j + 1] == c) {
            v += c;
            j += 2;
            continue;
          }
          break;
        }
        v += s[j++];
      }
      out.push_back({c == u'\'' ? Tok::SQuote : Tok::DQuote, v});
      i = j + 1;
    } else if (c == u':' && i + 1 < s.size() && (s[i + 1].isLetter() || s[i + 1] == u'_')) {
      int j = i + 1;
      while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_'))
        ++j;
      out.push_back({Tok::Param, s.mid(i + 1, j - i - 1)});
      i = j;
    } else if (c.isDigit()) {
      int j = i;
      // Takes digits and dots together, so 12.50 is one token. The sign is a token of its own,
      // which convertLiterals allows for.
      while (j < s.size() && (s[j].isDigit() || s[j] == u'.'))
        ++j;
      out.push_back({Tok::Number, s.mid(i, j - i)});
      i = j;
    } else if (c.isLetter() || c == u'_' || c == u'@') {
      int j = i;
      while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'@'))
        ++j;
      out.push_back({Tok::Word, s.mid(i, j - i)});
      i = j;
    } else {
      static const QStringList two{QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                   QStringLiteral("!="), QStringLiteral("||")};
      // Two-character operators are tried first, or "<=" would fall apart into "<" and "=" and no
      // longer count as one comparison.
      QString p = s.mid(i, 2);
      if (two.contains(p)) {
        out.push_back({Tok::Punct, p});
        i += 2;
      } else {
        static const QString allowed = QStringLiteral("(),.=<>+-*/;%");
        if (!allowed.contains(c))
          Bad(QStringLiteral("niedozwolony znak ") + c, s);
        out.push_back({Tok::Punct, QString(c)});
        ++i;
      }
    }
  }
  return out;
}

// Quoted texts have another token type, so 'from' or "order" is not taken for a keyword.
bool IsWord(const Tok &t, const char *kw) {
  return t.type == Tok::Word && t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
}

// Doubles each apostrophe, the reverse of what Lex does: O'Neil becomes 'O''Neil'. Every text
// literal goes out through here, whichever quotes it came in.
QString SqlString(const QString &v) {
  QString q = v;
  q.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + q + QLatin1Char('\'');
}

struct TableUse {
  TableRef ref;
  TableDef def;
  QString alias;
};

// Serves one statement: run() changes the token list in place, so a second run would work on
// already translated tokens. The source text, database and table source are held by reference and
// must outlive the object.
class Translator {
public:
  Translator(const QString &src, const Database &db, const TableSource &source, bool polishOrder)
      : src_(src), db_(db), source_(source), polishOrder_(polishOrder), t_(Lex(src)) {}

  TranslatedSql run() {
    TranslatedSql out;
    size_t first = next(0);
    if (first >= t_.size())
      Bad(QStringLiteral("puste polecenie"), src_);
    // One statement only; a closing ";" is allowed.
    for (size_t i = 0; i < t_.size(); ++i)
      if (t_[i].type == Tok::Punct && t_[i].text == QLatin1String(";") && next(i + 1) < t_.size())
        Bad(QStringLiteral("więcej niż jedno polecenie"), src_);
    // ALTER leaves before the other passes: it yields lists of fields to add and drop, not SQL
    // text.
    if (IsWord(t_[first], "ALTER"))
      return alter(first);
    if (IsWord(t_[first], "SELECT"))
      out.kind = TranslatedSql::Kind::Select;
    else if (IsWord(t_[first], "UPDATE") || IsWord(t_[first], "DELETE") || IsWord(t_[first], "INSERT"))
      out.kind = TranslatedSql::Kind::Change;
    else
      Bad(QStringLiteral("nieobsługiwane polecenie ") + t_[first].text, src_);
    // The order matters. EXTRACT, SUBSTRING and TRIM may contain a FROM that collectTables would
    // read as the start of a table list, so they go first. Tables must be known before translate
    // can tell fields from other words, and resultTypes needs the columns that translate has
    // marked.
    rewriteStandardForms();
    collectTables();
    translate(out);
    if (out.kind == TranslatedSql::Kind::Select)
      out.resultTypes = resultTypes(first);
    return out;
  }

private:
  // Starts at i itself and gives t_.size() when only blanks are left, so callers have to compare
  // the result with the size before using it.
  size_t next(size_t i) const {
    while (i < t_.size() && t_[i].type == Tok::Space)
      ++i;
    return i;
  }
  // Starts before i, unlike next(), and gives SIZE_MAX when nothing but blanks stands there.
  size_t prev(size_t i) const {
    while (i > 0) {
      --i;
      if (t_[i].type != Tok::Space)
        return i;
    }
    return SIZE_MAX;
  }

  // A table written as a file name or a path; the folder must be one this connection knows.
  TableRef resolve(const QString &written) {
    QString w = written;
    w.replace(QLatin1Char('\\'), QLatin1Char('/'));
    int slash = w.lastIndexOf(QLatin1Char('/'));
    QString name = slash >= 0 ? w.mid(slash + 1) : w;
    QString folder = slash >= 0 ? QDir::cleanPath(w.left(slash)) : QString();
    // Folders are compared cleaned and without regard to case, so a different spelling of the same
    // path still matches.
    auto same = [](const QString &a, const QString &b) {
      return QDir::cleanPath(a).toUpper() == QDir::cleanPath(b).toUpper();
    };
    QString schema;
    if (!folder.isEmpty()) {
      if (same(folder, db_.folder()))
        schema = QStringLiteral("main");
      else if (!db_.commonFolder().isEmpty() && same(folder, db_.commonFolder()))
        schema = QStringLiteral("bin");
      else
        Bad(QStringLiteral("niedostępny katalog ") + QDir::toNativeSeparators(folder), src_);
    }
    auto ref = db_.resolveTable(name);
    if (!schema.isEmpty() && ref && ref->schema != schema) {
      // The same file name in both folders: take the one the path names.
      if (schema == QLatin1String("bin"))
        ref.reset();
    }
    if (!ref && schema == QLatin1String("bin")) {
      // Look in the common folder only.
      for (const QString &t : db_.tableNames(QStringLiteral("bin")))
        if (t.compare(name, Qt::CaseInsensitive) == 0)
          ref = TableRef{QStringLiteral("bin"), t};
    }
    if (!ref)
      throw TableMissingError(name);
    return *ref;
  }

  static bool EndsTableList(const Tok &t) {
    // Without this list the word after a table name would be taken for its alias: in "FROM a WHERE
    // x = 1" WHERE would become the alias of a.
    static const char *kws[] = {"WHERE", "GROUP", "ORDER", "HAVING", "ON",    "SET",    "UNION", "JOIN",
                                "INNER", "LEFT",  "RIGHT", "OUTER",  "CROSS", "VALUES", "LIMIT", "SELECT"};
    for (const char *k : kws)
      if (IsWord(t, k))
        return true;
    return t.type == Tok::Punct &&
           (t.text == QLatin1String(")") || t.text == QLatin1String(";") || t.text == QLatin1String("("));
  }

  // Finds every table reference (after FROM, JOIN, UPDATE, INTO and commas of a FROM list) and
  // its alias, and rewrites it.
  void collectTables() {
    for (size_t i = 0; i < t_.size(); ++i) {
      const Tok &t = t_[i];
      if (!(IsWord(t, "FROM") || IsWord(t, "JOIN") || IsWord(t, "UPDATE") || IsWord(t, "INTO")))
        continue;
      // Only FROM may be followed by several tables parted by commas; after JOIN, UPDATE and INTO
      // one name is read.
      bool list = IsWord(t, "FROM");
      size_t j = next(i + 1);
      for (;;) {
        if (j >= t_.size())
          break;
        if (t_[j].type == Tok::Punct && t_[j].text == QLatin1String("(")) {
          // Opening parentheses are skipped one at a time, so "FROM ((a" still reaches a, while
          // "FROM (SELECT" stops here and the outer loop later meets the inner FROM.
          const size_t inner = next(j + 1);
          if (inner < t_.size() && IsWord(t_[inner], "SELECT"))
            break; // a subquery: its own FROM is checked on its own
          // A table in parentheses is still a table: only the database's own pass.
          j = inner;
          continue;
        }
        size_t nameAt = j;
        QString written;
        if (t_[j].type == Tok::DQuote || t_[j].type == Tok::SQuote) {
          written = t_[j].text;
          j = next(j + 1);
        } else if (t_[j].type == Tok::Word) {
          written = t_[j].text;
          size_t k = j + 1;
          // Users.db written without quotes
          if (k + 1 < t_.size() && t_[k].type == Tok::Punct && t_[k].text == QLatin1String(".") &&
              t_[k + 1].type == Tok::Word) {
            // The name is joined again from three tokens, Users, "." and db. The last two become
            // empty blanks, which keeps the token positions unchanged and adds nothing to the
            // output.
            written += QLatin1Char('.') + t_[k + 1].text;
            t_[k].out = QString();
            t_[k].type = Tok::Space;
            t_[k].text = QString();
            t_[k + 1].type = Tok::Space;
            t_[k + 1].text = QString();
          }
          j = next(j + 1);
        } else {
          break;
        }
        TableUse use;
        use.ref = resolve(written);
        use.def = db_.tableDef(use.ref.schema == QLatin1String("main") ? use.ref.name : use.ref.name);
        if (use.ref.schema == QLatin1String("bin"))
          use.def = *ReadTableDef(db_.handle(), QStringLiteral("bin"), use.ref.name);
        // Made a word even if it was quoted, because translate and convertLiterals would treat a
        // quoted token as a text literal.
        t_[nameAt].type = Tok::Word;
        // The table source may put its own SQL in place of the table. An empty answer, or no
        // source at all, gives the quoted schema and name.
        const QString replaced = source_ ? source_(use.ref) : QString();
        t_[nameAt].out = !replaced.isEmpty() ? replaced
                                             : QuoteIdentifier(use.ref.schema) + QLatin1Char('.') +
                                                   QuoteIdentifier(use.ref.name);
        t_[nameAt].text = QStringLiteral("\x01table");
        bool hadAs = false;
        if (j < t_.size() && IsWord(t_[j], "AS")) {
          hadAs = true;
          j = next(j + 1);
        }
        if (j < t_.size() && t_[j].type == Tok::Word && !EndsTableList(t_[j])) {
          use.alias = t_[j].text;
          // UPDATE and DELETE take an alias only after AS.
          t_[j].out = hadAs ? t_[j].text : QStringLiteral("AS ") + t_[j].text;
          t_[j].text = QStringLiteral("\x01alias");
          j = next(j + 1);
        }
        tables_.push_back(use);
        if (list && j < t_.size() && t_[j].type == Tok::Punct && t_[j].text == QLatin1String(",")) {
          j = next(j + 1);
          continue;
        }
        break;
      }
    }
  }

  // Looks through the tables in the order they were found and returns the first that has the
  // field, so an unqualified name present in two tables gets the type of the earlier one. A table
  // with an alias answers only to that alias, not to its own name. The type is set only when a
  // field is returned.
  const FieldDef *fieldOf(const QString &alias, const QString &name, FieldType *type) {
    for (const auto &u : tables_) {
      bool match = alias.isEmpty() || u.alias.compare(alias, Qt::CaseInsensitive) == 0 ||
                   (u.alias.isEmpty() && u.ref.name.compare(alias, Qt::CaseInsensitive) == 0);
      if (!match)
        continue;
      if (const FieldDef *f = u.def.findField(name)) {
        *type = f->type;
        return f;
      }
    }
    return nullptr;
  }

  bool isAlias(const QString &w) const {
    for (const auto &u : tables_)
      if (!u.alias.isEmpty() && u.alias.compare(w, Qt::CaseInsensitive) == 0)
        return true;
    return false;
  }

  // Gives every unfinished token its output, then converts literals and adds collations, and joins
  // the outputs. Words that are no known field, such as keywords and function names, pass as
  // written.
  void translate(TranslatedSql &out) {
    bool inSet = false;
    for (size_t i = 0; i < t_.size(); ++i) {
      Tok &t = t_[i];
      if (IsWord(t, "SET"))
        inSet = true;
      else if (IsWord(t, "WHERE"))
        inSet = false;
      // Skips what rewriteStandardForms and collectTables have finished; looking such words up as
      // fields again would quote or replace them.
      if (!t.out.isEmpty() || t.text.startsWith(QChar(1)))
        continue;
      switch (t.type) {
      case Tok::Space:
        t.out = t.text;
        break;
      case Tok::Number:
        t.out = t.text;
        break;
      case Tok::Param:
        // Each parameter keeps its name in the output and is listed once, in its first spelling:
        // :Od and :OD give one entry. Query::bind and bindParams compare names in upper case to
        // match this.
        t.out = QLatin1Char(':') + t.text;
        if (!out.paramNames.contains(t.text, Qt::CaseInsensitive))
          out.paramNames << t.text;
        break;
      case Tok::SQuote:
      case Tok::DQuote:
        // Both kinds of quotes mean a text here, while SQLite reads double quotes as a name first.
        // Quoted field names are recognised only after "alias.".
        t.out = SqlString(t.text);
        break;
      case Tok::Punct:
        // One spelling of "not equal" is enough for convertLiterals, which compares the output
        // with its operator list.
        t.out = t.text == QLatin1String("!=") ? QStringLiteral("<>") : t.text;
        break;
      case Tok::Word: {
        // alias.field
        size_t dot = i + 1;
        if (dot + 1 < t_.size() && t_[dot].type == Tok::Punct && t_[dot].text == QLatin1String(".")) {
          Tok &f = t_[dot + 1];
          if (f.type == Tok::SQuote || f.type == Tok::DQuote || f.type == Tok::Word) {
            FieldType type;
            const FieldDef *fd = fieldOf(t.text, f.text, &type);
            // A quoted name after the dot must be a known field. An unquoted unknown word goes
            // through as written and is left for SQLite to judge.
            if (!fd && f.type != Tok::Word && f.text != QLatin1String("*"))
              Bad(QStringLiteral("nieznane pole ") + f.text, src_);
            t.out = t.text;
            t_[dot].out = QStringLiteral(".");
            f.out = fd ? QuoteIdentifier(fd->name) : f.text;
            size_t after = next(dot + 2);
            // In "SET t.Kwota = 5" the prefix and dot are emptied, leaving only the quoted column
            // name. After WHERE inSet is false again and prefixes stay.
            if (inSet && after < t_.size() && t_[after].text == QLatin1String("=")) {
              // SQLite's SET names the column without its table.
              t.out = QString();
              t_[dot].out = QString();
              t_[dot].type = Tok::Space;
              t_[dot].text = QString();
            }
            if (fd) {
              f.isColumn = true;
              f.colType = type;
            }
            // The dot and the field are done, so the loop goes on after them; otherwise the field
            // would be looked up again without its alias.
            i = dot + 1;
            break;
          }
        }
        if (IsWord(t, "TRUE")) {
          t.out = QStringLiteral("1");
          break;
        }
        if (IsWord(t, "FALSE")) {
          t.out = QStringLiteral("0");
          break;
        }
        size_t n = next(i + 1);
        // A word before "(" is a function even if a field has the same name, so Count( is not
        // quoted as a column.
        bool call = n < t_.size() && t_[n].type == Tok::Punct && t_[n].text == QLatin1String("(");
        FieldType type;
        // An alias is not looked up as a field, so a table called k beside a field K keeps its
        // plain name.
        const FieldDef *fd = call || isAlias(t.text) ? nullptr : fieldOf(QString(), t.text, &type);
        if (fd) {
          t.out = QuoteIdentifier(fd->name);
          t.isColumn = true;
          t.colType = type;
        } else {
          t.out = t.text;
        }
        break;
      }
      }
    }
    // Runs after the loop because a literal may stand before its column, as in 5 < Kwota, and the
    // column is marked only when the loop reaches it.
    convertLiterals();
    // Last of the passes, since it inserts tokens and so shifts the positions after them.
    if (polishOrder_)
      orderInPolish();
    for (const Tok &t : t_)
      out.sql += t.out;
  }

  // Literals compared with a date or money column take that column's stored form.
  void convertLiterals() {
    static const QStringList cmp{QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                 QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
    auto isCmp = [&](size_t i) {
      return i < t_.size() && t_[i].type == Tok::Punct && cmp.contains(t_[i].out);
    };
    for (size_t i = 0; i < t_.size(); ++i) {
      Tok &t = t_[i];
      if (t.type != Tok::SQuote && t.type != Tok::DQuote && t.type != Tok::Number)
        continue;
      const Tok *col = nullptr;
      size_t p = prev(i);
      // A negative number: the sign stands between the comparison and the digits.
      bool negative = false;
      // In "Kwota > -5" the search steps over the minus to reach ">". Only the 5 is converted; the
      // minus stays a token of its own. In "a - 5" no comparison precedes the sign, so it is left
      // as a subtraction.
      if (t.type == Tok::Number && p != SIZE_MAX && t_[p].type == Tok::Punct &&
          t_[p].text == QLatin1String("-")) {
        const size_t before = prev(p);
        if (before != SIZE_MAX && isCmp(before)) {
          p = before;
          negative = true;
        }
      }
      if (p != SIZE_MAX && isCmp(p)) {
        size_t pp = prev(p);
        if (pp != SIZE_MAX && t_[pp].isColumn)
          col = &t_[pp];
      }
      size_t n = next(i + 1);
      if (!col && !negative && isCmp(n)) {
        size_t nn = next(n + 1);
        if (nn < t_.size() && t_[nn].isColumn)
          col = &t_[nn];
      }
      if (!col)
        continue;
      // A stand-alone field of the column's type, because ToStorage takes a whole definition while
      // only the type is known here.
      FieldDef def{QStringLiteral("x"), col->colType, 0, false};
      if (col->colType == FieldType::Date || col->colType == FieldType::Timestamp) {
        QString v = t.text;
        static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
        auto m = us.match(v);
        // Month comes first in this form, so 12/31/2011 is passed on as 31.12.2011.
        if (m.hasMatch())
          v = QStringLiteral("%1.%2.%3").arg(m.captured(2), m.captured(1), m.captured(3));
        try {
          QVariant s = ToStorage(def, v);
          // A null result leaves the literal as written rather than turning it into an empty text.
          if (!s.isNull())
            t.out = SqlString(s.toString());
        } catch (const DbError &) {
          BadValue(QStringLiteral("błędna data ") + t.text, src_);
        }
      } else if (col->colType == FieldType::Money && t.type == Tok::Number) {
        try {
          t.out = QString::number(ToStorage(def, t.text).toLongLong());
        } catch (const DbError &) {
          BadValue(QStringLiteral("błędna kwota ") + t.text, src_);
        }
      }
    }
  }

  // ---- the Polish order of ORDER BY and GROUP BY

  // A word of the statement itself, not a field that happens to be named like one.
  static bool IsKeyword(const Tok &t, const char *kw) { return !t.isColumn && IsWord(t, kw); }
  static bool IsSpaceTok(const Tok &t) { return t.type == Tok::Space; }

  // Words after which a list of ORDER BY or GROUP BY terms has ended at its own level.
  static bool EndsOrderList(const Tok &t) {
    // ROWS, RANGE and GROUPS are here for the ORDER BY of a window, where a frame may follow the
    // terms directly.
    static const char *kws[] = {"HAVING", "ORDER",     "GROUP",  "LIMIT", "OFFSET", "UNION",
                                "EXCEPT", "INTERSECT", "WINDOW", "ROWS",  "RANGE",  "GROUPS"};
    for (const char *k : kws)
      if (IsKeyword(t, k))
        return true;
    return IsPunct(t, ";");
  }

  // Changes are collected first and applied afterwards, so the scan of the tokens works on stable
  // positions. seq keeps the order of insertions that fall on one position.
  struct Insertion {
    size_t at; // before this token of t_
    size_t seq;
    std::vector<Tok> tokens;
  };

  // One term [from, to): its expression without ASC/DESC and NULLS FIRST/LAST becomes
  // "(expression) COLLATE PL". The parentheses keep the collation on the term's value, never on a
  // part of it ("a < b" stays the comparison it was), and SQLite reads a column number or a result
  // name in parentheses as the column it names, as without them.
  void collateTerm(size_t from, size_t to, std::vector<Insertion> &out) const {
    // For "Nazwa DESC NULLS LAST" the end moves back over LAST, NULLS and DESC to just after
    // Nazwa, giving "(Nazwa) COLLATE PL DESC NULLS LAST".
    size_t s = next(from);
    size_t e = to;
    auto trim = [&] {
      while (e > s && IsSpaceTok(t_[e - 1]))
        --e;
    };
    trim();
    if (s >= e)
      return;
    auto lastIs = [&](const char *kw) { return e > s && IsKeyword(t_[e - 1], kw); };
    if (lastIs("FIRST") || lastIs("LAST")) {
      size_t p = prev(e - 1);
      // FIRST or LAST is cut off only together with NULLS before it; otherwise it may be the
      // expression itself.
      if (p != SIZE_MAX && p >= s && IsKeyword(t_[p], "NULLS")) {
        e = p;
        trim();
      }
    }
    if (lastIs("ASC") || lastIs("DESC")) {
      --e;
      trim();
    }
    if (s >= e)
      return;
    out.push_back({s, out.size(), {Made(Tok::Punct, QStringLiteral("("))}});
    out.push_back({e,
                   out.size(),
                   {Made(Tok::Punct, QStringLiteral(")")), Made(Tok::Space, QStringLiteral(" ")),
                    Made(Tok::Word, QStringLiteral("COLLATE")), Made(Tok::Space, QStringLiteral(" ")),
                    Made(Tok::Word, QStringLiteral("PL"))}});
  }

  // Every ORDER BY and GROUP BY, at every depth; a term that names a collation keeps its own.
  void orderInPolish() {
    std::vector<Insertion> inserts;
    for (size_t i = 0; i < t_.size(); ++i) {
      if (!IsKeyword(t_[i], "ORDER") && !IsKeyword(t_[i], "GROUP"))
        continue;
      const size_t by = next(i + 1);
      // ORDER and GROUP count only with BY after them.
      if (by >= t_.size() || !IsKeyword(t_[by], "BY"))
        continue;
      size_t start = by + 1;
      bool collated = false;
      int depth = 0;
      for (size_t j = start;; ++j) {
        // The size is tested first, so no token is read past the end. At depth 0 a ")" closes the
        // subquery or window that holds the list, not a part of a term.
        const bool end = j >= t_.size() || (depth == 0 && (EndsOrderList(t_[j]) || IsPunct(t_[j], ")")));
        // Commas inside parentheses do not part terms: "substr(a, 1, 2), b" has two terms, not
        // four.
        if (end || (depth == 0 && IsPunct(t_[j], ","))) {
          if (!collated)
            collateTerm(start, j, inserts);
          if (end)
            break;
          start = j + 1;
          collated = false;
          continue;
        }
        if (IsPunct(t_[j], "("))
          ++depth;
        else if (IsPunct(t_[j], ")"))
          --depth;
        else if (IsKeyword(t_[j], "COLLATE"))
          collated = true;
      }
    }
    // From the end, so that every position still names the token it was taken from.
    std::sort(inserts.begin(), inserts.end(), [](const Insertion &a, const Insertion &b) {
      // Later positions come first. At equal positions the higher seq goes in first, and the lower
      // one, put in at the same place, then ends up before it.
      return a.at != b.at ? a.at > b.at : a.seq > b.seq;
    });
    for (const Insertion &ins : inserts)
      t_.insert(t_.begin() + ptrdiff_t(ins.at), ins.tokens.begin(), ins.tokens.end());
  }

  // Maps a type name of the dialect to a field type. The length matters only for character types,
  // where a missing or zero one becomes 1; other types ignore it. An unknown name gives no value,
  // which alter turns into an error.
  static std::optional<FieldDef> TypeFromSql(const QString &name, const QString &type, int n1) {
    QString t = type.toUpper();
    FieldDef f{name, FieldType::Alpha, 0, false};
    if (t == QLatin1String("CHAR") || t == QLatin1String("VARCHAR") || t == QLatin1String("CHARACTER"))
      f.size = n1 > 0 ? n1 : 1;
    else if (t == QLatin1String("SMALLINT"))
      f.type = FieldType::Short;
    else if (t == QLatin1String("INTEGER") || t == QLatin1String("INT"))
      f.type = FieldType::Long;
    else if (t == QLatin1String("MONEY"))
      f.type = FieldType::Money;
    else if (t == QLatin1String("NUMERIC") || t == QLatin1String("FLOAT") || t == QLatin1String("DECIMAL"))
      f.type = FieldType::Number;
    else if (t == QLatin1String("BOOLEAN"))
      f.type = FieldType::Logical;
    else if (t == QLatin1String("DATE"))
      f.type = FieldType::Date;
    else if (t == QLatin1String("TIME"))
      f.type = FieldType::Time;
    else if (t == QLatin1String("TIMESTAMP"))
      f.type = FieldType::Timestamp;
    else if (t == QLatin1String("BLOB") || t == QLatin1String("MEMO"))
      f.type = FieldType::Memo;
    else if (t == QLatin1String("AUTOINC"))
      f.type = FieldType::AutoInc;
    else
      return std::nullopt;
    return f;
  }

  // ALTER TABLE "t" ADD "f" TYPE[(n[,m])] [, ADD …] [, DROP "f"]
  TranslatedSql alter(size_t at) {
    // Reads clause after clause into addFields and dropFields and leaves the SQL text empty;
    // Query::exec makes the changes from the lists. For ADD "Opis" CHAR(20), DROP "Stary" it
    // yields a character field of size 20 and one name to drop.
    TranslatedSql out;
    out.kind = TranslatedSql::Kind::AlterTable;
    size_t i = next(at + 1);
    if (i >= t_.size() || !IsWord(t_[i], "TABLE"))
      Bad(QStringLiteral("oczekiwano TABLE"), src_);
    i = next(i + 1);
    if (i >= t_.size())
      Bad(QStringLiteral("brak nazwy tabeli"), src_);
    TableRef ref = resolve(t_[i].text);
    // The structure of a table in the common folder may not be changed through this statement.
    if (ref.schema != QLatin1String("main"))
      Bad(QStringLiteral("zmiana struktury tabeli wspólnej"), src_);
    out.alterTable = ref.name;
    i = next(i + 1);
    for (;;) {
      if (i >= t_.size())
        break;
      bool add = IsWord(t_[i], "ADD"), drop = IsWord(t_[i], "DROP");
      if (!add && !drop)
        Bad(QStringLiteral("oczekiwano ADD lub DROP"), src_);
      i = next(i + 1);
      if (i < t_.size() && IsWord(t_[i], "COLUMN"))
        i = next(i + 1);
      if (i >= t_.size())
        Bad(QStringLiteral("brak nazwy pola"), src_);
      QString field = t_[i].text;
      i = next(i + 1);
      if (add) {
        if (i >= t_.size() || t_[i].type != Tok::Word)
          Bad(QStringLiteral("brak typu pola ") + field, src_);
        QString type = t_[i].text;
        int n1 = 0;
        i = next(i + 1);
        if (i < t_.size() && t_[i].text == QLatin1String("(")) {
          i = next(i + 1);
          // Only the first number is kept: NUMERIC(10,2) gives 10, and the rest up to ")" is
          // skipped.
          if (i < t_.size() && t_[i].type == Tok::Number)
            n1 = t_[i].text.toInt();
          while (i < t_.size() && t_[i].text != QLatin1String(")"))
            ++i;
          i = next(i + 1);
        }
        auto f = TypeFromSql(field, type, n1);
        if (!f)
          Bad(QStringLiteral("nieznany typ pola ") + type, src_);
        out.addFields.push_back(*f);
      } else {
        out.dropFields << field;
      }
      if (i < t_.size() && t_[i].text == QLatin1String(","))
        i = next(i + 1);
      else if (i < t_.size() && t_[i].text == QLatin1String(";"))
        i = next(i + 1);
    }
    return out;
  }

  // ---- the standard forms the engine knows and SQLite writes otherwise

  static bool IsPunct(const Tok &t, const char *p) {
    return t.type == Tok::Punct && t.text == QLatin1String(p);
  }
  // A token made here: its SQL is fixed, never looked up as a field.
  static Tok Made(Tok::Type type, const QString &sql) {
    Tok t{type, sql};
    // The output set here makes both rewriteStandardForms and translate pass the token by.
    t.out = sql;
    return t;
  }
  // Expects the position of a "(" and gives that of its partner, counting nested pairs. Raises an
  // error when the statement ends first.
  size_t closing(size_t open) const {
    int depth = 0;
    for (size_t i = open; i < t_.size(); ++i) {
      if (IsPunct(t_[i], "("))
        ++depth;
      else if (IsPunct(t_[i], ")") && --depth == 0)
        return i;
    }
    Bad(QStringLiteral("brak nawiasu zamykającego"), src_);
  }
  // A word at the parentheses' own level within [from, to).
  size_t topWord(size_t from, size_t to, const char *kw) const {
    // Depth counts from the given start, so callers begin just after the opening parenthesis.
    // Words inside nested calls are passed over, so the AS or FROM of an inner expression is not
    // found here.
    int depth = 0;
    for (size_t i = from; i < to; ++i) {
      if (IsPunct(t_[i], "("))
        ++depth;
      else if (IsPunct(t_[i], ")"))
        --depth;
      else if (depth == 0 && IsWord(t_[i], kw))
        return i;
    }
    return SIZE_MAX;
  }
  // Copies the tokens, since the caller later erases the originals from the list. A range holding
  // only blanks is an error, so no call is built with an empty argument.
  std::vector<Tok> span(size_t from, size_t to) const {
    std::vector<Tok> out(t_.begin() + from, t_.begin() + to);
    bool any = std::any_of(out.begin(), out.end(), [](const Tok &t) { return t.type != Tok::Space; });
    if (!any)
      Bad(QStringLiteral("brak wyrażenia"), src_);
    return out;
  }
  // name(args…) with the arguments separated by commas.
  std::vector<Tok> call(const QString &name, const std::vector<std::vector<Tok>> &args) {
    std::vector<Tok> out{Made(Tok::Word, name), Made(Tok::Punct, QStringLiteral("("))};
    for (size_t a = 0; a < args.size(); ++a) {
      if (a > 0)
        out.push_back(Made(Tok::Punct, QStringLiteral(",")));
      out.insert(out.end(), args[a].begin(), args[a].end());
    }
    out.push_back(Made(Tok::Punct, QStringLiteral(")")));
    return out;
  }

  // From the end, so that a form inside another is rewritten first and nothing made here is
  // read again.
  void rewriteStandardForms() {
    for (size_t i = t_.size(); i-- > 0;) {
      if (t_[i].type != Tok::Word || !t_[i].out.isEmpty())
        continue;
      const size_t open = next(i + 1);
      if (open >= t_.size() || !IsPunct(t_[open], "("))
        continue;
      std::vector<Tok> made;
      if (IsWord(t_[i], "EXTRACT") || IsWord(t_[i], "SUBSTRING") || IsWord(t_[i], "TRIM") ||
          IsWord(t_[i], "CAST")) {
        const size_t close = closing(open);
        if (IsWord(t_[i], "EXTRACT"))
          made = extract(open, close);
        else if (IsWord(t_[i], "SUBSTRING"))
          made = substring(open, close);
        else if (IsWord(t_[i], "TRIM"))
          made = trim(open, close);
        else
          made = cast(open, close);
        // An empty result means the form needs no change, as with TRIM(x), and the tokens stay as
        // they are.
        if (made.empty())
          continue;
        // Replaces everything from the name to its closing parenthesis. The loop only goes on to
        // smaller positions, which the changed length does not move.
        t_.erase(t_.begin() + i, t_.begin() + close + 1);
        t_.insert(t_.begin() + i, made.begin(), made.end());
      }
    }
  }
  // EXTRACT(MONTH FROM Data) becomes CAST(strftime('%m', Data) AS INTEGER). The cast is needed
  // because strftime gives text: March would be '03' instead of 3.
  std::vector<Tok> extract(size_t open, size_t close) {
    const size_t part = next(open + 1);
    const char *format = nullptr;
    if (part < close && IsWord(t_[part], "YEAR"))
      format = "%Y";
    else if (part < close && IsWord(t_[part], "MONTH"))
      format = "%m";
    else if (part < close && IsWord(t_[part], "DAY"))
      format = "%d";
    const size_t from = part < close ? next(part + 1) : close;
    if (!format || from >= close || !IsWord(t_[from], "FROM"))
      Bad(QStringLiteral("nieobsługiwana postać EXTRACT"), src_);
    std::vector<Tok> inner =
        call(QStringLiteral("strftime"),
             {{Made(Tok::SQuote, SqlString(QString::fromLatin1(format)))}, span(from + 1, close)});
    inner.insert(inner.end(),
                 {Made(Tok::Space, QStringLiteral(" ")), Made(Tok::Word, QStringLiteral("AS")),
                  Made(Tok::Space, QStringLiteral(" ")), Made(Tok::Word, QStringLiteral("INTEGER"))});
    return call(QStringLiteral("CAST"), {inner});
  }
  // SUBSTRING(x FROM 2 FOR 3) becomes substr(x,2,3). Without FOR the third argument is left out,
  // and substr then runs to the end of the text.
  std::vector<Tok> substring(size_t open, size_t close) {
    const size_t from = topWord(open + 1, close, "FROM");
    if (from == SIZE_MAX)
      return {}; // SUBSTRING(x, a, b) the engine knows
    const size_t forAt = topWord(from + 1, close, "FOR");
    std::vector<std::vector<Tok>> args{span(open + 1, from),
                                       span(from + 1, forAt == SIZE_MAX ? close : forAt)};
    if (forAt != SIZE_MAX)
      args.push_back(span(forAt + 1, close));
    return call(QStringLiteral("substr"), args);
  }
  // TRIM(LEADING '0' FROM x) becomes ltrim(x,'0'). The arguments change places, because SQLite
  // wants the text first and the characters to remove second.
  std::vector<Tok> trim(size_t open, size_t close) {
    const size_t from = topWord(open + 1, close, "FROM");
    if (from == SIZE_MAX)
      return {}; // TRIM(x)
    QString name = QStringLiteral("trim");
    size_t start = next(open + 1);
    if (start < from &&
        (IsWord(t_[start], "BOTH") || IsWord(t_[start], "LEADING") || IsWord(t_[start], "TRAILING"))) {
      if (IsWord(t_[start], "LEADING"))
        name = QStringLiteral("ltrim");
      else if (IsWord(t_[start], "TRAILING"))
        name = QStringLiteral("rtrim");
      start = next(start + 1);
    }
    std::vector<std::vector<Tok>> args{span(from + 1, close)};
    // After "BOTH FROM x" nothing is left before FROM, so only the text is passed and SQLite
    // removes blanks.
    if (start < from)
      args.push_back(span(start, from));
    return call(name, args);
  }
  std::vector<Tok> cast(size_t open, size_t close) {
    // Taken at the cast's own level, so the AS of a nested CAST is not mistaken for this one.
    const size_t as = topWord(open + 1, close, "AS");
    const size_t typeAt = as == SIZE_MAX ? close : next(as + 1);
    if (typeAt >= close || t_[typeAt].type != Tok::Word)
      Bad(QStringLiteral("nieobsługiwana postać CAST"), src_);
    // The type's size in parentheses says nothing SQLite keeps.
    const size_t after = next(typeAt + 1);
    // Only one parenthesised size may follow the type, as in VARCHAR(20), and nothing after it.
    if (after < close && (!IsPunct(t_[after], "(") || next(closing(after) + 1) != close))
      Bad(QStringLiteral("nieobsługiwana postać CAST"), src_);
    const QString type = t_[typeAt].text.toUpper();
    std::vector<Tok> value = span(open + 1, as);
    auto castTo = [&](const char *sqliteType) {
      std::vector<Tok> inner = value;
      inner.insert(inner.end(),
                   {Made(Tok::Space, QStringLiteral(" ")), Made(Tok::Word, QStringLiteral("AS")),
                    Made(Tok::Space, QStringLiteral(" ")), Made(Tok::Word, QString::fromLatin1(sqliteType))});
      return call(QStringLiteral("CAST"), {inner});
    };
    static const QStringList text{QStringLiteral("CHAR"),      QStringLiteral("VARCHAR"),
                                  QStringLiteral("CHARACTER"), QStringLiteral("MEMO"),
                                  QStringLiteral("BLOB"),      QStringLiteral("TEXT")};
    static const QStringList integer{QStringLiteral("SMALLINT"), QStringLiteral("INTEGER"),
                                     QStringLiteral("INT"), QStringLiteral("BOOLEAN"),
                                     QStringLiteral("AUTOINC")};
    static const QStringList real{QStringLiteral("NUMERIC"), QStringLiteral("FLOAT"),
                                  QStringLiteral("DECIMAL"), QStringLiteral("MONEY"), QStringLiteral("REAL")};
    if (text.contains(type))
      return castTo("TEXT");
    if (integer.contains(type))
      return castTo("INTEGER");
    if (real.contains(type))
      return castTo("REAL");
    // Dates keep the stored form the program reads back.
    if (type == QLatin1String("DATE"))
      return call(QStringLiteral("date"), {value});
    if (type == QLatin1String("TIME"))
      return call(QStringLiteral("time"), {value});
    if (type == QLatin1String("TIMESTAMP"))
      return call(QStringLiteral("datetime"), {value});
    Bad(QStringLiteral("nieznany typ ") + t_[typeAt].text, src_);
  }

  // The kinds of the select list's columns (see TranslatedSql::resultTypes).
  std::vector<std::optional<FieldType>> resultTypes(size_t first) const {
    std::vector<std::vector<const Tok *>> items(1);
    int depth = 0;
    for (size_t i = first + 1; i < t_.size(); ++i) {
      const Tok &t = t_[i];
      // Blanks and tokens emptied earlier are left out, so the checks below can go by the number
      // of tokens.
      if (t.type == Tok::Space || (t.out.isEmpty() && t.text.isEmpty()))
        continue;
      if (IsPunct(t, "("))
        ++depth;
      else if (IsPunct(t, ")"))
        --depth;
      if (depth == 0 && (IsWord(t, "FROM") || t.text == QLatin1String("\x01table")))
        break;
      if (depth == 0 && IsPunct(t, ",")) {
        items.emplace_back();
        continue;
      }
      items.back().push_back(&t);
    }
    std::vector<std::optional<FieldType>> out;
    for (std::vector<const Tok *> item : items) {
      // DISTINCT or ALL belongs to the whole list and is removed from the first item only; out is
      // empty just for that one.
      if (!item.empty() && (IsWord(*item.front(), "DISTINCT") || IsWord(*item.front(), "ALL")) && out.empty())
        item.erase(item.begin());
      // A star stands for an unknown number of columns here, so positions could no longer match
      // and no types are given at all.
      if ((item.size() == 1 && IsPunct(*item[0], "*")) ||
          (item.size() == 3 && IsPunct(*item[1], ".") && IsPunct(*item[2], "*")))
        return {};
      // Without its name: "x AS n" or "x n".
      if (item.size() >= 3 && IsWord(*item[item.size() - 2], "AS"))
        item.resize(item.size() - 2);
      else if (item.size() >= 2 && item.back()->type == Tok::Word && !item.back()->isColumn &&
               item[item.size() - 2]->type != Tok::Punct)
        item.pop_back();
      else if (item.size() >= 2 && item.back()->type == Tok::Word && !item.back()->isColumn &&
               IsPunct(*item[item.size() - 2], ")"))
        item.pop_back();
      auto column = [](const std::vector<const Tok *> &c) -> const Tok * {
        if (c.size() == 1 && c[0]->isColumn)
          return c[0];
        if (c.size() == 3 && IsPunct(*c[1], ".") && c[2]->isColumn)
          return c[2];
        return nullptr;
      };
      std::optional<FieldType> type;
      if (const Tok *c = column(item)) {
        type = c->colType;
      } else if (item.size() >= 4 && IsPunct(*item[1], "(") && IsPunct(*item.back(), ")")) {
        const Tok *arg = column(std::vector<const Tok *>(item.begin() + 2, item.end() - 1));
        const bool sumLike = IsWord(*item[0], "SUM") || IsWord(*item[0], "AVG");
        const bool minMax = IsWord(*item[0], "MIN") || IsWord(*item[0], "MAX");
        // MIN and MAX return one of the column's own values and so keep its type. SUM and AVG keep
        // it only for money; COUNT and the rest get none. An autoincrement column's extreme is
        // reported as a plain long number.
        if (arg && (minMax || (sumLike && arg->colType == FieldType::Money)))
          type = arg->colType == FieldType::AutoInc ? FieldType::Long : arg->colType;
      }
      out.push_back(type);
    }
    return out;
  }

  const QString &src_;
  const Database &db_;
  const TableSource &source_;
  const bool polishOrder_;
  std::vector<Tok> t_;
  std::vector<TableUse> tables_;
};

} // namespace

TranslatedSql TranslateLocalSql(const QString &text, const Database &db, const TableSource &source,
                                bool polishOrder) {
  Translator t(text, db, source, polishOrder);
  return t.run();
}

// The guard installed on the connection points to this object, so it must be gone before the
// object is.
Query::~Query() {
  close();
}

// Puts the query's limits on the connection for the time of a scope and takes them off again, also
// when a step throws. They belong to the whole connection, so they must not outlast the stepping.
class Query::Bounds {
public:
  explicit Bounds(Query &q) : q_(q), h_(q.db_.handle()), temp_(q.tempBound_) {
    q_.broken_ = false;
    if (q_.tempBound_)
      q_.tempBound_->exceeded = false;
    // sqlite3_limit returns the former value, which the destructor puts back; -1 in oldLength_
    // means the limit was not touched.
    if (q_.valueLimit_ > 0)
      oldLength_ = sqlite3_limit(h_, SQLITE_LIMIT_LENGTH, q_.valueLimit_);
    if (q_.breakCheck_)
      sqlite3_progress_handler(h_, 4000, &Bounds::Progress, &q_);
  }
  ~Bounds() {
    if (oldLength_ >= 0)
      sqlite3_limit(h_, SQLITE_LIMIT_LENGTH, oldLength_);
    if (q_.breakCheck_)
      sqlite3_progress_handler(h_, 0, nullptr, nullptr);
  }
  Bounds(const Bounds &) = delete;
  Bounds &operator=(const Bounds &) = delete;

private:
  // Called by SQLite in the midst of a step. No exception may pass through its C code, so one
  // thrown by the check counts as a request to stop. A non-zero result interrupts the statement,
  // and broken_ lets rethrowBounded tell this from other errors.
  static int Progress(void *self) {
    auto *q = static_cast<Query *>(self);
    try {
      if (q->breakCheck_())
        q->broken_ = true;
    } catch (...) {
      q->broken_ = true;
    }
    return q->broken_ ? 1 : 0;
  }
  Query &q_;
  sqlite3 *h_;
  TempSpaceScope temp_;
  int oldLength_ = -1;
};

// Must be called from inside a catch block, since the final throw passes on the exception being
// handled. A stop asked for by the user comes first, then the three limits, each with its own
// message; anything else goes on unchanged.
void Query::rethrowBounded(const DbError &e, qint64 copyLimit) const {
  if (broken_)
    throw Abort();
  // The low byte is the primary result code, so extended codes of the same error match too.
  const int code = sqlite3_errcode(db_.handle()) & 0xFF;
  constexpr qint64 kMb = 1024 * 1024;
  if (tempBound_ && tempBound_->exceeded)
    throw DbError(
        DbErrorKind::General,
        QStringLiteral("Wynik zapytania przekracza %1 MB").arg(std::max<qint64>(1, tempBound_->limit / kMb)),
        e.detail());
  if (valueLimit_ > 0 && code == SQLITE_TOOBIG)
    throw DbError(
        DbErrorKind::BadValue,
        QStringLiteral("Wartość w wyniku przekracza %1 MB").arg(std::max<qint64>(1, valueLimit_ / kMb)),
        e.detail());
  // SQLITE_FULL is what SQLite reports when a database reaches its max_page_count, the bound that
  // BoundPrivateStoreGrowth sets. Only callers that pass a copy limit get this message.
  if (copyLimit > 0 && code == SQLITE_FULL)
    throw DbError(
        DbErrorKind::General,
        QStringLiteral("Wynik zapytania przekracza %1 MB").arg(std::max<qint64>(1, copyLimit / kMb)),
        e.detail());
  throw;
}

// Parameters are cleared with the old statement, so values have to be bound after the text is set.
// If the translation fails, the query is closed but keeps its previous statement.
void Query::setSql(const QString &text) {
  close();
  t_ = TranslateLocalSql(text, db_, source_, polishOrder_);
  params_.clear();
}

// SQLite calls this while it prepares a statement, for each kind of access. For reads and writes a
// is the table and b the column, if there is one; for functions b is the name.
int Query::Authorize(void *self, int action, const char *a, const char *b, const char *schema, const char *) {
  auto *q = static_cast<Query *>(self);
  auto text = [](const char *s) { return s ? QString::fromUtf8(s) : QString(); };
  switch (action) {
  case SQLITE_SELECT:
  case SQLITE_RECURSIVE:
    return SQLITE_OK;
  case SQLITE_FUNCTION: {
    // Functions that reach files or the engine's internals are no part of a report.
    static const char *const kRefused[] = {"load_extension", "readfile", "writefile", "fts3_tokenizer",
                                           "edit"};
    for (const char *f : kRefused)
      if (b && qstricmp(b, f) == 0)
        return SQLITE_DENY;
    return SQLITE_OK;
  }
  case SQLITE_INSERT:
    // The one write allowed into the temporary schema: the insert into the table copyInto is
    // filling at that moment.
    if (!q->copyTarget_.isEmpty() && text(schema) == QLatin1String("temp") && text(a) == q->copyTarget_)
      return SQLITE_OK;
    [[fallthrough]];
  case SQLITE_UPDATE:
  case SQLITE_DELETE:
    // Rows of the database's own and the common tables; never the connection's private ones nor
    // the engine's catalogue.
    return q->guardedWrites_ && text(schema) != QLatin1String("temp") &&
                   !text(a).startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
               ? SQLITE_OK
               : SQLITE_DENY;
  case SQLITE_READ:
    switch (q->guard_(text(schema), text(a), text(b))) {
    case ReadAccess::Allow:
      return SQLITE_OK;
    case ReadAccess::Hide:
      // SQLite then reads the column as null and the statement goes on, whereas a refusal stops it
      // from being prepared.
      return SQLITE_IGNORE;
    case ReadAccess::Refuse:
      return SQLITE_DENY;
    }
    return SQLITE_DENY;
  default:
    return SQLITE_DENY;
  }
}

void Query::removeGuard() {
  // The flag keeps a query from clearing an authorizer it has not set itself.
  if (guardInstalled_) {
    sqlite3_set_authorizer(db_.handle(), nullptr, nullptr);
    guardInstalled_ = false;
  }
}

// False means that the column has no known declared type, or that there is no such column or open
// statement; *type is then left unchanged.
bool Query::columnType(int c, FieldType *type) const {
  if (!st_ || c < 0 || c >= static_cast<int>(typed_.size()) || !typed_[c])
    return false;
  *type = colTypes_[c];
  return true;
}

// Brings dates, times, flags and small integers to the form in which they are bound: 1 February
// 2011 becomes the text 2011-02-01 and true becomes 1. Other types pass unchanged.
void Query::bind(const QString &name, const QVariant &value) {
  QVariant v = value;
  switch (value.typeId()) {
  case QMetaType::QDate:
    v = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    break;
  case QMetaType::QDateTime:
    v = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    break;
  case QMetaType::Bool:
    v = qint64(value.toBool() ? 1 : 0);
    break;
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Short:
    v = value.toLongLong();
    break;
  default:
    break;
  }
  // Upper case here and in bindParams makes parameter names independent of case.
  params_.insert(name.toUpper(), v);
}

// On success the guard stays on, because SQLite may prepare the statement again at its first step;
// the caller has to remove it. On failure it is removed here, as no statement is left to watch.
std::unique_ptr<Statement> Query::guardedStatement(const QString &sql) {
  if (guard_ && !guardInstalled_) {
    sqlite3_set_authorizer(db_.handle(), &Query::Authorize, this);
    guardInstalled_ = true;
  }
  try {
    return std::make_unique<Statement>(db_.handle(), sql);
  } catch (const DbError &) {
    const bool refused = guard_ && sqlite3_errcode(db_.handle()) == SQLITE_AUTH;
    removeGuard();
    if (refused)
      Bad(QStringLiteral("niedozwolony odczyt danych"), t_.sql);
    throw;
  }
}

void Query::bindParams(Statement &st) const {
  for (int i = 1; i <= sqlite3_bind_parameter_count(st.get()); ++i) {
    // SQLite gives the name with its leading colon, which mid(1) cuts off. Parameters are numbered
    // from 1.
    QString n = QString::fromUtf8(sqlite3_bind_parameter_name(st.get(), i)).mid(1).toUpper();
    // A parameter without a value is an error instead of silently being null. Values bound under
    // names the statement does not use are ignored.
    if (!params_.contains(n))
      throw DbError(DbErrorKind::BadSql, QStringLiteral("Błąd wyrażenia SQL: brak wartości parametru ") + n);
    st.bind(i, params_.value(n));
  }
}

void Query::prepare() {
  if (t_.sql.isEmpty())
    Bad(QStringLiteral("puste polecenie"), QString());
  st_ = guardedStatement(t_.sql);
  // Both tests are needed: the first goes by the leading word, the second by what SQLite found the
  // prepared statement to do.
  if (selectOnly_ && (t_.kind != TranslatedSql::Kind::Select || !sqlite3_stmt_readonly(st_->get()))) {
    st_.reset();
    Bad(QStringLiteral("dozwolone jest tylko polecenie SELECT"), t_.sql);
  }
  bindParams(*st_);
  colTypes_.assign(st_->columnCount(), FieldType::Alpha);
  typed_.assign(st_->columnCount(), 0);
  for (int c = 0; c < st_->columnCount(); ++c) {
    const char *decl = sqlite3_column_decltype(st_->get(), c);
    // SQLite declares a type only for results taken straight from a column; expressions stay
    // untyped, and value() returns them in stored form.
    if (!decl)
      continue;
    // Only declarations starting with DZ_ count, so a plain SQLite type name does not lead to a
    // conversion.
    if (auto f = FieldFromDeclared(QStringLiteral("x"), QString::fromUtf8(decl));
        f && QString::fromUtf8(decl).startsWith(QLatin1String("DZ_"))) {
      colTypes_[c] = f->type;
      typed_[c] = 1;
    }
  }
}

// Prepares and binds but reads no row; the first next() does that and also takes off the guard.
void Query::open() {
  if (t_.kind != TranslatedSql::Kind::Select)
    Bad(QStringLiteral("oczekiwano SELECT"), t_.sql);
  prepare();
}

bool Query::next() {
  if (!st_)
    return false;
  // The engine prepares a statement again only before its first row: once it runs, the guard has
  // seen all it reads and the connection is free for other statements.
  struct Unguard {
    Query &q;
    ~Unguard() { q.removeGuard(); }
  } unguard{*this};
  Bounds bounds(*this);
  try {
    if (st_->step())
      return true;
  } catch (const DbError &e) {
    rethrowBounded(e);
  }
  // The statement is kept after the last row, so column names and types can still be read until
  // close().
  st_->reset();
  return false;
}

void Query::close() {
  st_.reset();
  removeGuard();
}

int Query::exec() {
  if (selectOnly_)
    Bad(QStringLiteral("dozwolone jest tylko polecenie SELECT"), t_.sql);
  if (t_.kind == TranslatedSql::Kind::AlterTable) {
    // One transaction covers all clauses, and the commit is reached only if each of them
    // succeeded.
    Database::Transaction tr(db_);
    for (const FieldDef &f : t_.addFields)
      db_.addField(t_.alterTable, f);
    for (const QString &f : t_.dropFields) {
      // Held here: the field found points into it.
      const TableDef def = db_.tableDef(t_.alterTable);
      const FieldDef *fd = def.findField(f);
      if (!fd)
        throw DbError(DbErrorKind::FieldMissing,
                      QStringLiteral("Brak pola %1 w zbiorze %2").arg(f, t_.alterTable.toUpper()));
      db_.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                   .arg(QuoteIdentifier(t_.alterTable), QuoteIdentifier(fd->name)));
    }
    tr.commit();
    return 0;
  }
  if (t_.kind == TranslatedSql::Kind::Select)
    Bad(QStringLiteral("polecenie SELECT wymaga otwarcia"), t_.sql);
  Database::Transaction tr(db_);
  int n = 0;
  {
    // The guard stays while the statement runs (the engine may prepare it again) and goes before
    // the commit.
    struct Unguard {
      Query &q;
      ~Unguard() { q.removeGuard(); }
    } unguard{*this};
    prepare();
    Bounds bounds(*this);
    try {
      // A changing statement normally ends at the first step; the loop also runs through any rows
      // it returns.
      while (st_->step()) {
      }
    } catch (const DbError &e) {
      st_.reset();
      rethrowBounded(e);
    }
    // Read before the commit and any other statement, since the count belongs to the connection's
    // latest change.
    n = sqlite3_changes(db_.handle());
    st_.reset();
  }
  tr.commit();
  return n;
}

// Allows the temporary database to grow by about maxBytes from its present size and returns the
// old bound for RestorePrivateStoreBound. With 4096-byte pages, 10 in use and 1 MB allowed, the
// new bound is 10 + 256 = 266 pages. At least one page is granted, and the floor of 512 rules out
// a division by zero.
qint64 BoundPrivateStoreGrowth(Database &db, qint64 maxBytes) {
  const qint64 pageSize = db.scalar(QStringLiteral("PRAGMA temp.page_size")).toLongLong();
  const qint64 pages = db.scalar(QStringLiteral("PRAGMA temp.page_count")).toLongLong();
  const qint64 previous = db.scalar(QStringLiteral("PRAGMA temp.max_page_count")).toLongLong();
  db.exec(QStringLiteral("PRAGMA temp.max_page_count = %1")
              .arg(pages + std::max<qint64>(1, maxBytes / std::max<qint64>(512, pageSize))));
  return previous;
}

void RestorePrivateStoreBound(Database &db, qint64 pages) {
  db.exec(QStringLiteral("PRAGMA temp.max_page_count = %1").arg(pages));
}

namespace {

// The statement as the part of an outer one: its closing ";" would end that one.
QString InnerSelect(const QString &sql) {
  // Expects translated SQL, in which Lex has left no comments, so a closing ";" is the last
  // character once blanks are trimmed.
  QString select = sql.trimmed();
  if (select.endsWith(QLatin1Char(';')))
    select.chop(1);
  return select;
}

// A LIMIT of the statement itself lets the engine keep only those rows while it sorts; the line
// ends keep the statement's text apart.
QString LimitedSelect(const QString &sql, qint64 maxRows) {
  // Any occurrence of the word, even inside a name or a text, leads to the wrapped form. That form
  // fits a statement with its own LIMIT as well, while a second LIMIT added behind the first would
  // be a syntax error.
  const QString select = InnerSelect(sql);
  return !select.contains(QLatin1String("LIMIT"), Qt::CaseInsensitive)
             ? select + QStringLiteral("\nLIMIT %1").arg(maxRows)
             : QStringLiteral("SELECT * FROM (\n%1\n) LIMIT %2").arg(select).arg(maxRows);
}

} // namespace

// Copies at most maxRows rows, numbered from 1, and leaves the query closed. The insert statement
// takes the row number as its first parameter and the result's columns from the second on.
qint64 Query::copyFirstRows(Statement &insert, qint64 maxRows, qint64 maxBytes) {
  if (t_.kind != TranslatedSql::Kind::Select)
    Bad(QStringLiteral("oczekiwano SELECT"), t_.sql);
  close();
  // Stepped here rather than run as one INSERT … SELECT: the engine sorts a plain SELECT with a
  // LIMIT keeping only those rows, an INSERT's SELECT several times slower.
  st_ = guardedStatement(LimitedSelect(t_.sql, maxRows));
  bindParams(*st_);
  const qint64 n = copyNext(insert, 1, maxRows, maxBytes, false);
  close();
  return n;
}

// Copies on from where the statement stands, so a long result can be fetched in portions; the
// caller passes the row number to continue with. maxBytes sets no bound, it only supplies the size
// named in the error when the store is full.
qint64 Query::copyNext(Statement &insert, qint64 firstRowNo, qint64 maxRows, qint64 maxBytes,
                       bool fromCurrent, const std::function<bool()> &enough, bool *ended) {
  if (ended)
    *ended = false;
  if (!st_) {
    if (ended)
      *ended = true;
    return 0;
  }
  struct Unguard {
    Query &q;
    ~Unguard() { q.removeGuard(); }
  } unguard{*this};
  Bounds bounds(*this);
  sqlite3_stmt *from = st_->get();
  sqlite3_stmt *to = insert.get();
  const int columns = sqlite3_column_count(from);
  qint64 n = 0;
  try {
    // Stopping at maxRows does not show whether rows remain: for a result of exactly 100 rows and
    // a limit of 100, *ended stays false and the next call returns 0 and sets it.
    while (n < maxRows) {
      // With fromCurrent the row already read by an earlier step is copied first; stepping before
      // it would lose that row.
      if (!fromCurrent || n > 0) {
        if (!st_->step()) {
          st_->reset();
          if (ended)
            *ended = true;
          break;
        }
      }
      // Out of the guard before the insert is prepared again for it (a guard installed or removed
      // expires the connection's statements).
      removeGuard();
      sqlite3_bind_int64(to, 1, firstRowNo + n);
      for (int c = 0; c < columns; ++c)
        sqlite3_bind_value(to, c + 2, sqlite3_column_value(from, c));
      if (sqlite3_step(to) != SQLITE_DONE) {
        // Taken before the reset, as the connection's message describes only its latest call. The
        // error thrown here is caught below, where a full store gets its own wording.
        const QString message = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
        sqlite3_reset(to);
        throw DbError(DbErrorKind::General, message);
      }
      sqlite3_reset(to);
      ++n;
      // Asked after each copied row, so at least one row is copied before it can stop the loop.
      if (enough && enough())
        break;
    }
  } catch (const DbError &e) {
    rethrowBounded(e, maxBytes);
  }
  return n;
}

// Runs the whole result into a temporary table as a single INSERT and returns the number of rows.
// It uses a statement of its own, so the query itself stays closed afterwards.
qint64 Query::copyInto(const QString &tempTable, const QString &through) {
  if (t_.kind != TranslatedSql::Kind::Select)
    Bad(QStringLiteral("oczekiwano SELECT"), t_.sql);
  close();
  // Declared before the statement and so destroyed after it; it also runs when preparing fails, so
  // the permission to write into the target does not outlast this call.
  struct Reset {
    Query &q;
    ~Reset() {
      q.copyTarget_.clear();
      q.removeGuard();
    }
  } reset{*this};
  copyTarget_ = tempTable;
  // The line ends keep the statement's text apart from what is around it.
  QString select = InnerSelect(t_.sql);
  if (!through.isEmpty())
    select = QStringLiteral("WITH dz_rows(dz_value) AS (\n") + select + QStringLiteral("\n) ") + through;
  const std::unique_ptr<Statement> st = guardedStatement(
      QStringLiteral("INSERT INTO temp.") + QuoteIdentifier(tempTable) + QLatin1Char(' ') + select);
  bindParams(*st);
  Bounds bounds(*this);
  try {
    while (st->step()) {
    }
  } catch (const DbError &e) {
    rethrowBounded(e);
  }
  return sqlite3_changes64(db_.handle());
}

int Query::columnCount() const {
  return st_ ? st_->columnCount() : 0;
}
QString Query::columnName(int c) const {
  return st_ ? st_->columnName(c) : QString();
}

// Typed columns are converted from their stored form and others come back as stored. A closed
// query or a column out of range gives an invalid value, not an error.
QVariant Query::value(int c) const {
  if (!st_ || c < 0 || c >= st_->columnCount())
    return {};
  QVariant s = st_->column(c);
  return typed_[c] ? FromStorage(colTypes_[c], s) : s;
}

// Skips the conversion that value() makes, for callers that need exactly what the database holds.
QVariant Query::storageValue(int c) const {
  if (!st_ || c < 0 || c >= st_->columnCount())
    return {};
  return st_->column(c);
}

QVariant Query::value(const QString &name) const {
  // With several columns of the same name the first one counts; an unknown name gives an invalid
  // value.
  for (int c = 0; c < columnCount(); ++c)
    if (SameNamePolish(columnName(c), name))
      return value(c);
  return {};
}

} // namespace dz
