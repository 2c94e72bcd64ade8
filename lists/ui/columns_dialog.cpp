/*
 * Builds and runs the dialog in which the user picks, orders and styles the columns of a list
 * window and sets that window's place and size. The chosen columns live twice, in active_ and as
 * rows of ActiveList, and every change keeps both at the same row numbers; the offered fields live
 * in available_, which the sorted rows of AllList point into by a stored index. Buttons, keys and
 * drags end in the same handlers, run through RunSafely. Two flags hold back the edits' signals:
 * showing_ while a column's values are being displayed, boundsLive_ while the window must not
 * follow the edits. Execute prepares the mode, limits the bounds and returns one of three results.
 */
#include "lists/ui/columns_dialog.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/help_key.h"
#include "lists/list_hooks.h"
#include "lists/ui/list_images.h"
#include "platform/error.h"
#include "platform/polish_collation.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDragEnterEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace dz {

namespace {

int S(int pixels) {
  return ScaleToScreen(pixels);
}

// Compares in the Polish collation over UTF-8. The two byte arrays are named locals because the
// string views only point into them and need them alive during the comparison.
bool SortsBefore(const QString &a, const QString &b) {
  const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
  return ComparePolish(std::string_view(ua.constData(), size_t(ua.size())),
                       std::string_view(ub.constData(), size_t(ub.size())), false) < 0;
}

// Item role that holds a field's index in available_. The row number cannot serve, since AllList
// is sorted by label while available_ keeps the order of adding.
const int kAvailableIndex = Qt::UserRole + 1;

} // namespace

// Builds the controls and wires them. The two pickers are replaceable functions that return no
// value when the user cancels, so the handlers do not depend on Qt's dialogs.
TChangeColsDlg::TChangeColsDlg(QWidget *owner) : QDialog(owner), owner_(owner) {
  setObjectName(QStringLiteral("ChangeColsDlg"));
  setWindowIcon(ImlLForm().value(imgColumns));
  setFixedSize(S(570), S(481));
  fontPicker = [this](const QFont &f) -> std::optional<QFont> {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, f, this, QStringLiteral("Czcionka"));
    return ok ? std::optional<QFont>(chosen) : std::nullopt;
  };
  colorPicker = [this](const QColor &c) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(c, this, QStringLiteral("Kolor"));
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
  };

  AllList = new QListWidget(this);
  AllList->setObjectName(QStringLiteral("AllList"));
  AllList->setToolTip(QStringLiteral("Wszystkie dostępne pola"));
  AllList->setGeometry(S(8), S(26), S(170), S(215));
  AllLabel = new QLabel(QStringLiteral("Dostępn&e"), this);
  AllLabel->setBuddy(AllList);
  AllLabel->move(S(8), S(8));
  ActiveList = new QListWidget(this);
  ActiveList->setObjectName(QStringLiteral("ActiveList"));
  ActiveList->setGeometry(S(267), S(26), S(170), S(215));
  ActiveLabel = new QLabel(QStringLiteral("&Aktywne"), this);
  ActiveLabel->setBuddy(ActiveList);
  ActiveLabel->move(S(267), S(8));
  // Both the list and its viewport are filtered because Qt delivers key presses to the list but
  // drag and drop events to the viewport; eventFilter treats the two as one.
  for (QListWidget *l : {AllList, ActiveList}) {
    l->setDragEnabled(true);
    l->setDragDropMode(QAbstractItemView::DragDrop);
    l->setDefaultDropAction(Qt::MoveAction);
    l->viewport()->installEventFilter(this);
    l->installEventFilter(this);
  }

  auto button = [this](const QString &text, const QString &hint, int y) {
    auto *b = new QPushButton(text, this);
    b->setToolTip(hint);
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // then take Enter away from the OK button.
    b->setAutoDefault(false);
    b->setGeometry(S(181), S(y), S(84), S(25));
    return b;
  };
  AddBtn = button(QStringLiteral("&Dodaj >"), QStringLiteral("Uaktywnia wybrane pole"), 50);
  AddBtn->setObjectName(QStringLiteral("AddBtn"));
  AddAllBtn =
      button(QStringLiteral("&Wszystkie >>"), QStringLiteral("Uaktywnia wszystkie dostepne pola"), 82);
  AddAllBtn->setObjectName(QStringLiteral("AddAllBtn"));
  DelBtn = button(QStringLiteral("< Skas&uj"), QStringLiteral("Wyłącz wybrane pole"), 114);
  DelBtn->setObjectName(QStringLiteral("DelBtn"));
  MoveUpBtn = new QToolButton(this);
  MoveUpBtn->setObjectName(QStringLiteral("MoveUpBtn"));
  MoveUpBtn->setArrowType(Qt::UpArrow);
  MoveUpBtn->setGeometry(S(442), S(90), S(24), S(24));
  MoveDownBtn = new QToolButton(this);
  MoveDownBtn->setObjectName(QStringLiteral("MoveDownBtn"));
  MoveDownBtn->setArrowType(Qt::DownArrow);
  MoveDownBtn->setGeometry(S(442), S(120), S(24), S(24));
  for (QToolButton *b : {MoveUpBtn, MoveDownBtn})
    b->setToolTip(QStringLiteral("Zmienia kolejność aktywnych kolumn"));

  PropertiesGroup = new QGroupBox(QStringLiteral("Właściwości kolumny"), this);
  PropertiesGroup->setGeometry(S(8), S(248), S(460), S(118));
  NazwaKolumny = new QLineEdit(PropertiesGroup);
  NazwaKolumny->setObjectName(QStringLiteral("NazwaKolumny"));
  NazwaKolumny->setToolTip(QStringLiteral("Nazwa kolumny może się różnić od nazwy pola"));
  NazwaKolumny->setGeometry(S(10), S(38), S(200), S(22));
  auto *nazwaLabel = new QLabel(QStringLiteral("&Nazwa kolumny"), PropertiesGroup);
  nazwaLabel->setBuddy(NazwaKolumny);
  nazwaLabel->move(S(10), S(20));
  WidthSpinEdit = new QSpinBox(PropertiesGroup);
  WidthSpinEdit->setObjectName(QStringLiteral("WidthSpinEdit"));
  // The spin box clamps to this range, so a stored width above 2000 is shown as 2000; showing_
  // keeps the clamped number from being written back.
  WidthSpinEdit->setRange(0, 2000);
  WidthSpinEdit->setGeometry(S(220), S(38), S(70), S(22));
  auto *widthLabel = new QLabel(QStringLiteral("&Szerokość"), PropertiesGroup);
  widthLabel->setBuddy(WidthSpinEdit);
  widthLabel->move(S(220), S(20));
  JustifyGroup = new QGroupBox(QStringLiteral("Poło&żenie "), PropertiesGroup);
  JustifyGroup->setGeometry(S(300), S(14), S(150), S(96));
  JustifyLeft = new QRadioButton(QStringLiteral("&Lewo"), JustifyGroup);
  JustifyRight = new QRadioButton(QStringLiteral("&Prawo"), JustifyGroup);
  JustifyCenter = new QRadioButton(QStringLiteral("&Środek"), JustifyGroup);
  JustifyLeft->move(S(10), S(20));
  JustifyRight->move(S(10), S(44));
  JustifyCenter->move(S(10), S(68));
  FontBtn = new QPushButton(QStringLiteral("&Czcionka"), PropertiesGroup);
  FontBtn->setObjectName(QStringLiteral("FontBtn"));
  FontBtn->setAutoDefault(false);
  FontBtn->setGeometry(S(10), S(78), S(80), S(25));
  auto *colorLabel = new QLabel(QStringLiteral("Kolor &tła"), PropertiesGroup);
  colorLabel->move(S(110), S(83));
  ClPanel = new QFrame(PropertiesGroup);
  ClPanel->setObjectName(QStringLiteral("ClPanel"));
  ClPanel->setFrameShape(QFrame::Box);
  ClPanel->setAutoFillBackground(true);
  ClPanel->setGeometry(S(175), S(80), S(40), S(22));
  ClButton = new QPushButton(QStringLiteral("Ustaw"), PropertiesGroup);
  ClButton->setObjectName(QStringLiteral("ClButton"));
  ClButton->setAutoDefault(false);
  ClButton->setGeometry(S(220), S(78), S(70), S(25));
  colorLabel->setBuddy(ClButton);

  BoundsGroup = new QGroupBox(QStringLiteral("Położenie i wielkośc okna"), this);
  // Two rows, so that every caption shows whole beside its field.
  BoundsGroup->setGeometry(S(8), S(372), S(552), S(76));
  auto *boundsRow = new QGridLayout(BoundsGroup);
  boundsRow->setContentsMargins(S(8), S(4), S(8), S(4));
  boundsRow->setColumnStretch(1, 1);
  boundsRow->setColumnStretch(3, 1);
  const char *const boundsNames[] = {"Lewa krawędź", "Górna krawędź", "Szerokość", "Wysokość"};
  // Addresses of the members, so that the loop can create the four boxes and store each one in its
  // own field. The three arrays must keep the same order.
  QSpinBox **bounds[] = {&EditLeft, &EditTop, &EditWidth, &EditHeight};
  const char *const boundsObjects[] = {"EditLeft", "EditTop", "EditWidth", "EditHeight"};
  for (int i = 0; i < 4; ++i) {
    auto *label = new QLabel(QString::fromUtf8(boundsNames[i]), BoundsGroup);
    auto *edit = new QSpinBox(BoundsGroup);
    edit->setObjectName(QString::fromLatin1(boundsObjects[i]));
    // A wide provisional range, so that the owner's place can be entered before FormShow narrows
    // it to the screen. A negative coordinate already becomes 0 here.
    edit->setRange(0, 100000);
    label->setBuddy(edit);
    // "Lewa krawędź" above "Górna krawędź", "Szerokość" above "Wysokość".
    const int row = i % 2, column = (i / 2) * 2;
    // Captions take grid columns 0 and 2, boxes 1 and 3. For i = 2 the row is 0 and the column 2,
    // which puts the width's caption at 2 and its box at 3.
    boundsRow->addWidget(label, row, column);
    boundsRow->addWidget(edit, row, column + 1);
    *bounds[i] = edit;
    connect(edit, &QSpinBox::valueChanged, this, [this] { ApplyBounds(); });
  }

  SysCols = new QCheckBox(QStringLiteral("&Kolumny i pola systemowe"), this);
  SysCols->setObjectName(QStringLiteral("SysCols"));
  SysCols->setToolTip(QStringLiteral(
      "Kolumny systemowe to pola, których nazwa zaczyna się od znaku \"@\". Po zaznaczeniu są one\n"
      "dostępne w oknie kolumn, w wyszukiwaniu, w warunkach wyboru i w zestawieniach standardowych"));
  SysCols->move(S(8), S(454));

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  OKBtn->setGeometry(S(480), S(26), S(80), S(25));
  CancelBtn = new QPushButton(QStringLiteral("Anuluj"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setAutoDefault(false);
  CancelBtn->setGeometry(S(480), S(58), S(80), S(25));
  DefaultBtn = new QPushButton(QStringLiteral("Do&myślne"), this);
  DefaultBtn->setObjectName(QStringLiteral("DefaultBtn"));
  DefaultBtn->setToolTip(QStringLiteral("Odtwórz domyślną wielkość okna i ustawienia kolumn"));
  DefaultBtn->setAutoDefault(false);
  DefaultBtn->setGeometry(S(480), S(90), S(80), S(25));

  // Wraps a handler in RunSafely, as an exception must not pass through Qt's signal delivery. The
  // inner lambda takes no arguments, so the checked flag of clicked is dropped.
  auto on = [this](auto *sender, auto signal, void (TChangeColsDlg::*handler)()) {
    connect(sender, signal, this, [this, handler] { RunSafely([this, handler] { (this->*handler)(); }); });
  };
  on(AddBtn, &QPushButton::clicked, &TChangeColsDlg::AddBtnClick);
  on(AddAllBtn, &QPushButton::clicked, &TChangeColsDlg::AddAllBtnClick);
  on(DelBtn, &QPushButton::clicked, &TChangeColsDlg::DelBtnClick);
  on(MoveUpBtn, &QToolButton::clicked, &TChangeColsDlg::MoveUpBtnClick);
  on(MoveDownBtn, &QToolButton::clicked, &TChangeColsDlg::MoveDownBtnClick);
  on(FontBtn, &QPushButton::clicked, &TChangeColsDlg::FontBtnClick);
  on(ClButton, &QPushButton::clicked, &TChangeColsDlg::ClButtonClick);
  // Bound to clicked and not to toggled, so that the setChecked in FormShow does not refill the
  // available fields; a click by the user does.
  on(SysCols, &QCheckBox::clicked, &TChangeColsDlg::SysColsClick);
  on(DefaultBtn, &QPushButton::clicked, &TChangeColsDlg::DefaultBtnClick);
  on(OKBtn, &QPushButton::clicked, &TChangeColsDlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(ResultCancel); });
  // A click on the row that is already current gives no currentRowChanged, so both signals are
  // needed to show the properties again. Handling both for one click is harmless, as the handler
  // just redisplays the row.
  connect(ActiveList, &QListWidget::itemClicked, this, [this] { ActiveListClick(); });
  connect(ActiveList, &QListWidget::currentRowChanged, this, [this] { ActiveListClick(); });
  connect(ActiveList, &QListWidget::itemDoubleClicked, this,
          [this] { RunSafely([this] { DelBtnClick(); }); });
  connect(AllList, &QListWidget::itemDoubleClicked, this, [this] { RunSafely([this] { AddBtnClick(); }); });

  // The property edits change the chosen column at once.
  connect(NazwaKolumny, &QLineEdit::textChanged, this, [this](const QString &text) {
    const int row = ChosenActive();
    if (!showing_ && row >= 0)
      active_[size_t(row)].column.title = text;
  });
  connect(WidthSpinEdit, &QSpinBox::valueChanged, this, [this](int value) {
    const int row = ChosenActive();
    if (!showing_ && row >= 0)
      active_[size_t(row)].column.look.width = value;
  });
  const std::pair<QRadioButton *, int> justify[] = {
      {JustifyLeft, ColumnLeft}, {JustifyRight, ColumnRight}, {JustifyCenter, ColumnCenter}};
  // The signal toggled also comes from the button being switched off, hence the test of checked:
  // only the newly chosen button writes its alignment.
  for (const auto &[radio, alignment] : justify) {
    connect(radio, &QRadioButton::toggled, this, [this, alignment = alignment](bool checked) {
      const int row = ChosenActive();
      if (checked && !showing_ && row >= 0)
        active_[size_t(row)].column.look.alignment = alignment;
    });
  }
}

TChangeColsDlg::~TChangeColsDlg() = default;

// Ends an exception here and hands it to ReportException. What the action had done before the
// failure stays done; nothing is rolled back.
void TChangeColsDlg::RunSafely(const std::function<void()> &action) {
  try {
    action();
  } catch (...) {
    ReportException(this);
  }
}

// ---------------------------------------------------------------- the lists

void TChangeColsDlg::ClearAvailable() {
  available_.clear();
  AllList->clear();
}

// Inserts the field at its sorted place: the search passes every label that does not sort after
// the new one, so a field with an equal label lands behind the existing one. With labels A and C
// in the list, B goes to row 1.
void TChangeColsDlg::AddAvailable(const AvailableField &field) {
  available_.push_back(field);
  int at = 0;
  while (at < AllList->count() && !SortsBefore(field.label, AllList->item(at)->text()))
    ++at;
  auto *item = new QListWidgetItem(field.label);
  // The entry was pushed just above, so its index is the size less one. Stored indexes hold as
  // long as available_ only grows or is cleared together with the list.
  item->setData(kAvailableIndex, int(available_.size()) - 1);
  AllList->insertItem(at, item);
}

// Removes only the list rows. The entries stay in available_, because erasing them would shift the
// indexes stored in the remaining items.
void TChangeColsDlg::RemoveSystemAvailable() {
  // Runs from the end, since taking a row out moves the later ones up. takeItem passes ownership
  // to the caller, hence the delete.
  for (int i = AllList->count() - 1; i >= 0; --i)
    if (AllList->item(i)->text().startsWith(u'@'))
      delete AllList->takeItem(i);
}

QStringList TChangeColsDlg::AvailableLabels() const {
  QStringList out;
  for (int i = 0; i < AllList->count(); ++i)
    out << AllList->item(i)->text();
  return out;
}

// The records go first: if clearing the list still reports a current row, ChosenActive finds
// active_ empty and returns -1.
void TChangeColsDlg::ClearActive() {
  active_.clear();
  ActiveList->clear();
}

void TChangeColsDlg::AddActive(const QString &text, const StoredColumn &column) {
  // The record is stored before its row appears, so a row of the list has an entry in active_ from
  // the start.
  active_.push_back({text, column});
  ActiveList->addItem(text);
}

// The row whose column the edits and buttons act on, or -1. The check against active_ matters
// because list and records differ for a moment while rows are added or removed.
int TChangeColsDlg::ChosenActive() const {
  const int row = ActiveList->currentRow();
  return row >= 0 && row < int(active_.size()) ? row : -1;
}

// setCurrentRow sends no signal when the row number stays the same, though another column may now
// stand there; the direct call refreshes the properties in that case too.
void TChangeColsDlg::ChooseActive(int row) {
  ActiveList->setCurrentRow(row);
  ActiveListClick();
}

// Makes a new column from an offered field and puts it at the end. The width is the field's
// display width times 8 pixels, scaled to the screen on request: a display width of 10 gives 80
// unscaled and 10 times S(8) scaled.
void TChangeColsDlg::AppendField(int availableIndex, bool scaled) {
  const AvailableField &f = available_[size_t(availableIndex)];
  StoredColumn c;
  c.fieldName = f.fieldName;
  c.title = f.displayName;
  c.look = NewColumnLook;
  c.look.fontSize = 8;
  c.look.alignment = f.alignment;
  c.look.width = (scaled ? S(8) : 8) * f.displayWidth;
  AddActive(f.label, c);
}

void TChangeColsDlg::AddBtnClick() {
  QListWidgetItem *item = AllList->currentItem();
  if (item == nullptr)
    return;
  // A field may be shown in more than one column.
  AppendField(item->data(kAvailableIndex).toInt(), true);
  AllList->setFocus();
}

// Replaces the active columns, along with any changes made to them, by one new column per offered
// field, in the sorted order of the list. Fields whose rows RemoveSystemAvailable took out are not
// included.
void TChangeColsDlg::AddAllBtnClick() {
  ClearActive();
  for (int i = 0; i < AllList->count(); ++i)
    AppendField(AllList->item(i)->data(kAvailableIndex).toInt(), false);
}

void TChangeColsDlg::DelBtnClick() {
  const int row = ChosenActive();
  // At least one column always stays.
  if (row < 0 || active_.size() <= 1)
    return;
  // The record is erased before the row, and taking the row out can move the current row and call
  // the handler midway. The ChooseActive at the end therefore settles which column is shown.
  active_.erase(active_.begin() + row);
  delete ActiveList->takeItem(row);
  // The next column moves into the freed row and is chosen; after the last row the one before it
  // is. Deleting row 2 of three gives min(2, 1) = 1, deleting row 0 gives 0.
  ChooseActive(std::min(row, int(active_.size()) - 1));
}

// Exchanges two columns and makes the moved one current at its new row. Out-of-range rows end it
// quietly, which covers the first column moved up (other is -1), the last moved down, and no
// choice at all (row is -1).
void TChangeColsDlg::SwapActive(int row, int other) {
  if (row < 0 || other < 0 || other >= int(active_.size()))
    return;
  std::swap(active_[size_t(row)], active_[size_t(other)]);
  // The items stay in place and only their texts are exchanged, to match the records swapped
  // above.
  ActiveList->item(row)->setText(active_[size_t(row)].text);
  ActiveList->item(other)->setText(active_[size_t(other)].text);
  ChooseActive(other);
}

void TChangeColsDlg::MoveUpBtnClick() {
  // Shift+Up in the list calls this as well, so hiding the button would not be enough to refuse
  // the move in mode 1. isHidden reports the explicit hiding and does not depend on the dialog
  // being on screen.
  if (MoveUpBtn->isHidden())
    return;
  const int row = ChosenActive();
  SwapActive(row, row - 1);
}

void TChangeColsDlg::MoveDownBtnClick() {
  if (MoveDownBtn->isHidden())
    return;
  const int row = ChosenActive();
  SwapActive(row, row + 1);
}

// ---------------------------------------------------------------- column properties

void TChangeColsDlg::EnableProperties(bool on) {
  for (QWidget *w :
       std::initializer_list<QWidget *>{NazwaKolumny, WidthSpinEdit, JustifyGroup, FontBtn, ClButton})
    w->setEnabled(on);
}

// Copies the chosen column into the property controls. Without a choice they are disabled and keep
// their former contents.
void TChangeColsDlg::ShowProperties() {
  const int row = ChosenActive();
  EnableProperties(row >= 0);
  if (row < 0)
    return;
  const StoredColumn &c = active_[size_t(row)].column;
  // The controls report these changes like typing. Without the flag a stored width of 2500 would
  // come back as 2000, the top of the spin box, just by selecting the column.
  showing_ = true;
  NazwaKolumny->setText(c.title);
  WidthSpinEdit->setValue(c.look.width);
  (c.look.alignment == ColumnRight    ? JustifyRight
   : c.look.alignment == ColumnCenter ? JustifyCenter
                                      : JustifyLeft)
      ->setChecked(true);
  // The panel's palette is changed for display only; the colour itself is kept in the column's
  // look.
  QPalette p = ClPanel->palette();
  p.setColor(QPalette::Window, ColorFromValue(c.look.color));
  ClPanel->setPalette(p);
  showing_ = false;
}

void TChangeColsDlg::ActiveListClick() {
  ShowProperties();
}

void TChangeColsDlg::FontBtnClick() {
  const int row = ChosenActive();
  if (row < 0 || !fontPicker)
    return;
  // A reference into active_ that is held while the picker is open, so a picker must not add or
  // remove active columns.
  ColumnLook &look = active_[size_t(row)].column.look;
  const std::optional<QFont> chosen = fontPicker(FontOfLook(look));
  if (!chosen)
    return;
  SetLookFont(look, *chosen);
  if (mode_ != 1)
    return;
  // The report keeps its own font name and size; style and colour may change.
  QStringList restored;
  // An empty required name or a size of 0 sets no demand. With a required size of 8 and a chosen
  // 10, the size returns to 8 and the message lists it; a matching choice gives no message.
  if (!requiredFontName_.isEmpty() && look.fontName != requiredFontName_) {
    look.fontName = requiredFontName_;
    restored << QStringLiteral("- nazwa: ") + requiredFontName_;
  }
  if (requiredFontSize_ > 0 && look.fontSize != requiredFontSize_) {
    look.fontSize = requiredFontSize_;
    restored << QStringLiteral("- rozmiar: ") + QString::number(requiredFontSize_);
  }
  if (!restored.isEmpty())
    WarningMsg(QStringLiteral("Przywrócono domyślne ustawienia czcionki\r") +
               restored.join(QStringLiteral("\r")));
}

void TChangeColsDlg::ClButtonClick() {
  const int row = ChosenActive();
  if (row < 0 || !colorPicker)
    return;
  ColumnLook &look = active_[size_t(row)].column.look;
  const std::optional<QColor> chosen = colorPicker(ColorFromValue(look.color));
  if (!chosen)
    return;
  look.color = ColorValue(*chosen);
  // Repaints the colour panel from the look just changed.
  ShowProperties();
}

// The dialog does not know the owner's fields; the installed function refills the available list
// for the new setting. Without one a click changes just the box.
void TChangeColsDlg::SysColsClick() {
  if (fillAllColumns)
    fillAllColumns(*this, SysCols->isChecked());
}

// ---------------------------------------------------------------- the window's bounds

void TChangeColsDlg::ApplyBounds() {
  // Any one of the four edits applies all four values, so the others must already be right when
  // this is let through. FormShow and the end of Execute close the gate, showEvent opens it.
  if (!boundsLive_ || owner_ == nullptr)
    return;
  owner_->move(EditLeft->value(), EditTop->value());
  owner_->resize(EditWidth->value(), EditHeight->value());
}

// ---------------------------------------------------------------- running

void TChangeColsDlg::PrepareMode(int mode, const QString &fontName, int fontSize) {
  // Any mode other than 1 counts as 0, the full dialog. Mode 1 hides the choosing and ordering
  // controls and leaves the list of active columns with their properties.
  mode_ = mode == 1 ? 1 : 0;
  const bool full = mode_ == 0;
  for (QWidget *w : std::initializer_list<QWidget *>{DefaultBtn, MoveUpBtn, MoveDownBtn, AllList, AllLabel,
                                                     AddBtn, AddAllBtn, DelBtn})
    w->setVisible(full);
  const int left = S(full ? 267 : 150);
  ActiveList->move(left, ActiveList->y());
  ActiveLabel->move(left, ActiveLabel->y());
  // In mode 0 the former requirements stay in the fields unused, because FontBtnClick looks at the
  // mode before it reads them.
  if (!full) {
    requiredFontName_ = fontName;
    requiredFontSize_ = fontSize;
  }
}

// Fits the bounds to the current screen and takes over the owner's settings. It must come after
// the edits hold the owner's place, since it starts from their values.
void TChangeColsDlg::FormShow() {
  const ScreenMetrics screen = CurrentScreenMetrics();
  // Read before the ranges change, because setRange clamps a box's value at once.
  const int left = EditLeft->value(), top = EditTop->value(), width = EditWidth->value(),
            height = EditHeight->value();
  boundsLive_ = false;
  // Keeps at least S(50) pixels between the window's corner and the far edge: on a screen 1920
  // wide with S(50) = 50 the left edge may reach 1870. The max with 0 keeps the range valid on a
  // very small screen.
  EditLeft->setRange(0, std::max(0, screen.width - S(50)));
  EditTop->setRange(0, std::max(0, screen.height - S(50)));
  EditWidth->setRange(0, screen.width);
  EditHeight->setRange(0, screen.height);
  // A value the limits would change is not applied to the window.
  EditLeft->setValue(left);
  EditTop->setValue(top);
  EditWidth->setValue(width);
  EditHeight->setValue(height);
  if (ownerSystemColumns)
    SysCols->setChecked(ownerSystemColumns());
  setWindowTitle(QStringLiteral("Kolumny okna ") + (owner_ ? owner_->windowTitle() : QString()));
  // The properties stay disabled until a row is chosen and ShowProperties enables them.
  EnableProperties(false);
}

void TChangeColsDlg::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // From now on the four edits move the window.
  boundsLive_ = true;
}

int TChangeColsDlg::Execute(int mode, const QString &fontName, int fontSize) {
  PrepareMode(mode, fontName, fontSize);
  FormShow();
  const int result = exec();
  // The caller may fill the edits again after the run without moving the window.
  boundsLive_ = false;
  // Any code other than ResultOk and ResultRetry becomes ResultCancel, so a caller has three cases
  // to handle.
  return result == ResultOk || result == ResultRetry ? result : ResultCancel;
}

// Restores nothing itself: ResultRetry tells the caller that the defaults were asked for. Without
// a yes the dialog stays open.
void TChangeColsDlg::DefaultBtnClick() {
  if (ConfirmMsg(QStringLiteral("Przywrócić ustawienia domyślne wszystkich kolumn i rozmiaru okna?"),
                 MbYesNo) == IdYes)
    done(ResultRetry);
}

void TChangeColsDlg::OKBtnClick() {
  // Runs before the dialog closes; if it throws, RunSafely reports the failure, done is not
  // reached and the dialog stays open.
  if (setOwnerSystemColumns)
    setOwnerSystemColumns(SysCols->isChecked());
  done(ResultOk);
}

// ---------------------------------------------------------------- keys, dragging

void TChangeColsDlg::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, ListHelp(HelpContext)))
    return;
  QDialog::keyPressEvent(event);
}

// Routes keys and drags on the two lists to the button handlers. Returning true keeps the event
// from the list, false lets the list handle it in its usual way.
bool TChangeColsDlg::eventFilter(QObject *watched, QEvent *event) {
  const bool onActive = watched == ActiveList || watched == ActiveList->viewport();
  const bool onAll = watched == AllList || watched == AllList->viewport();
  if (!onActive && !onAll)
    return QDialog::eventFilter(watched, event);
  switch (event->type()) {
  case QEvent::KeyPress: {
    auto *k = static_cast<QKeyEvent *>(event);
    // Keys of the numeric pad carry KeypadModifier; without masking it, Delete, Insert and the
    // arrows there would fail the exact comparisons below.
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    if (onActive && k->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
      RunSafely([this] { DelBtnClick(); });
      return true;
    }
    if (onActive && mods == Qt::ShiftModifier && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
      RunSafely([this, k] { k->key() == Qt::Key_Up ? MoveUpBtnClick() : MoveDownBtnClick(); });
      return true;
    }
    if (onAll && k->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
      RunSafely([this] { AddBtnClick(); });
      return true;
    }
    return false;
  }
  case QEvent::DragEnter: {
    auto *e = static_cast<QDragEnterEvent *>(event);
    // Drags that come from neither list are left to the list's own handling.
    if (e->source() != AllList && e->source() != ActiveList)
      return false;
    if (onActive)
      ActiveList->setFocus();
    e->acceptProposedAction();
    return true;
  }
  case QEvent::DragLeave:
    if (onActive)
      AllList->setFocus();
    return false;
  case QEvent::DragMove: {
    // One step per event: with column 1 dragged over row 4 it moves to 2, SwapActive makes row 2
    // current, and the next events carry it on to 3 and 4, where it stops.
    auto *e = static_cast<QDragMoveEvent *>(event);
    if (onActive && e->source() == ActiveList) {
      // Within the active list the dragged column moves one place towards the row under the mouse.
      const int under = ActiveList->indexAt(e->position().toPoint()).row();
      const int row = ChosenActive();
      if (under >= 0 && row >= 0 && under != row)
        SwapActive(row, row + (under > row ? 1 : -1));
    }
    e->acceptProposedAction();
    return true;
  }
  // A drop between the lists acts on the source list's current row, like the button; an added
  // column goes to the end, wherever it was dropped. Reordering was already done during DragMove.
  case QEvent::Drop: {
    auto *e = static_cast<QDropEvent *>(event);
    if (onActive && e->source() == AllList)
      RunSafely([this] { AddBtnClick(); });
    else if (onAll && e->source() == ActiveList)
      RunSafely([this] { DelBtnClick(); });
    // Reports no move to the source list, which would otherwise remove the dragged row itself
    // after a completed MoveAction and leave the list and its records out of step.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    return true;
  }
  default:
    return false;
  }
}

// Takes font, background and text colour from the grid as it is drawn now; the remaining fields
// keep the defaults of ColumnLook.
ColumnLook GridColumnLook(const QWidget &grid) {
  ColumnLook look;
  SetLookFont(look, grid.font());
  look.color = ColorValue(grid.palette().color(QPalette::Base));
  look.fontColor = ColorValue(grid.palette().color(QPalette::Text));
  return look;
}

// Remembers the window's place and size apart from the edits, since the edits may clamp them: a
// left edge of -8 shows as 0, yet a cancel can still return the window to -8.
void TChangeColsDlg::ShowOwnerPlace(QWidget &window) {
  ownerPlace_ = WindowPlace(&window);
  ownerSize_ = window.size();
  EditLeft->setValue(ownerPlace_.x());
  EditTop->setValue(ownerPlace_.y());
  EditWidth->setValue(ownerSize_.width());
  EditHeight->setValue(ownerSize_.height());
}

// Settles the window after the run: OK applies the edits, a cancel undoes the moves made while the
// dialog was open. For ResultRetry the window is left as it is, for the caller to place.
void TChangeColsDlg::PlaceOwner(QWidget &window, int result) const {
  if (result == ResultOk) {
    window.resize(EditWidth->value(), EditHeight->value());
    PlaceWindow(&window, QPoint(EditLeft->value(), EditTop->value()));
  } else if (result != ResultRetry) {
    window.resize(ownerSize_);
    PlaceWindow(&window, ownerPlace_);
  }
}

} // namespace dz
