/*
 * Shows one user group of RightsT at a time and lets its name and rights be changed. The
 * constructors build the controls and collect the check boxes with their field names in boxes_;
 * BeforeShow then sets the table and calls the virtual BindControls, which binds what was
 * collected. The spin edit of the closing date is not data-aware: TfrmGrpRights copies its value
 * from the row and writes it back itself, and loading_ tells the two directions apart. Table
 * messages tell it when to load again.
 */
#include "registers/ui/group_rights_window.h"

#include "data/rdm.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/polish_text.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/db_check_box.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_radio_group.h"
#include "platform/error.h"
#include "registers/ui/table_rights_window.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace dz {

namespace {

const QString kI = QStringLiteral("@I");
const QString kAutoInc = QStringLiteral("CloseDateAutoInc");

// Runs a handler of the window; what it raises goes to the program's exception handler.
template <class F> auto GuardedSlot(QWidget *window, F f) {
  // The closure takes no arguments and holds its own copy of f, so a handler that needs a signal's
  // argument has to capture it first, as the one of seAutoData does.
  return [window, f] { Guarded(window, f); };
}

QFont PlainFont(const QWidget *w) {
  QFont f = w->font();
  f.setBold(false); // set explicitly, so that the record box's bold caption font is not inherited
  return f;
}

// The spin edit of the automatic closing date: its own keys change the value, the others go to the
// record page's key handling, as the data-aware edits' keys do.
class AutoDateSpin : public QSpinBox {
public:
  using QSpinBox::QSpinBox;

protected:
  void keyPressEvent(QKeyEvent *event) override {
    const int key = event->key();
    // The spin edit handles the key first, so a typed digit is in its text before the key is
    // offered to the page. The four value keys end here; passed on, Key_Down could change the
    // number and act on the page as well.
    QSpinBox::keyPressEvent(event);
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
      return;
    // A key the page has taken is marked accepted; Qt would otherwise hand an event the spin edit
    // ignored to the parent widget, and the key could act twice.
    if (ForwardKey(this, key, CurrentShiftState(event->modifiers())))
      event->accept();
  }
};

} // namespace

// ------------------------------------------------------------------------ T_frmGrpRights

T_frmGrpRights::T_frmGrpRights(TRDM &rdm, QWidget *parent) : TLPRForm(parent), rdm_(rdm) {
  setObjectName(QStringLiteral("frmGrpRights"));
  setWindowTitle(QStringLiteral("GRUPY UŻYTKOWNIKÓW"));
  CaptionBase = windowTitle();
  HelpContext = 30600;
  SettingsKind = 2;
  IniSection = QStringLiteral("Grupy użytkowników");
  DefaultSearchField = QStringLiteral("NAZWA");
  SearchField = DefaultSearchField;
  SetGridColumns({{QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 0}});

  QGroupBox *box = PGroupBox;
  const QFont plain = PlainFont(this);
  const int x0 = ScaleToScreen(10);
  auto *nazwaLbl = new QLabel(QStringLiteral("Nazwa:"), box);
  nazwaLbl->setFont(plain);
  nazwaLbl->move(x0, ScaleToScreen(27));
  NazwaEdit = new ZDBEdit(box);
  NazwaEdit->setObjectName(QStringLiteral("NazwaEdit"));
  NazwaEdit->setFont(plain);
  NazwaEdit->setGeometry(ScaleToScreen(70), ScaleToScreen(24), ScaleToScreen(240), ScaleToScreen(21));
  nazwaLbl->setBuddy(NazwaEdit);

  RodzajPrawBox = new QGroupBox(QStringLiteral("Rodzaj praw"), box);
  RodzajPrawBox->setObjectName(QStringLiteral("RodzajPrawBox"));
  RodzajPrawBox->setFont(plain);
  RodzajPrawBox->setGeometry(x0, ScaleToScreen(54), ScaleToScreen(440), ScaleToScreen(112));
  chkNadzor = new ZDBCheckBox(QStringLiteral("Nadzór"), RodzajPrawBox);
  chkNadzor->setObjectName(QStringLiteral("chkNadzor"));
  chkNadzor->move(x0, ScaleToScreen(24));
  // This box is not made by GroupBox(), so it is added to boxes_ by hand; without that
  // BindControls would leave it without a field.
  boxes_ << qMakePair(chkNadzor, QStringLiteral("NAD"));
  UstawPrawaBtn = new QPushButton(QStringLiteral("Ustaw prawa dostępu"), RodzajPrawBox);
  UstawPrawaBtn->setObjectName(QStringLiteral("UstawPrawaBtn"));
  UstawPrawaBtn->setToolTip(QStringLiteral("Ustaw odpowiednie prawa na zakładkach poniżej"));
  UstawPrawaBtn->setAutoDefault(false);
  UstawPrawaBtn->setGeometry(x0, ScaleToScreen(56), ScaleToScreen(160), ScaleToScreen(25));
  connect(UstawPrawaBtn, &QPushButton::clicked, this, GuardedSlot(this, [this] { UstawPrawaBtnClick(); }));

  PageControl = new QTabWidget(box);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setFont(plain);
  PageControl->setGeometry(x0, ScaleToScreen(174), ScaleToScreen(440), ScaleToScreen(170));
  // Made without a parent: addTab gives the page to the tab widget, which owns it from then on. It
  // stays empty here, and TfrmGrpRights puts its own boxes on it.
  tsGlowneOkna = new QWidget;
  tsGlowneOkna->setObjectName(QStringLiteral("tsGlowneOkna"));
  PageControl->addTab(tsGlowneOkna, QStringLiteral("Główne okna"));
  tsNadzor = new QWidget;
  tsNadzor->setObjectName(QStringLiteral("tsNadzor"));
  PageControl->addTab(tsNadzor, QStringLiteral("Nadzór"));
  const int step = ScaleToScreen(24);
  int y = ScaleToScreen(10);
  // y is advanced inside the arguments, so a row can be added or removed without renumbering the
  // others: before scaling the boxes stand at 10, 34, 58, 82 and 106.
  chkParametry = GroupBox(tsNadzor, QStringLiteral("Parametry systemu"), "NA_PS", x0, y);
  chkArchiwizacja = GroupBox(tsNadzor, QStringLiteral("Archiwizacja"), "NA_AR", x0, y += step);
  chkEksport = GroupBox(tsNadzor, QStringLiteral("Eksport/import"), "NA_EI", x0, y += step);
  chkNarzedzia = GroupBox(tsNadzor, QStringLiteral("Narzędzia"), "NA_NA", x0, y += step);
  chkGrupy = GroupBox(tsNadzor, QStringLiteral("Grupy użytkowników"), "NA_GU", x0, y += step);
  // Connected after the tabs are added, because the first addTab already changes the current page
  // and would run the handler during construction. The refresh is limited to Browse so that a row
  // being edited or inserted is left alone.
  connect(PageControl, &QTabWidget::currentChanged, this, GuardedSlot(this, [this] {
            // The page of the windows shows the group as it is stored now.
            ZTable *t = Table();
            if (PageControl->currentWidget() == tsGlowneOkna && t && t->isOpen() &&
                t->state() == DatasetState::Browse)
              t->RefreshKeepPosition();
          }));

  ZaawansowaneBtn = new QPushButton(QStringLiteral("Zaawansowane"), box);
  ZaawansowaneBtn->setObjectName(QStringLiteral("ZaawansowaneBtn"));
  ZaawansowaneBtn->setFont(plain);
  ZaawansowaneBtn->setAutoDefault(false);
  // The size alone is set here; BeforeShow places the button, since its position follows from the
  // tab widget above it.
  ZaawansowaneBtn->resize(ScaleToScreen(110), ScaleToScreen(25));
  connect(ZaawansowaneBtn, &QPushButton::clicked, this,
          GuardedSlot(this, [this] { ZaawansowaneBtnClick(); }));

  box->resize(ScaleToScreen(460), ScaleToScreen(380));
  FocusControl = NazwaEdit;
  resize(ScaleToScreen(480), ScaleToScreen(420));
}

// Makes a check box and notes it in boxes_ for BindControls, so it has to be called before
// BeforeShow, as both constructors do. The field name also gives the object name, NA_PS becoming
// chkNA_PS. x and y are expected already scaled.
ZDBCheckBox *T_frmGrpRights::GroupBox(QWidget *page, const QString &caption, const char *field, int x,
                                      int y) {
  auto *c = new ZDBCheckBox(caption, page);
  c->setObjectName(QStringLiteral("chk") + QString::fromLatin1(field));
  c->move(x, y);
  boxes_ << qMakePair(c, QString::fromLatin1(field));
  return c;
}

// BindControls is virtual and is called here rather than in the constructor, where the override of
// TfrmGrpRights could not be reached yet.
void T_frmGrpRights::BeforeShow() {
  SetTable(&rdm_.RightsT);
  BindControls();
  // "Zaawansowane" below the pages, and the record box ending as far below the button.
  const int gap = ScaleToScreen(6);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. Unscaled, the tabs cover
  // 174 to 343, the button starts at 350 and ends at 374, and the record box becomes 381 high.
  ZaawansowaneBtn->move(PageControl->x(), PageControl->geometry().bottom() + 1 + gap);
  PGroupBox->resize(PGroupBox->width(), ZaawansowaneBtn->geometry().bottom() + 1 + gap);
}

void T_frmGrpRights::BindControls() {
  ZTable &t = rdm_.RightsT;
  NazwaEdit->setDataSource(&t, QStringLiteral("NAZWA"));
  // By now boxes_ also holds the boxes of the derived constructor, so they need no binding of
  // their own.
  for (const auto &[box, field] : boxes_)
    box->setDataSource(&t, field);
}

void T_frmGrpRights::MainPageChange() {
  TLPRForm::MainPageChange();
  // Opening the record page returns to the first tab. If another tab was current, this sends
  // currentChanged, so a table in Browse is refreshed as well.
  if (ActivePage() == Pozycja)
    PageControl->setCurrentWidget(tsGlowneOkna);
}

void T_frmGrpRights::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  TLPRForm::OnTableMessage(table, message, wParam, lParam);
  // The message comes before the insert, so the state test in the currentChanged handler cannot be
  // relied on to stop the refresh. Blocking the tab widget's signals does not stop the page itself
  // from switching.
  if (message == UM_BEFOREINSERT) {
    // No refresh of the table while its insert begins.
    const QSignalBlocker quiet(PageControl);
    PageControl->setCurrentWidget(tsGlowneOkna);
  }
}

void T_frmGrpRights::ZaawansowaneBtnClick() {
  // The rights of the group current here: the rights rows follow the group row.
  TLForm *window = new TfrmRights(rdm_);
  TLForm::ShowModalAndNil(window);
}

void T_frmGrpRights::UstawPrawaBtnClick() {
  ZTable &t = rdm_.RightsT;
  if (!t.isOpen())
    return;
  // A row already in Edit or Insert keeps its pending input; otherwise the row is put into edit
  // first. If that throws, the derivation is not reached and GuardedSlot passes the exception on.
  // The handler itself posts nothing.
  if (t.state() != DatasetState::Edit && t.state() != DatasetState::Insert)
    EditWithRetry(t);
  rdm_.DeriveGroupRights();
}

// ------------------------------------------------------------------------ TfrmGrpRights

TfrmGrpRights::TfrmGrpRights(TRDM &rdm, QWidget *parent) : T_frmGrpRights(rdm, parent) {
  setObjectName(QStringLiteral("frmGrpRights"));
  const int x0 = ScaleToScreen(10), step = ScaleToScreen(24);
  int y = ScaleToScreen(10);
  chkPrzelewy = GroupBox(tsGlowneOkna, QStringLiteral("Przelewy"), "GO_PZ", x0, y);
  chkKontrahenci = GroupBox(tsGlowneOkna, QStringLiteral("Kontrahenci"), "GO_KO", x0, y += step);
  chkUrzedy = GroupBox(tsGlowneOkna, QStringLiteral("Urzędy"), "GO_US", x0, y += step);
  chkBanki = GroupBox(tsGlowneOkna, QStringLiteral("Banki"), "GO_BA", x0, y += step);
  chkFirmy = GroupBox(tsGlowneOkna, QStringLiteral("Firmy"), "GO_FI", x0, y += step);

  // A radio group does not fit into boxes_, which holds check boxes, so the BindControls override
  // binds it separately.
  rgDostep = new ZDBRadioGroup(QStringLiteral("Dostęp do danych"), DataAccessLevelTexts(), RodzajPrawBox);
  rgDostep->setObjectName(QStringLiteral("rgDostep"));
  rgDostep->setGeometry(ScaleToScreen(220), ScaleToScreen(14), ScaleToScreen(200), ScaleToScreen(92));

  const int x1 = ScaleToScreen(220);
  chkZamykanie = GroupBox(tsNadzor, QStringLiteral("Zamykanie"), "Zamykanie", x1, ScaleToScreen(10));
  chkZamykanie->setToolTip(QStringLiteral("Możliwość określania dat zamknięcia"));
  lblAutoData = new QLabel(QStringLiteral("Auto. data zamkn."), tsNadzor);
  lblAutoData->setObjectName(QStringLiteral("lblAutoData"));
  lblAutoData->move(x1, ScaleToScreen(43));
  seAutoData = new AutoDateSpin(tsNadzor);
  seAutoData->setObjectName(QStringLiteral("seAutoData"));
  // setValue clamps to this range, so a stored value outside it is shown as the nearer end;
  // loading_ keeps that clamped number from being written to the row.
  seAutoData->setRange(0, 32767);
  seAutoData->setToolTip(QStringLiteral(
      "Automatycznie ustawiaj datę zamknięcia na mniejszą od daty systemowej o określona liczbę dni"));
  seAutoData->setGeometry(x1 + ScaleToScreen(110), ScaleToScreen(40), ScaleToScreen(70), ScaleToScreen(21));
  lblAutoData->setBuddy(seAutoData);
  // The outer lambda receives the value, captures it in a closure without arguments and runs that
  // at once. QSpinBox reports while the user types: 15 typed into an empty field arrives as 1 and
  // then as 15.
  connect(seAutoData, &QSpinBox::valueChanged, this,
          [this](int value) { GuardedSlot(this, [this, value] { seAutoDataChange(value); })(); });
}

void TfrmGrpRights::BindControls() {
  T_frmGrpRights::BindControls();
  rgDostep->setDataSource(&rdm_.RightsT, QStringLiteral("PRZELEWY"));
}

void TfrmGrpRights::AfterShow() {
  T_frmGrpRights::AfterShow();
  // Fills the spin edit for the row current at opening, without waiting for a table message.
  LoadAutoData();
  SourceDataChange();
}

void TfrmGrpRights::LoadAutoData() {
  ZTable &t = rdm_.RightsT;
  const Field *f = t.isOpen() ? t.findField(kAutoInc) : nullptr;
  // setValue sends valueChanged synchronously. Without the flag, seAutoDataChange would take a
  // value loaded from the row for the user's input and could put the row into edit. A closed or
  // empty table, or one lacking the field, gives 0.
  loading_ = true;
  seAutoData->setValue(f != nullptr && !t.isEmpty() ? f->asInteger() : 0);
  loading_ = false;
}

void TfrmGrpRights::SourceDataChange() {
  ZTable &t = rdm_.RightsT;
  const Field *name = t.isOpen() ? t.findField(QStringLiteral("NAZWA")) : nullptr;
  // During an insert the row counts even if the table is still empty. The names are compared
  // without outer blanks and regardless of letter case, Polish letters included.
  const bool admins = name != nullptr && (!t.isEmpty() || t.state() == DatasetState::Insert) &&
                      UpperCasePL(name->asString().trimmed()) == UpperCasePL(AdministratorsGroupName());
  lblAutoData->setVisible(admins);
  seAutoData->setVisible(admins);
  LoadAutoData();
}

void TfrmGrpRights::seAutoDataChange(int value) {
  ZTable &t = rdm_.RightsT;
  if (loading_ || !t.isOpen() || t.isEmpty() || t.state() == DatasetState::CalcFields)
    return;
  Field &f = t.fieldByName(kAutoInc);
  // An unchanged value starts no edit. Null does not count as 0, so a 0 arriving for a null field
  // is still written.
  if (!f.isNull() && f.asInteger() == value)
    return;
  if (t.state() != DatasetState::Browse) {
    // A row being edited takes the value with its own post.
    f.setInteger(value);
    return;
  }
  // Silent: the protection of the administrators' group lets this one change through.
  ZTable::SilentGuard silent(t);
  // Outside the try block, since an edit that could not begin leaves nothing to cancel.
  EditWithRetry(t);
  try {
    t.fieldByName(kAutoInc).setInteger(value);
    PostChecked(t);
  } catch (...) {
    // A failed post may leave the row in Edit; cancelling drops the value, and the exception goes
    // on to the guarded slot. The silent guard was made before the try block, so it still covers
    // this cancel.
    if (t.state() == DatasetState::Edit)
      t.cancel();
    throw;
  }
}

void TfrmGrpRights::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  T_frmGrpRights::OnTableMessage(table, message, wParam, lParam);
  switch (message) {
  // After these messages another row may be current or its stored values may differ, so both the
  // visibility and the number are taken anew. A name being typed therefore has its effect after
  // the post.
  case UM_AFTERSCROLL:
  case UM_AFTERPOST:
  case UM_AFTERCANCEL:
  case UM_AFTERINSERT:
  case UM_AFTERDELETE:
    SourceDataChange();
    break;
  default:
    break;
  }
}

} // namespace dz
