// Rich text (RTF) as the report headers and footers hold it: written by the rich-text control of the
// earlier program versions or by our own editor. The reader turns the bytes into paragraphs of runs
// (one character format each), which the editor shows through QTextDocument and the report printout
// turns into HTML run by run. Only the part of RTF those texts use is understood; destinations we do
// not show (pictures, information, style sheets, {\*...}) are skipped whole and unknown control
// words ignored. A file that cannot be read raises dz::Error with a Polish text.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <vector>

class QTextDocument;

namespace dz {

// One character format. Sizes in half-points as RTF counts them (\fs20 is 10 pt).
struct RtfCharFormat {
  QString font;        // the face's base name ("Arial" for "Arial CE"); empty: the default face
  int halfPoints = 24; // RTF's default 12 pt
  QColor color;        // invalid: the automatic colour
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const RtfCharFormat &o) const = default;
};

// A stretch of text in one format. '\t' is a tab, '\n' a line break inside the paragraph (\line).
struct RtfRun {
  QString text;
  RtfCharFormat format;
  bool operator==(const RtfRun &o) const = default;
};

enum class RtfAlignment { Left, Center, Right, Justify };

// Indents in twips (1/20 pt) as RTF writes them: `leftIndent` holds every line, `firstIndent` moves
// the first line against it (negative for a hanging first line), `rightIndent` from the right edge.
struct RtfParagraph {
  RtfAlignment alignment = RtfAlignment::Left;
  int leftIndent = 0;
  int rightIndent = 0;
  int firstIndent = 0;
  bool bullet = false;
  std::vector<RtfRun> runs;
  QString text() const;
  bool operator==(const RtfParagraph &o) const = default;
};

struct RtfDocument {
  std::vector<RtfParagraph> paragraphs;
  bool operator==(const RtfDocument &o) const = default;
};

// The bounds the reader keeps: a deeper group, a larger file or text is refused.
constexpr int kRtfMaxGroupDepth = 100;
constexpr qsizetype kRtfMaxInputBytes = 16 * 1024 * 1024;
constexpr int kRtfMaxParagraphs = 100000;

// Whether the bytes begin as an RTF file ("{\rtf", blanks before it allowed).
bool LooksLikeRtf(const QByteArray &bytes);

// The document of the bytes. Raises dz::Error ("Plik nie jest w formacie RTF.", a group nested too
// deep, a file or a paragraph count too large).
RtfDocument ReadRtf(const QByteArray &bytes);

// Between the run view and a QTextDocument: fonts as families, sizes in points, indents in the
// document's pixels at 96 dpi (1 px = 15 twips), bullets as a disc list, line breaks as U+2028.
// RtfToTextDocument replaces the document's content; RtfFromTextDocument takes the face and size
// of text without its own from the document's default font.
void RtfToTextDocument(const RtfDocument &rtf, QTextDocument &document);
RtfDocument RtfFromTextDocument(const QTextDocument &document);

} // namespace dz
