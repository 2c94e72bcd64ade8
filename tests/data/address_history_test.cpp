// The history of the contractors' addresses with a set clock and scripted answers: the rows a save
// opens, closes or overwrites, nothing with the history off, nothing left behind by a save or a
// delete that does not happen, the first filling of the table and the repair of empty data.
#include "kdm_fixture.h"

#include "foundation/ini_file.h"
#include "platform/error.h"

namespace dz::test {
namespace {

const QString kQuestion = QStringLiteral("Czy chcesz zapamiętać poprzedni adres");

struct AddressRow {
  QString dane;
  QVariant od, dO;
};

class AddressHistoryTest : public KdmTest {
protected:
  void SetUp() override {
    KdmTest::SetUp();
    kshell.historyOn = true;
    MakeFirmTables();
  }
  // The rows of a contractor, oldest first.
  std::vector<AddressRow> Rows(int kontrId) {
    std::vector<AddressRow> out;
    Statement st = Db(u("DANE.1"))
                       .prepare(u("SELECT \"Dane\", \"DataOd\", \"DataDo\" FROM \"KONTRADR.DB\" WHERE "
                                  "\"@IKontr\" = ? ORDER BY \"@I\""));
    st.bind(1, qint64(kontrId));
    while (st.step())
      out.push_back({st.column(0).toString(), st.column(1), st.column(2)});
    return out;
  }
  int CurrentId() { return Kontr().fieldByName(u("@I")).asInteger(); }
  static QString Stamp(const QDateTime &dt) { return dt.toString(u("yyyy-MM-dd HH:mm:ss.zzz")); }
};

TEST_F(AddressHistoryTest, SavesOpenCloseAndOverwriteRows) {
  const QDateTime first = kshell.now;
  Insert({{"Skrot", u("ABC")}, {"Dane", u("Firma\r\nul. Stara 1")}});
  const int id = CurrentId();
  auto rows = Rows(id);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].dane, u("Firma\r\nul. Stara 1"));
  EXPECT_EQ(rows[0].od.toString(), Stamp(first));
  EXPECT_TRUE(rows[0].dO.isNull());
  EXPECT_EQ(Kdm().AddressValidityText(), u("Ten adres obowiązuje od 01-03-2024 10:15:30"));

  // An unchanged address touches nothing.
  kshell.now = first.addDays(1);
  Edit({{"Osoba", u("Jan")}});
  rows = Rows(id);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].dO.isNull());

  // No: the newest row takes the new text and keeps its dates.
  user.Answer(IdNo, kQuestion);
  Edit({{"Dane", u("Firma\r\nul. Poprawiona 1")}});
  rows = Rows(id);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].dane, u("Firma\r\nul. Poprawiona 1"));
  EXPECT_EQ(rows[0].od.toString(), Stamp(first));

  // Yes: the newest row closes now and a new one opens now.
  const QDateTime moved = first.addDays(10);
  kshell.now = moved;
  user.Answer(IdYes, kQuestion);
  Edit({{"Dane", u("Firma\r\nul. Nowa 2")}});
  rows = Rows(id);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].dO.toString(), Stamp(moved));
  EXPECT_EQ(rows[1].dane, u("Firma\r\nul. Nowa 2"));
  EXPECT_EQ(rows[1].od.toString(), Stamp(moved));
  EXPECT_TRUE(rows[1].dO.isNull());
  // The register's address rows follow: the newest is shown last.
  ZTable &addresses = Kdm().AdresKontrT;
  ASSERT_EQ(addresses.recordCount(), 2);
  addresses.first();
  EXPECT_EQ(Kdm().AddressValidityText(),
            u("Ten adres obowiązywał od 01-03-2024 10:15:30 do 11-03-2024 10:15:30"));
}

TEST_F(AddressHistoryTest, OneLineOlderTextClosesWithoutAQuestion) {
  Insert({{"Skrot", u("ABC")}, {"Dane", u("Firma\r\nul. Stara 1")}});
  const int id = CurrentId();
  Db(u("DANE.1")).exec(u("UPDATE \"KONTRADR.DB\" SET \"Dane\" = 'Firmaul. Stara 1'"));
  kshell.now = kshell.now.addDays(2);
  Edit({{"Osoba", u("Jan")}});
  const auto rows = Rows(id);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].dO.isNull());
  EXPECT_EQ(rows[1].dane, u("Firma\r\nul. Stara 1"));
}

TEST_F(AddressHistoryTest, NothingWithTheHistoryOff) {
  kshell.historyOn = false;
  Insert({{"Skrot", u("ABC")}, {"Dane", u("Firma")}});
  Edit({{"Dane", u("Inna firma")}});
  EXPECT_EQ(Count("KONTRADR.DB"), 0);
  EXPECT_FALSE(Kdm().AdresKontrT.isOpen());
  EXPECT_EQ(Kdm().AddressValidityText(), QString());
}

class VetoWindow : public TableOwner {
public:
  void TableMessage(ZTable &table, int message, std::intptr_t, std::intptr_t) override {
    if (message == UM_BEFOREPOST)
      table.AbortRequested = true;
  }
};

TEST_F(AddressHistoryTest, SaveThatDoesNotHappenWritesNoAddressAndDeleteTakesThemAlong) {
  Insert({{"Skrot", u("ABC")}, {"Dane", u("Firma")}});
  const int id = CurrentId();
  // The window refuses the save after the question was answered: no address row changes.
  VetoWindow veto;
  ZTable &t = Kontr();
  t.OwnerWindow = &veto;
  user.Answer(IdYes, kQuestion);
  t.edit();
  t.fieldByName(u("Dane")).setString(u("Inna firma"));
  EXPECT_THROW(t.post(), Abort);
  t.OwnerWindow = nullptr;
  t.cancel();
  auto rows = Rows(id);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].dane, u("Firma"));
  EXPECT_TRUE(rows[0].dO.isNull());

  Insert({{"Skrot", u("DRUGI")}, {"Dane", u("Drugi")}});
  ASSERT_TRUE(t.locate(u("@I"), id));
  t.BeforeDeleteConfirmation = false;
  t.remove();
  EXPECT_TRUE(Rows(id).empty());
  EXPECT_EQ(Count("KONTRADR.DB"), 1);
}

TEST_F(AddressHistoryTest, FirstOpenGivesEveryContractorItsRowOnce) {
  Db(u("DANE.1"))
      .exec(u("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\", \"@F7DataCzas\") VALUES "
              "(1, 'A', 'Adres A', '2020-01-02 03:04:05.000'), (2, 'B', 'Adres B', NULL)"));
  Kontr();
  auto rows = Rows(1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].dane, u("Adres A"));
  EXPECT_EQ(rows[0].od.toString(), u("2020-01-02 03:04:05.000"));
  EXPECT_EQ(Rows(2).size(), 1u);
  EXPECT_EQ(IniFile(Path("BIN/program.ini")).ReadString(u("Firma_1"), u("ChkKontrAdres"), u("")), u("1"));
  // The next open adds nothing, unless the testing marker is there.
  Kdm().CloseTables();
  Db(u("DANE.1"))
      .exec(u("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\") VALUES (3, 'C', 'Adres C')"));
  user.Answer(IdNo, u("W bazie danych wykryto błędy"));
  Kontr();
  EXPECT_TRUE(Rows(3).empty());
  Kdm().CloseTables();
  kshell.marker = true;
  Kontr();
  EXPECT_EQ(Rows(3).size(), 1u);
  EXPECT_EQ(Count("KONTRADR.DB"), 3);
}

TEST_F(AddressHistoryTest, MissingAddressTableMadeInTheFirmFolderAndItsTemplate) {
  Db(u("DANE.1")).dropTable(u("KONTRADR.DB"));
  Tdb(u("DB")).dropTable(u("KONTRADR.DB"));
  Kontr();
  EXPECT_TRUE(Db(u("DANE.1")).tableExists(u("KONTRADR.DB")));
  EXPECT_TRUE(Tdb(u("DB")).tableExists(u("KONTRADR.DB")));
  EXPECT_TRUE(Kdm().AdresKontrT.isOpen());
  EXPECT_TRUE(Kdm().AllAdresKontrT.isOpen());
}

TEST_F(AddressHistoryTest, RepairTakesTheTextsAndCountsThem) {
  Database &firm = Db(u("DANE.1"));
  firm.exec(u("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\", \"Nazwa 1\", \"Nazwa 2\") VALUES "
              "(1, 'A', NULL, 'A1', 'A2'), (2, 'B', NULL, 'B1', 'B2'), (3, 'C', 'Adres C', NULL, NULL), "
              "(4, '!!!', NULL, 'X', 'Y')"));
  // A: its newest row holds a text; B: its rows are empty; C: an older row is empty; "!!!" has none.
  firm.exec(u("INSERT INTO \"KONTRADR.DB\" (\"@IKontr\", \"Dane\") VALUES "
              "(1, NULL), (1, 'Stary adres A'), (2, NULL), (2, NULL), (3, NULL), (3, 'Adres C')"));
  IniFile(Path("BIN/program.ini")).WriteBool(u("Firma_1"), u("ChkKontrAdres"), true);
  user.Answer(IdYes, u("W bazie danych wykryto błędy związane z adresami kontrahentów."));
  Kontr();
  // The sentences of the question stand apart.
  EXPECT_TRUE(user.shown().front().request.text.contains(u("wszystkich danych. Czy mimo to chcesz")))
      << user.shown().front().request.text.toStdString();
  auto dane = [&](int id) {
    return firm.scalar(u("SELECT \"Dane\" FROM \"KONTRAH.DB\" WHERE \"@I\" = ?"), {id}).toString();
  };
  EXPECT_EQ(dane(1), u("Stary adres A"));
  EXPECT_EQ(dane(2), u("B1\r\nB2"));
  EXPECT_EQ(dane(4), u("X\r\nY"));
  auto texts = [&](int id) {
    QStringList out;
    for (const auto &r : Rows(id))
      out << r.dane;
    return out;
  };
  EXPECT_EQ(texts(1), QStringList({u("Stary adres A"), u("Stary adres A")}));
  EXPECT_EQ(texts(2), QStringList({u("B1\r\nB2"), u("B1\r\nB2")}));
  EXPECT_EQ(texts(3), QStringList({u("Adres C"), u("Adres C")}));
  EXPECT_EQ(texts(4), QStringList({u("X\r\nY")}));
  // A: Dane 1, its empty row 1; B: Dane 1, rows 2; C: 1; "!!!": row added, Dane 1, row 1.
  EXPECT_EQ(user.texts().last(),
            u("Dane zostały naprawione. Liczba dodanych adresow: 1\r\nLiczba naprawionych adresow: 8"));
  // Nothing left to mend: the next open asks nothing.
  Kdm().CloseTables();
  Kontr();
}

TEST_F(AddressHistoryTest, RepairWithTheHistoryOffOnlyMendsContractors) {
  kshell.historyOn = false;
  Database &firm = Db(u("DANE.1"));
  firm.exec(u("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\", \"Nazwa 1\", \"Nazwa 2\") VALUES "
              "(1, 'A', NULL, 'A1', 'A2'), (2, 'B', 'Adres B', NULL, NULL)"));
  firm.exec(u("INSERT INTO \"KONTRADR.DB\" (\"@IKontr\", \"Dane\") VALUES (2, NULL), (2, 'Adres B')"));
  user.Answer(IdNo, u("W bazie danych wykryto błędy"));
  Kontr();
  EXPECT_TRUE(firm.scalar(u("SELECT \"Dane\" FROM \"KONTRAH.DB\" WHERE \"@I\" = 1")).isNull());
  Kdm().CloseTables();
  user.Answer(IdYes, u("W bazie danych wykryto błędy"));
  Kontr();
  EXPECT_EQ(firm.scalar(u("SELECT \"Dane\" FROM \"KONTRAH.DB\" WHERE \"@I\" = 1")).toString(), u("A1\r\nA2"));
  // B's older empty row stays: without the history only contractors are mended.
  EXPECT_EQ(Rows(2)[0].dane, QString());
  EXPECT_EQ(user.texts().last(),
            u("Dane zostały naprawione. Liczba dodanych adresow: 1\r\nLiczba naprawionych adresow: 2"));
}

} // namespace
} // namespace dz::test
