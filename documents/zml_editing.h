// The template editor's logic that needs no window: the texts its insertion menus put into the
// source, where a snippet lands, the case-insensitive search, the rules for a new variant's name,
// the page properties dialog's outcome and the preview's shade colours.
#pragma once

#include "documents/template_registry.h"
#include "documents/zml_config.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace dz {

// The kinds offered in menus and in the manager's list of windows, in order; -1 is a separator.
const QList<int> &TemplateKindMenuOrder();

// The loop and condition snippets, and the texts of the function items (by their short captions).
QString LoopSnippet(const QString &kindName);
QString ConditionPlaceholder(bool logicalField); // what a condition snippet selects
QString ConditionSnippet(bool logicalField);
// "Słownie" -> "$Słownie" and the like; empty for a caption that is no function.
QString FunctionSnippet(const QString &caption);
// A tag item's text: the caption without '&' from its start to its second '#'.
QString TagItemText(const QString &caption);
// "Zaokrąglij (do 2 miejsca po przecinku)" -> "Zaokrąglij": the short caption a function is
// matched by.
QString ShortFunctionCaption(const QString &caption);

// Inserting at `position` (replacing [position, selectionEnd)) in a text whose lines end in '\n'.
// A block (loop, condition) is put on lines of its own. The result names what to select after.
struct Insertion {
  QString text;
  int selectionStart = 0;
  int selectionEnd = 0;
};
Insertion InsertSnippet(const QString &text, int position, int selectionEnd, QString snippet, bool block,
                        const QString &selectAfter = {});

// The first match of `needle` at or after `from`, else from the start; -1 when none. Both sides
// are compared upper-cased with the Polish letters.
int FindTemplateText(const QString &text, const QString &needle, int from);

// The checks of "Zapisz jako" in their order; the refusal's text or empty.
QString SaveAsRefusal(const QString &number, const QString &suffix, const QString &description);
// The base template's folder, its first four characters, the suffix and ".zml".
QString SaveAsPath(const QString &basePath, const QString &suffix);

// What the page properties dialog shows and gives back.
struct TemplateProperties {
  QString description;
  int margins[4] = {0, 0, 0, 0}; // left, right, top, bottom
  int orientation = 0;
  QString fontName;
  int fontSize = 8;
  bool header = false;
  bool footer = false;
  std::array<int, 4> shades = {1, 2, 3, 0}; // light, normal, dark, lines
  bool noGreys = false;
};
TemplateProperties PropertiesOf(const TZMLCfg &cfg, bool systemDocument);
// OK: the configuration with the dialog's values; the stored shades stay when noGreys is ticked.
TZMLCfg ApplyProperties(const TZMLCfg &cfg, const TemplateProperties &values, bool systemDocument);

// A shade index as the preview and the dialog take it: outside 0 to 4 the default of that shade
// (1 light, 2 normal, 3 dark, 0 lines).
int ShownShade(int index, int defaultIndex);
// The cell colours light, normal and dark of the editor's preview: white with the grey-shade
// switch on, otherwise the palette's colours of the configuration's shades.
std::array<QString, 3> PreviewShadeColours(const TZMLCfg &cfg, bool withoutGreys);
// Sets the five cell shade texts of a template preview: all white with the switch on (black cells
// too), otherwise the palette's white and black around the configuration's three shades.
void ApplyPreviewShades(const TZMLCfg &cfg, bool withoutGreys);
// Whether a template file is read-only in the editor: a standard name below 900.
bool IsReadOnlyTemplate(const QString &fileName);

} // namespace dz
