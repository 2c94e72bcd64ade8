// The RTF editor offscreen: EditFile's two modes, a file loaded and saved back to itself, the
// closing question, formatting of the text typed next, the ruler's indents, the status bar, a file
// that cannot be read, the overwrite question of "Zapisz jako".
#include "documents/rtf_reader.h"
#include "documents/ui/rtf_editor.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "platform/pdf_protection.h"
#include "platform/printers.h"
#include "printing/pdf_printing.h"
#include "support/cups_test_server.h"
#include "support/modal_script.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>
#include "support/patience.h"

using namespace dz;
using namespace dz::test;

namespace {

const QByteArray kSample = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Arial;}}"
                           "\\pard\\f0\\fs20 Nag\\'b3\\'f3wek\\par drugi\\par}";

class RtfEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetScreenPixelsPerInch(96);
    path = dir.filePath(QStringLiteral("z3.rtf"));
    Write(path, kSample);
  }
  void TearDown() override {
    // A window left open would wait for the next test's answers.
    form.hide();
  }

  static void Write(const QString &file, const QByteArray &bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray ReadAll(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The editor shown as EditFile shows it, without its modal loop.
  void Show(bool plain = false) {
    form.PrepareEdit(QStringLiteral("Nagłówek zestawienia"), path, plain);
    form.show();
    QCoreApplication::processEvents();
  }
  // Typed key by key, Polish letters too (QTest's key clicks know only ASCII).
  void Type(const QString &text) {
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(form.Editor, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(form.Editor, &release);
    }
  }
  void TypeAtEnd(const QString &text) {
    form.Editor->moveCursor(QTextCursor::End);
    Type(text);
  }
  // A mouse event on an indent marker at an x of the ruler.
  static void Mouse(QWidget *marker, QEvent::Type type, int rulerX) {
    const QPointF local(rulerX - marker->x(), 3);
    QMouseEvent e(type, local, marker->mapToGlobal(local), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(marker, &e);
  }
  static void Drag(QWidget *marker, int fromX, int toX) {
    Mouse(marker, QEvent::MouseButtonPress, fromX);
    Mouse(marker, QEvent::MouseMove, (fromX + toX) / 2);
    Mouse(marker, QEvent::MouseMove, toX);
    Mouse(marker, QEvent::MouseButtonRelease, toX);
  }

  QTemporaryDir dir;
  QString path;
  ScriptedUser user;
  TRTFForm form;
};

} // namespace

// Plain mode hides the paragraph tools and the ruler and is 496 px wide at 96 dpi; the full mode
// shows them at 607 px. The caption is upper-cased; the file is loaded when the window shows.
TEST_F(RtfEditorTest, EditFileModes) {
  Show(true);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("NAGŁÓWEK ZESTAWIENIA"));
  EXPECT_EQ(form.width(), 496);
  for (QWidget *w :
       {static_cast<QWidget *>(form.LeftAlign), static_cast<QWidget *>(form.CenterAlign),
        static_cast<QWidget *>(form.RightAlign), static_cast<QWidget *>(form.BulletsButton), form.Ruler})
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  EXPECT_TRUE(form.BoldButton->isVisible());
  EXPECT_EQ(form.Editor->toPlainText(), QStringLiteral("Nagłówek\ndrugi"));
  EXPECT_EQ(form.DocumentName(), path);
  EXPECT_TRUE(form.ModifiedPanel->text().isEmpty());
  form.hide();

  Show(false);
  EXPECT_EQ(form.width(), 607);
  for (QWidget *w :
       {static_cast<QWidget *>(form.LeftAlign), static_cast<QWidget *>(form.BulletsButton), form.Ruler})
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
}

// "Zapisz" on a file from EditFile writes that file, with no dialog; what it wrote reads again.
TEST_F(RtfEditorTest, SaveWritesTheEditedFileWithoutDialog) {
  Show();
  TypeAtEnd(QStringLiteral(" ąę"));
  EXPECT_EQ(form.ModifiedPanel->text(), QStringLiteral("Zmodyfikowany"));
  // Any window asking for a file would be a fault: it is closed and remembered.
  bool dialogShown = false;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (QWidget *w = QApplication::activeModalWidget(); w && w != &form) {
      dialogShown = true;
      w->close();
    }
  });
  guard.start(5);
  QTest::mouseClick(form.SaveButton, Qt::LeftButton);
  EXPECT_FALSE(dialogShown);
  EXPECT_TRUE(form.ModifiedPanel->text().isEmpty());
  const RtfDocument saved = ReadRtf(ReadAll(path));
  ASSERT_EQ(saved.paragraphs.size(), 2u);
  EXPECT_EQ(saved.paragraphs[1].text(), QStringLiteral("drugi ąę"));
  EXPECT_EQ(saved.paragraphs[0].runs.at(0).format.font, QStringLiteral("Arial"));
  EXPECT_EQ(saved.paragraphs[0].runs.at(0).format.halfPoints, 20);
}

// Closing: an unmodified text asks nothing; a modified one asks "Zapamiętać zmiany?" and Yes saves
// and closes, No closes without saving, Cancel keeps the window and the text.
TEST_F(RtfEditorTest, ClosingAsksOnlyWhenModified) {
  Show();
  form.reject();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(user.shown().empty());

  const struct {
    int answer;
    bool closed;
    bool saved;
  } cases[] = {{IdCancel, false, false}, {IdNo, true, false}, {IdYes, true, true}};
  for (const auto &c : cases) {
    Write(path, kSample);
    Show();
    TypeAtEnd(QStringLiteral("X"));
    user.Answer(c.answer, QStringLiteral("Zapamiętać zmiany?"));
    form.reject();
    EXPECT_EQ(!form.isVisible(), c.closed) << c.answer;
    EXPECT_EQ(ReadAll(path) != kSample, c.saved) << c.answer;
    EXPECT_EQ(form.Editor->toPlainText().endsWith(u'X'), true) << c.answer;
    form.Editor->document()->setModified(false);
    form.hide();
  }
  EXPECT_EQ(user.count(MsgKind::Confirm), 3);
}

// Bold with nothing selected makes the text typed next bold and leaves the text before it.
TEST_F(RtfEditorTest, BoldWithoutSelectionAppliesToNextTypedText) {
  Show();
  form.Editor->moveCursor(QTextCursor::End);
  QTest::mouseClick(form.BoldButton, Qt::LeftButton);
  Type(QStringLiteral("gruby"));
  const RtfDocument doc = RtfFromTextDocument(*form.Editor->document());
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  const auto &runs = doc.paragraphs[1].runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, QStringLiteral("drugi"));
  EXPECT_FALSE(runs[0].format.bold);
  EXPECT_EQ(runs[1].text, QStringLiteral("gruby"));
  EXPECT_TRUE(runs[1].format.bold);
  EXPECT_TRUE(form.BoldButton->isChecked());

  // With a selection the selection changes: the first line selected, size 14.
  form.Editor->moveCursor(QTextCursor::Start);
  form.Editor->moveCursor(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  form.FontSize->setValue(14);
  const RtfDocument sized = RtfFromTextDocument(*form.Editor->document());
  EXPECT_EQ(sized.paragraphs[0].runs.at(0).format.halfPoints, 28);
  EXPECT_EQ(sized.paragraphs[1].runs.at(0).format.halfPoints, 20);
}

// Ctrl+B, Ctrl+I and Ctrl+U in the text set what their buttons set; pressed again they clear it.
TEST_F(RtfEditorTest, ControlKeysSetBoldItalicAndUnderline) {
  Show();
  const struct {
    Qt::Key key;
    bool RtfCharFormat::*attribute;
    QToolButton *button;
  } cases[] = {{Qt::Key_B, &RtfCharFormat::bold, form.BoldButton},
               {Qt::Key_I, &RtfCharFormat::italic, form.ItalicButton},
               {Qt::Key_U, &RtfCharFormat::underline, form.UnderlineButton}};
  for (const auto &c : cases) {
    form.Editor->moveCursor(QTextCursor::Start);
    form.Editor->moveCursor(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTest::keyClick(form.Editor, c.key, Qt::ControlModifier);
    EXPECT_TRUE(RtfFromTextDocument(*form.Editor->document()).paragraphs[0].runs.at(0).format.*c.attribute)
        << c.key;
    EXPECT_TRUE(c.button->isChecked());
    QTest::keyClick(form.Editor, c.key, Qt::ControlModifier);
    EXPECT_FALSE(RtfFromTextDocument(*form.Editor->document()).paragraphs[0].runs.at(0).format.*c.attribute)
        << c.key;
  }
  EXPECT_EQ(form.Editor->toPlainText().split('\n').value(0), QStringLiteral("Nagłówek"));
}

// Dragging the markers sets the current paragraph's indents: first and left from the marker's
// left edge plus the grip, trunc((x - 6) * 3/4) points; the right one from the ruler's right edge.
// A click without a move leaves an indent as it was.
TEST_F(RtfEditorTest, RulerDragSetsIndents) {
  Show();
  form.Editor->moveCursor(QTextCursor::Start);
  ASSERT_EQ(form.LeftInd->x(), 2);
  ASSERT_EQ(form.FirstInd->x(), 2);
  const int width = form.Ruler->width();
  ASSERT_EQ(form.RightInd->x(), width - 6 - 8);

  Drag(form.LeftInd, 6, 46); // left edge 42: trunc(40 * 3/4) = 30 pt
  TRTFForm::Indents in = form.CurrentIndents();
  EXPECT_EQ(in.first, 0);
  EXPECT_EQ(in.left, 30);
  EXPECT_EQ(form.LeftInd->x(), 42);

  Drag(form.FirstInd, 6, 26); // left edge 22: 15 pt; the other lines stay at 30 pt
  in = form.CurrentIndents();
  EXPECT_EQ(in.first, 15);
  EXPECT_EQ(in.left, 15);
  EXPECT_EQ(form.FirstInd->x(), 22);
  EXPECT_EQ(form.LeftInd->x(), 42);

  const int right = form.RightInd->x() + 4;
  Drag(form.RightInd, right, right);
  EXPECT_EQ(form.CurrentIndents().right, 0);
  Drag(form.RightInd, right, right - 24); // 24 px further in: 18 pt
  EXPECT_EQ(form.CurrentIndents().right, 18);
  EXPECT_EQ(form.RightInd->x(), width - 6 - int((18 + 6) * 4.0 / 3.0));

  // The paragraph's format in the document, as the writer sees it.
  const RtfDocument doc = RtfFromTextDocument(*form.Editor->document());
  EXPECT_EQ(doc.paragraphs[0].leftIndent, 600); // 30 pt
  EXPECT_EQ(doc.paragraphs[0].firstIndent, -300);
  EXPECT_EQ(doc.paragraphs[0].rightIndent, 360);
  EXPECT_EQ(doc.paragraphs[1].leftIndent, 0);
}

// The status bar: the caret's line and column from 1, and the modified mark.
TEST_F(RtfEditorTest, StatusShowsCaretAndModifiedMark) {
  Show();
  EXPECT_EQ(form.PositionPanel->text(), QStringLiteral("Linia:   1   Kolumna:   1"));
  QTextCursor c = form.Editor->textCursor();
  c.movePosition(QTextCursor::NextBlock);
  c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
  form.Editor->setTextCursor(c);
  EXPECT_EQ(form.PositionPanel->text(), QStringLiteral("Linia:   2   Kolumna:   4"));
  EXPECT_FALSE(form.UndoButton->isEnabled());
  Type(QStringLiteral("a"));
  EXPECT_EQ(form.ModifiedPanel->text(), QStringLiteral("Zmodyfikowany"));
  EXPECT_TRUE(form.UndoButton->isEnabled());
  // The toolbar's hints show in the status bar.
  QStatusTipEvent tip(form.SaveButton->statusTip());
  QApplication::sendEvent(form.SaveButton, &tip);
  EXPECT_EQ(form.StatusBar->currentMessage(), QStringLiteral("Zapisz"));
}

// A file that cannot be read is told in Polish and leaves the text and the document's name.
TEST_F(RtfEditorTest, UnreadableFileLeavesTheText) {
  Show();
  TypeAtEnd(QStringLiteral("!"));
  const QString before = form.Editor->toPlainText();
  const QString broken = dir.filePath(QStringLiteral("zly.rtf"));
  Write(broken, "{\\rtf1 " + QByteArray(200, '{') + "x}");
  EXPECT_FALSE(form.LoadFile(broken));
  ASSERT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_TRUE(user.texts().first().contains(QStringLiteral("zbyt głęboko zagnieżdżone grupy")))
      << user.texts().first().toStdString();
  EXPECT_EQ(form.Editor->toPlainText(), before);
  EXPECT_EQ(form.DocumentName(), path);
  EXPECT_EQ(form.ModifiedPanel->text(), QStringLiteral("Zmodyfikowany"));
  EXPECT_FALSE(form.LoadFile(dir.filePath(QStringLiteral("brak.rtf"))));
  EXPECT_EQ(user.count(MsgKind::Error), 2);
  form.Editor->document()->setModified(false);
}

// "Zapisz" of a new document asks for the file; an existing file is replaced only on Yes to the
// system's own question.
TEST_F(RtfEditorTest, SaveAsAsksBeforeReplacing) {
  form.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(form.DocumentName(), QStringLiteral("Bez tytułu"));
  Type(QStringLiteral("nowy"));
  const auto choose = [this](QWidget *w) {
    auto *dialog = qobject_cast<QFileDialog *>(w);
    EXPECT_EQ(dialog->nameFilters(),
              QStringList({QStringLiteral("Pliki RTF (*.rtf)"), QStringLiteral("Pliki tekstowe (*.txt)")}));
    // Typed into the name field, as the user does (selectFile leaves a focused field alone).
    dialog->setDirectory(dir.path());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("z3.rtf"));
    static_cast<QDialog *>(dialog)->accept();
  };
  const QString question = QStringLiteral("Plik o nazwie ") + path.toUpper() +
                           QStringLiteral(" już istnieje.\r\nCzy chcesz go zamienić?");
  {
    ModalScript script;
    script.Then("QFileDialog", choose);
    user.Answer(IdNo, question);
    EXPECT_FALSE(form.FileSave());
  }
  EXPECT_EQ(ReadAll(path), kSample);
  EXPECT_EQ(form.DocumentName(), QStringLiteral("Bez tytułu"));
  {
    ModalScript script;
    script.Then("QFileDialog", choose);
    user.Answer(IdYes, question);
    EXPECT_TRUE(form.FileSave());
  }
  EXPECT_EQ(ReadRtf(ReadAll(path)).paragraphs.at(0).text(), QStringLiteral("nowy"));
  EXPECT_EQ(form.DocumentName(), path);
}

// What the window looks like with some formatted text: the picture is kept where DZ_SHOT_DIR says.
TEST_F(RtfEditorTest, ShowsToolbarRulerTextAndStatus) {
  Write(path,
        "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Arial;}}"
        "{\\colortbl ;\\red200\\green0\\blue0;}\\pard\\qc\\f0\\fs28\\b ZESTAWIENIE PRZELEW\\'d3W\\b0\\par"
        "\\pard\\fi-200\\li400\\fs20 Okres: \\cf1\\i stycze\\'f1 2011\\cf0\\i0\\par"
        "\\pard{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'95}}\\ul pierwsza "
        "pozycja\\ulnone\\par}");
  Show();
  const QImage image = form.grab().toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 607);
  const QString shots = qEnvironmentVariable("DZ_SHOT_DIR");
  if (!shots.isEmpty()) {
    EXPECT_TRUE(image.save(QDir(shots).filePath(QStringLiteral("rtf_editor.png"))));
  }
  form.hide();
  Show(true);
  const QImage plain = form.grab().toImage();
  EXPECT_EQ(plain.width(), 496);
  if (!shots.isEmpty()) {
    EXPECT_TRUE(plain.save(QDir(shots).filePath(QStringLiteral("rtf_editor_plain.png"))));
  }
}

// A file dropped on the text opens as with "Otwórz": the modified text is asked about first.
TEST_F(RtfEditorTest, DroppedFileOpensAfterTheQuestion) {
  Show();
  TypeAtEnd(QStringLiteral("zmiana"));
  const QString other = dir.filePath(QStringLiteral("inny.rtf"));
  Write(other, "{\\rtf1\\ansi inny tekst\\par}");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(other)});
  user.Answer(IdNo, QStringLiteral("Zapamiętać zmiany?"));
  // Qt delivers a drop only during a drag of its own; the window's handler is called as Qt would.
  struct DropTarget : TRTFForm {
    using TRTFForm::dropEvent;
  };
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  void (TRTFForm::*handler)(QDropEvent *) = &DropTarget::dropEvent;
  (form.*handler)(&drop);
  EXPECT_EQ(form.Editor->toPlainText(), QStringLiteral("inny tekst"));
  EXPECT_EQ(form.DocumentName(), other);
  EXPECT_EQ(ReadAll(path), kSample);
}

// "Drukuj" to the printer list's "Plik PDF" entry asks for the file through the program's PDF hooks
// and prints the text into it, protected, then shows it.
TEST_F(RtfEditorTest, PrintsToThePdfEntry) {
  UseNoPrintServer();
  ResetCurrentPrinter();
  ScriptedPdfFileAsker asker;
  const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
  asker.answers = {pdf};
  PdfPrinting &hooks = ProgramPdfPrinting();
  hooks.SetAsker(&asker);
  hooks.SetPrinterNames([](int i) { return AvailablePrinters().value(i); });
  QStringList shown;
  hooks.SetViewer([&](const QString &file) { shown << file; });
  Show();
  {
    ModalScript script;
    script.Then("QDialog", [](QWidget *w) {
      auto *printers = w->findChild<QComboBox *>(QStringLiteral("PrinterBox"));
      ASSERT_NE(printers, nullptr);
      EXPECT_EQ(printers->itemText(printers->count() - 1), PdfPrinterName());
      printers->setCurrentIndex(printers->count() - 1);
      static_cast<QDialog *>(w)->accept();
    });
    QTest::mouseClick(form.PrintButton, Qt::LeftButton);
  }
  hooks.SetAsker(nullptr);
  hooks.SetViewer(nullptr);
  ASSERT_EQ(asker.proposed.size(), 1);
  EXPECT_TRUE(asker.proposed[0].endsWith(QStringLiteral("z3.pdf"))) << asker.proposed[0].toStdString();
  // Protected (print only) and shown, as every PDF printout.
  EXPECT_TRUE(IsEncryptedPdf(pdf));
  EXPECT_EQ(shown, QStringList{pdf});
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(dz::test::kPatienceMs));
  const QString printed = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(printed.contains(QStringLiteral("Nagłówek"))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("drugi")));
}
