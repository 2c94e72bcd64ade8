/*
 * Edits one user's text-mode print settings through a dialog and a table of printer drivers. The
 * constructor builds the controls, then opens the driver table and fills both lists, since
 * FormShow later looks up the stored choices in them. Each show reads the settings into the
 * controls, and OKBtnClick gathers them into a fresh record, writes it and closes the window only
 * if the write succeeded. The driver button hands over to the ShowPinDrivers hook and afterwards
 * reloads the list from the same table.
 */
#include "shell/ui/pin_print_settings_window.h"

#include "data/pin_drivers.h"
#include "data/tdm.h"
#include "documents/pin_print_settings.h"
#include "foundation/exception_handler.h"
#include "foundation/help.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/help_key.h"
#include "platform/error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace dz {

// Empty until another part of the program assigns it. It has to be set before a window is
// constructed, because the constructor decides just once whether the button is enabled.
std::function<void(QWidget *parent)> TfrmIglowo::ShowPinDrivers;

namespace {

// Makes a number field limited to 0 to 9999. QSpinBox pulls a value set from outside into that
// range, so a stored -5 would appear as 0, and OK would then write 0 back.
QSpinBox *Spin(QWidget *parent, const char *name, const QString &hint) {
  auto *s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(0, 9999);
  s->setToolTip(hint);
  return s;
}

} // namespace

TfrmIglowo::TfrmIglowo(Settings &settings, QWidget *parent) : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("frmIglowo"));
  setWindowTitle(QStringLiteral("Wydruki igłowe - tryb znakowy"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

  Ustawienia = new QGroupBox(QStringLiteral(" Ustawienia "), this);
  PinPrtWidth = Spin(Ustawienia, "PinPrtWidth",
                     QStringLiteral("Liczba znaków, które mieszczą się na kartce w jednej linii"));
  PinPrtHeight = Spin(Ustawienia, "PinPrtHeight",
                      QStringLiteral("Liczba wierszy, które mieszczą się na jednej stronie. "));
  cmbStandard = new QComboBox(Ustawienia);
  cmbStandard->setObjectName(QStringLiteral("cmbStandard"));
  LMargin = Spin(Ustawienia, "LMargin", {});
  cmbStronaKodowa = new QComboBox(Ustawienia);
  cmbStronaKodowa->setObjectName(QStringLiteral("cmbStronaKodowa"));
  WysuwKoncowy = Spin(Ustawienia, "WysuwKoncowy",
                      QStringLiteral("Dodatkowy wysuw papieru po wydrukowaniu dokumentu (w znakach)"));
  cbxFillPage = new QCheckBox(QStringLiteral("Dopełnij automatycznie do końca strony"), Ustawienia);
  cbxFillPage->setObjectName(QStringLiteral("cbxFillPage"));
  cbxPoziomeLinie = new QCheckBox(QStringLiteral("Pomiń linie rozdzielające w tabelach"), Ustawienia);
  cbxPoziomeLinie->setObjectName(QStringLiteral("cbxPoziomeLinie"));
  cbxNieStronicuj = new QCheckBox(QStringLiteral("Drukuj bez odstępów między stronami"), Ustawienia);
  cbxNieStronicuj->setObjectName(QStringLiteral("cbxNieStronicuj"));
  btnPinDrivers = new QPushButton(QStringLiteral("Sterowniki drukarek"), Ustawienia);
  btnPinDrivers->setObjectName(QStringLiteral("btnPinDrivers"));
  btnPinDrivers->setToolTip(QStringLiteral("Edycja sekwencji sterujących dla konkretnych typów drukarek "));
  btnPinDrivers->setEnabled(static_cast<bool>(ShowPinDrivers));

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Szerokość (w znakach)"), PinPrtWidth);
  form->addRow(QStringLiteral("Wysokość (w znakach)"), PinPrtHeight);
  auto *driverRow = new QHBoxLayout;
  driverRow->addWidget(cmbStandard, 1);
  driverRow->addWidget(btnPinDrivers);
  form->addRow(QStringLiteral("Sterownik"), driverRow);
  form->addRow(QStringLiteral("Lewy margines (w znakach)"), LMargin);
  form->addRow(QStringLiteral("Standard polskich liter"), cmbStronaKodowa);
  form->addRow(QStringLiteral("Dodatkowy wysuw"), WysuwKoncowy);
  auto *group = new QVBoxLayout(Ustawienia);
  group->addLayout(form);
  for (QCheckBox *box : {cbxFillPage, cbxPoziomeLinie, cbxNieStronicuj})
    group->addWidget(box);

  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Anuluj"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  connect(OKBtn, &QPushButton::clicked, this, &TfrmIglowo::OKBtnClick);
  // Cancelling writes nothing; the typed values are replaced by the stored ones at the next show.
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnPinDrivers, &QPushButton::clicked, this, &TfrmIglowo::btnPinDriversClick);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Ustawienia);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The table is set up before it is opened and read for names only once it is open. It stays a
  // member, because btnPinDriversClick refreshes it later.
  SetUpPinDriversTable(drivers_);
  OpenPinDrivers(drivers_, DM);
  cmbStandard->addItems(PinDriverNames(drivers_));
  cmbStronaKodowa->addItems(PinCodePageNames());
}

void TfrmIglowo::showEvent(QShowEvent *event) {
  FormShow();
  QDialog::showEvent(event);
}

void TfrmIglowo::FormShow() {
  const PinPrintSettings s = ReadPinPrintSettings(settings_);
  PinPrtWidth->setValue(s.width);
  PinPrtHeight->setValue(s.height);
  // A driver that is no longer in the table leaves the list without a choice.
  cmbStandard->setCurrentIndex(cmbStandard->findText(s.driver, Qt::MatchExactly));
  LMargin->setValue(s.leftMargin);
  // The code page is kept as a position in the list, so it must be checked against the list's
  // length: with three entries 0 to 2 select one, while 3 or -1 leave the list without a choice.
  cmbStronaKodowa->setCurrentIndex(s.codePage >= 0 && s.codePage < cmbStronaKodowa->count() ? s.codePage
                                                                                            : -1);
  WysuwKoncowy->setValue(s.extraFeed);
  cbxFillPage->setChecked(s.fillPage);
  cbxPoziomeLinie->setChecked(s.noSeparatorLines);
}

void TfrmIglowo::OKBtnClick() {
  PinPrintSettings s;
  s.width = PinPrtWidth->value();
  s.height = PinPrtHeight->value();
  // No choice is stored as an empty name. FormShow finds no such entry next time and leaves the
  // list unselected again.
  s.driver = cmbStandard->currentIndex() >= 0 ? cmbStandard->currentText() : QString();
  s.leftMargin = LMargin->value();
  // Is -1 when nothing is chosen, which FormShow accepts and shows as no choice.
  s.codePage = cmbStronaKodowa->currentIndex();
  s.extraFeed = WysuwKoncowy->value();
  s.fillPage = cbxFillPage->isChecked();
  s.noSeparatorLines = cbxPoziomeLinie->isChecked();
  try {
    WritePinPrintSettings(settings_, s);
  } catch (...) {
    // The window stays open with the user's choice; the handler has shown why nothing was stored.
    ReportException(this);
    return;
  }
  accept();
}

void TfrmIglowo::btnPinDriversClick() {
  // Asked again at the click, since calling an empty std::function would throw.
  if (!ShowPinDrivers)
    return;
  ShowPinDrivers(this);
  // The register may have added, renamed or deleted drivers: the list offers what is there now.
  const QString chosen = cmbStandard->currentText();
  // The choice is remembered by name because positions may shift. If the refresh throws, the list
  // has not been cleared yet and keeps its old entries. After a successful reload a driver that
  // kept its name is selected again, while for a renamed or deleted one findText gives -1 and the
  // user has to choose anew.
  try {
    drivers_.refresh();
    cmbStandard->clear();
    cmbStandard->addItems(PinDriverNames(drivers_));
    cmbStandard->setCurrentIndex(cmbStandard->findText(chosen, Qt::MatchExactly));
  } catch (const std::exception &) {
    ReportException(this);
  }
}

void TfrmIglowo::keyPressEvent(QKeyEvent *event) {
  // A key that HelpKey takes goes no further; the rest must reach QDialog, which closes the window
  // on Esc and presses the default button on Enter.
  if (HelpKey(event, this, kHelpContext))
    return;
  QDialog::keyPressEvent(event);
}

} // namespace dz
