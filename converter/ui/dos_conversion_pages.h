// The conversion pages of the DOS programs: the transfer program 6.2 (TMigrat4F) and the ledger's
// contractors 5.8x (TMigrat8F), each made when first asked for and kept for the run.
#pragma once

#include "converter/ui/conversion_page.h"
#include "converter/ui/migrat_pages.h"

#include <memory>

namespace dz {

class T_KDM;

class TMigrat4F : public ConversionPage {
  Q_OBJECT
public:
  explicit TMigrat4F(T_KDM &kdm, QWidget *parent = nullptr);

protected:
  ConversionOutcome Convert(const ConversionHost &host) override;
  void PageClosed() override;

private:
  T_KDM &kdm_;
};

class TMigrat8F : public ConversionPage {
  Q_OBJECT
public:
  explicit TMigrat8F(T_KDM &kdm, QWidget *parent = nullptr);

protected:
  ConversionOutcome Convert(const ConversionHost &host) override;
  void PageClosed() override;

private:
  T_KDM &kdm_;
};

// Hands a request of the wizard to the page of its kind; false for a kind without a page here.
class DosConversionPages {
public:
  explicit DosConversionPages(T_KDM &kdm) : kdm_(kdm) {}
  bool Show(const ConversionRequest &request);
  ConversionPage *Current() const { return current_; }

private:
  T_KDM &kdm_;
  std::unique_ptr<TMigrat4F> transfer_;
  std::unique_ptr<TMigrat8F> ledger_;
  ConversionPage *current_ = nullptr;
};

} // namespace dz
