// Full print of transfer orders on blank paper: the bank's form drawn from its picture with the
// transfer's texts in its character boxes or on its lines. Each transfer repeats over the parts of
// its form (four, or two for a ZUS payment and for a tax payment with "Podatki2Odc"); a part whose
// switch is off takes no room, the next printed part takes its place. The engine builds a display
// list for a sheet design: two parts on an A4 portrait sheet here, four on a landscape one for the
// four-part printout. Positions are the form's design units (1/96 inch) from the part's corner.
#pragma once

#include "printing/overprint_content.h"
#include "printing/overprint_layout.h"
#include "printing/page_items.h"

#include <functional>
#include <vector>

namespace dz {

class TPrintPrzelCfg;

inline constexpr double kFullPartHeightMm = 105.5;
inline constexpr double kFullPartWidthMm = 175.15;

// A sheet design: where its parts lie, in the order they fill, in millimetres from the sheet; the
// size of a part; where the form picture and the side strip lie in a part; and how the labels of a
// part are placed when the design is not the form's own (empty: as the content made them).
struct FullPrintSheet {
  PageOrientation orientation = PageOrientation::Portrait;
  std::vector<QPointF> parts;
  QSizeF partSize{kFullPartWidthMm, kFullPartHeightMm};
  QRectF form, strip;
  std::function<void(OverprintPart &)> placeLabels;
};
// A4 portrait with two forms of 105.5 mm one below the other; the upper one starts 17.5 mm from the
// left edge and 42.49 mm from the top (the 11 mm sheet margin and the 31.49 mm form offset).
FullPrintSheet TwoPartSheet();

struct FullPrintOptions : OverprintOptions {
  bool podatki2Odc = false; // "Podatki2Odc": tax payments print two parts
};

// Parts of the transfer's form: 2 for ZUS and for tax with podatki2Odc, else 4.
int FullPrintPartCount(const TOverprintRow &row, bool podatki2Odc);
// The form picture of a part (1-4; parts 2 and 4 show the picture of the part before them) and its
// side strip.
QString FormPictureOfPart(const TOverprintRow &row, int partNo, bool podatki2Odc);
QString StripPictureOfPart(const TOverprintRow &row, int partNo, bool podatki2Odc);

// The labels of a part as its switches and the configuration make them: each with its place in
// millimetres from the part's corner, its place on the character grid, its text and whether it
// prints.
OverprintPart FullPartContent(const TOverprintRow &row, const TPrintPrzelCfg &cfg, const FullPrintOptions &options,
                              int partNo);

// The path of a picture in the database's IMAGES folder (found in any letter case).
QString FormPicturePath(const QString &mainDir, const TPrintPrzelCfg &cfg, const QString &name);
// Reads a picture for a run. A missing or unreadable file raises dz::Error "Brak pliku: " + path +
// " (" + reason + ")".
std::shared_ptr<const PagePicture> LoadFormPicture(const QString &path);

// The pages of a run. A picture that cannot be read or an amount the form cannot hold stops the run
// with dz::Error before a page is given out.
PageDocument ComposeFullPrint(const FullPrintSheet &sheet, const TPrintPrzelCfg &cfg,
                              const FullPrintOptions &options, const QString &mainDir, const OverprintRows &rows);

} // namespace dz
