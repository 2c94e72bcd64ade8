// The converter wizard's search page.
#include "converter/ui/search_page.h"

#include "converter/source_folders.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace dz {

namespace {

// Searches the disk for folders with convertible data and lets the user pick one. The search runs
// inside the button's click handler, on the window's own thread, and handles pending events as it
// goes, so the break button can set a flag that the walk reads at its next folder. The found rows
// are kept beside the grid under the same row numbers, and the next button takes the folder from
// them. The page has two modes, set by its two show methods: before a search, and with the last
// results when a conversion comes back to it.
const QString kBroken = QStringLiteral("Wyszukiwanie przerwane");

// Working cursor for the scope of the walk.
class WaitCursor {
public:
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
  // gives it on every way out of the block, and copying is forbidden because a copy would restore
  // twice.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor &) = delete;
  WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

TMigrat3F::TMigrat3F(const ConverterSwitches &switches, QWidget *parent)
    : ConverterWizardPage(parent), switches_(switches) {
  auto *layout = new QVBoxLayout(this);
  auto *text = new QLabel(
      QStringLiteral("Migrater sam wyszuka foldery, w których znajdują się dane nadające się do konwersji"));
  text->setWordWrap(true);
  layout->addWidget(text);
  auto *searchRow = new QHBoxLayout;
  search_ = AddButton(searchRow, QStringLiteral("&Wyszukaj"));
  breakButton_ = AddButton(searchRow, QStringLiteral("&Przerwij"));
  searchRow->addStretch();
  layout->addLayout(searchRow);
  gridLabel_ = new QLabel(QStringLiteral("Wybierz folder, z którego chcesz przenieść dane:"));
  layout->addWidget(gridLabel_);
  grid_ = new QTableWidget(0, 2);
  grid_->setHorizontalHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Data")});
  grid_->verticalHeader()->hide();
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  grid_->installEventFilter(this);
  layout->addWidget(grid_, 1);
  // Takes the grid's room while the grid is hidden, so the texts stay at the top.
  layout->addStretch(0);
  edit_ = new QLineEdit;
  edit_->setReadOnly(true);
  layout->addWidget(edit_);
  AddNavigationRow(layout);
  connect(search_, &QPushButton::clicked, this, [this] { SearchBtnClick(); });
  connect(breakButton_, &QPushButton::clicked, this, [this] { BreakBtnClick(); });
  connect(back_, &QPushButton::clicked, this, [this] { BackBtnClick(); });
  connect(next_, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  connect(grid_, &QTableWidget::currentCellChanged, this, [this] { ShowSelected(); });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { next_->setFocus(); });
  resize(560, 420);
}

// The mode and folder are set first because FormShow reads them to decide what is visible and what
// the edit shows.
void TMigrat3F::ShowSearchMode(const QString &folder) {
  resultMode_ = false;
  folder_ = folder;
  FormShow();
  show();
  search_->setFocus();
}

void TMigrat3F::ShowResultMode() {
  resultMode_ = true;
  FormShow();
  show();
  grid_->setFocus();
}

// Runs only from the two show methods, as this page does not override PageShown. A plain show()
// would leave the buttons, the grid and the closing question as they were, so come here through
// one of those methods.
void TMigrat3F::FormShow() {
  grid_->setVisible(resultMode_);
  gridLabel_->setVisible(resultMode_);
  next_->setEnabled(resultMode_);
  search_->setEnabled(true);
  back_->setEnabled(true);
  close_->setEnabled(true);
  if (resultMode_)
    ShowSelected();
  else
    edit_->setText(folder_);
  break_ = false;
  breakButton_->setEnabled(false);
  SetAskOnClose(true);
  SetProgramCaption();
}

void TMigrat3F::ShowSelected() {
  // The current row is -1 when the grid is empty, and the grid and the rows are not changed in the
  // same step. Outside the range the edit keeps its text.
  const int row = grid_->currentRow();
  if (row >= 0 && row < rows_.size())
    edit_->setText(rows_[row].folder);
}

void TMigrat3F::closeEvent(QCloseEvent *event) {
  // The walk runs inside this page's button; it ends by "&Przerwij", not by closing the page.
  if (walking_) {
    event->ignore();
    return;
  }
  ConverterWizardPage::closeEvent(event);
}

bool TMigrat3F::eventFilter(QObject *watched, QEvent *event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      next_->setFocus();
      return true;
    }
  }
  return ConverterWizardPage::eventFilter(watched, event);
}

void TMigrat3F::SearchBtnClick() {
  edit_->setText(QStringLiteral("Trwa wyszukiwanie danych . . ."));
  break_ = false;
  grid_->hide();
  gridLabel_->hide();
  // The walk handles clicks while it runs, so these buttons are off until it ends. Otherwise a
  // second search could start inside the first, or the page could be left in the middle of a walk.
  for (QPushButton *b : {search_, next_, back_, close_})
    b->setEnabled(false);
  breakButton_->setEnabled(true);
  breakButton_->setFocus();
  grid_->setRowCount(0);
  rows_.clear();

  const ProgramVars &v = Vars();
  SearchAcceptance how;
  // Everything that is not DOS counts as Windows here, the same split as on the program page.
  how.windows = switches_.sourceKind != QLatin1String("DOS");
  how.kind = v.ConvSourceKind;
  how.caller = UpperCasePL(switches_.prefix);
  how.version = v.ProgramVersion;
  if (how.windows)
    how.ownBin = FindPathNoCase(v.MainDir, QStringLiteral("BIN")).value_or(QString());
  const bool skipEmpty = !how.windows && (how.kind == kSourceLedger || how.kind == kSourceCash);
  // Home, media and the places beside the data first: walking the whole root file system takes long.
  const QStringList first = FirstSearchPlaces(folder_, v.MainDir, QDir::homePath(), MediaMountPoints());
  const QString drive = SearchStartFolder(folder_, QDir::homePath());
  // The whole drive is worth offering only if the first places do not already cover it. With /mnt
  // among them, /mnt/disk starts with "/mnt/" and is covered, while /mnt2 is not; the added slash
  // keeps the two apart.
  const bool driveLeft = std::none_of(first.cbegin(), first.cend(), [&drive](const QString &p) {
    return drive == p || drive.startsWith(p + QLatin1Char('/'));
  });
  QElapsedTimer shown;
  shown.start();
  bool whole = true;
  {
    WaitCursor wait;
    // Makes closeEvent refuse while events are handled from inside the walk. It stays set through
    // the question about the whole drive and is cleared after the last walk.
    walking_ = true;
    SourceFolderWalk walk(
        SearchMasks(v.ConvSourceFile), skipEmpty,
        [&how](const QString &folder, const QString &) { return AcceptedSourceFolder(how, folder); },
        [this, &shown](const QString &folder) {
          // The window's pending events run here, "&Przerwij" among them; the edit follows the walk
          // a few times a second.
          QCoreApplication::processEvents();
          // Checked straight after the events, so that a break pressed during this very call
          // already counts.
          if (break_)
            return false;
          if (shown.elapsed() >= 200) {
            shown.restart();
            edit_->setText(ShortenMiddle(folder, 35));
            // Draws the text at once instead of leaving it to a later paint event.
            edit_->repaint();
          }
          return true;
        });
    whole = walk.Run(first);
    rows_ = walk.Found();
    // The long walk is offered only after a first one that ran to its end and found nothing. A
    // broken search or a single hit skips the question, and the result of the second walk replaces
    // the empty first one.
    if (whole && rows_.isEmpty() && driveLeft &&
        ConfirmMsg(QStringLiteral("W katalogu domowym, na nośnikach wymiennych ani obok bazy danych nie "
                                  "znaleziono danych źródłowych.\r\nCzy przeszukać cały dysk %1? Może to "
                                  "potrwać kilkadziesiąt sekund.")
                       .arg(drive),
                   MbYesNo) == IdYes) {
      whole = walk.Run(drive);
      rows_ = walk.Found();
    }
    walking_ = false;
  }
  breakButton_->setEnabled(false);
  search_->setEnabled(true);
  // With nothing found the next button stays disabled, and the focus goes to the back button. A
  // broken search only says so; the message that there is no data is kept for a complete one.
  if (rows_.isEmpty()) {
    back_->setEnabled(true);
    close_->setEnabled(true);
    back_->setFocus();
    if (!whole) {
      edit_->setText(kBroken);
    } else {
      edit_->setText(QStringLiteral("Nie znaleziono danych źródłowych"));
      ErrorMsg(QStringLiteral(
          "Na wybranym dysku nie znaleziono danych źródłowych.\r\nZmień dysk i spróbuj jeszcze raz"));
    }
  } else {
    // Rows found before a break are shown and can be used like those of a full search. Grid row i
    // must stay rows_[i], because the selection is read back by number; the table takes ownership
    // of the items.
    grid_->setRowCount(static_cast<int>(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
      grid_->setItem(i, 0, new QTableWidgetItem(rows_[i].folder));
      grid_->setItem(i, 1, new QTableWidgetItem(FoundFolderDate(rows_[i].fileTime)));
    }
    grid_->show();
    gridLabel_->show();
    grid_->setCurrentCell(0, 0);
    edit_->setText(rows_.first().folder);
    for (QPushButton *b : {next_, back_, close_})
      b->setEnabled(true);
    next_->setFocus();
  }
  // Comes last, when the page is already in its final state, because the message is shown over it.
  if (!whole)
    ErrorMsg(kBroken);
}

void TMigrat3F::NextBtnClick() {
  const int row = grid_->currentRow();
  if (row < 0 || row >= rows_.size() || !ShowConversion)
    return;
  // The page passes itself as the return page, so that ShowConverterReturnPage can bring it back
  // with its rows. If the conversion is refused it stays open with the same selection.
  if (!ShowConversion(rows_[row].folder, this))
    return;
  SetAskOnClose(false);
  hide();
}

void TMigrat3F::BackBtnClick() {
  if (!ShowPrevPage)
    return;
  SetAskOnClose(false);
  hide();
  ShowPrevPage();
}

void ShowConverterReturnPage(QWidget *page) {
  if (!page)
    return;
  // The search page needs its result mode set before it is shown; for the other pages show() is
  // enough. A null page is ignored.
  if (auto *search = qobject_cast<TMigrat3F *>(page))
    search->ShowResultMode();
  else
    page->show();
}

} // namespace dz
