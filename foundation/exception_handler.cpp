/*
 * Turns a caught exception into a Polish message and a decision: stay silent, show a box, end the
 * program or raise again as Abort. HandleCurrentException, called inside a catch block, rethrows
 * the current exception and hands it to HandleException, which has it classified, first by type
 * and then by the wording of its text, with the Translate functions rebuilding messages that carry
 * names or values. Outcomes that aren't silent are logged, then shown, then acted on, in that
 * order. The terminate hook, the terminate flag and the caption resolver are file-wide variables
 * without locking.
 */
#include "foundation/exception_handler.h"

#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/user_log.h"
#include "platform/db_errors.h"
#include "platform/error.h"

#include <QCoreApplication>
#include <new>

namespace dz {

namespace {

// When set, it replaces the default way of ending the program in RequestTerminate, and
// g_terminateRequested stays untouched.
std::function<void()> g_terminateHook;
bool g_terminateRequested = false;
std::function<QString(const QString &)> g_captionResolver;

// Starts with the bracket that closes the one opened in Wrap, so the two texts must change
// together.
const QString kUnknownTail = QStringLiteral(
    ")\r\n\r\nJeśli błąd będzie się powtarzał skontaktuj się z dealerem lub producentem programu.");

// Changes a to z only; Polish letters keep their case, unlike with UpperCasePL.
QString UpperAscii(const QString &text) {
  QString result = text;
  for (QChar &c : result)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
      c = QChar(c.unicode() - 'a' + 'A');
  return result;
}

// The text between the n-th and the following apostrophe (n counted from 0); null when absent.
QString Quoted(const QString &text, int n) {
  int from = -1;
  // The n-th quoted text opens at apostrophe number 2n, counted from 0. In "'12x' is not a valid
  // integer value for field 'ILE'" with n = 1 the loop runs three times and stops at the
  // apostrophe before ILE.
  for (int i = 0; i <= n * 2; ++i) {
    from = text.indexOf(QLatin1Char('\''), from + 1);
    if (from < 0)
      return {};
  }
  const int to = text.indexOf(QLatin1Char('\''), from + 1);
  if (to < 0)
    return {};
  return text.mid(from + 1, to - from - 1);
}

void RequestTerminate() {
  if (g_terminateHook) {
    g_terminateHook();
    return;
  }
  // QCoreApplication::exit only ends an event loop that is already running, so the flag also
  // records the request for code that runs outside one.
  g_terminateRequested = true;
  if (QCoreApplication::instance())
    QCoreApplication::exit(0);
}

ExceptionOutcome Text(const QString &polish, bool terminate = false, bool raiseAgain = false) {
  ExceptionOutcome o;
  o.polish = polish;
  o.terminate = terminate;
  o.raiseAgain = raiseAgain;
  return o;
}

ExceptionOutcome Silent() {
  ExceptionOutcome o;
  o.silent = true;
  return o;
}

ExceptionOutcome Wrap(const QString &text) {
  return Text(QStringLiteral("Wystąpił nieznany błąd:\r\n\r\n(") + text + kUnknownTail);
}

// Shared by the text rule for insufficient memory and by std::bad_alloc, so both end the program
// with the same advice.
const QString kOutOfMemoryText = QStringLiteral(
    "Za dużo uruchomionych programów korzystających z BDE (Borland Database Engine).\r\nZamknij jeden z nich "
    "i spróbuj ponownie. Możesz zwiększyć dopuszczalną liczbę pracujących równocześnie aplikacji zwiększając "
    "w "
    "'Panel sterowania - BDE Administrator' wartość parametru 'Configuration-System-Init-SHAREDMEMSIZE' na "
    "4096 "
    "lub więcej. Jeśli to nie pomoże, należy zwiększyć ilość pamięci RAM w komputerze.");

} // namespace

// The first matching rule wins, so the order matters: narrow phrases have to stay above broad ones
// such as "invalid" or "Class". Matching respects case except through hasLower. A text that no
// rule knows comes back unchanged and is shown as it is.
ExceptionOutcome ClassifyExceptionText(const QString &t) {
  // Decoded as UTF-8 because some of the phrases are Polish; hasLower reads Latin-1 and suits
  // plain ASCII words only.
  auto has = [&t](const char *s) { return t.contains(QString::fromUtf8(s)); };
  const QString lower = t.toLower();
  auto hasLower = [&lower](const char *s) { return lower.contains(QLatin1String(s)); };

  if (has("Cannot focus a disabled or invisible window"))
    return Silent();
  if (has("Key violation"))
    return Text(QStringLiteral("Taka pozycja już istnieje"));
  if (has("Trying to modify read-only field"))
    return Text(QStringLiteral("Próba zmiany pola tylko do odczytu"));
  if (has("Cannot modify a read-only dataset") || has("Table is read only"))
    return Silent();
  if (has("must have a value"))
    return Text(TranslateMissingValueMsg(t));
  if (has("Field value required"))
    return Text(TranslateFieldRequiredMsg(t));
  if (has("Record locked by another user"))
    return Text(TranslateRecordLockedMsg(t));
  if (has("is not a valid date"))
    return Text(TranslateInvalidDateMsg(t));
  if (has("is not a valid integer"))
    return Text(TranslateInvalidIntegerMsg(t));
  if (has("Master has detail records"))
    return Text(QStringLiteral("Pozycja używana"));
  // Raised again so that the interrupted operation doesn't go on without its table. A message that
  // also says "File or directory does not exist" skips this rule and, unless an earlier one
  // matches, is wrapped by the "directory" test below.
  if (has("Table does not exist") && !has("File or directory does not exist"))
    return Text(TranslateTableMissingMsg(t), false, true);
  if (has("initialize the Borland Database Engine"))
    return Text(QStringLiteral("Błąd inicjalizacji Borland Database Engine"), true);
  // These messages are already Polish, so the text passes unchanged and only the decision to end
  // the program is added.
  if (has("równocześnie pracować") || has("Nieokreślony użytkownik") ||
      has("Błąd utworzenia katalogu prywatnego") || has("Błąd utworzenia katalogu tymczasowego"))
    return Text(t, true);
  if (has("There is no default printer currently selected"))
    return Text(QStringLiteral("W systemie Windows nie ma zdefiniowanej żadnej drukarki"));
  if (has("Access violation"))
    return Text(
        QStringLiteral("Wystąpił nieznany błąd:\r\n(") + t +
        QStringLiteral(")\r\n\r\nZamknij program i spróbuj ponownie.\rJeśli błąd będzie się powtarzał, "
                       "to w pierwszej kolejności sprawdź ustawienia program antywirusowego - cały "
                       "katalog\r") +
        Vars().MainDir +
        QStringLiteral("\rpowinien być wykluczony ze skanowania w czasie rzeczywistym.\rJeśli to nie "
                       "pomoże, skontaktuj się z dealerem lub producentem programu."));
  if (has("is not a valid floating point value for field"))
    return Text(QStringLiteral("Niedozwolona liczba. Usuń wszystkie spacje (odstępy) i inne znaki nie będące "
                               "cyframi (za wyjątkiem kropki lub przecinka dziesiętnego)."));
  if (has("Too many open tables"))
    return Text(QStringLiteral("Za dużo uruchomionych programów korzystających z BDE (Borland Database "
                               "Engine).\r\nZamknij jeden z nich i spróbuj ponownie."),
                true);
  if (has("Insufficient memory for this operation"))
    return Text(kOutOfMemoryText, true);
  if (has("Canvas does not allow drawing"))
    return Text(
        QStringLiteral("Zasoby systemowe zostały wyczerpane.\r\n\r\nProgram zostanie zamknięty. "
                       "Zamknij inne uruchomione aplikacje i spróbuj ponownie. Jeśli błąd się powtórzy "
                       "zrestartuj komputer."),
        true);
  if (has("File not found"))
    return Text(QStringLiteral("Nie znaleziono pliku"));
  if (has("A component named QRStandardPreview already exists"))
    return Text(QStringLiteral("Wystąpił błąd w funkcji przeglądania wydruków. Zamknij program i spróbuj "
                               "ponownie.\r\nJeśli błąd będzie się powtarzał skontaktuj się z dealerem lub "
                               "producentem programu."));
  if (has("PKCS#11") && has("error code is 162"))
    return Text(QStringLiteral("Niepoprawny PIN użytkownika"));
  if (has("PKCS#11") && has("error code is 164"))
    return Text(QStringLiteral("Zablokowany PIN użytkownika"));
  // Catches any text holding one of these words in any case, even inside a longer word: "List
  // index out of range" is shown wrapped as an unknown error. A new rule for a text with such a
  // word must stand above this line.
  if (hasLower("invalid") || hasLower("directory") || hasLower("range"))
    return Wrap(t);
  if (has("Printer selected is not valid"))
    return Text(QStringLiteral("Wystąpił problem z wybraną drukarką. Zamknij program, ustaw tą drukarkę jako "
                               "domyślną, sprawdź jej ustawienia i spróbuj ponownie. Jeśli błąd będzie się "
                               "powtarzał skontaktuj się z dealerem lub producentem programu."));
  if (has("Socket Error"))
    return Text(QStringLiteral("FTP: Nie mogę połączyć się z serwerem\r\rSprawdź parametry połączenia FTP w "
                               "menu Ustawienia-Środowisko na zakładce Internet"));
  if (has("Corrupt file"))
    return Wrap(t);
  // Matches capitals only, so a text with "Abort" or "aborted" doesn't become this message.
  if (has("ABOR"))
    return Text(QStringLiteral("Operacja przerwana"));
  if (has("Class"))
    return Wrap(t);
  return Text(t);
}

// For exceptions other than Error, what() is read as UTF-8.
QString ExceptionText(const std::exception &e) {
  if (const auto *err = dynamic_cast<const Error *>(&e))
    return err->text();
  return QString::fromUtf8(e.what());
}

// Types are tested before wording, so the message of an Abort, a bad_alloc or a DbError never
// reaches the text rules. A DbError's own text is shown untranslated, and a missing table is
// raised again just as in the text rule.
ExceptionOutcome ClassifyException(const std::exception &e) {
  if (dynamic_cast<const Abort *>(&e))
    return Silent();
  if (dynamic_cast<const std::bad_alloc *>(&e))
    return Text(kOutOfMemoryText, true);
  if (const auto *db = dynamic_cast<const DbError *>(&e)) {
    switch (db->kind()) {
    case DbErrorKind::ReadOnly:
      return Silent();
    case DbErrorKind::TableMissing:
      return Text(db->text(), false, true);
    default:
      return Text(db->text());
    }
  }
  return ClassifyExceptionText(ExceptionText(e));
}

// A silent outcome leaves no trace, not even in the log.
void TExceptionHandler::HandleException(QObject *, const std::exception &e) {
  const ExceptionOutcome o = ClassifyException(e);
  if (o.silent)
    return;
  QString original = ExceptionText(e);
  // The detail is added to the logged text only; the box shows o.polish without it.
  if (const auto *err = dynamic_cast<const Error *>(&e); err && !err->detail().isEmpty())
    original += QStringLiteral(" [") + err->detail() + QLatin1Char(']');
  // Logged before the box opens, so the entry exists even when showing the box fails.
  LogException(original, o.polish, o.terminate, o.raiseAgain);
  // An exception with an empty text gets no box, but it is still logged and its flags still apply.
  if (!o.polish.isEmpty()) {
    try {
      ErrorMsg(o.polish, false, QStringLiteral("Błąd"));
    } catch (...) {
      // A box that cannot be shown (no memory left) must not keep a fatal failure running.
      if (!o.terminate)
        throw;
    }
  }
  if (o.terminate)
    RequestTerminate();
  // Abort unwinds the interrupted operation and is itself classified as silent, so a handler
  // further up shows no second box.
  if (o.raiseAgain)
    throw Abort();
}

// Must be called while an exception is being handled: the bare throw below ends the process
// through std::terminate when there is none.
void HandleCurrentException(QObject *sender) {
  TExceptionHandler handler;
  try {
    throw;
  } catch (const Abort &) {
  } catch (const std::exception &e) {
    // The Abort that HandleException may throw here isn't caught by the neighbouring handlers,
    // which cover only the try block; it leaves this function and the caller has to expect it.
    handler.HandleException(sender, e);
  } catch (...) {
    // An exception not derived from std::exception offers no text to classify, so a fixed one is
    // logged and shown, and the program goes on.
    const QString text = QStringLiteral("nieznany wyjątek");
    const ExceptionOutcome o = Wrap(text);
    LogException(text, o.polish, false, false);
    ErrorMsg(o.polish, false, QStringLiteral("Błąd"));
  }
}

// An empty function restores the default ending through the flag and the event loop.
void SetTerminateHook(std::function<void()> hook) {
  g_terminateHook = std::move(hook);
}
bool TerminateRequested() {
  return g_terminateRequested;
}
void ClearTerminateRequest() {
  g_terminateRequested = false;
}

// Takes what stands between the first and the last apostrophe, so an apostrophe inside the name
// does no harm: "Field 'Nazwa' must have a value" gives "Nieokreślone pole NAZWA". The name is cut
// to 49 characters, and without a quoted part only the prefix remains.
QString TranslateMissingValueMsg(const QString &message) {
  const int first = message.indexOf(QLatin1Char('\''));
  const int last = message.lastIndexOf(QLatin1Char('\''));
  QString name;
  if (first >= 0 && last > first)
    name = message.mid(first + 1, last - first - 1);
  return QStringLiteral("Nieokreślone pole ") + UpperCasePL(name.left(49));
}

QString TranslateFieldRequiredMsg(const QString &message) {
  const int at = message.indexOf(QLatin1String("Field: "));
  const QString name = at < 0 ? QString() : message.mid(at + 6);
  return QStringLiteral("Nieokreślone pole ") + UpperCasePL(name.left(49));
}

// Expects "Table: " followed by "User: " on the next line. A message with neither marker is
// returned unchanged; if just one is there, the other part stays empty.
QString TranslateRecordLockedMsg(const QString &message) {
  const int userAt = message.indexOf(QLatin1String("User: "));
  const int tableAt = message.indexOf(QLatin1String("Table: "));
  if (userAt < 0 && tableAt < 0)
    return message;
  const QString user = userAt < 0 ? QString() : message.mid(userAt + 6, 100);
  QString path;
  if (tableAt >= 0) {
    const int from = tableAt + 7;
    // The 2 drops the line break before "User: ". In "Table: K.DB\r\nUser: JAN", from is 7 and
    // userAt is 13, so 13 - 2 - 7 = 4 characters give "K.DB". The lower bound of 0 matters because
    // mid takes a length of -1 as "to the end".
    path = userAt > from ? message.mid(from, std::max(0, userAt - 2 - from)) : message.mid(from);
  }
  // The path itself isn't shown, only its caption, which is empty while no resolver is set.
  return QStringLiteral("Pozycja zablokowana przez innego użytkownika\rTabela: ") +
         TableCaptionByFileName(path) + QStringLiteral("\rUżytkownik: ") + user + QStringLiteral("\r");
}

// Everything before the marker counts as the date, quotes included. Without the marker, at is -1
// and the bound turns it into 0, since left with a negative length would return the whole message.
QString TranslateInvalidDateMsg(const QString &message) {
  const int at = message.indexOf(QLatin1String("is not a valid date"));
  return QStringLiteral("Źle wprowadzona data: ") + UpperAscii(message.left(std::max(at, 0)).left(49));
}

// Needs two quoted parts, the value and then the field. If either is missing, the original message
// is returned rather than a sentence with gaps.
QString TranslateInvalidIntegerMsg(const QString &message) {
  const QString value = Quoted(message, 0);
  const QString name = Quoted(message, 1);
  if (value.isNull() || name.isNull())
    return message;
  return QStringLiteral("Źle wprowadzona lub zbyt duża liczba całkowita (") + value +
         QStringLiteral(") w polu ") + UpperCasePL(name);
}

// Without "File: " only the prefix remains; otherwise up to 99 characters after it are shown.
QString TranslateTableMissingMsg(const QString &message) {
  const int at = message.indexOf(QLatin1String("File: "));
  const QString file = at < 0 ? QString() : message.mid(at + 6, 99);
  return QStringLiteral("Brak zbioru: ") + UpperAscii(file);
}

// Shows the file name itself rather than a table caption. The markers are searched without their
// trailing space, but the offsets 7 and 6 count it, so exactly one space is expected after each
// colon. A missing marker leaves its place in the sentence empty.
QString TranslateFileLockedMsg(const QString &message) {
  const int tableAt = message.indexOf(QLatin1String("Table:"));
  const int userAt = message.indexOf(QLatin1String("User:"));
  QString file;
  if (tableAt >= 0) {
    const int from = tableAt + 7;
    file = userAt > from ? message.mid(from, std::max(0, userAt - 2 - from)) : message.mid(from);
  }
  const QString user = userAt < 0 ? QString() : message.mid(userAt + 6);
  return QStringLiteral("Plik ") + UpperCasePL(file) +
         QStringLiteral(" jest zablokowany przez użytkownika ") + UpperCasePL(user) + QStringLiteral(".");
}

QString TableCaptionByFileName(const QString &path) {
  return g_captionResolver ? g_captionResolver(path) : QString();
}

// The resolver gets the path as cut from the message; an empty function switches captions off.
void SetTableCaptionResolver(std::function<QString(const QString &)> resolver) {
  g_captionResolver = std::move(resolver);
}

// Judges by wording alone, in any letter case. UpperCasePL is needed because the Polish phrase
// below contains "Ó".
bool IsDatabaseDamageError(const QString &text) {
  const QString t = UpperCasePL(text);
  auto has = [&t](const char *s) { return t.contains(QLatin1String(s)); };
  // Must come first: an out-of-memory message that also names a table would otherwise count as
  // damage through the "TABLE" test.
  if (has("INSUFFICIENT MEMORY FOR THIS OPERATION"))
    return false;
  if (has("TABLE") || has("OUT OF DATE"))
    return true;
  // "List index out of bounds" concerns a list in memory, not a table's index, so "LIST INDEX"
  // cancels the "INDEX" test.
  if (has("FIELD") || has("INVALID DIRECTORY") || (has("INDEX") && !has("LIST INDEX")))
    return true;
  // The table layer names a damaged table in Polish.
  if (t.contains(QStringLiteral("USZKODZONY ZBIÓR DANYCH")))
    return true;
  return has("RECORD/KEY DELETED") || has("PDOXUSRS.NET") || has("CORRUPT FILE - OTHER THAN HEADER");
}

} // namespace dz
