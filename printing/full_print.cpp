/*
 * Turns transfer rows into a page document with the form picture, its side strip and the row's
 * data laid over them. ComposeFullPrint pulls the rows one at a time, works out how many parts
 * each needs, and for every part switched on builds the labels, lets the sheet move them, fetches
 * both pictures and draws into the next slot. FullPartContent adds the same set of labels for
 * every row: alternatives such as boxes and a line are both present, and their prints flag decides
 * which one shows. Names and grid places matter beyond this code, since ScaleLayout finds the
 * labels by them.
 */
#include "printing/full_print.h"

#include "data/przdm.h"
#include "foundation/account_numbers.h"
#include "foundation/amount_in_words.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/system_errors.h"
#include "platform/error.h"
#include "printing/form_pictures.h"
#include "printing/page_layout.h"
#include "printing/page_pictures.h"
#include "printing/print_config.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <array>
#include <cerrno>

namespace dz {

namespace {

// The form's grid in design units from the part's corner.
constexpr std::array<int, 27> kColumns = {76,  95,  114, 133, 152, 171, 189, 208, 227, 246, 265, 284, 302, 321,
                                          340, 359, 378, 397, 415, 434, 453, 472, 491, 510, 528, 547, 566};
constexpr std::array<int, 9> kRows = {16, 47, 80, 112, 144, 175, 208, 241, 272};

double U(double units) {
  return DesignUnitsToMm(units);
}
QRectF UnitsRect(double left, double top, double width, double height) {
  return QRectF(U(left), U(top), U(width), U(height));
}

TextStyle Arial(double points, HAlign align = HAlign::Left, bool bold = false) {
  TextStyle s;
  s.font = PageFont{QStringLiteral("Arial"), points, bold};
  s.hAlign = align;
  return s;
}
// Used with homes of zero width, which fix only where the text starts.
TextStyle Auto() {
  TextStyle s = Arial(11);
  s.sizing = TextSizing::AutoSize;
  return s;
}

class Labels {
public:
  // Boxes prefix + firstNo … : `count` boxes from `column` of `row` (both from 1), box i showing
  // character textStart + i of text.
  void Boxes(const QString &prefix, int firstNo, int count, int row, int column, const QString &text, int textStart,
             bool prints) {
    // Column + count - 1 must not pass 27, as the tables are indexed unchecked. Text that ends
    // early leaves the remaining boxes blank, so an empty string blanks them all. For the
    // account's second run (firstNo 18, row 4, column 1, textStart 17), the first label is
    // NrRachOdb18 at grid place 14 and shows character 17.
    for (int i = 0; i < count; ++i) {
      const int k = textStart + i;
      Add(prefix + QString::number(firstNo + i),
          UnitsRect(kColumns[size_t(column - 1 + i)], kRows[size_t(row - 1)], 16, 19), Arial(11, HAlign::Center),
          k < text.size() ? QString(text[k]) : QString(), prints, (column + i) * 10 + row);
    }
  }
  // gridPlace: column × 10 + row of the grid the label belongs to, 0 for a label placed on its own.
  void Add(const QString &name, const QRectF &home, const TextStyle &style, const QString &text, bool prints,
           int gridPlace = 0) {
    part_.labels.push_back(OverprintLabel{name, home, style, text, prints, gridPlace});
  }
  // Moves the labels out, so this is the last call on a builder.
  OverprintPart Take() { return std::move(part_); }

private:
  OverprintPart part_;
};

struct PartSwitchSet {
  bool on, date, ledger;
  QString letter;
};

// The values follow the order on, date, ledger, letter. A row printed in two parts uses only the
// switches of parts 1 and 2, so those of parts 3 and 4 have no effect on it.
PartSwitchSet SwitchesOf(const TPrintPrzelCfg &cfg, int partNo) {
  switch (partNo) {
  case 1:
    return {cfg.PrintBO, cfg.DateBO, cfg.KontoBO, cfg.odcinekBO};
  case 2:
    return {cfg.PrintO, cfg.DateO, cfg.KontoO, cfg.odcinekO};
  case 3:
    return {cfg.PrintZ, cfg.DateZ, cfg.KontoZ, cfg.odcinekZ};
  default:
    return {cfg.PrintBZ, cfg.DateBZ, cfg.KontoBZ, cfg.odcinekBZ};
  }
}

// A ZUS row takes two parts whatever the option says; a tax row does so only when podatki2Odc is
// set.
bool TwoParts(const TOverprintRow &row, bool podatki2Odc) {
  return row.Zus || (row.Tax && podatki2Odc);
}

} // namespace

FullPrintSheet TwoPartSheet() {
  const double top = 11.0 + 31.49;
  FullPrintSheet sheet;
  sheet.parts = {QPointF(17.5, top), QPointF(17.5, top + kFullPartHeightMm)};
  // The form starts 46 units into the part, and the labels of FullPartContent are measured from
  // the part's corner with that offset included. No placeLabels is set, so they print where
  // FullPartContent puts them.
  sheet.form = QRectF(U(46), 0, U(kFormPictureWidth), kFullPartHeightMm);
  sheet.strip = UnitsRect(589, 66, kStripWidth, kStripHeight);
  return sheet;
}

int FullPrintPartCount(const TOverprintRow &row, bool podatki2Odc) {
  return TwoParts(row, podatki2Odc) ? 2 : 4;
}

QString FormPictureOfPart(const TOverprintRow &row, int partNo, bool podatki2Odc) {
  // ZUS is tested before tax, and Zus2010 before NewZus, so the earlier test wins when both flags
  // are set.
  if (row.Zus)
    return row.Zus2010 ? QStringLiteral("ZUS2") : row.NewZus ? QStringLiteral("ZUS1") : QStringLiteral("ZUS");
  if (row.Tax && podatki2Odc)
    return QStringLiteral("Pod");
  // In a four-part print, parts 1 and 2 share one picture and parts 3 and 4 the other.
  const bool second = partNo >= 3;
  if (row.Tax)
    return second ? QStringLiteral("PodZ") : QStringLiteral("Pod");
  return second ? QStringLiteral("KraZ") : QStringLiteral("Kra");
}

QString StripPictureOfPart(const TOverprintRow &row, int partNo, bool podatki2Odc) {
  // The number of parts changes the strips of parts 1 and 2 only; parts 3 and 4 exist just in the
  // four-part print.
  const bool two = TwoParts(row, podatki2Odc);
  switch (partNo) {
  case 1:
    return two ? QStringLiteral("odb") : QStringLiteral("odbo");
  case 2:
    return two ? QStringLiteral("odp") : QStringLiteral("odo");
  case 3:
    return QStringLiteral("odz");
  default:
    return QStringLiteral("odbz");
  }
}

OverprintPart FullPartContent(const TOverprintRow &row, const TPrintPrzelCfg &cfg, const FullPrintOptions &options,
                              int partNo) {
  const bool manual = cfg.PrzelewWTrybieRecznym;
  const bool zus = row.Zus;
  // Decides between boxes and lines for the account, amount and title. The names do not follow it:
  // the payer's go into boxes only in manual mode, and a tax payee's outside manual mode print as
  // lines.
  const bool box = manual || zus || row.Tax;
  const bool isW = row.WP == QLatin1String("W"), isP = row.WP == QLatin1String("P");
  const PartSwitchSet sw = SwitchesOf(cfg, partNo);
  const QColor letters = FormColor(cfg.KolorFormularza, cfg.Odcien);
  Labels b;

  // The payee: nothing for ZUS (the form names it), boxes in manual mode, else two lines.
  {
    // Box 28 reads character 27, so the first name has to fill exactly 27 characters for the
    // second to start at the beginning of its row. The payer and the title below rely on the same
    // padding.
    const QString boxes = zus ? QString() : FixedWidth(row.NazwaOdb1, 27) + FixedWidth(row.NazwaOdb2, 27);
    b.Boxes(QStringLiteral("Nazwa_odb"), 1, 27, 1, 1, boxes, 0, zus || manual);
    b.Boxes(QStringLiteral("Nazwa_odb"), 28, 27, 2, 1, boxes, 27, zus || manual);
    b.Add(QStringLiteral("NazwaOdbiorcy"), UnitsRect(78, 16, 504, 19), Arial(11), row.NazwaOdb1, !zus && !manual,
          11);
    b.Add(QStringLiteral("NazwaOdbiorcyCd"), UnitsRect(78, 47, 504, 19), Arial(11), row.NazwaOdb2,
          !zus && !manual, 12);
  }

  // The payee's account: check digits, bank and account in boxes, or the whole number on a line.
  {
    // The 24 account characters do not fit in one row: row 3 holds 2 + 8 + 17 boxes, which fills
    // its 27 columns, and the last 7 go to columns 1-7 of row 4, reading on from character 17.
    const PayeeAccountBoxTexts t = box ? PayeeAccountBoxes(row, 24) : PayeeAccountBoxTexts{};
    b.Boxes(QStringLiteral("LKRachOdb"), 1, 2, 3, 1, t.lk, 0, box);
    b.Boxes(QStringLiteral("NrBankuOdb"), 1, 8, 3, 3, t.bank, 0, box);
    b.Boxes(QStringLiteral("NrRachOdb"), 1, 17, 3, 11, t.account, 0, box);
    b.Boxes(QStringLiteral("NrRachOdb"), 18, 7, 4, 1, t.account, 17, box);
    const QString full = PayeeFullNumber(row);
    // Only one of the two labels gets text: a valid number is formatted whole from column 1, while
    // any other is written from column 3.
    const bool valid = IsValidNrb(full);
    b.Add(QStringLiteral("OLk"), UnitsRect(78, 80, 0, 19), Auto(),
          valid ? T_PrzDM::FormatAccountNumber(full) : QString(), !box, 13);
    b.Add(QStringLiteral("ONrBanku"), UnitsRect(116, 80, 0, 19), Auto(),
          valid ? QString() : OlderPayeeAccountText(row), !box, 33);
  }

  // W and P, in the form's colour, and the X over the one that does not apply.
  {
    TextStyle mark = Arial(10, HAlign::Center);
    mark.color = letters;
    // With WPAlways 1 only the letter that applies is shown; any other value shows both, and 2
    // adds the X. A WP other than W counts as P for these marks.
    const bool wShown = cfg.WPAlways != 1 || isW, pShown = cfg.WPAlways != 1 || !isW;
    b.Add(QStringLiteral("W_Label"), UnitsRect(223, 113, 16, 20), mark, QStringLiteral("W"), wShown);
    b.Add(QStringLiteral("P_Label"), UnitsRect(244, 113, 16, 20), mark, QStringLiteral("P"), pShown);
    const TextStyle x = Arial(14, HAlign::Center);
    b.Add(QStringLiteral("XW_Label"), UnitsRect(223, 110, 16, 23), x, QStringLiteral("X"),
          cfg.WPAlways == 2 && !isW, 94);
    b.Add(QStringLiteral("XP_Label"), UnitsRect(244, 110, 16, 23), x, QStringLiteral("X"), cfg.WPAlways == 2 && isW,
          104);
  }

  // Currency, in every mode.
  {
    // The loop reads three characters without checking the length, so it depends on FixedWidth
    // filling a shorter currency code up to three.
    const QString currency = FixedWidth(row.Waluta, 3);
    for (int i = 0; i < 3; ++i)
      b.Add(QStringLiteral("Pln") + QString::number(i + 1), UnitsRect(kColumns[size_t(11 + i)], 110, 16, 23),
            Arial(14, HAlign::Center), QString(currency[i]), true, (12 + i) * 10 + 4);
  }

  // Amount: boxes through the manual pattern, or the line through the machine pattern; refused
  // when the field cannot hold it.
  const Money amount = row.Kwota.RoundedToGrosze();
  {
    // The amount was rounded outside this block because the words in row 5 use it too, so figures
    // and words agree. With omitAmount both texts stay empty, and so do the words.
    QString boxes, line;
    if (!options.omitAmount) {
      if (box)
        boxes = FixedWidth(OverprintAmountText(cfg.FormatReczny, amount, 12), 12);
      else
        line = FixedWidth(OverprintAmountText(cfg.FormatMaszynowy, amount, 50), 50);
    }
    b.Boxes(QStringLiteral("Kwota"), 1, 12, 4, 16, boxes, 0, box);
    TextStyle wrap = Arial(11);
    wrap.wordWrap = true;
    // The line ends at 361 + 221 = 582, the right edge of the last box (566 + 16) and also of the
    // 504-unit lines that start at 78.
    b.Add(QStringLiteral("Kwota"), UnitsRect(361, 112, 221, 19), wrap, line, !box, 164);
  }

  // Row 5: the payer's account of a transfer order, or the amount in words of a cash payment.
  {
    QString boxes, zLk, zBank, words;
    // The test is for P, so any other WP gets the words. ZLk and ZNrBanku receive text only for P,
    // outside manual mode and with the payer's account not omitted.
    if (!isP) {
      if (!options.omitAmount)
        words = AmountInWords(cfg.SlownieWSkrocie ? 0 : AmountAsWords, amount);
    } else if (!options.omitPayerAccount) {
      // The check digits and the account are joined for the validity test. When it fails, only
      // NrRachZlec is printed, from column 3, without the Zlk prefix.
      const QString full = (row.Zlk + row.NrRachZlec).left(54);
      if (manual)
        boxes = ManualPayerAccountBoxes(row);
      else if (IsValidNrb(full))
        zLk = T_PrzDM::FormatAccountNumber(full);
      else
        zBank = row.NrRachZlec;
    }
    b.Boxes(QStringLiteral("NrRachZlec"), 1, 27, 5, 1, boxes, 0, manual);
    const bool lines = !isW && !manual;
    b.Add(QStringLiteral("ZLk"), UnitsRect(78, 144, 0, 19), Auto(), zLk, lines, 15);
    b.Add(QStringLiteral("ZNrBanku"), UnitsRect(116, 144, 0, 19), Auto(), zBank, lines, 35);
    b.Add(QStringLiteral("SlownieLbl"), UnitsRect(78, 144, 0, 19), Auto(), words, !isP, 15);
  }

  // The payer: boxes in manual mode, else two lines.
  {
    const QString boxes = FixedWidth(row.NazwaZlec1, 27) + FixedWidth(row.NazwaZlec2, 27);
    b.Boxes(QStringLiteral("Nazwa_zlec"), 1, 27, 6, 1, boxes, 0, manual);
    b.Boxes(QStringLiteral("Nazwa_zlec"), 28, 27, 7, 1, boxes, 27, manual);
    b.Add(QStringLiteral("NazwaZleceniodawcy"), UnitsRect(78, 175, 504, 19), Arial(11), row.NazwaZlec1, !manual,
          16);
    b.Add(QStringLiteral("NazwaZleceniodawcyCd"), UnitsRect(78, 208, 504, 19), Arial(11), row.NazwaZlec2,
          !manual, 17);
  }

  // The title, or the identifiers of a ZUS or tax payment.
  {
    QString line1, line2;
    // The boxes take their lines from BoxTitleLines, whereas the plain lines below print Tytulem1
    // and Tytulem2 directly.
    BoxTitleLines(row, line1, line2);
    const QString boxes = FixedWidth(line1, 27) + FixedWidth(line2, 27);
    b.Boxes(QStringLiteral("tresc"), 1, 27, 8, 1, boxes, 0, box);
    b.Boxes(QStringLiteral("tresc"), 28, 27, 9, 1, boxes, 27, box);
    b.Add(QStringLiteral("Tytulem"), UnitsRect(78, 241, 504, 19), Arial(11), row.Tytulem1, !box, 18);
    b.Add(QStringLiteral("TytulemCd"), UnitsRect(78, 272, 504, 19), Arial(11), row.Tytulem2, !box, 19);
  }

  // Date, the payee's ledger account and the part's letter.
  b.Add(QStringLiteral("DateLbl"), UnitsRect(80, 304, 0, 19), Auto(), TransferDateText(row.Data),
        !options.omitDate && sw.date);
  // The ledger account needs both the fullBooks option of the run and the part's own switch.
  b.Add(QStringLiteral("KontoWn"), UnitsRect(184, 302, 0, 19), Auto(), row.KontoOdb, options.fullBooks && sw.ledger);
  TextStyle letter = Arial(12, HAlign::Center, true);
  letter.color = letters;
  b.Add(QStringLiteral("OdcLbl"), UnitsRect(591, 18, 14, 24), letter, sw.letter, !zus && cfg.ABCD);
  return b.Take();
}

QString FormPicturePath(const QString &mainDir, const TPrintPrzelCfg &cfg, const QString &name) {
  const QString images = ResolvePathNoCase(mainDir, QStringLiteral("IMAGES"));
  // Forms and strips both come through here, so the configured colour and shade apply to each. The
  // folder and the file are looked up without regard to letter case.
  return NativePath(ResolvePathNoCase(images, FormPictureFileName(cfg.KolorFormularza, cfg.Odcien, name)));
}

std::shared_ptr<const PagePicture> LoadFormPicture(const QString &path) {
  QFile file(path);
  // The file is opened only to report a missing or unreadable picture by its path and the system's
  // reason; LoadPagePicture then reads it from the path itself. A file that exists but left no
  // error code is reported as EACCES.
  if (!file.open(QIODevice::ReadOnly)) {
    const int err = QFileInfo::exists(path) ? (errno ? errno : EACCES) : ENOENT;
    throw Error(QStringLiteral("Brak pliku: ") + path + QStringLiteral(" (") + SystemErrorReason(err) +
                QStringLiteral(")"));
  }
  file.close();
  return LoadPagePicture(path);
}

PageDocument ComposeFullPrint(const FullPrintSheet &sheet, const TPrintPrzelCfg &cfg,
                              const FullPrintOptions &options, const QString &mainDir, const OverprintRows &rows) {
  PageDocument doc;
  doc.title = QStringLiteral("Polecenie przelewu");
  std::vector<QRectF> places;
  for (const QPointF &at : sheet.parts)
    places.push_back(QRectF(at, sheet.partSize));
  SlotPages sheetSlots(doc, sheet.orientation, places);

  // Keyed by full path, so each picture is loaded once per document and shared by all the parts
  // that show it.
  QHash<QString, std::shared_ptr<const PagePicture>> pictures;
  auto picture = [&](const QString &name) {
    const QString path = FormPicturePath(mainDir, cfg, name);
    auto it = pictures.constFind(path);
    if (it != pictures.constEnd())
      return *it;
    auto loaded = LoadFormPicture(path);
    pictures.insert(path, loaded);
    return loaded;
  };

  TOverprintRow row;
  while (rows(row)) {
    // Counted afresh for each row, so ZUS, tax and ordinary transfers can be mixed in one run.
    const int count = FullPrintPartCount(row, options.podatki2Odc);
    for (int partNo = 1; partNo <= count; ++partNo) {
      if (!SwitchesOf(cfg, partNo).on)
        continue; // takes no room: the next printed part comes here
      OverprintPart content = FullPartContent(row, cfg, options, partNo);
      if (sheet.placeLabels)
        sheet.placeLabels(content);
      auto form = picture(FormPictureOfPart(row, partNo, options.podatki2Odc));
      auto strip = picture(StripPictureOfPart(row, partNo, options.podatki2Odc));
      // The slot is taken only after the content and both pictures are ready, so an error raised
      // by them comes before this part uses any room.
      PageCanvas slot = sheetSlots.NextSlot();
      // The form is drawn first, then the strip, which lies within the form's area, and the labels
      // last so that they end up on top.
      slot.Picture(sheet.form, form);
      slot.Picture(sheet.strip, strip);
      PlaceOverprintPart(slot.page(), content, slot.origin(), slot.origin().x() + sheet.partSize.width());
    }
  }
  return doc;
}

} // namespace dz
