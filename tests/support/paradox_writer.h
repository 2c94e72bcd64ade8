// Old Paradox tables written with pxlib at test time, as an earlier Windows version left them.
#pragma once

#include "foundation/record_ids.h"

#include <QDate>
#include <QFile>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>
#include <vector>

namespace dz::test {

struct Column {
  const char *name; // cp1250 bytes
  char type;
  // Bytes the field takes in a record. The row loop steps by this, while the writes below have
  // fixed sizes, so it must be 4 for integers and dates, 8 for amounts and 1 for Booleans.
  int len;
};

// One old table: integers for the integer types, cp1250 bytes for texts and memos, doubles for
// amounts, dates, Booleans. `counter` goes into the header's auto-increment counter when set.
inline void WriteParadox(const QString &dbPath, const std::vector<Column> &columns,
                         const std::vector<std::vector<QVariant>> &rows, qint32 counter = 0) {
  pxdoc_t *px = PX_new();
  const int n = int(columns.size());
  auto *fields = static_cast<pxfield_t *>(calloc(size_t(n), sizeof(pxfield_t)));
  bool memos = false;
  for (int i = 0; i < n; ++i) {
    fields[i].px_fname = strdup(columns[size_t(i)].name);
    fields[i].px_ftype = columns[size_t(i)].type;
    fields[i].px_flen = columns[size_t(i)].len;
    memos |= columns[size_t(i)].type == pxfMemoBLOb;
  }
  ASSERT_GE(PX_create_file(px, fields, n, QFile::encodeName(dbPath).constData(), pxfFileTypNonIndexDB), 0);
  PX_set_value(px, "codepage", 1250);
  pxblob_t *blob = nullptr;
  if (memos) {
    blob = PX_new_blob(px);
    QString mb = dbPath;
    // The path must hold ".DB" in capitals: without it the name stays the same and the memo file
    // would be created at the table's own path.
    mb.replace(".DB", ".MB");
    ASSERT_GE(PX_create_blob_file(blob, QFile::encodeName(mb).constData()), 0);
    px->px_blob = blob;
  }
  std::vector<char> rec(size_t(px->px_head->px_recordsize));
  for (const auto &row : rows) {
    // One buffer serves all rows, so it is cleared first; a null value is skipped below and leaves
    // its field as zero bytes.
    std::fill(rec.begin(), rec.end(), 0);
    char *p = rec.data();
    for (int i = 0; i < n; ++i) {
      const Column &c = columns[size_t(i)];
      const QVariant &v = row[size_t(i)];
      if (!v.isNull()) {
        switch (c.type) {
        case pxfAutoInc:
        case pxfLong:
          PX_put_data_long(px, p, 4, v.toInt());
          break;
        case pxfCurrency:
          PX_put_data_double(px, p, 8, v.toDouble());
          break;
        case pxfDate: {
          const QDate d = v.toDate();
          // Day 1 is 1 January of year 1, whose serial day number is 1721426; 1 January 2000 gives
          // 2451545 - 1721425 = 730120.
          PX_put_data_long(px, p, 4, PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425);
          break;
        }
        case pxfLogical:
          PX_put_data_byte(px, p, 1, v.toBool() ? 1 : 0);
          break;
        case pxfMemoBLOb: {
          QByteArray b = v.toByteArray();
          PX_put_data_blob(px, p, c.len, b.data(), int(b.size()));
          break;
        }
        default: {
          QByteArray b = v.toByteArray();
          PX_put_data_alpha(px, p, c.len, b.data());
        }
        }
      }
      p += c.len;
    }
    ASSERT_GE(PX_put_record(px, rec.data()), 0);
  }
  if (blob)
    PX_close_blob(blob);
  PX_close(px);
  PX_delete(px);
  if (counter) {
    // Patched only after the library has closed the table, so its own header writes cannot replace
    // the counter. ReadWrite keeps the content, where WriteOnly alone would empty the file.
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(0x49);
    f.write(CounterBytes(counter));
  }
}

} // namespace dz::test
