// The selection triples of "Warunek1" and the quoted column lists of a report definition: what the
// selection dialog and the report window write reads back unchanged, older texts read as before.

#include "data/report_definitions.h"
#include "data/selection_triples.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

// The literals in this test hold Polish letters, so they are decoded as UTF-8 explicitly and do
// not depend on a default conversion.
QString u(const char *s) {
  return QString::fromUtf8(s);
}

using Triples = std::vector<SelectionTriple>;

TEST(SelectionTriples, ReadAsStored) {
  struct Case {
    const char *stored;
    Triples read;
  };
  // Shared by the first two cases, so the text with the final comma and the one without must give
  // equal triples.
  const Triples two{{u("zaczyna się od"), u("Kow"), u("Nazwa odbiorcy 1")}, {u(">="), u("100"), u("Kwota")}};
  // Items are taken in groups of three, and an incomplete group at the end is dropped: five items,
  // the last one unclosed, give one triple. An empty item still counts, so a condition without a
  // value keeps its place in the triple, and a doubled quote inside an item reads as one quote.
  const Case cases[] = {
      {"\"zaczyna się od\",\"Kow\",\"Nazwa odbiorcy 1\",\">=\",\"100\",\"Kwota\",", two},
      {"\"zaczyna się od\",\"Kow\",\"Nazwa odbiorcy 1\",\">=\",\"100\",\"Kwota\"", two}, // no final comma
      {"\"jest puste\",\"\",\"Tytułem 1\",", {{u("jest puste"), QString(), u("Tytułem 1")}}},
      {"\"=\",\"\",\"\"", {{u("="), QString(), QString()}}},
      {"", {}},
      {",", {}},
      {"\"=\",\"5\",", {}},                                                // an unfinished triple
      {"\"=\",\"5\",\"Kwota\",\"<\",\"9", {{u("="), u("5"), u("Kwota")}}}, // an unclosed item
      {"\"=\",\"O\"\"Brien\",\"Nazwa\",", {{u("="), u("O\"Brien"), u("Nazwa")}}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ReadSelectionTriples(u(c.stored)), c.read) << c.stored;
}

TEST(SelectionTriples, WrittenAndReadBackUnchanged) {
  // The values are chosen to collide with the format itself: a lone quote, two quotes, and a text
  // holding the very sequence that separates two items. Without escaping in the writer, the last
  // would come back as two items and shift the rest of the triple.
  const Triples cases[] = {
      {},
      {{u("="), u("01-02-2011"), u("Data")}},
      {{u("zawiera"), u("\"Kowalski\" i s-ka"), u("Nazwa odbiorcy 1")},
       {u("jest puste"), QString(), u("Tytułem 1")}},
      {{u("="), u("\""), u("Nazwa")}, {u("<>"), u("\"\""), u("Nazwa")}, {u("="), u("a\",\"b"), u("Nazwa")}},
  };
  for (const Triples &triples : cases) {
    const QString written = WriteSelectionTriples(triples);
    EXPECT_EQ(ReadSelectionTriples(written), triples) << written.toStdString();
    // The empty list is exempt because it has no item for a comma to follow.
    EXPECT_TRUE(triples.empty() || written.endsWith(u("\","))) << "each item followed by a comma";
  }
  EXPECT_EQ(WriteSelectionTriples({{u(">="), u("100"), u("Kwota")}}), u("\">=\",\"100\",\"Kwota\","));
}

TEST(QuotedLists, ReadUntilNoCompleteItemIsLeft) {
  struct Case {
    const char *stored;
    QStringList read;
  };
  // There is no grouping here, so each closed item counts by itself: an unclosed second item
  // leaves a list of one.
  const Case cases[] = {
      {"\"Nazwa odbiorcy\",\"Suma_Kwota\"", {u("Nazwa odbiorcy"), u("Suma_Kwota")}},
      {"\"Lp.\",\"Data\",", {u("Lp."), u("Data")}}, // a lone comma after the last item
      {"\"Data\",\"Kwo", {u("Data")}},
      {"", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ReadQuotedList(u(c.stored)), c.read) << c.stored;
  // Unlike the triples, a written list has no comma after its last item, and an empty list gives
  // the empty text.
  EXPECT_EQ(WriteQuotedList({u("Data"), u("Suma_Kwota")}), u("\"Data\",\"Suma_Kwota\""));
  EXPECT_EQ(WriteQuotedList({}), QString());
}

} // namespace
} // namespace dz
