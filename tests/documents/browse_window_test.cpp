// The preview window over page files written as the generators write them: a run of three
// documents of two pages each paged with the buttons and Ctrl+Left/Right, the page counting and
// titles of page files, the font size, the mail commands of the kinds that have them, saving a
// page as HTML, the editors, the window's place per user and what closing leaves behind.
#include "documents/ui/browse_window.h"

#include "foundation/codepage.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "lists/list_hooks.h"
#include "support/scripted_user.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace dz;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class BrowseWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    QDir(dir.path()).mkpath("BIN");
    QDir(dir.path()).mkpath("TEMP/1");
    QDir(dir.path()).mkpath("work");
    Vars().MainDir = dir.path();
    Vars().WorkDir = dir.filePath("work");
    Vars().UserNo = 1;
    settings.OpenUserFiles(1);
  }
  void TearDown() override {
    settings.CloseUserFiles();
    ResetProgramVars();
  }
  // Page p of document n of a run, its text naming both (in code page 1250, as the generators write).
  QString Page(int n, int p) const {
    return QDir(Vars().WorkDir)
        .filePath(QStringLiteral("_zest%1%2.htm").arg(n, 4, 10, QLatin1Char('0')).arg(p));
  }
  void WritePage(int n, int p) {
    WriteFile(Page(n, p),
              ToCp1250(QStringLiteral("<HTML><HEAD><TITLE>Dokument %1</TITLE></HEAD>\r\n<BODY><TABLE>"
                                      "<TR><TD>Żółć %1.%2</TD></TR></TABLE></BODY></HTML>\r\n")
                           .arg(n)
                           .arg(p)));
  }
  // Three documents of two pages, shown as a run whose first document counted one page.
  void ShowRun(TBrowseF &w, int kind) {
    for (int n = 1; n <= 3; ++n)
      for (int p = 1; p <= 2; ++p)
        WritePage(n, p);
    w.SetPageDefaults(kind, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
    for (int n = 1; n <= 3; ++n)
      w.AddDocument(QStringLiteral("[%1] Dokument %2").arg(n, 4, 10, QLatin1Char('0')).arg(n));
    w.ShowDocument(kind, 1, Page(1, 1), 0);
  }
  static QString Shown(TBrowseF &w) {
    return w.ShownDocument() ? w.ShownDocument()->toPlainText() : QString();
  }
  static QString Panel(TBrowseF &w, int i) { return w.StatusPanels[i]->text(); }

  QTemporaryDir dir;
  Settings settings;
  ScriptedUser user;
};

TEST_F(BrowseWindowTest, ARunIsPagedAcrossItsDocuments) {
  TBrowseF w(&settings);
  ShowRun(w, 761);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), U("Przegląd wydruku"));
  EXPECT_EQ(Panel(w, 0), "Lista");
  EXPECT_EQ(Panel(w, 1), "Strona dokumentu 1 z 1");
  EXPECT_EQ(Shown(w).trimmed(), U("Żółć 1.1"));
  EXPECT_FALSE(w.PrevBtn->isEnabled());
  EXPECT_TRUE(w.NextBtn->isEnabled());

  // Another document chosen: its pages are not counted, so the panel is empty.
  w.NameComboBox->setCurrentIndex(1);
  emit w.NameComboBox->activated(1);
  EXPECT_EQ(Shown(w).trimmed(), U("Żółć 2.1"));
  EXPECT_EQ(Panel(w, 1), "");
  EXPECT_TRUE(w.PrevBtn->isEnabled());

  // Next page with one page counted goes on to the next document, whose pages are counted.
  QTest::keyClick(w.HTMLViewer, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(Shown(w).trimmed(), U("Żółć 3.1"));
  EXPECT_EQ(w.NameComboBox->currentIndex(), 2);
  EXPECT_EQ(Panel(w, 1), "Strona dokumentu 1 z 2");
  w.NextBtn->trigger();
  EXPECT_EQ(Shown(w).trimmed(), U("Żółć 3.2"));
  EXPECT_EQ(Panel(w, 1), "Strona dokumentu 2 z 2");
  EXPECT_FALSE(w.NextBtn->isEnabled());
  // A disabled Next does nothing, from the key either.
  QTest::keyClick(w.HTMLViewer, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(Shown(w).trimmed(), U("Żółć 3.2"));

  // Back through the pages into the previous document's last page.
  w.PrevBtn->trigger();
  EXPECT_EQ(Shown(w).trimmed(), U("Żółć 3.1"));
  QTest::keyClick(w.HTMLViewer, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(Shown(w).trimmed(), U("Żółć 2.2"));
  EXPECT_EQ(w.CurrentPage, 2);
  EXPECT_EQ(w.Pages, 2);
  EXPECT_EQ(w.NameComboBox->currentIndex(), 1);
  EXPECT_EQ(Panel(w, 1), "Strona dokumentu 2 z 2");
  EXPECT_TRUE(w.NextBtn->isEnabled());
  w.hide();
}

TEST_F(BrowseWindowTest, PageFilesAreCountedUpToAGapOrTheNinthAndTitlesRead) {
  const QString base = QDir(Vars().WorkDir).filePath("_adr0001");
  for (int p : {1, 2, 4})
    WriteFile(base + QString::number(p) + ".htm", "x");
  EXPECT_EQ(TBrowseF::CountPageFiles(base + "1.htm"), 2);
  EXPECT_EQ(TBrowseF::CountPageFiles(base + "4.htm"), 4);
  EXPECT_EQ(TBrowseF::CountPageFiles(base + "3.htm"), 2);
  for (int p = 1; p <= 9; ++p)
    WriteFile(base + QString::number(p) + ".htm", "x");
  EXPECT_EQ(TBrowseF::CountPageFiles(base + "1.htm"), 9);
  // Page 10 has no digit of its own: it names page 1's file.
  EXPECT_EQ(SelectPageFile(base + "1.htm", 10), base + "1.htm");
  EXPECT_EQ(SelectDocumentFile(base + "3.htm", "[12] Faktura"),
            QDir(Vars().WorkDir).filePath("_adr00121.htm"));

  const std::pair<const char *, const char *> titles[] = {
      {"<HTML>\r\n<HEAD><TITLE>Łączny wykaz</TITLE></HEAD>", "Łączny wykaz"},
      {"<title>Pierwszy</title>\r\n<title>Drugi</title>", "Pierwszy"},
      {"<TITLE>Bez końca\r\n</TITLE>", ""},
      {"<HTML><BODY>Brak</BODY></HTML>", ""},
  };
  const QString file = QDir(Vars().WorkDir).filePath("title.htm");
  for (const auto &[text, title] : titles) {
    WriteFile(file, ToCp1250(U(text)));
    EXPECT_EQ(TBrowseF::ReadDocumentTitle(file), U(title)) << text;
  }
  EXPECT_EQ(TBrowseF::ReadDocumentTitle(file + ".brak"), "");
}

TEST_F(BrowseWindowTest, TheFontSizeStaysAtSixOrAbove) {
  TBrowseF w(&settings);
  ShowRun(w, 761);
  for (int i = 0; i < 6; ++i)
    w.Minus->trigger();
  EXPECT_EQ(w.Page().Current().fontSize, 6);
  EXPECT_FALSE(w.Minus->isEnabled());
  w.minusClick();
  EXPECT_EQ(w.Page().Current().fontSize, 6);
  EXPECT_EQ(w.ShownDocument()->defaultFont().pointSize(), 6);
  w.Plus->trigger();
  EXPECT_TRUE(w.Minus->isEnabled());
  EXPECT_EQ(w.ShownDocument()->defaultFont().pointSize(), 7);
  w.hide();
}

TEST_F(BrowseWindowTest, ALargerFontEnlargesTheTableAsWellAsTheTitle) {
  WriteFile(Page(1, 1), ToCp1250(QStringLiteral(
                            "<HTML><HEAD><TITLE>Lista</TITLE><STYLE>table {font-size: 8pt}</STYLE></HEAD>"
                            "<BODY><P>Tytuł</P><TABLE><TR><TD>Komórka</TD>"
                            "<TD style=\"font-size:9pt\">Własna</TD></TR></TABLE></BODY></HTML>\r\n")));
  TBrowseF w(&settings);
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  w.ShowDocument(761, 1, Page(1, 1), 0);
  // The point size the text shows in, found by its words.
  auto size = [&w](const QString &text) {
    QTextDocument *doc = w.ShownDocument();
    const QTextCursor at = doc->find(text);
    if (at.isNull())
      return -1.0;
    const QTextCharFormat f = at.charFormat();
    return f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : doc->defaultFont().pointSizeF();
  };
  const double title = size(U("Tytuł")), cell = size(U("Komórka")), own = size(U("Własna"));
  w.Plus->trigger();
  w.Plus->trigger();
  EXPECT_GT(size(U("Tytuł")), title);
  EXPECT_GT(size(U("Komórka")), cell);
  EXPECT_GT(size(U("Własna")), own);
  w.Minus->trigger();
  w.Minus->trigger();
  EXPECT_DOUBLE_EQ(size(U("Komórka")), cell);
  w.hide();
}

TEST_F(BrowseWindowTest, OnlyTheSerialKindsShowTheMailAndSaveAllCommands) {
  TBrowseF w(&settings);
  ShowRun(w, 774);
  EXPECT_TRUE(w.SendAllBtn->isVisible());
  EXPECT_TRUE(w.miSendAll->isVisible());
  EXPECT_TRUE(w.miSaveAll->isVisible());
  EXPECT_EQ(w.SendAllBtn->toolTip(), U("Wyślij jako e-mail do poszczególnych kontrahentów"));
  // Their handlers come with the mail subsystem; printing is the window's own.
  EXPECT_FALSE(w.SendAllBtn->isEnabled());
  EXPECT_TRUE(w.Drukuj->isEnabled());
  ShowRun(w, 761);
  EXPECT_FALSE(w.SendAllBtn->isVisible());
  EXPECT_FALSE(w.miSendAll->isVisible());
  EXPECT_FALSE(w.miSaveAll->isVisible());
  // The toolbar keeps its order with the button hidden.
  const QList<QAction *> bar = w.ToolBar->actions();
  EXPECT_LT(bar.indexOf(w.SaveBtn), bar.indexOf(w.SendBtn));
  EXPECT_LT(bar.indexOf(w.SendBtn), bar.indexOf(w.NotatnikBtn));
  EXPECT_LT(bar.indexOf(w.btnPDF), bar.indexOf(w.Drukuj));
  w.hide();
}

TEST_F(BrowseWindowTest, APageIsSavedAsHtmlUnchangedUnderTheDocumentsName) {
  EXPECT_EQ(SaveFileNameFor(761, 2, 3), "Lista (2 z 3)");
  EXPECT_EQ(SaveFileNameFor(775, 1, 0), "Adresy");
  EXPECT_EQ(SaveFileNameFor(226, 1, 0), "PIT-28 A");

  TBrowseF w(&settings);
  ShowRun(w, 761);
  w.NextBtn->trigger();
  w.NextBtn->trigger();
  ASSERT_EQ(w.PageFile, Page(2, 2));
  QString proposed;
  const QString target = dir.filePath("zapis/wydruk.htm");
  QDir(dir.path()).mkpath("zapis");
  w.AskSaveFile = [&](const QString &path) {
    proposed = path;
    return target;
  };
  w.SaveBtn->trigger();
  EXPECT_EQ(proposed, QDir(QDir::homePath()).filePath("Lista (2 z 2)"));
  EXPECT_EQ(ReadAll(target), ReadAll(Page(2, 2)));
  EXPECT_EQ(settings.ReadUserString("BrowseF", "SaveDir", 1, ""),
            QDir::toNativeSeparators(dir.filePath("zapis")));
  // The next save starts there; a declined dialog saves nothing.
  w.AskSaveFile = [&](const QString &path) {
    proposed = path;
    return QString();
  };
  w.SaveBtn->trigger();
  EXPECT_TRUE(proposed.startsWith(dir.filePath("zapis/")));
  w.hide();
}

TEST_F(BrowseWindowTest, TheEditorsStartOnThePageFileOrSayWhyNot) {
  TBrowseF w(&settings);
  ShowRun(w, 761);
  QString started;
  // The desktop names no editor.
  w.StartTextEditor = [&](const QString &file) {
    started = file;
    return false;
  };
  w.NotatnikBtn->trigger();
  EXPECT_EQ(started, Page(1, 1));
  w.WordBtn->trigger();
  // The printouts' editor of the settings then opens the page, for both commands.
  const QString log = dir.filePath(U("otwarte pliki"));
  const QString editor = dir.filePath("edytor");
  WriteFile(editor, QByteArray("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"") + log.toLocal8Bit() + "\"\n");
  QFile::setPermissions(editor, QFile::permissions(editor) | QFileDevice::ExeOwner);
  IniFile(dir.filePath("BIN/program.ini")).WriteString("Wydruki HTML", "EditorExe", editor);
  w.NotatnikBtn->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ReadAll(log).count('\n') == 1; }, 5000));
  w.WordBtn->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ReadAll(log).count('\n') == 2; }, 5000));
  EXPECT_EQ(QString::fromLocal8Bit(ReadAll(log)), Page(1, 1) + "\n" + Page(1, 1) + "\n");
  IniFile(dir.filePath("BIN/program.ini"))
      .WriteString("Wydruki HTML", "EditorExe", dir.filePath("brak/edytor"));
  w.NotatnikBtn->trigger();
  const QString setting = U("Proszę najpierw określić edytor wydruków (w menu Ustawienia - Środowisko - "
                            "Eksport - Edytor wydruków)");
  const QString failed = U("Uruchomienie edytora tekstu jest niemożliwe.");
  EXPECT_EQ(user.texts(), QStringList({setting, setting, failed}));
  w.hide();
}

TEST_F(BrowseWindowTest, ThePlaceIsBroughtOntoTheScreen) {
  const QSize screen(1280, 1024);
  // Without a database: the middle quarter.
  PreviewPlacement p = RestoredPlacement(&settings, false, screen);
  EXPECT_EQ(p.rect, QRect(320, 256, 640, 512));
  EXPECT_EQ(p.state, 0);
  // Nothing stored: the whole screen.
  p = RestoredPlacement(&settings, true, screen);
  EXPECT_EQ(p.rect, QRect(0, 0, 1280, 1024));
  const std::tuple<int, int, int, int, QRect> cases[] = {
      {-50, 10, 800, 600, QRect(0, 10, 800, 600)},
      {2000, 2000, 5000, 50, QRect(1180, 924, 1280, 100)},
      {30, 40, 640, 480, QRect(30, 40, 640, 480)},
  };
  for (const auto &[left, top, width, height, expected] : cases) {
    SavePlacement(&settings, true, {0, QRect(left, top, width, height)});
    EXPECT_EQ(RestoredPlacement(&settings, true, screen).rect, expected) << left;
  }
  // A maximized window keeps its last normal place.
  SavePlacement(&settings, true, {2, QRect(1, 1, 200, 200)});
  p = RestoredPlacement(&settings, true, screen);
  EXPECT_EQ(p.state, 2);
  EXPECT_EQ(p.rect, QRect(30, 40, 640, 480));
  // Without a database nothing is written.
  SavePlacement(&settings, false, {0, QRect(5, 5, 300, 300)});
  EXPECT_EQ(settings.ReadUserInteger("BrowseF", "LL", 1, -1), 30);
}

TEST_F(BrowseWindowTest, AFirstPreviewOpensWholeOnTheScreenWithItsTitleBar) {
  // As in the program, a framed window (the main one) is on the screen before any preview.
  QWidget main;
  main.show();
  QApplication::processEvents();
  TBrowseF w(&settings);
  ShowRun(w, 761);
  QApplication::processEvents();
  const QRect area = w.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(w.frameGeometry()))
      << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
      << w.frameGeometry().height();
  EXPECT_GE(w.frameGeometry().top(), area.top());
  w.hide();
}

TEST_F(BrowseWindowTest, EscapeClosesAndTheRunsFilesGo) {
  TBrowseF w(&settings);
  w.PreviewTempDir = dir.filePath("TEMP/1");
  WriteFile(dir.filePath("TEMP/1/names.tmp"), "x");
  WriteFile(dir.filePath("TEMP/1/_pu00011.htm"), "x");
  WriteFile(dir.filePath("TEMP/1/inne.txt"), "x");
  ShowRun(w, 761);
  w.plusClick();
  QTest::keyClick(w.HTMLViewer, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(QDir(Vars().WorkDir).entryList({"*.htm"}, QDir::Files).isEmpty());
  EXPECT_EQ(QDir(dir.filePath("TEMP/1")).entryList(QDir::Files), QStringList({"inne.txt"}));
  // The page settings and the place are kept for the next time.
  EXPECT_EQ(IniFile(dir.filePath("BIN/Print.ini")).ReadString("Lista", "font_size", ""), "11");
  EXPECT_TRUE(settings.UserIni()->ValueExists("BrowseF", "LWS"));
}

// F1 opens the manual where the preview and its printing are described, not the contents.
TEST_F(BrowseWindowTest, F1OpensThePrintingPageOfTheManual) {
  int context = -1;
  ListHooks().callHelp = [&context](int c) { context = c; };
  TBrowseF w(&settings);
  ShowRun(w, 761);
  QTest::keyClick(w.HTMLViewer, Qt::Key_F1);
  ListHooks().callHelp = nullptr;
  w.hide();
  EXPECT_EQ(context, 313);
}

} // namespace

// A list page frames its cells through one-side border classes: the preview's layout must draw
// them, and the same words among the page's data stay as they are.
TEST_F(BrowseWindowTest, CellsFramedByTheStyleClassesShowTheirSides) {
  WriteFile(Page(1, 1),
            ToCp1250(QStringLiteral("<HTML><HEAD><STYLE type=\"text/css\">\r\n.stylTRB{\r\n"
                                    "  border-top    : #000000 solid 1px;\r\n"
                                    "  border-bottom : #000000 solid 1px;\r\n}\r\n</STYLE></HEAD>\r\n"
                                    "<BODY><TABLE><TR><TD class=\"stylTRB\">border-top : #000000 solid 1px;"
                                    "</TD><TD>Łódź</TD><TD class=\"stylTRB\" style=\"font-size:7pt\">7</TD>"
                                    "</TR></TABLE></BODY></HTML>\r\n")));
  TBrowseF w(nullptr);
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  w.ShowDocument(761, 0, Page(1, 1), 0);
  QTextDocument *doc = w.ShownDocument();
  ASSERT_NE(doc, nullptr);
  QTextTable *table = nullptr;
  for (QTextFrame *f : doc->rootFrame()->childFrames())
    if ((table = qobject_cast<QTextTable *>(f)) != nullptr)
      break;
  ASSERT_NE(table, nullptr);
  const QTextTableCellFormat framed = table->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_EQ(framed.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
  EXPECT_GT(framed.topBorder(), 0);
  EXPECT_GT(framed.bottomBorder(), 0);
  EXPECT_EQ(table->cellAt(0, 1).format().toTableCellFormat().topBorder(), 0);
  // A cell with a font of its own keeps its class's sides.
  const QTextTableCellFormat ownFont = table->cellAt(0, 2).format().toTableCellFormat();
  EXPECT_GT(ownFont.topBorder(), 0);
  EXPECT_EQ(ownFont.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
  EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("border-top : #000000 solid 1px;")));
  w.hide();
}

// Shown from a modal window, the preview takes the input above it until it is closed.
TEST_F(BrowseWindowTest, APreviewOpenedFromAModalWindowIsNotBlockedByIt) {
  QWidget owner;
  owner.setWindowModality(Qt::ApplicationModal);
  owner.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &owner);
  TBrowseF w(&settings);
  WritePage(1, 1);
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  w.ShowDocument(761, 1, Page(1, 1), 0);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), &w);
  w.close();
  EXPECT_EQ(w.windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), &owner);
  owner.hide();
}

// BASEFONT changes the size of what follows it, tables included, until the next one; a bordered
// table with frame="void" boxes its cells without a frame around it, and another frame value keeps
// the frame.
TEST_F(BrowseWindowTest, BaseFontAndVoidFrameReachTheLayout) {
  WriteFile(Page(1, 1), ToCp1250(QStringLiteral(
                            "<HTML><BODY><P>przed</P><BASEFONT SIZE=+2>"
                            "<TABLE><TR><TD>duży</TD></TR></TABLE><BASEFONT SIZE=-2><P>po</P>"
                            "<TABLE frame=\"void\" border=2><TR><TD>a</TD><TD style=\"color:#ff0000\">b"
                            "<TABLE><TR><TD>wewnątrz</TD></TR></TABLE></TD></TR></TABLE>"
                            "<TABLE border=1 frame=\"box\"><TR><TD>c</TD></TR></TABLE></BODY></HTML>\r\n")));
  TBrowseF w(nullptr);
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  w.ShowDocument(761, 0, Page(1, 1), 0);
  QTextDocument *doc = w.ShownDocument();
  ASSERT_NE(doc, nullptr);
  auto sizeOf = [doc](const QString &word) {
    const QTextCursor c = doc->find(word);
    return c.isNull() ? -1.0 : c.charFormat().font().pointSizeF();
  };
  EXPECT_GT(sizeOf(QStringLiteral("duży")), sizeOf(QStringLiteral("przed")));
  EXPECT_EQ(sizeOf(QStringLiteral("po")), sizeOf(QStringLiteral("przed")));

  std::vector<QTextTable *> tables;
  std::function<void(QTextFrame *)> collect = [&](QTextFrame *frame) {
    for (QTextFrame *f : frame->childFrames()) {
      if (auto *t = qobject_cast<QTextTable *>(f))
        tables.push_back(t);
      collect(f);
    }
  };
  collect(doc->rootFrame());
  ASSERT_EQ(tables.size(), 4u);
  QTextTable *framed = nullptr, *inner = nullptr, *boxed = nullptr;
  for (QTextTable *t : tables) {
    const QString text = QTextCursor(t->cellAt(0, 0).firstCursorPosition()).block().text();
    if (text == QStringLiteral("a"))
      framed = t;
    else if (text == QStringLiteral("wewnątrz"))
      inner = t;
    else if (text == QStringLiteral("c"))
      boxed = t;
  }
  ASSERT_TRUE(framed && inner && boxed);
  EXPECT_EQ(framed->format().border(), 0);
  for (int col : {0, 1}) {
    const QTextTableCellFormat cell = framed->cellAt(0, col).format().toTableCellFormat();
    EXPECT_EQ(cell.topBorder(), 2) << col;
    EXPECT_EQ(cell.leftBorder(), 2) << col;
    EXPECT_EQ(cell.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Solid) << col;
  }
  // The cell's own style stays; the table inside it is not boxed.
  EXPECT_EQ(doc->find(QStringLiteral("b")).charFormat().foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(inner->cellAt(0, 0).format().toTableCellFormat().topBorder(), 0);
  EXPECT_EQ(boxed->format().border(), 1);
  w.hide();
}
