// The list page both preview benchmarks use: 20,000 rows of a list printout written as the page
// file "_zest00011.htm" of a temporary work folder.
#pragma once

#include "foundation/codepage.h"
#include "foundation/progvars.h"

#include <QFile>
#include <QTemporaryDir>

namespace dz::bench {

constexpr int kRows = 20000;

// A list printout's page: a header row, then rows of five cells in alternating shades.
inline QByteArray ListPage() {
  QString html = QStringLiteral("<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; "
                                "charset=windows-1250\">\r\n<TITLE>Lista</TITLE>\r\n</HEAD>\r\n<BODY>\r\n"
                                "<TABLE width=100% border=1 cellspacing=0 cellpadding=1>\r\n"
                                "<TR><TD bgcolor=#bcbcbc>Lp.</TD><TD bgcolor=#bcbcbc>Skrót</TD>"
                                "<TD bgcolor=#bcbcbc>Nazwa</TD><TD bgcolor=#bcbcbc>Miejscowość</TD>"
                                "<TD bgcolor=#bcbcbc align=right>Kwota</TD></TR>\r\n");
  for (int i = 1; i <= kRows; ++i) {
    const QString shade = i % 2 ? QStringLiteral("#ffffff") : QStringLiteral("#ececec");
    html += QStringLiteral(
                "<TR><TD bgcolor=%1>%2</TD><TD bgcolor=%1>KONTR%2</TD><TD bgcolor=%1>Zakład Usługowy "
                "Żółw nr %2</TD><TD bgcolor=%1>Łódź</TD><TD bgcolor=%1 align=right>%3,%4</TD></TR>\r\n")
                .arg(shade)
                .arg(i)
                .arg(i * 7 % 100000)
                .arg(i % 100, 2, 10, QLatin1Char('0'));
  }
  html += QStringLiteral("</TABLE>\r\n</BODY>\r\n</HTML>\r\n");
  return ToCp1250(html);
}

struct PageFile {
  PageFile() {
    Vars().WorkDir = dir.path();
    path = dir.filePath(QStringLiteral("_zest00011.htm"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(ListPage());
  }
  QTemporaryDir dir;
  QString path;
};

inline PageFile &Page() {
  static PageFile page;
  return page;
}

} // namespace dz::bench
