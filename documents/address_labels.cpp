/*
 * Builds an HTML page of addresses, two labels to a row, and hands it to the preview. Show sets
 * the page defaults, registers the document, has WritePage create the file, and only then displays
 * it. WritePage collects the whole page in one string while it walks the table, and writes the
 * file once at the end. WriteLabel reads the table's current row and does not move on, so
 * WritePage steps the table after each label.
 */
#include "documents/address_labels.h"

#include "foundation/codepage.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "platform/db_dataset.h"
#include "platform/error.h"

#include <QFile>

namespace dz {

namespace {

const QString kTitle = QStringLiteral("Adresy");
const QString kEnd = QStringLiteral("\r\n");

const QString kCorners = QStringLiteral("<TD width=2% align=left>.</TD><TD width=44%>&nbsp;</TD><TD width=2% "
                                        "align=right>.</TD>");
const QString kEmptyLabel = QStringLiteral("<TD colspan=3>&nbsp;</TD>");

} // namespace

TAdresHTML::TAdresHTML(Dataset &table, AddressOf address) : table_(table), address_(std::move(address)) {}

void TAdresHTML::Show(int kind, DocumentPreview &preview) {
  preview.SetPageDefaults(kind, 10, 10, 10, 10, 0, QStringLiteral("Arial"), 10, 1, 2, 3, 0, false);
  const int number = 1;
  // With number 1 the digits are "0001", so the title reads "[0001] Adresy" and the file is named
  // "_adr00011.htm".
  const QString digits = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
  preview.AddDocument(QStringLiteral("[") + digits + QStringLiteral("] ") + kTitle);
  const QString file = JoinPath(Vars().WorkDir, QStringLiteral("_adr") + digits + QStringLiteral("1.htm"));
  WritePage(file);
  preview.ShowDocument(kind, 0, file, 6);
}

void TAdresHTML::WriteLabel(QString &out) {
  // Three cells, as in kCorners, so that the address stands under the wide middle cell.
  out += QStringLiteral("<TD></TD><TD valign=top> ") + kEnd;
  out += address_ ? address_(table_) : QString();
  out += kEnd + QStringLiteral("</TD><TD></TD>") + kEnd;
}

void TAdresHTML::WritePage(const QString &path) {
  QString out;
  auto line = [&out](const QString &text) { out += text + kEnd; };
  for (const char *head :
       {"<HTML>", "<HEAD>",
        "  <META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=windows-1250\">",
        "  <TITLE>Adresy</TITLE>", "  <STYLE type=\"text/css\">", "    .serial{font:Arial; font-size:6pt}",
        "    .adres{font:Arial; font-size:13pt}", "  </STYLE>", "</HEAD>", "<BODY>", "<BASEFONT=+1>",
        "<TABLE width=100% cellspacing=2 cellpadding=2 ALIGN=center>"})
    line(QString::fromLatin1(head));
  {
    ControlsDisabled still(table_);
    const int labels = table_.recordCount();
    // Rounds up: 5 labels need 3 rows, and the right half of the third is filled with kEmptyLabel.
    const int rows = (labels + 1) / 2;
    const bool odd = labels % 2 != 0;
    table_.first();
    ProgressRun progress(10, rows, kTitle, false, QStringLiteral("Generowanie wydruku"));
    for (int i = 0; i < rows && !table_.eof(); ++i) {
      const bool lastRow = i == rows - 1;
      line(QStringLiteral("<TR>"));
      line(kCorners);
      // The gap between the two columns is one cell, written once. Every label row makes two HTML
      // rows, so 3 label rows need a rowspan of 6.
      if (i == 0)
        line(QStringLiteral("<TD width=4% rowspan=%1>&nbsp;</TD>").arg(2 * rows));
      line(lastRow && odd ? kEmptyLabel : kCorners);
      line(QStringLiteral("</TR>"));
      line(QStringLiteral("<TR>"));
      WriteLabel(out);
      table_.next();
      if (lastRow && odd) {
        line(kEmptyLabel);
      } else {
        WriteLabel(out);
        table_.next();
      }
      line(QStringLiteral("</TR>"));
      ProgressStep();
      // Leaving the loop early still runs the closing tags and the file write, so the labels made
      // so far can be shown.
      if (ProgressBreakRequested())
        break;
    }
  }
  line(QStringLiteral("</TABLE>"));
  line(QStringLiteral("</BODY>"));
  line(QStringLiteral("</HTML>"));

  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Error(QStringLiteral("Błąd zapisu zbioru: ") + path, f.errorString());
  const QByteArray bytes = ToCp1250(out);
  // A short write or a failed flush is reported too, so that a cut-off page does not pass for a
  // whole one.
  if (f.write(bytes) != bytes.size() || !f.flush())
    throw Error(QStringLiteral("Błąd zapisu zbioru: ") + path, f.errorString());
}

} // namespace dz
