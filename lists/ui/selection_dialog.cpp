/*
 * Runs a modal dialog that turns one operator and value per field into SQL and applies it to a
 * list window's highlighting. Execute lays out the widgets for the mode, FormShow opens and fills
 * Conditions, and the modal loop hands control to the buttons. A grid edit passes through
 * CellChanged and CommitRow into Conditions, whose Rebuilt callback brings the SQL back to
 * QueryString; RunAndShow runs the text as it stands there, hand edits included. The flag filling_
 * keeps the code's own writes to the grid from counting as edits. ListForm, or the report members,
 * must be set before Execute.
 */
#include "lists/ui/selection_dialog.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/ui/command_guards.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_images.h"
#include "platform/error.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>

namespace dz {

namespace {

// A QPointer goes null by itself when the dialog is deleted, so Instance can tell a destroyed
// dialog from a living one.
QPointer<TQueryF> &TheDialog() {
  static QPointer<TQueryF> dialog;
  return dialog;
}

int S(int v) {
  return ScaleToScreen(v);
}

enum Column { ColLp, ColPole, ColWarunek, ColWartosc };
// The dialog's result for "&Wszystkie" (the engine's "retry").
constexpr int kRetry = 4;

} // namespace

// Makes the dialog at the first call, or again if it has been deleted since. It has no parent, so
// the application's aboutToQuit is what disposes of it.
TQueryF *TQueryF::Instance() {
  if (!TheDialog()) {
    TheDialog() = new TQueryF(nullptr);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, TheDialog(), &QObject::deleteLater);
  }
  return TheDialog();
}

TQueryF::TQueryF(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("QueryF"));
  setWindowTitle(QStringLiteral("SELEKCJA"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  if (ImlLForm().size() > 3)
    setWindowIcon(ImlLForm().at(3));

  GridLabel = new QLabel(QStringLiteral("&Kryteria wyboru:"), this);
  Grid = new QTableWidget(0, 4, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setHorizontalHeaderLabels(
      {QStringLiteral("Lp"), QStringLiteral("Pole"), QStringLiteral("Warunek"), QStringLiteral("Wartość")});
  Grid->verticalHeader()->hide();
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setColumnWidth(ColLp, S(20));
  Grid->setColumnWidth(ColPole, S(117));
  Grid->setColumnWidth(ColWarunek, S(117));
  Grid->setColumnWidth(ColWartosc, S(117));
  Grid->setTabKeyNavigation(true);
  GridLabel->setBuddy(Grid);
  connect(Grid, &QTableWidget::cellChanged, this, &TQueryF::CellChanged);

  SqlLabel = new QLabel(QStringLiteral("&SQL:"), this);
  QueryString = new QPlainTextEdit(this);
  QueryString->setObjectName(QStringLiteral("QueryString"));
  QueryString->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QueryString->setToolTip(
      QStringLiteral("Ustawione w tabelce wyżej warunki przetłumaczone na wyrażenie SQL.\n"
                     "Jeśli chcesz i potrafisz, możesz je samodzielnie zmodyfikować."));
  SqlLabel->setBuddy(QueryString);

  HighlightBox = new QGroupBox(QStringLiteral("Polecenia"), this);
  HighlightBox->setObjectName(QStringLiteral("HighlightBox"));
  HighlightBox->setToolTip(QStringLiteral("Określ co chesz zrobić z wyselekcjonowanymi pozycjami"));
  const char *items[3] = {"Podświetl", "Odświetl", "Nie zmieniaj"};
  for (int i = 0; i < 3; ++i) {
    HighlightItems[i] = new QRadioButton(QString::fromUtf8(items[i]), HighlightBox);
    HighlightItems[i]->setGeometry(S(8), S(18 + 22 * i), S(80), S(20));
  }

  ShowBox = new QGroupBox(QStringLiteral("Pokaż"), this);
  ShowBox->setObjectName(QStringLiteral("ShowBox"));
  Zaznaczone = new QPushButton(QStringLiteral("&Podświetlone"), ShowBox);
  Zaznaczone->setObjectName(QStringLiteral("Zaznaczone"));
  Zaznaczone->setToolTip(QStringLiteral("Pokaż tylko podświetlone pozycje"));
  Zaznaczone->setGeometry(S(6), S(18), S(81), S(25));
  Wszystkie = new QPushButton(QStringLiteral("&Wszystkie"), ShowBox);
  Wszystkie->setObjectName(QStringLiteral("Wszystkie"));
  Wszystkie->setToolTip(QStringLiteral("Pokaż wszystkie pozycje (podświetlone i niepodświetlone)"));
  Wszystkie->setGeometry(S(6), S(48), S(81), S(25));
  connect(Zaznaczone, &QPushButton::clicked, this, &TQueryF::ZaznaczoneClick);
  connect(Wszystkie, &QPushButton::clicked, this, &TQueryF::WszystkieClick);

  WyzerujBtn = new QPushButton(QStringLiteral("W&yzeruj"), this);
  WyzerujBtn->setObjectName(QStringLiteral("WyzerujBtn"));
  WyzerujBtn->setToolTip(QStringLiteral("Wyzeruj wprowadzone warunki i wartości"));
  connect(WyzerujBtn, &QPushButton::clicked, this, &TQueryF::WyzerujBtnClick);
  AnulujBtn = new QPushButton(QStringLiteral("Anuluj"), this);
  AnulujBtn->setObjectName(QStringLiteral("AnulujBtn"));
  connect(AnulujBtn, &QPushButton::clicked, this, &QDialog::reject);
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  connect(OkBtn, &QPushButton::clicked, this, [this] {
    try {
      Conditions.Table.checkBrowseMode();
      accept();
    } catch (...) {
      ReportException(this);
    }
  });
  // QDialog lets an auto-default button answer Enter; without this, Enter pressed while the grid
  // is being filled in could close the dialog or start a run.
  for (QPushButton *b : {Zaznaczone, Wszystkie, WyzerujBtn, AnulujBtn, OkBtn})
    b->setAutoDefault(false);

  // Lets Conditions push its SQL text into the dialog; no other path here writes to QueryString.
  Conditions.Rebuilt = [this] { SqlRebuilt(); };
}

TQueryF::~TQueryF() {
  // The callback holds this dialog, so it is detached before the members are torn down.
  Conditions.Rebuilt = nullptr;
}

Dataset *TQueryF::QueriedDataset() const {
  if (mode_ == 3)
    return ReportTable;
  return ListForm ? ListForm->Table() : nullptr;
}

void TQueryF::Layout() {
  const bool report = mode_ == 3;
  if (report) {
    setFixedSize(S(420), S(317));
    GridLabel->move(S(6), S(4));
    Grid->setGeometry(S(6), S(22), S(408), S(226));
    WyzerujBtn->setGeometry(S(6), S(254), S(88), S(25));
    OkBtn->setGeometry(S(240), S(254), S(80), S(25));
    AnulujBtn->setGeometry(S(326), S(254), S(88), S(25));
  } else {
    // The commands are shown whole in the screen's font: the right-hand column grows when they
    // need more than its width, and the dialog with it.
    int column = S(93);
    // The widest command decides: 8 units of margin, the button's size hint, then 4 more.
    // Unscaled, a button wanting 100 gives 112, so extra is 19 and the dialog becomes 548 wide
    // instead of 529.
    for (QRadioButton *b : HighlightItems)
      column = std::max(column, S(8) + b->sizeHint().width() + S(4));
    const int extra = column - S(93);
    setFixedSize(S(529) + extra, S(341));
    GridLabel->move(S(6), S(4));
    Grid->setGeometry(S(6), S(22), S(415), S(196));
    SqlLabel->move(S(6), S(224));
    QueryString->setGeometry(S(6), S(242), S(415), S(92));
    HighlightBox->setGeometry(S(430), S(16), column, S(88));
    for (int i = 0; i < 3; ++i)
      HighlightItems[i]->setGeometry(S(8), S(18 + 22 * i), column - S(8) - S(4), S(20));
    ShowBox->setGeometry(S(430), S(108), column, S(80));
    AnulujBtn->setGeometry(S(430), S(230), column, S(25));
    WyzerujBtn->setGeometry(S(430), S(262), column, S(25));
  }
  SqlLabel->setVisible(!report);
  QueryString->setVisible(!report);
  HighlightBox->setVisible(!report);
  ShowBox->setVisible(!report);
  OkBtn->setVisible(report);
}

// Covers one whole call, from layout to the closing of Conditions. Besides Accepted and Rejected
// the result can be kRetry, when all rows are to be shown. If FormShow throws, Conditions is
// closed and Rejected returned without the modal loop being entered.
int TQueryF::Execute(int mode) {
  mode_ = mode;
  Layout();
  try {
    FormShow();
  } catch (...) {
    ReportException(this);
    Conditions.Close();
    return QDialog::Rejected;
  }
  const int result = exec();
  Conditions.Close();
  return result;
}

void TQueryF::FormShow() {
  Dataset *queried = QueriedDataset();
  Conditions.Queried = queried;
  Conditions.Open();
  ZTable *table = dynamic_cast<ZTable *>(queried);
  HighlightBox->setEnabled(mode_ != 3 && table && table->HasP());
  const bool system = mode_ == 3 ? ReportShowSystemColumns : (ListForm && ListForm->ShowSystemColumns);
  // Report mode rebuilds the rows at each call, because its conditions come from ReportConditions
  // below; the other modes do so only for another table or system-columns setting.
  if (queried && (mode_ == 3 || !Conditions.SameAsRemembered(*queried, system))) {
    // Locked is open just for Reinitialise; Relock closes it again even if that throws.
    Conditions.Locked = false;
    struct Relock {
      bool &l;
      ~Relock() { l = true; }
    } relock{Conditions.Locked};
    Conditions.Reinitialise(system);
  }
  // Otherwise the conditions and the SQL text (a hand edit too) stay as the last call left them.
  // The mode's item, the last one in report mode.
  HighlightItems[mode_ == 3 ? 2 : qBound(0, mode_, 2)]->setChecked(true);
  if (mode_ == 3)
    Conditions.LoadTriples(ReportConditions);
  FillGrid();
  UpdateCommands();
  Grid->setFocus();
}

// Rebuilds the grid from Conditions.Rows(). The Done guard clears filling_ on an exception as
// well; left set, it would make CellChanged ignore the user's edits from then on.
void TQueryF::FillGrid() {
  filling_ = true;
  struct Done {
    bool &f;
    ~Done() { f = false; }
  } done{filling_};
  const std::vector<ConditionRow> rows = Conditions.Rows();
  Grid->setRowCount(static_cast<int>(rows.size()));
  Dataset *queried = Conditions.Queried;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const ConditionRow &row = rows[size_t(r)];
    auto *lp = new QTableWidgetItem(QString::number(r + 1));
    lp->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    Grid->setItem(r, ColLp, lp);
    auto *pole = new QTableWidgetItem(row.label);
    pole->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    pole->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The field's name travels with the cell, since the text shown is a label; RowOf and CommitRow
    // identify the row by it.
    pole->setData(Qt::UserRole, row.fieldName);
    Grid->setItem(r, ColPole, pole);
    auto *op = new QComboBox(Grid);
    const Field *field = queried ? queried->findField(row.fieldName) : nullptr;
    const QStringList ops = field ? OperatorsFor(*field) : SelectionOperators();
    op->addItems(ops);
    op->setMaxVisibleItems(static_cast<int>(ops.size()));
    // An operator absent from the list gives indexOf -1, and max turns it into entry 0. The signal
    // is connected after this, so the preset is not taken for a user's choice.
    op->setCurrentIndex(std::max<int>(0, static_cast<int>(ops.indexOf(row.op))));
    // The combo box does not know its row, so the handler looks for the row that holds it.
    connect(op, &QComboBox::currentIndexChanged, this, [this, op] {
      for (int i = 0; i < Grid->rowCount(); ++i)
        if (Grid->cellWidget(i, ColWarunek) == op)
          CellChanged(i, ColWarunek);
    });
    Grid->setCellWidget(r, ColWarunek, op);
    Grid->setItem(r, ColWartosc, new QTableWidgetItem(row.value));
    PaintRow(r);
  }
}

// A row with a condition in white on blue.
void TQueryF::PaintRow(int row) {
  auto *op = qobject_cast<QComboBox *>(Grid->cellWidget(row, ColWarunek));
  QTableWidgetItem *value = Grid->item(row, ColWartosc);
  if (!op || !value)
    return;
  const int code = OperatorCode(op->currentText());
  // Operators above 0 need a value to count as a condition; codes 7 and 8 count without one. With
  // an empty value, code 3 stays unpainted while code 7 is painted.
  const bool set = (code > 0 && !value->text().isEmpty()) || code == 7 || code == 8;
  for (int c : {ColLp, ColPole, ColWartosc})
    if (QTableWidgetItem *item = Grid->item(row, c)) {
      item->setBackground(set ? QBrush(Qt::blue) : QBrush());
      item->setForeground(set ? QBrush(Qt::white) : QBrush());
    }
}

int TQueryF::RowOf(const QString &fieldName) const {
  for (int r = 0; r < Grid->rowCount(); ++r)
    if (Grid->item(r, ColPole) && Grid->item(r, ColPole)->data(Qt::UserRole).toString() == fieldName)
      return r;
  return -1;
}

// Passes one row to Conditions, then reads it back into the grid. A refusal arrives as an
// exception from SetRow; the row is then neither rewritten nor repainted.
bool TQueryF::CommitRow(int row, const QString &op, const QString &value) {
  QTableWidgetItem *pole = Grid->item(row, ColPole);
  if (!pole)
    return false;
  try {
    Conditions.SetRow(pole->data(Qt::UserRole).toString(), op, value);
  } catch (...) {
    ReportException(this);
    return false;
  }
  // The stored value may differ from the typed one (a date's "-" become ".").
  filling_ = true;
  // Done under filling_, so that writing the text and the operator back does not come round
  // through CellChanged to this method again.
  for (const ConditionRow &r : Conditions.Rows())
    if (r.fieldName == pole->data(Qt::UserRole).toString()) {
      Grid->item(row, ColWartosc)->setText(r.value);
      auto *combo = qobject_cast<QComboBox *>(Grid->cellWidget(row, ColWarunek));
      if (combo && combo->currentText() != r.op)
        combo->setCurrentIndex(std::max<int>(0, static_cast<int>(combo->findText(r.op))));
    }
  filling_ = false;
  PaintRow(row);
  return true;
}

void TQueryF::CellChanged(int row, int column) {
  // Recolouring in PaintRow also reports the Lp and Pole cells as changed; those columns are
  // dropped here.
  if (filling_ || (column != ColWarunek && column != ColWartosc))
    return;
  auto *op = qobject_cast<QComboBox *>(Grid->cellWidget(row, ColWarunek));
  QTableWidgetItem *value = Grid->item(row, ColWartosc);
  if (!op || !value)
    return;
  CommitRow(row, op->currentText(), value->text());
}

// Replaces the whole text, so a hand edit lasts only until the conditions produce a new one.
void TQueryF::SqlRebuilt() {
  QueryString->setPlainText(Conditions.Sql);
  UpdateCommands();
}

void TQueryF::UpdateCommands() {
  WyzerujBtn->setEnabled(!Conditions.NoConditions);
  int chosen = -1;
  for (int i = 0; i < 3; ++i)
    if (HighlightItems[i]->isChecked())
      chosen = i;
  // The third item is offered only while there are no conditions. If it is chosen when the first
  // condition appears, the choice moves to item 1 in mode 1 and to item 0 otherwise; a choice of 0
  // or 1 is kept.
  HighlightItems[2]->setVisible(Conditions.NoConditions);
  if (Conditions.NoConditions) {
    if (chosen < 0)
      HighlightItems[qBound(0, mode_, 2)]->setChecked(true);
  } else if (chosen == 2 || chosen < 0) {
    // With conditions only the two commands are offered; "Podświetl" unless the mode says otherwise.
    HighlightItems[mode_ == 1 ? 1 : 0]->setChecked(true);
  }
}

SelectionCommand TQueryF::Command() const {
  if (!HighlightBox->isEnabled())
    return SelectionCommand::NoChange;
  // isVisibleTo asks about the button within its group, so the answer does not depend on the
  // dialog being on screen. The item's index is cast to SelectionCommand, hence items and enum
  // must keep the same order.
  for (int i = 0; i < 3; ++i)
    if (HighlightItems[i]->isChecked() && HighlightItems[i]->isVisibleTo(HighlightBox))
      return static_cast<SelectionCommand>(i);
  return SelectionCommand::NoChange;
}

void TQueryF::WyzerujBtnClick() {
  try {
    if (ConfirmMsg(QStringLiteral("Wyzerować wszystkie warunki i wartości?"), MbYesNo) != IdYes)
      return;
    const int current = Grid->currentRow();
    Conditions.Clear();
    FillGrid();
    if (current >= 0 && current < Grid->rowCount())
      Grid->setCurrentCell(current, ColWartosc);
  } catch (...) {
    ReportException(this);
  }
}

// Asks, evaluates the SQL text, changes the highlighting, then tells the list what to show and
// closes. An exception on the way is reported and leaves the dialog open.
void TQueryF::RunAndShow(bool onlyHighlighted) {
  try {
    const SelectionCommand command = Command();
    if (ConfirmMsg(SelectionQuestion(command, Conditions.NoConditions, onlyHighlighted), MbYesNo) != IdYes)
      return;
    Conditions.Table.checkBrowseMode();
    ZTable *table = ListForm ? ListForm->Table() : nullptr;
    if (!table || !ListForm) {
      done(onlyHighlighted ? QDialog::Accepted : kRetry);
      return;
    }
    SelectionRun found;
    {
      // The selection is prepared before the highlighting is touched, so a text that fails ends in
      // the catch with no highlight call made. Without conditions `found` keeps its default and is
      // not used.
      HourglassCursor hourglass;
      if (!Conditions.NoConditions)
        found = PrepareSelectionRun(*table, QueryString->toPlainText());
    }
    const bool set = command == SelectionCommand::Highlight;
    // Highlighting changes only if a command was chosen and the table passes both tests; otherwise
    // only the view changes below.
    if (command != SelectionCommand::NoChange && table->HasP() && table->findField(QStringLiteral("@I"))) {
      ListForm->ShowHighlighted(1);
      if (Conditions.NoConditions) {
        if (set)
          table->HighlightAll();
        else
          table->UnhighlightAll();
      } else {
        ApplySelectionRun(*table, found, set);
      }
    }
    // 0 shows the highlighted rows alone, 1 shows all. It comes after the highlighting, since that
    // decides which rows 0 leaves.
    ListForm->ShowHighlighted(onlyHighlighted ? 0 : 1);
    done(onlyHighlighted ? QDialog::Accepted : kRetry);
  } catch (...) {
    ReportException(this);
  }
}

void TQueryF::keyPressEvent(QKeyEvent *event) {
  // Alt+PageDown jumps to the button that completes the dialog in the current mode: OK in 3,
  // Wszystkie in 1, Zaznaczone in 0 and 2. The keypad bit is masked out so that the keypad's
  // PageDown works too.
  if (event->key() == Qt::Key_PageDown && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
    (mode_ == 3 ? OkBtn : mode_ == 1 ? Wszystkie : Zaznaczone)->setFocus();
    return;
  }
  QDialog::keyPressEvent(event);
}

} // namespace dz
