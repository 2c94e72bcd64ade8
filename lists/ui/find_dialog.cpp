/*
 * Runs the search dialog of the list windows, one shared instance that outlives each use and so
 * keeps its settings. Each non-spontaneous show refills it from Caller's table: the stored
 * history, a key typed in the grid, and the fields offered for searching. The quick-search box
 * drives the options through ApplyQuickRule, and the accessors turn the controls into values for
 * the code that runs the search. Closing by any button passes through done, which stores the text
 * in the history file chosen at show. Caller therefore has to be set before the dialog is shown.
 */
#include "lists/ui/find_dialog.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/help.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/help_key.h"
#include "foundation/ztable.h"
#include "lists/find_rules.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_images.h"
#include "platform/error.h"
#include "platform/polish_collation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace dz {

namespace {

// The QPointer turns null by itself when the dialog is destroyed, so no caller is left with a
// dangling pointer and Instance can build a new one.
QPointer<TFindRecDlg> &TheDialog() {
  static QPointer<TFindRecDlg> dialog;
  return dialog;
}

// Positions and sizes in this dialog are written in unscaled units and pass through here once;
// scaling a value twice would misplace its control.
int S(int v) {
  return ScaleToScreen(v);
}

// Returns the two buttons through a and b. Sharing the group box as parent makes them exclusive of
// each other but independent of the other groups. The rectangle arrives already scaled, while the
// button offsets are scaled here.
QGroupBox *RadioGroup(QWidget *parent, const QString &title, const QString &first, const QString &second,
                      QRadioButton *&a, QRadioButton *&b, QRect at) {
  auto *g = new QGroupBox(title, parent);
  g->setGeometry(at);
  a = new QRadioButton(first, g);
  b = new QRadioButton(second, g);
  a->setGeometry(S(8), S(18), S(136), S(20));
  b->setGeometry(S(150), S(18), S(140), S(20));
  return g;
}

// The text a key gives when the grid did not say which character it typed.
QString KeyText(int key) {
  // Qt numbers its non-character keys from 0x01000000 up, so Escape gives an empty text, while
  // 0x41 gives "A". Letters come out in upper case because key codes carry no case.
  if (key <= 0 || key >= 0x01000000)
    return {};
  return QString(QChar(char16_t(key)));
}

// The character the grid saw typed with the key (its case and Polish letter kept), when it is the
// key's own; else the key's.
QString TypedText(const QString &typed, int key) {
  const QString fromKey = KeyText(key);
  // The comparison ignores case: key 0x41 with typed "a" keeps "a", but with typed "b" falls back
  // to "A". An empty or longer typed text falls back too.
  if (typed.size() == 1 && typed.at(0).isPrint() && !fromKey.isEmpty() &&
      typed.toUpper() == fromKey.toUpper())
    return typed;
  return fromKey;
}

} // namespace

// Unlike Instance this never creates the dialog, so the result is null before the first use and
// after its destruction.
TFindRecDlg *FindRecDlg() {
  return TheDialog();
}

TFindRecDlg *TFindRecDlg::Instance() {
  if (!TheDialog()) {
    TheDialog() = new TFindRecDlg(nullptr);
    // The dialog has no parent to delete it, so its deletion is tied to the application's
    // quitting.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, TheDialog(), &QObject::deleteLater);
  }
  return TheDialog();
}

TFindRecDlg::TFindRecDlg(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FindRecDlg"));
  setWindowTitle(QStringLiteral("Szukaj"));
  setWindowIcon(ImlLForm().value(imgSearch));

  auto *textLbl = new QLabel(QStringLiteral("&Tekst"), this);
  textLbl->setGeometry(S(8), S(9), S(70), S(17));
  TextCombo = new QComboBox(this);
  TextCombo->setObjectName(QStringLiteral("TextCombo"));
  TextCombo->setEditable(true);
  // Enter must not add items by itself: the list is filled from the history in FormShow, and new
  // texts enter it through FormClose.
  TextCombo->setInsertPolicy(QComboBox::NoInsert);
  TextCombo->setToolTip(QStringLiteral("Wpisz tekst który chcesz znaleźć"));
  TextCombo->setGeometry(S(80), S(6), S(300), S(22));
  textLbl->setBuddy(TextCombo);

  auto *fieldLbl = new QLabel(QStringLiteral("&Szukaj po"), this);
  fieldLbl->setGeometry(S(8), S(37), S(70), S(17));
  FieldCombo = new QComboBox(this);
  FieldCombo->setObjectName(QStringLiteral("FieldCombo"));
  FieldCombo->setToolTip(QStringLiteral("Określ jakiego pola dotyczy podany wyżej tekst"));
  FieldCombo->setGeometry(S(80), S(34), S(300), S(22));
  fieldLbl->setBuddy(FieldCombo);

  LocateBox = new QCheckBox(QStringLiteral("Szybko"), this);
  LocateBox->setObjectName(QStringLiteral("LocateBox"));
  LocateBox->setToolTip(QStringLiteral("Przyspiesza wyszukiwanie pierwszej pozycji"));
  LocateBox->setChecked(true);
  LocateBox->setGeometry(S(80), S(62), S(300), S(20));
  LocateBox->installEventFilter(this);

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Anuluj"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  BitBtn1 = new QPushButton(QStringLiteral("&Następny"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setToolTip(QStringLiteral("Poszukaj następnej pozycji spełniającej zadany warunek"));
  UstawieniaBtn = new QPushButton(QStringLiteral("&Ustawienia >>"), this);
  UstawieniaBtn->setObjectName(QStringLiteral("UstawieniaBtn"));
  UstawieniaBtn->setToolTip(QStringLiteral("Włącz/wyłącz szczegółowe ustawienia"));
  int y = 5;
  for (QPushButton *b : {OKBtn, CancelBtn, BitBtn1, UstawieniaBtn}) {
    b->setGeometry(S(392), S(y), S(120), S(25));
    // Without this a focused button would take over as the default one; now Enter in the text box
    // stays with OK.
    b->setAutoDefault(false);
    y += 28;
  }
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // accept and reject end in the same done override, so a cancelled search also leaves its text in
  // the history.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(ResultNext); });
  connect(UstawieniaBtn, &QPushButton::clicked, this, &TFindRecDlg::UstawieniaBtnClick);

  OptionsBox = new QGroupBox(QStringLiteral("&Opcje"), this);
  // The options start at 122, just below the collapsed height of 120, so collapsing hides them by
  // clipping alone, with no change to their visibility or values.
  OptionsBox->setGeometry(S(8), S(122), S(200), S(96));
  chkCaseSensitive = new QCheckBox(QStringLiteral("Uwaga na rozmiar liter"), OptionsBox);
  chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
  chkCaseSensitive->setToolTip(QStringLiteral("Rozróżniać małe i duże litery w podanym tekście"));
  chkBeginning = new QCheckBox(QStringLiteral("Początek nazwy"), OptionsBox);
  chkBeginning->setObjectName(QStringLiteral("chkBeginning"));
  chkBeginning->setToolTip(QStringLiteral("Zadany tekst musi być na początku znalezionej nazwy"));
  chkFragment = new QCheckBox(QStringLiteral("Fragment nazwy"), OptionsBox);
  chkFragment->setObjectName(QStringLiteral("chkFragment"));
  chkFragment->setToolTip(QStringLiteral("Zadany tekst może być w dowolnym miejscu znalezionej nazwy"));
  chkFragment->setChecked(true);
  y = 20;
  for (QCheckBox *c : {chkCaseSensitive, chkBeginning, chkFragment}) {
    c->setGeometry(S(8), S(y), S(188), S(20));
    y += 24;
  }
  connect(chkBeginning, &QCheckBox::clicked, this, &TFindRecDlg::chkBeginningClick);
  connect(chkFragment, &QCheckBox::clicked, this, &TFindRecDlg::chkFragmentClick);
  connect(LocateBox, &QCheckBox::clicked, this, &TFindRecDlg::LocateBoxClick);

  grpKierunek =
      RadioGroup(this, QStringLiteral("&Kierunek"), QStringLiteral("Naprzód"), QStringLiteral("Do tyłu"),
                 KierunekNaprzod, KierunekWstecz, QRect(S(216), S(122), S(296), S(46)));
  grpKierunek->setObjectName(QStringLiteral("grpKierunek"));
  grpKierunek->setToolTip(QStringLiteral("Szukać od aktualnej pozycji w dół lub w górę"));
  KierunekNaprzod->setChecked(true);
  FromGroup =
      RadioGroup(this, QStringLiteral("Ską&d"), QStringLiteral("Od kursora"), QStringLiteral("Od początku"),
                 FromCursor, FromStart, QRect(S(216), S(172), S(296), S(46)));
  FromGroup->setObjectName(QStringLiteral("FromGroup"));
  FromGroup->setToolTip(QStringLiteral("Szukać od aktualnej pozycji lub od pierwszej"));
  FromStart->setChecked(true);
  grpZakres =
      RadioGroup(this, QStringLiteral("&Zakres"), QStringLiteral("Całość"), QStringLiteral("Podświetlone"),
                 ZakresCalosc, ZakresPodswietlone, QRect(S(216), S(222), S(296), S(46)));
  grpZakres->setObjectName(QStringLiteral("grpZakres"));
  grpZakres->setToolTip(QStringLiteral("Szukać we wszystkich pozycjach okna lub tylko w podświetlonych"));
  ZakresCalosc->setChecked(true);

  TextCombo->installEventFilter(this);
  TextCombo->lineEdit()->installEventFilter(this);
  // The click handler flips this flag, so starting from true gives the collapsed size and caption.
  Expanded = true;
  UstawieniaBtnClick(); // created collapsed
  FirstShow = true;
}

// The three accessors return the index of the chosen button in its group: here 0 is forward and 1
// backward. Hiding the groups in quick mode does not reset them, so an earlier choice is still
// returned.
int TFindRecDlg::Kierunek() const {
  return KierunekWstecz->isChecked() ? 1 : 0;
}

int TFindRecDlg::From() const {
  return FromStart->isChecked() ? 1 : 0;
}

int TFindRecDlg::Zakres() const {
  return ZakresPodswietlone->isChecked() ? 1 : 0;
}

// Gives the field's name kept as item data, not the label shown; empty when the table offered no
// field.
QString TFindRecDlg::ChosenField() const {
  return FieldCombo->currentIndex() < 0 ? QString() : FieldCombo->currentData().toString();
}

void TFindRecDlg::UstawieniaBtnClick() {
  Expanded = !Expanded;
  setFixedSize(S(520), S(Expanded ? 271 : 120));
  UstawieniaBtn->setText(Expanded ? QStringLiteral("<< Bez &ustawień") : QStringLiteral("&Ustawienia >>"));
}

// Sets both text options outright, so a choice made by hand is lost on each call: quick gives
// beginning on and fragment off and disabled, otherwise the reverse. setChecked emits no clicked
// signal, so the two click handlers do not run from here.
void TFindRecDlg::ApplyQuickRule() {
  const bool quick = LocateBox->isChecked();
  grpKierunek->setVisible(!quick);
  grpZakres->setVisible(!quick);
  FromGroup->setVisible(!quick);
  chkFragment->setEnabled(!quick);
  chkFragment->setChecked(!quick);
  chkBeginning->setChecked(quick);
}

void TFindRecDlg::LocateBoxClick() {
  ApplyQuickRule();
}

// Checking one option clears the other, but unchecking clears nothing, so both may be off at once.
void TFindRecDlg::chkBeginningClick() {
  if (chkBeginning->isChecked())
    chkFragment->setChecked(false);
}

void TFindRecDlg::chkFragmentClick() {
  if (chkFragment->isChecked())
    chkBeginning->setChecked(false);
}

void TFindRecDlg::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, for example on restoring a minimized window;
  // refilling then would wipe what the user has entered.
  if (event->spontaneous())
    return;
  try {
    FormShow();
  } catch (...) {
    ReportException(this);
  }
}

void TFindRecDlg::FormShow() {
  TLForm *w = Caller;
  ZTable *t = w ? w->Table() : nullptr;
  history_.clear();
  // An empty path tells FormClose to store nothing, which is the case when there is no caller or
  // no table.
  HistoryPath.clear();
  TextCombo->clear();
  if (t) {
    HistoryPath = FindHistoryPath(t->TableFolder(), t->tableName());
    history_ = ReadFindHistory(HistoryPath);
  }
  // Added in reverse, so the last history entry heads the list and is also the one put into the
  // edit.
  for (auto it = history_.crbegin(); it != history_.crend(); ++it)
    TextCombo->addItem(*it);
  TextCombo->setEditText(history_.isEmpty() ? QString() : history_.last());
  TextCombo->lineEdit()->deselect();
  TextCombo->lineEdit()->end(false);

  // A key typed in the grid replaces the last searched text, with the caret after it so that
  // typing goes on. The key is consumed even when it gives no text; otherwise the next show would
  // use it again.
  if (w && w->SearchKey != 0) {
    const QString typed = TypedText(w->SearchKeyText, w->SearchKey);
    if (!typed.isEmpty()) {
      TextCombo->setEditText(typed);
      TextCombo->lineEdit()->setCursorPosition(1);
    }
    w->SearchKey = 0;
    w->SearchKeyText.clear();
  }
  ShowSystemColumns = w && w->ShowSystemColumns;

  FieldCombo->clear();
  if (t && t->isOpen()) {
    std::vector<std::pair<QString, QString>> items; // label, field name
    for (int i = 0; i < t->fieldCount(); ++i) {
      const Field &f = t->field(i);
      if (f.type() == FieldType::Logical)
        continue;
      const QString label = f.displayLabel();
      if (!ShowSystemColumns && label.contains(QLatin1Char('@')))
        continue;
      items.emplace_back(label, f.name());
    }
    // Equal labels keep the table's field order because the sort is stable. The UTF-8 copies are
    // named locals so that their bytes outlive the comparison that points into them.
    std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
      const QByteArray x = a.first.toUtf8(), y = b.first.toUtf8();
      return ComparePolish({x.constData(), size_t(x.size())}, {y.constData(), size_t(y.size())}, false) < 0;
    });
    for (const auto &[label, name] : items)
      FieldCombo->addItem(label, name);
  }
  // Without a match for the caller's search field the first item is chosen; an empty list gets -1,
  // which ChosenField relies on.
  int chosen = 0;
  if (w)
    for (int i = 0; i < FieldCombo->count(); ++i)
      if (SameNamePolish(FieldCombo->itemData(i).toString(), w->SearchField))
        chosen = i;
  FieldCombo->setCurrentIndex(FieldCombo->count() > 0 ? chosen : -1);

  // The constructor leaves both quick search and fragment checked, so the rule is applied once
  // here to make them agree. Later shows skip it and keep the user's settings.
  if (FirstShow) {
    ApplyQuickRule();
    FirstShow = false;
  }
  TextCombo->setFocus();
}

// A failure to store the history is reported but does not stop the dialog from closing with its
// result.
void TFindRecDlg::done(int result) {
  try {
    FormClose();
  } catch (...) {
    ReportException(this);
  }
  QDialog::done(result);
}

void TFindRecDlg::FormClose() {
  const QString text = TextCombo->currentText();
  if (text.isEmpty() || HistoryPath.isEmpty())
    return;
  const QStringList updated = AddToFindHistory(history_, text);
  // An unchanged history, such as when the add left the list as it was, costs no file write.
  if (updated == history_)
    return;
  history_ = updated;
  WriteFindHistory(HistoryPath, history_);
}

void TFindRecDlg::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, 0))
    return;
  QDialog::keyPressEvent(event);
}

bool TFindRecDlg::eventFilter(QObject *watched, QEvent *event) {
  if (watched == LocateBox && event->type() == QEvent::FocusOut)
    ApplyQuickRule();
  if (watched == TextCombo || watched == TextCombo->lineEdit()) {
    if (event->type() == QEvent::FocusIn) {
      // Entering the text box leaves no text selected (the box would select it all on the Tab
      // focus the dialog's showing sends), the caret where it was. Done before the next key, so
      // that what is typed quickly goes on after what was there.
      focusCaret_ = TextCombo->lineEdit()->cursorPosition();
      // The filter runs before the box handles its own focus event, so a direct call would come
      // too early and the selection would follow it. Queuing puts the call after that.
      QMetaObject::invokeMethod(this, [this] { ApplyFocusCaret(); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::KeyPress) {
      ApplyFocusCaret();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFindRecDlg::ApplyFocusCaret() {
  // -1 means nothing is pending. If a key comes first, it restores the caret, say 3, and resets
  // this; the queued call then returns here instead of pulling the caret back from 4.
  if (focusCaret_ < 0)
    return;
  QLineEdit *edit = TextCombo->lineEdit();
  edit->deselect();
  edit->setCursorPosition(focusCaret_);
  focusCaret_ = -1;
}

// Sends a copy because the event is const and stays the caller's. Delivery is immediate and passes
// eventFilter, so a pending caret is restored before the character goes in.
void TFindRecDlg::TypeAhead(const QKeyEvent &key) {
  QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(), key.count());
  QCoreApplication::sendEvent(TextCombo->lineEdit(), &copy);
}

} // namespace dz
