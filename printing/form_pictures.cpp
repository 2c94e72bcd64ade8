/*
 * Draws blank payment forms and their side strips as Windows metafiles, in shades of black and
 * red, and saves the set to a folder. WriteFormPictures walks names, colours and shades;
 * DrawFormPicture picks a strip or a kind of form from the name alone, and DrawForm lays the form
 * out through a Drawer, which keeps the pens, brushes and current selection over one WmfWriter.
 * Form coordinates are design units of the part, turned into logical units by Px and Py.
 * AllFormPictureFiles lists the same combinations as the writing loop, so a change to one has to
 * be made in the other.
 */
#include "printing/form_pictures.h"

#include "platform/error.h"
#include "platform/wmf_writer.h"

#include <QDir>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cmath>

namespace dz {

namespace {

// The box grid of a part, in design units from the part's corner: the pictures draw their boxes
// exactly where full print puts its characters.
constexpr std::array<int, 27> kColumns = {76,  95,  114, 133, 152, 171, 189, 208, 227, 246, 265, 284, 302, 321,
                                          340, 359, 378, 397, 415, 434, 453, 472, 491, 510, 528, 547, 566};
// The top edges of the nine box rows. Rows and columns are numbered from 1 in the drawing calls,
// so row 4 is kRows[3], at 112.
constexpr std::array<int, 9> kRows = {16, 47, 80, 112, 144, 175, 208, 241, 272};
constexpr int kBoxW = 16, kBoxH = 19;
constexpr int kPictureLeft = 46; // the picture's left edge in the part
constexpr int kScale = 10;       // logical units per design unit

// A part's point in the picture's logical units. The picture's height is stretched to the part's,
// so heights are drawn shrunk by as much: the boxes land on the grid after the stretch.
int Px(double x) {
  // The first box column, 76, lands at (76 - 46) × 10 = 300.
  return int(std::lround((x - kPictureLeft) * kScale));
}
int Py(double y) {
  // y is a double, so the product is worked out in floating point and rounded once at the end.
  return int(std::lround(y * kScale * kFormPictureHeight / kFullPartHeightUnits));
}

const std::array<QRgb, 4> kGreys = {qRgb(161, 160, 159), qRgb(132, 130, 130), qRgb(88, 85, 84), qRgb(0, 0, 0)};
// The last two reds are equal, which is why FormPictureFileName gives red shade 3 the file of
// shade 2.
const std::array<QRgb, 4> kReds = {qRgb(241, 174, 153), qRgb(234, 137, 115), qRgb(218, 37, 29),
                                   qRgb(218, 37, 29)};

// Moves each channel towards white, keeping the given share of its distance from 255. At 0.18 a
// channel of 0 becomes 255 - 45.9, rounded to 209, and one of 255 stays as it is.
QRgb Tint(QRgb c, double share) {
  auto mix = [share](int v) { return int(std::lround(255 - (255 - v) * share)); };
  return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
}

enum class Kind { Ordinary, Tax, Zus };

// Draws in part coordinates on one metafile. Pens and brushes are created once in the constructor
// and chosen by slot; a font is created for each text, since height and weight vary.
class Drawer {
public:
  Drawer(QRgb color) : w_(QRect(0, 0, kFormPictureWidth * kScale, kFormPictureHeight * kScale), 96 * kScale),
                       color_(color) {
    // Pen widths are in logical units: 6 and 12 are 0.6 and 1.2 design units.
    thin_ = w_.CreatePen(0, 6, color);
    thick_ = w_.CreatePen(0, 12, color);
    white_ = w_.CreateBrush(0, qRgb(255, 255, 255));
    tint_ = w_.CreateBrush(0, Tint(color, 0.18));
    none_ = w_.CreateBrush(1, 0);
    // Transparent text background in GDI terms, so captions don't blank out what lies beneath
    // them.
    w_.BkMode(1);
    w_.TextColor(color);
    w_.TextAlign(0);
  }
  WmfWriter &writer() { return w_; }

  // A small caption: its top-left corner in part units.
  void Caption(double x, double y, const QString &text, int height = 7, int weight = 400) {
    const int f = w_.CreateFont(height * kScale, weight, QStringLiteral("Arial"));
    w_.Select(f);
    w_.Text(Px(x), Py(y), text);
    w_.Delete(f);
  }
  // Selects a pen or brush unless it is the one in use: fewer records, a shorter page stream.
  void Pen(int slot) {
    // Works as long as pens and brushes are selected through Pen and Brush alone: a direct Select
    // on the writer would leave pen_ or brush_ naming a slot no longer in use, and a needed record
    // would be skipped.
    if (pen_ != slot)
      w_.Select(pen_ = slot);
  }
  void Brush(int slot) {
    if (brush_ != slot)
      w_.Select(brush_ = slot);
  }
  // A text turned upwards, centred on (x, y).
  void Upwards(double x, double y, const QString &text, int height, int weight = 400) {
    // The angle is in tenths of a degree: 900 is a quarter turn.
    const int f = w_.CreateFont(height * kScale, weight, QStringLiteral("Arial"), 900);
    w_.Select(f);
    w_.TextAlign(6 | 24);
    w_.Text(Px(x), Py(y), text);
    // Back to the top-left alignment set in the constructor, which Caption relies on.
    w_.TextAlign(0);
    w_.Delete(f);
  }
  // A row of boxes: the tinted field behind them and each box white with a frame.
  void Boxes(int row, int firstColumn, int count) {
    BoxesAt(kRows[size_t(row - 1)], kBoxH, firstColumn, count);
  }
  // Columns count from 1, and firstColumn + count - 1 must not pass 27, as the array access is
  // unchecked; count must be at least 1. BoxesAt with first column 16 and count 12 runs from
  // kColumns[15] = 359 to kColumns[26] + 16 = 582, and the tinted field reaches 2 units further on
  // each side, 357 to 584.
  void BoxesAt(int top, int height, int firstColumn, int count) {
    const int left = kColumns[size_t(firstColumn - 1)];
    const int right = kColumns[size_t(firstColumn + count - 2)] + kBoxW;
    Pen(thin_);
    Brush(tint_);
    w_.Rectangle(QRect(QPoint(Px(left - 2), Py(top - 2)), QPoint(Px(right + 2), Py(top + height + 2))));
    // The boxes go out together as one PolyPolygon record instead of a rectangle each. They have
    // to follow the tinted field, which would otherwise cover them.
    std::vector<QPolygon> boxes;
    for (int i = 0; i < count; ++i) {
      const int x = kColumns[size_t(firstColumn - 1 + i)];
      boxes.push_back(QPolygon(QRect(QPoint(Px(x), Py(top)), QPoint(Px(x + kBoxW), Py(top + height)))));
    }
    Brush(white_);
    w_.PolyPolygon(boxes);
  }
  void Box(double left, double top, double width, double height) {
    Pen(thin_);
    Brush(white_);
    w_.Rectangle(QRect(QPoint(Px(left), Py(top)), QPoint(Px(left + width), Py(top + height))));
  }
  // Uses the hollow brush, so unlike Box it leaves whatever is already inside the outline visible.
  void Frame(double left, double top, double width, double height, bool thick = false) {
    Pen(thick ? thick_ : thin_);
    Brush(none_);
    w_.Rectangle(QRect(QPoint(Px(left), Py(top)), QPoint(Px(left + width), Py(top + height))));
  }
  void Rule(double x1, double y1, double x2, double y2, bool thick = false) {
    Pen(thick ? thick_ : thin_);
    w_.Line(Px(x1), Py(y1), Px(x2), Py(y2));
  }
  // Above a row: caption at the row's top minus its height.
  void RowCaption(int row, int column, const QString &text) {
    // A caption of the default height 7 fits between the rows: for row 1 it takes 6 to 13, and the
    // tinted field starts at 14.
    Caption(kColumns[size_t(column - 1)], kRows[size_t(row - 1)] - 10, text);
  }

private:
  WmfWriter w_;
  QRgb color_;
  int thin_, thick_, white_, tint_, none_;
  // No slot selected yet, so the first Pen and Brush calls write their records.
  int pen_ = -1, brush_ = -1;
};

QByteArray DrawForm(Kind kind, const QString &name, QRgb color) {
  Drawer d(color);
  // True for "KraZ" and "PodZ"; it changes nothing but the caption with the slip numbers.
  const bool secondHalf = name.endsWith(QLatin1Char('Z')) && kind != Kind::Zus;
  // The form's frame and its title running up the left margin.
  d.Frame(kPictureLeft + 1, 1, kFormPictureWidth - 2, kFullPartHeightUnits - 2, true);
  QString title;
  switch (kind) {
  case Kind::Ordinary:
    title = QStringLiteral("POLECENIE PRZELEWU / WPŁATA GOTÓWKOWA");
    break;
  case Kind::Tax:
    title = QStringLiteral("WPŁATA NA RACHUNEK ORGANU PODATKOWEGO");
    break;
  case Kind::Zus:
    title = QStringLiteral("WPŁATA NA RACHUNEK ZUS");
    break;
  }
  // The title runs at x = 62, between the frame's left edge at 47 and the first boxes at 76.
  d.Upwards(62, kFullPartHeightUnits / 2, title, 10, 700);
  d.Caption(430, 3, secondHalf ? QStringLiteral("odcinki 3 i 4") : QStringLiteral("odcinki 1 i 2"), 7);
  // The box of the part's letter and the place of the side strip.
  d.Frame(589, 16, 20, 28);

  // Rows 1 and 2: the payee.
  if (kind == Kind::Zus) {
    d.RowCaption(1, 1, QStringLiteral("nazwa odbiorcy"));
    // Takes the place of the boxes of rows 1 and 2 and has the same outline as their two tinted
    // fields together: 74 to 584 across, 14 to 68 down.
    d.Frame(kColumns[0] - 2, kRows[0] - 2, kColumns[26] + kBoxW - kColumns[0] + 4, kRows[1] + kBoxH - kRows[0] + 4);
    d.Caption(kColumns[0] + 4, kRows[0] + 5, QStringLiteral("ZAKŁAD UBEZPIECZEŃ SPOŁECZNYCH"), 14, 700);
    // Any name other than "ZUS" and "ZUS1" gets the 2010 wording, so a further ZUS picture needs
    // its own case here.
    QString period = name == QLatin1String("ZUS")    ? QStringLiteral("wzór do 31 marca 2004 r.")
                     : name == QLatin1String("ZUS1") ? QStringLiteral("wzór od 1 kwietnia 2004 r.")
                                                     : QStringLiteral("wzór od 1 stycznia 2010 r.");
    d.Caption(kColumns[0] + 4, kRows[1] + 4, period, 8);
  } else {
    const QString payee =
        kind == Kind::Tax ? QStringLiteral("nazwa urzędu skarbowego") : QStringLiteral("nazwa odbiorcy");
    d.RowCaption(1, 1, payee);
    d.Boxes(1, 1, 27);
    d.RowCaption(2, 1, payee + QStringLiteral(" cd."));
    d.Boxes(2, 1, 27);
  }

  // Rows 3 and 4: the payee's account, the W/P marks, currency and amount.
  d.RowCaption(3, 1, kind == Kind::Tax   ? QStringLiteral("nr rachunku urzędu skarbowego")
                     : kind == Kind::Zus ? QStringLiteral("nr rachunku ZUS")
                                         : QStringLiteral("nr rachunku odbiorcy"));
  d.Boxes(3, 1, 27);
  // Row 4 is shared: the account's continuation takes columns 1 to 7, the two marks stand off the
  // grid between 223 and 260, the currency takes columns 12 to 14 and the amount 16 to 27.
  d.Boxes(4, 1, 7);
  d.Caption(223, kRows[3] - 10, QStringLiteral("W/P"));
  d.Box(223, 112, 16, 20);
  d.Box(244, 112, 16, 20);
  d.Caption(kColumns[11], kRows[3] - 13, QStringLiteral("waluta"));
  // These boxes are taller than the row, 110 to 133 instead of 112 to 131, so their caption above
  // sits 3 units higher than its neighbours.
  d.BoxesAt(110, 23, 12, 3);
  d.Caption(kColumns[15], kRows[3] - 10, QStringLiteral("kwota"));
  d.Boxes(4, 16, 12);

  // Row 5: the payer's account, or the amount in words of a cash payment.
  d.RowCaption(5, 1, QStringLiteral("nr rachunku zleceniodawcy (przelew) / kwota słownie (wpłata)"));
  d.Boxes(5, 1, 27);
  // Rows 6 and 7: the payer.
  const QString payer =
      kind == Kind::Ordinary ? QStringLiteral("nazwa zleceniodawcy") : QStringLiteral("nazwa płatnika");
  d.RowCaption(6, 1, payer);
  d.Boxes(6, 1, 27);
  d.RowCaption(7, 1, payer + QStringLiteral(" cd."));
  d.Boxes(7, 1, 27);

  // Rows 8 and 9: the title, or the identifiers of a tax or social-insurance payment.
  switch (kind) {
  case Kind::Ordinary:
    d.RowCaption(8, 1, QStringLiteral("tytułem"));
    d.RowCaption(9, 1, QStringLiteral("tytułem cd."));
    break;
  case Kind::Tax:
    d.RowCaption(8, 1, QStringLiteral("nr identyfikatora (NIP, PESEL, REGON …)"));
    d.RowCaption(8, 16, QStringLiteral("typ"));
    d.RowCaption(8, 20, QStringLiteral("okres: rok, typ, numer"));
    d.RowCaption(9, 1, QStringLiteral("symbol formularza"));
    d.RowCaption(9, 8, QStringLiteral("identyfikacja zobowiązania"));
    break;
  case Kind::Zus:
    d.RowCaption(8, 1, QStringLiteral("NIP płatnika"));
    d.RowCaption(8, 12, QStringLiteral("typ"));
    d.RowCaption(8, 14, QStringLiteral("identyfikator uzupełniający"));
    if (name == QLatin1String("ZUS")) {
      d.RowCaption(9, 1, QStringLiteral("typ wpł."));
      d.RowCaption(9, 4, QStringLiteral("deklaracja (MM RRRR)"));
      d.RowCaption(9, 11, QStringLiteral("nr dekl."));
    } else {
      d.RowCaption(9, 1, QStringLiteral("typ wpł."));
      d.RowCaption(9, 3, QStringLiteral("nr dekl."));
      d.RowCaption(9, 6, QStringLiteral("deklaracja"));
      d.RowCaption(9, 13, QStringLiteral("nr decyzji / umowy / tytułu wykonawczego"));
    }
    break;
  }
  d.Boxes(8, 1, 27);
  d.Boxes(9, 1, 27);

  // The bottom: date, the payee's ledger account, the payer's signature and the fee.
  const int bottom = 300;
  d.Frame(76, bottom, 98, 22);
  d.Caption(78, bottom + 24, QStringLiteral("data"));
  d.Frame(180, bottom, 84, 22);
  d.Caption(182, bottom + 24, QStringLiteral("konto"));
  d.Frame(270, bottom, 200, 84);
  d.Caption(274, bottom + 86, QStringLiteral("pieczęć, data i podpis(y) zleceniodawcy"));
  d.Frame(478, bottom, 104, 40);
  d.Caption(482, bottom + 42, QStringLiteral("opłata"));
  return d.writer().Bytes();
}

// Works directly in the strip's logical units, without Px and Py, since a strip has its own size
// and no box grid.
QByteArray DrawStrip(const QString &text, QRgb color) {
  WmfWriter w(QRect(0, 0, kStripWidth * kScale, kStripHeight * kScale), 96 * kScale);
  w.BkMode(1);
  w.TextColor(color);
  const int pen = w.CreatePen(0, 6, color);
  const int brush = w.CreateBrush(0, Tint(color, 0.18));
  w.Select(pen);
  w.Select(brush);
  w.Rectangle(QRect(0, 0, kStripWidth * kScale, kStripHeight * kScale));
  const int font = w.CreateFont(10 * kScale, 700, QStringLiteral("Arial"), 900);
  w.Select(font);
  w.TextAlign(6 | 24);
  // The text hangs on its baseline, and letters reading upwards lie to the left of it; the shift
  // of 35 units, 3.5 design units, brings them near the middle of the strip.
  w.Text(kStripWidth * kScale / 2 + 35, kStripHeight * kScale / 2, text);
  return w.Bytes();
}

QString StripText(const QString &name) {
  static const QHash<QString, QString> texts = {
      {QStringLiteral("odbo"), QStringLiteral("dla banku odbiorcy")},
      {QStringLiteral("odo"), QStringLiteral("dla odbiorcy")},
      {QStringLiteral("odz"), QStringLiteral("dla zleceniodawcy")},
      {QStringLiteral("odbz"), QStringLiteral("dla banku zleceniodawcy")},
      {QStringLiteral("odb"), QStringLiteral("dla banku")},
      {QStringLiteral("odp"), QStringLiteral("dla płatnika")},
  };
  // Empty for a name that is no strip, which is how DrawFormPicture tells strips from forms.
  return texts.value(name);
}

} // namespace

QColor FormColor(const QString &kolorFormularza, int odcien) {
  // A shade outside 0 to 3 takes the nearest end, and any colour name but "czarny" counts as red.
  const size_t shade = size_t(std::clamp(odcien, 0, 3));
  return QColor(kolorFormularza == QLatin1String("czarny") ? kGreys[shade] : kReds[shade]);
}

QString FormPictureFileName(const QString &kolorFormularza, int odcien, const QString &name) {
  const bool black = kolorFormularza == QLatin1String("czarny");
  // Red shade 3 of "Kra" gives "2_Kra_r.wmf", black shade 3 "3_Kra_b.wmf". The shade isn't clamped
  // as in FormColor, so callers pass 0 to 3.
  const int shade = !black && odcien == 3 ? 2 : odcien;
  return QString::number(shade) + QLatin1Char('_') + name + (black ? QStringLiteral("_b") : QStringLiteral("_r")) +
         QStringLiteral(".wmf");
}

const QStringList &FormPictureNames() {
  static const QStringList names = {
      QStringLiteral("Kra"), QStringLiteral("KraZ"), QStringLiteral("Pod"),  QStringLiteral("PodZ"),
      QStringLiteral("ZUS"), QStringLiteral("ZUS1"), QStringLiteral("ZUS2"), QStringLiteral("odbo"),
      QStringLiteral("odo"), QStringLiteral("odz"),  QStringLiteral("odbz"), QStringLiteral("odb"),
      QStringLiteral("odp")};
  return names;
}

QStringList AllFormPictureFiles() {
  QStringList files;
  // Four black and three red files a name: 13 names make 91 files.
  for (const QString &name : FormPictureNames()) {
    for (int shade = 0; shade <= 3; ++shade)
      files << FormPictureFileName(QStringLiteral("czarny"), shade, name);
    for (int shade = 0; shade <= 2; ++shade)
      files << FormPictureFileName(QStringLiteral("czerwony"), shade, name);
  }
  return files;
}

QByteArray DrawFormPicture(const QString &name, bool red, int shade) {
  const QRgb color = FormColor(red ? QStringLiteral("czerwony") : QStringLiteral("czarny"), shade).rgb();
  const QString strip = StripText(name);
  if (!strip.isEmpty())
    return DrawStrip(strip, color);
  // The prefix decides, so "ZUS1" and "PodZ" go with their families; a name that fits nothing is
  // drawn as an ordinary transfer form.
  if (name.startsWith(QLatin1String("ZUS")))
    return DrawForm(Kind::Zus, name, color);
  if (name.startsWith(QLatin1String("Pod")))
    return DrawForm(Kind::Tax, name, color);
  return DrawForm(Kind::Ordinary, name, color);
}

void WriteFormPictures(const QString &folder) {
  if (!QDir().mkpath(folder))
    throw Error(QStringLiteral("Nie można utworzyć katalogu: ") + QDir::toNativeSeparators(folder));
  for (const QString &name : FormPictureNames()) {
    for (const bool red : {false, true}) {
      for (int shade = 0; shade <= (red ? 2 : 3); ++shade) {
        const QString path = QDir(folder).filePath(
            FormPictureFileName(red ? QStringLiteral("czerwony") : QStringLiteral("czarny"), shade, name));
        // QSaveFile replaces the target on commit, so a failed write leaves an earlier picture of
        // that name as it was. The first failure stops the run, and the pictures already committed
        // stay in the folder.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(DrawFormPicture(name, red, shade)) < 0 || !file.commit())
          throw Error(QStringLiteral("Błąd zapisu pliku ") + QDir::toNativeSeparators(path), file.errorString());
      }
    }
  }
}

} // namespace dz
