// The template manager's document store: "DOKUMENT.DB", a scratch table in the work folder with
// one row per template object of the registry, the template files of the current document, and
// Dokument.ini written back from the table when the manager closes.
//
// While a row is edited or inserted its template files are copies in the work folder; posting the
// row brings them to BIN, cancelling forgets them. The questions of the actions are asked here
// (foundation/messages.h), so the window only calls.
#pragma once

#include "foundation/ztable.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace dz {

class Database;
class TZML;
class TZMLObjF;

// "0800.zml" -> 800; -1 when the name does not start with four digits.
int TemplateDocumentNumber(const QString &fileName);
// The window list of an own document from the ticked kinds, in list order: ";MEN;PRZ;".
QString WindowsText(const QList<int> &tickedKinds);
// Whether a folder is BIN of the database (canonical paths, so a link or another spelling counts).
bool IsBinFolder(const QString &folder);

class DocumentStore {
public:
  struct TemplateRow {
    QString file; // as on disk
    QString description;
    bool standard = false;
    bool active = false;
    bool menu = false;
  };

  // Makes DOKUMENT.DB anew in the work folder.
  explicit DocumentStore(TZMLObjF &registry);
  ~DocumentStore();
  DocumentStore(const DocumentStore &) = delete;
  DocumentStore &operator=(const DocumentStore &) = delete;

  ZTable &Table() { return *table_; }
  TZMLObjF &Registry() { return registry_; }

  // ---- the documents
  // The rows anew from the registry (every show), then the template list of the current row.
  void LoadDocumentsTable();
  // The smallest of 900-999 no row uses; raises "Brak wolnego numeru dokumentu (900-999)."
  int NextOwnDocumentNumber() const;
  int CurrentNumber() const;
  bool CurrentIsSystem() const;
  TZML *CurrentObject() const;
  bool Editing() const;
  // The work folder while the row is edited or inserted, else BIN.
  QString TemplateFolder() const;

  // ---- the windows of an own document
  // The kinds the check list offers, in its order: kinds registered as windows.
  QList<int> WindowKindList() const;
  QList<int> TickedKinds() const;
  // Puts the row into edit and sets "@Okna" from the ticked kinds.
  void SetWindows(const QList<int> &tickedKinds);

  // ---- the template list of the current document
  void LoadTemplateList();
  const QList<TemplateRow> &Templates() const { return templates_; }
  int CurrentTemplate = -1;
  QString TemplatePath(int index) const;
  // Each asks its question first; false when the user said no.
  bool SetActive(int index);
  bool ToggleMenu(int index);
  // Steps 1 and 3-5 of a new variant; `askName` is the "Nowa makieta" dialog, giving the new path
  // and description (false: cancelled). The new template's index, or -1.
  int NewTemplate(
      int base,
      const std::function<bool(const QString &basePath, QString &path, QString &description)> &askName);
  // Whether the editing of the template may go on (a standard system template asks first); puts
  // the row into edit and gives the template's path in the work folder.
  QString BeginEditTemplate(int index);
  bool DeleteTemplate(int index);
  // "Makiety standardowe".
  bool SetAllStandard();
  // Copies the template from BIN to the chosen file; false when a replacement was refused.
  bool Export(int index, const QString &target);

  // ---- closing
  // Dokument.ini in one replacement; the page settings of documents whose active template changed
  // are forgotten; then `rebuildMenu`.
  void SaveDocumentIni(const std::function<void()> &rebuildMenu = {});

  // ---- import (its dialog's logic)
  struct ImportChoice {
    QString file; // the chosen path
    int number = -1;
    QString name, description;
    bool existing = false; // a registered document: the active box may be unticked
  };
  // Raises the refusal of a chosen file; warns when the names differ.
  ImportChoice ChooseImportFile(const QString &path) const;
  // The name of a new own document: given, and no other document's (any letter case).
  void CheckImportName(const ImportChoice &choice, const QString &name) const;
  // OK of the dialog; false when the replacement was refused.
  bool Import(const ImportChoice &choice, const QString &name, const QString &description, bool setActive);

  // Called after the template list changed (the window refills its view).
  std::function<void()> TemplatesChanged;

private:
  void CreateTable();
  void HookTable();
  void CopyToWork(int number);
  void CommitFiles(int number);
  void DeleteBinFiles(int number);
  void EnsureEditing();
  void RewriteOwnConfig(int number);
  void Changed();

  TZMLObjF &registry_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<ZTable> table_;
  QList<TemplateRow> templates_;
  bool importing_ = false;
  // Walks over every row refill nothing on the way.
  bool walking_ = false;
  bool wasInsert_ = false;
  int insertNumber_ = -1;
  TZML *insertedObject_ = nullptr;
};

} // namespace dz
