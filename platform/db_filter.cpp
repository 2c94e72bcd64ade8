/*
 * Turns a filter written as text into an SQL condition with bound parameters. Lexer cuts the text
 * into tokens, Parser builds a FilterNode tree from them, and Emitter walks the tree, looks its
 * fields up in the table definition and writes the SQL. Strings and numbers leave the text as "?"
 * marks with their values in SqlFragment::params, so operands have to be generated in the order in
 * which they are written. Errors in the filter leave through Bad as a DbError. ReplaceParams works
 * on a finished fragment and puts other text in place of the marks.
 */
#include "platform/db_filter.h"

#include "platform/db_errors.h"

namespace dz {

namespace {

// Does not return; Parser::primary relies on that, since its default case ends here without a
// node.
[[noreturn]] void Bad(const QString &text, const QString &why) {
  throw DbError(DbErrorKind::BadFilter, QStringLiteral("Błędny filtr: ") + text, why);
}

// text holds the bare content: a Field comes without its brackets, a String without its quotes and
// with doubled quotes already made single.
struct Token {
  enum Type { End, Ident, Field, String, Number, Op, LParen, RParen, Comma } type;
  QString text;
};

// Keeps a reference to the text, which must outlive the lexer.
class Lexer {
public:
  explicit Lexer(const QString &s) : s_(s) {}
  std::vector<Token> run() {
    std::vector<Token> out;
    int i = 0;
    while (i < s_.size()) {
      QChar c = s_[i];
      if (c.isSpace()) {
        ++i;
        continue;
      }
      // Everything up to the next "]" is the name, so names with spaces work, and [OR] is a field
      // where a bare OR is a keyword.
      if (c == u'[') {
        int j = s_.indexOf(u']', i + 1);
        if (j < 0)
          Bad(s_, QStringLiteral("brak zamykającego nawiasu ]"));
        out.push_back({Token::Field, s_.mid(i + 1, j - i - 1)});
        i = j + 1;
      } else if (c == u'\'' || c == u'"') {
        QString v;
        int j = i + 1;
        for (;;) {
          if (j >= s_.size())
            Bad(s_, QStringLiteral("niezamknięty tekst"));
          if (s_[j] == c) {
            // A doubled quote stands for one quote inside the text: 'a''b' gives a'b.
            if (j + 1 < s_.size() && s_[j + 1] == c) {
              v += c;
              j += 2;
              continue;
            }
            break;
          }
          v += s_[j++];
        }
        out.push_back({Token::String, v});
        i = j + 1;
      } else if (c.isDigit() || (c == u'.' && i + 1 < s_.size() && s_[i + 1].isDigit())) {
        // Takes digits and points greedily, so "1.2.3" is one token here and is refused later by
        // Emitter::number. A minus is not part of the number; it becomes an operator of its own.
        int j = i;
        while (j < s_.size() && (s_[j].isDigit() || s_[j] == u'.'))
          ++j;
        out.push_back({Token::Number, s_.mid(i, j - i)});
        i = j;
      } else if (c.isLetter() || c == u'_' || c == u'@') {
        int j = i;
        while (j < s_.size() && (s_[j].isLetterOrNumber() || s_[j] == u'_' || s_[j] == u'@'))
          ++j;
        out.push_back({Token::Ident, s_.mid(i, j - i)});
        i = j;
      } else if (c == u'(') {
        out.push_back({Token::LParen, QStringLiteral("(")});
        ++i;
      } else if (c == u')') {
        out.push_back({Token::RParen, QStringLiteral(")")});
        ++i;
      } else if (c == u',') {
        out.push_back({Token::Comma, QStringLiteral(",")});
        ++i;
      } else {
        // The two-character operators must stand before their first characters, or "<=" would be
        // read as "<" and "=".
        static const QStringList ops{QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                     QStringLiteral("!="), QStringLiteral("="),  QStringLiteral("<"),
                                     QStringLiteral(">"),  QStringLiteral("+"),  QStringLiteral("-"),
                                     QStringLiteral("*"),  QStringLiteral("/")};
        bool found = false;
        for (const QString &op : ops)
          if (s_.mid(i, op.size()) == op) {
            out.push_back({Token::Op, op == QLatin1String("!=") ? QStringLiteral("<>") : op});
            i += op.size();
            found = true;
            break;
          }
        if (!found)
          Bad(s_, QStringLiteral("niedozwolony znak: ") + c);
      }
    }
    // The parser looks at t_[p_] without checking bounds; this closing token, which it does not
    // step past, makes that work.
    out.push_back({Token::End, {}});
    return out;
  }

private:
  const QString &s_;
};

using Node = std::unique_ptr<FilterNode>;

// The parser, the SQL writer and the tree's destruction recurse no deeper than the nesting (brackets,
// NOT, minus signs, function calls), and the engine's parser takes about twenty nested NOT; chains
// are written flat, and the engine refuses expressions deeper than 1000.
constexpr int kMaxNesting = 16;
// Counted over the whole filter, across brackets and function arguments; operand 1001 is refused.
constexpr int kMaxTerms = 1000;

Node Make(FilterNode::Kind k, QString text = {}) {
  auto n = std::make_unique<FilterNode>();
  n->kind = k;
  n->text = std::move(text);
  return n;
}

// Recursive descent with one method per level, from the loosest binding to the tightest: OR, AND,
// NOT, comparison, plus and minus, times and divide, unary minus, operand. "a = 1 OR b = 2 AND NOT
// c" therefore becomes Or(a = 1, And(b = 2, Not(c))).
class Parser {
public:
  Parser(const QString &src, std::vector<Token> t) : src_(src), t_(std::move(t)) {}
  Node parse() {
    Node n = orExpr();
    // Text left over after a full expression is an error, as in "a = 1 b".
    if (t_[p_].type != Token::End)
      Bad(src_, QStringLiteral("nieoczekiwane: ") + t_[p_].text);
    return n;
  }

private:
  bool keyword(const char *kw) {
    // Steps forward only on a match, so callers can try one keyword after another.
    if (t_[p_].type == Token::Ident && t_[p_].text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0) {
      ++p_;
      return true;
    }
    return false;
  }
  bool op(const char *o) {
    if (t_[p_].type == Token::Op && t_[p_].text == QLatin1String(o)) {
      ++p_;
      return true;
    }
    return false;
  }
  // Counts one level of nesting for as long as it lives.
  class Nest {
  public:
    explicit Nest(Parser &p) : p_(p) {
      // If this throws, the destructor does not run and depth_ stays raised, but the exception
      // ends the parse as well.
      if (++p_.depth_ > kMaxNesting)
        Bad(p_.src_, QStringLiteral("zbyt głębokie zagnieżdżenie (najwyżej %1 poziomów)").arg(kMaxNesting));
    }
    ~Nest() { --p_.depth_; }
    Nest(const Nest &) = delete;
    Nest &operator=(const Nest &) = delete;

  private:
    Parser &p_;
  };

  // Every operand counts; a long chain of AND, OR or arithmetic becomes a deep tree.
  void countTerm() {
    if (++terms_ > kMaxTerms)
      Bad(src_, QStringLiteral("zbyt wiele składników (najwyżej %1)").arg(kMaxTerms));
  }

  Node orExpr() {
    // Brackets and function arguments come back in through here, so this is where they are
    // counted. The outermost expression takes one level itself, which leaves room for 15 nested
    // brackets.
    Nest nest(*this);
    Node l = andExpr();
    while (keyword("OR")) {
      Node n = Make(FilterNode::Kind::Or);
      n->args.push_back(std::move(l));
      n->args.push_back(andExpr());
      l = std::move(n);
    }
    return l;
  }
  Node andExpr() {
    Node l = notExpr();
    // Each turn puts the tree so far on the left: "a AND b AND c" becomes And(And(a, b), c).
    // Emitter::chain depends on this shape, which orExpr, sum and term build too.
    while (keyword("AND")) {
      Node n = Make(FilterNode::Kind::And);
      n->args.push_back(std::move(l));
      n->args.push_back(notExpr());
      l = std::move(n);
    }
    return l;
  }
  Node notExpr() {
    if (keyword("NOT")) {
      Nest nest(*this);
      Node n = Make(FilterNode::Kind::Not);
      n->args.push_back(notExpr());
      return n;
    }
    return compare();
  }
  Node compare() {
    Node l = sum();
    if (keyword("IS")) {
      bool neg = keyword("NOT");
      if (!keyword("NULL"))
        Bad(src_, QStringLiteral("oczekiwano NULL"));
      Node n = Make(neg ? FilterNode::Kind::IsNotNull : FilterNode::Kind::IsNull);
      n->args.push_back(std::move(l));
      return n;
    }
    // Takes one comparison at most; in "a = b = c" the second "=" is left over and refused by the
    // caller.
    for (const char *o : {"=", "<>", "<=", ">=", "<", ">"}) {
      if (op(o)) {
        Node n = Make(FilterNode::Kind::Compare, QLatin1String(o));
        n->args.push_back(std::move(l));
        n->args.push_back(sum());
        return n;
      }
    }
    return l;
  }
  Node sum() {
    Node l = term();
    for (;;) {
      QString o;
      if (op("+"))
        o = QStringLiteral("+");
      else if (op("-"))
        o = QStringLiteral("-");
      else
        return l;
      Node n = Make(FilterNode::Kind::Arith, o);
      n->args.push_back(std::move(l));
      n->args.push_back(term());
      l = std::move(n);
    }
  }
  Node term() {
    Node l = unary();
    for (;;) {
      QString o;
      if (op("*"))
        o = QStringLiteral("*");
      else if (op("/"))
        o = QStringLiteral("/");
      else
        return l;
      Node n = Make(FilterNode::Kind::Arith, o);
      n->args.push_back(std::move(l));
      n->args.push_back(unary());
      l = std::move(n);
    }
  }
  Node unary() {
    if (op("-")) {
      Nest nest(*this);
      Node n = Make(FilterNode::Kind::Negate);
      n->args.push_back(unary());
      return n;
    }
    return primary();
  }
  Node primary() {
    // t keeps pointing at this token while p_ moves on, because t_ is not changed during the
    // parse.
    const Token &t = t_[p_];
    if (t.type != Token::LParen)
      countTerm();
    switch (t.type) {
    case Token::LParen: {
      ++p_;
      Node n = orExpr();
      if (t_[p_].type != Token::RParen)
        Bad(src_, QStringLiteral("brak nawiasu zamykającego"));
      ++p_;
      return n;
    }
    case Token::Field:
      ++p_;
      return Make(FilterNode::Kind::Field, t.text);
    case Token::String:
      ++p_;
      return Make(FilterNode::Kind::String, t.text);
    case Token::Number:
      ++p_;
      return Make(FilterNode::Kind::Number, t.text);
    case Token::Ident: {
      ++p_;
      // Tested before the bracket, so these three words cannot be function names. A bare word that
      // is neither one of them nor a call is a field.
      if (t.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return Make(FilterNode::Kind::Null);
      if (t.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return Make(FilterNode::Kind::Bool, QStringLiteral("1"));
      if (t.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return Make(FilterNode::Kind::Bool, QStringLiteral("0"));
      if (t_[p_].type == Token::LParen) {
        ++p_;
        // The name is put in upper case for the emitter's list of functions. Any name and any
        // number of arguments parse; the emitter checks both.
        Node n = Make(FilterNode::Kind::Call, t.text.toUpper());
        if (t_[p_].type != Token::RParen) {
          n->args.push_back(orExpr());
          while (t_[p_].type == Token::Comma) {
            ++p_;
            n->args.push_back(orExpr());
          }
        }
        if (t_[p_].type != Token::RParen)
          Bad(src_, QStringLiteral("brak nawiasu zamykającego"));
        ++p_;
        return n;
      }
      return Make(FilterNode::Kind::Field, t.text);
    }
    default:
      Bad(src_, QStringLiteral("niepełne wyrażenie"));
    }
  }

  const QString &src_;
  std::vector<Token> t_;
  size_t p_ = 0;
  int depth_ = 0;
  int terms_ = 0;
};

class Emitter {
public:
  Emitter(const QString &src, const TableDef &def, const FilterOptions &o) : src_(src), def_(def), o_(o) {}

  // Conditions and arithmetic come back in brackets of their own, so SQL's precedence cannot
  // regroup what the parser decided.
  QString gen(const FilterNode &n, SqlFragment &out) {
    using K = FilterNode::Kind;
    switch (n.kind) {
    case K::Or:
    case K::And:
      return chain(n, out, [&n](const FilterNode &m) { return m.kind == n.kind; });
    case K::Not:
      // In SQL, NOT of NULL is NULL and the row would drop out. COALESCE counts an unknown
      // condition as false, so "NOT [Zus]" also finds rows where the field is null.
      return QStringLiteral("(NOT COALESCE(%1, 0))").arg(gen(*n.args[0], out));
    case K::IsNull:
    case K::IsNotNull:
      return QStringLiteral("(%1 IS %2NULL)")
          .arg(gen(*n.args[0], out), n.kind == K::IsNull ? QString() : QStringLiteral("NOT "));
    case K::Compare:
      return compare(n, out);
    case K::Arith: {
      // Plus and minus share one chain, times and divide another. In "a * b + c" the product is
      // not of the chain's kind, so it gets its own brackets: ((a * b) + c).
      auto additive = [](const QString &op) { return op == QLatin1String("+") || op == QLatin1String("-"); };
      return chain(n, out, [&](const FilterNode &m) {
        return m.kind == K::Arith && additive(m.text) == additive(n.text);
      });
    }
    case K::Negate:
      return QStringLiteral("(-%1)").arg(gen(*n.args[0], out));
    case K::Field: {
      const FieldDef *f = field(n.text);
      // A bare logical field is a condition of its own: "[Zus]", "NOT [Zus]".
      return QuoteIdentifier(f->name);
    }
    case K::String:
      out.params << n.text;
      return QStringLiteral("?");
    case K::Number:
      out.params << number(n.text);
      return QStringLiteral("?");
    case K::Null:
      return QStringLiteral("NULL");
    case K::Bool:
      return n.text;
    case K::Call: {
      static const QStringList known{QStringLiteral("UPPER"), QStringLiteral("LOWER"),
                                     QStringLiteral("TRIM")};
      // Only these three functions, each with one argument, get into the SQL; anything else is
      // refused.
      if (!known.contains(n.text) || n.args.size() != 1)
        Bad(src_, QStringLiteral("nieznana funkcja: ") + n.text);
      return QStringLiteral("%1(%2)").arg(n.text.toLower(), gen(*n.args[0], out));
    }
    }
    return {};
  }

private:
  // A run of one left-associative operator ("a OR b OR c", "a - b + c") written flat and in the
  // text's order, so that the parameters follow the text and neither this writer nor the engine's
  // parser goes one level deeper per operand.
  template <class Same> QString chain(const FilterNode &n, SqlFragment &out, Same same) {
    // Walks down the left side, then writes from the bottom up. For "a OR b OR c" the spine holds
    // the outer and the inner Or, left ends at a, and the reversed loop adds b, then c. same()
    // must hold for n itself.
    std::vector<const FilterNode *> spine;
    const FilterNode *left = &n;
    while (same(*left)) {
      spine.push_back(left);
      left = left->args[0].get();
    }
    QString sql = QLatin1Char('(') + gen(*left, out);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      const FilterNode &op = **it;
      const QString word = op.kind == FilterNode::Kind::Or    ? QStringLiteral("OR")
                           : op.kind == FilterNode::Kind::And ? QStringLiteral("AND")
                                                              : op.text;
      // A right operand is generated on its own, so the brackets in "a - (b - c)" survive.
      sql += QLatin1Char(' ') + word + QLatin1Char(' ') + gen(*op.args[1], out);
    }
    return sql + QLatin1Char(')');
  }

  const FieldDef *field(const QString &name) {
    const FieldDef *f = def_.findField(name);
    if (!f)
      Bad(src_, QStringLiteral("nieznane pole: ") + name);
    return f;
  }

  QVariant number(const QString &text) {
    // A whole number is bound as an integer, or as a double when it is too large for a qint64.
    bool ok = false;
    if (!text.contains(u'.')) {
      qint64 v = text.toLongLong(&ok);
      if (ok)
        return v;
    }
    double d = text.toDouble(&ok);
    if (!ok)
      Bad(src_, QStringLiteral("niedozwolona liczba: ") + text);
    return d;
  }

  // A negated number counts as a literal, so the -5 in "[x] > -5" is also converted to the field's
  // type.
  static bool IsLiteral(const FilterNode &n) {
    using K = FilterNode::Kind;
    return n.kind == K::String || n.kind == K::Number || n.kind == K::Bool || n.kind == K::Null ||
           (n.kind == K::Negate && n.args[0]->kind == K::Number);
  }

  QString literalText(const FilterNode &n) {
    if (n.kind == FilterNode::Kind::Negate)
      return QLatin1Char('-') + n.args[0]->text;
    return n.text;
  }

  // Needed when compare swaps the sides: "5 < [x]" becomes "[x] > 5". Equality and inequality read
  // the same both ways.
  static QString Flip(const QString &op) {
    if (op == QLatin1String("<"))
      return QStringLiteral(">");
    if (op == QLatin1String(">"))
      return QStringLiteral("<");
    if (op == QLatin1String("<="))
      return QStringLiteral(">=");
    if (op == QLatin1String(">="))
      return QStringLiteral("<=");
    return op;
  }

  QString compare(const FilterNode &n, SqlFragment &out) {
    using K = FilterNode::Kind;
    const FilterNode *a = n.args[0].get(), *b = n.args[1].get();
    QString op = n.text;
    if (a->kind != K::Field && b->kind == K::Field && IsLiteral(*a)) {
      std::swap(a, b);
      op = Flip(op);
    }
    if (a->kind == K::Field && IsLiteral(*b))
      return fieldVersusValue(*field(a->text), op, *b, out);
    // Two statements, because C++ does not fix the order in which arguments are evaluated, and the
    // parameters of l must come before those of r. Literals are bound here as written, without
    // conversion to a field's storage form.
    QString l = gen(*a, out);
    QString r = gen(*b, out);
    return QStringLiteral("(%1 %2 %3)").arg(l, op, r);
  }

  QString fieldVersusValue(const FieldDef &f, const QString &op, const FilterNode &lit, SqlFragment &out) {
    QString col = QuoteIdentifier(f.name);
    bool text = IsTextType(f.type);
    QString coll = text && o_.caseInsensitive ? QStringLiteral(" COLLATE PL_NOCASE") : QString();
    QVariant stored;
    if (lit.kind != FilterNode::Kind::Null) {
      QString raw = literalText(lit);
      // The star is a pattern only for "=" and "<>" on text fields; with the other operators it is
      // an ordinary character.
      if (text && !o_.noPartialCompare && raw.contains(u'*') &&
          (op == QLatin1String("=") || op == QLatin1String("<>"))) {
        QString pattern = raw;
        QString sql;
        if (pattern.indexOf(u'*') == pattern.size() - 1) {
          // A trailing "*": a prefix range that an index can serve.
          QString prefix = pattern.left(pattern.size() - 1);
          if (prefix.isEmpty()) {
            sql = QStringLiteral("(%1 IS NOT NULL)").arg(col);
          } else {
            // "Kow*" becomes a range from "Kow" up to "Kow" followed by U+10FFFF, the highest code
            // point, written as a surrogate pair.
            out.params << prefix << prefix + QString(QChar(0xDBFF)) + QString(QChar(0xDFFF));
            sql = QStringLiteral("(%1%2 >= ? AND %1%2 < ?)").arg(col, coll);
          }
        } else {
          // SQLite has no dz_match of its own, so the connection must have it registered, as it
          // must the PL_NOCASE collation.
          out.params << pattern << qint64(o_.caseInsensitive ? 1 : 0);
          sql = QStringLiteral("(dz_match(%1, ?, ?) = 1)").arg(col);
        }
        if (op == QLatin1String("<>"))
          return QStringLiteral("(NOT COALESCE(%1, 0) OR %2 IS NULL)").arg(sql, col);
        return sql;
      }
      // Numbers go on as text, which lets ToStorage read money exactly: 0.1 becomes 1000 units
      // without passing through a double.
      QVariant v =
          lit.kind == FilterNode::Kind::Bool ? QVariant(lit.text == QLatin1String("1")) : QVariant(raw);
      try {
        stored = ToStorage(f, v);
      } catch (const DbError &) {
        // A value the field cannot take is reported as a filter error, with the whole filter in
        // the message.
        Bad(src_, QStringLiteral("niedozwolona wartość %1 dla pola %2").arg(raw, f.name));
      }
    }
    // Reached for NULL and for empty text, which is stored as null: "[x] = ''" finds the rows
    // without a value. Ordering against null matches no row.
    if (stored.isNull()) {
      if (op == QLatin1String("="))
        return QStringLiteral("(%1 IS NULL)").arg(col);
      if (op == QLatin1String("<>"))
        return QStringLiteral("(%1 IS NOT NULL)").arg(col);
      return QStringLiteral("(0)");
    }
    out.params << stored;
    // SQL's <> gives NULL for a null field, so those rows are let in explicitly.
    if (op == QLatin1String("<>"))
      return QStringLiteral("(%1%2 <> ? OR %1 IS NULL)").arg(col, coll);
    return QStringLiteral("(%1%2 %3 ?)").arg(col, coll, op);
  }

  const QString &src_;
  const TableDef &def_;
  FilterOptions o_;
};

} // namespace

// The nodes hold their own copies of the text, so the tree may outlive it. Blank text is an error
// here; the FilterToSql that takes text checks for it first and returns an empty fragment.
std::unique_ptr<FilterNode> ParseFilter(const QString &text) {
  Lexer lx(text);
  Parser p(text, lx.run());
  return p.parse();
}

SqlFragment FilterToSql(const FilterNode &root, const TableDef &table, const FilterOptions &options) {
  SqlFragment out;
  // Only the tree is known here, so error messages carry an empty filter text. It is a named
  // variable because Emitter keeps a reference to it.
  QString src;
  Emitter e(src, table, options);
  out.sql = e.gen(root, out);
  return out;
}

SqlFragment FilterToSql(const QString &text, const TableDef &table, const FilterOptions &options) {
  if (text.trimmed().isEmpty())
    return {};
  auto root = ParseFilter(text);
  SqlFragment out;
  Emitter e(text, table, options);
  out.sql = e.gen(*root, out);
  return out;
}

QString ReplaceParams(const SqlFragment &f, const std::function<QString(int, const QVariant &)> &param) {
  QString out;
  int next = 0;
  QChar quote;
  for (const QChar c : f.sql) {
    // A "?" inside quotes belongs to a name or a text and is copied as it is. A doubled quote
    // closes and at once reopens the quoting, so it needs no case of its own. Marks beyond the
    // last parameter stay as they are.
    if (!quote.isNull()) {
      out += c;
      if (c == quote)
        quote = QChar();
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
      out += c;
    } else if (c == QLatin1Char('?') && next < f.params.size()) {
      out += param(next, f.params[next]);
      ++next;
    } else {
      out += c;
    }
  }
  return out;
}

} // namespace dz
