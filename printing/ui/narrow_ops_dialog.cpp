/*
 * Builds a dialog with one switch and one position spin per field of the narrow part, a note and a
 * font choice. The controls are the only store of the values: SetValues fills them and Values
 * reads them back. Every change signal leads to ApplyRules, which enables the spins and shows or
 * hides the defaults button; SetValues holds it off until all controls are filled.
 */
#include "printing/ui/narrow_ops_dialog.h"
#include "printing/ui/defaults_close_buttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace dz {

namespace {

// name is the prefix of the controls' object names, caption the text the user sees.
struct RowText {
  const char *name;
  const char *caption;
};
// Indexed by the same number as On, Top and the arrays of NarrowOpsValues, so the order here must
// match NarrowRow. A swapped pair would put a caption beside another field's values.
const RowText kRows[NarrowRowCount] = {
    {"Odbiorca", "Odbiorca"}, {"RachOdb", "Nr rachunku odbiorcy"}, {"Tytulem", "Tytułem"}, {"Kwota", "Kwota"},
    {"Slownie", "Słownie"},   {"Zleceniodawca", "Zleceniodawca"},  {"Uwaga", "Uwaga"},
};

} // namespace

TNarrowOpsF::TNarrowOpsF(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NarrowOpsF"));
  setWindowTitle(QStringLiteral("OPCJE WĄSKIEGO ODCINKA"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

  auto *grid = new QGridLayout;
  // The headings take grid row 0, so field r sits in row r + 1 and the note's edit goes below the
  // last field, across both columns.
  grid->addWidget(new QLabel(QStringLiteral("Drukować"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Położenie (od góry) [mm]"), this), 0, 1);
  for (int r = 0; r < NarrowRowCount; ++r) {
    const QString name = QString::fromLatin1(kRows[r].name);
    // The captions hold Polish letters and are decoded as UTF-8; the names are plain ASCII, for
    // which Latin-1 is enough.
    On[r] = new QCheckBox(QString::fromUtf8(kRows[r].caption), this);
    On[r]->setObjectName(name + QStringLiteral("On"));
    Top[r] = new QDoubleSpinBox(this);
    Top[r]->setObjectName(name + QStringLiteral("Top"));
    Top[r]->setDecimals(kNarrowDecimals);
    Top[r]->setSingleStep(0.01);
    Top[r]->setRange(0, 999.99);
    grid->addWidget(On[r], r + 1, 0);
    grid->addWidget(Top[r], r + 1, 1);
    // ApplyRules uses DomyslneBtn, which is created only further down. Nothing between here and
    // there may change a connected control, or the slot would run with a null button.
    connect(On[r], &QCheckBox::toggled, this, [this] { ApplyRules(); });
    connect(Top[r], &QDoubleSpinBox::valueChanged, this, [this] { ApplyRules(); });
  }
  UwagaEdit = new QLineEdit(this);
  UwagaEdit->setObjectName(QStringLiteral("UwagaEdit"));
  grid->addWidget(UwagaEdit, NarrowRowCount + 1, 0, 1, 2);
  connect(UwagaEdit, &QLineEdit::textChanged, this, [this] { ApplyRules(); });

  auto *fontBox = new QGroupBox(QStringLiteral("Czcionka"), this);
  Czcionka = new QComboBox(fontBox);
  Czcionka->setObjectName(QStringLiteral("Czcionka"));
  // The families the system offers; a stored name it lacks is added when shown (SetValues).
  Czcionka->addItems(QFontDatabase::families());
  CzcionkaSize = new QSpinBox(fontBox);
  CzcionkaSize->setObjectName(QStringLiteral("CzcionkaSize"));
  CzcionkaSize->setRange(0, 999);
  auto *sizeLabel = new QLabel(QStringLiteral("Rozmiar"), fontBox);
  sizeLabel->setBuddy(CzcionkaSize);
  auto *fontLayout = new QHBoxLayout(fontBox);
  fontLayout->addWidget(Czcionka, 1);
  fontLayout->addWidget(sizeLabel);
  fontLayout->addWidget(CzcionkaSize);
  // Connected after the families are added, because filling an empty combo box selects its first
  // item and emits this signal.
  connect(Czcionka, &QComboBox::currentTextChanged, this, [this] { ApplyRules(); });
  connect(CzcionkaSize, &QSpinBox::valueChanged, this, [this] { ApplyRules(); });

  QHBoxLayout *buttons = DefaultsAndCloseRow(this, DomyslneBtn, ZamknijBtn);
  connect(DomyslneBtn, &QPushButton::clicked, this, &TNarrowOpsF::DomyslneBtnClick);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(fontBox);
  layout->addLayout(buttons);
  // The dialog keeps to its layout's size hint and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Must stay last: it writes to all the controls and ends in ApplyRules, which needs the buttons
  // too.
  SetValues(NarrowDefaults());
}

NarrowOpsValues TNarrowOpsF::Values() const {
  NarrowOpsValues v;
  for (int r = 0; r < NarrowRowCount; ++r) {
    v.on[r] = On[r]->isChecked();
    v.top[r] = Top[r]->value();
  }
  v.uwaga = UwagaEdit->text();
  v.font = Czcionka->currentText();
  v.size = CzcionkaSize->value();
  return v;
}

void TNarrowOpsF::SetValues(const NarrowOpsValues &v) {
  // Each setter below can emit a change signal. Without the flag ApplyRules would compare a
  // half-filled dialog with the defaults on every step.
  loading_ = true;
  for (int r = 0; r < NarrowRowCount; ++r) {
    On[r]->setChecked(v.on[r]);
    // The spin rounds to kNarrowDecimals and clamps to its range, so 1000 would be read back by
    // Values as 999.99.
    Top[r]->setValue(v.top[r]);
  }
  UwagaEdit->setText(v.uwaga);
  // The whole name must match, including case: with "Arial" in the list, "arial" is not found and
  // gets its own entry.
  int font = Czcionka->findText(v.font, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (font < 0) {
    // "Arial" and other names of the files stay as they are; the printout maps them to a family.
    Czcionka->addItem(v.font);
    // addItem appends, so the new name has the last index.
    font = Czcionka->count() - 1;
  }
  Czcionka->setCurrentIndex(font);
  CzcionkaSize->setValue(v.size);
  loading_ = false;
  // Called explicitly, since signals were ignored during loading and setters given an unchanged
  // value emit none.
  ApplyRules();
}

void TNarrowOpsF::DomyslneBtnClick() {
  SetValues(NarrowDefaults());
}

void TNarrowOpsF::showEvent(QShowEvent *event) {
  // Brings the controls' state up to date before the dialog appears.
  ApplyRules();
  QDialog::showEvent(event);
}

void TNarrowOpsF::ApplyRules() {
  if (loading_)
    return;
  // A disabled spin keeps its value, which Values still returns and the comparison with the
  // defaults still counts.
  for (int r = 0; r < NarrowRowCount; ++r)
    Top[r]->setEnabled(On[r]->isChecked());
  DomyslneBtn->setVisible(NarrowDiffersFromDefaults(Values()));
}

} // namespace dz
