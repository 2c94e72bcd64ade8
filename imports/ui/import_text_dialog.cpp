/*
 * Builds the controls for importing a text file and, in a second window, lets the user view and
 * edit that file. LoadExtra fills the controls from the stored settings and SaveExtra writes them
 * back, while OpenRows packs their current state into a TextCutter for TextImportRows. The field
 * lengths live in lengths_, which LengthEdit changes for the row selected in LengthsList and which
 * SourceTypeText and OpenRows read. The preview decodes the file when it is created and, on
 * closing, encodes it again if the text was changed.
 */
#include "imports/ui/import_text_dialog.h"

#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "lists/ui/list_images.h"
#include "platform/error.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz {

namespace {

// A file that cannot be opened throws with its path and the system's reason, so a failed open is
// not mistaken for an empty file.
QByteArray ReadWhole(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Błąd otwarcia pliku ") + path + QStringLiteral(" (") + f.errorString() +
                QStringLiteral(")"));
  return f.readAll();
}

} // namespace

TImportTxtF::TImportTxtF(ZTable &table, QWidget *owner) : TImportBaseF(table, ImportKind::Text, owner) {
  setWindowTitle(QStringLiteral("Import danych w formacie .TXT"));
  setObjectName(QStringLiteral("ImportTxtF"));
  // Indexing past the end of the image list would be invalid; with a shorter list the window keeps
  // its default icon.
  if (ImlLForm().size() > imgImport)
    setWindowIcon(ImlLForm()[imgImport]);
  connect(BrowseBtn, &QToolButton::clicked, this, [this] {
    const QString f =
        QFileDialog::getOpenFileName(this, QStringLiteral("Wybierz plik"), SourcePath(),
                                     QStringLiteral("Pliki .TXT (*.TXT *.txt);;Wszystkie pliki (*)"));
    // A cancelled file dialog returns an empty string, which must not wipe the name already
    // entered.
    if (!f.isEmpty())
      FilenameEdit->setText(f);
  });

  auto *row = new QHBoxLayout;
  auto *kind = new QGroupBox(QStringLiteral("Długość pól"));
  auto *kl = new QVBoxLayout(kind);
  KindFixed = new QRadioButton(QStringLiteral("stała"));
  KindVariable = new QRadioButton(QStringLiteral("zmienna"));
  kl->addWidget(KindFixed);
  kl->addWidget(KindVariable);
  row->addWidget(kind);

  ConstBox = new QGroupBox(QStringLiteral("Ustawienia"));
  auto *cl = new QHBoxLayout(ConstBox);
  LengthsList = new QListWidget;
  // Rows count from 0 and the shown numbers from 1: row 0 is field "1", with its length in
  // lengths_[0].
  for (int i = 1; i <= kTextFieldCount; ++i)
    LengthsList->addItem(QString::number(i));
  LengthEdit = new QSpinBox;
  LengthEdit->setRange(0, 9999);
  auto *cf = new QFormLayout;
  cf->addRow(QStringLiteral("Pole"), LengthsList);
  cf->addRow(QStringLiteral("Długość"), LengthEdit);
  cl->addLayout(cf);
  row->addWidget(ConstBox);

  VarBox = new QGroupBox(QStringLiteral("Ustawienia"));
  auto *vl = new QFormLayout(VarBox);
  SeparatorEdit = new QLineEdit;
  // The limit also cuts text set from code, so LoadExtra shows at most the first character of a
  // stored separator.
  SeparatorEdit->setMaxLength(1);
  DelimiterEdit = new QLineEdit;
  DelimiterEdit->setMaxLength(1);
  TabEdit = new QCheckBox(QStringLiteral("Rozdziel tabulacją"));
  SeparatorLabel = new QLabel(QStringLiteral("Znak rozdzielający pola"));
  vl->addRow(SeparatorLabel, SeparatorEdit);
  vl->addRow(QStringLiteral("Znak ograniczający pola"), DelimiterEdit);
  vl->addRow(TabEdit);
  row->addWidget(VarBox);

  auto *dates = new QGroupBox(QStringLiteral("Daty"));
  auto *dl = new QFormLayout(dates);
  DateFormatEdit = new QLineEdit;
  DateFormatEdit->setMaxLength(10);
  DateSeparatorEdit = new QLineEdit;
  DateSeparatorEdit->setMaxLength(1);
  dl->addRow(QStringLiteral("Format"), DateFormatEdit);
  dl->addRow(QStringLiteral("Separator"), DateSeparatorEdit);
  row->addWidget(dates);
  auto *amounts = new QGroupBox(QStringLiteral("Kwoty"));
  auto *al = new QFormLayout(amounts);
  DecimalSeparatorEdit = new QLineEdit;
  DecimalSeparatorEdit->setMaxLength(1);
  al->addRow(QStringLiteral("Separator dziesiętny"), DecimalSeparatorEdit);
  row->addWidget(amounts);
  ExtraArea->addLayout(row);

  // One connection is enough: the two buttons exclude each other, so switching between them
  // toggles KindFixed either way.
  connect(KindFixed, &QRadioButton::toggled, this, [this] { KindGroupClick(); });
  connect(TabEdit, &QCheckBox::toggled, this, [this](bool on) {
    SeparatorLabel->setVisible(!on);
    SeparatorEdit->setVisible(!on);
  });
  connect(LengthsList, &QListWidget::currentRowChanged, this, [this](int r) {
    if (r >= 0) {
      // Showing the stored length is not an edit, so the handler below must not see this change.
      const QSignalBlocker quiet(LengthEdit);
      LengthEdit->setValue(lengths_[r]);
    }
  });
  connect(LengthEdit, &QSpinBox::valueChanged, this, [this](int v) {
    // With no row selected currentRow() is -1, and the value is stored nowhere.
    const int r = LengthsList->currentRow();
    if (r >= 0)
      lengths_[r] = v;
  });
}

// Shows the controls of the chosen kind only; the inherited SourceType goes together with the
// fixed lengths.
void TImportTxtF::KindGroupClick() {
  const bool fixed = KindFixed->isChecked();
  ConstBox->setVisible(fixed);
  SourceType->setVisible(fixed);
  VarBox->setVisible(!fixed);
}

void TImportTxtF::LoadExtra(const ImportSettings &s) {
  SeparatorEdit->setText(s.separator);
  DelimiterEdit->setText(s.delimiter);
  TabEdit->setChecked(s.tab);
  // setChecked() signals only a change, so the visibility is set here too and does not depend on
  // the box's former state.
  SeparatorLabel->setVisible(!s.tab);
  SeparatorEdit->setVisible(!s.tab);
  DateFormatEdit->setText(s.dateFormat);
  DateSeparatorEdit->setText(s.dateSeparator);
  DecimalSeparatorEdit->setText(s.decimalSeparator);
  // Neither the lengths nor the kind are kept: every opening starts variable with lengths 0.
  lengths_.fill(0);
  KindVariable->setChecked(true);
  // In a new dialog KindFixed goes from unchecked to unchecked and emits nothing; without this
  // call both settings boxes would stay visible.
  KindGroupClick();
  // Comes after the lengths are cleared, because selecting the row copies lengths_[0] into
  // LengthEdit.
  LengthsList->setCurrentRow(0);
}

// The separator is saved even while the tab option hides it, so it is there again when the option
// is switched off.
void TImportTxtF::SaveExtra(ImportSettings &s) {
  s.separator = SeparatorEdit->text();
  s.delimiter = DelimiterEdit->text();
  s.tab = TabEdit->isChecked();
  s.dateFormat = DateFormatEdit->text();
  s.dateSeparator = DateSeparatorEdit->text();
  s.decimalSeparator = DecimalSeparatorEdit->text();
}

QStringList TImportTxtF::ReadSourceNames() {
  // The field numbers, whatever the file holds.
  QStringList names;
  for (int i = 1; i <= kTextFieldCount; ++i)
    names << QString::number(i);
  return names;
}

QString TImportTxtF::SourceTypeText(const QString &name) {
  const int n = name.toInt();
  // Text that is no number converts to 0 and gives an empty string. For "3" with lengths_[2] equal
  // to 12 the result is "(12)".
  return n >= 1 && n <= kTextFieldCount ? QStringLiteral("(%1)").arg(lengths_[n - 1]) : QString();
}

std::unique_ptr<ImportRows> TImportTxtF::OpenRows() {
  TextCutter cut;
  cut.fixed = KindFixed->isChecked();
  cut.lengths = lengths_;
  cut.separator = SeparatorEdit->text();
  cut.delimiter = DelimiterEdit->text();
  cut.tab = TabEdit->isChecked();
  // checkedId() is -1 when no button of the group is checked; that becomes code page choice 0, as
  // in Preview.
  return std::make_unique<TextImportRows>(SourcePath(), std::max(0, PolishStandard->checkedId()), cut,
                                          DateFormatEdit->text(), DateSeparatorEdit->text(),
                                          DecimalSeparatorEdit->text());
}

void TImportTxtF::Preview() {
  TTxtPreviewF::Execute(SourcePath(), std::max(0, PolishStandard->checkedId()), this);
}

// ---------------------------------------------------------------- TTxtPreviewF

TTxtPreviewF::TTxtPreviewF(const QString &path, int codePage, QWidget *owner)
    : QDialog(owner), path_(path), codePage_(codePage) {
  // A read error leaves the constructor here, before the window is shown, and reaches the caller
  // of Execute.
  const QByteArray bytes = ReadWhole(path);
  setWindowTitle(QStringLiteral("PLIK: ") + path);
  setObjectName(QStringLiteral("TxtPreviewF"));
  // Line end and final break are taken from the raw bytes, since the text built below uses a plain
  // '\n' throughout. FormClose needs both to write the file.
  lineEnd_ = bytes.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
  finalBreak_ = bytes.endsWith('\n');
  QStringList lines;
  for (const QByteArray &l : SplitFileLines(bytes))
    lines << SourceBytesToText(l, codePage);
  // '\n' is also the break that toPlainText() returns, so FormClose can compare the two texts
  // directly.
  original_ = lines.join(QLatin1Char('\n'));
  auto *top = new QVBoxLayout(this);
  Memo = new QPlainTextEdit;
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setPlainText(original_);
  top->addWidget(Memo);
  resize(720, 480);
}

void TTxtPreviewF::Execute(const QString &path, int codePage, QWidget *owner) {
  TTxtPreviewF f(path, codePage, owner);
  f.exec();
}

// OK, Escape and the window's close button all end in done(), so the question about changes is
// asked on each of these ways out.
void TTxtPreviewF::done(int result) {
  try {
    FormClose();
  } catch (const Error &e) {
    // Caught here because an exception must not pass through Qt's event handling; the dialog
    // closes after the message.
    ErrorMsg(e.text());
  }
  QDialog::done(result);
}

void TTxtPreviewF::FormClose() {
  const QString text = Memo->toPlainText();
  if (text == original_)
    return;
  if (ConfirmMsg(QStringLiteral("Zawartość pliku uległa zmianie. Zapamiętać zmiany?"), MbYesNo) != IdYes)
    return;
  // Each line back in the file's own code page and line end, so unchanged lines keep their bytes.
  QByteArray out;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    out += TextToSourceBytes(lines[i], codePage_);
    // Splitting yields one piece more than there are breaks. For "a\nb" the first piece gets a
    // line end, the last one only if the file ended with a break.
    if (i + 1 < lines.size() || finalBreak_)
      out += lineEnd_;
  }
  // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
  // leaves the old contents in place.
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
    throw Error(QStringLiteral("Błąd zapisu pliku ") + path_ + QStringLiteral(" (") + f.errorString() +
                QStringLiteral(")"));
  // The saved text is the new baseline; calling FormClose again asks nothing unless the text
  // changes once more.
  original_ = text;
}

} // namespace dz
