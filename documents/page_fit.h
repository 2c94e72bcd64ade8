// Tables wider than the printed page. A list page keeps the column widths of the grid it was drawn
// from, and the preview scrolls to show them all; paper cannot scroll. A table laid out wider than
// its page (or one whose words the layout had to break to make it fit) is narrowed to the page's
// width, never below the widest word of a column nor inside a number; when that is not enough its
// text is made smaller, down to a readable size; when even that is not enough its columns go on
// further pages, a band of columns at a time, the first column repeated on each band when it is
// narrow. Tables that fit are left exactly as they were laid out.
#pragma once

#include <QTextDocument>

#include <memory>
#include <vector>

namespace dz {

// The smallest text, in points, a table is made smaller to.
inline constexpr double kSmallestTablePoints = 6;

// Fits the tables of `doc` (with its paint device, page size and fonts set) to its page width and
// returns the documents to print one after the other: `doc` itself, or one copy for each band of
// columns when a table had to be continued on further pages.
std::vector<std::shared_ptr<QTextDocument>> FitTablesToPage(std::shared_ptr<QTextDocument> doc,
                                                            double smallestPoints = kSmallestTablePoints);

// A cell's text that is a number (digits with their separators, signs, dates, grouped account
// numbers), which is never broken across lines.
bool IsNumberText(const QString &text);

} // namespace dz
