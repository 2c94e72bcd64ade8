// The page files of a printout as the preview walks them, and what the preview keeps between runs.
// A page file's name ends in the document's four-digit number in a run, one page digit and ".htm"
// ("_zest00011.htm" is page 1 of document 1), so a document has at most 9 page files and the
// documents of a run differ only in those four digits. The generators write them into WorkDir and
// hand the first one to the preview (DocumentPreview).
#pragma once

#include <QRect>
#include <QString>

#include <cstdint>

namespace dz {

class Settings;

// What a generator hands its printout to: the preview window in the program, a recorder in tests.
class DocumentPreview {
public:
  virtual ~DocumentPreview() = default;
  // The kind's page defaults, its saved settings over them and the shade texts; the list of the
  // run's documents is emptied.
  virtual void SetPageDefaults(int kind, int left, int right, int top, int bottom, int orientation,
                               const QString &fontName, int fontSize, int lightShade, int mediumShade,
                               int darkShade, int lineShade, bool noGreys) = 0;
  // A document of the run: "[" + its number in four digits + "] " + its title.
  virtual void AddDocument(const QString &item) = 0;
  // Shows the ready page file; pages: the document's page files (0: not counted); flags: 2 no
  // page header, 4 no page footer. Returns fileName.
  virtual QString ShowDocument(int kind, int pages, const QString &fileName, uint16_t flags) = 0;
};

// The first page file of the run's document named by a chooser item ("[0002] ...").
QString SelectDocumentFile(const QString &current, const QString &item);
// The same document's page file of that page (page 10 gives the digit "1").
QString SelectPageFile(const QString &current, int page);
// The page files of the document from the file's page on, in an unbroken run, at most 9: the last
// page whose file exists (one less than the file's page when even that one is missing).
int CountPageFiles(const QString &file);
// The text between "<title>" and "</title>" on the first line that holds "<title>" (in any letter
// case); empty when there is none or the line does not close it.
QString ReadDocumentTitle(const QString &file);
// A page file as text: the program writes them in code page 1250 whatever their META line says.
QString ReadPageFile(const QString &file);
// A page's text as the rich-text layout takes it: the one-side border shorthands of the page's style
// classes ("border-top : #000000 solid 1px;") spelt out, since the layout draws a cell's side only
// from its width, style and colour given apart; an empty cell's HEIGHT made a line that tall, since
// the layout keeps no cell height.
QString PageHtmlForLayout(QString html);
// "Strona dokumentu 2 z 3", or empty for a document of one page or an uncounted one.
QString PageStatusText(int page, int pages, int fewest);
// The proposed name of a saved printout: the document name with "/" made blanks, and " (2 z 3)"
// when the pages were counted.
QString SaveFileNameFor(int kind, int page, int pages);

// The page files the preview leaves behind: every "*.htm" of the work folder and of the user's
// preview folder, and "names.tmp" of the latter.
void DeletePreviewFiles(const QString &workDir, const QString &userTempDir);

// The window's place from the user's settings ("BrowseF": "LWS", "LL", "LT", "LW", "LH") brought
// onto the screen; without a database folder the middle quarter of the screen.
struct PreviewPlacement {
  int state = 0; // 0 normal, 1 minimized, 2 maximized
  QRect rect;
};
PreviewPlacement RestoredPlacement(const Settings *settings, bool haveDatabase, const QSize &screen);
// Nothing without a database folder; the rectangle only in the normal state.
void SavePlacement(Settings *settings, bool haveDatabase, const PreviewPlacement &placement);

} // namespace dz
