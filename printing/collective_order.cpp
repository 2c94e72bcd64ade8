/*
 * Prints a covering sheet for the transfers of one day and payer account, twice side by side: the
 * bank's half and the firm's. RunCollective takes date and account from the table's current row,
 * lifts the filter, gathers the matching rows and hands them to ComposeCollective, whose pages go
 * to the print or preview callback. ComposeCollective cuts the items into sheets of perSheet and
 * adds bands from top to bottom: head, a line for each amount, total, signatures. Horizontal
 * positions are millimetres from the left margin, with the second half starting at kHalf.
 */
#include "printing/collective_order.h"

#include "data/przdm.h"
#include "data/transfer_fields.h"
#include "foundation/dates.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/ztable.h"
#include "platform/error.h"
#include "printing/page_text.h"
#include "printing/print_range.h"
#include "printing/print_range_guard.h"

#include <algorithm>
#include <optional>

namespace dz {

namespace {

constexpr double kSideMargin = 10;
constexpr double kHeadHeight = 42.3, kAmountHeight = 4.2, kTotalHeight = 8.7, kSignaturesHeight = 32;
constexpr double kHalf = 95; // (210 - 2 × 10) / 2
constexpr double kPad = 3;

// Draws the line between the halves for one band's height; every band calls it, so the pieces
// together make the rule down the sheet.
void MiddleRule(PageCanvas &c) {
  c.Line(QPointF(kHalf, 0), QPointF(kHalf, c.size().height()));
}

const QString kBankTitle = QStringLiteral("ZBIORCZE POLECENIE PRZELEWÓW z dnia:");
const QString kCopyTitle = QStringLiteral("KOPIA ZBIORCZEGO POLECENIA PRZELEWÓW z dnia:");

// The head of one half: title, letter, date, the sentence with the count in its gap, the account.
void PaintHeadHalf(PageCanvas &c, double x, bool copy, const CollectiveOrder &order, int positions) {
  // The letter's box is 6 mm wide and ends 3 mm inside the half: for x = 0 it spans 86 to 92.
  const double letterLeft = x + kHalf - kPad - 6;
  c.Text(QRectF(letterLeft, 1.5, 6, 7), copy ? QStringLiteral("D") : QStringLiteral("A"),
         ListTextStyle(14, true, HAlign::Right));
  // The title on one line when it fits beside the letter, else on two; the date after it when there
  // is room, else below it. The longer title, the copy's, decides for both halves, so that the bank
  // and the firm find everything at the same place.
  TextStyle title = ListTextStyle(10);
  // 86 - 1 - 3 = 82 mm, the same in both halves because x cancels out.
  const double titleRoom = letterLeft - 1 - (x + kPad);
  const double titleWidth =
      std::max(TextWidthMm(kBankTitle, title.font), TextWidthMm(kCopyTitle, title.font));
  const bool oneLine = titleWidth <= titleRoom;
  title.wordWrap = !oneLine;
  c.Text(QRectF(x + kPad, 3, titleRoom, oneLine ? 5 : 9), copy ? kCopyTitle : kBankTitle, title);
  if (order.withDate) {
    const TextStyle dateStyle = ListTextStyle(12, true);
    const QString date = FormatDateDMY(order.date);
    // Measured from the longer title in the bank's half too. With a title 60 mm wide the date
    // would start at 64.5 and has to end by 85, so it stays beside the title up to a width of 20.5
    // mm.
    double dateLeft = x + kPad + titleWidth + 1.5;
    double dateTop = 2.5;
    if (!oneLine) {
      dateLeft = x + kPad;
      dateTop = 12;
    } else if (dateLeft + TextWidthMm(date, dateStyle.font) > letterLeft - 1) {
      dateLeft = x + kPad;
      dateTop = 8.5;
    }
    c.Text(QRectF(dateLeft, dateTop, letterLeft - 1 - dateLeft, 6), date, dateStyle);
  }
  const TextStyle sentence = ListTextStyle(9, false, HAlign::Left, VAlign::Bottom);
  c.Text(QRectF(x + kPad, 18.5, kHalf - 2 * kPad, 5),
         QStringLiteral("Prosimy o wykonanie załączonych poleceń przelewu"), sentence);
  TextStyle lead = sentence;
  // The box below is given no width: the text sizes it, and the rectangle returned tells where the
  // count can begin.
  lead.sizing = TextSizing::AutoSize;
  const QRectF pieces = c.Text(QRectF(x + kPad, 23.5, 0, 5.5), QStringLiteral("sztuk"), lead);
  // The returned rectangle includes the canvas origin, which is taken off to get back to the
  // band's own coordinates.
  const double gapLeft = pieces.right() - c.origin().x();
  // The sentence leaves twelve blanks for the count.
  const double gap = TextWidthMm(QString(13, QLatin1Char(' ')), sentence.font);
  c.Text(QRectF(gapLeft, 23.5, gap, 5.5), QString::number(positions),
         ListTextStyle(11, true, HAlign::Right, VAlign::Bottom));
  // Whatever width the gap took, this box ends at x + 92, the half's right padding.
  c.Text(QRectF(gapLeft + gap + 1, 23.5, kHalf - kPad - (gapLeft - x) - gap - 1, 5.5),
         QStringLiteral("z naszego rachunku nr"), sentence);
  c.Text(QRectF(x + kPad, 31, kHalf - 2 * kPad, 6), order.accountText, ListTextStyle(11, true));
}

} // namespace

// With 250 transfers at 99 a sheet, the sheets begin at transfers 1, 100 and 199 and hold 99, 99
// and 250 - 199 + 1 = 52.
int CollectiveSheetPositions(int matchCount, int matchNo, int perSheet) {
  if (matchCount <= perSheet)
    return matchCount;
  return std::min(perSheet, matchCount - matchNo + 1);
}

QString FormatCurrency(Money amount) {
  return amount.Format(2, QLatin1Char(','), QLatin1Char(' ')) + QStringLiteral(" zł");
}

QString CollectiveAccountText(T_PrzDM &przdm, Dataset &transfer) {
  QString text;
  return PrintedPayerAccount(przdm, transfer, text) ? text : QString();
}

bool CollectiveMatches(const Dataset &transfer, const QDate &date, const QString &accountDigits) {
  // A table without the date field matches nothing. Two accounts without any digit compare equal,
  // so a starting row with a blank account gathers the rows whose account is blank too.
  const Field *when = transfer.findField(tf::Date);
  return when && when->asDate() == date && FieldText(transfer, tf::WP) == QLatin1String("P") &&
         DigitsOnly(FieldText(transfer, tf::PayerAccount)) == accountDigits;
}

PageDocument ComposeCollective(const CollectiveOrder &order, const std::vector<CollectiveItem> &items) {
  PageDocument doc;
  doc.title = QStringLiteral("Zbiorcze polecenie przelewów");
  PageSetup setup;
  setup.leftMargin = setup.rightMargin = kSideMargin;
  setup.topMargin = order.topMargin;
  setup.bottomMargin = order.bottomMargin;
  BandFlow flow(doc, setup);
  // At least 1, because the sheet breaks below divide by it.
  const int perSheet = std::max(1, order.perSheet);
  const int matchCount = int(items.size());
  Money sheetSum;
  for (int i = 0; i < matchCount; ++i) {
    const int matchNo = i + 1;
    const CollectiveItem &item = items[size_t(i)];
    // Five transfers at two a sheet: heads come before numbers 1, 3 and 5, totals after 2, 4 and
    // 5, the last one because the items end there.
    if ((matchNo - 1) % perSheet == 0) {
      const int positions = CollectiveSheetPositions(matchCount, matchNo, perSheet);
      sheetSum = Money();
      flow.NewPage();
      // The painters capture locals by reference, among them positions, which ends with this
      // block, so AddBand has to be done with them when it returns.
      flow.AddBand(kHeadHeight, [&](PageCanvas &c, const PageInfo &) {
        MiddleRule(c);
        PaintHeadHalf(c, 0, false, order, positions);
        PaintHeadHalf(c, kHalf, true, order, positions);
      });
    }
    flow.AddBand(kAmountHeight, [&](PageCanvas &c, const PageInfo &) {
      MiddleRule(c);
      // The amount's box runs from x + 40 for 49 mm and the total's from x + 20 for 69 mm: both
      // end at x + 89, so the total stands right-aligned under the amounts.
      for (double x : {0.0, kHalf})
        c.Text(QRectF(x + 40, 0, kHalf - 40 - 2 * kPad, kAmountHeight), item.amountText,
               ListTextStyle(9, false, HAlign::Right, VAlign::Center));
    });
    // Rounded after each amount, so the running sum stays at two decimals.
    sheetSum = (sheetSum + item.amount).Rounded(2);
    if (matchNo == matchCount || matchNo % perSheet == 0) {
      flow.AddBand(kTotalHeight, [&](PageCanvas &c, const PageInfo &) {
        MiddleRule(c);
        c.Line(QPointF(0, 1), QPointF(2 * kHalf, 1));
        for (double x : {0.0, kHalf})
          c.Text(QRectF(x + 20, 1.5, kHalf - 20 - 2 * kPad, 6.5), FormatCurrency(sheetSum),
                 ListTextStyle(12, true, HAlign::Right, VAlign::Center));
      });
      flow.AddBand(kSignaturesHeight, [&](PageCanvas &c, const PageInfo &) {
        MiddleRule(c);
        for (double x : {0.0, kHalf}) {
          c.Line(QPointF(x + 15, 20), QPointF(x + kHalf - 15, 20), LineStyle{0.2, Qt::black, Qt::DotLine});
          c.Text(QRectF(x + 15, 21, kHalf - 30, 5), QStringLiteral("pieczęć i podpisy"),
                 ListTextStyle(10, false, HAlign::Center));
        }
      });
    }
  }
  flow.Finish();
  return doc;
}

namespace {

// The table detached from its list window with its filter lifted; everything back on leaving.
class DetachedUnfiltered {
public:
  explicit DetachedUnfiltered(ZTable &t) : t_(t) { t_.DisableLFormFiltered(QString()); }
  ~DetachedUnfiltered() {
    // This also runs while another error is unwinding, when an exception leaving a destructor
    // would end the program.
    try {
      t_.EnableLFormFiltered();
    } catch (const std::exception &) {
    }
  }
  // Puts the table back now, letting its errors pass.
  void Restore() {
    if (restored_)
      return;
    restored_ = true;
    t_.EnableLFormFiltered();
  }
  DetachedUnfiltered(const DetachedUnfiltered &) = delete;
  DetachedUnfiltered &operator=(const DetachedUnfiltered &) = delete;

private:
  ZTable &t_;
  bool restored_ = false;
};

} // namespace

void RunCollective(const TPrnRangeModel &answers, int perSheet, const CollectiveTargets &targets) {
  if (answers.Outcome != OutcomePrint && answers.Outcome != OutcomePreview)
    return;
  ZTable &t = targets.transfers;
  if (!t.isOpen() || t.isEmpty()) {
    ShowNoRecordMessage();
    return;
  }
  // Held in an optional so that the preview branch can end it before the function does.
  std::optional<HourglassCursor> hourglass(std::in_place);
  CollectiveOrder order;
  // The starting row decides what is gathered, so it is read before the filter is lifted and the
  // loop moves the table.
  order.date = t.fieldByName(tf::Date).asDate();
  const QString accountDigits = DigitsOnly(FieldText(t, tf::PayerAccount));
  order.accountText = CollectiveAccountText(targets.przdm, t);
  order.perSheet = perSheet;
  order.withDate = !answers.OmitDate;

  DetachedUnfiltered detached(t);
  std::vector<CollectiveItem> items;
  {
    ControlsDisabled still(t);
    const QByteArray position = t.bookmark();
    for (t.first(); !t.eof(); t.next()) {
      if (!CollectiveMatches(t, order.date, accountDigits))
        continue;
      // An empty amount counts as zero in the total, while its line shows the field's own display
      // text.
      const Field &amount = t.fieldByName(tf::Amount);
      items.push_back({Money::FromUnits(amount.isNull() ? 0 : amount.asMoneyUnits()), amount.displayText()});
    }
    t.gotoBookmark(position);
  }
  // Possible although the table has rows: the starting row itself is left out when its WP is not
  // "P".
  if (items.empty())
    throw Error(QStringLiteral("Brak przelewów z dnia ") + FormatDateDMY(order.date));
  const ListMargins margins =
      RaisedToPrinter(targets.userMargins, targets.margins, targets.printers, answers.PrinterIndex);
  order.topMargin = margins.top;
  order.bottomMargin = margins.bottom;
  const PageDocument document = ComposeCollective(order, items);
  {
    ControlsDisabled still(t);
    if (answers.Outcome == OutcomePrint) {
      targets.print(document, answers.PrinterIndex, answers.Copies);
    } else {
      hourglass.reset(); // the preview is the user's to look at
      targets.preview(document, answers.PrinterIndex);
    }
  }
  // On the normal way out the table is put back here, where an error can still reach the caller.
  detached.Restore();
}

} // namespace dz
