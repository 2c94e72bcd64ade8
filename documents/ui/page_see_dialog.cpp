/*
 * Edits the page settings of the preview it was opened on. FormShow loads the current settings
 * into the controls, and BitBtn1Click writes them back, refreshes the preview and saves them for
 * its kind. Changes in the controls reach the settings only on OK, whereas the defaults button
 * overwrites the current settings at once and reloads the controls. CheckBox1 governs the four
 * shade lists: while it is ticked they are disabled and show fixed values, and the shades held in
 * the settings stay untouched for later.
 */
#include "documents/ui/page_see_dialog.h"

#include "documents/ui/browse_window.h"
#include "foundation/files.h"
#include "foundation/messages.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace dz {

namespace {

// The orientation picture: a sheet standing or lying.
QPixmap SheetPicture(bool landscape) {
  // The same 90 by 60 as Image1, so the picture fits without cropping. A new pixmap has undefined
  // content, hence the fill before drawing.
  QPixmap pixmap(90, 60);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  // Both sheets are centred: lying 22 + 46 + 22 = 90 across and 14 + 32 + 14 = 60 down, standing
  // 33 + 24 + 33 and 4 + 52 + 4.
  const QRect sheet = landscape ? QRect(22, 14, 46, 32) : QRect(33, 4, 24, 52);
  p.drawRect(sheet);
  // Lines of text, 5 pixels apart. QRect::bottom() is top + height - 1, so the standing sheet runs
  // from y = 10 to below 51 and gets 9 lines, the lying one from 20 to below 41 and gets 5.
  for (int y = sheet.top() + 6; y < sheet.bottom() - 4; y += 5)
    p.drawLine(sheet.left() + 4, y, sheet.right() - 4, y);
  return pixmap;
}

} // namespace

// The preview is both the parent and the source of the settings, held by reference, so it must
// outlive the dialog. FormShow is called last because it needs all the controls in place.
TPageSeeF::TPageSeeF(TBrowseF &preview) : QDialog(&preview), preview_(preview) {
  setObjectName(QStringLiteral("PageSeeF"));
  setWindowTitle(QStringLiteral("Właściwości"));
  auto *root = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  root->addWidget(PageControl);

  auto *page = new QWidget;
  auto *pageLayout = new QVBoxLayout(page);
  auto *fontBox = new QGroupBox(QStringLiteral("Czcionka"), page);
  auto *fontRow = new QHBoxLayout(fontBox);
  CzcionkaComboBox = new QComboBox(fontBox);
  CzcionkaComboBox->setObjectName(QStringLiteral("CzcionkaComboBox"));
  RozmiarCzcionkiEdit = new QSpinBox(fontBox);
  RozmiarCzcionkiEdit->setObjectName(QStringLiteral("RozmiarCzcionkiEdit"));
  // setValue pulls a stored size outside this range to the nearest end, so 4 is shown as 6.
  RozmiarCzcionkiEdit->setRange(6, 100);
  fontRow->addWidget(CzcionkaComboBox, 1);
  fontRow->addWidget(new QLabel(QStringLiteral("Rozmiar:"), fontBox));
  fontRow->addWidget(RozmiarCzcionkiEdit);
  pageLayout->addWidget(fontBox);

  auto *row = new QHBoxLayout;
  auto *margins = new QGroupBox(QStringLiteral(" Marginesy (milimetry) "), page);
  auto *marginForm = new QFormLayout(margins);
  // Makes one margin box, adds it to the form under its caption and returns it for the member.
  auto margin = [&](const char *name, const QString &caption) {
    auto *s = new QSpinBox(margins);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 200);
    marginForm->addRow(caption, s);
    return s;
  };
  MargL = margin("MargL", QStringLiteral("Lewy : "));
  MargP = margin("MargP", QStringLiteral("Prawy : "));
  MargG = margin("MargG", QStringLiteral("Górny : "));
  MargD = margin("MargD", QStringLiteral("Dolny : "));
  row->addWidget(margins);
  auto *orientation = new QGroupBox(QStringLiteral(" Orientacja "), page);
  orientation->setObjectName(QStringLiteral("OrientacjaRadioGroup"));
  auto *orientationLayout = new QVBoxLayout(orientation);
  Pionowa = new QRadioButton(QStringLiteral("Pionowa"), orientation);
  Pozioma = new QRadioButton(QStringLiteral("Pozioma"), orientation);
  auto *group = new QButtonGroup(orientation);
  group->addButton(Pionowa, 0);
  group->addButton(Pozioma, 1);
  Image1 = new QLabel(orientation);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(90, 60);
  orientationLayout->addWidget(Pionowa);
  orientationLayout->addWidget(Pozioma);
  orientationLayout->addWidget(Image1);
  row->addWidget(orientation);
  pageLayout->addLayout(row);
  PageControl->addTab(page, QStringLiteral("Ustawienia strony"));

  auto *tables = new QWidget;
  auto *tablesLayout = new QVBoxLayout(tables);
  // The row number is the stored shade, 0 for "Biały" up to 4 for "Czarny", so the order must not
  // change.
  const QStringList shades = {QStringLiteral("Biały"), QStringLiteral("Jasny"), QStringLiteral("Pośredni"),
                              QStringLiteral("Ciemny"), QStringLiteral("Czarny")};
  auto *cells = new QGroupBox(QStringLiteral("Wypełnienie komórek"), tables);
  auto *cellForm = new QFormLayout(cells);
  auto shade = [&](QWidget *parent, const char *name) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(shades);
    return c;
  };
  ComboBox1 = shade(cells, "ComboBox1");
  ComboBox2 = shade(cells, "ComboBox2");
  ComboBox3 = shade(cells, "ComboBox3");
  cellForm->addRow(QStringLiteral("Jasna"), ComboBox1);
  cellForm->addRow(QStringLiteral("Pośrednia"), ComboBox2);
  cellForm->addRow(QStringLiteral("Ciemna"), ComboBox3);
  tablesLayout->addWidget(cells);
  auto *lines = new QGroupBox(QStringLiteral("Linie tabeli"), tables);
  auto *linesLayout = new QVBoxLayout(lines);
  ComboBox4 = shade(lines, "ComboBox4");
  linesLayout->addWidget(ComboBox4);
  tablesLayout->addWidget(lines);
  CheckBox1 = new QCheckBox(QStringLiteral("Bez odcieni szarości"), tables);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  tablesLayout->addWidget(CheckBox1);
  tablesLayout->addStretch();
  PageControl->addTab(tables, QStringLiteral("Tabele"));

  auto *buttons = new QHBoxLayout;
  auto *ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setObjectName(QStringLiteral("BitBtn1"));
  ok->setDefault(true);
  auto *cancel = new QPushButton(QStringLiteral("&Anuluj"), this);
  cancel->setObjectName(QStringLiteral("BitBtn2"));
  auto *defaults = new QPushButton(QStringLiteral("Do&myślne"), this);
  defaults->setObjectName(QStringLiteral("Button1"));
  buttons->addWidget(defaults);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  root->addLayout(buttons);

  // A change of orientation toggles two buttons, one off and one on; only the one going on redraws
  // the picture.
  connect(group, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on)
      OrientacjaRadioGroupClick();
  });
  // clicked comes from the user and not from setChecked, so FormShow can set the box without
  // starting the handler.
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  connect(defaults, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  FormShow();
}

// The array order is light, medium, dark, line. A value outside the list is clamped: 7 is shown as
// 4 and -1 as 0.
void TPageSeeF::ShowShades(const int shades[4]) {
  QComboBox *lists[4] = {ComboBox1, ComboBox2, ComboBox3, ComboBox4};
  for (int i = 0; i < 4; ++i)
    lists[i]->setCurrentIndex(std::clamp(shades[i], 0, 4));
}

void TPageSeeF::FormShow() {
  const PageSettings &s = preview_.Page().Current();
  CzcionkaComboBox->clear();
  CzcionkaComboBox->addItems(QFontDatabase::families());
  // MatchFixedString ignores case, so "arial" finds "Arial".
  int at = CzcionkaComboBox->findText(s.fontName, Qt::MatchFixedString);
  // A font that is not installed here is put at the top of the list; otherwise OK would replace
  // its name with another font's.
  if (at < 0) {
    CzcionkaComboBox->insertItem(0, s.fontName);
    at = 0;
  }
  CzcionkaComboBox->setCurrentIndex(at);
  RozmiarCzcionkiEdit->setValue(s.fontSize);
  MargL->setValue(s.left);
  MargP->setValue(s.right);
  MargG->setValue(s.top);
  MargD->setValue(s.bottom);
  (s.orientation != 0 ? Pozioma : Pionowa)->setChecked(true);
  const int shades[4] = {s.lightShade, s.mediumShade, s.darkShade, s.lineShade};
  ShowShades(shades);
  CheckBox1->setChecked(s.noGreys);
  // Called by hand, since setChecked sends no clicked; it also enables or disables the lists.
  CheckBox1Click();
  // Also called by hand: checking a button that is already checked sends no toggled, and the
  // picture would stay as it was.
  OrientacjaRadioGroupClick();
  PageControl->setCurrentIndex(0);
}

void TPageSeeF::OrientacjaRadioGroupClick() {
  Image1->setPixmap(SheetPicture(Pozioma->isChecked()));
}

void TPageSeeF::CheckBox1Click() {
  const bool off = CheckBox1->isChecked();
  if (off) {
    // Cells go to white and the lines to row 3, "Ciemny". This changes only what the lists show.
    const int white[4] = {0, 0, 0, 3};
    ShowShades(white);
  } else {
    // The lists go back to the shades in the settings, so choices made in them since the last load
    // are not restored.
    const PageSettings &s = preview_.Page().Current();
    const int shades[4] = {s.lightShade, s.mediumShade, s.darkShade, s.lineShade};
    ShowShades(shades);
  }
  for (QComboBox *c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
    c->setEnabled(!off);
}

// Works on a reference, so the preview's settings change here already. The assignment copies the
// whole struct, so defaultsMark is put aside first and written back after it.
void TPageSeeF::Button1Click() {
  PageSettings &current = preview_.Page().Current();
  const bool mark = current.defaultsMark;
  current = preview_.Page().Defaults();
  current.defaultsMark = mark;
  FormShow();
}

// The kind is read once, so both checks and the final save use the same one.
void TPageSeeF::BitBtn1Click() {
  const int kind = preview_.Kind;
  const int orientation = Pozioma->isChecked() ? 1 : 0;
  // Both checks run while Current() still holds the old orientation and font size; the new values
  // are stored only below.
  preview_.CheckOrientation(kind, orientation);
  preview_.CheckFontSize(kind, RozmiarCzcionkiEdit->value());
  PageSettings &s = preview_.Page().Current();
  s.left = MargL->value();
  s.right = MargP->value();
  s.top = MargG->value();
  s.bottom = MargD->value();
  s.orientation = orientation;
  s.fontName = CzcionkaComboBox->currentText();
  s.fontSize = RozmiarCzcionkiEdit->value();
  // 6 is the lowest size the box allows, so there is nothing smaller to step to; from 7 up the
  // button works.
  preview_.Minus->setEnabled(s.fontSize > 6);
  const bool noGreys = CheckBox1->isChecked();
  const int shades[4] = {ComboBox1->currentIndex(), ComboBox2->currentIndex(), ComboBox3->currentIndex(),
                         ComboBox4->currentIndex()};
  // With the greys off the lists show white cells, not the shades kept for later.
  const bool shadesChanged =
      noGreys != s.noGreys || (!noGreys && (shades[0] != s.lightShade || shades[1] != s.mediumShade ||
                                            shades[2] != s.darkShade || shades[3] != s.lineShade));
  // The comparison had to be made before the fields below are written, or old and new would be
  // equal. Ticking the box counts as a change; leaving it ticked does not, whatever the lists
  // show.
  if (shadesChanged)
    InfoMsg(QStringLiteral("Zmiany w odcieniach szarości będą widoczne dopiero po ponownym przygotowaniu "
                           "dokumentu"));
  s.noGreys = noGreys;
  // With the greys off the stored shades are left alone, so unticking the box later brings them
  // back.
  if (!noGreys) {
    s.lightShade = shades[0];
    s.mediumShade = shades[1];
    s.darkShade = shades[2];
    s.lineShade = shades[3];
  }
  // Refreshing and saving come after all the fields are set, so both work with the new values.
  preview_.RefreshBtnClick();
  preview_.SavePageSettings(kind);
  accept();
}

} // namespace dz
