/*
 * Gathers a problem description, contact data and archive choices, and sends them to the service
 * desk in one run. A click on Button1 checks the form, writes the description into WorkDir, then
 * goes online and hands a SendRequest to SendToService. That call gets its archives through a hook
 * which ends in Prepare, and returns the folder name kept in the settings for the next send.
 * BeginRun and EndRun of the base class bracket the transfer, and the status texts depend on being
 * set after EndRun.
 */
#include "maintenance/ui/send_data_window.h"

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "maintenance/archive_host.h"
#include "maintenance/service_exchange.h"
#include "maintenance/ui/anonim_window.h"
#include "maintenance/ui/archive_commands.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QVBoxLayout>

namespace dz {

// Serves twice: showEvent puts it into the edit, and Button1Click gives it to CheckSendForm beside
// the current text. Both must get the same string, or an untouched prompt can't be told from a
// real description.
QString TfrmSendData::InitialDescription() {
  return QStringLiteral("Proszę opisać co działa nieprawidłowo ...");
}

TfrmSendData::TfrmSendData(ArchiveHost &host, QWidget *parent)
    : ServiceWindow(host.settings(), kHelpContext, parent), host_(host) {
  setObjectName(QStringLiteral("frmSendData"));
  Problem = new QPlainTextEdit(this);
  Problem->setObjectName(QStringLiteral("Problem"));
  auto *problemLabel = new QLabel(QStringLiteral("Opis problemu:"), this);
  problemLabel->setBuddy(Problem);
  CheckBox1 = new QCheckBox(QStringLiteral("Załącz dane ogólne"), this);
  CheckBox2 = new QCheckBox(QStringLiteral("Załącz dane aktualnej firmy"), this);
  CheckBox1->setChecked(true);
  CheckBox2->setChecked(true);
  DataKind = new QGroupBox(QStringLiteral("Rodzaj danych"), this);
  DataKindFull = new QRadioButton(QStringLiteral("pełne"), DataKind);
  DataKindEncoded = new QRadioButton(QStringLiteral("zakodowane"), DataKind);
  DataKindFull->setChecked(true);
  auto *kindLayout = new QVBoxLayout(DataKind);
  kindLayout->addWidget(DataKindFull);
  kindLayout->addWidget(DataKindEncoded);
  CheckBox4 = new QCheckBox(QStringLiteral("Włącz kompresję archiwum"), this);
  CheckBox4->setChecked(true);
  auto *contact = new QGroupBox(QStringLiteral("Kontakt"), this);
  ImieNazwisko = new QLineEdit(contact);
  ImieNazwisko->setObjectName(QStringLiteral("ImieNazwisko"));
  ImieNazwisko->setToolTip(QStringLiteral("Osoba wysyłająca dane"));
  Telefon = new QLineEdit(contact);
  Telefon->setObjectName(QStringLiteral("Telefon"));
  Telefon->setToolTip(QStringLiteral("Telefon kontaktowy"));
  auto *contactLayout = new QFormLayout(contact);
  contactLayout->addRow(QStringLiteral("Imię i nazwisko"), ImieNazwisko);
  contactLayout->addRow(QStringLiteral("Tel."), Telefon);

  // The base class leaves these three pointers null, yet its disconnect handler, BeginRun and
  // EndRun use them unchecked. They must exist before any session starts.
  Button1 = MakeDownloadButton(this, "Button1", QStringLiteral("&Wyślij"));
  Button2 = MakeDownloadButton(this, "Button2", QStringLiteral("&Zamknij"));
  Button3 = MakeDownloadButton(this, "Button3", QStringLiteral("&Przerwij"));
  Button3->setEnabled(false);

  auto *options = new QVBoxLayout;
  options->addWidget(CheckBox1);
  options->addWidget(CheckBox2);
  options->addWidget(DataKind);
  options->addWidget(CheckBox4);
  options->addWidget(contact);
  options->addStretch();
  auto *middle = new QHBoxLayout;
  middle->addWidget(Problem, 1);
  middle->addLayout(options);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(Button1);
  buttons->addWidget(Button3);
  buttons->addStretch();
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(problemLabel);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
  // The bar and the status bar were made by the base constructor; here they only get their place
  // in the layout.
  layout->addWidget(progress_.bar);
  layout->addWidget(progress_.statusBar);
  resize(640, 420);

  // Only a default: Button1Click copies PrepareArchive into the hooks at each click, so a function
  // assigned before the click is the one used.
  PrepareArchive = [this](int kind, bool encoded, bool compress) { return Prepare(kind, encoded, compress); };
  // One connection is enough for both radio buttons: they share a parent and exclude each other,
  // so choosing either one toggles DataKindFull.
  connect(DataKindFull, &QRadioButton::toggled, this, &TfrmSendData::DataKindClick);
  connect(Button1, &QPushButton::clicked, this, &TfrmSendData::Button1Click);
  // The slot is virtual, so the click lands in ServiceWindow::reject, which puts the closing off
  // while a transfer runs.
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button3, &QPushButton::clicked, this, &TfrmSendData::Button3Click);
}

TfrmSendData::~TfrmSendData() = default;

// Each show starts with the initial prompt again, replacing a description typed earlier; the
// contact fields and the check boxes keep their values.
void TfrmSendData::showEvent(QShowEvent *event) {
  CheckBox1->setText(QStringLiteral("Załącz dane ogólne"));
  SetStatus(QStringLiteral("Rozłączony"));
  Problem->setPlainText(InitialDescription());
  ServiceWindow::showEvent(event);
}

void TfrmSendData::DataKindClick() {
  // Encoded archives are always compressed.
  if (DataKindEncoded->isChecked()) {
    CheckBox4->setChecked(true);
    CheckBox4->setEnabled(false);
  } else {
    // Only unlocks the box and does not bring back the earlier choice: compression off, then
    // encoded, then full leaves compression on.
    CheckBox4->setEnabled(true);
  }
}

// Kind 1 takes the BIN folder under MainDir, any other value the current firm's folder. The result
// is the path of the archive file, which SendToService receives through the hook.
QString TfrmSendData::Prepare(int kind, bool encoded, bool compress) {
  const ProgramVars &v = Vars();
  const QString folder = kind == 1 ? JoinPath(v.MainDir, QStringLiteral("BIN")) : v.FirmDir;
  if (encoded) {
    // On this path compress is not used: encoding decides on its own, in line with DataKindClick,
    // which locks the compression box as ticked.
    TAnonimF window(host_, this);
    return window.EncodeData(kind, folder, false, true);
  }
  // ArchiveToFileCommand has no parameter for compression, so the choice is put on the host before
  // the call.
  host_.SetCompressArchive(compress);
  ArchiveToFileCommand(host_, kind, folder, false, true, this);
  // The command's result isn't used for the path; it is looked up instead, entry 1 for a
  // compressed archive and entry 0 for a plain one. The order of that list must match this index.
  return PreparedArchivePaths(kind, v.FirmNo).at(compress ? 1 : 0);
}

// Runs the whole send synchronously. Up to BeginRun a failure just returns and leaves the window
// open for another try; after it, each handled outcome has to go through EndRun.
void TfrmSendData::Button1Click() {
  const QString refusal =
      CheckSendForm(Problem->toPlainText(), InitialDescription(), ImieNazwisko->text(), Telefon->text());
  if (!refusal.isEmpty()) {
    ErrorMsg(refusal, false);
    return;
  }
  const ProgramVars &v = Vars();
  // QSaveFile writes to a temporary file and replaces opis.txt only in commit(). When open, write
  // or commit fails, the previous file stays as it was and nothing is sent.
  QSaveFile description(JoinPath(v.WorkDir, QStringLiteral("opis.txt")));
  if (!description.open(QIODevice::WriteOnly) ||
      description.write(DescriptionFile(CurrentDescriptionHeader(ImieNazwisko->text(), Telefon->text()),
                                        Problem->toPlainText())) < 0 ||
      !description.commit()) {
    ErrorMsg(QStringLiteral("Nie można zapisać pliku ") + description.fileName());
    return;
  }
  if (!ConnectInternet())
    return;
  // Configuration errors are caught before BeginRun, so there is no wait cursor or busy state to
  // undo here.
  try {
    ConfigureServiceClient(client_, settings_);
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return;
  }
  SendRequest request;
  request.general = CheckBox1->isChecked();
  request.firm = CheckBox2->isChecked();
  request.encoded = DataKindEncoded->isChecked();
  request.compress = CheckBox4->isChecked();
  request.firmNo = v.FirmNo;
  // The folder stored by the last successful send, or an empty string when none is stored.
  request.folder = settings_.ReadProgramString(v.GeneralSection, QStringLiteral("FTPDir"), QString());
  SendHooks hooks;
  hooks.prepare = PrepareArchive;
  // Capturing this is fine because SendToService returns before this method does, and the hooks
  // end with it.
  hooks.status = [this](const QString &text) { SetStatus(text); };
  BeginRun();
  QString folder;
  try {
    folder = SendToService(client_, request, hooks);
  } catch (const FtpAborted &) {
    // EndRun comes first because its Quit can fire the disconnected event, which writes
    // "Rozłączony" and would overwrite the status set here. A stop by the user shows no error box,
    // unlike the Error branch below.
    EndRun();
    SetStatus(QStringLiteral("Przerwany"));
    return;
  } catch (const Error &e) {
    // A failure (a refused certificate among them) is an error, and the status says the run ended.
    EndRun();
    SetStatus(QStringLiteral("Przerwano wysyłanie danych"));
    ErrorMsg(QStringLiteral("Przerwano wysyłanie danych (") + e.text() + QLatin1Char(')'));
    return;
  } catch (const Abort &) {
    EndRun();
    SetStatus(QStringLiteral("Przerwany"));
    return;
  }
  InfoMsg(QStringLiteral("Dane zostały wysłane"));
  EndRun();
  // Reached only after a complete send, so a failed or stopped run leaves the stored folder
  // unchanged.
  settings_.WriteProgramString(v.GeneralSection, QStringLiteral("FTPDir"), folder);
  accept();
}

} // namespace dz
