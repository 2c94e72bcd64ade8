/*
 * Edits a print template as text and shows it rendered on a second tab. Open loads the file into
 * the memo, and the preview is made by rendering the memo's lines to a page file, so unsaved text
 * is shown too. Settings run both ways: the toolbar and the properties dialog change cfg_ and
 * write it into the text with RewriteConfig, while Refresh reads cfg_ back from the text. Text
 * changes made by the code itself are hidden from the change tracking by loading_, so such code
 * sets modified_ on its own. readOnly_ follows from the file name in UpdateState, which has to run
 * after file_ or modified_ changes.
 */
#include "documents/ui/zml_editor.h"

#include "documents/ui/zml_dialogs.h"
#include "documents/zml_editing.h"
#include "documents/zml_registry.h"
#include "foundation/codepage.h"
#include "foundation/messages.h"
#include "foundation/print_shades.h"
#include "lists/list_hooks.h"
#include "platform/detached_program.h"
#include "platform/error.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz {

namespace {

constexpr int kHelpContext = 180500;

// Gives an empty text for an empty path or a file that cannot be opened, so the preview goes blank
// without a message. The bytes are decoded as code page 1250 here, before the viewer gets them as
// Unicode text.
QString ReadPage(const QString &file) {
  if (file.isEmpty())
    return {};
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return FromCp1250(f.readAll());
}

} // namespace

TZMLEditF::TZMLEditF(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Edytor makiet"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  auto *toolbar = new QHBoxLayout;
  // Takes the member pointer by reference so that one call both creates the button and fills the
  // field; UpdateState relies on these fields later. Buttons appear in the order of the calls.
  auto button = [&](QToolButton *&b, const char *name, const QString &text, std::function<void()> onClick) {
    b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(text);
    connect(b, &QToolButton::clicked, this, std::move(onClick));
    toolbar->addWidget(b);
  };
  button(PlusBtn, "PlusBtn", QStringLiteral("Powiększ czcionkę"), [this] { FontPlus(); });
  button(MinusBtn, "MinusBtn", QStringLiteral("Pomniejsz czcionkę"), [this] { FontMinus(); });
  button(BezOdcieniBtn, "BezOdcieniBtn", QStringLiteral("bez odcieni szarości"),
         [this] { SetWithoutGreys(true); });
  button(ZOdcieniamiBtn, "ZOdcieniamiBtn", QStringLiteral("z odcieniami szarości"),
         [this] { SetWithoutGreys(false); });
  button(UstawBtn, "UstawBtn", QStringLiteral("Właściwości (F4)"), [this] { Properties(); });
  button(SaveBtn, "SaveBtn", QStringLiteral("Zapisz (Ctrl+S)"), [this] { Save(); });
  button(SaveAsBtn, "SaveAsBtn", QStringLiteral("Zapisz jako"), [this] { SaveAs(); });
  button(RefreshBtn, "RefreshBtn", QStringLiteral("Odswież"), [this] { Refresh(); });
  toolbar->addStretch();
  button(ZamknijBtn, "ZamknijBtn", QStringLiteral("Zamknij"), [this] { reject(); });
  ZamknijBtn->setToolTip(QStringLiteral("Zamknij okienko"));

  Pages = new QTabWidget;
  SourceMemo = new QPlainTextEdit;
  SourceMemo->setObjectName(QStringLiteral("SourceMemo"));
  SourceMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  HTMLViewer = new QTextBrowser;
  HTMLViewer->setObjectName(QStringLiteral("HTMLViewer"));
  Pages->addTab(SourceMemo, QStringLiteral("Źródło"));
  Pages->addTab(HTMLViewer, QStringLiteral("Podgląd"));
  // The preview shows the text as it stands when the tab is turned to.
  connect(Pages, &QTabWidget::currentChanged, this, [this](int index) {
    if (Pages->widget(index) == HTMLViewer)
      Refresh();
  });
  // Only the user's edits count as changes; SetMemoLines raises loading_ while it replaces the
  // text, or merely opening a file would mark it as modified.
  connect(SourceMemo, &QPlainTextEdit::textChanged, this, [this] {
    if (!loading_) {
      modified_ = true;
      UpdateState();
    }
  });
  // The text widgets handle many keys themselves, so the editor's shortcuts have to be caught
  // before the events reach them; keyPressEvent sees only what the focused widget leaves.
  SourceMemo->installEventFilter(this);
  HTMLViewer->installEventFilter(this);

  SourceMenu = new QMenu(this);
  miDokument = SourceMenu->addAction(QStringLiteral("Wstaw &dane"));
  miSystem = SourceMenu->addAction(QStringLiteral("Wstaw znaki &sterujące"));
  miLoop = SourceMenu->addAction(QStringLiteral("Wstaw pętlę"));
  QMenu *condition = SourceMenu->addMenu(QStringLiteral("Wstaw warunek"));
  condition->addAction(QStringLiteral("Z polem logicznym"), this, [this] { InsertCondition(true); });
  condition->addAction(QStringLiteral("Z innym polem"), this, [this] { InsertCondition(false); });
  QMenu *functions = SourceMenu->addMenu(QStringLiteral("Wstaw funkcję"));
  const std::pair<QString, QString> functionItems[] = {
      {QStringLiteral("Duże litery"),
       QStringLiteral("Zamienia zawartość wcześniejszego pola na duże litery")},
      {QStringLiteral("Oblicz"), QStringLiteral("Wykonuje obliczenia matematyczne")},
      {QStringLiteral("Słownie"),
       QStringLiteral("Zamienia kwotę z wcześniejszego pola na jej reprezentację słowną")},
      {QStringLiteral("Słownie (bez zł)"), {}},
      {QStringLiteral("Suma"), {}},
      {QStringLiteral("Wartość bezwzględna"), {}},
      {QStringLiteral("Zaokrąglij (do 2 miejsca po przecinku)"), {}},
  };
  functions->setToolTipsVisible(true);
  for (const auto &[caption, hint] : functionItems) {
    QAction *a = functions->addAction(caption);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [this, a] { InsertFunction(a->text()); });
  }
  SourceMenu->addSeparator();
  SourceMenu->addAction(QStringLiteral("Szukaj"), QKeySequence(Qt::CTRL | Qt::Key_F7), this,
                        [this] { FindText(true); });
  SourceMenu->addSeparator();
  SourceMenu->addAction(QStringLiteral("Wytnij"), SourceMemo, &QPlainTextEdit::cut);
  SourceMenu->addAction(QStringLiteral("Kopiuj"), SourceMemo, &QPlainTextEdit::copy);
  SourceMenu->addAction(QStringLiteral("Wklej"), SourceMemo, &QPlainTextEdit::paste);
  // Editing through a cursor bypasses the widget's read-only state, so this entry has to test
  // readOnly_ itself.
  SourceMenu->addAction(QStringLiteral("Usuń"), this, [this] {
    if (!readOnly_)
      SourceMemo->textCursor().removeSelectedText();
  });
  SourceMenu->addAction(QStringLiteral("Zaznacz wszystko"), SourceMemo, &QPlainTextEdit::selectAll);
  QAction *undo = SourceMenu->addAction(QStringLiteral("Cofnij"), SourceMemo, &QPlainTextEdit::undo);
  // The undo entry is brought up to date only as the menu opens, which saves following every edit.
  connect(SourceMenu, &QMenu::aboutToShow, this,
          [this, undo] { undo->setEnabled(SourceMemo->document()->isUndoAvailable()); });
  SourceMemo->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(SourceMemo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { SourceMenu->exec(SourceMemo->mapToGlobal(at)); });
  PreviewMenu = new QMenu(this);
  PreviewMenu->addAction(QStringLiteral("Źródło z przetłumaczonymi znakami sterującymi"), this,
                         [this] { ShowTranslatedSource(); });
  HTMLViewer->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(HTMLViewer, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { PreviewMenu->exec(HTMLViewer->mapToGlobal(at)); });

  // The first element of the command is the program and the rest its arguments; an empty command
  // counts as a failed start, which ShowTranslatedSource reports.
  StartTextEditor = [](const QString &file) {
    const QStringList command = TextEditorCommand(file);
    return !command.isEmpty() && StartDetachedProgram(command.constFirst(), command.mid(1));
  };

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(toolbar);
  layout->addWidget(Pages);
  resize(800, 600);
}

// The search dialog is created without a parent, so Qt does not delete it with the editor;
// deleting null is harmless if no search was ever made.
TZMLEditF::~TZMLEditF() {
  delete findF_;
}

// The template is looked up by index at each use instead of being kept as a pointer. Null means no
// registry or an index outside its list, and callers have to expect it: with 5 templates, -1 and 5
// both give null.
TZML *TZMLEditF::Object() const {
  if (ZMLObjF == nullptr || templateIndex_ < 0 || size_t(templateIndex_) >= ZMLObjF->Templates().size())
    return nullptr;
  return ZMLObjF->Templates()[size_t(templateIndex_)].get();
}

// Empty entries are kept, so an empty memo gives one empty line, and a text ending in a break
// gives an empty last entry.
QStringList TZMLEditF::MemoLines() const {
  return SourceMemo->toPlainText().split(QLatin1Char('\n'));
}

// setPlainText also clears the undo history and puts the cursor at the start, so a caller that
// wants to keep the position must restore it, as RewriteConfig does.
void TZMLEditF::SetMemoLines(const QStringList &lines) {
  loading_ = true;
  SourceMemo->setPlainText(lines.join(QLatin1Char('\n')));
  loading_ = false;
}

void TZMLEditF::Open(int templateIndex, const QString &previewPage, int firstPage, const TZMLCfg &cfg,
                     const QString &file) {
  templateIndex_ = templateIndex;
  previewPage_ = previewPage;
  file_ = file;
  cfg_ = cfg;
  withoutGreys_ = false;
  // The font and margins are set before the page is loaded, so that the page is laid out with this
  // template's settings and not those of the last one opened.
  ApplyPreviewSettings();
  ShowPage(previewPage);
  QStringList lines;
  try {
    // If the file cannot be read, the error is shown and the editor opens with an empty memo.
    lines = ReadTemplateLines(file);
  } catch (const Error &e) {
    ErrorMsg(e.text());
  }
  // Drops one empty entry at the end, so that the memo does not show an extra blank line; further
  // blank lines are kept.
  if (!lines.isEmpty() && lines.constLast().isEmpty())
    lines.removeLast();
  SetMemoLines(lines);
  modified_ = false;
  FillMenus();
  // Turning to the preview tab fires Refresh, which renders the memo, so the text must be in place
  // by now. If that tab was already the current one, no signal comes and the page passed in stays
  // on show.
  Pages->setCurrentIndex(firstPage == 1 ? 1 : 0);
  UpdateState();
}

int TZMLEditF::Execute(int templateIndex, const QString &previewPage, int firstPage, const TZMLCfg &cfg,
                       const QString &file) {
  Open(templateIndex, previewPage, firstPage, cfg, file);
  const int result = exec();
  // The built menus' items go with the editor's run.
  TZMLObjF::ClearMenu(miDokument);
  TZMLObjF::ClearMenu(miSystem);
  TZMLObjF::ClearMenu(miLoop);
  return result;
}

// The menus depend on the template's kind and are therefore filled for each opening. The handlers
// get only the chosen action and use its caption as the key to what is inserted.
void TZMLEditF::FillMenus() {
  TZML *object = Object();
  if (object == nullptr || ZMLObjF == nullptr)
    return;
  const auto tag = [this](QAction *a) { InsertTag(a->text()); };
  ZMLObjF->FillDataTagMenu(miDokument, *object, tag);
  ZMLObjF->FillControlTagMenu(miSystem, tag);
  ZMLObjF->FillLoopMenu(miLoop, *object, [this](QAction *a) { InsertLoop(a->text()); });
}

// Derives the read-only state from file_ each time, so saving a standard template under a new name
// can unlock the editor. Saving under a new name and refreshing stay enabled for read-only
// templates.
void TZMLEditF::UpdateState() {
  readOnly_ = IsReadOnlyTemplate(file_);
  SourceMemo->setReadOnly(readOnly_);
  for (QToolButton *b : {PlusBtn, MinusBtn, UstawBtn, ZOdcieniamiBtn, BezOdcieniBtn})
    b->setEnabled(!readOnly_);
  SaveBtn->setEnabled(modified_ && !readOnly_);
  const QString name = QFileInfo(file_).fileName().toUpper();
  setWindowTitle(name + (readOnly_
                             ? QStringLiteral("(makieta standardowa - tylko do odczytu) - Edytor makiet")
                             : QStringLiteral(" - Edytor makiet")));
}

void TZMLEditF::ApplyPreviewSettings() {
  QFont font(cfg_.FontName);
  // QFont accepts only sizes above 0, and the settings may come from hand-edited text, so the
  // value is clamped for the display while cfg_ keeps what it holds.
  font.setPointSize(std::clamp(cfg_.FontSize, 1, 100));
  HTMLViewer->document()->setDefaultFont(font);
  const double dpi = screen() != nullptr ? screen()->logicalDotsPerInch() : 96.0;
  // Turns millimetres into screen pixels, with the fraction cut off: a margin of 20 at 96 dpi
  // gives 20 / 25.375 * 96 = 75.7, so 75.
  marginLeft_ = int(cfg_.LeftMargin / 25.375 * dpi);
  marginTop_ = int(cfg_.TopMargin / 25.375 * dpi);
  ApplyMargins();
  ApplyPreviewShades(cfg_, withoutGreys_);
}

// An empty name reloads the page shown last. setHtml rebuilds the document and with it the root
// frame's format, so the margins have to be applied again after each load.
void TZMLEditF::ShowPage(const QString &page) {
  if (!page.isEmpty())
    previewPage_ = page;
  HTMLViewer->setHtml(ReadPage(previewPage_));
  ApplyMargins();
}

void TZMLEditF::ApplyMargins() {
  QTextFrameFormat format = HTMLViewer->document()->rootFrame()->frameFormat();
  format.setLeftMargin(marginLeft_);
  format.setTopMargin(marginTop_);
  HTMLViewer->document()->rootFrame()->setFrameFormat(format);
}

void TZMLEditF::Preview() {
  TZML *object = Object();
  if (object == nullptr)
    return;
  // Render gets a copy, so whatever it does to its settings argument leaves the editor's cfg_
  // alone. If it raises an Error, ShowPage is not reached and the previous page stays visible.
  TZMLCfg cfg = cfg_;
  try {
    ShowPage(object->Render(TZML::Check, TZML::FromLines, file_, MemoLines(), cfg, false, {}));
  } catch (const Error &e) {
    ErrorMsg(e.text());
  }
}

// Puts cfg_ into the memo's text, so that the next render and the next save both carry the
// settings. It does not set modified_, because SetMemoLines hides the change; the callers do that.
// Without a template object the text stays as it is.
void TZMLEditF::RewriteConfig() {
  TZML *object = Object();
  if (object == nullptr)
    return;
  QStringList lines = MemoLines();
  object->ApplyConfigToLines(lines, cfg_);
  const int position = SourceMemo->textCursor().position();
  SetMemoLines(lines);
  QTextCursor c = SourceMemo->textCursor();
  // The rewritten text may be shorter than before, so the old position is limited to its end. The
  // character count includes the final paragraph separator: a text of 100 characters counts 101,
  // and 100 is the last valid position.
  c.setPosition(std::min(position, int(SourceMemo->document()->characterCount()) - 1));
  SourceMemo->setTextCursor(c);
}

void TZMLEditF::FontPlus() {
  if (readOnly_)
    return;
  // The step starts from the size the preview really uses, which is already clamped: a stored 0 is
  // shown as 1 and becomes 2. The text must be rewritten before Preview, which renders the memo's
  // lines.
  cfg_.FontSize = HTMLViewer->document()->defaultFont().pointSize() + 1;
  RewriteConfig();
  modified_ = true;
  ApplyPreviewSettings();
  Preview();
  UpdateState();
}

void TZMLEditF::FontMinus() {
  if (readOnly_)
    return;
  // Stops at 1, the smallest size a font can take; a further press leaves the size there.
  cfg_.FontSize = std::max(1, HTMLViewer->document()->defaultFont().pointSize() - 1);
  RewriteConfig();
  modified_ = true;
  ApplyPreviewSettings();
  Preview();
  UpdateState();
}

void TZMLEditF::SetWithoutGreys(bool on) {
  if (readOnly_)
    return;
  // The flag is kept apart from cfg_, so it outlasts a Refresh, which replaces cfg_ from the text;
  // Open resets it.
  withoutGreys_ = on;
  RewriteConfig();
  modified_ = true;
  ApplyPreviewSettings();
  Preview();
  UpdateState();
}

void TZMLEditF::Properties() {
  if (readOnly_)
    return;
  if (setF_ == nullptr)
    setF_ = new TZMLSetF(this);
  TZML *object = Object();
  // The dialog writes to cfg_ only on OK, so a cancelled run leaves the settings and the text
  // untouched. Without a template object the number 0 is passed, which the dialog treats as a
  // system document.
  if (setF_->Execute(HTMLViewer->document()->defaultFont().family(), cfg_,
                     object != nullptr ? object->DocumentNumber() : 0) != QDialog::Accepted)
    return;
  RewriteConfig();
  modified_ = true;
  ApplyPreviewSettings();
  Preview();
  UpdateState();
}

// Here the text wins over cfg_: settings typed by hand into the source take effect in the preview.
// If they cannot be read, the old settings and the old page both stay.
void TZMLEditF::Refresh() {
  TZML *object = Object();
  if (object == nullptr)
    return;
  try {
    cfg_ = object->LoadConfigFromLines(MemoLines());
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return;
  }
  ApplyPreviewSettings();
  Preview();
}

// True only if the whole template renders without an Error and all its tags are known. A failed
// render shows its own message first, so the user sees the cause before the callers ask whether to
// save anyway.
bool TZMLEditF::RenderCheck() {
  TZML *object = Object();
  if (object == nullptr)
    return false;
  TZMLCfg cfg = cfg_;
  try {
    object->Render(TZML::Check, TZML::FromLines, file_, MemoLines(), cfg, true, {});
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return false;
  }
  return object->AllTagsKnown();
}

void TZMLEditF::WriteMemo(const QString &file) {
  WriteTemplateLines(file, MemoLines());
}

// The outcome tells reject whether the editor may close: Cancelled keeps it open, while NotSaved,
// the answer "No" to saving a template with errors, lets it close without the changes. A failed
// write also gives Cancelled, so the text is not lost. The read-only test is needed here because
// Ctrl+S calls this whatever the state of the button.
TZMLEditF::SaveOutcome TZMLEditF::Save() {
  if (readOnly_)
    return NotSaved;
  if (!RenderCheck()) {
    const int answer =
        ConfirmMsg(QStringLiteral("Makieta zawiera błędy. Zapisać mimo to?"), MbYesNoCancel | MbDefButton3);
    if (answer == IdCancel)
      return Cancelled;
    if (answer == IdNo)
      return NotSaved;
  }
  TZML *object = Object();
  try {
    WriteMemo(file_);
    if (object != nullptr)
      cfg_ = object->LoadConfigFromFile(file_);
    // The memo is filled again from the file, so that it shows what was really stored. This also
    // puts the cursor back to the start and ends the undo history.
    QStringList lines = ReadTemplateLines(file_);
    if (!lines.isEmpty() && lines.constLast().isEmpty())
      lines.removeLast();
    SetMemoLines(lines);
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return Cancelled;
  }
  modified_ = false;
  UpdateState();
  Refresh();
  return Saved;
}

// Has no read-only test on purpose of use: a standard template can be stored as a new variant this
// way. Questions come before any change, so declining one of them leaves file_, cfg_ and the text
// as they were.
void TZMLEditF::SaveAs() {
  if (!RenderCheck() &&
      ConfirmMsg(QStringLiteral("Makieta zawiera błędy. Zapisać mimo to?"), MbYesNo | MbDefButton2) != IdYes)
    return;
  if (saveAsF_ == nullptr)
    saveAsF_ = new TZMLSaveAsF(this);
  QString path;
  if (saveAsF_->Execute(file_, QStringLiteral("Zapisz jako"), path) != QDialog::Accepted)
    return;
  if (QFileInfo::exists(path) &&
      ConfirmMsg(QStringLiteral("Plik o nazwie ") + QFileInfo(path).fileName().toUpper() +
                     QStringLiteral(" już istnieje.\r\nCzy chcesz go zamienić?"),
                 MbYesNo | MbDefButton2) != IdYes)
    return;
  file_ = path;
  // The description belongs to the settings, so it must go through cfg_ and RewriteConfig into the
  // text before the memo is written.
  cfg_.Description = saveAsF_->OpisEdit->text();
  RewriteConfig();
  try {
    WriteMemo(file_);
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return;
  }
  modified_ = false;
  // file_ now names the new template, so the read-only state and the title are worked out again.
  UpdateState();
  ApplyPreviewSettings();
  Preview();
}

// Closing the window and Escape come here too, as QDialog routes both through reject, so unsaved
// changes are asked about on those ways as well. "Yes" closes the editor unless Save reports
// Cancelled; "No" drops the changes.
void TZMLEditF::reject() {
  if (modified_ && !readOnly_) {
    const int answer =
        ConfirmMsg(QStringLiteral("Makieta została zmieniona. Chcesz zapamiętać zmiany?"), MbYesNoCancel);
    if (answer == IdCancel)
      return;
    if (answer == IdYes && Save() == Cancelled)
      return;
  }
  QDialog::reject();
}

void TZMLEditF::InsertText(const QString &text, bool block, const QString &selectAfter) {
  if (readOnly_ || text.isEmpty())
    return;
  QTextCursor c = SourceMemo->textCursor();
  const QString all = SourceMemo->toPlainText();
  const Insertion r = InsertSnippet(all, c.selectionStart(), c.selectionEnd(), text, block, selectAfter);
  // Through the cursor, so the insertion can be undone.
  const int start = c.selectionStart();
  // InsertSnippet returns the whole new text, from which only the inserted part is cut; this
  // relies on the text around the selection being unchanged. With 100 characters, 10 to 15
  // selected and a snippet of 8, the new text has 103, and 103 - 100 + 5 = 8 characters are taken
  // from position 10.
  const QString inserted = r.text.mid(start, r.text.size() - all.size() + (c.selectionEnd() - start));
  c.insertText(inserted);
  // The selection is given in positions of the new text, so it can be set only after the
  // insertion.
  c.setPosition(r.selectionStart);
  c.setPosition(r.selectionEnd, QTextCursor::KeepAnchor);
  SourceMemo->setTextCursor(c);
}

void TZMLEditF::InsertTag(const QString &caption) {
  InsertText(TagItemText(caption), false);
}

void TZMLEditF::InsertLoop(const QString &kindName) {
  // Menu captions can carry "&" as the shortcut mark, which must not reach the snippet. remove
  // works in place, hence the copy.
  QString name = kindName;
  InsertText(LoopSnippet(name.remove(QLatin1Char('&'))), true);
}

// The placeholder is passed as the text to select after the insertion, so that the user can type
// the field's name straight over it.
void TZMLEditF::InsertCondition(bool logicalField) {
  InsertText(ConditionSnippet(logicalField), true, ConditionPlaceholder(logicalField));
}

void TZMLEditF::InsertFunction(const QString &caption) {
  InsertText(FunctionSnippet(caption), false);
}

// With fromStart the dialog is shown first: OK searches from the top, "&Następny" from the cursor
// on. Without it the last text is searched for again and no dialog appears. When nothing is found,
// the cursor and selection stay as they are.
void TZMLEditF::FindText(bool fromStart) {
  if (findF_ == nullptr)
    findF_ = new TZMLFindF(nullptr);
  int result = QDialog::Accepted;
  if (fromStart) {
    result = findF_->exec();
    if (result != QDialog::Accepted && result != TZMLFindF::Retry)
      return;
  }
  const QTextCursor c = SourceMemo->textCursor();
  // Starts one character after the start of the selection, so the match just found is not found
  // again: a match at 40 continues from 41. result is Accepted even when no dialog was shown,
  // which is why fromStart is tested as well.
  const int from = (result == QDialog::Accepted && fromStart) ? 0 : c.selectionStart() + 1;
  const int at = FindTemplateText(SourceMemo->toPlainText(), findF_->Text(), from);
  if (at < 0)
    return;
  QTextCursor m = SourceMemo->textCursor();
  m.setPosition(at);
  m.setPosition(at + int(findF_->Text().size()), QTextCursor::KeepAnchor);
  SourceMemo->setTextCursor(m);
}

// Does nothing until the search dialog has been opened once, because its field holds the text to
// look for.
void TZMLEditF::FindNext() {
  if (findF_ != nullptr)
    FindText(false);
}

void TZMLEditF::DeleteLine() {
  if (readOnly_)
    return;
  QTextCursor c = SourceMemo->textCursor();
  const QTextBlock block = c.block();
  if (block.next().isValid()) {
    // Selecting up to the start of the next line takes the line's own break along, so no blank
    // line is left.
    c.setPosition(block.position());
    c.setPosition(block.next().position(), QTextCursor::KeepAnchor);
  } else {
    // The last line takes the break in front of it.
    c.setPosition(block.previous().isValid() ? block.position() - 1 : block.position());
    // A block's length counts its separator, which is left out here. In "ab" and "cd" on two
    // lines, the last block starts at 3 with length 3, so 2 to 5 is removed: the break and "cd". A
    // single line is only emptied.
    c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  }
  c.removeSelectedText();
}

// The tests run from left to right, so the starter is called only if there is a page and a starter
// is set; each failure gives the same message.
void TZMLEditF::ShowTranslatedSource() {
  if (previewPage_.isEmpty() || !StartTextEditor || !StartTextEditor(previewPage_))
    ErrorMsg(QStringLiteral("Uruchomienie notatnika jest niemożliwe."), true, QStringLiteral("Błąd"));
}

// Returns true when the key was used, which tells both callers to stop its further handling.
// Shortcuts that work on the text apply only while the source tab is current; on the preview they
// fall through to false.
bool TZMLEditF::KeyPressed(QKeyEvent *event) {
  // Other modifier bits, such as the one for the numeric keypad, are masked out, since the
  // comparisons below need exact matches.
  const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int key = event->key();
  const bool source = Pages->currentIndex() == 0;
  if (key == Qt::Key_F1 && mods == Qt::NoModifier) {
    if (ListHooks().callHelp)
      ListHooks().callHelp(kHelpContext);
  } else if (key == Qt::Key_F3 && mods == Qt::ControlModifier) {
    if (ListHooks().runCalculator)
      ListHooks().runCalculator();
  } else if (key == Qt::Key_F3 && mods == Qt::AltModifier) {
    if (source)
      SourceMenu->popup(SourceMemo->mapToGlobal(QPoint(0, 0)));
    else
      PreviewMenu->popup(HTMLViewer->mapToGlobal(QPoint(0, 0)));
  } else if (key == Qt::Key_F4 && !(mods & Qt::AltModifier)) {
    // Any F4 without Alt opens the properties; Alt+F4 is left alone because it closes the window.
    Properties();
  } else if (key == Qt::Key_F5 && mods == Qt::NoModifier) {
    setWindowState(windowState() ^ Qt::WindowMaximized);
  } else if (key == Qt::Key_S && mods == Qt::ControlModifier) {
    Save();
  } else if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
    // With Shift held, Qt reports Tab as Backtab, so both are tested; with two tabs, forward and
    // backward come to the same switch.
    Pages->setCurrentIndex(source ? 1 : 0);
  } else if (source && key == Qt::Key_Backspace && mods == Qt::AltModifier) {
    SourceMemo->undo();
  } else if (source && ((key == Qt::Key_F && mods == Qt::ControlModifier) ||
                        (key == Qt::Key_F3 && mods == Qt::NoModifier))) {
    FindText(true);
  } else if (source && key == Qt::Key_L && mods == Qt::ControlModifier) {
    FindNext();
  } else if (source && key == Qt::Key_Y && mods == Qt::ControlModifier) {
    DeleteLine();
  } else {
    return false;
  }
  return true;
}

// Returning true keeps a used key from the text widgets, which would otherwise act on it as well,
// for example on Ctrl+Y.
bool TZMLEditF::eventFilter(QObject *watched, QEvent *event) {
  if ((watched == SourceMemo || watched == HTMLViewer) && event->type() == QEvent::KeyPress &&
      KeyPressed(static_cast<QKeyEvent *>(event)))
    return true;
  return QDialog::eventFilter(watched, event);
}

// Handles the shortcuts when the focus is elsewhere, such as on a toolbar button. Unused keys go
// on to QDialog, which needs them for Escape.
void TZMLEditF::keyPressEvent(QKeyEvent *event) {
  if (!KeyPressed(event))
    QDialog::keyPressEvent(event);
}

} // namespace dz
