// The cash program's conversion page.
#include "converter/ui/cash_conversion_page.h"

namespace dz {

TMigrat9F::TMigrat9F(T_KDM &kdm, QWidget *parent)
    : DosContractorPage(
          kdm, QStringLiteral("Konwersja danych z programu Glimor Kasa dla DOS wersja 3.7x"),
          {QStringLiteral("Kontrahenci"), QStringLiteral("Rodzaje kas"), QStringLiteral("Raporty kasowe")},
          parent) {}

ConversionOutcome TMigrat9F::Convert(const ConversionHost &host) {
  return ConvertCashProgram(Folder(), Options(), kdm_, host, state_);
}

void TMigrat9F::PageShown() {
  DosContractorPage::PageShown();
  // This page keeps the plain caption of its window.
  setWindowTitle(QStringLiteral("Migrater"));
}

void TMigrat9F::PageClosed() {
  DosContractorPage::PageClosed();
  state_.kinds.clear();
}

} // namespace dz
