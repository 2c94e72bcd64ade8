// The RTF reader and writer: the built-in report header, the texts the earlier rich-text control
// wrote, every format the editor offers through QTextDocument and back, the code-page escapes, the
// skipped destinations and the refusals.
#include "documents/rtf_reader.h"
#include "documents/rtf_writer.h"
#include "foundation/codepage.h"
#include "platform/error.h"

#include <QTextDocument>
#include <gtest/gtest.h>

#include <random>

using namespace dz;

namespace {

// The start of every built-in report header, as the report sets store it.
const QString kHeaderPrefix = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238{\\*\\fname Arial;}Arial "
    "CE;}}{\\colortbl ;\\red0\\green0\\blue0;}\\viewkind4\\uc1\\pard\\cf1\\lang1045\\f0\\fs20 \\par ");

RtfDocument Read(const QString &text) {
  return ReadRtf(ToCp1250(text));
}

RtfDocument ThroughTextDocument(const RtfDocument &rtf) {
  QTextDocument document;
  RtfToTextDocument(rtf, document);
  return RtfFromTextDocument(document);
}

std::string Describe(const RtfDocument &d) {
  std::string out;
  for (const RtfParagraph &p : d.paragraphs) {
    out += "[" + std::to_string(int(p.alignment)) + " li" + std::to_string(p.leftIndent) + " fi" +
           std::to_string(p.firstIndent) + " ri" + std::to_string(p.rightIndent) + (p.bullet ? " *" : "") +
           "]";
    for (const RtfRun &r : p.runs)
      out += " <" + r.format.font.toStdString() + " " + std::to_string(r.format.halfPoints) + " " +
             r.format.color.name().toStdString() + (r.format.bold ? " b" : "") +
             (r.format.italic ? " i" : "") + (r.format.underline ? " u" : "") + ">" + r.text.toStdString();
    out += "\n";
  }
  return out;
}

RtfCharFormat Arial10() {
  RtfCharFormat f;
  f.font = QStringLiteral("Arial");
  f.halfPoints = 20;
  return f;
}

} // namespace

// The built-in header: Arial 10 pt from "Arial CE", black, the tail bold from \b on; written back
// and read again it gives the same runs, directly and through the editor's document.
TEST(RtfReader, BuiltInHeaderReadsAsArialAndRoundTrips) {
  const RtfDocument doc =
      Read(kHeaderPrefix + QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ za \\b\\{OKRES\\}\\par\\{FILTR\\} }"));
  ASSERT_EQ(doc.paragraphs.size(), 3u) << Describe(doc);
  EXPECT_TRUE(doc.paragraphs[0].runs.empty());
  const auto &runs = doc.paragraphs[1].runs;
  ASSERT_EQ(runs.size(), 2u) << Describe(doc);
  RtfCharFormat plain = Arial10();
  plain.color = QColor(0, 0, 0);
  EXPECT_EQ(runs[0].text, QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ za "));
  EXPECT_EQ(runs[0].format, plain);
  RtfCharFormat bold = plain;
  bold.bold = true;
  EXPECT_EQ(runs[1], (RtfRun{QStringLiteral("{OKRES}"), bold}));
  EXPECT_EQ(doc.paragraphs[2].text(), QStringLiteral("{FILTR} "));

  EXPECT_EQ(Describe(ReadRtf(WriteRtf(doc))), Describe(doc));
  EXPECT_EQ(Describe(ThroughTextDocument(doc)), Describe(doc));
  QTextDocument document;
  RtfToTextDocument(doc, document);
  EXPECT_EQ(Describe(ReadRtf(WriteRtf(document))), Describe(doc));
}

// Every format the editor offers survives the writer and the reader, and the QTextDocument between.
TEST(RtfReader, FormatsRoundTripThroughWriterAndTextDocument) {
  RtfDocument doc;
  auto run = [](const QString &text, auto change) {
    RtfRun r{text, Arial10()};
    change(r.format);
    return r;
  };
  auto para = [](RtfAlignment a, std::vector<RtfRun> runs) {
    RtfParagraph p;
    p.alignment = a;
    p.runs = std::move(runs);
    return p;
  };
  doc.paragraphs.push_back(
      para(RtfAlignment::Left,
           {run(QStringLiteral("zwykły "), [](RtfCharFormat &) {}),
            run(QStringLiteral("gruby "), [](RtfCharFormat &f) { f.bold = true; }),
            run(QStringLiteral("pochyły "), [](RtfCharFormat &f) { f.italic = true; }),
            run(QStringLiteral("podkreślony"), [](RtfCharFormat &f) { f.underline = true; })}));
  doc.paragraphs.push_back(
      para(RtfAlignment::Center, {run(QStringLiteral("duży czerwony"),
                                      [](RtfCharFormat &f) {
                                        f.halfPoints = 36;
                                        f.color = QColor(255, 0, 0);
                                      }),
                                  run(QStringLiteral(" mały niebieski Times"), [](RtfCharFormat &f) {
                                    f.halfPoints = 15;
                                    f.color = QColor(0, 0, 255);
                                    f.font = QStringLiteral("Times New Roman");
                                  })}));
  doc.paragraphs.push_back(
      para(RtfAlignment::Right, {run(QStringLiteral("do prawej"), [](RtfCharFormat &) {})}));
  RtfParagraph indented =
      para(RtfAlignment::Justify,
           {run(QStringLiteral("wcięty\tz tabem\ni złamaniem \\ {klamry} € Ω 😀"), [](RtfCharFormat &) {})});
  indented.leftIndent = 720;
  indented.firstIndent = -360;
  indented.rightIndent = 300;
  doc.paragraphs.push_back(indented);
  RtfParagraph bullet1 = para(RtfAlignment::Left, {run(QStringLiteral("punkt 1"), [](RtfCharFormat &) {})});
  bullet1.bullet = true;
  RtfParagraph bullet2 = bullet1;
  bullet2.runs[0].text = QStringLiteral("punkt 2");
  doc.paragraphs.push_back(bullet1);
  doc.paragraphs.push_back(bullet2);
  doc.paragraphs.push_back(para(RtfAlignment::Left, {}));

  const QByteArray written = WriteRtf(doc);
  EXPECT_TRUE(
      written.startsWith("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Arial;}"))
      << written.toStdString();
  EXPECT_TRUE(written.contains("\\'b3")) << "ł in code page 1250";
  EXPECT_TRUE(written.contains("\\u937?")) << "Ω has no place in code page 1250";
  EXPECT_EQ(Describe(ReadRtf(written)), Describe(doc)) << written.toStdString();
  EXPECT_EQ(Describe(ThroughTextDocument(doc)), Describe(doc));
}

// The text escapes and the document's code page: \'xx in the page of \ansicpg (1250 when absent) or
// of the font's character set, \uN with the \ucN characters after it skipped, the escaped symbols.
TEST(RtfReader, EscapesAndCodePages) {
  const struct {
    const char *rtf;
    const char *text;
  } cases[] = {
      {"{\\rtf1\\ansi \\'b9\\'9c\\'bf}", "ąśż"},
      {"{\\rtf1\\ansi\\ansicpg1252 \\'b9}", "¹"},
      {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset238 Arial CE;}}\\f0 \\'b9}", "ą"},
      {"{\\rtf1\\ansi\\uc1 \\u380?a\\u-1280?}", "żaﬀ"},
      {"{\\rtf1\\ansi\\uc2 \\u380\\'3f\\'3fb}", "żb"},
      {"{\\rtf1\\ansi\\uc0 \\u380 c}", "żc"},
      {"{\\rtf1\\ansi {\\uc3 \\u380???}\\u322?d}", "żłd"},
      {"{\\rtf1\\ansi a\\\\b\\{c\\}d\\~e\\-f\\tab g}", "a\\b{c}d\u00a0ef\tg"},
      {"{\\rtf1\\ansi x\\line y\\emdash\\bullet}", "x\ny\u2014\u2022"},
  };
  for (const auto &c : cases) {
    const RtfDocument doc = ReadRtf(QByteArray(c.rtf));
    ASSERT_EQ(doc.paragraphs.size(), 1u) << c.rtf;
    EXPECT_EQ(doc.paragraphs[0].text(), QString::fromUtf8(c.text)) << c.rtf;
  }
}

// Destinations that are not text are skipped whole, unknown words ignored, nothing after the
// document's closing brace read; \binN data is counted, not read as text.
TEST(RtfReader, SkipsDestinationsAndUnknownWords) {
  const QByteArray rtf =
      "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}{\\info{\\title Tytu\\'b3}{\\author X}}"
      "{\\*\\generator Edytor 1.0;}{\\*\\nieznany {zagnie}\\'bfd\\'bfony}\\foo123 \\bar A"
      "{\\pict\\wmetafile8 0102ff}{\\*\\bkmkstart z}B{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt C}}"
      "{\\object\\bin3 }}}}D}poza";
  const RtfDocument doc = ReadRtf(rtf);
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[0].text(), QStringLiteral("ABCD"));
}

// What the earlier rich-text control wrote: its header words, a second font for the bullet glyphs,
// a colour table, bullets by \pntext and {\*\pn}, indents and a line break.
TEST(RtfReader, ReadsTheEarlierControlsForm) {
  const QByteArray rtf =
      "{\\rtf1\\ansi\\ansicpg1250\\deff0\\deflang1045{\\fonttbl{\\f0\\fswiss\\fcharset238{\\*\\fname "
      "Arial;}Arial "
      "CE;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
      "\\viewkind4\\uc1\\pard\\qc\\lang1045\\f0\\fs20 Zestawienie \\cf1\\b przelew\\'f3w\\cf0\\b0\\par\r\n"
      "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-720\\li720 "
      "pierwszy\\par\r\n"
      "{\\pntext\\f1\\'b7\\tab}drugi\\line ci\\'b9g dalszy\\par\r\n"
      "\\pard\\ri567\\fs24\\i koniec\\i0\\par\r\n}\r\n";
  const RtfDocument doc = ReadRtf(rtf);
  ASSERT_EQ(doc.paragraphs.size(), 4u) << Describe(doc);
  const RtfParagraph &title = doc.paragraphs[0];
  EXPECT_EQ(title.alignment, RtfAlignment::Center);
  ASSERT_EQ(title.runs.size(), 2u) << Describe(doc);
  EXPECT_EQ(title.runs[0], (RtfRun{QStringLiteral("Zestawienie "), Arial10()}));
  RtfCharFormat red = Arial10();
  red.bold = true;
  red.color = QColor(255, 0, 0);
  EXPECT_EQ(title.runs[1], (RtfRun{QStringLiteral("przelewów"), red}));
  for (int i : {1, 2}) {
    const RtfParagraph &p = doc.paragraphs[i];
    EXPECT_TRUE(p.bullet) << i;
    EXPECT_EQ(p.leftIndent, 720);
    EXPECT_EQ(p.firstIndent, -720);
    EXPECT_EQ(p.alignment, RtfAlignment::Left);
  }
  EXPECT_EQ(doc.paragraphs[1].text(), QStringLiteral("pierwszy"));
  EXPECT_EQ(doc.paragraphs[2].text(), QStringLiteral("drugi\nciąg dalszy"));
  const RtfParagraph &last = doc.paragraphs[3];
  EXPECT_FALSE(last.bullet);
  EXPECT_EQ(last.rightIndent, 567);
  EXPECT_EQ(last.leftIndent, 0);
  ASSERT_EQ(last.runs.size(), 1u);
  EXPECT_EQ(last.runs[0].format.halfPoints, 24);
  EXPECT_TRUE(last.runs[0].format.italic);
}

// Bytes that are not RTF and groups nested past the bound are refused with a Polish text; the
// bound itself is accepted.
TEST(RtfReader, RefusesWhatItCannotRead) {
  const auto message = [](const QByteArray &bytes) {
    try {
      ReadRtf(bytes);
    } catch (const Error &e) {
      return e.text();
    }
    return QString();
  };
  EXPECT_EQ(message("Zwykły tekst"), QStringLiteral("Plik nie jest w formacie RTF."));
  EXPECT_EQ(message(""), QStringLiteral("Plik nie jest w formacie RTF."));
  const auto nested = [](int depth) {
    return "{\\rtf1 " + QByteArray(depth - 1, '{') + "x" + QByteArray(depth, '}');
  };
  EXPECT_EQ(message(nested(kRtfMaxGroupDepth)), QString());
  EXPECT_EQ(ReadRtf(nested(kRtfMaxGroupDepth)).paragraphs.at(0).text(), QStringLiteral("x"));
  EXPECT_EQ(message(nested(kRtfMaxGroupDepth + 1)),
            QStringLiteral("Plik RTF ma zbyt głęboko zagnieżdżone grupy."));
  EXPECT_EQ(message("{\\rtf1 " + QByteArray(kRtfMaxInputBytes, 'a') + "}"),
            QStringLiteral("Plik RTF jest zbyt duży."));
  // Unclosed groups and a cut escape end the text quietly.
  EXPECT_EQ(ReadRtf("{\\rtf1 abc{\\b d\\'").paragraphs.at(0).text(), QStringLiteral("abcd"));
}

// Damaged texts (bytes changed, braces, escapes and control words put in, endings cut) are read
// or refused with the typed error, never more; what was read goes through the editor's document
// and the writer, and the written text always reads again.
TEST(RtfReader, DamagedTextsNeverBreakTheReader) {
  const QByteArray seeds[] = {
      ToCp1250(kHeaderPrefix + QStringLiteral("ZAŻÓŁĆ \\b\\{OKRES\\}\\par\\{FILTR\\} }")),
      "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset238 Arial CE;}{\\f1\\fcharset2 "
      "Symbol;}}{\\colortbl "
      ";\\red9\\green8\\blue7;}\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-"
      "360\\li720"
      "\\cf1\\b\\i\\ul a\\u380?\\line b\\par{\\pict\\bin4 }}{}x}",
  };
  const QByteArray pieces[] = {"{",
                               "}",
                               "\\",
                               "\\'",
                               "\\'f",
                               "\\bin9 ",
                               "\\bin-5 ",
                               "\\u-32768?",
                               "\\uc9 ",
                               "{\\*",
                               "\\pntext",
                               "{\\pn",
                               "\\par",
                               "\\f99999999999 ",
                               "\\fs-4 ",
                               "\\cf70000 ",
                               "\\li-99999999 ",
                               "{\\fonttbl",
                               "{\\colortbl;",
                               "\\red300",
                               "\\ansicpg65001 ",
                               "\\ansicpg1251 ",
                               "\xff",
                               QByteArray(1, '\0'),
                               "\\\r\n"};
  std::mt19937 random(1250);
  int read = 0;
  for (int i = 0; i < 3000; ++i) {
    QByteArray bytes = seeds[i % 2];
    const int changes = 1 + int(random() % 6);
    for (int c = 0; c < changes; ++c) {
      const qsizetype at = qsizetype(random() % (bytes.size() + 1));
      switch (random() % 4) {
      case 0:
        if (at < bytes.size())
          bytes[at] = char(random() % 256);
        break;
      case 1:
        bytes.insert(at, pieces[random() % std::size(pieces)]);
        break;
      case 2:
        bytes.insert(at, QByteArray(int(random() % 120), '{'));
        break;
      default:
        bytes.truncate(std::max<qsizetype>(at, 6));
        break;
      }
    }
    RtfDocument doc;
    try {
      doc = ReadRtf(bytes);
    } catch (const Error &e) {
      EXPECT_FALSE(e.text().isEmpty());
      continue;
    }
    ++read;
    QTextDocument document;
    RtfToTextDocument(doc, document);
    const QByteArray written = WriteRtf(document);
    EXPECT_NO_THROW(ReadRtf(written)) << bytes.toStdString();
  }
  EXPECT_GT(read, 1000);
}
