// The date edits and their calendar.
#include "foundation/ui/date_edits.h"

#include "foundation/date_edit_rules.h"
#include "foundation/dates.h"
#include "foundation/messages.h"
#include "foundation/ui/control_helpers.h"
#include "platform/error.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz {

namespace {

constexpr int kDateEditWidth = 82;
constexpr int kCalendarButtonWidth = 18;

} // namespace

// ---------------------------------------------------------------- calendar

DateCalendarDialog::DateCalendarDialog(const QDate &date, QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Wybierz datę"));
  auto *top = new QHBoxLayout;
  static const char *const kHints[4] = {"Poprzedni rok", "Poprzedni miesiąc", "Następny miesiąc",
                                        "Nastepny rok"};
  static const char *const kTexts[4] = {"<<", "<", ">", ">>"};
  for (int i = 0; i < 4; ++i) {
    Buttons[i] = new QToolButton(this);
    Buttons[i]->setText(QString::fromLatin1(kTexts[i]));
    Buttons[i]->setToolTip(QString::fromUtf8(kHints[i]));
    Buttons[i]->setAutoRaise(true);
  }
  MonthLbl = new QLabel(this);
  MonthLbl->setAlignment(Qt::AlignCenter);
  top->addWidget(Buttons[0]);
  top->addWidget(Buttons[1]);
  top->addWidget(MonthLbl, 1);
  top->addWidget(Buttons[2]);
  top->addWidget(Buttons[3]);

  Calendar = new QCalendarWidget(this);
  Calendar->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
  Calendar->setFirstDayOfWeek(Qt::Monday);
  Calendar->setNavigationBarVisible(false);
  Calendar->setGridVisible(true);
  Calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Calendar);
  layout->addWidget(buttons);

  auto move = [this](int months) {
    const QDate d = Calendar->selectedDate().addMonths(months);
    Calendar->setSelectedDate(d);
    Calendar->setCurrentPage(d.year(), d.month());
  };
  connect(Buttons[0], &QToolButton::clicked, this, [move] { move(-12); });
  connect(Buttons[1], &QToolButton::clicked, this, [move] { move(-1); });
  connect(Buttons[2], &QToolButton::clicked, this, [move] { move(1); });
  connect(Buttons[3], &QToolButton::clicked, this, [move] { move(12); });
  connect(Calendar, &QCalendarWidget::currentPageChanged, this, [this] { showMonth(); });
  connect(Calendar, &QCalendarWidget::activated, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  showMonth();
}

QDate DateCalendarDialog::selectedDate() const {
  return Calendar->selectedDate();
}

void DateCalendarDialog::showMonth() {
  const QLocale pl(QLocale::Polish, QLocale::Poland);
  MonthLbl->setText(pl.standaloneMonthName(Calendar->monthShown()) + QLatin1Char(' ') +
                    QString::number(Calendar->yearShown()));
}

// ---------------------------------------------------------------- base

ZDateEditBase::ZDateEditBase(QWidget *owner) : QLineEdit(owner) {
  // Digits and dashes of a date, or the arithmetic letters.
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9dDmM-]{0,10}")), this));
  setMaxLength(10);
  resize(kDateEditWidth, height());
  button_ = new QToolButton(this);
  button_->setText(QStringLiteral("…"));
  button_->setToolTip(QStringLiteral("Kalendarz"));
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setCursor(Qt::ArrowCursor);
  setTextMargins(0, 0, kCalendarButtonWidth, 0);
  placeButton();
  connect(button_, &QToolButton::clicked, this, &ZDateEditBase::openCalendar);
}

QDate ZDateEditBase::date() const {
  return TypedDate(text());
}

void ZDateEditBase::resizeEvent(QResizeEvent *event) {
  QLineEdit::resizeEvent(event);
  placeButton();
}

void ZDateEditBase::placeButton() {
  button_->setGeometry(width() - kCalendarButtonWidth, 0, kCalendarButtonWidth, height());
}

void ZDateEditBase::openCalendar() {
  if (isReadOnly())
    return;
  DateCalendarDialog dialog(date(), this);
  calendarOpen_ = true;
  const int result = dialog.exec();
  calendarOpen_ = false;
  if (result == QDialog::Accepted)
    calendarChosen(dialog.selectedDate());
}

bool ZDateEditBase::validateText() {
  const QString t = text().trimmed();
  if (t.isEmpty() || date().isValid())
    return true;
  if (validating_)
    return false;
  validating_ = true;
  ErrorMsg(QStringLiteral("'%1' nie jest poprawną datą").arg(t), false);
  setFocus(Qt::OtherFocusReason);
  validating_ = false;
  return false;
}

void ZDateEditBase::focusOutEvent(QFocusEvent *event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason && !calendarOpen_)
    validateText();
}

// ---------------------------------------------------------------- ZDateEdit

ZDateEdit::ZDateEdit(QWidget *owner) : ZDateEditBase(owner) {}

void ZDateEdit::setDate(const QDate &d) {
  setText(d.isValid() ? FormatDateDMY(d) : QString());
}

void ZDateEdit::calendarChosen(const QDate &d) {
  setDate(d);
}

void ZDateEdit::keyPressEvent(QKeyEvent *event) {
  const ShiftState shift = CurrentShiftState(event->modifiers());
  const KeyPlan plan = DateEditKeyPlan(event->key(), shift);
  if (plan.inherited)
    QLineEdit::keyPressEvent(event);
  if (plan.forwardAfter && ForwardKey(this, event->key(), shift))
    event->accept();
}

// ---------------------------------------------------------------- ZDBDate

ZDBDate::ZDBDate(QWidget *owner) : ZDateEditBase(owner) {
  link_.onDataChange = [this] { showField(); };
  connect(this, &QLineEdit::textEdited, this, &ZDBDate::edited);
}

void ZDBDate::setDataSource(Dataset *dataset, const QString &fieldName) {
  link_.bind(dataset, fieldName);
}

void ZDBDate::showField() {
  const Field *f = link_.field();
  const QDate d = f ? f->asDate() : QDate();
  setText(d.isValid() ? FormatDateDMY(d) : QString());
}

void ZDBDate::writeDate(const QDate &d) {
  try {
    if (!link_.edit()) {
      showField();
      return;
    }
    link_.write(d.isValid() ? QVariant(d) : QVariant());
  } catch (const Abort &) {
    showField();
  } catch (const Error &e) {
    ErrorMsg(e.text(), false);
    showField();
  }
}

void ZDBDate::edited(const QString &typed) {
  const Field *f = link_.field();
  if (!f)
    return;
  const QDate today = QDate::currentDate();
  if (auto d = DateEditArithmetic(typed, DateEditDate(typed, today), f->asDate())) {
    writeDate(*d);
    showField();
    return;
  }
  const QString t = typed.trimmed();
  if (t.isEmpty())
    writeDate(QDate());
  else if (const QDate d = TypedDate(t); d.isValid())
    writeDate(d);
  // Anything else is a date half typed; it is checked when the control is left.
}

void ZDBDate::calendarChosen(const QDate &d) {
  writeDate(d);
  showField();
}

void ZDBDate::keyPressEvent(QKeyEvent *event) {
  const ShiftState shift = CurrentShiftState(event->modifiers());
  const KeyPlan plan = DBDateKeyPlan(event->key(), shift);
  if (plan.setEnter) {
    EnterPressed = true;
    event->accept();
    return;
  }
  EnterPressed = false;
  const bool forwarded = plan.forwardFirst && ForwardKey(this, event->key(), shift);
  if (plan.inherited)
    QLineEdit::keyPressEvent(event);
  if (forwarded || !plan.inherited)
    event->accept();
}

} // namespace dz
