/*
 * Asks what to print, on which printer and in how many copies, and hands the answers to the
 * TPrnRangeModel base, which keeps the logic while this class keeps the widgets. Execute prepares
 * the controls for a mode and runs the modal loop; showing the dialog fills them from the model
 * through FormShow. Print and preview leave through FinishWith, everything else through done,
 * which reports a cancel. The answered_ flag links the two ways, so a confirmed answer is not
 * reported as cancelled too.
 */
#include "printing/ui/print_range_dialog.h"

#include "foundation/exception_handler.h"
#include "foundation/ui/command_guards.h"
#include "platform/error.h"
#include "platform/printers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace dz {

namespace {

// The arrow while the dialog is up, whatever cursor the caller showed; the caller's back after.
class ArrowCursor {
public:
  // Qt keeps override cursors on a stack, so this push needs exactly one pop; tying the pop to the
  // destructor guarantees it even when an exception passes.
  ArrowCursor() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~ArrowCursor() { QGuiApplication::restoreOverrideCursor(); }
  // A copy would pop the stack a second time and take away the caller's cursor.
  ArrowCursor(const ArrowCursor &) = delete;
  ArrowCursor &operator=(const ArrowCursor &) = delete;
};

} // namespace

TPrnRangeF::TPrnRangeF(Settings &settings, QWidget *parent) : QDialog(parent), TPrnRangeModel(settings) {
  setObjectName(QStringLiteral("PrnRangeF"));
  setWindowTitle(QStringLiteral("WYDRUK"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

  RangeBox = new QGroupBox(QStringLiteral("Zakres"), this);
  RangeBox->setObjectName(QStringLiteral("RangeBox"));
  RangeBox->setToolTip(QStringLiteral("Zakres drukowanych pozycji"));
  RangeCurrentBtn = new QRadioButton(QStringLiteral("A&ktualna"), RangeBox);
  RangeHighlightedBtn = new QRadioButton(QStringLiteral("Podświ&etlone"), RangeBox);
  RangeAllBtn = new QRadioButton(QStringLiteral("Wszys&tkie"), RangeBox);
  auto *rangeLayout = new QVBoxLayout(RangeBox);
  for (QRadioButton *b : {RangeCurrentBtn, RangeHighlightedBtn, RangeAllBtn})
    rangeLayout->addWidget(b);
  RangeCurrentBtn->setChecked(true);

  Label1 = new QLabel(QStringLiteral("&Drukarka"), this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(false);
  ComboBox1->setMinimumContentsLength(24);
  ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  Label1->setBuddy(ComboBox1);

  Label2 = new QLabel(QStringLiteral("&Ilość kopii"), this);
  IlKopiiEdit = new QSpinBox(this);
  IlKopiiEdit->setObjectName(QStringLiteral("IlKopiiEdit"));
  // The limits come from the model; a value outside them passed by FormShow is clamped by the spin
  // box.
  IlKopiiEdit->setRange(kMinCopies, kMaxCopies);
  IlKopiiEdit->setValue(1);
  Label2->setBuddy(IlKopiiEdit);

  IlPozLbl = new QLabel(QStringLiteral("Ilość po&z."), this);
  IlPozEdit = new QSpinBox(this);
  IlPozEdit->setObjectName(QStringLiteral("IlPozEdit"));
  IlPozEdit->setRange(kMinPositions, kMaxPositions);
  // A starting value only; FormShow replaces it with the model's number at each showing.
  IlPozEdit->setValue(20);
  IlPozEdit->setToolTip(
      QStringLiteral("Ile pozycji ma być drukowanych na jednej stronie zbiorczego polecenia przelewu"));
  IlPozLbl->setBuddy(IlPozEdit);

  DateBox = new QGroupBox(this);
  DateBox->setObjectName(QStringLiteral("DateBox"));
  Data = new QCheckBox(QStringLiteral("z dat&ą"), DateBox);
  Kwota = new QCheckBox(QStringLiteral("z kw&otą"), DateBox);
  NrRachZlec = new QCheckBox(QStringLiteral("z &nr rach.zlec. "), DateBox);
  NrRachZlec->setToolTip(QStringLiteral("z numerem rachunku zleceniodawcy"));
  auto *dateLayout = new QVBoxLayout(DateBox);
  for (QCheckBox *b : {Data, Kwota, NrRachZlec}) {
    b->setChecked(true);
    dateLayout->addWidget(b);
  }
  dateLayout->addStretch();

  PrintBtn = new QPushButton(QStringLiteral("&Wydruk"), this);
  Button4 = new QPushButton(QStringLiteral("&Podgląd"), this);
  AnulujBtn = new QPushButton(QStringLiteral("&Anuluj"), this);
  PrintBtn->setDefault(true);
  connect(PrintBtn, &QPushButton::clicked, this, &TPrnRangeF::PrintBtnClick);
  connect(Button4, &QPushButton::clicked, this, &TPrnRangeF::Button4Click);
  connect(AnulujBtn, &QPushButton::clicked, this, &QDialog::reject);

  // Left: the range, or the option box in its place; right: printer, copies and positions, with the
  // option box beside them in the transfer mode.
  leftColumn_ = new QVBoxLayout;
  leftColumn_->addWidget(RangeBox);
  // The stretch sits at index 1 until ApplyLayout inserts the option box there, which pushes it
  // down and keeps the boxes at the top.
  leftColumn_->addStretch();
  grid_ = new QGridLayout;
  grid_->addWidget(Label2, 0, 0);
  grid_->addWidget(IlKopiiEdit, 0, 1);
  grid_->addWidget(IlPozLbl, 1, 0);
  grid_->addWidget(IlPozEdit, 1, 1);
  grid_->setRowStretch(2, 1);
  optionsRight_ = new QVBoxLayout;
  auto *below = new QHBoxLayout;
  below->addLayout(grid_);
  below->addStretch();
  below->addLayout(optionsRight_);
  auto *rightColumn = new QVBoxLayout;
  rightColumn->addWidget(Label1);
  rightColumn->addWidget(ComboBox1);
  rightColumn->addLayout(below);
  rightColumn->addStretch();
  auto *top = new QHBoxLayout;
  top->addLayout(leftColumn_);
  top->addLayout(rightColumn, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(PrintBtn);
  buttons->addWidget(Button4);
  buttons->addStretch();
  buttons->addWidget(AnulujBtn);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Has to be last, because it moves the option box between layouts created above and recalculates
  // the dialog's main layout. It also gives the option box its first place.
  ApplyLayout(ModeTransfers);
}

void TPrnRangeF::ApplyLayout(int mode) {
  const PrnRangeLayout l = LayoutForMode(mode);
  // The box may be in either column, or in neither on the first call. Removing it from a layout
  // that does not hold it has no effect, so both are tried without asking.
  leftColumn_->removeWidget(DateBox);
  optionsRight_->removeWidget(DateBox);
  // Index 1 lies between the range box and the stretch. In a mode that hides the range box, the
  // options therefore move up into its place.
  if (l.optionsAtLeft)
    leftColumn_->insertWidget(1, DateBox);
  else
    optionsRight_->addWidget(DateBox);
  RangeBox->setVisible(l.range);
  DateBox->setVisible(l.options);
  Kwota->setVisible(l.amount);
  NrRachZlec->setVisible(l.payerAccount);
  IlPozLbl->setVisible(l.positions);
  IlPozEdit->setVisible(l.positions);
  // The size is recalculated at once, so the fixed-size dialog already fits the visible controls
  // when it appears.
  layout()->invalidate();
  layout()->activate();
}

void TPrnRangeF::Prepare(int mode) {
  Begin(mode);
  ApplyLayout(mode);
  const QStringList printers = AvailablePrinters();
  // The dialog can be prepared repeatedly; without clearing, each call would append the printers
  // again.
  ComboBox1->clear();
  ComboBox1->addItems(printers);
  // The index is looked up in the very list that filled the combo, so it points to the same row.
  // An index of -1 leaves no printer selected.
  ComboBox1->setCurrentIndex(CurrentPrinterIndex(printers));
}

void TPrnRangeF::Execute(int mode) {
  // Declared first, so the arrow covers the preparation as well and the caller's cursor returns
  // only after the modal loop has ended.
  ArrowCursor arrow;
  Prepare(mode);
  // The dialog result is dropped, since the outcome reaches the model through Finish or Close.
  exec();
}

void TPrnRangeF::showEvent(QShowEvent *event) {
  // The controls are filled before the base class handles the event, so the user does not see the
  // previous answers.
  FormShow();
  QDialog::showEvent(event);
}

void TPrnRangeF::FormShow() {
  // A new showing starts unanswered; otherwise closing it could pass without the cancel being
  // reported.
  answered_ = false;
  // The base is named because QDialog and the model are both parents. The printer has to be
  // selected by then, since its index goes in.
  const PrnRangeChoices c = TPrnRangeModel::Show(ComboBox1->currentIndex());
  IlKopiiEdit->setValue(c.copies);
  IlPozEdit->setValue(c.positions);
  PrintBtn->setFocus();
  QRadioButton *items[] = {RangeCurrentBtn, RangeHighlightedBtn, RangeAllBtn};
  // rangeItem serves directly as the array index, so it must be 0 to 2 and the array must keep the
  // order current, highlighted, all.
  items[c.rangeItem]->setChecked(true);
  Data->setChecked(c.withDate);
  Kwota->setChecked(c.withAmount);
  NrRachZlec->setChecked(c.withPayerAccount);
}

PrnRangeChoices TPrnRangeF::Choices() const {
  PrnRangeChoices c;
  // The current item is the fallback, so the result is a valid range even if no button were
  // checked.
  c.rangeItem = RangeHighlightedBtn->isChecked() ? RangeHighlighted
                : RangeAllBtn->isChecked()       ? RangeAll
                                                 : RangeCurrent;
  // Check boxes hidden by the mode are read too and give the state FormShow set.
  c.withDate = Data->isChecked();
  c.withAmount = Kwota->isChecked();
  c.withPayerAccount = NrRachZlec->isChecked();
  c.copies = IlKopiiEdit->value();
  c.positions = IlPozEdit->value();
  c.printerIndex = ComboBox1->currentIndex();
  return c;
}

void TPrnRangeF::PrintBtnClick() {
  FinishWith(OutcomePrint);
}

void TPrnRangeF::Button4Click() {
  FinishWith(OutcomePreview);
}

void TPrnRangeF::FinishWith(int outcome) {
  // Must be set before accept(), which calls done(): done would otherwise report a cancel after
  // the answer.
  answered_ = true;
  try {
    Finish(outcome, Choices());
  } catch (...) {
    // The answers are taken: the printout goes on, the handler tells why the choices were not kept.
    ReportException(this);
  }
  // Reached after a failure too, so the dialog closes as accepted either way.
  accept();
}

// accept() and reject() both end here, which makes it the one place that catches every way of
// closing the dialog.
void TPrnRangeF::done(int result) {
  // Esc, "&Anuluj" and the close box: cancel, the answers still taken from the controls.
  if (!answered_)
    Close(Choices());
  answered_ = false;
  QDialog::done(result);
}

} // namespace dz
