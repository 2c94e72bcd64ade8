/*
 * Runs a modal window that edits one RTF or plain-text document in a QTextEdit, with a toolbar, an
 * indent ruler and a status bar. EditFile notes the file and showEvent loads it once the window is
 * shown; ReadFile and WriteTo convert between bytes and the QTextDocument. Formatting commands
 * change the document, and SyncToolbar reads the caret's format back into the buttons and ruler
 * markers, with updating_ set so that this is not taken for a user command. Closing, opening and
 * dropping a file first pass CloseQuery, and a false from it or from a save stops the action.
 */
#include "documents/ui/rtf_editor.h"

#include "documents/rtf_reader.h"
#include "documents/rtf_writer.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/ui/command_guards.h"
#include "platform/error.h"
#include "platform/printers.h"
#include "printing/pdf_printing.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace dz {

// Not an owner: the destructor resets the pointer when the form it points to is destroyed.
TRTFForm *RTFForm = nullptr;

namespace {

// The name is also a state: while fileName_ equals it, FileSave asks for a path instead of
// writing, and FileSaveAs preselects no file.
const QString kUntitled = QStringLiteral("Bez tytułu");
constexpr int kGutter = 6;      // pixels kept free left and right of the text
constexpr int kMarkerWidth = 9; // the ruler's indent markers
constexpr int kMarkerHeight = 7;
constexpr int kRulerHeight = 26;

// ---- small drawn icons, so the toolbar looks the same on every desktop -------------------------

QIcon DrawnIcon(const std::function<void(QPainter &)> &draw) {
  // The pixmap starts transparent and antialiasing is off, so one-pixel lines stay sharp. A draw
  // function can switch it on again for curves, as UndoIcon does.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  draw(p);
  return QIcon(pm);
}

QIcon LetterIcon(const QString &letter, bool bold, bool italic, bool underline) {
  return DrawnIcon([&](QPainter &p) {
    QFont f(QStringLiteral("Serif"));
    f.setPixelSize(13);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
  });
}

// Lines of text as an alignment shows them: the short lines' side decides.
QIcon AlignIcon(Qt::Alignment a) {
  return DrawnIcon([a](QPainter &p) {
    for (int i = 0; i < 5; ++i) {
      const int y = 3 + i * 2;
      // Rows of 12 pixels start at x = 2 in all three cases, since 8 - 6 and 14 - 12 both give 2.
      // The 8-pixel rows start at 2, 4 or 6 for left, centre and right.
      const int len = i % 2 ? 8 : 12;
      int x = 2;
      if (a & Qt::AlignHCenter)
        x = 8 - len / 2;
      else if (a & Qt::AlignRight)
        x = 14 - len;
      p.drawLine(x, y, x + len - 1, y);
    }
  });
}

QIcon BulletsIcon() {
  return DrawnIcon([](QPainter &p) {
    for (int i = 0; i < 3; ++i) {
      const int y = 3 + i * 4;
      p.fillRect(2, y, 2, 2, QColor(40, 40, 40));
      p.drawLine(6, y, 14, y);
    }
  });
}

QIcon PrintIcon() {
  return DrawnIcon([](QPainter &p) {
    p.drawRect(4, 1, 8, 5);
    p.drawRect(1, 6, 14, 6);
    // A one-pixel outline covers one pixel more than its width, so the fill is 9 wide under an
    // outline of 8. It comes after the body, to hide part of its lower edge, and before the
    // sheet's outline, which it would otherwise paint over.
    p.fillRect(4, 10, 9, 5, Qt::white);
    p.drawRect(4, 10, 8, 5);
  });
}

QIcon CutIcon() {
  return DrawnIcon([](QPainter &p) {
    p.drawLine(5, 1, 10, 10);
    p.drawLine(11, 1, 6, 10);
    p.drawEllipse(2, 10, 4, 4);
    p.drawEllipse(10, 10, 4, 4);
  });
}

QIcon CopyIcon() {
  return DrawnIcon([](QPainter &p) {
    p.drawRect(1, 1, 8, 10);
    // The white fill hides the corner of the first sheet, so the second one appears to lie on top
    // of it.
    p.fillRect(6, 5, 9, 10, Qt::white);
    p.drawRect(6, 5, 8, 10);
  });
}

QIcon PasteIcon() {
  return DrawnIcon([](QPainter &p) {
    p.drawRect(2, 2, 11, 13);
    p.fillRect(5, 1, 5, 3, QColor(40, 40, 40));
    p.fillRect(7, 7, 8, 8, Qt::white);
    p.drawRect(7, 7, 7, 8);
  });
}

QIcon UndoIcon() {
  return DrawnIcon([](QPainter &p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.moveTo(13, 13);
    path.cubicTo(13, 6, 9, 5, 4, 6);
    p.drawPath(path);
    p.drawLine(4, 6, 7, 3);
    p.drawLine(4, 6, 7, 9);
  });
}

// An indent marker: a small triangle pointing at the ruler's line.
class IndentMarker : public QWidget {
public:
  IndentMarker(QWidget *parent, bool pointsDown) : QWidget(parent), down_(pointsDown) {
    setFixedSize(kMarkerWidth, kMarkerHeight);
    setCursor(Qt::SizeHorCursor);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(200, 200, 200));
    // Corners are pixel positions, hence size minus one: a 9 by 7 marker gives w = 8 and h = 6,
    // with the tip at x = 4. That middle is the point PlaceMarkers and RulerRelease count from for
    // the two left-hand markers.
    const int w = width() - 1, h = height() - 1;
    QPolygon tri;
    if (down_)
      tri << QPoint(0, 0) << QPoint(w, 0) << QPoint(w / 2, h);
    else
      tri << QPoint(w / 2, 0) << QPoint(w, h) << QPoint(0, h);
    p.drawPolygon(tri);
  }

private:
  bool down_;
};

// The ruler's face: a line and a tick at each default tab stop.
class RulerFace : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(QColor(90, 90, 90));
    const int y = height() / 2;
    p.drawLine(kGutter, y, width() - kGutter, y);
    // A tab stop every half inch (36 pt, 48 px at 96 dpi) from the text's left edge.
    for (int x = kGutter; x < width() - kGutter; x += 48)
      p.drawLine(x, y - 3, x, y + 3);
  }
};

// The printer of a printout: the program's printer list with the current printer chosen.
class PrinterChoice : public QDialog {
public:
  PrinterChoice(QWidget *parent, const QStringList &printers) : QDialog(parent) {
    setObjectName(QStringLiteral("RTFPrintDialog"));
    setWindowTitle(QStringLiteral("Drukowanie"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("&Drukarka:"), this);
    combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("PrinterBox"));
    combo->addItems(printers);
    combo->setCurrentIndex(CurrentPrinterIndex(printers));
    label->setBuddy(combo);
    layout->addWidget(label);
    layout->addWidget(combo);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
  }
  // Read by FilePrint after exec(). The row is an index into the same list that filled the box, so
  // the list must not be fetched again in between.
  QComboBox *combo;
};

QFrame *Separator(QWidget *parent) {
  auto *line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// Points of a paragraph's indents from the document's pixels (3 pt = 4 px at 96 dpi).
int PixelsToPoints(double pixels) {
  // 48 px gives 36 pt. Rounding to the nearest point absorbs the fractions left by PointsToPixels:
  // 10 pt is stored as 13.33 px and reads back as 10.
  return int(std::lround(pixels * 3.0 / 4.0));
}
double PointsToPixels(int points) {
  return points * 4.0 / 3.0;
}

} // namespace

TRTFForm::TRTFForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RTFForm"));
  setWindowTitle(QStringLiteral("Edytor RTF (Rich Text Format)"));
  setSizeGripEnabled(true);
  // The widgets must exist before the calls below, which read Editor and write to the buttons and
  // panels.
  BuildWindow();
  fileName_ = kUntitled;
  SyncToolbar();
  UpdateModified();
  UpdatePaste();
  // The clipboard tells every change; Paste follows it.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdatePaste(); });
}

TRTFForm::~TRTFForm() {
  // Another form may have taken the global pointer meanwhile; it is cleared only if it still
  // points here.
  if (RTFForm == this)
    RTFForm = nullptr;
}

QToolButton *TRTFForm::NewButton(const char *name, const QString &hint, const QIcon &icon) {
  auto *b = new QToolButton(this);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoRaise(true);
  b->setIcon(icon);
  b->setToolTip(hint);
  b->setStatusTip(hint);
  // Without focus on the buttons, a click leaves the keyboard in the text, so typing goes on with
  // the format just chosen.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

void TRTFForm::BuildWindow() {
  auto *layout = new QVBoxLayout(this);
  // The window keeps the width EditFile gives it; a toolbar wider than that is cut at the right.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto *bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("ToolBar"));
  auto *tools = new QHBoxLayout(bar);
  tools->setContentsMargins(2, 2, 2, 2);
  tools->setSpacing(1);
  QStyle *st = style();
  OpenButton =
      NewButton("OpenButton", QStringLiteral("Otwórz"), st->standardIcon(QStyle::SP_DialogOpenButton));
  SaveButton =
      NewButton("SaveButton", QStringLiteral("Zapisz"), st->standardIcon(QStyle::SP_DialogSaveButton));
  PrintButton = NewButton("PrintButton", QStringLiteral("Drukuj"), PrintIcon());
  ToolButton2 = NewButton("ToolButton2", QStringLiteral("Czcionka"),
                          LetterIcon(QStringLiteral("A"), true, false, false));
  UndoButton = NewButton("UndoButton", QStringLiteral("Anuluj ostatnią czynność"), UndoIcon());
  CutButton = NewButton("CutButton", QStringLiteral("Wytnij podświetlony fragment"), CutIcon());
  CopyButton = NewButton("CopyButton", QStringLiteral("Kopiuj podświetlony fragment do bufora"), CopyIcon());
  PasteButton = NewButton("PasteButton", QStringLiteral("Wklej z bufora"), PasteIcon());
  FontName = new QComboBox(this);
  FontName->setObjectName(QStringLiteral("FontName"));
  FontName->setToolTip(QStringLiteral("Nazwa czcionki"));
  FontName->setStatusTip(FontName->toolTip());
  FontName->setEditable(true);
  // A typed family name is applied to the text but does not become a new row of the list.
  FontName->setInsertPolicy(QComboBox::NoInsert);
  QStringList families = QFontDatabase::families();
  families.sort(Qt::CaseInsensitive);
  FontName->addItems(families);
  FontName->setMinimumContentsLength(12);
  FontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  FontSize = new QSpinBox(this);
  FontSize->setObjectName(QStringLiteral("FontSize"));
  FontSize->setToolTip(QStringLiteral("Rozmiar czcionki"));
  FontSize->setStatusTip(FontSize->toolTip());
  FontSize->setRange(1, 1638);
  BoldButton = NewButton("BoldButton", QStringLiteral("Wytłuszczony"),
                         LetterIcon(QStringLiteral("B"), true, false, false));
  ItalicButton = NewButton("ItalicButton", QStringLiteral("Pochylony"),
                           LetterIcon(QStringLiteral("I"), false, true, false));
  UnderlineButton = NewButton("UnderlineButton", QStringLiteral("Podkreślony"),
                              LetterIcon(QStringLiteral("U"), false, false, true));
  LeftAlign = NewButton("LeftAlign", QStringLiteral("Wyrównaj do lewej"), AlignIcon(Qt::AlignLeft));
  CenterAlign = NewButton("CenterAlign", QStringLiteral("Wyśrodkuj"), AlignIcon(Qt::AlignHCenter));
  RightAlign = NewButton("RightAlign", QStringLiteral("Wyrównaj do prawej"), AlignIcon(Qt::AlignRight));
  BulletsButton = NewButton("BulletsButton", QStringLiteral("Wyliczanie"), BulletsIcon());
  for (QToolButton *b :
       {BoldButton, ItalicButton, UnderlineButton, LeftAlign, CenterAlign, RightAlign, BulletsButton})
    b->setCheckable(true);

  QFrame *alignSeparator = Separator(bar);
  QFrame *bulletSeparator = Separator(bar);
  for (QWidget *w : std::initializer_list<QWidget *>{
           OpenButton, SaveButton,     PrintButton, Separator(bar),  ToolButton2,     Separator(bar),
           UndoButton, CutButton,      CopyButton,  PasteButton,     Separator(bar),  FontName,
           FontSize,   Separator(bar), BoldButton,  ItalicButton,    UnderlineButton, alignSeparator,
           LeftAlign,  CenterAlign,    RightAlign,  bulletSeparator, BulletsButton})
    tools->addWidget(w);
  tools->addStretch(1);
  // The ignored width lets the window become narrower than the row of tools; the height stays
  // fixed at what the tools need.
  bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  layout->addWidget(bar);

  Ruler = new RulerFace(this);
  Ruler->setObjectName(QStringLiteral("Ruler"));
  Ruler->setFixedHeight(kRulerHeight);
  FirstInd = new IndentMarker(Ruler, true);
  FirstInd->setObjectName(QStringLiteral("FirstInd"));
  LeftInd = new IndentMarker(Ruler, false);
  LeftInd->setObjectName(QStringLiteral("LeftInd"));
  RightInd = new IndentMarker(Ruler, false);
  RightInd->setObjectName(QStringLiteral("RightInd"));
  // The ruler's line lies at y = 13. The first-line marker covers y 5 to 11 above it, the other
  // two start at 15 below it. PlaceMarkers later changes x and keeps these heights.
  FirstInd->move(0, kRulerHeight / 2 - kMarkerHeight - 1);
  LeftInd->move(0, kRulerHeight / 2 + 2);
  RightInd->move(0, kRulerHeight / 2 + 2);
  // The markers have no mouse code of their own; eventFilter does the dragging.
  for (QWidget *m : {FirstInd, LeftInd, RightInd})
    m->installEventFilter(this);
  layout->addWidget(Ruler);
  // The tools that work on whole paragraphs, separators included, so that PrepareEdit can hide
  // them together for plain text.
  paragraphTools_ = {alignSeparator,  LeftAlign,     CenterAlign, RightAlign,
                     bulletSeparator, BulletsButton, Ruler};

  Editor = new QTextEdit(this);
  Editor->setObjectName(QStringLiteral("Editor"));
  Editor->setAcceptRichText(true);
  Editor->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
  // The document margin equals the ruler's left gutter, so an indent of 0 falls on the same x in
  // the text and on the ruler.
  Editor->document()->setDocumentMargin(kGutter);
  Editor->setFrameShape(QFrame::NoFrame);
  // A file dropped on the text opens as with "Otwórz"; other drops stay the editor's.
  Editor->installEventFilter(this);
  // The viewport needs the filter as well as the editor: in a scroll area drops arrive at the
  // viewport, while keys go to the editor itself.
  Editor->viewport()->installEventFilter(this);
  layout->addWidget(Editor, 1);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  PositionPanel = new QLabel(StatusBar);
  PositionPanel->setObjectName(QStringLiteral("PositionPanel"));
  ModifiedPanel = new QLabel(StatusBar);
  ModifiedPanel->setObjectName(QStringLiteral("ModifiedPanel"));
  ModifiedPanel->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Zmodyfikowany")) + 8);
  StatusBar->addWidget(PositionPanel);
  StatusBar->addWidget(ModifiedPanel, 1);
  layout->addWidget(StatusBar);

  // Wraps a command so that it runs through Guarded with this form. FilePrint relies on that,
  // because it lets its exceptions out.
  auto guarded = [this](auto f) { return [this, f] { Guarded(this, f); }; };
  connect(OpenButton, &QToolButton::clicked, this, guarded([this] { FileOpen(); }));
  connect(SaveButton, &QToolButton::clicked, this, guarded([this] { FileSave(); }));
  connect(PrintButton, &QToolButton::clicked, this, guarded([this] { FilePrint(); }));
  connect(ToolButton2, &QToolButton::clicked, this, guarded([this] { ChooseFont(); }));
  connect(UndoButton, &QToolButton::clicked, Editor, &QTextEdit::undo);
  connect(CutButton, &QToolButton::clicked, Editor, &QTextEdit::cut);
  connect(CopyButton, &QToolButton::clicked, Editor, &QTextEdit::copy);
  connect(PasteButton, &QToolButton::clicked, Editor, &QTextEdit::paste);
  // textActivated comes from a choice by the user, not from setEditText, so SyncToolbar can show a
  // family here without applying it.
  connect(FontName, &QComboBox::textActivated, this, [this](const QString &family) {
    if (family.trimmed().isEmpty())
      return;
    QTextCharFormat f;
    f.setFontFamilies({family.trimmed()});
    ApplyCharFormat(f);
  });
  // valueChanged also fires when SyncToolbar sets the number; ApplyCharFormat drops that call
  // because updating_ is set.
  connect(FontSize, &QSpinBox::valueChanged, this, [this](int size) {
    QTextCharFormat f;
    f.setFontPointSize(size);
    ApplyCharFormat(f);
  });
  connect(BoldButton, &QToolButton::clicked, this, [this](bool on) {
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    ApplyCharFormat(f);
  });
  connect(ItalicButton, &QToolButton::clicked, this, [this](bool on) {
    QTextCharFormat f;
    f.setFontItalic(on);
    ApplyCharFormat(f);
  });
  connect(UnderlineButton, &QToolButton::clicked, this, [this](bool on) {
    QTextCharFormat f;
    f.setFontUnderline(on);
    ApplyCharFormat(f);
  });
  // AlignAbsolute keeps left meaning left in right-to-left paragraphs too, where Qt would
  // otherwise mirror it.
  connect(LeftAlign, &QToolButton::clicked, this,
          [this] { SetAlignment(Qt::AlignLeft | Qt::AlignAbsolute); });
  connect(CenterAlign, &QToolButton::clicked, this, [this] { SetAlignment(Qt::AlignHCenter); });
  connect(RightAlign, &QToolButton::clicked, this,
          [this] { SetAlignment(Qt::AlignRight | Qt::AlignAbsolute); });
  connect(BulletsButton, &QToolButton::clicked, this, [this](bool on) { ToggleBullets(on); });

  // Moving the caret can change the paragraph as well as the character format, so the whole
  // toolbar and the ruler are read again.
  connect(Editor, &QTextEdit::cursorPositionChanged, this, [this] {
    SyncToolbar();
    ShowCaretPosition();
  });
  connect(Editor, &QTextEdit::currentCharFormatChanged, this, [this] { SyncToolbar(); });
  connect(Editor, &QTextEdit::selectionChanged, this, [this] { SyncToolbar(); });
  connect(Editor->document(), &QTextDocument::modificationChanged, this, [this] { UpdateModified(); });
  // UpdateModified also sets the state of the undo button, so it has to follow this signal as well
  // as the modified flag.
  connect(Editor->document(), &QTextDocument::undoAvailable, this, [this] { UpdateModified(); });

  auto *maximise = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(maximise, &QShortcut::activated, this, [this] {
    if (isMaximized())
      showNormal();
    else
      showMaximized();
  });
  setAcceptDrops(true);
}

// ---- EditFile and the window's life ----------------------------------------------------------

void TRTFForm::PrepareEdit(const QString &caption, const QString &fileName, bool plain) {
  // Nothing is read yet: the name waits in editFile_ until showEvent finds loadOnShow_ set.
  // Calling this and then showing the window is enough to open a file; EditFile does both.
  editFile_ = fileName;
  loadOnShow_ = true;
  setWindowTitle(UpperCasePL(caption));
  for (QWidget *w : paragraphTools_)
    w->setVisible(!plain);
  // The window is narrower without the paragraph tools. The height only grows: one already above
  // the scaled 420 is kept.
  resize(ScaleToScreen(plain ? 496 : 607), std::max(height(), ScaleToScreen(420)));
}

int TRTFForm::EditFile(const QString &caption, const QString &fileName, bool plain) {
  PrepareEdit(caption, fileName, plain);
  return exec();
}

void TRTFForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  ShowCaretPosition();
  UpdateModified();
  UpdatePaste();
  Editor->setFocus();
  if (loadOnShow_) {
    // Cleared before loading, so another show event, such as one that comes while an error message
    // is open, does not load the file again and overwrite edits.
    loadOnShow_ = false;
    // The editor may still be read-only from an earlier FileOpen with its box ticked.
    Editor->setReadOnly(false);
    if (!editFile_.isEmpty())
      LoadFile(editFile_);
  }
  // The right marker is placed from the ruler's width, which the layout has settled by the time
  // the window is shown.
  PlaceMarkers();
}

void TRTFForm::reject() {
  // Escape and the window's close button both end up here in QDialog, so this one test covers both
  // ways out.
  if (CloseQuery())
    QDialog::reject();
}

bool TRTFForm::CloseQuery() {
  // True means the present text may be dropped. After the answer No the document stays marked as
  // modified, so a caller that then gives up has lost nothing.
  if (!Editor->document()->isModified())
    return true;
  switch (ConfirmMsg(QStringLiteral("Zapamiętać zmiany?"), MbYesNoCancel)) {
  case IdYes:
    // A save that fails or is cancelled returns false, which keeps the window open with the text
    // in it.
    return FileSave();
  case IdNo:
    return true;
  default:
    return false;
  }
}

bool TRTFForm::event(QEvent *event) {
  // The hints of the toolbar show in the status bar.
  if (event->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
    if (tip.isEmpty())
      StatusBar->clearMessage();
    else
      StatusBar->showMessage(tip);
    // Status tips travel up to parent widgets until one handles them; true ends that here, so the
    // hint stays in this window's own bar.
    return true;
  }
  return QDialog::event(event);
}

void TRTFForm::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  // A new width shifts the right marker, which is measured from the ruler's right edge.
  PlaceMarkers();
}

// ---- files ---------------------------------------------------------------------------------------

void TRTFForm::ReadFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można otworzyć pliku ") + QDir::toNativeSeparators(path));
  // Checked before reading, so an oversized file is refused without being taken into memory.
  if (file.size() > kRtfMaxInputBytes)
    throw Error(QStringLiteral("Plik ") + QDir::toNativeSeparators(path) +
                QStringLiteral(" jest zbyt duży."));
  const QByteArray bytes = file.readAll();
  // Everything is read before the text changes: a broken file leaves the text as it was.
  QTextDocument *doc = Editor->document();
  // The content decides, not the extension: an RTF document named .txt is still parsed as RTF, and
  // anything else is taken as Windows-1250 text.
  if (LooksLikeRtf(bytes)) {
    const RtfDocument rtf = ReadRtf(bytes);
    // Switching undo off also clears its history, so the user cannot undo back into the previous
    // document or step through the load. It comes after ReadRtf, which may throw.
    doc->setUndoRedoEnabled(false);
    RtfToTextDocument(rtf, *doc);
  } else {
    doc->setUndoRedoEnabled(false);
    doc->setPlainText(FromCp1250(bytes));
  }
  doc->setUndoRedoEnabled(true);
  Editor->moveCursor(QTextCursor::Start);
  // Filling the document marks it as modified; a freshly loaded file must not make CloseQuery ask
  // about changes.
  doc->setModified(false);
}

bool TRTFForm::LoadFile(const QString &path) {
  try {
    ReadFile(path);
  } catch (const Error &e) {
    ErrorMsg(QStringLiteral("Błąd odczytu pliku ") + QDir::toNativeSeparators(path) +
             QStringLiteral(":\r\n") + e.text());
    return false;
  }
  // Set only after a successful read. After a failure the old text stays, and so does the name
  // under which FileSave would write it.
  fileName_ = path;
  UpdateModified();
  SyncToolbar();
  ShowCaretPosition();
  return true;
}

bool TRTFForm::WriteTo(const QString &path) {
  // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
  // leaves the previous file as it was.
  QSaveFile file(path);
  // The order matters: commit() is reached only if opening and writing succeeded. Failure always
  // throws, so the return value of this method is never false; it lets the callers pass the
  // success on.
  if (!file.open(QIODevice::WriteOnly) || file.write(WriteRtf(*Editor->document())) < 0 || !file.commit())
    throw Error(QStringLiteral("Nie można zapisać pliku ") + QDir::toNativeSeparators(path));
  fileName_ = path;
  // Besides ending the question in CloseQuery, this emits modificationChanged, which clears the
  // status panel.
  Editor->document()->setModified(false);
  return true;
}

bool TRTFForm::FileSave() {
  if (fileName_ == kUntitled)
    return FileSaveAs();
  try {
    return WriteTo(fileName_);
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return false;
  }
}

bool TRTFForm::FileSaveAs() {
  QFileDialog dialog(this, QStringLiteral("Zapisz jako"), QCoreApplication::applicationDirPath());
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  // Qt's own overwrite question is switched off because the method asks one itself below.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({QStringLiteral("Pliki RTF (*.rtf)"), QStringLiteral("Pliki tekstowe (*.txt)")});
  // A name typed without an extension gets one: "list" becomes "list.rtf". The test for an
  // existing file below sees the completed name.
  dialog.setDefaultSuffix(QStringLiteral("rtf"));
  if (fileName_ != kUntitled)
    dialog.selectFile(fileName_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  const QString path = dialog.selectedFiles().first();
  // No and Cancel both abandon the save. The false travels back through FileSave to CloseQuery,
  // which then keeps the text open.
  if (QFileInfo::exists(path) &&
      ConfirmMsg(QStringLiteral("Plik o nazwie ") + UpperCasePL(QDir::toNativeSeparators(path)) +
                     QStringLiteral(" już istnieje.\r\nCzy chcesz go zamienić?"),
                 MbYesNoCancel) != IdYes)
    return false;
  try {
    return WriteTo(path);
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return false;
  }
}

void TRTFForm::FileOpen() {
  // Asked before the file dialog appears. If the user answers No and then cancels the dialog, the
  // text is still there and still marked as modified.
  if (!CloseQuery())
    return;
  QFileDialog dialog(this, QStringLiteral("Otwórz"), QCoreApplication::applicationDirPath());
  dialog.setObjectName(QStringLiteral("OpenDialog"));
  // The extra box below needs Qt's own dialog, since a native one has no widget layout to add it
  // to.
  dialog.setOptions(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("Pliki RTF (*.rtf)"), QStringLiteral("Pliki tekstowe (*.txt)")});
  auto *readOnly = new QCheckBox(QStringLiteral("&Tylko do odczytu"), &dialog);
  readOnly->setObjectName(QStringLiteral("ReadOnlyBox"));
  // The box takes a new row across the whole grid under the file controls. The dialog owns it, so
  // it may be read as long as the dialog lives.
  if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
    grid->addWidget(readOnly, grid->rowCount(), 0, 1, grid->columnCount());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  // A failed load leaves the earlier text and its read-only state untouched.
  if (LoadFile(dialog.selectedFiles().first()))
    Editor->setReadOnly(readOnly->isChecked());
}

bool TRTFForm::OpenDroppedFile(const QList<QUrl> &urls) {
  // Takes the first local file and ignores the rest. True means that such a file was found and the
  // drop is dealt with, not that it was loaded: the user may have refused in CloseQuery, or the
  // read may have failed.
  for (const QUrl &url : urls) {
    if (!url.isLocalFile())
      continue;
    Guarded(this, [this, url] {
      if (CloseQuery() && LoadFile(url.toLocalFile()))
        Editor->setReadOnly(false);
    });
    return true;
  }
  return false;
}

void TRTFForm::dragEnterEvent(QDragEnterEvent *event) {
  // Serves drops outside the text, for example on the toolbar. Here any URL is let in; whether one
  // of them is a local file is settled in dropEvent.
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void TRTFForm::dropEvent(QDropEvent *event) {
  if (OpenDroppedFile(event->mimeData()->urls()))
    event->acceptProposedAction();
}

void TRTFForm::FilePrint() {
  const QStringList printers = AvailablePrinters();
  PrinterChoice choice(this, printers);
  if (choice.exec() != QDialog::Accepted)
    return;
  const int index = choice.combo->currentIndex();
  SetCurrentPrinter(printers, index);
  PdfPrinting &hooks = ProgramPdfPrinting();
  // From here on each way out must call EndPdfPrinting with the same index. TargetFile is asked
  // for only after this call. The name passed drops the folder and the last extension:
  // "umowa.2.rtf" gives "umowa.2".
  hooks.BeginPdfPrinting(index, QFileInfo(fileName_).completeBaseName());
  try {
    // The hourglass and the printer live inside the try block, so both are destroyed before
    // EndPdfPrinting runs, on success and on failure.
    Hourglass hourglass;
    QPrinter printer(QPrinter::HighResolution);
    if (IsPdfPrinter(printers, index)) {
      if (hooks.TargetFile().isEmpty())
        throw Error(QStringLiteral("Brak pliku PDF wydruku"));
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(hooks.TargetFile());
    } else {
      printer.setPrinterName(printers.value(index));
    }
    printer.setDocName(fileName_);
    printer.setCreator(QStringLiteral("RIzuvodiz"));
    Editor->document()->print(&printer);
    // print() returns nothing, so a refused job has to be found from the printer's state.
    if (printer.printerState() == QPrinter::Error)
      throw Error(QStringLiteral("Drukarka nie przyjęła wydruku: ") + printers.value(index));
  } catch (...) {
    // Reports the failure to the hooks, then passes the exception on unchanged to the Guarded call
    // around the command.
    hooks.EndPdfPrinting(index, false);
    throw;
  }
  hooks.EndPdfPrinting(index, true);
}

// ---- formatting ----------------------------------------------------------------------------------

void TRTFForm::ApplyCharFormat(const QTextCharFormat &format) {
  // Without this test, moving the caret would restyle text: 10.5 pt shows as 11 in FontSize, and
  // that change of value would come back here as a command.
  if (updating_)
    return;
  // With a selection the selection changes; without one, the text typed next.
  Editor->mergeCurrentCharFormat(format);
  Editor->setFocus();
}

void TRTFForm::SetAlignment(Qt::Alignment alignment) {
  if (updating_)
    return;
  Editor->setAlignment(alignment);
  // A click on an alignment button that is already down would leave it up, and the other two would
  // not react to a new choice. Reading the paragraph back makes the three behave as one group.
  SyncToolbar();
}

void TRTFForm::ToggleBullets(bool on) {
  if (updating_)
    return;
  QTextCursor cursor = Editor->textCursor();
  // Groups all the paragraph changes, so that one undo takes them back together.
  cursor.beginEditBlock();
  if (on) {
    // If the caret's paragraph is already in a list, no second one is created.
    if (!cursor.currentList())
      cursor.createList(QTextListFormat::ListDisc);
  } else {
    // Walks the paragraphs from the start to the end of the selection; with no selection both are
    // the same one. Paragraphs outside any list are passed over with their indent kept.
    const QTextBlock last = Editor->document()->findBlock(cursor.selectionEnd());
    for (QTextBlock b = Editor->document()->findBlock(cursor.selectionStart()); b.isValid(); b = b.next()) {
      if (QTextList *list = b.textList()) {
        list->remove(b);
        QTextCursor c(b);
        // Read after remove(), when the format no longer ties the paragraph to the list; an
        // earlier copy would put it back. The indent is reset because Qt hands the list's indent
        // to a removed paragraph.
        QTextBlockFormat bf = b.blockFormat();
        bf.setIndent(0);
        c.setBlockFormat(bf);
      }
      if (b == last)
        break;
    }
  }
  cursor.endEditBlock();
  SyncToolbar();
}

void TRTFForm::ChooseFont() {
  const QTextCharFormat current = Editor->currentCharFormat();
  // Starts from the document's default, since a character format may carry no family or size of
  // its own; what it does carry then overrides the default.
  QFont font = Editor->document()->defaultFont();
  const QStringList families = current.fontFamilies().toStringList();
  if (!families.isEmpty())
    font.setFamily(families.first());
  if (current.fontPointSize() > 0)
    font.setPointSizeF(current.fontPointSize());
  font.setBold(current.fontWeight() >= QFont::DemiBold);
  font.setItalic(current.fontItalic());
  font.setUnderline(current.fontUnderline());
  bool ok = false;
  const QFont chosen =
      QFontDialog::getFont(&ok, font, this, QStringLiteral("Czcionka"), QFontDialog::DontUseNativeDialog);
  if (!ok)
    return;
  QTextCharFormat f;
  f.setFontFamilies({chosen.family()});
  // A font set in pixels reports a point size of -1; the size the dialog started with is used
  // then.
  f.setFontPointSize(chosen.pointSizeF() > 0 ? chosen.pointSizeF() : font.pointSizeF());
  f.setFontWeight(chosen.bold() ? QFont::Bold : QFont::Normal);
  f.setFontItalic(chosen.italic());
  f.setFontUnderline(chosen.underline());
  // All five properties are merged at once, so a selection of mixed fonts becomes uniform even
  // where the user changed one thing in the dialog.
  ApplyCharFormat(f);
  SyncToolbar();
}

void TRTFForm::SyncToolbar() {
  if (!Editor)
    return;
  // Must stay set until the last control is updated, because setting a value can emit the same
  // signal as a user's change.
  updating_ = true;
  const QTextCharFormat cf = Editor->currentCharFormat();
  const QFont base = Editor->document()->defaultFont();
  // The same threshold as in ChooseFont: weights from DemiBold up count as bold.
  BoldButton->setChecked(cf.fontWeight() >= QFont::DemiBold);
  ItalicButton->setChecked(cf.fontItalic());
  UnderlineButton->setChecked(cf.fontUnderline());
  const QStringList families = cf.fontFamilies().toStringList();
  FontName->setEditText(families.isEmpty() || families.first().isEmpty() ? base.family() : families.first());
  const double size = cf.fontPointSize() > 0 ? cf.fontPointSize() : base.pointSizeF();
  FontSize->setValue(int(std::lround(size)));
  const Qt::Alignment a = Editor->alignment();
  CenterAlign->setChecked(bool(a & Qt::AlignHCenter));
  RightAlign->setChecked(bool(a & Qt::AlignRight));
  // Whatever is neither centred nor right shows as left, justified paragraphs included.
  LeftAlign->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight)));
  BulletsButton->setChecked(Editor->textCursor().currentList() != nullptr);
  PlaceMarkers();
  updating_ = false;
}

void TRTFForm::ShowCaretPosition() {
  const QTextCursor c = Editor->textCursor();
  // Counts paragraphs, not wrapped rows on the screen, and both numbers start at 1. In a long
  // wrapped paragraph the line stays the same while the column keeps growing.
  PositionPanel->setText(
      QString::asprintf("Linia: %3d   Kolumna: %3d", c.blockNumber() + 1, c.positionInBlock() + 1));
}

void TRTFForm::UpdateModified() {
  ModifiedPanel->setText(Editor->document()->isModified() ? QStringLiteral("Zmodyfikowany") : QString());
  UndoButton->setEnabled(Editor->document()->isUndoAvailable());
}

void TRTFForm::UpdatePaste() {
  PasteButton->setEnabled(Editor->canPaste());
}

// ---- the ruler -----------------------------------------------------------------------------------

TRTFForm::Indents TRTFForm::CurrentIndents() const {
  // Qt stores the margin of the whole paragraph and the first line's offset from it; the ruler
  // wants the first line from the text's edge and the other lines relative to the first. A margin
  // of 48 px with a text indent of -24 px gives first = 18 pt and left = 18 pt.
  const QTextBlockFormat bf = Editor->textCursor().blockFormat();
  Indents in;
  in.first = PixelsToPoints(bf.leftMargin() + bf.textIndent());
  in.left = PixelsToPoints(-bf.textIndent());
  in.right = PixelsToPoints(bf.rightMargin());
  return in;
}

void TRTFForm::SetIndents(const Indents &in) {
  // The reverse of CurrentIndents: first = 18 and left = 18 give a margin of 36 pt, or 48 px, and
  // a text indent of -24 px. The merge covers all selected paragraphs and leaves their other
  // properties, such as alignment, as they are.
  QTextBlockFormat bf;
  bf.setLeftMargin(PointsToPixels(in.first + in.left));
  bf.setTextIndent(PointsToPixels(-in.left));
  bf.setRightMargin(PointsToPixels(in.right));
  Editor->textCursor().mergeBlockFormat(bf);
  SyncToolbar();
}

void TRTFForm::PlaceMarkers() {
  // During a drag the pointer decides where the marker stands; a resize or a toolbar update must
  // not pull it back.
  if (dragging_ || !Ruler)
    return;
  const Indents in = CurrentIndents();
  // The 2 puts the marker's middle on the indent: with first = 0 the marker starts at x = 2 and
  // its tip is at 2 + 4 = 6, the gutter. With first = 18 it starts at 26 and points at 30, which
  // is 6 + 24.
  FirstInd->move(int(in.first * 4.0 / 3.0) + 2, FirstInd->y());
  LeftInd->move(int((in.left + in.first) * 4.0 / 3.0) + 2, LeftInd->y());
  // Measured from the right edge: an indent of 0 gives width - 14, and 18 pt gives width - 38.
  RightInd->move(Ruler->width() - 6 - int((in.right + 6) * 4.0 / 3.0), RightInd->y());
}

void TRTFForm::RulerRelease(QWidget *marker) {
  // Starts from the stored indents, so whatever the dragged marker does not affect is written back
  // as it was. The text changes only here, not while the marker moves.
  Indents in = CurrentIndents();
  const auto points = [](int x) { return int((x - kGutter) * 3.0 / 4.0); };
  if (marker == FirstInd) {
    // Since left is relative to the first line, it has to be worked out again. With the left
    // marker at x = 50, that is 36 pt, and the first-line marker dropped at 26, first becomes 18
    // and left 36 - 18 = 18, so the sum stays 36.
    in.first = points(FirstInd->x() + dragOffset_);
    // The other lines keep their place on the ruler.
    in.left = points(LeftInd->x() + dragOffset_) - in.first;
  } else if (marker == LeftInd) {
    in.left = points(LeftInd->x() + dragOffset_) - in.first;
  } else {
    // The right marker is held from its right side, so a click without a move leaves it in place.
    const int x = RightInd->x() - dragOffset_;
    // Undoes the formula of PlaceMarkers: a marker at width - 38 gives x = width - 42, then 40 * 3
    // / 4 - 12 = 18 pt.
    in.right = int((Ruler->width() - x - 2) * 3.0 / 4.0) - 12;
  }
  SetIndents(in);
}

bool TRTFForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Editor || watched == Editor->viewport()) {
    if (event->type() == QEvent::KeyPress) {
      // The keys of a rich edit: Ctrl+B, Ctrl+I and Ctrl+U do what their buttons do.
      auto *e = static_cast<QKeyEvent *>(event);
      // The keypad flag is masked out, as it says where a key lies and not that a modifier is
      // held. The comparison is exact, so Ctrl+Shift+B is left to the editor.
      if ((e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        QToolButton *button = e->key() == Qt::Key_B   ? BoldButton
                              : e->key() == Qt::Key_I ? ItalicButton
                              : e->key() == Qt::Key_U ? UnderlineButton
                                                      : nullptr;
        if (button != nullptr) {
          // click() flips the checkable button and emits clicked with the new state, so the key
          // takes the same path as the mouse. Returning true keeps the editor from handling the
          // key a second time.
          button->click();
          return true;
        }
      }
    } else if (event->type() == QEvent::DragEnter) {
      auto *e = static_cast<QDragEnterEvent *>(event);
      // The drag has to be accepted here for the drop to arrive. When the first URL is not a local
      // file, the event goes on to the editor's own handling.
      if (e->mimeData()->hasUrls() && e->mimeData()->urls().value(0).isLocalFile()) {
        e->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto *e = static_cast<QDropEvent *>(event);
      if (e->mimeData()->hasUrls() && OpenDroppedFile(e->mimeData()->urls())) {
        e->acceptProposedAction();
        return true;
      }
    }
    return QDialog::eventFilter(watched, event);
  }
  auto *marker = qobject_cast<QWidget *>(watched);
  if (marker && (marker == FirstInd || marker == LeftInd || marker == RightInd)) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto *e = static_cast<QMouseEvent *>(event);
      if (e->button() != Qt::LeftButton)
        return false;
      dragging_ = true;
      // Half the marker's 9 pixels, so 4. Subtracting it centres the marker under the pointer, and
      // RulerRelease uses it again to find the middle.
      dragOffset_ = marker->width() / 2;
      marker->move(marker->mapToParent(e->position().toPoint()).x() - dragOffset_, marker->y());
      return true;
    }
    if (event->type() == QEvent::MouseMove && dragging_) {
      auto *e = static_cast<QMouseEvent *>(event);
      // The event's position is relative to the marker, which itself moves, so it is converted to
      // the ruler's coordinates first. The height is kept.
      marker->move(marker->mapToParent(e->position().toPoint()).x() - dragOffset_, marker->y());
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && dragging_) {
      // Cleared before RulerRelease, because that ends in PlaceMarkers, which does nothing during
      // a drag and would leave the markers out of step with the new indents.
      dragging_ = false;
      Guarded(this, [this, marker] { RulerRelease(marker); });
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

} // namespace dz
