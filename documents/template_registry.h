// What the template engine reads from the template registry: the data kinds a template can draw
// on (`TemplateDataKinds`, looked up by name for #LOOP), the common tags of the registered tables
// with their current value and their values per record, the fixed control tags, and the
// data-binding callback that fills the common tags before a rendering. The registry window
// implements `ZMLRegistry`; `MemoryTemplateStore` keeps the same tags in memory (tests, fuzzing).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <bitset>
#include <functional>

namespace dz {

// One tag: the whole name with both '#' signs, the editor's description, the value of the current
// record and, for a looped table, one value per record.
struct TTag {
  QString Name;
  QString Description;
  QString Value;
  QStringList Values;
};

// Kind numbers 0 to 87: the tables whose common tags a template may use.
using DataKindSet = std::bitset<88>;

struct TemplateDataKind {
  const char *Prefix;
  const char *Name; // UTF-8
};
inline constexpr int kTemplateDataKindCount = 81;
// Rows 0 to 80 in number order.
const TemplateDataKind &TemplateDataKinds(int number);
// The kind's name as a window shows it: the transfers' kind keeps its older name in templates
// (#LOOP Veririv#), but the window it stands for is "Przelewy".
QString TemplateDataKindCaption(int number);
// The prefix of the first row whose name equals `name` exactly; empty when none does.
QString KindPrefixByName(const QString &name);
// The prefix of a kind number; empty outside 0 to 80.
QString KindPrefix(int number);

// "#", the prefix, "_", the label with every blank made '_', "#".
QString CommonTagName(const QString &prefix, const QString &label);
// The value rules of the common tags: an empty or blank value gives the default (itself blank
// giving a no-break space); any other value has every pair of no-break spaces made "<br>".
QString CommonTagValue(const QString &value, const QString &def);

// The font settings of the current user, section "ZML" (read by the registry at its creation).
struct ZmlFontTags {
  QString SON = QStringLiteral("<FONT Face=\"Arial\" Size=\"-2\">");
  QString SOF = QStringLiteral("</FONT>");
  QString AON = QStringLiteral("<FONT Face=\"Arial\"><b>");
  QString AOF = QStringLiteral("</b></FONT>");
};
// The 24 control tags in table order, the shade tags filled from the current palette.
QList<TTag> DefaultControlTags(const ZmlFontTags &fonts = {});
// Puts the preview's shade texts (" bgcolor=<shade> ") and the fixed palette into the shade tags
// of a control tag list.
void FillShadeTags(QList<TTag> &controlTags);
// Every occurrence of every control tag, in table order, replaced by its value in one pass, so a
// value holding a tag's name is never searched again.
void ReplaceControlTagsIn(QString &line, const QList<TTag> &controlTags);

class ZMLRegistry {
public:
  virtual ~ZMLRegistry() = default;
  // Sorted by upper-cased name.
  virtual const QList<TTag> &CommonTags() const = 0;
  virtual const QList<TTag> &ControlTags() const = 0;
  virtual void ReplaceControlTags(QString &line) const = 0;
  // Copies the preview's shade texts into the shade control tags; at the start of every rendering.
  virtual void RefreshShadeTags() = 0;
  virtual void ClearCommonTagValues() = 0;
  // Fills the common tags of the data kinds the template uses (the data-binding callback).
  virtual void BindData(const QStringList &lines, const DataKindSet &kinds) = 0;
};

// The registry's tags held in memory: tables of text rows under a data kind, bound in full at
// every rendering (each table's tags get one value per row, the current row's as Value).
class MemoryTemplateStore : public ZMLRegistry {
public:
  MemoryTemplateStore();

  // Declares the table's tags (labels holding '@' make none) and keeps its rows; a label
  // already declared under the kind raises "CommonTag <name> jest zdublowany.".
  void AddTable(int kind, const QStringList &labels, const QList<QStringList> &rows, int currentRow = 0);
  void SetRows(int kind, const QList<QStringList> &rows, int currentRow = 0);
  ZmlFontTags &Fonts() { return fonts_; }
  int BindCount() const { return bindCount_; }

  const QList<TTag> &CommonTags() const override { return common_; }
  const QList<TTag> &ControlTags() const override { return control_; }
  void ReplaceControlTags(QString &line) const override;
  void RefreshShadeTags() override;
  void ClearCommonTagValues() override;
  void BindData(const QStringList &lines, const DataKindSet &kinds) override;

private:
  struct Table {
    int kind = 0;
    QStringList labels;
    QList<QStringList> rows;
    int current = 0;
  };
  int TagIndex(const QString &name) const;

  QList<TTag> common_;
  QList<TTag> control_;
  QList<Table> tables_;
  ZmlFontTags fonts_;
  int bindCount_ = 0;
};

} // namespace dz
