// The conversion of an older folder into the current tables: values by name, "@I" kept, new
// required fields filled, repeated keys skipped after message 16, made-up masters reported, the
// order of masters and dependents, and whole copies of unchanged tables.
#include "archive_fixture.h"

#include "foundation/settings.h"
#include "maintenance/table_conversion.h"
#include "platform/error.h"

#include <QTemporaryDir>

using namespace dz;
using namespace dz::test;

namespace {

class ConversionHost : public ArchiveTestHost {
public:
  explicit ConversionHost(Settings &s) : ArchiveTestHost(s) {}
  QStringList shown;
  bool silenced = false;
  int beforeTable = 0;
  void BeforeTableConversion() override { ++beforeTable; }
  int ShowCondMessage(int number, const QString &text, int, int) override {
    // The user ticks "Nie pokazuj więcej" at the first one.
    if (!silenced)
      shown << QString::number(number) + "|" + text;
    silenced = true;
    return 1;
  }
  void ReenableCondMessage(int, int) override { silenced = false; }
};

class Order : public ConversionProgress {
public:
  QStringList files;
  void StepProgress(int) override {}
  void ShowCurrentFile(const QString &path) override { files << QFileInfo(path).fileName(); }
};

FieldDef F(const char *name, FieldType t, int size = 0, bool required = false) {
  return FieldDef{name, t, size, required};
}

TableDef Table(const char *name, std::vector<FieldDef> fields, std::vector<IndexDef> extra = {}) {
  TableDef d;
  d.name = name;
  d.fields = std::move(fields);
  IndexDef pk;
  pk.primary = true;
  pk.unique = true;
  pk.fields << "@I";
  d.indexes.push_back(pk);
  for (IndexDef &i : extra)
    d.indexes.push_back(i);
  return d;
}

IndexDef Unique(const char *name, const char *field) {
  IndexDef i;
  i.name = name;
  i.unique = true;
  i.fields << field;
  return i;
}

TableDef Users(bool withNote = false) {
  std::vector<FieldDef> f{F("@I", FieldType::AutoInc), F("Login", FieldType::Alpha, 20)};
  if (withNote)
    f.push_back(F("Uwagi", FieldType::Alpha, 20));
  return Table("USERS.DB", f);
}

class TableConversionTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  Settings settings;
  ConversionHost host{settings};
  QString templ = dir.path() + "/wzor", source = dir.path() + "/stare", target = dir.path() + "/nowe";

  void SetUp() override {
    QDir().mkpath(templ);
    QDir().mkpath(source);
    Database t(templ, true);
    t.createTable(Table("FIRM.DB",
                        {F("@I", FieldType::AutoInc), F("Nazwa", FieldType::Alpha, 40, true),
                         F("Skrot", FieldType::Alpha, 10, true), F("Liczba", FieldType::Long, 0, true),
                         F("Flaga", FieldType::Logical, 0, true), F("Opcja", FieldType::Alpha, 10),
                         F("@UC", FieldType::Long)},
                        {Unique("NazwaU", "Nazwa")}));
    t.createTable(Table("KONTRAH.DB", {F("@I", FieldType::AutoInc), F("Firma", FieldType::Long),
                                       F("Nazwa", FieldType::Alpha, 30), F("@UC", FieldType::Long)}));
    t.createTable(Users());
    t.createTable(Table("PREUS.DB", {F("@I", FieldType::AutoInc)}));
  }

  // The older database: FIRM.DB without the new fields, KONTRAH.DB with a field since dropped,
  // USERS.DB unchanged.
  void WriteOldDatabase() {
    Database s(source, true);
    s.createTable(Table("FIRM.DB", {F("@I", FieldType::AutoInc), F("NAZWA", FieldType::Alpha, 40)}));
    s.exec("INSERT INTO \"FIRM.DB\" VALUES (3, 'Alfa'), (7, 'Beta'), (9, 'Alfa')");
    s.createTable(Table("KONTRAH.DB", {F("@I", FieldType::AutoInc), F("Firma", FieldType::Long),
                                       F("Nazwa", FieldType::Alpha, 30), F("Stare", FieldType::Alpha, 5)}));
    s.exec("INSERT INTO \"KONTRAH.DB\" VALUES (1, 3, 'K1', 'x'), (2, 42, 'K2', 'y'), (4, 0, 'K3', NULL)");
    s.createTable(Users());
    s.exec("INSERT INTO \"USERS.DB\" VALUES (5, 'jan')");
    s.setAutoIncCounter("USERS.DB", 11);
  }

  std::vector<ConversionLink> Links() { return {{"KONTRAH.DB", "Firma", "FIRM.DB", "@I"}}; }
};

TEST_F(TableConversionTest, OlderDatabaseOfOursArrivesByNameWithIdentifiersKept) {
  WriteOldDatabase();
  Order order;
  TableConversion engine(host, &order);
  engine.setLinks(Links());
  engine.Run(templ, source, target, false);

  Database out(target, false);
  // Values by name, "@I" kept, new required fields: a placeholder, 0, false; optional left empty.
  Statement s = out.prepare("SELECT \"@I\", Nazwa, Skrot, Liczba, Flaga, Opcja FROM \"FIRM.DB\" ORDER BY 1");
  QStringList rows;
  while (s.step())
    rows << QStringList{s.column(0).toString(), s.column(1).toString(), s.column(2).toString(),
                        s.column(3).toString(), s.column(4).toString(), s.column(5).isNull() ? "null" : "?"}
                .join(",");
  // Row 9 repeats the name of row 3 and is skipped; 10 is the master made up for KONTRAH's 42.
  EXPECT_EQ(rows, QStringList({"3,Alfa,NN0,0,0,null", "7,Beta,NN1,0,0,null", "10,NN3,NN4,0,0,null"}))
      << rows.join(" / ").toStdString();

  // Message 16, byte for byte, once for the table; the report counts the row.
  ASSERT_EQ(host.shown.size(), 1);
  EXPECT_EQ(host.shown[0],
            "16|Wystąpił błąd \"Taka pozycja już istnieje\" w trakcie konwersji pliku FIRM.DB w "
            "rekordzie:\r\n@I: 9\r\nNAZWA: Alfa\r\n\r\nRekord ten zostanie pominięty.");
  EXPECT_EQ(engine.report().skippedRows, QStringList({"FIRM.DB: @I: 9; NAZWA: Alfa"}));

  // The dependent's missing master is made up and its reference replaced, both reported; 0 needs none.
  EXPECT_EQ(out.scalar("SELECT group_concat(Firma) FROM (SELECT Firma FROM \"KONTRAH.DB\" ORDER BY \"@I\")")
                .toString(),
            "3,10,0");
  EXPECT_EQ(engine.report().addedMasters.size(), 1);
  EXPECT_EQ(engine.report().replacedValues, QStringList({"KONTRAH.DB.Firma: 42 zamieniono na 10"}));
  // Use counts recounted from the rows.
  EXPECT_EQ(out.scalar("SELECT group_concat(\"@UC\") FROM (SELECT \"@UC\" FROM \"FIRM.DB\" ORDER BY \"@I\")")
                .toString(),
            "1,0,1");

  // The next new row goes on above the greatest "@I"; an unchanged table keeps its own counter.
  out.exec("INSERT INTO \"FIRM.DB\" (Nazwa, Skrot, Liczba, Flaga) VALUES ('Nowa', 'n', 0, 0)");
  EXPECT_EQ(out.scalar("SELECT MAX(\"@I\") FROM \"FIRM.DB\"").toLongLong(), 11);
  EXPECT_EQ(out.scalar("SELECT Login FROM \"USERS.DB\" WHERE \"@I\" = 5").toString(), "jan");
  EXPECT_EQ(out.autoIncCounter("USERS.DB"), 11);
  EXPECT_FALSE(out.tableExists("PREUS.DB"));
  // Row by row only the two changed tables; USERS.DB went whole.
  EXPECT_EQ(host.beforeTable, 2);

  // Masters before dependents.
  EXPECT_LT(order.files.indexOf("FIRM.DB"), order.files.indexOf("KONTRAH.DB"));
}

TEST_F(TableConversionTest, PlaceholdersCountOnAcrossFoldersAndTheMessageComesBackEachTable) {
  WriteOldDatabase();
  TableConversion engine(host);
  engine.setLinks(Links());
  engine.Run(templ, source, target, false);
  const int after = engine.placeholderCounter();
  engine.Run(templ, source, dir.path() + "/nowe2", false);
  EXPECT_EQ(engine.placeholderCounter(), 2 * after);
  Database out(dir.path() + "/nowe2", false);
  EXPECT_EQ(out.scalar("SELECT Skrot FROM \"FIRM.DB\" WHERE \"@I\" = 3").toString(),
            QString("NN%1").arg(after));
  EXPECT_EQ(host.shown.size(), 2);
}

TEST_F(TableConversionTest, CopyOnlyTakesOurTablesWholeWithoutThePreTables) {
  WriteOldDatabase();
  {
    Database s(source, false);
    s.createTable(Table("PREUS.DB", {F("@I", FieldType::AutoInc)}));
  }
  TableConversion engine(host);
  engine.Run(templ, source, target, true);
  Database out(target, false);
  EXPECT_EQ(out.tableDef("FIRM.DB").fields.size(), 2u); // the old structure, unconverted
  EXPECT_EQ(out.scalar("SELECT COUNT(*) FROM \"FIRM.DB\"").toInt(), 3);
  EXPECT_FALSE(out.tableExists("PREUS.DB"));
}

TEST_F(TableConversionTest, BothTablesWaitForTheirMasterAndACycleEndsWithTheError) {
  {
    Database t(templ, false);
    t.createTable(Table("A.DB", {F("@I", FieldType::AutoInc), F("B", FieldType::Long)}));
    t.createTable(Table("B.DB", {F("@I", FieldType::AutoInc), F("C", FieldType::Long)}));
    t.createTable(Table("C.DB", {F("@I", FieldType::AutoInc), F("X", FieldType::Long)}));
    Database s(source, true);
    for (const char *n : {"A.DB", "B.DB", "C.DB"}) {
      s.createTable(Table(n, {F("@I", FieldType::AutoInc), F("Old", FieldType::Long)}));
      s.exec(QString("INSERT INTO \"%1\" VALUES (1, 1)").arg(n));
    }
  }
  // A and B are both master and dependent; B is A's master, so B goes first.
  std::vector<ConversionLink> links{{"A.DB", "B", "B.DB", "@I"},
                                    {"B.DB", "C", "C.DB", "@I"},
                                    {"KONTRAH.DB", "Firma", "A.DB", "@I"},
                                    {"A.DB", "Nic", "FIRM.DB", "@I"}};
  Order order;
  TableConversion engine(host, &order);
  engine.setLinks(links);
  engine.Run(templ, source, target, false);
  EXPECT_LT(order.files.indexOf("B.DB"), order.files.indexOf("A.DB"));

  links.push_back({"C.DB", "X", "A.DB", "@I"}); // C joins the circle A -> B -> C -> A
  TableConversion cyclic(host);
  cyclic.setLinks(links);
  try {
    cyclic.Run(templ, source, dir.path() + "/cykl", false);
    FAIL() << "a cycle must end the run";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().startsWith("Błąd konwersji danych:\r\n\r\n")) << e.text().toStdString();
    EXPECT_TRUE(e.text().contains("A.DB")) << e.text().toStdString();
  }
}

TEST_F(TableConversionTest, MissingFoldersAndTooManyLinksRaiseTheConversionError) {
  TableConversion engine(host);
  const auto failsWith = [&](const QString &t, const QString &s, const char *part) {
    try {
      engine.Run(t, s, target, false);
      ADD_FAILURE() << part;
    } catch (const Error &e) {
      EXPECT_TRUE(e.text().startsWith("Błąd konwersji danych:\r\n\r\n")) << e.text().toStdString();
      EXPECT_TRUE(e.text().contains(QString::fromUtf8(part))) << e.text().toStdString();
    }
  };
  failsWith(dir.path() + "/brak", source, "Brak bazy wzorcowej");
  failsWith(templ, dir.path() + "/brak", "Brak folderu z danymi");
  std::vector<ConversionLink> many;
  for (int i = 0; i < 11; ++i)
    many.push_back({"KONTRAH.DB", QString("F%1").arg(i), "FIRM.DB", "@I"});
  engine.setLinks(many);
  failsWith(templ, source, "Błąd zakresu");
}

} // namespace

extern "C" {
#include <paradox.h>
}

namespace {

// An old FIRM.DB written with pxlib: an auto-increment "@I", a cp1250 name and a memo.
void WriteOldFirm(const QString &dbPath, const QString &mbPath) {
  pxdoc_t *px = PX_new();
  struct Spec {
    const char *name;
    char type;
    int len;
  } specs[] = {{"@I", pxfAutoInc, 4}, {"NAZWA", pxfAlpha, 20}, {"Opcja", pxfMemoBLOb, 15}};
  const int n = 3;
  auto *fields = static_cast<pxfield_t *>(calloc(n, sizeof(pxfield_t)));
  for (int i = 0; i < n; ++i) {
    fields[i].px_fname = strdup(specs[i].name);
    fields[i].px_ftype = specs[i].type;
    fields[i].px_flen = specs[i].len;
  }
  ASSERT_GE(PX_create_file(px, fields, n, QFile::encodeName(dbPath).constData(), pxfFileTypNonIndexDB), 0);
  PX_set_value(px, "codepage", 1250);
  pxblob_t *blob = PX_new_blob(px);
  ASSERT_GE(PX_create_blob_file(blob, QFile::encodeName(mbPath).constData()), 0);
  px->px_blob = blob;
  std::vector<char> rec(px->px_head->px_recordsize);
  auto put = [&](int id, const char *name, const char *memo) {
    std::fill(rec.begin(), rec.end(), 0);
    PX_put_data_long(px, rec.data(), 4, id);
    PX_put_data_alpha(px, rec.data() + 4, 20, const_cast<char *>(name));
    PX_put_data_blob(px, rec.data() + 24, 15, const_cast<char *>(memo), static_cast<int>(strlen(memo)));
    PX_put_record(px, rec.data());
  };
  put(3, "\xA3\xF3\x64\x9F", "kr\xF3tka"); // "Łódź", "krótka"
  put(7, "\xAF\xF3\xB3w",
      "notatka d\xB3u\xBFsza ni\xBF pole rekordu"); // "Żółw", in the .MB file; cut to the new field
  PX_close_blob(blob);
  PX_close(px);
  PX_delete(px);
}

TEST_F(TableConversionTest, OldParadoxTableArrivesRowByRow) {
  WriteOldFirm(source + "/FIRM.DB", source + "/FIRM.MB");
  TableConversion engine(host);
  engine.Run(templ, source, target, false);
  Database out(target, false);
  Statement s = out.prepare("SELECT \"@I\", Nazwa, Skrot, Opcja FROM \"FIRM.DB\" ORDER BY 1");
  QStringList rows;
  while (s.step())
    rows << QStringList{s.column(0).toString(), s.column(1).toString(), s.column(2).toString(),
                        s.column(3).toString()}
                .join(",");
  EXPECT_EQ(rows, QStringList({"3,Łódź,NN0,krótka", "7,Żółw,NN1,notatka dł"}))
      << rows.join(" / ").toStdString();
  out.exec("INSERT INTO \"FIRM.DB\" (Nazwa, Skrot, Liczba, Flaga) VALUES ('Nowa', 'n', 0, 0)");
  EXPECT_EQ(out.scalar("SELECT MAX(\"@I\") FROM \"FIRM.DB\"").toLongLong(), 8);
  EXPECT_TRUE(engine.report().isEmpty());
  // The rows were staged inside the target and the staging is gone.
  EXPECT_TRUE(QDir(target).entryList({".konwersja*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(TableConversionTest, PasswordLockedOldTableIsNamedInTheReport) {
  WriteOldFirm(source + "/FIRM.DB", source + "/FIRM.MB");
  QFile f(source + "/FIRM.DB");
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(0x25);
  f.write(QByteArray("\x12\x34\x56\x78", 4)); // a lock word
  f.close();
  TableConversion engine(host);
  engine.Run(templ, source, target, false);
  // The lock word is no key of this table: opened with it, the blocks make no chain.
  ASSERT_EQ(engine.report().refusedTables.size(), 1);
  EXPECT_TRUE(engine.report().refusedTables[0].startsWith(
      "FIRM.DB: tabela zabezpieczona hasłem, której nie można odczytać ("))
      << engine.report().refusedTables[0].toStdString();
  EXPECT_TRUE(engine.report().text().contains("FIRM.DB"));
  EXPECT_EQ(Database(target, false).scalar("SELECT COUNT(*) FROM \"FIRM.DB\"").toInt(), 0);
}

} // namespace

#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/record_ids.h"

namespace {

// The old FIRM.DB's header says its auto-increment counter had reached `counter`.
void SetHeaderCounter(const QString &dbPath, qint32 counter) {
  QFile f(dbPath);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(0x49);
  f.write(CounterBytes(counter));
}

void PutCounter(const QString &path, qint32 value) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(CounterBytes(value));
}

qint32 CounterIn(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return -1;
  return CounterFromBytes(f.readAll(), path).value_or(-1);
}

TEST_F(TableConversionTest, TargetsGoOnAboveWhatTheOldTablesGaveOut) {
  // Old tables whose rows above the greatest "@I" were deleted: the counters are higher.
  WriteOldFirm(source + "/FIRM.DB", source + "/FIRM.MB"); // "@I" 3 and 7
  SetHeaderCounter(source + "/FIRM.DB", 20);
  {
    Database t(templ, false);
    t.createTable(Table("KONTA.DB", {F("@I", FieldType::Long, 0, true), F("Nazwa", FieldType::Alpha, 20)}));
    TableDef fresh;
    fresh.name = "NOWE.DB";
    fresh.fields = {F("@I", FieldType::Long, 0, true), F("Nazwa", FieldType::Alpha, 20)};
    t.createTable(fresh);
  }
  TableConversion paradox(host);
  paradox.Run(templ, source, target, false);
  {
    Database out(target, false);
    out.exec("INSERT INTO \"FIRM.DB\" (Nazwa, Skrot, Liczba, Flaga) VALUES ('Nowa', 'n', 0, 0)");
    EXPECT_EQ(out.scalar("SELECT MAX(\"@I\") FROM \"FIRM.DB\"").toLongLong(), 21);
  }

  // A database of ours: an integer "@I" drawn from its counter file, changed structure (row by row).
  const QString ours = dir.path() + "/nasze", target2 = dir.path() + "/nowe2";
  QDir().mkpath(ours);
  {
    Database s(ours, true);
    s.createTable(Table("KONTA.DB", {F("@I", FieldType::Long), F("Nazwa", FieldType::Alpha, 20),
                                     F("Stare", FieldType::Alpha, 3)}));
    s.exec("INSERT INTO \"KONTA.DB\" VALUES (1, 'a', NULL), (4, 'b', NULL)");
    TableDef fresh;
    fresh.name = "NOWE.DB";
    fresh.fields = {F("Nazwa", FieldType::Alpha, 20)};
    s.createTable(fresh);
    s.exec("INSERT INTO \"NOWE.DB\" VALUES ('x'), ('y')");
  }
  PutCounter(ours + "/KONTA.INC", 40);
  TableConversion engine(host);
  engine.Run(templ, ours, target2, false);
  Database out(target2, false);
  EXPECT_EQ(
      out.scalar("SELECT group_concat(\"@I\") FROM (SELECT \"@I\" FROM \"KONTA.DB\" ORDER BY 1)").toString(),
      "1,4");
  EXPECT_EQ(CounterIn(target2 + "/KONTA.INC"), 40);
  EXPECT_EQ(DrawCounterId(target2, "KONTA.DB", 4, 1), 41);
  // No "@I" in the source: the target numbers the rows and keeps its counter with them.
  EXPECT_EQ(out.scalar("SELECT group_concat(\"@I\" || Nazwa) FROM (SELECT * FROM \"NOWE.DB\" ORDER BY 1)")
                .toString(),
            "1x,2y");
  EXPECT_EQ(CounterIn(target2 + "/NOWE.INC"), 2);
}

// The main progress run as a window would show it.
class RecordingUi : public ProgressUi {
public:
  RecordingUi() {
    Vars().ProgressEnabled = true;
    previous_ = SetProgressUi(this);
  }
  ~RecordingUi() override {
    ResetProgress();
    SetProgressUi(previous_);
    Vars().ProgressEnabled = false;
  }
  class View : public ProgressView {
  public:
    explicit View(RecordingUi &ui) : ui_(ui) {}
    void ShowRun(const QString &caption, const QString &message, bool) override {
      ui_.lines << caption + "|" + message;
    }
    void SetMessage(const QString &m) override { ui_.lines << m; }
    void SetBar(int) override {}
    void SetPercent(const QString &) override {}
    void SetRemaining(const QString &) override {}
    void SetElapsed(const QString &) override {}
    void ProcessPendingEvents() override {}
    void ProcessOwnEvent() override {}
    void HideWindow() override { ui_.lines << "koniec"; }

  private:
    RecordingUi &ui_;
  };
  std::unique_ptr<ProgressView> CreateView(TProgress &, int) override {
    return std::make_unique<View>(*this);
  }
  bool CursorIsDefault() override { return true; }
  void SetBusyCursor(Cursor) override {}
  void RestoreDefaultCursor() override {}
  QStringList lines;

private:
  ProgressUi *previous_ = nullptr;
};

class Page : public ConversionProgress {
public:
  QStringList steps;
  void StepProgress(int n) override { steps << QString::number(n); }
  void ShowCurrentFile(const QString &path) override { steps << QFileInfo(path).fileName(); }
};

TEST_F(TableConversionTest, ARestoreShowsTheTablesWithoutReferencesInTheMainProgressRun) {
  // The restore unpacks the archive into ARCHIWUM/TMP of the folder converted.
  source = dir.path() + "/DANE.1/ARCHIWUM/TMP";
  QDir().mkpath(source);
  WriteOldDatabase();
  bool infoRead = true;
  Page page;
  RestoreConversionProgress progress([&] { return infoRead; }, &page);
  {
    RecordingUi ui;
    TableConversion engine(host, &progress);
    engine.setLinks(Links());
    engine.Run(templ, source, target, false);
    // USERS.DB is alone (FIRM.DB and KONTRAH.DB are joined): a run of one step, then the page.
    ASSERT_FALSE(ui.lines.isEmpty());
    // The window adds its own " . . ." to the text.
    EXPECT_TRUE(ui.lines[0].startsWith("Konwersja danych do aktualnej wersji|Konwersja katalogu " +
                                       ShortenMiddle(QDir::toNativeSeparators(dir.path() + "/DANE.1"), 50) +
                                       " "))
        << ui.lines.join(" / ").toStdString();
    EXPECT_TRUE(ui.lines.contains("USERS.DB"));
    EXPECT_EQ(ui.lines.last(), "koniec");
    EXPECT_EQ(page.steps, QStringList({"USERS.DB", "1", "FIRM.DB", "2", "KONTRAH.DB"}));
  }
  // Without the restore's information read, everything goes to the page.
  infoRead = false;
  page.steps.clear();
  RecordingUi ui;
  TableConversion engine(host, &progress);
  engine.setLinks(Links());
  engine.Run(templ, source, dir.path() + "/nowe2", false);
  EXPECT_TRUE(ui.lines.isEmpty()) << ui.lines.join(" / ").toStdString();
  EXPECT_EQ(page.steps, QStringList({"0", "USERS.DB", "1", "FIRM.DB", "2", "KONTRAH.DB"}));
}

} // namespace
