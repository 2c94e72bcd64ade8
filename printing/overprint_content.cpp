/*
 * Turns one transfer into the labels of a printed part: each label gets a name, a place in
 * millimetres, a style, a text and a flag saying whether it prints; nothing is drawn here.
 * LargePartContent fills the wide part, offering most fields both as character boxes and as whole
 * lines and choosing between them by flags. The upright and narrow small parts share
 * CommonSmallTexts and differ in layout and switches. All three collect through PartBuilder, which
 * silences the labels of a part that is off, and labels that do not apply are still added, so a
 * part keeps the same set of names.
 */
#include "printing/overprint_content.h"

#include "data/przdm.h"
#include "foundation/account_numbers.h"
#include "foundation/amount_in_words.h"
#include "foundation/dates.h"
#include "foundation/polish_text.h"
#include "platform/error.h"
#include "printing/print_config.h"

#include <array>

namespace dz {

namespace {

// The grid of the large part: left edges of the 27 box columns, top edges of the 9 box rows.
constexpr std::array<double, 27> kColumnX = {7.937,   12.964,  17.992,  23.019,  28.046,  33.073,  37.835,
                                             42.863,  47.890,  52.917,  57.944,  62.971,  67.733,  72.760,
                                             77.788,  82.815,  87.842,  92.869,  97.631,  102.658, 107.685,
                                             112.713, 117.740, 122.767, 127.529, 132.556, 137.583};
// The rows are not evenly spaced, with steps between 8.2 and about 8.7 mm, so positions are looked
// up here and not calculated from a pitch.
constexpr std::array<double, 9> kRowY = {4.233,  12.435, 20.638, 29.104, 37.571,
                                         45.773, 54.240, 62.971, 71.173};
constexpr double kBottomLineY = 79.110;
constexpr double kNarrowDateTop = kRowY[6];
// A box is narrower than the smallest column step of about 4.76 mm, so neighbouring characters
// keep a gap of at least half a millimetre.
constexpr double kBoxW = 4.233, kBoxH = 4.498;
constexpr double kLineH = 5.027, kBottomLineH = 4.763;
constexpr double kMarkTop = 28.304, kMarkH = 6.085, kMarkW = 4.498;
constexpr double kLineW = 133.35, kAccountW = 83.34;

// The older social-insurance account, before its two-digit code.
const QString kOldZusAccount = QStringLiteral("1010102326-139-");
// Needed by the small parts, which write the payee out; the large part leaves the name to the
// form.
const QString kZusName = QStringLiteral("Zakład Ubezpieczeń Społecznych");

TextStyle Arial(double points, bool bold = false) {
  TextStyle s;
  s.font = PageFont{QStringLiteral("Arial"), points, bold};
  return s;
}

TextStyle BoxStyle() {
  TextStyle s = Arial(11);
  s.hAlign = HAlign::Center;
  return s;
}

// With AutoSize the text sets its own width, which is why several left-aligned labels below pass a
// home rectangle of width 0.
TextStyle AutoStyle(HAlign align = HAlign::Left) {
  TextStyle s = Arial(11);
  s.sizing = TextSizing::AutoSize;
  s.hAlign = align;
  return s;
}

// Collects the labels of one part in the order they are added. The part's switch is applied in
// Add, so callers pass only the field's own condition.
class PartBuilder {
public:
  explicit PartBuilder(bool on) : on_(on) {}

  // The boxes prefix + firstNo … of a group: `count` boxes from column `column` of row `row` of the
  // grid (both from 1), box i showing character textStart + i of `text`.
  void Boxes(const QString &prefix, int firstNo, int count, int row, int column, const QString &text,
             int textStart, bool prints) {
    // The caller keeps column + count - 1 within 27 and row within 9, as the array access is
    // unchecked. Text may be shorter than the group: boxes past its end are added empty. With
    // firstNo 8, count 3, column 18 and textStart 7, boxes 8 to 10 show characters 7 to 9 in
    // columns 18 to 20.
    for (int i = 0; i < count; ++i) {
      const int k = textStart + i;
      const QString ch = k < text.size() ? QString(text[k]) : QString();
      Add(prefix + QString::number(firstNo + i),
          QRectF(kColumnX[size_t(column - 1 + i)], kRowY[size_t(row - 1)], kBoxW, kBoxH), BoxStyle(), ch,
          prints);
    }
  }
  void Add(const QString &name, const QRectF &home, const TextStyle &style, const QString &text,
           bool prints) {
    part_.labels.push_back(OverprintLabel{name, home, style, text, prints && on_});
  }
  // Moves the labels out, so it is the last call on a builder.
  OverprintPart Take() { return std::move(part_); }

private:
  bool on_;
  OverprintPart part_;
};

// WP may hold neither letter, so "not P" is not the same as "W"; the conditions below pick one or
// the other test on purpose of their field.
bool IsW(const TOverprintRow &r) {
  return r.WP == QLatin1String("W");
}
bool IsP(const TOverprintRow &r) {
  return r.WP == QLatin1String("P");
}

QString DateText(const QDate &date) {
  return date.isValid() ? date.toString(QLatin1String(kDateFormat)) : QString();
}

// The outer trim removes the joining blank when either name is empty.
QString Trimmed2(const QString &a, const QString &b) {
  return (a.trimmed() + QLatin1Char(' ') + b.trimmed()).trimmed();
}

} // namespace

// Returns the first label of that name, or null. The pointer goes into labels and is good only
// while that vector is unchanged.
const OverprintLabel *OverprintPart::Find(const QString &name) const {
  for (const OverprintLabel &l : labels)
    if (l.name == name)
      return &l;
  return nullptr;
}

// An unknown name and a label that does not print both read as empty text.
QString OverprintPart::Printed(const QString &name) const {
  const OverprintLabel *l = Find(name);
  return l && l->prints ? l->text : QString();
}

// Gives exactly width characters: left cuts a longer text, leftJustified pads a shorter one, so
// "AB" in 4 becomes "AB" and two blanks. Texts joined from such pieces keep each field in its own
// boxes.
QString FixedWidth(const QString &text, int width) {
  return text.left(width).leftJustified(width, QLatin1Char(' '));
}

// Only the part up to the end of the number is measured. One character before N and a 12-character
// value make 13, too many for 12 boxes, and raise the error; text after N may exceed the width,
// and the callers cut it off.
QString OverprintAmountText(const QString &pattern, const Money &amount, int width) {
  const QString value = amount.RoundedToGrosze().Format(2, QLatin1Char(','));
  const QString before = TextBeforeN(pattern);
  if (before.size() + value.size() > width)
    throw Error(QStringLiteral("Kwota ") + value + QStringLiteral(" nie mieści się w polu kwoty formularza"));
  return before + value + TextAfterN(pattern);
}

QString TransferDateText(const QDate &date) {
  return DateText(date);
}

// The first cut keeps 2 check digits and 8 bank digits, so an overlong bank number cannot push
// into the account.
QString PayeeFullNumber(const TOverprintRow &row) {
  return ((row.Lk + row.NrBanku).left(10) + row.NrRachOdb).left(54);
}

PayeeAccountBoxTexts PayeeAccountBoxes(const TOverprintRow &row, int accountWidth) {
  const bool zus = row.Zus, newZus = row.NewZus;
  PayeeAccountBoxTexts t;
  t.lk = FixedWidth(zus && newZus ? row.ZusNrb.left(2) : row.Lk, 2);
  // Both kinds of ZUS payment take the first 8 characters of the older account, 10101023, as the
  // bank number; the remainder, "26-139-", begins the older account text below.
  t.bank = FixedWidth(zus ? kOldZusAccount.left(8) : row.NrBanku, 8);
  // mid(10) skips the 2 check digits and 8 bank digits of the full number, which have boxes of
  // their own. A valid ordinary number is reduced to its digits, since blanks would use up boxes;
  // an invalid one stays as entered. Its width is 24 whatever accountWidth says.
  if (zus && newZus)
    t.account = FixedWidth(row.ZusNrb.mid(10), accountWidth);
  else if (zus)
    t.account = FixedWidth(kOldZusAccount.mid(8) + row.NrRachZus, accountWidth);
  else
    t.account = FixedWidth(IsValidNrb(PayeeFullNumber(row)) ? DigitsOnly(row.NrRachOdb) : row.NrRachOdb, 24);
  return t;
}

// Nine characters hold an 8-digit bank number together with its dash.
QString OlderPayeeAccountText(const TOverprintRow &row) {
  return ((row.NrBanku + QLatin1Char('-')).left(9) + row.NrRachOdb).left(53);
}

// Both results are 27 characters long, one for each box of row 5: 2 + 8 + 17 or 2 + 25. For
// "12345678-900" the bank boxes get 12345678 and mid(9) starts the account at 900. The size test
// comes first so that a[8] exists.
QString ManualPayerAccountBoxes(const TOverprintRow &row) {
  const bool valid = IsValidNrb((row.Zlk + row.NrRachZlec).left(54));
  const QString a = valid ? DigitsOnly(row.NrRachZlec) : row.NrRachZlec;
  // An older number: 8 bank digits, a separator, the account; the separator takes no box.
  if (a.size() > 8 && (a[8] == QLatin1Char('-') || a[8] == QLatin1Char(' ')))
    return FixedWidth(row.Zlk, 2) + FixedWidth(a.left(8), 8) + FixedWidth(a.mid(9), 17);
  return FixedWidth(row.Zlk, 2) + FixedWidth(a, 25);
}

// Starts from the plain titles and replaces them for ZUS and tax payments, with ZUS going first if
// both are set. The field widths and blanks decide which box a character falls into, so a changed
// width shifts everything after it.
void BoxTitleLines(const TOverprintRow &row, QString &line1, QString &line2) {
  line1 = row.Tytulem1;
  line2 = row.Tytulem2;
  if (row.Zus) {
    // 10 + 1 + 1 + 1 + 14 fills the 27 boxes of the first title row.
    line1 = FixedWidth(DigitsOnly(row.NipPlatnika), 10) + QLatin1Char(' ') + FixedWidth(row.TypIdentUzup, 1) +
            QLatin1Char(' ') + FixedWidth(row.IdentUzup, 14);
    // The newer layout again makes 27: 1 + 1 + 2 + 1 + 6 + 1 + 15. The older one puts the
    // declaration before its number and is 12 characters long, which the caller pads.
    if (row.NewZus)
      line2 = FixedWidth(row.TypWplaty, 1) + QLatin1Char(' ') + FixedWidth(row.NrDeklaracji, 2) +
              QLatin1Char(' ') + FixedWidth(row.Deklaracja, 6) + QLatin1Char(' ') + FixedWidth(row.Tytulem2, 15);
    else
      line2 = FixedWidth(row.TypWplaty, 1) + QStringLiteral("  ") + FixedWidth(row.Deklaracja, 6) +
              QLatin1Char(' ') + FixedWidth(row.NrDeklaracji, 2);
  } else if (row.Tax) {
    // 14 + 1 + 1 + 3 + 2 + 1 + 4 + 1 also makes 27, the last being a blank.
    line1 = FixedWidth(DigitsOnly(row.NipPlatnika), 14) + QLatin1Char(' ') + FixedWidth(row.TypIdentyfikatora, 1) +
            QStringLiteral("   ") + FixedWidth(row.Rok, 2) + FixedWidth(row.TypOkresu, 1) +
            FixedWidth(row.NrOkresu, 4) + QLatin1Char(' ');
    line2 = FixedWidth(row.Tytulem1, 7) + FixedWidth(row.Tytulem2, 20);
  }
}

OverprintPart LargePartContent(const TOverprintRow &row, const TPrintPrzelCfg &cfg,
                               const OverprintOptions &options, const PartSwitches &part) {
  const bool manual = cfg.PrzelewWTrybieRecznym;
  const bool zus = row.Zus, tax = row.Tax;
  // This picks boxes or lines for the payee's account, the amount and the title. The payer's
  // fields depend on manual alone, so a ZUS or tax payment outside manual mode mixes boxes and
  // lines.
  const bool box = manual || zus || tax;
  const bool newZus = row.NewZus;
  const bool fullZusNo = cfg.NadrukPelnyNrRachZus;
  PartBuilder b(part.on);

  // 1. Payee name: the boxes of a ZUS payment stay blank (the form names the institution).
  {
    const QString boxes =
        zus ? FixedWidth({}, 54) : FixedWidth(row.NazwaOdb1, 27) + FixedWidth(row.NazwaOdb2, 27);
    const bool boxesPrint = zus || manual;
    b.Boxes(QStringLiteral("Nazwa_odb"), 1, 27, 1, 1, boxes, 0, boxesPrint);
    b.Boxes(QStringLiteral("Nazwa_odb"), 28, 27, 2, 1, boxes, 27, boxesPrint);
    const bool linesPrint = !manual && !zus;
    b.Add(QStringLiteral("NazwaOdbiorcy"), QRectF(8.470, 4.233, kLineW, kLineH), Arial(11), row.NazwaOdb1,
          linesPrint);
    b.Add(QStringLiteral("NazwaOdbiorcyCd"), QRectF(8.470, 12.435, kLineW, kLineH), Arial(11), row.NazwaOdb2,
          linesPrint);
  }

  // 2-4. Payee's account: check digits, bank number and the rest in boxes, or whole lines.
  const QString fullNo = PayeeFullNumber(row);
  const bool fullNoValid = IsValidNrb(fullNo);
  {
    const PayeeAccountBoxTexts boxTexts = PayeeAccountBoxes(row, 25);
    const QString &lk = boxTexts.lk, &bank = boxTexts.bank, &account = boxTexts.account;
    const bool shortZus = zus && !fullZusNo; // only the check digits and the ending
    b.Boxes(QStringLiteral("LKRachOdb"), 1, 2, 3, 1, lk, 0, box);
    b.Boxes(QStringLiteral("NrBankuOdb"), 1, 8, 3, 3, bank, 0, box && !shortZus);
    // The account is split into these groups because a short ZUS number shows different boxes by
    // kind: a new one shows 11 and 18 to 24, an older one 8 to 10 and 12 to 24. In the older text
    // "26-139-" fills boxes 1 to 7, so box 8 begins NrRachZus. Row 3 holds 2 + 8 + 17 boxes, and
    // the last 7 go on in row 4.
    b.Boxes(QStringLiteral("NrRachOdb"), 1, 7, 3, 11, account, 0, box && !shortZus);
    b.Boxes(QStringLiteral("NrRachOdb"), 8, 3, 3, 18, account, 7, box && !(shortZus && newZus));
    b.Boxes(QStringLiteral("NrRachOdb"), 11, 1, 3, 21, account, 10, box && !(shortZus && !newZus));
    b.Boxes(QStringLiteral("NrRachOdb"), 12, 6, 3, 22, account, 11, box && !(shortZus && newZus));
    b.Boxes(QStringLiteral("NrRachOdb"), 18, 7, 4, 1, account, 17, box);

    // At most one of the two gets a text: a valid number is printed grouped from 8.470 mm, any
    // other in its older form from 18.520 mm. In box mode both stay empty.
    const QString oLk = !box && fullNoValid ? T_PrzDM::FormatAccountNumber(fullNo) : QString();
    const QString oBank = !box && !fullNoValid ? OlderPayeeAccountText(row) : QString();
    b.Add(QStringLiteral("OLk"), QRectF(8.470, 20.638, 0, kLineH), AutoStyle(), oLk, !box);
    b.Add(QStringLiteral("ONrBanku"), QRectF(18.520, 20.638, 0, kLineH), AutoStyle(), oBank, !box);
    b.Add(QStringLiteral("ONrRachunku"), QRectF(58.470, 20.638, kAccountW, kLineH), Arial(11), QString(),
          !box);
  }

  // 5. The cross-out marks strike the variant the order is not.
  {
    TextStyle mark = Arial(14, true);
    mark.hAlign = HAlign::Center;
    const bool strike = !cfg.NWPAlways;
    // Both marks have their flag set and the text decides: a payment that is not W gets its X on
    // the first, a W payment on the second, and NWPAlways leaves both empty.
    b.Add(QStringLiteral("XW_Label"), QRectF(46.890, kMarkTop, kMarkW, kMarkH), mark,
          strike && !IsW(row) ? QStringLiteral("X") : QString(), true);
    b.Add(QStringLiteral("XP_Label"), QRectF(51.917, kMarkTop, kMarkW, kMarkH), mark,
          strike && IsW(row) ? QStringLiteral("X") : QString(), true);
  }

  // 6. Currency letters, for forms without a printed symbol.
  {
    // With the switch off the string is empty, and the size test in the loop gives three blank
    // labels. The letters stand in columns 12 to 14, between the marks and the amount boxes.
    const QString currency = cfg.NPrintPLN ? FixedWidth(row.Waluta, 3) : QString();
    TextStyle letters = Arial(14);
    letters.hAlign = HAlign::Center;
    for (int i = 0; i < 3; ++i)
      b.Add(QStringLiteral("Pln") + QString::number(i + 1),
            QRectF(kColumnX[size_t(11 + i)], kMarkTop, kBoxW, kMarkH), letters,
            i < currency.size() ? QString(currency[i]) : QString(), true);
  }

  // 7. Amount: refused before anything prints when the form's field cannot hold it.
  const Money amount = row.Kwota.RoundedToGrosze();
  {
    QString boxes = FixedWidth({}, 12), line;
    // The amount is formatted only for a part that prints it, so an amount too long for the field
    // raises no error on account of a part that is off or an omitted amount.
    if (!options.omitAmount && part.on) {
      if (box)
        boxes = FixedWidth(OverprintAmountText(cfg.FormatReczny, amount, 12), 12);
      else
        line = FixedWidth(OverprintAmountText(cfg.FormatMaszynowy, amount, 50), 50);
    }
    b.Boxes(QStringLiteral("Kwota"), 1, 12, 4, 16, boxes, 0, box);
    b.Add(QStringLiteral("Kwota"), QRectF(83.340, 29.104, 58.47, kLineH), Arial(11), line, !box);
  }

  // 8. Row 5: the payer's account of a transfer order, or the amount in words of a cash payment.
  {
    QString boxes = FixedWidth({}, 27), zLk, zBank, words;
    if (!IsP(row)) {
      // The words are made for a payment that is not P; a P payment takes the other branch and
      // fills at most one of the three account texts. With the payer account omitted they all stay
      // blank.
      if (!options.omitAmount && part.on)
        words = AmountInWords(cfg.SlownieWSkrocie ? 0 : AmountAsWords, amount);
    } else if (!options.omitPayerAccount) {
      const QString full = (row.Zlk + row.NrRachZlec).left(54);
      const bool valid = IsValidNrb(full);
      if (manual) {
        boxes = ManualPayerAccountBoxes(row);
      } else if (valid) {
        zLk = T_PrzDM::FormatAccountNumber(full);
      } else {
        zBank = row.NrRachZlec;
      }
    }
    b.Boxes(QStringLiteral("NrRachZlec"), 1, 27, 5, 1, boxes, 0, manual);
    // The account lines and the words lie at the same height, 37.571 mm. For W the account lines
    // are off, for P the words are off, and for any other value the account texts are empty, so
    // they do not overprint each other.
    const bool linesPrint = !IsW(row) && !manual;
    b.Add(QStringLiteral("ZLk"), QRectF(8.470, 37.571, 0, kLineH), AutoStyle(), zLk, linesPrint);
    b.Add(QStringLiteral("ZNrBanku"), QRectF(18.520, 37.571, 0, kLineH), AutoStyle(), zBank, linesPrint);
    b.Add(QStringLiteral("ZNrRachunku"), QRectF(58.470, 37.571, kAccountW, kLineH), Arial(11), QString(),
          linesPrint);
    b.Add(QStringLiteral("SlownieLbl"), QRectF(18.260, 37.571, 123.56, kLineH), Arial(11), words, !IsP(row));
  }

  // 9. Payer name.
  {
    const QString boxes = FixedWidth(row.NazwaZlec1, 27) + FixedWidth(row.NazwaZlec2, 27);
    // Only manual mode uses the payer's boxes, so a ZUS or tax payment otherwise prints these
    // names as lines.
    b.Boxes(QStringLiteral("Nazwa_zlec"), 1, 27, 6, 1, boxes, 0, manual);
    b.Boxes(QStringLiteral("Nazwa_zlec"), 28, 27, 7, 1, boxes, 27, manual);
    b.Add(QStringLiteral("NazwaZleceniodawcy"), QRectF(8.470, 45.773, kLineW, kLineH), Arial(11),
          row.NazwaZlec1, !manual);
    b.Add(QStringLiteral("NazwaZleceniodawcyCd"), QRectF(8.470, 54.240, kLineW, kLineH), Arial(11),
          row.NazwaZlec2, !manual);
  }

  // 10. Title: the identifier lines of a ZUS or tax payment, else the two title lines.
  {
    QString line1, line2;
    BoxTitleLines(row, line1, line2);
    // Padding the first line to 27 makes the second begin at character 27, where the boxes of row
    // 9 start reading.
    const QString boxes = box ? FixedWidth(line1, 27) + FixedWidth(line2, 27) : QString();
    b.Boxes(QStringLiteral("tresc"), 1, 27, 8, 1, boxes, 0, box);
    b.Boxes(QStringLiteral("tresc"), 28, 27, 9, 1, boxes, 27, box);
    b.Add(QStringLiteral("Tytulem"), QRectF(8.470, 62.971, kLineW, kLineH), Arial(11), row.Tytulem1, !box);
    b.Add(QStringLiteral("TytulemCd"), QRectF(8.470, 71.173, kLineW, kLineH), Arial(11), row.Tytulem2, !box);
  }

  // The bottom line: date and the payee's ledger account (full books only).
  {
    TextStyle date = AutoStyle();
    // The run's option and the part's own switch both have to allow the date; the ledger account
    // below needs both in the same way.
    b.Add(QStringLiteral("DateLbl"), QRectF(8.990, kBottomLineY, 0, kBottomLineH), date, DateText(row.Data),
          !options.omitDate && part.date);
    // Grows from the centre of the ledger field of the small parts' width.
    b.Add(QStringLiteral("KontoWn"), QRectF(36.513, kBottomLineY, 24.606, kBottomLineH),
          AutoStyle(HAlign::Center), row.KontoOdb, options.fullBooks && part.ledger);
  }
  return b.Take();
}

// Joins the stored pieces with dashes first, then checks the digits alone. If they are no valid
// number the dashed text is returned, so the account still appears; otherwise the digits are
// grouped anew.
QString SmallPartAccountText(const TOverprintRow &row) {
  QString s;
  if (row.Zus && row.NewZus) {
    s = row.ZusNrb;
  } else {
    s = row.Lk;
    // Without check digits there is no leading dash.
    if (!row.Lk.isEmpty())
      s += QLatin1Char('-');
    s += row.Zus ? kOldZusAccount.left(8) : row.NrBanku;
    s += QLatin1Char('-');
    s += row.Zus ? kOldZusAccount.mid(8) + row.NrRachZus : row.NrRachOdb;
  }
  const QString digits = DigitsOnly(s);
  if (!IsValidNrb(digits))
    return s;
  QString out;
  // For 26 digits the loop runs from 2 to 22 in steps of 4 and gives six groups of four after the
  // check digits. Any other valid length is split as 2, 8 and up to 16 characters, and the final
  // trim drops blanks left by empty groups.
  if (digits.size() == 26) {
    out = digits.left(2);
    for (int i = 2; i < 26; i += 4)
      out += QLatin1Char(' ') + digits.mid(i, 4);
  } else {
    out = digits.left(2) + QLatin1Char(' ') + digits.mid(2, 8) + QLatin1Char(' ') + digits.mid(10, 16);
  }
  return out.trimmed();
}

namespace {

// The texts both small-part designs share.
struct SmallTexts {
  QString account, payee, payer, amount, date, ledger;
};

// amountPrints is separate from part.on because the narrow part has its own amount switch. When it
// is false the amount is not formatted, so it cannot raise the error for an amount that is too
// long.
SmallTexts CommonSmallTexts(const TOverprintRow &row, const TPrintPrzelCfg &cfg,
                            const OverprintOptions &options, const PartSwitches &part, bool amountPrints) {
  SmallTexts t;
  t.account = SmallPartAccountText(row);
  t.payee = row.Zus ? kZusName : Trimmed2(row.NazwaOdb1, row.NazwaOdb2);
  t.payer = Trimmed2(row.NazwaZlec1, row.NazwaZlec2);
  if (!options.omitAmount && amountPrints)
    t.amount = FixedWidth(OverprintAmountText(cfg.FormatMaszynowy, row.Kwota, 50), 50);
  if (!options.omitDate && part.date)
    t.date = DateText(row.Data);
  if (options.fullBooks && part.ledger)
    t.ledger = row.KontoOdb;
  return t;
}

} // namespace

// The flags are true throughout, so an omitted field shows as empty text and part.on silences the
// whole part. The tops repeat rows 1, 3, 5, 6 and 7 of the large part's grid, which keeps the
// texts level across the form.
OverprintPart UprightSmallPartContent(const TOverprintRow &row, const TPrintPrzelCfg &cfg,
                                      const OverprintOptions &options, const PartSwitches &part) {
  const SmallTexts t = CommonSmallTexts(row, cfg, options, part, part.on);
  TextStyle s = Arial(9);
  s.wordWrap = true;
  PartBuilder b(part.on);
  b.Add(QStringLiteral("_NrRachO"), QRectF(7.000, 4.233, 48.419, 15.081), s, t.account, true);
  b.Add(QStringLiteral("_Odbiorca"), QRectF(7.000, 20.638, 48.419, 15.081), s, t.payee, true);
  b.Add(QStringLiteral("_Kwota"), QRectF(7.000, 37.571, 48.419, 5.027), s, t.amount, true);
  b.Add(QStringLiteral("_Data"), QRectF(7.000, 45.773, 21.696, 5.027), s, t.date, true);
  b.Add(QStringLiteral("_Konto"), QRectF(29.000, 45.773, 24.606, 5.027), s, t.ledger, true);
  b.Add(QStringLiteral("_Zleceniodawca"), QRectF(7.000, 54.240, 48.419, 23.283), s, t.payer, true);
  return b.Take();
}

OverprintPart NarrowPartContent(const TOverprintRow &row, const TPrintPrzelCfg &cfg,
                                const OverprintOptions &options, const PartSwitches &part, bool second) {
  const SmallTexts t = CommonSmallTexts(row, cfg, options, part, part.on && cfg.nrwKwotaOn);
  // The first title line is cut to 54 characters and the second is added whole; the label wraps
  // the result.
  const QString title = (row.Tytulem1.left(54) + QLatin1Char(' ') + row.Tytulem2).trimmed();
  // The words have a switch of their own, apart from the amount's, and use mode 0 whatever
  // SlownieWSkrocie says.
  const QString words =
      !options.omitAmount && part.on && cfg.nrwSlownieOn ? AmountInWords(0, row.Kwota) : QString();
  TextStyle s;
  s.font = PageFont{cfg.nrwCzcionka, double(cfg.nrwCzcionkaSize)};
  s.wordWrap = true;
  // The second narrow part gets a double underscore, so the same field in both parts has two
  // distinct names.
  const QString p = second ? QStringLiteral("__") : QStringLiteral("_");
  // The configured tops are whole thousandths of a millimetre: 20638 becomes 20.638. Dividing by
  // 1000.0 keeps the fraction.
  auto top = [](int thousandths) { return thousandths / 1000.0; };
  PartBuilder b(part.on);
  b.Add(p + QStringLiteral("NrRachO"), QRectF(7.000, top(cfg.nrwRachOdbTop), 48.419, 9.525), s, t.account,
        cfg.nrwRachOdbOn);
  b.Add(p + QStringLiteral("Odbiorca"), QRectF(7.000, top(cfg.nrwOdbiorcaTop), 48.419, 11.377), s, t.payee,
        cfg.nrwOdbiorcaOn);
  b.Add(p + QStringLiteral("Tytulem"), QRectF(7.000, top(cfg.nrwTytulemTop), 48.419, 8.996), s, title,
        cfg.nrwTytulemOn);
  b.Add(p + QStringLiteral("Kwota"), QRectF(7.000, top(cfg.nrwKwotaTop), 48.419, 5.027), s, t.amount,
        cfg.nrwKwotaOn);
  b.Add(p + QStringLiteral("Slownie"), QRectF(7.000, top(cfg.nrwSlownieTop), 48.419, 5.027), s, words,
        cfg.nrwSlownieOn);
  b.Add(p + QStringLiteral("Zleceniodawca"), QRectF(7.000, top(cfg.nrwZleceniodawcaTop), 48.419, 11.377), s,
        t.payer, cfg.nrwZleceniodawcaOn);
  b.Add(p + QStringLiteral("Uwaga"), QRectF(7.000, top(cfg.nrwUwagaTop), 48.419, 5.027), s, cfg.nrwUwaga,
        cfg.nrwUwagaOn);
  // The narrow part writes the amount in words on the line where the upright part has its date, so
  // the date and ledger account take the line the narrow part leaves free, between the words and
  // the payer.
  b.Add(p + QStringLiteral("Data"), QRectF(7.000, kNarrowDateTop, 21.696, 5.027), s, t.date, true);
  // The date's box ends at 28.696 mm, just before this one starts at 29.000, so the two share the
  // line without touching.
  b.Add(p + QStringLiteral("Konto"), QRectF(29.000, kNarrowDateTop, 24.606, 5.027), s, t.ledger, true);
  return b.Take();
}

} // namespace dz
