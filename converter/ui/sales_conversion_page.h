// The conversion page of the DOS sales/invoices/cash program 3.8x (TMigrat5F): the contractors and,
// for the invoicing product with "Asortymenty" ticked, the assortment with its lookup tables.
#pragma once

#include "converter/sales_conversion.h"
#include "converter/ui/dos_conversion_pages.h"

namespace dz {

class TMigrat5F : public DosContractorPage {
  Q_OBJECT
public:
  explicit TMigrat5F(T_KDM &kdm, QWidget *parent = nullptr);

protected:
  ConversionOutcome Convert(const ConversionHost &host) override;
  void PageShown() override;

private:
  SalesCounters counters_;
};

} // namespace dz
