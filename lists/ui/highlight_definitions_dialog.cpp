/*
 * Runs one modal dialog that either asks for a name under which to save a highlight, or offers the
 * stored definitions to choose from and delete. Instance must come first: it makes the dialog when
 * needed and points it at the caller's table. Execute then sets it up for one of the two modes and
 * returns the dialog's result; it neither stores nor applies a definition itself. In the reading
 * mode the list, the table's current record and the delete button are kept in step by FillList,
 * LocateDefinition and UpdateDeleteButton.
 */
#include "lists/ui/highlight_definitions_dialog.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ztable.h"
#include "lists/saved_highlights.h"
#include "platform/error.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace dz {

namespace {

// A QPointer turns null when the dialog is destroyed, so a later Instance makes a new one instead
// of using a dead pointer.
QPointer<TfrmPodswOdczyt> &TheDialog() {
  static QPointer<TfrmPodswOdczyt> dialog;
  return dialog;
}

int S(int v) {
  return ScaleToScreen(v);
}

} // namespace

TfrmPodswOdczyt *frmPodswOdczyt() {
  return TheDialog();
}

TfrmPodswOdczyt *TfrmPodswOdczyt::Instance(ZTable &definitions) {
  if (!TheDialog()) {
    TheDialog() = new TfrmPodswOdczyt(nullptr);
    // No parent window owns the dialog, so its deletion is tied to the end of the application.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, TheDialog(), &QObject::deleteLater);
  }
  // Set at each call, because the reused dialog would otherwise go on working with an earlier
  // caller's table.
  TheDialog()->Definitions = &definitions;
  return TheDialog();
}

TfrmPodswOdczyt::TfrmPodswOdczyt(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPodswOdczyt"));
  setWindowTitle(QStringLiteral("Zapis aktualnego podświetlenia"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  GroupBox = new QGroupBox(this);
  GroupBox->setGeometry(S(8), S(4), S(242), S(104));
  lblRejestr = new QLabel(GroupBox);
  lblRejestr->setObjectName(QStringLiteral("lblRejestr"));
  lblRejestr->setGeometry(S(10), S(14), S(220), S(17));
  eNazwa = new QLineEdit(GroupBox);
  eNazwa->setObjectName(QStringLiteral("eNazwa"));
  eNazwa->setMaxLength(12);
  eNazwa->setGeometry(S(10), S(34), S(220), S(22));
  cbDefinicja = new QComboBox(GroupBox);
  cbDefinicja->setObjectName(QStringLiteral("cbDefinicja"));
  // Takes the same place as eNazwa; Execute shows one of the two.
  cbDefinicja->setGeometry(S(10), S(34), S(220), S(22));
  lblRejestr->setBuddy(eNazwa);
  chkUserAll = new QCheckBox(QStringLiteral("Definicje wszystkich użytkowników"), GroupBox);
  chkUserAll->setObjectName(QStringLiteral("chkUserAll"));
  chkUserAll->setToolTip(QStringLiteral(
      "Zaznaczenie pola udostępnia definicje wszystkich użytkowników. Jeżeli pole nie jest zaznaczone, to "
      "widoczne są wyłącznie definicje bieżącego użytkownika."));
  chkUserAll->setGeometry(S(10), S(66), S(226), S(20));

  btnOk = new QPushButton(QStringLiteral("&Zapisz"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Anuluj"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnKasuj = new QPushButton(QStringLiteral("&Usuń"), this);
  btnKasuj->setObjectName(QStringLiteral("btnKasuj"));
  int y = 10;
  for (QPushButton *b : {btnOk, btnCancel, btnKasuj}) {
    b->setGeometry(S(258), S(y), S(92), S(25));
    y += 32;
  }
  // An auto-default button becomes the default one when it gets the focus. Turned off here, Enter
  // in the other controls stays with btnOk.
  btnCancel->setAutoDefault(false);
  btnKasuj->setAutoDefault(false);
  setFixedSize(S(358), S(116));

  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Wraps a handler so that an exception is reported over the dialog and does not escape into Qt's
  // signal delivery, which does not support that.
  auto guarded = [this](void (TfrmPodswOdczyt::*handler)()) {
    return [this, handler] {
      try {
        (this->*handler)();
      } catch (...) {
        ReportException(this);
      }
    };
  };
  connect(btnKasuj, &QPushButton::clicked, this, guarded(&TfrmPodswOdczyt::btnKasujClick));
  // activated comes only from the user's choice, not from filling the list in code, so code that
  // refills the list updates the delete button itself.
  connect(cbDefinicja, &QComboBox::activated, this, guarded(&TfrmPodswOdczyt::cbDefinicjaChange));
  connect(chkUserAll, &QCheckBox::clicked, this, guarded(&TfrmPodswOdczyt::chkUserAllClick));
}

int TfrmPodswOdczyt::Execute(const QString &windowName, bool saveMode) {
  // Kept for the button and check box handlers, which run while exec() is waiting and have no
  // other way to know the window.
  windowName_ = windowName;
  // The dialog is reused between modes, so each branch sets the texts and the visibility of the
  // controls again.
  if (saveMode) {
    lblRejestr->setText(QStringLiteral("Podaj nazwę"));
    btnOk->setText(QStringLiteral("&Zapisz"));
    setWindowTitle(QStringLiteral("Zapis definicji podświetlenia"));
    btnOk->setToolTip(
        QStringLiteral("Zapisuje definicję aktualnego stanu podświetleń rekordów w danym oknie."));
    cbDefinicja->hide();
    btnKasuj->hide();
    chkUserAll->hide();
  } else {
    lblRejestr->setText(QStringLiteral("Wybierz definicję"));
    btnOk->setText(QStringLiteral("&Odczytaj"));
    setWindowTitle(QStringLiteral("Odczyt definicji podświetlenia"));
    btnOk->setToolTip(QStringLiteral("Podświetla rekordy zgodnie z podaną definicją"));
    cbDefinicja->show();
    btnKasuj->show();
    chkUserAll->show();
    if (FillList(windowName) == 0) {
      // All users' definitions were already asked for, so there is nothing left to offer and the
      // dialog is not opened.
      if (chkUserAll->isChecked()) {
        WarningMsg(QStringLiteral("Brak definicji podświetleń w tym oknie."));
        return QDialog::Rejected;
      }
      // Still shown: the user may turn to the other users' definitions.
      WarningMsg(QStringLiteral("Brak definicji podświetleń w tym oknie dla bieżącego użytkownika."));
    }
    UpdateDeleteButton();
  }
  // isHidden tells whether the control itself was hidden. isVisible would be false for both modes
  // here when the dialog is not yet on the screen.
  eNazwa->setVisible(cbDefinicja->isHidden());
  lblRejestr->setBuddy(saveMode ? static_cast<QWidget *>(eNazwa) : cbDefinicja);
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  (saveMode ? static_cast<QWidget *>(eNazwa) : cbDefinicja)->setFocus();
  return exec();
}

// Returns the number of names listed, and 0 also when there is no open table. The last name is
// preselected: of three names, index 2.
int TfrmPodswOdczyt::FillList(const QString &windowName) {
  cbDefinicja->clear();
  if (!Definitions || !Definitions->isOpen())
    return 0;
  const ProgramVars &v = Vars();
  cbDefinicja->addItems(DefinitionNames(*Definitions, windowName, chkUserAll->isChecked(), v.UserNo));
  if (cbDefinicja->count() > 0)
    cbDefinicja->setCurrentIndex(cbDefinicja->count() - 1);
  return cbDefinicja->count();
}

bool TfrmPodswOdczyt::LocateDefinition(const QString &windowName) {
  if (!Definitions || !Definitions->isOpen())
    return false;
  // The dz:: prefix is needed, since this method's own name hides the free function. After success
  // the callers read the owner and name from the table's current record.
  return dz::LocateDefinition(*Definitions, windowName, cbDefinicja->currentText(), chkUserAll->isChecked(),
                              Vars().UserNo);
}

void TfrmPodswOdczyt::UpdateDeleteButton() {
  bool enabled = !cbDefinicja->currentText().isEmpty();
  // A name that cannot be found leaves the button enabled, and btnKasujClick then reports the
  // missing definition.
  if (enabled && LocateDefinition(windowName_)) {
    const ProgramVars &v = Vars();
    enabled = MayDeleteDefinition(Definitions->fieldByName(QStringLiteral("UserId")).asInteger(), v.UserNo,
                                  v.UserIsAdmin);
  }
  btnKasuj->setEnabled(enabled);
}

void TfrmPodswOdczyt::btnKasujClick() {
  // The definition is located again, because remove() below acts on the table's current record and
  // that must be the one chosen in the list.
  if (!LocateDefinition(windowName_)) {
    ErrorMsg(QStringLiteral("Brak definicji o nazwie") + cbDefinicja->currentText(), true,
             QStringLiteral("Błąd"));
    return;
  }
  const ProgramVars &v = Vars();
  // The right to delete is checked here as well, not left to the state of the button alone.
  if (!MayDeleteDefinition(Definitions->fieldByName(QStringLiteral("UserId")).asInteger(), v.UserNo,
                           v.UserIsAdmin))
    return;
  const QString name = Definitions->fieldByName(QStringLiteral("Nazwa")).asString();
  // "No" is the default answer, so a hasty Enter keeps the definition.
  if (ConfirmMsg(QStringLiteral("Na pewno chcesz usunąć definicję ") + name + QStringLiteral("?"),
                 MbYesNo + MbDefButton2) != IdYes)
    return;
  Definitions->remove();
  // The removed name has to leave the list, and another one may become selected with a different
  // owner, so the button is worked out again. An empty list disables it.
  FillList(windowName_);
  UpdateDeleteButton();
}

void TfrmPodswOdczyt::cbDefinicjaChange() {
  UpdateDeleteButton();
}

void TfrmPodswOdczyt::chkUserAllClick() {
  // The check box changes whose definitions are listed, and with them the selected name and the
  // right to delete it.
  FillList(windowName_);
  UpdateDeleteButton();
}

} // namespace dz
