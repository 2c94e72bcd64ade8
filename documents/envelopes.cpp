/*
 * Writes one windows-1250 HTML page per envelope and lists the pages in a preview. Show drives the
 * run: it writes the logo once, walks the table or takes the current row, and calls WritePage for
 * each row the filter accepts; WritePage in turn calls the overridable WriteAddressee. The logo's
 * path is shared state: Show sets it and WritePage reads it, so a page written without a Show
 * before it carries no logo. The two free functions turn the contract's line breaks into a
 * one-line mark and back.
 */
#include "documents/envelopes.h"

#include "foundation/codepage.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "platform/db_dataset.h"
#include "platform/error.h"

#include <QFile>

namespace dz {

namespace {

const QString kEnd = QStringLiteral("\r\n");
const QString kBreakMark = QStringLiteral("@$%");

// Replaces whatever the file held. The flush is checked as well as the write, because QFile
// buffers and a full disk may show only when the buffer goes out.
void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Error(QStringLiteral("Błąd zapisu zbioru: ") + path, f.errorString());
  if (f.write(bytes) != bytes.size() || !f.flush())
    throw Error(QStringLiteral("Błąd zapisu zbioru: ") + path, f.errorString());
}

} // namespace

QString ContractFromSetting(const QString &stored) {
  return QString(stored).replace(kBreakMark, QStringLiteral("\n"));
}

// The CRLF pairs must go before the lone LF. In this order "a\r\nb" becomes "a@$%b"; the other way
// round a stray CR would stay in front of the mark.
QString ContractToSetting(const QString &text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), kBreakMark).replace(QLatin1Char('\n'), kBreakMark);
  return out;
}

// The table is kept by reference and must outlive this object; the address callback and the firm
// are held by value.
TKopertaHTML::TKopertaHTML(Dataset &table, AddressOf address, bool allRows, bool sender, bool addressee,
                           bool contract, const QStringList &contractLines, EnvelopeSender firm)
    : table_(table), address_(std::move(address)), allRows_(allRows), sender_(sender), addressee_(addressee),
      contract_(contract), contractText_(contractLines.join(QStringLiteral("<BR>"))), firm_(std::move(firm)) {
}

QString TKopertaHTML::WriteLogo() {
  if (firm_.logo.isEmpty())
    return {};
  const QString path = JoinPath(Vars().WorkDir, QStringLiteral("env%1.bmp").arg(firm_.firmId));
  QFile::remove(path);
  WriteFile(path, firm_.logo);
  return path;
}

void TKopertaHTML::WriteAddressee(QString &out) {
  out += QStringLiteral("<TD COLSPAN=2 WIDTH=45%></TD><TD COLSPAN=4 valign=top> ") + kEnd;
  out += QStringLiteral("<FONT SIZE=+1>") + kEnd;
  // Without a callback the cell stays empty; calling an empty std::function would throw.
  out += address_ ? address_(table_) : QString();
  out += kEnd + QStringLiteral("</FONT>") + kEnd;
  out += QStringLiteral("</TD>") + kEnd;
}

void TKopertaHTML::WritePage(const QString &path, int spacerHeight) {
  QString out;
  auto line = [&out](const QString &text) { out += text + kEnd; };
  for (const char *head :
       {"<HTML>", "<HEAD>",
        "  <META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=windows-1250\">",
        "  <TITLE>Koperty</TITLE>", "  <STYLE type=\"text/css\">", "    .serial{font:Arial; font-size:6pt}",
        "    .adres{font:Arial; font-size:13pt}", "    .ramka{border : solid 1px;}", "  </STYLE>", "</HEAD>",
        "<BODY>", "<BASEFONT=+1>", "<TABLE width=100% cellspacing=2 cellpadding=2 ALIGN=center>"})
    line(QString::fromLatin1(head));
  line(QStringLiteral("<TR>"));
  line(QStringLiteral("<TD WIDTH=50% VALIGN=TOP COLSPAN=3>"));
  line(QStringLiteral("<TABLE ALIGN=LEFT><TR><TD>"));
  if (sender_) {
    if (!logoFile_.isEmpty())
      line(QStringLiteral("<IMG SRC=\"") + logoFile_ + QStringLiteral("\" height=55>"));
    // The logo's cell is closed with or without a picture, so the name lines stand in the second
    // cell. The closing line after the branch ends whichever cell is open.
    line(QStringLiteral("</TD>"));
    QStringList escaped;
    for (const QString &l : firm_.nameLines)
      escaped << l.toHtmlEscaped();
    line(QStringLiteral("<TD><font size=-1>") + escaped.join(QStringLiteral("<BR>")) +
         QStringLiteral("</font>"));
  } else {
    line(QStringLiteral("&nbsp;"));
  }
  line(QStringLiteral("</TD></TR></TABLE>"));
  line(QStringLiteral("</TD>"));
  line(QStringLiteral("<TD COLSPAN=3 VALIGN=TOP>"));
  if (contract_) {
    line(QStringLiteral("<TABLE class=\"ramka\" CELLPADDING=2 ALIGN=RIGHT><TR><TD>"));
    line(QStringLiteral("<CENTER>") + contractText_ + QStringLiteral("</CENTER>"));
    line(QStringLiteral("</TD></TR></TABLE>"));
  } else {
    line(QStringLiteral("&nbsp;"));
  }
  line(QStringLiteral("</TD>"));
  line(QStringLiteral("</TR>"));
  line(QStringLiteral("<TR>"));
  line(QStringLiteral("<TD COLSPAN=6 HEIGHT=%1></TD>").arg(spacerHeight));
  line(QStringLiteral("</TR>"));
  if (addressee_) {
    line(QStringLiteral("<TR>"));
    WriteAddressee(out);
    line(QStringLiteral("</TR>"));
  }
  line(QStringLiteral("</TABLE>"));
  line(QStringLiteral("</BODY>"));
  line(QStringLiteral("</HTML>"));
  // The encoding has to match the charset named in the page's head.
  WriteFile(path, ToCp1250(out));
}

int TKopertaHTML::Show(int kind, const QString &nameField, DocumentPreview &preview, int spacerHeight) {
  preview.SetPageDefaults(kind, 3, 3, 3, 3, 1, QStringLiteral("Arial"), 10, 1, 2, 3, 0, false);
  // Without a sender the path is cleared, so a logo from an earlier Show does not return.
  logoFile_ = sender_ ? WriteLogo() : QString();
  QString last;
  int written = 0;
  {
    // Destruction runs in reverse order, so the bookmark is restored while the controls are still
    // disabled, and both happen before the preview opens.
    ControlsDisabled still(table_);
    // The list stays on the row the user stood on.
    const QByteArray row = table_.isEmpty() ? QByteArray() : table_.bookmark();
    struct Back {
      Dataset &t;
      const QByteArray &row;
      ~Back() {
        // An exception leaving a destructor would end the program, so a failed return to the row
        // is swallowed.
        try {
          if (!row.isEmpty() && t.bookmarkValid(row))
            t.gotoBookmark(row);
        } catch (const std::exception &) {
        }
      }
    } back{table_, row};
    if (allRows_)
      table_.first();
    const int count = allRows_ ? table_.recordCount() : 1;
    ProgressRun progress(10, count, QStringLiteral("Koperty"), false, QStringLiteral("Generowanie wydruku"));
    const Field *name = table_.findField(nameField);
    // For a single row eof is not asked; the break at the end of the body stops the loop after one
    // pass.
    while (!table_.isEmpty() && (!allRows_ || !table_.eof())) {
      if (!RowFilter || RowFilter(table_)) {
        // Only accepted rows advance the number, so it has no gaps: the third envelope is "[0003]
        // " in the list and "_ko00031.htm" on disk.
        const QString digits = QStringLiteral("%1").arg(++written, 4, 10, QLatin1Char('0'));
        preview.AddDocument(QStringLiteral("[") + digits + QStringLiteral("] ") +
                            (name != nullptr ? name->asString() : QStringLiteral("Koperta")));
        last = JoinPath(Vars().WorkDir, QStringLiteral("_ko") + digits + QStringLiteral("1.htm"));
        WritePage(last, spacerHeight);
      }
      ProgressStep();
      // The break request is looked at after the row's page is written, so the envelopes made so
      // far are still counted and the last one shown.
      if (!allRows_ || ProgressBreakRequested())
        break;
      table_.next();
    }
  }
  if (!last.isEmpty())
    preview.ShowDocument(kind, 0, last, 6);
  return written;
}

} // namespace dz
