/*
 * Offers, downloads and installs a new program version and a new manual. TfrmUpdate fetches the
 * version files into the work folder, then hands the last line of ver.txt to TfrmOpisUpd, which
 * compares it with what is installed and returns the user's choice. The chosen files are fetched
 * with their signatures, and a complete download enables Button4, which starts the installation.
 * Transfers process events while they run, so button clicks and closing the window arrive in the
 * middle of Button1Click; they set Aborted, and Fetch turns that into an exception that unwinds
 * the whole download. ProgramChosen and ManualChosen carry the checked downloads from Button1Click
 * to Install.
 */
#include "shell/ui/update_windows.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "foundation/ui/help_key.h"
#include "foundation/update_package.h"
#include "foundation/user_log.h"
#include "platform/error.h"
#include "shell/environment.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace dz {

namespace {

// Red leaves the switch for the final return, so a value outside the enumeration is also drawn red
// and no path ends without a colour.
QColor ColourOf(VersionColour c) {
  switch (c) {
  case VersionColour::Green:
    return QColor(0, 128, 0);
  case VersionColour::Black:
    return QColor(Qt::black);
  case VersionColour::Red:
    break;
  }
  return QColor(Qt::red);
}

// Works on a copy of the edit's palette, so its other colours stay as they were and a later call
// simply replaces the text colour.
void Paint(QLineEdit *edit, VersionColour c) {
  QPalette p = edit->palette();
  p.setColor(QPalette::Text, ColourOf(c));
  edit->setPalette(p);
}

QLineEdit *ReadOnlyEdit(QWidget *owner, const char *name) {
  auto *e = new QLineEdit(owner);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  e->setMinimumWidth(300);
  return e;
}

} // namespace

// ============================================================================== TfrmOpisUpd

TfrmOpisUpd::TfrmOpisUpd(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmOpisUpd"));
  setWindowTitle(QStringLiteral("Pobieranie aktualizacji"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  auto *program = new QGroupBox(QStringLiteral("Program"), this);
  eCurP = ReadOnlyEdit(program, "eCurP");
  eNewP = ReadOnlyEdit(program, "eNewP");
  chkP = new QCheckBox(QStringLiteral("Pobierz"), program);
  chkP->setObjectName(QStringLiteral("chkP"));
  auto *pf = new QFormLayout;
  pf->addRow(QStringLiteral("Używany"), eCurP);
  pf->addRow(QStringLiteral("Do pobrania"), eNewP);
  auto *pl = new QHBoxLayout(program);
  pl->addLayout(pf, 1);
  pl->addWidget(chkP);

  htmlOpis = new QTextBrowser(this);
  htmlOpis->setObjectName(QStringLiteral("htmlOpis"));
  // With links closed to the browser widget, a click only emits anchorClicked. Otherwise the
  // widget would try to load the target in place of the description.
  htmlOpis->setOpenLinks(false);
  htmlOpis->setOpenExternalLinks(false);
  htmlOpis->document()->setDocumentMargin(0);
  htmlOpis->setMinimumSize(520, 260);
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  htmlOpis->document()->setDefaultFont(font);
  // A default style sheet affects only HTML set after it, so this must stand before Execute calls
  // setHtml.
  htmlOpis->document()->setDefaultStyleSheet(QStringLiteral("a { text-decoration: none; }"));

  auto *manual = new QGroupBox(QStringLiteral("Instrukcja obsługi"), this);
  eCurH = ReadOnlyEdit(manual, "eCurH");
  eNewH = ReadOnlyEdit(manual, "eNewH");
  chkH = new QCheckBox(QStringLiteral("Pobierz"), manual);
  chkH->setObjectName(QStringLiteral("chkH"));
  auto *hf = new QFormLayout;
  hf->addRow(QStringLiteral("Używana"), eCurH);
  hf->addRow(QStringLiteral("Do pobrania"), eNewH);
  auto *hl = new QHBoxLayout(manual);
  hl->addLayout(hf, 1);
  hl->addWidget(chkH);

  OKBtn = new QPushButton(QStringLiteral("Pobierz"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Zakończ"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(program);
  layout->addWidget(htmlOpis, 1);
  layout->addWidget(manual);
  layout->addLayout(buttons);

  // A replaceable function, so the owner can send links elsewhere. An empty one turns links off,
  // because htmlOpisHotSpotClick tests it before the call.
  OpenLink = [](const QString &address) { QDesktopServices::openUrl(QUrl(address)); };
  // The clicked signal comes from the user only; setChecked in Execute does not emit it. That is
  // why showEvent calls chkClick itself to bring the buttons into line.
  connect(chkP, &QCheckBox::clicked, this, &TfrmOpisUpd::chkClick);
  connect(chkH, &QCheckBox::clicked, this, &TfrmOpisUpd::chkClick);
  connect(OKBtn, &QPushButton::clicked, this, &TfrmOpisUpd::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(htmlOpis, &QTextBrowser::anchorClicked, this, &TfrmOpisUpd::htmlOpisHotSpotClick);
}

// ProgramVersion, ProgramTime, InstalledManual and WorkDir must be filled before the call, and
// help.txt and opis.htm must already lie in WorkDir. Both version lines are parsed before exec, so
// a malformed one raises an error and the window never appears.
TfrmOpisUpd::Result TfrmOpisUpd::Execute(const QString &verLine) {
  Result r;
  chkP->setChecked(false);
  chkH->setChecked(false);
  ProgramSame = ManualSame = false;

  const std::optional<VersionLine> available = ParseVersionLine(verLine);
  if (!available)
    throw Error(QStringLiteral("Niepoprawny opis wersji programu w pliku ver.txt"));
  eCurP->setText(LocalVersionText(ProgramVersion, ProgramTime));
  eNewP->setText(available->text);
  // The version key and the file time both go into the comparison. The result decides the colour,
  // the initial tick, whether the tick can be changed, and the same-version flag that OKBtnClick
  // reads later.
  const ChoiceState p =
      ProgramChoice(VersionKey(ProgramVersion), ProgramTime, available->key, available->when);
  Paint(eNewP, p.colour);
  ProgramSame = p.same;
  chkP->setChecked(p.checked);
  chkP->setEnabled(p.enabled);

  const QString opis1 = JoinPath(WorkDir, QStringLiteral("opis1.htm"));
  // The stored description is adapted through a second file, opis1.htm, and the browser shows the
  // adapted text.
  htmlOpis->setHtml(AdaptDescriptionFile(opis1, JoinPath(WorkDir, QStringLiteral("opis.htm"))));

  // An invalid time means there is no installed manual to date: the edit then says "brak pliku",
  // and ManualChoice receives the invalid time as it is.
  const QDateTime used = ManualTime(InstalledManual);
  eCurH->setText(used.isValid() ? ManualVersionText(used) : QStringLiteral("brak pliku"));
  const std::optional<QDateTime> manual =
      ParseHelpLine(LastLineOfFile(JoinPath(WorkDir, QStringLiteral("help.txt"))));
  if (!manual)
    throw Error(QStringLiteral("Niepoprawny opis wersji instrukcji w pliku help.txt"));
  r.manualTime = *manual;
  r.manualText = ManualVersionText(*manual);
  eNewH->setText(r.manualText);
  const ChoiceState h = ManualChoice(used, *manual);
  Paint(eNewH, h.colour);
  ManualSame = h.same;
  chkH->setChecked(h.checked);
  chkH->setEnabled(h.enabled);

  r.modalResult = exec();
  // Read after exec, since OKBtnClick may still have cleared a tick. An accepted result can
  // therefore come back with nothing chosen, and the caller has to test for that.
  r.program = chkP->isChecked();
  r.manual = chkH->isChecked();
  r.programText = available->text;
  return r;
}

void TfrmOpisUpd::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  chkClick();
}

// Downloading needs at least one tick. With none the focus goes to CancelBtn, so the keyboard is
// not left on a disabled button.
void TfrmOpisUpd::chkClick() {
  OKBtn->setEnabled(chkP->isChecked() || chkH->isChecked());
  if (OKBtn->isEnabled())
    OKBtn->setFocus();
  else
    CancelBtn->setFocus();
}

// Asks again for each ticked item whose version equals the one in use, with No as the default
// answer. Anything but Yes clears that tick alone: with both items the same, No for the program
// and Yes for the manual fetches just the manual. The window is accepted even when both ticks are
// gone.
void TfrmOpisUpd::OKBtnClick() {
  if (chkP->isChecked() && ProgramSame &&
      ConfirmMsg(QStringLiteral("Wersja programu dostępna do pobrania jest taka sama jak aktualnie używana. "
                                "Na pewno pobrać?"),
                 MbYesNo | MbDefButton2) != IdYes)
    chkP->setChecked(false);
  if (chkH->isChecked() && ManualSame &&
      ConfirmMsg(
          QStringLiteral("Wersja instrukcji dostępna do pobrania jest taka sama jak aktualnie używana. "
                         "Na pewno pobrać?"),
          MbYesNo | MbDefButton2) != IdYes)
    chkH->setChecked(false);
  accept();
}

void TfrmOpisUpd::htmlOpisHotSpotClick(const QUrl &url) {
  const QString address = url.toString();
  // The address comes from the downloaded description, so only those BrowserLink accepts are
  // passed on; other clicks do nothing.
  if (BrowserLink(address) && OpenLink)
    OpenLink(address);
}

// ============================================================================== TfrmUpdate

TfrmUpdate::TfrmUpdate(HttpDownloader &downloader, QWidget *owner) : QDialog(owner), downloader_(downloader) {
  setObjectName(QStringLiteral("frmUpdate"));
  setWindowTitle(QStringLiteral("Aktualizacja programu"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setMinimumWidth(380);
  Button1 = MakeDownloadButton(this, "Button1", QStringLiteral("P&obierz"));
  Button3 = MakeDownloadButton(this, "Button3", QStringLiteral("&Przerwij"));
  Button2 = MakeDownloadButton(this, "Button2", QStringLiteral("&Zamknij"));
  Button4 = MakeDownloadButton(this, "Button4", QStringLiteral("Aktualizuj program i instrukcję"));
  Button5 = MakeDownloadButton(this, "Button5", QStringLiteral("Anuluj"));
  Button3->setEnabled(false);
  Button4->setEnabled(false);
  Button5->setEnabled(false);
  progress_ = DownloadProgress::Make(this);
  // These public pointers name the same widgets that progress_ holds, so Show and the handlers
  // below change one set of panels.
  ProgressBar = progress_.bar;
  StatusBar = progress_.statusBar;
  StatePanel = progress_.state;
  PercentPanel = progress_.percent;
  LayOutDownloadWindow(this, Label1, {Button1, Button3, Button2, Button4, Button5}, progress_);

  connect(Button1, &QPushButton::clicked, this, &TfrmUpdate::Button1Click);
  connect(Button3, &QPushButton::clicked, this, &TfrmUpdate::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TfrmUpdate::Button4Click);

  // Both functions get a working default because calling an empty std::function throws. Until the
  // owner sets EndProgram, an installation closes this window and leaves the program running.
  RunDescription = [](TfrmOpisUpd &window, const QString &verLine) { return window.Execute(verLine); };
  EndProgram = [] {};
  // The downloader is shared, so its former view is remembered and put back by the destructor. The
  // downloader must outlive this window, which holds only a reference to it.
  previousView_ = downloader_.View();
  downloader_.SetView(this);
}

TfrmUpdate::~TfrmUpdate() {
  // If another view has been set in the meantime it stays; restoring unconditionally would
  // disconnect it from its transfers.
  if (downloader_.View() == this)
    downloader_.SetView(previousView_);
}

void TfrmUpdate::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  ProgramChosen = ManualChosen = false;
  NewProgramText.clear();
  NewManualText.clear();
  Label1->clear();
  StatePanel->setText(QStringLiteral("Rozłączony"));
}

// Depends on server_ and special_, which Button1Click sets before its first Fetch.
QString TfrmUpdate::Url(const QString &file) const {
  return UpdateFileUrl(server_, Vars().ExeName, Vars().ProgramVersion, special_, file);
}

// Aborted is tested on both sides of the transfer. The first test stops the next file of a series
// after a break; the second catches a break that came while this file was arriving, even if the
// transfer itself returned normally.
void TfrmUpdate::Fetch(const QString &folderFile, const QString &localName) {
  if (Aborted)
    throw dz::Abort();
  downloader_.GetFileOrRaise(Url(folderFile), JoinPath(Vars().WorkDir, localName));
  if (Aborted)
    throw dz::Abort();
}

void TfrmUpdate::FetchSigned(const QString &file) {
  Fetch(file, file);
  const QString local = JoinPath(Vars().WorkDir, file);
  try {
    Fetch(SignatureFileOf(file), SignatureFileOf(file));
  } catch (const Error &) {
    // No signature on the service: the check below names it and deletes the file.
    QFile::remove(SignatureFileOf(local));
  }
  // Runs whether or not the signature arrived. Removing the local signature file first keeps one
  // left by an earlier download from being compared with the new file.
  VerifyDownloadedFile(local);
}

void TfrmUpdate::Button1Click() {
  // The button states are saved before they change, so that the return without a connection can
  // restore them exactly.
  const bool fetchWas = Button1->isEnabled(), closeWas = Button2->isEnabled(),
             breakWas = Button3->isEnabled();
  // Held by pointer so that it can be released before the closing messages; a plain local would
  // keep the hourglass until the method ends.
  auto cursor = std::make_unique<HourglassCursor>(ProgressUi::Cursor::AppStart);
  Button1->setEnabled(false);
  Button2->setEnabled(false);
  Button3->setEnabled(true);
  if (!IsInternetConnected()) {
    Button1->setEnabled(fetchWas);
    Button2->setEnabled(closeWas);
    Button3->setEnabled(breakWas);
    return;
  }
  // Clears a break left by an earlier attempt or by closing the window; otherwise the first Fetch
  // would throw at once.
  Aborted = false;
  ProgramChosen = ManualChosen = false;
  const QString work = Vars().WorkDir;
  const QString base = ProgramBaseName(Vars().ExeName);
  try {
    // Set before any address is built, because Url passes it on. Refusing the question raises
    // Abort and ends in the same handler as a break by the user.
    special_ = Vars().DiagnosticsOn || Vars().ServiceMode;
    if (special_ &&
        ConfirmMsg(
            QStringLiteral("W trybie serwisowym lub diagnostycznym dostępne są tylko specjalne aktualizacje. "
                           "Można je pobierać tylko po konsultacji z działem pomocy technicznej producenta "
                           "programu. Kontynuować?"),
            MbYesNo | MbDefButton2) != IdYes)
      throw dz::Abort();
    server_ = ServiceServerAddress(Settings());
    if (server_.isEmpty())
      throw Error(QStringLiteral("Nie podano adresu serwisu aktualizacji (program.ini, sekcja Ogólne, klucz "
                                 "AdresSerwisu)"));
    downloader_.SetStateText(QStringLiteral("Pobieranie informacji o wersji"));
    for (const char *file : {"ver.txt", "help.txt", "opis.html"})
      Fetch(QString::fromLatin1(file), QString::fromLatin1(file));
    // opis.html is the fetched file and opis.htm the converted one that Execute reads, so the
    // conversion must come before the description window.
    Utf8FileToAnsi(JoinPath(work, QStringLiteral("opis.htm")), JoinPath(work, QStringLiteral("opis.html")));

    TfrmOpisUpd description(this);
    description.ProgramVersion = ProgramVersion;
    description.ProgramTime = QFileInfo(ProgramFile).lastModified();
    description.InstalledManual = ManualPath(Vars().MainDir, Vars().ExeName, QStringLiteral("chm"));
    description.WorkDir = work;
    const TfrmOpisUpd::Result choice =
        RunDescription(description, LastLineOfFile(JoinPath(work, QStringLiteral("ver.txt"))));
    // Accepting with both ticks cleared, which OKBtnClick allows, counts as a break just like
    // cancelling.
    if (choice.modalResult != QDialog::Accepted || (!choice.program && !choice.manual))
      throw dz::Abort();
    NewProgramText = choice.programText;
    NewManualText = choice.manualText;
    NewManualTime = choice.manualTime;

    if (choice.program) {
      Label1->setText(QStringLiteral("Nowa wersja programu: ") + NewProgramText);
      downloader_.SetStateText(QStringLiteral("Pobieranie programu"));
      FetchSigned(kUpdatePackageName);
      const QString package = JoinPath(work, kUpdatePackageName);
      // The flag is set only after the signature and the package check have both returned, so an
      // exception from either leaves the program unchosen.
      CheckPackageFor(package, base, ProgramVersion);
      ProgramChosen = true;
    }
    if (choice.manual) {
      const QString manual = base + QStringLiteral(".chm");
      Label1->setText(QStringLiteral("Nowa wersja instrukcji: ") + NewManualText);
      downloader_.SetStateText(QStringLiteral("Pobieranie instrukcji"));
      FetchSigned(manual);
      ManualChosen = true;
    }
    // At least one flag is true here, since a choice of neither has already left through Abort;
    // the last branch therefore means the manual alone.
    QString what = ProgramChosen && ManualChosen ? QStringLiteral("program i instrukcję")
                   : ProgramChosen               ? QStringLiteral("program")
                                                 : QStringLiteral("instrukcję");
    Button4->setText(QStringLiteral("Aktualizuj ") + what);
    Button4->setEnabled(true);
    Button4->setFocus();
    Button5->setEnabled(true);
    Button3->setEnabled(false);
    cursor.reset();
    InfoMsg(QStringLiteral("Aktualizacja została poprawnie pobrana.\nKliknij teraz \"") + Button4->text() +
            QStringLiteral("\" aby kontynuować."));
  } catch (const std::exception &e) {
    // Drops both choices even when only the second download failed. For example, a good package
    // followed by a broken manual leaves nothing to install, and Button4 is not enabled by this
    // run.
    ProgramChosen = ManualChosen = false;
    cursor.reset();
    Button3->setEnabled(false);
    Button2->setEnabled(true);
    if (dynamic_cast<const dz::Abort *>(&e) != nullptr)
      InfoMsg(QStringLiteral("Przerwano pobieranie aktualizacji"));
    else
      InfoMsg(QStringLiteral("Przerwano pobieranie aktualizacji.\n(") + ExceptionText(e) +
              QStringLiteral(")"));
    if (Button2->isEnabled())
      Button2->setFocus();
  }
}

void TfrmUpdate::Button3Click() {
  // Set before the downloader is stopped, so that Disconnected shows "Przerwany" and the waiting
  // Fetch throws. This click runs inside Button1Click's transfer, so it only marks the break and
  // leaves the unwinding to that method.
  Aborted = true;
  downloader_.Abort();
  StatePanel->setText(QStringLiteral("Przerwany"));
  PercentPanel->clear();
  Button2->setEnabled(true);
  Button3->setEnabled(false);
  Label1->clear();
}

void TfrmUpdate::Button4Click() {
  // Exceptions must not leave a Qt slot, so a failure in any step of Install ends here as a
  // message and the steps after it are skipped.
  try {
    Install();
  } catch (const std::exception &e) {
    ErrorMsg(QStringLiteral("Błąd aktualizacji programu.\n") + ExceptionText(e));
  }
}

void TfrmUpdate::Install() {
  HourglassCursor hourglass;
  // Disabled before any work: a second click cannot start another installation, and closeEvent no
  // longer asks about an update that is not installed.
  Button4->setEnabled(false);
  const QString work = Vars().WorkDir;
  const QString bin = JoinPath(Vars().MainDir, QStringLiteral("BIN"));
  const QString package = JoinPath(work, kUpdatePackageName);
  bool programReplaced = false;
  bool programWaits = false;
  bool manualInstalled = false;
  // The program's own files are replaced last. If copying the package or installing the manual
  // throws, they have not been touched.
  if (ProgramChosen) {
    downloader_.SetStateText(QStringLiteral("Kopiowanie aktualizacji"));
    CopyPackageToBin(package, bin);
  }
  if (ManualChosen) {
    downloader_.SetStateText(QStringLiteral("Kopiowanie instrukcji"));
    manualInstalled =
        InstallManual(JoinPath(work, ProgramBaseName(Vars().ExeName) + QStringLiteral(".chm")),
                      ManualPath(Vars().MainDir, Vars().ExeName, QStringLiteral("chm")), NewManualTime);
  }
  if (ProgramChosen) {
    // From the checked copy in the private work folder, never from BIN, which others can write.
    programReplaced = InstallProgramPackage(package, QFileInfo(ProgramFile).absolutePath());
    // When the files could not be replaced, the package copied above stays in BIN, and the message
    // below tells the user so.
    programWaits = !programReplaced;
  }
  if (programWaits)
    InfoMsg(UpdateWaitsInBinText(bin));
  // Tested before programReplaced, because either case ends the program and one closing message is
  // enough. With both chosen, a replaced program and a parked manual give only this message.
  if (ManualChosen && !manualInstalled) {
    InfoMsg(QStringLiteral("Aktualizacja zostanie wykonana zaraz po zamknięciu programu.\r\n"
                           "Program zostanie teraz zamknięty i zastąpiony przez nową wersję.\r\n"
                           "Uruchom go potem ponownie"));
    accept();
    EndProgram();
    return;
  }
  if (programReplaced) {
    InfoMsg(QStringLiteral("Aktualizacja została wykonana poprawnie.\r"
                           "Program zostanie teraz zamknięty i zastąpiony przez nową wersję.\r\n"
                           "Uruchom go potem ponownie."));
    accept();
    EndProgram();
    return;
  }
  // Also reached when the program's package waits but the manual went in: the user then sees the
  // waiting message followed by this one, and the program keeps running.
  if (manualInstalled)
    InfoMsg(QStringLiteral("Aktualizacja została wykonana poprawnie."));
  accept();
}

void TfrmUpdate::StatusChanged(const DownloadStatus &status) {
  progress_.Show(status);
}

void TfrmUpdate::Disconnected() {
  // Aborted separates a break by the user from an ordinary end of the connection.
  StatePanel->setText(Aborted ? QStringLiteral("Przerwany") : QStringLiteral("Rozłączony"));
  PercentPanel->clear();
  ProgressBar->setValue(0);
  Button2->setEnabled(true);
}

void TfrmUpdate::ProcessEvents() {
  // Lets the window repaint and take clicks during a transfer. Handlers can therefore run while
  // Button1Click is still on the stack.
  QApplication::processEvents();
}

void TfrmUpdate::closeEvent(QCloseEvent *event) {
  // Button4 is enabled only between a complete download and the start of its installation, so its
  // state serves as the sign of an update that would be lost.
  if (Button4->isEnabled() &&
      ConfirmMsg(QStringLiteral("Aktualizacja została pobrana na ten komputer, ale nie została jeszcze "
                                "zainstalowana. Na pewno chcesz anulować tę aktualizację?"),
                 MbYesNo | MbDefButton2) != IdYes) {
    event->ignore();
    return;
  }
  // Closing also breaks a running transfer: when control returns to Fetch, Aborted makes it throw
  // and Button1Click unwinds. The base closeEvent is not called, because QDialog's version calls
  // reject, which here calls close again.
  Aborted = true;
  downloader_.Abort();
  event->accept();
}

// Sends a dialog rejection through closeEvent, so that the question about a downloaded update
// cannot be passed by.
void TfrmUpdate::reject() {
  close();
}

void TfrmUpdate::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, OnHelp))
    return;
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

} // namespace dz
