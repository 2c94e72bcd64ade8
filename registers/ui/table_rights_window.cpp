/*
 * The record page edits the rights in the current row of the rights module's TbRightsT through
 * data-bound boxes. The constructor builds the controls without data, BeforeShow binds them to
 * their fields, and AfterShow puts the two-way browsing group in place of the three-way one and
 * binds it. From then on clicks and table messages lead to the same checks, which read F, F6 and
 * F8 from the row and set what is visible or enabled. Inserts are refused on two paths, the button
 * and the table's own message.
 */
#include "registers/ui/table_rights_window.h"

#include "data/rdm.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/db_check_box.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_radio_group.h"
#include "platform/error.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

namespace dz {

namespace {

QFont PlainFont(const QWidget *w) {
  QFont f = w->font();
  f.setBold(false); // set explicitly, so that the record box's bold caption font is not inherited
  return f;
}

// A Boolean of the current row; false when there is none.
bool BoolOf(ZTable &t, const char *field) {
  // A closed table or an unknown field counts as false too, so the box that depends on it is
  // disabled instead of an exception being raised.
  const Field *f = t.isOpen() ? t.findField(QString::fromLatin1(field)) : nullptr;
  return f != nullptr && f->asBoolean();
}

} // namespace

TfrmRights::TfrmRights(TRDM &rdm, QWidget *parent) : TLPRForm(parent), rdm_(rdm) {
  setObjectName(QStringLiteral("frmRights"));
  setWindowTitle(QStringLiteral("PRAWA DOSTĘPU"));
  CaptionBase = windowTitle();
  HelpContext = 304;
  SettingsKind = 2;
  IniSection = QStringLiteral("Prawa dostępu");
  DefaultSearchField = QStringLiteral("TABLENAME");
  SearchField = DefaultSearchField;
  // The rows are the rights module's own.
  Tools.insertAllowed = false;
  Tools.deleteAllowed = false;
  SetGridColumns({{QStringLiteral("TABLENAME"), QStringLiteral("Nazwa tabeli"), 0},
                  {QStringLiteral("F6"), QStringLiteral("F6"), 0},
                  {QStringLiteral("F7"), QStringLiteral("F7"), 0},
                  {QStringLiteral("F8"), QStringLiteral("F8"), 0},
                  {QStringLiteral("F6A"), QStringLiteral("F6A"), 0},
                  {QStringLiteral("F8A"), QStringLiteral("F8A"), 0},
                  {QStringLiteral("FILTR"), QStringLiteral("Filtr"), 0}});
  ToolButtons[0]->setToolTip(QStringLiteral("Zapisz jako"));
  StatusPanel->hide();

  QGroupBox *box = PGroupBox;
  const QFont plain = PlainFont(this);
  const int x0 = ScaleToScreen(10), step = ScaleToScreen(24);
  int y = ScaleToScreen(24);
  // Captures y by reference, so the order of the calls is the order on the page. Unscaled, the
  // five boxes start at 24 and advance by 24, leaving y at 144 for the filter line, which adds 6
  // more.
  auto check = [&](const QString &caption, const char *name) {
    auto *c = new ZDBCheckBox(caption, box);
    c->setObjectName(QString::fromLatin1(name));
    c->setFont(plain);
    c->move(x0, y);
    y += step;
    return c;
  };
  chkF7 = check(QStringLiteral("Wprowadzanie rekordów"), "chkF7");
  chkF6 = check(QStringLiteral("Poprawianie rekordów"), "chkF6");
  chkF8 = check(QStringLiteral("Usuwanie rekordów"), "chkF8");
  chkF6A = check(QStringLiteral("Poprawianie cudzych rekordów"), "chkF6A");
  chkF8A = check(QStringLiteral("Usuwanie cudzych rekordów"), "chkF8A");

  const QString browsing = QStringLiteral("Przeglądanie");
  rgF = new ZDBRadioGroup(
      browsing,
      {QStringLiteral("Pełne prawa"), QStringLiteral("Ograniczone filtrem"), QStringLiteral("Brak praw")},
      box);
  rgF->setObjectName(QStringLiteral("rgF"));
  rgF->setFont(plain);
  rgF->setGeometry(ScaleToScreen(240), ScaleToScreen(20), ScaleToScreen(170), ScaleToScreen(80));
  rgFF = new ZDBRadioGroup(browsing, {QStringLiteral("Pełne prawa"), QStringLiteral("Brak praw")}, box);
  rgFF->setObjectName(QStringLiteral("rgFF"));
  rgFF->setFont(plain);
  // Occupies the same corner as rgF, so the two groups must not be visible together; AfterShow
  // swaps them.
  rgFF->setGeometry(ScaleToScreen(240), ScaleToScreen(20), ScaleToScreen(170), ScaleToScreen(60));
  rgFF->hide();
  y += ScaleToScreen(6);
  lblFiltr = new QLabel(QStringLiteral("Filtr przeglądania"), box);
  lblFiltr->setObjectName(QStringLiteral("lblFiltr"));
  lblFiltr->setFont(plain);
  lblFiltr->move(x0, y + 3);
  FiltrEdit = new ZDBEdit(box);
  FiltrEdit->setObjectName(QStringLiteral("FiltrEdit"));
  FiltrEdit->setFont(plain);
  FiltrEdit->setGeometry(ScaleToScreen(130), y, ScaleToScreen(280), ScaleToScreen(21));
  lblFiltr->setBuddy(FiltrEdit);

  // Wraps a handler so that its exception is reported instead of leaving the slot. The handler is
  // captured by value because the connection outlives this constructor.
  auto guarded = [this](auto f) {
    return [this, f] {
      try {
        f();
      } catch (...) {
        ReportException(this);
      }
    };
  };
  // A box for the own rows decides whether its box for other users' rows may be ticked; unticking it
  // unticks that box (the rights module clears the field).
  connect(chkF6, &QCheckBox::clicked, this,
          guarded([this] { chkF6A->setEnabled(BoolOf(rdm_.TbRightsT, "F6")); }));
  connect(chkF8, &QCheckBox::clicked, this,
          guarded([this] { chkF8A->setEnabled(BoolOf(rdm_.TbRightsT, "F8")); }));
  // Both groups lead to the same check, which reads F whichever group was clicked, so the filter
  // line follows the choice without waiting for the row to be posted.
  for (ZDBRadioGroup *group : {rgF, rgFF})
    connect(group, &ZDBRadioGroup::chosen, this, guarded([this] { FilterVisibility(); }));

  // The height follows from the last row: unscaled, y is 150 here and the box becomes 220 high.
  box->resize(ScaleToScreen(430), y + ScaleToScreen(70));
  FocusControl = chkF7;
  resize(ScaleToScreen(560), ScaleToScreen(320));
}

// Binds everything except rgFF, which gets its field in AfterShow.
void TfrmRights::BeforeShow() {
  ZTable &t = rdm_.TbRightsT;
  SetTable(&t);
  chkF7->setDataSource(&t, QStringLiteral("F7"));
  chkF6->setDataSource(&t, QStringLiteral("F6"));
  chkF8->setDataSource(&t, QStringLiteral("F8"));
  chkF6A->setDataSource(&t, QStringLiteral("F6A"));
  chkF8A->setDataSource(&t, QStringLiteral("F8A"));
  rgF->setDataSource(&t, QStringLiteral("F"));
  FiltrEdit->setDataSource(&t, QStringLiteral("FILTR"));
}

void TfrmRights::AfterShow() {
  TLPRForm::AfterShow();
  // This program offers browsing as all or nothing (FF); the three-way kind and its filter stay
  // hidden, save for a row an older version restricted by a filter.
  rgF->hide();
  lblFiltr->hide();
  FiltrEdit->hide();
  rgFF->show();
  rgFF->setDataSource(&rdm_.TbRightsT, QStringLiteral("FF"));
  // Has to come last: the filter line was hidden just above, and this shows it again when the
  // current row has F = 1.
  SourceDataChange();
}

void TfrmRights::FilterVisibility() {
  ZTable &t = rdm_.TbRightsT;
  // A closed table, a missing field and a null F all hide the filter line, as do the values 0 and
  // 2. The group rgF itself stays hidden even for F = 1.
  const Field *f = t.isOpen() ? t.findField(QStringLiteral("F")) : nullptr;
  const bool filtered = f != nullptr && !f->isNull() && f->asInteger() == 1;
  lblFiltr->setVisible(filtered);
  FiltrEdit->setVisible(filtered);
}

// Brings the page in line with the row now current. Disabling a box here does not change the field
// behind it.
void TfrmRights::SourceDataChange() {
  FilterVisibility();
  chkF6A->setEnabled(BoolOf(rdm_.TbRightsT, "F6"));
  chkF8A->setEnabled(BoolOf(rdm_.TbRightsT, "F8"));
}

// Does not call the base method, so the button gives the message and starts no insert.
void TfrmRights::F7BtnClick() {
  RefuseInsert();
}

// This only tells the user; stopping the insert is up to the caller.
void TfrmRights::RefuseInsert() {
  ErrorMsg(QStringLiteral("Pozycje w tym oknie tworzone są automatycznie"), true, QStringLiteral("Błąd"));
}

void TfrmRights::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  if (message == UM_BEFOREINSERT) {
    // Stops an insert that comes from the table without the button. The early return keeps the
    // base class from handling an insert that will not take place.
    table.AbortRequested = true;
    RefuseInsert();
    return;
  }
  TLPRForm::OnTableMessage(table, message, wParam, lParam);
  // After these messages another row may be current, or the same row may hold other values, so the
  // dependent controls are worked out again once the base class has done its part.
  switch (message) {
  case UM_AFTERSCROLL:
  case UM_AFTERPOST:
  case UM_AFTERCANCEL:
  case UM_AFTEROPEN:
    SourceDataChange();
    break;
  default:
    break;
  }
}

} // namespace dz
