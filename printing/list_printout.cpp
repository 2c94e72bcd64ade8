/*
 * Builds the control list in two stages: records are first read into plain ControlListRow values,
 * then composed into pages, so the tables can be released before printing or preview starts.
 * RunControlList drives both: it reads the shown range with the register's controls off, gathers
 * header, footer and margins into a ListFrame, and passes the finished document to the print or
 * preview target. ComposeControlList lays rows and sums as bands through BandFlow, while its
 * header painter reads the current group from a variable of the row loop. FirmTableUse has to stay
 * alive until the header texts are read.
 */
#include "printing/list_printout.h"

#include "data/przdm.h"
#include "data/tdm.h"
#include "data/transfer_accounts.h"
#include "data/transfer_fields.h"
#include "foundation/dates.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ztable.h"
#include "platform/printer_margins.h"
#include "printing/page_text.h"
#include "printing/print_range.h"
#include "printing/print_range_guard.h"

#include <algorithm>

namespace dz {

namespace {

// On a sheet 210 mm wide these margins leave 185 mm, which the 185.2 mm of kRules just about fill,
// so a change to either needs the other checked.
constexpr double kLeftMargin = 15, kRightMargin = 10;
// "Miejscowość:" starts 240 design units left of the header's right edge; the town and the date
// start 5 units after the end of their labels.
constexpr double kTownLabelFromRight = 240, kValueGap = 5;

// Check digits, a blank and the number, for an account in none of the known layouts.
QString AsStored(const QStringList &pieces) {
  // Blank pieces are dropped before joining, so a missing check digit or bank number leaves no
  // stray blank: "12", "" and "345" give "12 345".
  QStringList kept;
  for (const QString &p : pieces)
    if (!p.trimmed().isEmpty())
      kept << p.trimmed();
  return kept.join(QLatin1Char(' '));
}

// The older layouts: class 0 as it stands, class 2 with its computed check digits.
bool OldLayoutText(int layoutClass, const QString &withCheckDigits, const QString &plain, QString &text) {
  // For a class other than these two the function returns false with text untouched, so the caller
  // can go on to its next fallback.
  if (layoutClass == OldLayoutGrouped)
    text = plain;
  else if (layoutClass == OldLayoutSeparated)
    text = withCheckDigits;
  else
    return false;
  return true;
}

// Rules of the detail band and the column headings (mm from the band's left edge).
constexpr double kRules[] = {0, 8.5, 64.6, 107.2, 163, 185.2};
// The three heights add up to the 27 mm reserved for the page header, and the header painter uses
// the same constants as offsets, so its bands stay in step with the reserved room.
constexpr double kHeaderHeight = 12, kAccountBandHeight = 9, kHeadingsHeight = 6;
constexpr double kRowHeight = 8.2, kSumHeight = 7, kFooterHeight = 4;

// The grey rectangle is drawn first so that the lines and titles lie on top of it. Six rules bound
// five columns: the loop draws the left rule of each and the rectangle's edge closes the last one.
void PaintHeadings(PageCanvas &c) {
  c.Rect(QRectF(0, 0, kRules[5], kHeadingsHeight), LineStyle{}, QColor(0xC0, 0xC0, 0xC0));
  static const char *const kTitles[] = {"Lp", "Nazwa odbiorcy", "Rachunek odbiorcy", "Tytułem", "Kwota"};
  const TextStyle style = ListTextStyle(8, true, HAlign::Center, VAlign::Center);
  for (int i = 0; i < 5; ++i) {
    c.Line(QPointF(kRules[i], 0), QPointF(kRules[i], kHeadingsHeight));
    c.Text(QRectF(kRules[i], 0, kRules[i + 1] - kRules[i], kHeadingsHeight), QString::fromUtf8(kTitles[i]),
           style);
  }
}

// The two text lines stack inside the 8.2 mm row: the first runs from 0.5 to 4.1 mm, the second
// from 4.1 to 7.7. Only the bottom rule is drawn, since the row or headings above already close
// the top.
void PaintRow(PageCanvas &c, int lp, const ControlListRow &row) {
  for (double x : kRules)
    c.Line(QPointF(x, 0), QPointF(x, kRowHeight));
  c.Line(QPointF(0, kRowHeight), QPointF(kRules[5], kRowHeight));
  const TextStyle small = ListTextStyle(7);
  c.Text(QRectF(0.5, 0.5, 7.7, 3.6), QString::number(lp), ListTextStyle(7, false, HAlign::Center));
  c.Text(QRectF(9.3, 0.5, 54.8, 3.6), row.payeeName1, small);
  c.Text(QRectF(9.3, 4.1, 54.8, 3.6), row.payeeName2, small);
  c.Text(QRectF(65.6, 0.5, 41, 3.6), row.payeeAccountText, small);
  c.Text(QRectF(108, 0.5, 54.8, 3.6), row.title1, small);
  c.Text(QRectF(108, 4.1, 54.8, 3.6), row.title2, small);
  c.Text(QRectF(164, 0.5, 19.8, 3.6), row.amountText, ListTextStyle(8, false, HAlign::Right));
}

// The frame takes its sides from the rules of the amount column, so the sum stands under the
// amounts. It is 6 mm high in a 7 mm band.
void PaintSum(PageCanvas &c, Money sum) {
  c.Text(QRectF(120, 0.5, 42, 5), QStringLiteral("Razem"),
         ListTextStyle(10, true, HAlign::Right, VAlign::Center));
  c.Rect(QRectF(kRules[4], 0, kRules[5] - kRules[4], 6));
  c.Text(QRectF(164, 0.5, 19.8, 5), FormatListSum(sum),
         ListTextStyle(8, false, HAlign::Right, VAlign::Center));
}

} // namespace

// ---------------------------------------------------------------- frame

ListMargins UserListMargins(const Settings &settings) {
  const QString section = QStringLiteral("Wydruki");
  return {settings.ReadUserInteger(section, QStringLiteral("TopMargin"), 1, 8),
          settings.ReadUserInteger(section, QStringLiteral("BottomMargin"), 1, 8)};
}

// The user's margin is a lower bound: with 8 mm set, an edge of 5 mm leaves 8 and an edge of 12 mm
// gives 12. Top and bottom are raised separately.
ListMargins RaisedToPrinter(ListMargins user, const PrinterMarginSource &source, const QStringList &printers,
                            int printerIndex) {
  const PrinterMargins edges = MeasureChosenPrinter(source, printers, printerIndex);
  return {std::max(user.top, EdgeMillimetres(edges.top)),
          std::max(user.bottom, EdgeMillimetres(edges.bottom))};
}

// Without a callback both texts stay empty, and the settings are not consulted.
ListFooter ReadListFooter(const Settings &settings, const std::function<QString(int kind)> &printFooter) {
  ListFooter footer;
  if (!printFooter)
    return footer;
  footer.left = printFooter(0);
  if (settings.ReadProgramBool(QStringLiteral("Wydruki HTML"), QStringLiteral("DataICzasWStopce"), false))
    footer.right = printFooter(2);
  return footer;
}

// A table that is already open is used on the row where it stands: it is not moved to the current
// firm, and opened_ stays false so the destructor leaves it open.
FirmTableUse::FirmTableUse(TDM &dm) : dm_(dm) {
  if (dm_.FirmT.isOpen())
    return;
  dm_.FirmT.EnsureOpen();
  opened_ = true;
  try {
    dm_.FirmT.RefreshAndLocate(QStringLiteral("@I"), {Vars().FirmNo});
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the table opened
    // above has to be closed here before the error passes on.
    dm_.FirmT.close();
    throw;
  }
}

FirmTableUse::~FirmTableUse() {
  if (opened_) {
    // An exception leaving a destructor would end the program, the more so while another error is
    // already unwinding, so a failing close is swallowed.
    try {
      dm_.FirmT.close();
    } catch (const std::exception &) {
    }
  }
}

FirmHeader FirmTableUse::Header(const QDate &workingDate) const {
  return {FieldText(dm_.FirmT, "NazwaPelna"), FieldText(dm_.FirmT, "Miejscowosc"), workingDate};
}

// The right block is placed from the measured end of the town label. The 240 units are 63.5 mm, so
// on a 185 mm canvas the label starts at 121.5 mm, and the firm's name stops 2 mm before it.
void PaintFirmHeader(PageCanvas &c, const FirmHeader &firm) {
  const double width = c.size().width();
  const double labelLeft = width - DesignUnitsToMm(kTownLabelFromRight);
  c.Text(QRectF(0, 0, labelLeft - 2, 6), firm.name, ListTextStyle(12, true));
  TextStyle label = ListTextStyle(7, false, HAlign::Left, VAlign::Bottom);
  label.sizing = TextSizing::AutoSize;
  const QRectF town = c.Text(QRectF(labelLeft, 0, 0, 5), QStringLiteral("Miejscowość:"), label);
  // Text returns the placed rectangle in page coordinates; taking off the canvas origin makes it
  // usable for further positions on this canvas.
  const double labelEnd = town.right() - c.origin().x();
  const double valueLeft = labelEnd + DesignUnitsToMm(kValueGap);
  const TextStyle value = ListTextStyle(10, true, HAlign::Left, VAlign::Bottom);
  c.Text(QRectF(valueLeft, 0, width - valueLeft, 5), firm.town, value);
  label.hAlign = HAlign::Right;
  label.sizing = TextSizing::Clip;
  // The box starts 20 mm left of the town label and is widened by the same 20 mm, so the
  // right-aligned "Data:" ends exactly where the town label ends and both values share one left
  // edge.
  c.Text(QRectF(labelLeft - 20, 5.5, labelEnd - labelLeft + 20, 5), QStringLiteral("Data:"), label);
  c.Text(QRectF(valueLeft, 5.5, width - valueLeft, 5), FormatDateDMY(firm.date), value);
}

void PaintListFooter(PageCanvas &c, const ListFooter &footer) {
  const double width = c.size().width();
  c.Text(QRectF(0, 0.5, width * 0.6, 3), footer.left, ListTextStyle(6));
  if (!footer.right.isEmpty())
    c.Text(QRectF(width * 0.6, 0.5, width * 0.4, 3), footer.right, ListTextStyle(6, false, HAlign::Right));
}

// ---------------------------------------------------------------- control list

bool PrintedPayerAccount(T_PrzDM &przdm, Dataset &transfer, QString &text) {
  // The formatted number has priority; the older layouts are tried only when it is refused.
  if (przdm.FormatOrdererAccount(transfer, text))
    return true;
  QString withCheckDigits, plain;
  return OldLayoutText(przdm.OrdererAccountWithCheckDigits(transfer, withCheckDigits, plain), withCheckDigits,
                       plain, text);
}

QString ControlListPayerAccount(T_PrzDM &przdm, Dataset &transfer) {
  QString text;
  if (PrintedPayerAccount(przdm, transfer, text))
    return text;
  return AsStored({FieldText(transfer, tf::ZLk), FieldText(transfer, tf::PayerAccount)});
}

QString ControlListPayeeAccount(T_PrzDM &przdm, Dataset &transfer) {
  QString text;
  if (przdm.FormatRecipientAccount(transfer, text))
    return text;
  QString withCheckDigits, plain;
  if (OldLayoutText(przdm.RecipientAccountWithCheckDigits(transfer, withCheckDigits, plain), withCheckDigits,
                    plain, text))
    return text;
  // Unlike the payer's, the payee's stored number is spread over three fields, with the bank
  // number between the check digits and the account.
  return AsStored(
      {FieldText(transfer, tf::Lk), FieldText(transfer, tf::BankNo), FieldText(transfer, tf::PayeeAccount)});
}

ControlListRow ReadControlListRow(T_PrzDM &przdm, Dataset &transfer) {
  ControlListRow r;
  r.payerAccount = DigitsOnly(FieldText(transfer, tf::PayerAccount));
  r.payerAccountText = ControlListPayerAccount(przdm, transfer);
  r.payeeName1 = FieldText(transfer, tf::PayeeName1);
  r.payeeName2 = FieldText(transfer, tf::PayeeName2);
  r.payeeAccountText = ControlListPayeeAccount(przdm, transfer);
  r.title1 = FieldText(transfer, tf::Title1);
  r.title2 = FieldText(transfer, tf::Title2);
  // A missing or null amount leaves the text empty and the amount at its default; the transfer
  // still gets its row in the list.
  if (const Field *f = transfer.findField(tf::Amount); f && !f->isNull()) {
    r.amount = Money::FromUnits(f->asMoneyUnits());
    r.amountText = f->displayText();
  }
  return r;
}

QString FormatListSum(Money sum) {
  return sum.Format(2, QLatin1Char(','), QLatin1Char(' '));
}

PageDocument ComposeControlList(const ListFrame &frame, const std::vector<ControlListRow> &rows) {
  PageDocument doc;
  doc.title = QStringLiteral("Lista kontrolna");
  PageSetup setup;
  setup.leftMargin = kLeftMargin;
  setup.rightMargin = kRightMargin;
  setup.topMargin = frame.topMargin;
  setup.bottomMargin = frame.bottomMargin;
  BandFlow flow(doc, setup);
  // The page header: the firm, the group's account with the page number, the column headings.
  const ControlListRow *group = nullptr;
  // This painter captures group by reference and reads it when a page header is drawn, so it shows
  // the account current at that moment. The null test covers a header drawn before the first
  // group.
  flow.SetPageHeader(
      kHeaderHeight + kAccountBandHeight + kHeadingsHeight, [&](PageCanvas &c, const PageInfo &info) {
        const double width = c.size().width();
        PaintFirmHeader(c, frame.firm);
        PageCanvas band(c.page(), c.origin() + QPointF(0, kHeaderHeight), QSizeF(width, kAccountBandHeight));
        TextStyle title = ListTextStyle(14, false, HAlign::Left, VAlign::Bottom);
        title.sizing = TextSizing::AutoSize;
        const QRectF placed =
            band.Text(QRectF(0, 0, 0, 7), QStringLiteral("Lista kontrolna do rachunku nr:"), title);
        const double accountLeft = placed.right() - band.origin().x() + 2;
        const TextStyle pageLabel = ListTextStyle(12, false, HAlign::Right, VAlign::Bottom);
        const QString pageText = QStringLiteral("Strona:");
        // The line is filled from the right: the page number has the last 12 mm, its label ends 13
        // mm from the edge, and the account gets what is left between the title and the label.
        const double pageLabelLeft = width - 13 - TextWidthMm(pageText, pageLabel.font);
        band.Text(QRectF(accountLeft, 0, pageLabelLeft - 1 - accountLeft, 7),
                  group ? group->payerAccountText : QString(),
                  ListTextStyle(14, true, HAlign::Left, VAlign::Bottom));
        band.Text(QRectF(width - 12, 0, 12, 7), QString::number(info.pageNumber),
                  ListTextStyle(12, true, HAlign::Right, VAlign::Bottom));
        band.Text(QRectF(pageLabelLeft - 1, 0, width - 13 - pageLabelLeft + 1, 7), pageText, pageLabel);
        PageCanvas headings(c.page(), band.origin() + QPointF(0, kAccountBandHeight),
                            QSizeF(width, kHeadingsHeight));
        PaintHeadings(headings);
      });
  flow.SetPageFooter(kFooterHeight,
                     [&](PageCanvas &c, const PageInfo &) { PaintListFooter(c, frame.footer); });

  int lp = 0;
  Money sum;
  for (size_t i = 0; i < rows.size(); ++i) {
    const ControlListRow &row = rows[i];
    // Only neighbouring rows are compared, so accounts A, A, B, A make three groups, the last with
    // its own numbering and sum.
    if (!group || group->payerAccount != row.payerAccount) {
      // Set before StartGroup, because the new page's header takes its account text from here. The
      // pointer goes into the caller's vector, which does not change during composing.
      group = &row;
      lp = 0;
      sum = Money();
      flow.StartGroup(0, {}, true);
    }
    ++lp;
    sum += row.amount;
    // The painters hold lp, row and sum by reference, so they rely on a band being painted before
    // the loop moves on.
    flow.AddBand(kRowHeight, [&](PageCanvas &c, const PageInfo &) { PaintRow(c, lp, row); });
    // The end of the list is tested first, which keeps rows[i + 1] within the vector. The sum
    // therefore follows the last row of its group.
    if (i + 1 == rows.size() || rows[i + 1].payerAccount != row.payerAccount)
      flow.AddBand(kSumHeight, [&](PageCanvas &c, const PageInfo &) { PaintSum(c, sum); });
  }
  flow.Finish();
  return doc;
}

void RunControlList(const TPrnRangeModel &answers, const ControlListTargets &targets) {
  if (answers.Outcome != OutcomePrint && answers.Outcome != OutcomePreview)
    return;
  PageDocument document;
  {
    // This block limits the wait cursor, the table range and the firms table to reading and
    // composing; they are gone before the preview or the printer is called.
    HourglassCursor hourglass;
    ZTable &t = targets.transfers;
    FirmTableUse firm(targets.dm);
    std::vector<ControlListRow> rows;
    {
      // Mode 11 always prints the rows the list shows, from the first.
      PrintRangeGuard range(t, RangeShown);
      // The early return also leaves the outer function, so neither target is called for a closed
      // table or an empty range.
      if (!t.isOpen() || range.Empty()) {
        range.Restore();
        return;
      }
      {
        // Controls bound to the table would otherwise follow every step of the loop. The inner
        // scope ends before the range is restored.
        ControlsDisabled still(t);
        for (; !t.eof(); t.next())
          rows.push_back(ReadControlListRow(targets.przdm, t));
      }
      // The rows are copies by now, so the register can go back to its place before the pages are
      // composed.
      range.Restore();
    }
    ListFrame frame;
    frame.firm = firm.Header(targets.workingDate);
    frame.footer = ReadListFooter(targets.settings, targets.printFooter);
    const ListMargins margins = RaisedToPrinter(UserListMargins(targets.settings), targets.margins,
                                                targets.printers, answers.PrinterIndex);
    frame.topMargin = margins.top;
    frame.bottomMargin = margins.bottom;
    document = ComposeControlList(frame, rows);
  }
  if (answers.Outcome == OutcomePrint) {
    HourglassCursor hourglass;
    targets.print(document, answers.PrinterIndex, answers.Copies);
  } else {
    targets.preview(document, answers.PrinterIndex);
  }
}

TextStyle ListTextStyle(double points, bool bold, HAlign h, VAlign v) {
  TextStyle s;
  s.font = PageFont{QStringLiteral("Arial"), points, bold};
  s.hAlign = h;
  s.vAlign = v;
  return s;
}

QString FieldText(const Dataset &t, const QString &name) {
  const Field *f = t.findField(name);
  return f ? f->asString() : QString();
}

} // namespace dz
