// TBrowseF "Przegląd wydruku": the one preview every printout passes through. A generator sets the
// page defaults of its kind, writes its page files into WorkDir (adding the documents of a run to
// the chooser) and hands the first file to ShowDocument; the window shows a page at a time, pages
// through the document and the documents of the run, changes the font size, saves the shown page as
// an HTML file and opens it in a text editor. It keeps the page settings of the kind it shows
// (Print.ini) and its place per user, and deletes the page files when it closes. It also sets up
// the program's PDF hooks around every printout. The printer, PDF, mail and save-all commands are
// in their places and stay disabled until their handlers are given.
#pragma once

#include "documents/page_settings.h"
#include "documents/preview_files.h"
#include "printing/pdf_printing.h"

#include <QMainWindow>
#include <QPageSize>
#include <QTextBrowser>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QTextDocument;
class QToolBar;

namespace dz {

class Settings;
class TAskPDFF;
class TfrmPodpisPDF;
class TStronyF;

// The viewer of the pages, with room around the page beyond the document's own margin.
class PageViewer : public QTextBrowser {
public:
  using QTextBrowser::QTextBrowser;
  void SetPageMargins(int horizontal, int vertical) {
    const QMargins m(horizontal, vertical, horizontal, vertical);
    if (m != viewportMargins())
      setViewportMargins(m);
  }
};

class TBrowseF : public QMainWindow, public DocumentPreview {
  Q_OBJECT
public:
  // settings: the program's accessors (user "BrowseF", program.ini "Wydruki HTML"); may be null.
  explicit TBrowseF(Settings *settings, QWidget *parent = nullptr);
  ~TBrowseF() override;

  // ---- the generators' side
  void SetPageDefaults(int kind, int left, int right, int top, int bottom, int orientation,
                       const QString &fontName, int fontSize, int lightShade, int mediumShade, int darkShade,
                       int lineShade, bool noGreys) override;
  void AddDocument(const QString &item) override;
  QString ShowDocument(int kind, int pages, const QString &fileName, uint16_t flags) override;
  void LoadPageSettings(int kind);
  void SavePageSettings(int kind);
  void ErasePageSettings(int kind);
  static QString DocumentName(int kind);
  void CheckOrientation(int kind, int orientation) const;
  void CheckFontSize(int kind, int size) const;
  static int CountPageFiles(const QString &file);
  static QString ReadDocumentTitle(const QString &file);
  PreviewPageSetup &Page() { return page_; }

  // The PDF hooks around every printout (printing/pdf_printing.h).
  void BeginPdfPrinting(int printerIndex, const QString &documentName);
  void EndPdfPrinting(int printerIndex, bool printed);

  // ---- the window's operations
  void UpdateHeaderText();
  void ArrangeMailButtons();
  void ShowFirstPage();
  void RestorePlacement();
  void SavePlacement();
  void NameComboBoxChange();
  void PrevBtnClick();
  void NextBtnClick();
  void plusClick();
  void minusClick();
  void RefreshBtnClick();
  void SaveBtnClick();
  void Edytuj1Click();
  void WordBtnClick();
  // The printouts' editor of the settings on the page, or the message naming that setting.
  void StartPrintoutEditor();

  // The shown document.
  int Kind = 0;
  int Pages = 0;
  int InitialPages = 0;
  int CurrentPage = 1;
  uint16_t Flags = 0;
  QString PageFile;
  QString HeaderText;
  // The user's preview folder (<database>/TEMP/<user number>), handed over at each logon.
  QString PreviewTempDir;
  // The manual's place of the preview and its printing (the page dialog's own).
  static constexpr int kHelpContext = 313;
  int HelpContext = kHelpContext;

  // What the layers above give: the current firm's name for the page header, whether the firms
  // register is on screen (the mail hint of kind 270), the file a printout is saved to (proposed
  // path in, chosen path out, empty: not confirmed), and the start of the plain-text editor.
  std::function<QString()> FirmName;
  std::function<bool()> FirmRegisterShown;
  std::function<QString(const QString &proposedPath)> AskSaveFile;
  std::function<bool(const QString &file)> StartTextEditor;
  // The output commands of the later subsystems; an unset one leaves its button disabled.
  std::function<void()> PrintCommand, PrintAllCommand, PrinterSetupCommand, PropertiesCommand, PdfCommand,
      SendCommand, SendAllCommand, SaveAllCommand;

  // ---- the window's controls, by the names the program has always used
  PageViewer *HTMLViewer = nullptr;
  QToolBar *ToolBar = nullptr;
  QComboBox *NameComboBox = nullptr;
  QAction *PrevBtn = nullptr, *NextBtn = nullptr, *Plus = nullptr, *Minus = nullptr, *RefreshBtn = nullptr,
          *UstawWydruk = nullptr, *UstawPodglad = nullptr, *SaveBtn = nullptr, *SendBtn = nullptr,
          *SendAllBtn = nullptr, *NotatnikBtn = nullptr, *WordBtn = nullptr, *btnPDF = nullptr,
          *Drukuj = nullptr, *DrukujAll = nullptr;
  QMenu *PopupMenu = nullptr;
  QAction *miDrukuj = nullptr, *miDrukujAll = nullptr, *miPDF = nullptr, *Eksportdoedytoratekstu1 = nullptr,
          *Edytuj1 = nullptr, *miSendAll = nullptr, *Wylijjakoemail1 = nullptr, *miSaveAll = nullptr,
          *Zapisznadysku1 = nullptr, *Wla1 = nullptr, *Drukarka1 = nullptr, *Od1 = nullptr,
          *Zmniejszczcionk1 = nullptr, *Powikszczcionk1 = nullptr;
  QLabel *StatusPanels[3] = {};

  // The document on screen (tests read its text and structure).
  QTextDocument *ShownDocument() const { return shown_; }

protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void BuildToolBar();
  void BuildPopupMenu();
  void LoadCurrentFile();
  void UpdatePagingButtons();
  void UpdateCommandStates();
  bool ListEnabled() const;
  bool HandleKey(QKeyEvent *event);
  void FormClose();

  Settings *settings_;
  PreviewPageSetup page_;
  std::unique_ptr<PdfFileAsker> pdfDialog_;
  QTextDocument *shown_ = nullptr;
  int placedForUser_ = -1;

public:
  // ---- printing from the preview (browse_printing.cpp)
  void DrukujClick();
  void DrukujAllClick();
  void wydrClick();
  void podgClick();
  // The current printer's paper size remembered (before the envelope dialog changes it) and put back.
  // Remembering again before it was put back keeps the paper remembered first.
  void SavePaperSize();
  void RestorePaperSize();
  // 14 × the shorter side of the current printer's paper in whole centimetres (A4: 294).
  int ShortPaperSideHeight() const;
  // Makes the printer of that name current; "Nie znaleziono sterownika "…"." when there is none.
  bool SelectPrinter(const QString &name);
  // The shown page file as dot-matrix printer text, one raw job on the current printer. A failure
  // is shown ("Błąd wydruku" when the printer took less than the whole job) and the run goes on.
  void PrintInTextMode();
  // TMainF.GetPrintFooter: kind 0 the footer text, kind 2 the date and time.
  std::function<QString(int kind)> PrintFooter;
  // How a run shows its print dialog (tests answer it); unset: modally.
  std::function<int(TStronyF &dialog)> ShowPrintDialog;
  // How "Ustawienia drukarki" asks for the paper (tests answer it); unset: Qt's page-setup dialog.
  std::function<bool(QPrinter &printer)> ShowPageSetup;

  // ---- PDF files from the preview (browse_pdf_export.cpp)
  // The export command ("Eksportuj do pliku w formacie PDF"): the file and options asked in
  // TAskPDFF, the document printed silently to "Plik PDF", protected or signed, shown after.
  void btnPDFClick();
  void miPDFClick() { btnPDFClick(); }
  // Prints the shown document to a PDF file: with ask the target and options come from TAskPDFF,
  // otherwise fileName is the target (the mail and save-all runs set their mark first). The file
  // is written beside the target and renamed over it only when printing, protection and
  // signature all succeeded; a cancel is dz::Abort and leaves an existing target as it was.
  // Returns the target.
  QString SaveAsPdf(bool ask, const QString &fileName);
  // "Plik PDF" is always there: the name is fixed, it always exists and nothing is ever missing.
  static QString DetectPdfPrinter();
  static bool HasPdfPrinter();
  static void CheckPdfPrinter();
  // How TAskPDFF is shown (tests answer it); unset: modally.
  std::function<int(TAskPDFF &dialog)> ShowAskPdf;
  // The "e-Podpis" dialog of the whole program run, made on first use; the export, mail and
  // save-all runs show it once and sign each file with it.
  TfrmPodpisPDF &SigningDialog();
  // In place of that dialog (tests): the choice (true when a certificate and a PIN were given),
  // the signature of a file in place (true when signed; the failures are told inside) and the end
  // of the run (the PIN forgotten).
  std::function<bool()> ChooseSigning;
  std::function<bool(const QString &file)> SignFile;
  std::function<void()> EndSigning;
  // Opens a written PDF ("&pokaż po zapisaniu"); unset: the program's PDF viewer, as after every
  // PDF printout.
  std::function<void(const QString &file)> OpenPdfFile;

private:
  void InstallPrinting();
  void PrintRun(bool all);
  bool printing_ = false;
  TfrmPodpisPDF *signing_ = nullptr;
  QString savedPaperPrinter_;
  std::optional<QPageSize> savedPaper_;
};

} // namespace dz
