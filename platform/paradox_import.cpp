#include "platform/paradox_import.h"

#include "platform/db_errors.h"

extern "C" {
#include <paradox.h>
// The library's own block routines, exported but not in its header.
void px_decrypt_db_block(unsigned char *src, unsigned char *dest, unsigned long encryption,
                         unsigned long blocksize, unsigned long blockno);
void px_decrypt_mb_block(unsigned char *src, unsigned char *dest, unsigned long encryption,
                         unsigned long blocksize);
}

#include <iconv.h>
#include <stdio.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace dz {

namespace {

struct Errors {
  QString last;
};

void OnError(pxdoc_t *, int, const char *msg, void *data) {
  static_cast<Errors *>(data)->last = QString::fromLocal8Bit(msg);
}
void *Alloc(pxdoc_t *, size_t size, const char *) {
  return calloc(1, size);
}
void *Realloc(pxdoc_t *, void *mem, size_t size, const char *) {
  return realloc(mem, size);
}
void Free(pxdoc_t *, void *mem) {
  free(mem);
}

[[noreturn]] void ReadFailed(const QString &file, const QString &why) {
  throw DbError(DbErrorKind::General,
                QStringLiteral("Błąd odczytu zbioru: ") + QDir::toNativeSeparators(file), why);
}

// The memo file beside the table, whatever the letter case of its extension.
QString FindMemoFile(const QString &dbFile) {
  QFileInfo fi(dbFile);
  QDir dir = fi.absoluteDir();
  const QString want = fi.completeBaseName() + QStringLiteral(".MB");
  for (const QString &n : dir.entryList(QDir::Files))
    if (n.compare(want, Qt::CaseInsensitive) == 0)
      return dir.filePath(n);
  return {};
}

quint16 Le16(const QByteArray &b, qint64 at) {
  return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

// The reading library trusts the header: it follows the chain of data blocks without end when the
// chain runs in a circle or out of the file, or holds fewer records than the header counts, and
// reads whatever field count it is given. The header and the chain are checked here first; the
// checked bytes are what the library is then given.
//
// A table locked with a password (the earlier versions locked theirs with the program's own) has
// its key in the header and every data block locked with it; the key opens it, no password is
// needed. The blocks are opened in memory and walked like any others, and the library is given the
// opened copy, which says it has no key.
struct CheckedTable {
  QByteArray bytes;
  quint32 key = 0; // the memo file is locked with the same key
};

CheckedTable CheckBlockChain(const QString &file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    ReadFailed(file, f.errorString());
  CheckedTable checked;
  QByteArray &bytes = checked.bytes;
  bytes = f.readAll();
  if (bytes.size() < 0x58)
    ReadFailed(file, QStringLiteral("za krótki nagłówek"));
  const qint64 recordSize = Le16(bytes, 0x00);
  const qint64 headerSize = Le16(bytes, 0x02);
  const int maxTableSize = uchar(bytes[0x05]);
  if (maxTableSize < 1 || maxTableSize > 32)
    ReadFailed(file, QStringLiteral("niepoprawny rozmiar bloku"));
  const qint64 blockSize = qint64(maxTableSize) * 0x400;
  if (headerSize < 0x58 || headerSize > bytes.size())
    ReadFailed(file, QStringLiteral("niepoprawna długość nagłówka"));
  if (recordSize <= 0 || recordSize > blockSize - 6)
    ReadFailed(file, QStringLiteral("niepoprawna długość rekordu %1").arg(recordSize));
  const auto le32 = [&](qint64 at) { return quint32(Le16(bytes, at)) | quint32(Le16(bytes, at + 2)) << 16; };
  const int version = uchar(bytes[0x39]);
  const int type = uchar(bytes[0x04]); // tables and the secondary indexes carry a data header
  const bool dataHeader =
      (type == 0 || type == 2 || type == 3 || type == 5 || type == 6 || type == 8) && version >= 5;
  const bool keyInDataHeader = dataHeader && headerSize >= 0x60;
  // 0xFF00FF00 there says the key is in the data header; a table of a version without one keeps its
  // key in the common header.
  const quint32 lock = le32(0x25);
  checked.key = lock != 0xFF00FF00u ? lock : keyInDataHeader ? le32(0x5C) : 0;
  // Every field takes at least one byte of the record and two bytes of the header's field list;
  // a count past that made the library read names for tens of thousands of fields.
  const qint64 fields = Le16(bytes, 0x21);
  if (fields < 1 || fields > recordSize || (dataHeader ? 0x78 : 0x58) + fields * 2 > headerSize)
    ReadFailed(file, QStringLiteral("niepoprawna liczba pól %1").arg(fields));
  const qint64 blocks = (bytes.size() - headerSize) / blockSize;
  if (checked.key != 0)
    for (qint64 block = 1; block <= blocks; ++block) {
      auto *at = reinterpret_cast<unsigned char *>(bytes.data() + headerSize + (block - 1) * blockSize);
      px_decrypt_db_block(at, at, checked.key, static_cast<unsigned long>(blockSize),
                          static_cast<unsigned long>(block));
    }
  // A locked table whose opened blocks do not make a chain is not what it says (a wrong key, or
  // damage): its refusal says it was locked.
  const auto chainFailed = [&](const QString &why) {
    ReadFailed(file,
               checked.key != 0
                   ? QStringLiteral("tabela zabezpieczona hasłem, której nie można odczytać (%1)").arg(why)
                   : why);
  };
  std::vector<bool> seen(size_t(blocks) + 1, false);
  qint64 records = 0;
  for (qint64 block = Le16(bytes, 0x0E); block != 0;) {
    if (block > blocks || seen[size_t(block)])
      chainFailed(QStringLiteral("uszkodzony łańcuch bloków (blok %1)").arg(block));
    seen[size_t(block)] = true;
    const qint64 at = headerSize + (block - 1) * blockSize;
    // The block's last record starts this many bytes after its first.
    const qint64 added = qint16(Le16(bytes, at + 4));
    if (added < -recordSize || added % recordSize != 0 || added + recordSize > blockSize - 6)
      chainFailed(QStringLiteral("uszkodzony blok danych %1").arg(block));
    records += added / recordSize + 1;
    block = Le16(bytes, at);
  }
  const quint32 counted = quint32(uchar(bytes[0x06])) | quint32(uchar(bytes[0x07])) << 8 |
                          quint32(uchar(bytes[0x08])) << 16 | quint32(uchar(bytes[0x09])) << 24;
  if (records != qint64(counted))
    chainFailed(
        QStringLiteral("liczba rekordów (%1) nie zgadza się z blokami (%2)").arg(counted).arg(records));
  // The copy the library reads says plainly: no key. Told 0xFF00FF00, the library also takes the
  // key of the data header from tables of versions without one, where it reads whatever its stack
  // holds (a key left by a table read before) and then decrypts the blocks with it, following
  // garbage as the chain.
  for (int i = 0x25; i < 0x29; ++i)
    bytes[i] = 0;
  if (keyInDataHeader)
    for (int i = 0x5C; i < 0x60; ++i)
      bytes[i] = 0;
  return checked;
}

class Doc {
public:
  explicit Doc(const QString &file) : file_(file) {
    CheckedTable checked = CheckBlockChain(file);
    bytes_ = std::move(checked.bytes);
    doc_ = PX_new3(OnError, Alloc, Realloc, Free, &errors_);
    if (!doc_)
      ReadFailed(file, QStringLiteral("pxlib"));
    // The library reads the checked copy in memory, never the file again.
    fp_ = ::fmemopen(bytes_.data(), size_t(bytes_.size()), "rb");
    if (!fp_ || PX_open_fp(doc_, fp_) < 0) {
      QString why = errors_.last;
      PX_delete(doc_);
      if (fp_)
        ::fclose(fp_);
      ReadFailed(file, why);
    }
    if (doc_->px_head->px_encryption != 0) {
      PX_close(doc_);
      PX_delete(doc_);
      ::fclose(fp_);
      ReadFailed(file, QStringLiteral("tabela zabezpieczona hasłem"));
    }
    // pxlib's own memo reader overruns its stack on some files: the memo file is read here.
    QString mb = FindMemoFile(file);
    if (!mb.isEmpty()) {
      QFile f(mb);
      if (!f.open(QIODevice::ReadOnly))
        ReadFailed(mb, f.errorString());
      memo_ = f.readAll();
      // Locked with the table's key, 256 bytes at a time.
      if (checked.key != 0) {
        auto *at = reinterpret_cast<unsigned char *>(memo_.data());
        px_decrypt_mb_block(at, at, checked.key, static_cast<unsigned long>(memo_.size() / 256 * 256));
      }
    }
    int cp = doc_->px_head->px_doscodepage;
    QByteArray from = "CP" + QByteArray::number(cp > 0 ? cp : 1250);
    conv_ = iconv_open("UTF-8", from.constData());
    if (conv_ == reinterpret_cast<iconv_t>(-1))
      conv_ = iconv_open("UTF-8", "CP1250");
  }
  ~Doc() {
    if (conv_ != reinterpret_cast<iconv_t>(-1))
      iconv_close(conv_);
    PX_close(doc_);
    PX_delete(doc_);
    ::fclose(fp_);
  }
  pxdoc_t *get() const { return doc_; }
  const QByteArray &memoFile() const { return memo_; }
  const QString &lastError() const { return errors_.last; }

  QString text(const char *bytes, size_t len) {
    if (len == 0)
      return {};
    std::string out(len * 4 + 4, '\0');
    char *in = const_cast<char *>(bytes);
    char *o = out.data();
    size_t inLeft = len, outLeft = out.size();
    iconv(conv_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      if (iconv(conv_, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) {
        if (errno == EILSEQ || errno == EINVAL) { // a byte the code page lacks: keep a '?'
          ++in;
          --inLeft;
          *o++ = '?';
          --outLeft;
          continue;
        }
        break;
      }
    }
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(o - out.data()));
  }

private:
  QString file_;
  QByteArray bytes_;
  Errors errors_;
  pxdoc_t *doc_ = nullptr;
  FILE *fp_ = nullptr;
  iconv_t conv_ = reinterpret_cast<iconv_t>(-1);
  QByteArray memo_;
};

quint32 Le32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24);
}

// A memo or binary field: the record holds the first bytes and a 10-byte pointer (offset with
// the slot index in its low byte, length, modification number) into the memo file's blocks.
std::optional<QByteArray> ReadBlobField(const QByteArray &mb, const char *data, int len, bool &ok) {
  ok = true;
  if (len < 10)
    return std::nullopt;
  const int inlineLen = len - 10;
  const auto *ptr = reinterpret_cast<const unsigned char *>(data + inlineLen);
  const quint32 offset = Le32(ptr), size = Le32(ptr + 4);
  if (size == 0)
    return std::nullopt;
  if (offset == 0 && size <= static_cast<quint32>(inlineLen))
    return QByteArray(data, static_cast<int>(size));
  const quint32 index = offset & 0xFF, block = offset & 0xFFFFFF00u;
  const qint64 total = mb.size();
  const auto *m = reinterpret_cast<const unsigned char *>(mb.constData());
  if (block + 12 > total) {
    ok = false;
    return std::nullopt;
  }
  qint64 start = 0;
  if (index == 0xFF) {
    if (m[block] != 2) {
      ok = false;
      return std::nullopt;
    }
    start = block + 9;
  } else {
    const qint64 entry = block + 12 + qint64(index) * 5;
    if (m[block] != 3 || entry + 5 > total) {
      ok = false;
      return std::nullopt;
    }
    start = block + 16 * qint64(m[entry]);
  }
  if (start + size > total) {
    ok = false;
    return std::nullopt;
  }
  return QByteArray(mb.constData() + start, static_cast<int>(size));
}

std::optional<FieldType> TypeOf(char pxType) {
  switch (pxType) {
  case pxfAlpha:
    return FieldType::Alpha;
  case pxfDate:
    return FieldType::Date;
  case pxfShort:
    return FieldType::Short;
  case pxfLong:
    return FieldType::Long;
  case pxfCurrency:
    return FieldType::Money;
  case pxfNumber:
  case pxfBCD:
    return FieldType::Number;
  case pxfLogical:
    return FieldType::Logical;
  case pxfMemoBLOb:
    return FieldType::Memo;
  case pxfFmtMemoBLOb:
    return FieldType::FmtMemo;
  case pxfGraphic:
    return FieldType::Graphic;
  case pxfBLOb:
  case pxfOLE:
    return FieldType::Blob;
  case pxfTime:
    return FieldType::Time;
  case pxfTimestamp:
    return FieldType::Timestamp;
  case pxfAutoInc:
    return FieldType::AutoInc;
  case pxfBytes:
    return FieldType::Bytes;
  default:
    return std::nullopt;
  }
}

// The length a field of this type must have, or the bounds of a variable one.
bool LengthFits(char pxType, int len) {
  switch (pxType) {
  case pxfLogical:
    return len == 1;
  case pxfShort:
    return len == 2;
  case pxfDate:
  case pxfLong:
  case pxfTime:
  case pxfAutoInc:
    return len == 4;
  case pxfCurrency:
  case pxfNumber:
  case pxfTimestamp:
    return len == 8;
  case pxfBCD:
    return len == 17;
  case pxfMemoBLOb:
  case pxfFmtMemoBLOb:
  case pxfBLOb:
  case pxfOLE:
  case pxfGraphic:
    return len >= 10 && len <= 255;
  default: // alpha, bytes
    return len >= 1 && len <= 255;
  }
}

// Every length the header claims, checked before a record is read: the fields must fit their
// types and fill the record exactly, and a record must fit a data block.
void CheckLayout(Doc &doc, const QString &file) {
  pxdoc_t *px = doc.get();
  const pxhead_t *h = px->px_head;
  const int n = PX_get_num_fields(px);
  const pxfield_t *f = PX_get_fields(px);
  const int blockSize = h->px_maxtablesize * 0x400;
  if (h->px_recordsize <= 0 || blockSize <= 6 || h->px_recordsize > blockSize - 6)
    ReadFailed(file, QStringLiteral("niepoprawna długość rekordu %1").arg(h->px_recordsize));
  long total = 0;
  for (int i = 0; i < n; ++i) {
    if (!LengthFits(f[i].px_ftype, f[i].px_flen))
      ReadFailed(file, QStringLiteral("niepoprawna długość pola %1: %2").arg(i + 1).arg(f[i].px_flen));
    if (f[i].px_ftype == pxfBCD && (f[i].px_fdc < 0 || f[i].px_fdc > 32))
      ReadFailed(file, QStringLiteral("niepoprawna liczba miejsc po przecinku pola %1").arg(i + 1));
    total += f[i].px_flen;
  }
  if (total != h->px_recordsize)
    ReadFailed(file, QStringLiteral("pola (%1 bajtów) nie zgadzają się z długością rekordu (%2)")
                         .arg(total)
                         .arg(h->px_recordsize));
}

TableDef Structure(Doc &doc, const QString &file) {
  TableDef def;
  def.name = QFileInfo(file).fileName();
  int n = PX_get_num_fields(doc.get());
  pxfield_t *f = PX_get_fields(doc.get());
  if (n <= 0 || !f)
    ReadFailed(file, doc.lastError());
  for (int i = 0; i < n; ++i) {
    auto t = TypeOf(f[i].px_ftype);
    if (!t)
      ReadFailed(file, QStringLiteral("nieznany typ pola %1").arg(int(f[i].px_ftype)));
  }
  CheckLayout(doc, file);
  for (int i = 0; i < n; ++i) {
    auto t = TypeOf(f[i].px_ftype);
    FieldDef fd;
    fd.name = doc.text(f[i].px_fname, strlen(f[i].px_fname));
    fd.type = *t;
    if (fd.type == FieldType::Alpha || fd.type == FieldType::Bytes)
      fd.size = f[i].px_flen;
    def.fields.push_back(fd);
  }
  int keys = doc.get()->px_head->px_primarykeyfields;
  if (keys > 0 && keys <= n) {
    IndexDef ix;
    ix.primary = true;
    ix.unique = true;
    for (int i = 0; i < keys; ++i)
      ix.fields << def.fields[i].name;
    def.indexes.push_back(ix);
  }
  return def;
}

QDate DateFromDays(long days) {
  int y = 0, m = 0, d = 0;
  PX_SdnToGregorian(days + 1721425, &y, &m, &d);
  return QDate(y, m, d);
}

} // namespace

TableDef ReadParadoxStructure(const QString &dbFile) {
  Doc doc(dbFile);
  return Structure(doc, dbFile);
}

struct ParadoxCursor::Impl {
  explicit Impl(const QString &file) : doc(file), def(Structure(doc, file)) {}
  Doc doc;
  TableDef def;
  std::vector<char> buf;
};

ParadoxCursor::ParadoxCursor(const QString &dbFile) : file_(dbFile), d_(std::make_unique<Impl>(dbFile)) {
  pxdoc_t *px = d_->doc.get();
  records_ = PX_get_num_records(px);
  d_->buf.resize(static_cast<size_t>(px->px_head->px_recordsize) + 16);
}

ParadoxCursor::~ParadoxCursor() = default;

const TableDef &ParadoxCursor::structure() const {
  return d_->def;
}

qint64 ParadoxCursor::autoIncCounter() const {
  return std::max<qint64>(0, d_->doc.get()->px_head->px_autoinc);
}

bool ParadoxCursor::next(QVariantList &values) {
  if (row_ >= records_)
    return false;
  const int r = row_++;
  Doc &doc = d_->doc;
  pxdoc_t *px = doc.get();
  const TableDef &def = d_->def;
  const QString &dbFile = file_;
  const int nf = static_cast<int>(def.fields.size());
  pxfield_t *pf = PX_get_fields(px);
  std::vector<char> &buf = d_->buf;
  if (!PX_get_record(px, r, buf.data()))
    ReadFailed(dbFile, doc.lastError());
  values.clear();
  int offset = 0;
  for (int i = 0; i < nf; ++i) {
    char *data = buf.data() + offset;
    const int len = pf[i].px_flen;
    offset += len;
    QVariant v;
    // A blank field of a fixed-size type is all zero bytes in the record.
    const bool blank = std::all_of(data, data + len, [](char c) { return c == 0; });
    switch (blank && pf[i].px_ftype != pxfAlpha ? 0 : pf[i].px_ftype) {
    case pxfAlpha: {
      char *s = nullptr;
      if (PX_get_data_alpha(px, data, len, &s) > 0 && s) {
        v = doc.text(s, strlen(s));
        px->free(px, s);
      }
      break;
    }
    case pxfDate: {
      long d = 0;
      if (PX_get_data_long(px, data, len, &d) > 0)
        v = DateFromDays(d);
      break;
    }
    case pxfShort: {
      short s = 0;
      if (PX_get_data_short(px, data, len, &s) > 0)
        v = static_cast<qint64>(s);
      break;
    }
    case pxfLong:
    case pxfAutoInc: {
      long l = 0;
      if (PX_get_data_long(px, data, len, &l) > 0)
        v = static_cast<qint64>(l);
      break;
    }
    case pxfTime: {
      long ms = 0;
      if (PX_get_data_long(px, data, len, &ms) > 0)
        v = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
      break;
    }
    case pxfCurrency:
    case pxfNumber: {
      double d = 0;
      if (PX_get_data_double(px, data, len, &d) > 0)
        v = d; // money: rounded to 1/10000 by ToStorage
      break;
    }
    case pxfTimestamp: {
      double d = 0;
      if (PX_get_data_double(px, data, len, &d) > 0) {
        qint64 ms = std::llround(d);
        long days = static_cast<long>(ms / 86400000);
        v = QDateTime(DateFromDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % 86400000)));
      }
      break;
    }
    case pxfLogical: {
      char c = 0;
      if (PX_get_data_byte(px, data, len, &c) > 0)
        v = c != 0;
      break;
    }
    case pxfBCD: {
      char *s = nullptr;
      if (PX_get_data_bcd(px, reinterpret_cast<unsigned char *>(data), pf[i].px_fdc, &s) > 0 && s) {
        v = QString::fromLatin1(s);
        px->free(px, s);
      }
      break;
    }
    case pxfBytes: {
      char *s = nullptr;
      if (PX_get_data_bytes(px, data, len, &s) > 0 && s) {
        v = QByteArray(s, len);
        px->free(px, s);
      }
      break;
    }
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb:
    case pxfOLE:
    case pxfGraphic: {
      bool ok = true;
      auto blob = ReadBlobField(doc.memoFile(), data, len, ok);
      if (!ok)
        ReadFailed(dbFile, QStringLiteral("uszkodzony plik notatek, pole %1, pozycja %2")
                               .arg(def.fields[i].name)
                               .arg(r + 1));
      if (blob) {
        if (pf[i].px_ftype == pxfMemoBLOb || pf[i].px_ftype == pxfFmtMemoBLOb) {
          QByteArray b = *blob;
          while (b.endsWith('\0'))
            b.chop(1);
          v = doc.text(b.constData(), static_cast<size_t>(b.size()));
        } else {
          v = *blob;
        }
      }
      break;
    }
    default:
      break;
    }
    values << v;
  }
  return true;
}

int ImportParadoxTable(Database &db, const QString &dbFile, const QString &tableName,
                       const std::function<bool(int, int)> &progress) {
  ParadoxCursor cursor(dbFile);
  TableDef def = cursor.structure();
  if (!tableName.isEmpty())
    def.name = tableName;
  const int records = cursor.recordCount();
  const int nf = static_cast<int>(def.fields.size());

  Database::Transaction t(db);
  for (const QString &sql : CreateTableSql(def))
    db.exec(sql);
  QStringList cols, marks;
  for (const FieldDef &f : def.fields) {
    cols << QuoteIdentifier(f.name);
    marks << QStringLiteral("?");
  }
  Statement ins = db.prepare(
      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
          .arg(QuoteIdentifier(def.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
  QVariantList row, vals;
  for (int r = 0; cursor.next(row); ++r) {
    vals.clear();
    for (int i = 0; i < nf; ++i)
      vals << ToStorage(def.fields[i], row[i]);
    ins.reset();
    ins.bindAll(vals);
    try {
      ins.step();
    } catch (const KeyViolationError &e) {
      throw KeyViolationError(def.name, QStringLiteral("%1, pozycja %2").arg(e.detail()).arg(r + 1));
    }
    if (progress && !progress(r + 1, records))
      throw Abort();
  }
  t.commit();
  return records;
}

} // namespace dz
