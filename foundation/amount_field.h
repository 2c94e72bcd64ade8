// The text of an amount field as templates and reports print it: the number of decimals taken from
// the field's display format, a decimal comma and no-break spaces between thousands.
#pragma once

#include "foundation/money.h"

#include <QString>
#include <optional>

namespace dz {

// The digit placeholders ('0' and '#') after the '.' of the format's first section (the text
// before the first ';'); 0 when that section has no '.', 2 when there is no format at all. Other
// characters there (a currency sign, blanks, quoted text) are no decimals.
int AmountFormatDecimals(const QString &displayFormat);

// A null value gives "0,00"; any other the value with the format's decimals, or with more when the
// value holds more (at most four), so that no part of a stored amount is lost from a printout.
QString FormatAmountField(const std::optional<Money> &value, const QString &displayFormat);

} // namespace dz
