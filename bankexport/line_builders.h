// The line builders of the bank systems: each turns the export record of one transfer into the bytes
// of its line (or block of lines) in the system's import file. The run around them reads the rows,
// fills the record, writes the lines and marks the rows; a builder knows only its format.
//
#pragma once

#include "bankexport/export_options.h"
#include "bankexport/export_record.h"

#include <QByteArray>
#include <QStringList>
#include <cstring>
#include <memory>
#include <vector>

namespace dz {

// The current firm as the run reads it once: its two name lines and its bank accounts' "Konto" as
// stored, in the register's order.
struct ExportFirm {
  QString name1, name2;
  QStringList accounts;
  QStringList clientNumbers; // "Nr klienta" of each account
};

// What a builder may read besides the record.
struct LineContext {
  int rowCounter = 0;               // rows visited so far, whatever their "WP"
  const ExportFirm *firm = nullptr; // null: no firm (no accounts, empty names)
  const BankNames *banks = nullptr; // the banks register as read for the run
};

class LineBuilder {
public:
  explicit LineBuilder(int system) : system_(system) {}
  virtual ~LineBuilder() = default;
  int System() const { return system_; }

  // Whether the system writes rows of this kind; other rows get no line and no mark.
  virtual bool Takes(int kind) const {
    (void)kind;
    return true;
  }
  // Whether the amount goes out as grosze digits without a sign (a negative amount is refused).
  virtual bool AmountAsGrosze() const { return false; }
  // The header written before the first row (without its CR LF); empty: none. `first` is the
  // dataset's first row whatever its "WP", null for an empty dataset.
  virtual QByteArray Header(const ExportRecord *first, const LineContext &context) {
    (void)first;
    (void)context;
    return {};
  }
  // Appends the row's line, or its lines joined by CR LF, without the final CR LF. A row that cannot
  // be written raises RowRefused.
  virtual void AppendLine(const ExportRecord &record, const LineContext &context, QByteArray &out) = 0;
  // Why the options cannot give a sound file (empty: they can); asked before anything is written.
  virtual QString OptionsRefusal() const { return {}; }
  // The payer bank whose file a row's line goes to when the lines are split per bank.
  virtual QByteArray PayerBankKey(const ExportRecord &record) const { return record.PayerBankNo; }
  // Transfer lines per numbered part of the target; -1: the target is never cut, and 0 cuts
  // nothing but still clears the parts of an earlier run.
  virtual int LinesPerPart() const { return -1; }
  // The payees file written beside the target after the transfers; an empty name: none.
  virtual QString ContractorsFileName() const { return {}; }
  virtual QByteArray ContractorsHeader() const { return {}; }
  virtual void AppendContractorLine(const ExportRecord &record, const LineContext &context, QByteArray &out) {
    (void)record;
    (void)context;
    (void)out;
  }

protected:
  // The value (record bytes) through the system's text rules, appended.
  void AppendValue(QByteArray &out, QByteArrayView bytes) const { AppendClean(system_, out, bytes); }
  // A title slot's pieces through the text rules one after another, as the slot would go whole
  // for a system whose rules do not look at a value's first byte.
  void AppendTitleSlot(QByteArray &out, const ExportRecord &record, int slot) const {
    QByteArrayView pieces[5];
    const int n = TitleSlotPieces(record, slot, pieces);
    for (int i = 0; i < n; ++i)
      AppendValue(out, pieces[i]);
  }
  // The value through the system's text rules: record bytes, or a text of the program's own.
  QByteArray Clean(const QByteArray &bytes) const { return CleanText(system_, bytes); }
  QByteArray Clean(const QString &text) const { return CleanText(system_, ToRecordBytes(text)); }
  // The value cleaned and cut to its first `max` characters (-1: whole), appended.
  void AppendCut(QByteArray &out, QByteArrayView bytes, qsizetype max) const {
    const qsizetype at = out.size();
    AppendValue(out, bytes);
    if (max >= 0 && out.size() - at > max)
      out.truncate(at + max);
  }
  // The same between double quotes.
  void AppendQuoted(QByteArray &out, QByteArrayView bytes, qsizetype max = -1) const {
    out += '"';
    AppendCut(out, bytes, max);
    out += '"';
  }

private:
  int system_;
};

// A row the chosen system cannot take; the run names the row's payee and date with the reason.
class RowRefused : public std::exception {
public:
  explicit RowRefused(QString reason) : reason_(std::move(reason)) {}
  const char *what() const noexcept override { return "row refused"; }
  const QString &reason() const { return reason_; }

private:
  QString reason_;
};

inline const QString kNotImplementedText =
    QStringLiteral("Eksport do takiego systemu nie jest jeszcze zaimplementowany");

// The builder of a list index with the system's options; nullptr for a system not yet made.
std::unique_ptr<LineBuilder> MakeLineBuilder(int system, const ExportOptions &options);

// A line written straight into the file's buffer through a pointer: room is made ahead, so that a
// piece costs no call of QByteArray's own. Nothing else may append to the buffer while the writer
// lives; it leaves the buffer at the line's end when it goes.
class LineWriter {
public:
  explicit LineWriter(QByteArray &out) : out_(out) { Grow(out.size(), 1024); }
  ~LineWriter() { out_.truncate(p_ - out_.constData()); }
  LineWriter(const LineWriter &) = delete;
  LineWriter &operator=(const LineWriter &) = delete;

  // At least n bytes of room at the end; returns the end.
  char *Room(qsizetype n) {
    if (end_ - p_ < n)
      Grow(p_ - out_.constData(), n + 1024);
    return p_;
  }
  char *End() const { return p_; }
  void SetEnd(char *p) { p_ = p; }
  void Put(char c) {
    Room(1);
    *p_++ = c;
  }
  void Put(QByteArrayView v) {
    Room(v.size());
    if (!v.isEmpty())
      std::memcpy(p_, v.data(), size_t(v.size()));
    p_ += v.size();
  }
  // The value through the text rules `t`.
  void PutClean(const CleanTable &t, QByteArrayView v) {
    Room(v.size() + 1);
    p_ = CleanInto(t, p_, v);
  }
  // The same, cut to its first `max` characters.
  void PutClean(const CleanTable &t, QByteArrayView v, qsizetype max) {
    char *at = Room(v.size() + 1);
    p_ = CleanInto(t, p_, v);
    if (p_ - at > max)
      p_ = at + max;
  }
  void PutDecimal(qint64 n);
  void PutAmount(const Money &amount, char separator);
  // The date by a pattern of plain ASCII, as AppendDate writes it.
  void PutDate(const QDate &date, const char *pattern);

private:
  void Grow(qsizetype used, qsizetype room) {
    out_.resize(used + room);
    p_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }

  QByteArray &out_;
  char *p_ = nullptr;
  char *end_ = nullptr;
};

// The formats' number and date forms.
QByteArray AmountText(const Money &amount, char separator);
void AppendAmount(QByteArray &out, const Money &amount, char separator);
QByteArray GroszeText(const Money &amount);
// "DD", "MM", "YYYY", "YY" replaced; every other character stands for itself.
QByteArray DatePattern(const QDate &date, const QString &pattern);
// The same for a pattern of plain ASCII, appended without a text per value.
void AppendDate(QByteArray &out, const QDate &date, const char *pattern);
QByteArray DatePattern(const QDate &date, const char *pattern);
// Each byte of `out` from `from` on through a code-page table.
void MapBytesFrom(QByteArray &out, qsizetype from, unsigned char (*map)(unsigned char));
// CollapseBlanks on what `out` holds from `from` on, in place.
void CollapseBlanksFrom(QByteArray &out, qsizetype from);

// A date by a pattern the user typed: "DD", "MM", "YYYY" and "YY" replaced, each "/" the chosen
// separator (nothing when empty), every other character for itself.
QByteArray UserDateText(const QDate &date, const QString &pattern, const QString &separator);
// The same pattern read once, for a date per row.
class UserDate {
public:
  UserDate(const QString &pattern, const QString &separator);
  void Append(QByteArray &out, const QDate &date) const;

private:
  enum Part { Literal, Year4, Year2, Month, Day };
  std::vector<std::pair<Part, QByteArray>> parts_;
};
// The amount text when it fits a field of `width` characters, else RowRefused naming the amount.
QByteArray FitAmount(const QByteArray &text, int width, const Money &amount);

// Characters from … to (counted from 1) of a text; empty beyond its end.
QString CharRange(const QString &text, int from, int to);

// The control sum of a Minibank24 line: each item's byte sum (code page 1250) times 2 to the item's
// number, the total divided by tens while above ten digits, the fraction kept, rounded half up.
class Minibank24Checksum {
public:
  // The value trimmed and its blanks collapsed, as the line would hold it; its sum is added.
  void Add(QByteArrayView value);
  // The same for a value just written at [from, end): trimmed and collapsed in place; returns its
  // new end.
  char *FoldIn(char *from, char *end);
  QByteArray Total() const { return Reduce(total_); }
  static QByteArray Reduce(quint64 total);

private:
  // The item's sum added; the value is trimmed, its blank runs not yet collapsed.
  void Count(QByteArrayView trimmed);

  int count_ = 0;
  quint64 total_ = 0;
};

// VideoTEL's helpers: "??????" (an empty line between two) made "???" and a "???" at the end
// dropped; the firm's account whose digits equal the payer's, as stored (else the payer's own);
// "T" when payer and payee are both the firm by name and in one bank, else "N".
QString CollapseLineBreaks(const QString &text);
QByteArray CollapseLineBreaks(const QByteArray &bytes);
void CollapseLineBreaksInPlace(QByteArray &bytes);
QByteArray FirmAccountAsStored(const QByteArray &payerAccount, const ExportFirm *firm);
QByteArray OwnTransferFlag(const ExportRecord &record, const ExportFirm *firm);
// The "Nr klienta" of the firm's account whose digits equal the payer's; empty when none does.
QByteArray FirmClientNumber(const QByteArray &payerAccount, const ExportFirm *firm);

// The firm in record bytes, made once for the firm a run reads and kept while it stays the same.
struct ExportFirmBytes {
  QByteArray name1, name2;       // whole
  QByteArray name1Cut, name2Cut; // their first 54 characters
  std::vector<QByteArray> accounts, accountDigits, clientNumbers;
};
const ExportFirmBytes &FirmBytesOf(const ExportFirm &firm);

// The builders made so far (one function per format file).
std::unique_ptr<LineBuilder> MakeCitibankBuilder(const ExportOptions &options);
// Comma-separated: Multicash/Eliksir, Netbank, Minibank24.
std::unique_ptr<LineBuilder> MakeMulticashBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeNetbankBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeMinibank24Builder(const ExportOptions &options);
// Quoted fields separated by blanks: VideoTEL, Veririv KB.
std::unique_ptr<LineBuilder> MakeVideoTELBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeVeririvKBBuilder(const ExportOptions &options);
// Semicolon- and tab-separated: BGŻ, DB-Direct, e-Integrum, Heuthes-Baset, KB24, Zorba PKO BP.
std::unique_ptr<LineBuilder> MakeBGZBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeDBDirectBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeEIntegrumBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeHeuthesBasetBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeKB24Builder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeZorbaBuilder(const ExportOptions &options);
// Separated by bars: BZWBK24, defCOM, Sezam BPH.
std::unique_ptr<LineBuilder> MakeBZWBK24Builder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeDefComBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeSezamBPHBuilder(const ExportOptions &options);
// Fixed width: Bank Spółdzielczy, BNP Paribas Bank, GBPZ, Getin Bank, Goniec.
std::unique_ptr<LineBuilder> MakeBankSpoldzielczyBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeBNPParibasBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeGBPZBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeGetinBuilder(const ExportOptions &options);
std::unique_ptr<LineBuilder> MakeGoniecBuilder(const ExportOptions &options);

} // namespace dz
