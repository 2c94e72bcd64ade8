// The conversion pages of the DOS programs: the transfer program 6.2 (TMigrat4F) and the ledger's
// contractors 5.8x (TMigrat8F), each made when first asked for and kept for the run.
#pragma once

#include "converter/ui/conversion_page.h"
#include "converter/ui/migrat_pages.h"

#include <memory>

namespace dz {

class T_KDM;
class TMigrat9F;

// A page converting into the firm's contractors: the register is closed with the page.
class DosContractorPage : public ConversionPage {
public:
  DosContractorPage(T_KDM &kdm, const QString &title, const QStringList &parts, QWidget *parent)
      : ConversionPage(title, parts, parent), kdm_(kdm) {}

protected:
  void PageClosed() override;

  T_KDM &kdm_;
};

class TMigrat4F : public DosContractorPage {
  Q_OBJECT
public:
  explicit TMigrat4F(T_KDM &kdm, QWidget *parent = nullptr);

protected:
  ConversionOutcome Convert(const ConversionHost &host) override;
};

class TMigrat8F : public DosContractorPage {
  Q_OBJECT
public:
  explicit TMigrat8F(T_KDM &kdm, QWidget *parent = nullptr);

protected:
  ConversionOutcome Convert(const ConversionHost &host) override;
};

// Hands a request of the wizard to the page of its kind; false for a kind without a page here.
class DosConversionPages {
public:
  explicit DosConversionPages(T_KDM &kdm);
  ~DosConversionPages();
  bool Show(const ConversionRequest &request);

private:
  T_KDM &kdm_;
  std::unique_ptr<TMigrat4F> transfer_;
  std::unique_ptr<TMigrat8F> ledger_;
  std::unique_ptr<TMigrat9F> cash_;
  std::unique_ptr<ConversionPage> sales_;
};

} // namespace dz
