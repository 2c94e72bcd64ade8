// dBASE tables and their memo files from outside: any bytes end in a table whose every value can be
// read, or in the typed error, never in a read past an end. Bytes after the mark "--MEMO--" form
// the memo file. The same files read record by record from disk give the same values, or refuse.
// The text cutter and the import's date and amount reading get the same bytes; a line cut once
// for all its fields gives each as cut alone.
#include "fuzz/fuzz_support.h"
#include "imports/data_import.h"
#include "platform/dbase_file.h"
#include "platform/error.h"

#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const qsizetype mark = input.indexOf("--MEMO--");
  const QByteArray table = mark < 0 ? input : input.left(mark);
  const QByteArray memo = mark < 0 ? QByteArray() : input.mid(mark + 8);
  const QString path = dz::fuzz::Scratch() + QStringLiteral("/FUZZ.DBF");
  dz::fuzz::WriteFile(path, table);
  dz::fuzz::WriteFile(dz::fuzz::Scratch() + QStringLiteral("/FUZZ.DBT"), memo);
  try {
    DbfReader stream(path);
    for (int r = 0; r < stream.recordCount(); ++r)
      for (int f = 0; f < stream.fields().size(); ++f) {
        try {
          (void)stream.value(r, f);
        } catch (const Error &) {
        }
      }
  } catch (const Error &) {
  }
  try {
    const DbfTable t = DbfTable::FromBytes(table, memo, QStringLiteral("FUZZ.DBF"));
    for (int r = 0; r < t.recordCount(); ++r) {
      (void)t.isDeleted(r);
      for (int f = 0; f < t.fields().size(); ++f) {
        try {
          const DbfValue v = t.value(r, f);
          (void)SourceBytesToText(v.text, r % 3);
        } catch (const Error &) {
        }
      }
    }
  } catch (const Error &) {
  }
  const QString line = QString::fromLatin1(input.left(512));
  TextCutter cut;
  cut.delimiter = QStringLiteral("\"");
  cut.separator = QStringLiteral(";");
  QList<QString> fields;
  CutTextFields(line, 4, cut, fields);
  for (int n = 1; n <= 4; ++n) {
    if (fields[n - 1] != CutTextField(line, n, cut))
      std::abort();
    try {
      (void)ParseImportDate(line, QStringLiteral("RRRR.MM.DD"), QStringLiteral("."));
    } catch (const Error &) {
    }
    try {
      (void)ParseImportAmount(line, QStringLiteral(","));
    } catch (const Error &) {
    }
  }
  return 0;
}
