/*
 * Shows a notice of what the current print configuration will produce, with a button to the
 * parameter dialog and a box to stop the notice. Execute lends the caller's configuration to the
 * dialog while it is open; the button edits that object in place and refreshes the notice. The box
 * is evaluated in done, when the dialog closes.
 */
#include "printing/ui/print_config_message.h"

#include "data/przdm.h"
#include "data/transfer_fields.h"
#include "foundation/exception_handler.h"
#include "foundation/settings.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ztable.h"
#include "platform/error.h"
#include "printing/print_config.h"
#include "printing/print_ops.h"
#include "printing/ui/print_ops_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dz {

// transfers may be null, in which case CurrentKind turns to the table of the global PrzDM.
TPrintConfigMessageF::TPrintConfigMessageF(Settings &settings, ZTable *transfers, QWidget *parent)
    : QDialog(parent), settings_(settings), transfers_(transfers) {
  setObjectName(QStringLiteral("PrintConfigMessageF"));
  setWindowTitle(QStringLiteral("Konfiguracja wydruków"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  // A starting text only: Execute replaces it with the notice for the given configuration before
  // showing the dialog.
  Label1 = new QLabel(
      QStringLiteral(
          "Zostanie wydrukowane polecenie przelewu (wpłaty) na 2 czystych kartkach papieru (2 "
          "odcinki na stronie). Formularz zostanie wydrukowany w kolorze czerwonym (jeśli drukarka "
          "potrafi drukować w kolorze).\n\nJeśli chcesz wydrukować na jednej czystej kartce 4 odcinki "
          "lub tylko nadrukować treść przelewu na kartkach z gotowym fomularzem lub zmienić inne "
          "ustawienia wydruku kliknij w przycisk:"),
      this);
  Label1->setObjectName(QStringLiteral("Label1"));
  // Word wrap with a fixed width lets the label's height follow the text, and the fixed-size
  // layout below adapts the window when the notice changes.
  Label1->setWordWrap(true);
  Label1->setFixedWidth(420);
  ParametryBtn = new QPushButton(QStringLiteral("&Parametry wydruku"), this);
  ParametryBtn->setObjectName(QStringLiteral("ParametryBtn"));
  Label2 = new QLabel(QStringLiteral("Parametry wydruku możesz zmienić w każdej chwili poleceniem "
                                     "Ustawienia-Przelewy w menu głównym programu."),
                      this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setWordWrap(true);
  Label2->setFixedWidth(420);
  NiePokazujBox = new QCheckBox(QStringLiteral("&Nie pokazuj więcej tego komunikatu"), this);
  NiePokazujBox->setObjectName(QStringLiteral("NiePokazujBox"));
  ZamknijBtn = new QPushButton(QStringLiteral("&Zamknij"), this);
  ZamknijBtn->setObjectName(QStringLiteral("ZamknijBtn"));
  ZamknijBtn->setDefault(true);
  connect(ParametryBtn, &QPushButton::clicked, this, &TPrintConfigMessageF::ParametryBtnClick);
  connect(ZamknijBtn, &QPushButton::clicked, this, &QDialog::accept);

  auto *parametry = new QHBoxLayout;
  parametry->addStretch();
  parametry->addWidget(ParametryBtn);
  parametry->addStretch();
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(NiePokazujBox);
  bottom->addStretch();
  bottom->addWidget(ZamknijBtn);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addLayout(parametry);
  layout->addWidget(Label2);
  layout->addLayout(bottom);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TPrintConfigMessageF::Execute(TPrintPrzelCfg &cfg) {
  // Borrowed only while exec runs and cleared afterwards, so no pointer to the caller's object is
  // left behind.
  cfg_ = &cfg;
  Label1->setText(PrintConfigNotice(cfg));
  const int result = exec();
  cfg_ = nullptr;
  return result;
}

int TPrintConfigMessageF::CurrentKind() const {
  // The table passed in comes first, then the one of PrzDM if that exists, else none.
  ZTable *t = transfers_ ? transfers_ : (PrzDM ? &PrzDM->NPrzelewT : nullptr);
  // Only an open table with rows has a current transfer to take the kind from. Otherwise the
  // configuration's own kind is used, and 0 when no configuration is lent.
  if (t != nullptr && t->isOpen() && !t->isEmpty())
    return t->fieldByName(tf::Kind).asInteger();
  return cfg_ ? cfg_->Kind() : 0;
}

void TPrintConfigMessageF::ParametryBtnClick() {
  // Without a running Execute there is nothing to edit.
  if (cfg_ == nullptr)
    return;
  // This is a slot called from Qt's event loop, which exceptions must not cross, so errors are
  // reported here and the notice stays open.
  try {
    // The configuration is passed by reference, so changes reach the object the caller gave to
    // Execute.
    TPrintOpsF::Instance(settings_)->EditConfig(CurrentKind(), *cfg_);
    // The notice tells what the parameters now print.
    Label1->setText(PrintConfigNotice(*cfg_));
  } catch (...) {
    ReportException(this);
  }
}

// accept, reject and the window's close button all end here, so a ticked box counts however the
// dialog is closed.
void TPrintConfigMessageF::done(int result) {
  // An unticked box writes nothing and leaves the stored setting as it was; a ticked one stores
  // false.
  if (NiePokazujBox->isChecked()) {
    try {
      settings_.WriteUserBool(TPrintPrzelCfg::kBaseSection, QStringLiteral("ShowPrintConfigMessage"), 1,
                              false);
    } catch (...) {
      ReportException(this);
    }
  }
  // Stands outside the try, so the dialog closes even when the setting could not be written.
  QDialog::done(result);
}

} // namespace dz
