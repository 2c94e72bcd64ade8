/*
 * Downloads data from the service and lets the user ask for its restore. Button1Click checks the
 * connection, the folder and the client settings, then runs ReceiveFromService with hooks that
 * report progress and unpack archives, keeping the result in received_. A good download enables
 * the restore button, whose handler only records the request and closes the window. The restore
 * itself is left to the code that opened it.
 */
#include "maintenance/ui/recv_data_window.h"

#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/ui/sqx_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace dz {

TfrmRecvData::TfrmRecvData(Settings &settings, QWidget *parent)
    : ServiceWindow(settings, kHelpContext, parent) {
  setObjectName(QStringLiteral("frmRecvData"));
  Answer = new QPlainTextEdit(this);
  Answer->setObjectName(QStringLiteral("Answer"));
  Answer->setReadOnly(true);
  auto *answerLabel = new QLabel(QStringLiteral("Odpowiedź serwisu:"), this);
  answerLabel->setBuddy(Answer);
  CheckBox1 = new QCheckBox(QStringLiteral("Zarchiwizuj dane przed odtworzeniem"), this);
  CheckBox1->setChecked(true);
  Button1 = MakeDownloadButton(this, "Button1", QStringLiteral("&Odbierz"));
  Button2 = MakeDownloadButton(this, "Button2", QStringLiteral("&Zamknij"));
  Button3 = MakeDownloadButton(this, "Button3", QStringLiteral("&Przerwij"));
  Button4 = MakeDownloadButton(this, "Button4", QStringLiteral("Odtwórz dane"));
  Button5 = MakeDownloadButton(this, "Button5", QStringLiteral("Anuluj"));
  // At the start there is nothing to stop, restore or give up; the last two buttons wait for a
  // finished download.
  Button3->setEnabled(false);
  Button4->setEnabled(false);
  Button5->setEnabled(false);

  auto *top = new QHBoxLayout;
  top->addWidget(Button1);
  top->addWidget(Button3);
  top->addStretch();
  top->addWidget(Button2);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(CheckBox1);
  bottom->addStretch();
  bottom->addWidget(Button4);
  bottom->addWidget(Button5);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(answerLabel);
  layout->addWidget(Answer, 1);
  layout->addLayout(bottom);
  layout->addWidget(progress_.bar);
  layout->addWidget(progress_.statusBar);
  resize(560, 400);

  connect(Button1, &QPushButton::clicked, this, &TfrmRecvData::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button3, &QPushButton::clicked, this, &TfrmRecvData::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TfrmRecvData::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmRecvData::~TfrmRecvData() = default;

// Reads the box at the moment of the call, so the answer is still available after the window has
// closed, as long as the object exists.
bool TfrmRecvData::ArchiveFirst() const {
  return CheckBox1->isChecked();
}

// Adds to the base handler what belongs to this window: closing is possible again and the old
// answer goes. Button1Click deals separately with the FtpAborted that ends a stopped download.
void TfrmRecvData::Button3Click() {
  ServiceWindow::Button3Click();
  Button2->setEnabled(true);
  Answer->clear();
}

void TfrmRecvData::Button1Click() {
  // The checks up to BeginRun return directly; from there on each handled outcome has to call
  // EndRun.
  if (!ConnectInternet())
    return;
  const ProgramVars &v = Vars();
  // The folder name comes from the program settings; a blank one stops here, with a message that
  // data must be sent first.
  const QString folder = settings_.ReadProgramString(v.GeneralSection, QStringLiteral("FTPDir"), QString());
  if (folder.trimmed().isEmpty()) {
    ErrorMsg(QStringLiteral(
        "Nieokreślony katalog FTP. Aby pobrać dane z serwisu, trzeba je najpierw tam wysłać."));
    return;
  }
  try {
    ConfigureServiceClient(client_, settings_);
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return;
  }
  ReceiveHooks hooks;
  hooks.status = [this](const QString &text) { SetStatus(text); };
  hooks.extract = [this](const QString &archive, const QString &entry, const QString &target) {
    TSQXForm window(this);
    SqxArchiver sqx(&window);
    const QStringList names = sqx.ExtractArchive(archive, target, true, entry);
    // An extraction that lacks the wanted entry is turned into an error here. Letter case is
    // ignored, so DANE.TXT is satisfied by dane.txt.
    if (!names.contains(entry, Qt::CaseInsensitive))
      throw Error(QStringLiteral("Archiwum ") + archive + QStringLiteral(" nie zawiera pliku ") + entry);
  };
  hooks.sizeAsked = [this](int64_t size) { SetAskedSize(size); };
  BeginRun();
  try {
    received_ = ReceiveFromService(client_, folder, v.FirmNo, v.WorkDir, hooks);
  } catch (const FtpAborted &) {
    EndRun();
    SetStatus(QStringLiteral("Przerwany"));
    Answer->clear();
    return;
  } catch (const ServiceAnswerMissing &e) {
    EndRun();
    SetStatus(QStringLiteral("Przerwano pobieranie danych"));
    ErrorMsg(e.text(), false, QStringLiteral("Błąd"));
    InfoMsg(QStringLiteral("Przerwano pobieranie danych"));
    return;
  } catch (const Error &e) {
    // A failure (a refused certificate among them) is an error, and the status says the run ended.
    EndRun();
    SetStatus(QStringLiteral("Przerwano pobieranie danych"));
    ErrorMsg(QStringLiteral("Przerwano pobieranie danych (") + e.text() + QLatin1Char(')'));
    return;
  }
  Answer->setPlainText(received_.answer.join(QLatin1Char('\n')));
  InfoMsg(
      QStringLiteral("Dane zostały poprawnie pobrane.\r\nKliknij teraz \"Odtwórz dane\" aby kontynuować."));
  // An answer may come without archives; it is then shown, but there is nothing to restore and
  // that button stays off.
  Button4->setEnabled(!received_.archives.isEmpty());
  Button5->setEnabled(true);
  EndRun();
}

void TfrmRecvData::Button4Click() {
  if (ConfirmMsg(QStringLiteral("Czy na pewno chcesz odtworzyć dane z serwisu ?\r\rBieżące dane zostaną "
                                "bezpowrotnie utracone !"),
                 MbYesNo | MbDefButton2) != IdYes)
    return;
  // Set before accept, so the flag is in place when the caller gets control back.
  restoreRequested_ = true;
  accept();
}

} // namespace dz
