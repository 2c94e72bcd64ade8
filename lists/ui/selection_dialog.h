// TQueryF "SELEKCJA": the selection dialog of every list window. One row per field of the window's
// table takes an operator and a value; the dialog shows the SQL text they make, runs it and
// highlights or unhighlights the rows found, then tells the window to show only the highlighted rows
// or all of them. In report mode (3) it only collects the conditions of a report definition.
//
// One instance serves the whole run, so the conditions stay between calls for the same table and
// system-columns setting. The rules live in lists/selection_conditions.h.
#pragma once

#include "lists/selection_conditions.h"

#include <QDialog>
#include <QPointer>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace dz {

class TLForm;

class TQueryF : public QDialog {
  Q_OBJECT
public:
  explicit TQueryF(QWidget *parent = nullptr);
  ~TQueryF() override;

  // The program's one instance, made at its first use.
  static TQueryF *Instance();

  // Set by the caller before Execute: the list window whose table is queried; in report mode the
  // report's working table, its system-columns setting and its stored "Warunek1".
  QPointer<TLForm> ListForm;
  Dataset *ReportTable = nullptr;
  bool ReportShowSystemColumns = false;
  QString ReportConditions;

  // Modes 0-2 highlight and show through the list window; mode 3 returns Accepted for OK, after
  // which QueryString and Conditions.Triples() hold the report's selection.
  int Execute(int mode);
  int Mode() const { return mode_; }

  SelectionConditions Conditions;

  QLabel *GridLabel = nullptr;
  QTableWidget *Grid = nullptr;
  QLabel *SqlLabel = nullptr;
  QPlainTextEdit *QueryString = nullptr;
  QGroupBox *HighlightBox = nullptr;
  QRadioButton *HighlightItems[3] = {};
  QGroupBox *ShowBox = nullptr;
  QPushButton *Zaznaczone = nullptr, *Wszystkie = nullptr;
  QPushButton *WyzerujBtn = nullptr, *AnulujBtn = nullptr, *OkBtn = nullptr;

  // The command chosen in "Polecenia" (NoChange while the group is disabled).
  SelectionCommand Command() const;
  // Stores a row's operator and value as the grid does when a cell is left; false when refused
  // (the message was shown and the row keeps what was typed).
  bool CommitRow(int row, const QString &op, const QString &value);
  // Row of the grid for a field.
  int RowOf(const QString &fieldName) const;

  void WyzerujBtnClick();
  void ZaznaczoneClick() { RunAndShow(true); }
  void WszystkieClick() { RunAndShow(false); }

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  void Layout();
  void FormShow();
  void FillGrid();
  void PaintRow(int row);
  void SqlRebuilt();
  void UpdateCommands();
  void CellChanged(int row, int column);
  void RunAndShow(bool onlyHighlighted);
  Dataset *QueriedDataset() const;

  int mode_ = 0;
  bool filling_ = false;
};

} // namespace dz
