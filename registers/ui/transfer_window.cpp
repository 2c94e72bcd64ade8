/*
 * Runs the register of bank transfers: a grid and a record page that shows one of four panels,
 * chosen by the row's kind and date. The constructor builds the controls, BeforeShow binds them to
 * the shared table once, and FormShow brings lengths, panel and hints up to date. From then on the
 * table drives the window: its messages lead to defaults and hints in OnTableMessage, its events
 * through datasetEvent to SourceDataChange, which sets captions, panel and buttons from the row.
 * Clicks on W or P write a field and the display is taken from the row again.
 */
#include "registers/ui/transfer_window.h"

#include "data/przdm.h"
#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/date_edits.h"
#include "foundation/ui/db_check_box.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/image_fit.h"
#include "imports/ui/payroll_import_dialog.h"
#include "lists/filter_rules.h"
#include "lists/list_hooks.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The settings section for this window's own values as well as the base class's IniSection; a
// changed name would cut users off from what they saved.
const QString kSection = QStringLiteral("Veririv");
const QString kExportText = U("Eksport do systemów bankowych");
const QString kImportText = U("Import z programu glimorPłace");
const QString kImportHint = U("Import przelewów z programu glimorPłace");
const QString kNaEi = QStringLiteral("NA_EI");

// The row marks of the grid: the wrong-account bit and the kind above it.
constexpr int kWrongMark = 1;
// Undoes the packing of the row marker below, where the kind is stored one higher. Kind 2 with
// wrong accounts is (3 << 1) | 1 = 7; here 7 >> 1 is 3, less 1 gives 2. A mark of 0 or 1 gives -1,
// no kind.
int KindOfMark(int mark) {
  return (mark >> 1) - 1;
}

QString Text(const Dataset &t, const QString &name) {
  const Field *f = t.findField(name);
  return f != nullptr ? f->asString() : QString();
}

// Without the hook the answer is no, so the right has to be granted explicitly. UpdateActions
// passes it on to the rules for export and import.
bool GroupRight() {
  return ListHooks().groupRight && ListHooks().groupRight(kNaEi);
}

} // namespace

// One set for the whole program. sharedContractorWindow is read while a TPrzelewF is constructed,
// so it must be set before that; newContractorWindow is read at each call.
TransferRegisterHooks &TransferHooks() {
  static TransferRegisterHooks hooks;
  return hooks;
}

// The position in the list is the kind's number, 0 to 2, which PaintCell uses as the index. The
// icons are made at the first call and shared from then on.
const QList<QIcon> &TransferKindImages() {
  static const QList<QIcon> images = {FormCardIcon(QColor(0, 70, 160), QStringLiteral("Z")),
                                      FormCardIcon(QColor(170, 20, 20), QStringLiteral("P")),
                                      FormCardIcon(QColor(0, 120, 60), QStringLiteral("S"))};
  return images;
}

// ---------------------------------------------------------------- creation

TNPrzelewF::TNPrzelewF(T_PrzDM &przdm, Settings &settings, QWidget *parent)
    : TLPRForm(parent), przdm_(przdm), settings_(settings) {
  setObjectName(QStringLiteral("PrzelewF"));
  setWindowTitle(QStringLiteral("PRZELEWY"));
  IniSection = kSection;
  DefaultSearchField = tf::PayeeName1;
  SearchField = DefaultSearchField;
  periodKind = 1;
  DataKind = 8;
  ReportKind = 8;
  FixedOrder = true;
  HelpContext = 50000;
  Tools.extraUsed[0] = true;
  Tools.extraUsed[1] = true;
  SetGridColumns({{tf::Kind, QString(), 4},
                  {tf::Date, QString(), 11},
                  {tf::PayeeName1, QString(), 30},
                  {tf::Amount, QString(), 12},
                  {tf::Currency, QString(), 4},
                  {tf::Title1, QString(), 25},
                  {tf::Lk, QString(), 3},
                  {tf::BankNo, QString(), 9},
                  {tf::PayeeAccount, QString(), 28},
                  {tf::Exported, QString(), 3},
                  {tf::PayerName1, QString(), 25}});

  // The record page: the date and the export mark above the panel of the row's kind.
  QGroupBox *box = PGroupBox;
  QFont plain = font();
  plain.setBold(false);
  DataLabel = new QLabel(QStringLiteral("data"), box);
  DataLabel->setFont(plain);
  DataLabel->move(ScaleToScreen(16), ScaleToScreen(27));
  DataEdit = new ZDBDate(box);
  DataEdit->setObjectName(QStringLiteral("DataEdit"));
  DataEdit->setFont(plain);
  DataEdit->setGeometry(ScaleToScreen(48), ScaleToScreen(24), ScaleToScreen(100), ScaleToScreen(21));
  DataLabel->setBuddy(DataEdit);
  WyeksportowanyCheck = new ZDBCheckBox(QStringLiteral("&Wyeksportowany"), box);
  WyeksportowanyCheck->setObjectName(QStringLiteral("WyeksportowanyCheck"));
  WyeksportowanyCheck->setFont(plain);
  WyeksportowanyCheck->setToolTip(QStringLiteral("Ten przelew został wyeksportowany do systemu bankowego"));
  WyeksportowanyCheck->move(ScaleToScreen(170), ScaleToScreen(26));
  WyeksportowanyCheck->hide();
  PanelStack = new QStackedWidget(box);
  PanelStack->setObjectName(QStringLiteral("PanelStack"));
  PanelStack->setGeometry(ScaleToScreen(8), ScaleToScreen(52), ScaleToScreen(560), ScaleToScreen(380));
  // Fills PanelStack, so it comes after it; the connections below use the buttons it makes.
  BuildPanels();
  box->resize(ScaleToScreen(580), ScaleToScreen(475));
  FocusControl = Panels[0].focusControl;
  for (TransferPanelControls &c : Panels) {
    connect(c.WBtn, &QToolButton::clicked, this, [this] {
      try {
        WBtnClick();
      } catch (...) {
        ReportException(this);
      }
      // Outside the try, so it also runs after a failed change. The click has already toggled the
      // button by itself, and this sets W and P back to what the row says.
      SourceDataChange(nullptr);
    });
    connect(c.PBtn, &QToolButton::clicked, this, [this] {
      try {
        PBtnClick();
      } catch (...) {
        ReportException(this);
      }
      SourceDataChange(nullptr);
    });
  }
  // Must list the names in the order of ZusAccountCodes, since ZusKindChosen uses the item's
  // position as the index of the code.
  for (const QString &name : ZusAccountNames())
    Zu1RodzajSkladkiCombo->addItem(name);
  // The activated signal comes from a choice by the user, not from setCurrentIndex, so showing the
  // row's code does not write it back.
  connect(Zu1RodzajSkladkiCombo, &QComboBox::activated, this, [this](int index) { ZusKindChosen(index); });

  // The actions of the extra buttons and the grid's menu.
  ImportAction = new QAction(FormCardIcon(QColor(120, 80, 0), QStringLiteral("I")), kImportText, this);
  ImportAction->setObjectName(QStringLiteral("ImportAction"));
  ImportAction->setToolTip(kImportHint);
  ExportAction = new QAction(FormCardIcon(QColor(60, 60, 140), QStringLiteral("E")), kExportText, this);
  ExportAction->setObjectName(QStringLiteral("ExportAction"));
  // Both actions and the separator go in before the same item, which leaves them as export,
  // import, separator, old menu. With an empty menu this is null and they are appended.
  QAction *first = GridPopupMenu->actions().value(0);
  GridPopupMenu->insertAction(first, ExportAction);
  GridPopupMenu->insertAction(first, ImportAction);
  GridPopupMenu->insertSeparator(first);
  connect(ImportAction, &QAction::triggered, this, [this] {
    try {
      RunPayrollImportDialog(przdm_, settings_, this);
    } catch (...) {
      ReportException(this);
    }
  });
  connect(ExportAction, &QAction::triggered, this,
          [this] { Guarded(this, [this] { actExpBankExecute(); }); });
  // The button copies icon and hint only. Its enabled state is not tied to the action, so
  // UpdateActions sets both.
  QToolButton *add1 = ExtraButtons[0];
  add1->setIcon(ImportAction->icon());
  add1->setToolTip(kImportHint);
  connect(add1, &QToolButton::clicked, ImportAction, &QAction::trigger);
  QToolButton *add2 = ExtraButtons[1];
  add2->setIcon(ExportAction->icon());
  add2->setToolTip(kExportText);
  connect(add2, &QToolButton::clicked, ExportAction, &QAction::trigger);
  // After the list window's own handling of the menu (made before it pops up).
  connect(GridPopupMenu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });

  // The register's settings on the properties page.
  auto *searchLib = new QCheckBox(QStringLiteral("&Wyszukiwać w bibliotece"), UPanel);
  searchLib->setObjectName(QStringLiteral("SearchLibCheck"));
  auto *printGroup = new QGroupBox(U("Parametry wydruków"), UPanel);
  printGroup->setObjectName(QStringLiteral("PrintParamsGroup"));
  auto *pg = new QHBoxLayout(printGroup);
  const QString paramCaptions[] = {QStringLiteral("Z&wykły"), QStringLiteral("&Podatki"),
                                   QStringLiteral("&ZUS")};
  for (int kind = 0; kind < 3; ++kind) {
    auto *b = new QPushButton(paramCaptions[kind], printGroup);
    b->setObjectName(QStringLiteral("BitBtn%1").arg(kind + 1));
    PrintParamButtons[size_t(kind)] = b;
    pg->addWidget(b);
  }
  printGroup->hide();
  if (auto *u = qobject_cast<QHBoxLayout *>(UPanel->layout())) {
    u->addWidget(searchLib);
    u->addWidget(printGroup);
  }

  // The grid: the red rows and the kind icons, computed for the rows on the screen only.
  LGrid->gridModel()->setRowMarker([](Dataset &row) {
    const Field *kind = row.findField(tf::Kind);
    const int k = kind != nullptr && !kind->isNull() ? kind->asInteger() : -1;
    // The kind goes in one higher so that a null or absent kind, -1, becomes 0 and leaves the
    // lowest bit free for the wrong-account mark. The painting then needs no fields, just this
    // number.
    return ((k + 1) << 1) | (TransferRowWrong(TransferAccountsOf(row)) ? kWrongMark : 0);
  });
  LGrid->gridDelegate()->drawColumnCell = [this](QPainter *painter, const QStyleOptionViewItem &option,
                                                 const QModelIndex &index, bool selectedCell) {
    PaintCell(painter, option, index, selectedCell);
  };

  // The help context follows the panel of the focused control.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
    if (now != nullptr && isAncestorOf(now)) {
      const TransferPanelControls *c = PanelOf(now);
      const TransferPanel panel = c != nullptr ? c->kind : TransferPanel::Ordinary;
      HelpContext = PanelHelpContext(c != nullptr ? &panel : nullptr);
    }
  });

  PrintCfg = std::make_unique<TransferPrintCfg>(settings_);
  SetUpEntry();
  SetUpBulkChanges();
  BuildPrintAndExport();
}

TNPrzelewF::~TNPrzelewF() {
  // The focus still moves while the base window goes: this window no longer watches it.
  disconnect(focusWatch_);
  // The table lives in the data module and must not call a window that is gone.
  przdm_.NPrzelewT.removeObserver(this);
}

// Several controls share a field: the four panels are views of one row, and the hidden ones are
// bound as well, so a switch of panel needs no rebinding.
void TNPrzelewF::BindControls(ZTable &t) {
  DataEdit->setDataSource(&t, tf::Date);
  WyeksportowanyCheck->setDataSource(&t, tf::Exported);
  const std::pair<ZDBEdit *, const QString &> edits[] = {
      {ZwNazwaOdb1, tf::PayeeName1},
      {ZwNazwaOdb2, tf::PayeeName2},
      {ZwLkEdit, tf::Lk},
      {ZwNrBankuEdit, tf::BankNo},
      {ZwNrRachOdbEdit, tf::PayeeAccount},
      {ZwWalutaEdit, tf::Currency},
      {ZwTytul1, tf::Title1},
      {ZwTytul2, tf::Title2},
      {PoNazwaOdb1, tf::PayeeName1},
      {PoNazwaOdb2, tf::PayeeName2},
      {PoLkEdit, tf::Lk},
      {PoNrBankuEdit, tf::BankNo},
      {PoNrRachOdbEdit, tf::PayeeAccount},
      {PoNipEdit, tf::PayerNip},
      {PoRokEdit, tf::Year},
      {PoNrOkresuEdit, tf::PeriodNo},
      {PoTytul1, tf::Title1},
      {PoTytul2, tf::Title2},
      {ZuLkEdit, tf::Lk},
      {ZuNipEdit, tf::PayerNip},
      {ZuIdUzupEdit, tf::SupplementaryId},
      {ZuDeklaracjaEdit, tf::Declaration},
      {ZuNrDeklEdit, tf::DeclarationNo},
      {Zu1NrRachBankowyEdit, tf::ZusAccount},
      {Zu1NipEdit, tf::PayerNip},
      {Zu1IdUzupEdit, tf::SupplementaryId},
      {Zu1NrDeklEdit, tf::DeclarationNo},
      {Zu1DeklaracjaEdit, tf::Declaration},
      {Zu1Tytul2, tf::Title2},
  };
  for (const auto &[edit, field] : edits)
    edit->setDataSource(&t, field);
  // The combo of contribution kinds is not among these, as it shows names; SyncZusKindCombo keeps
  // it in step with the code.
  const std::pair<ZDBComboBox *, const QString &> combos[] = {
      {PoRodzajRachCombo, tf::AccountKind},         {PoTypIdentCombo, tf::IdType},
      {PoTypOkresuCombo, tf::PeriodType},           {ZuNrRachCombo, tf::ZusCode},
      {ZuTypIdUzupCombo, tf::SupplementaryIdType},  {ZuTypWplatyCombo, tf::PaymentType},
      {Zu1TypIdUzupCombo, tf::SupplementaryIdType}, {Zu1TypWplatyCombo, tf::PaymentType},
  };
  for (const auto &[combo, field] : combos)
    combo->setDataSource(&t, field);
  for (TransferPanelControls &c : Panels) {
    c.KwotaEdit->setDataSource(&t, tf::Amount);
    c.ZLkEdit->setDataSource(&t, tf::ZLk);
    c.OrdererEdit->setDataSource(&t, tf::PayerAccount);
    c.Nazwa1Zlec->setDataSource(&t, tf::PayerName1);
    c.Nazwa2Zlec->setDataSource(&t, tf::PayerName2);
  }
}

// ---------------------------------------------------------------- show and close

void TNPrzelewF::BeforeShow() {
  ZTable &t = przdm_.NPrzelewT;
  SetTable(&t);
  // The window can be shown many times, but the controls are bound and the observer added once;
  // the flag prevents a second registration.
  if (!bound_) {
    BindControls(t);
    t.addObserver(this);
    bound_ = true;
  }
}

void TNPrzelewF::FormShow() {
  TLPRForm::FormShow();
  const ProgramVars &v = Vars();
  for (ZDBEdit *e :
       {ZwNazwaOdb1, ZwNazwaOdb2, ZwTytul1, ZwTytul2, Panels[0].Nazwa1Zlec, Panels[0].Nazwa2Zlec}) {
    e->setMaxLength(v.NameLineLength);
    e->resize(ScaleToScreen(387), e->height());
  }
  ZwNrRachOdbEdit->setMaxLength(v.RecipientAccountLength);
  for (TransferPanelControls &c : Panels)
    c.OrdererEdit->setMaxLength(v.OrdererAccountLength);
  ZuPrefixLabel->setText(OldZusAccountPrefix());
  PoRodzajRachLabel->show();
  PoRodzajRachCombo->show();
  if (PoRodzajRachCombo->count() == 0)
    PoRodzajRachCombo->SetItemList(
        {QStringLiteral("CIT"), QStringLiteral("VAT"), QStringLiteral("PIT"), QStringLiteral("INNE")});
  // Makes ArrangeForKind do its work even if the panel is the one already shown; otherwise it
  // would return early and leave the focus control and combos as they were.
  arranged_ = false;
  SourceDataChange(nullptr);
  RecipientAccountHints();
  ZusAccountHints();
  OrdererAccountHints();
  TaxAccountHints();
  UpdateActions();
}

void TNPrzelewF::FormActivate() {
  // Set for the whole activation, including TakeLookupFocus. The small struct clears it on leaving
  // the function, also when an exception is thrown.
  activating_ = true;
  struct Back {
    bool &f;
    ~Back() { f = false; }
  } back{activating_};
  TLPRForm::FormActivate();
  // The activation put the focus on the record page's first field; a lookup's choice wants it
  // where the lookup led.
  TakeLookupFocus();
}

void TNPrzelewF::FormClose() {
  TLPRForm::FormClose();
  FreePrintForms();
}

// ---------------------------------------------------------------- list-window operations

void TNPrzelewF::FillIndexCombo() {
  IndexCombo->clear();
  ZTable *t = Table();
  if (t == nullptr)
    return;
  const std::vector<OrderingItem> items = TransferOrderings(OrderingItems(*t));
  for (const OrderingItem &item : items)
    IndexCombo->addItem(item.text);
  const QString current = CurrentOrderingText(*t, items);
  // No current ordering, or one absent from the list, gives -1, which leaves the combo without a
  // choice.
  IndexCombo->setCurrentIndex(current.isEmpty() ? -1 : IndexCombo->findText(current));
}

void TNPrzelewF::RefreshPeriod() {
  TLPRForm::RefreshPeriod();
  przdm_.ApplyPeriodRange();
}

void TNPrzelewF::LoadPeriod() {
  TLPRForm::LoadPeriod();
  // True until the user has saved something else. SavePeriod writes the same key, and the message
  // about changed print settings brings the code here again.
  SearchLib = settings_.ReadUserBool(kSection, QStringLiteral("SearchLib"), 1, true);
}

void TNPrzelewF::SavePeriod() {
  TLPRForm::SavePeriod();
  settings_.WriteUserBool(kSection, QStringLiteral("SearchLib"), 1, SearchLib);
}

void TNPrzelewF::BeforeCallStatus() {
  TLPRForm::BeforeCallStatus();
  if (auto *check = UPanel->findChild<QCheckBox *>(QStringLiteral("SearchLibCheck")))
    check->setChecked(SearchLib);
  // The setting is read each time the page opens, so a change of it takes effect without reopening
  // the window; when it is absent the group stays hidden.
  if (auto *group = UPanel->findChild<QGroupBox *>(QStringLiteral("PrintParamsGroup")))
    group->setVisible(settings_.ReadProgramBool(kSection, QStringLiteral("UserCanChange"), false));
  for (QPushButton *b : PrintParamButtons)
    b->setEnabled(bool(PrintCfg));
}

void TNPrzelewF::AfterCallStatus() {
  TLPRForm::AfterCallStatus();
  if (auto *check = UPanel->findChild<QCheckBox *>(QStringLiteral("SearchLibCheck")))
    SearchLib = check->isChecked();
}

void TNPrzelewF::keyPressEvent(QKeyEvent *event) {
  // Worked out before the base class gets the key, so it acts with the help context of the panel
  // in use.
  const TransferPanelControls *c = PanelOf(QApplication::focusWidget());
  const TransferPanel panel = c != nullptr ? c->kind : TransferPanel::Ordinary;
  HelpContext = PanelHelpContext(c != nullptr ? &panel : nullptr);
  TLPRForm::keyPressEvent(event);
}

const TransferPanelControls *TNPrzelewF::PanelOf(const QWidget *control) const {
  for (const TransferPanelControls &c : Panels)
    if (control != nullptr && c.panel->isAncestorOf(control))
      return &c;
  return nullptr;
}

void TNPrzelewF::UpdateActions() {
  const bool right = GroupRight();
  ZTable *t = Table();
  const bool rows = t != nullptr && t->isOpen() && !t->isEmpty();
  // Export is judged by the right and by there being rows, import by the right alone, so an empty
  // register can still be filled from payroll.
  ExportAction->setEnabled(ExportActionEnabled(right, rows));
  ImportAction->setEnabled(ImportActionEnabled(right));
  ExtraButtons[0]->setEnabled(ImportAction->isEnabled());
  ExtraButtons[1]->setEnabled(ExportAction->isEnabled());
}

// ---------------------------------------------------------------- messages and data changes

void TNPrzelewF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  // The firm's own data come before the record page opens. Rows a payroll import makes are its own:
  // no question, no defaults of the kind, nothing remembered.
  const bool entering = !przdm_.ImportMode;
  // The order of the tests matters: FirmDataCheck is asked only for an insert by the user. A
  // refusal marks the insert as aborted and returns before the base class hears of it.
  if (message == UM_BEFOREINSERT && entering && !FirmDataCheck()) {
    table.AbortRequested = true;
    return;
  }
  // The base class acts first, so the defaults for a new record are laid over what it has set.
  TLPRForm::OnTableMessage(table, message, wParam, lParam);
  switch (message) {
  case UM_NEWRECORD:
    if (entering)
      NewRecordDefaults();
    break;
  case UM_BEFOREPOST:
    if (entering)
      przdm_.RememberTaxTransfer();
    break;
  case UM_RECIPIENTACCOUNTCHANGED:
    RecipientAccountHints();
    break;
  case UM_ZUSACCOUNTCHANGED:
    ZusAccountHints();
    break;
  case UM_ORDERERACCOUNTCHANGED:
    OrdererAccountHints();
    break;
  case UM_TAXACCOUNTCHANGED:
    TaxAccountHints();
    break;
  case UM_PRINTSETTINGSCHANGED:
    LoadPeriod();
    break;
  case UM_AFTERPOST:
    UpdateActions();
    break;
  case UM_AFTERSCROLL:
    RecipientAccountHints();
    ZusAccountHints();
    OrdererAccountHints();
    TaxAccountHints();
    UpdateActions();
    break;
  default:
    break;
  }
  if (message == UM_AFTERINSERT || message == UM_AFTEREDIT || message == UM_AFTERPOST ||
      message == UM_AFTERCANCEL || message == UM_AFTERDELETE || message == UM_AFTEROPEN)
    SetCaptions();
}

void TNPrzelewF::datasetEvent(Dataset &ds, DatasetEvent event, Field *field) {
  (void)ds;
  // An error is reported here and does not travel back into the table that sent the event.
  try {
    switch (event) {
    case DatasetEvent::Opened:
    case DatasetEvent::RecordChanged:
    case DatasetEvent::DataChanged:
      SourceDataChange(nullptr);
      break;
    case DatasetEvent::FieldChanged:
      SourceDataChange(field);
      break;
    case DatasetEvent::StateChanged:
      SetCaptions();
      UpdateRecordCaption();
      break;
    default:
      break;
    }
  } catch (...) {
    ReportException(this);
  }
}

void TNPrzelewF::SetCaptions() {
  ZTable &t = przdm_.NPrzelewT;
  // An empty or closed table has no kind of its own, so the kind of the next new record serves.
  // The insert caption uses NewKind in any case.
  const int kind = t.isOpen() && !t.isEmpty() ? t.fieldByName(tf::Kind).asInteger() : NewKind;
  NewCaption = TransferCaption(NewKind, RecordCaptionKind::Insert);
  EditCaption = TransferCaption(kind, RecordCaptionKind::Edit);
  BrowseCaption = TransferCaption(kind, RecordCaptionKind::Browse);
}

void TNPrzelewF::ArrangeForKind(int kind) {
  ZTable &t = przdm_.NPrzelewT;
  const QDate date = t.isOpen() ? t.fieldByName(tf::Date).asDate() : QDate();
  // The date takes part in the choice too, since ZUS transfers have an old and a new panel.
  const TransferPanel panel = PanelFor(kind, date);
  // Moving between rows of one panel ends here, so the focus is not moved each time.
  if (arranged_ && panel == shownPanel_)
    return;
  // While this is set SourceDataChange returns at once, so events caused by the steps below do not
  // start it again. Back clears the flag on every way out.
  SuppressDataChange = true;
  struct Back {
    bool &f;
    ~Back() { f = false; }
  } back{SuppressDataChange};
  TransferPanelControls &c = Panels[size_t(panel)];
  const DatasetState s = t.state();
  if ((s == DatasetState::Insert || s == DatasetState::Edit || s == DatasetState::SetKey) &&
      c.OrdererOwnBtn != nullptr)
    c.OrdererOwnBtn->setVisible(Text(t, tf::WP) == QLatin1String("P"));
  PanelStack->setCurrentWidget(c.panel);
  shownPanel_ = panel;
  arranged_ = true;
  FocusControl = c.focusControl;
  SyncDBComboBoxes(PGroupBox);
  SyncZusKindCombo();
  // The focus moves only if the record page is in front; in the grid the user keeps it.
  if (isVisible() && ActivePage() == Pozycja && FocusControl != nullptr)
    FocusControl->setFocus();
}

// Sets the look of the record page from the current row. A null field means the row as a whole;
// for a single field the panel is left as it is, but steps 2 to 6 run in both cases.
void TNPrzelewF::SourceDataChange(Field *field) {
  ZTable &t = przdm_.NPrzelewT;
  if (SuppressDataChange || !t.isOpen())
    return;
  // A record being inserted into an empty table counts as a row.
  const bool row = !t.isEmpty() || t.state() == DatasetState::Insert;
  // 1. Another row: its captions and its panel.
  if (field == nullptr) {
    SetCaptions();
    if (t.state() == DatasetState::Browse)
      PGroupBox->setTitle(BrowseCaption);
    ArrangeForKind(row ? t.fieldByName(tf::Kind).asInteger() : NewKind);
  } else if (field->name() == tf::Date || field->name() == tf::Kind) {
    SyncZusKindCombo();
  } else if (field->name() == tf::ZusCode) {
    SyncZusKindCombo();
  }
  // 2. The account kind is chosen for a chosen tax office only.
  const Field *office = t.findField(tf::PayeeId);
  PoRodzajRachCombo->setEnabled(row && office != nullptr && !office->isNull() && office->asInteger() != 0);
  // 3. The own-account buttons by the firm's names.
  const FirmNames firm = CurrentFirmNames();
  // Whatever is not W counts as a transfer order, an empty or missing field too.
  const bool transferOrder = Text(t, tf::WP) != QLatin1String("W");
  const bool ownPayee = SameNames(Text(t, tf::PayeeName1), Text(t, tf::PayeeName2), firm.name1, firm.name2);
  const bool ownPayer = SameNames(Text(t, tf::PayerName1), Text(t, tf::PayerName2), firm.name1, firm.name2);
  ZwOdbOwnBtn->setVisible(row && ownPayee);
  Panels[0].OrdererOwnBtn->setVisible(row && transferOrder && ownPayer);
  Panels[1].OrdererOwnBtn->setVisible(row && transferOrder && ownPayer);
  // The old ZUS panel compares the payer with the firm's short name, upper and lower case alike.
  // The new one, next, has no test of names.
  Panels[2].OrdererOwnBtn->setVisible(row && transferOrder &&
                                      UpperCasePL(Text(t, tf::PayerName1)) == UpperCasePL(firm.shortName));
  if (Panels[3].OrdererOwnBtn != nullptr)
    Panels[3].OrdererOwnBtn->setVisible(row && transferOrder);
  // 4 and 5. Transfer order or cash payment form.
  QString words;
  if (!transferOrder) {
    const int kind = row ? t.fieldByName(tf::Kind).asInteger() : NewKind;
    // The wording of the row's own kind, as its printout uses it.
    if (PrintCfg && (!PrintCfg->Loaded() || wordsKind_ != kind)) {
      PrintCfg->Load(kind, true);
      // Remembers whose wording is loaded, so that the next refresh of a row of the same kind does
      // not load it again.
      wordsKind_ = kind;
    }
    const bool shortForm = PrintCfg && PrintCfg->Loaded() && PrintCfg->AmountInWordsShort();
    // An amount that cannot be turned into words leaves the edit empty instead of stopping the
    // refresh halfway.
    try {
      words = AmountInWordsText(Money::FromUnits(t.fieldByName(tf::Amount).asMoneyUnits()), shortForm);
    } catch (const Error &) {
      words.clear();
    }
  }
  for (TransferPanelControls &c : Panels) {
    c.PBtn->setChecked(transferOrder);
    c.WBtn->setChecked(!transferOrder);
    // The words and the account share one place on the panel, so exactly one of them is visible.
    c.SlownieEdit->setVisible(!transferOrder);
    c.SlownieEdit->setText(words);
    c.OrdererEdit->setVisible(transferOrder);
    c.ZLkEdit->setVisible(transferOrder);
    if (!transferOrder && c.OrdererOwnBtn != nullptr)
      c.OrdererOwnBtn->setVisible(false);
    // Put back each time, because the cash payment branch below writes another text into it on
    // panels 1 to 3.
    c.ZLkLabel->setText(QStringLiteral("l.k."));
  }
  if (transferOrder) {
    const QString payer = QStringLiteral("nr rachunku zleceniodawcy");
    Panels[0].PayerLabel->setText(payer);
    Panels[1].PayerLabel->setText(
        U("nr rachunku bankowego zobowiązanego (przelew) / kwota słownie (wpłata)"));
    Panels[2].PayerLabel->setText(payer);
    Panels[3].PayerLabel->setText(payer);
  } else {
    Panels[0].PayerLabel->setText(U("kwota słownie"));
    // On these panels the words' caption goes to the label at 8. It runs past 40, where the
    // payer's label starts, so that one is emptied.
    for (size_t i = 1; i < Panels.size(); ++i) {
      Panels[i].ZLkLabel->setText(U("kwota słownie"));
      Panels[i].PayerLabel->clear();
    }
  }
  for (TransferPanelControls &c : Panels) {
    c.ZLkLabel->adjustSize();
    c.PayerLabel->adjustSize();
  }
  // 6. The export mark of an exported transfer order.
  WyeksportowanyCheck->setVisible(row && transferOrder && t.fieldByName(tf::Exported).asBoolean());
}

TNPrzelewF::FirmNames TNPrzelewF::CurrentFirmNames() const {
  // The names are needed at each data change, so they are kept with a stamp of the database's
  // change mark and the firm's number. As long as both are the same the firm's row is not read;
  // changing either brings a new reading.
  std::optional<ChangeStamp> stamp;
  try {
    ZTable &firms = przdm_.Dm().FirmT;
    firms.EnsureOpen();
    if (firms.database() != nullptr)
      stamp = ChangeStamp{firms.database()->changeStamp(), Vars().FirmNo};
  } catch (const std::exception &) {
  }
  if (stamp && firmNames_ && firmNames_->first == *stamp)
    return firmNames_->second;
  FirmNames names;
  try {
    // A null field leaves the value as it was: each name is read into a value of its own.
    auto read = [this](const QString &field) {
      QVariant v;
      przdm_.Dm().ReadFirmField(field, v);
      return v.toString();
    };
    names.name1 = read(QStringLiteral("Nazwa 1"));
    names.name2 = read(QStringLiteral("Nazwa 2"));
    names.shortName = read(QStringLiteral("Nazwa"));
  } catch (const Error &) {
    // What was read before the error is returned but not stored, so the next call tries again.
    return names;
  }
  if (stamp)
    firmNames_.emplace(*stamp, names);
  else
    firmNames_.reset();
  return names;
}

void TNPrzelewF::SyncZusKindCombo() {
  ZTable &t = przdm_.NPrzelewT;
  if (!t.isOpen())
    return;
  syncingZusKind_ = true;
  const int i = ZusAccountCodes().indexOf(Text(t, tf::ZusCode));
  Zu1RodzajSkladkiCombo->setCurrentIndex(i);
  syncingZusKind_ = false;
}

void TNPrzelewF::ZusKindChosen(int index) {
  ZTable &t = przdm_.NPrzelewT;
  if (syncingZusKind_ || index < 0 || index >= ZusAccountCodes().size() || !t.isOpen())
    return;
  try {
    if (t.state() == DatasetState::Browse)
      EditWithRetry(t);
    t.fieldByName(tf::ZusCode).setString(ZusAccountCodes()[index]);
  } catch (...) {
    ReportException(this);
    // The combo already shows the refused choice; this returns it to the row's code.
    SyncZusKindCombo();
  }
}

// ---------------------------------------------------------------- W and P

void TNPrzelewF::SetWP(const QString &value) {
  if (value != QLatin1String("W") && value != QLatin1String("P"))
    return;
  ZTable &t = przdm_.NPrzelewT;
  if (!t.isOpen() || (t.isEmpty() && t.state() != DatasetState::Insert))
    return;
  // A click on the button that already applies must not put the row into editing.
  if (t.fieldByName(tf::WP).asString() == value)
    return;
  if (t.state() == DatasetState::Browse)
    EditWithRetry(t);
  t.fieldByName(tf::WP).setString(value);
}

void TNPrzelewF::LoadPrintCfg() {
  ZTable &t = przdm_.NPrzelewT;
  if (!PrintCfg || !t.isOpen())
    return;
  const int kind =
      t.isEmpty() && t.state() != DatasetState::Insert ? NewKind : t.fieldByName(tf::Kind).asInteger();
  // Loads regardless of what is loaded already, so a click on W takes the settings afresh, where
  // SourceDataChange would reuse them.
  PrintCfg->Load(kind, true);
  wordsKind_ = kind;
}

void TNPrzelewF::WBtnClick() {
  SetWP(QStringLiteral("W"));
  LoadPrintCfg();
}

void TNPrzelewF::PBtnClick() {
  SetWP(QStringLiteral("P"));
}

// ---------------------------------------------------------------- hints

void TNPrzelewF::RecipientAccountHints() {
  ZTable &t = przdm_.NPrzelewT;
  if (!t.isOpen())
    return;
  const QString bank = Text(t, tf::BankNo);
  ZwLkEdit->setToolTip(PayeeCheckDigitHint(Text(t, tf::Lk), bank, Text(t, tf::PayeeAccount)));
  // The name comes through a callback, so the hint function decides which form of the number is
  // looked up, if any.
  ZwNrBankuEdit->setToolTip(
      BankNameHint(bank, [this](const QString &form) { return przdm_.Dm().BankName(form); }));
}

void TNPrzelewF::TaxAccountHints() {
  ZTable &t = przdm_.NPrzelewT;
  if (!t.isOpen())
    return;
  const QString bank = Text(t, tf::BankNo);
  PoLkEdit->setToolTip(PayeeCheckDigitHint(Text(t, tf::Lk), bank, Text(t, tf::PayeeAccount)));
  PoNrBankuEdit->setToolTip(
      BankNameHint(bank, [this](const QString &form) { return przdm_.Dm().BankName(form); }));
  const QString lk = Text(t, tf::Lk), account = Text(t, tf::PayeeAccount);
  // Worked out only when the account could be the central bank's micro-account: the firm's row is read.
  const bool micro = DigitsOnly(bank) == QStringLiteral("10100071");
  // For other banks the hint is emptied, so the text of an earlier row does not remain.
  PoNrRachOdbEdit->setToolTip(micro ? MicroAccountHint(lk, bank, account, przdm_.FirmTaxMicroAccount())
                                    : QString());
}

void TNPrzelewF::ZusAccountHints() {
  ZTable &t = przdm_.NPrzelewT;
  if (!t.isOpen())
    return;
  ZuLkEdit->setToolTip(OldZusCheckDigitHint(Text(t, tf::Lk), Text(t, tf::ZusCode)));
}

void TNPrzelewF::OrdererAccountHints() {
  ZTable &t = przdm_.NPrzelewT;
  if (!t.isOpen())
    return;
  const QString orderer = Text(t, tf::PayerAccount);
  // Both texts are worked out once and put on all four panels, whose edits are bound to the same
  // fields.
  const QString digits = PayerCheckDigitHint(Text(t, tf::ZLk), orderer);
  const QString bank = BankNameHint(PayerBankNumber(orderer),
                                    [this](const QString &form) { return przdm_.Dm().BankName(form); });
  for (TransferPanelControls &c : Panels) {
    c.ZLkEdit->setToolTip(digits);
    c.OrdererEdit->setToolTip(bank);
  }
}

// ---------------------------------------------------------------- the grid

void TNPrzelewF::PaintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                           bool selectedCell) const {
  const int mark = index.data(TGridModel::RowMarkRole).toInt();
  const bool wrong = (mark & kWrongMark) != 0;
  const QRect r = option.rect;
  const bool kindColumn =
      LGrid->gridModel()->columnField(index.column()).compare(tf::Kind, Qt::CaseInsensitive) == 0;
  // The selected cell keeps the list window's colours.
  if (wrong && !selectedCell) {
    // The red covers the whole cell, so text columns are written again in white; the kind column
    // gets its icon further down.
    painter->fillRect(r, Qt::red);
    if (!kindColumn) {
      const QString s = index.data(Qt::DisplayRole).toString();
      const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
      const QVariant fontData = index.data(Qt::FontRole);
      const QFont font = fontData.isValid() ? fontData.value<QFont>() : option.font;
      const QFontMetrics fm(font);
      painter->setFont(font);
      painter->setPen(Qt::white);
      painter->drawText(CellTextPosition(r, fm.horizontalAdvance(s), align, fm.ascent()), s);
    }
  }
  if (!kindColumn)
    return;
  // The kind's icon in place of its text, on the cell's own background.
  if (!wrong || selectedCell) {
    const bool highlighted = index.data(TGridModel::HighlightRole).toBool();
    const QVariant background = index.data(Qt::BackgroundRole);
    // Precedence of the background: a selected cell is dark blue when highlighted and takes the
    // palette's highlight otherwise; an unselected highlighted cell is teal; the rest take the
    // model's colour or, without one, the palette's base.
    QColor bg = background.isValid() ? background.value<QColor>() : option.palette.color(QPalette::Base);
    if (selectedCell)
      bg = highlighted ? QColor(0, 0, 128) : option.palette.color(QPalette::Highlight);
    else if (highlighted)
      bg = QColor(0, 128, 128);
    painter->fillRect(r, bg);
  }
  // A missing kind, -1, and numbers above 2 get no icon, just the background.
  const int kind = KindOfMark(mark);
  if (kind >= 0 && kind < TransferKindImages().size())
    TransferKindImages()[kind].paint(painter, QRect(r.left(), r.top(), 16, 16));
}

// ---------------------------------------------------------------- this program's register

TPrzelewF::TPrzelewF(T_PrzDM &przdm, Settings &settings, QWidget *parent)
    : TNPrzelewF(przdm, settings, parent) {
  // The hook may be unset, in which case ContractorWindow stays as the base class left it.
  if (TransferHooks().sharedContractorWindow)
    ContractorWindow = TransferHooks().sharedContractorWindow();
}

// Null when the program has set no hook; the caller has to allow for that.
TLForm *TPrzelewF::CreateKontrForm() {
  return TransferHooks().newContractorWindow ? TransferHooks().newContractorWindow() : nullptr;
}

} // namespace dz
