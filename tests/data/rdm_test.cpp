// The rights data module: the administrators' group of a new database, the rights a group's
// data-access level gives the five registers and what a table of a user of that group receives,
// the protection of the administrators' group and of the table-rights rows.
#include "users_fixture.h"

#include "foundation/table_helpers.h"
#include "platform/error.h"

namespace dz::test {
namespace {

// Drives the module through its own tables and checks both sides: what the open datasets show, and
// what SQL finds in RIGHTS.DB and TBRIGHTS.DB. The two are tied by the group's "@I", which the
// rights rows hold in "@I_WZOR", so the helpers take the id that MakeGroup returns. Tests that
// prepare rows by hand do so before Make() and the first opening of the groups table, because that
// is when missing groups and rights rows are filled in. CheckRightsTable answers for the user of
// the last LogOn, so each check follows the log-on it is about.
class RdmTest : public UsersTest {
protected:
  int Count(const QString &sql, const QVariantList &params = {}) { return Scalar(sql, params).toInt(); }
  int GroupRows(int group) {
    return Count(QStringLiteral("SELECT COUNT(*) FROM \"TBRIGHTS.DB\" WHERE \"@I_WZOR\" = ?"), {group});
  }
  // A new group through the module, then its level and supervision set and the rights derived, as
  // the groups window's button does.
  int MakeGroup(const QString &name, int level, bool supervision) {
    // The new group is saved under its name first and then edited again. DeriveGroupRights runs
    // while that edit is still open, after the level and supervision are set, and the second post
    // saves the result. The group is left current, which later checks on RightsT and its detail
    // rows rely on.
    Make();
    ZTable &g = rdm->RightsT;
    g.EnsureOpen();
    g.insert();
    g.fieldByName(QStringLiteral("NAZWA")).setString(name);
    PostChecked(g);
    EditWithRetry(g);
    g.fieldByName(QStringLiteral("PRZELEWY")).setInteger(level);
    g.fieldByName(QStringLiteral("NAD")).setBoolean(supervision);
    rdm->DeriveGroupRights();
    PostChecked(g);
    return g.CurrentId();
  }
  // Returns the eight columns in the order of the SELECT, so callers index them: 0 is F7, 3 is
  // F6A, 5 is F, 6 is FF and 7 is FILTR. The list is empty when the group has no row for the
  // table, hence the size check before indexing in the matrix test.
  QVariantList RightsRow(int group, const QString &table) {
    Statement st = Db().prepare(QStringLiteral(
        "SELECT \"F7\", \"F6\", \"F8\", \"F6A\", \"F8A\", \"F\", \"FF\", \"FILTR\" FROM \"TBRIGHTS.DB\" "
        "WHERE \"@I_WZOR\" = ? AND \"TABLENAME\" = ?"));
    st.bind(1, group);
    st.bind(2, table);
    QVariantList out;
    if (st.step())
      for (int c = 0; c < 8; ++c)
        out << st.column(c);
    return out;
  }
};

TEST_F(RdmTest, NewDatabaseHasAdministratorsWithEveryRightAndAdminInIt) {
  Make();
  dm->UserT.EnsureOpen();
  // The groups table is not opened here; the test reads it after opening only the users' table.
  ZTable &g = rdm->RightsT;
  ASSERT_EQ(g.recordCount(), 1);
  EXPECT_EQ(g.fieldByName(QStringLiteral("NAZWA")).asString(), QStringLiteral("Administratorzy"));
  const int admins = g.CurrentId();
  EXPECT_EQ(rdm->AdministratorsGroupId(), admins);
  EXPECT_EQ(g.fieldByName(QStringLiteral("PRZELEWY")).asInteger(), 0);
  for (const char *f : {"NAD", "Zamykanie", "GO_PZ", "GO_KO", "GO_BA", "GO_US", "GO_FI", "NA_PS", "NA_AR",
                        "NA_EI", "NA_NA", "NA_GU"})
    EXPECT_TRUE(g.fieldByName(QString::fromLatin1(f)).asBoolean()) << f;
  ASSERT_EQ(GroupRows(admins), 5);
  // The five rights are 1, F and FF are 0, and the invalid QVariant stands for a NULL filter.
  for (const QString &t : TRDM::RightsTableNames())
    EXPECT_EQ(RightsRow(admins, t), (QVariantList{1, 1, 1, 1, 1, 0, 0, QVariant()})) << t.toStdString();

  ZTable &u = dm->UserT;
  ASSERT_EQ(u.recordCount(), 1);
  EXPECT_EQ(u.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("ADMIN"));
  EXPECT_EQ(u.fieldByName(QStringLiteral("@IRights")).asInteger(), admins);
  EXPECT_EQ(u.fieldByName(QStringLiteral("Grupa")).asString(), QStringLiteral("Administratorzy"));
  EXPECT_EQ(dm->AdminGroupId, admins);
}

// Two openings are compared. With group 40 present, only its four missing rights rows are added,
// with F7 set, and its BANKI row keeps F7 at 0. With both tables empty, the administrators' group
// is made along with its five rows.
TEST_F(RdmTest, EmptyGroupTableGetsAdministratorsAndEveryGroupIsCompleted) {
  Exec(QStringLiteral("DELETE FROM \"RIGHTS.DB\""));
  Exec(QStringLiteral("DELETE FROM \"TBRIGHTS.DB\""));
  // A group of another program with one table's rights only.
  Exec(QStringLiteral("INSERT INTO \"RIGHTS.DB\" (\"@I\", \"NAZWA\") VALUES (40, 'Kadry')"));
  Exec(QStringLiteral(
      "INSERT INTO \"TBRIGHTS.DB\" (\"@I_WZOR\", \"TABLENAME\", \"F6\", \"F7\", \"F8\", \"F6A\", "
      "\"F8A\", \"F\", \"FF\") VALUES (40, 'BANKI', 0, 0, 0, 0, 0, 2, 1)"));
  Make();
  rdm->RightsT.EnsureOpen();
  EXPECT_EQ(GroupRows(40), 5);
  EXPECT_EQ(RightsRow(40, QStringLiteral("BANKI")).value(0).toInt(), 0) << "an existing row is kept";
  EXPECT_EQ(RightsRow(40, QStringLiteral("FIRMY")).value(0).toInt(), 1);
  // An empty table gets the administrators' group the first time it opens, not the one above.
  Drop();
  Exec(QStringLiteral("DELETE FROM \"RIGHTS.DB\""));
  Exec(QStringLiteral("DELETE FROM \"TBRIGHTS.DB\""));
  Make();
  rdm->RightsT.EnsureOpen();
  ASSERT_EQ(rdm->RightsT.recordCount(), 1);
  const int admins = rdm->AdministratorsGroupId();
  ASSERT_NE(admins, 0);
  EXPECT_EQ(GroupRows(admins), 5);
  EXPECT_TRUE(rdm->RightsT.fieldByName(QStringLiteral("GO_FI")).asBoolean());
  // The whole table holds five rows, the same number as the administrators' group, so no other
  // group has received any.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM \"TBRIGHTS.DB\"")), 5);
}

// One group setting and the results expected from it: level goes to PRZELEWY and supervision to
// NAD, the rest is compared after the derivation.
struct MatrixCase {
  int level;
  bool supervision;
  bool own, others; // F7, F6, F8 and F6A, F8A
  bool windows;     // GO_ flags
  const char *filter;
};

class RightsMatrix : public RdmTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(RightsMatrix, GroupSettingsGiveTableRightsAndFilters) {
  const MatrixCase c = GetParam();
  const int group = MakeGroup(QStringLiteral("Księgowość"), c.level, c.supervision);
  ZTable &g = rdm->RightsT;
  for (const char *f : {"GO_PZ", "GO_KO", "GO_BA", "GO_US", "GO_FI"})
    EXPECT_EQ(g.fieldByName(QString::fromLatin1(f)).asBoolean(), c.windows) << f;
  for (const char *f : {"NA_PS", "NA_AR", "NA_EI", "NA_NA", "NA_GU", "Zamykanie"})
    EXPECT_EQ(g.fieldByName(QString::fromLatin1(f)).asBoolean(), c.supervision) << f;
  for (const QString &t : TRDM::RightsTableNames()) {
    const QVariantList row = RightsRow(group, t);
    ASSERT_EQ(row.size(), 8) << t.toStdString();
    EXPECT_EQ(row[0].toBool(), c.own);
    EXPECT_EQ(row[3].toBool(), c.others);
    // F and FF move together with the filter: levels 0 to 2 give 0 and 0 with no filter, level 3
    // gives 2 and 1 with "[@I]<0".
    EXPECT_EQ(row[5].toInt(), c.windows ? 0 : 2);
    EXPECT_EQ(row[6].toInt(), c.windows ? 0 : 1);
    EXPECT_EQ(row[7].toString(), QString::fromLatin1(c.filter));
  }

  // A user of the group: every table of the five gets the group's rights.
  AddUserRow(2, QStringLiteral("JAN"), group);
  LogOn(2, QStringLiteral("JAN"));
  for (const QString &name : TRDM::RightsTableNames()) {
    ZTable t;
    t.SetOutTableName(name);
    // Both values are set wrong on purpose, so the call must overwrite them. At level 0 CanInsert
    // has to turn true and the old filter has to become empty.
    t.CanInsert = false;
    t.RightsFilter = QStringLiteral("stary");
    rdm->CheckRightsTable(t);
    EXPECT_EQ(t.CanInsert, c.own);
    EXPECT_EQ(t.CanEdit, c.own);
    EXPECT_EQ(t.CanDelete, c.own);
    EXPECT_EQ(t.CanEditOthers, c.others);
    EXPECT_EQ(t.CanDeleteOthers, c.others);
    EXPECT_EQ(t.RightsFilter, QString::fromLatin1(c.filter));
  }
  // The check moves the current row of both shared tables, so code that calls it cannot count on
  // its earlier position in them.
  EXPECT_EQ(dm->UserT.CurrentId(), 2) << "the user's row becomes current";
  EXPECT_EQ(rdm->RightsT.CurrentId(), group) << "and his group";
}

// Each level drops something more: 0 gives all rights, 1 loses those on others' rows, 2 loses
// those on own rows too, and 3 also loses the GO_ flags and gets a filter. Supervision follows its
// own column and decides only the NA_ flags and Zamykanie.
INSTANTIATE_TEST_SUITE_P(Levels, RightsMatrix,
                         ::testing::Values(MatrixCase{0, true, true, true, true, ""},
                                           MatrixCase{1, false, true, false, true, ""},
                                           MatrixCase{2, true, false, false, true, ""},
                                           MatrixCase{3, false, false, false, false, "[@I]<0"}));

// The group has level 3, the most restrictive, so full rights found for its user cannot come from
// the group's settings. User 3 points to group 999, which is not created, and user 7 has no row.
TEST_F(RdmTest, FullRightsWithoutUserGroupOrRowAndForTheRightsTable) {
  const int group = MakeGroup(QStringLiteral("Goście"), 3, false);
  AddUserRow(2, QStringLiteral("GOSC"), group);
  AddUserRow(3, QStringLiteral("BEZGRUPY"), 999);
  // The first value is true only when all five rights are given, so false means that at least one
  // is missing.
  auto check = [&](const QString &outName) {
    ZTable t;
    t.SetOutTableName(outName);
    rdm->CheckRightsTable(t);
    return std::make_pair(t.CanInsert && t.CanEdit && t.CanDelete && t.CanEditOthers && t.CanDeleteOthers,
                          t.RightsFilter);
  };
  LogOn(2, QStringLiteral("GOSC"));
  EXPECT_EQ(check(QStringLiteral("BANKI")), std::make_pair(false, QStringLiteral("[@I]<0")));
  EXPECT_EQ(check(QStringLiteral("PRAWA DOSTĘPU DO TABEL")), std::make_pair(true, QString()));
  EXPECT_EQ(check(QStringLiteral("WALUTY")), std::make_pair(true, QString())) << "no row for the table";
  LogOn(3, QStringLiteral("BEZGRUPY"));
  EXPECT_EQ(check(QStringLiteral("BANKI")), std::make_pair(true, QString())) << "no such group";
  LogOn(7, QStringLiteral("NIKT"));
  EXPECT_EQ(check(QStringLiteral("BANKI")), std::make_pair(true, QString())) << "no such user";
}

TEST_F(RdmTest, AdministratorsCannotBeChangedDeletedOrDuplicated) {
  Make();
  ZTable &g = rdm->RightsT;
  g.EnsureOpen();
  const int admins = g.CurrentId();
  EXPECT_THROW(EditWithRetry(g), Abort);
  EXPECT_THROW(g.remove(), Abort);
  // The texts are compared in order, one for the refused edit and one for the refused deletion,
  // before the rights rows are tried.
  EXPECT_EQ(user.texts(),
            (QStringList{QStringLiteral("Nie wolno zmieniać właściwości grupy \"Administratorzy\""),
                         QStringLiteral("Nie wolno usuwać grupy \"Administratorzy\"")}));
  EXPECT_EQ(g.state(), DatasetState::Browse);
  // Its table rights as well.
  rdm->TbRightsT.EnsureOpen();
  ASSERT_EQ(rdm->TbRightsT.recordCount(), 5);
  EXPECT_THROW(EditWithRetry(rdm->TbRightsT), Abort);
  // A silent edit passes (the closing-date lag of the groups window).
  {
    // The inner braces end the guard before the insert below, which must meet the usual checks.
    ZTable::SilentGuard silent(g);
    g.edit();
    g.fieldByName(QStringLiteral("CloseDateAutoInc")).setInteger(3);
    g.post();
  }
  EXPECT_EQ(
      Scalar(QStringLiteral("SELECT \"CloseDateAutoInc\" FROM \"RIGHTS.DB\" WHERE \"@I\" = ?"), {admins})
          .toInt(),
      3);
  g.insert();
  // The name differs from the existing group's only in letter case and is still refused. The
  // failed post leaves the new row pending, so cancel() has to follow.
  g.fieldByName(QStringLiteral("NAZWA")).setString(QStringLiteral("ADMINISTRATORZY"));
  EXPECT_ANY_THROW(g.post());
  g.cancel();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM \"RIGHTS.DB\"")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM \"TBRIGHTS.DB\"")), 5)
      << "the cancelled group's rows go";
}

// MakeGroup leaves the new group current, so the detail table already shows its five rows. The
// later steps depend on that position.
TEST_F(RdmTest, TableRightsRowsAreMadeOnlyByTheModuleAndGoWithTheirGroup) {
  const int group = MakeGroup(QStringLiteral("Kasa"), 1, true);
  ZTable &g = rdm->RightsT;
  ZTable &r = rdm->TbRightsT;
  ASSERT_EQ(g.CurrentId(), group);
  ASSERT_EQ(r.recordCount(), 5) << "the detail shows the group's rows";
  EXPECT_THROW(r.insert(), Abort);
  EXPECT_THROW(r.remove(), Abort);
  EXPECT_EQ(GroupRows(group), 5);

  // Field rules of a row: rights on own rows lost take those on others' rows with them; the
  // browsing kind chosen in the window decides the filter when the row is saved.
  EditWithRetry(r);
  // F6 is set before F6A so that both are on, whatever the level gave; clearing F6 must then clear
  // F6A without a direct write.
  r.fieldByName(QStringLiteral("F6")).setBoolean(true);
  r.fieldByName(QStringLiteral("F6A")).setBoolean(true);
  r.fieldByName(QStringLiteral("F6")).setBoolean(false);
  EXPECT_FALSE(r.fieldByName(QStringLiteral("F6A")).asBoolean());
  // F and FILTR get values that contradict FF. Saving with FF at 1 replaces them with 2 and
  // "[@I]<0", and saving with FF at 0 clears the filter to NULL.
  r.fieldByName(QStringLiteral("F")).setInteger(1);
  r.fieldByName(QStringLiteral("FILTR")).setString(QStringLiteral("[Nazwa]='A'"));
  r.fieldByName(QStringLiteral("FF")).setInteger(1);
  PostChecked(r);
  EXPECT_EQ(r.fieldByName(QStringLiteral("F")).asInteger(), 2);
  EXPECT_EQ(r.fieldByName(QStringLiteral("FILTR")).asString(), QStringLiteral("[@I]<0"));
  EditWithRetry(r);
  r.fieldByName(QStringLiteral("FF")).setInteger(0);
  PostChecked(r);
  EXPECT_TRUE(r.fieldByName(QStringLiteral("FILTR")).isNull());

  // Deleting the group deletes its rows.
  g.remove();
  EXPECT_EQ(GroupRows(group), 0);
  // The one group left is the administrators', made with the database.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM \"RIGHTS.DB\"")), 1);
}

// Level 0 starts the row with all five rights, so switching off has to change each of them and
// switching on has to bring each back. The values are read from the current row, without a post in
// between.
TEST_F(RdmTest, LowLevelSwitchGivesOrTakesEveryRightOfTheRow) {
  MakeGroup(QStringLiteral("Magazyn"), 0, true);
  ZTable &r = rdm->TbRightsT;
  r.first();
  rdm->SetLowLevel(false);
  for (const char *f : {"F6", "F7", "F8", "F6A", "F8A"})
    EXPECT_FALSE(r.fieldByName(QString::fromLatin1(f)).asBoolean()) << f;
  rdm->SetLowLevel(true);
  for (const char *f : {"F6", "F7", "F8", "F6A", "F8A"})
    EXPECT_TRUE(r.fieldByName(QString::fromLatin1(f)).asBoolean()) << f;
}

} // namespace
} // namespace dz::test
