// The manual quotes the windows' own texts: every caption it sets in bold (tabs, buttons, check
// boxes, menu items, window titles), every quoted message (<span class="komunikat">) and every
// other text it quotes in „…” must be found among the string literals of the program's source, so
// a caption renamed or dropped in a window fails here until the page follows. Texts the pages
// quote that are no text of the program carry class="opis" (bold) or class="przyklad" (quotes).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString kSource = QStringLiteral(DZ_SOURCE_DIR);
const QString kManual = kSource + QStringLiteral("/data/help");

QString ReadText(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(f.readAll());
}

// Texts compared as the user reads them: no mnemonic ampersands, one space for any white space,
// one kind of double quotes. Loose() keeps a space at either end, where a text joins the next.
QString Loose(QString text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  text.remove('&');
  text.replace(QChar(1), '&');
  for (const QChar quote : {QChar(0x201E), QChar(0x201D), QChar(0x201C)})
    text.replace(quote, '"');
  return text.replace(space, QStringLiteral(" "));
}

QString Plain(const QString &text) {
  return Loose(text).trimmed();
}

QChar Escaped(QChar c) {
  switch (c.unicode()) {
  case 'n':
    return '\n';
  case 'r':
    return '\r';
  case 't':
    return '\t';
  default:
    return c;
  }
}

// The string literals of one C++ file, outside comments and character literals, with literals
// that follow one another (only white space or comments between them) joined into one.
QStringList Literals(const QString &code) {
  QStringList found;
  QString current;
  bool open = false; // a literal ended and only white space or comments have followed since
  const qsizetype n = code.size();
  auto close = [&] {
    if (open)
      found << current;
    current.clear();
    open = false;
  };
  for (qsizetype i = 0; i < n;) {
    const QChar c = code[i];
    if (c == '/' && i + 1 < n && code[i + 1] == '/') {
      while (i < n && code[i] != '\n')
        ++i;
    } else if (c == '/' && i + 1 < n && code[i + 1] == '*') {
      const qsizetype end = code.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else if (c == '\'') {
      for (++i; i < n && code[i] != '\''; ++i)
        if (code[i] == '\\')
          ++i;
      ++i;
      close();
    } else if (c == 'R' && i + 1 < n && code[i + 1] == '"' && (i == 0 || !code[i - 1].isLetterOrNumber() ||
                                                                 code[i - 1] == '8' || code[i - 1] == 'u' ||
                                                                 code[i - 1] == 'U' || code[i - 1] == 'L')) {
      const qsizetype paren = code.indexOf('(', i + 2);
      if (paren < 0)
        break;
      const QString end = ')' + code.mid(i + 2, paren - i - 2) + '"';
      const qsizetype stop = code.indexOf(end, paren + 1);
      const qsizetype last = stop < 0 ? n : stop;
      current += code.mid(paren + 1, last - paren - 1);
      open = true;
      i = stop < 0 ? n : stop + end.size();
    } else if (c == '"') {
      for (++i; i < n && code[i] != '"'; ++i) {
        if (code[i] == '\\' && i + 1 < n) {
          ++i;
          current += Escaped(code[i]);
        } else {
          current += code[i];
        }
      }
      ++i;
      open = true;
    } else if (c.isSpace()) {
      ++i;
    } else {
      // A prefix of the next literal (u8, u, U, L) does not end the run: only the rest does.
      const bool prefix = (c == 'u' || c == 'U' || c == 'L' || c == '8') && i + 1 < n &&
                          (code[i + 1] == '"' || code[i + 1] == '8' || code[i + 1] == 'R');
      if (!prefix)
        close();
      ++i;
    }
  }
  close();
  return found;
}

// Every text of the program: the literals of its source, with the tests, tools and benchmarks left
// out (a test quoting a caption keeps no window's caption alive).
struct ProgramTexts {
  QSet<QString> whole; // trimmed
  QSet<QString> joined; // with the spaces at their ends, as they are joined to others
  QString all;          // every text between \x02 and \x03, for the parts of messages
};

const ProgramTexts &Texts() {
  static const ProgramTexts texts = [] {
    ProgramTexts t;
    const QStringList skipped = {"tests", "bench", "tools", "cmake"};
    for (const QString &top : QDir(kSource).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (skipped.contains(top) || top.startsWith('.') || top.startsWith(QLatin1String("build")))
        continue;
      QDirIterator it(kSource + '/' + top, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        for (const QString &literal : Literals(ReadText(it.next()))) {
          const QString loose = Loose(literal);
          t.whole.insert(loose.trimmed());
          t.joined.insert(loose);
          t.all += QChar(2) + loose + QChar(3);
        }
      }
    }
    return t;
  }();
  return texts;
}

QString FromHtml(QString text) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  text.remove(tag);
  text.replace(QLatin1String("&lt;"), QLatin1String("<"));
  text.replace(QLatin1String("&gt;"), QLatin1String(">"));
  text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
  text.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return text.simplified();
}

// A caption is one of the program's texts as it stands, or with the colon or the ellipsis its
// label or item carries. A menu path ("Zbiory – Narzędzia – …") is a caption at each step.
bool IsCaption(const QString &quoted) {
  const QString caption = Plain(quoted);
  const QSet<QString> &whole = Texts().whole;
  for (const QString &form : {caption, caption + ':', caption + QStringLiteral("..."), caption + QStringLiteral("…")})
    if (whole.contains(form))
      return true;
  if (caption.contains(QStringLiteral(" – "))) {
    const QStringList steps = caption.split(QStringLiteral(" – "));
    return std::all_of(steps.begin(), steps.end(), [](const QString &s) { return IsCaption(s); });
  }
  return false;
}

// A text the program puts together from several of its literals ("Zatwierdzić nową pozycję" +
// " w oknie " + name + "?"): the end of one literal, whole literals, then the start of one.
bool Joined(const QString &text) {
  const ProgramTexts &t = Texts();
  if (t.all.contains(text))
    return true;
  const qsizetype n = text.size();
  QList<qsizetype> cuts;
  for (qsizetype j = 1; j < n; ++j)
    if (!text[j - 1].isLetterOrNumber() || !text[j].isLetterOrNumber())
      cuts << j;
  QList<qsizetype> reached, todo;
  for (qsizetype j : cuts)
    if (t.all.contains(text.left(j) + QChar(3)))
      todo << j;
  while (!todo.isEmpty()) {
    const qsizetype i = todo.takeLast();
    if (reached.contains(i))
      continue;
    reached << i;
    if (t.all.contains(QChar(2) + text.mid(i)))
      return true;
    for (qsizetype j : cuts)
      if (j > i && t.joined.contains(text.mid(i, j - i)))
        todo << j;
  }
  return false;
}

// A quoted message may leave out what the program fills in ("…"): each part it gives is a text of
// the program or put together from its texts.
bool IsMessage(const QString &message) {
  for (QString part : Plain(message).split(QStringLiteral("…"))) {
    part = part.trimmed();
    if (part.size() < 3)
      continue;
    if (!Joined(part))
      return false;
  }
  return true;
}

QStringList Pages() {
  return QDir(kManual).entryList({"*.html"}, QDir::Files, QDir::Name);
}

TEST(ProgramTexts, AreReadFromTheSourceAsTheUserSeesThem) {
  const QStringList lits = Literals(QStringLiteral(
      "// \"w komentarzu\"\n"
      "a = tr(\"&Zapisz\"); b = '\"'; c = u\"Pierwsza \" /* \"nie\" */ \"i druga\";\n"
      "d = R\"(surowy \"tekst\")\"; e = \"z \\\"cudzysłowem\\\" i\\nnowym wierszem\";"));
  EXPECT_EQ(lits, QStringList({"&Zapisz", "Pierwsza i druga", "surowy \"tekst\"",
                               "z \"cudzysłowem\" i\nnowym wierszem"}));
  EXPECT_EQ(Plain(QStringLiteral("&Drukuj  &&  zapisz\n dalej")), QStringLiteral("Drukuj & zapisz dalej"));
  // The program's source is found at all, and a caption of a window with it.
  ASSERT_GT(Texts().whole.size(), 2000);
  EXPECT_TRUE(IsCaption(QStringLiteral("Przegląd wydruku")));
  EXPECT_TRUE(IsCaption(QStringLiteral("Zbiory – Narzędzia – Zmiana bazy danych")));
  // A question put together from parts, with the window's name the page leaves out.
  EXPECT_TRUE(IsMessage(QStringLiteral("Zatwierdzić nową pozycję w oknie …?")));
  EXPECT_TRUE(IsMessage(QStringLiteral("Zrezygnować ze zmian w oknie PRZELEWY?")));
  EXPECT_FALSE(IsMessage(QStringLiteral("Zatwierdzić pozycję w oknie …?")));
  EXPECT_FALSE(IsCaption(QStringLiteral("Przegląd wydruków i innych rzeczy")));
}

TEST(ShippedManual, QuotesOnlyTextsTheProgramShows) {
  static const QRegularExpression bold(QStringLiteral("<b( class=\"([^\"]*)\")?>(.*?)</b>"),
                                       QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression message(
      QStringLiteral("<span class=\"komunikat\">„(.*?)”</span>"), QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression example(QStringLiteral("<span class=\"przyklad\">„.*?”</span>"),
                                          QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression quoted(QStringLiteral("„(.*?)”"), QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression head(QStringLiteral("<head>.*?</head>"), QRegularExpression::DotMatchesEverythingOption);
  // A term of a list names the caption of the field it describes ("Plik docelowy", "Nr klienta"),
  // several of them joined by commas, or a quoted tab ("Zakładka „Dane”", checked with the quotes).
  static const QRegularExpression term(QStringLiteral("<dt( class=\"([^\"]*)\")?>(.*?)</dt>"),
                                       QRegularExpression::DotMatchesEverythingOption);
  int captions = 0, messages = 0;
  for (const QString &page : Pages()) {
    SCOPED_TRACE(page.toStdString());
    QString text = ReadText(kManual + '/' + page);
    text.remove(head);
    for (auto m = bold.globalMatch(text); m.hasNext();) {
      const QRegularExpressionMatch b = m.next();
      if (b.captured(2) == QLatin1String("opis"))
        continue;
      EXPECT_TRUE(b.captured(2).isEmpty()) << "unknown class " << qPrintable(b.captured(2));
      const QString caption = FromHtml(b.captured(3));
      EXPECT_TRUE(IsCaption(caption) || (caption.contains(QStringLiteral("…")) && IsMessage(caption)))
          << "no window shows the caption \"" << qPrintable(caption) << '"';
      ++captions;
    }
    for (auto m = term.globalMatch(text); m.hasNext();) {
      const QRegularExpressionMatch t = m.next();
      if (t.captured(2) == QLatin1String("opis"))
        continue;
      EXPECT_TRUE(t.captured(2).isEmpty()) << "unknown class " << qPrintable(t.captured(2));
      const QString label = FromHtml(t.captured(3));
      if (label.contains(QChar(0x201E)))
        continue;
      for (const QString &part : label.split(QStringLiteral(", ")))
        EXPECT_TRUE(IsCaption(part)) << "no window shows the field \"" << qPrintable(part) << '"';
      ++captions;
    }
    text.remove(example);
    for (auto m = message.globalMatch(text); m.hasNext();) {
      const QString shown = FromHtml(m.next().captured(1));
      EXPECT_TRUE(IsMessage(shown)) << "the program shows no message \"" << qPrintable(shown) << '"';
      ++messages;
    }
    text.remove(message);
    for (auto m = quoted.globalMatch(text); m.hasNext();) {
      const QString shown = FromHtml(m.next().captured(1));
      EXPECT_TRUE(IsCaption(shown) || IsMessage(shown))
          << "the program shows no text \"" << qPrintable(shown) << '"';
    }
  }
  EXPECT_GT(captions, 200);
  EXPECT_GT(messages, 50);
}

} // namespace
