// "Lista" of the contractors register in the running program: "WYDRUK LISTY" with the window's
// caption, two title lines, landscape and the date, then the page in the preview read by
// python3-html5lib; the title remembered in user1.ini and offered by the next "Lista".
#include "main_window_fixture.h"

#include "data/kdm.h"
#include "documents/ui/browse_window.h"
#include "registers/ui/contractor_window.h"
#include "reports/ui/prn_begin_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include "support/patience.h"

namespace {

using namespace dz;
using namespace dz::test;

// Prints the contractors list from the running program twice, first through to the preview and
// then only as far as the print dialog. Two queued actions answer the dialog: one changes the
// title and options and accepts, the other reads what is offered again and cancels. The scenario
// saves the orientation, the stored title and a copy of the page while the program still runs. The
// checks follow after the run, with the page parsed by Python.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The script gets the argument as sys.argv[1] and must exit with 0; surrounding blank space is
// trimmed from its output.
QString Python(const QString &script, const QString &arg) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, arg});
  EXPECT_TRUE(p.waitForFinished(dz::test::kPatienceMs));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class ListPrint : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  static TPrzKontrF *OpenContractors() {
    PMainF->KontrahenciBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Kontrahenci);
    return list ? qobject_cast<TPrzKontrF *>(list->Widget()) : nullptr;
  }
  static void AddContractors() {
    ZTable &t = KDM->KontrT;
    t.EnsureOpen();
    const bool confirm = t.BeforePostConfirmation;
    // Cleared only while the rows are posted, then put back to its former value.
    t.BeforePostConfirmation = false;
    // The ampersand and the angle brackets in Dane are markup characters in HTML, so the names
    // come back from the parser intact only if the page escapes them.
    for (const char *skrot : {"ALFA & S-KA", "ŻÓŁW", "GĘŚ"}) {
      t.insert();
      t.fieldByName("Skrot").setString(U(skrot));
      t.fieldByName("Dane").setString(U(skrot) + U(" <dane>"));
      t.post();
    }
    t.BeforePostConfirmation = confirm;
  }
};

TEST_F(ListPrint, TheContractorsListInThePreview) {
  ScriptedUser user;
  QString shownTitle, secondTitle, page, stored, caption;
  bool framesAtFirst = false, framesKept = false;
  int orientation = -1;
  modalAnswers.push_back([&](QWidget *w) {
    auto *d = qobject_cast<TPrnBeginF *>(w);
    ASSERT_NE(d, nullptr);
    // Read before the new text replaces it, because the first title offered must be the window's
    // caption.
    shownTitle = d->TitleMemo->toPlainText();
    framesAtFirst = d->WLinesCheckBox->isChecked();
    d->TitleMemo->setPlainText(U("Kontrahenci\nstan na dziś"));
    d->WLinesCheckBox->setChecked(true);
    d->LandscapeRadio->setChecked(true);
    d->chkData->setChecked(true);
    d->OKBtn->click();
  });
  modalAnswers.push_back([&](QWidget *w) {
    auto *d = qobject_cast<TPrnBeginF *>(w);
    ASSERT_NE(d, nullptr);
    secondTitle = d->TitleMemo->toPlainText();
    framesKept = d->WLinesCheckBox->isChecked();
    // Cancelling ends the second round without a new page; only the remembered title and frames
    // matter here.
    d->AnulujBtn->click();
  });
  Run({}, [&] {
    AddContractors();
    TPrzKontrF *w = OpenContractors();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(BrowseF, nullptr);
    caption = w->windowTitle();
    // The popup handler runs before the item is checked, as it would when a user opens the menu.
    w->PrintMenuPopup();
    ASSERT_TRUE(w->miListaHTML->isEnabled());
    w->miListaHTML->trigger();
    // The preview already holds the page when trigger returns, so its orientation and file name
    // are taken at once.
    orientation = BrowseF->Page().Current().orientation;
    page = BrowseF->PageFile;
    QFile::copy(page, root.filePath("lista.htm")); // the work folder goes with the program
    stored = PMainF->settings().ReadUserText("PBegin Title", "KONTRAH.DB", 1, "");
    w->miListaHTML->trigger();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(shownTitle, caption);
  EXPECT_FALSE(framesAtFirst);
  EXPECT_TRUE(framesKept) << "the window keeps the frames chosen last";
  EXPECT_EQ(orientation, 1);
  // The stored title breaks its lines with CR LF, while the memo gives a plain LF, hence the two
  // spellings of the same title.
  EXPECT_EQ(stored, U("Kontrahenci\r\nstan na dziś"));
  EXPECT_EQ(secondTitle, U("Kontrahenci\nstan na dziś"));
  ASSERT_TRUE(page.endsWith(U("_zest00011.htm"))) << page.toStdString();

  // Prints the title, then all paragraphs and centred texts joined by slashes, then whether every
  // cell of the first row has text along with the row count, and last the three rows after the
  // header.
  const QString read = Python(U(R"(
import html5lib, sys
raw = open(sys.argv[1], 'rb').read()
doc = html5lib.parse(raw, namespaceHTMLElements=False)
print(doc.find('.//title').text)
print(' / '.join(' '.join(''.join(e.itertext()).split()) for e in doc.findall('.//p') + doc.findall('.//center')))
rows = [[''.join(td.itertext()).strip() for td in tr.findall('td')] for tr in doc.iter('tr')]
print(len(rows[0]) == len([c for c in rows[0] if c]), len(rows))
for r in rows[1:4]:
    print(' '.join(r))
)"),
                              root.filePath("lista.htm"));
  const QStringList lines = read.split('\n');
  // Title, texts, counts and three rows make six lines; the indexes below rely on that.
  ASSERT_EQ(lines.size(), 6) << read.toStdString();
  EXPECT_EQ(lines[0], U("LISTA"));
  EXPECT_TRUE(lines[1].contains(U("Kontrahenci")) && lines[1].contains(U("stan na dziś")))
      << read.toStdString();
  // The date must open the line, and the slash after it shows that it stands in an element of its
  // own.
  EXPECT_TRUE(lines[1].contains(QRegularExpression(U("^\\d\\d-\\d\\d-\\d{4} / ")))) << read.toStdString();
  // The header row, three rows, the closing row and the two grand-total rows.
  EXPECT_EQ(lines[2], U("True 7"));
  // The three rows are searched as one text, so their order doesn't matter.
  const QString shown = lines.mid(3).join('|');
  for (const char *skrot : {"ALFA & S-KA", "ŻÓŁW", "GĘŚ"})
    EXPECT_EQ(shown.count(U(skrot)) >= 1, true) << skrot << "\n" << read.toStdString();
}

} // namespace
