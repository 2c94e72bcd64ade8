// The rules of the report definitions over a temporary database: the defaults of a new definition,
// the checks before a post in their order, the unique name per owner table and VAT variant, the
// messages to the owning report window with its veto, and the index made on an older table.

#include "tdm_fixture.h"

#include "data/report_definitions.h"
#include "platform/error.h"

namespace dz::test {
namespace {

// Field names and messages here hold Polish letters such as the "ł" in "Tytułem". Read as Latin-1,
// each such letter would become two characters and the field lookup would miss.
QString u(const char *s) {
  return QString::fromUtf8(s);
}

// Stands in for the report window that owns the table. It keeps the message numbers in order of
// arrival, so a test can check both how often a message came and what came before it. The table
// holds its address, so a test must set OwnerWindow back to nullptr before the window goes out of
// scope.
class RecordingWindow : public TableOwner {
public:
  void TableMessage(ZTable &table, int message, std::intptr_t, std::intptr_t) override {
    messages.push_back(message);
    // The veto is raised on the table that sent the message, and the post under way then ends in
    // Abort. A vetoMessage of 0 stands for no veto, which relies on no message having that number.
    if (message == vetoMessage)
      table.AbortRequested = true;
  }
  int count(int message) const { return int(std::count(messages.begin(), messages.end(), message)); }
  // Position of the first message, -1 when it never came.
  int first(int message) const {
    const auto it = std::find(messages.begin(), messages.end(), message);
    return it == messages.end() ? -1 : int(it - messages.begin());
  }
  std::vector<int> messages;
  int vetoMessage = 0;
};

class ReportTest : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Vars().FirmNo = 1;
    // Starting from an empty table lets Stored() count just the rows a test adds itself.
    Exec("BIN", "DELETE FROM \"ZESTAW.DB\"");
    // EnableVat starts as NULL, so the firm has no VAT variant until a test gives it one.
    Exec("BIN", "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\", \"EnableVat\") VALUES (1, 'Firma', "
                "'DANE.1', NULL)");
  }
  ZTable &Zestaw() {
    Dm().ZestawT.EnsureOpen();
    return Dm().ZestawT;
  }
  // The reference points into the shared table, so a value set through it changes the row now in
  // edit.
  Field &Z(const char *name) { return Zestaw().fieldByName(u(name)); }
  // A new definition with a name, an owner and active columns, then the values given.
  void Begin(const QString &name, const QString &owner,
             const std::vector<std::pair<const char *, QVariant>> &values = {}) {
    // The row is left in insert state. The caller has to post or cancel it before the next Begin.
    ZTable &t = Zestaw();
    t.insert();
    Z("Nazwa").setString(name);
    Z("OwnerTableName").setString(owner);
    Z("Aktywne kolumny").setString(u("\"Data\",\"Kwota\""));
    // The given values are written last, so they can replace the defaults above:
    // ActiveColumnsAndFontSize passes an empty "Aktywne kolumny" this way.
    for (const auto &[field, value] : values)
      t.fieldByName(u(field)).setValue(value);
  }
  void Add(const QString &name, const QString &owner,
           const std::vector<std::pair<const char *, QVariant>> &values = {}) {
    Begin(name, owner, values);
    Zestaw().post();
  }
  // Counts by SQL instead of through the ZTable, so a row still in edit is not included.
  int Stored() { return Scalar("BIN", "SELECT COUNT(*) FROM \"ZESTAW.DB\"").toInt(); }
};

TEST_F(ReportTest, NewDefinitionGetsItsDefaultsSilently) {
  RecordingWindow window;
  ZTable &t = Zestaw();
  t.OwnerWindow = &window;
  t.insert();
  // The window was attached before insert(), so a message sent while the defaults were being
  // filled in would have been recorded.
  EXPECT_EQ(window.count(UM_REPORTDEFCHANGED), 0) << "the defaults are no change of the definition";
  // Silence has to end with the insert. If it stayed on, later edits by the user would not reach
  // the window.
  EXPECT_FALSE(t.Silent());
  for (int k = 1; k <= 6; ++k)
    EXPECT_FALSE(t.fieldByName(QStringLiteral("Desc%1").arg(k)).asBoolean()) << k;
  for (const char *name : {"GF1Summary", "GF2Summary", "GF3Summary", "TotalSummary", "Ramka"})
    EXPECT_TRUE(Z(name).asBoolean()) << name;
  for (const char *name : {"Dane firmy", "ForceNewPage", "@ReadOnly", "PomijanieKont", "ZapytajODaty"}) {
    // The null check rules out a field that was simply left empty and merely reads as false.
    EXPECT_FALSE(Z(name).isNull()) << name;
    EXPECT_FALSE(Z(name).asBoolean()) << name;
  }
  EXPECT_EQ(Z("Grupowanie").asString(), "S");
  EXPECT_EQ(Z("OrientacjaPapieru").asString(), "pionowa");
  t.cancel();
  t.OwnerWindow = nullptr;
}

TEST_F(ReportTest, BreakFieldsMustLeadTheRowFields) {
  // Three pairs of a break field and the row field at the same position. A pair is refused only
  // when both are given and they differ.
  struct Case {
    const char *break1, *row1, *break2, *row2, *break3, *row3;
    bool accepted;
  };
  // In the fourth case "Data" against "Kwota" is refused at the first pair. In the fifth the first
  // pair agrees and the second fails, so a good first pair does not end the check. In the last,
  // "Data" and "data" differ by case alone and are still refused.
  const Case cases[] = {
      {"Data", "Data", "", "", "", "", true},
      {"Data", "", "", "", "", "", true}, // no row field to compare with
      {"", "Kwota", "", "", "", "", true},
      {"Data", "Kwota", "", "", "", "", false},
      {"Data", "Data", "Kwota", "Tytułem", "", "", false},
      {"Data", "Data", "", "Kwota", "Kwota", "Kwota", true},
      {"", "", "", "", "Data", "data", false}, // exact comparison
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.break1) + "/" + c.row1 + " " + c.break2 + "/" + c.row2 + " " + c.break3 + "/" +
                 c.row3);
    // Warnings from an earlier round would otherwise spoil the comparison with exactly one text.
    user.Clear();
    Begin(u("Raport"), u("NPrzelew"),
          {{"Z podziałem na 1", u(c.break1)},
           {"Wiersz 1", u(c.row1)},
           {"Z podziałem na 2", u(c.break2)},
           {"Wiersz 2", u(c.row2)},
           {"Z podziałem na 3", u(c.break3)},
           {"Wiersz 3", u(c.row3)}});
    if (c.accepted) {
      EXPECT_NO_THROW(Zestaw().post());
      EXPECT_EQ(Stored(), 1);
      EXPECT_TRUE(user.texts().isEmpty());
      // The next round uses the same name and owner, so a row left here would be refused as a
      // duplicate. The delete goes past the ZTable, hence the refresh.
      Exec("BIN", "DELETE FROM \"ZESTAW.DB\"");
      Zestaw().refresh();
    } else {
      // This refusal shows the user a warning and then throws Abort, whereas missing active
      // columns and duplicate names throw an Error that carries its own text.
      EXPECT_THROW(Zestaw().post(), Abort);
      EXPECT_EQ(user.texts(), QStringList{ReportBreakOrderWarning()});
      EXPECT_EQ(user.count(MsgKind::Warning), 1);
      EXPECT_EQ(Zestaw().state(), DatasetState::Insert) << "the definition stays in edit";
      EXPECT_EQ(Stored(), 0);
      Zestaw().cancel();
    }
  }
}

TEST_F(ReportTest, ActiveColumnsAndFontSize) {
  // "Lp." alone counts as no active column, just like an empty list. Together with "Data", as in
  // the sizes below, it is accepted.
  for (const char *active : {"", "\"Lp.\""}) {
    Begin(u("Raport"), u("NPrzelew"), {{"Aktywne kolumny", u(active)}});
    try {
      Zestaw().post();
      ADD_FAILURE() << active;
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), u("Nieokreślone aktywne kolumny"));
    }
    Zestaw().cancel();
  }
  EXPECT_EQ(Stored(), 0);

  struct Size {
    QVariant given;
    QVariant stored;
  };
  int n = 0;
  // The size is brought into the range 0 to 100 instead of being refused: 120 is stored as 100 and
  // -5 as 0, while both limits and 12 stay as they are. An empty size stays empty and does not
  // become 0.
  for (const Size &s :
       {Size{120, 100}, Size{-5, 0}, Size{100, 100}, Size{0, 0}, Size{12, 12}, Size{{}, {}}}) {
    // The number in the name keeps each row unique for the same owner and lets the query below
    // find it.
    Add(QStringLiteral("Rozmiar %1").arg(++n), u("NPrzelew"),
        {{"Aktywne kolumny", u("\"Lp.\",\"Data\"")}, {"Rozmiar", s.given}});
    EXPECT_EQ(
        Scalar("BIN",
               QStringLiteral("SELECT \"Rozmiar\" FROM \"ZESTAW.DB\" WHERE \"Nazwa\" = 'Rozmiar %1'").arg(n)),
        s.stored)
        << s.given.toString().toStdString();
  }
}

TEST_F(ReportTest, NameIsUniquePerOwnerAndVatVariant) {
  const QString quoted = u("Zestawienie \"roczne\" 'A' ; --");
  struct Case {
    const char *what;
    QString storedName, storedOwner;
    QVariant storedVat;
    QString name, owner;
    QVariant firmVat;
    bool accepted;
  };
  const QString raport = u("Raport");
  // A stored variant left empty stands for both, so it clashes with a firm whose VAT is set to
  // false. A stored false does not clash with a firm set to true, but it does when the firm's
  // EnableVat is empty, since the variants are then not told apart. Names compare exactly:
  // "RAPORT" may stand beside "Raport". The cases with quotes show that such characters reach the
  // check as plain data.
  const Case cases[] = {
      {"another owner", raport, u("NPrzelew"), {}, raport, u("KONTRAH."), {}, true},
      {"same owner", raport, u("NPrzelew"), {}, raport, u("NPrzelew"), {}, false},
      {"name differs in case", raport, u("NPrzelew"), {}, u("RAPORT"), u("NPrzelew"), {}, true},
      {"other variant, VAT set", raport, u("NPrzelew"), false, raport, u("NPrzelew"), true, true},
      {"same variant, VAT set", raport, u("NPrzelew"), true, raport, u("NPrzelew"), true, false},
      {"both variants, VAT set", raport, u("NPrzelew"), {}, raport, u("NPrzelew"), false, false},
      {"other variant, VAT empty", raport, u("NPrzelew"), false, raport, u("NPrzelew"), {}, false},
      {"quotes, same name", quoted, u("NPrzelew"), {}, quoted, u("NPrzelew"), {}, false},
      {"quotes, other name", quoted, u("NPrzelew"), {}, quoted + u("!"), u("NPrzelew"), {}, true},
      {"quote in the owner", raport, u("O'Brien"), {}, raport, u("O'Brien"), {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Exec("BIN", "DELETE FROM \"ZESTAW.DB\"");
    Exec("BIN", "UPDATE \"FIRM.DB\" SET \"EnableVat\" = ? WHERE \"@I\" = 1",
         {c.firmVat.isNull() ? QVariant() : QVariant(c.firmVat.toBool() ? 1 : 0)});
    // Inserting by SQL goes round the checks made at post, so the stored row has exactly the
    // variant the case asks for.
    Exec(
        "BIN",
        "INSERT INTO \"ZESTAW.DB\" (\"Nazwa\", \"Grupowanie\", \"OwnerTableName\", \"PlatnikVAT\", \"Aktywne "
        "kolumny\") VALUES (?, 'S', ?, ?, '\"Data\"')",
        {c.storedName, c.storedOwner,
         c.storedVat.isNull() ? QVariant() : QVariant(c.storedVat.toBool() ? 1 : 0)});
    // The firm row was changed behind FirmT. Closing it makes the next open read the new EnableVat
    // instead of a value kept from the case before.
    Dm().FirmT.close();
    Zestaw().refresh();
    Begin(c.name, c.owner);
    if (c.accepted) {
      EXPECT_NO_THROW(Zestaw().post());
      EXPECT_EQ(Stored(), 2);
    } else {
      try {
        Zestaw().post();
        ADD_FAILURE() << "stored";
      } catch (const Error &e) {
        EXPECT_EQ(e.text(), u("Zestawienie o takiej nazwie już istnieje."));
      }
      Zestaw().cancel();
      EXPECT_EQ(Stored(), 1);
    }
  }
  // A definition saved again is no duplicate of itself.
  Zestaw().first();
  Zestaw().edit();
  Z("Wiersz 1").setString(u("Data"));
  // The last case was refused, so one row is left. Only "Wiersz 1" has changed, and a check that
  // also compared the row with itself would refuse the post.
  EXPECT_NO_THROW(Zestaw().post());
}

TEST_F(ReportTest, OwnerWindowHearsOfTheDefinitionAndMayVeto) {
  // Stored before the window is attached, so it leaves no messages. It also provides the second
  // row that next() needs further down.
  Add(u("Pierwszy"), u("NPrzelew"));
  RecordingWindow window;
  ZTable &t = Zestaw();
  t.OwnerWindow = &window;

  t.insert();
  EXPECT_EQ(window.count(UM_REPORTDEFCHANGED), 0);
  Z("Nazwa").setString(u("Drugi"));
  Z("OwnerTableName").setString(u("NPrzelew"));
  Z("Aktywne kolumny").setString(u("\"Data\""));
  Z("Czcionka").setString(u("Arial"));
  EXPECT_EQ(window.count(UM_REPORTDEFCHANGED), 0) << "name, owner, columns and font are no definition fields";
  for (const char *field : {"Wiersz 9", "Z podziałem na 3", "Grupowanie", "Uporządkowanie 2", "Warunek1",
                            "Warunek3", "Desc6", "@IKonto9", "Maska3N8", "Maska1N1", "PomijanieKont"}) {
    // Emptied for each field, so the comparison with a one-element list proves that one change
    // sends one message and nothing else.
    window.messages.clear();
    Field &f = Z(field);
    if (f.type() == FieldType::Logical)
      f.setBoolean(true);
    else if (IsIntegerType(f.type()))
      f.setInteger(7);
    else
      f.setString(u("Kwota"));
    EXPECT_EQ(window.messages, std::vector<int>{UM_REPORTDEFCHANGED}) << field;
  }
  Z("Wiersz 9").clear();
  Z("Z podziałem na 3").clear();
  {
    // The block limits the life of the guard: the change inside it is quiet, and the messages of
    // the posts below reach the window again.
    ZTable::SilentGuard silent(t);
    window.messages.clear();
    Z("Wiersz 1").setString(u("Data"));
    EXPECT_EQ(window.count(UM_REPORTDEFCHANGED), 0) << "silent";
  }
  Z("Wiersz 1").clear();

  window.messages.clear();
  window.vetoMessage = UM_REPORTDEFBEFOREPOST;
  // A veto leaves the row in edit with its values. The same row is posted again below without
  // being filled in anew, and the count goes from 1 to 2.
  EXPECT_THROW(t.post(), Abort);
  EXPECT_EQ(window.count(UM_REPORTDEFBEFOREPOST), 1);
  EXPECT_EQ(Stored(), 1) << "the veto stored nothing";
  window.vetoMessage = 0;
  window.messages.clear();
  t.post();
  EXPECT_EQ(Stored(), 2);
  // first() gives -1 for a message that never came, and -1 would pass the comparison below, so the
  // message must be shown to exist first.
  ASSERT_GE(window.first(UM_REPORTDEFBEFOREPOST), 0);
  EXPECT_LT(window.first(UM_REPORTDEFBEFOREPOST), window.first(UM_AFTERPOST));

  // The window completes the row before the name check: a duplicate still reaches it first, a
  // definition refused by the rules does not.
  t.insert();
  Z("Nazwa").setString(u("Drugi"));
  Z("OwnerTableName").setString(u("NPrzelew"));
  window.messages.clear();
  EXPECT_THROW(t.post(), Error);
  EXPECT_EQ(window.count(UM_REPORTDEFBEFOREPOST), 0) << "no active columns";
  Z("Aktywne kolumny").setString(u("\"Data\""));
  // The same row is tried again, now with columns. The messages were not cleared in between, so
  // the count of 1 covers both posts and belongs to this one.
  EXPECT_THROW(t.post(), Error);
  EXPECT_EQ(window.count(UM_REPORTDEFBEFOREPOST), 1) << "duplicate name";
  t.cancel();

  t.first();
  window.messages.clear();
  t.next();
  EXPECT_EQ(window.messages, (std::vector<int>{UM_BEFORESCROLL, UM_REPORTDEFSCROLLED, UM_AFTERSCROLL}));
  window.messages.clear();
  t.edit();
  EXPECT_EQ(window.count(UM_REPORTDEFEDITSTARTED), 1);
  EXPECT_GT(window.first(UM_REPORTDEFEDITSTARTED), window.first(UM_BEFOREEDIT));
  t.cancel();
  t.OwnerWindow = nullptr;
}

TEST_F(ReportTest, OlderTableGetsTheIndexAndTheLabels) {
  for (const char *folder : {"BIN", "DB/BIN"}) {
    Database &db = Tdb(QString::fromLatin1(folder));
    db.dropTable("ZESTAW.DB");
    TableDef older = OlderTable("ZESTAW.DB", {});
    // Keeps just the primary index. Together with "Tabela" below, this gives a table that lacks
    // the report index but has one the upgrade must drop.
    std::erase_if(older.indexes, [](const IndexDef &ix) { return !ix.primary; });
    IndexDef tabela;
    tabela.name = QStringLiteral("Tabela");
    tabela.fields = QStringList{QStringLiteral("OwnerTableName")};
    older.indexes.push_back(tabela);
    db.createTable(older);
  }
  TDM &m = Dm();
  // Opening the table through the data module is what upgrades it, in both folders, so the
  // definitions are read only afterwards.
  m.ZestawT.EnsureOpen();
  for (const char *folder : {"BIN", "DB/BIN"}) {
    SCOPED_TRACE(folder);
    const TableDef def = Tdb(QString::fromLatin1(folder)).tableDef("ZESTAW.DB");
    const IndexDef *ix = def.findIndex(ReportIndexName());
    ASSERT_NE(ix, nullptr);
    // The name ends in a no-break space, which looks like a plain blank but is a different
    // character.
    EXPECT_EQ(ix->name, u("Nazwa\u00A0"));
    EXPECT_EQ(ix->fields, (QStringList{"OwnerTableName", "Nazwa"}));
    EXPECT_TRUE(ix->caseInsensitive);
    EXPECT_EQ(def.findIndex("Tabela"), nullptr);
  }
  // Reopens the table with the new index selected, which would fail if the index had been declared
  // but not made.
  m.ZestawT.setIndexName(ReportIndexName());
  m.ZestawT.close();
  m.ZestawT.EnsureOpen();

  EXPECT_EQ(m.ZestawT.fieldByName("PomijanieKont").displayLabel(), "@PomijanieKont");
  EXPECT_EQ(m.ZestawT.fieldByName("ZapytajODaty").displayLabel(), "@ZapytajODaty");
  EXPECT_EQ(m.ZestawT.fieldByName("Maska3N8").displayLabel(), "@Maska3N8");
  EXPECT_EQ(m.ZestawT.fieldByName("ZPodzialemNa2FN").displayLabel(), "@ZPodzialemNa2FN");
  for (int k = 1; k <= 9; ++k) {
    const Field &konto = m.ZestawT.fieldByName(QStringLiteral("Konto%1").arg(k));
    EXPECT_TRUE(konto.isCalculated());
    EXPECT_EQ(konto.displayLabel(), QStringLiteral("@Konto%1").arg(k));
  }
}

TEST_F(ReportTest, IndexWaitsForTheOtherUsersAndTheTemplate) {
  for (const char *folder : {"BIN", "DB/BIN"}) {
    Database &db = Tdb(QString::fromLatin1(folder));
    // Without the index the next open has an upgrade to do, and that needs the table free of other
    // users.
    db.dropIndex("ZESTAW.DB", ReportIndexName());
  }
  TDM &m = Dm();
  {
    // A second connection to the same folder under another user name holds the table open. The
    // upgrade must refuse and name that user, in capitals, instead of changing a table in use.
    Database other(Path("BIN"), false, QStringLiteral("kowalski"));
    other.locks().openTable("ZESTAW.DB", false);
    try {
      m.ZestawT.EnsureOpen();
      ADD_FAILURE() << "opened";
    } catch (const Error &e) {
      EXPECT_TRUE(e.text().contains(u("zablokowany przez użytkownika KOWALSKI"))) << e.text().toStdString();
    }
    EXPECT_FALSE(m.ZestawT.isOpen());
    // Lets go of the table, so the second attempt below fails for the missing template alone.
    other.locks().closeTable("ZESTAW.DB", false);
  }
  // A template table that is missing is made from the catalogue; a template folder without its
  // database stops the open.
  templates.clear();
  m.ReleaseUpgradeTables();
  ASSERT_TRUE(QFile::remove(JoinPath(Path("DB/BIN"), Database::fileName())));
  try {
    m.ZestawT.EnsureOpen();
    ADD_FAILURE() << "opened";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().contains(u("Brak zbioru: ")) && e.text().contains(u("/DB/BIN/ZESTAW.DB")))
        << e.text().toStdString();
  }
  EXPECT_FALSE(m.ZestawT.isOpen());
  // The index was dropped at the start of the test, so finding it here shows that BIN was upgraded
  // before the template failed. That change stays although the open did not succeed.
  EXPECT_NE(Tdb("BIN").tableDef("ZESTAW.DB").findIndex(ReportIndexName()), nullptr) << "BIN went first";
}

} // namespace
} // namespace dz::test
