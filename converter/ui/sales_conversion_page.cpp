// The conversion page of the sales program.
#include "converter/ui/sales_conversion_page.h"

#include <QLabel>
#include <QProgressBar>

namespace dz {

TMigrat5F::TMigrat5F(T_KDM &kdm, QWidget *parent)
    : DosContractorPage(
          kdm, QStringLiteral("Konwersja danych z programu Glimor Sprzedaż/Faktury/Kasa dla DOS wersja 3.8x"),
          {QStringLiteral("Kontrahenci"), QStringLiteral("Asortymenty"), QStringLiteral("Jednostki"),
           QStringLiteral("SWW/KU"), QStringLiteral("Grupy")},
          parent) {}

void TMigrat5F::PageShown() {
  DosContractorPage::PageShown();
  // The assortment's parts only when it is to be moved.
  for (int part : {kSalesAssortment, kSalesUnits, kSalesSww, kSalesGroups}) {
    PartLabel(part)->setVisible(Options().assortment);
    PartBar(part)->setVisible(Options().assortment);
  }
}

ConversionOutcome TMigrat5F::Convert(const ConversionHost &host) {
  return ConvertSalesProgram(Folder(), Options(), kdm_, host, counters_);
}

} // namespace dz
