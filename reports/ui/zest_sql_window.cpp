/*
 * Lets the user load, edit, save and run an SQL report definition and shows its rows in the query
 * grid. The text lives in one list of lines that the editor changes in place; loading, inserting
 * and editing all lead to AskAndRun, which goes on to RunDefinition and RunStatement. A SELECT
 * shows its first rows at once, and a zero-interval timer copies the rest in short slices, or
 * CompleteResult finishes the copy when all rows are needed. The query object owns the dataset in
 * the grid, so the grid must let go of it before the query is closed or destroyed.
 */
#include "reports/ui/zest_sql_window.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/help_key.h"
#include "foundation/ui/progress_window.h"
#include "foundation/user_log.h"
#include "lists/list_hooks.h"
#include "lists/ui/grid_model.h"
#include "lists/ui/list_grid.h"
#include "lists/ui/list_images.h"
#include "platform/error.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz {

namespace {

constexpr int kHelpContext = 1705;
// A statement running this long shows the progress window with its break button.
constexpr qint64 kBreakWindowAfterMs = 500;
// Section under which the name of the last definition file is kept for each user.
const QString kSection = QStringLiteral("frmZestSQL");
const QString kDefaultFile = QStringLiteral("zest.sql");
const QString kFilter = QStringLiteral("Pliki SQL (*.sql)");

// The rest of a result is copied in slices this long while the program is idle.
constexpr int kCopySliceMs = 8;

// The program's progress windows, for a run whose caller has installed none of its own.
QtProgressUi &ProgressWindows() {
  // Static because the installed pointer must stay valid for as long as a BreakWindow uses it.
  static QtProgressUi ui;
  return ui;
}

// The progress window with "Przerwij" for a statement that runs longer than a moment: the engine
// asks the check every few thousand steps. In the background (`idle`) the program's own events
// (painting, timers) keep running between those steps even before the window shows; the user's
// input waits for the window, which then takes it alone.
class BreakWindow {
public:
  explicit BreakWindow(QString message, bool idle = false) : message_(std::move(message)), idle_(idle) {
    timer_.start();
    // The setter returns the interface installed before. If there was one, it is put back at once
    // and used; ours stays only when there was none.
    previousUi_ = SetProgressUi(&ProgressWindows());
    if (previousUi_)
      SetProgressUi(previousUi_);
  }
  ~BreakWindow() {
    // The progress window is closed while its interface is still installed, and only then is ours
    // taken out.
    if (shown_)
      ProgressEnd();
    if (!previousUi_)
      SetProgressUi(nullptr);
  }
  // Check hands out a callback that holds this object's address, so a copy or move would leave the
  // callback pointing at the wrong one.
  BreakWindow(const BreakWindow &) = delete;
  BreakWindow &operator=(const BreakWindow &) = delete;
  qint64 Elapsed() const { return timer_.elapsed(); }
  // The returned callback must be cleared from the query before this object is destroyed. It
  // returns true, meaning stop, only after the window has been shown and its break button used.
  std::function<bool()> Check() {
    return [this] {
      const qint64 ms = timer_.elapsed();
      if (!shown_ && ms >= kBreakWindowAfterMs) {
        shown_ = true;
        ProgressBegin(0, 1, ZestSqlCaption(QString()), false, message_);
      }
      // Events are pumped at most once per frame. If the window opens at 500 ms the first pump
      // follows in the same call, and the next comes no earlier than 516 ms.
      if (shown_ && ms - pumped_ >= kFrameMs) {
        pumped_ = ms;
        // Pumping here is what lets the break button react while the engine holds the main thread.
        ProgressPump();
      } else if (idle_ && !shown_ && ms - pumped_ >= kFrameMs) {
        pumped_ = ms;
        // User input is held back so that no command can start in the middle of a copy. Timers do
        // fire, which is why ContinueCopy guards against being entered again.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      }
      return shown_ && ProgressBreakRequested();
    };
  }

private:
  static constexpr qint64 kFrameMs = 16;
  QString message_;
  bool idle_;
  QElapsedTimer timer_;
  ProgressUi *previousUi_ = nullptr;
  bool shown_ = false;
  qint64 pumped_ = 0;
};

// Without a hook the default is returned, so the window also works with no settings store.
QString ReadUser(const QString &key, const QString &def) {
  return ListHooks().readUserString ? ListHooks().readUserString(kSection, key, 1, def) : def;
}

void WriteUser(const QString &key, const QString &value) {
  if (ListHooks().writeUserString)
    ListHooks().writeUserString(kSection, key, 1, value);
}

} // namespace

// ---------------------------------------------------------------- the prompt

TfrmZestSQLDlg::TfrmZestSQLDlg(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmZestSQLDlg"));
  setWindowTitle(QStringLiteral("Wykonywanie kwerendy"));
  auto *layout = new QHBoxLayout(this);
  btnExecute = new QPushButton(QStringLiteral("Wykonaj"), this);
  btnExecute->setObjectName(QStringLiteral("btnExecute"));
  btnEdit = new QPushButton(QStringLiteral("Edytuj"), this);
  btnEdit->setObjectName(QStringLiteral("btnEdit"));
  btnCancel = new QPushButton(QStringLiteral("Anuluj"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton *b : {btnExecute, btnEdit, btnCancel})
    layout->addWidget(b);
  btnExecute->setDefault(true);
  // The choice codes are 1 to run, 2 to edit and 3 to cancel. Closing the prompt with Esc leaves
  // 0, which AskAndRun treats like a cancel.
  connect(btnExecute, &QPushButton::clicked, this, [this] {
    choice_ = 1;
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    choice_ = 3;
    reject();
  });
}

// Shows the prompt and returns the choice code. The edit button is connected here because its
// handler needs mayEdit; each call adds a handler, so one dialog serves one call.
int TfrmZestSQLDlg::Ask(const QString &caption, const std::function<void()> &mayEdit) {
  setWindowTitle(caption);
  choice_ = 0;
  connect(btnEdit, &QPushButton::clicked, this, [this, mayEdit] {
    // A refusal thrown by mayEdit is handled inside Guarded, so choice_ and accept() are not
    // reached.
    Guarded(this, [this, &mayEdit] {
      mayEdit(); // a refusal keeps the prompt open
      choice_ = 2;
      accept();
    });
  });
  btnExecute->setFocus();
  exec();
  return choice_;
}

// ---------------------------------------------------------------- the editor

TfrmZestSQLQryBld::TfrmZestSQLQryBld(QWidget *owner, QStringList &lines, bool saveBeforeExecute)
    : QDialog(owner), lines_(lines), tables_(SqlEditorTables()) {
  setObjectName(QStringLiteral("frmZestSQLQryBld"));
  setWindowTitle(QStringLiteral("Edytor kwerend SQL"));
  resize(ScaleToScreen(760), ScaleToScreen(520));
  auto *layout = new QVBoxLayout(this);
  auto *split = new QSplitter(Qt::Horizontal, this);
  auto *left = new QSplitter(Qt::Vertical, split);
  left->setObjectName(QStringLiteral("PnlLeft"));
  // Builds one titled list in the left column and hands its pointer back through the reference.
  auto box = [left](const QString &title, QListWidget *&list, const char *name) {
    auto *g = new QGroupBox(title, left);
    auto *l = new QVBoxLayout(g);
    list = new QListWidget(g);
    list->setObjectName(QString::fromLatin1(name));
    l->addWidget(list);
  };
  box(QStringLiteral("Tabele"), lstBoxTables, "lstBoxTables");
  box(QStringLiteral("Kolumny"), lstBoxFields, "lstBoxFields");
  box(QStringLiteral("Indeksy"), lstBoxIndexes, "lstBoxIndexes");
  memSql = new QPlainTextEdit(split);
  memSql->setObjectName(QStringLiteral("memSql"));
  memSql->setToolTip(QStringLiteral("Zapytanie SQL"));
  memSql->setLineWrapMode(QPlainTextEdit::NoWrap);
  split->setStretchFactor(1, 1);
  layout->addWidget(split, 1);
  auto *bottom = new QHBoxLayout;
  chkSaveBeforeExecute = new QCheckBox(QStringLiteral("Zapisz przed wykonaniem"), this);
  chkSaveBeforeExecute->setObjectName(QStringLiteral("chkSaveBeforeExecute"));
  chkSaveBeforeExecute->setChecked(saveBeforeExecute);
  bBtnClear = new QPushButton(QStringLiteral("Wyczyść"), this);
  bBtnClear->setObjectName(QStringLiteral("bBtnClear"));
  btnExecute = new QPushButton(QStringLiteral("Wykonaj"), this);
  btnExecute->setObjectName(QStringLiteral("btnExecute"));
  btnCancel = new QPushButton(QStringLiteral("Anuluj"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Enter belongs to the memo: no button of the editor is pressed by it.
  for (QPushButton *b : {bBtnClear, btnExecute, btnCancel})
    b->setAutoDefault(false);
  bottom->addWidget(chkSaveBeforeExecute);
  bottom->addWidget(bBtnClear);
  bottom->addStretch(1);
  bottom->addWidget(btnExecute);
  bottom->addWidget(btnCancel);
  layout->addLayout(bottom);

  // Rows are added in the order of tables_, because TableClick uses the row number as an index
  // into it. Sorting the list would show the wrong fields.
  for (const SqlEditorTable &t : tables_)
    lstBoxTables->addItem(t.shown);
  connect(lstBoxTables, &QListWidget::currentRowChanged, this, &TfrmZestSQLQryBld::TableClick);
  connect(lstBoxTables, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem *item) { InsertText(item->text()); });
  connect(lstBoxFields, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem *item) { InsertText(item->text()); });
  connect(bBtnClear, &QPushButton::clicked, memSql, &QPlainTextEdit::clear);
  // lines_ is a reference to the owner's list and is written only here, so Cancel and Esc leave
  // the definition untouched.
  connect(btnExecute, &QPushButton::clicked, this, [this] {
    lines_ = memSql->toPlainText().split(QLatin1Char('\n'));
    // A closing line break gives an empty last piece: "a", "b" and a final break split into three
    // parts and are stored as two lines. An empty memo splits into one empty part and becomes an
    // empty list.
    if (!lines_.isEmpty() && lines_.last().isEmpty())
      lines_.removeLast();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The editor is kept between uses, so the memo is filled again each time. This throws away text
// left over from a cancelled edit.
void TfrmZestSQLQryBld::Prepare(const QString &fileName) {
  HourglassCursor hourglass;
  memSql->setPlainText(lines_.join(QLatin1Char('\n')));
  setWindowTitle(QStringLiteral("EDYCJA ZESTAWIENIA SQL") +
                 (fileName.isEmpty() ? QString() : QStringLiteral(" - ") + fileName));
}

bool TfrmZestSQLQryBld::SaveBeforeExecute() const {
  return chkSaveBeforeExecute->isChecked();
}

void TfrmZestSQLQryBld::InsertText(const QString &text) {
  if (memSql->isReadOnly())
    return;
  // Inserts at the cursor, replacing any selected text. Focus then returns to the memo, so typing
  // can go on after the double click.
  memSql->textCursor().insertText(text);
  memSql->setFocus();
}

// A row of -1 means that no table is current; both lists are then left empty.
void TfrmZestSQLQryBld::TableClick(int row) {
  lstBoxFields->clear();
  lstBoxIndexes->clear();
  if (row < 0 || row >= int(tables_.size()))
    return;
  lstBoxFields->addItems(tables_[size_t(row)].fields);
  lstBoxIndexes->addItems(tables_[size_t(row)].indexes);
}

void TfrmZestSQLQryBld::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, ListHelp(kHelpContext)))
    return;
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // True when exactly one modifier is held. F5 alone, or with two modifiers such as Ctrl+Shift,
  // toggles the maximized state, while Ctrl+F5 goes on to the dialog.
  const bool single = mods == Qt::ShiftModifier || mods == Qt::ControlModifier || mods == Qt::AltModifier;
  if (event->key() == Qt::Key_F5 && !single) {
    setWindowState(windowState() ^ Qt::WindowMaximized);
    return;
  }
  QDialog::keyPressEvent(event); // Esc closes without copying
}

// ---------------------------------------------------------------- the window

TfrmZestSQL::TfrmZestSQL(QWidget *parent) : T_frmQueryForm(parent) {
  setObjectName(QStringLiteral("frmZestSQL"));
  setWindowTitle(ZestSqlCaption(QString()));
  // Each definition brings its own fields, so no columns are saved or restored: ApplyLayout then
  // passes an empty list and the grid shows all fields of the query.
  KeepColumnLayout = false;
  AllowEdit = true;
  AllowFilter = false;
  AllowDelete = false;
  HelpContext = kHelpContext;
  // Only the existence of this file matters. It decides the first state of the "save before
  // running" box when the editor is created.
  saveBeforeExecMarker = QDir::rootPath() + QStringLiteral("SQLSaveBeforeExec.not");

  const QList<QIcon> &images = ImlLForm();
  actLoad = new QAction(QStringLiteral("Wczytaj definicję zestawienia"), this);
  actLoad->setObjectName(QStringLiteral("actLoad"));
  actLoad->setToolTip(QStringLiteral("Wczytaj definicję zestawienia (zapytanie SQL)"));
  actLoad->setIcon(images.value(imgPaste));
  actSave = new QAction(QStringLiteral("Zapisz definicję zestawienia"), this);
  actSave->setObjectName(QStringLiteral("actSave"));
  actSave->setToolTip(QStringLiteral("Zapisz definicję zestawienia (zapytanie SQL)"));
  actSave->setIcon(images.value(imgCopy));
  actSQLEdit = new QAction(QStringLiteral("Edytuj zapytanie"), this);
  actSQLEdit->setObjectName(QStringLiteral("actSQLEdit"));
  actInsert->setText(QStringLiteral("Nowa definicja"));
  actInsert->setToolTip(QStringLiteral("Nowa definicja zestawienia (zapytanie SQL)"));
  actEdit->setText(QStringLiteral("Popraw definicję zestawienia"));
  actEdit->setToolTip(QStringLiteral("Edycja definicji zestawienia (zapytania SQL)"));
  miInsert->setText(actInsert->text());
  miEdit->setText(actEdit->text());
  btnInsert->setToolTip(actInsert->toolTip());
  btnEdit->setToolTip(actEdit->toolTip());

  Splitter = new QWidget(ToolBar1);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->setFixedSize(ScaleToScreen(8), ScaleToScreen(22));
  btnLoadSQL = new QToolButton(ToolBar1);
  btnLoadSQL->setObjectName(QStringLiteral("btnLoadSQL"));
  btnLoadSQL->setDefaultAction(actLoad);
  btnLoadSQL->setAutoRaise(true);
  btnLoadSQL->setFixedSize(ScaleToScreen(kQueryToolButtonWidth), ScaleToScreen(22));
  btnSaveSQL = new QToolButton(ToolBar1);
  btnSaveSQL->setObjectName(QStringLiteral("btnSaveSQL"));
  btnSaveSQL->setDefaultAction(actSave);
  btnSaveSQL->setAutoRaise(true);
  btnSaveSQL->setFixedSize(ScaleToScreen(kQueryToolButtonWidth), ScaleToScreen(22));
  // value(0) gives null for an empty menu, and insertAction then appends. Otherwise the two
  // commands and a separator land above the inherited entries.
  QAction *first = ppmF3->actions().value(0);
  ppmF3->insertAction(first, actLoad);
  ppmF3->insertAction(first, actSave);
  ppmF3->insertSeparator(first);

  lblRecNo = new QLabel(pnlDolny);
  lblRecNo->setObjectName(QStringLiteral("lblRecNo"));
  lblSqlTimer = new QLabel(pnlDolny);
  lblSqlTimer->setObjectName(QStringLiteral("lblSqlTimer"));
  lblSqlTimer->setToolTip(QStringLiteral("Czas wykonywania w formacie gg:mm:ss"));
  lblSqlTimer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  copyTimer_ = new QTimer(this);
  // An interval of zero fires each time the event loop has nothing else waiting, so painting and
  // input are served between slices.
  copyTimer_->setInterval(0);
  connect(copyTimer_, &QTimer::timeout, this, [this] { ContinueCopy(); });
  if (auto *bottom = qobject_cast<QHBoxLayout *>(pnlDolny->layout())) {
    bottom->insertWidget(0, lblRecNo);
    bottom->addWidget(lblSqlTimer);
    bottom->setContentsMargins(2, 0, ScaleToScreen(10), 0);
  }

  connect(actLoad, &QAction::triggered, this, [this] { Guarded(this, [this] { actLoadExecute(); }); });
  connect(actSave, &QAction::triggered, this, [this] { Guarded(this, [this] { actSaveExecute(); }); });
}

// The order matters: the timer stops first, the grid lets go of the dataset, and only then is the
// query that owns it destroyed.
TfrmZestSQL::~TfrmZestSQL() {
  copyTimer_->stop();
  SetQuery(nullptr);
  sql_.reset();
}

void TfrmZestSQL::showEvent(QShowEvent *event) {
  T_frmQueryForm::showEvent(event);
  // A spontaneous event comes from the window system, for example on restoring from minimized.
  // Going on would then forget the open file's name.
  if (event->spontaneous())
    return;
  fileName_.clear();
  const int right = ChgColsBtn->isVisible() ? ChgColsBtn->x() + ChgColsBtn->width() : 0;
  // The buttons are placed by hand, one after the other, starting at the right edge of the column
  // button, or at 0 when that is hidden.
  Splitter->move(right, 0);
  btnLoadSQL->move(Splitter->x() + Splitter->width(), 0);
  btnSaveSQL->move(btnLoadSQL->x() + btnLoadSQL->width(), 0);
  Splitter->show();
  btnLoadSQL->show();
  btnSaveSQL->show();
  btnDelete->hide();
  btnClose->hide();
  SetCaption();
  UpdateEditActions();
}

void TfrmZestSQL::changeEvent(QEvent *event) {
  T_frmQueryForm::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    // The user log names this window for the errors met in it, not the list window before it.
    Vars().ActiveFormName = objectName();
    SetCaption();
  }
}

void TfrmZestSQL::closeEvent(QCloseEvent *event) {
  T_frmQueryForm::closeEvent(event);
  // The connection may be closed while the window is hidden (a firm change): nothing of it is kept.
  copyTimer_->stop();
  SetQuery(nullptr);
  sql_.reset();
}

void TfrmZestSQL::SetCaption() {
  // The highlighted-only selection stays in the caption whatever file is shown.
  setWindowTitle(QueryCaptionForSelection(ZestSqlCaption(fileName_), tblU.Selekcja));
}

QString TfrmZestSQL::DefinitionFolder() const {
  return QDir(Vars().MainDir).filePath(QStringLiteral("BIN"));
}

// Lines made up of blanks alone count as empty too.
bool TfrmZestSQL::DefinitionEmpty() const {
  return lines_.join(QString()).trimmed().isEmpty();
}

// The base class sets the state of the buttons first; users with the right then get insert and
// edit back whatever it decided.
void TfrmZestSQL::UpdateEditActions() {
  T_frmQueryForm::UpdateEditActions();
  if (MayEditSqlDefinitions(Vars().UserNo, Vars().UserIsAdmin)) {
    actInsert->setEnabled(true);
    actEdit->setEnabled(true);
    btnInsert->setEnabled(true);
    btnEdit->setEnabled(true);
  }
  if (actSave)
    actSave->setEnabled(!DefinitionEmpty());
}

// Reports a missing right by throwing, so callers need no result to test. AskAndRun calls it as
// well, because EditRecord goes to the editor without passing the prompt.
void TfrmZestSQL::CheckMayEdit() const {
  if (!MayEditSqlDefinitions(Vars().UserNo, Vars().UserIsAdmin))
    throw Error(kSqlEditRefusal);
}

// ---------------------------------------------------------------- loading and saving

void TfrmZestSQL::actLoadExecute() {
  const QString last = ReadUser(QStringLiteral("LFN"), kDefaultFile);
  QString path;
  // An installed hook replaces the dialog and follows the same convention: an empty path means
  // cancelled.
  if (chooseOpenFile) {
    path = chooseOpenFile(this, DefinitionFolder(), last);
  } else {
    QFileDialog dialog(this, QStringLiteral("Wczytaj definicję zestawienia"), DefinitionFolder(), kFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(QFileInfo(last).fileName());
    if (dialog.exec() == QDialog::Accepted)
      path = dialog.selectedFiles().value(0);
  }
  if (path.isEmpty())
    return; // cancelled
  LoadDefinition(path);
}

void TfrmZestSQL::LoadDefinition(const QString &path) {
  try {
    // When the read throws, the assignment does not happen, so the earlier definition and its file
    // name stay in force.
    lines_ = ReadSqlDefinition(path);
  } catch (const Error &e) {
    throw Error(QStringLiteral("Wystąpił błąd przy próbie wykonania zestawienia SQL. \"") + e.text() +
                QLatin1Char('"'));
  }
  // Remembered only after a successful read, so the next dialog does not offer a file that could
  // not be loaded.
  WriteUser(QStringLiteral("LFN"), path);
  fileName_ = QDir::toNativeSeparators(path);
  SetCaption();
  UpdateEditActions();
  AskAndRun(0);
}

// Returns false only when the user cancels; a failed write throws. AskAndRun relies on the
// difference to call off the run.
bool TfrmZestSQL::actSaveExecute() {
  const QString name = fileName_.isEmpty() ? kDefaultFile : QFileInfo(fileName_).fileName();
  QString path;
  if (chooseSaveFile) {
    path = chooseSaveFile(this, DefinitionFolder(), name);
  } else {
    QFileDialog dialog(this, QStringLiteral("Zapisz definicję zestawienia"), DefinitionFolder(), kFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    dialog.selectFile(name);
    if (dialog.exec() == QDialog::Accepted)
      path = dialog.selectedFiles().value(0);
  }
  if (path.isEmpty())
    return false;
  WriteSqlDefinition(path, lines_);
  // The name changes after the write has succeeded, so a failure leaves the caption on the old
  // file.
  fileName_ = QDir::toNativeSeparators(path);
  SetCaption();
  WriteUser(QStringLiteral("LFN"), path);
  return true;
}

// Writes straight to the known file, and asks for a name only when the definition has none yet.
bool TfrmZestSQL::SaveDefinition() {
  if (fileName_.isEmpty())
    return actSaveExecute();
  WriteSqlDefinition(fileName_, lines_);
  return true;
}

// ---------------------------------------------------------------- asking and running

void TfrmZestSQL::EditRecord(int kind) {
  // Kind 6 starts a new, empty definition and kind 8 edits the current one. Both go directly to
  // the editor; other kinds do nothing.
  if (kind == 6) {
    fileName_.clear();
    lines_.clear();
    SetCaption();
    UpdateEditActions();
    AskAndRun(2);
  } else if (kind == 8) {
    AskAndRun(2);
  }
}

// A given choice of 0 asks the user first, while 2 opens the editor at once. An accepted edit
// turns into 1 and falls through to the run, so the flow is ask, edit, save, run.
void TfrmZestSQL::AskAndRun(int givenChoice) {
  int choice = givenChoice;
  if (choice == 0) {
    TfrmZestSQLDlg dialog(this);
    if (askHook) {
      choice = askHook(dialog);
    } else {
      choice =
          dialog.Ask(fileName_.isEmpty() ? ZestSqlCaption(QString()) : fileName_, [this] { CheckMayEdit(); });
    }
  }
  if (choice == 2) {
    CheckMayEdit();
    // Created on first use with a reference to lines_, then reused, so the user's setting of the
    // save box lasts as long as this window.
    if (!editor_) {
      const bool save = saveBeforeExecMarker.isEmpty() || !QFileInfo::exists(saveBeforeExecMarker);
      editor_ = new TfrmZestSQLQryBld(this, lines_, save);
    }
    editor_->Prepare(fileName_);
    if (editor_->exec() != QDialog::Accepted)
      return;
    // The editor has changed lines_, so the save command may have to be enabled or disabled.
    UpdateEditActions();
    if (editor_->SaveBeforeExecute() && !SaveDefinition())
      return; // a cancelled save cancels the run
    choice = 1;
  }
  if (choice != 1)
    return;
  if (lines_.join(QString()).isEmpty())
    throw Error(QStringLiteral("Nieokreślone zapytanie"));
  SetCaption();
  // A sort chosen for the previous result may name a column the new one lacks.
  SortField.clear();
  SortDescending = false;
  RunDefinition();
}

// Running again keeps SortField, unlike AskAndRun, so a sort order set on the grid takes effect
// here.
void TfrmZestSQL::RunQuery() {
  RunDefinition();
}

void TfrmZestSQL::RunDefinition() {
  HourglassCursor hourglass;
  // The old result goes first. A refused statement or a declined confirmation therefore leaves an
  // empty grid, not rows that belong to another statement.
  DropResult();

  QString statement = DefinitionStatement(lines_);
  bool unsortable = false;
  statement = ApplyOrderBy(statement, SortField, SortDescending, &unsortable);
  if (unsortable) {
    WarningMsg(kUnsortableWarning);
    SortField.clear(); // no marker over a column the rows are not ordered by
    SortDescending = false;
  }
  // A change statement runs only in service mode for an administrator, after he confirms it; for
  // everybody else it is refused here, and the run itself opens nothing but one read-only SELECT.
  const bool mayChange = MayRunChangeStatements(Vars().ServiceMode, Vars().UserIsAdmin);
  // The refusal is tested before the names are resolved and before any connection is touched.
  const QString refused = ServiceModeRefusal(statement, mayChange);
  if (!refused.isEmpty())
    throw Error(refused);
  statement = ResolveBinNames(statement, Vars().MainDir);
  const bool change = mayChange && IsChangeStatement(statement);
  // The second button is the default, so pressing Enter does not confirm a change.
  if (change && ConfirmMsg(ChangeConfirmationText(statement), MbYesNo | MbDefButton2) != IdYes)
    return;
  RunStatement(statement, change);
}

void TfrmZestSQL::RunStatement(const QString &statement, bool change) {
  lblSqlTimer->setText(RunStartedText());
  // This clock keeps running through the background copy, whereas window.Elapsed() covers a single
  // call.
  runClock_.start();
  // Paints the "started" text now, as the event loop gets no turn until the statement ends or the
  // progress window opens.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Declared outside the try so that it is still alive in the handlers, which read its time and
  // clear the callback pointing at it.
  BreakWindow window(change ? QStringLiteral("Trwa wykonywanie polecenia...") : RunStartedText());
  try {
    const QString firm = Vars().FirmDir;
    Database &db = FolderDatabase(firm.isEmpty() ? CommonFolder() : firm);
    // Kept from run to run: the earlier result is cleared in slices after the new one shows.
    if (!sql_ || &sql_->Connection() != &db)
      sql_ = std::make_unique<ZestSqlQuery>(db, Vars().UserNo);
    sql_->RightsFilterOf = RightsFilterOf;
    // The callback refers to the local window, so each way out of this method has to reset it.
    sql_->BreakCheck = window.Check();
    if (change) {
      const int rows = sql_->Execute(statement);
      lblSqlTimer->setText(CommandDoneText(window.Elapsed()));
      lblRecNo->setText(QStringLiteral("Liczba zmienionych pozycji: %1").arg(rows));
      LogSqlStatement(statement, QStringLiteral("wykonane, zmienione pozycje: %1").arg(rows));
    } else {
      Dataset &rows = sql_->Open(statement);
      // Set before the grid receives the dataset, so a request for all rows finds its way to
      // CompleteResult from the start.
      rows.completeRows = [this] { CompleteResult(); };
      SetQuery(&rows);
      lblSqlTimer->setText(QueryDoneText(window.Elapsed()));
      // When the result is already complete there is nothing to refresh later; otherwise
      // ContinueCopy refreshes the grid once, on completion.
      copyShown_ = sql_->CopyComplete();
      ShowRowCount();
    }
    sql_->BreakCheck = nullptr;
    // Started after change statements too, since slices of an earlier result may still have to be
    // cleared.
    copyTimer_->start();
  } catch (const Abort &) {
    if (sql_)
      sql_->BreakCheck = nullptr;
    lblSqlTimer->setText(change ? CommandBrokenText(window.Elapsed()) : QueryBrokenText(window.Elapsed()));
    if (change)
      LogSqlStatement(statement, QStringLiteral("przerwane przez użytkownika, nic nie zmieniono"));
    throw;
  } catch (const std::exception &e) {
    if (sql_)
      sql_->BreakCheck = nullptr;
    lblSqlTimer->setText(change ? CommandBrokenText(window.Elapsed()) : QueryBrokenText(window.Elapsed()));
    if (change)
      LogSqlStatement(statement, QStringLiteral("błąd, nic nie zmieniono: ") + ExceptionText(e));
    throw;
  }
}

// Marks the count as provisional while rows are still being copied. After a change statement there
// is no result, and the label with the changed rows stays.
void TfrmZestSQL::ShowRowCount() {
  if (!sql_ || !sql_->Result())
    return;
  QString text = QStringLiteral("Liczba pozycji: %1").arg(sql_->RowCount());
  if (!sql_->CopyComplete())
    text += QStringLiteral(" (trwa wczytywanie)");
  lblRecNo->setText(text);
}

// One timer tick of background work: copy a slice, update the count, and stop the timer when
// nothing is left.
void TfrmZestSQL::ContinueCopy() {
  if (!sql_) {
    copyTimer_->stop();
    return;
  }
  if (copying_)
    return; // the slice under way lets the timer in
  // Resets the flag on each way out, exceptions included; left set, it would block all later
  // slices.
  QScopedValueRollback<bool> copying(copying_, true);
  BreakWindow window(RunStartedText(), true);
  sql_->BreakCheck = window.Check();
  try {
    const bool more = sql_->ContinueCopy(kCopySliceMs);
    sql_->BreakCheck = nullptr;
    // copyShown_ turns true with the refresh, so the grid is refreshed once and the count is not
    // rewritten while later slices only clear old data.
    if (!copyShown_ && sql_->Result()) {
      if (sql_->CopyComplete()) {
        copyShown_ = true;
        if (Query())
          Query()->refresh(); // the rows past the first screen
      }
      ShowRowCount();
    }
    if (!more)
      copyTimer_->stop();
  } catch (const std::exception &) {
    if (sql_)
      sql_->BreakCheck = nullptr;
    copyTimer_->stop();
    // The time since the statement began is shown, because the window above has measured only this
    // slice.
    lblSqlTimer->setText(QueryBrokenText(runClock_.elapsed()));
    DropResult();
    // A timer callback has no caller to pass the error to, and exceptions must not leave a Qt
    // slot, so it is handled here.
    HandleCurrentException(this);
  }
}

// Copies all remaining rows in one go, at the request of the dataset. On success the row count and
// the grid refresh are left to the next timer slice.
void TfrmZestSQL::CompleteResult() {
  if (!sql_ || sql_->CopyComplete())
    return;
  BreakWindow window(RunStartedText());
  sql_->BreakCheck = window.Check();
  try {
    sql_->CompleteCopy();
  } catch (...) {
    sql_->BreakCheck = nullptr;
    lblSqlTimer->setText(QueryBrokenText(window.Elapsed()));
    // Nothing of a result cut short is shown; the grid lets go of it once the command asking for
    // the rows has ended.
    QTimer::singleShot(0, this, [this] { DropResult(); });
    throw;
  }
  sql_->BreakCheck = nullptr;
}

void TfrmZestSQL::DropResult() {
  // The grid gives up the dataset and its columns before Close ends the result. The query object
  // itself stays for the next run.
  SetQuery(nullptr);
  FGrid->gridModel()->setColumns({});
  if (sql_)
    sql_->Close();
  lblRecNo->clear();
}

} // namespace dz
