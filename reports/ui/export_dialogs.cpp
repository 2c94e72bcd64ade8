/*
 * Runs the export of a list to a text, DBF or HTML file through modal dialogs. A hook set by
 * InstallListExportHooks takes the window's table and a snapshot of its grid columns, and opens
 * the dialog for the chosen format. The shared base owns the file name, the buttons and the run
 * itself, and calls the virtual Export of the derived class to write the file. The export runs
 * inside the click handler, so its progress callback must process events for the Break button to
 * respond. Two flags, running_ and breakPressed_, guard against a second start and carry the wish
 * to stop.
 */
#include "reports/ui/export_dialogs.h"

#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/replace_question.h"
#include "foundation/settings.h"
#include "foundation/ztable.h"
#include "lists/layout_storage.h"
#include "lists/ui/grid_model.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/db_dataset.h"
#include "platform/error.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz {

namespace {

// Each part is padded to two hex digits, so red 0, green 128 and blue 255 give #0080FF.
QString HtmlColour(const QColor &c) {
  return QStringLiteral("#%1%2%3")
      .arg(c.red(), 2, 16, QLatin1Char('0'))
      .arg(c.green(), 2, 16, QLatin1Char('0'))
      .arg(c.blue(), 2, 16, QLatin1Char('0'))
      .toUpper();
}

} // namespace

// Describes the grid as the user sees it, with moved columns in their shown order and current
// widths. A grid whose model isn't a TGridModel gives an empty list.
std::vector<ListColumn> GridListColumns(const QTableView &grid) {
  std::vector<ListColumn> out;
  const auto *model = qobject_cast<const TGridModel *>(grid.model());
  if (model == nullptr)
    return out;
  const QHeaderView *header = grid.horizontalHeader();
  const Dataset *ds = model->dataset();
  const std::vector<GridColumn> &design = model->columns();
  // The design list may be indexed by logical column only when it has one entry for each model
  // column; otherwise every column takes its look from the field and the grid font.
  const bool designed = int(design.size()) == model->columnCount();
  for (int visual = 0; visual < header->count(); ++visual) {
    // The loop counts screen positions, but the model, the design and the section sizes are
    // addressed by logical index, so this conversion must come first.
    const int logical = header->logicalIndex(visual);
    ListColumn c;
    c.fieldName = model->columnField(logical);
    c.caption = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    // A hidden column stays in the list with width 0, so the list keeps one entry for each header
    // section.
    c.width = header->isSectionHidden(logical) ? 0 : header->sectionSize(logical);
    const Field *f = ds ? ds->findField(c.fieldName) : nullptr;
    // A column with no matching dataset field gets 10 as its display width.
    c.displayWidth = f ? f->displayWidth() : 10;
    // The conditional yields a temporary optional, and binding it to a const reference keeps it
    // alive to the end of this pass.
    const std::optional<ColumnLook> &look = designed ? design[size_t(logical)].look : std::nullopt;
    if (look) {
      c.alignment = look->alignment;
      c.colour = HtmlColour(ColorFromValue(look->color));
      c.fontName = look->fontName;
      c.fontSize = look->fontSize;
      c.fontStyle = look->fontStyle;
      c.fontColour = HtmlColour(ColorFromValue(look->fontColor, Qt::black));
    } else {
      // Without a design the field's own alignment is used, in the same numbers as a stored look:
      // 0 left, 1 right, 2 centre.
      if (f)
        c.alignment = f->alignment() == Alignment::Right ? 1 : f->alignment() == Alignment::Center ? 2 : 0;
      c.fontName = grid.font().family();
      // Qt returns -1 as the point size of a font set in pixels, so 8 is used then.
      c.fontSize = grid.font().pointSize() > 0 ? grid.font().pointSize() : 8;
    }
    out.push_back(c);
  }
  return out;
}

// ---------------------------------------------------------------- the common part

TExportBaseF::TExportBaseF(Dataset &dataset, std::vector<ListColumn> columns, QString tableFile,
                           Settings *settings, const QString &caption, const QString &filter,
                           const QString &extension, QWidget *owner)
    : QDialog(owner), dataset_(dataset), columns_(std::move(columns)), tableFile_(std::move(tableFile)),
      settings_(settings), filter_(filter) {
  setWindowTitle(caption);
  setMinimumWidth(480);
  auto *top = new QVBoxLayout(this);
  auto *fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(QStringLiteral("Plik docelowy:")));
  FilenameEdit = new QLineEdit;
  FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
  // Reads the member because the tableFile parameter has already been moved from in the
  // initializer list.
  FilenameEdit->setText(DefaultExportFileName(Vars().MainDir, tableFile_, extension));
  fileRow->addWidget(FilenameEdit, 1);
  auto *browse = new QToolButton;
  browse->setText(QStringLiteral("..."));
  fileRow->addWidget(browse);
  top->addLayout(fileRow);
  // Reserves a place between the file row and the progress bar. Derived constructors run later and
  // put their own settings here.
  auto *extra = new QVBoxLayout;
  extra_ = extra;
  top->addLayout(extra);
  ProgressLbl = new QLabel(QStringLiteral("Export:"));
  ProgressBar = new QProgressBar;
  // Matches the percentages that the progress callback passes on.
  ProgressBar->setRange(0, 100);
  // The bar keeps its room while hidden, so the dialog does not jump when an export starts.
  for (QWidget *w : {static_cast<QWidget *>(ProgressLbl), static_cast<QWidget *>(ProgressBar)}) {
    QSizePolicy keep = w->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    w->setSizePolicy(keep);
    w->hide();
  }
  top->addWidget(ProgressLbl);
  top->addWidget(ProgressBar);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  StartBtn = new QPushButton(QStringLiteral("&Start"));
  StartBtn->setObjectName(QStringLiteral("StartBtn"));
  BreakBtn = new QPushButton(QStringLiteral("&Przerwij"));
  BreakBtn->setObjectName(QStringLiteral("BreakBtn"));
  BreakBtn->setEnabled(false);
  CloseBtn = new QPushButton(QStringLiteral("&Zakończ"));
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  for (QPushButton *b : {StartBtn, BreakBtn, CloseBtn}) {
    // With auto-default on, a focused button would take over the Enter key; switched off, Enter in
    // the dialog goes to the default Start button.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  StartBtn->setDefault(true);
  top->addLayout(buttons);

  connect(browse, &QToolButton::clicked, this, [this] {
    // The file dialog doesn't ask about overwriting because StartBtnClick does, and that question
    // also covers a name typed by hand. Asking here as well would put it twice.
    const QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), TargetPath(), filter_, nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty())
      FilenameEdit->setText(QDir::toNativeSeparators(chosen));
  });
  connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
  // Only sets the flag; the running export learns of it at its next progress call.
  connect(BreakBtn, &QPushButton::clicked, this, [this] { breakPressed_ = true; });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { reject(); });
}

QString TExportBaseF::TargetPath() const {
  // Accepts a path pasted with blanks or quotes around it. Both the file dialog and the export go
  // through here, so they see the same name.
  return StripOuterQuotes(FilenameEdit->text().trimmed());
}

void TExportBaseF::reject() {
  // Escape or a close while the rows are written stops the export first.
  if (running_) {
    // The dialog stays open for now. It must not close while Export is still on the call stack and
    // using its widgets, so a further Escape or close is needed once the run has ended.
    breakPressed_ = true;
    return;
  }
  QDialog::reject();
}

void TExportBaseF::StartBtnClick() {
  // The progress callback processes events during the run, so this handler could be entered again;
  // a nested export would share the flags and the file.
  if (running_)
    return;
  // An earlier export in the same place may still wait for whoever takes it.
  if (!ConfirmReplaceFile(TargetPath())) {
    // The user declined to replace the file: the dialog stays open with the cursor in the name,
    // and no state has been touched yet.
    FilenameEdit->setFocus();
    return;
  }
  running_ = true;
  // Cleared on each start, or a break from an earlier run would stop this one at its first
  // progress call.
  breakPressed_ = false;
  StartBtn->setEnabled(false);
  BreakBtn->setEnabled(true);
  ProgressBar->setValue(0);
  ProgressBar->show();
  ProgressLbl->show();
  QString failure;
  {
    // The enclosing block ends the hourglass before either message box below opens.
    HourglassCursor hourglass;
    try {
      // The path is read from the edit field once, at the start. The callback returns false to ask
      // the writer to stop.
      Export(TargetPath(), [this](int percent) {
        if (ProgressBar->value() != percent)
          ProgressBar->setValue(percent);
        // The export occupies the GUI thread, so without this call neither the bar would repaint
        // nor a click on Break arrive.
        QCoreApplication::processEvents();
        return !breakPressed_;
      });
    } catch (const Error &e) {
      // The text is kept and shown later, so that the buttons and running_ are restored first, on
      // success and failure alike.
      failure = e.text();
    } catch (const std::exception &e) {
      failure = QString::fromLocal8Bit(e.what());
    }
  }
  ProgressBar->hide();
  ProgressLbl->hide();
  StartBtn->setEnabled(true);
  BreakBtn->setEnabled(false);
  // Must be cleared before the dialog can close, since reject refuses while it is set.
  running_ = false;
  if (!failure.isEmpty()) {
    ErrorMsg(QStringLiteral("Błąd. Export przerwany\r\n\r\n") + failure, true, QStringLiteral("Błąd"));
    // After a failure the dialog stays open, so the user can change the name or settings and start
    // again.
    return;
  }
  InfoMsg(QStringLiteral("OK. Export zakończony pomyślnie"));
  // Closes through done, which the text dialog overrides to store its settings.
  accept();
}

// ---------------------------------------------------------------- text

TExportTxtF::TExportTxtF(Dataset &dataset, std::vector<ListColumn> columns, QString tableFile,
                         Settings *settings, QWidget *owner)
    : TExportBaseF(dataset, std::move(columns), std::move(tableFile), settings,
                   QStringLiteral("Eksport danych do pliku tekstowego"), QStringLiteral("Pliki .TXT (*.TXT)"),
                   QStringLiteral(".TXT"), owner) {
  UstawieniaBox = new QGroupBox(QStringLiteral("Ustawienia"));
  UstawieniaBox->setObjectName(QStringLiteral("UstawieniaBox"));
  auto *grid = new QGridLayout(UstawieniaBox);
  auto *kind = new QGroupBox(QStringLiteral("Długość pól"));
  kind->setObjectName(QStringLiteral("KindGroup"));
  auto *kl = new QVBoxLayout(kind);
  KindFixed = new QRadioButton(QStringLiteral("stała"));
  KindFixed->setObjectName(QStringLiteral("KindFixed"));
  KindVariable = new QRadioButton(QStringLiteral("zmienna"));
  KindVariable->setObjectName(QStringLiteral("KindVariable"));
  kl->addWidget(KindFixed);
  kl->addWidget(KindVariable);
  grid->addWidget(kind, 0, 0, 4, 1);
  DelimiterLabel = new QLabel(QStringLiteral("Znak ograniczający pola"));
  DelimiterEdit = new QLineEdit;
  DelimiterEdit->setObjectName(QStringLiteral("DelimiterEdit"));
  SeparatorLabel = new QLabel(QStringLiteral("Znak rozdzielający pola"));
  SeparatorEdit = new QLineEdit;
  SeparatorEdit->setObjectName(QStringLiteral("SeparatorEdit"));
  TabEdit = new QCheckBox(QStringLiteral("Rozdziel tabulacją"));
  TabEdit->setObjectName(QStringLiteral("TabEdit"));
  grid->addWidget(DelimiterLabel, 0, 1);
  grid->addWidget(DelimiterEdit, 0, 2);
  grid->addWidget(SeparatorLabel, 1, 1);
  grid->addWidget(SeparatorEdit, 1, 2);
  grid->addWidget(TabEdit, 2, 1, 1, 2);
  ListLabel = new QLabel(QStringLiteral("Pole"));
  ListBox = new QListWidget;
  ListBox->setObjectName(QStringLiteral("ListBox"));
  LengthLabel = new QLabel(QStringLiteral("Długość"));
  LengthEdit = new QSpinBox;
  LengthEdit->setObjectName(QStringLiteral("LengthEdit"));
  LengthEdit->setRange(0, 9999);
  grid->addWidget(ListLabel, 0, 3);
  grid->addWidget(ListBox, 1, 3, 3, 1);
  grid->addWidget(LengthLabel, 0, 4);
  grid->addWidget(LengthEdit, 1, 4);
  Headers = new QCheckBox(QStringLiteral("Nazwy pól w pierwszej linijce"));
  Headers->setObjectName(QStringLiteral("Headers"));
  grid->addWidget(Headers, 4, 0, 1, 5);
  ExtraArea()->addWidget(UstawieniaBox);

  // A query keeps only the default file name; a table its stored settings.
  TextExportSettings s;
  // Starting lengths for the fixed format, one per column in the order of columns_; the rows of
  // ListBox use the same index.
  for (const ListColumn &c : columns_)
    s.options.lengths.append(c.displayWidth);
  s.options.headers = false;
  if (!tableFile_.isEmpty() && settings_ != nullptr) {
    // Replaces the defaults above as a whole, the lengths included.
    s = ReadTextExportSettings(*settings_, tableFile_, columns_);
    // An empty stored name keeps the default the base constructor has put in the field.
    if (!s.fileName.isEmpty())
      FilenameEdit->setText(s.fileName);
  }
  // Must be filled before the first list row is selected below, because that handler reads the
  // length from here.
  lengths_ = s.options.lengths;
  (s.options.fixed ? KindFixed : KindVariable)->setChecked(true);
  DelimiterEdit->setText(s.options.delimiter);
  SeparatorEdit->setText(s.options.separator);
  TabEdit->setChecked(s.options.tab);
  Headers->setChecked(s.options.headers);
  for (const ListColumn &c : columns_)
    ListBox->addItem(c.fieldName);

  // Connecting one radio button is enough: the two share a group box and exclude each other, so
  // choosing either one toggles KindFixed.
  connect(KindFixed, &QRadioButton::toggled, this, [this] { ShowKind(); });
  connect(TabEdit, &QCheckBox::toggled, this, [this] { ShowKind(); });
  connect(ListBox, &QListWidget::currentRowChanged, this, [this](int row) {
    // Showing a length isn't an edit. Unblocked, the spin box would report the change and the
    // handler below would write the value back, cut to 0 to 9999 if the stored length lies outside
    // that range.
    const QSignalBlocker quiet(LengthEdit);
    LengthEdit->setValue(row >= 0 && row < lengths_.size() ? lengths_[row] : 0);
  });
  connect(LengthEdit, &QSpinBox::valueChanged, this, [this](int value) {
    const int row = ListBox->currentRow();
    // currentRow is -1 when nothing is selected, so the edit is then ignored.
    if (row >= 0 && row < lengths_.size())
      lengths_[row] = value;
  });
  // Comes after the connections so that selecting the row also loads its length into the spin box.
  if (ListBox->count() > 0)
    ListBox->setCurrentRow(0);
  // The buttons were set before their signals were connected, so the first visibility has to be
  // worked out here.
  ShowKind();
}

// Fixed length shows the field list and the lengths; variable length shows the delimiter and the
// tab box, plus the separator unless tabs are chosen. Hidden controls keep their values, so
// switching back and forth loses nothing.
void TExportTxtF::ShowKind() {
  const bool fixed = KindFixed->isChecked();
  for (QWidget *w : {static_cast<QWidget *>(ListLabel), static_cast<QWidget *>(ListBox),
                     static_cast<QWidget *>(LengthLabel), static_cast<QWidget *>(LengthEdit)})
    w->setVisible(fixed);
  for (QWidget *w : {static_cast<QWidget *>(DelimiterLabel), static_cast<QWidget *>(DelimiterEdit),
                     static_cast<QWidget *>(TabEdit)})
    w->setVisible(!fixed);
  SeparatorLabel->setVisible(!fixed && !TabEdit->isChecked());
  SeparatorEdit->setVisible(!fixed && !TabEdit->isChecked());
}

// Reads the controls whether they are visible or not, so both Export and the saving in done work
// with everything entered, including the settings of the kind not chosen.
TextExportOptions TExportTxtF::Options() const {
  TextExportOptions o;
  o.fixed = KindFixed->isChecked();
  o.separator = SeparatorEdit->text();
  o.delimiter = DelimiterEdit->text();
  o.tab = TabEdit->isChecked();
  o.headers = Headers->isChecked();
  o.lengths = lengths_;
  o.multiCash = MultiCashKind(mode_, tableFile_);
  return o;
}

int TExportTxtF::ShowMultiCashExport(int mode) {
  // Must be set before exec, since Options passes it to MultiCashKind when the export starts.
  mode_ = mode;
  setWindowTitle(QStringLiteral("Export danych do programu MultiCash PKO SA"));
  // Hiding the box takes the choices from the user, but Options still reads the values that the
  // constructor loaded into them.
  UstawieniaBox->hide();
  return exec();
}

void TExportTxtF::Export(const QString &path, const ExportProgress &progress) {
  ExportTextFile(dataset_, columns_, Options(), path, progress);
}

// QDialog sends both accept and reject through here, so the settings are stored even when the user
// closes the dialog without exporting. A query has no table name and stores nothing.
void TExportTxtF::done(int result) {
  if (!saved_ && !tableFile_.isEmpty() && settings_ != nullptr) {
    // Set before the write, so a failed write is reported once and not tried again. The dialog
    // closes in either case.
    saved_ = true;
    try {
      TextExportSettings s;
      s.fileName = FilenameEdit->text();
      s.options = Options();
      WriteTextExportSettings(*settings_, tableFile_, columns_, s);
    } catch (const Error &e) {
      ErrorMsg(e.text());
    }
  }
  TExportBaseF::done(result);
}

// ---------------------------------------------------------------- DBF

TExportDbfF::TExportDbfF(Dataset &dataset, std::vector<ListColumn> columns, QString tableFile,
                         Settings *settings, QWidget *owner)
    : TExportBaseF(dataset, std::move(columns), std::move(tableFile), settings,
                   QStringLiteral("Eksport danych w formacie .DBF"), QStringLiteral("Pliki .DBF (*.DBF)"),
                   QStringLiteral(".DBF"), owner) {}

void TExportDbfF::Export(const QString &path, const ExportProgress &progress) {
  ExportDbfFile(dataset_, columns_, path, progress);
}

// ---------------------------------------------------------------- HTML

TExportHTMLF::TExportHTMLF(Dataset &dataset, std::vector<ListColumn> columns, QString tableFile,
                           Settings *settings, QWidget *owner)
    : TExportBaseF(dataset, std::move(columns), std::move(tableFile), settings,
                   QStringLiteral("Eksport danych do pliku HTML"),
                   QStringLiteral("Pliki .HTM (*.HTM);;Pliki .HTML (*.HTML)"), QStringLiteral(".HTM"),
                   owner) {
  cbxStyle = new QCheckBox(QStringLiteral("pomiń style CSS"));
  cbxStyle->setObjectName(QStringLiteral("cbxStyle"));
  ExtraArea()->addWidget(cbxStyle);
}

// The callback from StartBtnClick stays unnamed because this export reports its progress through
// the print progress run.
void TExportHTMLF::Export(const QString &path, const ExportProgress &) {
  HtmlExportOptions o;
  // The box says to leave the styles out, so its state is inverted.
  o.styled = !cbxStyle->isChecked();
  o.frames = true;
  // The value is a piece of HTML with its leading blank, ready to go into a tag: with no stored
  // colour it is " BGCOLOR=#ececec". Without settings the option keeps its own default.
  if (settings_ != nullptr)
    o.darkShade = QStringLiteral(" BGCOLOR=") + settings_->ReadProgramString(QStringLiteral("Wydruki HTML"),
                                                                             QStringLiteral("LightGrey"),
                                                                             QStringLiteral("#ececec"));
  // The rows go as in the list printout: its progress window and its Break.
  ProgressRun run(100, dataset_.recordCount(), QStringLiteral("Wydruk"), false,
                  QStringLiteral("Generowanie podglądu wydruku"));
  // Moves the bar in this dialog along with the progress run, and returns false once a break has
  // been requested there.
  ExportHtmlFile(dataset_, columns_, path, o, [this](int percent) {
    ProgressBar->setValue(percent);
    ProgressStep();
    return !ProgressBreakRequested();
  });
}

// ---------------------------------------------------------------- the hooks

namespace {

// Works for any dialog class with the shared five-argument constructor. The dialog lives on the
// stack and exec blocks, so the table and window stay in use only until this function returns.
template <class Dialog> void RunOver(TLForm &window, Settings *settings) {
  ZTable *table = window.Table();
  if (table == nullptr || window.LGrid == nullptr)
    return;
  // The columns are taken at this moment, so the export follows the grid's present order and
  // widths. The table name becomes the key for stored settings and the base of the default file
  // name.
  Dialog f(*table, GridListColumns(*window.LGrid), table->tableName(), settings, &window);
  f.exec();
}

} // namespace

// The hooks hold a copy of the pointer and not of the settings, so the object must live until
// RemoveListExportHooks is called or the hooks are replaced.
void InstallListExportHooks(Settings *settings) {
  PrintHooks().exportDbf = [settings](TLForm &w) { RunOver<TExportDbfF>(w, settings); };
  PrintHooks().exportText = [settings](TLForm &w) { RunOver<TExportTxtF>(w, settings); };
  PrintHooks().exportHtml = [settings](TLForm &w) { RunOver<TExportHTMLF>(w, settings); };
  // Doesn't use RunOver, because the mode has to reach the dialog through ShowMultiCashExport
  // instead of a plain exec.
  PrintHooks().multiCashExport = [settings](TLForm &w, int mode) {
    ZTable *table = w.Table();
    if (table == nullptr || w.LGrid == nullptr)
      return;
    TExportTxtF f(*table, GridListColumns(*w.LGrid), table->tableName(), settings, &w);
    f.ShowMultiCashExport(mode);
  };
}

// Drops the closures together with the settings pointer they captured, so it belongs before the
// end of the settings object's life.
void RemoveListExportHooks() {
  PrintHooks().exportDbf = nullptr;
  PrintHooks().exportText = nullptr;
  PrintHooks().exportHtml = nullptr;
  PrintHooks().multiCashExport = nullptr;
}

} // namespace dz
