// The ZPK container: exact bytes of blocks, entries and header; round trips of awkward data; and
// the refusal of damaged or hostile containers with nothing written to the target.
#include "foundation/archive_zpk.h"

#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/system_helpers.h"
#include "platform/error.h"
#include "support/scripted_user.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/file_helpers.h"

namespace dz {
namespace {

// Takes ints so that values above 127, such as 0x98, can be listed without a narrowing error.
// Zeros are kept too, while a QByteArray made from a plain literal would end at the first one.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values)
    out.append(char(v));
  return out;
}

using test::ErrorText;
using test::Get;
using test::Put;

// The blocks of the single entry that follows a new-format header.
struct Block {
  // The number of bytes the block unpacks to, not the packed length.
  int u;
  QByteArray packed;
};
// Walks the container by its layout: one length byte and 12 name bytes (the 13), a four-byte size,
// then blocks, each with a two-byte unpacked length, a two-byte packed length and the packed
// bytes. The entry has no block count, so the walk ends when the unpacked lengths add up to the
// size.
std::vector<Block> BlocksOfFirstEntry(const QByteArray &container) {
  std::vector<Block> blocks;
  int pos = zpk::kNewHeaderSize + 13;
  // Low byte first: 0x40, 0x9C, 0 give 40000. Three of the four size bytes are enough for test
  // files below 16 MiB. The uchar casts matter where char is signed, since 0x9C would otherwise
  // count as a negative number.
  const int size = uchar(container[pos]) | uchar(container[pos + 1]) << 8 | uchar(container[pos + 2]) << 16;
  pos += 4;
  int done = 0;
  while (done < size) {
    const int u = uchar(container[pos]) | uchar(container[pos + 1]) << 8;
    const int p = uchar(container[pos + 2]) | uchar(container[pos + 3]) << 8;
    blocks.push_back({u, container.mid(pos + 4, p)});
    pos += 4 + p;
    done += u;
  }
  return blocks;
}

class ZpkTest : public ::testing::Test {
protected:
  // The variables are reset before they are set, because the reset would wipe the values. The user
  // and firm names end up in the container header; their Polish letters also test its code page.
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ResetProgramVars();
    ResetProgress();
    Vars().MainDir = tmp.path();
    Vars().UserName = QStringLiteral("Łucja");
    Vars().FirmName = QStringLiteral("Firma Żółw");
  }
  void TearDown() override { ResetProgress(); }
  QString P(const QString &relative) const { return tmp.filePath(relative); }

  // Packs the files of src/ into one finished container and returns its path.
  QString Pack(const QString &description = {}, const QString &password = {}, int first = HeaderNew,
               int last = HeaderComplete) {
    const QString container = P(QStringLiteral("out/ARCH.ZPK"));
    int64_t counter = 0;
    // The first call starts the container and packs src/. The figure 12345 is the data size that
    // ReadArchiveSize later returns for field 7.
    PackFilesToArchive(container, P(QStringLiteral("src/*.*")), first, 3, password, description, {}, 12345,
                       counter, nullptr);
    // The mask matches no file, so this call adds no entry and only completes the header, which
    // can hold the final size only after the entries are written.
    PackFilesToArchive(container, P(QStringLiteral("src/*.nothing")), last, 3, password, description, {},
                       12345, counter, nullptr);
    // Must come last: the sum covers all bytes before it, the completed header included.
    AppendFileChecksum(container);
    return container;
  }

  QTemporaryDir tmp;
};

// PackBlock returns how many input bytes it used, and UnpackBlock needs that number to check the
// block. In aaaab the four a's become the mark 0x98, the byte, and the count 0, 4; the final b is
// written raw.
TEST_F(ZpkTest, BlockCodingByTheBook) {
  struct Case {
    QByteArray input;
    int used;
    QByteArray packed;
  } cases[] = {
      {"Z", 1, "Z"},
      {"aaab", 4, "aaab"},                         // three repeats stay literal
      {"aaaab", 5, Bytes({0x98, 'a', 0, 4, 'b'})}, // four make a run
      {"aaaa", 4, "aaaa"},                         // the last byte is always the final one
      {"aaaaa", 5, Bytes({0x98, 'a', 0, 4, 'a'})},
      {Bytes({'A', 0x98, 'B'}), 3, Bytes({'A', 0x98, 0x98, 0, 1, 'B'})},
      {Bytes({'A', 'B', 0x98}), 3, Bytes({'A', 'B', 0x98})}, // a final escape byte stays raw
      {Bytes({0x98, 0x98, 'X'}), 3, Bytes({0x98, 0x98, 0, 2, 'X'})},
      {Bytes({0x98, 0x98}), 2, Bytes({0x98, 0x98, 0, 1, 0x98})},
  };
  for (const Case &c : cases) {
    QByteArray packed;
    EXPECT_EQ(PackBlock(c.input.constData(), int(c.input.size()), packed), c.used)
        << c.input.toHex().constData();
    EXPECT_EQ(packed.toHex(), c.packed.toHex());
    EXPECT_EQ(UnpackBlock(packed, c.used), c.input.left(c.used));
  }
  // Escape-dense input stops the block once the packed bytes pass 16384.
  QByteArray dense;
  // Each pair of A and 0x98 takes 1 + 4 = 5 packed bytes. After 3277 pairs the output is 16385
  // bytes, so the block closes with one more raw byte: 6555 bytes used, 16386 packed.
  for (int i = 0; i < 16384; ++i)
    dense.append(char(i % 2 ? 0x98 : 0x41));
  QByteArray packed;
  const int used = PackBlock(dense.constData(), int(dense.size()), packed);
  EXPECT_LT(used, 16384);
  EXPECT_LE(packed.size(), zpk::kBuffer);
  EXPECT_EQ(UnpackBlock(packed, used), dense.left(used));
}

// The block coding as defined, one run at a time: what the packer must give byte for byte, so that
// containers stay the same whoever made them.
int PackBlockByTheDefinition(const QByteArray &input, QByteArray &packed) {
  packed.clear();
  const auto *in = reinterpret_cast<const unsigned char *>(input.constData());
  // The last byte is kept out of the runs and written raw at the end. That is why aaaa stays
  // literal (a run of 3 and the final byte) while aaaaa gives a run of 4. The input must not be
  // empty, because in[u] is read after the loop.
  const int last = int(input.size()) - 1;
  int u = 0;
  // The size is tested only between runs, so the output can pass the limit by one run of at most 4
  // bytes and the final byte.
  while (u < last && packed.size() <= zpk::kInputBlock) {
    const unsigned char v = in[u];
    int i = u + 1;
    // The count is stored in two bytes, hence the cap of 65535.
    while (i < last && in[i] == v && i - u < 65535)
      ++i;
    const int d = i - u;
    // An escape byte is written as a run even when it stands alone; raw, it would be read as the
    // start of a sequence. Other bytes gain from a run only when more than 4 are repeated, as a
    // run costs 4 bytes.
    if (v == zpk::kRunMark || d >= 4)
      packed.append(Bytes({zpk::kRunMark, v, d >> 8, d & 0xFF}));
    else
      packed.append(QByteArray(d, char(v)));
    u = i;
  }
  packed.append(char(in[u]));
  return u + 1;
}

// Inputs of every shape the packer meets: runs of each length near four and near the cap, escape
// bytes alone and in runs, escape-dense stretches that stop the block early, and runs that touch
// the last byte.
TEST_F(ZpkTest, BlocksAreTheDefinitionsBytes) {
  // A fixed seed gives the same inputs on each run, so a failure can be repeated.
  QRandomGenerator gen(7);
  std::vector<QByteArray> inputs;
  // Short inputs over tiny alphabets hit the edge cases often: runs around four, and marks at the
  // start, in the middle and at the end. In the odd shapes a is listed twice to make its runs more
  // likely.
  for (int n = 1; n <= 24; ++n)
    for (int shape = 0; shape < 40; ++shape) {
      QByteArray b(n, Qt::Uninitialized);
      for (char &c : b)
        c = char(shape % 2 ? "aab\x98"[gen.bounded(4)] : "a\x98"[gen.bounded(2)]);
      inputs.push_back(b);
    }
  for (int round = 0; round < 300; ++round) {
    QByteArray b;
    // bounded() excludes its limit, so the 1 added gives lengths from 1 to the full block and
    // never an empty input.
    const int length = 1 + int(gen.bounded(zpk::kInputBlock));
    while (b.size() < length) {
      // Kinds 0 to 2 add runs: short ones, one to three escape bytes, and up to 299 copies of any
      // byte. Kind 3 adds bytes from 0 to 3, which repeat often, and the other two add bytes of
      // any value.
      const int kind = int(gen.bounded(6));
      if (kind == 0)
        b += QByteArray(1 + int(gen.bounded(12)), char(gen.bounded(3) == 0 ? 0x98 : 'r'));
      else if (kind == 1)
        b += QByteArray(1 + int(gen.bounded(3)), char(0x98));
      else if (kind == 2)
        b += QByteArray(int(gen.bounded(300)), char(gen.bounded(256)));
      else
        for (int k = int(gen.bounded(64)); k > 0; --k)
          b.append(char(gen.bounded(kind == 3 ? 4 : 256)));
    }
    // The last piece may overshoot, so the input is cut to the chosen length.
    inputs.push_back(b.left(length));
  }
  QByteArray dense;
  for (int i = 0; i < zpk::kInputBlock; ++i)
    dense.append(char(i % 3 ? 0x98 : 'A' + i % 7));
  inputs.push_back(dense);
  // The x's shrink to a single run, so the output has room for the dense stretch to grow in; the
  // y's then form a run that reaches the last byte.
  inputs.push_back(QByteArray(12000, 'x') + dense.left(4000) + QByteArray(384, 'y'));
  inputs.push_back(dense.left(6000) + QByteArray(10384, 'z'));
  QByteArray plainAfterEscapes = QByteArray(2000, char(0x98)).replace(1, 1, "q");
  for (int i = 0; plainAfterEscapes.size() < zpk::kInputBlock; ++i)
    plainAfterEscapes.append(char('a' + i % 26));
  inputs.push_back(plainAfterEscapes);
  inputs.push_back(QByteArray(zpk::kInputBlock, '\0'));
  inputs.push_back(QByteArray(70000, char(0x98)).left(zpk::kInputBlock));

  for (const QByteArray &input : inputs) {
    // The reference coder sets both the bytes and the point where the block stops. The stop has to
    // match too, since a block that ends elsewhere shifts all the following ones.
    QByteArray expected, packed;
    const int expectedUsed = PackBlockByTheDefinition(input, expected);
    ASSERT_EQ(PackBlock(input.constData(), int(input.size()), packed), expectedUsed)
        << input.toHex().constData();
    ASSERT_EQ(packed.toHex(), expected.toHex());
    ASSERT_EQ(UnpackBlock(packed, expectedUsed), input.left(expectedUsed));
  }
}

// An inconsistent block is refused with the fault it has, whatever comes after it.
TEST_F(ZpkTest, InconsistentBlocksAreRefusedByTheirFault) {
  // The unpacked length must equal the literals, the run counts and one final byte. With length 5,
  // a run of 5 leaves no room for the final byte; with length 6, 1 + 2 + 1 gives only 4 and the
  // block is too short. A count of zero is refused as well, and in the first case the last byte is
  // the raw one, so too few are left for a sequence.
  const struct {
    QByteArray packed;
    int unpackedLength;
    const char *fault;
  } cases[] = {
      {Bytes({'a', 0x98, 'b', 0}), 9, "niepełna sekwencja w bloku"},
      {Bytes({0x98, 'b', 0, 0, 'c'}), 2, "niepoprawna długość sekwencji"},
      {Bytes({0x98, 'b', 0, 5, 'c'}), 5, "niepoprawna długość sekwencji"},
      {Bytes({'a', 'b', 'c', 0x98, 'b', 0, 1, 'd'}), 3, "blok dłuższy niż podany"},
      {Bytes({'a', 'b', 0x98, 'b', 0, 2, 'c'}), 4, "niepoprawna długość sekwencji"},
      {Bytes({'a', 0x98, 'b', 0, 2, 'c'}), 6, "blok krótszy niż podany"},
      {QByteArray(), 1, "niepoprawna długość bloku"},
  };
  for (const auto &c : cases) {
    try {
      UnpackBlock(c.packed, c.unpackedLength);
      ADD_FAILURE() << c.packed.toHex().constData();
    } catch (const Error &e) {
      EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.fault))) << e.text().toStdString();
    }
  }
}

TEST_F(ZpkTest, ZerosPackIntoThreeRunBlocksAndWholeBlocksGetNoEmptyOne) {
  Put(P(QStringLiteral("src/ZERA.DAT")), QByteArray(40000, '\0'));
  const QByteArray container = Get(Pack());
  const std::vector<Block> blocks = BlocksOfFirstEntry(container);
  ASSERT_EQ(blocks.size(), 3u);
  const int us[] = {16384, 16384, 7232};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(blocks[i].u, us[i]);
    // The last byte of a block stays outside the run: 16384 zeros give the count 16383, written
    // 0x3F 0xFF, and then one raw zero.
    const int d = us[i] - 1;
    EXPECT_EQ(blocks[i].packed.toHex(), Bytes({0x98, 0, d >> 8, d & 0xFF, 0}).toHex());
  }

  // The helper reads only the first entry, so the old file has to go before the new one is packed.
  // 32768 is exactly two blocks, and no third one of length zero may follow.
  QFile::remove(P(QStringLiteral("src/ZERA.DAT")));
  Put(P(QStringLiteral("src/ROWNO.DAT")), QByteArray(32768, 'x'));
  EXPECT_EQ(BlocksOfFirstEntry(Get(Pack())).size(), 2u);
}

TEST_F(ZpkTest, EntryBytesAndHeaderLayout) {
  Put(P(QStringLiteral("src/A.TXT")), "aaaab");
  Put(P(QStringLiteral("src/PUSTY.DAT")), ""); // empty files are not stored
  const QString path = Pack(QStringLiteral("opis"));
  const QByteArray c = Get(path);
  // After the header come 13 bytes of name field, 4 of size, 4 of block lengths, 5 packed bytes
  // and the 8 of the checksum. The empty file adds nothing to this sum.
  ASSERT_EQ(c.size(), zpk::kNewHeaderSize + 13 + 4 + 4 + 5 + 8);
  // The name length 5, the name and 7 zeros fill the 13 bytes. Then come the size 5 in four bytes
  // and the block lengths 5 and 5 in two bytes each, all with the low byte first.
  QByteArray entry = Bytes({5, 'A', '.', 'T', 'X', 'T'}) + QByteArray(7, '\0') +
                     Bytes({5, 0, 0, 0, 5, 0, 5, 0}) + Bytes({0x98, 'a', 0, 4, 'b'});
  EXPECT_EQ(c.mid(zpk::kNewHeaderSize, entry.size()).toHex(), entry.toHex());

  // Header lines: 13-byte label, 50 bytes of value padded with zeros, CR LF; the end line of 64.
  EXPECT_EQ(c.left(13), QByteArray("\xFF   Program: "));
  // The value has 9 bytes and 41 zeros fill it up to 50, so the line end stands at 13 + 50 = 63
  // and the next line begins at 65.
  EXPECT_EQ(c.mid(13, 9), QByteArray("RIzuvodiz"));
  EXPECT_EQ(c.mid(22, 41), QByteArray(41, '\0'));
  EXPECT_EQ(c.mid(63, 2), QByteArray("\r\n"));
  const char *labels[] = {"     Wersja: ", "      Firma: ", " Uzytkownik: ", "      Start: ", "     Koniec: ",
                          "       Opis: ", "          +: ", "          +: ", "          +: ", "          +: ",
                          "      Haslo: ", "    Rozmiar: ", "ZPK Rozmiar: "};
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(c.mid((i + 1) * 65, 13), QByteArray(labels[i])) << i;
  // Fourteen lines of 65 bytes come before it, so the end line starts at 910. It has 64 bytes, one
  // less than the others.
  const QByteArray endLine = c.mid(14 * 65, 64);
  EXPECT_EQ(endLine, QByteArray(39, '-') + QByteArray(23, '\0') + "\r\n");
  // Ten characters take ten bytes in CP1250, which leaves 40 zeros; in UTF-8 the Polish letters
  // would take two bytes each and shift the padding.
  EXPECT_EQ(c.mid(2 * 65 + 13, 50), ToCp1250(QStringLiteral("Firma Żółw")) + QByteArray(40, '\0'));

  EXPECT_EQ(ReadArchiveHeaderValue(path, 0), QStringLiteral("RIzuvodiz"));
  EXPECT_TRUE(ReadArchiveHeaderValue(path, 1).startsWith(QStringLiteral("4.01 (")));
  EXPECT_EQ(ReadArchiveHeaderValue(path, 2), QStringLiteral("Firma Żółw"));
  EXPECT_EQ(ReadArchiveHeaderValue(path, 3), QStringLiteral("Łucja"));
  // The field numbers are not line numbers: the description is field 8 although it stands on the
  // seventh line, and its continuation lines are read together with it.
  EXPECT_EQ(ReadArchiveHeaderValue(path, 8), QStringLiteral("opis"));
  EXPECT_TRUE(QDateTime::fromString(ReadArchiveHeaderValue(path, 4), QStringLiteral("dd-MM-yyyy hh:mm:ss"))
                  .isValid());
  EXPECT_EQ(ReadArchiveSize(path, 7), 12345);
  // The stored size leaves out the 8 bytes of the checksum, which is appended after the header is
  // completed.
  EXPECT_EQ(ReadArchiveSize(path, 6), c.size() - 8); // the completed header knows the final size

  // This header mode puts a general label in place of the firm name, with the number from the
  // fourth argument in brackets.
  int64_t counter = 0;
  PackFilesToArchive(path, P(QStringLiteral("src/*.*")), HeaderNewGeneral, 7, {}, {}, {}, 1, counter,
                     nullptr);
  EXPECT_EQ(ReadArchiveHeaderValue(path, 2), QStringLiteral("Dane ogólne (7)"));
}

// The description has its own line and four continuation lines of 50 bytes each, 250 in all. The
// Polish letters used here take one byte each, so 250 characters fit and the last 10 are cut off.
TEST_F(ZpkTest, LongDescriptionKeepsItsFirst250Characters) {
  Put(P(QStringLiteral("src/A.TXT")), "x");
  QString description;
  for (int i = 0; i < 260; ++i)
    description += QChar(u"aąbcćdeęfg"[i % 10]);
  const QString path = Pack(description);
  EXPECT_EQ(ReadArchiveHeaderValue(path, 8), description.left(250));
}

TEST_F(ZpkTest, OldFormatHeaderIsReadAndUnpacked) {
  // An old container: lines 1-6 and 13-14, the end line, then the entries and the checksum.
  QFile f(P(QStringLiteral("OLD.ZPK")));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
  // The last argument, false, selects the old header without description and password lines. The 5
  // is the size read back below as field 7.
  WriteArchiveHeader(f, 5, {}, {}, 0, HeaderNew, false);
  EXPECT_EQ(f.size(), zpk::kOldHeaderSize);
  // The name is padded with question marks instead of zeros: the reader has to go by the length
  // byte and ignore what follows the name.
  f.write(Bytes({5, 'A', '.', 'T', 'X', 'T'}) + QByteArray(7, '?') + Bytes({5, 0, 0, 0, 5, 0, 5, 0}) +
          Bytes({0x98, 'a', 0, 4, 'b'}));
  f.close();
  AppendFileChecksum(P(QStringLiteral("OLD.ZPK")));
  EXPECT_EQ(ReadArchiveHeaderValue(P(QStringLiteral("OLD.ZPK")), 8),
            QStringLiteral("Starsza wersja archiwum nie zawierająca opisu ani hasła"));
  EXPECT_EQ(ReadArchiveHeaderValue(P(QStringLiteral("OLD.ZPK")), 9), QString());
  EXPECT_EQ(ReadArchiveSize(P(QStringLiteral("OLD.ZPK")), 7), 5);
  int64_t counter = 0;
  UnpackArchive(P(QStringLiteral("OLD.ZPK")), P(QStringLiteral("dst")), nullptr, counter);
  EXPECT_EQ(Get(P(QStringLiteral("dst/A.TXT"))), QByteArray("aaaab"));
}

TEST_F(ZpkTest, ChecksumAsDefined) {
  // A byte x at position k, counted from 1, adds x + k / x in whole numbers, and zero bytes add
  // nothing. Here 5 + 1/5 gives 5, the zero is skipped, and 3 + 3/3 gives 4, so the sum is 9.
  EXPECT_EQ(ZpkChecksum(Bytes({5, 0, 3})), 5 + 0 + 3 + 1);
  // The second argument is the position of the first byte: 2 + 9/2 gives 6 and 2 + 10/2 gives 7.
  // This lets a long file be summed piece by piece.
  EXPECT_EQ(ZpkChecksum(Bytes({2, 2}), 9), 2 + 4 + 2 + 5);
  Put(P(QStringLiteral("f.bin")), Bytes({5, 0, 3}));
  AppendFileChecksum(P(QStringLiteral("f.bin")));
  // The sum 9 is appended as eight bytes, low byte first.
  EXPECT_EQ(Get(P(QStringLiteral("f.bin"))).toHex(), Bytes({5, 0, 3, 9, 0, 0, 0, 0, 0, 0, 0}).toHex());
}

// The sum's quotients are the exact divisions wherever the block lies, below and across 2^32.
TEST_F(ZpkTest, ChecksumEqualsTheDivisionsAtAnyPosition) {
  QByteArray every;
  for (int round = 0; round < 3; ++round)
    for (int x = 0; x < 256; ++x)
      every.append(char(x));
  // The plain form of the rule in 64-bit arithmetic, used as the reference. The test for zero
  // keeps it from dividing by zero.
  auto byDivision = [](const QByteArray &bytes, int64_t first) {
    uint64_t sum = 0;
    for (qsizetype k = 0; k < bytes.size(); ++k)
      if (const unsigned x = uchar(bytes[k]))
        sum += x + uint64_t(first + k) / x;
    return int64_t(sum);
  };
  // The sample has 768 bytes. Started at 4294967295 - 767 it ends exactly on the last 32-bit
  // position, while from 4294967296 - 300 it crosses the border inside the block.
  for (const int64_t first :
       {int64_t(1), int64_t(65521), int64_t(4294967295) - 2000, int64_t(4294967295) - 767,
        int64_t(4294967296) - 300, int64_t(4294967296), int64_t(1) << 40})
    EXPECT_EQ(ZpkChecksum(every, first), byDivision(every, first)) << first;
  // A piece longer than any stretch the sum is taken in, bytes of every value at every offset.
  QRandomGenerator gen(3);
  QByteArray large(200003, Qt::Uninitialized);
  for (char &c : large)
    c = char(gen.bounded(256));
  for (const int64_t first : {int64_t(1), int64_t(65535), int64_t(4294967296) - 70000})
    EXPECT_EQ(ZpkChecksum(large, first), byDivision(large, first)) << first;
}

TEST_F(ZpkTest, AdversarialCorpusRoundTrips) {
  QRandomGenerator gen(42);
  auto random = [&](int n) {
    QByteArray b(n, Qt::Uninitialized);
    for (char &c : b)
      c = char(gen.bounded(256));
    return b;
  };
  auto dense = [](int n) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
      b[i] = char(i % 2 ? 0x98 : i % 7);
    return b;
  };
  // The lengths grow from 1 to 38104 bytes, so the longer runs have to be split over several
  // blocks. Each third run consists of escape bytes.
  QByteArray runs;
  for (int i = 0; i < 40; ++i)
    runs += QByteArray(1 + (i * 977) % 70000, char(i % 3 == 0 ? 0x98 : i));
  const std::vector<std::pair<QString, QByteArray>> corpus = {
      {QStringLiteral("R1.BIN"), random(1)},
      {QStringLiteral("R16383.BIN"), random(16383)},
      {QStringLiteral("R16384.BIN"), random(16384)},
      {QStringLiteral("R16385.BIN"), random(16385)},
      {QStringLiteral("R100003.BIN"), random(100003)},
      {QStringLiteral("RUNS.BIN"), runs},
      {QStringLiteral("ESC.BIN"), QByteArray(70001, char(0x98))},
      {QStringLiteral("DENSE.BIN"), dense(50000)},
      {QStringLiteral("DENSE15.BIN"), dense(15000)}, // a short last block that stops early
      {QStringLiteral("TAIL.BIN"), random(16380) + QByteArray(9, 'q')},
      {QStringLiteral("ŻÓŁW.DB"), random(333)},
  };
  for (const auto &[name, data] : corpus)
    Put(P(QStringLiteral("src/") + name), data);
  const QString container = Pack();
  // Differs from the archived R1.BIN only in letter case, so the restore has to remove it instead
  // of leaving two spellings side by side.
  Put(P(QStringLiteral("dst/r1.bin")), "old spelling");
  int64_t counter = 0;
  UnpackArchive(container, P(QStringLiteral("dst")), nullptr, counter);
  // Comparing to a bool keeps a failure from printing the whole contents of large files.
  for (const auto &[name, data] : corpus)
    EXPECT_EQ(Get(P(QStringLiteral("dst/") + name)) == data, true) << name.toStdString();
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("dst/r1.bin")))); // replaced, not doubled
  // Hidden entries are listed as well, because the staging folder has a name that starts with a
  // dot.
  QStringList left =
      QDir(P(QStringLiteral("dst"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_EQ(left.size(), int(corpus.size())); // no staging folder left behind
}

TEST_F(ZpkTest, ContainerInTheMaskFolderDoesNotPackItself) {
  Put(P(QStringLiteral("src/A.TXT")), QByteArray(3000, 'a'));
  const QString container = P(QStringLiteral("src/SELF.ZPK"));
  int64_t counter = 0;
  PackFilesToArchive(container, P(QStringLiteral("src/*.*")), HeaderNew, 0, {}, {}, {}, 0, counter, nullptr);
  PackFilesToArchive(container, P(QStringLiteral("src/*.*")), HeaderComplete, 0, {}, {}, {}, 0, counter,
                     nullptr);
  AppendFileChecksum(container);
  // Both calls pack A.TXT and the counter keeps running: 2 * 3000. Had the container been packed
  // too, the sum would be larger.
  EXPECT_EQ(counter, 6000);
  UnpackArchive(container, P(QStringLiteral("dst")), nullptr, counter);
  EXPECT_EQ(QDir(P(QStringLiteral("dst"))).entryList(QDir::Files), QStringList{QStringLiteral("A.TXT")});
}

TEST_F(ZpkTest, LongNamesAreRefusedNotDropped) {
  ScriptedUser user;
  // The name has 14 characters and the name field holds 12. Cutting it would restore the file
  // under another name, so the packing fails and the container is removed.
  Put(P(QStringLiteral("src/DLUGANAZWA.DBX")), "x");
  int64_t counter = 0;
  EXPECT_TRUE(ErrorText([&] {
                PackFilesToArchive(P(QStringLiteral("out/A.ZPK")), P(QStringLiteral("src/*.*")), HeaderNew, 0,
                                   {}, {}, {}, 0, counter, nullptr);
              }).contains(QStringLiteral("nie mieści się w archiwum")));
  ASSERT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_TRUE(user.texts().front().startsWith(QStringLiteral("Błąd archiwizacji (Nazwa zbioru")));
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("out/A.ZPK"))));
}

// A container whose entries are given raw, with a valid checksum.
QString Hostile(const QString &path, const QByteArray &entries) {
  // The checksum is made after the raw entries are written, so a refusal comes from the entries
  // themselves and not from a wrong sum.
  QFile f(path);
  f.open(QIODevice::ReadWrite | QIODevice::Truncate);
  WriteArchiveHeader(f, 0, {}, {}, 0, HeaderNew, true);
  f.write(entries);
  f.close();
  AppendFileChecksum(path);
  return path;
}

TEST_F(ZpkTest, DamagedOrHostileContainersWriteNothing) {
  Put(P(QStringLiteral("src/A.TXT")), QByteArray(5000, 'a') + "tail");
  Put(P(QStringLiteral("src/B.TXT")), "bbbbbbbbbbbbb");
  const QByteArray good = Get(Pack());
  // One changed bit leaves all lengths as they were; only the checksum can show it.
  QByteArray flipped = good;
  flipped[zpk::kNewHeaderSize + 30] = char(flipped[zpk::kNewHeaderSize + 30] ^ 1);
  Put(P(QStringLiteral("flipped.zpk")), flipped);

  const QByteArray head = Bytes({4, 'X', '.', 'D', 'B'}) + QByteArray(8, '\0');
  // Each container breaks one rule. The size bytes 0x40, 0x9C mean 40000, far above one block. The
  // run of 0x7FFF bytes exceeds the 10 announced. In short.zpk the block claims 9 bytes but has 1,
  // and the 8 checksum bytes behind it would make up the difference, so the reader must stop
  // before them. Four 0xFF bytes are no valid file size.
  struct Case {
    QString container;
    QString reason;
  } cases[] = {
      {P(QStringLiteral("flipped.zpk")), QStringLiteral("niezgodna suma kontrolna")},
      {Hostile(P(QStringLiteral("up.zpk")), Bytes({5, '.', '.', '/', 'x', 'y'}) + QByteArray(7, '\0') +
                                                Bytes({1, 0, 0, 0, 1, 0, 1, 0, 'z'})),
       QStringLiteral("niedozwolona nazwa zbioru")},
      {Hostile(P(QStringLiteral("dots.zpk")),
               Bytes({2, '.', '.'}) + QByteArray(10, '\0') + Bytes({1, 0, 0, 0, 1, 0, 1, 0, 'z'})),
       QStringLiteral("niedozwolona nazwa zbioru")},
      {Hostile(P(QStringLiteral("long.zpk")),
               Bytes({13}) + QByteArray(12, 'A') + Bytes({1, 0, 0, 0, 1, 0, 1, 0, 'z'})),
       QStringLiteral("niedozwolona nazwa zbioru")},
      {Hostile(P(QStringLiteral("big.zpk")),
               head + Bytes({0x40, 0x9C, 0, 0, 0x40, 0x9C, 0x40, 0x9C}) + QByteArray(40000, 'a')),
       QStringLiteral("niepoprawna długość bloku zbioru X.DB")},
      {Hostile(P(QStringLiteral("run.zpk")),
               head + Bytes({10, 0, 0, 0, 10, 0, 5, 0, 0x98, 'a', 0x7F, 0xFF, 'a'})),
       QStringLiteral("niepoprawna długość sekwencji")},
      {Hostile(P(QStringLiteral("short.zpk")), head + Bytes({10, 0, 0, 0, 10, 0, 9, 0, 'a'})),
       QStringLiteral("niepoprawna długość bloku zbioru X.DB")},
      {Hostile(P(QStringLiteral("neg.zpk")), head + Bytes({0xFF, 0xFF, 0xFF, 0xFF})),
       QStringLiteral("niepoprawny rozmiar zbioru X.DB")},
  };
  Put(P(QStringLiteral("dst/A.TXT")), "stays");
  for (const Case &c : cases) {
    // A new user for each container, so that exactly one message can be expected per refusal.
    ScriptedUser user;
    int64_t counter = 0;
    const QString text =
        ErrorText([&] { UnpackArchive(c.container, P(QStringLiteral("dst")), nullptr, counter); });
    EXPECT_EQ(text, QStringLiteral("Archiwum jest uszkodzone: ") + c.reason) << c.container.toStdString();
    ASSERT_EQ(user.texts().size(), 1);
    EXPECT_EQ(user.texts().front(), QStringLiteral("Błąd odtwarzania (%1)").arg(text));
    EXPECT_EQ(
        QDir(P(QStringLiteral("dst"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("A.TXT")});
    EXPECT_EQ(Get(P(QStringLiteral("dst/A.TXT"))), QByteArray("stays"));
  }
  // The name ../xy, taken from dst, would have landed here, beside the target folder.
  EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/xy")));
  int64_t counter = 0;
  ScriptedUser user;
  EXPECT_NE(ErrorText([&] {
              UnpackArchive(P(QStringLiteral("flipped.zpk")), P(QStringLiteral("new")), nullptr, counter);
            }),
            QStringLiteral("<no error>"));
  // A refused restore does not even create the target folder.
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("new"))));
}

// The files take their places all or none: a folder standing where an archived file goes is found
// before anything is replaced, and a file whose name differs only in letter case is not lost.
TEST_F(ZpkTest, RestoreChecksEveryPlaceBeforeReplacingAny) {
  Put(P(QStringLiteral("src/A.TXT")), "newA");
  Put(P(QStringLiteral("src/B.TXT")), "newB");
  Put(P(QStringLiteral("src/C.TXT")), "newC");
  const QString container = Pack();
  Put(P(QStringLiteral("dst/a.txt")), "twin");
  Put(P(QStringLiteral("dst/C.TXT")), "oldC");
  // The folder B.TXT blocks the second of three files. Replacing one at a time would have changed
  // A before reaching it, which the checks of a.txt and C.TXT below would show.
  ASSERT_TRUE(QDir().mkpath(P(QStringLiteral("dst/B.TXT"))));
  ScriptedUser user;
  int64_t counter = 0;
  EXPECT_EQ(ErrorText([&] { UnpackArchive(container, P(QStringLiteral("dst")), nullptr, counter); }),
            QStringLiteral("W miejscu zbioru %1 jest katalog").arg(P(QStringLiteral("dst/B.TXT"))));
  EXPECT_EQ(QDir(P(QStringLiteral("dst"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("a.txt"), QStringLiteral("B.TXT"), QStringLiteral("C.TXT")}));
  EXPECT_EQ(Get(P(QStringLiteral("dst/a.txt"))), QByteArray("twin"));
  EXPECT_EQ(Get(P(QStringLiteral("dst/C.TXT"))), QByteArray("oldC"));

  // With the folder gone the same container restores completely, and a.txt gives way to A.TXT.
  ASSERT_TRUE(QDir().rmdir(P(QStringLiteral("dst/B.TXT"))));
  UnpackArchive(container, P(QStringLiteral("dst")), nullptr, counter);
  EXPECT_EQ(QDir(P(QStringLiteral("dst"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("A.TXT"), QStringLiteral("B.TXT"), QStringLiteral("C.TXT")}));
  EXPECT_EQ(Get(P(QStringLiteral("dst/A.TXT"))), QByteArray("newA"));
}

// What a restore killed on the way leaves is finished at the next restore: without the mark of a
// completed replacing, the files from before that restore come back; with it, the new ones stay.
TEST_F(ZpkTest, RestoreKilledOnTheWayIsFinishedNextTime) {
  // Builds the staging folder a killed restore leaves: nowe holds unpacked files not yet placed,
  // stare the old files moved aside, lista the names being replaced, and gotowe marks that the
  // replacing was completed. A failed ASSERT leaves only this lambda, not the test.
  auto leave = [&](const char *staging, bool done) {
    const QString s = P(QStringLiteral("dst/") + QLatin1String(staging));
    ASSERT_TRUE(QDir().mkpath(s + QStringLiteral("/nowe")));
    ASSERT_TRUE(QDir().mkpath(s + QStringLiteral("/stare")));
    Put(s + QStringLiteral("/lista"), "A.TXT\nB.TXT\n");
    if (done)
      Put(s + QStringLiteral("/gotowe"), "");
  };
  // Killed after A was placed and B's old file was moved aside.
  Put(P(QStringLiteral("dst/A.TXT")), "newA");
  leave(".zpk-abcdef", false);
  // The old B was spelled b.txt, and it must come back under that name although the list says
  // B.TXT.
  Put(P(QStringLiteral("dst/.zpk-abcdef/stare/A.TXT")), "oldA");
  Put(P(QStringLiteral("dst/.zpk-abcdef/stare/b.txt")), "oldB");
  Put(P(QStringLiteral("dst/.zpk-abcdef/nowe/B.TXT")), "newB");
  // Killed while unpacking: nothing was replaced yet.
  ASSERT_TRUE(QDir().mkpath(P(QStringLiteral("dst/.zpk-ghijkl/nowe"))));
  // There is no list here, so nothing has to be undone; the half-written file goes away with its
  // folder.
  Put(P(QStringLiteral("dst/.zpk-ghijkl/nowe/A.TXT")), "half");

  Put(P(QStringLiteral("src/X.TXT")), "newX");
  const QString container = Pack();
  int64_t counter = 0;
  // Finishes both leftovers as well as restoring X.TXT: newA gives way to oldA, b.txt returns, and
  // neither staging folder remains.
  UnpackArchive(container, P(QStringLiteral("dst")), nullptr, counter);
  EXPECT_EQ(QDir(P(QStringLiteral("dst"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("A.TXT"), QStringLiteral("b.txt"), QStringLiteral("X.TXT")}));
  EXPECT_EQ(Get(P(QStringLiteral("dst/A.TXT"))), QByteArray("oldA"));
  EXPECT_EQ(Get(P(QStringLiteral("dst/b.txt"))), QByteArray("oldB"));

  // Killed after the mark: the new files stay, only the staging folder goes.
  leave(".zpk-mnopqr", true);
  // With the mark present this copy is out of date and must not replace the A.TXT in the target.
  Put(P(QStringLiteral("dst/.zpk-mnopqr/stare/A.TXT")), "older");
  FinishInterruptedRestore(P(QStringLiteral("dst")));
  EXPECT_EQ(QDir(P(QStringLiteral("dst"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("A.TXT"), QStringLiteral("b.txt"), QStringLiteral("X.TXT")}));
  EXPECT_EQ(Get(P(QStringLiteral("dst/A.TXT"))), QByteArray("oldA"));
}

TEST_F(ZpkTest, BreakEndsWithTheMessageAndNoPartialFile) {
  Put(P(QStringLiteral("src/A.BIN")), QByteArray(100000, 'a'));
  const QString container = Pack();
  ScriptedUser user;
  Vars().ProgressEnabled = true;
  ProgressBegin(1, 100000, QStringLiteral("Odtwarzanie"), false, QStringLiteral("Odtwarzanie"));
  // The answer is prepared before the break is requested, as the question comes up while the
  // unpacking runs.
  user.Answer(IdYes, QStringLiteral("Przerwać operację?"));
  Progress()->RequestBreak();
  int64_t counter = 0;
  EXPECT_EQ(ErrorText([&] { UnpackArchive(container, P(QStringLiteral("dst")), Progress(), counter); }),
            QStringLiteral("Odtwarzanie przerwane przez użytkownika"));
  EXPECT_EQ(user.texts().back(),
            QStringLiteral("Błąd odtwarzania (Odtwarzanie przerwane przez użytkownika)"));
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("dst/A.BIN"))));

  // The break is not requested again: the one already confirmed stops the packing too, with its
  // own message.
  EXPECT_EQ(ErrorText([&] {
              PackFilesToArchive(P(QStringLiteral("out/B.ZPK")), P(QStringLiteral("src/*.*")), HeaderNew, 0,
                                 {}, {}, {}, 0, counter, Progress());
            }),
            QStringLiteral("Archiwizacja przerwana przez użytkownika"));
  EXPECT_EQ(user.texts().back(),
            QStringLiteral("Błąd archiwizacji (Archiwizacja przerwana przez użytkownika)"));
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("out/B.ZPK"))));
  ProgressEnd();
}

TEST_F(ZpkTest, PasswordsAreStoredAsVerifiers) {
  Put(P(QStringLiteral("src/A.TXT")), "x");
  const QString path = Pack({}, QStringLiteral("tajne hasło"));
  const QString stored = ReadArchiveHeaderValue(path, 9);
  // The stored value fills the whole 50-byte field, so its size does not depend on the password's
  // length.
  EXPECT_EQ(stored.size(), 50);
  EXPECT_FALSE(stored.contains(QStringLiteral("tajne")));
  EXPECT_FALSE(Get(path).contains(ToCp1250(QStringLiteral("tajne hasło"))));
  EXPECT_FALSE(Get(path).contains(ScrambleBytes(ToCp1250(QStringLiteral("tajne hasło")))));
  EXPECT_TRUE(ArchivePasswordMatches(path, QStringLiteral("tajne hasło")));
  EXPECT_FALSE(ArchivePasswordMatches(path, QStringLiteral("tajne haslo")));
  EXPECT_FALSE(ArchivePasswordMatches(path, QString()));

  // Writes to the same path as the container above, so the checks of the protected one have to
  // come first. Without a password, whatever is typed matches.
  const QString open = Pack({}, {});
  EXPECT_EQ(ReadArchiveHeaderValue(open, 9), QString());
  EXPECT_TRUE(ArchivePasswordMatches(open, QStringLiteral("cokolwiek")));

  // Earlier versions stored the scrambled text.
  QByteArray legacy = Get(open);
  const QByteArray scrambled = ScrambleBytes(ToCp1250(QStringLiteral("Stare1")));
  legacy.replace(11 * 65 + 13, scrambled.size(), scrambled);
  Put(P(QStringLiteral("legacy.zpk")), legacy);
  EXPECT_TRUE(ArchivePasswordMatches(P(QStringLiteral("legacy.zpk")), QStringLiteral("Stare1")));
  EXPECT_FALSE(ArchivePasswordMatches(P(QStringLiteral("legacy.zpk")), QStringLiteral("stare1")));
}

} // namespace
} // namespace dz

namespace dz {
namespace {

// The disk full while packing (a file size limit in a child process stands for it): the archive
// says so with the container's name, in Polish, where it said "Błąd zapisu zbioru: " without a name
// and Qt's "Unknown error".
TEST_F(ZpkTest, FullDiskWhilePackingNamesTheContainer) {
  // Random bytes hardly shrink, so 256 KiB are sure to pass the limit of 64 KiB; a file of
  // repeated bytes would pack into a few runs and fit.
  QByteArray noise(256 * 1024, '\0');
  QRandomGenerator random(67);
  for (char &c : noise)
    c = char(random.bounded(256));
  Put(P(QStringLiteral("src/DANE.BIN")), noise);
  QDir().mkpath(P(QStringLiteral("out")));
  const QString container = P(QStringLiteral("out/ARCH.ZPK"));
  // The limit is set in a child process, because it applies to the whole process and a lowered
  // hard limit cannot in general be raised again.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The signal for passing the size limit would end the process by default; ignored, it lets the
  // write fail with an error that the packer can report. The child leaves through _exit, so it
  // does not run the destructors that would delete the parent's temporary folder.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      64 * 1024, 64 * 1024
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The exit code carries the result to the parent: 0 for the expected message and detail, 2
    // when no error came, 3 when the text was different.
    int code = 1;
    try {
      int64_t counter = 0;
      PackFilesToArchive(container, P(QStringLiteral("src/*.*")), HeaderNew, 1, {}, {}, {}, 0, counter,
                         nullptr);
      code = 2;
    } catch (const Error &e) {
      code = e.text() == QStringLiteral("Brak miejsca na dysku: ") + QDir::toNativeSeparators(container) &&
                     e.detail() == QStringLiteral("zbiór przekracza dopuszczalną wielkość")
                 ? 0
                 : 3;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code is meaningful only if the child ended normally and was not killed by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(QFile::exists(container)); // an unfinished container is removed
}

} // namespace
} // namespace dz
