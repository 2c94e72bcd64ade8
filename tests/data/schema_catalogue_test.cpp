// The schema catalogue: every table made in a fresh database reads back as declared, carries
// the system columns of its kind, and names nothing twice.

#include "data/schema_catalogue.h"

#include "platform/db_database.h"
#include "platform/polish_collation.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace dz {
namespace {

std::string S(const QString &s) {
  return s.toStdString();
}

// Puts name, type, size and the required flag into one line, so a single comparison covers all
// four and a failure shows both versions in readable form.
std::string Describe(const FieldDef &f) {
  return S(f.name) + " type " + std::to_string(int(f.type)) + " size " + std::to_string(f.size) +
         (f.required ? " required" : "");
}

// The columns are joined in index order, so the same columns in another order give a different
// text. The texts serve as set members when declared and stored indexes are compared.
std::string Describe(const IndexDef &ix) {
  return "[" + S(ix.name) + "] on " + S(ix.fields.join(QLatin1Char(';'))) + (ix.unique ? " unique" : "") +
         (ix.caseInsensitive ? " nocase" : "") + (ix.descending ? " desc" : "") +
         (ix.primary ? " primary" : "");
}

TEST(SchemaCatalogue, EveryTableReadsBackAsDeclared) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Database db(dir.path());
  for (const auto &t : SchemaCatalogue()) {
    SCOPED_TRACE(S(t.def.name));
    // A table may take several statements. Each is run on its own, so a failure names the SQL that
    // caused it.
    for (const QString &sql : CreateTableSql(t.def))
      ASSERT_NO_THROW(db.exec(sql)) << S(sql);
    // The definition is read back from the database itself, so the test covers both directions:
    // declaration to SQL and stored table to declaration.
    auto back = ReadTableDef(db.handle(), QString(), t.def.name);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(S(back->name), S(t.def.name));
    // The loop below uses one index for both lists, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(back->fields.size(), t.def.fields.size());
    // Fields are compared by position, which makes their order part of the declaration.
    for (size_t i = 0; i < t.def.fields.size(); ++i)
      EXPECT_EQ(Describe(back->fields[i]), Describe(t.def.fields[i]));
    // Unlike fields, indexes are compared as sets, because the order in which they are read back
    // carries no meaning.
    std::set<std::string> want, got;
    for (const auto &ix : t.def.indexes)
      want.insert(Describe(ix));
    for (const auto &ix : back->indexes)
      got.insert(Describe(ix));
    EXPECT_EQ(got, want);
  }
}

TEST(SchemaCatalogue, CreateMissingTablesMakesEachFolderOnce) {
  QTemporaryDir bin, firm;
  ASSERT_TRUE(bin.isValid() && firm.isValid());
  Database common(bin.path()), firmDb(firm.path());
  const QStringList madeCommon = CreateMissingTables(common, TableFolder::Common);
  const QStringList madeFirm = CreateMissingTables(firmDb, TableFolder::Firm);
  EXPECT_EQ(size_t(madeCommon.size()), CatalogueTablesIn(TableFolder::Common).size());
  EXPECT_EQ(size_t(madeFirm.size()), CatalogueTablesIn(TableFolder::Firm).size());
  // The two folders together must account for the whole catalogue. A table that belonged to
  // neither, or was made in both, would upset the sum.
  EXPECT_EQ(madeCommon.size() + madeFirm.size(), int(SchemaCatalogue().size()));
  // Asked for in small letters although the catalogue writes "USERS.DB": table names are found
  // without regard to case.
  EXPECT_TRUE(common.tableExists(QStringLiteral("users.db")));
  EXPECT_FALSE(common.tableExists(QStringLiteral("NPrzelew.DB")));
  EXPECT_TRUE(firmDb.tableExists(QStringLiteral("nprzelew.db")));

  // A folder that lacks one table gets only that one.
  common.dropTable(QStringLiteral("KRAJ.DB"));
  // The returned list names the tables made by this call, not those already there. It is therefore
  // one name here and empty for the complete firm folder below.
  EXPECT_EQ(CreateMissingTables(common, TableFolder::Common), QStringList{QStringLiteral("KRAJ.DB")});
  EXPECT_TRUE(CreateMissingTables(firmDb, TableFolder::Firm).isEmpty());
}

// What each table is, as the data modules describe it: folder, identifier source and the
// system columns it carries.
struct Expected {
  const char *table;
  TableFolder folder;
  IdSource id;
  std::set<std::string> system;
};

TEST(SchemaCatalogue, SystemColumnsFolderAndIdentifierSource) {
  using F = TableFolder;
  using I = IdSource;
  // The full set of change stamps. Tables such as USERS.DB carry only "@F7" and "@F6", without the
  // two DataCzas columns, and so list their columns in full.
  const std::set<std::string> stamps = {"@F7", "@F6", "@F7DataCzas", "@F6DataCzas"};
  // Takes the set by value, so stamps itself stays unchanged and can be used for the next row. For
  // FIRM.DB the four stamps and three added names make seven columns.
  auto with = [](std::set<std::string> a, std::initializer_list<const char *> b) {
    for (const char *x : b)
      a.insert(x);
    return a;
  };
  const Expected expected[] = {
      {"USERS.DB", F::Common, I::LowestFree, {"@I", "@P", "@F7", "@F6", "@UC"}},
      {"FIRM.DB", F::Common, I::LowestFree, with(stamps, {"@I", "@P", "@UC"})},
      {"BANK.DB", F::Common, I::AutoInc, {"@I", "@P", "@F7", "@F6", "@UC"}},
      {"BANKACC.DB", F::Common, I::AutoInc, {"@I", "@P", "@F7", "@F6", "@UC"}},
      {"ZESTAW.DB", F::Common, I::AutoInc, {"@I"}},
      {"URZSKARB.DB", F::Common, I::AutoInc, {"@I", "@P", "@F7", "@F6", "@UC"}},
      {"Owners.DB", F::Common, I::CounterFile, with(stamps, {"@I", "@P", "@UC"})},
      {"Zawod.DB", F::Common, I::AutoInc, {"@I", "@P", "@F7", "@F6", "@UC"}},
      {"MSC.DB", F::Common, I::CounterFile, {"@I"}},
      {"GMN.DB", F::Common, I::None, {}},
      {"POW.DB", F::Common, I::None, {}},
      {"WOJ.DB", F::Common, I::None, {}},
      {"ZUSY.DB", F::Common, I::AutoInc, {"@I"}},
      {"ADRMPD.DB", F::Common, I::CounterFile, {"@I"}},
      {"KOD.DB", F::Common, I::AutoInc, {"@I"}},
      {"KRAJ.DB", F::Common, I::AutoInc, {"@I"}},
      {"DEFPODSW.DB", F::Common, I::AutoInc, {"@I"}},
      {"WALUTY.DB", F::Common, I::CounterFile, with(stamps, {"@I", "@UC"})},
      {"WALPOZ.DB", F::Common, I::AutoInc, with(stamps, {"@I", "@UC"})},
      {"RIGHTS.DB", F::Common, I::CounterFile, {"@I", "@UC"}},
      {"TBRIGHTS.DB", F::Common, I::AutoInc, {"@I"}},
      {"PINDRIV.DB", F::Common, I::AutoInc, with(stamps, {"@I"})},
      {"NPrzelew.DB", F::Firm, I::AutoInc, {"@I", "@P", "@F7"}},
      {"Tresc.DB", F::Firm, I::AutoInc, {"@I", "@P"}},
      {"KONTRAH.DB", F::Firm, I::CounterFile, with(stamps, {"@I", "@P"})},
      {"UWAGI.DB", F::Firm, I::AutoInc, {"@I"}},
      {"KONTRADR.DB", F::Firm, I::AutoInc, with(stamps, {"@I", "@P", "@UC"})},
      {"GRKONTR.DB", F::Firm, I::AutoInc, {"@I", "@UC"}},
      {"Query.db", F::Firm, I::AutoInc, {"@I"}},
  };
  // A table added to the catalogue needs a row here as well. Without this check it would pass
  // unexamined, since the loop goes through the expected rows only.
  ASSERT_EQ(std::size(expected), SchemaCatalogue().size());
  // All the names are tried on each table, among them "@J" and "@PS", which no row above expects.
  // A system column that turns up unannounced is therefore reported, not just one that is missing.
  const QStringList systemNames = {"@I",          "@J", "@F7", "@F7DataCzas", "@F6",
                                   "@F6DataCzas", "@P", "@PS", "@UC"};
  for (const auto &e : expected) {
    SCOPED_TRACE(e.table);
    const CatalogueTable *t = FindCatalogueTable(QString::fromUtf8(e.table));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->folder, e.folder);
    EXPECT_EQ(t->idSource, e.id);
    std::set<std::string> got;
    for (const QString &n : systemNames)
      if (const FieldDef *f = t->def.findField(n))
        got.insert(S(f->name));
    EXPECT_EQ(got, e.system);
    if (const FieldDef *id = t->def.findField(QStringLiteral("@I"))) {
      // Holds in both directions: an AutoInc field needs the AutoInc source, and that source needs
      // such a field. With the lowest free number or the counter file the program supplies the
      // value, so the column is a plain Long.
      EXPECT_EQ(id->type == FieldType::AutoInc, e.id == I::AutoInc);
      if (e.id != I::AutoInc) {
        EXPECT_EQ(id->type, FieldType::Long);
      }
      // An empty name looks up the primary index, which carries no name of its own.
      EXPECT_NE(t->def.findIndex(QString()), nullptr) << "a table with @I has a primary index";
    }
    for (const char *stamp : {"@F7DataCzas", "@F6DataCzas"})
      if (const FieldDef *f = t->def.findField(QString::fromLatin1(stamp))) {
        EXPECT_EQ(f->type, FieldType::Timestamp);
      }
    EXPECT_FALSE(t->outName.isEmpty());
  }
}

TEST(SchemaCatalogue, NamesAreUniqueWithoutRegardToCase) {
  QSet<QString> tables;
  for (const auto &t : SchemaCatalogue()) {
    SCOPED_TRACE(S(t.def.name));
    // Names are folded with the Polish letters included, so two that differ only in the case of
    // such a letter count as the same.
    EXPECT_FALSE(tables.contains(FoldPolish(t.def.name)));
    tables.insert(FoldPolish(t.def.name));
    QSet<QString> fields, indexes;
    int primaries = 0;
    for (const auto &f : t.def.fields) {
      EXPECT_FALSE(fields.contains(FoldPolish(f.name))) << S(f.name);
      fields.insert(FoldPolish(f.name));
    }
    for (const auto &ix : t.def.indexes) {
      primaries += ix.primary ? 1 : 0;
      // The primary index has no name, so the rules for names below do not apply to it. It is only
      // counted.
      if (ix.primary)
        continue;
      EXPECT_FALSE(ix.name.isEmpty());
      EXPECT_FALSE(indexes.contains(FoldPolish(ix.name))) << S(ix.name);
      indexes.insert(FoldPolish(ix.name));
      for (const QString &fn : ix.fields)
        EXPECT_NE(t.def.findField(fn), nullptr) << S(fn);
    }
    // At most one, not exactly one: a primary index is required only of tables with an "@I"
    // column.
    EXPECT_LE(primaries, 1);
  }
}

TEST(SchemaCatalogue, LookupAndTheNamesOtherProgramsShare) {
  // Compares the addresses, so both spellings must lead to the same catalogue entry and not merely
  // to equal ones.
  EXPECT_EQ(FindCatalogueTable(QStringLiteral("firm.db")), FindCatalogueTable(QStringLiteral("FIRM.DB")));
  ASSERT_NE(FindCatalogueTable(QStringLiteral("nPRZELEW.db")), nullptr);
  // Whatever spelling is asked for, def.name gives the catalogue's own, "NPrzelew.DB". Code that
  // needs the declared name should take it from there.
  EXPECT_EQ(FindCatalogueTable(QStringLiteral("nprzelew.db"))->def.name, QStringLiteral("NPrzelew.DB"));
  EXPECT_EQ(FindCatalogueTable(QStringLiteral("OWNERS.DB"))->def.name, QStringLiteral("Owners.DB"));
  EXPECT_EQ(FindCatalogueTable(QStringLiteral("FAKTURY.DB")), nullptr);
  // An empty name is an ordinary miss and gives nullptr, like a table that is not in the
  // catalogue.
  EXPECT_EQ(FindCatalogueTable(QString()), nullptr);

  const QString nbsp(QChar(0x00A0));
  // These index names end in U+00A0. Replacing it with a plain blank in the catalogue would look
  // the same on screen and still break the lookup.
  const std::pair<const char *, QString> shared[] = {{"KONTRADR.DB", QStringLiteral("IKontr") + nbsp},
                                                     {"GRKONTR.DB", QStringLiteral("Nazwa") + nbsp},
                                                     {"ZESTAW.DB", QStringLiteral("Nazwa") + nbsp}};
  for (const auto &[table, index] : shared) {
    const CatalogueTable *t = FindCatalogueTable(QString::fromLatin1(table));
    ASSERT_NE(t, nullptr);
    const IndexDef *ix = t->def.findIndex(index);
    ASSERT_NE(ix, nullptr) << table;
    EXPECT_EQ(ix->name, index);
    // The same name with a plain blank is another index.
    EXPECT_EQ(t->def.findIndex(index.left(index.size() - 1) + QLatin1Char(' ')), nullptr);
  }

  // Text fields of the transfer row keep the widths the printouts and exports count on.
  const TableDef &przelew = FindCatalogueTable(QStringLiteral("NPrzelew.DB"))->def;
  const std::map<std::string, int> widths = {{"Nr rachunku zleceniodawcy", 52},
                                             {"Nr rachunku odbiorcy", 44},
                                             {"Nazwa odbiorcy 1", 54},
                                             {"Tytułem 2", 54},
                                             {"Nr banku", 8},
                                             {"Identyfikator uzupełn.", 14}};
  // Going through std::string keeps the UTF-8 bytes of names such as "Tytułem 2", which
  // fromStdString decodes again.
  for (const auto &[name, width] : widths) {
    const FieldDef *f = przelew.findField(QString::fromStdString(name));
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->size, width) << name;
  }
  EXPECT_EQ(przelew.findField(QStringLiteral("Kwota"))->type, FieldType::Money);
  EXPECT_EQ(przelew.findField(QStringLiteral("Odbiorca")), nullptr) << "lookup fields are not stored";
}

} // namespace
} // namespace dz
