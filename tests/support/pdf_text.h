// A PDF file's text as pdftotext reads it, in its layout.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include "support/patience.h"

namespace dz::test {

inline QString PdfText(const QString &pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  p.waitForFinished(dz::test::kPatienceMs);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Overprinted boxes space the characters out: texts are compared without blanks.
inline QString Squeezed(QString s) {
  return s.remove(QRegularExpression(QStringLiteral("\\s")));
}

} // namespace dz::test
