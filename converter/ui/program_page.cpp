// The converter wizard's program page.
#include "converter/ui/program_page.h"

#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace dz {

// Lets the user choose what to convert and leaves the choice where the later pages find it. The
// list of programs depends on the calling program; choosing a DOS program rebuilds the list of
// parts to move, and the next button turns the ticks into options. The kind and marker go into the
// shared program variables, while the options stay in the page for the conversion request. The
// switches are held by reference and read when the page is shown, not when it is built.
TMigrat1F::TMigrat1F(const ConverterSwitches &switches, QWidget *parent)
    : ConverterWizardPage(parent), switches_(switches) {
  auto *layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget;
  auto *dos = new QWidget;
  auto *dosLayout = new QVBoxLayout(dos);
  dosLayout->addWidget(new QLabel(QStringLiteral("Wybierz program, z którego chcesz przenieść dane:")));
  dosCombo_ = new QComboBox;
  dosCombo_->setEditable(true);
  // The list is editable, so without this policy a typed text confirmed with Enter would be added
  // as a program.
  dosCombo_->setInsertPolicy(QComboBox::NoInsert);
  dosLayout->addWidget(dosCombo_);
  dosLayout->addWidget(new QLabel(QStringLiteral("Określ co ma być przeniesione:")));
  optionList_ = new QListWidget;
  dosLayout->addWidget(optionList_);
  tabs_->addTab(dos, QStringLiteral("DOS"));
  auto *windows = new QWidget;
  auto *windowsLayout = new QVBoxLayout(windows);
  windowsLayout->addWidget(new QLabel(QStringLiteral("Wybierz program, z którego chcesz przenieść dane:")));
  windowsCombo_ = new QComboBox;
  windowsLayout->addWidget(windowsCombo_);
  windowsLayout->addStretch();
  tabs_->addTab(windows, QStringLiteral("WINDOWS"));
  layout->addWidget(tabs_);
  AddNavigationRow(layout);
  connect(dosCombo_, &QComboBox::currentTextChanged, this, [this] { ProgramComboDosChange(); });
  connect(windowsCombo_, &QComboBox::currentTextChanged, this, [this] { ProgramComboDosChange(); });
  connect(back_, &QPushButton::clicked, this, [this] { BackBtnClick(); });
  connect(next_, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  resize(520, 320);
}

QString TMigrat1F::Caller() const {
  return UpperCasePL(switches_.prefix);
}

void TMigrat1F::FormShow() {
  SetAskOnClose(true);
  SetProgramCaption();
  if (filled_)
    return;
  filled_ = true;
  const bool dos = switches_.sourceKind == QLatin1String("DOS");
  tabs_->setTabVisible(1, switches_.sourceKind == QLatin1String("WINDOWS"));
  tabs_->setTabVisible(0, dos);
  tabs_->setCurrentIndex(dos ? 0 : 1);
  if (!dos) {
    // Filling the list changes its current text, which would otherwise run the DOS handler on a
    // page that shows only the Windows item.
    const QSignalBlocker quiet(windowsCombo_);
    windowsCombo_->clear();
    windowsCombo_->addItem(Caller() + QStringLiteral(" dla Windows w.") + Vars().ProgramVersion +
                           QStringLiteral(" lub wcześniejsza"));
    windowsCombo_->setCurrentIndex(0);
    return;
  }
  {
    // Clearing and refilling would call the handler on the way, with a half-filled list. The
    // signals are held back for this block, and the handler is called once after it.
    const QSignalBlocker quiet(dosCombo_);
    dosCombo_->clear();
    for (const DosProgram &p : DosProgramsFor(Caller()))
      dosCombo_->addItem(p.item);
    dosCombo_->setCurrentIndex(PreselectedDosProgram(Caller()));
    // With no preselected program the edit is emptied, so that it matches no item: the option list
    // stays empty and the next button refuses until a program is chosen.
    if (dosCombo_->currentIndex() < 0)
      dosCombo_->setEditText(QString());
  }
  ProgramComboDosChange();
}

void TMigrat1F::ProgramComboDosChange() {
  optionList_->clear();
  const QString text = dosCombo_->currentText();
  for (const DosProgram &p : DosProgramsFor(Caller())) {
    // The whole text must match. While the user is still typing a name the option list is
    // therefore empty, and it fills when the text equals an item.
    if (p.item != text)
      continue;
    for (const QString &line : p.options) {
      // Giving the list as parent both inserts the row and makes the list its owner.
      auto *item = new QListWidgetItem(line, optionList_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Checked);
    }
    break;
  }
}

void TMigrat1F::NextBtnClick() {
  ProgramVars &v = Vars();
  if (switches_.sourceKind != QLatin1String("DOS")) {
    v.ConvSourceFile = kWindowsMarker;
  } else {
    const QList<DosProgram> programs = DosProgramsFor(Caller());
    const QString text = dosCombo_->currentText();
    // The text is looked up again instead of using the combo's index, since in an editable list
    // the text can differ from the item last selected.
    int index = -1;
    for (int i = 0; i < programs.size(); ++i)
      if (programs[i].item == text)
        index = i;
    if (index < 0) {
      ErrorMsg(QStringLiteral("Błąd. Nieokreślony program, z którego chcesz przenieść dane"));
      return;
    }
    v.ConvSourceKind = programs[index].kind;
    v.ConvSourceFile = programs[index].marker;
    // One tick for each row, in the order of the program's option lines. Three rows with the
    // second unticked give true, false, true, so the order of the rows must not change between
    // filling and reading.
    QList<bool> ticks;
    for (int i = 0; i < optionList_->count(); ++i)
      ticks << (optionList_->item(i)->checkState() == Qt::Checked);
    options_ = OptionsFromTicks(index, Caller(), ticks);
    if (!options_.Any()) {
      ErrorMsg(QStringLiteral("Błąd. Nie wiadomo co ma być przeniesione"));
      return;
    }
  }
  if (!ShowNextPage)
    return;
  SetAskOnClose(false);
  hide();
  ShowNextPage();
}

void TMigrat1F::BackBtnClick() {
  if (!ShowPrevPage)
    return;
  SetAskOnClose(false);
  hide();
  ShowPrevPage();
}

} // namespace dz
