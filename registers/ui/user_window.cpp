/*
 * Builds and runs the window over the user table: a grid plus a page of controls, most bound to
 * table fields and one, the password edit, handled by hand. The constructor lays out the page,
 * BeforeShow attaches the table, FormShow moves to the logged-in user and starts a timer, and
 * FormClose stops it. While the window is open, table messages drive the refresh of the button,
 * the group choice and the password mask. A typed password waits behind a flag until the record is
 * posted. The methods work on the one shared table of the data module, so each depends on its
 * current row and state.
 */
#include "registers/ui/user_window.h"

#include "data/rdm.h"
#include "data/tdm.h"
#include "data/users.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/db_check_box.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/user_log.h"
#include "lists/ui/upper_case_validator.h"
#include "platform/error.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

namespace dz {

namespace {

// Key field by which RefreshAndLocate finds a row, in the user table as well as in the rights
// table.
const QString kI = QStringLiteral("@I");

// What stands in the password edit of a user who has a password: never the password itself.
const QString kPasswordShown = QStringLiteral("********");

} // namespace

// Creates the controls row by row without touching the table's data. The page builder is handed
// fields_, which BeforeShow later binds to the table, so the controls have no table until then.
TUserF::TUserF(TDM &dm, UserAccounts &accounts, QWidget *parent)
    : TLPRForm(parent), dm_(dm), accounts_(accounts) {
  setObjectName(QStringLiteral("UserF"));
  setWindowTitle(QStringLiteral("UŻYTKOWNICY"));
  HelpContext = 30100;
  DefaultSearchField = QStringLiteral("Nazwa");
  SearchField = DefaultSearchField;
  NeedsFirm = false;
  IniSection = QStringLiteral("User");
  SetGridColumns({{QStringLiteral("Nazwa"), QStringLiteral("Nazwa"), 0},
                  {QStringLiteral("@InUse"), QStringLiteral("X"), 2},
                  {QStringLiteral("Imie"), QStringLiteral("Imię"), 0},
                  {QStringLiteral("Nazwisko"), QStringLiteral("Nazwisko"), 0}});

  QGroupBox *box = PGroupBox;
  box->resize(ScaleToScreen(420), ScaleToScreen(262));
  // The plain font set explicitly, so that the box's bold caption font is not inherited.
  const RecordPageBuilder page(box, font(), &fields_);
  // Unscaled, rows start at 24 and are 26 apart: name 24, password 50, first name 76, surname 102,
  // group 128, and so on.
  int y = ScaleToScreen(24);
  const int labelX = ScaleToScreen(10), editX = ScaleToScreen(150), step = ScaleToScreen(26);
  // Captures y by reference, so a label lands on the row current at the call; call it before y is
  // advanced.
  auto label = [&](const QString &text, QWidget *buddy) { return page.Label(text, labelX, y, buddy); };
  NazwaEdit = page.Edit(QStringLiteral("NazwaEdit"), editX, y, 160, QStringLiteral("Nazwa"));
  NazwaEdit->setToolTip(
      QStringLiteral("Identyfikator użytkownika (należy go każdorazowo wpisać przy wejściu do programu)"));
  NazwaEdit->setValidator(new UpperCaseValidator(NazwaEdit));
  label(QStringLiteral("&Nazwa"), NazwaEdit);
  y += step;
  // A plain edit made outside the page builder, so it has no field binding: ShowPassword fills it
  // and OnTableMessage takes its text.
  HasloEdit = new QLineEdit(box);
  HasloEdit->setObjectName(QStringLiteral("HasloEdit"));
  HasloEdit->setToolTip(QStringLiteral("Hasło zabezpieczjące dostęp"));
  HasloEdit->setEchoMode(QLineEdit::Password);
  HasloEdit->setValidator(new UpperCaseValidator(HasloEdit));
  HasloEdit->setFont(page.Font());
  HasloEdit->setGeometry(editX, y, ScaleToScreen(160), page.Height());
  label(QStringLiteral("&Hasło"), HasloEdit);
  connect(HasloEdit, &QLineEdit::textEdited, this, [this] {
    if (showingPassword_ || Table() == nullptr)
      return;
    try {
      // Typing here does not reach the table by itself, so a browsed record must be put into edit
      // first; otherwise there would be no post to carry the password.
      if (Table()->state() == DatasetState::Browse)
        EditWithRetry(*Table());
      // Set after the edit has succeeded. If EditWithRetry throws, ShowPassword puts the mask back
      // and drops the flag, so a refused edit leaves no pending password.
      passwordTyped_ = true;
    } catch (...) {
      ReportException(this);
      ShowPassword();
    }
  });
  y += step;
  ImieEdit = page.Edit(QStringLiteral("ImieEdit"), editX, y, 200, QStringLiteral("Imie"));
  label(QStringLiteral("I&mię"), ImieEdit);
  y += step;
  NazwiskoEdit = page.Edit(QStringLiteral("NazwiskoEdit"), editX, y, 200, QStringLiteral("Nazwisko"));
  label(QStringLiteral("Naz&wisko"), NazwiskoEdit);
  y += step;
  cmbRights = page.Lookup(QStringLiteral("cmbRights"), editX, y, 200);
  label(QStringLiteral("Grupa praw dostępu"), cmbRights);
  y += step;
  chkInUse = page.Check(QStringLiteral("Zalogowany"), QStringLiteral("chkInUse"), labelX, y,
                        QStringLiteral("@InUse"));
  // The session marks are changed by the disconnect request and the check of logged users, not by
  // ticking the box.
  chkInUse->setReadOnly(true);
  chkForceEnd = page.Check(QStringLiteral("Żądanie zakończenia sesji"), QStringLiteral("chkForceEnd"), editX,
                           y, QStringLiteral("@ForceEnd"));
  chkForceEnd->setReadOnly(true);
  y += step;
  chkPassChange = page.Check(QStringLiteral("Wymuszaj zmianę hasła"), QStringLiteral("chkPassChange"), labelX,
                             y, QStringLiteral("@PassChange"));
  DisconnectBtn = new QPushButton(QStringLiteral("O&dłącz"), box);
  DisconnectBtn->setObjectName(QStringLiteral("DisconnectBtn"));
  DisconnectBtn->setFont(page.Font());
  DisconnectBtn->setEnabled(false);
  DisconnectBtn->setAutoDefault(false);
  DisconnectBtn->move(ScaleToScreen(320), y);
  connect(DisconnectBtn, &QPushButton::clicked, this,
          [this] { Guarded(this, [this] { DisconnectBtnClick(); }); });
  y += step;
  // The fields other programs of the family show; this one keeps them hidden.
  const std::pair<QString, QString> others[] = {
      {QStringLiteral("Symbol"), QStringLiteral("Symbol")},
      {QStringLiteral("Miejscowosc"), QStringLiteral("Miejscowość")},
      {QStringLiteral("CRM"), QStringLiteral("CRM")}};
  // Parallel to the array above: entry i receives the edit made for field i, so both arrays and
  // the loop's bound must change together.
  QWidget **targets[] = {&SymbolEdit, &MiejscowoscEdit, &CrmEdit};
  for (size_t i = 0; i < 3; ++i) {
    ZDBEdit *e = page.Edit(others[i].first + QStringLiteral("Edit"), editX, y, 100, others[i].first);
    QLabel *l = label(others[i].second, e);
    *targets[i] = e;
    // Remembered as well as hidden now, because FormShow hides them again after the base class has
    // shown the form.
    HiddenOnShow << e << l;
    e->hide();
    l->hide();
  }
  FocusControl = NazwaEdit;

  miCheckLoggedUsers = GridPopupMenu->addAction(QStringLiteral("Sprawdź czy na pewno podłączeni"));
  miCheckLoggedUsers->setObjectName(QStringLiteral("miCheckLoggedUsers"));
  miCheckLoggedUsers->setToolTip(QStringLiteral("Sprawdza czy użytkownicy rzeczywiście pracują w programie"));
  connect(miCheckLoggedUsers, &QAction::triggered, this,
          [this] { Guarded(this, [this] { miCheckLoggedUsersClick(); }); });

  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  // Every two seconds, but FormShow starts the timer, so nothing is refreshed before the window is
  // shown.
  Timer->setInterval(2000);
  connect(Timer, &QTimer::timeout, this, [this] {
    try {
      TimerTimer();
    } catch (...) {
      // A refresh that fails now is tried again at the next tick.
    }
  });
  resize(ScaleToScreen(169) + ScaleToScreen(300), ScaleToScreen(360));
}

TUserF::~TUserF() = default;

void TUserF::BeforeShow() {
  SetTable(&dm_.UserT);
  fields_.Bind(&dm_.UserT);
}

void TUserF::FormShow() {
  TLPRForm::FormShow();
  ZTable &t = dm_.UserT;
  if (t.findField(QStringLiteral("Grupa")))
    cmbRights->setLookupField(&t, QStringLiteral("Grupa"));
  // Skipped when no user is logged in (number 0) or the table already stands on that user's row.
  if (Vars().UserNo > 0 && t.CurrentId() != Vars().UserNo)
    t.RefreshAndLocate(kI, {Vars().UserNo});
  // Read after the locate above, so that the caption names the logged-in user rather than the row
  // left current before.
  setWindowTitle(QStringLiteral("UŻYTKOWNICY - ") + t.fieldByName(QStringLiteral("Nazwa")).asString());
  Timer->start();
  for (QWidget *w : HiddenOnShow)
    w->hide();
  // Called directly, since no scroll message need come when the row was already the right one.
  SourceDataChange();
  GroupChoiceByRow();
  ShowPassword();
}

// Enables the group choice by the current row: id 1 gives disabled, id 7 enabled, and a record
// being inserted is enabled whatever its id.
void TUserF::GroupChoiceByRow() {
  // User 1 stays an administrator.
  ZTable &t = dm_.UserT;
  cmbRights->setEnabled(t.isOpen() && (t.CurrentId() > 1 || t.state() == DatasetState::Insert));
}

// Stops the timer first so that no tick moves or refreshes the table during closing. Then the
// shared user table goes back to the logged-in user and an open rights table to that user's group.
// A standard exception here is swallowed so that it cannot keep the window from closing.
void TUserF::FormClose() {
  Timer->stop();
  TLPRForm::FormClose();
  try {
    ZTable &t = dm_.UserT;
    if (t.isOpen() && Vars().UserNo > 0) {
      t.RefreshAndLocate(kI, {Vars().UserNo});
      if (RDM && RDM->RightsT.isOpen()) {
        // A user without a group leaves the rights table on its present row.
        const QVariant group = t.fieldByName(QStringLiteral("@IRights")).value();
        if (!group.isNull())
          RDM->RightsT.RefreshAndLocate(kI, {group});
      }
    }
  } catch (const std::exception &) {
  }
}

// Sets the disconnect button by the current row. It is hidden for an empty table and for user 1.
// For user 5 it is visible, but enabled just when the logged-in user is number 1 or an
// administrator, user 5 is marked in use and no end of session has been requested yet.
void TUserF::SourceDataChange() {
  ZTable &t = dm_.UserT;
  if (!t.isOpen() || t.isEmpty()) {
    DisconnectBtn->setVisible(false);
    return;
  }
  const int id = t.CurrentId();
  const bool mayDisconnect = Vars().UserNo == 1 || Vars().UserIsAdmin;
  DisconnectBtn->setVisible(id > 1);
  DisconnectBtn->setEnabled(mayDisconnect && t.fieldByName(QStringLiteral("@InUse")).asBoolean() &&
                            !t.fieldByName(QStringLiteral("@ForceEnd")).asBoolean());
}

// Discards any typed text and the pending flag, then shows the mask or an empty edit. Call it once
// typed text is no longer needed, that is after a post, cancel or change of row.
void TUserF::ShowPassword() {
  showingPassword_ = true;
  passwordTyped_ = false;
  ZTable &t = dm_.UserT;
  const bool has = t.isOpen() && t.state() != DatasetState::Insert && !t.isEmpty() &&
                   !t.fieldByName(QStringLiteral("Haslo")).asString().isEmpty();
  HasloEdit->setText(has ? kPasswordShown : QString());
  showingPassword_ = false;
}

void TUserF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  // The flag matters: without it, a post that changed just the surname would take the asterisks of
  // the mask as the new password.
  if (message == UM_BEFOREPOST && passwordTyped_) {
    // The typed password becomes the verifier; an emptied edit leaves the user without one.
    accounts_.SetPassword(HasloEdit->text());
  }
  TLPRForm::OnTableMessage(table, message, wParam, lParam);
  switch (message) {
  // The group choice follows the user's own scrolling; the cases below renew the button and the
  // mask, which also clears the typed-password flag after a post or cancel.
  case UM_USERSCROLLED:
    GroupChoiceByRow();
    break;
  case UM_AFTERSCROLL:
  case UM_AFTERPOST:
  case UM_AFTERCANCEL:
  case UM_AFTERINSERT:
  case UM_AFTERDELETE:
    SourceDataChange();
    ShowPassword();
    break;
  default:
    break;
  }
}

void TUserF::DisconnectBtnClick() {
  ZTable &t = dm_.UserT;
  if (!t.isOpen() || t.isEmpty())
    return;
  if (ConfirmMsg(QStringLiteral("Odłączyć użytkownika ") + t.fieldByName(QStringLiteral("Nazwa")).asString() +
                     QStringLiteral("?"),
                 MbYesNo) != IdYes)
    return;
  // Read again after the answer, because a timer refresh may have changed the mark while the
  // question was open.
  if (t.fieldByName(QStringLiteral("@InUse")).asBoolean())
    accounts_.SetUserSessionState(SessionEndRequested, t.CurrentId());
  t.RefreshKeepPosition();
  SourceDataChange();
}

void TUserF::TimerTimer() {
  ZTable &t = dm_.UserT;
  // A record in edit or insert is left alone, so that a tick does not disturb unsaved changes.
  if (t.isOpen() && t.state() == DatasetState::Browse)
    t.RefreshKeepPosition();
}

// Walks the users marked as in use and tests whether each one's log is really held. With five
// users, three marked and two logs in use, one mark is cleared and the message reports 2.
void TUserF::miCheckLoggedUsersClick() {
  ZTable &t = dm_.UserT;
  if (!t.isOpen())
    return;
  int working = 0;
  {
    // The inner block ends the progress and releases both table guards before the message and the
    // final refresh.
    ProgressRun run(3, t.recordCount(), QStringLiteral("Sprawdzanie podłączonych użytkowników"), false,
                    QString());
    ZTable::SilentGuard silent(t);
    ZTable::DisableGuard detached(t, 1);
    for (t.first(); !t.eof(); t.next()) {
      ProgressStep(t.fieldByName(QStringLiteral("Nazwa")).asString());
      // A stop leaves the loop, but rows already corrected stay posted.
      if (ProgressBreakRequested())
        break;
      if (!t.fieldByName(QStringLiteral("@InUse")).asBoolean())
        continue;
      if (IsUserLogInUse(t.CurrentId())) {
        ++working;
        continue;
      }
      // The mark, the connection id and the end request go in one post, so a cleared user keeps no
      // request that belonged to the lost session.
      EditWithRetry(t);
      t.fieldByName(QStringLiteral("@InUse")).setBoolean(false);
      t.fieldByName(QStringLiteral("@ConnectionId")).clear();
      t.fieldByName(QStringLiteral("@ForceEnd")).setBoolean(false);
      PostChecked(t);
    }
  }
  InfoMsg(QStringLiteral("Sprawdzanie zakończone. Liczba użytkowników pracujących aktualnie w programie: ") +
          QString::number(working) + QStringLiteral("."));
  t.RefreshKeepPosition();
}

} // namespace dz
