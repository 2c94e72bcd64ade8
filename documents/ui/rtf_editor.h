// The RTF editor "Edytor RTF (Rich Text Format)": a small rich-text window over a QTextEdit with a
// toolbar, an indent ruler and a status bar. The report window edits a report's header and footer
// with it through EditFile: the text goes to a file, the editor opens it modally, saves it back to
// the same file, and the caller reads the file again. RTF is read and written by
// documents/rtf_reader.h and documents/rtf_writer.h.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QSpinBox;
class QStatusBar;
class QTextCharFormat;
class QTextEdit;
class QToolButton;
class QWidget;

namespace dz {

class TRTFForm : public QDialog {
  Q_OBJECT
public:
  explicit TRTFForm(QWidget *parent = nullptr);
  ~TRTFForm() override;

  // Keeps the file, sets the caption upper-cased, hides the paragraph tools and the ruler in plain
  // mode, sizes the window and shows it modally; the file is loaded when the window shows.
  int EditFile(const QString &caption, const QString &fileName, bool plain);
  // EditFile without the modal loop (what a test shows offscreen).
  void PrepareEdit(const QString &caption, const QString &fileName, bool plain);

  // The commands of the toolbar. Each reports its failure itself.
  void FileOpen();
  bool FileSave();
  bool FileSaveAs();
  void FilePrint();
  // Opens a file as "Otwórz" does after its dialog (also a file dropped on the window). A file that
  // cannot be read is told to the user and leaves the text as it was; false then.
  bool LoadFile(const QString &path);
  // The closing question when the text is modified; false when the user chose Cancel (or saving
  // failed).
  bool CloseQuery();

  // The name of the current document: "Bez tytułu" or the file it came from or went to.
  const QString &DocumentName() const { return fileName_; }

  // The paragraph indents of the current paragraph in points as the ruler counts them: the first
  // line's indent, the other lines' against it, and the right indent.
  struct Indents {
    int first = 0;
    int left = 0;
    int right = 0;
  };
  Indents CurrentIndents() const;
  void SetIndents(const Indents &indents);

  QTextEdit *Editor = nullptr;
  QToolButton *OpenButton = nullptr;
  QToolButton *SaveButton = nullptr;
  QToolButton *PrintButton = nullptr;
  QToolButton *ToolButton2 = nullptr;
  QToolButton *UndoButton = nullptr;
  QToolButton *CutButton = nullptr;
  QToolButton *CopyButton = nullptr;
  QToolButton *PasteButton = nullptr;
  QComboBox *FontName = nullptr;
  QSpinBox *FontSize = nullptr;
  QToolButton *BoldButton = nullptr;
  QToolButton *ItalicButton = nullptr;
  QToolButton *UnderlineButton = nullptr;
  QToolButton *LeftAlign = nullptr;
  QToolButton *CenterAlign = nullptr;
  QToolButton *RightAlign = nullptr;
  QToolButton *BulletsButton = nullptr;
  QWidget *Ruler = nullptr;
  QWidget *FirstInd = nullptr;
  QWidget *LeftInd = nullptr;
  QWidget *RightInd = nullptr;
  QStatusBar *StatusBar = nullptr;
  QLabel *PositionPanel = nullptr; // panel 0: "Linia: ...   Kolumna: ..."
  QLabel *ModifiedPanel = nullptr; // panel 1: "Zmodyfikowany"

public slots:
  void reject() override;

protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

private:
  QToolButton *NewButton(const char *name, const QString &hint, const QIcon &icon);
  void BuildWindow();
  void SyncToolbar();
  void PlaceMarkers();
  void ShowCaretPosition();
  void UpdateModified();
  void UpdatePaste();
  void ApplyCharFormat(const QTextCharFormat &format);
  void SetAlignment(Qt::Alignment alignment);
  void ToggleBullets(bool on);
  void ChooseFont();
  bool WriteTo(const QString &path);
  void ReadFile(const QString &path);
  void RulerRelease(QWidget *marker);
  bool OpenDroppedFile(const QList<QUrl> &urls);

  QString editFile_; // the file EditFile was asked to edit
  bool loadOnShow_ = false;
  QString fileName_; // the current document's name
  bool updating_ = false;
  bool dragging_ = false;
  int dragOffset_ = 0;
  QList<QWidget *> paragraphTools_; // hidden in plain mode with the ruler
};

// The program's one editor, created at start-up.
extern TRTFForm *RTFForm;

} // namespace dz
