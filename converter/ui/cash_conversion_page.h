// The conversion page of the DOS cash program (TMigrat9F): the contractors, the cash kinds, and the
// reports' label over the documents' bar. Its kind table lives while the page is open.
#pragma once

#include "converter/cash_conversion.h"
#include "converter/ui/dos_conversion_pages.h"

namespace dz {

class TMigrat9F : public DosContractorPage {
  Q_OBJECT
public:
  explicit TMigrat9F(T_KDM &kdm, QWidget *parent = nullptr);

  const CashPageState &State() const { return state_; }

protected:
  ConversionOutcome Convert(const ConversionHost &host) override;
  void PageShown() override;
  void PageClosed() override;

private:
  CashPageState state_;
};

} // namespace dz
