/*
 * Edits the left and top positions of an overprint layout on a miniature of the A4 sheet. The
 * spins are children of the miniature and are placed with the same millimetre-to-pixel conversion
 * that draws the parts and guide lines, so each spin follows its line. A changed spin leads to
 * Arrange, which reads all values, has the sheet repainted, moves the spins and shows or hides the
 * defaults button. SetValues takes the same path, but once for the whole set.
 */
#include "printing/ui/coords_dialogs.h"
#include "printing/ui/defaults_close_buttons.h"

#include "foundation/files.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace dz {

namespace {

// A4 in millimetres.
constexpr double kShortSide = 210, kLongSide = 297;
// Room around the miniature for the spins: above it the lefts, beside it the tops.
constexpr int kSpinStrip = 34;
constexpr int kSpinColumn = 74;

// An empty label means the part is drawn without a number.
struct Block {
  QRectF mm;
  QString label;
};

// The parts of the layout at the values, in millimetres from the sheet's top-left corner.
std::vector<Block> Blocks(int layout, const CoordsValues &v) {
  const auto n = [](int i) { return QString::number(i); };
  switch (layout) {
  case 1: // upright: a small and a large part in each pair
    // The small part's width is the distance between the two lefts and the large one runs to the
    // sheet's right edge, so moving left2 from 80 to 90 widens the small part by 10 mm and narrows
    // the large one from 130 to 120.
    return {{{v.left1, v.top1, v.left2 - v.left1, 106}, n(1)},
            {{v.left2, v.top1, kShortSide - v.left2, 106}, n(2)},
            {{v.left1, v.top2, v.left2 - v.left1, 106}, n(3)},
            {{v.left2, v.top2, kShortSide - v.left2, 106}, n(4)}};
  case 2: // two columns of small parts beside one of large ones
    // left3 is the middle boundary despite its number: the columns start at left1, left3 and
    // left2, in that order.
    return {{{v.left1, v.top1, v.left3 - v.left1, 105}, n(1)},
            {{v.left3, v.top1, v.left2 - v.left3, 105}, n(2)},
            {{v.left2, v.top1, kLongSide - v.left2, 105}, QString()},
            {{v.left1, v.top2, v.left3 - v.left1, 105}, n(3)},
            {{v.left3, v.top2, v.left2 - v.left3, 105}, n(4)},
            {{v.left2, v.top2, kLongSide - v.left2, 105}, QString()}};
  default: // four large parts
    // Sizes are fixed here, a quarter of the landscape sheet (297 / 2 by 210 / 2), so a changed
    // position shifts a part without resizing it.
    return {{{v.left1, v.top1, 148.5, 105}, n(1)},
            {{v.left2, v.top1, 148.5, 105}, n(2)},
            {{v.left1, v.top2, 148.5, 105}, n(3)},
            {{v.left2, v.top2, 148.5, 105}, n(4)}};
  }
}

// A left spin: typing stops at three characters (arrows and stored values may show more).
class LeftSpin : public QDoubleSpinBox {
public:
  using QDoubleSpinBox::QDoubleSpinBox;
  QValidator::State validate(QString &input, int &pos) const override {
    // Both conditions must hold for a refusal. A text no longer than the one in the line edit goes
    // on to the base check, so a held "148.5" passes here despite its five characters.
    if (input.size() > kCoordsLeftChars && input.size() > lineEdit()->text().size())
      return QValidator::Invalid;
    return QDoubleSpinBox::validate(input, pos);
  }
};

} // namespace

// The miniature: the sheet, the parts, a guide line for each spin and a fixed mark at each default.
class CoordsSheet : public QWidget {
public:
  // The strips above and to the left hold the spins; the 12 pixels added at the right and bottom
  // make room for the default marks, which reach 9 pixels beyond the sheet.
  CoordsSheet(const CoordsEditorSpec &spec, QWidget *parent) : QWidget(parent), spec_(spec) {
    const double w = spec.landscape ? kLongSide : kShortSide;
    const double h = spec.landscape ? kShortSide : kLongSide;
    sheet_ =
        QRect(kSpinColumn, kSpinStrip, CoordsPixels(w, spec.mmPerPixelX), CoordsPixels(h, spec.mmPerPixelY));
    setFixedSize(sheet_.right() + 12, sheet_.bottom() + 12);
  }
  const QRect &SheetRect() const { return sheet_; }
  // X and Y give positions in this widget's coordinates, which serve both for painting and for
  // moving its child spins.
  int X(double mm) const { return sheet_.left() + CoordsPixels(mm, spec_.mmPerPixelX); }
  int Y(double mm) const { return sheet_.top() + CoordsPixels(mm, spec_.mmPerPixelY); }
  void SetValues(const CoordsValues &v) {
    values_ = v;
    update();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(sheet_, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(sheet_);
    p.save();
    // Parts can run off the sheet: a large part with its left at 160 mm ends at 308.5, beyond 297.
    // The extra pixel keeps the border's right and bottom lines inside the clip, as drawRect puts
    // them one pixel past the rectangle.
    p.setClipRect(sheet_.adjusted(0, 0, 1, 1));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    for (const Block &b : Blocks(spec_.layout, values_)) {
      // Each edge is converted on its own instead of adding a converted width, so neighbours
      // sharing an edge in millimetres meet at the same pixel.
      const QRect r(QPoint(X(b.mm.left()), Y(b.mm.top())), QPoint(X(b.mm.right()), Y(b.mm.bottom())));
      const QRect inner = r.adjusted(2, 2, -2, -2);
      p.fillRect(inner, QColor(255, 236, 236));
      p.setPen(QPen(QColor(180, 0, 0), 1));
      p.drawRect(inner);
      if (!b.label.isEmpty())
        p.drawText(inner, Qt::AlignCenter, b.label);
    }
    // Lifts the clip, since the guide lines start 6 pixels outside the sheet and the default marks
    // lie wholly outside it.
    p.restore();
    // Guide lines from each spin across the sheet.
    p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
    for (double left : Lefts(values_))
      p.drawLine(X(left), sheet_.top() - 6, X(left), sheet_.bottom());
    for (double top : {values_.top1, values_.top2})
      p.drawLine(sheet_.left() - 6, Y(top), sheet_.right(), Y(top));
    // The default places, fixed.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::darkGray);
    for (double left : Lefts(spec_.defaults)) {
      const int x = X(left);
      p.drawPolygon(QPolygon({QPoint(x - 4, sheet_.bottom() + 9), QPoint(x + 4, sheet_.bottom() + 9),
                              QPoint(x, sheet_.bottom() + 2)}));
    }
    for (double top : {spec_.defaults.top1, spec_.defaults.top2}) {
      const int y = Y(top);
      p.drawPolygon(QPolygon({QPoint(sheet_.right() + 9, y - 4), QPoint(sheet_.right() + 9, y + 4),
                              QPoint(sheet_.right() + 2, y)}));
    }
  }

private:
  // Gives left3 only where the editor has a spin for it; otherwise a line would appear that nobody
  // could move.
  std::vector<double> Lefts(const CoordsValues &v) const {
    if (spec_.hasLeft3)
      return {v.left1, v.left3, v.left2};
    return {v.left1, v.left2};
  }

  // Held by reference, so the spec must outlive this widget.
  const CoordsEditorSpec &spec_;
  QRect sheet_;
  CoordsValues values_;
};

TCoordsF::TCoordsF(int layout, QWidget *parent) : QDialog(parent), layout_(layout) {
  const CoordsEditorSpec &spec = CoordsSpec(layout);
  setObjectName(layout == 0   ? QStringLiteral("Coords2F")
                : layout == 1 ? QStringLiteral("Coords1F")
                              : QStringLiteral("Coords3F"));
  setWindowTitle(QStringLiteral("Współrzędne formularza [mm]"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  sheet_ = new CoordsSheet(spec, this);
  auto spin = [this](const char *name, bool left) {
    QDoubleSpinBox *s = left ? new LeftSpin(sheet_) : new QDoubleSpinBox(sheet_);
    s->setObjectName(QString::fromLatin1(name));
    s->setDecimals(kCoordsDecimals);
    s->setSingleStep(kCoordsStep);
    s->setRange(-999.9, 999.9);
    s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    s->setFixedWidth(ScaleToScreen(left ? 62 : 68));
    connect(s, &QDoubleSpinBox::valueChanged, this, [this] { Arrange(); });
    return s;
  };
  Top1 = spin("Top1", false);
  Top2 = spin("Top2", false);
  Left1 = spin("Left1", true);
  Left2 = spin("Left2", true);
  // The other layouts have no such spin, so Left3 is tested before each use.
  if (spec.hasLeft3)
    Left3 = spin("Left3", true);

  QHBoxLayout *buttons = DefaultsAndCloseRow(this, DomyslneBtn, ZamknijBtn);
  connect(DomyslneBtn, &QPushButton::clicked, this, &TCoordsF::DomyslneBtnClick);
  auto *layoutBox = new QVBoxLayout(this);
  layoutBox->addWidget(sheet_);
  layoutBox->addLayout(buttons);
  layoutBox->setSizeConstraint(QLayout::SetFixedSize);
  // Comes last because it ends in Arrange, which uses the sheet, the spins and DomyslneBtn.
  SetValues(spec.defaults);
}

CoordsValues TCoordsF::Values() const {
  CoordsValues v;
  v.left1 = Left1->value();
  v.left2 = Left2->value();
  // Without a spin the default stands in, so left3 cannot by itself make the values differ from
  // the defaults.
  v.left3 = Left3 ? Left3->value() : CoordsSpec(layout_).defaults.left3;
  v.top1 = Top1->value();
  v.top2 = Top2->value();
  return v;
}

// Signals are blocked so that Arrange does not run on a mix of old and new values. The explicit
// call at the end is then needed, and it also covers values equal to those already shown.
void TCoordsF::SetValues(const CoordsValues &v) {
  for (QDoubleSpinBox *s : {Left1, Left2, Left3, Top1, Top2})
    if (s)
      s->blockSignals(true);
  Left1->setValue(v.left1);
  Left2->setValue(v.left2);
  if (Left3)
    Left3->setValue(v.left3);
  Top1->setValue(v.top1);
  Top2->setValue(v.top2);
  for (QDoubleSpinBox *s : {Left1, Left2, Left3, Top1, Top2})
    if (s)
      s->blockSignals(false);
  Arrange();
}

void TCoordsF::DomyslneBtnClick() {
  SetValues(CoordsSpec(layout_).defaults);
}

void TCoordsF::Arrange() {
  const CoordsValues v = Values();
  sheet_->SetValues(v);
  const QRect &sheet = sheet_->SheetRect();
  for (QDoubleSpinBox *s : {Left1, Left2, Left3}) {
    if (!s)
      continue;
    // Centres the spin on its guide line: at 0 mm the line is at pixel 74, so a spin 62 wide
    // starts at 43. The clamp keeps it reachable inside the widget when the position lies far off
    // the sheet.
    const int x = sheet_->X(s->value()) - s->width() / 2;
    s->move(std::clamp(x, 0, sheet_->width() - s->width()), sheet.top() - s->sizeHint().height() - 6);
  }
  for (QDoubleSpinBox *s : {Top1, Top2}) {
    const int y = sheet_->Y(s->value()) - s->sizeHint().height() / 2;
    s->move(sheet.left() - s->width() - 6, std::clamp(y, 0, sheet_->height() - s->sizeHint().height()));
  }
  DomyslneBtn->setVisible(CoordsDifferFromDefaults(layout_, v));
}

} // namespace dz
