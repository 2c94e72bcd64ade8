/*
 * Lets the user pick a printer, an envelope size and what to print, then gives the chosen size to
 * the current printer. The constructor fills the controls from the printer list and the settings.
 * Changing the printer rebuilds the size list, and Sizes stays parallel to the rows of cmbRozmiar,
 * so a row number finds its page size. OK runs Confirm, which writes the contract text and the
 * paper, before accept; done then stores the other choices, whether the dialog was accepted or
 * cancelled. The user's choices need both settings_ and its UserIni, while the contract needs
 * settings_ alone.
 */
#include "documents/ui/envelope_dialog.h"

#include "documents/envelopes.h"
#include "documents/ui/browse_window.h"
#include "foundation/settings.h"
#include "foundation/ui/control_helpers.h"
#include "lists/list_hooks.h"
#include "platform/printer_open.h"
#include "platform/printers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace dz {

namespace {

const QString kSection = QStringLiteral("Koperty");
const QString kContract = QStringLiteral("Koperta_umowa");
// The decimal number is the same grey packed as 0xDFDFDF; with three equal channels, red-first and
// blue-first packing give the same value.
const QColor kReadOnly(0xDF, 0xDF, 0xDF); // 14671839

} // namespace

// The empty result also serves as the filter of EnvelopeSizes: a paper whose code has no case here
// is not offered.
QString EnvelopeSizeName(int code) {
  switch (code) {
  case 19:
    return QStringLiteral("Koperta nr 9");
  case 20:
    return QStringLiteral("Koperta nr 10");
  case 21:
    return QStringLiteral("Koperta nr 11");
  case 22:
    return QStringLiteral("Koperta nr 12");
  case 23:
    return QStringLiteral("Koperta nr 14");
  case 27:
    return QStringLiteral("Koperta DL");
  case 28:
    return QStringLiteral("Koperta C5");
  case 29:
    return QStringLiteral("Koperta C3");
  case 30:
    return QStringLiteral("Koperta C4");
  case 31:
    return QStringLiteral("Koperta C6");
  case 32:
    return QStringLiteral("Koperta C6/C5");
  case 33:
    return QStringLiteral("Koperta B4");
  case 34:
    return QStringLiteral("Koperta B5");
  case 35:
    return QStringLiteral("Koperta B6");
  case 36:
    return QStringLiteral("Koperta włoska");
  case 37:
    return QStringLiteral("Koperta Monarch");
  case 38:
    return QStringLiteral("Koperta 6 3/4");
  default:
    return {};
  }
}

QVector<FormatDruku> EnvelopeSizes(const QString &printerName) {
  QList<QPageSize> standard;
  // Custom lies inside the id range but stands for no fixed paper, so it is stepped over.
  for (int id = 0; id <= int(QPageSize::LastPageSize); ++id)
    if (id != int(QPageSize::Custom))
      standard << QPageSize(QPageSize::PageSizeId(id));
  // Keeps the order of the input, and the first of two papers with one code wins. A4 has Windows
  // code 9, gets an empty name and is skipped; code 28 is kept as "Koperta C5".
  auto envelopesOf = [](const QList<QPageSize> &sizes) {
    QVector<FormatDruku> envelopes;
    for (const QPageSize &s : sizes) {
      // Codes 24-26 inside the range are sheets, not envelopes; a code named twice is shown once.
      const QString name = EnvelopeSizeName(s.windowsId());
      if (name.isEmpty() || std::any_of(envelopes.cbegin(), envelopes.cend(),
                                        [&](const FormatDruku &f) { return f.code == s.windowsId(); }))
        continue;
      envelopes << FormatDruku{s.windowsId(), name, s};
    }
    return envelopes;
  };
  // The PDF entry is recognised by its name and is not looked up among the system's printers.
  if (printerName == PdfPrinterName())
    return envelopesOf(standard);
  // A name the system does not know gives a null printer info with no sizes, so it also ends with
  // the standard list.
  const QVector<FormatDruku> own = envelopesOf(QPrinterInfo::printerInfo(printerName).supportedPageSizes());
  // A printer that names no envelope of its own is offered the standard ones.
  return own.isEmpty() ? envelopesOf(standard) : own;
}

// Neither pointer is owned and either may be null: without settings the boxes take their defaults
// and nothing is stored, and without a preview Confirm leaves out the saving of the paper.
TKopertyDlg::TKopertyDlg(Settings *settings, TBrowseF *preview, QWidget *parent)
    : QDialog(parent), settings_(settings), preview_(preview) {
  setObjectName(QStringLiteral("KopertyDlg"));
  setWindowTitle(QStringLiteral("Drukowanie kopert"));
  auto *root = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  cmbDrukarka = new QComboBox(this);
  cmbDrukarka->setObjectName(QStringLiteral("cmbDrukarka"));
  cmbRozmiar = new QComboBox(this);
  cmbRozmiar->setObjectName(QStringLiteral("cmbRozmiar"));
  form->addRow(QStringLiteral("Drukarka"), cmbDrukarka);
  form->addRow(QStringLiteral("Rozmiar koperty"), cmbRozmiar);
  root->addLayout(form);

  auto *range = new QGroupBox(QStringLiteral("Zakres"), this);
  range->setObjectName(QStringLiteral("rgpZakres"));
  auto *rangeLayout = new QHBoxLayout(range);
  auto *rangeGroup = new QButtonGroup(range);
  // The order matters: the button at index 1 is the one AllRows tests.
  const QString ranges[2] = {QStringLiteral("wybrana pozycja"), QStringLiteral("wszystkie pozycje")};
  for (int i = 0; i < 2; ++i) {
    rgpZakres[i] = new QRadioButton(ranges[i], range);
    rgpZakres[i]->setObjectName(QStringLiteral("rgpZakres_%1").arg(i));
    rangeGroup->addButton(rgpZakres[i], i);
    rangeLayout->addWidget(rgpZakres[i]);
  }
  rgpZakres[0]->setChecked(true);
  root->addWidget(range);

  auto *what = new QGroupBox(QStringLiteral("Drukuj na kopercie"), this);
  auto *whatLayout = new QHBoxLayout(what);
  cbxDaneFirmy = new QCheckBox(QStringLiteral("Nadawca"), what);
  cbxDaneFirmy->setObjectName(QStringLiteral("cbxDaneFirmy"));
  cbxAdres = new QCheckBox(QStringLiteral("Adresat"), what);
  cbxAdres->setObjectName(QStringLiteral("cbxAdres"));
  whatLayout->addWidget(cbxDaneFirmy);
  whatLayout->addWidget(cbxAdres);
  root->addWidget(what);

  auto *contract = new QGroupBox(QStringLiteral("Umowa z pocztą"), this);
  auto *contractLayout = new QVBoxLayout(contract);
  auto *contractRow = new QHBoxLayout;
  cbxUmowa = new QCheckBox(QStringLiteral("Drukuj"), contract);
  cbxUmowa->setObjectName(QStringLiteral("cbxUmowa"));
  cbxTylkoDoOdczytu = new QCheckBox(QStringLiteral("Tylko do odczytu"), contract);
  cbxTylkoDoOdczytu->setObjectName(QStringLiteral("cbxTylkoDoOdczytu"));
  contractRow->addWidget(cbxUmowa);
  contractRow->addStretch();
  contractRow->addWidget(cbxTylkoDoOdczytu);
  contractLayout->addLayout(contractRow);
  memUmowa = new QPlainTextEdit(contract);
  memUmowa->setObjectName(QStringLiteral("memUmowa"));
  contractLayout->addWidget(memUmowa);
  root->addWidget(contract);

  auto *buttons = new QDialogButtonBox(this);
  QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setDefault(true);
  QPushButton *cancel = buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  root->addWidget(buttons);
  // Confirm has to come before accept, which ends the dialog. Cancel goes straight to reject, so
  // it leaves the stored contract and the printer's paper alone.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Confirm();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // On showing: the printers, the three boxes, the firm's contract and the sizes.
  const QStringList printers = AvailablePrinters();
  cmbDrukarka->addItems(printers);
  // The index is looked up in the same list that filled the box, so it fits the rows.
  cmbDrukarka->setCurrentIndex(CurrentPrinterIndex(printers));
  // Without user settings the default itself is shown: sender and addressee ticked, contract not.
  auto flag = [this](const char *key, bool def) {
    return settings_ != nullptr && settings_->UserIni() != nullptr
               ? settings_->ReadUserBool(kSection, QString::fromLatin1(key), 1, def)
               : def;
  };
  cbxDaneFirmy->setChecked(flag("Nadawca", true));
  cbxAdres->setChecked(flag("Adresat", true));
  cbxUmowa->setChecked(flag("Drukuj", false));
  const QString stored = StoredContract();
  memUmowa->setPlainText(stored);
  // A stored text opens read-only, an empty one opens ready for typing.
  cbxTylkoDoOdczytu->setChecked(!stored.isEmpty());
  // Applied directly, because toggled is connected only below and would not report the state just
  // set.
  SetMemoReadOnly(memUmowa, !stored.isEmpty(), kReadOnly);
  connect(cbxTylkoDoOdczytu, &QCheckBox::toggled, this,
          [this](bool on) { SetMemoReadOnly(memUmowa, on, kReadOnly); });
  FillSizes();
  // The stored value is a row number, not a paper code, so it is checked against the list just
  // filled. With 5 sizes, 4 is taken, while 7 or the -1 stored for an empty list is ignored and
  // the box keeps its own row.
  const int kept = settings_ != nullptr && settings_->UserIni() != nullptr
                       ? settings_->ReadUserInteger(kSection, QStringLiteral("RozmiarKoperty"), 1, 0)
                       : 0;
  if (kept >= 0 && kept < cmbRozmiar->count())
    cmbRozmiar->setCurrentIndex(kept);
  // activated reports only a choice made by the user, so setting the index from code does not
  // switch the printer.
  connect(cmbDrukarka, &QComboBox::activated, this, [this](int i) { cmbDrukarkaChange(i); });
  resize(480, sizeHint().height());
}

// Returns the text as the memo shows it, so that Confirm can compare the two directly.
QString TKopertyDlg::StoredContract() const {
  if (settings_ == nullptr)
    return {};
  return ContractFromSetting(settings_->ReadProgramString(settings_->FirmSection(), kContract, QString()));
}

// Takes the printer's name from cmbDrukarka, which must already show the wanted one. clear() drops
// the earlier row, and the first size added becomes the current one.
void TKopertyDlg::FillSizes() {
  Sizes = EnvelopeSizes(cmbDrukarka->currentText());
  cmbRozmiar->clear();
  for (const FormatDruku &f : Sizes)
    cmbRozmiar->addItem(f.name);
}

// The index is a row of cmbDrukarka, whose items follow the order of AvailablePrinters(). The
// printer is switched at once, not on OK.
void TKopertyDlg::cmbDrukarkaChange(int index) {
  SetCurrentPrinter(AvailablePrinters(), index);
  FillSizes();
  // -1 means no row; Confirm then sets no paper.
  cmbRozmiar->setCurrentIndex(Sizes.isEmpty() ? -1 : 0);
}

bool TKopertyDlg::AllRows() const {
  return rgpZakres[1]->isChecked();
}

// An empty memo gives a list of one empty line, not an empty list.
QStringList TKopertyDlg::ContractLines() const {
  return memUmowa->toPlainText().split(QLatin1Char('\n'));
}

void TKopertyDlg::Confirm() {
  const QString text = memUmowa->toPlainText();
  // Unchanged text is not written again; clearing a stored text counts as a change and is written.
  if (settings_ != nullptr && text != StoredContract())
    settings_->WriteProgramString(settings_->FirmSection(), kContract, ContractToSetting(text));
  // The preview saves the paper before KeepPaperSize replaces it; in the other order the envelope
  // would be saved as the paper to return to.
  if (preview_ != nullptr)
    preview_->SavePaperSize();
  const int at = cmbRozmiar->currentIndex();
  if (at >= 0 && at < Sizes.size())
    KeepPaperSize(CurrentPrinterName(), Sizes[at].size);
}

// accept and reject both end here, so Cancel also keeps the size row and the three boxes. The
// range is not stored, so a new dialog starts with the chosen row. The base call comes last
// because it closes the dialog.
void TKopertyDlg::done(int result) {
  if (settings_ != nullptr && settings_->UserIni() != nullptr) {
    settings_->WriteUserInteger(kSection, QStringLiteral("RozmiarKoperty"), 1, cmbRozmiar->currentIndex());
    settings_->WriteUserBool(kSection, QStringLiteral("Nadawca"), 1, cbxDaneFirmy->isChecked());
    settings_->WriteUserBool(kSection, QStringLiteral("Adresat"), 1, cbxAdres->isChecked());
    settings_->WriteUserBool(kSection, QStringLiteral("Drukuj"), 1, cbxUmowa->isChecked());
  }
  QDialog::done(result);
}

void TKopertyDlg::keyPressEvent(QKeyEvent *event) {
  // The help hook is optional; while it is unset, F1 goes to QDialog like other keys. The base
  // call is also what keeps Enter and Escape working.
  if (event->key() == Qt::Key_F1 && ListHooks().callHelp) {
    ListHooks().callHelp(0);
    return;
  }
  QDialog::keyPressEvent(event);
}

} // namespace dz
