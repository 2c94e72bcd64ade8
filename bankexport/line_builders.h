// The line builders of the bank systems: each turns the export record of one transfer into the bytes
// of its line (or block of lines) in the system's import file. The run around them reads the rows,
// fills the record, writes the lines and marks the rows; a builder knows only its format.
//
// A system whose builder is not yet made is refused by the run before anything is written.
#pragma once

#include "bankexport/export_options.h"
#include "bankexport/export_record.h"

#include <QByteArray>
#include <memory>

namespace dz {

// What a builder may read besides the record.
struct LineContext {
  int rowCounter = 0; // rows visited so far, whatever their "WP"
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
  // The header written before the first row (without its CR LF); empty: none.
  virtual QByteArray Header(const ExportRecord *first) {
    (void)first;
    return {};
  }
  // Appends the row's line, or its lines joined by CR LF, without the final CR LF. A row that cannot
  // be written raises RowRefused.
  virtual void AppendLine(const ExportRecord &record, const LineContext &context, QByteArray &out) = 0;

protected:
  // The value through the system's text rules, appended.
  void AppendValue(QByteArray &out, const QString &text) const;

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

// The formats' number and date forms.
QByteArray AmountText(const Money &amount, char separator);
QByteArray GroszeText(const Money &amount);
// "DD", "MM", "YYYY", "YY" replaced; every other character stands for itself.
QByteArray DatePattern(const QDate &date, const QString &pattern);

// The builders made so far (one function per format file).
std::unique_ptr<LineBuilder> MakeCitibankBuilder(const ExportOptions &options);

} // namespace dz
