/*
 * Collects the choices for an SPX archive and runs the archiving from the same window. PrepareShow
 * fills the fields from the user's settings, the change handlers keep the OK button in step with
 * them, and Archive checks the file name, builds the request, saves the choices and calls
 * RunSpxArchive. The list and firms_ are linked by position: row 0 is the general data and row i
 * is firms_[i - 1]. Refusals before the run leave the window open for a correction; once the run
 * has been tried the window closes, and Archived holds the outcome.
 */
#include "maintenance/ui/new_archiv_window.h"

#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "foundation/ui/help_key.h"
#include "foundation/user_secrets.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/ui/archiv_window.h"
#include "maintenance/ui/sqx_form.h"
#include "platform/error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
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

namespace {
// PrepareShow reads and Archive writes under this section, which is how the choices of one run
// return in the next.
const QString kSection = QStringLiteral("frmNewArchiv");
constexpr int kHelpContext = 140100;
} // namespace

// Builds and connects the controls only; the values, the list rows among them, arrive in
// PrepareShow.
TfrmNewArchiv::TfrmNewArchiv(ArchiveHost &host, std::vector<ArchiveFirm> firms, QWidget *parent)
    : QDialog(parent), host_(host), firms_(std::move(firms)) {
  setObjectName(QStringLiteral("frmNewArchiv"));
  setWindowTitle(QStringLiteral("Archiwizacja"));
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  auto *fileRow = new QHBoxLayout;
  FilenameEdit = new QLineEdit(this);
  FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
  FilenameEdit->setMinimumWidth(360);
  FilenameBtn = new QPushButton(QStringLiteral("..."), this);
  fileRow->addWidget(FilenameEdit, 1);
  fileRow->addWidget(FilenameBtn);
  form->addRow(QStringLiteral("Plik archiwum"), fileRow);
  ComboBoxVolSiz = new QComboBox(this);
  ComboBoxVolSiz->setObjectName(QStringLiteral("ComboBoxVolSiz"));
  ComboBoxVolSiz->addItems(VolumeSizeTexts());
  form->addRow(QStringLiteral("Rozmiar woluminu"), ComboBoxVolSiz);
  layout->addLayout(form);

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

  layout->addWidget(new QLabel(QStringLiteral("Opis"), this));
  Opis = new QPlainTextEdit(this);
  // Only a hint: an archive nobody described keeps no description.
  Opis->setPlaceholderText(QStringLiteral("Proszę opisać to archiwum ..."));
  Opis->setObjectName(QStringLiteral("Opis"));
  Opis->setMaximumHeight(80);
  layout->addWidget(Opis);
  // Password and Retype are null until this call sets them; the connections below and SetRunning
  // need both.
  AddArchivePasswordRows(*this, *layout, Password, Retype);
  CheckBox3 = new QCheckBox(QStringLiteral("Zapamiętaj hasło"), this);
  CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
  chkPack = new QCheckBox(QStringLiteral("Odzyskaj miejsce po usuniętych rekordach"), this);
  chkPack->setObjectName(QStringLiteral("chkPack"));
  chkAddDate = new QCheckBox(QStringLiteral("Dodaj datę do nazwy pliku"), this);
  chkAddDate->setObjectName(QStringLiteral("chkAddDate"));
  chkCoherence = new QCheckBox(QStringLiteral("Weryfikuj spójność danych"), this);
  chkCoherence->setObjectName(QStringLiteral("chkCoherence"));
  for (QCheckBox *c : {CheckBox3, chkPack, chkAddDate, chkCoherence})
    layout->addWidget(c);
  auto *buttons = new QHBoxLayout;
  OKBtn = new QPushButton(QStringLiteral("Archiwizuj"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Powrót"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  connect(CheckListBox, &QListWidget::itemChanged, this, [this] { UpdateByList(); });
  connect(btnSel, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < CheckListBox->count(); ++i)
      CheckListBox->item(i)->setCheckState(Qt::Checked);
    OKBtn->setEnabled(true);
  });
  connect(btnUnsel, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < CheckListBox->count(); ++i)
      CheckListBox->item(i)->setCheckState(Qt::Unchecked);
    OKBtn->setEnabled(false);
  });
  connect(Password, &QLineEdit::textChanged, this, &TfrmNewArchiv::UpdateByPassword);
  connect(Retype, &QLineEdit::textChanged, this, &TfrmNewArchiv::UpdateByRetype);
  connect(FilenameEdit, &QLineEdit::textChanged, this, &TfrmNewArchiv::UpdateByRetype);
  connect(FilenameBtn, &QPushButton::clicked, this, [this] {
    // The dialog's own overwrite question is switched off because Archive asks it for typed and
    // chosen names alike; otherwise the user would answer twice.
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("Plik archiwum"), FilenameEdit->text(),
        QStringLiteral("Pliki archiwalne (*.spx)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty())
      FilenameEdit->setText(QDir::toNativeSeparators(chosen));
  });
  connect(OKBtn, &QPushButton::clicked, this, &TfrmNewArchiv::Archive);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// prepared_ limits the filling to one time, so showing the window again, or after a direct call of
// PrepareShow, keeps what has been changed since.
void TfrmNewArchiv::showEvent(QShowEvent *event) {
  if (!prepared_)
    PrepareShow();
  QDialog::showEvent(event);
}

void TfrmNewArchiv::PrepareShow() {
  prepared_ = true;
  Settings &s = host_.settings();
  chkCoherence->setChecked(false);
  chkCoherence->hide();
  chkAddDate->setChecked(s.ReadUserBool(kSection, QStringLiteral("AddDate"), 1, true));
  // Remembered so that Archive can return to it before it resolves a relative file name.
  folder_ = QDir::currentPath();
  QString name = host_.ArchiveFileName();
  // With no name from the host, the program's own base name is used in the home folder: dz.exe
  // gives dz.spx.
  if (name.isEmpty())
    name = QDir::toNativeSeparators(
        QDir::home().filePath(QFileInfo(Vars().ExeName).completeBaseName() + QStringLiteral(".spx")));
  if (chkAddDate->isChecked())
    name = NameWithTodaysMark(name, Today, Vars().mainCurDate);
  FilenameEdit->setText(name);
  {
    // Keeps itemChanged from running UpdateByList for each half-built row; the button is settled
    // further down.
    const QSignalBlocker block(CheckListBox);
    CheckListBox->clear();
    auto add = [this](const QString &text) {
      auto *item = new QListWidgetItem(text, CheckListBox);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Checked);
    };
    // The general data must be added first: Archive takes row 0 for it and shifts the firms by
    // one.
    add(QStringLiteral("Dane ogólne"));
    for (const ArchiveFirm &firm : firms_)
      add(SpxItemText(firm));
  }
  CheckBox3->setChecked(s.ReadUserBool(kSection, QStringLiteral("Zapamietaj haslo"), 1, true));
  // The remembered password goes into both fields, so the two match without retyping.
  if (CheckBox3->isChecked()) {
    const QString remembered = ReadUserSecret(s, kSection, QStringLiteral("Password"));
    Password->setText(remembered);
    Retype->setText(remembered);
  }
  // A stored index outside the list is pulled to its nearest end: with five sizes, 9 becomes 4 and
  // -2 becomes 0.
  ComboBoxVolSiz->setCurrentIndex(std::clamp(s.ReadUserInteger(kSection, QStringLiteral("VolSize"), 1, 0), 0,
                                             ComboBoxVolSiz->count() - 1));
  // Setting the file name above ran UpdateByRetype while the list was still empty and so disabled
  // the button; this decides again with the rows in place.
  OKBtn->setEnabled(CheckedCount() > 0);
  chkPack->setChecked(s.ReadUserBool(kSection, QStringLiteral("Pack"), 1, false));
}

int TfrmNewArchiv::CheckedCount() const {
  int n = 0;
  for (int i = 0; i < CheckListBox->count(); ++i)
    if (CheckListBox->item(i)->checkState() == Qt::Checked)
      ++n;
  return n;
}

void TfrmNewArchiv::UpdateByList() {
  OKBtn->setEnabled(CheckedCount() > 0);
}

// A non-empty password disables the button even if it equals Retype already; the comparison is
// left to UpdateByRetype, which runs when Retype changes. An empty password needs no retyping.
void TfrmNewArchiv::UpdateByPassword() {
  OKBtn->setEnabled(Password->text().isEmpty() && !FilenameEdit->text().isEmpty() && CheckedCount() > 0);
}

// Also serves changes of the file name. Without a password the content of Retype does not matter;
// with one, "abc" needs exactly "abc", as the comparison is case-sensitive.
void TfrmNewArchiv::UpdateByRetype() {
  OKBtn->setEnabled((Password->text().isEmpty() || Password->text() == Retype->text()) &&
                    !FilenameEdit->text().isEmpty() && CheckedCount() > 0);
}

void TfrmNewArchiv::SetRunning(bool running) {
  for (QWidget *w :
       std::initializer_list<QWidget *>{CheckListBox, btnSel, btnUnsel, Opis, Password, Retype, CheckBox3,
                                        FilenameEdit, FilenameBtn, ComboBoxVolSiz, OKBtn, CancelBtn})
    w->setEnabled(!running);
  // The loop has just enabled the OK button regardless of the fields, so the rules are applied
  // again.
  if (!running)
    UpdateByRetype();
}

// The order matters: the name gets its date mark and extension first, then the file is tested, and
// only then are the request built and the settings written.
void TfrmNewArchiv::Archive() {
  QDir::setCurrent(folder_);
  SetRunning(true);
  // The destructor enables the controls again on each way out, the early returns included.
  struct Enable {
    TfrmNewArchiv *w;
    ~Enable() { w->SetRunning(false); }
  } enable{this};

  QString name = StripOuterQuotes(FilenameEdit->text().trimmed());
  if (name.isEmpty()) {
    ErrorMsg(QStringLiteral("Nieokreślony plik archiwum"));
    return;
  }
  // The name is left as it is when it already bears the mark of today or of the program's current
  // date.
  if (chkAddDate->isChecked() && !name.contains(DateMark(Today)) &&
      !(Vars().mainCurDate.isValid() && name.contains(DateMark(Vars().mainCurDate)))) {
    if (HasDateMark(name)) {
      // Quotes the seven characters from the first bracket in the question. Yes keeps the other
      // date's mark and adds no second one; No goes back to the window.
      const QString mark = name.mid(name.indexOf(QLatin1Char('[')), 7);
      if (ConfirmMsg(QStringLiteral("W nazwie pliku znajduje się oznaczenie innej daty ") + mark +
                         QStringLiteral(" niż data bieżąca i systemowa. Kontynuować?"),
                     MbYesNo | MbDefButton2) != IdYes)
        return;
    } else {
      name = PutDateMark(name, Today);
    }
  }
  // Only the last part of the path is examined, so a dot in a folder name does not count:
  // kopie.2/dane becomes kopie.2/dane.spx, while dane.zip stays unchanged.
  if (!QFileInfo(name).fileName().contains(QLatin1Char('.')))
    name += QStringLiteral(".spx");
  const QString path = QDir::fromNativeSeparators(name);

  // Whether the file can be written, asked before any table closes.
  bool created = false;
  auto refuse = [&] {
    QString text =
        QStringLiteral("Brak dostępu do pliku ") + QDir::toNativeSeparators(path) + QLatin1Char('.');
    if (name.startsWith(QLatin1String("A:"), Qt::CaseInsensitive) ||
        name.startsWith(QLatin1String("B:"), Qt::CaseInsensitive))
      text += QStringLiteral("\rWłóż dyskietkę i spróbuj ponownie.");
    ErrorMsg(text);
  };
  if (QFileInfo::exists(path)) {
    if (ConfirmMsg(QStringLiteral("Plik ") + name + QStringLiteral(" już istnieje. Nadpisać go?"),
                   MbYesNo | MbDefButton2) != IdYes)
      return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      refuse();
      return;
    }
  } else {
    // Opening for writing creates the file, empty, and f closes it at the end of this block,
    // before the archiver needs it.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
      refuse();
      return;
    }
    // Tells the handlers below that the file is this run's own; a file that was there before must
    // not be deleted by them.
    created = true;
  }

  std::vector<SpxContentItem> items;
  for (int i = 0; i < CheckListBox->count(); ++i) {
    if (CheckListBox->item(i)->checkState() != Qt::Checked)
      continue;
    // Row 0 gets firm id 0, and row 2, for example, takes its id from firms_[1].
    items.push_back({i, i == 0 ? 0 : firms_[size_t(i - 1)].id, CheckListBox->item(i)->text()});
  }
  SpxRequest request;
  request.target = path;
  request.items = items;
  if (!Opis->toPlainText().isEmpty())
    request.description = Opis->toPlainText().split(QLatin1Char('\n'));
  request.password = Password->text();
  request.volumeIndex = ComboBoxVolSiz->currentIndex();
  request.pack = chkPack->isChecked();
  // Rows are gathered from the top, so the general data can only be the first item.
  const bool general = !items.empty() && items.front().firmId == 0;
  // The question makes sense only for the general data plus one firm out of several. With three
  // firms the list has four rows, and ticking rows 0 and 2 asks; with a single firm there is
  // nothing to narrow down.
  if (general && items.size() == 2 && CheckListBox->count() > 2)
    request.singleFirm =
        ConfirmMsg(QStringLiteral("Czy chcesz zarchiwizować dane ogólne dotyczące tylko wybranej firmy?"),
                   MbYesNo | MbDefButton2) == IdYes;

  host_.SetArchiveFileName(name.left(80));
  Settings &s = host_.settings();
  // The choices are saved before the archiving starts, so they are kept even if it fails or is
  // stopped.
  try {
    s.WriteUserBool(kSection, QStringLiteral("Zapamietaj haslo"), 1, CheckBox3->isChecked());
    // With the box cleared an empty text is written in place of the password, so the one from an
    // earlier run is not kept.
    WriteUserSecret(s, kSection, QStringLiteral("Password"),
                    CheckBox3->isChecked() ? Password->text() : QString());
    s.WriteUserInteger(kSection, QStringLiteral("VolSize"), 1, ComboBoxVolSiz->currentIndex());
    s.WriteUserBool(kSection, QStringLiteral("Pack"), 1, chkPack->isChecked());
    s.WriteUserBool(kSection, QStringLiteral("AddDate"), 1, chkAddDate->isChecked());
    TSQXForm window(this);
    RunSpxArchive(host_, request, &window);
    Archived = true;
    InfoMsg(QStringLiteral("OK. Archiwizacja zakończona pomyślnie"));
  } catch (const Error &e) {
    // An empty file made only to test the access does not stay to be taken for an archive.
    if (created && QFileInfo(path).size() == 0)
      QFile::remove(path);
    ErrorMsg(e.text());
  } catch (const Abort &) {
    // A stopped run gets the same cleanup as a failed one but shows no message. A file that
    // already has content is left in place.
    if (created && QFileInfo(path).size() == 0)
      QFile::remove(path);
  }
  // Archived is set only after RunSpxArchive has returned, so an error or a stop closes the window
  // as rejected.
  done(Archived ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmNewArchiv::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, kHelpContext))
    return;
  QDialog::keyPressEvent(event);
}

} // namespace dz
