// A PDF file's text as pdftotext reads it, in its layout.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace dz::test {

inline QString PdfText(const QString &pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Overprinted boxes space the characters out: texts are compared without blanks.
inline QString Squeezed(QString s) {
  return s.remove(QRegularExpression(QStringLiteral("\\s")));
}

} // namespace dz::test
