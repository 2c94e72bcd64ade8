/*
 * Shows the firm's bank accounts as a grid with a record page and lets the user mark one as
 * default or pick its bank. The constructor builds the controls and records their fields,
 * BeforeShow attaches the accounts table to the window and to those controls, and FormShow then
 * connects the bank combo, which needs the table open. Scroll messages of the table refresh the
 * caption. The combo's register click goes out to ChooseBank and the chosen id comes back through
 * a reference parameter.
 */
#include "registers/ui/bank_accounts_window.h"

#include "data/tdm.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/db_check_box.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "platform/error.h"
#include "registers/ui/bank_window.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// Serves as the field's name as well as the column's heading, so changing the text would break the
// field access.
const QString kDefault = U("Domyślny");
const QString kHighlightedSuffix = U(" - TYLKO PODŚWIETLONE");

} // namespace

TBankAccountsF::TBankAccountsF(TDM &dm, QWidget *parent) : TLPRForm(parent), dm_(dm) {
  setObjectName(QStringLiteral("BankAccountsF"));
  setWindowTitle(QStringLiteral("RACHUNKI BANKOWE"));
  HelpContext = 30400;
  DefaultSearchField = QStringLiteral("Nazwa");
  SearchField = DefaultSearchField;
  NeedsFirm = false;
  IniSection = QStringLiteral("BankAccounts");
  SettingsKind = 2;
  SetGridColumns(
      {{QStringLiteral("Nazwa"), QStringLiteral("Nazwa"), 0},
       {QStringLiteral("Konto"), QStringLiteral("Konto"), 22},
       {kDefault, kDefault, 7, ColumnLook{.width = ScaleToScreen(62), .alignment = ColumnCenter}}});

  QGroupBox *box = PGroupBox;
  box->resize(ScaleToScreen(420), ScaleToScreen(200));
  // The builder is given fields_, so the controls made below can be bound to the table later, in
  // BeforeShow.
  const RecordPageBuilder page(box, font(), &fields_);
  int y = ScaleToScreen(24);
  const int labelX = ScaleToScreen(10), editX = ScaleToScreen(120), step = ScaleToScreen(26);

  NazwaEdit = page.Edit(QStringLiteral("NazwaEdit"), editX, y, 120, QStringLiteral("Nazwa"));
  page.Label(QStringLiteral("Nazwa rachunku"), labelX, y, NazwaEdit);
  DomyslnyCheck = page.Check(QStringLiteral("Ustaw jako domyślny"), QStringLiteral("DomyslnyCheck"),
                             editX + ScaleToScreen(135), y, kDefault);
  DomyslnyCheck->setToolTip(QStringLiteral("Ustaw ten rachunek jako domyslny (główny) rachunek firmy"));
  y += step;
  LkEdit = page.Edit(QStringLiteral("LkEdit"), editX, y, 24, QStringLiteral("Lk"));
  // The check digits are calculated, not typed, so the edit is read-only and also takes no focus.
  SetDBEditReadOnly(LkEdit, true, QColor(Qt::lightGray));
  LkEdit->setFocusPolicy(Qt::NoFocus);
  LkEdit->setToolTip(
      QStringLiteral("Wyliczana automatycznie liczba kontrolna - powinna się zgadzać z 2 pierwszymi "
                     "cyframi numeru konta w nowym formacie"));
  KontoEdit =
      page.Edit(QStringLiteral("KontoEdit"), editX + ScaleToScreen(28), y, 260, QStringLiteral("Konto"));
  KontoEdit->setToolTip(QStringLiteral("Pełny numer konta bankowego"));
  page.Label(QStringLiteral("Konto"), labelX, y, KontoEdit);
  y += step;
  // No field is named here, unlike for the edits; FormShow sets it.
  BankCombo = page.Lookup(QStringLiteral("BankCombo"), editX, y, 288);
  BankCombo->setToolTip(QStringLiteral("Bank, w którym masz swoje konto"));
  page.Label(QStringLiteral("Bank"), labelX, y, BankCombo);
  BankCombo->OnKartotekaClick = [this](ZDBLookupComboBox *, int key, int i, int &chooseResult) {
    // The handler gets the current id before the result, while the method takes the result before
    // the id.
    _3KartotekaClick(key, chooseResult, i);
  };
  y += step;
  NrKlientaEdit = page.Edit(QStringLiteral("NrKlientaEdit"), editX, y, 160, QStringLiteral("Nr klienta"));
  NrKlientaEdit->setToolTip(QStringLiteral("Nr klienta, np. do logowania do programu typu \"home banking\""));
  page.Label(QStringLiteral("Nr klienta"), labelX, y, NrKlientaEdit);
  FocusControl = NazwaEdit;

  // Taken before anything is inserted, so the new item and its separator land above the existing
  // menu. On an empty menu value(0) is null, and Qt then appends instead.
  QAction *first = GridPopupMenu->actions().value(0);
  Ustawjakodomylny1 = new QAction(QStringLiteral("&Ustaw jako domyślny"), this);
  Ustawjakodomylny1->setObjectName(QStringLiteral("Ustawjakodomylny1"));
  GridPopupMenu->insertAction(first, Ustawjakodomylny1);
  GridPopupMenu->insertSeparator(first);
  connect(Ustawjakodomylny1, &QAction::triggered, this,
          [this] { Guarded(this, [this] { Ustawjakodomylny1Click(); }); });
  StatusPanel->hide();
  resize(ScaleToScreen(169) + ScaleToScreen(300), ScaleToScreen(320));
}

void TBankAccountsF::BeforeShow() {
  ZTable &t = dm_.BankAccT;
  SetTable(&t);
  fields_.Bind(&t);
}

void TBankAccountsF::FormShow() {
  TLPRForm::FormShow();
  // The field is looked for before it is used, so with a closed table or one without "Bank" the
  // combo is left unconnected.
  if (dm_.BankAccT.isOpen() && dm_.BankAccT.findField(QStringLiteral("Bank")))
    BankCombo->setLookupField(&dm_.BankAccT, QStringLiteral("Bank"));
  StatusPanel->hide();
  UpdateCaption();
}

void TBankAccountsF::UpdateCaption() {
  ZTable &firms = dm_.FirmT;
  // A closed or empty firms table leaves the name blank, and the caption then ends after the dash.
  const QString firm =
      firms.isOpen() && !firms.isEmpty() ? firms.fieldByName(QStringLiteral("Nazwa")).asString() : QString();
  CaptionBase = QStringLiteral("RACHUNKI BANKOWE - ") + firm;
  // Table() is tested for null before its highlight flag is read.
  const bool highlighted = Table() != nullptr && Table()->HighlightedOnly;
  setWindowTitle(CaptionBase + (highlighted ? kHighlightedSuffix : QString()));
}

void TBankAccountsF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  TLPRForm::OnTableMessage(table, message, wParam, lParam);
  // The base class has handled the message by now. Refreshing on each scroll keeps the firm's name
  // and the highlighted suffix current while the window stays open.
  if (message == UM_AFTERSCROLL)
    UpdateCaption();
}

void TBankAccountsF::Ustawjakodomylny1Click() {
  ZTable &t = dm_.BankAccT;
  // The order matters: the flag is read only once the table is known to be open and to have a row.
  // An account that is already the default is left alone, without an edit or a post.
  if (!t.isOpen() || t.isEmpty() || t.fieldByName(kDefault).asBoolean())
    return;
  EditWithRetry(t);
  t.fieldByName(kDefault).setBoolean(true);
  PostChecked(t);
}

void TBankAccountsF::_3KartotekaClick(int key, int &chooseResult, int currentId) {
  // ChooseBank borrows the shared banks window if that is visible, closing it for the choice and
  // showing it again afterwards; otherwise it opens one just for this choice. It returns 0 when
  // there is no data module.
  chooseResult = ChooseBank(key, currentId);
}

TBankAccountsF *NewBankAccountsWindow() {
  // Gives null while the central data module does not exist, so callers must test the result. The
  // window is created without a parent widget.
  return DM != nullptr ? new TBankAccountsF(*DM) : nullptr;
}

} // namespace dz
