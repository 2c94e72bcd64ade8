/*
 * Shows a printout's HTML page files in a window and gives the commands to page, resize, save,
 * edit, export and print them. ShowDocument takes the kind, page count and first file; after that
 * PageFile, CurrentPage and Pages say what is shown. The paging methods change these and then call
 * LoadCurrentFile, which reads the file into the viewer with the kind's page settings. Printing,
 * PDF and mail run through command members that can be unset, and UpdateCommandStates and
 * ArrangeMailButtons set buttons by them. While it exists, the window also serves the program's
 * PDF printing hooks; closing it saves placement and page settings and deletes the preview files.
 */
#include "documents/ui/browse_window.h"

#include "documents/zml_registry.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "lists/list_hooks.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/detached_program.h"
#include "platform/error.h"
#include "platform/printers.h"
#include "printing/ui/pdf_file_dialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace dz {

namespace {

// The PDF export keeps its folder under the same section and "SaveDir" key, so saving a page and
// exporting a PDF each start in the folder last used by either.
const QString kSection = QStringLiteral("BrowseF");
// The lower limit of the Minus button: a step from 7 to 6 is allowed and switches the button off.
// The upper limit is left to CheckFontSize in plusClick.
constexpr int kSmallestFont = 6;

QString HomeFolder() {
  return QDir::homePath();
}

bool IsMailKind(int kind) {
  return kind == 270 || kind == 774;
}

// Sizes the page sets itself (a list's table, a column's font) take the steps the user took from
// the kind's size, as the default font does.
void ShiftOwnFontSizes(QTextDocument &doc, int steps) {
  if (steps == 0)
    return;
  // The new sizes are collected before one is applied, because merging a format can split or join
  // fragments under the running iterator. The stored positions stay valid, since a format change
  // moves no text.
  struct Run {
    int position, length;
    qreal size;
  };
  std::vector<Run> runs;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      // Text without a size of its own follows the default font, which already has the user's
      // size; shifting it too would count the steps twice. With 2 steps an own size of 8 becomes
      // 10; with -4 steps a size of 3 stops at 1.
      if (fragment.isValid() && fragment.charFormat().hasProperty(QTextFormat::FontPointSize))
        runs.push_back({fragment.position(), fragment.length(),
                        std::max<qreal>(1, fragment.charFormat().fontPointSize() + steps)});
    }
  for (const Run &r : runs) {
    QTextCursor c(&doc);
    c.setPosition(r.position);
    c.setPosition(r.position + r.length, QTextCursor::KeepAnchor);
    // This format holds nothing but the size, so the merge keeps bold, colour and font name as the
    // page set them.
    QTextCharFormat sized;
    sized.setFontPointSize(r.size);
    c.mergeCharFormat(sized);
  }
}

} // namespace

// The order of the calls matters: the popup menu takes icons and actions from the toolbar's
// buttons, and InstallPrinting has to set the print commands before the button states are worked
// out from them.
TBrowseF::TBrowseF(Settings *settings, QWidget *parent)
    : QMainWindow(parent), settings_(settings), pdfDialog_(std::make_unique<PdfFileDialog>(this)) {
  setObjectName(QStringLiteral("BrowseF"));
  setWindowTitle(QStringLiteral("Przegląd wydruku"));

  HTMLViewer = new PageViewer(this);
  HTMLViewer->setObjectName(QStringLiteral("HTMLViewer"));
  // A click on a link must not load another page into the viewer: its content has to stay the one
  // PageFile names.
  HTMLViewer->setOpenLinks(false);
  HTMLViewer->setOpenExternalLinks(false);
  HTMLViewer->setTextInteractionFlags(Qt::NoTextInteraction);
  // Lines break between words only, as on paper (FitTablesToPage): a narrow column widens to its
  // longest word instead of splitting it.
  HTMLViewer->setWordWrapMode(QTextOption::WordWrap);
  HTMLViewer->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll bar that came and went with the page's length would change the width and lay a long
  // page out twice.
  HTMLViewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The room around the page is paper too.
  HTMLViewer->setAutoFillBackground(true);
  HTMLViewer->setBackgroundRole(QPalette::Base);
  // The viewer and its viewport are filtered so that HandleKey sees a key before the viewer can
  // use it for scrolling.
  HTMLViewer->installEventFilter(this);
  HTMLViewer->viewport()->installEventFilter(this);
  setCentralWidget(HTMLViewer);

  BuildToolBar();
  BuildPopupMenu();
  connect(HTMLViewer, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { PopupMenu->popup(HTMLViewer->viewport()->mapToGlobal(at)); });

  QStatusBar *bar = statusBar();
  // The panels show the document's name, the page position and, during a print run, its progress.
  const int widths[3] = {200, 140, 50};
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(bar);
    StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    StatusPanels[i]->setMinimumWidth(ScaleToScreen(widths[i]));
    bar->addWidget(StatusPanels[i]);
  }

  // The program's PDF hooks, for the preview's own printouts and every other one.
  PdfPrinting &hooks = ProgramPdfPrinting();
  // The hooks receive the dialog and settings as plain pointers, and the two print hooks below
  // capture this window. The destructor has to take them back.
  hooks.SetAsker(pdfDialog_.get());
  hooks.SetSettings(settings_);
  // The printer list is read at the time of the call, so an index is looked up in the current
  // list; one outside it gives an empty name.
  hooks.SetPrinterNames([](int index) {
    const QStringList names = AvailablePrinters();
    return index >= 0 && index < names.size() ? names[index] : QString();
  });
  // Lets other printouts use the same PDF handling. The target file is read after BeginPdfPrinting
  // has run, and is what the caller gets back.
  PrintHooks().beginPdfPrinting = [this](int printerIndex, const QString &documentName) {
    BeginPdfPrinting(printerIndex, documentName);
    return ProgramPdfPrinting().TargetFile();
  };
  PrintHooks().endPdfPrinting = [this](int printerIndex, bool printed) {
    EndPdfPrinting(printerIndex, printed);
  };

  // An empty result means cancelled, which SaveBtnClick relies on. The dialog itself asks before
  // an existing file is overwritten; SaveBtnClick does not ask again.
  AskSaveFile = [this](const QString &proposed) {
    QFileDialog d(this);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("htm"));
    d.setNameFilter(QStringLiteral("pliki HTM (*.htm *.HTM)"));
    d.setOption(QFileDialog::DontConfirmOverwrite, false);
    d.setDirectory(QFileInfo(proposed).absolutePath());
    d.selectFile(QFileInfo(proposed).fileName());
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().constFirst()
                                                                         : QString();
  };
  // False, for want of a command or because the start failed, makes Edytuj1Click fall back to the
  // editor named in the settings.
  StartTextEditor = [](const QString &file) {
    const QStringList command = TextEditorCommand(file);
    return !command.isEmpty() && StartDetachedProgram(command.constFirst(), command.mid(1));
  };

  InstallPrinting();
  UpdateCommandStates();
  ArrangeMailButtons();
}

// Unhooks what would point into the destroyed window. The printer name callback may stay, as it
// captures nothing.
TBrowseF::~TBrowseF() {
  PdfPrinting &hooks = ProgramPdfPrinting();
  hooks.SetAsker(nullptr);
  hooks.SetSettings(nullptr);
  PrintHooks().beginPdfPrinting = nullptr;
  PrintHooks().endPdfPrinting = nullptr;
}

void TBrowseF::BuildToolBar() {
  ToolBar = addToolBar(QStringLiteral("Przegląd wydruku"));
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setMovable(false);
  ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  QStyle *s = style();

  NameComboBox = new QComboBox(ToolBar);
  NameComboBox->setObjectName(QStringLiteral("NameComboBox"));
  NameComboBox->setToolTip(QStringLiteral("Wybór dokumentu"));
  NameComboBox->setMinimumContentsLength(24);
  NameComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  NameComboBox->installEventFilter(this);
  ToolBar->addWidget(NameComboBox);
  // The activated signal comes from the user's choice and not from setCurrentIndex, so the paging
  // methods can move the list without loading a page a second time.
  connect(NameComboBox, &QComboBox::activated, this,
          [this] { Guarded(this, [this] { NameComboBoxChange(); }); });

  auto button = [&](const char *name, const QString &hint, QStyle::StandardPixmap picture,
                    std::function<void()> handler) {
    QAction *a = ToolBar->addAction(s->standardIcon(picture), hint);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [this, a, handler] {
      if (a->isEnabled())
        Guarded(this, handler);
    });
    return a;
  };
  PrevBtn = button("PrevBtn", QStringLiteral("Poprzednia strona"), QStyle::SP_ArrowLeft,
                   [this] { PrevBtnClick(); });
  NextBtn =
      button("NextBtn", QStringLiteral("Następna strona"), QStyle::SP_ArrowRight, [this] { NextBtnClick(); });
  Plus = button("Plus", QStringLiteral("Powiększ czcionkę"), QStyle::SP_ArrowUp, [this] { plusClick(); });
  Minus =
      button("Minus", QStringLiteral("Pomniejsz czcionkę"), QStyle::SP_ArrowDown, [this] { minusClick(); });
  RefreshBtn = button("RefreshBtn", QStringLiteral("Odswież (Ctrl+F5)"), QStyle::SP_BrowserReload,
                      [this] { RefreshBtnClick(); });
  // The command member is looked up at the click instead of being copied here, because
  // InstallPrinting, or an owner of the window, assigns it after the toolbar is built.
  UstawWydruk = button("UstawWydruk", QStringLiteral("Ustawienia drukarki"), QStyle::SP_ComputerIcon, [this] {
    if (PrinterSetupCommand)
      PrinterSetupCommand();
  });
  UstawPodglad =
      button("UstawPodglad", QStringLiteral("Właściwości"), QStyle::SP_FileDialogDetailedView, [this] {
        if (PropertiesCommand)
          PropertiesCommand();
      });
  SaveBtn = button("SaveBtn", QStringLiteral("Zapisz wydruk jako ..."), QStyle::SP_DialogSaveButton,
                   [this] { SaveBtnClick(); });
  SendBtn = button("SendBtn", QStringLiteral("Wyślij jako e-mail"), QStyle::SP_MessageBoxInformation, [this] {
    if (SendCommand)
      SendCommand();
  });
  SendAllBtn = button("SendAllBtn", QStringLiteral("Wyślij jako e-mail do poszczególnych kontrahentów"),
                      QStyle::SP_DirHomeIcon, [this] {
                        if (SendAllCommand)
                          SendAllCommand();
                      });
  NotatnikBtn =
      button("NotatnikBtn", QStringLiteral("Edytuj"), QStyle::SP_FileIcon, [this] { Edytuj1Click(); });
  WordBtn = button("WordBtn", QStringLiteral("Eksportuj do edytora tekstu"),
                   QStyle::SP_FileDialogContentsView, [this] { WordBtnClick(); });
  btnPDF =
      button("btnPDF", QStringLiteral("Eksportuj do pliku w formacie PDF"), QStyle::SP_DriveFDIcon, [this] {
        if (PdfCommand)
          PdfCommand();
      });
  ToolBar->addSeparator();
  // The two print buttons keep their captions and their raised look.
  auto captioned = [&](QAction *a, const QString &caption) {
    a->setIcon(QIcon());
    a->setText(caption);
    if (auto *b = qobject_cast<QToolButton *>(ToolBar->widgetForAction(a))) {
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
      b->setAutoRaise(false);
    }
  };
  Drukuj = button("Drukuj", QStringLiteral("Drukuj aktualny dokument (Alt D, Ctrl P)"), QStyle::SP_CustomBase,
                  [this] {
                    if (PrintCommand)
                      PrintCommand();
                  });
  captioned(Drukuj, QStringLiteral("&Drukuj"));
  DrukujAll =
      button("DrukujAll", QStringLiteral("Drukuj wszystkie dokumenty"), QStyle::SP_CustomBase, [this] {
        if (PrintAllCommand)
          PrintAllCommand();
      });
  captioned(DrukujAll, QStringLiteral("Drukuj &wszystko"));
  // Stays off until ShowFirstPage finds documents in the list; UpdateCommandStates does not handle
  // this button.
  DrukujAll->setEnabled(false);
}

void TBrowseF::BuildPopupMenu() {
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  // An entry with a button triggers that button's action, so it runs the same guarded handler, and
  // a disabled button makes the entry do nothing. Passing nullptr leaves the entry to be connected
  // by the caller, as for miSaveAll.
  auto item = [this](const char *name, const QString &caption, QAction *button) {
    QAction *a = PopupMenu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (button != nullptr) {
      a->setIcon(button->icon());
      connect(a, &QAction::triggered, button, &QAction::trigger);
    }
    return a;
  };
  miDrukuj = item("miDrukuj", QStringLiteral("&Drukuj"), Drukuj);
  miDrukujAll = item("miDrukujAll", QStringLiteral("Drukuj &wszystko"), DrukujAll);
  PopupMenu->addSeparator();
  miPDF = item("miPDF", QStringLiteral("Eksportuj jako PDF"), btnPDF);
  Eksportdoedytoratekstu1 =
      item("Eksportdoedytoratekstu1", QStringLiteral("Eksportuj do edytora tekstu"), WordBtn);
  Edytuj1 = item("Edytuj1", QStringLiteral("Edytuj"), NotatnikBtn);
  miSendAll =
      item("miSendAll", QStringLiteral("Wyślij jako e-mail do poszczególnych kontrahentów"), SendAllBtn);
  Wylijjakoemail1 = item("Wylijjakoemail1", QStringLiteral("Wyślij jako e-mail"), SendBtn);
  miSaveAll = item("miSaveAll", QStringLiteral("Zapisz na dysku wszystkie dokumenty"), nullptr);
  connect(miSaveAll, &QAction::triggered, this, [this] {
    if (SaveAllCommand)
      Guarded(this, SaveAllCommand);
  });
  Zapisznadysku1 = item("Zapisznadysku1", QStringLiteral("Zapisz na dysku"), SaveBtn);
  Wla1 = item("Wla1", QStringLiteral("Właściwości"), UstawPodglad);
  Drukarka1 = item("Drukarka1", QStringLiteral("Drukarka"), UstawWydruk);
  Od1 = item("Od1", QStringLiteral("Odśwież"), RefreshBtn);
  Zmniejszczcionk1 = item("Zmniejszczcionk1", QStringLiteral("Zmniejsz czcionkę"), Minus);
  Powikszczcionk1 = item("Powikszczcionk1", QStringLiteral("Powiększ czcionkę"), Plus);
  // Button states change while the user pages without the menu being told, so they are copied just
  // before it opens.
  connect(PopupMenu, &QMenu::aboutToShow, this, [this] {
    miDrukuj->setEnabled(Drukuj->isEnabled());
    miDrukujAll->setEnabled(DrukujAll->isEnabled());
    for (auto [entry, button] :
         {std::pair{miPDF, btnPDF}, std::pair{Eksportdoedytoratekstu1, WordBtn},
          std::pair{Edytuj1, NotatnikBtn}, std::pair{miSendAll, SendAllBtn},
          std::pair{Wylijjakoemail1, SendBtn}, std::pair{Zapisznadysku1, SaveBtn},
          std::pair{Wla1, UstawPodglad}, std::pair{Drukarka1, UstawWydruk}, std::pair{Od1, RefreshBtn},
          std::pair{Zmniejszczcionk1, Minus}, std::pair{Powikszczcionk1, Plus}})
      entry->setEnabled(button->isEnabled());
    // With no button to copy from, the entry keeps the state ArrangeMailButtons gave it; here it
    // can be switched off but not on again.
    miSaveAll->setEnabled(miSaveAll->isEnabled() && SaveAllCommand != nullptr);
  });
}

// ---------------------------------------------------------------- page settings

void TBrowseF::SetPageDefaults(int kind, int left, int right, int top, int bottom, int orientation,
                               const QString &fontName, int fontSize, int lightShade, int mediumShade,
                               int darkShade, int lineShade, bool noGreys) {
  page_.SetPageDefaults(kind, left, right, top, bottom, orientation, fontName, fontSize, lightShade,
                        mediumShade, darkShade, lineShade, noGreys);
  // A new printout starts with an empty document list, so this has to come before the AddDocument
  // calls or their items are lost.
  NameComboBox->clear();
}

void TBrowseF::LoadPageSettings(int kind) {
  page_.LoadPageSettings(kind);
}

void TBrowseF::SavePageSettings(int kind) {
  page_.SavePageSettings(kind);
}

void TBrowseF::ErasePageSettings(int kind) {
  page_.ErasePageSettings(kind);
}

QString TBrowseF::DocumentName(int kind) {
  // An own document is named by the registry; Print.ini keeps the table's name as its section.
  return ShownDocumentName(kind);
}

void TBrowseF::CheckOrientation(int kind, int orientation) const {
  page_.CheckOrientation(kind, orientation);
}

void TBrowseF::CheckFontSize(int kind, int size) const {
  page_.CheckFontSize(kind, size);
}

int TBrowseF::CountPageFiles(const QString &file) {
  // The dz:: is needed: inside the class the plain name finds this member, which would then call
  // itself without end. The same holds for ReadDocumentTitle.
  return dz::CountPageFiles(file);
}

QString TBrowseF::ReadDocumentTitle(const QString &file) {
  return dz::ReadDocumentTitle(file);
}

void TBrowseF::BeginPdfPrinting(int printerIndex, const QString &documentName) {
  ProgramPdfPrinting().BeginPdfPrinting(printerIndex, documentName);
}

void TBrowseF::EndPdfPrinting(int printerIndex, bool printed) {
  ProgramPdfPrinting().EndPdfPrinting(printerIndex, printed);
}

// ---------------------------------------------------------------- showing

void TBrowseF::AddDocument(const QString &item) {
  // Documents have to be added before ShowDocument, which decides from the list's count whether to
  // open its first item and which of the list's commands to enable.
  NameComboBox->addItem(item);
}

// Takes over a new printout and shows its first page, whether the window is hidden or already
// open. The file name is returned unchanged.
QString TBrowseF::ShowDocument(int kind, int pages, const QString &fileName, uint16_t flags) {
  Hourglass busy;
  Flags = flags;
  UpdateHeaderText();
  Kind = kind;
  Pages = pages;
  // Pages changes when the user pages into another document; this copy keeps the count the run was
  // opened with, by which PrintRun tells a run without counted pages.
  InitialPages = pages;
  PageFile = fileName;
  ArrangeMailButtons();
  // Opened from a modal window (the report window, a dialog) the preview must take the input
  // itself, or it would show but stay blocked behind that window.
  QWidget *modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != this && windowModality() == Qt::NonModal) {
    // Qt applies a changed modality when a window is next shown, so a visible one has to be hidden
    // first. That also sends it down the branch that shows it again.
    if (isVisible())
      hide();
    setWindowModality(Qt::ApplicationModal);
  }
  if (isVisible()) {
    ShowFirstPage();
    raise();
    activateWindow();
    HTMLViewer->setFocus();
  } else {
    // On screen first, so that the page is laid out once, at the viewer's own width.
    RestorePlacement();
    // RestorePlacement shows the window itself when it places it for a new user, and returns
    // without showing it otherwise.
    if (!isVisible())
      show();
    ShowFirstPage();
    UpdateHeaderText();
    HTMLViewer->setFocus();
  }
  return fileName;
}

// Read again for a new document, so that a change of firm reaches the header PrintRun prints;
// without a FirmName function the header is empty.
void TBrowseF::UpdateHeaderText() {
  HeaderText = FirmName ? FirmName() : QString();
}

// Renders PageFile with the current page settings and scrolls to the top. It leaves the page
// number and button states alone, so callers set PageFile first and update those themselves.
void TBrowseF::LoadCurrentFile() {
  const PageSettings &s = page_.Current();
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  const int marginWidth = ScreenMargin(s.left, dpi);
  const int marginHeight = ScreenMargin(s.top, dpi);
  const QString folder = QFileInfo(PageFile).absolutePath();
  // The viewer's own document takes each page: emptied first, so that the font and margins cost
  // nothing, then one parse and one layout. A margin set on the page itself would lay it out
  // again, so the document's margin is the smaller one and the viewport's margins add the rest.
  QTextDocument *doc = HTMLViewer->document();
  doc->clear();
  QFont font(s.fontName);
  // QFont refuses a point size of zero or less, so 1 is the floor.
  font.setPointSize(std::max(1, s.fontSize));
  doc->setDefaultFont(font);
  // For margins of 40 by 30 pixels the document gets 30 on its sides and the viewport adds 10 by
  // 0.
  const int common = std::min(marginWidth, marginHeight);
  doc->setDocumentMargin(common);
  HTMLViewer->SetPageMargins(marginWidth - common, marginHeight - common);
  // The closing slash makes relative names resolve inside the folder; without it the folder's own
  // name would be replaced by them.
  doc->setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
  HTMLViewer->setSearchPaths({folder});
  doc->setHtml(PageHtmlForLayout(ReadPageFile(PageFile)));
  // Has to follow setHtml, as it changes the parsed text. With a default size of 10 and a current
  // one of 12 the page's own sizes grow by 2.
  ShiftOwnFontSizes(*doc, s.fontSize - page_.Defaults().fontSize);
  HTMLViewer->verticalScrollBar()->setValue(0);
  shown_ = doc;
}

// Tells whether the list can lead on to another document; a disabled or empty list counts as none.
bool TBrowseF::ListEnabled() const {
  return NameComboBox->isEnabled() && NameComboBox->count() > 0;
}

void TBrowseF::ShowFirstPage() {
  StatusPanels[0]->clear();
  StatusPanels[1]->clear();
  PrevBtn->setEnabled(false);
  NextBtn->setEnabled(false);
  NameComboBox->setEnabled(NameComboBox->count() > 0);
  DrukujAll->setEnabled(NameComboBox->isEnabled() && PrintAllCommand != nullptr);
  if (NameComboBox->count() > 0) {
    // Selecting by code does not raise the activated signal, so the change is handled by the
    // direct call that follows.
    NameComboBox->setCurrentIndex(0);
    NameComboBoxChange();
  } else {
    LoadCurrentFile();
  }
  CurrentPage = 1;
  StatusPanels[0]->setText(DocumentName(Kind));
  StatusPanels[1]->setText(PageStatusText(CurrentPage, Pages, 1));
  // Forward is possible within the document or, from a single page, to the next document of the
  // list.
  NextBtn->setEnabled(Pages > 1 ||
                      (ListEnabled() && NameComboBox->currentIndex() < NameComboBox->count() - 1));
  Minus->setEnabled(page_.Current().fontSize > kSmallestFont);
}

// Shows the first page of the chosen document. The current PageFile serves as the starting point
// from which SelectDocumentFile finds the item's file, so it has to be set already.
void TBrowseF::NameComboBoxChange() {
  const int index = NameComboBox->currentIndex();
  PageFile = SelectDocumentFile(PageFile, NameComboBox->itemText(index));
  LoadCurrentFile();
  CurrentPage = 1;
  StatusPanels[0]->setText(DocumentName(Kind));
  StatusPanels[1]->setText(PageStatusText(1, Pages, 2));
  PrevBtn->setEnabled(ListEnabled() && index > 0);
  NextBtn->setEnabled(Pages > 1 || (ListEnabled() && index < NameComboBox->count() - 1));
}

// On page 3 of 3 in the first of two documents Next stays on, because the list has another
// document; in the last document it goes off.
void TBrowseF::UpdatePagingButtons() {
  const int index = NameComboBox->currentIndex();
  PrevBtn->setEnabled(CurrentPage > 1 || (ListEnabled() && index > 0));
  NextBtn->setEnabled(CurrentPage < Pages || (ListEnabled() && index < NameComboBox->count() - 1));
  StatusPanels[1]->setText(PageStatusText(CurrentPage, Pages, 2));
}

void TBrowseF::NextBtnClick() {
  // Ctrl+Right calls this directly, past the button, so the button's state has to be checked here
  // as the end-of-printout test.
  if (!NextBtn->isEnabled())
    return;
  // Counting up first shows whether the document is used up. From page 3 of 3 the number becomes
  // 4, so the next document opens at page 1; from page 2 it becomes 3 and the page file changes.
  ++CurrentPage;
  const int index = NameComboBox->currentIndex();
  if (CurrentPage > Pages && ListEnabled() && index < NameComboBox->count() - 1) {
    NameComboBox->setCurrentIndex(index + 1);
    PageFile = SelectDocumentFile(PageFile, NameComboBox->currentText());
    CurrentPage = 1;
    // Counted after PageFile has moved to the new document, as documents of one run can differ in
    // length.
    Pages = CountPageFiles(PageFile);
    StatusPanels[0]->setText(DocumentName(Kind));
  } else {
    PageFile = SelectPageFile(PageFile, CurrentPage);
  }
  LoadCurrentFile();
  UpdatePagingButtons();
}

void TBrowseF::PrevBtnClick() {
  if (!PrevBtn->isEnabled())
    return;
  // The reverse of NextBtnClick: from page 1 the number becomes 0, so the previous document opens
  // at its last page.
  --CurrentPage;
  if (CurrentPage > 0) {
    PageFile = SelectPageFile(PageFile, CurrentPage);
  } else if (NameComboBox->currentIndex() > 0) {
    NameComboBox->setCurrentIndex(NameComboBox->currentIndex() - 1);
    PageFile = SelectDocumentFile(PageFile, NameComboBox->currentText());
    Pages = CountPageFiles(PageFile);
    CurrentPage = Pages;
    // A document without page files counts 0 pages. PageFile then stays the document's own file
    // and CurrentPage stays 0, from which NextBtnClick still reaches the next document.
    if (CurrentPage > 0)
      PageFile = SelectPageFile(PageFile, CurrentPage);
    StatusPanels[0]->setText(DocumentName(Kind));
  }
  LoadCurrentFile();
  UpdatePagingButtons();
}

void TBrowseF::plusClick() {
  PageSettings &s = page_.Current();
  // Checked before the change, so that a size refused with an exception leaves the setting and the
  // page as they were.
  CheckFontSize(Kind, s.fontSize + 1);
  ++s.fontSize;
  Minus->setEnabled(s.fontSize > kSmallestFont);
  RefreshBtnClick();
}

void TBrowseF::minusClick() {
  PageSettings &s = page_.Current();
  if (s.fontSize <= kSmallestFont)
    return;
  // The reference points into page_, so the new size is what LoadCurrentFile lays out with and
  // what FormClose later saves for the kind.
  --s.fontSize;
  Minus->setEnabled(s.fontSize > kSmallestFont);
  RefreshBtnClick();
}

void TBrowseF::RefreshBtnClick() {
  if (PageFile.isEmpty())
    return;
  LoadCurrentFile();
}

// ---------------------------------------------------------------- commands

void TBrowseF::UpdateCommandStates() {
  // A command left unset disables its button. ShowDocument comes through here by way of
  // ArrangeMailButtons, so a command assigned later gets its button with the next document.
  UstawWydruk->setEnabled(PrinterSetupCommand != nullptr);
  UstawPodglad->setEnabled(PropertiesCommand != nullptr);
  SendBtn->setEnabled(SendCommand != nullptr);
  btnPDF->setEnabled(PdfCommand != nullptr);
  Drukuj->setEnabled(PrintCommand != nullptr);
}

// Fits the run commands to the kind: sending and saving all documents is offered for the two mail
// kinds, and is enabled when the list has items and the command is set.
void TBrowseF::ArrangeMailButtons() {
  UpdateCommandStates();
  const bool mail = IsMailKind(Kind);
  if (Kind == 270) {
    const bool firms = FirmRegisterShown && FirmRegisterShown();
    SendAllBtn->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    SendAllBtn->setToolTip(firms ? QStringLiteral("Wyślij jako e-mail do poszczególnych firm")
                                 : QStringLiteral("Wyślij jako e-mail do poszczególnych właścicieli"));
  } else if (Kind == 774) {
    SendAllBtn->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    SendAllBtn->setToolTip(QStringLiteral("Wyślij jako e-mail do poszczególnych kontrahentów"));
  }
  SendAllBtn->setText(SendAllBtn->toolTip());
  miSendAll->setIcon(SendAllBtn->icon());
  miSendAll->setText(SendAllBtn->toolTip());
  // The toolbar closes up around a hidden button, keeping the others in their order.
  SendAllBtn->setVisible(mail);
  miSendAll->setVisible(mail);
  miSaveAll->setVisible(mail);
  const bool items = NameComboBox->count() > 0;
  SendAllBtn->setEnabled(items && SendAllCommand != nullptr);
  miSendAll->setEnabled(items && SendAllCommand != nullptr);
  miSaveAll->setEnabled(items && SaveAllCommand != nullptr);
}

// Copies the shown page file to a place the user picks; other pages and documents are not saved.
void TBrowseF::SaveBtnClick() {
  if (PageFile.isEmpty())
    return;
  const QString folder = settings_ != nullptr
                             ? settings_->ReadUserString(kSection, QStringLiteral("SaveDir"), 1, HomeFolder())
                             : HomeFolder();
  // A stored but empty folder falls back to the home folder, too.
  const QString proposed =
      QDir(folder.isEmpty() ? HomeFolder() : folder).filePath(SaveFileNameFor(Kind, CurrentPage, Pages));
  const QString chosen = AskSaveFile ? AskSaveFile(proposed) : QString();
  if (chosen.isEmpty())
    return;
  // The folder is remembered before the copy, so it is kept even when the copy fails or is
  // skipped.
  if (settings_ != nullptr && settings_->UserIni() != nullptr)
    settings_->WriteUserString(kSection, QStringLiteral("SaveDir"), 1,
                               QDir::toNativeSeparators(QFileInfo(chosen).absolutePath()));
  // Saving the page onto itself would delete it before the copy.
  if (QFileInfo(chosen).canonicalFilePath() == QFileInfo(PageFile).canonicalFilePath())
    return;
  // canonicalFilePath is empty for a file that does not exist yet, so a new target passes the
  // comparison above.
  const int64_t size = GetFileSizeByName(PageFile);
  ProgressRun run(1 << 20, size, QStringLiteral("Zapisywanie wydruku"), false, QString());
  int64_t done = 0;
  CopyFileSpanned(PageFile, chosen, false, size, done, Progress());
}

void TBrowseF::Edytuj1Click() {
  if (PageFile.isEmpty())
    return;
  // Without an editor on the desktop the printouts' editor of the settings opens the page.
  if (!StartTextEditor || !StartTextEditor(PageFile))
    StartPrintoutEditor();
}

void TBrowseF::WordBtnClick() {
  StartPrintoutEditor();
}

// An editor missing from the settings raises an error that tells where to set it; one that is set
// but cannot be started ends in a message. The page is passed as an argument of its own, so blanks
// in its path need no quotes.
void TBrowseF::StartPrintoutEditor() {
  const QString editor = settings_ != nullptr
                             ? settings_->ReadProgramString(QStringLiteral("Wydruki HTML"),
                                                            QStringLiteral("EditorExe"), QString())
                             : QString();
  if (editor.isEmpty())
    throw Error(QStringLiteral("Proszę najpierw określić edytor wydruków (w menu Ustawienia - Środowisko - "
                               "Eksport - Edytor wydruków)"));
  if (!QFileInfo(editor).isFile() || !StartDetachedProgram(editor, {PageFile}))
    ErrorMsg(QStringLiteral("Uruchomienie edytora tekstu jest niemożliwe."), true, QStringLiteral("Błąd"));
}

// ---------------------------------------------------------------- keys, placement, closing

bool TBrowseF::HandleKey(QKeyEvent *e) {
  // The keypad flag is dropped, so that Enter on the keypad counts as a plain key and prints as
  // Return does.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  switch (e->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (mods == Qt::NoModifier) {
      // Triggering a disabled action does nothing, yet the key still counts as handled and goes no
      // further.
      Drukuj->trigger();
      return true;
    }
    return false;
  case Qt::Key_Escape:
    close();
    return true;
  case Qt::Key_Left:
  case Qt::Key_Right:
    // Plain arrows are left to the viewer for scrolling.
    if (!ctrl)
      return false;
    Guarded(this, [this, e] { e->key() == Qt::Key_Left ? PrevBtnClick() : NextBtnClick(); });
    return true;
  case Qt::Key_F1:
    if (ListHooks().callHelp)
      ListHooks().callHelp(HelpContext);
    return true;
  case Qt::Key_F3:
    if (ctrl) {
      if (ListHooks().runCalculator)
        ListHooks().runCalculator();
    } else {
      PopupMenu->popup(HTMLViewer->mapToGlobal(QPoint(0, 0)));
    }
    return true;
  case Qt::Key_F4:
    // Alt+F4 is passed on, as it belongs to the window system for closing the window; F4 otherwise
    // opens the properties.
    if (mods != Qt::AltModifier)
      UstawPodglad->trigger();
    return mods != Qt::AltModifier;
  case Qt::Key_F5:
    // Ctrl+F5 reloads the page, Shift or Alt with F5 is swallowed without effect, and other
    // presses of F5 switch between maximized and normal.
    if (ctrl)
      Guarded(this, [this] { RefreshBtnClick(); });
    else if (mods == Qt::ShiftModifier || mods == Qt::AltModifier)
      return true;
    else
      setWindowState(windowState() ^ Qt::WindowMaximized);
    return true;
  case Qt::Key_P:
    if (!ctrl)
      return false;
    Drukuj->trigger();
    return true;
  default:
    return false;
  }
}

// A key the filter let through can arrive here once more when the focused widget ignores it.
// HandleKey must therefore do nothing in the cases where it returns false.
void TBrowseF::keyPressEvent(QKeyEvent *event) {
  if (!HandleKey(event))
    QMainWindow::keyPressEvent(event);
}

bool TBrowseF::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == HTMLViewer || watched == NameComboBox || watched == HTMLViewer->viewport())) {
    auto *e = static_cast<QKeyEvent *>(event);
    // The open list of the chooser keeps its own keys.
    if (watched == NameComboBox && NameComboBox->view()->isVisible())
      return false;
    if (HandleKey(e))
      return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TBrowseF::RestorePlacement() {
  const int user = Vars().UserNo;
  // The stored placement is applied once per user: later showings keep the window where the user
  // has moved it, until another user number comes up.
  if (user == placedForUser_)
    return;
  placedForUser_ = user;
  const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const PreviewPlacement p = RestoredPlacement(settings_, !Vars().MainDir.isEmpty(), area.size());
  // The stored corner is the frame's; the size is the window's own, which leaves room for the
  // frame and its title bar on the screen's free area.
  resize(p.rect.size().boundedTo(area.size().shrunkBy(ExpectedFrameMargins(this))));
  PlaceWindow(this, p.rect.topLeft());
  // The state codes match those SavePlacement writes. The size is set before maximizing, so that
  // leaving the maximized state has the stored size to return to.
  if (p.state == 2)
    showMaximized();
  else if (p.state == 1)
    showMinimized();
  else
    showNormal();
}

void TBrowseF::SavePlacement() {
  PreviewPlacement p;
  p.state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
  p.rect = QRect(pos(), size());
  dz::SavePlacement(settings_, !Vars().MainDir.isEmpty(), p);
}

// The steps are guarded apart from each other, so a placement that cannot be written does not stop
// the page settings from being saved.
void TBrowseF::FormClose() {
  RestorePaperSize();
  try {
    SavePlacement();
  } catch (const Error &) {
  }
  try {
    if (Kind != 0)
      SavePageSettings(Kind);
  } catch (const Error &) {
  }
  // After this the file PageFile names may be gone, so the next showing has to begin with
  // ShowDocument.
  DeletePreviewFiles(Vars().WorkDir, PreviewTempDir);
}

void TBrowseF::closeEvent(QCloseEvent *event) {
  FormClose();
  QMainWindow::closeEvent(event);
  if (event->isAccepted() && windowModality() != Qt::NonModal) {
    // Undoes the modality ShowDocument set for a modal caller, hidden first for the same reason as
    // there. The next showing then decides afresh whether it has to be modal.
    hide();
    setWindowModality(Qt::NonModal);
  }
}

} // namespace dz
