/*
 * Builds the contractors' list window and its record page in code, and adds what the plain list
 * lacks: texts still being typed, the choice of a bank, the address history and the print items.
 * The constructors only create controls; BeforeShow attaches the table to them, and FormShow sets
 * up what needs that table open. Some edits hold their text until they are left, so a post from
 * the navigator and the closing of the window first go through CommitPendingEdits. TPrzKontrF
 * reuses the generic page by moving, reparenting and hiding its controls, so a change to the base
 * layout reaches it as well.
 */
#include "registers/ui/contractor_window.h"

#include "data/firm_rules.h"
#include "data/kdm.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ui/db_memo.h"
#include "foundation/ui/dbx_navigator.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/error.h"
#include "registers/contractor_rules.h"
#include "registers/ui/bank_window.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter.
bool IsEnter(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// ---------------------------------------------------------------- TKontrF

TKontrF::TKontrF(T_KDM &kdm, QWidget *parent) : TLPRForm(parent), kdm_(kdm) {
  setObjectName(QStringLiteral("KontrF"));
  setWindowTitle(QStringLiteral("KONTRAHENCI"));
  DefaultSearchField = QStringLiteral("Skrot");
  SearchField = DefaultSearchField;
  IniSection = QStringLiteral("Kontrahent");
  DataKind = 37;
  ReportKind = 6;
  NewCaption = QStringLiteral("Nowy kontrahent");
  SetGridColumns({{QStringLiteral("Skrot"), {}, 0, ColumnLook{.width = ScaleToScreen(167)}},
                  {QStringLiteral("Nip"), {}, 0, ColumnLook{.width = ScaleToScreen(73)}},
                  {QStringLiteral("Tel1"), {}, 0, ColumnLook{.width = ScaleToScreen(76)}}});
  OpenAddress = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

  QGroupBox *box = PGroupBox;
  box->resize(ScaleToScreen(440), ScaleToScreen(400));
  // Controls made through b, and through the builders that On() derives from it, are recorded in
  // fields_ with their field names. No table is needed yet; BeforeShow binds them together.
  const RecordPageBuilder b(box, font(), &fields_);
  const int h = b.Height(), row = ScaleToScreen(26), labelX = ScaleToScreen(10);
  // The combo gets no field here: FormShow links it through the lookup field BankNazwa.
  auto bankCombo = [&](const RecordPageBuilder &on, const char *name, int x, int y) {
    auto *c = on.Lookup(QString::fromLatin1(name), x, y, 300);
    c->setToolTip(QStringLiteral("Bank, w którym kontrahent ma swoje konto"));
    // The result comes last in this handler but second in BankComboKartotekaClick. Both the key
    // and the id are plain ints, so swapping them would still compile.
    c->OnKartotekaClick = [this](ZDBLookupComboBox *, int key, int i, int &chooseResult) {
      BankComboKartotekaClick(key, chooseResult, i);
    };
    return c;
  };

  // Above the tabs: the short name, the full data and the person.
  const int editX = ScaleToScreen(100);
  int y = ScaleToScreen(20);
  SkrotEdit = b.Edit(QStringLiteral("SkrotEdit"), editX, y, 200, QStringLiteral("Skrot"));
  // The short name is written when the edit is left and not at each keystroke, so the table's
  // rules see a whole value. The same holds for the full data below.
  SkrotEdit->WriteOnExit = true;
  SkrotLabel = b.Label(U("Skrót:"), labelX, y, SkrotEdit);
  y += row;
  DaneMemo = b.Memo(QStringLiteral("Dane"), editX, y, 320, 60, QStringLiteral("Dane"));
  DaneMemo->WriteOnExit = true;
  DaneLabel = b.Label(QStringLiteral("Nazwa i adres:"), labelX, y, DaneMemo);
  y += ScaleToScreen(66);
  OsobaEdit = b.Edit(QStringLiteral("OsobaEdit"), editX, y, 200, QStringLiteral("Osoba"));
  OsobaEdit->setToolTip(U("Osoba odbierająca dokumenty sprzedaży"));
  OsobaLabel = b.Label(QStringLiteral("Osoba:"), labelX, y, OsobaEdit);
  y += row;

  PageControl = new QTabWidget(box);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setFont(b.Font());
  PageControl->setGeometry(labelX, y, ScaleToScreen(420), ScaleToScreen(210));
  tsPrzelew = b.Tab(PageControl, QStringLiteral("tsPrzelew"), QStringLiteral("Nazwa do przelewu"));
  tsTelefony = b.Tab(PageControl, QStringLiteral("tsTelefony"), QStringLiteral("Telefony"));
  tsUwagi = b.Tab(PageControl, QStringLiteral("tsUwagi"), QStringLiteral("Uwagi"));
  tsInne = b.Tab(PageControl, QStringLiteral("tsInne"), QStringLiteral("Inne"));
  tsFK = b.Tab(PageControl, QStringLiteral("tsFK"), QStringLiteral("FK"));

  // "Nazwa do przelewu"
  const RecordPageBuilder przelew = b.On(tsPrzelew);
  const int tabX = ScaleToScreen(90);
  y = ScaleToScreen(8);
  // The same field as SkrotEdit above the tabs. TPrzKontrF puts that one out of sight and works
  // with this one.
  PSkrotEdit = przelew.Edit(QStringLiteral("PSkrotEdit"), tabX, y, 200, QStringLiteral("Skrot"));
  PSkrotEdit->WriteOnExit = true;
  PSkrotEdit->setToolTip(U("Skrót pod jakim kontrahent będzie figurował w bibliotece"));
  przelew.Label(U("Skrót"), labelX, y, PSkrotEdit);
  y += row;
  NipEdit = przelew.Edit(QStringLiteral("NipEdit"), tabX, y, 150, QStringLiteral("Nip"));
  przelew.Label(QStringLiteral("NIP"), labelX, y, NipEdit);
  y += row;
  przelew.Label(QStringLiteral("Nazwa i adres"), labelX, y);
  y += ScaleToScreen(18);
  Nazwa1Edit = przelew.Edit(QStringLiteral("Nazwa1Edit"), labelX, y, 385, QStringLiteral("Nazwa 1"));
  y += row;
  Nazwa2Edit = przelew.Edit(QStringLiteral("Nazwa2Edit"), labelX, y, 385, QStringLiteral("Nazwa 2"));
  y += row;
  BankCombo = bankCombo(przelew, "BankCombo", ScaleToScreen(60), y);
  BankLabel = przelew.Label(QStringLiteral("Bank"), labelX, y, BankCombo);
  y += row;
  LkEdit = przelew.Edit(QStringLiteral("LkEdit"), ScaleToScreen(60), y, 24, QStringLiteral("BankLk"));
  // BankLk is only displayed: the edit is read-only, grey and takes no focus, so the user types
  // the account in KontoEdit alone.
  SetDBEditReadOnly(LkEdit, true, QColor(Qt::lightGray));
  LkEdit->setFocusPolicy(Qt::NoFocus);
  KontoEdit =
      przelew.Edit(QStringLiteral("KontoEdit"), ScaleToScreen(88), y, 272, QStringLiteral("BankKonto"));
  KontoEdit->setToolTip(QStringLiteral("Numer konta bankowego kontrahenta (do przelewów)"));
  KontoLabel = przelew.Label(QStringLiteral("Konto"), labelX, y, KontoEdit);

  // "Telefony"
  const RecordPageBuilder telefony = b.On(tsTelefony);
  y = ScaleToScreen(8);
  const char *telNames[4] = {"Tel1", "Tel2", "Tel3", "Fax"};
  // Only the caption comes from telNames; the control and field names come from the index, so i =
  // 3 gives Tel4Edit over the field Tel4 under the caption "Fax".
  for (int i = 0; i < 4; ++i) {
    TelEdits[i] = telefony.Edit(QStringLiteral("Tel%1Edit").arg(i + 1), tabX, y, 160,
                                QStringLiteral("Tel%1").arg(i + 1));
    telefony.Label(QString::fromLatin1(telNames[i]), labelX, y, TelEdits[i]);
    y += row;
  }
  // The buttons stay empty until actEmail and actWWW exist further down and become their default
  // actions, which also give them their icon, tooltip and enabled state.
  auto actionButton = [&](const char *name, int x, int top) {
    auto *button = new QToolButton(tsTelefony);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, top, h, h);
    return button;
  };
  EmailEdit = telefony.Edit(QStringLiteral("EmailEdit"), tabX, y, 260, QStringLiteral("E-mail"));
  telefony.Label(QStringLiteral("E-mail"), labelX, y, EmailEdit);
  EmailBtn = actionButton("EmailBtn", tabX + ScaleToScreen(264), y);
  y += row;
  WwwEdit = telefony.Edit(QStringLiteral("WwwEdit"), tabX, y, 260, QStringLiteral("Www"));
  telefony.Label(QStringLiteral("Www"), labelX, y, WwwEdit);
  WwwBtn = actionButton("WwwBtn", tabX + ScaleToScreen(264), y);

  // "Uwagi"
  UwagiMemo = b.On(tsUwagi).Memo(QStringLiteral("UwagiMemo"), labelX, ScaleToScreen(8), 390, 150,
                                 QStringLiteral("Uwagi"));
  UwagiMemo->setToolTip(QStringLiteral("Dodatkowe uwagi"));

  // "Inne"
  const RecordPageBuilder inne = b.On(tsInne);
  y = ScaleToScreen(8);
  inne.Label(QStringLiteral("Nazwa i adres do korespondencji:"), labelX, y - ScaleToScreen(3));
  y += ScaleToScreen(18);
  KorespMemo = inne.Memo(QStringLiteral("DaneDoKorespondencji"), labelX, y, 390, 70,
                         QStringLiteral("Dane do korespondencji"));
  y += ScaleToScreen(76);
  WojCombo = inne.Combo(QStringLiteral("WojCombo"), ScaleToScreen(110), y, 180, VoivodeshipNames(),
                        QStringLiteral("Wojewodztwo"));
  inne.Label(U("Województwo"), labelX, y, WojCombo);
  y += row;
  KodEdit = inne.Edit(QStringLiteral("KodEdit"), ScaleToScreen(110), y, 60, QStringLiteral("KodPocztowy"));
  inne.Label(QStringLiteral("Kod pocztowy"), labelX, y, KodEdit);

  // "FK"
  const RecordPageBuilder fk = b.On(tsFK);
  y = ScaleToScreen(8);
  // The two arrays run in parallel, so a new account needs an entry in both. The captions hold
  // Polish letters and go through U, while the field names are plain ASCII: index 3 shows
  // KontoZakupow under "Konto zakupów".
  const char *fkLabels[4] = {"Konto brutto Wn", "Konto dostawcy", "Konto netto Ma", "Konto zakupów"};
  const char *fkFields[4] = {"Konto brutto Wn", "KontoDostawcy", "Konto netto Ma", "KontoZakupow"};
  for (int i = 0; i < 4; ++i) {
    FKEdits[i] = fk.Edit(QStringLiteral("FK%1Edit").arg(i + 1), ScaleToScreen(130), y, 120,
                         QString::fromLatin1(fkFields[i]));
    fk.Label(U(fkLabels[i]), labelX, y, FKEdits[i]);
    y += row;
  }

  // The history panel beside the full data.
  H_Panel->move(box->width() - H_Panel->width() - ScaleToScreen(10), ScaleToScreen(14));
  FocusControl = DaneMemo;

  // The grid menu's two actions, then a separator.
  actEmail = new QAction(U("Wyślij wiadomość E-MAIL"), this);
  actEmail->setObjectName(QStringLiteral("miEmail"));
  actWWW = new QAction(style()->standardIcon(QStyle::SP_DriveNetIcon), U("Otwórz stronę WWW"), this);
  actWWW->setObjectName(QStringLiteral("miWww"));
  connect(actEmail, &QAction::triggered, this, [this] { Guarded(this, [this] { actEmailExecute(); }); });
  connect(actWWW, &QAction::triggered, this, [this] { Guarded(this, [this] { actWWWExecute(); }); });
  EmailBtn->setDefaultAction(actEmail);
  WwwBtn->setDefaultAction(actWWW);
  // Inserting before the same first action keeps the order: e-mail, web page, separator, then the
  // inherited items. In an empty menu value(0) is null, and inserting before null appends, which
  // gives the same order.
  QAction *first = GridPopupMenu->actions().value(0);
  GridPopupMenu->insertAction(first, actEmail);
  GridPopupMenu->insertAction(first, actWWW);
  GridPopupMenu->insertSeparator(first);
  connect(GridPopupMenu, &QMenu::aboutToShow, this, [this] { GridMenuAboutToShow(); });
  // The record page's buttons share the actions, which check the address when run.
  connect(GridPopupMenu, &QMenu::aboutToHide, this, [this] {
    actEmail->setEnabled(true);
    actWWW->setEnabled(true);
  });
  // A post from the navigator takes the texts still waiting in the edits first.
  auto inherited = Navigator->BeforeAction;
  Navigator->BeforeAction = [this, inherited](TDBXNavigator *nav, TNavigateBtnX button, bool &stop,
                                              bool &handled) {
    // Text that a field refuses makes CommitPendingEdits throw Abort. It is turned into stop here,
    // and the inherited handler is not run for that post.
    if (button == nbxPost) {
      try {
        CommitPendingEdits();
      } catch (const Abort &) {
        stop = true;
        return;
      }
    }
    if (inherited)
      inherited(nav, button, stop, handled);
  };

  // The MultiCash file comes from the text-export dialog of the reports, through the hook the
  // program installs.
  MulticashPKOSA1 = AddMultiCashExport(*this, 3);

  // Envelopes and the full data wait for the document templates; the labels go to the preview
  // through the hook the program installs.
  QAction *before = PrintMenu->actions().value(0);
  miKoperty = new QAction(QStringLiteral("K&operty"), PrintMenu);
  miKoperty->setObjectName(QStringLiteral("miKoperty"));
  miNaklejki = new QAction(QStringLiteral("&Naklejki adresowe"), PrintMenu);
  miNaklejki->setObjectName(QStringLiteral("Adresy1"));
  miPelneDaneKontrahenta = new QAction(QStringLiteral("Pełne dane &kontrahenta"), PrintMenu);
  miPelneDaneKontrahenta->setObjectName(QStringLiteral("miPelneDaneKontrahenta"));
  miPismo = new QAction(QStringLiteral("&Pismo"), PrintMenu);
  miPismo->setObjectName(QStringLiteral("miPismo"));
  miPismo->setVisible(false);
  // The items start disabled; PrintMenuPopup decides each time the menu opens which of them can be
  // used.
  for (QAction *a : {miKoperty, miNaklejki, miPelneDaneKontrahenta, miPismo}) {
    a->setEnabled(false);
    PrintMenu->insertAction(before, a);
  }
  PrintMenu->insertSeparator(before);
  connect(miNaklejki, &QAction::triggered, this, [this] {
    // The hook is looked up at the click and not captured, so one installed after this window was
    // built is used, and an unset one makes the click do nothing.
    Guarded(this, [this] {
      if (PrintHooks().addressLabels)
        PrintHooks().addressLabels(*this);
    });
  });
  connect(miKoperty, &QAction::triggered, this, [this] {
    Guarded(this, [this] {
      if (PrintHooks().envelopes)
        PrintHooks().envelopes(*this);
    });
  });

  resize(ScaleToScreen(300) + ScaleToScreen(470), ScaleToScreen(470));
}

// Has to run before FormShow, which works on the table attached here to the list and to the
// controls recorded in fields_.
void TKontrF::BeforeShow() {
  ZTable &t = kdm_.KontrT;
  SetTable(&t);
  fields_.Bind(&t);
  // Like "Dane", this memo now keeps its text until it is left; CommitPendingEdits and the
  // before-post message pick up what is still waiting.
  KorespMemo->WriteOnExit = true;
}

void TKontrF::FormShow() {
  TLPRForm::FormShow();
  // The accounting tab is hidden at each showing, but it keeps its index and its edits stay bound.
  // Code that walks the tabs therefore has to ask isTabVisible, as NextTab does.
  PageControl->setTabVisible(PageControl->indexOf(tsFK), false);
  ZTable &t = kdm_.KontrT;
  // The lookup field is searched for first, so a table without BankNazwa leaves the combo unlinked
  // and the window still opens.
  if (t.isOpen() && t.findField(QStringLiteral("BankNazwa")))
    BankCombo->setLookupField(&t, QStringLiteral("BankNazwa"));
  const bool history = kdm_.Shell().AddressHistoryOn();
  HistoryHints = history;
  // Without the address history the window holds no history table and hides the panel; with it the
  // panel is refreshed at once. AddressHistoryScrolled runs in both cases, so an override has to
  // cope with the history being off.
  HistoryTable = history ? &kdm_.AdresKontrT : nullptr;
  if (!history)
    H_Panel->hide();
  else
    RefreshHistory();
  AddressHistoryScrolled();
}

// The contractor's own messages are handled before the base class sees them, so the name lines and
// memo texts are already in the record when it reacts. AddressHistoryScrolled runs after the base
// class, once the history has been dealt with there.
void TKontrF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  if (&table == &kdm_.KontrT) {
    if (message == UM_CONTRACTORDATACHANGED) {
      NamesFromContractorData(table);
    } else if (message == UM_CONTRACTORBEFOREPOST) {
      // The memos' lines as typed, also when the memo was not left before the post.
      for (ZDBMemo *m : {DaneMemo, KorespMemo}) {
        // The history shows its address rows in DaneMemo. While a memo is attached to another
        // table its text belongs to that table, and copying it would replace the contractor's own
        // data.
        if (m->dataSource() != &table)
          continue;
        QStringList lines = m->toPlainText().split(QLatin1Char('\n'));
        SaveLinesToBlob(lines, table.fieldByName(m == DaneMemo ? QStringLiteral("Dane")
                                                               : QStringLiteral("Dane do korespondencji")));
      }
    }
  }
  TLPRForm::OnTableMessage(table, message, wParam, lParam);
  if (message == UM_CONTRACTORADDRESSSCROLLED)
    AddressHistoryScrolled();
}

// findChildren searches the whole tree below PGroupBox, so controls on the tabs are included, also
// those moved to another tab. The first control that refuses its text throws Abort, and the fields
// written before it keep their new values. When the method returns normally, no edit or memo has
// refused its text.
void TKontrF::CommitPendingEdits() {
  for (ZDBEdit *e : PGroupBox->findChildren<ZDBEdit *>())
    if (e->hasPending() && !e->commitPending())
      throw Abort();
  for (ZDBMemo *m : PGroupBox->findChildren<ZDBMemo *>())
    if (!m->commitPending())
      throw Abort();
}

// The commit comes first, so the base class decides about closing with the last typed text already
// in the record. An Abort leaves before the base class is asked.
bool TKontrF::FormCloseQuery() {
  CommitPendingEdits();
  return TLPRForm::FormCloseQuery();
}

// rows is false for a null, closed or empty table and during an edit, and && then stops before
// fieldByName is reached. What is disabled here holds only while the menu is open, as the two
// actions also serve the buttons of the record page.
void TKontrF::GridMenuAboutToShow() {
  ZTable *t = Table();
  const bool rows = t != nullptr && t->isOpen() && !t->isEmpty() && !TableEditing();
  actEmail->setEnabled(rows && MailItemEnabled(t->fieldByName(QStringLiteral("E-mail")).asString()));
  actWWW->setEnabled(rows && WebItemEnabled(t->fieldByName(QStringLiteral("Www")).asString()));
}

// Works out the items anew at each opening, after the base class, because the hooks can be
// installed later than the window is built. PrepareContractorCard enables the contractor card
// itself.
void TKontrF::PrintMenuPopup() {
  TLPRForm::PrintMenuPopup();
  for (QAction *a : {miKoperty, miPelneDaneKontrahenta})
    a->setEnabled(false);
  miNaklejki->setEnabled(bool(PrintHooks().addressLabels));
  miKoperty->setEnabled(bool(PrintHooks().envelopes));
  PrepareContractorCard();
}

void TKontrF::actEmailExecute() {
  ZTable &t = kdm_.KontrT;
  const QString stored = t.isOpen() ? t.fieldByName(QStringLiteral("E-mail")).asString() : QString();
  // The stored text is not opened as it stands: ContractorMailAddress turns it into the address to
  // open, and StrictMode makes QUrl reject malformed text where it would otherwise try to correct
  // it. With a closed table the function gets an empty string.
  OpenAddress(QUrl(ContractorMailAddress(stored), QUrl::StrictMode));
}

void TKontrF::actWWWExecute() {
  ZTable &t = kdm_.KontrT;
  const QString stored = t.isOpen() ? t.fieldByName(QStringLiteral("Www")).asString() : QString();
  OpenAddress(QUrl(ContractorWebAddress(stored), QUrl::StrictMode));
}

// A result of 0 means that no bank was chosen.
void TKontrF::BankComboKartotekaClick(int key, int &chooseResult, int currentId) {
  chooseResult = ChooseBank(key, currentId);
}

void TKontrF::UpdateHistoryButtons() {
  // Set before the base class updates the panel, so that the update finds the validity text of the
  // address now shown.
  HistoryCaption = kdm_.AddressValidityText();
  TLPRForm::UpdateHistoryButtons();
}

// Once an address row is gone, the contractor takes over the full data of the row that is now
// current in the history, so the deleted text does not stay in the main record. The contractor
// must be in edit here; BtnDelClick sees to that.
void TKontrF::HistoryRowDeleted() {
  TLPRForm::HistoryRowDeleted();
  ZTable &t = kdm_.KontrT;
  t.fieldByName(QStringLiteral("Dane"))
      .setValue(kdm_.AdresKontrT.fieldByName(QStringLiteral("Dane")).value());
}

// Deletes the shown address only when its document count @UC is below 1: with 0 the base class
// goes on with the deletion, with 3 the user gets an error whose details state the 3 documents and
// the row stays.
void TKontrF::BtnDelClick() {
  ZTable &addresses = kdm_.AdresKontrT;
  // The contractor's edit reads its address rows anew: the row shown is found again.
  const QVariant shown = addresses.isOpen() && !addresses.isEmpty()
                             ? addresses.fieldByName(QStringLiteral("@I")).value()
                             : QVariant();
  EditWithRetry(kdm_.KontrT);
  addresses.RefreshKeepPosition();
  if (!shown.isNull())
    addresses.locate(QStringLiteral("@I"), shown);
  // Read only after the refresh and the search, so the count is the current one and belongs to the
  // row the user was looking at.
  const int documents = addresses.fieldByName(QStringLiteral("@UC")).asInteger();
  if (documents < 1) {
    TLPRForm::BtnDelClick();
    return;
  }
  DetailErrorMsg(AddressInUseMessage(), AddressInUseDetails(documents));
}

// ---------------------------------------------------------------- TPrzKontrF

TPrzKontrF::TPrzKontrF(T_KDM &kdm, QWidget *parent) : TKontrF(kdm, parent) {
  setObjectName(QStringLiteral("PrzKontrF"));
  HelpContext = 40500;
  ListGridWidth = ScaleToScreen(218);
  // The short name alone does not tell two contractors apart: the name and NIP beside it.
  SetGridColumns(
      {{QStringLiteral("Skrot"), {}, 0, ColumnLook{.width = ScaleToScreen(150)}},
       {QStringLiteral("Nazwa 1"), QStringLiteral("Nazwa"), 0, ColumnLook{.width = ScaleToScreen(250)}},
       {QStringLiteral("Nip"), QStringLiteral("NIP"), 0, ColumnLook{.width = ScaleToScreen(100)}}});
  actWWW->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));

  // The generic controls above the tabs stay outside the visible part of the box, each caption
  // still beside its control: far beyond any screen, since the box grows with the window.
  QGroupBox *box = PGroupBox;
  box->resize(ScaleToScreen(440), ScaleToScreen(280));
  constexpr int kOutOfSight = 20000;
  for (QWidget *w :
       std::initializer_list<QWidget *>{SkrotEdit, DaneMemo, OsobaEdit, SkrotLabel, DaneLabel, OsobaLabel}) {
    // The offset is added to each x, so the distances remain: unscaled, the edit at 100 goes to
    // 20100 and its caption at 10 to 20010. Qt still counts these controls as visible, so without
    // NoFocus the Tab key would stop at them.
    w->move(w->x() + kOutOfSight, w->y());
    w->setFocusPolicy(Qt::NoFocus);
  }
  PageControl->move(ScaleToScreen(10), ScaleToScreen(24));

  // The bank has a tab of its own; the generic combo stays behind, out of sight.
  tsBank = new QWidget;
  tsBank->setObjectName(QStringLiteral("tsBank"));
  // Index 1 puts the bank directly after the name tab, which is also the order in which NextTab
  // walks.
  PageControl->insertTab(1, tsBank, QStringLiteral("&Bank"));
  // No bindings are passed: only captions and a lookup are made here, and FormShow links the
  // lookup to its field.
  const RecordPageBuilder bank(tsBank, font());
  const int labelX = ScaleToScreen(10);
  int y = ScaleToScreen(8);
  cmbBank = bank.Lookup(QStringLiteral("cmbBank"), ScaleToScreen(60), y, 300);
  cmbBank->setToolTip(QStringLiteral("Bank, w którym kontrahent ma swoje konto"));
  cmbBank->OnKartotekaClick = [this](ZDBLookupComboBox *, int key, int i, int &chooseResult) {
    BankComboKartotekaClick(key, chooseResult, i);
  };
  bank.Label(QStringLiteral("Bank"), labelX, y, cmbBank);
  BankCombo->hide();
  BankLabel->hide();
  y += ScaleToScreen(26);
  bank.Label(QStringLiteral("Lk"), ScaleToScreen(60), y);
  y += ScaleToScreen(18);
  // These are the controls the base class built, so their bindings in fields_ go with them.
  // setParent hides a widget, hence the show() afterwards.
  for (QWidget *w : std::initializer_list<QWidget *>{LkEdit, KontoEdit, KontoLabel}) {
    w->setParent(tsBank);
    w->move(w->x(), y);
    w->show();
  }
  KontoLabel->move(labelX, y + 3);

  PageControl->setTabText(PageControl->indexOf(tsPrzelew), QStringLiteral("&Nazwa"));
  PageControl->setTabText(PageControl->indexOf(tsTelefony), QStringLiteral("&Kontakt"));
  PageControl->setTabText(PageControl->indexOf(tsUwagi), QStringLiteral("&Uwagi"));
  PageControl->setTabText(PageControl->indexOf(tsInne), QStringLiteral("&Inne"));
  H_Panel->move(box->width() - H_Panel->width() - ScaleToScreen(10), ScaleToScreen(4));
  FocusControl = PSkrotEdit;
  // The memo would take Enter as a new line before the window could use it, so eventFilter looks
  // at its keys first.
  UwagiMemo->installEventFilter(this);
  resize(ScaleToScreen(218) + ScaleToScreen(470), ScaleToScreen(400));
}

void TPrzKontrF::FormShow() {
  TKontrF::FormShow();
  for (ZDBEdit *e : {Nazwa1Edit, Nazwa2Edit}) {
    e->resize(ScaleToScreen(385), e->height());
    // Each of the two name lines takes at most 54 characters.
    e->setMaxLength(54);
  }
  ZTable &t = kdm_.KontrT;
  // The same lookup field as the hidden BankCombo, so both combos follow the same bank.
  if (t.isOpen() && t.findField(QStringLiteral("BankNazwa")))
    cmbBank->setLookupField(&t, QStringLiteral("BankNazwa"));
  PageControl->setCurrentWidget(tsPrzelew);
}

void TPrzKontrF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  TKontrF::OnTableMessage(table, message, wParam, lParam);
  // A new record starts on the name tab. While the window is not visible the tab is left alone.
  if (message == UM_AFTERINSERT && isVisible())
    PageControl->setCurrentWidget(tsPrzelew);
}

// Walks round the tabs and skips hidden ones. The order is name, bank, contact, notes, other, FK
// at 0 to 5, so from 4 the first step gives the hidden 5 and the second gives 0. The loop makes at
// most count() steps, so it also ends when no other tab is visible.
void TPrzKontrF::NextTab() {
  int i = PageControl->currentIndex();
  for (int step = 0; step < PageControl->count(); ++step) {
    i = (i + 1) % PageControl->count();
    if (PageControl->isTabVisible(i))
      break;
  }
  PageControl->setCurrentIndex(i);
  FocusFirstControl(true, PageControl->currentWidget());
}

void TPrzKontrF::PozycjaKeyDown(int key, KeyMods mods) {
  QWidget *focus = QApplication::focusWidget();
  // The focus may lie in an inner widget of the combo, so its descendants count as the combo.
  // Enter elsewhere, or with a modifier, keeps the behaviour of the base class.
  if (IsEnter(key) && mods.none() && EnterMoves && focus != nullptr &&
      (focus == Nazwa2Edit || focus == cmbBank || cmbBank->isAncestorOf(focus) || focus == WwwEdit)) {
    NextTab();
    return;
  }
  TKontrF::PozycjaKeyDown(key, mods);
}

// Return without a modifier moves on to the next tab and is consumed, so no empty line gets into
// the notes; with Shift or Ctrl it goes on to the base class. With EnterMoves off the notes keep
// the key.
bool TPrzKontrF::eventFilter(QObject *watched, QEvent *event) {
  if (watched == UwagiMemo && event->type() == QEvent::KeyPress && EnterMoves) {
    auto *k = static_cast<QKeyEvent *>(event);
    if (IsEnter(k->key()) && k->modifiers() == Qt::NoModifier) {
      NextTab();
      return true;
    }
  }
  return TKontrF::eventFilter(watched, event);
}

// Returned by reference so that the program can assign its function. Until then the function is
// empty, and calling it would throw, so callers have to test it first.
std::function<TPrzKontrF *()> &SharedContractorWindow() {
  static std::function<TPrzKontrF *()> shared;
  return shared;
}

} // namespace dz
