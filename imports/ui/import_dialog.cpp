/*
 * Carries an import dialog from its first showing to its closing: settings are restored, the user
 * pairs source fields with target fields, the import is started with a request full of callbacks,
 * and the settings are saved again. The pairs exist as text lines in JoinedList, from which the
 * join counts and the list of free target fields are worked out after a change. The import runs
 * inside the Start handler; its step callback pumps events to keep the break button alive, and
 * running_ blocks closing meanwhile. Derived dialogs supply the source through virtual methods,
 * which are first called when the dialog is shown.
 */
#include "imports/ui/import_dialog.h"

#include "data/transfer_fields.h"
#include "foundation/exception_handler.h"
#include "foundation/polish_text.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ztable.h"
#include "platform/error.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace dz {

// Exceptions must not escape from slots and event handlers into Qt, so they are reported here with
// this dialog as the parent.
template <class F> void TImportBaseF::Guarded(F &&f) {
  try {
    f();
  } catch (...) {
    ReportException(this);
  }
}

// Builds and connects the widgets but loads nothing: the derived part does not exist yet, so its
// virtual methods cannot be reached from here. Loading waits for the first showEvent.
TImportBaseF::TImportBaseF(ZTable &table, ImportKind kind, QWidget *owner)
    : QDialog(owner), table_(table), kind_(kind) {
  auto *top = new QVBoxLayout(this);
  auto *fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(QStringLiteral("Plik źródłowy:")));
  FilenameEdit = new QLineEdit;
  FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
  fileRow->addWidget(FilenameEdit, 1);
  BrowseBtn = new QToolButton;
  BrowseBtn->setText(QStringLiteral("..."));
  fileRow->addWidget(BrowseBtn);
  Button1 = new QPushButton(QStringLiteral("Podglą&d"));
  fileRow->addWidget(Button1);
  top->addLayout(fileRow);

  PolishStandardBox = new QGroupBox(QStringLiteral("Standard polskich liter w pliku źródłowym"));
  auto *pl = new QHBoxLayout(PolishStandardBox);
  PolishStandard = new QButtonGroup(this);
  const QStringList pages{QStringLiteral("Windows-1250"), QStringLiteral("ISO-8859-2"),
                          QStringLiteral("Latin 2")};
  // The button's id is its place in the list, and the same number is saved as codePage and handed
  // to the source readers. Reordering the pages would change the meaning of saved settings.
  for (int i = 0; i < pages.size(); ++i) {
    auto *b = new QRadioButton(pages[i]);
    PolishStandard->addButton(b, i);
    pl->addWidget(b);
  }
  top->addWidget(PolishStandardBox);

  ExtraArea = new QVBoxLayout;
  top->addLayout(ExtraArea);

  LkBox = new QGroupBox(QStringLiteral("Oblicz liczbę kontrolną"));
  auto *lk = new QHBoxLayout(LkBox);
  chkZLk = new QCheckBox(QStringLiteral("dla rach. zleceniodawcy"));
  chkOLk = new QCheckBox(QStringLiteral("dla rach. odbiorcy"));
  lk->addWidget(chkZLk);
  lk->addWidget(chkOLk);
  top->addWidget(LkBox);

  auto *joins = new QGridLayout;
  joins->addWidget(new QLabel(QStringLiteral("Pola źródłowe")), 0, 0);
  joins->addWidget(new QLabel(QStringLiteral("Pola docelowe")), 0, 2);
  SourceList = new QListWidget;
  SourceList->setObjectName(QStringLiteral("SourceList"));
  DestList = new QListWidget;
  DestList->setObjectName(QStringLiteral("DestList"));
  // Sorting means that a row in this list is not the field's index in the table, so fields are
  // looked up by the item's text.
  DestList->setSortingEnabled(true);
  joins->addWidget(SourceList, 1, 0);
  joins->addWidget(DestList, 1, 2);
  SourceType = new QLineEdit;
  SourceType->setReadOnly(true);
  DestType = new QLineEdit;
  DestType->setReadOnly(true);
  joins->addWidget(SourceType, 2, 0);
  joins->addWidget(DestType, 2, 2);
  JoinBtn = new QPushButton(QStringLiteral("&Połącz"));
  joins->addWidget(JoinBtn, 1, 1, Qt::AlignCenter);
  auto *joined = new QGroupBox(QStringLiteral("Połączone pola"));
  auto *jl = new QVBoxLayout(joined);
  JoinedList = new QListWidget;
  JoinedList->setObjectName(QStringLiteral("JoinedList"));
  jl->addWidget(JoinedList);
  auto *unjoinRow = new QHBoxLayout;
  UnjoinBtn = new QPushButton(QStringLiteral("&Rozłącz"));
  UnjoinAllBtn = new QPushButton(QStringLiteral("Rozłącz &wszystkie"));
  unjoinRow->addWidget(UnjoinBtn);
  unjoinRow->addWidget(UnjoinAllBtn);
  jl->addLayout(unjoinRow);
  joins->addWidget(joined, 1, 3, 2, 1);
  top->addLayout(joins, 1);

  ProgressLbl = new QLabel(QStringLiteral("Import:"));
  ProgressBar = new QProgressBar;
  ProgressBar->setRange(0, 100);
  top->addWidget(ProgressLbl);
  top->addWidget(ProgressBar);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  StartBtn = new QPushButton(QStringLiteral("&Start"));
  BreakBtn = new QPushButton(QStringLiteral("&Przerwij"));
  CloseBtn = new QPushButton(QStringLiteral("&Zakończ"));
  for (QPushButton *b : {StartBtn, BreakBtn, CloseBtn})
    buttons->addWidget(b);
  top->addLayout(buttons);

  connect(FilenameEdit, &QLineEdit::textChanged, this, [this] { FilenameEditChange(); });
  // editingFinished rereads the file even if the text is the same, so a file replaced on disk in
  // the meantime is picked up.
  connect(FilenameEdit, &QLineEdit::editingFinished, this, [this] { FilenameEditChange(); });
  connect(Button1, &QPushButton::clicked, this, [this] {
    Guarded([this] {
      // Tested after the quotes are stripped, so a lone pair of quotes also counts as no file.
      if (StripOuterQuotes(FilenameEdit->text().trimmed()).isEmpty())
        throw Error(QStringLiteral("Nieokreślony plik źródłowy"));
      Preview();
    });
  });
  connect(SourceList, &QListWidget::currentRowChanged, this, [this] {
    // There is no current item while the list is being rebuilt; the type shown last then stays.
    // The item's text may carry a join count, which SourceTypeText does not expect.
    if (QListWidgetItem *i = SourceList->currentItem())
      SourceType->setText(SourceTypeText(StripJoinCount(i->text())));
    UpdateButtons();
  });
  connect(DestList, &QListWidget::currentRowChanged, this, [this] {
    if (QListWidgetItem *i = DestList->currentItem())
      if (Field *f = table_.findField(i->text()))
        DestType->setText(TargetTypeName(*f));
    UpdateButtons();
  });
  connect(JoinedList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(JoinBtn, &QPushButton::clicked, this, [this] { JoinBtnClick(); });
  connect(UnjoinBtn, &QPushButton::clicked, this, [this] { UnjoinBtnClick(); });
  connect(UnjoinAllBtn, &QPushButton::clicked, this, [this] { UnjoinAllBtnClick(); });
  connect(StartBtn, &QPushButton::clicked, this, [this] { Guarded([this] { StartBtnClick(); }); });
  connect(BreakBtn, &QPushButton::clicked, this, [this] { BreakBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { reject(); });
}

TImportBaseF::~TImportBaseF() = default;

QString TImportBaseF::SourcePath() const {
  return StripOuterQuotes(FilenameEdit->text().trimmed());
}

QList<ImportJoin> TImportBaseF::Joins() const {
  QStringList lines;
  for (int i = 0; i < JoinedList->count(); ++i)
    lines << JoinedList->item(i)->text();
  return ParseJoins(lines);
}

void TImportBaseF::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // A dialog can receive further show events, for instance after being hidden; loading the
  // settings again would throw away what the user has changed.
  if (!shown_) {
    shown_ = true;
    Guarded([this] { FormShow(); });
  }
}

void TImportBaseF::FormShow() {
  BreakBtn->setEnabled(false);
  StartBtn->setFocus();
  ProgressBar->hide();
  ProgressLbl->hide();
  breakRequested_ = false;
  // The table has to be open before its fields are listed and tested further down.
  table_.EnsureOpen();
  const ImportSettings s = ReadImportSettings(ImportIniPath(kind_), ImportSection(table_.tableName()), kind_);
  // Loaded before the source names are read, because a variant's ReadSourceNames may keep and
  // restore the value set here.
  LoadExtra(s);
  {
    // Without the blocker, setting the name would read the file at once, before the saved joins
    // are in place and even when a saved source list makes reading unnecessary.
    const QSignalBlocker quiet(FilenameEdit);
    FilenameEdit->setText(s.fileName);
  }
  // button() gives null for a number that has no radio button; the selection is then left as it
  // was.
  if (QAbstractButton *b = PolishStandard->button(s.codePage))
    b->setChecked(true);
  chkZLk->setChecked(s.zlk);
  chkOLk->setChecked(s.olk);
  JoinedList->clear();
  JoinedList->addItems(s.joinedList);
  SourceList->clear();
  SourceList->setSortingEnabled(SortedSources());
  // A saved list is used without opening the file, so the joins can be shown even if the file is
  // gone. With none saved, the names are read from the file.
  if (!s.sourceList.isEmpty())
    SourceList->addItems(s.sourceList);
  else
    FilenameEditChange();
  // Check digits make sense for tables holding both account check fields; for others the box is
  // hidden, and StartBtnClick then ignores its ticks.
  LkBox->setVisible(table_.findField(tf::Lk) && table_.findField(tf::ZLk));
  RefreshLists();
}

// Refusing the event keeps the window and its callbacks alive while the import is still using
// them.
void TImportBaseF::closeEvent(QCloseEvent *event) {
  if (running_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Accepting, rejecting and closing the window all end up here, so the settings are saved whichever
// way the dialog is left, and closed_ keeps that to one time. A failure to save is reported by
// Guarded and does not keep the dialog open.
void TImportBaseF::done(int result) {
  if (running_)
    return;
  if (!closed_) {
    closed_ = true;
    Guarded([this] { FormClose(); });
  }
  QDialog::done(result);
}

void TImportBaseF::FormClose() {
  ImportSettings s;
  s.fileName = FilenameEdit->text();
  s.codePage = std::max(0, PolishStandard->checkedId());
  // These texts can carry join counts, so SourceItemsWithCounts receives counted names from here
  // and plain ones from the file.
  for (int i = 0; i < SourceList->count(); ++i)
    s.sourceList << SourceList->item(i)->text();
  for (int i = 0; i < JoinedList->count(); ++i)
    s.joinedList << JoinedList->item(i)->text();
  s.zlk = chkZLk->isChecked();
  s.olk = chkOLk->isChecked();
  SaveExtra(s);
  WriteImportSettings(ImportIniPath(kind_), ImportSection(table_.tableName()), kind_, s);
}

void TImportBaseF::FilenameEditChange() {
  // A file that cannot be read leaves the list as it was, without a word.
  QStringList names;
  // This runs at each change of the text, so a half-typed path that cannot be opened is an
  // ordinary case.
  try {
    names = ReadSourceNames();
  } catch (const std::exception &) {
    return;
  }
  // The selection is restored by row number, not by name; if the new list is shorter, no row is
  // selected.
  const int row = SourceList->currentRow();
  SourceList->clear();
  SourceList->addItems(SourceItemsWithCounts(names, Joins()));
  if (row >= 0 && row < SourceList->count())
    SourceList->setCurrentRow(row);
}

// Rebuilds both field lists from JoinedList, so it has to follow any change of the joins. A source
// field may be joined several times and stays listed with its count, while a joined target
// disappears from DestList and cannot be chosen twice.
void TImportBaseF::RefreshLists() {
  const QList<ImportJoin> joins = Joins();
  QStringList names;
  for (int i = 0; i < SourceList->count(); ++i)
    names << SourceList->item(i)->text();
  const int row = SourceList->currentRow();
  SourceList->clear();
  SourceList->addItems(SourceItemsWithCounts(names, joins));
  if (row >= 0 && row < SourceList->count())
    SourceList->setCurrentRow(row);
  DestList->clear();
  for (int i = 0; i < table_.fieldCount(); ++i) {
    const Field &f = table_.field(i);
    // Only the table's own data fields; its system columns ("@…") the table layer fills.
    if (f.isCalculated() || f.isLookup() || f.name().startsWith(QLatin1Char('@')))
      continue;
    bool joined = false;
    // Letter case is ignored, so a saved join to "nazwa" still hides the field "Nazwa".
    for (const ImportJoin &j : joins)
      joined = joined || j.target.compare(f.name(), Qt::CaseInsensitive) == 0;
    if (!joined)
      DestList->addItem(f.name());
  }
  UpdateButtons();
}

void TImportBaseF::UpdateButtons() {
  JoinBtn->setEnabled(SourceList->currentItem() && DestList->currentItem() && !running_);
  UnjoinBtn->setEnabled(JoinedList->currentItem() != nullptr && !running_);
  UnjoinAllBtn->setEnabled(JoinedList->count() > 0 && !running_);
}

void TImportBaseF::JoinBtnClick() {
  if (!SourceList->currentItem() || !DestList->currentItem())
    return;
  // The count is stripped from the source name, otherwise it would become part of the stored join.
  JoinedList->addItem(
      JoinText({StripJoinCount(SourceList->currentItem()->text()), DestList->currentItem()->text()}));
  RefreshLists();
  JoinBtn->setEnabled(false);
}

void TImportBaseF::UnjoinBtnClick() {
  // takeItem hands the item over to the caller, hence the delete. With no current row it returns
  // null, which delete accepts.
  delete JoinedList->takeItem(JoinedList->currentRow());
  RefreshLists();
}

void TImportBaseF::UnjoinAllBtnClick() {
  JoinedList->clear();
  RefreshLists();
}

void TImportBaseF::StartBtnClick() {
  ImportRequest r;
  r.table = &table_;
  r.joins = Joins();
  r.offerDelete = offerDelete_;
  r.runBeforePost = runBeforePost_;
  // A hidden box can still hold ticks from the saved settings, so visibility is tested too.
  r.zlk = LkBox->isVisible() && chkZLk->isChecked();
  r.olk = LkBox->isVisible() && chkOLk->isChecked();
  r.openRows = [this] { return OpenRows(); };
  // Calls with true and false must come in pairs, because Qt stacks override cursors and each
  // restore removes one. Clearing breakRequested_ keeps an earlier break from stopping a new run.
  r.running = [this](bool on) {
    running_ = on;
    breakRequested_ = false;
    if (on)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
    StartBtn->setEnabled(!on);
    CloseBtn->setEnabled(!on);
    BreakBtn->setEnabled(on);
    ProgressBar->setValue(0);
    ProgressBar->setVisible(on);
    ProgressLbl->setVisible(on);
    UpdateButtons();
  };
  r.step = [this](int percent, const QString &label) {
    ProgressBar->setValue(percent);
    ProgressLbl->setText(label);
    // One waiting event at a time, so that the break button can be pressed.
    QCoreApplication::processEvents();
    // The flag is read after the events are handled, so a press of the break button takes effect
    // in this same step; false asks the import to stop.
    return !breakRequested_;
  };
  // Called once the common parts are filled in, so a variant can add to them or replace them.
  Complete(r);
  // accept() goes through done(), which returns early while running_ is set, so running(false)
  // must have been called by the time StartImport returns. A false result leaves the dialog open
  // with its joins for another try.
  if (StartImport(r))
    accept();
}

} // namespace dz
