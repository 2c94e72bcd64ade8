// Entering a transfer in the transfer register: the insert menu of the three kinds under the
// navigator's Insert button, the firm data check before an insert, and the lookups into the
// contractors, the firm's own accounts, the tax offices and the text library with their buttons and
// keys. The defaults of a kind, the remembered tax transfer and what a chosen row writes into the
// transfer are the transfers module's; the window chooses, binds and shows.
#include "registers/ui/transfer_window.h"

#include "data/kdm.h"
#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/dbx_navigator.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "registers/transfer_entry_rules.h"
#include "registers/ui/bank_accounts_window.h"
#include "registers/ui/firm_window.h"
#include "registers/ui/tax_office_window.h"
#include "registers/ui/title_library_window.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

namespace dz {

namespace {

// Turns clicks, keys and double clicks on the record page into lookups and fills the current
// transfer from the chosen row. Buttons and the event filter meet in RunLookup, and most handlers
// then take one path: find a starting row from the transfer's values, let the user choose, stop on
// no choice or the same row, open the transfer for editing with EditForLookup, hand the values to
// przdm_ and move the focus. Inserts go another way: the navigator's own insert is stopped, the
// menu gives a kind, and InsertKind keeps it in NewKind, which NewRecordDefaults reads.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The identifier column, the same in the contractors, the own accounts, the tax offices and the
// title library.
const QString kI = QStringLiteral("@I");

// The values of a register's row by its identifier; empty when the row is gone.
QVariantList RowValues(ZTable &table, int id, const QString &fields) {
  table.EnsureOpen();
  // A missing row gives a value that is no list, and toList turns it into an empty one; callers
  // therefore compare the size with the number of fields they asked for.
  const QVariant found = table.lookup(kI, {id}, fields);
  return found.toList();
}

} // namespace

// The keys and double clicks of the record page's edits, watched before the edits take them.
class TransferEntryFilter : public QObject {
public:
  // The window is also the QObject parent and deletes the filter, so nothing else has to free it.
  explicit TransferEntryFilter(TNPrzelewF &window) : QObject(&window), window_(window) {}
  void Watch(QWidget *edit, TransferEditRole role) {
    // An edit has one role: watching it again replaces the earlier one.
    roles_[edit] = role;
    edit->installEventFilter(this);
  }
  TransferEditRole RoleOf(const QObject *edit) const { return roles_.value(edit, TransferEditRole::Other); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    TransferLookup lookup = TransferLookup::None;
    if (event->type() == QEvent::KeyPress) {
      const auto *key = static_cast<QKeyEvent *>(event);
      // Which own-account buttons are shown is passed along with the key, so the buttons'
      // visibility can decide what a shortcut does.
      lookup =
          ShortcutLookup(RoleOf(watched), key->key(), key->modifiers(), window_.VisibleOwnAccountButtons());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      lookup = DoubleClickLookup(RoleOf(watched));
    }
    // Returning true swallows the event, so the edit neither types the key nor selects a word by
    // the double click. Events without a lookup go on to the edit as usual.
    if (lookup == TransferLookup::None)
      return false;
    window_.RunLookup(lookup);
    return true;
  }

private:
  TNPrzelewF &window_;
  QHash<const QObject *, TransferEditRole> roles_;
};

// ---------------------------------------------------------------- set-up

void TNPrzelewF::SetUpEntry() {
  // The control a lookup led to is given up once the user moves the focus in this window.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
    // A null control means that the focus left the program, and one outside this window belongs to
    // a chooser or another form; neither is the user's move here, so the remembered control stays.
    // Changes while activating_ is set are ignored as well.
    if (!activating_ && lookupFocus_ != nullptr && now != nullptr && now != lookupFocus_ && isAncestorOf(now))
      lookupFocus_ = nullptr;
  });
  // The insert menu of the kinds.
  ppmInsert = new QMenu(this);
  ppmInsert->setObjectName(QStringLiteral("ppmInsert"));
  const char *names[] = {"&1. Zwykły", "&2. Podatki", "&3. ZUS"};
  // The position is the kind: it picks the image and the name and, as the action's data, reaches
  // InsertKind. Choosing "&2. Podatki" gives 1.
  for (int kind = 0; kind < 3; ++kind) {
    QAction *a = ppmInsert->addAction(TransferKindImages()[kind], U(names[kind]));
    a->setData(kind);
  }
  PopInsertMenu = [](QMenu &menu, const QPoint &at) { return menu.exec(at); };
  // The handler set before is kept and runs first; when it stops the button, the menu does not
  // open.
  auto inherited = Navigator->BeforeAction;
  Navigator->BeforeAction = [this, inherited](TDBXNavigator *nav, TNavigateBtnX button, bool &stop,
                                              bool &hold) {
    if (inherited)
      inherited(nav, button, stop, hold);
    if (button != nbxInsert || stop)
      return;
    // Every insert goes through the menu: the navigator's own insert never runs.
    stop = true;
    InsertFromMenu();
  };

  // The lookup buttons.
  auto click = [this](QToolButton *b, TransferLookup lookup) {
    // Null buttons are passed over, so the calls below need not know which controls a panel has.
    if (b != nullptr)
      connect(b, &QToolButton::clicked, this, [this, lookup] { RunLookup(lookup); });
  };
  click(ZwOdbiorcaBtn, TransferLookup::Payee);
  click(ZwOdbOwnBtn, TransferLookup::OwnPayee);
  click(ZwTytulBtn, TransferLookup::Title);
  click(PoUrzadBtn, TransferLookup::TaxOffice);
  click(PoSymbolBtn, TransferLookup::Symbol);
  click(PoIdentyfikacjaBtn, TransferLookup::Identification);
  // All payer buttons share one lookup; NazwaZleceniodawcyBtnClick tells the kinds apart by the
  // row itself.
  for (QToolButton *b : {ZwZleceniodawcaBtn, PoZleceniodawcaBtn, ZuZleceniodawcaBtn, Zu1ZleceniodawcaBtn})
    click(b, TransferLookup::Payer);
  for (TransferPanelControls &c : Panels)
    click(c.OrdererOwnBtn, TransferLookup::OwnPayer);

  // The keys of the edits.
  entryFilter_ = new TransferEntryFilter(*this);
  auto watch = [this](std::initializer_list<QWidget *> edits, TransferEditRole role) {
    for (QWidget *e : edits)
      if (e != nullptr)
        entryFilter_->Watch(e, role);
  };
  watch({ZwNazwaOdb1, ZwNazwaOdb2}, TransferEditRole::PayeeNames);
  for (TransferPanelControls &c : Panels)
    watch({c.Nazwa1Zlec, c.Nazwa2Zlec}, TransferEditRole::PayerNames);
  watch({Zu1NrRachBankowyEdit}, TransferEditRole::PayerNames);
  watch({ZwTytul1, ZwTytul2}, TransferEditRole::OrdinaryTitles);
  watch({ZuNipEdit, ZuIdUzupEdit, ZuDeklaracjaEdit, ZuNrDeklEdit, Zu1NipEdit, Zu1IdUzupEdit,
         Zu1DeklaracjaEdit, Zu1NrDeklEdit, Zu1Tytul2},
        TransferEditRole::Titles);
  watch({ZwNrBankuEdit, PoNrBankuEdit}, TransferEditRole::BankNumber);
  // Panels 0 and 1 are the ordinary and the tax panel; 2 and 3 are the ZUS ones, whose payer
  // account has a role of its own.
  watch({Panels[0].OrdererEdit, Panels[1].OrdererEdit}, TransferEditRole::PayerAccount);
  watch({Panels[2].OrdererEdit, Panels[3].OrdererEdit}, TransferEditRole::ZusPayerAccount);
  watch({PoNazwaOdb1, PoNazwaOdb2}, TransferEditRole::TaxOfficeNames);
  watch({PoTytul1}, TransferEditRole::Symbol);
  watch({PoTytul2}, TransferEditRole::Identification);

  // A choice in these lists goes on to the amount.
  auto toAmount = [this](QComboBox *combo, TransferPanel panel) {
    // Qt sends activated only for a choice made by the user, so filling the list from another
    // record does not move the focus.
    connect(combo, &QComboBox::activated, this,
            [this, panel] { FocusIfShown(Panels[size_t(panel)].KwotaEdit); });
  };
  toAmount(ZuNrRachCombo, TransferPanel::OldZus);
  toAmount(Zu1RodzajSkladkiCombo, TransferPanel::NewZus);
  toAmount(PoRodzajRachCombo, TransferPanel::Tax);
}

OwnAccountButtons TNPrzelewF::VisibleOwnAccountButtons() const {
  OwnAccountButtons b;
  // isHidden tells whether the button itself was hidden. isVisible would also be false while only
  // its page or window is not shown.
  b.payee = !ZwOdbOwnBtn->isHidden();
  b.ordinaryPayer = Panels[0].OrdererOwnBtn != nullptr && !Panels[0].OrdererOwnBtn->isHidden();
  b.oldZusPayer = Panels[2].OrdererOwnBtn != nullptr && !Panels[2].OrdererOwnBtn->isHidden();
  return b;
}

// ---------------------------------------------------------------- insert

void TNPrzelewF::InsertFromMenu() {
  QToolButton *button = Navigator->button(nbxInsert);
  // Both handlers below let the function go on to ReleaseButtons, so the held button is let go
  // after an error too. Abort is caught first and ends the insert without a message.
  try {
    Navigator->HoldButton(nbxInsert);
    QPoint at = button->mapToGlobal(QPoint(ScaleToScreen(2), button->height()));
    // Keeps the menu from starting left of the usable area of the button's screen.
    if (const QScreen *screen = button->screen())
      at.setX(std::max(at.x(), screen->availableGeometry().left()));
    // The menu runs before this returns: a paste keeps the table's paste flag for the chosen kind.
    QAction *chosen = PopInsertMenu ? PopInsertMenu(*ppmInsert, at) : nullptr;
    // A menu closed without a choice gives null, and nothing is inserted.
    if (chosen != nullptr)
      InsertKind(chosen->data().toInt());
  } catch (const Abort &) {
  } catch (const std::exception &e) {
    ErrorMsg(ExceptionText(e), true, QStringLiteral("Błąd"));
  }
  Navigator->ReleaseButtons();
}

void TNPrzelewF::InsertKind(int kind) {
  ZTable &t = przdm_.NPrzelewT;
  // Set before the insert, because the defaults of the new row are taken from NewKind.
  NewKind = kind;
  SetCaptions();
  t.insert();
}

TLPRForm *TNPrzelewF::CreateFirmForm() {
  return new TFirmF(przdm_.Dm());
}

// True lets the insert go on: nothing is missing, or the user does not want to fill it in now.
// False comes after the firm window was opened, whatever was entered there, so the insert has to
// be started again.
bool TNPrzelewF::FirmDataCheck() {
  TDM &dm = przdm_.Dm();
  FirmTransferData firm;
  ZTable &accounts = dm.BankAccT;
  accounts.EnsureOpen();
  firm.anyAccount = !accounts.isEmpty();
  // A successful search leaves the table on the default account, and the number below is read from
  // that row. With no accounts at all the search is skipped.
  if (firm.anyAccount && accounts.RefreshAndLocate(U("Domyślny"), {true})) {
    firm.defaultAccount = true;
    firm.defaultNumber = accounts.fieldByName(QStringLiteral("Konto")).asString();
  }
  QVariant name;
  dm.ReadFirmField(QStringLiteral("Nazwa 1"), name);
  firm.name1 = name.toString();
  const QStringList problems = FirmDataProblems(firm);
  if (problems.isEmpty() || ConfirmMsg(FirmDataQuestion(problems), MbYesNo) != IdYes)
    return true;
  TLPRForm *firms = CreateFirmForm();
  TLPRForm::ShowModalOnPageAndNil(firms, 1);
  return false;
}

void TNPrzelewF::NewRecordDefaults() {
  ZTable &t = przdm_.NPrzelewT;
  // A pasted transfer keeps the kind it was copied with.
  if (t.PastePending) {
    NewKind = t.fieldByName(tf::Kind).asInteger();
    SetCaptions();
    PGroupBox->setTitle(NewCaption);
  }
  // The page takes the panel of the kind the new row has now.
  struct Arrange {
    TNPrzelewF &w;
    ~Arrange() { w.SourceDataChange(nullptr); }
  } arrange{*this};
  przdm_.NewTransferDefaults(TransferKind(NewKind));
}

// ---------------------------------------------------------------- keys

void TNPrzelewF::PozycjaKeyDown(int key, KeyMods mods) {
  // Alt+W and Alt+P set the W or P mark and end here; with a further modifier the key goes to the
  // inherited handling.
  if (mods.onlyAlt() && (key == Qt::Key_W || key == Qt::Key_P)) {
    SetWP(key == Qt::Key_W ? QStringLiteral("W") : QStringLiteral("P"));
    return;
  }
  TLPRForm::PozycjaKeyDown(key, mods);
}

// ---------------------------------------------------------------- lookups

void TNPrzelewF::RunLookup(TransferLookup lookup) {
  // Everything is caught here because lookups run inside Qt's signal and event handling, through
  // which exceptions must not pass.
  try {
    switch (lookup) {
    case TransferLookup::Payee:
      NazwaOdbiorcyBtnClick();
      break;
    case TransferLookup::Payer:
      NazwaZleceniodawcyBtnClick();
      break;
    case TransferLookup::Title:
      TytulemBtnClick();
      break;
    case TransferLookup::OwnPayee:
      NrBankuOdbBtnClick();
      break;
    case TransferLookup::OwnPayer:
      NrBankuZlecBtnClick();
      break;
    case TransferLookup::TaxOffice:
      UrzSkarbBtnClick();
      break;
    case TransferLookup::Symbol:
      SymbolBtnClick();
      break;
    case TransferLookup::Identification:
      IdentyfikacjaBtnClick();
      break;
    case TransferLookup::None:
      break;
    }
  } catch (...) {
    ReportException(this);
  }
}

bool TNPrzelewF::LookupStarts() const {
  const ZTable &t = przdm_.NPrzelewT;
  // With SearchLib off the choosers that ask this open without a starting row, as they do when
  // there is no current transfer.
  return SearchLib && t.isOpen() && !t.isEmpty();
}

bool TNPrzelewF::EditForLookup() {
  ZTable &t = przdm_.NPrzelewT;
  // A row already being edited or inserted is ready to take values; only one that is merely shown
  // has to be put into edit.
  if (t.state() != DatasetState::Browse)
    return true;
  try {
    EditWithRetry(t);
  } catch (const RecordLockedError &) {
    // The user gave up waiting for the other user: the lookup ends.
    return false;
  }
  return true;
}

void TNPrzelewF::FocusIfShown(QWidget *control) {
  if (control == nullptr || !control->isVisible())
    return;
  // The window is often not active yet (a chooser just closed, a shared register shown again): its
  // activation comes later and would move the focus to the first field.
  lookupFocus_ = control;
  TakeLookupFocus();
}

void TNPrzelewF::TakeLookupFocus() {
  QWidget *control = lookupFocus_;
  // A control that is hidden or no longer on the record page is forgotten, so a later activation
  // does not jump to it.
  if (control == nullptr || !control->isVisible() || ActivePage() != Pozycja) {
    lookupFocus_ = nullptr;
    return;
  }
  // Selected by hand, since a line edit does not select its text for OtherFocusReason; typing then
  // replaces the old value.
  if (auto *edit = qobject_cast<QLineEdit *>(control))
    edit->selectAll();
  control->setFocus(Qt::OtherFocusReason);
}

int TNPrzelewF::ChooseContractor(int startId) {
  TLForm *shared =
      TransferHooks().sharedContractorWindow ? TransferHooks().sharedContractorWindow() : nullptr;
  if (shared != nullptr && shared->isVisible()) {
    // The main window's register serves as the chooser and comes back as it was.
    shared->close();
    const int chosen = shared->Choose(0, startId);
    shared->show();
    raise();
    activateWindow();
    return chosen;
  }
  TLForm *window = CreateKontrForm();
  return TLForm::ChooseAndFree(window, 0, startId);
}

int TNPrzelewF::ContractorStart(const QString &nameField) {
  const QString name = przdm_.NPrzelewT.fieldByName(nameField).asString();
  // 0 stands for no starting row. The callers refuse a choice of 0 or less, so it is never
  // mistaken for a chosen contractor.
  if (!LookupStarts() || name.isEmpty())
    return 0;
  ZTable &contractors = przdm_.Kdm().KontrT;
  contractors.EnsureOpen();
  const QVariant id = contractors.lookup(QStringLiteral("Nazwa 1"), {name}, kI);
  return id.isNull() ? 0 : id.toInt();
}

void TNPrzelewF::NazwaOdbiorcyBtnClick() {
  const int start = ContractorStart(tf::PayeeName1);
  const int chosen = ChooseContractor(start);
  // Choosing the row the list started on counts as no change, so values the user has altered in
  // the transfer since are not overwritten.
  if (chosen <= 0 || chosen == start)
    return;
  const auto contractor = przdm_.ChosenContractor(chosen);
  // The contractor is read before the transfer is put into edit, so a row that has vanished does
  // not leave the transfer open for editing.
  if (!contractor || !EditForLookup())
    return;
  przdm_.TakePayee(*contractor);
  FocusIfShown(Panels[0].KwotaEdit);
}

void TNPrzelewF::NazwaZleceniodawcyBtnClick() {
  const int start = ContractorStart(tf::PayerName1);
  const int chosen = ChooseContractor(start);
  if (chosen <= 0 || chosen == start)
    return;
  const auto contractor = przdm_.ChosenContractor(chosen);
  if (!contractor || !EditForLookup())
    return;
  przdm_.TakePayer(*contractor);
  // The focus goes to the field that follows the payer on the panel of the kind; ZUS has two
  // panels, so the shown one decides.
  switch (przdm_.NPrzelewT.fieldByName(tf::Kind).asInteger()) {
  case KindOrdinary:
    FocusIfShown(ZwTytul1);
    break;
  case KindTax:
    FocusIfShown(PoNipEdit);
    break;
  case KindZus:
    FocusIfShown(ShownPanel() == TransferPanel::NewZus ? static_cast<QWidget *>(Zu1NipEdit) : ZuNipEdit);
    break;
  default:
    break;
  }
}

TLPRForm *TNPrzelewF::CreateBankAccountsForm() {
  return new TBankAccountsF(przdm_.Dm());
}

// The bulk change of the payer account chooses through this too, with 0 for no starting row.
int TNPrzelewF::ChooseOwnAccount(int startId) {
  TLPRForm *window = CreateBankAccountsForm();
  TLForm *chooser = window;
  return TLForm::ChooseAndFree(chooser, 0, startId);
}

void TNPrzelewF::NrBankuOdbBtnClick() {
  ZTable &t = przdm_.NPrzelewT;
  ZTable &accounts = przdm_.Dm().BankAccT;
  int start = 0;
  if (t.isOpen() && !t.isEmpty()) {
    accounts.EnsureOpen();
    // The transfer keeps the payee's number in two fields, while an own account holds it in one
    // text with a hyphen: "12345678" and "0001" are searched as "12345678-0001".
    const QString konto =
        t.fieldByName(tf::BankNo).asString() + QLatin1Char('-') + t.fieldByName(tf::PayeeAccount).asString();
    const QVariant id = accounts.lookup(QStringLiteral("Konto"), {konto}, kI);
    start = id.isNull() ? 0 : id.toInt();
  }
  const int chosen = ChooseOwnAccount(start);
  if (chosen <= 0 || chosen == start)
    return;
  // Two fields are asked for though only the first is used: a single field comes back as a plain
  // value and not as the list RowValues returns.
  const QVariantList v = RowValues(accounts, chosen, QStringLiteral("Konto;Nazwa"));
  if (v.size() != 2 || !EditForLookup())
    return;
  przdm_.SetRecipientAccount(v[0].toString(), t);
  FocusIfShown(Panels[0].KwotaEdit);
}

void TNPrzelewF::NrBankuZlecBtnClick() {
  ZTable &t = przdm_.NPrzelewT;
  ZTable &accounts = przdm_.Dm().BankAccT;
  int start = 0;
  if (t.isOpen() && !t.isEmpty()) {
    QString account, name;
    accounts.EnsureOpen();
    // Relies on the search leaving the accounts table on the row it found, whose identifier is
    // read here.
    if (przdm_.Dm().FindOrdererAccount(t, account, name))
      start = accounts.fieldByName(kI).asInteger();
  }
  const int chosen = ChooseOwnAccount(start);
  if (chosen <= 0 || chosen == start)
    return;
  const QVariantList v = RowValues(accounts, chosen, QStringLiteral("Konto;Nazwa"));
  if (v.size() != 2 || !EditForLookup())
    return;
  przdm_.SetOrdererAccount(v[0].toString(), t);
  // On the ZUS panels neither branch applies and no control is given the focus.
  if (ShownPanel() == TransferPanel::Ordinary)
    FocusIfShown(Panels[0].Nazwa1Zlec);
  else if (ShownPanel() == TransferPanel::Tax)
    FocusIfShown(Panels[1].Nazwa1Zlec);
}

TLForm *TNPrzelewF::CreateTaxOfficeForm() {
  return new TUrzSkarbF(przdm_.Dm());
}

int TNPrzelewF::ChooseTaxOffice(int startId) {
  TLForm *shared = TransferHooks().sharedTaxOfficeWindow ? TransferHooks().sharedTaxOfficeWindow() : nullptr;
  // Works as in ChooseContractor: a shared window that is visible is borrowed as the chooser and
  // shown again, otherwise one is made for this choice only.
  if (shared != nullptr && shared->isVisible()) {
    shared->close();
    const int chosen = shared->Choose(0, startId);
    shared->show();
    raise();
    activateWindow();
    return chosen;
  }
  TLForm *window = CreateTaxOfficeForm();
  return TLForm::ChooseAndFree(window, 0, startId);
}

void TNPrzelewF::UrzSkarbBtnClick() {
  ZTable &t = przdm_.NPrzelewT;
  ZTable &offices = przdm_.Dm().UrzSkarbT;
  int start = 0;
  const QString name = t.fieldByName(tf::PayeeName1).asString();
  // The search is by the exact name, so a payee name edited by hand opens the list without a
  // starting row.
  if (LookupStarts() && !name.isEmpty()) {
    offices.EnsureOpen();
    const QVariant id = offices.lookup(QStringLiteral("Nazwa 1"), {name}, kI);
    start = id.isNull() ? 0 : id.toInt();
  }
  const int chosen = ChooseTaxOffice(start);
  if (chosen <= 0 || chosen == start)
    return;
  offices.EnsureOpen();
  // Located rather than looked up, because the field below is read from the table's current row.
  if (!offices.locate(kI, chosen) || !EditForLookup())
    return;
  const Field &kindField = offices.fieldByName(U("Domyślny"));
  // An office without a value in "Domyślny" is taken as kind 0.
  przdm_.TakeTaxOffice(kindField.isNull() ? 0 : kindField.asInteger());
  FocusIfShown(Panels[1].KwotaEdit);
}

void TNPrzelewF::TytulemBtnClick() {
  ZTable &t = przdm_.NPrzelewT;
  ZTable &library = przdm_.TrescT;
  library.EnsureOpen();
  int start = 0;
  const QString title = t.fieldByName(tf::Title1).asString();
  // A title that is only part of a library text is enough to start there; the search leaves the
  // library on the match, whose identifier is read next.
  if (LookupStarts() && !title.isEmpty() && library.FindContaining(QStringLiteral("Nazwa"), title))
    start = library.fieldByName(kI).asInteger();
  auto *titles = new TTrescF(przdm_);
  // Name size 0 keeps the grid's own limit, and the column gets the width of the edit it fills. 18
  // is the group of these titles, apart from 16 and 17 used by the two lookups below.
  titles->Setup(U("Tytułem"), start, 0, ZwTytul1->width(), 18);
  TLForm *window = titles;
  const int chosen = TLForm::ChooseAndFree(window, 0, start, U("Tytułem"));
  if (chosen <= 0 || chosen == start)
    return;
  const QVariantList v = RowValues(library, chosen, QStringLiteral("Nazwa;@I"));
  if (v.size() != 2 || !EditForLookup())
    return;
  przdm_.TakeTitle(v[0].toString());
}

// The library puts the row into edit only for a new choice; giving up a locked row ends the lookup.
void TNPrzelewF::SymbolBtnClick() {
  try {
    // Texts of group 16, with at most 6 characters taken by the library's grid editor. SearchLib
    // decides whether the library starts on the text the field holds.
    ChooseFromLibrary(przdm_.NPrzelewT, 16, U("Symbol formularza lub płatności"), 0, SearchLib, tf::Title1, 6,
                      ScaleToScreen(160));
  } catch (const RecordLockedError &) {
  }
}

void TNPrzelewF::IdentyfikacjaBtnClick() {
  try {
    // Here the group is 17 and the limit 21 characters, and the column is as wide as the edit on
    // the page.
    ChooseFromLibrary(przdm_.NPrzelewT, 17, U("Identyfikacja zobowiązania"), 0, SearchLib, tf::Title2, 21,
                      PoTytul2->width());
  } catch (const RecordLockedError &) {
  }
}

} // namespace dz
