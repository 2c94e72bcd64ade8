// Record identifiers from the counter files and the user's own order of rows.
#include "foundation/record_ids.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "platform/polish_collation.h"
#include "records_fixture.h"

#include <QFile>
#include <fcntl.h>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dz::test {
namespace {

QByteArray FileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

TEST(CounterRule, NextIdentifierFromCounterHighestIdAndUser) {
  struct Case {
    std::optional<int32_t> counter;
    int64_t maxI;
    int user;
    int32_t expected;
  } cases[] = {
      {std::nullopt, 0, 1, 1},   // a new file, an empty table
      {std::nullopt, 41, 7, 42}, // a new file beside rows
      {41, 41, 1, 42},
      {5, 41, 3, 44},    // counter behind the table: highest plus the user's number
      {100, 41, 3, 101}, // rows deleted at the end: never reused
      {0, 0, 1, 1},
      {-1, 0, 0, 1}, // never 0, whatever the file says
      {-9, 5, 0, 6},
  };
  for (const Case &c : cases)
    EXPECT_EQ(NextRecordId(c.counter, c.maxI, c.user), c.expected)
        << (c.counter ? *c.counter : -999) << " " << c.maxI << " " << c.user;
  EXPECT_THROW(NextRecordId(std::numeric_limits<int32_t>::max(), 0, 1), Error);
}

TEST(CounterRule, FileNameAndBytes) {
  const std::pair<const char *, const char *> names[] = {
      {"NPrzelew.DB", "NPRZELEW.INC"}, {"Kontrahenci.DB", "KONTRAHE.INC"},
      {"bank.db", "BANK.INC"},         {".DB", "DEFAULT.INC"},
      {"żółw.DB", "ŻÓŁW.INC"},         {"Konta", "KONTA.INC"},
  };
  for (const auto &[table, file] : names)
    EXPECT_EQ(CounterFileName(QString::fromUtf8(table)), QString::fromUtf8(file));

  EXPECT_EQ(CounterBytes(44), QByteArray("\x2c\x00\x00\x00", 4));
  EXPECT_EQ(CounterBytes(0x01020304), QByteArray("\x04\x03\x02\x01", 4));
  EXPECT_EQ(CounterBytes(-2), QByteArray("\xfe\xff\xff\xff", 4));
  EXPECT_EQ(CounterFromBytes(CounterBytes(-2), {}), -2);
  EXPECT_EQ(CounterFromBytes(QByteArray(), {}), std::nullopt);
  EXPECT_THROW(CounterFromBytes(QByteArray("\x01\x02", 2), {}), Error);
}

TEST_F(RecordsTest, InsertDrawsFromTheCounterFileAndNeverReuses) {
  const QString inc = QDir(Folder("DANE.1")).filePath(QStringLiteral("KONTA.INC"));
  ZTable t;
  Prepare(t, "Konta.DB", false);
  t.EnsureOpen();
  EXPECT_EQ(Add(t, QStringLiteral("A")), 1);
  EXPECT_EQ(FileBytes(inc), CounterBytes(1));
  EXPECT_EQ(Add(t, QStringLiteral("B")), 2);
  t.last();
  t.remove(); // the last row goes; its number does not come back
  EXPECT_EQ(Add(t, QStringLiteral("C")), 3);
  EXPECT_EQ(FileBytes(inc), CounterBytes(3));

  // Rows copied in behind the counter's back: user 3 jumps past them.
  Exec("DANE.1", QStringLiteral("INSERT INTO \"Konta.DB\" (\"@I\", \"Nazwa\") VALUES (41, 'X')"));
  WriteFile(inc, CounterBytes(5));
  SetCurrentUserNo(3);
  EXPECT_EQ(Add(t, QStringLiteral("D")), 44);
  EXPECT_EQ(FileBytes(inc), CounterBytes(44));
  EXPECT_EQ(Column("DANE.1", "Konta.DB", "@I"), (std::vector<qint64>{1, 3, 41, 44}));

  // An engine-counted "@I" and a caller-given one leave the file alone.
  t.NewIdSource = ZTable::IdDrawing::ByCaller;
  t.insert();
  EXPECT_TRUE(t.fieldByName(QStringLiteral("@I")).isNull());
  t.cancel();
  EXPECT_EQ(FileBytes(inc), CounterBytes(44));
}

// A block for rows inserted together: the first identifier back, the counter at the last, the
// next single draw after it; a block that would pass the 32-bit range writes nothing.
TEST_F(RecordsTest, BlockOfIdentifiersMovesTheCounterOnce) {
  const QString folder = Folder("DANE.1");
  const QString inc = QDir(folder).filePath(QStringLiteral("KONTA.INC"));
  WriteFile(inc, CounterBytes(7));
  EXPECT_EQ(DrawCounterIds(folder, QStringLiteral("Konta.DB"), 3, 1, 5), 8);
  EXPECT_EQ(FileBytes(inc), CounterBytes(12));
  EXPECT_EQ(DrawCounterId(folder, QStringLiteral("Konta.DB"), 3, 1), 13);
  WriteFile(inc, CounterBytes(std::numeric_limits<int32_t>::max() - 2));
  EXPECT_THROW(DrawCounterIds(folder, QStringLiteral("Konta.DB"), 3, 1, 5), Error);
  EXPECT_EQ(FileBytes(inc), CounterBytes(std::numeric_limits<int32_t>::max() - 2));
}

TEST_F(RecordsTest, CounterHeldByAnotherProcessRefusesTheInsert) {
  const QString inc = QDir(Folder("DANE.1")).filePath(QStringLiteral("KONTA.INC"));
  WriteFile(inc, CounterBytes(7));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = ::open(QFile::encodeName(inc).constData(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool held = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
    char c = held ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::sleep(30);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  ZTable t;
  Prepare(t, "Konta.DB", false);
  t.EnsureOpen();
  try {
    t.insert();
    ADD_FAILURE() << "insert accepted while the counter is held";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().contains(QStringLiteral("jest zajęty"))) << e.text().toStdString();
  }
  EXPECT_EQ(t.state(), DatasetState::Browse);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(Column("DANE.1", "Konta.DB", "@I").empty());
  EXPECT_EQ(FileBytes(inc), CounterBytes(7));
  // Once the holder is gone the next insert draws normally.
  EXPECT_EQ(Add(t, QStringLiteral("A")), 8);
}

// ---------------------------------------------------------------- own order

std::vector<qint64> Positions(RecordsTest *, Database &db) {
  Statement st = db.prepare(QStringLiteral("SELECT \"@J\" FROM main.\"Konta.DB\" ORDER BY \"@J\""));
  std::vector<qint64> out;
  while (st.step())
    out.push_back(st.column(0).toLongLong());
  return out;
}

std::vector<qint64> OneToN(size_t n) {
  std::vector<qint64> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<qint64>(i) + 1;
  return v;
}

// Names in own order.
QStringList Order(Database &db) {
  Statement st = db.prepare(QStringLiteral("SELECT \"Nazwa\" FROM main.\"Konta.DB\" ORDER BY \"@J\""));
  QStringList out;
  while (st.step())
    out << st.column(0).toString();
  return out;
}

TEST_F(RecordsTest, OwnOrderNumberedAtFirstOpenThenInsertAndMoves) {
  for (const char *n : {"E", "C", "A", "D", "B"})
    Exec("DANE.1", QStringLiteral("INSERT INTO \"Konta.DB\" (\"@I\", \"Nazwa\", \"@J\") VALUES (?, ?, 0)"),
         {qint64(n[0] - 'A' + 1), QString::fromLatin1(n)});
  Database &db = FolderDatabase(Folder("DANE.1"));
  ZTable t;
  Prepare(t, "Konta.DB", false);
  t.EnsureOpen();
  EXPECT_EQ(Order(db), (QStringList{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(Positions(this, db), OneToN(5));
  ASSERT_TRUE(t.tableDef().findIndex(OwnOrderIndexName()));
  EXPECT_TRUE(SameNamePolish(t.indexName(), OwnOrderIndexName()));

  // Insert while on C (3): the new row is 4, D and E move on.
  ASSERT_TRUE(t.locate(QStringLiteral("Nazwa"), QStringLiteral("C")));
  Add(t, QStringLiteral("N"));
  EXPECT_EQ(t.fieldByName(QStringLiteral("@J")).asInteger(), 4);
  EXPECT_EQ(Order(db), (QStringList{"A", "B", "C", "N", "D", "E"}));
  EXPECT_EQ(Positions(this, db), OneToN(6));

  // Up: E (6) to 2; down: A (1) to 4.
  const struct {
    const char *row;
    int to;
    QStringList expected;
  } moves[] = {
      {"E", 2, {"A", "E", "B", "C", "N", "D"}},
      {"A", 4, {"E", "B", "C", "A", "N", "D"}},
      {"D", 1, {"D", "E", "B", "C", "A", "N"}},
      {"D", 99, {"E", "B", "C", "A", "N", "D"}},
  };
  for (const auto &m : moves) {
    ASSERT_TRUE(t.locate(QStringLiteral("Nazwa"), QString::fromLatin1(m.row)));
    t.edit();
    t.fieldByName(QStringLiteral("@J")).setInteger(m.to);
    t.post();
    EXPECT_EQ(Order(db), m.expected) << m.row << " to " << m.to;
    EXPECT_EQ(Positions(this, db), OneToN(6));
  }
  // The view shows the new numbers.
  t.first();
  EXPECT_EQ(t.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("E"));
  EXPECT_EQ(t.fieldByName(QStringLiteral("@J")).asInteger(), 1);
}

TEST_F(RecordsTest, TwoConnectionsInsertingAtOnceKeepPositionsWhole) {
  {
    ZTable t;
    Prepare(t, "Konta.DB", false);
    t.EnsureOpen();
    for (const char *n : {"A", "B", "C"})
      Add(t, QString::fromLatin1(n));
  }
  Database &db = FolderDatabase(Folder("DANE.1"));
  Database other(Folder("DANE.1"), false);
  ZTable a, b(&other);
  Prepare(a, "Konta.DB", false);
  Prepare(b, "Konta.DB", false);
  a.EnsureOpen();
  b.EnsureOpen();
  ASSERT_TRUE(a.locate(QStringLiteral("Nazwa"), QStringLiteral("A")));
  ASSERT_TRUE(b.locate(QStringLiteral("Nazwa"), QStringLiteral("B")));
  a.insert();
  b.insert();
  a.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("X"));
  b.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Y"));
  const int idA = a.fieldByName(QStringLiteral("@I")).asInteger();
  const int idB = b.fieldByName(QStringLiteral("@I")).asInteger();
  EXPECT_NE(idA, idB);
  a.post();
  b.post(); // b still sees B at 2, which X moved to 3: Y goes after B all the same
  EXPECT_EQ(Order(db), (QStringList{"A", "X", "B", "Y", "C"}));
  EXPECT_EQ(Positions(this, db), OneToN(5));
  std::set<qint64> ids;
  for (qint64 id : Column("DANE.1", "Konta.DB", "@I"))
    ids.insert(id);
  EXPECT_EQ(ids.size(), 5u);
}

// The own-order index cannot be made (its name is taken by another table's index): the opening
// raises the damaged-table error once, instead of reopening the table over and over.
TEST_F(RecordsTest, OwnOrderIndexThatCannotBeMadeIsOneDamagedTableError) {
  Exec("DANE.1", QStringLiteral("CREATE TABLE \"Inna\"(x)"));
  Exec("DANE.1", QStringLiteral("CREATE INDEX %1 ON \"Inna\"(x)")
                     .arg(QuoteIdentifier(QStringLiteral("Konta.DB|") + OwnOrderIndexName())));
  ZTable t;
  Prepare(t, "Konta.DB", false);
  try {
    t.open();
    ADD_FAILURE() << "opened";
  } catch (const DamagedTableError &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Uszkodzony zbiór danych: KONTA.DB"));
  }
}

// Another copy makes the index between this copy's look at the catalogue and its own attempt.
TEST_F(RecordsTest, OwnOrderIndexMadeByAnotherCopyMeanwhileIsTaken) {
  struct MakeOnOpen : DatasetObserver {
    Database *other = nullptr;
    void datasetEvent(Dataset &, DatasetEvent event, Field *) override {
      if (event != DatasetEvent::Opened || !other)
        return;
      IndexDef own;
      own.name = OwnOrderIndexName();
      own.fields = QStringList{QStringLiteral("@J")};
      own.caseInsensitive = true;
      other->addIndex(QStringLiteral("Konta.DB"), own);
      other = nullptr;
    }
  } maker;
  Database other(Folder("DANE.1"), false);
  maker.other = &other;
  ZTable t;
  Prepare(t, "Konta.DB", false);
  t.addObserver(&maker);
  t.EnsureOpen();
  t.removeObserver(&maker);
  EXPECT_EQ(maker.other, nullptr);
  EXPECT_TRUE(t.tableDef().findIndex(OwnOrderIndexName()));
}

// A table whose pages are damaged names itself in the error.
TEST_F(RecordsTest, DamagedTableIsNamed) {
  for (int i = 0; i < 400; ++i)
    Exec("DANE.1", QStringLiteral("INSERT INTO \"Konta.DB\" (\"@I\", \"Nazwa\", \"@J\") VALUES (?, ?, ?)"),
         {qint64(i + 1), QString(30, QChar(u'a' + i % 26)), qint64(i + 1)});
  Database &db = FolderDatabase(Folder("DANE.1"));
  const qint64 rootPage =
      db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Konta.DB'")).toLongLong();
  const qint64 pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
  CloseFolderDatabases();
  QFile f(QDir(Folder("DANE.1")).filePath(Database::fileName()));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek((rootPage - 1) * pageSize);
  f.write(QByteArray(int(pageSize), '\x5A'));
  f.close();
  Dataset ds(&FolderDatabase(Folder("DANE.1")));
  ds.setTableName(QStringLiteral("Konta.DB"));
  try {
    ds.open();
    ADD_FAILURE() << "opened";
  } catch (const DbError &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Uszkodzony zbiór danych: KONTA.DB")) << e.detail().toStdString();
  }
}

} // namespace
} // namespace dz::test
