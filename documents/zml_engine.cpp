/*
 * Renders a template into a page file, filling in tags, calculations, counters, conditions and
 * loops, and manages the document's template files and active template. Render loads and measures
 * the template, resets the state and passes each line after the configuration to ProcessLine,
 * which edits it in place; an empty result is not printed. Loop bodies are first collected and
 * then run row by row in RunLoop. Tag values come from the shared registry and from the object's
 * own list. Check mode takes the same path but looks for unknown tags instead of filling them in.
 * The state lives in members, so one object renders one template at a time.
 */
#include "documents/zml_engine.h"

#include "documents/expression.h"
#include "foundation/amount_in_words.h"
#include "foundation/codepage.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/money.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "lists/own_documents.h"
#include "platform/error.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace dz {

namespace {

// ZmlAmountText formats with this character and ZmlAmountUnits removes it again. In conditions a
// value that is just this character counts as empty.
const QChar kNbsp(0xA0);
const QString kActiveTemplates = QStringLiteral("AktywneMakiety");
const QString kWindows = QStringLiteral("WJakichOknach");

enum class Modifier { None, Words, WordsNoCurrency, Upper, Abs, Round, Sum };
struct ModifierText {
  const char *text;
  Modifier modifier;
};
// The first text that matches at the position wins, so no entry may be the beginning of a later
// one.
const ModifierText kModifiers[] = {
    {"$Słownie", Modifier::Words},    {"$BezZłSłownie", Modifier::WordsNoCurrency},
    {"$Dużymi", Modifier::Upper},     {"$Abs", Modifier::Abs},
    {"$Zaokrąglij", Modifier::Round}, {"$Suma", Modifier::Sum},
};

QString FourDigits(int number) {
  return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

// "<b>12,50</b>" gives "12,50". A '>' outside a tag is kept, and a '<' that is never closed drops
// the rest.
QString StripHtml(const QString &text) {
  QString out;
  bool inTag = false;
  for (QChar c : text) {
    if (c == u'<')
      inTag = true;
    else if (c == u'>' && inTag)
      inTag = false;
    else if (!inTag)
      out += c;
  }
  return out;
}

bool IsCharacterReference(const QString &line, qsizetype hash) {
  if (hash == 0 || line[hash - 1] != u'&')
    return false;
  qsizetype i = hash + 1;
  while (i < line.size() && line[i].isDigit())
    ++i;
  // At least one digit and a closing ';' are required, so "&#35;" is a reference while "&#;" and
  // "&#35" are not.
  return i > hash + 1 && i < line.size() && line[i] == u';';
}

bool IsColourCode(const QString &token) {
  // Either "#FF0000" or the same with the closing quote of an attribute behind it. The first
  // character is not tested, because CheckLineTags passes tokens that begin with '#'.
  if (token.size() != 7 && !(token.size() == 8 && token[7] == u'"'))
    return false;
  for (qsizetype i = 1; i < 7; ++i) {
    const QChar c = token[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
      return false;
  }
  return true;
}

// The pointer leads into the list itself and holds only until the list is changed; it is null when
// the name is not there.
const TTag *FindTag(const QList<TTag> &tags, const QString &name) {
  for (const TTag &t : tags)
    if (t.Name == name)
      return &t;
  return nullptr;
}

// The order is that of the code page 1250 bytes, not of the Polish alphabet: "Ą" comes after "Z".
int CompareTexts(const QString &a, const QString &b) {
  const QByteArray x = ToCp1250(a);
  const QByteArray y = ToCp1250(b);
  return x < y ? -1 : (y < x ? 1 : 0);
}

template <typename T> bool Compare(const T &l, QChar op, const T &r) {
  switch (op.unicode()) {
  case u'=':
    return l == r;
  case u'<':
    return l < r;
  // Anything but '=' and '<' is taken as '>', so EvaluateCondition rejects other operators before
  // it calls this.
  default:
    return l > r;
  }
}

} // namespace

QString ZmlAmountText(int64_t units) {
  return Money::FromUnits(units).Format(2, QLatin1Char(','), kNbsp);
}

// A text that is empty after the blanks are removed is no amount rather than 0. The callers treat
// that differently: formulas take 0, the amount modifiers raise an error and conditions go on to
// other comparisons.
std::optional<int64_t> ZmlAmountUnits(const QString &text) {
  QString t = text;
  t.remove(QLatin1Char(' '));
  t.remove(kNbsp);
  if (t.isEmpty())
    return std::nullopt;
  if (const std::optional<Money> m = Money::TryParse(t))
    return m->units();
  // More decimals than the scale holds: read as a floating-point number and rounded.
  bool ok = false;
  const double v = QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
  if (!ok)
    return std::nullopt;
  // A number that Money refuses counts as no amount, so the caller sees one kind of failure.
  try {
    return Money::FromDouble(v).units();
  } catch (const Error &) {
    return std::nullopt;
  }
}

TZML::TZML(ZMLRegistry &registry, int documentNumber, const QString &titleSource, const TZMLCfg &cfg,
           const QString &outputPrefix, const QString &documentName)
    : registry_(registry), titleSource_(titleSource.isEmpty() ? documentName : titleSource),
      documentNumber_(documentNumber), documentName_(documentName), outputPrefix_(outputPrefix),
      standardFile_(StandardTemplateName(documentNumber)), defaultCfg_(cfg) {
  // These three replace what the caller's configuration held; its margins, font and shades stay as
  // the defaults of the standard template.
  defaultCfg_.Description = QStringLiteral("Standard");
  defaultCfg_.InMenu = true;
  defaultCfg_.HeaderFooter = QStringLiteral("HF");
  currentCfg_ = defaultCfg_;
}

void TZML::SetDocumentName(const QString &name) {
  // The title follows a renaming only while it equals the name, so a title of its own survives.
  // The comparison has to come before the name is replaced.
  if (titleSource_ == documentName_)
    titleSource_ = name;
  documentName_ = name;
}

// --- own tags ---

void TZML::AddTag(const QString &name, const QString &description) {
  // SetTag fills the first match, so a second tag of the same name would never get a value.
  if (FindTag(tags_, name))
    throw Error(QStringLiteral("Tag ") + name + QStringLiteral(" w obiekcie ") + UpperCasePL(documentName_) +
                QStringLiteral(" jest zdublowany."));
  tags_ << TTag{name, description, {}, {}};
}

void TZML::SetTag(const QString &name, const QString &value, const QString &def) {
  for (TTag &t : tags_) {
    if (t.Name == name) {
      // A value of blanks alone gives way to the default; any other is stored untrimmed. The tag
      // must have been declared with AddTag, else the call raises.
      t.Value = value.trimmed().isEmpty() ? def : value;
      return;
    }
  }
  throw Error(QStringLiteral("Nie znaleziono taga ") + name + QStringLiteral(" w obiekcie ") +
              UpperCasePL(documentName_));
}

void TZML::DeclareTags() {
  // Sorting moves the tags, and Render addresses them by position through ownIndex_, so this must
  // not run during a rendering.
  std::stable_sort(tags_.begin(), tags_.end(),
                   [](const TTag &a, const TTag &b) { return UpperCasePL(a.Name) < UpperCasePL(b.Name); });
}

void TZML::SetTagValues() {
  const QString title = QStringLiteral("#TytułDokumentu#");
  // The title tag is optional: SetTag raises for an undeclared name, hence the test.
  if (FindTag(tags_, title))
    SetTag(title, UpperCasePL(titleSource_), QString(kNbsp));
}

void TZML::WriteHtmlHead() {
  // The last entry carries a line end of its own, so it reads back from the file as two lines.
  lines_ << QStringLiteral("<HTML>") << QStringLiteral("<HEAD> ")
         << QStringLiteral(
                "  <META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=windows-1250\"> ")
         << QStringLiteral("  <TITLE>#HTMLTitle#</TITLE>") << QStringLiteral("</HEAD>")
         << QStringLiteral("<BODY>")
         << QStringLiteral("<!-- TU MOŻNA ZACZĄĆ WŁAŚCIWĄ TREŚĆ DOKUMENTU -->\r\n");
}

// --- files ---

QString TZML::BinPath(const QString &name) {
  return ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN/") + name);
}

void TZML::WriteConfigHeader() {
  dz::WriteConfigHeader(lines_, currentCfg_, documentName_);
}

void TZML::ReadConfigHeader() {
  // currentCfg_ is the starting value as well as the target: a line without '#' keeps what was
  // there from the configuration held before.
  dz::ReadConfigHeader(lines_, currentCfg_);
}

TZMLCfg TZML::LoadActiveTemplate() {
  lines_.clear();
  // The choice is kept after the first load, so Dokument.ini is asked only while no template is
  // chosen.
  if (chosenTemplate_.isEmpty())
    chosenTemplate_ = ActiveTemplateFile();
  try {
    lines_ = ReadTemplateLines(BinPath(chosenTemplate_));
    ReadConfigHeader();
  } catch (const Error &e) {
    throw Error(QStringLiteral("Błąd odczytu makiety ") + chosenTemplate_ + QStringLiteral(": \r\n(") +
                e.text() + QLatin1Char(')'));
  }
  return currentCfg_;
}

// Besides returning the configuration this replaces lines_ and currentCfg_. When the header is
// faulty lines_ already holds the new file, while currentCfg_ is unchanged.
TZMLCfg TZML::LoadConfigFromFile(const QString &path) {
  try {
    lines_ = ReadTemplateLines(path);
    ReadConfigHeader();
  } catch (const Error &e) {
    throw Error(QStringLiteral("Błąd odczytu makiety ") + QFileInfo(path).fileName() +
                QStringLiteral(": \r\n(") + e.text() + QLatin1Char(')'));
  }
  return currentCfg_;
}

TZMLCfg TZML::LoadConfigFromLines(const QStringList &lines) {
  try {
    lines_ = lines;
    ReadConfigHeader();
  } catch (const Error &e) {
    throw Error(QStringLiteral("Błąd odczytu makiety: \r\n(") + e.text() + QLatin1Char(')'));
  }
  return currentCfg_;
}

void TZML::ApplyConfigToLines(QStringList &lines, const TZMLCfg &cfg) {
  currentCfg_ = cfg;
  // The header is written into a copy, so the caller's list changes only when it is complete.
  QStringList copy = lines;
  dz::WriteConfigHeader(copy, currentCfg_, documentName_);
  lines = copy;
}

void TZML::SaveConfigToFile(const QString &path, const TZMLCfg &cfg) {
  lines_ = ReadTemplateLines(path);
  currentCfg_ = cfg;
  WriteConfigHeader();
  // Saving goes to the name as it stands on disk, so a difference in case does not create a second
  // file.
  WriteTemplateLines(FindExistingPathNoCase(path).value_or(path), lines_);
}

QString TZML::WriteStandardTemplate(const QString &folder) {
  const QString dir = folder.isEmpty() ? ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN")) : folder;
  const std::optional<QString> existing = FindPathNoCase(dir, standardFile_);
  // The standard template of an own document is the user's once written.
  if (existing && documentNumber_ > 899)
    return standardFile_;
  lines_.clear();
  currentCfg_ = defaultCfg_;
  WriteConfigHeader();
  WriteHtmlHead();
  WriteBody();
  lines_ << QStringLiteral("\r\n<!-- TU NALEŻY ZAKOŃCZYĆ WŁAŚCIWĄ TREŚĆ DOKUMENTU -->")
         << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
  // Replaced whole, so no reader ever meets the file half written.
  WriteTemplateLines(existing.value_or(JoinPath(dir, standardFile_)), lines_);
  return standardFile_;
}

// More than a lookup: when the stored name is unusable it resets the entry in Dokument.ini, writes
// the standard template and returns its name, so the result can be opened.
QString TZML::ActiveTemplateFile() {
  IniFile ini(DocumentIniPath());
  const QString key = FourDigits(documentNumber_);
  // IsDocumentTemplateName accepts ".zml" in lower case only, so a name stored in capitals is
  // lowered first.
  const QString name = LowerCasePL(ini.ReadString(kActiveTemplates, key, standardFile_));
  // The name comes from a file any user may write: only this document's template names are
  // looked for under BIN.
  if (IsDocumentTemplateName(documentNumber_, name) &&
      FindPathNoCase(ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN")), name))
    return name;
  // A missing standard template is created without a message; the warning is for another template
  // that was chosen.
  if (name != standardFile_)
    WarningMsg(QStringLiteral("Makieta ") + UpperCasePL(name) + QStringLiteral(" wybrana dla dokumentu ") +
               UpperCasePL(documentName_) +
               QStringLiteral(" nie istnieje.\r\nZostanie użyta makieta standardowa."));
  ini.WriteString(kActiveTemplates, key, standardFile_);
  WriteStandardTemplate();
  return standardFile_;
}

QString TZML::ActiveTemplateDescription() {
  // Goes through ActiveTemplateFile, so asking for the description can also reset the entry and
  // write the standard file.
  return ReadTemplateConfigLine(BinPath(ActiveTemplateFile()), 2);
}

QString TZML::DocumentWindows() const {
  return IniFile(DocumentIniPath()).ReadString(kWindows, FourDigits(documentNumber_), QString());
}

// --- rendering ---

QString TZML::TagPrefix(const QString &name) {
  const qsizetype underscore = name.indexOf(QLatin1Char('_'));
  // "#Abc_Def#" gives "Abc": the '#' is skipped and the text before the first underscore taken.
  // Without an underscore the prefix is empty.
  return underscore < 1 ? QString() : name.mid(1, underscore - 1);
}

QString TZML::EscapeValue(const QString &value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    switch (c.unicode()) {
    case u'<':
      // The binding's line breaks of memo values stay markup.
      if (value.mid(i, 4).compare(QLatin1String("<br>"), Qt::CaseInsensitive) == 0) {
        out += value.mid(i, 4);
        // Three more characters are skipped here and the loop's own step takes the fourth of
        // "<br>".
        i += 3;
      } else {
        out += QLatin1String("&lt;");
      }
      break;
    case u'>':
      out += QLatin1String("&gt;");
      break;
    case u'&':
      out += QLatin1String("&amp;");
      break;
    case u'"':
      out += QLatin1String("&quot;");
      break;
    case u'#':
      // An unescaped '#' in a value could pair with another one in the line and be read as a tag
      // or a command.
      out += QLatin1String("&#35;");
      break;
    case u'$':
      // A value ending up right after a tag must not become its modifier.
      out += QLatin1String("&#36;");
      break;
    default:
      out += c;
    }
  }
  return out;
}

QString TZML::Where() const {
  return QStringLiteral(" w makiecie ") + UpperCasePL(templateFileName_) + QStringLiteral(" dokumentu ") +
         UpperCasePL(documentName_);
}

void TZML::Raise(const QString &text) const {
  throw Error(text);
}

void TZML::Report(int number, const QString &text) {
  // Whether something is shown depends on the caller's flag and on a handler being set; callers
  // that find an unknown name clear allTagsKnown_ themselves, so the result does not depend on the
  // message.
  if (reportErrors_ && messages_.Show)
    messages_.Show(number, text);
}

// Renders one template and returns the path of the page written. `cfg` receives the template's
// configuration; `path` also names the template when the text comes from `lines`. An error ends
// the rendering by exception.
QString TZML::Render(Mode mode, Source source, const QString &path, const QStringList &lines, TZMLCfg &cfg,
                     bool reportErrors, const QString &suffix) {
  suffix_ = suffix;
  reportErrors_ = reportErrors;
  templateFileName_ = QFileInfo(path).fileName();
  const QString outFile =
      PageFileName(Vars().WorkDir, outputPrefix_, documentNumber_, suffix, mode == Check, templateFileName_);
  lines_.clear();
  const QString tooBig = QStringLiteral("Makieta jest za duża (ponad %1 znaków)").arg(kMaxTemplateSize);
  // The size is tested before reading, so an oversized file is not loaded. Code page 1250 has one
  // byte per character, which makes the file size comparable with the character limit; the loop
  // below applies it to lines passed in as well.
  if (source == FromFile && QFileInfo(FindExistingPathNoCase(path).value_or(path)).size() > kMaxTemplateSize)
    Raise(tooBig);
  lines_ = source == FromFile ? ReadTemplateLines(path) : lines;
  if (lines_.size() > kMaxTemplateLines)
    Raise(QStringLiteral("Makieta jest za duża (ponad %1 linii)").arg(kMaxTemplateLines));
  qsizetype total = 0;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    if (lines_[i].size() > kMaxTemplateLineLength)
      Raise(QStringLiteral("Linia %1 makiety jest za długa (ponad %2 znaków)")
                .arg(i + 1)
                .arg(kMaxTemplateLineLength));
    total += lines_[i].size();
    if (total > kMaxTemplateSize)
      Raise(tooBig);
  }
  ReadConfigHeader();
  cfg = currentCfg_;

  registry_.RefreshShadeTags();
  registry_.ClearCommonTagValues();
  // The names do not change during a rendering; the values are read through the lists.
  commonIndex_.clear();
  for (qsizetype i = 0; i < registry_.CommonTags().size(); ++i)
    commonIndex_.insert(registry_.CommonTags()[i].Name, i);
  ownIndex_.clear();
  for (qsizetype i = 0; i < tags_.size(); ++i)
    ownIndex_.insert(tags_[i].Name, i);
  // Values of the previous rendering are removed before SetTagValues fills in new ones; in check
  // mode they stay empty.
  for (TTag &t : tags_) {
    t.Value.clear();
    t.Values.clear();
  }
  if (mode == Normal)
    SetTagValues();
  // A message silenced in one check is shown again in the next.
  if (messages_.Reenable)
    for (int n = 7; n <= 10; ++n)
      messages_.Reenable(n);

  // An earlier rendering may have ended in an exception halfway, so conditions, loop state and
  // counters start anew here.
  ifStack_.clear();
  collectingLoop_ = false;
  loopBody_.clear();
  allTagsKnown_ = true;
  loopActive_ = false;
  loopPrefix_.clear();
  loopRow_ = 0;
  counters_.clear();

  QStringList output;
  qsizetype outputLength = 0;
  // The configuration comment is left out of the page.
  for (qsizetype i = kConfigLines; i < lines_.size(); ++i) {
    const QString read = lines_[i];
    QString line = read;
    // ProcessLine clears the flag at #ENDLOOP#, so comparing it before and after the call shows
    // that a body has just been completed.
    const bool wasCollecting = collectingLoop_;
    ProcessLine(mode, line);
    if (wasCollecting && !collectingLoop_) {
      // #ENDLOOP#: the collected body runs; an empty one gives nothing.
      if (!loopBody_.isEmpty())
        RunLoop(mode, output, outputLength);
      loopBody_.clear();
      loopActive_ = false;
    } else if (collectingLoop_) {
      // The body is kept as read, because it is filled in again for each row. Lines that came back
      // empty, such as #LOOP itself and comments, are not part of it.
      if (!line.isEmpty())
        loopBody_ << read;
    } else if (!line.isEmpty()) {
      // The 2 stands for the CR LF that WriteTemplateLines adds.
      outputLength += line.size() + 2;
      if (outputLength > kMaxPageLength)
        Raise(QStringLiteral("Wydruk jest za duży (ponad %1 znaków)").arg(kMaxPageLength));
      output << line;
    }
  }
  if (collectingLoop_)
    Raise(QStringLiteral("Niezamknięta pętla (brak #ENDLOOP#)"));
  if (!ifStack_.isEmpty())
    Raise(QStringLiteral("Niezamknięte polecenie warunkowe (brak #ENDIF)"));
  // The page is written after the last line has passed, so an error on the way leaves an existing
  // page file as it was.
  WriteTemplateLines(outFile, output);
  return outFile;
}

// Repeats the collected body until a tag of the loop has no value for the row. With three values,
// rows 1 to 3 are printed, and row 4 finds 3 < 4, sets loopEnded_ and is dropped; with no values
// nothing is printed. Check mode makes a single pass.
void TZML::RunLoop(Mode mode, QStringList &output, qsizetype &outputLength) {
  loopEnded_ = false;
  loopRow_ = 0;
  loopTagSeen_ = false;
  do {
    ++loopRow_;
    // The row that finds the values run out is dropped, and so are the counts it made.
    const QList<TValue> countersBefore = counters_;
    QStringList row;
    for (const QString &body : std::as_const(loopBody_)) {
      QString line = body;
      ProcessLine(mode, line);
      if (!line.isEmpty())
        row << line;
    }
    // Without a tag of the loop's kind nothing would ever set loopEnded_, so the loop is stopped
    // here with a message. ReplaceTags sets the flag; a tag that stands only in a condition or
    // formula does not count.
    if (mode == Normal && !loopTagSeen_) {
      ErrorMsg(QStringLiteral(
          "Błąd instrukcji LOOP..ENDLOOP - nie znaleziono żadnego taga z wielokrotnymi wartościami"));
      loopEnded_ = true;
    }
    if (loopEnded_)
      counters_ = countersBefore;
    else {
      // The rows are held back until the whole body has run, because any of its lines may be the
      // one that ends the loop.
      for (const QString &line : std::as_const(row)) {
        outputLength += line.size() + 2;
        if (outputLength > kMaxPageLength)
          Raise(QStringLiteral("Wydruk jest za duży (ponad %1 znaków)").arg(kMaxPageLength));
        output << line;
      }
    }
  } while (!loopEnded_ && mode != Check);
  // Back to 0, so the lines after the loop do not see its tags as rows.
  loopRow_ = 0;
}

// Edits the line in place; an empty line afterwards means there is nothing to print. Values go in
// before the commands are looked for, so a condition can contain a tag or counter that has already
// been replaced.
void TZML::ProcessLine(Mode mode, QString &line) {
  if (line.startsWith(QLatin1String("//"))) {
    line.clear();
    return;
  }
  // While a body is being collected only #LOOP and #ENDLOOP# are acted on; the rest waits for
  // RunLoop, where loopRow_ is at least 1 and the flag is off.
  const bool collecting = collectingLoop_ && loopRow_ == 0;
  if (!collecting) {
    line.remove(QStringLiteral("$J"));
    if (mode == Normal) {
      // Calculations go first because CalculateFormula finds its tags by name, and ReplaceTags
      // would have put formatted text in their place.
      ExpandCalculations(line);
      ReplaceTags(line, registry_.CommonTags(), commonIndex_);
      ReplaceTags(line, tags_, ownIndex_);
    } else {
      // The remaining tags stay in the line, where CheckLineTags looks them up afterwards.
      for (const TTag &t : std::as_const(tags_))
        if (t.Name.contains(QLatin1String("#$")))
          line.replace(t.Name, EscapeValue(t.Value));
    }
    registry_.ReplaceControlTags(line);
    ReplaceCounters(line);
    if (line.size() > kMaxRenderedLineLength)
      Raise(QStringLiteral("Linia wydruku jest za długa (ponad %1 znaków)").arg(kMaxRenderedLineLength));

    qsizetype p = line.indexOf(QLatin1String("#INC"));
    if (p >= 0) {
      if (p > 0)
        Raise(QStringLiteral("Polecenie #INC musi występować na początku linii"));
      const qsizetype close = line.indexOf(QLatin1Char(')'));
      // In "#INC(Lp)" the bracket closes at 7, so characters 5 and 6, "Lp", are the name. Without
      // a closing bracket the name is empty and nothing is counted.
      const QString name = close < 5 ? QString() : line.mid(5, close - 5);
      // Counting stops inside a condition that is not met. Counters were replaced above, so the
      // new count shows from the next line on.
      if (!name.isEmpty() && !ifStack_.contains(false))
        IncrementCounter(name);
      line.clear();
    }
    p = line.indexOf(QLatin1String("#IF"));
    if (p >= 0) {
      if (p > 0)
        Raise(QStringLiteral("Polecenie #IF musi występować na początku linii"));
      const qsizetype hash = line.indexOf(QLatin1Char('#'), 3);
      // In "#IF Name#" the closing '#' is at 8, so 5 characters from 4, "Name#", are taken and the
      // condition becomes "#Name#", which has the form of a tag name.
      const QString condition = QLatin1Char('#') + (hash < 0 ? line.mid(4) : line.mid(4, hash - 3));
      // Tags have no values in a check, so the condition is not evaluated and counts as met. An
      // entry is pushed even inside a part that is switched off, so that each #ENDIF# finds its
      // own.
      ifStack_ << (mode == Check ? true : EvaluateCondition(condition));
      line.clear();
      return;
    }
    p = line.indexOf(QLatin1String("#ELSE#"));
    if (p >= 0) {
      if (p > 0)
        Raise(QStringLiteral("Polecenie #ELSE musi występować na początku linii"));
      if (ifStack_.isEmpty())
        Raise(QStringLiteral("Błąd składni - zagubione polecenie #ELSE#") + Where());
      // Only the innermost condition is turned round; an outer one that is not met still hides the
      // lines.
      ifStack_.last() = !ifStack_.last();
      line.clear();
      return;
    }
    p = line.indexOf(QLatin1String("#ENDIF#"));
    if (p >= 0) {
      if (p > 0)
        Raise(QStringLiteral("Polecenie #ENDIF musi występować na początku linii"));
      if (ifStack_.isEmpty())
        Raise(QStringLiteral("Błąd składni - zagubione polecenie #ENDIF#") + Where());
      ifStack_.removeLast();
      line.clear();
      return;
    }
    // A line is printed when all open conditions are met, so the whole stack is searched and not
    // just its top.
    if (ifStack_.contains(false))
      line.clear();
  }

  qsizetype p = line.indexOf(QLatin1String("#LOOP"));
  if (p >= 0) {
    if (p > 0)
      Raise(QStringLiteral("Polecenie #LOOP musi występować na początku linii"));
    // This part runs during collecting too, which is how a #LOOP inside a body is noticed.
    if (collectingLoop_)
      Raise(QStringLiteral("Błąd składni - zagnieżdżone polecenie pętli (") + line + QLatin1Char(')') +
            Where());
    const qsizetype hash = line.indexOf(QLatin1Char('#'), 6);
    // "#LOOP " has 6 characters, so the name runs from there to the next '#', or to the end of the
    // line when there is none.
    const QString name = line.mid(6, hash < 0 ? -1 : hash - 6);
    loopPrefix_ = LoopPrefixByName(name);
    SetLoop();
    line.clear();
  }
  p = line.indexOf(QLatin1String("#ENDLOOP#"));
  if (p >= 0) {
    if (p > 0)
      Raise(QStringLiteral("Polecenie #ENDLOOP musi występować na początku linii"));
    if (!collectingLoop_)
      Raise(QStringLiteral("Błąd składni - zagubione polecenie #ENDLOOP#") + Where());
    collectingLoop_ = false;
    line.clear();
  }
  // Body lines are left out while being collected and checked in RunLoop's single pass, so an
  // unknown tag is not reported twice.
  if (mode == Check && !(collectingLoop_ && loopRow_ == 0))
    CheckLineTags(line);
}

void TZML::SetLoop() {
  // A loop cannot start inside an open condition. A condition inside the body is possible, as it
  // is opened and closed while the rows run.
  if (!ifStack_.isEmpty())
    Raise(QStringLiteral(
        "Błąd składni makiety. W obecnej wersji programu pętla i instrukcja warunkowa muszą być "
        "rozdzielne."));
  collectingLoop_ = true;
  loopActive_ = true;
  loopRow_ = 0;
}

QString TZML::LoopPrefixByName(const QString &name) {
  const QString prefix = KindPrefixByName(name);
  if (prefix.isEmpty()) {
    // The name is noted as unknown even when messages are off.
    allTagsKnown_ = false;
    Report(8, QStringLiteral("Błąd składni - pętla po nieznanym tagu (") + name + QLatin1Char(')') + Where());
  }
  return prefix;
}

bool TZML::IsLoopTag(const QString &name) const {
  // Outside running rows a tag of this kind is treated like the others and gives its single Value.
  return loopActive_ && loopRow_ >= 1 && TagPrefix(name) == loopPrefix_;
}

// `index` must hold the positions of the tags in this same list. Names that are not found stay in
// the line for the next list or for the counters.
void TZML::ReplaceTags(QString &line, const QList<TTag> &tags, const QHash<QString, qsizetype> &index) {
  // Each "#...#" of the line is looked up once by name: values are escaped, so what a replacement
  // writes is never searched again and the scan goes on after it.
  qsizetype pos = line.indexOf(QLatin1Char('#'));
  while (pos >= 0) {
    const qsizetype close = line.indexOf(QLatin1Char('#'), pos + 1);
    if (close < 0)
      return;
    const auto found = index.constFind(line.mid(pos, close - pos + 1));
    if (found == index.constEnd()) {
      // The scan goes on from the closing '#' and not behind it, since it may open the next tag:
      // in "&#35;#A#" the first pair "#35;#" is unknown and its last '#' begins "#A#".
      pos = close;
      continue;
    }
    const TTag &tag = tags[*found];
    {
      const qsizetype after = pos + tag.Name.size();
      Modifier modifier = Modifier::None;
      qsizetype modifierLength = 0;
      // A modifier must follow the closing '#' directly. With an unknown one the tag is replaced
      // as usual and the modifier's text stays.
      if (after < line.size() && line[after] == u'$') {
        for (const ModifierText &m : kModifiers) {
          const QString text = QString::fromUtf8(m.text);
          if (QStringView(line).mid(after).startsWith(text)) {
            modifier = m.modifier;
            modifierLength = text.size();
            break;
          }
        }
      }
      QString value;
      if (IsLoopTag(tag.Name)) {
        loopTagSeen_ = true;
        // Rows count from 1. Too few values end the loop, and clearing the line is enough here
        // because RunLoop drops the whole row.
        if (tag.Values.size() < loopRow_) {
          loopEnded_ = true;
          line.clear();
          return;
        }
        value = tag.Values[loopRow_ - 1];
      } else {
        value = tag.Value;
      }
      // The amount modifiers stop the rendering when the value is no amount; the message quotes
      // the value as it was before any cleaning.
      auto amount = [&](const QString &text) {
        const std::optional<int64_t> units = ZmlAmountUnits(text);
        if (!units)
          Raise(QStringLiteral("Wartość ") + value + QStringLiteral(" taga ") + tag.Name +
                QStringLiteral(" nie jest kwotą"));
        return Money::FromUnits(*units);
      };
      QString replacement;
      switch (modifier) {
      case Modifier::None:
        replacement = value;
        break;
      case Modifier::Words:
      case Modifier::WordsNoCurrency: {
        // "<b>12,50 zł</b>" first loses " zł" and then its markup, leaving "12,50" for the
        // conversion.
        QString clean = value;
        const qsizetype zl = clean.indexOf(QStringLiteral(" zł"));
        if (zl >= 0)
          clean.remove(zl, 3);
        replacement =
            AmountInWords(modifier == Modifier::Words ? AmountAsWords | AmountWithCurrency : AmountAsWords,
                          amount(StripHtml(clean)));
        break;
      }
      case Modifier::Upper:
        replacement = UpperCasePL(value);
        break;
      case Modifier::Abs:
        replacement = ZmlAmountText(amount(value).Abs().units());
        break;
      case Modifier::Round:
        replacement = ZmlAmountText(amount(value).Rounded(2).units());
        break;
      case Modifier::Sum:
        // Adds up all values of the tag, whatever row is running; a value that is no amount
        // raises.
        replacement = ZmlAmountText(SumOfValues(tag, false));
        break;
      }
      const QString escaped = EscapeValue(replacement);
      // The modifier goes out together with the tag, so its text does not reach the page.
      line.replace(pos, tag.Name.size() + modifierLength, escaped);
      if (line.size() > kMaxRenderedLineLength)
        Raise(QStringLiteral("Linia wydruku jest za długa (ponad %1 znaków)").arg(kMaxRenderedLineLength));
      pos = line.indexOf(QLatin1Char('#'), pos + escaped.size());
    }
  }
}

int64_t TZML::SumOfValues(const TTag &tag, bool notNumbersAsZero) const {
  int64_t sum = 0;
  for (const QString &v : tag.Values) {
    std::optional<int64_t> units = ZmlAmountUnits(v);
    if (!units && notNumbersAsZero)
      units = 0;
    if (!units)
      Raise(QStringLiteral("Wartość ") + v + QStringLiteral(" taga ") + tag.Name +
            QStringLiteral(" nie jest kwotą"));
    // The builtin reports an overflow instead of wrapping round, so a sum beyond 64 bits raises. A
    // tag without values gives 0.
    if (__builtin_add_overflow(sum, *units, &sum))
      Raise(QStringLiteral("Suma wartości taga ") + tag.Name + QStringLiteral(" jest za duża"));
  }
  return sum;
}

void TZML::ReplaceCounters(QString &line) const {
  if (!line.contains(QLatin1Char('#')))
    return;
  // Names that no #INC has reached yet are not in the list and stay in the line as they are.
  for (const TValue &c : counters_)
    line.replace(QLatin1Char('#') + c.Name + QLatin1Char('#'), c.Value);
}

void TZML::IncrementCounter(const QString &name) {
  for (TValue &c : counters_) {
    if (c.Name == name) {
      c.Value = QString::number(c.Value.toLongLong() + 1);
      return;
    }
  }
  // A counter comes into being with its first #INC, at 1.
  counters_ << TValue{name, QStringLiteral("1")};
}

QString TZML::TagValueForCondition(const QString &name) {
  // Own tags go before the shared ones and give their single value even inside a loop.
  if (const TTag *own = FindTag(tags_, name))
    return own->Value;
  if (const TTag *common = FindTag(registry_.CommonTags(), name)) {
    if (!IsLoopTag(name))
      return common->Value;
    if (common->Values.size() < loopRow_) {
      // As in ReplaceTags, a missing value ends the loop, so the outcome of the condition no
      // longer matters for this row.
      loopEnded_ = true;
      return {};
    }
    return common->Values[loopRow_ - 1];
  }
  Report(10, QStringLiteral("Błąd składni - nieznany tag warunkowy (") + name + QLatin1Char(')') + Where());
  return {};
}

// Takes the condition with a '#' in front. In #Kwota>"100"# the quote is at 7, the operator at 6,
// the left side is "Kwota" and the value has 13 - 7 - 3 = 3 characters, "100"; the 3 stands for
// both quotes and the last '#'.
bool TZML::EvaluateCondition(const QString &condition) {
  const qsizetype quote = condition.indexOf(QLatin1Char('"'));
  if (quote < 0)
    return TagValueForCondition(condition) == QLatin1String("Tak");
  const QChar op = condition[quote - 1];
  const QString left = quote >= 2 ? condition.mid(1, quote - 2) : QString();
  const qsizetype valueLength = condition.size() - quote - 3;
  const QString value = valueLength > 0 ? condition.mid(quote + 1, valueLength) : QString();
  // A left side without letters is taken as the value itself: ProcessLine has already turned a
  // counter such as #Lp# into its number, so 3="3" compares 3 with 3.
  const bool hasLetter = std::any_of(left.begin(), left.end(), [](QChar c) { return c.isLetter(); });
  const QString l = hasLetter ? TagValueForCondition(QLatin1Char('#') + left + QLatin1Char('#')) : left;
  if (op != u'=' && op != u'<' && op != u'>')
    return false;
  // Comparing with "" asks whether the field is blank, and kNbsp, which serves as a blank default,
  // counts as that.
  if (op == u'=' && value.isEmpty())
    return l.isEmpty() || l == QString(kNbsp);
  // Amounts are tried first, then whole numbers, then text. The order matters: as numbers 10 > 9,
  // as text "10" comes before "9".
  const std::optional<int64_t> a = ZmlAmountUnits(l);
  const std::optional<int64_t> b = ZmlAmountUnits(value);
  if (a && b)
    return Compare(*a, op, *b);
  bool okA = false, okB = false;
  const qlonglong ia = l.trimmed().toLongLong(&okA);
  const qlonglong ib = value.trimmed().toLongLong(&okB);
  if (okA && okB)
    return Compare(ia, op, ib);
  // CompareTexts gives -1, 0 or 1, so comparing that with 0 applies the operator to the texts.
  return Compare(CompareTexts(l, value), op, 0);
}

bool TZML::CheckTagKnown(const QString &token) const {
  return FindTag(registry_.ControlTags(), token) || FindTag(registry_.CommonTags(), token) ||
         FindTag(tags_, token);
}

// Walks the line with `open` at the '#' of a tag not yet closed, or -1. A second '#' closes the
// token and has it looked up; a blank or an angle bracket before that means the tag was not
// closed.
void TZML::CheckLineTags(const QString &line) {
  qsizetype open = -1;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == u'#') {
      if (open < 0) {
        // "&#35;" is how a value writes '#': a character reference, no tag.
        if (!IsCharacterReference(line, i))
          open = i;
        continue;
      }
      const QString token = line.mid(open, i - open + 1);
      open = -1;
      if (!CheckTagKnown(token)) {
        allTagsKnown_ = false;
        Report(7, QStringLiteral("Błąd składni - nieznany tag (") + token + QLatin1Char(')') + Where());
      }
    } else if (open >= 0 && (c == u' ' || c == kNbsp || c == u'<' || c == u'>')) {
      const QString token = line.mid(open, i - open);
      open = -1;
      // A colour such as "#FF0000" in the markup also starts with '#' and has no closing one, so
      // it is not reported.
      if (!IsColourCode(token)) {
        allTagsKnown_ = false;
        Report(9, QStringLiteral("Błąd składni - niezamknięty tag (") + token + QLatin1Char(')') + Where());
      }
    }
  }
}

// --- $Oblicz ---

void TZML::ExpandCalculations(QString &line) {
  // The formula reaches to the first '}', and another '{' inside it is refused, so calculations
  // cannot be nested.
  const QString name = QStringLiteral("$Oblicz");
  const QString syntax = QStringLiteral("Błąd składni funkcji Oblicz()");
  qsizetype p = line.indexOf(name);
  while (p >= 0) {
    const qsizetype open = p + name.size();
    if (open >= line.size() || line[open] != u'{')
      Raise(syntax);
    const qsizetype close = line.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0)
      Raise(syntax);
    const QString formula = line.mid(open + 1, close - open - 1);
    if (formula.contains(QLatin1Char('{')))
      Raise(syntax);
    const int64_t units = CalculateFormula(formula);
    // With the call removed, a modifier that followed it stands at p itself, which is where the
    // tests below look.
    line.remove(p, close - p + 1);
    QString text;
    const QString words = QStringLiteral("$Słownie");
    const QString wordsNoCurrency = QStringLiteral("$BezZłSłownie");
    if (QStringView(line).mid(p).startsWith(words)) {
      line.remove(p, words.size());
      text = AmountInWords(AmountAsWords | AmountWithCurrency, Money::FromUnits(units));
    } else if (QStringView(line).mid(p).startsWith(wordsNoCurrency)) {
      line.remove(p, wordsNoCurrency.size());
      text = AmountInWords(AmountAsWords, Money::FromUnits(units));
    } else {
      text = ZmlAmountText(units);
    }
    line.insert(p, text);
    // The search goes on behind the inserted text, so the result is not scanned again.
    p = line.indexOf(name, p + text.size());
  }
}

// Replaces each tag name by a numbered reference, keeps its amount in formulaVariables_ and
// evaluates the rest. With #A# at 10, "#A#*2" becomes "[1]*2" and gives 20. A tag without an
// amount counts as 0.
int64_t TZML::CalculateFormula(const QString &formula) {
  formulaVariables_.clear();
  QString f = formula;
  try {
    auto bind = [&](const TTag &tag, bool common) {
      if (!f.contains(tag.Name))
        return;
      // The limit keeps the references to two digits at most.
      if (formulaVariables_.size() >= 99)
        throw Error(QStringLiteral("Za dużo zmiennych w wyrażeniu"));
      // A tag gets one variable, and what follows its first occurrence decides whether that holds
      // the sum or the value of the row.
      const qsizetype first = f.indexOf(tag.Name);
      const QString sum = QStringLiteral("$Suma");
      int64_t v = 0;
      if (common && QStringView(f).mid(first + tag.Name.size()).startsWith(sum)) {
        // In a formula each value that is no number counts as 0.
        try {
          v = SumOfValues(tag, true);
        } catch (const Error &) {
          v = 0;
        }
      } else if (common && IsLoopTag(tag.Name)) {
        // A row past the last value counts as 0 here and does not end the loop; that is left to
        // ReplaceTags and the conditions.
        v = loopRow_ <= tag.Values.size() ? ZmlAmountUnits(tag.Values[loopRow_ - 1]).value_or(0) : 0;
      } else {
        v = ZmlAmountUnits(tag.Value).value_or(0);
      }
      formulaVariables_ << v;
      // References count from 1, and the callback below subtracts 1 again.
      const QString ref = QLatin1Char('[') + QString::number(formulaVariables_.size()) + QLatin1Char(']');
      // Goes on behind each reference written and takes a "$Suma" after a shared tag along, so the
      // evaluator does not meet it.
      for (qsizetype pos = first; pos >= 0; pos = f.indexOf(tag.Name, pos + ref.size())) {
        qsizetype length = tag.Name.size();
        if (common && QStringView(f).mid(pos + length).startsWith(sum))
          length += sum.size();
        f.replace(pos, length, ref);
      }
    };
    // Shared tags are bound first, as in ProcessLine; a name replaced here is no longer found
    // among the own tags.
    for (const TTag &tag : registry_.CommonTags())
      bind(tag, true);
    for (const TTag &tag : std::as_const(tags_))
      bind(tag, false);
    const double result = EvaluateExpression(f, [this](int n) {
      // Units are divided by the scale because the evaluator works in whole currency amounts; a
      // number without a variable gives 0.
      return n >= 1 && n <= formulaVariables_.size() ? double(formulaVariables_[n - 1]) / Money::kScale : 0.0;
    });
    // Rounded to two decimals before it becomes an amount, so the words and the figures show the
    // same value.
    return Money::FromDouble(RoundToPowerOf10(result, -2)).units();
  } catch (const Error &e) {
    // The message quotes the formula as written in the template, not the text with references.
    throw Error(QStringLiteral("Nie można przeliczyć wyrażenia\r\n") + formula +
                QStringLiteral("\r\n\r\nBłąd: ") + e.text());
  }
}

} // namespace dz
