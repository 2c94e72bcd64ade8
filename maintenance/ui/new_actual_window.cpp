/*
 * Shows what an SPX archive holds and puts its ticked parts back into the current data. ReadInfo
 * loads the archive's information into info_ and fills the list from it; Restore then packs the
 * same info_, the ticks and the password into one request for RunSpxRestore. The two are tied by
 * row order: row i of the list stands for info_.items[i]. readFile_ names the file info_ came
 * from, and a restore uses that name rather than the text in the edit field. The public flags tell
 * code outside the window how far things have got.
 */
#include "maintenance/ui/new_actual_window.h"

#include "foundation/dates.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/ui/help_key.h"
#include "maintenance/archive_host.h"
#include "platform/error.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dz {

TfrmNewActual *frmNewActual = nullptr;

namespace {
// The question mark is the sign Clear and ReadInfo also use for an unknown value, so a new window
// looks like one whose archive could not be read.
QLabel *Value(QWidget *parent, const char *name) {
  auto *l = new QLabel(QStringLiteral("?"), parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}
} // namespace

// hooks is moved into the window, but host is kept by reference and window as a plain pointer, so
// both must outlive the dialog.
TfrmNewActual::TfrmNewActual(ArchiveHost &host, RestoreHooks hooks, SqxWindow *window, QWidget *parent)
    : QDialog(parent), host_(host), hooks_(std::move(hooks)), window_(window) {
  frmNewActual = this;
  setObjectName(QStringLiteral("frmNewActual"));
  setWindowTitle(QStringLiteral("Odtwarzanie"));
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  auto *fileRow = new QHBoxLayout;
  FilenameEdit = new QLineEdit(host_.ArchiveFileName(), this);
  FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
  FilenameEdit->setMinimumWidth(360);
  FilenameBtn = new QPushButton(QStringLiteral("..."), this);
  fileRow->addWidget(FilenameEdit, 1);
  fileRow->addWidget(FilenameBtn);
  form->addRow(QStringLiteral("Plik archiwum"), fileRow);
  form->addRow(QStringLiteral("Zarchiwizowane przez:"), lblUser = Value(this, "lblUser"));
  form->addRow(QStringLiteral("Dnia:"), lblDate = Value(this, "lblDate"));
  form->addRow(QStringLiteral("O godzinie:"), lblTime = Value(this, "lblTime"));
  form->addRow(QStringLiteral("Z wersji nr:"), lblVersion = Value(this, "lblVersion"));
  Label5 = new QLabel(QStringLiteral("Hasło"), this);
  Password = new QLineEdit(this);
  Password->setObjectName(QStringLiteral("Password"));
  Password->setEchoMode(QLineEdit::Password);
  form->addRow(Label5, Password);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("Opis"), this));
  Opis = new QPlainTextEdit(this);
  Opis->setObjectName(QStringLiteral("Opis"));
  Opis->setReadOnly(true);
  Opis->setMaximumHeight(80);
  layout->addWidget(Opis);
  auto *group = new QGroupBox(QStringLiteral("Zawartość archiwum"), this);
  auto *groupLayout = new QVBoxLayout(group);
  CheckListBox = new QListWidget(group);
  CheckListBox->setObjectName(QStringLiteral("CheckListBox"));
  groupLayout->addWidget(CheckListBox);
  auto *selRow = new QHBoxLayout;
  btnSel = new QPushButton(QStringLiteral("Zaznacz wszystko"), group);
  btnUnsel = new QPushButton(QStringLiteral("Odznacz wszystko"), group);
  selRow->addWidget(btnSel);
  selRow->addWidget(btnUnsel);
  groupLayout->addLayout(selRow);
  layout->addWidget(group);
  auto *buttons = new QHBoxLayout;
  OKBtn = new QPushButton(QStringLiteral("Odtwarzaj"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  // There is nothing to restore until ReadInfo has put rows in the list; UpdateOk decides from
  // then on.
  OKBtn->setEnabled(false);
  CancelBtn = new QPushButton(QStringLiteral("Powrót"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  Label5->setVisible(false);
  Password->setVisible(false);

  connect(FilenameBtn, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Plik archiwum"),
                                                      QFileInfo(FilenameEdit->text()).path(),
                                                      QStringLiteral("Pliki archiwalne (*.spx)"));
    if (!file.isEmpty()) {
      FilenameEdit->setText(QDir::toNativeSeparators(file));
      ReadInfo(true);
    }
  });
  // editingFinished also fires when the field merely loses the focus; ReadInfo returns at once if
  // that file is the one already read.
  connect(FilenameEdit, &QLineEdit::editingFinished, this, [this] { ReadInfo(true); });
  connect(CheckListBox, &QListWidget::itemChanged, this, [this] { UpdateOk(); });
  connect(Password, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  // Each row that changes its state fires itemChanged, so the OK button follows through UpdateOk
  // without being set here.
  connect(btnSel, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < CheckListBox->count(); ++i)
      CheckListBox->item(i)->setCheckState(Qt::Checked);
  });
  connect(btnUnsel, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < CheckListBox->count(); ++i)
      CheckListBox->item(i)->setCheckState(Qt::Unchecked);
  });
  connect(OKBtn, &QPushButton::clicked, this, [this] { Restore(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmNewActual::~TfrmNewActual() {
  // Creating a second window redirects the global pointer to it; the older one must not wipe that
  // when it is destroyed.
  if (frmNewActual == this)
    frmNewActual = nullptr;
}

// Leaves readFile_ alone: ReadInfo resets it separately, because the two do not change together on
// every path.
void TfrmNewActual::Clear() {
  for (QLabel *l : {lblUser, lblDate, lblTime, lblVersion})
    l->setText(QStringLiteral("?"));
  CheckListBox->clear();
  Opis->clear();
  info_ = SpxInfo();
  OKBtn->setEnabled(false);
}

// Only the ticks count here. A wrong password does not disable the button; Restore reports it when
// the button is pressed.
void TfrmNewActual::UpdateOk() {
  bool any = false;
  for (int i = 0; i < CheckListBox->count(); ++i)
    any = any || CheckListBox->item(i)->checkState() == Qt::Checked;
  OKBtn->setEnabled(any);
}

void TfrmNewActual::ReadInfo(bool messages) {
  const QString file = QDir::fromNativeSeparators(FilenameEdit->text().trimmed());
  // Separators are unified and outer blanks trimmed before the comparison. An empty name is not
  // skipped, so it still gets its message below.
  if (file == readFile_ && !file.isEmpty())
    return;
  // The host learns the name even when the file turns out to be missing or unreadable.
  host_.SetArchiveFileName(FilenameEdit->text().trimmed());
  // Forgotten before the read, so that a failed attempt can be repeated with the same name.
  readFile_.clear();
  Clear();
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    if (messages)
      ErrorMsg(file.isEmpty() ? QStringLiteral("Nieokreślony plik archiwum")
                              : QStringLiteral("Taki plik nie istnieje"),
               true, QStringLiteral("Błąd"));
    return;
  }
  HourglassCursor hourglass;
  try {
    info_ = ReadSpxInfo(file, JoinPath(Vars().WorkDir, QStringLiteral("ARCHIWUM")), window_);
  } catch (const Error &e) {
    Clear();
    if (messages)
      ErrorMsg(e.text(), true, QStringLiteral("Błąd"));
    return;
  }
  // Set before the check for another program: such an archive counts as read, and leaving the
  // field again does not repeat the message.
  readFile_ = file;
  InfoRead = true;
  WantFkSwitch = false;
  // The list is still empty and the button disabled from Clear above; dropping info_ as well
  // leaves nothing of the foreign archive to restore.
  if (info_.otherProgram) {
    info_ = SpxInfo();
    if (messages)
      ErrorMsg(QStringLiteral("Archiwum z innego programu"), true, QStringLiteral("Błąd"));
    return;
  }
  // Adding a row and setting its flags and tick would each fire itemChanged; with the signals
  // blocked, UpdateOk runs once at the end.
  const QSignalBlocker block(CheckListBox);
  for (const SpxInfoItem &item : info_.items) {
    // One row for each item, in the same order; Restore looks items up by row number and relies on
    // this.
    auto *row = new QListWidgetItem(item.text, CheckListBox);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(Qt::Checked);
  }
  Opis->setPlainText(info_.description.join(QLatin1Char('\n')));
  lblUser->setText(info_.user.isEmpty() ? QStringLiteral("?") : info_.user);
  // The program's own date and time format, as the archive's header and every other window give them.
  lblDate->setText(info_.date.isValid() ? FormatDateDMY(info_.date) : QStringLiteral("?"));
  lblTime->setText(info_.time.isValid() ? info_.time.toString(QStringLiteral("HH:mm:ss"))
                                        : QStringLiteral("?"));
  lblVersion->setText(info_.version.isEmpty() ? QStringLiteral("?") : info_.version);
  QFont bold = lblVersion->font();
  // A bold version number warns that the archive comes from a version other than the running one.
  bold.setBold(info_.version != Vars().ProgramVersion);
  lblVersion->setFont(bold);
  Label5->setVisible(!info_.verifier.isEmpty());
  Password->setVisible(!info_.verifier.isEmpty());
  UpdateOk();
}

// A wrong password leaves the window open for another try, whereas a No to a question, a newer
// archive or a failed run closes it as rejected.
void TfrmNewActual::Restore() {
  if (!SpxPasswordMatches(info_, Password->text())) {
    ErrorMsg(QStringLiteral("Nieprawidłowe hasło"), true, QStringLiteral("Błąd"));
    return;
  }
  // The restore replaces the current data: No is the default answer.
  if (ConfirmMsg(QStringLiteral("Na pewno odtworzyć dane?"), MbYesNo | MbDefButton2) != IdYes) {
    reject();
    return;
  }
  bool convert = false;
  // Above zero means a newer archive, which is refused; below zero an older one, restored only
  // together with a conversion; zero goes straight on.
  const int family = CompareArchiveFamily(info_.version, Vars().ProgramVersion);
  if (family > 0) {
    ErrorMsg(QStringLiteral("Archiwum z nowszej wersji programu (") + info_.version + QLatin1Char(')'), true,
             QStringLiteral("Błąd"));
    reject();
    return;
  }
  if (family < 0) {
    if (ConfirmMsg(QStringLiteral("Zbiór archiwalny z innej wersji programu (") + info_.version +
                       QStringLiteral(")\r\nOdtworzyć dane i dokonać konwersji do aktualnej wersji?"),
                   MbYesNo | MbDefButton2) != IdYes) {
      reject();
      return;
    }
    convert = true;
  }
  SpxRestoreRequest r;
  r.archive = readFile_;
  r.info = info_;
  r.password = Password->text();
  r.convert = convert;
  // ticked gets an entry for unticked rows too, so its indexes match info.items: three rows with
  // the middle one cleared give true, false, true.
  for (int i = 0; i < CheckListBox->count(); ++i) {
    const bool ticked = CheckListBox->item(i)->checkState() == Qt::Checked;
    r.ticked.push_back(ticked);
    // The item with firm id 0 is the general data. The flag is set before the run starts, so code
    // called during the run can already read it.
    GeneralDataRestored = GeneralDataRestored || (ticked && info_.items.at(size_t(i)).firmId == 0);
  }
  if (convert && !QFileInfo::exists(RootMarkerFile(QStringLiteral("niewszystko.razem"))))
    WantFkSwitch = true;
  // Blocks clicks on the window while the restore runs; each exit below has to enable it again.
  setEnabled(false);
  try {
    HourglassCursor hourglass;
    RunSpxRestore(host_, r, hooks_, window_, &GeneralDataConverted);
  } catch (const Abort &) {
    setEnabled(true);
    reject();
    return;
  } catch (const std::exception &e) {
    // Every folder is as it was; the window closes without a restore.
    const auto *error = dynamic_cast<const Error *>(&e);
    // An Error carries its text as a QString; any other standard exception is read as UTF-8 from
    // what().
    ErrorMsg(QStringLiteral("Błąd. Odtwarzanie nie zakończyło się pomyślnie.\r\n") +
                 (error ? error->text() : QString::fromUtf8(e.what())),
             true, QStringLiteral("Błąd"));
    setEnabled(true);
    reject();
    return;
  }
  setEnabled(true);
  // Reached only when RunSpxRestore returned without throwing.
  RestoreDone = true;
  accept();
}

// The name offered at opening may point to no file yet, so this first read reports nothing.
void TfrmNewActual::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  ReadInfo(false);
}

void TfrmNewActual::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, kHelpContext))
    return;
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

// accept and reject both end here, so these two flags hold only while the window is open;
// RestoreDone and the general data flags survive for the caller.
void TfrmNewActual::done(int result) {
  InfoRead = false;
  WantFkSwitch = false;
  QDialog::done(result);
}

} // namespace dz
