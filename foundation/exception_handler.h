// The one place every exception that no window or operation caught ends up: known engine and
// library texts become Polish ones, harmless ones are dropped silently, the rest is logged as an
// EXCEPTION entry and shown in the error box; after a failure the program cannot work on, it asks
// the application to end. Our own table layer raises typed errors (platform/db_errors.h) that are
// mapped by their kind, never by their text.
#pragma once

#include <QString>
#include <exception>
#include <functional>

class QObject;

namespace dz {

// What the handler does with one exception.
struct ExceptionOutcome {
  bool silent = false;     // no log entry, no box
  QString polish;          // the text shown; empty: no box
  bool terminate = false;  // the program ends
  bool raiseAgain = false; // the interrupted operation stops with a silent abort
};

// The ordered chain of text patterns (first hit decides), the wrap of unknown texts included.
ExceptionOutcome ClassifyExceptionText(const QString &text);
// Typed errors by their kind, std::bad_alloc as the out-of-memory failure, any other exception
// through the text chain.
ExceptionOutcome ClassifyException(const std::exception &e);
// The text that an exception carries: the Polish text of dz::Error, else what().
QString ExceptionText(const std::exception &e);

class TExceptionHandler {
public:
  // Logs, shows, asks for the end of the program, and throws dz::Abort when the interrupted
  // operation has to stop; a silent outcome does nothing.
  void HandleException(QObject *sender, const std::exception &e);
};

// To be called inside a catch block: hands the exception being handled to the handler. dz::Abort
// passes silently; an exception of no known type is shown as an unknown error. May throw dz::Abort
// as HandleException does.
void HandleCurrentException(QObject *sender = nullptr);

// Ending the program: by default it sets the flag below and ends every running event loop; the
// program entry checks the flag before it starts its loop.
void SetTerminateHook(std::function<void()> hook);
bool TerminateRequested();
void ClearTerminateRequest();

// Translators of the engine's English texts.
QString TranslateMissingValueMsg(const QString &message);
QString TranslateFieldRequiredMsg(const QString &message);
QString TranslateRecordLockedMsg(const QString &message);
QString TranslateInvalidDateMsg(const QString &message);
QString TranslateInvalidIntegerMsg(const QString &message);
QString TranslateTableMissingMsg(const QString &message);
QString TranslateFileLockedMsg(const QString &message);

// The upper-case display name of the open table whose folder + separator + file name is path,
// empty when none; the table layer installs the search over its tables.
QString TableCaptionByFileName(const QString &path);
void SetTableCaptionResolver(std::function<QString(const QString &path)> resolver);

// Whether an engine error text tells of damaged tables (advice to verify the database).
bool IsDatabaseDamageError(const QString &text);

} // namespace dz
