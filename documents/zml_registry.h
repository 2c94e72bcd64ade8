// `TZMLObjF`, the template registry of the run (`ZMLObjF`): every template object, the data kinds a
// template may draw on, the common tags of the registered tables with their binding from the
// tables' rows, and the control tags. Other windows ask it to render a document into a page file,
// whether the document prints a page header and footer, and to turn a print-menu item into a menu
// of the document's template variants (the menu part lives in documents/ui/zml_template_menu.cpp).
//
// The main window makes it after the first logon with a firm and frees it when the database closes
// or its general data are replaced.
#pragma once

#include "documents/template_registry.h"
#include "documents/zml_config.h"
#include "documents/zml_engine.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;

namespace dz {

class DocumentPreview;
class Field;
class ZTable;

// The text of a field as a common tag holds it before the value rules: string fields through their
// display text, logical ones "Tak"/"Nie", amounts by FormatAmountField, memos with their lines
// joined by "<br>".
QString TemplateFieldText(const Field &field);

// The used and looped kinds of a template ("" or ";PRZ;KON;"): a kind is used when "#<prefix>_"
// or "#IF <prefix>_" occurs in the text, looped when a "#LOOP <name>#" line names it.
QString TemplateUsedKinds(const QStringList &lines, const DataKindSet &kinds);
QString TemplateLoopedKinds(const QStringList &lines);

class TZMLObjF : public ZMLRegistry {
public:
  using BindCallback = std::function<void(const QStringList &lines, const DataKindSet &kinds)>;
  // A menu item's click: the item (or the variant's sub-item) that was clicked.
  using ClickHandler = std::function<void(QAction *sender)>;

  // The control tags take the user's font settings; the preview gets the page defaults of the
  // documents rendered with page settings applied (none: no preview, e.g. in tests).
  explicit TZMLObjF(const ZmlFontTags &fonts = {}, DocumentPreview *preview = nullptr);
  ~TZMLObjF() override;
  TZMLObjF(const TZMLObjF &) = delete;
  TZMLObjF &operator=(const TZMLObjF &) = delete;

  // ---- data kinds
  // Flag 1: windows of the kind offer own documents; flag 2: templates may use the kind's tags.
  // Kinds above 87 are not added. The picture shows the kind in the template menus and in the
  // template manager's list of windows; a kind without one shows none.
  void RegisterDataKind(int kind, int flags, const QIcon &picture = QIcon());
  const DataKindSet &WindowKinds() const { return windowKinds_; }
  const DataKindSet &DataKindSetOf() const { return dataKindSet_; }
  QIcon KindPicture(int kind) const;

  // ---- tags
  // One tag per field in field order: "#", the prefix, "_", the display label with blanks as '_',
  // "#"; none for labels holding '@', a calculated "lp" or a "dopiski".
  QStringList DeclareTableTags(int kind, const ZTable &table);
  void AddCommonTag(const QString &name, const QString &description);
  void SetCommonTag(const QString &name, const QString &value, const QString &def);
  void AddCommonTagValue(const QString &name, const QString &value, const QString &def);
  void SortCommonTags();
  // Fills the common tags of one table (Value of the current row; Values of every row of the view
  // when the kind is looped, with a progress run from 100 rows). Only tags whose inner name occurs
  // in `mentioned` are filled when it is given. The table is back on its row whatever happens;
  // a Break raises "Przygotowywanie wydruku przerwane przez użytkownika".
  void BindTable(int kind, ZTable &table, const QString &usedKinds, const QString &loopedKinds,
                 const QString &mentioned = {});
  void SetBindData(BindCallback callback) { bindData_ = std::move(callback); }

  // ZMLRegistry.
  const QList<TTag> &CommonTags() const override { return commonTags_; }
  const QList<TTag> &ControlTags() const override { return controlTags_; }
  void ReplaceControlTags(QString &line) const override;
  void RefreshShadeTags() override;
  void ClearCommonTagValues() override;
  void BindData(const QStringList &lines, const DataKindSet &kinds) override;

  // ---- template objects
  void AddTemplate(std::unique_ptr<TZML> object);
  // Frees an own document's object (the manager's cancelled or deleted document).
  void RemoveTemplate(const TZML *object);
  const std::vector<std::unique_ptr<TZML>> &Templates() const { return templates_; }
  // The object's position among the templates; -1 when not registered.
  qsizetype TemplateIndex(const TZML *object) const;
  TZML *FirstTemplate(int documentNumber) const;
  TZML *LastTemplate(int documentNumber) const;
  // "AktywneMakiety" of Dokument.ini: an own document (above 899) per numeric key, named from
  // "NazwyDokumentów"; keys that are no number are skipped. Then the tags are sorted.
  void LoadOwnDocuments();
  // The conditional messages of the objects' checks and renderings.
  void SetCondMessages(ZmlCondMessages messages);

  // ---- printing
  // The document's chosen template rendered in normal mode into a page file; empty when no object
  // has that number.
  QString RenderDocument(int documentNumber, const QString &suffix, bool applyPageSettings);
  // 2: no page header, plus 4: no page footer (always printed below 900); 0 without an object.
  int HeaderFooterMode(int documentNumber);
  const TZMLCfg &Cfg() const { return cfg_; }
  // The preview that takes the page defaults (the program's while it exists).
  std::function<DocumentPreview *()> Preview;

  // ---- template variants in print menus (documents/ui/zml_template_menu.cpp)
  struct MenuTemplate {
    QString file; // lower case, as Dokument.ini keeps names
    QString description;
  };
  // The document's templates offered in menus (line 16 "Tak"), the active one first.
  QList<MenuTemplate> MenuTemplates(int documentNumber);
  // With at most one such template the item prints through onClick and the active template is the
  // chosen one; otherwise the item gets a sub-item per template (its description; data `tag`), a
  // separator second, and a click chooses that template and calls onClick with the sub-item.
  void FillTemplateMenu(QAction *item, int documentNumber, ClickHandler onClick, int tag);
  void VariantItemClick(QAction *sender);

  // ---- the template editor's menus (documents/ui/zml_editor_menus.cpp); each item's click goes
  // to onClick with the item, whose text is the caption
  // The data tags of the object's kinds in menu order (sub-items per kind), then "&Inne" with its
  // own tags.
  void FillDataTagMenu(QAction *item, TZML &object, const ClickHandler &onClick);
  void FillControlTagMenu(QAction *item, const ClickHandler &onClick);
  // One item per data kind of the object, captioned with the kind's name.
  void FillLoopMenu(QAction *item, TZML &object, const ClickHandler &onClick);
  static void ClearMenu(QAction *item);

  // ---- template files
  static QString ReadTemplateName(const QString &file);
  static QString ReadTemplateDescription(const QString &file);
  static QString ReadTemplateWindows(const QString &file);
  static bool ReadTemplateMenuFlag(const QString &file);
  static bool IsStandardTemplateName(const QString &file);

private:
  struct TpmiArrayItem {
    QPointer<QAction> item;  // the sub-item
    QPointer<QAction> owner; // the print-menu item it belongs to
    ClickHandler handler;
    int templateIndex = -1;
    QString file;
  };
  TTag &CommonTag(const QString &name);
  void RemoveVariantItems(QAction *owner);

  std::vector<std::unique_ptr<TZML>> templates_;
  QList<TTag> controlTags_;
  QList<TTag> commonTags_;
  QHash<QString, qsizetype> commonIndex_;
  QHash<int, QIcon> kindPictures_;
  DataKindSet windowKinds_;
  DataKindSet dataKindSet_;
  BindCallback bindData_;
  TZMLCfg cfg_;
  std::vector<TpmiArrayItem> variantItems_;
  ZmlCondMessages messages_;
};

// The registry of the run; null while the templates are not loaded.
extern TZMLObjF *ZMLObjF;

// The name of a document as the preview shows it: an own document's from the registry, any other
// kind's from the table of document names.
QString ShownDocumentName(int kind);

} // namespace dz
