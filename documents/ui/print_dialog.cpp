/*
 * Asks for the printer, page ranges, parity, copies and duplex options, and leaves the answers in
 * public fields for the caller to read. The caller sets the page counts, Caption and hooks, then
 * calls Execute, which fills the controls and shows the dialog. The two ranges are linked: editing
 * the range of page files recounts the printed pages, which resets the end of the printed range
 * and so the number of sheets. While Execute fills the controls, filling_ holds back these
 * recounts. OKBtnClick checks the input before it stores the answers and settings.
 */
#include "documents/ui/print_dialog.h"

#include "documents/print_jobs.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/settings.h"
#include "foundation/ui/command_guards.h"
#include "lists/list_hooks.h"
#include "platform/printers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace dz {

namespace {

const QString kSection = QStringLiteral("BrowseF");
// Tied to the coordinates in the constructor: the first group starts at 40 and the second at 113,
// so moving up by 73 puts the second exactly in the first one's place.
constexpr int kDocumentsBand = 73; // the height of "Strony dokumentu" and the gap below it

// Half-typed or invalid text counts as 0, so that counting goes on while the user types;
// OKBtnClick does the strict check.
int NumberOr0(const QString &text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? n : 0;
}

QRect R(int x, int y, int w, int h) {
  return QRect(ScaleToScreen(x), ScaleToScreen(y), ScaleToScreen(w), ScaleToScreen(h));
}

} // namespace

TStronyF::TStronyF(Settings *settings, QWidget *parent) : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("StronyF"));
  setWindowTitle(QStringLiteral("Drukuj"));
  setProperty("helpContext", 313);

  auto label = [](QWidget *owner, const QString &text, QRect at) {
    auto *l = new QLabel(text, owner);
    l->setGeometry(at);
    return l;
  };
  label(this, QStringLiteral("Drukarka"), R(8, 12, 70, 20));
  cmbPrinter = new QComboBox(this);
  cmbPrinter->setObjectName(QStringLiteral("cmbPrinter"));
  cmbPrinter->setGeometry(R(80, 8, 302, 24));

  // Builds one range box and returns its widgets through the reference parameters, so both ranges
  // look and start alike. The object names are passed separately for each box.
  auto rangeGroup = [&](const QString &name, const QString &title, int y, int h, QRadioButton *&all,
                        QRadioButton *&some, QLineEdit *&from, QLineEdit *&to, QLabel *&fromLabel,
                        QLabel *&toLabel, const char *allName, const char *someName, const char *fromName,
                        const char *toName) {
    auto *g = new QGroupBox(title, this);
    g->setObjectName(name);
    g->setGeometry(R(8, y, 374, h));
    all = new QRadioButton(QStringLiteral("Wszystkie"), g);
    all->setObjectName(QString::fromLatin1(allName));
    all->setGeometry(R(10, 18, 90, 20));
    some = new QRadioButton(QStringLiteral("Od - do"), g);
    some->setObjectName(QString::fromLatin1(someName));
    some->setGeometry(R(10, 40, 90, 20));
    auto *buttons = new QButtonGroup(g);
    buttons->addButton(all);
    buttons->addButton(some);
    all->setChecked(true);
    fromLabel = label(g, QStringLiteral("Od strony"), R(110, 20, 70, 20));
    from = new QLineEdit(QStringLiteral("1"), g);
    from->setObjectName(QString::fromLatin1(fromName));
    from->setGeometry(R(180, 18, 50, 22));
    toLabel = label(g, QStringLiteral("Do strony"), R(240, 20, 70, 20));
    to = new QLineEdit(QStringLiteral("1"), g);
    to->setObjectName(QString::fromLatin1(toName));
    to->setGeometry(R(310, 18, 50, 22));
    // "Wszystkie" is checked at the start, so the fields stay locked until RangeChoice enables
    // them.
    for (QWidget *w : std::initializer_list<QWidget *>{from, to, fromLabel, toLabel})
      w->setEnabled(false);
    return g;
  };
  GroupBox1 = rangeGroup(QStringLiteral("GroupBox1"), QStringLiteral("Strony dokumentu"), 40, 65,
                         RadioButton1, RadioButton2, Edit1, Edit2, EditLabels[0], EditLabels[1],
                         "RadioButton1", "RadioButton2", "Edit1", "Edit2");
  GroupBox2 = rangeGroup(QStringLiteral("GroupBox2"), QStringLiteral("Strony wydruku"), 113, 100,
                         RadioButton3, RadioButton4, Edit3, Edit4, EditLabels[2], EditLabels[3],
                         "RadioButton3", "RadioButton4", "Edit3", "Edit4");
  RadioGroup1 = new QGroupBox(QStringLiteral("Zakres"), GroupBox2);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->setGeometry(R(100, 46, 266, 46));
  const QString ranges[3] = {QStringLiteral("Wszystkie"), QStringLiteral("Parzyste"),
                             QStringLiteral("Nieparzyste")};
  auto *rangeButtons = new QButtonGroup(RadioGroup1);
  for (int i = 0; i < 3; ++i) {
    RangeButtons[i] = new QRadioButton(ranges[i], RadioGroup1);
    RangeButtons[i]->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
    const int x[3] = {6, 88, 168}, w[3] = {82, 80, 94};
    RangeButtons[i]->setGeometry(R(x[i], 18, w[i], 20));
    // The button's index is also the value of Range: 0 all pages, 1 even, 2 odd.
    rangeButtons->addButton(RangeButtons[i], i);
    // A change of choice toggles two buttons, one off and one on; reacting only to the latter
    // counts once.
    connect(RangeButtons[i], &QRadioButton::toggled, this, [this](bool on) {
      if (on)
        CountSheets();
    });
  }
  // This already triggers CountSheets, before Label7 exists, which is why that method tests the
  // pointer.
  RangeButtons[0]->setChecked(true);

  GroupBox3 = new QGroupBox(QStringLiteral("Kopie"), this);
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  GroupBox3->setGeometry(R(8, 221, 374, 50));
  label(GroupBox3, QStringLiteral("Ilość kopii"), R(10, 22, 70, 20));
  RxSpinEdit1 = new QSpinBox(GroupBox3);
  RxSpinEdit1->setObjectName(QStringLiteral("RxSpinEdit1"));
  RxSpinEdit1->setRange(1, 100);
  RxSpinEdit1->setGeometry(R(80, 20, 60, 22));
  label(GroupBox3, QStringLiteral("Ilość kartek"), R(200, 22, 80, 20));
  Label7 = label(GroupBox3, QStringLiteral("1"), R(280, 22, 80, 20));
  Label7->setObjectName(QStringLiteral("Label7"));

  GroupBox4 = new QGroupBox(QStringLiteral("Parametry"), this);
  GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
  GroupBox4->setGeometry(R(8, 279, 374, 90));
  chkAsOneDoc = new QCheckBox(QStringLiteral("Drukuj jako jeden dokument"), GroupBox4);
  chkAsOneDoc->setObjectName(QStringLiteral("chkAsOneDoc"));
  chkAsOneDoc->setGeometry(R(10, 20, 350, 20));
  CheckBox2 = new QCheckBox(QStringLiteral("Wstaw brakujące parzyste strony (duplex)"), GroupBox4);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  CheckBox2->setGeometry(R(10, 42, 350, 20));
  chkPinPrinter = new QCheckBox(QStringLiteral("Drukuj znakowo (na drukarce igłowej)"), GroupBox4);
  chkPinPrinter->setObjectName(QStringLiteral("chkPinPrinter"));
  chkPinPrinter->setGeometry(R(10, 64, 350, 20));

  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(R(206, 377, 85, 26));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Anuluj"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(R(297, 377, 85, 26));
  setFixedSize(ScaleToScreen(390), ScaleToScreen(411));

  // The two buttons of a range exclude each other, so the signal of the "all" button covers both
  // directions.
  connect(RadioButton1, &QRadioButton::toggled, this, [this] { RangeChoice(true); });
  connect(RadioButton3, &QRadioButton::toggled, this, [this] { RangeChoice(false); });
  // textEdited is sent only for the user's typing, so values written by Execute or RangeChoice
  // start no recount. Edit3 and Edit4 below use textChanged instead, because a new page count
  // written by code must also renew the number of sheets.
  connect(Edit1, &QLineEdit::textEdited, this,
          [this](const QString &t) { Guarded(this, [this, t] { Recount(true, t); }); });
  connect(Edit2, &QLineEdit::textEdited, this,
          [this](const QString &t) { Guarded(this, [this, t] { Recount(false, t); }); });
  for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
    connect(e, &QLineEdit::editingFinished, this, [e] {
      // An empty field turns into 1 when the user leaves it, as OKBtnClick would refuse it as not
      // a number.
      if (e->text().isEmpty())
        e->setText(QStringLiteral("1"));
    });
  connect(Edit3, &QLineEdit::textChanged, this, [this] { CountSheets(); });
  connect(Edit4, &QLineEdit::textChanged, this, [this] { CountSheets(); });
  connect(RxSpinEdit1, &QSpinBox::valueChanged, this, [this] { CountSheets(); });
  connect(cmbPrinter, &QComboBox::activated, this, [this](int i) { cmbPrinterChange(i); });
  connect(chkAsOneDoc, &QCheckBox::toggled, this, [this] { chkAsOneDocClick(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    if (OKBtnClick())
      accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

int TStronyF::Execute(bool silent) {
  // Writing to Edit3 and Edit4 would otherwise count sheets from half-filled controls.
  filling_ = true;
  setWindowTitle(Caption);
  const QStringList printers = AvailablePrinters();
  cmbPrinter->clear();
  cmbPrinter->addItems(printers);
  PrinterIndex = CurrentPrinterIndex(printers);
  // Selecting in code does not send activated, so cmbPrinterChange does not run and the current
  // printer is not set again.
  cmbPrinter->setCurrentIndex(PrinterIndex);

  const bool documents = DocPages > 1;
  // With at most one page file there is no range to choose, so the group goes and the rest moves
  // up. The isHidden test keeps a second Execute from moving everything again; it is false for a
  // group that merely has not been shown yet.
  if (!documents && !GroupBox1->isHidden()) {
    GroupBox1->hide();
    const int shift = ScaleToScreen(kDocumentsBand);
    for (QWidget *w : std::initializer_list<QWidget *>{GroupBox2, GroupBox3, GroupBox4, OKBtn, CancelBtn})
      w->move(w->x(), w->y() - shift);
    setFixedSize(width(), height() - shift);
  }
  GroupBox1->setEnabled(documents);
  DocFrom = 1;
  DocTo = DocPages;
  PrintFrom = 1;
  PrintTo = PrintoutPages;
  Edit1->setText(QString::number(DocFrom));
  Edit2->setText(QString::number(DocTo));
  Edit3->setText(QString::number(PrintFrom));
  Edit4->setText(QString::number(PrintTo));
  for (QRadioButton *b : {RadioButton1, RadioButton2})
    b->setEnabled(GroupBox1->isEnabled());
  for (QRadioButton *b : {RadioButton3, RadioButton4})
    b->setEnabled(GroupBox2->isEnabled());

  // Showing the document range counts the printed pages of its page files.
  if (RecountPrintedPages) {
    // The result replaces the PrintoutPages given by the caller, so that value matters only when
    // no recount hook is set.
    PrintoutPages = RecountPrintedPages(DocFrom, DocTo);
    PrintTo = PrintoutPages;
    Edit4->setText(QString::number(PrintTo));
  }
  chkPinPrinter->setChecked(false);
  chkPinPrinter->hide();
  // The key "Duplex" holds the state of chkAsOneDoc, and "Brak" that of CheckBox2. OKBtnClick
  // writes the same pair, so a key must be changed in both places. Without settings the boxes
  // start unchecked.
  chkAsOneDoc->setChecked(settings_ && settings_->ReadUserBool(kSection, QStringLiteral("Duplex"), 1, false));
  // Caption is more than the title: with its default text "Wydruk" the option for blank pages is
  // hidden.
  if (Caption != QStringLiteral("Wydruk")) {
    CheckBox2->setChecked(settings_ && settings_->ReadUserBool(kSection, QStringLiteral("Brak"), 1, false));
    CheckBox2->show();
  } else {
    CheckBox2->hide();
  }
  // toggled is sent only when the state changes, so CheckBox2 is brought into line here in any
  // case.
  chkAsOneDocClick();
  filling_ = false;
  // Makes up for the counts held back above, once the controls are filled.
  CountSheets();
  // OKBtnClick does not run in this case: the full ranges set above are the answer, and no
  // settings are written.
  if (silent) {
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
  }
  return ShowModalHook ? ShowModalHook(*this) : exec();
}

// Choosing "all" resets the range to run from 1 to the last page. Choosing "Od - do" only unlocks
// the fields, which keep the values they show.
void TStronyF::RangeChoice(bool documents) {
  QRadioButton *all = documents ? RadioButton1 : RadioButton3;
  QLineEdit *from = documents ? Edit1 : Edit3;
  QLineEdit *to = documents ? Edit2 : Edit4;
  if (all->isChecked()) {
    if (documents) {
      DocFrom = 1;
      DocTo = DocPages;
    } else {
      PrintFrom = 1;
      PrintTo = PrintoutPages;
    }
    from->setText(QStringLiteral("1"));
    to->setText(QString::number(documents ? DocTo : PrintTo));
  }
  // EditLabels holds the document range's labels at 0 and 1 and the printed range's at 2 and 3.
  const int first = documents ? 0 : 2;
  for (QWidget *w : std::initializer_list<QWidget *>{from, to, EditLabels[first], EditLabels[first + 1]})
    w->setEnabled(!all->isChecked());
}

// An empty field is ignored, so deleting a number to type another keeps the previous value. If the
// document has 5 page files and the user types 2 in Edit1, the hook is called with 2 and 5; if it
// returns 7, Edit4 becomes 7. The hook also receives numbers outside the document, and 0 for
// invalid text, since the limits are checked only on OK.
void TStronyF::Recount(bool from, const QString &text) {
  if (filling_ || text.isEmpty())
    return;
  (from ? DocFrom : DocTo) = NumberOr0(text);
  if (!RecountPrintedPages)
    return;
  PrintoutPages = RecountPrintedPages(DocFrom, DocTo);
  PrintTo = PrintoutPages;
  // Changing this text also renews the sheet count, through the textChanged connection; when the
  // text stays the same, no count is needed.
  Edit4->setText(QString::number(PrintTo));
}

void TStronyF::CountSheets() {
  if (filling_ || Label7 == nullptr)
    return;
  Range = 0;
  for (int i = 0; i < 3; ++i)
    if (RangeButtons[i]->isChecked())
      Range = i;
  // The dz:: prefix is needed, as the member of the same name hides the free function.
  Sheets = dz::CountSheets(NumberOr0(Edit3->text()), NumberOr0(Edit4->text()), Range, RxSpinEdit1->value());
  Label7->setText(QString::number(Sheets));
}

void TStronyF::cmbPrinterChange(int index) {
  const QStringList printers = AvailablePrinters();
  // The printers are listed afresh, so the list may be shorter than the one the combo box was
  // filled from.
  if (index < 0 || index >= printers.size())
    return;
  SetCurrentPrinter(printers, index);
  PrinterIndex = index;
  // Choosing the PDF printer ticks printing as one document; going back to another printer leaves
  // the tick as it is.
  if (cmbPrinter->itemText(index).contains(PdfPrinterName()))
    chkAsOneDoc->setChecked(true);
}

// Blank pages can be chosen only for a printout in one document. The box is just locked, not
// cleared, so its tick is still there when the option comes back.
void TStronyF::chkAsOneDocClick() {
  CheckBox2->setEnabled(chkAsOneDoc->isChecked());
}

void TStronyF::keyPressEvent(QKeyEvent *event) {
  // Without a help hook, F1 goes to QDialog like other keys.
  if (event->key() == Qt::Key_F1 && ListHooks().callHelp) {
    ListHooks().callHelp(313);
    return;
  }
  QDialog::keyPressEvent(event);
}

// Works in three steps: read the four numbers, check the ranges, then store. The first problem
// shows a message, moves the focus to the field concerned and returns false, which keeps the
// dialog open. With "3a" in Edit2, for example, the loop stops at the second field and no setting
// is written.
bool TStronyF::OKBtnClick() {
  int values[4];
  QLineEdit *edits[4] = {Edit1, Edit2, Edit3, Edit4};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    values[i] = edits[i]->text().trimmed().toInt(&ok);
    if (!ok) {
      ErrorMsg(QStringLiteral("'") + edits[i]->text() +
               QStringLiteral("' nie jest poprawną liczbą całkowitą"));
      edits[i]->setFocus();
      return false;
    }
  }
  int range = 0;
  for (int i = 0; i < 3; ++i)
    if (RangeButtons[i]->isChecked())
      range = i;
  // A range outside the document would print nothing without a word.
  struct Check {
    bool applies;
    int from, to, last;
    bool documents;
    QLineEdit *edit;
  };
  // The document range is checked only when the user could choose it and did. The printed range is
  // checked even for "Wszystkie", unless the number of printed pages is 0. With 5 page files and
  // the range 2 to 9, the first entry carries 2, 9 and the limit 5.
  const Check checks[] = {
      {DocPages > 1 && RadioButton2->isChecked(), values[0], values[1], DocPages, true, Edit1},
      {PrintoutPages > 0, values[2], values[3], PrintoutPages, false, Edit3},
  };
  for (const Check &c : checks) {
    // An empty string means that the range is accepted or the check does not apply.
    const QString refusal =
        c.applies ? PageRangeRefusal(c.from, c.to, c.last, range, c.documents) : QString();
    if (!refusal.isEmpty()) {
      ErrorMsg(refusal);
      c.edit->setFocus();
      c.edit->selectAll();
      return false;
    }
  }
  DocFrom = values[0];
  DocTo = values[1];
  PrintFrom = values[2];
  PrintTo = values[3];
  Range = range;
  Copies = RxSpinEdit1->value();
  PrinterIndex = cmbPrinter->currentIndex();
  // The choices are remembered only when there is a user settings file; the print values above are
  // set either way.
  if (settings_ && settings_->UserIni() != nullptr) {
    settings_->WriteUserBool(kSection, QStringLiteral("Duplex"), 1, chkAsOneDoc->isChecked());
    settings_->WriteUserBool(kSection, QStringLiteral("Brak"), 1, CheckBox2->isChecked());
  }
  return true;
}

} // namespace dz
