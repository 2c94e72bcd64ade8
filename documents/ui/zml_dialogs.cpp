/*
 * Builds the template editor's modal dialogs in code and turns what the user enters into settings,
 * a path or a search text. The properties dialog works on a copy of the configuration: Execute
 * fills the controls from it, and Result turns the controls back into a configuration that reaches
 * the caller only on OK. The save dialog refuses to close while SaveAsRefusal objects to the
 * entered name or description. The search dialog only reports which button closed it and leaves
 * the searching to its caller. The controls live as long as their dialog, so a dialog can be run
 * repeatedly and is refilled where its Execute does so.
 */
#include "documents/ui/zml_dialogs.h"

#include "foundation/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace dz {

namespace {

QSpinBox *Spin(int max) {
  auto *s = new QSpinBox;
  s->setRange(0, max);
  return s;
}

// The connections name QDialog::accept and reject, but both are virtual, so a dialog that
// overrides accept, as TZMLSaveAsF does, gets its own check run when OK is pressed.
QDialogButtonBox *OkCancel(QDialog *dialog) {
  auto *box = new QDialogButtonBox;
  QPushButton *ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  ok->setToolTip(QStringLiteral("Zatwierdź wprowadzone zmiany"));
  ok->setDefault(true);
  box->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole)
      ->setToolTip(QStringLiteral("Anuluj wprowadzone zmiany"));
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

} // namespace

// ---- TZMLSetF

TZMLSetF::TZMLSetF(QWidget *parent) : QDialog(parent) {
  // The tab order matters: Execute opens the dialog on index 1, the page settings, so a tab put in
  // front of them has to change that number too.
  setWindowTitle(QStringLiteral("Właściwości"));
  Pages = new QTabWidget;
  auto *opis = new QWidget;
  auto *opisLayout = new QFormLayout(opis);
  OpisEdit = new QLineEdit;
  opisLayout->addRow(QStringLiteral("Opis:"), OpisEdit);
  Pages->addTab(opis, QStringLiteral("Opis dokumentu"));

  auto *page = new QWidget;
  auto *pageLayout = new QVBoxLayout(page);
  auto *margins = new QGroupBox(QStringLiteral(" Marginesy (milimetry) "));
  auto *ml = new QFormLayout(margins);
  MargL = Spin(999), MargP = Spin(999), MargG = Spin(999), MargD = Spin(999);
  ml->addRow(QStringLiteral("Lewy"), MargL);
  ml->addRow(QStringLiteral("Prawy"), MargP);
  ml->addRow(QStringLiteral("Górny"), MargG);
  ml->addRow(QStringLiteral("Dolny"), MargD);
  pageLayout->addWidget(margins);
  auto *orientation = new QGroupBox(QStringLiteral(" Orientacja "));
  auto *ol = new QVBoxLayout(orientation);
  Pionowa = new QRadioButton(QStringLiteral("Pionowa"));
  Pozioma = new QRadioButton(QStringLiteral("Pozioma"));
  ol->addWidget(Pionowa);
  ol->addWidget(Pozioma);
  pageLayout->addWidget(orientation);
  auto *font = new QGroupBox(QStringLiteral("Czcionka"));
  auto *fl = new QFormLayout(font);
  CzcionkaComboBox = new QComboBox;
  RozmiarCzcionkiEdit = Spin(100);
  // A point size of 0 is no valid font size, so the range becomes 1 to 100, the same limits the
  // editor's preview clamps to.
  RozmiarCzcionkiEdit->setMinimum(1);
  fl->addRow(CzcionkaComboBox);
  fl->addRow(QStringLiteral("Rozmiar:"), RozmiarCzcionkiEdit);
  pageLayout->addWidget(font);
  chkHeader = new QCheckBox(QStringLiteral("Nagłówek"));
  chkFooter = new QCheckBox(QStringLiteral("Stopka"));
  pageLayout->addWidget(chkHeader);
  pageLayout->addWidget(chkFooter);
  Pages->addTab(page, QStringLiteral("Ustawienia strony"));

  auto *tables = new QWidget;
  auto *tl = new QVBoxLayout(tables);
  auto *cells = new QGroupBox(QStringLiteral("Wypełnienie komórek"));
  auto *cl = new QFormLayout(cells);
  auto *lines = new QGroupBox(QStringLiteral("Linie tabeli"));
  auto *ll = new QFormLayout(lines);
  const QStringList shadeNames = {QStringLiteral("Biały"), QStringLiteral("Jasny"),
                                  QStringLiteral("Pośredni"), QStringLiteral("Ciemny"),
                                  QStringLiteral("Czarny")};
  const QString labels[3] = {QStringLiteral("Jasna"), QStringLiteral("Pośrednia"), QStringLiteral("Ciemna")};
  // The first three boxes are cell fills and have a label each; the fourth, index 3, is the shade
  // of the table lines and goes to its own group without one. The item order is the stored value,
  // so "Biały" is 0 and "Czarny" is 4.
  for (int i = 0; i < 4; ++i) {
    Shades[i] = new QComboBox;
    Shades[i]->addItems(shadeNames);
    if (i < 3)
      cl->addRow(labels[i], Shades[i]);
    else
      ll->addRow(Shades[i]);
  }
  NoGreysBox = new QCheckBox(QStringLiteral("Bez odcieni szarości"));
  tl->addWidget(cells);
  tl->addWidget(lines);
  tl->addWidget(NoGreysBox);
  Pages->addTab(tables, QStringLiteral("Tabele"));
  connect(NoGreysBox, &QCheckBox::toggled, this, &TZMLSetF::NoGreysChanged);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Pages);
  layout->addWidget(OkCancel(this));
}

// With greys off the fills are forced to 0 ("Biały") and the lines to 3 ("Ciemny"), and the boxes
// are locked. With greys on again the shades come from cfg_, the configuration the dialog was
// opened with, so shades picked in this run before the box was ticked are not brought back.
void TZMLSetF::NoGreysChanged() {
  const bool on = NoGreysBox->isChecked();
  const TemplateProperties p = PropertiesOf(cfg_, system_);
  for (int i = 0; i < 4; ++i) {
    Shades[i]->setCurrentIndex(on ? (i < 3 ? 0 : 3) : p.shades[size_t(i)]);
    Shades[i]->setEnabled(!on);
  }
}

// cfg_ and system_ must be set before any control is filled, because NoGreysChanged and Result
// both read them. Numbers below 900 count as system documents: 899 is one, 900 is not.
int TZMLSetF::Execute(const QString &viewFont, TZMLCfg &cfg, int documentNumber) {
  cfg_ = cfg;
  system_ = documentNumber < 900;
  const TemplateProperties p = PropertiesOf(cfg, system_);
  OpisEdit->setText(p.description);
  MargL->setValue(p.margins[0]);
  MargP->setValue(p.margins[1]);
  MargG->setValue(p.margins[2]);
  MargD->setValue(p.margins[3]);
  (p.orientation == 1 ? Pozioma : Pionowa)->setChecked(true);
  CzcionkaComboBox->clear();
  CzcionkaComboBox->addItems(QFontDatabase::families());
  // A font that is not installed gives index -1 and leaves nothing selected; Result then keeps the
  // configuration's own font name instead of storing an empty one.
  CzcionkaComboBox->setCurrentIndex(CzcionkaComboBox->findText(viewFont.isEmpty() ? p.fontName : viewFont));
  RozmiarCzcionkiEdit->setValue(p.fontSize);
  chkHeader->setChecked(p.header);
  chkFooter->setChecked(p.footer);
  // The footer can be switched only for documents numbered 900 and up; for the others the box
  // shows the value but is locked.
  chkFooter->setEnabled(!system_);
  {
    // setChecked signals only when the state changes, so the handler would run on some openings
    // and not on others. The signal is blocked and the handler called once below, which sets the
    // shades in either case.
    const QSignalBlocker block(NoGreysBox);
    NoGreysBox->setChecked(p.noGreys);
  }
  NoGreysChanged();
  Pages->setCurrentIndex(1);
  const int result = exec();
  if (result == QDialog::Accepted)
    cfg = Result();
  return result;
}

// Reads only the controls, cfg_ and system_, so it can be called without closing the dialog.
// ApplyProperties starts from cfg_, which supplies whatever the dialog has no control for.
TZMLCfg TZMLSetF::Result() const {
  TemplateProperties p;
  p.description = OpisEdit->text();
  p.margins[0] = MargL->value();
  p.margins[1] = MargP->value();
  p.margins[2] = MargG->value();
  p.margins[3] = MargD->value();
  p.orientation = Pozioma->isChecked() ? 1 : 0;
  p.fontName = CzcionkaComboBox->currentIndex() >= 0 ? CzcionkaComboBox->currentText() : cfg_.FontName;
  p.fontSize = RozmiarCzcionkiEdit->value();
  p.header = chkHeader->isChecked();
  p.footer = chkFooter->isChecked();
  for (int i = 0; i < 4; ++i)
    p.shades[size_t(i)] = Shades[i]->currentIndex();
  p.noGreys = NoGreysBox->isChecked();
  return ApplyProperties(cfg_, p, system_);
}

// ---- TZMLSaveAsF

TZMLSaveAsF::TZMLSaveAsF(QWidget *parent) : QDialog(parent) {
  PrefixLbl = new QLabel;
  Edit1 = new QLineEdit;
  // The name is typed only in part: the label in front shows the first four characters of the base
  // file's name and the user adds at most four more.
  Edit1->setMaxLength(4);
  OpisEdit = new QLineEdit;
  auto *name = new QHBoxLayout;
  name->addWidget(PrefixLbl);
  name->addWidget(Edit1);
  name->addWidget(new QLabel(QStringLiteral(".ZML")));
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Nazwa:"), name);
  form->addRow(QStringLiteral("Opis:"), OpisEdit);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancel(this));
  Edit1->installEventFilter(this);
  OpisEdit->installEventFilter(this);
}

// Page Down in either field works as OK. It goes through accept, so a refused name keeps the
// dialog open here as well, and the key is swallowed so that the field does not see it.
bool TZMLSaveAsF::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_PageDown) {
    accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// The fields are reset on every run, since the dialog object is reused; path is written only on OK
// and otherwise stays as the caller passed it.
int TZMLSaveAsF::Execute(const QString &basePath, const QString &caption, QString &path) {
  setWindowTitle(caption);
  PrefixLbl->setText(QFileInfo(basePath).fileName().left(4));
  Edit1->clear();
  OpisEdit->setText(QStringLiteral("niestandardowa"));
  Edit1->setFocus();
  const int result = exec();
  if (result == QDialog::Accepted)
    path = SaveAsPath(basePath, Edit1->text());
  return result;
}

// Every way of confirming ends here, so the check cannot be passed by; only an empty refusal lets
// the dialog close as accepted.
void TZMLSaveAsF::accept() {
  const QString refusal = SaveAsRefusal(PrefixLbl->text(), Edit1->text(), OpisEdit->text());
  if (!refusal.isEmpty()) {
    ErrorMsg(refusal, false);
    return; // the dialog stays open
  }
  QDialog::accept();
}

// ---- TZMLFindF

TZMLFindF::TZMLFindF(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Szukaj (Ctrl+F7) "));
  TextCombo = new QComboBox;
  TextCombo->setEditable(true);
  TextCombo->setToolTip(QStringLiteral("Wpisz tekst który chcesz znaleźć"));
  auto *label = new QLabel(QStringLiteral("&Tekst"));
  label->setBuddy(TextCombo);
  auto *box = new QDialogButtonBox;
  QPushButton *ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  QPushButton *next = box->addButton(QStringLiteral("&Następny"), QDialogButtonBox::ActionRole);
  next->setToolTip(QStringLiteral("Poszukaj następnej pozycji spełniającej zadany warunek (Ctrl-L)"));
  box->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // A button with the action role does not close the dialog by itself. Closing with Retry, which
  // differs from both Accepted and Rejected, lets the caller tell "search on" from "search from
  // the top".
  connect(next, &QPushButton::clicked, this, [this] { done(Retry); });
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(TextCombo);
  layout->addWidget(box);
}

QString TZMLFindF::Text() const {
  return TextCombo->currentText();
}

// The dialog is kept between searches and would otherwise reopen with the focus on the button last
// used; setting it on each showing lets the user type at once.
void TZMLFindF::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  TextCombo->setFocus();
}

} // namespace dz
