// The DOS programs' record files: the text map, the field decoders and their errors, the reading of
// a file (whole records only, a missing file empty and never made, the source left as it was), every
// record layout, and the version tests.
#include "converter/dos_files.h"
#include "dos_fixture.h"
#include "support/file_helpers.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace dz::test {
namespace {

// The 18 Polish letters and their code page 852 bytes, typed here from the code page's table.
const std::pair<unsigned char, const char *> kPolish852[] = {
    {0xA5, "ą"}, {0x86, "ć"}, {0xA9, "ę"}, {0x88, "ł"}, {0xE4, "ń"}, {0xA2, "ó"},
    {0x98, "ś"}, {0xAB, "ź"}, {0xBE, "ż"}, {0xA4, "Ą"}, {0x8F, "Ć"}, {0xA8, "Ę"},
    {0x9D, "Ł"}, {0xE3, "Ń"}, {0xE0, "Ó"}, {0x97, "Ś"}, {0x8D, "Ź"}, {0xBD, "Ż"},
};

// Bytes are appended one at a time, so a zero among them stays in the array; a C string would end
// there, and the {'a', 0, 'b'} case below would never give DosText its third byte.
QString Dos(std::initializer_list<unsigned char> bytes) {
  QByteArray b;
  for (unsigned char c : bytes)
    b.append(static_cast<char>(c));
  return DosText(b);
}

// A byte's code page 1250 meaning, by the C library's converter.
QString From1250(unsigned char byte) {
  // iconv moves src and dst forward and counts srcLeft and dstLeft down, so the bytes written are
  // sizeof out minus dstLeft: a two-byte letter leaves 6 of 8. One character in UTF-8 takes at
  // most four bytes, so out cannot fill up. A byte the code page leaves undefined makes iconv
  // return -1, and the result is then "?".
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char *src = in, *dst = out;
  size_t srcLeft = 1, dstLeft = sizeof out;
  const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  return ok ? QString::fromUtf8(out, static_cast<qsizetype>(sizeof out - dstLeft)) : QStringLiteral("?");
}

// GoogleTest builds a new fixture object for each test, so every TEST_F starts with an empty
// folder of its own. QTemporaryDir deletes the folder with its contents when the object goes,
// including the file one test makes read-only.
class DosFiles : public ::testing::Test {
protected:
  QString P(const QString &name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST(DosText, OnlyThePolishLettersChangeAndTheRestKeepsItsWindowsMeaning) {
  // The letters keyed by byte, so that the loop over the byte values can ask whether a byte is a
  // Polish letter before it falls back to the Windows meaning.
  std::map<unsigned char, QString> polish;
  for (const auto &[byte, letter] : kPolish852) {
    polish[byte] = QString::fromUtf8(letter);
    EXPECT_EQ(To852(QString::fromUtf8(letter)), QByteArray(1, char(byte))) << letter; // the table is right
  }
  // Starts at 1 because a zero byte ends the text and has no letter; the {'a', 0, 'b'} case covers
  // it.
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    QString expected;
    // The Polish table has to be asked first, since many of its bytes mean something else in code
    // page 1250: 0xA5 is ą here but Ą there. The three named bytes after it, 0x81, 0x83 and 0x90,
    // have no meaning in 1250, so From1250 would give "?" for them. The other two such bytes, 0x88
    // and 0x98, are the table's ł and ś.
    if (polish.count(byte))
      expected = polish[byte];
    else if (b == 0x81)
      expected = QStringLiteral("ü");
    else if (b == 0x83)
      expected = QStringLiteral("â");
    else if (b == 0x90)
      expected = QStringLiteral("É");
    else
      expected = From1250(byte); // its Windows meaning
    EXPECT_EQ(Dos({byte}), expected) << "byte " << b;
  }
  // 0xA4 and 0xA5 side by side show the two code pages apart: read as 1250 they would be ¤ and Ą,
  // while the letter map gives Ą and ą. The next line mixes mapped letters with the plain ASCII
  // byte 0x64, which stays d.
  EXPECT_EQ(Dos({0xA4, 0xA4, 0xA5}), QStringLiteral("ĄĄą"));
  EXPECT_EQ(Dos({0x9D, 0xA2, 0x64, 0xAB}), QStringLiteral("Łódź"));
  EXPECT_EQ(Dos({0xC4}), QStringLiteral("Ä")); // a line of a frame in code page 852
  EXPECT_EQ(Dos({'a', 0, 'b'}), QStringLiteral("a"));
  // Tax numbers and accounts as stored: no letter map.
  EXPECT_EQ(DosRawText(QByteArray("\xA5"
                                  "12-3")),
            QStringLiteral("Ą12-3"));
}

TEST(DosRecordFields, TextsStopAtZeroAndAtTheirArea) {
  // Each area is nine bytes: a length byte, then eight of text. The counted text starts after the
  // length byte and the fixed text at offset 1, so both read the same letters, but the fixed one
  // ignores the length: with length 3 they give "abc" and "abcX". A length of 0xC8, which is 200,
  // is cut to the maximum of 5. The size 9 is passed explicitly because QByteArray would otherwise
  // stop at the first zero, and the literals are split so that the letters a to f are not taken as
  // more hex digits.
  struct Case {
    const char *name;
    QByteArray area; // the record from offset 0
    QString counted; // counted text of at most 5 at offset 0
    QString fixed;   // fixed text of 4 at offset 1
  } cases[] = {
      {"plain",
       QByteArray("\x03"
                  "abcXYZZZ",
                  9),
       QStringLiteral("abc"), QStringLiteral("abcX")},
      {"zero inside",
       QByteArray("\x05"
                  "ab\0cdZZZ",
                  9),
       QStringLiteral("ab"), QStringLiteral("ab")},
      {"length over the maximum",
       QByteArray("\xC8"
                  "abcdeZZZ",
                  9),
       QStringLiteral("abcde"), QStringLiteral("abcd")},
      {"area begins with zero",
       QByteArray("\x00\x00"
                  "bcdeZZZ",
                  9),
       QString(), QString()},
  };
  for (const Case &c : cases) {
    // The file name and record number serve error messages. None is expected here: a bad length or
    // an early zero shortens the text and is not an error.
    const DosRecord r(c.area, QStringLiteral("X"), 1);
    EXPECT_EQ(r.CountedText(0, 5), c.counted) << c.name;
    EXPECT_EQ(r.FixedText(1, 4), c.fixed) << c.name;
  }
}

TEST(DosRecordFields, AmountsDatesAndTimesOrANamedError) {
  // Five doubles of eight bytes fill offsets 0 to 39, then two dates and three times of four bytes
  // each run to 59. Bytes 60 to 63 are left unset on purpose and are read below as an all-zero
  // date.
  DosRecordBuilder b(64);
  b.Double(0, 0.1).Double(8, 0.25).Double(16, 10.5).Double(24, std::numeric_limits<double>::quiet_NaN());
  b.Double(32, 1e300).Date(40, 2003, 2, 28).Date(44, 2003, 2, 29).Time(48, 23, 59, 58, 7);
  b.Time(52, 24, 0, 0).Time(56, 0, 0, 0);
  const DosRecord r(b, QStringLiteral("KASA.RSF"), 3);
  // Amounts are held in ten-thousandths, so 0.1 becomes 1000 units and 10.5 becomes 105000. The
  // second argument names the field in an error message, so reads that must succeed pass an empty
  // one.
  EXPECT_EQ(r.Amount(0, {}).units(), 1000);
  EXPECT_EQ(r.Amount(8, {}).units(), 2500);
  EXPECT_EQ(r.Amount(16, {}).units(), 105000);
  // NaN has no integer value. The 1e300 checked next is a finite number, but in ten-thousandths it
  // is far beyond a 64-bit integer, so it must end in the same error and not in a wrapped amount.
  EXPECT_EQ(ErrorText([&] { r.Amount(24, QStringLiteral("saldo kasy")); }),
            QStringLiteral("Błąd w pliku KASA.RSF, rekord nr 3: niepoprawna kwota (saldo kasy)"));
  EXPECT_EQ(ErrorText([&] { r.Amount(32, QStringLiteral("obroty Wn")); }),
            QStringLiteral("Błąd w pliku KASA.RSF, rekord nr 3: niepoprawna kwota (obroty Wn)"));
  EXPECT_EQ(r.Date(40, {}), QDate(2003, 2, 28));
  // 2003 is not a leap year, so 29 February has the right form but is no real day, and it must
  // fail like the zero date below.
  EXPECT_EQ(ErrorText([&] { r.Date(44, QStringLiteral("data")); }),
            QStringLiteral("Błąd w pliku KASA.RSF, rekord nr 3: niepoprawna data (data)"));
  EXPECT_EQ(ErrorText([&] { r.Date(60, QStringLiteral("data")); }), // all zero
            QStringLiteral("Błąd w pliku KASA.RSF, rekord nr 3: niepoprawna data (data)"));
  // The 7 given to the builder comes back as QTime's fourth argument, milliseconds.
  EXPECT_EQ(r.Time(48, {}), QTime(23, 59, 58, 7));
  EXPECT_EQ(ErrorText([&] { r.Time(52, QStringLiteral("czas")); }),
            QStringLiteral("Błąd w pliku KASA.RSF, rekord nr 3: niepoprawny czas (czas)"));
  // Unlike a date, a time of four zero bytes is valid: it is midnight.
  EXPECT_EQ(r.Time(56, {}), QTime(0, 0));
}

TEST_F(DosFiles, WholeRecordsOnlyAndTheSourceLeftAsItWas) {
  // The tail of 239 bytes is one short of a third record, so the file has 240 + 240 + 239 = 719
  // bytes and must give two records, with the tail neither read nor reported.
  const QString path = WriteDosFile(dir.path(), QStringLiteral("MAIN2.DBX"),
                                    {DosRecordBuilder(240).Counted(0, QStringLiteral("Zakład Łódź")),
                                     DosRecordBuilder(240).Counted(0, QStringLiteral("Żółw"))},
                                    QByteArray(239, 'x'));
  // With write permission gone, a reader that opens the file for writing fails here for an
  // ordinary user. The bytes and the modification time are taken after this and before the read,
  // so that they can be compared afterwards.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
  const QByteArray before = Get(path);
  const QDateTime modified = QFileInfo(path).lastModified();
  QStringList names;
  // The callback gets one decoded record at a time, so names also shows that records arrive in
  // file order.
  ReadDosRecords<DosMain2Record>(dir.path(), DosMain2Record::kFile,
                                 [&](const DosMain2Record &m) { names << m.name1; });
  EXPECT_EQ(names, (QStringList{QStringLiteral("Zakład Łódź"), QStringLiteral("Żółw")}));
  EXPECT_EQ(Get(path), before);
  EXPECT_EQ(QFileInfo(path).lastModified(), modified);

  // A missing file has no records and is not made.
  const DosRecordFile kasa(dir.path(), DosCashReportRecord::kFile, DosCashReportRecord::kSize);
  // Constructing the object for a file that is not there must not throw. The folder listing
  // afterwards proves that opening it did not create an empty KASA.RSF.
  EXPECT_FALSE(kasa.Exists());
  EXPECT_EQ(kasa.Count(), 0);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("MAIN2.DBX")});
}

TEST_F(DosFiles, WhatIsNoPlainFileIsRefusedAtOnce) {
  // Opening a named pipe for reading normally waits until something opens it for writing, so a
  // reader that does not guard against this would hang the test, not fail it. The pipe and the
  // folder are made in a different letter case from the names asked for below: they must be found
  // regardless of case, since a name taken as missing would give no error.
  ASSERT_EQ(::mkfifo(QFile::encodeName(P(QStringLiteral("KASA.RSF"))).constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Jedn.rsf")));
  // The constructor itself must throw, before any record is asked for, so the record size of 26
  // plays no part. Just the start of the message, up to the folder path, is compared.
  for (const QString &name : {QStringLiteral("kasa.rsf"), QStringLiteral("jedn.rsf")})
    EXPECT_TRUE(ErrorText([&] {
                  DosRecordFile(dir.path(), name, 26);
                }).startsWith(QStringLiteral("Błąd odczytu pliku ") + dir.path()))
        << name.toStdString();
}

// One file of every layout, each with one record whose fields all differ from zero.
void WriteEveryLayout(const QString &f) {
  // The number given to each builder is the record's size, and the first argument of each call is
  // the field's offset. Tax numbers and accounts go in as raw bytes through Put and CountedBytes,
  // because they are read without the letter map. Codes agree between files: contractor 517, unit
  // 3, SWW 4, group 9, cash kind 2 and report 6 appear both in their own record and where another
  // one refers to them.
  WriteDosFile(f, QStringLiteral("main2.dbx"),
               {DosRecordBuilder(240)
                    .Counted(0, QStringLiteral("Przedsiębiorstwo"))
                    .Counted(77, QStringLiteral("Usług Śląskich"))
                    .Counted(128, QStringLiteral("Bank Ślężański"))
                    .CountedBytes(179, "10501445-1000")});
  WriteDosFile(f, QStringLiteral("KONTRAH.RSF"),
               {DosRecordBuilder(672)
                    .U16(0, 517)
                    .Fixed(4, QStringLiteral("ŻUK"))
                    .Fixed(25, QStringLiteral("Żuk sp. z o.o."))
                    .Fixed(193, QStringLiteral("hurt"))
                    .Put(206, "526-10-20-333")
                    .Fixed(222, QStringLiteral("uwagi ąę"))});
  WriteDosFile(f, QStringLiteral("jedn.rsf"),
               {DosRecordBuilder(26).U16(0, 3).Fixed(4, QStringLiteral("szt."))});
  WriteDosFile(f, QStringLiteral("grupy.rsf"),
               {DosRecordBuilder(26).U16(0, 9).Fixed(4, QStringLiteral("Różne"))});
  WriteDosFile(f, QStringLiteral("sww.rsf"),
               {DosRecordBuilder(92)
                    .U16(0, 4)
                    .Fixed(4, QStringLiteral("15.81"))
                    .Fixed(20, QStringLiteral("Pieczywo"))
                    .U8(85, 3)});
  DosRecordBuilder asort(973);
  asort.Fixed(4, QStringLiteral("Chleb żytni"))
      .Fixed(48, QStringLiteral("opis"))
      .Fixed(220, QStringLiteral("CH-1"));
  asort.U16(246, 3).U8(266, 1).U16(429, 4).U16(433, 9);
  // Three net prices fill offsets 316 to 339 and three gross prices follow from 340. Each slot
  // gets its own value, net 1.5, 3.0, 4.5 and gross 1.85, 3.7, 5.55, so a wrong index or swapped
  // blocks would show in the reading test.
  for (int i = 0; i < 3; ++i)
    asort.Double(316 + 8 * i, 1.5 * (i + 1)).Double(340 + 8 * i, 1.85 * (i + 1));
  WriteDosFile(f, QStringLiteral("asort.rsf"), {asort});
  WriteDosFile(f, QStringLiteral("7_ko.rsf"),
               {DosRecordBuilder(781)
                    .Fixed(3, QStringLiteral("GŁÓG"))
                    .Fixed(24, QStringLiteral("Głóg i syn"))
                    .Put(205, "1112223344")
                    .Fixed(221, QStringLiteral("stały"))
                    .Put(620, "12 1020 0000")});
  // The negative number at 419 shows that the field is read as signed.
  WriteDosFile(
      f, QStringLiteral("numer.rsf"),
      {DosRecordBuilder(505).U16(0, 2).Fixed(4, QStringLiteral("Kasa główna")).I32(386, 100).I32(419, -5)});
  // The Ma amount at 79 comes before the Wn amount at 87, while in kasa.rsf below Wn at 44 comes
  // before Ma at 52. The accounts here are in the order Wn, Ma.
  WriteDosFile(f, QStringLiteral("obroty.rsf"),
               {DosRecordBuilder(241)
                    .U16(0, 44)
                    .Date(4, 1999, 12, 31)
                    .Fixed(8, QStringLiteral("Wpłata"))
                    .Double(79, 0)
                    .Double(87, 120.35)
                    .U16(127, 517)
                    .U16(139, 6)
                    .U8(141, 0)
                    .Fixed(142, QStringLiteral("KP 1/99"))
                    .Put(159, "100")
                    .Put(180, "201-1")});
  // The amounts fit together as in a real report: 120.35 less 20 leaves the balance of 100.35.
  WriteDosFile(f, QStringLiteral("kasa.rsf"),
               {DosRecordBuilder(126)
                    .U16(0, 6)
                    .Fixed(4, QStringLiteral("12/99"))
                    .Date(20, 1999, 12, 1)
                    .Date(24, 1999, 12, 31)
                    .Double(44, 120.35)
                    .Double(52, 20)
                    .Double(76, 100.35)
                    .U16(105, 2)
                    .U8(107, 1)
                    .Time(108, 8, 5, 0)
                    .Time(112, 16, 30, 15, 40)});
}

TEST_F(DosFiles, EveryLayoutReadsItsFields) {
  const QString f = dir.path();
  WriteEveryLayout(f);
  // Reads a file that must hold exactly one record. L appears in no parameter and cannot be
  // deduced, hence the calls through operator()<...>. EXPECT is used because ASSERT needs a
  // function returning void, so an empty file goes on to return a default record, as front() on an
  // empty vector is undefined.
  auto one = [&]<class L>(const QString &name) {
    std::vector<L> all;
    ReadDosRecords<L>(f, name, [&](const L &r) { all.push_back(r); });
    EXPECT_EQ(all.size(), 1u) << name.toStdString();
    return all.empty() ? L{} : all.front();
  };
  const auto m = one.operator()<DosMain2Record>(DosMain2Record::kFile);
  EXPECT_EQ(m.name1 + m.name2 + m.bankName + m.account,
            QStringLiteral("PrzedsiębiorstwoUsług ŚląskichBank Ślężański10501445-1000"));
  const auto k = one.operator()<DosContractorRecord>(DosContractorRecord::kFile);
  EXPECT_EQ(k.number, 517);
  EXPECT_EQ(QStringList({k.shortName, k.nameBlock, k.feature, k.nip, k.remarks}),
            QStringList({QStringLiteral("ŻUK"), QStringLiteral("Żuk sp. z o.o."), QStringLiteral("hurt"),
                         QStringLiteral("526-10-20-333"), QStringLiteral("uwagi ąę")}));
  const auto u = one.operator()<DosUnitRecord>(DosUnitRecord::kFile);
  EXPECT_EQ(u.code, 3);
  EXPECT_EQ(u.name, QStringLiteral("szt."));
  const auto g = one.operator()<DosGroupRecord>(DosGroupRecord::kFile);
  EXPECT_EQ(g.code, 9);
  EXPECT_EQ(g.name, QStringLiteral("Różne"));
  const auto s = one.operator()<DosSwwRecord>(DosSwwRecord::kFile);
  EXPECT_EQ(s.code, 4);
  // The bar between the joined texts makes a letter that slipped from one field into the next
  // change the result.
  EXPECT_EQ(s.symbol + QLatin1Char('|') + s.name, QStringLiteral("15.81|Pieczywo"));
  EXPECT_EQ(s.vatIndex, 3);
  const auto a = one.operator()<DosAssortmentRecord>(DosAssortmentRecord::kFile);
  EXPECT_EQ(a.name + QLatin1Char('|') + a.description + QLatin1Char('|') + a.index,
            QStringLiteral("Chleb żytni|opis|CH-1"));
  EXPECT_EQ(std::tuple(a.unitCode, a.kind, a.swwCode, a.groupCode), std::tuple(3, 1, 4, 9));
  // Index 2 is the third net price, 4.5, and index 1 the second gross price, 3.7, both in
  // ten-thousandths.
  EXPECT_EQ(a.netPrices[2].units(), 45000);
  EXPECT_EQ(a.grossPrices[1].units(), 37000);
  // The name is passed as a literal here, in capitals, while the file was written as 7_ko.rsf, so
  // this read also depends on the lookup ignoring case.
  const auto l = one.operator()<DosLedgerContractorRecord>(QStringLiteral("7_KO.RSF"));
  EXPECT_EQ(QStringList({l.shortName, l.nameBlock, l.nip, l.remarks, l.account}),
            QStringList({QStringLiteral("GŁÓG"), QStringLiteral("Głóg i syn"), QStringLiteral("1112223344"),
                         QStringLiteral("stały"), QStringLiteral("12 1020 0000")}));
  const auto n = one.operator()<DosCashKindRecord>(DosCashKindRecord::kFile);
  EXPECT_EQ(std::tuple(n.number, n.name, n.firstKp, n.firstKw),
            std::tuple(2, QStringLiteral("Kasa główna"), 100, -5));
  const auto d = one.operator()<DosCashDocumentRecord>(DosCashDocumentRecord::kFile);
  EXPECT_EQ(std::tuple(d.number, d.date, d.description, d.contractor, d.report, d.kind),
            std::tuple(44, QDate(1999, 12, 31), QStringLiteral("Wpłata"), 517, 6, 0));
  EXPECT_EQ(d.amountMa.units(), 0);
  EXPECT_EQ(d.amountWn.units(), 1203500);
  EXPECT_EQ(d.numberText + QLatin1Char('|') + d.accountWn + QLatin1Char('|') + d.accountMa,
            QStringLiteral("KP 1/99|100|201-1"));
  const auto r = one.operator()<DosCashReportRecord>(DosCashReportRecord::kFile);
  EXPECT_EQ(std::tuple(r.number, r.numberText, r.firstDay, r.lastDay, r.cashKind, r.closed),
            std::tuple(6, QStringLiteral("12/99"), QDate(1999, 12, 1), QDate(1999, 12, 31), 2, 1));
  EXPECT_EQ(std::tuple(r.turnoverWn.units(), r.turnoverMa.units(), r.balance.units()),
            std::tuple(1203500, 200000, 1003500));
  EXPECT_EQ(r.openedAt, QTime(8, 5, 0));
  EXPECT_EQ(r.closedAt, QTime(16, 30, 15, 40));

  // The first broken record ends the reading with its number.
  WriteDosFile(f, QStringLiteral("kasa.rsf"),
               {DosRecordBuilder(126).Date(20, 2000, 1, 1).Date(24, 2000, 1, 31), DosRecordBuilder(126)});
  // The first record has just its two dates set, which is enough, as zero amounts and zero times
  // are valid. The second is all zero and fails on its first day. One call of the callback shows
  // that records are handed over as they are decoded, so a caller may already have taken some when
  // the error comes.
  int read = 0;
  EXPECT_EQ(ErrorText([&] {
              ReadDosRecords<DosCashReportRecord>(f, DosCashReportRecord::kFile,
                                                  [&](const DosCashReportRecord &) { ++read; });
            }),
            QStringLiteral("Błąd w pliku kasa.rsf, rekord nr 2: niepoprawna data (pierwszy dzień raportu)"));
  EXPECT_EQ(read, 1);
}

TEST_F(DosFiles, VersionTests) {
  // A null file stands for an empty folder. The two tests look at different files, so each case
  // leaves one of them Missing. Bytes after "6.2b" do not matter, as "6.2bzz" is accepted, but a
  // differing or shorter text is Wrong, not Missing.
  struct Case {
    const char *file;
    QByteArray bytes;
    DosVersion transfer, sales;
  } cases[] = {
      {nullptr, {}, DosVersion::Missing, DosVersion::Missing},
      {"VERSION", "6.2b", DosVersion::Accepted, DosVersion::Missing},
      {"version", "6.2bzz", DosVersion::Accepted, DosVersion::Missing},
      {"Version", "6.2a", DosVersion::Wrong, DosVersion::Missing},
      {"VERSION", "xxb", DosVersion::Wrong, DosVersion::Missing},
      {"PROGRAM.VER", QByteArray("3.8e\0", 5), DosVersion::Missing, DosVersion::Accepted},
      {"program.ver", QByteArray("3.7e\0", 5), DosVersion::Missing, DosVersion::Wrong},
      {"program.ver", "3.8", DosVersion::Missing, DosVersion::Wrong},
  };
  for (const Case &c : cases) {
    // A new folder for each case, because the names differ only in letter case and a file left
    // from an earlier case could be found instead.
    QTemporaryDir folder;
    if (c.file)
      Put(folder.filePath(QString::fromLatin1(c.file)), c.bytes.isEmpty() ? QByteArray() : c.bytes);
    EXPECT_EQ(TransferDataVersion(folder.path()), c.transfer)
        << (c.file ? c.file : "none") << " " << c.bytes.data();
    EXPECT_EQ(SalesDataVersion(folder.path()), c.sales)
        << (c.file ? c.file : "none") << " " << c.bytes.data();
  }
}

// The fuzz target's seeds, written from the files above when DZ_FUZZ_SEEDS names a folder: the
// first byte picks the layout as the target reads it.
TEST_F(DosFiles, FuzzSeeds) {
  // Without the variable the test is skipped before it writes anything, so an ordinary run leaves
  // no seed files behind.
  const QString out = qEnvironmentVariable("DZ_FUZZ_SEEDS");
  if (out.isEmpty())
    GTEST_SKIP() << "DZ_FUZZ_SEEDS not set";
  WriteEveryLayout(dir.path());
  // WriteEveryLayout makes just the record files, so the two version files are added here.
  Put(P(QStringLiteral("version")), "6.2b");
  Put(P(QStringLiteral("program.ver")), QByteArray("3.8e\0", 5));
  // The position in this list is the layout number written as the seed's first byte, so the order
  // must match the fuzz target's. The null keeps number 6 without a seed, so that 7_ko.rsf stays
  // at 7. The spelling must be that of the files written above, because Get opens the path as
  // given.
  const char *files[] = {"main2.dbx", "KONTRAH.RSF", "jedn.rsf",   "grupy.rsf", "sww.rsf",
                         "asort.rsf", nullptr,       "7_ko.rsf",   "numer.rsf", "obroty.rsf",
                         "kasa.rsf",  "version",     "program.ver"};
  // The seeds are named by number and file, such as 00_main2.dbx or 07_7_ko.rsf, and each holds
  // the number byte followed by the whole file.
  for (int pick = 0; pick < int(std::size(files)); ++pick)
    if (files[pick])
      Put(out + QStringLiteral("/%1_%2")
                    .arg(pick, 2, 10, QLatin1Char('0'))
                    .arg(QString::fromLatin1(files[pick])),
          QByteArray(1, char(pick)) + Get(P(QString::fromLatin1(files[pick]))));
}

} // namespace
} // namespace dz::test
