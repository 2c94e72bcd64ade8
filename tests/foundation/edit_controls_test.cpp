// The data-aware edit controls on a real table: what they show and write, which keys reach the
// owning window, the date arithmetic typed into a bound date edit, the lookup's library panel and
// the library call, and the control helpers (read-only look, combo sync, first focus).
#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/date_edits.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "support/scripted_user.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace dz {
namespace {

// QTest presses the modifier keys themselves as well; the controls forward those like any key.
bool IsModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta;
}

// A record page: receives the keys its controls forward.
class OwnerForm : public QWidget, public KeyForwardReceiver {
public:
  void KeyForwarded(int key, uint8_t shiftWord) override {
    if (!IsModifierKey(key))
      keys.push_back({key, shiftWord});
  }
  std::vector<std::pair<int, uint8_t>> keys;
  bool got(int key) const {
    return std::any_of(keys.begin(), keys.end(), [key](auto &k) { return k.first == key; });
  }
};

// Types text as keys, Polish letters included (QTest's own typing knows only ASCII).
void Type(QWidget *w, const QString &text) {
  for (QChar c : text) {
    const int key = c.unicode() < 128 ? c.toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

TableDef BanksTable() {
  TableDef t;
  t.name = QStringLiteral("Bank.DB");
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false}};
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  return t;
}

TableDef TransfersTable() {
  TableDef t;
  t.name = QStringLiteral("Przelew.DB");
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("@IBank"), FieldType::Long, 0, false},
              {QStringLiteral("Nazwa"), FieldType::Alpha, 20, false},
              {QStringLiteral("Data"), FieldType::Date, 0, false},
              {QStringLiteral("Zus"), FieldType::Logical, 0, false},
              {QStringLiteral("Rodzaj"), FieldType::Long, 0, false},
              {QStringLiteral("Kwota"), FieldType::Money, 0, false}};
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  return t;
}

class EditControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = std::make_unique<Database>(dir.path(), true, QStringLiteral("Jan"));
    db->createTable(BanksTable());
    db->createTable(TransfersTable());
    banks = std::make_unique<Dataset>(db.get());
    banks->setTableName(QStringLiteral("Bank.DB"));
    banks->open();
    for (const char *name : {"PKO", "Pekao", "mBank"}) {
      banks->insert();
      banks->fieldByName(QStringLiteral("Nazwa")).setString(QString::fromUtf8(name));
      banks->post();
    }
    transfers = std::make_unique<Dataset>(db.get());
    transfers->setTableName(QStringLiteral("Przelew.DB"));
    transfers->addLookupField(
        QStringLiteral("Bank"), FieldType::Alpha, 40,
        {banks.get(), QStringLiteral("@IBank"), QStringLiteral("@I"), QStringLiteral("Nazwa")});
    transfers->open();
    addTransfer(2, "ala", QDate(2023, 1, 31), true, 2);
    addTransfer(0, "Ola", QDate(2024, 5, 10), false, 1);
    transfers->first();
    form = std::make_unique<OwnerForm>();
    form->resize(600, 400);
  }
  void TearDown() override {
    form.reset(); // the controls go before their datasets
    SetScreenPixelsPerInch(96);
  }
  void addTransfer(int bank, const char *name, QDate date, bool zus, int kind) {
    transfers->insert();
    if (bank)
      transfers->fieldByName(QStringLiteral("@IBank")).setInteger(bank);
    transfers->fieldByName(QStringLiteral("Nazwa")).setString(QString::fromUtf8(name));
    transfers->fieldByName(QStringLiteral("Data")).setDate(date);
    transfers->fieldByName(QStringLiteral("Zus")).setBoolean(zus);
    transfers->fieldByName(QStringLiteral("Rodzaj")).setInteger(kind);
    transfers->post();
  }
  Field &field(const char *name) { return transfers->fieldByName(QString::fromUtf8(name)); }

  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Dataset> banks, transfers;
  std::unique_ptr<OwnerForm> form;
};

// ---------------------------------------------------------------- ZDBEdit

TEST_F(EditControlsTest, EditShowsWritesAndFollowsTheRecord) {
  auto *edit = new ZDBEdit(form.get());
  EXPECT_EQ(edit->parentWidget(), form.get());
  edit->setDataSource(transfers.get(), QStringLiteral("Nazwa"));
  EXPECT_EQ(edit->text(), QStringLiteral("ala"));
  EXPECT_EQ(edit->maxLength(), 20);

  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_End);
  Type(edit, QStringLiteral("ń"));
  EXPECT_EQ(transfers->state(), DatasetState::Edit);
  EXPECT_EQ(field("Nazwa").asString(), QStringLiteral("alań"));
  EXPECT_EQ(edit->cursorPosition(), 4); // its own write does not reload the text
  transfers->post();

  transfers->next();
  EXPECT_EQ(edit->text(), QStringLiteral("Ola"));
  transfers->edit();
  field("Nazwa").setString(QStringLiteral("Ela"));
  EXPECT_EQ(edit->text(), QStringLiteral("Ela"));
  transfers->cancel();
  EXPECT_EQ(edit->text(), QStringLiteral("Ola"));
}

TEST_F(EditControlsTest, FirstLetterBigOnlyInAnEmptyField) {
  auto *edit = new ZDBEdit(form.get());
  edit->FirstLetterBig = true;
  edit->setDataSource(transfers.get(), QStringLiteral("Nazwa"));
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  Type(edit, QStringLiteral("ąb"));
  EXPECT_EQ(edit->text(), QStringLiteral("Ąb"));
  EXPECT_EQ(field("Nazwa").asString(), QStringLiteral("Ąb"));

  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClicks(edit, QStringLiteral("x"));
  EXPECT_EQ(edit->text(), QStringLiteral("xĄb")); // a field with text changes nothing
}

TEST_F(EditControlsTest, AValueNotYetAFieldValueWaitsAndIsCheckedOnLeaving) {
  auto *edit = new ZDBEdit(form.get());
  edit->setDataSource(transfers.get(), QStringLiteral("Rodzaj"));
  EXPECT_EQ(edit->text(), QStringLiteral("2"));
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("7x"));
  EXPECT_TRUE(edit->hasPending());
  EXPECT_EQ(field("Rodzaj").asInteger(), 7); // the last text the field took
  ScriptedUser user;
  EXPECT_FALSE(edit->commitPending());
  EXPECT_EQ(user.count(MsgKind::Error), 1);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_TRUE(edit->commitPending());
  EXPECT_FALSE(edit->hasPending());
}

TEST_F(EditControlsTest, EditForwardsEveryKeyWithItsShiftState) {
  auto *edit = new ZDBEdit(form.get());
  edit->setDataSource(transfers.get(), QStringLiteral("Nazwa"));
  QTest::keyClick(edit, Qt::Key_F5, Qt::ShiftModifier);
  QTest::keyClick(edit, Qt::Key_F10, Qt::ControlModifier | Qt::AltModifier);
  ASSERT_EQ(form->keys.size(), 2u);
  EXPECT_EQ(form->keys[0].first, Qt::Key_F5);
  EXPECT_EQ(WordToShiftState(form->keys[0].second), ssShift); // Shift+F5 arrives as Shift+F5
  EXPECT_EQ(form->keys[0].second, 2);
  EXPECT_EQ(WordToShiftState(form->keys[1].second), ssCtrl | ssAlt);

  // Without an owning window the key stays the control's.
  QWidget plain;
  auto *lone = new ZDBEdit(&plain);
  QTest::keyClick(lone, Qt::Key_F5);
  EXPECT_EQ(form->keys.size(), 2u);
}

// A list window that takes its keys as the owner of its table.
class TableWindow : public QWidget, public TableOwner {
public:
  void TableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override {
    if (!IsModifierKey(int(wParam)))
      messages.push_back({&table, message, int(wParam), int(lParam)});
  }
  struct Message {
    ZTable *table;
    int message, wParam, lParam;
  };
  std::vector<Message> messages;
};

TEST_F(EditControlsTest, KeysReachATableOwnerAsKeyForward) {
  ZTable table(db.get());
  table.setTableName(QStringLiteral("Przelew.DB"));
  table.open();
  TableWindow window;
  auto *edit = new ZDBEdit(&window);
  edit->setDataSource(&table, QStringLiteral("Nazwa"));
  QTest::keyClick(edit, Qt::Key_F5, Qt::ShiftModifier);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].table, &table);
  EXPECT_EQ(window.messages[0].message, 0x401);
  EXPECT_EQ(window.messages[0].wParam, int(Qt::Key_F5));
  EXPECT_EQ(window.messages[0].lParam, 2);
  delete edit;
}

// ---------------------------------------------------------------- ZDBComboBox

TEST_F(EditControlsTest, ComboBoxSwallowsCtrlLettersAndFunctionKeys) {
  auto *combo = new ZDBComboBox(form.get());
  combo->SetItemList({QStringLiteral("Ola"), QString(), QStringLiteral("ala"), QStringLiteral("Ela")});
  ASSERT_EQ(combo->count(), 3); // the empty text is skipped
  combo->setDataSource(transfers.get(), QStringLiteral("Nazwa"));
  EXPECT_EQ(combo->currentText(), QStringLiteral("ala"));

  QTest::keyClick(combo, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(combo, Qt::Key_F5);
  QTest::keyClick(combo, Qt::Key_PageDown); // the dataset browses
  EXPECT_TRUE(form->keys.empty());
  EXPECT_EQ(combo->currentText(), QStringLiteral("ala"));
  EXPECT_EQ(transfers->state(), DatasetState::Browse);

  QTest::keyClick(combo, Qt::Key_Escape);
  QTest::keyClick(combo, Qt::Key_Down); // the combo's own: the next item
  EXPECT_TRUE(form->got(Qt::Key_Escape));
  EXPECT_TRUE(form->got(Qt::Key_Down));
  EXPECT_EQ(combo->currentText(), QStringLiteral("Ela"));
  EXPECT_EQ(field("Nazwa").asString(), QStringLiteral("Ela"));
  EXPECT_EQ(transfers->state(), DatasetState::Edit);
}

TEST_F(EditControlsTest, SyncDBComboBoxesByFieldType) {
  const QStringList yesNo{QStringLiteral("Tak"), QStringLiteral("Nie")};
  auto *page = new QWidget(form.get());
  auto *zus = new ZDBComboBox(page);
  zus->SetItemList(yesNo);
  auto *zusTag = new ZDBComboBox(new QWidget(page)); // deeper in the tree
  zusTag->SetItemList(yesNo);
  zusTag->setTag(1);
  auto *kind = new ZDBComboBox(page);
  kind->SetItemList({QStringLiteral("Zwykły"), QStringLiteral("Podatki"), QStringLiteral("ZUS")});
  auto *name = new ZDBComboBox(page);
  name->SetItemList({QStringLiteral("Ola"), QStringLiteral("ala")});
  auto *broken = new ZDBComboBox(page); // bound to a field the table lacks
  zus->setDataSource(transfers.get(), QStringLiteral("Zus"));
  zusTag->setDataSource(transfers.get(), QStringLiteral("Zus"));
  kind->setDataSource(transfers.get(), QStringLiteral("Rodzaj"));
  name->setDataSource(transfers.get(), QStringLiteral("Nazwa"));
  broken->setDataSource(transfers.get(), QStringLiteral("Brak"));

  for (ZDBComboBox *c : {zus, zusTag, kind, name})
    c->setCurrentIndex(-1);
  SyncDBComboBoxes(form.get());
  EXPECT_EQ(zus->currentIndex(), 0);    // true: item 0
  EXPECT_EQ(zusTag->currentIndex(), 1); // true with tag 1: item 1
  EXPECT_EQ(kind->currentIndex(), 2);
  EXPECT_EQ(name->currentIndex(), 1);

  transfers->next(); // Zus false, kind 1, "Ola"
  EXPECT_EQ(zus->currentIndex(), 1);
  EXPECT_EQ(zusTag->currentIndex(), 0);
  EXPECT_EQ(kind->currentIndex(), 1);
  EXPECT_EQ(name->currentIndex(), 0);

  // A text no item equals keeps the selection.
  transfers->edit();
  field("Nazwa").setString(QStringLiteral("Iza"));
  EXPECT_EQ(name->currentIndex(), 0);

  // A choice goes back into the field by the same rule.
  zusTag->setCurrentIndex(1);
  emit zusTag->activated(1);
  EXPECT_TRUE(field("Zus").asBoolean());
  emit kind->activated(0);
  EXPECT_EQ(field("Rodzaj").asInteger(), 0);
}

// ---------------------------------------------------------------- date edits

TEST_F(EditControlsTest, DateEditsLookAndCalendarTexts) {
  auto *d = new ZDateEdit(form.get());
  EXPECT_EQ(d->parentWidget(), form.get());
  EXPECT_EQ(d->width(), 82);
  EXPECT_EQ(d->calendarButton()->width(), 18);
  EXPECT_EQ(d->calendarButton()->toolTip(), QStringLiteral("Kalendarz"));
  d->setDate(QDate(2024, 2, 29));
  EXPECT_EQ(d->text(), QStringLiteral("29-02-2024"));
  EXPECT_EQ(d->date(), QDate(2024, 2, 29));

  DateCalendarDialog cal(QDate(2024, 2, 29));
  EXPECT_EQ(cal.windowTitle(), QStringLiteral("Wybierz datę"));
  const QStringList hints{cal.Buttons[0]->toolTip(), cal.Buttons[1]->toolTip(), cal.Buttons[2]->toolTip(),
                          cal.Buttons[3]->toolTip()};
  EXPECT_EQ(hints, (QStringList{QStringLiteral("Poprzedni rok"), QStringLiteral("Poprzedni miesiąc"),
                                QStringLiteral("Następny miesiąc"), QStringLiteral("Nastepny rok")}));
  cal.Buttons[3]->click(); // a year on from a 29th of February
  EXPECT_EQ(cal.selectedDate(), QDate(2025, 2, 28));
  cal.Buttons[1]->click();
  EXPECT_EQ(cal.selectedDate(), QDate(2025, 1, 28));
}

TEST_F(EditControlsTest, DateEditKeys) {
  auto *bound = new ZDBDate(form.get());
  bound->setDataSource(transfers.get(), QStringLiteral("Data"));
  EXPECT_EQ(bound->text(), QStringLiteral("31-01-2023"));

  QTest::keyClick(bound, Qt::Key_Return);
  EXPECT_TRUE(bound->EnterPressed);
  EXPECT_TRUE(form->keys.empty()); // Enter is not forwarded
  QTest::keyClick(bound, Qt::Key_PageDown);
  EXPECT_FALSE(bound->EnterPressed);
  EXPECT_TRUE(form->got(Qt::Key_PageDown)); // forwarded, not handled by the control
  QTest::keyClick(bound, Qt::Key_F2);
  EXPECT_EQ(form->keys.back().first, Qt::Key_F2);

  auto *plain = new ZDateEdit(form.get());
  form->keys.clear();
  QTest::keyClick(plain, Qt::Key_Return);
  QTest::keyClick(plain, Qt::Key_F3, Qt::ShiftModifier);
  ASSERT_EQ(form->keys.size(), 2u);
  EXPECT_EQ(form->keys[1], std::make_pair(int(Qt::Key_F3), uint8_t(2)));
}

TEST_F(EditControlsTest, DateArithmeticTypedIntoTheBoundEdit) {
  auto *edit = new ZDBDate(form.get());
  edit->setDataSource(transfers.get(), QStringLiteral("Data"));
  const QDate today = QDate::currentDate();

  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("14d"));
  EXPECT_EQ(field("Data").asDate(), today.addDays(14));
  EXPECT_EQ(edit->text(), FormatDateDMY(today.addDays(14)));
  EXPECT_EQ(transfers->state(), DatasetState::Edit);

  // "m": the field's year and day in the edit's month, the day cut to the month's end.
  field("Data").setDate(QDate(2023, 1, 31));
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("m"));
  const int lastDay = QDate(2023, today.month(), 1).daysInMonth();
  EXPECT_EQ(field("Data").asDate(), QDate(2023, today.month(), std::min(31, lastDay)));

  // A date typed in full is written once it is a date; a half-typed one waits.
  edit->selectAll();
  const QDate before = field("Data").asDate();
  QTest::keyClicks(edit, QStringLiteral("05-06-202"));
  EXPECT_EQ(field("Data").asDate(), before);
  QTest::keyClicks(edit, QStringLiteral("5"));
  EXPECT_EQ(field("Data").asDate(), QDate(2025, 6, 5));

  // Left with a text that is no date: the error box.
  edit->setText(QStringLiteral("31-02-2025"));
  ScriptedUser user;
  EXPECT_FALSE(edit->validateText());
  ASSERT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_EQ(user.texts().front(), QStringLiteral("'31-02-2025' nie jest poprawną datą"));

  // Unbound: no arithmetic, and the mask takes no letter.
  auto *plain = new ZDateEdit(form.get());
  QTest::keyClicks(plain, QStringLiteral("14d"));
  EXPECT_EQ(plain->displayText(), QStringLiteral("14-__-____"));
}

TEST_F(EditControlsTest, DateEditsTakeDigitsTypedOverTheirMask) {
  auto *d = new ZDateEdit(form.get());
  EXPECT_EQ(d->displayText(), QStringLiteral("__-__-____"));
  EXPECT_TRUE(d->isBlank());
  EXPECT_TRUE(d->validateText()); // an empty field is no error

  // A filled field takes digits typed over it, without selecting anything first.
  d->setDate(QDate(2026, 12, 14));
  d->setCursorPosition(0);
  QTest::keyClicks(d, QStringLiteral("15"));
  EXPECT_EQ(d->text(), QStringLiteral("15-12-2026"));
  QTest::keyClicks(d, QStringLiteral("01-2027")); // the dash typed at a dash is passed over
  EXPECT_EQ(d->date(), QDate(2027, 1, 15));
  QTest::keyClick(d, Qt::Key_X);
  EXPECT_EQ(d->text(), QStringLiteral("15-01-2027"));

  // Typed from the start of an empty field; a half-typed date is no date yet.
  auto *e = new ZDateEdit(form.get());
  e->setFocus();
  e->setCursorPosition(0);
  QTest::keyClicks(e, QStringLiteral("0302"));
  EXPECT_EQ(e->displayText(), QStringLiteral("03-02-____"));
  EXPECT_FALSE(e->date().isValid());
  ScriptedUser user;
  EXPECT_FALSE(e->validateText());
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("'03-02-____' nie jest poprawną datą")});
  QTest::keyClicks(e, QStringLiteral("2011"));
  EXPECT_EQ(e->date(), QDate(2011, 2, 3));

  // The bound edit alike, and its arithmetic works on the digits typed before the letter.
  auto *bound = new ZDBDate(form.get());
  bound->setDataSource(transfers.get(), QStringLiteral("Data"));
  bound->setCursorPosition(0);
  QTest::keyClicks(bound, QStringLiteral("2802"));
  EXPECT_EQ(field("Data").asDate(), QDate(2023, 2, 28));
  bound->selectAll();
  QTest::keyClicks(bound, QStringLiteral("7d"));
  EXPECT_EQ(field("Data").asDate(), QDate::currentDate().addDays(7));
}

// ---------------------------------------------------------------- ZDBLookupComboBox

class LookupTest : public EditControlsTest {
protected:
  void SetUp() override {
    EditControlsTest::SetUp();
    lookup = new ZDBLookupComboBox(form.get());
    lookup->setLookupField(transfers.get(), QStringLiteral("Bank"));
    lookup->OnKartotekaClick = [this](ZDBLookupComboBox *sender, int key, int i, int &result) {
      EXPECT_EQ(sender, lookup);
      calls.push_back({key, i});
      if (throwing)
        throw Error(QStringLiteral("Brak zbioru BANK.DB"));
      result = answer;
    };
  }
  ZDBLookupComboBox *lookup = nullptr;
  std::vector<std::pair<int, int>> calls;
  int answer = 0;
  bool throwing = false;
};

TEST_F(LookupTest, ShowsTheKeysTextAndChoosesFromTheList) {
  EXPECT_EQ(lookup->keyFieldName(), QStringLiteral("@IBank"));
  EXPECT_EQ(lookup->currentText(), QStringLiteral("Pekao"));
  transfers->next();
  EXPECT_EQ(lookup->currentText(), QString()); // no bank
  transfers->prior();

  form->show();
  lookup->showPopup();
  ASSERT_TRUE(lookup->isListOpen());
  EXPECT_EQ(lookup->count(), 3);
  EXPECT_EQ(lookup->listRowCount(), 3);
  lookup->view()->setCurrentIndex(lookup->model()->index(2, 0));
  lookup->CloseUp(true);
  EXPECT_FALSE(lookup->isListOpen());
  EXPECT_EQ(field("@IBank").asInteger(), 3);
  EXPECT_EQ(field("Bank").asString(), QStringLiteral("mBank"));
  EXPECT_EQ(lookup->currentText(), QStringLiteral("mBank"));
  EXPECT_EQ(banks->fieldByName(QStringLiteral("@I")).asInteger(), 3); // the list used a cursor of its own
}

TEST_F(LookupTest, LibraryPanelPlaceAndText) {
  SetScreenPixelsPerInch(96);
  lookup->DropDownRows = 8;
  lookup->setGeometry(100, 50, 150, 21);
  form->show();
  lookup->showPopup();
  LibraryPanel *panel = lookup->libraryPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parentWidget(), form.get());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->geometry(), QRect(98, 50 + 3 * 13 + 20, 150, 15)); // 3 rows of 8
  EXPECT_EQ(panel->text(), QStringLiteral("Biblioteka (F2)"));
  EXPECT_EQ(panel->toolTip(), QStringLiteral("Kliknij tutaj żeby wywołać bibliotekę"));
  EXPECT_EQ(panel->focusPolicy(), Qt::NoFocus);
  lookup->hidePopup();
  EXPECT_FALSE(panel->isVisible());

  // Near the window's bottom edge: above the control; narrow: the short text.
  lookup->setGeometry(100, 350, 100, 21);
  lookup->setTag(1);
  lookup->showPopup();
  EXPECT_EQ(panel->geometry(), QRect(98, 350 - 17, 100, 15));
  EXPECT_EQ(panel->text(), QStringLiteral("Biblioteka"));
  lookup->hidePopup();

  // Without the library there is no panel.
  auto *bare = new ZDBLookupComboBox(form.get());
  bare->setLookupField(transfers.get(), QStringLiteral("Bank"));
  bare->Kartoteka = false;
  bare->showPopup();
  EXPECT_EQ(bare->libraryPanel(), nullptr);
  bare->hidePopup();
}

TEST_F(LookupTest, CallLibraryOutcomes) {
  // Nothing chosen (or cancelled): the bank stays.
  lookup->CallLibrary(0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(0, 2));
  EXPECT_EQ(field("@IBank").asInteger(), 2);
  EXPECT_EQ(transfers->state(), DatasetState::Browse);

  // The same row, renamed in the register meanwhile: shown with its new text, not written.
  banks->locate(QStringLiteral("@I"), 2);
  banks->edit();
  banks->fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Pekao SA"));
  banks->post();
  answer = 2;
  lookup->CallLibrary(Qt::Key_F6);
  EXPECT_EQ(calls.back(), std::make_pair(int(Qt::Key_F6), 2));
  EXPECT_EQ(lookup->currentText(), QStringLiteral("Pekao SA"));
  EXPECT_EQ(transfers->state(), DatasetState::Browse);

  // Another row: written, the dataset goes into edit.
  answer = 1;
  lookup->CallLibrary(0);
  EXPECT_EQ(field("@IBank").asInteger(), 1);
  EXPECT_EQ(transfers->state(), DatasetState::Edit);
  EXPECT_EQ(lookup->currentText(), QStringLiteral("PKO"));
  transfers->post();

  // A failing register: the error box, the field as it was.
  throwing = true;
  {
    ScriptedUser user;
    lookup->CallLibrary(0);
    ASSERT_EQ(user.count(MsgKind::Error), 1);
    EXPECT_EQ(user.shown()[0].request.text,
              QStringLiteral("Błąd wywołania biblioteki:\r\n\r\nBrak zbioru BANK.DB"));
    EXPECT_EQ(user.shown()[0].request.caption, QStringLiteral("Błąd"));
  }
  EXPECT_EQ(field("@IBank").asInteger(), 1);
  throwing = false;

  // Read-only, or no handler: nothing is called.
  lookup->setReadOnly(true);
  lookup->CallLibrary(0);
  lookup->setReadOnly(false);
  EXPECT_EQ(calls.size(), 4u);

  // Only Shift+Esc with the list open clears the bank.
  answer = 0;
  form->show();
  lookup->setFocus();
  lookup->showPopup();
  QTest::keyClick(lookup->view(), Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_FALSE(lookup->isListOpen());
  EXPECT_TRUE(field("@IBank").isNull());
  EXPECT_EQ(lookup->currentText(), QString());
}

TEST_F(LookupTest, LibraryKeysAndForwarding) {
  form->show();
  lookup->setFocus();
  // List closed: F2 goes to the window.
  QTest::keyClick(lookup, Qt::Key_F2);
  EXPECT_TRUE(form->got(Qt::Key_F2));
  EXPECT_TRUE(calls.empty());
  QTest::keyClick(lookup, Qt::Key_F5);
  EXPECT_TRUE(form->got(Qt::Key_F5));
  QTest::keyClick(lookup, Qt::Key_F2, Qt::ShiftModifier); // nothing at all
  EXPECT_EQ(form->keys.size(), 2u);

  // List open: F2 and Insert open the library.
  lookup->showPopup();
  ASSERT_TRUE(lookup->isListOpen());
  QTest::keyClick(lookup->view(), Qt::Key_F2);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, 0);
  EXPECT_FALSE(lookup->isListOpen());
  lookup->showPopup();
  QTest::keyClick(lookup->view(), Qt::Key_Insert);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].first, int(Qt::Key_Insert));
  EXPECT_EQ(form->keys.size(), 2u); // nothing forwarded meanwhile

  // A letter opens the list; Esc closes it without a change and without reaching the window.
  QTest::keyClick(lookup, Qt::Key_M);
  EXPECT_TRUE(lookup->isListOpen());
  QTest::keyClick(lookup->view(), Qt::Key_Escape);
  EXPECT_FALSE(lookup->isListOpen());
  EXPECT_EQ(field("@IBank").asInteger(), 2);
  EXPECT_EQ(form->keys.size(), 2u) << std::hex << form->keys.back().first;
  QTest::keyClick(lookup, Qt::Key_Escape); // closed: forwarded
  EXPECT_TRUE(form->got(Qt::Key_Escape));

  // A click on the panel opens the library.
  lookup->showPopup();
  lookup->hidePopup();
  lookup->libraryPanel()->show();
  QTest::mouseClick(lookup->libraryPanel(), Qt::LeftButton);
  EXPECT_EQ(calls.size(), 3u);
}

// ---------------------------------------------------------------- helpers

TEST_F(EditControlsTest, ReadOnlyLook) {
  auto *edit = new ZDBEdit(form.get());
  const QColor window = edit->palette().color(QPalette::Base);
  const QColor grey(0xD4, 0xD0, 0xC8);
  SetDBEditReadOnly(edit, true, grey);
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_FALSE(IsTabStop(edit));
  EXPECT_EQ(edit->palette().color(QPalette::Base), grey);
  SetDBEditReadOnly(edit, false, grey);
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_TRUE(IsTabStop(edit));
  EXPECT_EQ(edit->palette().color(QPalette::Base), window);

  auto *combo = new ZDBComboBox(form.get());
  combo->SetItemList({QStringLiteral("Ola"), QStringLiteral("Ela")});
  combo->setDataSource(transfers.get(), QStringLiteral("Nazwa"));
  SetDBComboBoxReadOnly(combo, true, grey);
  EXPECT_TRUE(combo->isEnabled());
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(transfers->state(), DatasetState::Browse); // it cannot be changed

  auto *box = new QCheckBox(form.get());
  SetCheckBoxReadOnly(box, true);
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(IsTabStop(box));
}

TEST_F(EditControlsTest, FocusFirstControlSkipsHiddenPages) {
  auto *first = new QLineEdit(form.get());
  auto *pages = new QStackedWidget(form.get());
  auto *page1 = new QWidget;
  auto *page2 = new QWidget;
  auto *onPage1 = new QLineEdit(page1);
  auto *onPage2 = new QLineEdit(page2);
  pages->addWidget(page1);
  pages->addWidget(page2);
  auto *label = new QLabel(form.get()); // no tab stop
  (void)label;
  form->show();
  pages->setCurrentIndex(0);
  first->setEnabled(false);

  // The preferred control on the hidden page: the first usable one in tab order instead.
  EXPECT_TRUE(FocusFirstControl(true, form.get(), onPage2));
  EXPECT_EQ(form->focusWidget(), onPage1);
  pages->setCurrentIndex(1);
  EXPECT_TRUE(FocusFirstControl(true, form.get(), onPage2));
  EXPECT_EQ(form->focusWidget(), onPage2);
  // Without the focus flag it only tells.
  first->setEnabled(true);
  EXPECT_TRUE(FocusFirstControl(false, form.get(), nullptr));
  EXPECT_EQ(form->focusWidget(), onPage2);

  QWidget empty;
  new QLabel(&empty);
  EXPECT_FALSE(FocusFirstControl(true, &empty, nullptr));
}

} // namespace
} // namespace dz
