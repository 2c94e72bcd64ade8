// The imports a user waits for, each beside its bare baseline in the same run:
// - a dBASE table of 10,000, 100,000 and 1,000,000 contractors (short name, two name lines, an
//   amount with decimals, a number and a memo) imported through the contractors module into its
//   empty register; beside it the same file read by plain code (header, records, memo blocks) and
//   its rows inserted by one prepared sqlite3 statement;
// - a text file of 10,000, 100,000 and 1,000,000 contractors with the same values, likewise (the
//   lines read from a plain FILE, cut at their quotes);
// - a payroll file of 10,000 and 100,000 lines (ordinary, tax and social-insurance transfers)
//   imported into a firm's transfers, beside a plain program that reads the same lines, makes the
//   same transfers (every column, the account check digits counted) and inserts them; the two
//   tables must come out the same.
// Each import runs the module's checks on every row in the one transaction of the import. The
// bare baselines convert the code pages through a byte table made once, as a plain program would.
// Each case runs beside its bare in pairs, timed by CPU (the machine is shared) and by wall.
// "peak_rss_mb" is the process's peak so far: run one import alone to see its own.
#include "data/kdm.h"
#include "data/tdm.h"
#include "foundation/codepage.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/ztable.h"
#include "imports/data_import.h"
#include "imports/payroll_import.h"
#include "paired_timing.h"
#include "przdm_firm.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace dz;
using namespace dz::bench;

namespace {

// Yes to every question; a failure's message goes to the error output.
class YesUser : public UserMessages {
public:
  int Show(const MessageRequest &r) override {
    if (r.text.contains(QStringLiteral("łąd")))
      std::fprintf(stderr, "%s\n", qPrintable(r.text));
    return IdYes;
  }
  void Beep() override {}
};

QList<ImportJoin> DbfJoins() {
  return ParseJoins({QStringLiteral("SKROT -> Skrot"), QStringLiteral("NAZWA1 -> Nazwa 1"),
                     QStringLiteral("NAZWA2 -> Nazwa 2"), QStringLiteral("LIMIT -> LimitKredytu"),
                     QStringLiteral("TERMIN -> Termin"), QStringLiteral("UWAGI -> Uwagi")});
}

QList<ImportJoin> TextJoins() {
  return ParseJoins({QStringLiteral("1 -> Skrot"), QStringLiteral("2 -> Nazwa 1"),
                     QStringLiteral("3 -> Nazwa 2"), QStringLiteral("4 -> LimitKredytu"),
                     QStringLiteral("5 -> Termin"), QStringLiteral("6 -> Uwagi")});
}

// The values of contractor i in code page 1250.
QList<QByteArray> ContractorValues(int i) {
  const QByteArray n = QByteArray::number(i);
  return {"KONTRAHENT " + n,
          "Przedsi\xea"
          "biorstwo " +
              n,
          "ul. D\xb3uga " + n,
          QByteArray::number(i % 100000) + ".25",
          QByteArray::number(i % 60),
          "uwaga " + n};
}

struct DbfSource {
  explicit DbfSource(int rows) {
    path = dir.filePath(QStringLiteral("KONTR.DBF"));
    int i = 0;
    DbfTable::Write(path,
                    {{QStringLiteral("SKROT"), 'C', 30, 0, 0},
                     {QStringLiteral("NAZWA1"), 'C', 54, 0, 0},
                     {QStringLiteral("NAZWA2"), 'C', 54, 0, 0},
                     {QStringLiteral("LIMIT"), 'N', 12, 2, 0},
                     {QStringLiteral("TERMIN"), 'N', 3, 0, 0},
                     {QStringLiteral("UWAGI"), 'M', 10, 0, 0}},
                    [&](QList<QByteArray> &record) {
                      if (i >= rows)
                        return false;
                      record = ContractorValues(++i);
                      return true;
                    });
  }
  QTemporaryDir dir;
  QString path;
};

// The same contractors as lines of quoted fields separated by commas.
struct TextSource {
  explicit TextSource(int rows) {
    path = dir.filePath(QStringLiteral("KONTR.TXT"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
      return;
    for (int i = 1; i <= rows; ++i)
      f.write('"' + ContractorValues(i).join("\",\"") + "\"\r\n");
  }
  QTemporaryDir dir;
  QString path;
};

// Ordinary, tax and social-insurance lines in turn, as the payroll program writes them.
struct PayrollSource {
  explicit PayrollSource(int lines) {
    path = dir.filePath(QStringLiteral("PLACE.TXT"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
      return;
    for (int i = 0; i < lines; ++i) {
      QStringList fields = {QStringLiteral("Zakład Usług Różnych Sp. z o.o."),
                            QString(),
                            QStringLiteral("x"),
                            QStringLiteral("x"),
                            QStringLiteral("x"),
                            QStringLiteral(" ul. Polna 1 "),
                            QStringLiteral("00-950 Warszawa"),
                            QStringLiteral("94 1090 1522 "),
                            QStringLiteral("0000 0000 5225 5177"),
                            QStringLiteral("Jan"),
                            QStringLiteral("Kowalski %1").arg(i),
                            QStringLiteral("ul. Żółta 3"),
                            QStringLiteral("90-001"),
                            QStringLiteral("Łódź"),
                            QStringLiteral("94109015"),
                            QStringLiteral("220000000052255177 "),
                            QStringLiteral("%1.50").arg(1000 + i % 5000),
                            QStringLiteral("Wynagrodzenie 03/2011"),
                            QStringLiteral("Premia"),
                            QStringLiteral("10032011")};
      if (i % 3 == 1) {
        fields[9] = QStringLiteral("Urząd Skarbowy");
        fields[10] = QStringLiteral("Warszawa-Mokotów");
        fields[11].clear();
        fields[17] = QStringLiteral("PIT-4R za 01.2011");
        fields[18] = QStringLiteral("NIP: 1234567890");
      } else if (i % 3 == 2) {
        fields[14] = PayrollZusMarker();
        fields[15] = QStringLiteral("51");
        fields[17] = QStringLiteral("S 201103 01");
        fields[18] = QStringLiteral("R 012345678");
      }
      f.write(Cp1250ToCp852(
                  ToCp1250(QLatin1Char('"') + fields.join(QStringLiteral("\",\"")) + QLatin1Char('"'))) +
              "\r\n");
    }
  }
  QTemporaryDir dir;
  QString path;
};

template <class T> T &SourceOf(int rows) {
  static std::map<int, std::unique_ptr<T>> sources;
  auto &s = sources[rows];
  if (!s)
    s = std::make_unique<T>(rows);
  return *s;
}

// A bare statement on a connection, stepped once per row.
class Bare {
public:
  Bare(sqlite3 *db, const char *sql) : db_(db) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Bare() { sqlite3_finalize(st_); }
  void text(int i, const std::string &utf8) {
    if (utf8.empty() && emptyIsNull)
      sqlite3_bind_null(st_, i);
    else
      sqlite3_bind_text(st_, i, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  }
  // The transfers' register keeps no empty texts.
  bool emptyIsNull = false;
  void integer(int i, qint64 v) { sqlite3_bind_int64(st_, i, v); }
  void null(int i) { sqlite3_bind_null(st_, i); }
  bool run() {
    const bool ok = sqlite3_step(st_) == SQLITE_DONE;
    sqlite3_reset(st_);
    return ok;
  }

private:
  sqlite3 *db_;
  sqlite3_stmt *st_ = nullptr;
};

// A single-byte code page to UTF-8 by a table of the 256 bytes, made once.
class ByteTable {
public:
  explicit ByteTable(const std::function<QString(const QByteArray &)> &decode) {
    for (int b = 0; b < 256; ++b)
      utf8_[size_t(b)] = decode(QByteArray(1, char(b))).toStdString();
  }
  void append(std::string &out, const char *from, size_t n) const {
    for (size_t i = 0; i < n; ++i) {
      const unsigned char b = static_cast<unsigned char>(from[i]);
      if (b < 0x80)
        out += char(b);
      else
        out += utf8_[b];
    }
  }
  std::string operator()(const char *from, size_t n) const {
    std::string out;
    out.reserve(n + 8);
    append(out, from, n);
    return out;
  }

private:
  std::array<std::string, 256> utf8_;
};

const ByteTable &Cp1250() {
  static const ByteTable t([](const QByteArray &b) { return FromCp1250(b); });
  return t;
}

const ByteTable &Cp852() {
  static const ByteTable t([](const QByteArray &b) { return FromCp1250(Cp852ToCp1250(b)); });
  return t;
}

// "1234.25" as ten-thousandths; digits only, one point.
qint64 Units(const char *s, size_t n) {
  qint64 whole = 0, frac = 0;
  int fracDigits = 0;
  bool neg = false, point = false;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[i];
    if (c == '-')
      neg = true;
    else if (c == '.')
      point = true;
    else if (c >= '0' && c <= '9') {
      if (!point)
        whole = whole * 10 + (c - '0');
      else if (fracDigits < 4) {
        frac = frac * 10 + (c - '0');
        ++fracDigits;
      }
    }
  }
  while (fracDigits++ < 4)
    frac *= 10;
  const qint64 v = whole * 10000 + frac;
  return neg ? -v : v;
}

qint64 Whole(const char *s, size_t n) {
  return Units(s, n) / 10000;
}

// The bytes without blanks at either end.
std::pair<const char *, size_t> Trimmed(const char *s, size_t n) {
  while (n > 0 && (*s == ' ' || *s == '\0')) {
    ++s;
    --n;
  }
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0'))
    --n;
  return {s, n};
}

const char *const kBareContractor =
    "INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Nazwa 1\", \"Nazwa 2\", "
    "\"LimitKredytu\", \"Termin\", \"Uwagi\") VALUES (?, ?, ?, ?, ?, ?, ?)";

// One contractor's six values as the source's bytes, inserted with its identifier.
bool InsertBareContractor(Bare &st, qint64 id, const std::pair<const char *, size_t> (&v)[6]) {
  st.integer(1, id);
  for (int c = 0; c < 3; ++c)
    st.text(2 + c, Cp1250()(v[c].first, v[c].second));
  st.integer(5, Units(v[3].first, v[3].second));
  st.integer(6, Whole(v[4].first, v[4].second));
  st.text(7, Cp1250()(v[5].first, v[5].second));
  return st.run();
}

void PeakMemory(benchmark::State &state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["peak_rss_mb"] = double(u.ru_maxrss) / 1024.0;
}

// The contractors module over an empty register in a new database root.
struct ContractorsFirm {
  FirmRoot env;
  QuietShell shell;
  BenchKdmShell kshell;
  std::unique_ptr<TDM> dm = std::make_unique<TDM>(env.settings, shell);
  std::unique_ptr<TKDM> kdm = std::make_unique<TKDM>(*dm, env.settings, kshell);
  ContractorsFirm() { kdm->KontrT.EnsureOpen(); }
  ~ContractorsFirm() {
    kdm.reset();
    dm.reset();
  }
  qint64 Count() {
    return env.Firm().scalar(QStringLiteral("SELECT COUNT(*) FROM \"KONTRAH.DB\"")).toLongLong();
  }
};

// The import into a new empty register: its CPU and wall time, a negative CPU time when it failed
// or rows are missing.
Spent ImportOnce(int rows, const std::function<std::unique_ptr<ImportRows>()> &open,
                 const QList<ImportJoin> &joins) {
  auto firm = std::make_unique<ContractorsFirm>();
  ImportRequest r;
  r.table = &firm->kdm->KontrT;
  r.joins = joins;
  r.openRows = open;
  bool ok = false;
  Spent spent = TimeOf([&] { ok = StartImport(r); });
  if (!ok || firm->Count() != rows)
    spent.cpuMs = -1;
  return spent;
}

// The bare work into a new empty register in one transaction (times as above).
Spent BareOnce(int rows, const std::function<void(sqlite3 *)> &work) {
  auto firm = std::make_unique<ContractorsFirm>();
  sqlite3 *db = firm->env.Firm().handle();
  Spent spent = TimeOf([&] {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    work(db);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  if (firm->Count() != rows)
    spent.cpuMs = -1;
  return spent;
}

// The bare and the project's run in turn, `rounds` times, each pair one right after the other;
// the medians of each by CPU (the machine is shared) and wall time, and of the pairs' ratios.
void Paired(benchmark::State &state, const std::string &name, int rows, int rounds,
            const std::function<Spent()> &bare, const std::function<Spent()> &project) {
  std::vector<double> wc, ww, bc, bw, rc, rw;
  for (auto _ : state) {
    for (int i = 0; i < rounds; ++i) {
      const Spent b = bare(), p = project();
      if (b.cpuMs < 0 || p.cpuMs < 0) {
        state.SkipWithError("a run failed or rows are missing");
        return;
      }
      bc.push_back(b.cpuMs), bw.push_back(b.wallMs), wc.push_back(p.cpuMs), ww.push_back(p.wallMs);
      rc.push_back(p.cpuMs / b.cpuMs), rw.push_back(p.wallMs / b.wallMs);
    }
    const PairedResult r{{Median(wc), Median(ww)}, {Median(bc), Median(bw)}, Median(rc), Median(rw)};
    Report(state, name + ' ' + std::to_string(rows), r);
    state.counters["us_per_row"] = r.work.cpuMs * 1e3 / rows;
    state.counters["bare_us_per_row"] = r.bare.cpuMs * 1e3 / rows;
  }
  PeakMemory(state);
}

int Rounds(int rows) {
  return rows >= 1000000 ? 1 : 5;
}

// ---- dBASE

// The dBASE III file read as a plain program reads it: the header and field descriptors, then
// each record from a buffered FILE, each memo block from the memo file by its number.
void BareDbf(const DbfSource &s, sqlite3 *db) {
  std::FILE *f = std::fopen(QFile::encodeName(s.path).constData(), "rb");
  QString memoPath = s.path;
  memoPath.chop(3);
  std::FILE *m = std::fopen(QFile::encodeName(memoPath + QStringLiteral("DBT")).constData(), "rb");
  if (!f || !m) {
    if (f)
      std::fclose(f);
    if (m)
      std::fclose(m);
    return;
  }
  unsigned char head[32];
  if (std::fread(head, 1, 32, f) != 32)
    head[4] = head[5] = head[6] = head[7] = head[8] = head[9] = head[10] = head[11] = 0;
  const quint32 records = head[4] | head[5] << 8 | head[6] << 16 | quint32(head[7]) << 24;
  const int headerLength = head[8] | head[9] << 8, recordLength = head[10] | head[11] << 8;
  struct Column {
    char type;
    int offset, length;
  };
  std::vector<Column> columns;
  int offset = 1;
  unsigned char desc[32];
  while (std::ftell(f) + 32 <= headerLength && std::fread(desc, 1, 32, f) == 32 && desc[0] != 0x0D) {
    columns.push_back({char(desc[11]), offset, desc[16]});
    offset += desc[16];
  }
  std::fseek(f, headerLength, SEEK_SET);
  std::vector<char> record(static_cast<size_t>(recordLength));
  std::string memo;
  char block[512];
  Bare st(db, kBareContractor);
  std::pair<const char *, size_t> v[6];
  for (quint32 r = 0; r < records && std::fread(record.data(), 1, record.size(), f) == record.size(); ++r) {
    for (size_t c = 0; c < 6 && c < columns.size(); ++c) {
      v[c] = Trimmed(record.data() + columns[c].offset, size_t(columns[c].length));
      if (columns[c].type != 'M')
        continue;
      memo.clear();
      const qint64 at = Whole(v[c].first, v[c].second);
      if (at > 0 && std::fseek(m, long(at * 512), SEEK_SET) == 0) {
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, m)) > 0) {
          const void *end = std::memchr(block, 0x1A, got);
          memo.append(block, end ? size_t(static_cast<const char *>(end) - block) : got);
          if (end)
            break;
        }
      }
      v[c] = {memo.data(), memo.size()};
    }
    InsertBareContractor(st, qint64(r) + 1, v);
  }
  std::fclose(f);
  std::fclose(m);
}

void BM_DbfIntoContractors(benchmark::State &state) {
  const int rows = static_cast<int>(state.range(0));
  const DbfSource &s = SourceOf<DbfSource>(rows);
  YesUser yes;
  ScopedUserMessages scope(&yes);
  Paired(
      state, "dbf", rows, Rounds(rows), [&] { return BareOnce(rows, [&s](sqlite3 *db) { BareDbf(s, db); }); },
      [&] {
        return ImportOnce(
            rows, [&s] { return std::make_unique<DbfImportRows>(s.path, kSourceCp1250); }, DbfJoins());
      });
}

// ---- text

// The lines read from a buffered FILE and cut at their quotes.
// "a","b",...: the first `count` fields between quotes of a line, the missing ones empty.
void QuotedFields(const char *line, size_t n, std::pair<const char *, size_t> *v, int count) {
  int c = 0;
  const char *p = line, *end = line + n;
  while (c < count && p < end) {
    const char *open = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
    if (!open)
      break;
    const char *close = static_cast<const char *>(std::memchr(open + 1, '"', size_t(end - open - 1)));
    if (!close)
      close = end;
    v[c++] = {open + 1, size_t(close - open - 1)};
    p = close + 1;
  }
  while (c < count)
    v[c++] = {"", 0};
}

void BareText(const TextSource &s, sqlite3 *db) {
  std::FILE *f = std::fopen(QFile::encodeName(s.path).constData(), "rb");
  if (!f)
    return;
  Bare st(db, kBareContractor);
  char *line = nullptr;
  size_t room = 0;
  ssize_t n;
  qint64 id = 0;
  std::pair<const char *, size_t> v[6];
  while ((n = getline(&line, &room, f)) >= 0) {
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
      --n;
    QuotedFields(line, size_t(n), v, 6);
    InsertBareContractor(st, ++id, v);
  }
  std::free(line);
  std::fclose(f);
}

void BM_TextIntoContractors(benchmark::State &state) {
  const int rows = static_cast<int>(state.range(0));
  const TextSource &s = SourceOf<TextSource>(rows);
  YesUser yes;
  ScopedUserMessages scope(&yes);
  Paired(
      state, "text", rows, Rounds(rows),
      [&] { return BareOnce(rows, [&s](sqlite3 *db) { BareText(s, db); }); },
      [&] {
        return ImportOnce(
            rows,
            [&s] {
              TextCutter cutter;
              cutter.separator = QStringLiteral(",");
              cutter.delimiter = QStringLiteral("\"");
              return std::make_unique<TextImportRows>(s.path, kSourceCp1250, cutter,
                                                      QStringLiteral("DD-MM-RRRR"), QStringLiteral("-"),
                                                      QStringLiteral("."));
            },
            TextJoins());
      });
}

// ---- payroll

// The transfers module over a firm of 1,000 transfers.
OneAtATime<Register> registers;

// The bytes as UTF-8 without blanks at either end.
std::string TrimmedText(const ByteTable &t, std::pair<const char *, size_t> v) {
  while (v.second > 0 && (*v.first == ' ' || *v.first == '\t')) {
    ++v.first;
    --v.second;
  }
  while (v.second > 0 && (v.first[v.second - 1] == ' ' || v.first[v.second - 1] == '\t'))
    --v.second;
  return t(v.first, v.second);
}

// Trimmed parts joined by blanks, the whole trimmed again.
std::string JoinedText(const ByteTable &t, std::initializer_list<std::pair<const char *, size_t>> parts) {
  std::string out;
  bool first = true;
  for (const auto &p : parts) {
    if (!first)
      out += ' ';
    first = false;
    out += TrimmedText(t, p);
  }
  const size_t b = out.find_first_not_of(' '), e = out.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

// The first `n` characters of UTF-8 text (Polish letters count as one).
std::string Utf8Left(const std::string &s, size_t from, size_t n) {
  size_t at = 0, chars = 0, begin = std::string::npos;
  for (; at < s.size(); ++at) {
    if ((static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
      continue;
    if (chars == from)
      begin = at;
    if (chars == from + n)
      break;
    ++chars;
  }
  return begin == std::string::npos ? std::string() : s.substr(begin, at - begin);
}

// The check digits of a Polish account number: 98 less the remainder by 97 of its digits, "2521"
// for PL and "00".
int NrbCheck(const std::string &digits) {
  int r = 0;
  for (const char c : digits + "252100")
    r = (r * 10 + (c - '0')) % 97;
  return 98 - r;
}

// The payroll lines read from a buffered FILE, cut at their quotes and made into the transfers the
// import makes: the new transfer's defaults (the firm's names, NIP and REGON, its default account
// split into its pieces, the working date's ZUS and tax periods) read and made once, then per line
// its names joined, its accounts split and their check digits counted, a tax office's name upper
// case, a ZUS transfer's title made, its amount and date; every column of the row inserted by one
// prepared statement.
void BarePayroll(const PayrollSource &s, sqlite3 *db, sqlite3 *bin) {
  std::string firmName, name1, name2, nip, regon, account;
  {
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(bin,
                       "SELECT \"Nazwa\", \"Nazwa 1\", \"Nazwa 2\", \"NIP\", \"REGON\" FROM \"FIRM.DB\" "
                       "WHERE \"@I\" = 1",
                       -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) {
      auto text = [st](int c) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        return p ? std::string(p) : std::string();
      };
      firmName = text(0), name1 = text(1), name2 = text(2), nip = text(3), regon = text(4);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(bin, "SELECT \"Konto\" FROM \"BANKACC.DB\" WHERE \"@IFirma\" = 1 AND \"Domyślny\"", -1,
                       &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW)
      account = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  std::string nipDigits;
  for (const char c : nip)
    if (c >= '0' && c <= '9')
      nipDigits += c;
  // "94 1090 1522 0000 0000 5225 5177": the check digits, the bank's number and the rest.
  const std::string lk = account.substr(0, 2), bank = account.substr(3, 4) + account.substr(8, 4),
                    rest = account.substr(13);
  // The working date 15 December 2010: its ZUS declaration and the tax period before it.
  const std::string declaration = "122010", periodNo = "11";
  const int year = 10;

  std::FILE *f = std::fopen(QFile::encodeName(s.path).constData(), "rb");
  if (!f)
    return;
  Bare st(
      db,
      "INSERT INTO \"NPrzelew.DB\" (\"@P\", \"@F7\", \"Lk\", \"Nr banku\", \"WP\", \"Waluta\", \"Kwota\", "
      "\"Nr rachunku zleceniodawcy\", \"Zus\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", "
      "\"Nazwa zleceniodawcy 1\", \"Nazwa zleceniodawcy 2\", \"Tytułem 1\", \"Data\", \"Tytułem 2\", "
      "\"Nr rachunku ZUS\", \"Typ ident.uzupełn.\", \"Typ wpłaty\", \"ZLk\", \"NIP płatnika\", "
      "\"Identyfikator uzupełn.\", \"Deklaracja\", \"Numer deklaracji\", \"Wyeksportowany\", "
      "\"Nr rachunku odbiorcy\", \"Rodzaj\", \"Rok\", \"Typ okresu\", \"Nr okresu\", "
      "\"Typ identyfikatora\", \"@IRodzajRachunku\") VALUES (?, 1, ?, ?, 'P', 'PLN', ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 'M', ?, 'N', 0)");
  st.emptyIsNull = true;
  const ByteTable &t = Cp852();
  const std::string zusMarker = PayrollZusMarker().toStdString();
  char *line = nullptr;
  size_t room = 0;
  ssize_t n;
  std::pair<const char *, size_t> v[20];
  int problems = 0;
  while ((n = getline(&line, &room, f)) >= 0) {
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
      --n;
    QuotedFields(line, size_t(n), v, 20);
    const std::string title1 = TrimmedText(t, v[17]), title2 = TrimmedText(t, v[18]);
    const char *d = v[19].first;
    const std::string date = std::string(d + 4, 4) + '-' + std::string(d + 2, 2) + '-' + std::string(d, 2);
    const bool zus = TrimmedText(t, v[14]) == zusMarker;
    const bool tax = !zus && title1.rfind("PIT", 0) == 0 && title2.rfind("NIP", 0) == 0;
    std::string payee1 = JoinedText(t, {v[9], v[10], v[11]});
    // The parameters in the statement's order.
    enum {
      P = 1,
      Lk,
      Bank,
      Amount,
      PayerAcc,
      Zus,
      Payee1,
      Payee2,
      Payer1,
      Payer2,
      Title1,
      Date,
      Title2,
      ZusCode,
      SupIdType,
      PayType,
      ZLk,
      Nip,
      SupId,
      Decl,
      DeclNo,
      PayeeAcc,
      Kind,
      Year,
      PeriodNo
    };
    st.integer(P, 1); // the importing user's highlight
    st.integer(Amount, Units(v[16].first, v[16].second));
    st.text(PayerAcc, bank + ' ' + rest);
    st.integer(Zus, zus);
    st.text(Date, date);
    st.text(ZLk, lk);
    if (zus) {
      const std::string code = TrimmedText(t, v[15]);
      // From April 2004 the declaration is written month first.
      const std::string decl = title1.substr(6, 2) + title1.substr(2, 4), declNo = title1.substr(9, 2);
      const std::string payer1 = Utf8Left(firmName, 0, 54);
      st.null(Lk);
      st.text(Bank, "10101023");
      st.text(Payee1, "ZUS/" + code);
      st.null(Payee2);
      st.text(Payer1, payer1);
      st.text(Payer2, Utf8Left(firmName, 54, 54));
      st.text(Title1, decl + '/' + declNo + '/' + payer1);
      st.null(Title2);
      st.text(ZusCode, code);
      st.text(SupIdType, title2.substr(0, 1));
      st.text(PayType, title1.substr(0, 1));
      st.text(Nip, nipDigits);
      st.text(SupId, title2.substr(2));
      st.text(Decl, decl);
      st.text(DeclNo, declNo);
      st.text(PayeeAcc, "26-139-" + code);
      st.integer(Kind, 2);
      st.integer(Year, year);
      st.text(PeriodNo, periodNo);
    } else {
      std::string digits;
      for (const char c : TrimmedText(t, v[14]) + TrimmedText(t, v[15]))
        if (c >= '0' && c <= '9')
          digits += c;
      const std::string payeeLk = digits.substr(0, 2);
      if (NrbCheck(digits.substr(2)) != std::stoi(payeeLk))
        ++problems;
      st.text(Lk, payeeLk);
      st.text(Bank, digits.substr(2, 8));
      st.text(Payee2, JoinedText(t, {v[12], v[13]}));
      st.text(Payer1, Utf8Left(name1, 0, 54));
      st.text(Payer2, Utf8Left(name2, 0, 54));
      st.text(ZusCode, "US");
      st.text(SupIdType, "R");
      st.text(PayType, "S");
      st.text(SupId, regon);
      st.text(Decl, declaration);
      st.text(DeclNo, "01");
      st.text(PayeeAcc, digits.substr(10));
      if (tax) {
        // "PIT-4R za 01.2011": the form's symbol, its month and the year's last two digits.
        const size_t za = title1.find("za ");
        std::string payerNip;
        for (const char c : title2.substr(5, 13))
          if (c >= '0' && c <= '9')
            payerNip += c;
        const QString upper = QString::fromStdString(payee1).toUpper();
        for (const char *name : {"URZĄD SKARBOWY", "URZAD SKARBOWY"}) {
          const QString office = QString::fromUtf8(name);
          if (const qsizetype at = upper.indexOf(office); at >= 0) {
            payee1 = "US" + upper.mid(at + office.size()).toStdString();
            break;
          }
        }
        st.text(Title1, title1.substr(0, 3) + title1.substr(4, title1.find(' ') - 4));
        st.null(Title2);
        st.text(Nip, payerNip);
        st.integer(Kind, 1);
        st.integer(Year, std::stoi(title1.substr(za + 8, 2)));
        st.text(PeriodNo, title1.substr(za + 3, 2));
      } else {
        st.text(Title1, title1);
        st.text(Title2, title2);
        st.text(Nip, nipDigits);
        st.integer(Kind, 0);
        st.integer(Year, year);
        st.text(PeriodNo, periodNo);
      }
      st.text(Payee1, payee1);
    }
    st.run();
  }
  // Each line's account was counted right.
  if (problems != 0)
    std::fprintf(stderr, "%d wrong check digits\n", problems);
  std::free(line);
  std::fclose(f);
}

// Every column of the transfers after the firm's first 1,000, as text ("NULL" apart).
std::vector<std::string> NewTransfers(sqlite3 *db) {
  std::vector<std::string> rows;
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM \"NPrzelew.DB\" WHERE \"@I\" > 1000 ORDER BY \"@I\"", -1, &st,
                     nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
      row += std::string(sqlite3_column_name(st, c)) + '=' +
             (text ? '\'' + std::string(text) + '\'' : "NULL") + ' ';
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  return rows;
}

// The bare and the import in turn by CPU time (the machine is shared), each into a new firm of
// 1,000 transfers; the first round's rows of the two must be the same, column by column.
void BM_PayrollIntoTransfers(benchmark::State &state) {
  const int lines = static_cast<int>(state.range(0));
  const PayrollSource &s = SourceOf<PayrollSource>(lines);
  std::vector<std::string> bareRows, importRows;
  bool ok = true;
  Register *r = nullptr;
  int runs = 0;
  // Before each run: the rows the last run made are kept (the first of each), the firm made anew.
  const auto prepare = [&] {
    if (r != nullptr && runs++ < 2)
      (runs == 1 ? bareRows : importRows) = NewTransfers(r->env.Firm().handle());
    registers.Clear();
    r = &registers.Of(1000);
  };
  PairedResult result;
  for (auto _ : state)
    result = TimePairs(
        Rounds(lines), [&] { ok = ok && ImportPayrollFile(*r->przdm, s.path, {}) == lines; },
        [&] {
          sqlite3 *db = r->env.Firm().handle();
          sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
          BarePayroll(s, db, r->env.Bin().handle());
          sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        },
        prepare);
  if (runs < 2)
    importRows = NewTransfers(r->env.Firm().handle());
  registers.Clear();
  if (!ok || importRows.size() != size_t(lines)) {
    state.SkipWithError("the import failed or rows are missing");
    return;
  }
  for (size_t i = 0; i < importRows.size(); ++i)
    if (i >= bareRows.size() || bareRows[i] != importRows[i]) {
      std::fprintf(stderr, "row %zu\nimport: %s\nbare:   %s\n", i, importRows[i].c_str(),
                   i < bareRows.size() ? bareRows[i].c_str() : "");
      state.SkipWithError("the bare's rows differ from the import's");
      return;
    }
  Report(state, "payroll " + std::to_string(lines), result);
  state.counters["us_per_row"] = result.work.cpuMs * 1e3 / lines;
  state.counters["bare_us_per_row"] = result.bare.cpuMs * 1e3 / lines;
  PeakMemory(state);
}

// Each case's median of three rounds (one at 1,000,000 rows), each round the bare and the import.
BENCHMARK(BM_DbfIntoContractors)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_TextIntoContractors)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_PayrollIntoTransfers)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  registers.Clear();
  benchmark::Shutdown();
  return 0;
}
