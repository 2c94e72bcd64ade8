// The separate converter's order of pages.
#include "converter/ui/migrat_pages.h"

#include "foundation/messages.h"
#include "foundation/progvars.h"

namespace dz {

// Wires the wizard's pages into one order: start, program, folder, with the search page as a side
// branch of the folder page. The start page is declared first among the members and so is built
// first, because the other three are constructed with its switches. The folder and search pages
// both end in the same hand-over, each passing itself as the page to return to.
MigratPages::MigratPages(const QStringList &arguments, const QString &version)
    : start_(arguments, version), program_(start_.Switches()), folder_(start_.Switches()),
      search_(start_.Switches()) {
  start_.ShowNextPage = [this] { program_.show(); };
  program_.ShowPrevPage = [this] { start_.show(); };
  program_.ShowNextPage = [this] { folder_.show(); };
  folder_.ShowPrevPage = [this] { program_.show(); };
  folder_.ShowSearchPage = [this] { search_.ShowSearchMode(folder_.Folder()); };
  folder_.ShowConversion = [this](const QString &folder, QWidget *back) { return HandOver(folder, back); };
  search_.ShowPrevPage = [this] { folder_.show(); };
  search_.ShowConversion = [this](const QString &folder, QWidget *back) { return HandOver(folder, back); };
}

bool MigratPages::HandOver(const QString &folder, QWidget *returnPage) {
  if (start_.Switches().sourceKind != QLatin1String("DOS")) {
    // This program moves no data of an earlier Windows version: the main program's own command does.
    InfoMsg(QStringLiteral("Dane z wcześniejszej wersji programu przenosi polecenie „Konwersja danych z "
                           "wcześniejszej wersji” programu głównego."));
    return false;
  }
  if (!ShowConversionPage)
    return false;
  // The folder comes from the asking page, while the kind and the options are those the program
  // page set at its last accepted choice.
  return ShowConversionPage(ConversionRequest{Vars().ConvSourceKind, folder, program_.Options(), returnPage});
}

} // namespace dz
