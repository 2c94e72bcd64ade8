// The one writer of HTML pages for list printouts and list exports: a list page for the preview
// (title lines, every visible column, a grand total of the amounts) and the export page, styled
// or plain. Pages are code page 1250 with CR LF.
#pragma once

#include "reports/list_export.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace dz {

class Dataset;
class Field;
class Money;
class DocumentPreview;

// The preview's shade attributes (" bgcolor=#xxxxxx " each), read before every rendering.
struct HtmlShades {
  QString dark;
  QString medium;
  QString light;
  QString white;
};

class TZestHTML {
public:
  // fontSize 0 or less: 8; an empty font name: "Arial".
  explicit TZestHTML(const QString &filterText = {}, int fontSize = 0, const QString &fontName = {});

  // The filter text of a list window: the non-empty status-bar texts from the sixth on, joined by
  // ", ", and "TYLKO PODŚWIETLONE POZYCJE" when only highlighted rows are shown.
  static QString FilterText(const QStringList &panelTexts, int firstPanel, bool highlightedOnly);

  // An amount as the pages print it: decimals from the display format, rounded, grouped by three
  // with a no-break space, a decimal comma; null prints "0,00".
  static QString FormatAmount(const Field &field);
  static QString FormatAmount(Money value, int decimals);
  static int FormatDecimals(const QString &displayFormat);
  // The shortest decimal text of a floating sum, with a decimal comma.
  static QString FloatText(double value);

  // Renders a list page (title "LISTA", the header lines, a grand total) to WorkDir/_zest00011.htm
  // and returns its name. A stop in the progress ends the rows; the page is still completed.
  QString RenderList(Dataset &dataset, const std::vector<ListColumn> &columns, const QStringList &titleLines,
                     bool frames, const QString &workDir, const HtmlShades &shades,
                     const ExportProgress &progress = {});

  // The filter text of a query window: every non-empty status-bar text joined by ", ", and
  // "TYLKO PODŚWIETLONE POZYCJE" when its table's "Selekcja" is 1.
  static TZestHTML CreateForQueryForm(const QStringList &panelTexts, bool selectedOnly, int fontSize = 0,
                                      const QString &fontName = {});
  // The report printout of the definitions' current row (grouping, sums, firm heading, header and
  // footer, page split): `gridColumns` are the result grid's columns by the result's field order.
  // Returns the file of the last page rendered.
  QString ShowReport(int kind, Dataset &result, const std::vector<ListColumn> &gridColumns,
                     Dataset &definitions, DocumentPreview &preview);
  // The list printout: the preview's page defaults for the kind (margins 10 mm, "Arial" 10, shades
  // 1, 2, 3, 0, greys on), then `afterDefaults` (the chosen orientation wins over a saved one), the
  // page under the progress "Wydruk" (from 100 rows), and the page shown. Only visible columns.
  QString ShowList(int kind, Dataset &dataset, const std::vector<ListColumn> &columns,
                   const QStringList &titleLines, bool frames, bool portrait, DocumentPreview &preview,
                   const std::function<void()> &afterDefaults);

  // The export page: all columns but those of width 0, no totals.
  void ExportHtml(Dataset &dataset, const std::vector<ListColumn> &columns, const QString &path,
                  const HtmlExportOptions &options, const ExportProgress &progress = {});

  // The firm heading of a report; without it ShowReport reads the current firm of DM.FirmT.
  struct ReportFirm {
    QString fullName; // "NazwaPelna", its lines
    QString town;     // "Miejscowosc"
  };
  void SetFirm(const ReportFirm &firm) { firm_ = firm; }
  // The rich text of a report header or footer as one line of HTML: runs of one face, size and
  // colour in DIVs, bold, italic and underline as tags, line breaks as <BR>, all centred.
  static QString RichTextToHtml(const QString &stored);
  // Every {DB}, {OD}, {DO}, {M}, {OKRES} and {FILTR} of an HTML line replaced by the working date
  // and period and the filter text; with askDates {OKRES} is the working period's range.
  QString ReplacePlaceholders(const QString &line, bool askDates) const;
  // The filter of one page of the page split: "[field]='value'", an apostrophe of the value doubled.
  static QString GroupFilter(const QString &fieldName, const QString &value);

  const QString &filterText() const { return filterText_; }
  const QString &pageFont() const { return pageFont_; }
  const QString &pageSize() const { return pageSize_; }

private:
  QString filterText_;
  QString pageFont_;
  QString pageSize_;
  std::optional<ReportFirm> firm_;
};

// The header lines of a list printout: the working date on the right when asked, then the title
// lines centred.
QStringList ListPrintHeaderLines(const QStringList &titleLines, bool withDate, const QDate &workingDate);

// "_zest" + the page as four digits + "1.htm" in the work folder.
QString ZestPageFile(const QString &workDir, int page);

} // namespace dz
