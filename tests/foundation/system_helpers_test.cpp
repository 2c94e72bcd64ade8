// Shift states, versions, postal codes, picture fitting, the legacy auto-increment counter, the
// internet check and the scrambling of stored texts.
#include "foundation/system_helpers.h"

#include "foundation/codepage.h"
#include "foundation/ui/image_fit.h"
#include "platform/error.h"
#include "support/scripted_user.h"

#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(SystemHelpers, ShiftStateTravelsInAByte) {
  // The byte has a bit layout of its own: Shift is 0x02, the four members in the middle share 0x3C
  // and Alt is 0x40. ssDouble has no bit, so it is lost on the way back.
  EXPECT_EQ(ShiftStateToWord(ssShift), 0x02);
  EXPECT_EQ(ShiftStateToWord(ssAlt), 0x40);
  EXPECT_EQ(ShiftStateToWord(ssCtrl | ssLeft | ssRight | ssMiddle), 0x3C);
  EXPECT_EQ(ShiftStateToWord(ssDouble), 0);
  for (ShiftState s = 0; s < 64; ++s) // every combination of the six kept members
    EXPECT_EQ(WordToShiftState(ShiftStateToWord(s)), s) << s;
  EXPECT_EQ(WordToShiftState(ShiftStateToWord(ssShift | ssDouble)), ShiftState(ssShift));
}

TEST(SystemHelpers, CompareVersions) {
  struct Case {
    const char *a, *b;
    int result;
  } cases[] = {{"5.0.2195.6601", "5.0.2195.7000", -1},
               {"6.0", "6.0.0.0", 0},
               {"4.01", "4.1", 0},
               {"4.02.123", "4.01.999", 1},
               {"", "0", 0},
               {"v5.a1", "5.1", 0},
               {"10.0", "9.99", 1}};
  for (const Case &c : cases) {
    EXPECT_EQ(CompareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.result) << c.a << " " << c.b;
    // Swapping the arguments must flip the sign, which tests both directions with one table.
    EXPECT_EQ(CompareVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.result)
        << c.a << " " << c.b;
  }
  // Four parts are accepted, a fifth raises an error.
  EXPECT_THROW(CompareVersions(QStringLiteral("1.2.3.4.5"), QStringLiteral("1")), Error);
}

TEST(SystemHelpers, FindPostalCode) {
  // Positions count from 1, and 0 means not found. In "tel. 12-345-67 00-001 X" the first
  // candidate is rejected because a hyphen follows it, which leaves 16; a letter or digit right
  // after the code rejects it too.
  struct Case {
    const char *text;
    int position;
  } cases[] = {{"ul. Długa 5, 00-950 Warszawa", 14}, {"Kraków 31-042", 8}, {"00-950Warszawa", 0},
               {"tel. 12-345-67 00-001 X", 16},      {"0-950 Wola", 0},    {"", 0},
               {"12-3456 x 44-100 Gliwice", 11}};
  for (const Case &c : cases)
    EXPECT_EQ(FindPostalCode(QString::fromUtf8(c.text)), c.position) << c.text;
}

TEST(SystemHelpers, FitImageSize) {
  // The box is 130 by 55. 260x55 is halved to 130x28, with 27.5 rounded up; 100x110 is bound by
  // its height; 60x30 already fits and is not enlarged. An empty picture must not cause a division
  // by zero.
  struct Case {
    QSize picture, result;
  } cases[] = {{{260, 55}, {130, 28}},
               {{100, 110}, {50, 55}},
               {{60, 30}, {60, 30}},
               {{400, 400}, {55, 55}},
               {{0, 0}, {0, 55}}};
  for (const Case &c : cases)
    EXPECT_EQ(FitImageSize(c.picture, 130, 55), c.result) << c.picture.width() << "x" << c.picture.height();

  QLabel logo;
  logo.move(7, 9);
  QPixmap picture(260, 110);
  picture.fill(Qt::red);
  FitImageInBox(&logo, picture, 130, 55);
  // The label keeps its position and takes the fitted size, half of 260x110.
  EXPECT_EQ(logo.geometry(), QRect(7, 9, 130, 55));
}

TEST(SystemHelpers, ParadoxAutoIncCounter) {
  QTemporaryDir tmp;
  const QString table = tmp.filePath(QStringLiteral("BANKI.DB"));
  QFile f(table);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The counter is four bytes at offset 73, lowest byte first: 0x2A + 0x01 * 256 = 298. The filler
  // on both sides reveals a write that strays.
  f.write(QByteArray(73, 'h') + QByteArray("\x2A\x01\x00\x00", 4) + QByteArray(50, 'r'));
  f.close();
  EXPECT_EQ(ReadParadoxAutoInc(table), 298);
  WriteParadoxAutoInc(table, 0x01020304);
  QFile g(table);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  const QByteArray bytes = g.readAll();
  EXPECT_EQ(bytes.mid(73, 4), QByteArray("\x04\x03\x02\x01", 4));
  EXPECT_EQ(bytes.size(), 73 + 4 + 50);

  ScriptedUser user;
  const QString missing = tmp.filePath(QStringLiteral("BRAK.DB"));
  EXPECT_EQ(ReadParadoxAutoInc(missing), 0);
  WriteParadoxAutoInc(missing, 5);
  EXPECT_FALSE(QFile::exists(missing));
  // Reading and writing a missing table each tell the user the same text; the read then gives 0
  // and the write creates no file.
  EXPECT_EQ(user.texts(), QStringList(2, QStringLiteral("Błąd otwarcia zbioru: ") + missing));
}

TEST(SystemHelpers, InternetRequirement) {
  SetInternetProbe([] { return false; });
  EXPECT_FALSE(ConnectInternet());
  try {
    RequireInternet();
    ADD_FAILURE() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Brak dostępu do internetu"));
  }
  SetInternetProbe([] { return true; });
  EXPECT_NO_THROW(RequireInternet());
  EXPECT_TRUE(ConnectInternet());
  // The probe is shared by the whole process, so the fake one is removed for the tests that
  // follow.
  SetInternetProbe({});
  EXPECT_FALSE(IsWow64());
}

TEST(SystemHelpers, ScramblingIsReversibleAndHidesTheText) {
  QStringList texts = {QString(),
                       QStringLiteral("a"),
                       QStringLiteral("hasło"),
                       QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"),
                       QStringLiteral("aaaaaaaaaaaaaaaa"),
                       QString(300, QChar(0x02D9))};
  // A fixed seed makes the texts the same on each run, so a failure can be repeated.
  QRandomGenerator gen(3);
  // Random texts of every character code page 1250 has.
  for (int n = 0; n < 200; ++n) {
    QByteArray bytes;
    for (int i = 0, len = gen.bounded(60); i < len; ++i) {
      // Zero is left out, and the five bytes code page 1250 does not assign become 'x', since they
      // could not survive the conversion to text and back.
      const int b = 1 + gen.bounded(255);
      bytes.append(b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98 ? 'x' : char(b));
    }
    texts << FromCp1250(bytes);
  }
  for (const QString &t : texts) {
    const QString s = ScrambleString(t);
    EXPECT_EQ(s.size(), t.size());
    EXPECT_FALSE(s.contains(QChar(0)));
    EXPECT_EQ(UnscrambleString(s), t) << t.toStdString();
  }
  EXPECT_NE(ScrambleString(QStringLiteral("aaaa")), QStringLiteral("aaaa"));
  const QString s = ScrambleString(QStringLiteral("aaaa"));
  EXPECT_NE(s[0], s[1]); // the shift depends on the position
  // Each nonzero byte is tried alone: it must come back unchanged and must not turn into zero on
  // the way.
  for (int b = 1; b < 256; ++b) {
    const QByteArray one(1, char(b));
    EXPECT_EQ(UnscrambleBytes(ScrambleBytes(one)), one);
    EXPECT_NE(ScrambleBytes(one)[0], char(0));
  }
}

} // namespace
} // namespace dz
