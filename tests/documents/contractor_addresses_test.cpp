// Labels and envelopes of contractors saved as the contractors register saves them: the short name
// first (which the full data takes as its copy), then the name and address lines of the record page.
// The label and the envelope carry the name, the street and the town.
#include "data/kdm_fixture.h"
#include "documents/address_labels.h"
#include "documents/envelopes.h"
#include "foundation/codepage.h"
#include "registers/contractor_rules.h"

#include <QFile>

namespace dz::test {
namespace {

class SilentPreview : public DocumentPreview {
public:
  void SetPageDefaults(int, int, int, int, int, int, const QString &, int, int, int, int, int,
                       bool) override {}
  void AddDocument(const QString &) override {}
  QString ShowDocument(int, int, const QString &fileName, uint16_t) override {
    shown = fileName;
    return fileName;
  }
  QString shown;
};

QString PageText(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? FromCp1250(f.readAll()) : QString();
}

QString Address(Dataset &row) {
  QString text;
  ContractorAddressBlock(row, text);
  return text;
}

class ContractorAddressesTest : public KdmTest {
protected:
  void SetUp() override {
    KdmTest::SetUp();
    MakeFirmTables();
    Vars().WorkDir = Path("work");
    ASSERT_TRUE(QDir().mkpath(Vars().WorkDir));
    Insert({{"Skrot", u("ŻUREK")},
            {"Nazwa 1", u("Hurtownia Żurek Sp. z o.o.")},
            {"Nazwa 2", u("ul. Długa 5, 00-950 Warszawa")}});
  }
};

TEST_F(ContractorAddressesTest, AContractorTypedTheUsualWayGetsItsStreetAndTownOnLabelAndEnvelope) {
  ZTable &t = Kontr();
  ASSERT_EQ(t.fieldByName("Dane").asString(), u("ŻUREK")); // the copy of the short name
  for (bool envelope : {false, true}) {
    SilentPreview preview;
    if (envelope) {
      TKopertaHTML(t, Address, false, true, true, false, {}, EnvelopeSender{{u("Nadawca")}, {}, 1})
          .Show(789, QStringLiteral("Skrot"), preview, 100);
    } else {
      TAdresHTML(t, Address).Show(775, preview);
    }
    const QString page = PageText(preview.shown);
    EXPECT_TRUE(page.contains(u("<div class=\"adres\">Hurtownia Żurek Sp. z o.o.<BR>ul. Długa 5, 00-950 "
                                "Warszawa</div>")))
        << (envelope ? "envelope: " : "label: ") << page.toStdString();
  }
}

} // namespace
} // namespace dz::test
