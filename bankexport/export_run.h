// The run of a bank export, without windows: the rows the transfer list shows, in its order, each
// with "WP" = "P" filled into the export record and handed to the chosen system's line builder; the
// lines go to a temporary file beside the target, and, where the system asks for them, to one file
// per payer bank, to numbered parts of the target and (after the transfers) the payees to a file of
// their own. When the run is complete it takes the database's write lock, marks exactly the rows
// whose lines are in the target "Wyeksportowany" by one statement (refusing when another run marked
// any of them meanwhile), puts all the files in place together through a journal and commits the
// marks (export_placement.h). A break, a refusal, an error or a kill leaves every earlier file and
// every mark as they were; stale temporary files beside the target are cleared at the next run.
//
// The rows are read through one read-only statement over the dataset's view (its filter, range,
// highlighted-only rows and order); the dataset's cursor does not move and no window hears of it.
#pragma once

#include "bankexport/export_options.h"

#include <QString>
#include <functional>

namespace dz {

class Database;
class Dataset;
class Settings;

inline const QString kExportOkText = QStringLiteral("OK. Export zakończony pomyślnie");
inline const QString kExportFailedText = QStringLiteral("Błąd. Export przerwany");
inline const QString kExportCaption = QStringLiteral("Export");
inline const QString kExportBreakText = QStringLiteral("Export przerwany przez użytkownika");
inline const QString kExportNoRightText = QStringLiteral("Nie masz praw do eksportu przelewów");
inline constexpr int kExportedBeforeMessage = 11;
inline const QString kExportedBeforeQuestion = QString::fromUtf8(
    "Niektóre przelewy były już wcześniej eksportowane i zostaną pominięte w tym eksporcie. Kontynuować?");
inline const QString kExportedBeforeText =
    QString::fromUtf8("Niektóre przelewy były już wcześniej eksportowane.");
inline const QString kZusAccountRefusal = QStringLiteral("Nieprawidłowy numer rachunku ZUS");
inline const QString kTooManyBanksText = QStringLiteral("Przekroczony zakres NRBZlecCount");
inline const QString kTargetIsBankFileText =
    QString::fromUtf8("Nazwa pliku docelowego pokrywa się z nazwą pliku banku ");
inline const QString kTargetIsContractorsFileText =
    QString::fromUtf8("Nazwa pliku docelowego pokrywa się z nazwą pliku kontrahentów");
inline const QString kExportedMeanwhileText = QString::fromUtf8(
    "Niektóre z tych przelewów zostały w międzyczasie wyeksportowane w innym eksporcie albo usunięte. "
    "Żaden plik nie został zmieniony. Uruchom eksport ponownie.");
inline const QString kNegativeAmountRefusal =
    QString::fromUtf8("Ujemna kwota przelewu (system zapisuje kwotę bez znaku)");

struct BankExportRequest {
  int system = 0; // list index
  QString target; // the target file, without quotes
  ExportOptions options;
  bool transfersTable = false; // the dataset is the transfers module's table: message 11 is asked
  int64_t highlightBit = 0;    // the user's bit in "@P" for a highlighted-only view
  int firmNo = 0;              // the current firm, whose names and accounts some formats read
};

// What the run asks of its caller. Every member may stay empty.
struct BankExportHooks {
  // Conditional message 11 switched on again at the start of the run.
  std::function<void()> reenableExportedBefore;
  // Conditional message 11 as a question; IdYes skips the rows exported before.
  std::function<int(const QString &text)> askExportedBefore;
  // After each row: the percentage; false stops the run ("Export przerwany przez użytkownika").
  std::function<bool(int percent)> step;
  // The progress label: the payees file's step names its file, then "Export:" again.
  std::function<void(const QString &text)> label;
};

struct BankExportResult {
  int visited = 0; // the row counter
  int written = 0; // rows with a line in the target (and now marked)
  int skippedExported = 0;
  int skippedKind = 0; // rows of a kind the system does not take
};

// Runs the export; a failure raises dz::Error with its text and leaves the target and the marks
// as they were.
BankExportResult RunBankExport(Dataset &dataset, const BankExportRequest &request,
                               const BankExportHooks &hooks);

// At the program's start: finishes or undoes the placements of runs that died in the firm's
// database `firmDb` and clears the stale temporary files beside each system's stored target of
// the user. Never raises; what it cannot do the next export does.
void ClearAfterBankExportsOfUser(const Settings &settings, const QString &mainDir, Database &firmDb);

// The closing message of a run that succeeded.
QString BankExportSuccessText(const BankExportResult &result);

// Test hook: called at named points of the run ("row" after each row, "written" when every file is
// complete, "renamed" when the files are in place but the marks not committed, "marked" after the
// commit) so that a test can end the process there.
void SetBankExportProbe(std::function<void(const char *point)> probe);

} // namespace dz
