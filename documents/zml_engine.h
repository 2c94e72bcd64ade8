// `TZML`, the template object of one document: it knows the document's number and name, declares
// the document's own tags, writes the standard template and renders a template into an HTML page
// file in the work folder.
//
// The template language, line by line from line 20: #<tag># is replaced by its value (data tags
// of the registry, the object's own tags, control tags, counters), a tag may be followed by one of
// the modifiers $Słownie, $BezZłSłownie, $Dużymi, $Abs, $Zaokrąglij and $Suma, "$J" is dropped,
// $Oblicz{formula} computes an amount, and the directives #INC(counter), #IF cond# / #ELSE# /
// #ENDIF# and #LOOP kind# / #ENDLOOP# stand at the start of their lines. Normal mode fills in the
// data; check mode (the editor's and manager's preview) leaves data tags as written, takes every
// condition as true, runs each loop once and reports unknown and unclosed tags.
//
// Data never changes the template: every value is written into the page with '&', '<', '>', '"',
// '#' and '$' as character references (the "<br>" the binding puts into memo values stays), so a
// value can hold no directive, tag or markup; conditions and formulas read the values' own text.
#pragma once

#include "documents/template_registry.h"
#include "documents/zml_config.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QAction;

namespace dz {

// A counter of #INC: its name without '#' and its value in decimal.
struct TValue {
  QString Name;
  QString Value;
};

// The conditional messages 7 to 10 of a check: the program gives the main window's
// ShowCondMessage (kind 0, the user's settings) and ReenableCondMessage; tests script them.
struct ZmlCondMessages {
  std::function<int(int number, const QString &text)> Show;
  std::function<void(int number)> Reenable;
};

// Bounds on what a template and its data can make a rendering hold.
inline constexpr int kMaxTemplateLines = 100000;
inline constexpr int kMaxTemplateLineLength = 100000;
inline constexpr qsizetype kMaxTemplateSize = 16 * 1024 * 1024; // characters
inline constexpr qsizetype kMaxRenderedLineLength = 2000000;
inline constexpr qsizetype kMaxPageLength = 50000000;

class TZML {
public:
  enum Mode { Normal = 0, Check = 1 };
  enum Source { FromFile = 0, FromLines = 1 };

  // The subclass's constructor ends by calling DeclareTags().
  TZML(ZMLRegistry &registry, int documentNumber, const QString &titleSource, const TZMLCfg &cfg,
       const QString &outputPrefix, const QString &documentName);
  virtual ~TZML() = default;
  TZML(const TZML &) = delete;
  TZML &operator=(const TZML &) = delete;

  // --- own tags ---
  // A name already declared raises "Tag <name> w obiekcie <DOKUMENT> jest zdublowany.".
  void AddTag(const QString &name, const QString &description);
  // The value, or the default when the value is empty or blank. An undeclared name raises
  // "Nie znaleziono taga <name> w obiekcie <DOKUMENT>".
  void SetTag(const QString &name, const QString &value, const QString &def);
  const QList<TTag> &Tags() const { return tags_; }
  // The editor's menu of own tags (documents/ui/zml_editor_menus.cpp): one sub-item per tag,
  // "name - description" (the name alone without one); clicks go to onClick with the sub-item.
  void FillTagMenu(QAction *item, const std::function<void(QAction *)> &onClick) const;
  static void ClearTagMenu(QAction *item);

  // --- files ---
  // <MainDir>/BIN/<name>, found without regard to letter case.
  static QString BinPath(const QString &name);
  void WriteConfigHeader();
  void ReadConfigHeader();
  // The chosen template (else the active one, then remembered as chosen) loaded from BIN.
  TZMLCfg LoadActiveTemplate();
  TZMLCfg LoadConfigFromFile(const QString &path);
  TZMLCfg LoadConfigFromLines(const QStringList &lines);
  void ApplyConfigToLines(QStringList &lines, const TZMLCfg &cfg);
  void SaveConfigToFile(const QString &path, const TZMLCfg &cfg);
  // Into the folder (BIN when empty); an own document's existing standard file stays as it is.
  QString WriteStandardTemplate(const QString &folder = {});
  // The active template's file name from Dokument.ini; a missing file, or a name that is not one
  // of this document's templates, warns (unless it is the standard name), rewrites the key and
  // falls back to the standard template written anew.
  QString ActiveTemplateFile();
  QString ActiveTemplateDescription();
  QString DocumentWindows() const;

  // --- rendering ---
  // Renders the template (from `path`, or the given lines, `path` then naming it) into the page
  // file and returns that file's path; cfg receives the template's configuration. Errors of the
  // language raise dz::Error and write no page file.
  QString Render(Mode mode, Source source, const QString &path, const QStringList &lines, TZMLCfg &cfg,
                 bool reportErrors, const QString &suffix);
  bool AllTagsKnown() const { return allTagsKnown_; }

  // --- state ---
  int DocumentNumber() const { return documentNumber_; }
  const QString &DocumentName() const { return documentName_; }
  // A title that was the name (an own document's) follows it.
  void SetDocumentName(const QString &name);
  const QString &OutputPrefix() const { return outputPrefix_; }
  const QString &StandardFile() const { return standardFile_; }
  const TZMLCfg &DefaultCfg() const { return defaultCfg_; }
  const TZMLCfg &CurrentCfg() const { return currentCfg_; }
  QStringList &Lines() { return lines_; }
  const QString &ChosenTemplate() const { return chosenTemplate_; }
  void SetChosenTemplate(const QString &name) { chosenTemplate_ = name; }
  DataKindSet &DataKinds() { return dataKinds_; }
  const QList<TValue> &Counters() const { return counters_; }
  void SetCondMessages(ZmlCondMessages messages) { messages_ = std::move(messages); }
  ZMLRegistry &Registry() { return registry_; }

  // The prefix of a tag: the text between its first character and its first '_'.
  static QString TagPrefix(const QString &name);
  // "&", "<", ">", '"', "#" and "$" as character references; "<br>" stays.
  static QString EscapeValue(const QString &value);

protected:
  virtual void WriteHtmlHead();
  virtual void WriteBody() = 0;
  // Subclasses declare theirs, then call the base, which sorts them.
  virtual void DeclareTags();
  // The base sets "#TytułDokumentu#" to the title source upper-cased.
  virtual void SetTagValues();

  ZMLRegistry &registry_;
  QString titleSource_;
  DataKindSet dataKinds_;

private:
  void ProcessLine(Mode mode, QString &line);
  void ReplaceTags(QString &line, const QList<TTag> &tags, const QHash<QString, qsizetype> &index);
  void ReplaceCounters(QString &line) const;
  void IncrementCounter(const QString &name);
  bool EvaluateCondition(const QString &condition);
  QString TagValueForCondition(const QString &name);
  QString LoopPrefixByName(const QString &name);
  void SetLoop();
  void CheckLineTags(const QString &line);
  bool CheckTagKnown(const QString &token) const;
  bool IsLoopTag(const QString &name) const;
  void RunLoop(Mode mode, QStringList &output, qsizetype &outputLength);
  void Report(int number, const QString &text);
  QString Where() const;
  [[noreturn]] void Raise(const QString &text) const;

  // $Oblicz.
  void ExpandCalculations(QString &line);
  int64_t CalculateFormula(const QString &formula);
  int64_t SumOfValues(const TTag &tag, bool notNumbersAsZero) const;

  int documentNumber_;
  QString documentName_;
  QString outputPrefix_;
  QString standardFile_;
  TZMLCfg defaultCfg_;
  TZMLCfg currentCfg_;
  QStringList lines_;
  QList<TTag> tags_;
  // The tags' places by name, made at the start of each rendering.
  QHash<QString, qsizetype> commonIndex_;
  QHash<QString, qsizetype> ownIndex_;
  QList<TValue> counters_;
  QList<bool> ifStack_;
  bool collectingLoop_ = false;
  int loopRow_ = 0;
  bool loopActive_ = false; // a #LOOP is collecting or running: loopPrefix_ names its tags
  QString loopPrefix_;
  bool loopEnded_ = false;
  bool loopTagSeen_ = false;
  QStringList loopBody_;
  bool allTagsKnown_ = true;
  bool reportErrors_ = false;
  QString suffix_;
  QString templateFileName_;
  QString chosenTemplate_;
  QList<int64_t> formulaVariables_;
  ZmlCondMessages messages_;
};

// The amount formats of the modifiers and formulas: two decimals, a decimal comma and no-break
// spaces between thousands, no currency sign.
QString ZmlAmountText(int64_t units);
// The text of a value as an amount: blanks and no-break spaces (thousands separators) removed,
// a decimal comma or dot; nothing when it is not one.
std::optional<int64_t> ZmlAmountUnits(const QString &text);

} // namespace dz
