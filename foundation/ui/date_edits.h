// The two date edits: ZDateEdit holds a date of its own, ZDBDate is bound to a date field and
// takes date arithmetic typed into it ("14d": the edit's date plus fourteen days, "m": the field's
// date moved into the edit's month). Both show dates as dd-mm-yyyy through an edit mask ("_" for
// a blank, digits typed over the text, dashes kept), open a calendar with Polish texts from their
// button, check the typed date when left for another control and forward their keys to the window
// that owns them.
#pragma once

#include "foundation/field_link.h"

#include <QDate>
#include <QDialog>
#include <QLineEdit>

class QCalendarWidget;
class QLabel;
class QToolButton;

namespace dz {

// The calendar: title "Wybierz datę", year and month buttons on both sides.
class DateCalendarDialog : public QDialog {
  Q_OBJECT
public:
  explicit DateCalendarDialog(const QDate &date, QWidget *parent = nullptr);
  QDate selectedDate() const;

  QCalendarWidget *Calendar = nullptr;
  // Previous year, previous month, next month, next year.
  QToolButton *Buttons[4] = {};
  QLabel *MonthLbl = nullptr;

private:
  void showMonth();
};

class ZDateEditBase : public QLineEdit {
  Q_OBJECT
public:
  explicit ZDateEditBase(QWidget *owner);

  // The date the text gives; null when it gives none.
  QDate date() const;
  // No digit typed: the mask shows only its blanks and dashes.
  bool isBlank() const;
  QToolButton *calendarButton() const { return button_; }
  bool isCalendarOpen() const { return calendarOpen_; }
  // Opens the calendar modally on the edit's date (today when it has none).
  void openCalendar();

  // Checks the typed text: an empty text or a date pass; anything else shows the error box and
  // keeps the focus here. Run when the control is left.
  bool validateText();

protected:
  void resizeEvent(QResizeEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  virtual void calendarChosen(const QDate &date) = 0;

private:
  void placeButton();

  QToolButton *button_ = nullptr;
  bool calendarOpen_ = false;
  bool validating_ = false;
};

// A date edit of its own.
class ZDateEdit : public ZDateEditBase {
  Q_OBJECT
public:
  explicit ZDateEdit(QWidget *owner);
  void setDate(const QDate &date);

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void calendarChosen(const QDate &date) override;
};

// A date edit bound to a date field.
class ZDBDate : public ZDateEditBase {
  Q_OBJECT
public:
  explicit ZDBDate(QWidget *owner);

  void setDataSource(Dataset *dataset, const QString &fieldName);
  Dataset *dataSource() const { return link_.dataset(); }
  QString dataField() const { return link_.fieldName(); }
  Field *field() const { return link_.field(); }
  FieldLink &link() { return link_; }

  // Enter was the last key: the record page's OK button reads it.
  bool EnterPressed = false;
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void calendarChosen(const QDate &date) override;

private:
  void showField();
  void edited(const QString &text);
  // "d" and "m" typed into the bound edit: the date arithmetic; false for any other key.
  bool arithmeticKey(QKeyEvent *event);
  void writeDate(const QDate &date);

  FieldLink link_;
  int tag_ = 0;
};

} // namespace dz
