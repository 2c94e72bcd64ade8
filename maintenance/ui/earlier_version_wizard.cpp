/*
 * Leads the user through converting data of an earlier version or of a restored archive, and runs
 * the conversion on the last page. RunMigratWizard shows one page at a time: a page's callback
 * stores the following page in `next`, and hiding the page ends the wait so that the loop moves
 * on. TMigrat6F checks both folders, asks before data are replaced, runs the engine and receives
 * its progress calls. Its flags running_, working_ and stopAsked_ decide together what closing the
 * window means, and success is reported back through the shared state's `done`.
 */
#include "maintenance/ui/earlier_version_wizard.h"

#include "converter/source_folders.h"
#include "converter/ui/migrat_pages.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "maintenance/archive_host.h"
#include "maintenance/earlier_version.h"
#include "platform/error.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace dz {

namespace {

constexpr int kHelpContext = 20600;

const QString kGreen = QStringLiteral("color: green;");
const QString kRed = QStringLiteral("color: red;");

void SetLabel(QLabel *label, const QString &text, bool ok) {
  label->setText(text);
  label->setStyleSheet(ok ? kGreen : kRed);
}

// Ends the page loop's wait when the page hides, and opens the help on F1 anywhere in it.
class PageWatch : public QObject {
public:
  PageWatch(ArchiveHost &host) : host_(host) {}
  QEventLoop *loop = nullptr;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // `loop` is null while no page is being waited for, so a Hide at such a moment is ignored.
    if (event->type() == QEvent::Hide && loop && watched->isWidgetType())
      loop->quit();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
      host_.ShowHelp(kHelpContext);
      // Returning true consumes the key, so the page's own keyPressEvent does not open the help a
      // second time.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  ArchiveHost &host_;
};

} // namespace

TMigrat6F::TMigrat6F(ArchiveHost &host, ConversionWizardState &state, QWidget *parent)
    : ConverterWizardPage(parent), host_(host), state_(state) {
  const int width = ScaleToScreen(480);
  setFixedSize(width, ScaleToScreen(125));
  // The two edits stay hidden: they hold the folder paths, and a change of their text runs the
  // folder check.
  oldDir_ = new QLineEdit(this);
  oldDir_->hide();
  newDir_ = new QLineEdit(this);
  newDir_->hide();
  connect(oldDir_, &QLineEdit::textChanged, this, [this] { OldDirChange(); });
  connect(newDir_, &QLineEdit::textChanged, this, [this] { NewDirChange(); });

  start_ = new QPushButton(QStringLiteral("Start"), this);
  start_->setGeometry(ScaleToScreen(12), ScaleToScreen(12), ScaleToScreen(90), ScaleToScreen(25));
  connect(start_, &QPushButton::clicked, this, [this] { StartBtnClick(); });

  oldPanel_ = new QWidget(this);
  oldPanel_->setGeometry(ScaleToScreen(112), ScaleToScreen(6), width - ScaleToScreen(120), ScaleToScreen(40));
  oldLabel_ = new QLabel(oldPanel_);
  oldLabel_->setGeometry(0, 0, oldPanel_->width(), ScaleToScreen(18));
  newLabel_ = new QLabel(oldPanel_);
  newLabel_->setGeometry(0, ScaleToScreen(20), oldPanel_->width(), ScaleToScreen(18));
  settings_ = new QCheckBox(QStringLiteral("&Przenieść konfiguracje i parametry okien"), this);
  settings_->setChecked(true);
  settings_->setGeometry(ScaleToScreen(12), ScaleToScreen(50), width - ScaleToScreen(24), ScaleToScreen(20));

  // Shares its row with the settings check box, so FormShow hides this label and StartBtnClick
  // hides the check box before showing it.
  fileLabel_ = new QLabel(this);
  fileLabel_->setGeometry(ScaleToScreen(12), ScaleToScreen(50), width - ScaleToScreen(24), ScaleToScreen(16));
  bar_ = new QProgressBar(this);
  bar_->setGeometry(ScaleToScreen(12), ScaleToScreen(67), width - ScaleToScreen(24), ScaleToScreen(18));
  bar_->setTextVisible(false);
  bar_->hide();

  // Takes the pointer by reference, so the member itself is set. Before scaling, the left button
  // spans 256 to 356 and the right one 368 to 468 of the 480 wide page.
  auto place = [&](QPushButton *&button, const QString &text, int x) {
    button = new QPushButton(text, this);
    button->setGeometry(x, ScaleToScreen(94), ScaleToScreen(100), ScaleToScreen(25));
  };
  place(back_, QStringLiteral("<< &Cofnij"), width - ScaleToScreen(224));
  place(close_, QStringLiteral("&Zakończ"), width - ScaleToScreen(112));
  connect(back_, &QPushButton::clicked, this, [this] { BackBtnClick(); });
  connect(close_, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
}

// Puts the page back to its starting state, so it can be entered again after going back. It also
// fills the hidden folder edits, which StartBtnClick reads, so it has to run first.
void TMigrat6F::FormShow() {
  // An open database that was never closed since its start lacks its version yet.
  try {
    // A failure to stamp the version is ignored and the page opens all the same.
    host_.StampDatabaseVersion();
  } catch (const std::exception &) {
  }
  running_ = true;
  stopAsked_ = false;
  SetAskOnClose(true);
  setWindowTitle(state_.caption);
  oldPanel_->show();
  settings_->show();
  fileLabel_->clear();
  fileLabel_->hide();
  bar_->hide();
  for (QPushButton *b : {start_, back_, close_})
    b->setEnabled(true);
  // Each setting runs its check, the same text again too; empty means the current folder.
  const QString oldFolder = OldFolder.isEmpty() ? QDir::currentPath() : OldFolder;
  const QString newFolder = state_.switches.mainDir.isEmpty() ? QDir::currentPath() : state_.switches.mainDir;
  {
    // The signal is blocked because the check is called explicitly below; a changed path would
    // otherwise be checked twice.
    const QSignalBlocker quiet(oldDir_);
    oldDir_->setText(oldFolder);
  }
  OldDirChange();
  {
    const QSignalBlocker quiet(newDir_);
    newDir_->setText(newFolder);
  }
  NewDirChange();
}

void TMigrat6F::OldDirChange() {
  const ProgramFolderInfo info = ReadProgramFolder(oldDir_->text());
  oldValid_ = info.valid;
  if (info.valid) {
    oldVersion_ = info.version.isEmpty() ? QStringLiteral("NIEZNANA") : info.version;
    SetLabel(oldLabel_, QStringLiteral("Dane źródłowe prawidłowe. Wersja ") + oldVersion_, true);
  } else if (state_.switches.archiveKind != 0) {
    // With an archive as the source an invalid folder is no error for this page, so the label is
    // left empty instead of red.
    SetLabel(oldLabel_, QString(), true);
  } else {
    SetLabel(oldLabel_, QStringLiteral("Brak poprawnych danych"), false);
  }
  UpdateStartBtn();
}

void TMigrat6F::NewDirChange() {
  const ProgramFolderInfo info = ReadProgramFolder(newDir_->text());
  newValid_ = info.valid;
  if (info.valid) {
    // A valid folder without a version is labelled as 2.12 or older and still counts as a valid
    // target.
    newVersion_ = info.version.isEmpty() ? QStringLiteral("2.12 lub starsza") : info.version;
    SetLabel(newLabel_, QStringLiteral("Katalog prawidłowy. Wersja ") + newVersion_, true);
  } else {
    SetLabel(newLabel_, QStringLiteral("Zły katalog. Brak poprawnych danych"), false);
  }
  UpdateStartBtn();
}

// For an archive Start is enabled whatever the two checks found; otherwise both folders must be
// valid.
void TMigrat6F::UpdateStartBtn() {
  start_->setEnabled(state_.switches.archiveKind != 0 || (oldValid_ && newValid_));
}

void TMigrat6F::StepProgress(int n) {
  // `n` counts within the current folder and doneTables_ holds the tables of the folders before
  // it: with 40 done, n = 0 sets the bar to 41.
  bar_->setValue(n + doneTables_ + 1);
  // Handles waiting clicks, so closeEvent can set stopAsked_ during the run; the test must come
  // after this call to see the request at once.
  QCoreApplication::processEvents();
  // Yes to the closing question: the engine stops after the table it has done.
  if (stopAsked_)
    throw Abort();
}

void TMigrat6F::ShowCurrentFile(const QString &path) {
  fileLabel_->setText(QStringLiteral("Plik: ") + ShortenMiddle(NativePath(path), 35));
}

// Works in two stages. The checks and the question come first and can still return with nothing
// converted; then the engine runs, and its outcome decides whether the page closes or becomes
// usable again.
void TMigrat6F::StartBtnClick() {
  const ConverterSwitches &s = state_.switches;
  // StepProgress processes events during the run, so an enabled Start button could begin a second
  // conversion inside the first.
  for (QPushButton *b : {start_, back_, close_})
    b->setEnabled(false);
  oldPanel_->hide();
  settings_->hide();
  // Makes the page usable again after a refusal or an error. The file label is left alone, so a
  // message put there stays readable.
  auto settle = [this] {
    for (QPushButton *b : {back_, close_})
      b->setEnabled(true);
    oldPanel_->show();
    settings_->show();
    bar_->hide();
    setWindowTitle(state_.caption);
    UpdateStartBtn();
  };

  EarlierVersionConversion::Request r;
  r.oldFolder = oldDir_->text();
  r.newRoot = newDir_->text();
  r.carrySettings = settings_->isChecked();
  r.archiveKind = s.archiveKind;
  r.targetDir = s.targetDir;
  try {
    // The version check is for plain folder conversions; archives and ledger conversions skip it
    // and keep the default of copyOnly.
    if (s.archiveKind == 0 && !s.LedgerConversion()) {
      ProgramFolderInfo oldInfo = ReadProgramFolder(r.oldFolder);
      ProgramFolderInfo newInfo = ReadProgramFolder(r.newRoot);
      // A source without a BIN folder gives no path, and the check below then receives false
      // without looking for a database.
      const auto oldBin = FindPathNoCase(r.oldFolder, QStringLiteral("BIN"));
      const EarlierVersionCheck check = CheckEarlierVersion(r.oldFolder, r.newRoot, oldInfo, newInfo,
                                                            s.prefix, oldBin && HoldsOurDatabase(*oldBin));
      if (check.start == EarlierVersionStart::Stop) {
        // Stop with an empty error text ends the attempt quietly, without a message box.
        if (!check.error.isEmpty()) {
          ErrorMsg(check.error, true, QStringLiteral("Błąd"));
          fileLabel_->setText(QStringLiteral("Błąd. Konwersja przerwana"));
          fileLabel_->show();
        }
        settle();
        return;
      }
      r.copyOnly = check.start == EarlierVersionStart::CopyOnly;
    }
    // The database in use is replaced whole: one question first, "Nie" for Enter.
    if (s.archiveKind == 0 && !ConfirmReplacingData(r.oldFolder, r.newRoot)) {
      settle();
      return;
    }
  } catch (const std::exception &e) {
    ErrorMsg(ExceptionText(e), true, QStringLiteral("Błąd"));
    settle();
    return;
  }

  fileLabel_->setText(QStringLiteral("Przygotowanie do konwersji danych..."));
  fileLabel_->show();
  EarlierVersionConversion conversion(host_, this);
  // An empty caption leaves the present window title as it is.
  conversion.FolderCaption = [this](const QString &caption) {
    if (!caption.isEmpty())
      setWindowTitle(caption);
  };
  // Moves the base of the progress bar on, so StepProgress continues from the tables already done
  // instead of starting again at zero.
  conversion.FolderStarted = [this](int done) { doneTables_ = done; };
  // Closes the host's tables and then the folder databases, so that files about to be replaced are
  // not held open by this program.
  conversion.BeforeReplace = [this] {
    host_.CloseTablesFinally();
    CloseFolderDatabases();
  };
  doneTables_ = 0;
  // From here closeEvent turns a confirmed close into a stop request, because the engine is still
  // using this page.
  working_ = true;
  try {
    // The maximum is at least 1, since a range of 0 to 0 would make QProgressBar show its endless
    // busy state.
    bar_->setRange(0, std::max(1, conversion.CountTables(r)));
    bar_->setValue(0);
    bar_->show();
    conversion.Run(r);
  } catch (const std::exception &e) {
    working_ = false;
    const QString text = ExceptionText(e);
    // A text containing "abort" counts as a cancellation and gets no message box; the label still
    // says that the conversion was interrupted.
    if (!text.contains(QLatin1String("abort")))
      ErrorMsg(text, true, QStringLiteral("Błąd"));
    fileLabel_->setText(QStringLiteral("Błąd. Konwersja przerwana"));
    settle();
    if (stopAsked_) {
      // Cleared before close(), so closeEvent accepts at once and the user is not asked a second
      // time.
      running_ = false;
      close();
    }
    return;
  }
  working_ = false;
  // The version is written only after Run has returned without an exception; an interrupted
  // conversion leaves before this point.
  host_.WriteProgramString(QStringLiteral("Ogólne"), QStringLiteral("Wersja"), Vars().ProgramVersion);
  host_.SetConvertedDataVersion(oldVersion_);
  // This is the value RunMigratWizard returns; on the error paths it stays as it was.
  state_.done = true;
  fileLabel_->setText(QStringLiteral("Dane przeniesione"));
  bar_->hide();
  if (!conversion.report().isEmpty())
    InfoMsg(conversion.report().text());
  running_ = false;
  SetAskOnClose(false);
  close();
}

void TMigrat6F::BackBtnClick() {
  running_ = false;
  SetAskOnClose(false);
  // Hiding asks the wizard's event loop to quit, but exec returns only after this handler has
  // finished, so GoBack still sets the following page in time.
  hide();
  if (GoBack)
    GoBack(ReturnPage);
}

void TMigrat6F::closeEvent(QCloseEvent *event) {
  if (!running_) {
    event->accept();
    return;
  }
  if (!ConverterPageCloseQuery(true)) {
    event->ignore();
    return;
  }
  // The window must not go while the engine runs: the close is refused, and StepProgress throws
  // Abort at its next call. StartBtnClick then closes the page itself.
  if (working_) {
    stopAsked_ = true;
    event->ignore();
    return;
  }
  running_ = false;
  event->accept();
}

void TMigrat6F::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_F1) {
    host_.ShowHelp(kHelpContext);
    return;
  }
  ConverterWizardPage::keyPressEvent(event);
}

bool RunMigratWizard(const QString &switchLine, QWidget *owner, ArchiveHost &host,
                     const std::function<void(QWidget *page)> &pageShown) {
  ConversionWizardState state;
  state.switches = ReadConverterSwitchString(switchLine);
  state.caption = ConverterCaption(state.switches);
  const ConverterSwitches &s = state.switches;

  // The other pages are children of this one and also local objects. Declared after it, they are
  // destroyed first and leave its child list, so it does not delete them again.
  TMigrat0F start(SplitConverterSwitchString(switchLine), Vars().ProgramVersion, owner);
  TMigrat1F program(start.Switches(), &start);
  TMigrat2F folder(start.Switches(), &start);
  TMigrat3F search(start.Switches(), &start);
  TMigrat6F conversion(host, state, &start);

  // The start page's text of the WINDOWS tab, for the ledger conversions.
  if (s.LedgerConversion()) {
    const QList<QLabel *> labels = start.Pages()->widget(1)->findChildren<QLabel *>();
    if (!labels.isEmpty())
      labels.first()->setText(
          s.ledgerRequested && !s.ledger
              ? QStringLiteral(
                    "Konieczne jest teraz wykonanie konwersji, aby poprawnie odtworzyć dane programu "
                    "VOVudevi do systemu RUDI. Aby to zrobić, naciśnij przycisk \"Dalej\". Konwersja "
                    "będzie wykonywana kolejno dla wszystkich firm.")
              : QStringLiteral(
                    "Konwersja danych programu VOVudevi do systemu RUDI. Przeniesione zostaną dane "
                    "wszystkich firm.\nPrzed rozpoczęciem konwersji zamknij program VOVudevi."));
  }

  // The callbacks only record where to go; the loop at the end shows the page once the current one
  // has hidden.
  QWidget *next = nullptr;
  auto toConversion = [&](const QString &old, QWidget *back) {
    conversion.OldFolder = old;
    conversion.ReturnPage = back;
    next = &conversion;
    return true;
  };
  // An archive goes straight to the conversion page, a ledger conversion skips the program page,
  // and other runs pass through program and folder.
  start.ShowNextPage = [&] {
    if (s.archiveKind != 0) {
      toConversion(s.archiveDir, &start);
    } else if (s.LedgerConversion()) {
      Vars().ConvSourceFile = kWindowsMarker;
      next = &folder;
    } else {
      next = &program;
    }
  };
  program.ShowPrevPage = [&] { next = &start; };
  program.ShowNextPage = [&] { next = &folder; };
  // Mirrors the way forward: a ledger conversion came from the start page, so Back returns there
  // and not to the program page.
  folder.ShowPrevPage = [&] { next = s.LedgerConversion() ? static_cast<QWidget *>(&start) : &program; };
  folder.ShowSearchPage = [&] {
    search.ShowSearchMode(folder.Folder());
    next = &search;
  };
  folder.ShowConversion = toConversion;
  search.ShowPrevPage = [&] { next = &folder; };
  search.ShowConversion = toConversion;
  conversion.GoBack = [&](QWidget *page) {
    ShowConverterReturnPage(page);
    next = page;
  };

  if (s.LedgerConversion() && !s.archiveDir.isEmpty()) {
    // A restored folder of the ledger program converts at once, with no page shown.
    conversion.OldFolder = s.archiveDir;
    // FormShow must precede the start, as it copies OldFolder and the target folder into the edits
    // that the conversion reads.
    conversion.FormShow();
    conversion.StartBtnClick();
    return state.done;
  }

  PageWatch watch(host);
  for (QWidget *page : std::initializer_list<QWidget *>{&start, &program, &folder, &search, &conversion}) {
    page->installEventFilter(&watch);
    page->setWindowModality(Qt::ApplicationModal);
  }
  QWidget *current = &start;
  while (current) {
    if (!current->isVisible())
      current->show();
    current->setWindowTitle(state.caption);
    if (pageShown)
      pageShown(current);
    // pageShown may already have hidden the page; waiting then would not end, because its Hide
    // event has passed.
    if (current->isVisible()) {
      QEventLoop loop;
      watch.loop = &loop;
      loop.exec();
      // Cleared before the local loop is destroyed, so a later Hide does not reach a dead object.
      watch.loop = nullptr;
    }
    // Takes the chosen page and empties `next` in one step. A page closed without a choice leaves
    // null here, which ends the wizard.
    current = std::exchange(next, nullptr);
  }
  return state.done;
}

} // namespace dz
