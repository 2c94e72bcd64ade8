// The conversion of an older folder's 1,000,000 transfers into a template-made target: an old Paradox
// table (written once at setup, with memos and cp1250 texts) converted row by row, beside the plain
// import of the same file; and a table of ours of the same structure copied whole, beside a bare
// INSERT ... SELECT through an attached database.
#include "bench_archive_host.h"
#include "maintenance/table_conversion.h"
#include "platform/db_database.h"
#include "platform/paradox_import.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace dz;
using namespace dz::bench;

namespace {

// Also the test of whether the folders kept from an earlier run can be reused: another value here
// makes ParadoxFolder and OurFolder build theirs anew.
constexpr int kRows = 1000000;
const QString kTable = QStringLiteral("NPrzelew.DB");

// The name is fixed, so the folder outlives the process and the costly sources in it can serve the
// next run.
QString Scratch() {
  static const QString dir = [] {
    const QString d = QDir::tempPath() + QStringLiteral("/dz_bench_conversion");
    QDir().mkpath(d);
    return d;
  }();
  return dir;
}

// The current transfers table: the old one's fields under the same names, with its memo.
TableDef Transfers() {
  TableDef t;
  t.name = kTable;
  // The order of the fields matters: rows are copied below with SELECT *, which matches columns by
  // position, so this list must keep the order of specs in ParadoxFolder.
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("@P"), FieldType::Long, 0, false},
              {QStringLiteral("Waluta"), FieldType::Alpha, 3, false},
              {QStringLiteral("Kwota"), FieldType::Money, 0, false},
              {QStringLiteral("Zus"), FieldType::Logical, 0, false},
              {QStringLiteral("Nazwa odbiorcy 1"), FieldType::Alpha, 54, false},
              {QStringLiteral("Nazwa odbiorcy 2"), FieldType::Alpha, 54, false},
              {QStringLiteral("Tytułem 1"), FieldType::Alpha, 54, false},
              {QStringLiteral("Data"), FieldType::Date, 0, false},
              {QStringLiteral("Nr rachunku odbiorcy"), FieldType::Alpha, 44, false},
              {QStringLiteral("Uwagi"), FieldType::Memo, 20, false}};
  // ConvertParadoxRowByRow looks for "Wg daty" in its result, so renaming this index means
  // changing that check too.
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true},
               {QStringLiteral("Wg daty"), {QStringLiteral("Data")}, false, false, false, false}};
  return t;
}

// Made anew in each process, unlike the big sources, so a change to Transfers() takes effect at
// once; with no rows it costs little.
QString Template() {
  static const QString dir = [] {
    const QString d = Scratch() + QStringLiteral("/wzor");
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    Database db(d);
    db.createTable(Transfers());
    return d;
  }();
  return dir;
}

// The old table through pxlib, once: 1,000,000 rows, every one with a memo longer than the part the
// record holds, so each lives in the memo file.
QString ParadoxFolder() {
  // A kept copy is accepted by its files and row count alone. After a change to the fields or the
  // texts below, the folder has to be removed by hand, or the old content goes on being used.
  static const QString dir = [] {
    const QString d = Scratch() + QStringLiteral("/paradox");
    const QString db = d + QStringLiteral("/NPRZELEW.DB"), mb = d + QStringLiteral("/NPRZELEW.MB");
    if (QFileInfo::exists(db) && QFileInfo::exists(mb)) {
      // A file the cursor cannot read counts as missing: the exception is swallowed and the table
      // is written again.
      try {
        if (ParadoxCursor(db).recordCount() == kRows)
          return d;
      } catch (...) {
      }
    }
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    // The lengths fix the record layout used below. Their running sums are the field offsets 0, 4,
    // 8, 11, 19, 20, 74, 128, 182, 186 and 230, with the end at 245. The literal with \xB3 is
    // split because the following "e" would otherwise be read as another hex digit.
    struct Spec {
      const char *name;
      char type;
      int len;
    } specs[] = {{"@I", pxfAutoInc, 4},
                 {"@P", pxfLong, 4},
                 {"Waluta", pxfAlpha, 3},
                 {"Kwota", pxfCurrency, 8},
                 {"Zus", pxfLogical, 1},
                 {"Nazwa odbiorcy 1", pxfAlpha, 54},
                 {"Nazwa odbiorcy 2", pxfAlpha, 54},
                 {"Tytu\xB3"
                  "em 1",
                  pxfAlpha, 54},
                 {"Data", pxfDate, 4},
                 {"Nr rachunku odbiorcy", pxfAlpha, 44},
                 {"Uwagi", pxfMemoBLOb, 15}};
    const int n = int(sizeof specs / sizeof specs[0]);
    pxdoc_t *px = PX_new();
    auto *fields = static_cast<pxfield_t *>(calloc(n, sizeof(pxfield_t)));
    for (int i = 0; i < n; ++i) {
      fields[i].px_fname = strdup(specs[i].name);
      fields[i].px_ftype = specs[i].type;
      fields[i].px_flen = specs[i].len;
    }
    // Written in memory: pxlib reads back block headers in small pieces for every record, which on a
    // file costs a system call each.
    const size_t dbCap = size_t(640) << 20, mbCap = size_t(256) << 20;
    // The streams cannot grow past these buffers. The records alone take 245 bytes times
    // 1,000,000, about 245 MB of the 640 MiB; a memo has some 268 bytes on average in the 256 MiB.
    // Raising kRows or the field lengths may call for larger caps.
    std::unique_ptr<char, decltype(&free)> dbBytes(static_cast<char *>(calloc(1, dbCap)), &free),
        mbBytes(static_cast<char *>(calloc(1, mbCap)), &free);
    FILE *dbFp = fmemopen(dbBytes.get(), dbCap, "w+");
    FILE *mbFp = fmemopen(mbBytes.get(), mbCap, "w+");
    if (!dbFp || !mbFp || PX_create_fp(px, fields, n, dbFp, pxfFileTypNonIndexDB) < 0)
      std::abort();
    // The texts below are raw cp1250 bytes, so the table has to declare that code page for a
    // reader to decode them.
    PX_set_value(px, "codepage", 1250);
    pxblob_t *blob = PX_new_blob(px);
    if (PX_create_blob_fp(blob, mbFp) < 0)
      std::abort();
    // PX_put_data_blob is given only px, so it can reach the memo file only through this link; it
    // must be set before the first record.
    px->px_blob = blob;
    std::vector<char> rec(size_t(px->px_head->px_recordsize));
    static const char *names[] = {"Kowalski", "\xA3ukasiewicz", "\xAF\xF3\xB3kiewski",
                                  "Nowak",    "\x8Clusarczyk",  "Wi\x9Cniewski"};
    // Turns a serial day number into a count where 1 January of year 1 is day 1: 2000-01-01 is
    // 2451545, less 1721425 gives 730120. Adding i % 4000 spreads the rows from that day to
    // 2010-12-13.
    const int base = PX_GregorianToSdn(2000, 1, 1) - 1721425;
    char text[128];
    for (int i = 0; i < kRows; ++i) {
      // One buffer serves all the rows, so it is cleared to keep bytes of the previous row out of
      // the next.
      std::fill(rec.begin(), rec.end(), 0);
      char *p = rec.data();
      PX_put_data_long(px, p, 4, i + 1);
      PX_put_data_long(px, p + 4, 4, i % 7);
      PX_put_data_alpha(px, p + 8, 3, const_cast<char *>("PLN"));
      // The product is taken in 64 bits because it passes 7.9 billion at the last row. As 7919
      // shares no factor with 100,000,000, no amount repeats: row 1 gets 79.19, row 20000 gets
      // 583,800.00.
      PX_put_data_double(px, p + 11, 8, double((i * 7919LL) % 100000000) / 100.0);
      PX_put_data_byte(px, p + 19, 1, i % 3 == 0 ? 1 : 0);
      snprintf(text, sizeof text, "%s %d", names[i % 6], i);
      PX_put_data_alpha(px, p + 20, 54, text);
      snprintf(text, sizeof text, "ul. D\xB3uga %d", i % 500);
      PX_put_data_alpha(px, p + 74, 54, text);
      snprintf(text, sizeof text, "Faktura %d/2011", i);
      PX_put_data_alpha(px, p + 128, 54, text);
      PX_put_data_long(px, p + 182, 4, base + i % 4000);
      snprintf(text, sizeof text, "%lld", 10000000000000000LL + i);
      PX_put_data_alpha(px, p + 186, 44, text);
      // Even the shortest text, that of row 0, has 38 bytes against the field's 15. The literal is
      // split after \xB3 because the "a" that follows is a hex digit too.
      snprintf(text, sizeof text,
               "Uwagi do przelewu nr %d, p\xB3"
               "atne got\xF3wk\xB9",
               i);
      PX_put_data_blob(px, p + 230, 15, text, int(strlen(text)));
      if (PX_put_record(px, rec.data()) < 0)
        std::abort();
    }
    // The memo file is closed before the table it belongs to. The streams stay open past pxlib's
    // closing, as save still needs them.
    PX_close_blob(blob);
    PX_close(px);
    PX_delete(px);
    // The flush brings the stream's last bytes into the buffer, and the position at the end gives
    // the length written rather than the buffer's full capacity. It must run before the buffers
    // are freed.
    const auto save = [](FILE *fp, const char *bytes, const QString &path) {
      fflush(fp);
      fseek(fp, 0, SEEK_END);
      const long size = ftell(fp);
      QFile out(path);
      if (size <= 0 || !out.open(QIODevice::WriteOnly) || out.write(bytes, size) != size)
        std::abort();
      fclose(fp);
    };
    // The memo file comes second: a run cut off between the two leaves no NPRZELEW.MB, and the
    // next one starts over.
    save(dbFp, dbBytes.get(), db);
    save(mbFp, mbBytes.get(), mb);
    return d;
  }();
  return dir;
}

// The same rows in a database of ours of the current structure.
QString OurFolder() {
  static const QString dir = [] {
    const QString d = Scratch() + QStringLiteral("/nasze");
    {
      // The enclosing block closes this connection before the folder is deleted below.
      QDir().mkpath(d);
      Database db(d);
      if (db.tableExists(kTable) &&
          db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\"")).toInt() == kRows)
        return d;
    }
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    Database db(d);
    ImportParadoxTable(db, ParadoxFolder() + QStringLiteral("/NPRZELEW.DB"), kTable);
    // The import makes the old file's structure; ours is the template's.
    db.exec(QStringLiteral("ALTER TABLE \"NPrzelew.DB\" RENAME TO stare"));
    // The rename above frees the name for this table. The copy then goes by position, which holds
    // because both tables list the same fields in the same order.
    db.createTable(Transfers());
    db.exec(QStringLiteral("INSERT INTO \"NPrzelew.DB\" SELECT * FROM stare"));
    db.exec(QStringLiteral("DROP TABLE stare"));
    return d;
  }();
  return dir;
}

// The same path is used for each pass, so connections to the previous target must be closed before
// this call deletes it.
QString FreshTarget() {
  const QString d = Scratch() + QStringLiteral("/nowe");
  QDir(d).removeRecursively();
  QDir().mkpath(d);
  return d;
}

// Unlike assert, this also stops a build with NDEBUG defined.
void Check(bool ok) {
  if (!ok)
    std::abort();
}

void ConvertParadoxRowByRow(benchmark::State &state) {
  // Fetched before the loop, so writing the million rows on a first run stays out of the measured
  // time.
  const QString templ = Template(), source = ParadoxFolder();
  BenchHost host;
  for (auto _ : state) {
    state.PauseTiming();
    const QString target = FreshTarget();
    state.ResumeTiming();
    TableConversion engine(host);
    engine.Run(templ, source, target, false);
    state.PauseTiming();
    Database out(target, false);
    Check(out.scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\"")).toInt() == kRows);
    // The old file was written without indexes, so finding this one shows that the target took the
    // template's structure.
    Check(out.tableDef(kTable).findIndex(QStringLiteral("Wg daty")) != nullptr);
    state.ResumeTiming();
  }
}

void ImportParadoxFile(benchmark::State &state) {
  const QString source = ParadoxFolder();
  for (auto _ : state) {
    state.PauseTiming();
    const QString target = FreshTarget();
    state.ResumeTiming();
    Database db(target);
    // Here the target gets the old file's own structure, with no template involved; the time is
    // that of reading and inserting alone.
    Check(ImportParadoxTable(db, source + QStringLiteral("/NPRZELEW.DB"), kTable) == kRows);
  }
}

void CopyOurSameStructure(benchmark::State &state) {
  const QString templ = Template(), source = OurFolder();
  BenchHost host;
  for (auto _ : state) {
    state.PauseTiming();
    const QString target = FreshTarget();
    state.ResumeTiming();
    TableConversion engine(host);
    engine.Run(templ, source, target, false);
    state.PauseTiming();
    // The temporary connection closes at the end of this statement, before the clock runs again.
    Check(Database(target, false).scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\"")).toInt() ==
          kRows);
    state.ResumeTiming();
  }
}

void BareInsertSelect(benchmark::State &state) {
  const QString source = OurFolder();
  for (auto _ : state) {
    state.PauseTiming();
    const QString target = FreshTarget();
    state.ResumeTiming();
    Database db(target);
    db.createTable(Transfers());
    db.exec(QStringLiteral("ATTACH DATABASE ? AS zrodlo"), {QDir(source).filePath(Database::fileName())});
    {
      // The block ends the transaction before the DETACH below, which SQLite refuses while one is
      // open on the attached database.
      Database::Transaction t(db);
      db.exec(QStringLiteral("INSERT INTO main.\"NPrzelew.DB\" SELECT * FROM zrodlo.\"NPrzelew.DB\""));
      t.commit();
    }
    db.exec(QStringLiteral("DETACH DATABASE zrodlo"));
  }
}

} // namespace

// Each repetition calls the function again, but the source folders are static, so only the first
// call in the process may have to build them.
BENCHMARK(ConvertParadoxRowByRow)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(ImportParadoxFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(CopyOurSameStructure)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BareInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_MAIN();
