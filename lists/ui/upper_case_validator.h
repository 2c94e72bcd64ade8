// Names and passwords are typed in capitals, as the logon takes them: an edit with this validator
// turns what is typed into Polish upper case.
#pragma once

#include "foundation/polish_text.h"

#include <QValidator>

namespace dz {

class UpperCaseValidator : public QValidator {
public:
  using QValidator::QValidator;
  State validate(QString &input, int &) const override {
    input = UpperCasePL(input);
    return Acceptable;
  }
};

} // namespace dz
