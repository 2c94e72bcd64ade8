// The RTF writer: the font and colour tables first, then each paragraph from \pard with its own
// properties, and per run only the character properties that changed since the run before.
#include "documents/rtf_writer.h"

#include "foundation/codepage.h"

#include <QTextDocument>

namespace dz {
namespace {

// Works on UTF-16 units, one at a time. Backslash and braces are RTF syntax, so they get a
// backslash in front. The blank after \tab and \line ends the control word, and a reader does not
// count it as text.
void Escape(QByteArray &out, const QString &text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\\' || u == u'{' || u == u'}') {
      out += '\\';
      out += char(u);
    } else if (u == u'\t') {
      out += "\\tab ";
    } else if (u == u'\n' || u == QChar::LineSeparator) {
      out += "\\line ";
    } else if (u < 0x20) {
      // other control characters have no place in the text
    } else if (u < 0x80) {
      out += char(u);
    } else {
      // A real '?' is below 0x80 and was handled by the branch above, so a '?' coming back here
      // marks a character without a code page byte. A letter such as ą (0xB9) becomes \'b9.
      const QByteArray b = ToCp1250(QString(c));
      if (b.size() == 1 && b[0] != '?') {
        out += "\\'";
        out += QByteArray::number(static_cast<unsigned char>(b[0]), 16).rightJustified(2, '0');
      } else {
        out += "\\u" + QByteArray::number(int(static_cast<int16_t>(u))) + '?';
      }
    }
  }
}

const char *AlignmentWord(RtfAlignment a) {
  switch (a) {
  case RtfAlignment::Center:
    return "\\qc";
  case RtfAlignment::Right:
    return "\\qr";
  case RtfAlignment::Justify:
    return "\\qj";
  case RtfAlignment::Left:
    break;
  }
  return "";
}

} // namespace

QByteArray WriteRtf(const RtfDocument &document) {
  QStringList fonts;
  QList<QColor> colors;
  // The tables stand ahead of the text, so a first pass gathers the faces and colours in order of
  // first use. A position in these lists decides the number used later by \f and \cf.
  for (const RtfParagraph &p : document.paragraphs) {
    for (const RtfRun &run : p.runs) {
      if (!run.format.font.isEmpty() && !fonts.contains(run.format.font))
        fonts += run.format.font;
      if (run.format.color.isValid() && !colors.contains(run.format.color))
        colors += run.format.color;
    }
  }
  if (fonts.isEmpty())
    fonts += QStringLiteral("Arial");

  QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl";
  for (int i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset238 ";
    Escape(out, fonts[i]);
    out += ";}";
  }
  out += "}\r\n{\\colortbl ;";
  for (const QColor &c : colors)
    out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
           QByteArray::number(c.blue()) + ';';
  out += "}\r\n\\viewkind4\\uc1";

  // What the reader assumes before the first control word.
  int font = 0, halfPoints = 24, color = 0;
  bool bold = false, italic = false, underline = false;
  for (const RtfParagraph &p : document.paragraphs) {
    // \pard resets paragraph properties but not character ones. The remembered run format
    // therefore lives outside this loop and carries over from one paragraph to the next.
    out += "\\pard";
    out += AlignmentWord(p.alignment);
    if (p.firstIndent)
      out += "\\fi" + QByteArray::number(p.firstIndent);
    if (p.leftIndent)
      out += "\\li" + QByteArray::number(p.leftIndent);
    if (p.rightIndent)
      out += "\\ri" + QByteArray::number(p.rightIndent);
    if (p.bullet)
      out += "{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'95}}";
    // A control word needs a blank before text that follows it; a closing brace does not.
    bool afterWord = !p.bullet;
    for (const RtfRun &run : p.runs) {
      const RtfCharFormat &f = run.format;
      const int runFont = f.font.isEmpty() ? 0 : int(fonts.indexOf(f.font));
      // Entry 0 of the colour table is the empty one before the first ';', the automatic colour.
      // Listed colours are thus shifted by one: the first is \cf1.
      const int runColor = f.color.isValid() ? int(colors.indexOf(f.color)) + 1 : 0;
      QByteArray words;
      // The assignment inside number() writes the new value and remembers it in one step, as do
      // the lines below.
      if (runFont != font)
        words += "\\f" + QByteArray::number(font = runFont);
      if (f.halfPoints != halfPoints)
        words += "\\fs" + QByteArray::number(halfPoints = f.halfPoints);
      if (runColor != color)
        words += "\\cf" + QByteArray::number(color = runColor);
      if (f.bold != bold)
        words += (bold = f.bold) ? "\\b" : "\\b0";
      if (f.italic != italic)
        words += (italic = f.italic) ? "\\i" : "\\i0";
      if (f.underline != underline)
        words += (underline = f.underline) ? "\\ul" : "\\ulnone";
      if (!words.isEmpty()) {
        out += words;
        afterWord = true;
      }
      // An empty run still changes the format. Its words are already out and afterWord stays true,
      // so the next text gets its blank.
      if (run.text.isEmpty())
        continue;
      // Without the blank, text "5" after \fs20 would read as \fs205.
      if (afterWord)
        out += ' ';
      afterWord = false;
      Escape(out, run.text);
    }
    out += "\\par\r\n";
  }
  out += "}\r\n";
  return out;
}

// Goes through the run view, so both overloads share one output path.
QByteArray WriteRtf(const QTextDocument &document) {
  return WriteRtf(RtfFromTextDocument(document));
}

} // namespace dz
