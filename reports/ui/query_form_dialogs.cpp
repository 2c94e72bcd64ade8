/*
 * Builds and runs the query window's modal dialogs and carries out the grid search. The two panel
 * dialogs borrow a panel that must already sit inside Panel: FitPanel sizes the dialog around it,
 * PrepareShow installs the key filter and sets the focus, and the modal show comes last. The edit
 * dialog drives the owner's tblEdycja through opening, insert or edit, post or cancel, and
 * closing. The search dialog is one shared instance that keeps a pointer to the rows and the
 * chosen field between shows, so a search can be repeated without showing it again; Prepare must
 * come before TakeField and Search.
 */
#include "reports/ui/query_form_dialogs.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ztable.h"
#include "lists/find_rules.h"
#include "lists/list_hooks.h"
#include "lists/ui/list_images.h"
#include "lists/ui/properties_dialog.h"
#include "platform/error.h"
#include "reports/ui/query_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace dz {

namespace {

// Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair to a
// scope keeps that balance when an exception leaves it, and copying is barred because a copy would
// restore a second time.
struct HourglassCursor {
  HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
  HourglassCursor(const HourglassCursor &) = delete;
  HourglassCursor &operator=(const HourglassCursor &) = delete;
};

} // namespace

// An empty readUserBool hook counts as on, so Enter moves between controls unless a setting was
// read that says otherwise. It is asked afresh at each Enter and each show, not kept.
bool QueryEnterMoves() {
  return ListHooks().readUserBool
             ? ListHooks().readUserBool(QStringLiteral("EnterKey"), QStringLiteral("Active"), 1, true)
             : true;
}

// ---------------------------------------------------------------- the borrowing dialogs

TQueryPanelDialog::TQueryPanelDialog(QWidget *owner) : QDialog(owner) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setFixedHeight(ScaleToScreen(36));
  btnOK = new QPushButton(QStringLiteral("OK"), BottomPanel);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnAnuluj = new QPushButton(QStringLiteral("Anuluj"), BottomPanel);
  btnAnuluj->setObjectName(QStringLiteral("btnAnuluj"));
  for (QPushButton *b : {btnOK, btnAnuluj}) {
    b->setFixedSize(ScaleToScreen(75), ScaleToScreen(25));
    // Inside a QDialog push buttons are auto-default, and a focused one would take over Enter.
    // With that off, the default button is the one PrepareShow decides on.
    b->setAutoDefault(false);
  }
}

// FitAroundPanel computes the whole layout from the panel, the height of the bottom strip and the
// widths of the two buttons; this method only applies it. A null panel is passed on too and leaves
// just the frame and buttons to place. The dialog gets a fixed size, so a panel of another size
// needs a new call before the next show.
void TQueryPanelDialog::FitPanel(QWidget *panel) {
  const PanelFit fit = FitAroundPanel(panel, BottomPanel->height(), btnOK->width(), btnAnuluj->width());
  Panel->setGeometry(fit.panel);
  if (panel) {
    panel->move(0, 0);
    panel->resize(fit.panel.size());
  }
  setFixedSize(fit.width, fit.height);
  BottomPanel->setGeometry(0, fit.height - BottomPanel->height(), fit.width, BottomPanel->height());
  // Centres the buttons in the strip by integer division: at a scale of one, (36 - 25) / 2 gives 5
  // pixels above the button.
  const int top = (BottomPanel->height() - btnOK->height()) / 2;
  btnOK->move(fit.okLeft, top);
  btnAnuluj->move(fit.cancelLeft, top);
}

void TQueryPanelDialog::PrepareShow(QWidget *panel) {
  btnOK->setDefault(!QueryEnterMoves());
  // Runs at each show because the borrowed panel brings its own controls, which must be in Panel
  // by now to be found. The search goes through all nested levels. Qt does not stack the same
  // filter twice on one object, so repeated shows do not make Enter jump two controls.
  for (QWidget *c : Panel->findChildren<QWidget *>())
    c->installEventFilter(this);
  if (panel)
    FocusFirstControl(true, panel);
}

bool TQueryPanelDialog::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  // Enter on the numeric keypad carries KeypadModifier; masking it out lets both Enter keys pass
  // the test for no modifiers.
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
    if (!QueryEnterMoves())
      return QDialog::eventFilter(watched, event);
    // Enter moves on: plain push buttons and page controls are passed over, not tab stops only.
    auto *from = qobject_cast<QWidget *>(watched);
    // Walks the focus chain, which is circular, until it meets a suitable control or returns to
    // the start. A target must be visible, enabled, able to take focus and inside this dialog. The
    // class name is compared exactly, so classes derived from QPushButton are not passed over,
    // while OK and Anuluj are exempted by pointer and can be reached.
    QWidget *w = from ? from->nextInFocusChain() : nullptr;
    while (w && w != from) {
      const bool passed =
          qstrcmp(w->metaObject()->className(), "QPushButton") == 0 && w != btnOK && w != btnAnuluj
              ? true
              : qobject_cast<QTabWidget *>(w) != nullptr;
      if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus && !passed && isAncestorOf(w))
        break;
      w = w->nextInFocusChain();
    }
    if (w && w != from)
      w->setFocus(Qt::TabFocusReason);
    // Enter is consumed even when no other control was found; otherwise it would go on to the
    // control or the dialog.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- "Właściwości"

TfrmQueryFormFiltr::TfrmQueryFormFiltr(T_frmQueryForm *owner) : TQueryPanelDialog(owner), owner_(owner) {
  setObjectName(QStringLiteral("frmQueryFormFiltr"));
  setWindowTitle(QStringLiteral("Właściwości"));
  setWindowIcon(ImlLForm().value(imgProperties));
  DefaultBtn = new QPushButton(QStringLiteral("Do&myślne"), BottomPanel);
  DefaultBtn->setObjectName(QStringLiteral("DefaultBtn"));
  DefaultBtn->setToolTip(QStringLiteral("Ustaw domyślny filtr"));
  DefaultBtn->setFixedSize(ScaleToScreen(75), ScaleToScreen(25));
  DefaultBtn->setAutoDefault(false);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnAnuluj, &QPushButton::clicked, this, &QDialog::reject);
  connect(DefaultBtn, &QPushButton::clicked, this, &TfrmQueryFormFiltr::DefaultBtnClick);
}

// The order matters: FitPanel places btnOK, and DefaultBtn then takes its vertical position from
// it. Without an owner the dialog still opens, with no panel in it.
int TfrmQueryFormFiltr::Execute() {
  QWidget *panel = owner_ ? owner_->UPanel : nullptr;
  FitPanel(panel);
  DefaultBtn->move(ScaleToScreen(8), btnOK->y());
  PrepareShow(panel);
  return exec();
}

void TfrmQueryFormFiltr::DefaultBtnClick() {
  if (ConfirmMsg(QStringLiteral("Przywrócić domyślne ustawienia parametrów?"), MbYesNo) != IdYes)
    return;
  if (owner_)
    owner_->RestoreDefaultProperties();
  // Closes with the same result as OK, so the caller sees restored defaults as accepted settings.
  // Answering no leaves the dialog open and the parameters as they were.
  accept();
}

void TfrmQueryFormFiltr::keyPressEvent(QKeyEvent *event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_PageDown && mods == Qt::AltModifier) {
    // Goes through click() so the shortcut follows the same path as the mouse, including doing
    // nothing when the button is disabled.
    btnOK->click();
    return;
  }
  // F1 is consumed even when no help hook is set, so it does not travel on to the parent.
  if (event->key() == Qt::Key_F1) {
    if (ListHooks().callHelp)
      ListHooks().callHelp(0);
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- "Nowa pozycja" / "Poprawa danych"

TfrmQueryFormEdit::TfrmQueryFormEdit(T_frmQueryForm *owner) : TQueryPanelDialog(owner), owner_(owner) {
  setObjectName(QStringLiteral("frmQueryFormEdit"));
  // OK is not tied straight to accept() as in the filter dialog: the row has to be posted first,
  // and a failed post must keep the dialog open.
  connect(btnOK, &QPushButton::clicked, this, &TfrmQueryFormEdit::btnOKClick);
  connect(btnAnuluj, &QPushButton::clicked, this, &TfrmQueryFormEdit::btnAnulujClick);
}

// Opens tblEdycja, puts it into insert (kind 6) or into edit of the row whose "@I" is id, shows
// the dialog and closes the table again on every way out. Any kind other than 6 is treated as an
// edit. If the row cannot be located an Error is thrown before anything is shown and outId keeps
// its old value. The owner is used without a null check, so it must exist.
int TfrmQueryFormEdit::MyShowModal(int kind, int id, int &outId) {
  ZTable &t = owner_->tblEdycja;
  FitPanel(owner_->EPanel);
  int result = Rejected;
  {
    std::optional<HourglassCursor> hourglass(std::in_place);
    // Declared after the hourglass, so it is destroyed first. If opening, locating or the dialog
    // throws, a pending edit or insert is cancelled and the table closed before the exception
    // leaves; a row already posted is just closed.
    struct Close {
      ZTable &t;
      ~Close() {
        if (t.isOpen()) {
          if (t.state() == DatasetState::Edit || t.state() == DatasetState::Insert)
            t.cancel();
          t.close();
        }
      }
    } close{t};
    t.EnsureOpen();
    if (kind == 6) {
      setWindowIcon(owner_->btnInsert->icon());
      setWindowTitle(QStringLiteral("Nowa pozycja"));
      t.insert();
    } else {
      setWindowIcon(owner_->btnEdit->icon());
      setWindowTitle(QStringLiteral("Poprawa danych"));
      if (!t.locate(QStringLiteral("@I"), QVariant(id)))
        throw Error(QStringLiteral("TfrmQueryFormEdit.MyShowModal: Nie znaleziono rekordu"));
      t.edit();
    }
    // The wait cursor must go before the modal show, or it would stay over the dialog for as long
    // as the user types.
    hourglass.reset();
    PrepareShow(owner_->EPanel);
    result = showModal ? showModal(*this) : exec();
    // Read while the table is still open, because Close ends that at the brace below. A missing or
    // null "@I" gives 0.
    const Field *f = t.findField(QStringLiteral("@I"));
    outId = f && !f->isNull() ? f->asInteger() : 0;
  }
  return result;
}

void TfrmQueryFormEdit::btnOKClick() {
  try {
    owner_->tblEdycja.post();
  } catch (const std::exception &e) {
    // The dialog stays open over the row as typed.
    setResult(0);
    // The program's own Error carries its text as a QString; any other standard exception has just
    // what(), which is read as UTF-8.
    const auto *error = dynamic_cast<const Error *>(&e);
    ErrorMsg(error ? error->text() : QString::fromUtf8(e.what()));
    return;
  }
  accept();
}

// The row is cancelled before reject() ends the modal loop, so the "@I" that MyShowModal reads
// next does not come from the row being given up. The state is checked because there may be no
// pending edit.
void TfrmQueryFormEdit::btnAnulujClick() {
  ZTable &t = owner_->tblEdycja;
  if (t.state() == DatasetState::Edit || t.state() == DatasetState::Insert)
    t.cancel();
  reject();
}

void TfrmQueryFormEdit::keyPressEvent(QKeyEvent *event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // QDialog's own handling of Escape would call reject() directly and skip the cancelling in
  // btnAnulujClick, so the key is routed through the button.
  if (event->key() == Qt::Key_Escape) {
    btnAnuluj->click();
    return;
  }
  if (event->key() == Qt::Key_PageDown && mods == Qt::AltModifier) {
    btnOK->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- "Wyszukiwanie"

namespace {

QRadioButton *Radio(QGroupBox *box, const QString &text, int y) {
  auto *r = new QRadioButton(text, box);
  r->move(ScaleToScreen(8), ScaleToScreen(y));
  return r;
}

// Takes the rectangle in unscaled units and scales each side here, as Radio does with its
// position, so callers pass plain layout numbers.
QGroupBox *Group(QWidget *parent, const char *name, const QString &title, const QRect &r) {
  auto *g = new QGroupBox(title, parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setGeometry(ScaleToScreen(r.x()), ScaleToScreen(r.y()), ScaleToScreen(r.width()),
                 ScaleToScreen(r.height()));
  return g;
}

} // namespace

// QPointer turns null when the dialog is destroyed, so a later call makes a new one instead of
// returning a dangling pointer. The dialog has no parent and so does not go down with any one
// window.
TfrmGridSeek *TfrmGridSeek::Instance() {
  static QPointer<TfrmGridSeek> dialog;
  if (!dialog)
    dialog = new TfrmGridSeek(nullptr);
  return dialog;
}

TfrmGridSeek::TfrmGridSeek(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmGridSeek"));
  setWindowTitle(QStringLiteral("Wyszukiwanie"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto *lblText = new QLabel(QStringLiteral("&Tekst"), this);
  lblText->move(ScaleToScreen(8), ScaleToScreen(10));
  TextCombo = new QComboBox(this);
  TextCombo->setObjectName(QStringLiteral("TextCombo"));
  TextCombo->setEditable(true);
  TextCombo->setToolTip(QStringLiteral("Wpisz tekst który chcesz znaleźć"));
  TextCombo->setGeometry(ScaleToScreen(80), ScaleToScreen(6), ScaleToScreen(180), ScaleToScreen(21));
  lblText->setBuddy(TextCombo);
  TextCombo->lineEdit()->installEventFilter(this);
  auto *lblField = new QLabel(QStringLiteral("&Szukaj po"), this);
  lblField->move(ScaleToScreen(8), ScaleToScreen(38));
  FieldCombo = new QComboBox(this);
  FieldCombo->setObjectName(QStringLiteral("FieldCombo"));
  FieldCombo->setToolTip(QStringLiteral("Określ jakiego pola dotyczy podany wyżej tekst"));
  FieldCombo->setGeometry(ScaleToScreen(80), ScaleToScreen(34), ScaleToScreen(180), ScaleToScreen(21));
  lblField->setBuddy(FieldCombo);
  LocateBox = new QCheckBox(QStringLiteral("Szybko"), this);
  LocateBox->setObjectName(QStringLiteral("LocateBox"));
  LocateBox->setToolTip(QStringLiteral("Przyspiesza wyszukiwanie pierwszej pozycji"));
  // Set before the toggled signal is connected below, so ApplyQuickMode does not run from here;
  // the first Prepare calls it.
  LocateBox->setChecked(true);
  LocateBox->move(ScaleToScreen(80), ScaleToScreen(62));
  cbSysCols = new QCheckBox(QStringLiteral("Kolumny i pola systemowe"), this);
  cbSysCols->setObjectName(QStringLiteral("cbSysCols"));
  cbSysCols->move(ScaleToScreen(80), ScaleToScreen(82));

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Anuluj"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  UstawieniaBtn = new QPushButton(QStringLiteral("&Ustawienia >>"), this);
  UstawieniaBtn->setObjectName(QStringLiteral("UstawieniaBtn"));
  UstawieniaBtn->setToolTip(QStringLiteral("Włącz/wyłącz szczegółowe ustawienia"));
  BitBtn1 = new QPushButton(QStringLiteral("&Następny"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setToolTip(QStringLiteral("Poszukaj następnej pozycji spełniającej zadany warunek"));
  // The buttons stand 30 units apart at 6, 36, 66 and 96. The last ends at 121, inside the
  // collapsed height of 135, so all four stay reachable with the details hidden.
  int y = 6;
  for (QPushButton *b : {OKBtn, CancelBtn, UstawieniaBtn, BitBtn1}) {
    b->setGeometry(ScaleToScreen(272), ScaleToScreen(y), ScaleToScreen(84), ScaleToScreen(25));
    y += 30;
  }

  Opcje = Group(this, "Opcje", QStringLiteral("&Opcje"), {8, 138, 170, 80});
  chkCaseSensitive = new QCheckBox(QStringLiteral("Uwaga na rozmiar liter"), Opcje);
  chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
  chkCaseSensitive->move(ScaleToScreen(8), ScaleToScreen(18));
  chkFragment = new QCheckBox(QStringLiteral("Fragment nazwy"), Opcje);
  chkFragment->setObjectName(QStringLiteral("chkFragment"));
  chkFragment->setChecked(true);
  chkFragment->move(ScaleToScreen(8), ScaleToScreen(38));
  chkBeginning = new QCheckBox(QStringLiteral("Początek nazwy"), Opcje);
  chkBeginning->setObjectName(QStringLiteral("chkBeginning"));
  chkBeginning->move(ScaleToScreen(8), ScaleToScreen(58));
  rgKierunek = Group(this, "rgKierunek", QStringLiteral("&Kierunek"), {186, 138, 170, 60});
  rbNaprzod = Radio(rgKierunek, QStringLiteral("Naprzód"), 18);
  rbDoTylu = Radio(rgKierunek, QStringLiteral("Do tyłu"), 36);
  rbNaprzod->setChecked(true);
  FromGroup = Group(this, "FromGroup", QStringLiteral("Ską&d"), {8, 222, 170, 52});
  rbOdKursora = Radio(FromGroup, QStringLiteral("Od kursora"), 16);
  rbOdPoczatku = Radio(FromGroup, QStringLiteral("Od początku"), 32);
  rbOdPoczatku->setChecked(true);
  RadioGroup2 = Group(this, "RadioGroup2", QStringLiteral("&Zakres"), {186, 204, 170, 70});
  rbCalosc = Radio(RadioGroup2, QStringLiteral("Całość"), 18);
  rbPodswietlone = Radio(RadioGroup2, QStringLiteral("Podświetlone"), 38);
  rbCalosc->setChecked(true);

  connect(UstawieniaBtn, &QPushButton::clicked, this, &TfrmGridSeek::UstawieniaBtnClick);
  connect(LocateBox, &QCheckBox::toggled, this, &TfrmGridSeek::ApplyQuickMode);
  connect(cbSysCols, &QCheckBox::toggled, this, &TfrmGridSeek::FillFields);
  // The two boxes switch each other off but not on: at most one is checked, and both may be clear.
  // Clearing a box emits toggled(false), which both handlers ignore, so the signals do not loop.
  connect(chkBeginning, &QCheckBox::toggled, this, [this](bool on) {
    if (on)
      chkFragment->setChecked(false);
  });
  connect(chkFragment, &QCheckBox::toggled, this, [this](bool on) {
    if (on)
      chkBeginning->setChecked(false);
  });
  // The field is checked before the dialog closes. When none is chosen the message appears and the
  // dialog stays open; otherwise done() ends it with Accepted or Retry, and Retry is 2 so that it
  // differs from QDialog's 0 and 1.
  auto take = [this](int result) {
    try {
      TakeField();
    } catch (const Error &e) {
      ErrorMsg(e.text(), false);
      return;
    }
    done(result);
  };
  connect(OKBtn, &QPushButton::clicked, this, [take] { take(Accepted); });
  connect(BitBtn1, &QPushButton::clicked, this, [take] { take(Retry); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // The detail settings start hidden.
  details_ = true;
  UstawieniaBtnClick();
}

// The details are hidden by cutting the window short, not by hiding widgets: the groups start at
// 138, below the collapsed height of 135, and the lowest end at 274, within 278.
void TfrmGridSeek::UstawieniaBtnClick() {
  details_ = !details_;
  UstawieniaBtn->setText(details_ ? QStringLiteral("<< Bez &ustawień") : QStringLiteral("&Ustawienia >>"));
  setFixedSize(ScaleToScreen(364), ScaleToScreen(details_ ? 278 : 135));
}

// Quick mode fixes the match to the beginning of the text and takes away direction, range and
// starting point. Hiding those groups does not reset their radio buttons, and Search still copies
// them into the request. On leaving quick mode the match goes back to a fragment, whatever was set
// before.
void TfrmGridSeek::ApplyQuickMode() {
  const bool quick = LocateBox->isChecked();
  rgKierunek->setVisible(!quick);
  RadioGroup2->setVisible(!quick);
  FromGroup->setVisible(!quick);
  chkFragment->setEnabled(!quick);
  chkFragment->setChecked(!quick);
  chkBeginning->setChecked(quick);
}

// Rebuilds the list from the dataset and tries to keep the selection by its label, which works
// across datasets that share a caption. Logical fields are left out, and so are labels containing
// "@", such as "@I", unless cbSysCols is checked. If the old label is gone the first entry is
// chosen; an empty list gives index -1, which TakeField refuses.
void TfrmGridSeek::FillFields() {
  const QString shown = FieldCombo->currentText();
  FieldCombo->clear();
  if (!dataset_)
    return;
  std::vector<std::pair<QString, QString>> items; // label, name
  for (int i = 0; i < dataset_->fieldCount(); ++i) {
    const Field &f = dataset_->field(i);
    if (f.type() == FieldType::Logical)
      continue;
    if (f.displayLabel().contains(QLatin1Char('@')) && !cbSysCols->isChecked())
      continue;
    items.emplace_back(f.displayLabel(), f.name());
  }
  // Sorted by the user's locale so that Polish letters fall in their places; the stable sort
  // leaves fields with equal labels in dataset order.
  std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
    return QString::localeAwareCompare(a.first, b.first) < 0;
  });
  for (const auto &[label, name] : items)
    FieldCombo->addItem(label, name);
  const int at = FieldCombo->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
  FieldCombo->setCurrentIndex(at >= 0 ? at : (FieldCombo->count() > 0 ? 0 : -1));
}

void TfrmGridSeek::Prepare(Dataset &dataset, const QString &startText) {
  // Only the address is kept, so the dataset must outlive every later Search and FindNext, or be
  // replaced by another Prepare.
  dataset_ = &dataset;
  if (!startText.isEmpty()) {
    TextCombo->setFocus();
    TextCombo->setEditText(startText);
    // Puts the caret behind the first character: when "a" opened the dialog, typing "bc" gives
    // "abc". An empty startText keeps the text of the previous search.
    TextCombo->lineEdit()->setCursorPosition(1);
  }
  FillFields();
  if (firstShow_) {
    firstShow_ = false;
    ApplyQuickMode();
  }
}

int TfrmGridSeek::Execute(Dataset &dataset, const QString &startText) {
  Prepare(dataset, startText);
  // Prepare moves the focus for a non-empty start text alone; here it goes to the text in either
  // case, not to the control last used.
  TextCombo->setFocus();
  return exec();
}

// The combo shows labels but stores the field name as item data, and the name is what the search
// needs. On failure field_ keeps its earlier value.
void TfrmGridSeek::TakeField() {
  const QString name = FieldCombo->currentData().toString();
  if (FieldCombo->currentIndex() < 0 || name.isEmpty())
    throw Error(QStringLiteral("Wybierz najpierw wg jakiego pola chcesz wyszukiwać"));
  field_ = name;
}

void TfrmGridSeek::Search(bool next) {
  if (!dataset_ || field_.isEmpty())
    return;
  HourglassCursor hourglass;
  FindRequest r;
  r.text = TextCombo->currentText();
  r.field = field_;
  r.fieldCaption = FieldCombo->currentText();
  r.quick = LocateBox->isChecked();
  r.caseSensitive = chkCaseSensitive->isChecked();
  r.beginning = chkBeginning->isChecked();
  r.fragment = chkFragment->isChecked();
  r.backward = rbDoTylu->isChecked();
  r.fromStart = rbOdPoczatku->isChecked();
  r.highlightedOnly = rbPodswietlone->isChecked();
  Dataset &d = *dataset_;
  // "Podświetlone": the row's "@P" holds the user's bit; rows without "@P" fail as the layer says.
  const auto highlighted = [&d] {
    // For example, with UserBit 4 a row whose "@P" is 6 counts as highlighted (6 & 4 = 4), while
    // one with 3 does not (3 & 4 = 0).
    return (d.fieldByName(QStringLiteral("@P")).asInt64() & Vars().UserBit) != 0;
  };
  FindResult result = FindResult::NotFound;
  try {
    result = FindInDataset(d, r, next, highlighted);
  } catch (const Error &e) {
    // A value that does not suit the field drops the chosen field, so FindNext stays silent until
    // a field is taken again. Other errors leave it set, and all of them go on to the caller.
    if (e.text() == FindBadValueText())
      field_.clear();
    throw;
  }
  if (result == FindResult::NotFound)
    WarningMsg(FindNotFoundText());
}

void TfrmGridSeek::ClearTextSelection() {
  // Queued: the focus change selects the text only after its filters ran.
  QTimer::singleShot(0, this, [this] {
    QLineEdit *edit = TextCombo->lineEdit();
    if (edit && edit->hasSelectedText()) {
      const int caret = edit->cursorPosition();
      edit->deselect();
      edit->setCursorPosition(caret);
    }
  });
}

void TfrmGridSeek::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  ClearTextSelection();
}

// Entering or leaving the text clears its selection: the letters typed after the one that opened the
// dialog go on from it instead of replacing it.
bool TfrmGridSeek::eventFilter(QObject *watched, QEvent *event) {
  if (watched == TextCombo->lineEdit() &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    ClearTextSelection();
  // The focus event is passed on, not consumed, so the line edit still handles it as usual.
  return QDialog::eventFilter(watched, event);
}

void TfrmGridSeek::FindNext() {
  if (!field_.isEmpty())
    Search(true);
}

} // namespace dz
