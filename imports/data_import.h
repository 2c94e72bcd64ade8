// Filling a register's table from an outside file (a dBASE table or a text file): the code pages of
// the source's Polish letters, the joins of source fields to target fields and the join counts shown
// beside the source names, the settings kept per target table, the cutting of a text line into
// fields, the reading of dates and amounts with the import's own formats, and the run itself.
//
// The run asks the user's questions, then deletes the old rows (when asked to) and imports every
// row in one transaction: a row failure the user does not skip, a value that cannot be read, any
// other failure or the break button leaves the table exactly as it was.
#pragma once

#include "platform/dbase_file.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace dz {

class Field;
class ZTable;

// ---- code pages of the source ("PL": the choice's index)
enum : int { kSourceCp1250 = 0, kSourceIso88592 = 1, kSourceLatin2 = 2 };
// The source's bytes as text: the Polish letters brought to code page 1250, then read as such.
QString SourceBytesToText(const QByteArray &bytes, int codePage);
// And back, for files written again in their own code page.
QByteArray TextToSourceBytes(const QString &text, int codePage);

// ---- joins: "<source> -> <target>", and source names shown with their join counts "NAZWA <2>"
struct ImportJoin {
  QString source;
  QString target;
};
QString JoinText(const ImportJoin &join);
std::optional<ImportJoin> ParseJoin(const QString &line);
QList<ImportJoin> ParseJoins(const QStringList &lines);
// The name without its " <n>".
QString StripJoinCount(const QString &item);
// Each name followed by " <n>" when n joins use it.
QStringList SourceItemsWithCounts(const QStringList &names, const QList<ImportJoin> &joins);
// "String (30)", "SmallInt", "Currency", "Date", "Memo (240)" … of a target field.
QString TargetTypeName(const Field &field);

// ---- settings ("\BIN\ImpExDbf.ini" and "\BIN\ImpExTxt.ini", section "Imp_" + table name)
struct ImportSettings {
  QString fileName;
  int codePage = kSourceCp1250;
  QStringList sourceList; // empty when not stored
  QStringList joinedList;
  bool zlk = false, olk = false;
  QString bankAccountField; // firms' variant of the DBF import
  // text import
  QString separator = QStringLiteral(",");
  QString delimiter = QStringLiteral("\"");
  bool tab = false;
  QString dateFormat = QStringLiteral("DD-MM-RRRR");
  QString dateSeparator = QStringLiteral("-");
  QString decimalSeparator = QStringLiteral(".");
};
enum class ImportKind { Dbf, FirmDbf, Text };
QString ImportIniPath(ImportKind kind); // in the database's BIN folder
QString ImportSection(const QString &tableName);
ImportSettings ReadImportSettings(const QString &iniPath, const QString &section, ImportKind kind);
void WriteImportSettings(const QString &iniPath, const QString &section, ImportKind kind,
                         const ImportSettings &s);

// ---- text lines
inline constexpr int kTextFieldCount = 256;
struct TextCutter {
  bool fixed = false;
  QVector<int> lengths = QVector<int>(kTextFieldCount, 0); // field n's length at n - 1
  QString separator, delimiter;                            // the first character counts; none when empty
  bool tab = false;
};
// Field n (from 1) of the line, trimmed of blanks and control characters at both ends.
QString CutTextField(const QString &line, int n, const TextCutter &cutter);
// Fields 1 to `count` of the line, each as CutTextField gives it, cut in one walk of the line.
void CutTextFields(const QString &line, int count, const TextCutter &cutter, QList<QString> &fields);
// The lines of a file's bytes: split at CR LF or LF; a final line break makes no extra line.
QList<QByteArray> SplitFileLines(const QByteArray &bytes);
// A date read by the format ("D", "M" and "Y" or "R" for year digits; their order decides) with
// the separator; raises dz::Error "'<text>' nie jest poprawną datą".
QDate ParseImportDate(const QString &text, const QString &format, const QString &separator);
// An amount with that decimal separator (none: whole numbers only), exact; raises dz::Error
// "'<text>' nie jest poprawną kwotą".
qint64 ParseImportAmount(const QString &text, const QString &decimalSeparator);

// ---- the rows of a source
class ImportRows {
public:
  virtual ~ImportRows() = default;
  virtual int count() const = 0;
  // Puts row `row`'s joined values into the table's new record. A value that cannot be converted
  // raises; the import then ends.
  virtual void fill(int row, ZTable &table, const QList<ImportJoin> &joins) = 0;
  // The bytes the rows may come to in the database and the file they come from, for the check of
  // the free space before the import (0: not known).
  virtual qint64 expectedBytes() const { return 0; }
  virtual QString sourcePath() const { return {}; }
  // The target field last filled, for the progress label.
  QString lastTarget;
};

// Raises "Brak miejsca na dysku …" naming the source file when the database's disk has not room
// for twice the rows' bytes (texts may grow in UTF-8, and the journal keeps what they replace).
void CheckRoomForImport(const ImportRows &rows, const QString &databaseFolder);

// A dBASE table's records, deleted ones included, each value converted exactly to the target
// field's type; text through the code page. The records come from a table read in memory or, for
// an import of any size, from the files as the import goes.
class DbfImportRows : public ImportRows {
public:
  DbfImportRows(DbfTable table, int codePage);
  // Raises as DbfReader does.
  DbfImportRows(const QString &path, int codePage);
  ~DbfImportRows() override;
  int count() const override;
  void fill(int row, ZTable &table, const QList<ImportJoin> &joins) override;
  qint64 expectedBytes() const override;
  QString sourcePath() const override;
  // The text of a source field of the row (the firms' bank account).
  QString text(int row, const QString &field);

private:
  const QList<DbfFieldDef> &fields() const;
  int fieldIndex(const QString &name) const;
  DbfValue value(int row, int field);

  std::optional<DbfTable> table_;
  std::unique_ptr<DbfReader> reader_;
  int codePage_;
  // The joins' source and target field indexes, for the table they were found in.
  QList<std::pair<int, int>> resolved_;
  const ZTable *resolvedFor_ = nullptr;
  int resolvedFields_ = -1;
};

// The lines of a text file as SplitFileLines cuts them, read one after another from the file, so
// that a file of any size is imported without being held in memory. Going back to an earlier line
// reads the file again from its start.
class TextFileLines {
public:
  // Raises "Błąd otwarcia pliku <path> (<reason>)".
  explicit TextFileLines(const QString &path);
  ~TextFileLines();
  TextFileLines(const TextFileLines &) = delete;
  TextFileLines &operator=(const TextFileLines &) = delete;
  int count() const { return count_; }
  // Line `row` (from 0); raises "Błąd odczytu pliku <path>" when the file has changed and ends early.
  QByteArray line(int row);

private:
  struct Reader;
  QString path_;
  std::unique_ptr<Reader> reader_;
  int count_ = 0, next_ = 0;
};

// The lines of a text file; field n cut out of each (control characters inside a value become blanks,
// as in a DBF file's text fields), dates and amounts by the import's formats.
class TextImportRows : public ImportRows {
public:
  // `sourcePath`: the file the lines were read from, named when the disk has no room for them.
  TextImportRows(QList<QByteArray> lines, int codePage, TextCutter cutter, QString dateFormat,
                 QString dateSeparator, QString decimalSeparator, QString sourcePath = {});
  // The lines read from the file as the import goes (raises as TextFileLines does).
  TextImportRows(const QString &path, int codePage, TextCutter cutter, QString dateFormat,
                 QString dateSeparator, QString decimalSeparator);
  ~TextImportRows() override;
  int count() const override { return file_ ? file_->count() : static_cast<int>(lines_.size()); }
  void fill(int row, ZTable &table, const QList<ImportJoin> &joins) override;
  qint64 expectedBytes() const override { return bytes_; }
  QString sourcePath() const override { return sourcePath_; }

private:
  QList<QByteArray> lines_;
  qint64 bytes_ = 0;
  QString sourcePath_;
  std::unique_ptr<TextFileLines> file_;
  int codePage_;
  TextCutter cutter_;
  QString dateFormat_, dateSeparator_, decimalSeparator_;
  // The joins' field numbers and target field indexes, for the table they were found in.
  QList<std::pair<int, int>> resolved_;
  const ZTable *resolvedFor_ = nullptr;
  int resolvedFields_ = -1;
  int highestField_ = 0;
  QList<QString> cut_; // the line's fields up to the highest joined
};

// ---- the run
struct ImportRequest {
  ZTable *table = nullptr;
  QList<ImportJoin> joins;
  bool offerDelete = true;    // the firms' variant: no deletion, an extra question instead
  bool runBeforePost = false; // the firms' variant: the table's own before-post rule per row
  bool zlk = false, olk = false;
  // Opens the source after the questions; raises for a file that cannot be read.
  std::function<std::unique_ptr<ImportRows>()> openRows;
  // Per row after the joins (the firm's bank account); a throw is a row failure.
  std::function<void(ImportRows &rows, int row, ZTable &table)> extraFields;
  // Whether the import runs now (hourglass, buttons) and ends.
  std::function<void(bool running)> running;
  // After each row: the percentage done and the progress label; false when the break was pressed.
  std::function<bool(int percent, const QString &label)> step;
};
// The first question of the start: make an archive first; it names the archiving command only
// while the program has one.
QString ImportArchiveQuestion();
// The start button: the questions, the run and its closing messages. True when the dialog closes
// (success, or the break acknowledged).
bool StartImport(const ImportRequest &request);

} // namespace dz
