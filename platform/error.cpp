/*
 * Stores the text as UTF-8 too, so what() points at owned memory.
 */
#include "platform/error.h"

namespace dz {

Error::Error(QString text, QString detail)
    : text_(std::move(text)), detail_(std::move(detail)), utf8_(text_.toStdString()) {}

const char *Error::what() const noexcept {
  return utf8_.c_str();
}

} // namespace dz
