// The files of the DOS cash program built byte by byte, and a folder of them that shows every path
// of the conversion: three cash kinds (one without reports), documents of every kind with and
// without a report, reports with the DOS dates and times, and two contractors.
#pragma once

#include "dos_fixture.h"

#include <QStringList>

namespace dz::test {

// Builds the DOS cash program's records as fixed-size byte arrays and writes them as the four
// files the conversion reads. Each builder puts a value at a fixed byte offset, so the offsets and
// record sizes are the format itself, and a changed number shifts what the converter reads.
// Documents and reports are first described by plain structs, then turned into bytes.
// WriteCashFolder links the records by number: documents name their report and contractor, reports
// name their cash kind, and some of those numbers deliberately match no record.
inline QByteArray CashContractor(int number, const QString &shortName, const QString &nameBlock,
                                 const QByteArray &nip = {}, const QString &feature = {},
                                 const QString &remarks = {}) {
  return DosRecordBuilder(672)
      .U16(0, uint16_t(number))
      .Fixed(4, shortName)
      .Fixed(25, nameBlock)
      .Fixed(193, feature)
      .Put(206, nip)
      .Fixed(222, remarks);
}

inline QByteArray CashKind(int number, const QString &name, int firstKp, int firstKw) {
  return DosRecordBuilder(505).U16(0, uint16_t(number)).Fixed(4, name).I32(386, firstKp).I32(419, firstKw);
}

// WriteCashFolder fills this by position, so reordering the members changes the test data without
// a compile error. A trailing member left out keeps its default, but an explicit {} for an account
// gives an empty array, not "100" or "200".
struct CashDocument {
  int number = 0;
  QDate date;
  int kind = 0;
  double wn = 0, ma = 0;
  int report = 0;
  QString numberText;
  int contractor = 0;
  QByteArray accountWn = "100", accountMa = "200";
  QString description;
};

// The record holds ma at 79 before wn at 87, the reverse of the struct's order. The date is
// written unconditionally, so it has to be valid here, unlike the dates of a report.
inline QByteArray CashDocumentRecord(const CashDocument &d) {
  return DosRecordBuilder(241)
      .U16(0, uint16_t(d.number))
      .Date(4, d.date.year(), d.date.month(), d.date.day())
      .Fixed(8, d.description)
      .Double(79, d.ma)
      .Double(87, d.wn)
      .U16(127, uint16_t(d.contractor))
      .U16(139, uint16_t(d.report))
      .U8(141, uint8_t(d.kind))
      .Fixed(142, d.numberText)
      .Put(159, d.accountWn)
      .Put(180, d.accountMa);
}

struct CashReport {
  int number = 0;
  QString numberText;
  QDate from, to;
  double wn = 0, ma = 0, balance = 0;
  int cashKind = 0;
  int closed = 0;
};

// Returns the builder and not finished bytes, so that a caller can still overwrite single fields,
// as WriteCashFolder does with the time at offset 112.
inline DosRecordBuilder CashReportRecord(const CashReport &r) {
  DosRecordBuilder b(126);
  b.U16(0, uint16_t(r.number)).Fixed(4, r.numberText);
  // A date that is not set is skipped, which leaves its bytes as the builder made them.
  if (r.from.isValid())
    b.Date(20, r.from.year(), r.from.month(), r.from.day());
  if (r.to.isValid())
    b.Date(24, r.to.year(), r.to.month(), r.to.day());
  b.Double(44, r.wn)
      .Double(52, r.ma)
      .Double(76, r.balance)
      .U16(105, uint16_t(r.cashKind))
      .U8(107, uint8_t(r.closed));
  b.Time(108, 8, 0, 0);
  b.Time(112, 17, 0, 0);
  return b;
}

// The folder every path of the conversion runs through.
inline void WriteCashFolder(const QString &folder) {
  // Contractor 5 fills every field the builder offers, while 9 has only a name block and so no
  // short name.
  WriteDosFile(folder, QStringLiteral("KONTRAH.RSF"),
               {CashContractor(5, QStringLiteral("Żuk"), QStringLiteral("Żuk Sp. z o.o.\r\n31-147 Kraków"),
                               "123-456-32-18", QStringLiteral("stały"), QStringLiteral("dobry\r\n")),
                CashContractor(9, {}, QStringLiteral("Bez skrótu"))});
  WriteDosFile(folder, QStringLiteral("NUMER.RSF"),
               {CashKind(1, QStringLiteral("Kasa główna"), 100, 200),
                CashKind(2, QStringLiteral("Kasa walutowa"), 1, 1),
                CashKind(3, QStringLiteral("Kasa pusta"), 5, 6)});
  const QDate jan(2003, 1, 5), feb(2004, 2, 10);
  // Documents 10 to 12 belong to report 1, and 14 and 15 to report 2. Document 13 has report 0 and
  // 16 names report 77, which KASA.RSF does not hold; both still have to be converted.
  WriteDosFile(
      folder, QStringLiteral("OBROTY.RSF"),
      {CashDocumentRecord(
           {10, jan, 0, 25.0, 0, 1, QStringLiteral("7/2003"), 5, "100-1", {}, QStringLiteral("Wpłata")}),
       CashDocumentRecord({11, jan.addDays(1), 1, 0, 15.0, 1, QStringLiteral("ABC"), 9, {}, "200-2"}),
       CashDocumentRecord({12, jan.addDays(2), 2, 10.0, 20.0, 1, QStringLiteral("3/2003")}),
       CashDocumentRecord({13, jan, 0, 5.0, 0, 0, QStringLiteral("1/2003")}),
       CashDocumentRecord({14, feb, 3, 1.0, 1.0, 2, QStringLiteral("9/2004")}),
       CashDocumentRecord({15, feb, 1, 0, 8.0, 2, QStringLiteral("/2003")}),
       CashDocumentRecord({16, feb, 0, 2.0, 0, 77, QStringLiteral("4/2004")})});
  // The builder has already put 17:00 at offset 112; the four raw bytes replace it, giving the
  // test a time with seconds and a fraction.
  DosRecordBuilder first = CashReportRecord(
      {1, QStringLiteral("12/2003"), QDate(2003, 1, 1), QDate(2003, 1, 31), 110.0, 70.0, 540.0, 1, 1});
  // 16:30:15.050 as the cash program keeps it: minutes, hours, fraction, seconds.
  first.Put(112, QByteArray::fromHex("1E10320F"));
  // Report 5 has no documents and names cash kind 9, which NUMER.RSF does not hold. No report
  // names kind 3, so it is the kind without reports.
  WriteDosFile(
      folder, QStringLiteral("KASA.RSF"),
      {first,
       CashReportRecord({2, QStringLiteral("ABC"), QDate(2004, 2, 1), QDate(2004, 2, 29), 8.0, 0, 0, 2}),
       CashReportRecord({5, QStringLiteral("3/2004"), QDate(2004, 3, 1), QDate(2004, 3, 31), 0, 0, 0, 9})});
}

} // namespace dz::test
