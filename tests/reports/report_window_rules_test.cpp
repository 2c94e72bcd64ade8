// The report window's rules without widgets: the column-list edits around "Lp.", the insert
// button's choice, the placeholders of the header and footer, and the grid columns a result takes
// from the definition's font, size and column properties and gives back.
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "reports/report_texts.h"
#include "reports/report_window_rules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace dz {
namespace {

QString u(const char *s) {
  return QString::fromUtf8(s);
}

QStringList L(std::initializer_list<const char *> items) {
  QStringList out;
  for (const char *i : items)
    out << u(i);
  return out;
}

TEST(ReportColumnLists, EditsKeepTheRowNumberAtTheTop) {
  QStringList active = L({"Kwota"});
  EXPECT_TRUE(AddActiveColumn(active, u("Data")));
  EXPECT_TRUE(AddActiveColumn(active, u("Lp.")));
  EXPECT_EQ(active, L({"Lp.", "Kwota", "Data"}));
  EXPECT_FALSE(AddActiveColumn(active, u("Kwota"))); // already active: nothing changes
  EXPECT_EQ(active, L({"Lp.", "Kwota", "Data"}));

  EXPECT_EQ(AllActiveColumns(L({"Data", "Kwota", "Lp.", "Tytułem 1"})),
            L({"Lp.", "Data", "Kwota", "Tytułem 1"}));
  EXPECT_EQ(AllActiveColumns(L({"Data", "Kwota"})), L({"Data", "Kwota"}));

  struct Move {
    int row, step;
    std::optional<int> result;
    const char *after[3];
  } moves[] = {
      {2, -1, 1, {"Lp.", "Data", "Kwota"}},            // up
      {1, -1, std::nullopt, {"Lp.", "Data", "Kwota"}}, // never above "Lp."
      {0, 1, std::nullopt, {"Lp.", "Data", "Kwota"}},  // "Lp." never moves down
      {1, 1, 2, {"Lp.", "Kwota", "Data"}},             // down
      {2, 1, std::nullopt, {"Lp.", "Kwota", "Data"}},  // already last
  };
  for (const Move &m : moves) {
    EXPECT_EQ(MoveActiveColumn(active, m.row, m.step), m.result) << m.row << " " << m.step;
    EXPECT_EQ(active, L({m.after[0], m.after[1], m.after[2]}));
  }

  EXPECT_EQ(RemoveActiveColumn(active, 2), 1); // the last: the selection goes to the new last
  EXPECT_EQ(RemoveActiveColumn(active, 0), 0);
  EXPECT_EQ(active, L({"Kwota"}));
  EXPECT_EQ(RemoveActiveColumn(active, 0), std::nullopt); // the only one stays
  EXPECT_EQ(active, L({"Kwota"}));
}

TEST(ReportInsertButton, TheMenuOnlyWithASetAndABrowsingTable) {
  struct Case {
    int set;
    DatasetState state;
    bool paste;
    ReportInsertChoice choice;
  } cases[] = {
      {0, DatasetState::Browse, false, ReportInsertChoice::Direct},
      {0, DatasetState::Edit, false, ReportInsertChoice::Direct},
      {8, DatasetState::Browse, false, ReportInsertChoice::Menu},
      {6, DatasetState::Browse, true, ReportInsertChoice::Direct},
      {8, DatasetState::Edit, false, ReportInsertChoice::Nothing},
      {8, DatasetState::Insert, true, ReportInsertChoice::Nothing},
  };
  for (const Case &c : cases)
    EXPECT_EQ(NavigatorInsertChoice(c.set, c.state, c.paste), c.choice) << c.set << " " << int(c.state);
}

TEST(ReportPlaceholders, TheCaptionUpToItsBrace) {
  ASSERT_EQ(ReportPlaceholderCaptions().size(), 6);
  EXPECT_EQ(ReportPlaceholderOf(ReportPlaceholderCaptions()[4]), u("{OKRES}"));
  EXPECT_EQ(ReportPlaceholderOf(u("{&FILTR} - bieżący filtr okna (F4)")), u("{FILTR}"));
  EXPECT_EQ(ReportRtfFileName(u("/dane/firma1"), 3), u("/dane/firma1/z3.rtf"));
}

class ReportGridColumnsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = std::make_unique<Database>(dir.path());
    TableDef def;
    def.name = QStringLiteral("Z1W.DB");
    def.fields = {{u("Nazwa odbiorcy 1"), FieldType::Alpha, 40}, {u("Suma_Kwota"), FieldType::Money}};
    db->createTable(def);
    result = std::make_unique<Dataset>(db.get());
    result->setTableName(def.name);
    result->open();
    result->fieldByName(u("Nazwa odbiorcy 1")).setDisplayLabel(u("Nazwa odbiorcy"));
  }
  std::vector<StoredColumn> Columns(const QString &font, int size, const QString &definitions) {
    return ReportGridColumns(*result, font, size, definitions, u("Sans"), [](const Field &) { return 99; });
  }
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Dataset> result;
};

TEST_F(ReportGridColumnsTest, TheDefinitionsFontAndSizeWinOverTheColumnProperties) {
  ReportColumnProperties kwota;
  kwota.fieldName = u("SUMA_KWOTA"); // compared in upper case
  kwota.title = u("Razem zł");
  kwota.alignment = 1;
  kwota.width = 120;
  kwota.background = 255;
  kwota.fontName = u("Courier New");
  kwota.fontSize = 12;
  kwota.fontStyle = 1;
  kwota.fontColor = 128;
  ReportColumnProperties gone;
  gone.fieldName = u("Data"); // a column the report no longer has
  gone.width = 300;
  const QString definitions = WriteColumnDefinitions({gone, kwota});

  // The built-in reports: "Arial" 7 whatever the properties say.
  const std::vector<StoredColumn> forced = Columns(u("Arial"), 7, definitions);
  ASSERT_EQ(forced.size(), 2u);
  for (const StoredColumn &c : forced) {
    EXPECT_EQ(c.look.fontName, u("Arial"));
    EXPECT_EQ(c.look.fontSize, 7);
  }
  EXPECT_EQ(forced[0].title, u("Nazwa odbiorcy")); // no group: the default look
  EXPECT_EQ(forced[0].look.width, 99);
  EXPECT_EQ(forced[1].title, u("Razem zł"));
  EXPECT_EQ(forced[1].look.width, 120);
  EXPECT_EQ(forced[1].look.alignment, ColumnRight);
  EXPECT_EQ(forced[1].look.color, 255);
  EXPECT_EQ(forced[1].look.fontStyle, 1);
  EXPECT_EQ(forced[1].look.fontColor, 128);

  // Without them each column keeps its own font; size 8 where nothing says otherwise.
  const std::vector<StoredColumn> free = Columns({}, 0, definitions);
  EXPECT_EQ(free[0].look.fontName, u("Sans"));
  EXPECT_EQ(free[0].look.fontSize, 8);
  EXPECT_EQ(free[1].look.fontName, u("Courier New"));
  EXPECT_EQ(free[1].look.fontSize, 12);

  // What the grid gives back reads as it was written, column by column in grid order.
  const std::vector<ReportColumnProperties> back = ReadColumnDefinitions(ReportColumnDefinitionsOf(free));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].fieldName, u("Nazwa odbiorcy 1"));
  EXPECT_EQ(back[1].title, u("Razem zł"));
  EXPECT_EQ(back[1].fontName, u("Courier New"));
  EXPECT_EQ(back[1].width, 120);
}

TEST(ReportGridColumnsLimit, MoreThan255ColumnsAreRefused) {
  QTemporaryDir dir;
  Database db(dir.path());
  TableDef def;
  def.name = QStringLiteral("SZEROKA.DB");
  for (int i = 0; i < 256; ++i)
    def.fields.push_back({QStringLiteral("P%1").arg(i), FieldType::Long});
  db.createTable(def);
  Dataset wide(&db);
  wide.setTableName(def.name);
  wide.open();
  try {
    ReportGridColumns(wide, {}, 0, {}, u("Sans"), {});
    ADD_FAILURE() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), u("Przekroczony zakres MaxFieldCount"));
  }
}

} // namespace
} // namespace dz
