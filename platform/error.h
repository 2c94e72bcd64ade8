// Base of the program's exceptions: every failure the user may see carries its Polish text,
// and optionally a detail for the log or the expandable part of the error box.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace dz {

class Error : public std::exception {
public:
  explicit Error(QString text, QString detail = {});
  const char *what() const noexcept override;
  const QString &text() const { return text_; }
  const QString &detail() const { return detail_; }

private:
  QString text_;
  QString detail_;
  std::string utf8_;
};

// A user's refusal or a Before-event's veto: ends an operation without any message.
class Abort : public std::exception {
public:
  const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace dz
