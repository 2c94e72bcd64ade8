// The working date and period dialog, and this program's one with the closing date.
#include "shell/ui/set_date_dialog.h"

#include "foundation/dates.h"
#include "foundation/exception_handler.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/date_edits.h"
#include "platform/error.h"
#include "shell/working_dates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace dz {

namespace {

// A label whose mnemonic moves the focus to its control.
QLabel *Caption(const QString &text, QWidget *buddy, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

// Gives today for an empty or invalid date, for the uses that need a real day: working out a
// period and storing the working date.
QDate TodayWhenEmpty(const QDate &d) {
  return d.isValid() ? d : QDate::currentDate();
}

} // namespace

// ---------------------------------------------------------------- T_SetDateF

T_SetDateF::T_SetDateF(Settings &settings, QWidget *parent) : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("_SetDateF"));
  setWindowTitle(QStringLiteral("DATY"));

  // Alt+O is OK's: the group's own letter leads to "Od:", its first field.
  GroupOkres = new QGroupBox(QStringLiteral("O&KRES"), this);
  BeginDate = new ZDateEdit(GroupOkres);
  BeginDate->setObjectName(QStringLiteral("BeginDate"));
  BeginDate->setToolTip(QStringLiteral("Data początkowa"));
  EndDate = new ZDateEdit(GroupOkres);
  EndDate->setObjectName(QStringLiteral("EndDate"));
  EndDate->setToolTip(QStringLiteral("Data końcowa"));
  OkresCombo = new QComboBox(GroupOkres);
  OkresCombo->setObjectName(QStringLiteral("OkresCombo"));
  OkresCombo->addItems(PeriodCodeTexts());
  OkresCombo->setMaxVisibleItems(15);
  YearSpinEdit = new QSpinBox(GroupOkres);
  YearSpinEdit->setObjectName(QStringLiteral("YearSpinEdit"));
  YearSpinEdit->setRange(0, 9999);
  // "Wszystko" has no year: 0 shows as an empty field.
  YearSpinEdit->setSpecialValueText(QStringLiteral(" "));
  // The period follows the year once it is typed whole, not at every digit.
  YearSpinEdit->setKeyboardTracking(false);
  chkOnlyCurDay = new QCheckBox(QStringLiteral("Tylko bieżący dzień"), GroupOkres);
  chkOnlyCurDay->setObjectName(QStringLiteral("chkOnlyCurDay"));
  chkOnlyCurDay->setToolTip(QStringLiteral("Ustaw okres na dzień z daty systemowej"));
  // Hidden here, but still filled by FormShow and read by StoreValues, so the setting survives an
  // OK unchanged while the box cannot be seen.
  chkOnlyCurDay->hide();
  auto *okres = new QFormLayout(GroupOkres);
  okres->addRow(Caption(QStringLiteral("Od:"), BeginDate, GroupOkres), BeginDate);
  okres->addRow(Caption(QStringLiteral("&Do:"), EndDate, GroupOkres), EndDate);
  okres->addRow(Caption(QStringLiteral("&Miesiąc:"), OkresCombo, GroupOkres), OkresCombo);
  okres->addRow(Caption(QStringLiteral("&Rok:"), YearSpinEdit, GroupOkres), YearSpinEdit);
  okres->addRow(chkOnlyCurDay);

  GroupCurDate = new QGroupBox(QStringLiteral("DATA BIEŻĄCA"), this);
  CurDate = new ZDateEdit(GroupCurDate);
  CurDate->setObjectName(QStringLiteral("CurDate"));
  CurDate->setToolTip(QStringLiteral("Bieżąca data"));
  DayOfWeekLabel = new QLabel(GroupCurDate);
  DayOfWeekLabel->setObjectName(QStringLiteral("DayOfWeekLabel"));
  // As wide as the longest weekday, so that the dialog keeps its width when the day changes.
  int widest = 0;
  for (int day = 1; day <= 7; ++day)
    widest = std::max(widest, DayOfWeekLabel->fontMetrics().horizontalAdvance(QLocale().dayName(day)));
  DayOfWeekLabel->setMinimumWidth(widest);
  SysDate = new QCheckBox(QStringLiteral("Data &systemowa"), GroupCurDate);
  SysDate->setObjectName(QStringLiteral("SysDate"));
  SysDate->setToolTip(QStringLiteral("Ustaw datę bieżącą zawsze tak jak data w komputerze"));
  auto *cur = new QVBoxLayout(GroupCurDate);
  auto *curRow = new QHBoxLayout;
  curRow->addWidget(CurDate);
  curRow->addWidget(DayOfWeekLabel, 1);
  cur->addLayout(curRow);
  cur->addWidget(SysDate);

  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setToolTip(QStringLiteral("Zatwierdź wprowadzone zmiany"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Anuluj"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setToolTip(QStringLiteral("Anuluj wprowadzone zmiany"));
  MarkCancelButton(CancelBtn);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);

  auto *main = new QVBoxLayout(this);
  main->addWidget(GroupOkres);
  main->addWidget(GroupCurDate);
  main->addLayout(buttons);
  main->setSizeConstraint(QLayout::SetFixedSize);

  // Connected last, after the list was filled: adding the first items to an empty combo box
  // already changes its current index. The period and the year share one handler, as either of
  // them can move the bounds.
  connect(OkresCombo, &QComboBox::currentIndexChanged, this,
          [this] { Guarded(&T_SetDateF::OkresComboChange); });
  connect(YearSpinEdit, &QSpinBox::valueChanged, this, [this] { Guarded(&T_SetDateF::OkresComboChange); });
  connect(BeginDate, &QLineEdit::textChanged, this, [this] { Guarded(&T_SetDateF::BeginDateChange); });
  connect(EndDate, &QLineEdit::textChanged, this, [this] { Guarded(&T_SetDateF::EndDateChange); });
  connect(CurDate, &QLineEdit::textChanged, this, [this] { Guarded(&T_SetDateF::CurDateChange); });
  // Listens to clicked, which only the user causes; setChecked in FormShow does not emit it.
  connect(SysDate, &QCheckBox::clicked, this, [this] { Guarded(&T_SetDateF::SysDateClick); });
  // Not wrapped in Guarded, because OKBtnClick has to know about a failure itself to keep the
  // dialog open.
  connect(OKBtn, &QPushButton::clicked, this, &T_SetDateF::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs a handler and reports whatever it throws, so that no exception travels back through Qt's
// event and signal delivery, which does not support it.
void T_SetDateF::Guarded(void (T_SetDateF::*handler)()) {
  try {
    (this->*handler)();
  } catch (...) {
    ReportException(this);
  }
}

// Period codes count from 1 and list positions from 0, so the first entry is code 1. With nothing
// selected the index is -1 and the code 0. FormShow makes the opposite step.
int T_SetDateF::SelectedCode() const {
  return OkresCombo->currentIndex() + 1;
}

void T_SetDateF::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for example on restoring a minimised window.
  // Filling the fields again then would throw away what the user has typed.
  if (event->spontaneous())
    return;
  CentreOnScreen(this);
  Guarded(&T_SetDateF::FormShow);
}

// Decides from the period code whether the year and the two bounds can be edited. Both FormShow
// and OkresComboChange call it, so the fields match the code after loading as well as after a
// change.
void T_SetDateF::EnableByCode(int code) {
  YearSpinEdit->setEnabled(PeriodYearEnabled(code));
  BeginDate->setEnabled(PeriodBoundsEnabled(code));
  EndDate->setEnabled(PeriodBoundsEnabled(code));
}

void T_SetDateF::FormShow() {
  const ProgramVars &v = Vars();
  // The setters below emit the same signals as the user's typing. While Filling is set the
  // handlers return at once; otherwise selecting the period would recalculate the bounds and the
  // checks would see half-filled fields.
  Filling = true;
  const int code = NormalizedPeriodCode(v.mainCurMonth);
  OkresCombo->setCurrentIndex(code - 1);
  // Written directly, since CurDateChange does nothing while Filling is set.
  DayOfWeekLabel->setText(v.mainCurDate.isValid() ? QLocale().dayName(v.mainCurDate.dayOfWeek()) : QString());
  YearSpinEdit->setValue(v.mainCurYear);
  EnableByCode(code);
  // Asks whether the group itself has been hidden within the dialog. If it has, the focus goes to
  // the working date, as a hidden list could not take it.
  if (GroupOkres->isVisibleTo(this))
    OkresCombo->setFocus();
  else
    CurDate->setFocus();
  BeginDate->setDate(v.mainBeginDate);
  EndDate->setDate(v.mainEndDate);
  CurDate->setDate(v.mainCurDate);
  SysDate->setChecked(v.mainSysDate);
  CurDate->setEnabled(!v.mainSysDate);
  chkOnlyCurDay->setChecked(v.mainOnlyCurDay);
  Filling = false;
}

void T_SetDateF::OkresComboChange() {
  if (Filling)
    return;
  const int code = SelectedCode();
  EnableByCode(code);
  // Writing the results back changes the year and both dates, whose signals would otherwise call
  // this handler again and check bounds of which only one is new.
  Filling = true;
  int year = YearSpinEdit->value();
  QDate begin = BeginDate->date();
  QDate end = EndDate->date();
  // Receives the present year and bounds and leaves in them the values to show. An empty working
  // date counts as today, so the calculation has a real day to start from.
  PeriodBounds(year, code, begin, end, TodayWhenEmpty(CurDate->date()));
  YearSpinEdit->setValue(year);
  BeginDate->setDate(begin);
  EndDate->setDate(end);
  Filling = false;
}

void T_SetDateF::BeginDateChange() {
  // Bounds filled in by the program are not checked, only those the user changes.
  if (Filling)
    return;
  // The first argument is the bound being edited; the others give the period, the working date and
  // both bounds to judge it by. If the check throws, Guarded reports it.
  CheckTypedPeriodBound(BeginDate->date(), SelectedCode(), CurDate->date(), BeginDate->date(),
                        EndDate->date());
}

void T_SetDateF::EndDateChange() {
  if (Filling)
    return;
  CheckTypedPeriodBound(EndDate->date(), SelectedCode(), CurDate->date(), BeginDate->date(), EndDate->date());
}

void T_SetDateF::SysDateClick() {
  if (Filling)
    return;
  if (SysDate->isChecked()) {
    // Filling is not set here, so the change of text also brings the weekday up to date through
    // CurDateChange. Clearing the box later keeps this date in the field as a starting point for
    // editing.
    CurDate->setDate(QDate::currentDate());
    CurDate->setEnabled(false);
  } else {
    CurDate->setEnabled(true);
  }
}

void T_SetDateF::CurDateChange() {
  if (Filling)
    return;
  const QDate d = CurDate->date();
  // The weekday is blank while the typed text is not yet a valid date.
  DayOfWeekLabel->setText(d.isValid() ? QLocale().dayName(d.dayOfWeek()) : QString());
}

// The search covers date fields at any depth, including those a derived dialog adds, so CloseDate
// is validated here too. Only when all of them pass are the values stored and the dialog accepted.
void T_SetDateF::OKBtnClick() {
  // A field left holding no date shows why and keeps the dialog open.
  for (ZDateEdit *edit : findChildren<ZDateEdit *>())
    if (!edit->validateText())
      return;
  try {
    StoreValues();
  } catch (...) {
    ReportException(this);
    return;
  }
  accept();
}

void T_SetDateF::StoreValues() {
  WorkingDates d;
  // An empty working date becomes today, whereas the period's bounds are passed on just as they
  // stand.
  d.curDate = TodayWhenEmpty(CurDate->date());
  d.beginDate = BeginDate->date();
  d.endDate = EndDate->date();
  d.month = SelectedCode();
  d.year = YearSpinEdit->value();
  d.sysDate = SysDate->isChecked();
  d.onlyCurDay = chkOnlyCurDay->isChecked();
  // The file first: a value that could not be stored leaves the program's values as they were.
  StoreWorkingDates(settings_, d);
  ApplyWorkingDates(d);
}

// ---------------------------------------------------------------- TSetDateF

TSetDateF::TSetDateF(Settings &settings, std::function<bool()> mayClose, QWidget *parent)
    : T_SetDateF(settings, parent), mayClose_(std::move(mayClose)) {
  // The base constructor has already built the whole form; the name and titles set here replace
  // its own.
  setObjectName(QStringLiteral("SetDateF"));
  setWindowTitle(QStringLiteral("Daty"));
  GroupCurDate->setTitle(QStringLiteral("Data bieżąca"));
  GroupCloseDate = new QGroupBox(QStringLiteral("Data zamknięcia"), this);
  CloseDate = new ZDateEdit(GroupCloseDate);
  CloseDate->setObjectName(QStringLiteral("CloseDate"));
  CloseDate->setToolTip(
      QStringLiteral("Dokumenty wystawione przed tą datą nie \nmogą być poprawione ani usunięte"));
  auto *close = new QHBoxLayout(GroupCloseDate);
  close->addWidget(CloseDate);
  close->addStretch(1);
  // Below the working date, above the buttons.
  auto *main = static_cast<QVBoxLayout *>(layout());
  // The place is looked up rather than fixed, so the group stays right after the working date even
  // if the base layout gains rows. The cast relies on the base constructor having installed a
  // QVBoxLayout.
  main->insertWidget(main->indexOf(GroupCurDate) + 1, GroupCloseDate);
}

void TSetDateF::FormShow() {
  T_SetDateF::FormShow();
  CloseDate->setDate(Vars().ClosingDate);
  // Stays false when no callback was given, when it refuses or when it raises Error, so the
  // closing date is editable only after a clear yes.
  bool may = false;
  try {
    may = mayClose_ && mayClose_();
  } catch (const Error &) {
    // Without the group's rights the closing date stays as it is.
  }
  CloseDate->setEnabled(may);
}

void TSetDateF::StoreValues() {
  // The working dates are stored and applied first; if that throws, the closing date is not
  // touched.
  T_SetDateF::StoreValues();
  // A field that was disabled still holds the date FormShow put there, so OK writes the same
  // closing date back. An empty one is not replaced by today.
  const QDate closing = CloseDate->date();
  StoreClosingDate(settings_, closing);
  // Follows the write, so a failed store leaves the program's closing date as it was.
  Vars().ClosingDate = closing;
}

} // namespace dz
