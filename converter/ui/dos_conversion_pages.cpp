// The conversion pages of the transfer program and of the ledger's contractors.
#include "converter/ui/dos_conversion_pages.h"
#include "converter/ui/cash_conversion_page.h"
#include "converter/ui/sales_conversion_page.h"

#include "data/kdm.h"
#include "foundation/progvars.h"

namespace dz {

// Ties each kind of source to its page and each page to its conversion function.
// DosConversionPages::Show picks the page by the request's kind, creates it on first use and
// passes on folder, return page and options; the page's Convert later reads them back through
// Folder() and Options(). The pages work on the one T_KDM given to the constructor, which must
// outlive them.
void DosContractorPage::PageClosed() {
  kdm_.KontrT.close();
}

TMigrat4F::TMigrat4F(T_KDM &kdm, QWidget *parent)
    : DosContractorPage(kdm, QStringLiteral("Konwersja danych z programu Glimor Veririv dla DOS wersja 6.2"),
                        {QStringLiteral("Kontrahenci"), QStringLiteral("Banki")}, parent) {}

ConversionOutcome TMigrat4F::Convert(const ConversionHost &host) {
  return ConvertTransferProgram(Folder(), Options(), kdm_, host);
}

TMigrat8F::TMigrat8F(T_KDM &kdm, QWidget *parent)
    : DosContractorPage(kdm, QStringLiteral("Konwersja danych z programu Glimor Księga dla DOS wersja 5.8x"),
                        {QStringLiteral("Kontrahenci")}, parent) {}

ConversionOutcome TMigrat8F::Convert(const ConversionHost &host) {
  // The source file's name is not part of the stored request: it is read from the program's
  // variables at the moment the run starts.
  return ConvertLedgerContractors(Folder(), Vars().ConvSourceFile, Options(), kdm_, host);
}

DosConversionPages::DosConversionPages(T_KDM &kdm) : kdm_(kdm) {}
// Defined here, where TMigrat9F is a complete type; the header only declares it, and unique_ptr
// needs the full class to delete it.
DosConversionPages::~DosConversionPages() = default;

bool DosConversionPages::Show(const ConversionRequest &request) {
  ConversionPage *page = nullptr;
  if (request.kind == kSourceTransfer) {
    if (!transfer_)
      transfer_ = std::make_unique<TMigrat4F>(kdm_);
    page = transfer_.get();
  } else if (request.kind == kSourceLedger) {
    if (!ledger_)
      ledger_ = std::make_unique<TMigrat8F>(kdm_);
    page = ledger_.get();
  } else if (request.kind == kSourceCash) {
    if (!cash_)
      cash_ = std::make_unique<TMigrat9F>(kdm_);
    page = cash_.get();
  } else if (request.kind == kSourceSales) {
    if (!sales_)
      sales_ = std::make_unique<TMigrat5F>(kdm_);
    page = sales_.get();
  } else {
    // An unknown kind leaves before any page is created or shown.
    return false;
  }
  page->ShowForFolder(request.folder, request.returnPage, request.options);
  return true;
}

} // namespace dz
