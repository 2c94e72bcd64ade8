// "MAKIETY DOKUMENTÓW": the template manager over the document store. The list shows every
// document; the record page its templates, a small preview of the current one, the buttons that
// make it active or offer it in print menus and, for an own document, the windows that offer it.
// Shown modally by the main window; Dokument.ini is written when it closes.
#pragma once

#include "documents/document_store.h"
#include "documents/zml_config.h"
#include "lists/ui/lprform.h"
#include "lists/ui/record_page_builder.h"

#include <functional>
#include <memory>

class QListWidget;
class QTableWidget;
class QTextBrowser;

namespace dz {

class TZMLEditF;
class TZMLImpF;
class TZMLObjF;
class ZDBEdit;

class TZMLObjForm : public TLPRForm {
  Q_OBJECT
public:
  explicit TZMLObjForm(TZMLObjF &registry, QWidget *parent = nullptr);
  ~TZMLObjForm() override;

  DocumentStore &Store() { return *store_; }

  // Actions of the template list.
  void SetAsActive();
  void AddToMenuPrint();
  void NewTemplate();
  // `page` 0 the source, 1 the preview.
  void EditTemplate(int page = 0);
  void DeleteTemplate();
  void SetStandard();
  void ImportTemplate();
  void ExportTemplate();
  // The export's target (the save dialog; empty: cancelled). Tests give their own.
  std::function<QString(const QString &proposed)> ExportTarget;
  // After Dokument.ini was written (the main window's own-document menu).
  std::function<void()> DocumentsWritten;
  // Runs the editor; the default creates it once and executes it.
  std::function<void(TZMLEditF &editor, int templateIndex, const QString &previewPage, int firstPage,
                     const TZMLCfg &cfg, const QString &file)>
      RunEditor;
  // Runs the "Nowa makieta" dialog: base path -> new path and description; false when cancelled.
  std::function<bool(const QString &basePath, QString &path, QString &description)> AskNewName;

  ZDBEdit *DokumentEdit = nullptr;
  QTableWidget *DostepneMakietyGrid = nullptr;
  QTextBrowser *HTMLViewer = nullptr;
  QPushButton *SetAsActiveBtn = nullptr;
  QPushButton *AddToMenuPrintBtn = nullptr;
  QListWidget *CollectionBox = nullptr;
  QAction *miSetAsActive = nullptr, *miAddToMenu = nullptr, *miExport = nullptr;
  QAction *MakietyStandardowe = nullptr, *ImportujMakiete = nullptr;
  QMenu *TemplateMenu = nullptr;
  TZMLImpF *ImportDialog() const { return importF_; }

  void FormShow() override;
  void FormClose() override;

protected:
  void BeforeShow() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void FillTemplateGrid();
  void ShowWindowsList();
  void TemplateChanged();
  void PreviewTemplate();
  void CollectionChanged();
  int Current() const;

  TZMLObjF &registry_;
  std::unique_ptr<DocumentStore> store_;
  FieldBindings fields_;
  TZMLEditF *editor_ = nullptr;
  TZMLImpF *importF_ = nullptr;
  QLabel *CollectionLabel = nullptr;
  QString shownPreview_;
  QString previewPage_;
  TZMLCfg previewCfg_;
  bool filling_ = false;
};

} // namespace dz
