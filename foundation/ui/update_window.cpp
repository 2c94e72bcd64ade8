/*
 * Fetches a file from the service on the user's request, starts the update step and shows the
 * downloader's progress. From construction to destruction the window stands in as the downloader's
 * view, and the downloader reaches it through StatusChanged, Disconnected and ProcessEvents.
 * btnPobierzClick runs a whole fetch and then points the user to "Aktualizuj", which asks for
 * consent and calls RunUpdate. FileName and ServiceFolder must be filled before a fetch, as the
 * address is built from them. The functions ahead of the class build the controls that download
 * windows share.
 */
#include "foundation/ui/update_window.h"

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "foundation/ui/help_key.h"
#include "platform/error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace dz {

DownloadProgress DownloadProgress::Make(QWidget *owner) {
  // The references below name p's own fields, so the new controls land in the returned struct. It
  // only borrows them: the bar and the status bar belong to the owner, the labels to the status
  // bar. Copying the struct is therefore harmless.
  DownloadProgress p;
  auto &bar = p.bar;
  auto &statusBar = p.statusBar;
  auto &state = p.state;
  auto &percent = p.percent;
  bar = new QProgressBar(owner);
  bar->setObjectName(QStringLiteral("ProgressBar"));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  statusBar = new QStatusBar(owner);
  statusBar->setObjectName(QStringLiteral("StatusBar"));
  statusBar->setSizeGripEnabled(false);
  state = new QLabel(statusBar);
  state->setFixedWidth(260);
  percent = new QLabel(statusBar);
  percent->setFixedWidth(50);
  percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  statusBar->addWidget(state);
  statusBar->addWidget(percent);
  return p;
}

// Repaints at once, so that progress is seen even while a transfer keeps the thread from its event
// loop.
void DownloadProgress::Show(const DownloadStatus &status) const {
  bar->setValue(status.bar);
  percent->setText(status.percent);
  state->setText(status.state);
  bar->repaint();
  statusBar->repaint();
}

QPushButton *MakeDownloadButton(QDialog *owner, const char *name, const QString &caption) {
  auto *button = new QPushButton(caption, owner);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

// Only the heading may be null; the buttons and progress controls must exist already. Fetch, abort
// and install are left for the owner to connect.
void LayOutDownloadWindow(QDialog *owner, QWidget *heading, const DownloadButtons &buttons,
                          const DownloadProgress &progress) {
  auto *top = new QHBoxLayout;
  top->addWidget(buttons.fetch);
  top->addWidget(buttons.abort);
  top->addWidget(buttons.close);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(buttons.install);
  bottom->addWidget(buttons.cancel);
  auto *layout = new QVBoxLayout(owner);
  if (heading)
    layout->addWidget(heading);
  layout->addLayout(top);
  layout->addWidget(progress.bar);
  layout->addLayout(bottom);
  layout->addWidget(progress.statusBar);
  QObject::connect(buttons.close, &QPushButton::clicked, owner, &QDialog::close);
  QObject::connect(buttons.cancel, &QPushButton::clicked, owner, &QDialog::close);
}

TTUpdate::TTUpdate(HttpDownloader &downloader, QWidget *owner) : QDialog(owner), downloader_(downloader) {
  setObjectName(QStringLiteral("TTUpdate"));
  setWindowTitle(QStringLiteral("Aktualizacja"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  btnPobierz = MakeDownloadButton(this, "btnPobierz", QStringLiteral("P&obierz"));
  btnPrzerwij = MakeDownloadButton(this, "btnPrzerwij", QStringLiteral("&Przerwij"));
  btnZamknij = MakeDownloadButton(this, "btnZamknij", QStringLiteral("&Zamknij"));
  btnAktualizuj = MakeDownloadButton(this, "btnAktualizuj", QStringLiteral("Aktualizuj"));
  btnAnuluj = MakeDownloadButton(this, "btnAnuluj", QStringLiteral("Anuluj"));
  btnPrzerwij->setEnabled(false);
  btnAnuluj->setEnabled(false);
  progress_ = DownloadProgress::Make(this);
  // The public fields are second names for the controls in progress_, not further controls.
  ProgressBar = progress_.bar;
  StatusBar = progress_.statusBar;
  StatePanel = progress_.state;
  PercentPanel = progress_.percent;
  LayOutDownloadWindow(this, nullptr, {btnPobierz, btnPrzerwij, btnZamknij, btnAktualizuj, btnAnuluj},
                       progress_);

  connect(btnPobierz, &QPushButton::clicked, this, &TTUpdate::btnPobierzClick);
  connect(btnPrzerwij, &QPushButton::clicked, this, &TTUpdate::btnPrzerwijClick);
  connect(btnAktualizuj, &QPushButton::clicked, this, &TTUpdate::btnAktualizujClick);

  // The earlier view is read before this window takes its place, or it could not be put back. The
  // destructor uses the downloader too, so the downloader must outlive the window.
  previousView_ = downloader_.View();
  downloader_.SetView(this);
}

// Puts the earlier view back only if this window is still the current one; a view set later keeps
// its place.
TTUpdate::~TTUpdate() {
  if (downloader_.View() == this)
    downloader_.SetView(previousView_);
}

// Runs at each showing, so the window is centred on its owner again and the state text starts
// over.
void TTUpdate::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (parentWidget())
    move(parentWidget()->geometry().center() - rect().center());
  StatePanel->setText(QStringLiteral("Rozłączony"));
}

void TTUpdate::btnPobierzClick() {
  if (!ConnectInternet())
    return;
  QString server;
  // The error becomes a message here, since an exception must not leave a slot through Qt's event
  // loop.
  try {
    server = ServiceServerAddress(Settings());
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return;
  }
  if (server.isEmpty()) {
    ErrorMsg(QStringLiteral("Nie podano adresu serwisu (program.ini, sekcja Ogólne, klucz AdresSerwisu)."));
    return;
  }
  // Switched before the transfer because DownloadFile returns only when it is over, while
  // ProcessEvents lets clicks in meanwhile: a second fetch must not start, and "Przerwij" must
  // answer.
  btnPobierz->setEnabled(false);
  btnZamknij->setEnabled(false);
  btnPrzerwij->setEnabled(true);
  downloader_.SetStateText(QStringLiteral("Łączenie z serwerem"));
  // This one file, in any letter case, has a fixed folder. The folder is stored in the field, so
  // it also holds for later fetches.
  if (FileName.toLower() == QLatin1String("banki.csv"))
    ServiceFolder = QStringLiteral("ZPlatnik");
  // For banki.csv this gives the server address followed by "/ZPlatnik/3.2/banki.csv"; the file is
  // saved under the same name in the working folder.
  const QString url = server + QLatin1Char('/') + ServiceFolder + QStringLiteral("/3.2/") + FileName;
  const bool ok = downloader_.DownloadFile(url, JoinPath(Vars().WorkDir, FileName), false);
  // The buttons are put back before the result is looked at, so that a failed or aborted fetch can
  // be tried again.
  btnPrzerwij->setEnabled(false);
  btnPobierz->setEnabled(true);
  btnZamknij->setEnabled(true);
  if (!ok)
    return;
  InfoMsg(QStringLiteral("Aktualne dane zostały poprawnie pobrane.\nKliknij teraz \"") +
          btnAktualizuj->text() + QStringLiteral("\" aby kontynuować."));
  btnAktualizuj->setEnabled(true);
  btnAnuluj->setEnabled(true);
  // isEnabled() is still false when the window itself is disabled, and then the focus is left
  // alone.
  if (btnAktualizuj->isEnabled())
    btnAktualizuj->setFocus();
}

// Usually runs inside DownloadFile, through ProcessEvents: the abort is requested here, and
// btnPobierzClick carries on once DownloadFile returns.
void TTUpdate::btnPrzerwijClick() {
  downloader_.Abort();
  StatePanel->setText(QStringLiteral("Przerwany"));
  PercentPanel->clear();
  btnZamknij->setEnabled(true);
  btnPrzerwij->setEnabled(false);
}

void TTUpdate::btnAktualizujClick() {
  // "Nie", "Anuluj" and leaving the box all count as a refusal; only IdYes goes on.
  if (ConfirmMsg(QStringLiteral("Aktualizacja może potrwać około pół godziny. Kontynuować ?"),
                 MbYesNoCancel) != IdYes)
    return;
  // A local object, so that it lasts through RunUpdate and is also destroyed if that throws.
  HourglassCursor hourglass;
  RunUpdate();
}

void TTUpdate::StatusChanged(const DownloadStatus &status) {
  progress_.Show(status);
}

// Gives back the two buttons that a fetch switches off, so the user can close the window or fetch
// again.
void TTUpdate::Disconnected() {
  btnPobierz->setEnabled(true);
  btnZamknij->setEnabled(true);
}

// Lets the window answer during a transfer; slots such as btnPrzerwijClick then run nested in the
// downloader's call.
void TTUpdate::ProcessEvents() {
  QApplication::processEvents();
}

// QDialog's own handler would go through reject(); accepting the event directly skips that, hence
// the separate Abort here.
void TTUpdate::closeEvent(QCloseEvent *event) {
  // A running transfer ends; the window always closes.
  downloader_.Abort();
  event->accept();
}

// Esc comes this way. The transfer is stopped before the window hides, so that it does not run on
// unseen.
void TTUpdate::reject() {
  downloader_.Abort();
  QDialog::reject();
}

void TTUpdate::keyPressEvent(QKeyEvent *event) {
  // Without a help function the key goes straight to QDialog; with one, HelpKey sees it first and
  // may use it up.
  if (OnHelp && HelpKey(event, this, OnHelp))
    return;
  QDialog::keyPressEvent(event); // Esc closes the dialog
}

} // namespace dz
