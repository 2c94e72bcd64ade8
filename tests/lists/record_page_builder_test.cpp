// The record pages' builder: captions as wide and high as their texts, so neither the control
// beside nor the row below covers them once the page's captions are fitted; each caption's Alt
// key leads to its control; each data control is registered with its field.
#include "foundation/files.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/db_edits.h"
#include "lists/ui/record_page_builder.h"
#include "support/window_checks.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

using namespace dz;

TEST(RecordPageBuilder, CaptionsShowWholeBesideAndAboveTheirControls) {
  for (qreal points : {8.0, 9.0, 12.0}) {
    QWidget window;
    QFont font = window.font();
    font.setPointSizeF(points);
    font.setBold(true);
    window.setFont(font);
    window.resize(ScaleToScreen(500), ScaleToScreen(300));
    FieldBindings fields;
    const RecordPageBuilder page(&window, window.font(), &fields);
    const int labelX = ScaleToScreen(10), editX = ScaleToScreen(100), row = ScaleToScreen(26);
    int y = ScaleToScreen(10);
    std::vector<std::pair<QLabel *, ZDBEdit *>> rows;
    // Captions beside their controls, one wider than the room left for it.
    for (const char *caption : {"Skrót:", "Nazwa i adres:", "Grupa praw dostępu"}) {
      ZDBEdit *e = page.Edit(QStringLiteral("Edit%1").arg(rows.size()), editX, y, 200,
                             QStringLiteral("Pole%1").arg(rows.size()));
      rows.emplace_back(page.Label(QString::fromUtf8(caption), labelX, y, e), e);
      y += row;
    }
    // A caption over the control of the next row.
    page.Label(QString::fromUtf8("Pełna nazwa i adres"), labelX, y);
    y += row;
    page.Edit(QStringLiteral("Nazwa1"), labelX, y, 385, QStringLiteral("Nazwa 1"));
    FitCaptions(&window);
    const QStringList cramped = test::CrampedTexts(&window);
    EXPECT_TRUE(cramped.isEmpty()) << points << "pt: " << cramped.join(QStringLiteral("\n")).toStdString();
    for (const auto &[label, edit] : rows) {
      EXPECT_EQ(label->buddy(), edit) << label->text().toStdString();
      EXPECT_FALSE(label->font().bold()) << "the group box's bold caption font stays on its title";
    }
    ASSERT_EQ(fields.Items().size(), 4u);
    EXPECT_EQ(fields.Items()[0].first, rows[0].second);
    EXPECT_EQ(fields.Items()[0].second, QStringLiteral("Pole0"));
  }
}

} // namespace
