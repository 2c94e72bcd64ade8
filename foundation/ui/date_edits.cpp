// The date edits and their calendar.
#include "foundation/ui/date_edits.h"

#include "foundation/date_edit_rules.h"
#include "foundation/dates.h"
#include "foundation/messages.h"
#include "foundation/ui/control_helpers.h"
#include "platform/error.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz {

namespace {

constexpr int kDateEditWidth = 82;
constexpr int kCalendarButtonWidth = 18;
// With this mask an edit without digits is not an empty string: text() drops the "_" blanks but
// keeps the dashes, giving "--", while displayText() keeps the blanks and so every character
// position.
constexpr char kDateMask[] = "99-99-9999;_";
constexpr QChar kBlank = QLatin1Char('_');
constexpr QChar kSeparator = QLatin1Char('-');

// The display text of a masked edit with the selected characters blanked (separators kept).
QString WithoutSelection(const QLineEdit *edit) {
  // Selection positions count the blanks too, so they fit displayText() and not text(). With "05"
  // selected, "14-05-2024" becomes "14-__-2024".
  QString shown = edit->displayText();
  if (edit->hasSelectedText()) {
    const int from = edit->selectionStart();
    for (int i = from; i < from + int(edit->selectedText().size()) && i < int(shown.size()); ++i)
      if (shown[i] != kSeparator)
        shown[i] = kBlank;
  }
  return shown;
}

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
  // An invalid date, as a blank edit gives, opens the calendar on today.
  Calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  PolishStandardButtons(buttons);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Calendar);
  layout->addWidget(buttons);

  // addMonths keeps the day where it can and otherwise takes the month's last one: 31 January plus
  // one month is the last of February, and going back from there does not return to the 31st. The
  // year buttons go through the same path with 12 months.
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
  // A double click or Enter on a day accepts at once, without the OK button.
  connect(Calendar, &QCalendarWidget::activated, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The label is filled by hand the first time, since the page was set before currentPageChanged
  // was connected.
  showMonth();
}

QDate DateCalendarDialog::selectedDate() const {
  return Calendar->selectedDate();
}

void DateCalendarDialog::showMonth() {
  const QLocale pl(QLocale::Polish, QLocale::Poland);
  // The standalone form is the nominative that Polish needs without a day: "maj 2024", not "maja
  // 2024".
  MonthLbl->setText(pl.standaloneMonthName(Calendar->monthShown()) + QLatin1Char(' ') +
                    QString::number(Calendar->yearShown()));
}

// ---------------------------------------------------------------- base

ZDateEditBase::ZDateEditBase(QWidget *owner) : QLineEdit(owner) {
  // The edit mask: digits typed over the "_" blanks, the dashes kept in place.
  setInputMask(QString::fromLatin1(kDateMask));
  resize(kDateEditWidth, height());
  button_ = new QToolButton(this);
  button_->setText(QStringLiteral("…"));
  button_->setToolTip(QStringLiteral("Kalendarz"));
  // The button must not take the focus: a click on it would otherwise leave the edit and start the
  // date check before the calendar opens.
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setCursor(Qt::ArrowCursor);
  setTextMargins(0, 0, kCalendarButtonWidth, 0);
  // A hidden widget gets its resize event when it is shown, so the button is given its place here
  // as well.
  placeButton();
  connect(button_, &QToolButton::clicked, this, &ZDateEditBase::openCalendar);
}

QDate ZDateEditBase::date() const {
  return TypedDate(text());
}

// Looks for a digit instead of testing for an empty text, because the dashes stay in text() when
// nothing is typed.
bool ZDateEditBase::isBlank() const {
  for (const QChar c : text())
    if (c.isDigit())
      return false;
  return true;
}

void ZDateEditBase::resizeEvent(QResizeEvent *event) {
  QLineEdit::resizeEvent(event);
  placeButton();
}

void ZDateEditBase::placeButton() {
  // At the starting width of 82 the button covers x from 64 to 81, the strip that the text margin
  // of the same width keeps free of digits.
  button_->setGeometry(width() - kCalendarButtonWidth, 0, kCalendarButtonWidth, height());
}

void ZDateEditBase::openCalendar() {
  if (isReadOnly())
    return;
  DateCalendarDialog dialog(date(), this);
  // exec() runs its own event loop, and focusOutEvent reads this flag there so that a half-typed
  // date is not reported while the user picks another. Cancel leaves the text as it was.
  calendarOpen_ = true;
  const int result = dialog.exec();
  calendarOpen_ = false;
  if (result == QDialog::Accepted)
    calendarChosen(dialog.selectedDate());
}

bool ZDateEditBase::validateText() {
  if (isBlank() || date().isValid())
    return true;
  // The error box and setFocus can move the focus and lead back here through focusOutEvent. The
  // inner call still answers false but opens no second box.
  if (validating_)
    return false;
  validating_ = true;
  ErrorMsg(QStringLiteral("'%1' nie jest poprawną datą").arg(displayText()), false);
  setFocus(Qt::OtherFocusReason);
  validating_ = false;
  return false;
}

void ZDateEditBase::focusOutEvent(QFocusEvent *event) {
  QLineEdit::focusOutEvent(event);
  // Only a move to another control of a window that stays open checks the date: closing the
  // window, leaving it for another, or going to a button that cancels never shows an error.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason ||
      calendarOpen_ || !window()->isVisible())
    return;
  // Qt sets the new focus widget before it sends the focus-out event, so this is the control being
  // entered. With none, the date is still checked.
  const QWidget *next = QApplication::focusWidget();
  if (next != nullptr && (IsCancelButton(next) || next->window() != window()))
    return;
  validateText();
}

// ---------------------------------------------------------------- ZDateEdit

ZDateEdit::ZDateEdit(QWidget *owner) : ZDateEditBase(owner) {}

// An invalid date clears the edit to its blanks. setText does not emit textEdited, so this does
// not count as typing.
void ZDateEdit::setDate(const QDate &d) {
  setText(d.isValid() ? FormatDateDMY(d) : QString());
}

void ZDateEdit::calendarChosen(const QDate &d) {
  setDate(d);
}

void ZDateEdit::keyPressEvent(QKeyEvent *event) {
  const ShiftState shift = CurrentShiftState(event->modifiers());
  const KeyPlan plan = DateEditKeyPlan(event->key(), shift);
  // The edit takes the key first, so the window that gets it afterwards already finds the changed
  // text.
  if (plan.inherited)
    QLineEdit::keyPressEvent(event);
  if (plan.forwardAfter && ForwardKey(this, event->key(), shift))
    event->accept();
}

// ---------------------------------------------------------------- ZDBDate

ZDBDate::ZDBDate(QWidget *owner) : ZDateEditBase(owner) {
  link_.onDataChange = [this] { showField(); };
  // textEdited comes from the user's typing and not from setText, so showField can refill the edit
  // without leading back into edited().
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

// An invalid date is written as null, which is how a blanked edit clears the field. When the edit
// is refused or the write fails, the field's own date comes back into the edit; Abort does so
// silently, Error after its message.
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
    // writeDate refreshes the edit itself on its failing paths, so the computed date is shown
    // here.
    showField();
    return;
  }
  // Deleting the last digit clears the field, and a valid date is stored as soon as it is
  // complete. Until then the field keeps its value and the dataset is not put into edit.
  if (isBlank())
    writeDate(QDate());
  else if (const QDate d = TypedDate(typed); d.isValid())
    writeDate(d);
  // Anything else is a date half typed; it is checked when the control is left.
}

bool ZDBDate::arithmeticKey(QKeyEvent *event) {
  const Field *f = link_.field();
  const QString letter = event->text().toLower();
  // Ctrl and Alt combinations go on as shortcuts. Shift is let through because the letter was
  // lowered: "D" counts as "d".
  if (f == nullptr || isReadOnly() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
      (letter != QLatin1String("d") && letter != QLatin1String("m")))
    return false;
  // The mask takes digits only: the letter acts on the digits typed right before it ("14" then
  // "d"), and the date the edit holds without its selected part.
  const int at = hasSelectedText() ? selectionStart() : cursorPosition();
  QString before = displayText().left(at);
  // After "14" the mask moves the caret past the dash, so the text before it is "14-"; the dash is
  // cut and "14d" goes to the arithmetic.
  while (!before.isEmpty() && (before.endsWith(kSeparator) || before.endsWith(kBlank)))
    before.chop(1);
  const QDate editDate = DateEditDate(WithoutSelection(this), QDate::currentDate());
  if (auto d = DateEditArithmetic(before + letter, editDate, f->asDate())) {
    writeDate(*d);
    showField();
  }
  // The key is used up even when the arithmetic gives no date, as the mask could not take the
  // letter anyway.
  return true;
}

void ZDBDate::calendarChosen(const QDate &d) {
  writeDate(d);
  showField();
}

void ZDBDate::keyPressEvent(QKeyEvent *event) {
  const ShiftState shift = CurrentShiftState(event->modifiers());
  const KeyPlan plan = DBDateKeyPlan(event->key(), shift);
  // This Enter goes neither to the window nor to QLineEdit; it leaves just the flag, which the
  // next key that is not such an Enter clears.
  if (plan.setEnter) {
    EnterPressed = true;
    event->accept();
    return;
  }
  EnterPressed = false;
  // Unlike ZDateEdit, the window gets the key before the edit acts on it, so it still finds the
  // old text.
  const bool forwarded = plan.forwardFirst && ForwardKey(this, event->key(), shift);
  // This must come before QLineEdit, where the mask would drop the letter.
  if (plan.inherited && arithmeticKey(event)) {
    event->accept();
    return;
  }
  if (plan.inherited)
    QLineEdit::keyPressEvent(event);
  // Accepted last, since QLineEdit may have ignored the event and it would then travel on to the
  // parent.
  if (forwarded || !plan.inherited)
    event->accept();
}

} // namespace dz
