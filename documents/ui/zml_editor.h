// `TZMLEditF`, "Edytor makiet": the template's source in a plain text page and its check-mode
// rendering in a preview page, with menus that insert the language's pieces. Standard templates of
// system documents open read-only.
#pragma once

#include "documents/zml_config.h"

#include <QDialog>
#include <functional>

class QAction;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTextBrowser;
class QToolButton;

namespace dz {

class TZML;
class TZMLFindF;
class TZMLSaveAsF;
class TZMLSetF;

class TZMLEditF : public QDialog {
  Q_OBJECT
public:
  explicit TZMLEditF(QWidget *parent = nullptr);
  ~TZMLEditF() override;

  // The template object's index in the registry, the last preview page, the page shown first
  // (0 source, 1 preview), the template's configuration and its file in the work folder.
  int Execute(int templateIndex, const QString &previewPage, int firstPage, const TZMLCfg &cfg,
              const QString &file);
  // Everything Execute does before showing the window modally.
  void Open(int templateIndex, const QString &previewPage, int firstPage, const TZMLCfg &cfg,
            const QString &file);

  // Actions.
  void FontPlus();
  void FontMinus();
  void SetWithoutGreys(bool on);
  void Properties();
  void Refresh();
  enum SaveOutcome { Saved, NotSaved, Cancelled };
  SaveOutcome Save();
  void SaveAs();
  // Search from the start, or on from after the selection.
  void FindText(bool fromStart);
  void FindNext();
  void DeleteLine();
  void InsertTag(const QString &caption);
  void InsertLoop(const QString &kindName);
  void InsertCondition(bool logicalField);
  void InsertFunction(const QString &caption);
  void ShowTranslatedSource();

  bool Modified() const { return modified_; }
  bool ReadOnly() const { return readOnly_; }
  const QString &File() const { return file_; }
  const TZMLCfg &Cfg() const { return cfg_; }
  TZMLFindF *FindDialog() const { return findF_; }

  QTabWidget *Pages = nullptr;
  QPlainTextEdit *SourceMemo = nullptr;
  QTextBrowser *HTMLViewer = nullptr;
  QToolButton *PlusBtn = nullptr, *MinusBtn = nullptr, *BezOdcieniBtn = nullptr, *ZOdcieniamiBtn = nullptr,
              *UstawBtn = nullptr, *SaveBtn = nullptr, *SaveAsBtn = nullptr, *RefreshBtn = nullptr,
              *ZamknijBtn = nullptr;
  QMenu *SourceMenu = nullptr;
  QMenu *PreviewMenu = nullptr;
  QAction *miDokument = nullptr, *miSystem = nullptr, *miLoop = nullptr;
  // Starts the desktop's plain-text editor on a file; false when it cannot.
  std::function<bool(const QString &file)> StartTextEditor;

  void reject() override;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  TZML *Object() const;
  QStringList MemoLines() const;
  void SetMemoLines(const QStringList &lines);
  void RewriteConfig();
  void ApplyPreviewSettings();
  void Preview();
  void ShowPage(const QString &page);
  void ApplyMargins();
  void UpdateState();
  void InsertText(const QString &text, bool block, const QString &selectAfter = {});
  void FillMenus();
  bool RenderCheck();
  void WriteMemo(const QString &file);
  bool KeyPressed(QKeyEvent *event);

  int templateIndex_ = -1;
  QString previewPage_;
  QString file_;
  TZMLCfg cfg_;
  bool modified_ = false;
  bool readOnly_ = false;
  bool withoutGreys_ = false;
  bool loading_ = false;
  int marginLeft_ = 0;
  int marginTop_ = 0;
  TZMLSetF *setF_ = nullptr;
  TZMLSaveAsF *saveAsF_ = nullptr;
  TZMLFindF *findF_ = nullptr;
};

} // namespace dz
