// The import dialogs offscreen: the contractors window's "&Import danych" → "Format DBF" opening the
// DBF import, joins made, imported and shown again with their counts at the next opening; the text
// import with its reopening state; the firms' variant writing each firm's main account; and the
// two previews writing their changes back into the files.
#include "data/kdm_fixture.h"
#include "foundation/codepage.h"
#include "foundation/polish_text.h"
#include "imports/ui/import_dbf_dialog.h"
#include "imports/ui/import_text_dialog.h"
#include "lists/list_hooks.h"
#include "lists/list_rules.h"
#include "lists/ui/list_print_hooks.h"
#include "registers/ui/contractor_window.h"
#include "registers/ui/firm_window.h"
#include "support/modal_script.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include "support/patience.h"

namespace dz::test {
namespace {

// Runs the script with "python3 -c", so the first of args reaches it as sys.argv[1]. A non-zero
// exit code marks the test failed with the script's stderr in the message, but the function still
// returns, so a caller gets whatever was printed, with white space at both ends cut off.
QString Python(const QString &script, const QStringList &args = {}) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
  p.waitForFinished(dz::test::kPatienceMs);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The texts in row order with their join counts, so a comparison with this list checks the order
// and the counts as well as the names.
QStringList Items(QListWidget *list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    out << list->item(i)->text();
  return out;
}

// The item of that text, a source's join count aside.
void Choose(QListWidget *list, const QString &text) {
  // All matches are collected before one is taken, so a text that fits two rows fails as surely as
  // one that fits none. "NAZWA" finds the row "NAZWA" and also "NAZWA <2>".
  QList<QListWidgetItem *> found;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text() == text || StripJoinCount(list->item(i)->text()) == text)
      found << list->item(i);
  // An ASSERT here leaves this helper only; the calling test runs on with the list's old current
  // item.
  ASSERT_EQ(found.size(), 1) << text.toStdString() << " in " << Items(list).join(u'|').toStdString();
  list->setCurrentItem(found[0]);
}

// Joins one source field to one target through the dialog's own lists and button. A target leaves
// DestList once it is joined, so it can be chosen once; a source stays and may be joined again,
// its count growing.
void Join(TImportBaseF &d, const QString &source, const QString &target) {
  Choose(d.SourceList, source);
  Choose(d.DestList, target);
  ASSERT_TRUE(d.JoinBtn->isEnabled());
  d.JoinBtn->click();
}

class ImportDialogsTest : public KdmTest {
protected:
  void SetUp() override {
    KdmTest::SetUp();
    MakeFirmTables();
    Vars().UserNo = 1;
    // The global DM points at the fixture's own data module for the length of the test; TearDown
    // takes it back.
    DM = &Dm();
    InstallImportHooks(Dm());
  }
  void TearDown() override {
    RemoveImportHooks();
    // Drops what a test put into the list hooks, such as its groupRight lambda, so that it does
    // not reach the next test.
    ListHooks() = {};
    // Cleared only while it still points at this fixture's module; a pointer set to something else
    // in the meantime is left as it is.
    if (DM == &Dm())
      DM = nullptr;
    KdmTest::TearDown();
  }
  QString File(const char *name) { return QDir(files.path()).filePath(QString::fromUtf8(name)); }
  QStringList Column(const QString &sql) {
    QStringList out;
    auto st = Db(QStringLiteral("DANE.1")).prepare(sql);
    while (st.step())
      out << st.column(0).toString();
    return out;
  }
  QTemporaryDir files;
};

TEST_F(ImportDialogsTest, TheContractorsMenuOpensTheDbfImportAndItsJoinsComeBack) {
  const QString path = File("kontr.dbf");
  // The DBF is made by the Python dbf module and not by DbfTable, so the import reads bytes that
  // the program's own writer did not produce. The text is in code page 852, which is why the test
  // picks the Latin 2 button before importing.
  Python(QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1], 'SKROT C(30); NAZWA C(54)', dbf_type='db3', codepage='cp852')
t.open(dbf.READ_WRITE)
t.append(('Żuk', 'Spółka Łąka'))
t.close()
)"),
         {path});
  ListHooks().groupRight = [](const QString &) { return true; };
  TKontrF w(Kdm());
  w.ShowModeless();
  w.RunAction(ListAction::GridMenu, 0);
  w.GridPopupMenu->hide();
  ASSERT_TRUE(w.FormatDBF1->isEnabled());
  ASSERT_TRUE(w.Pliktekstowy1->isEnabled());
  {
    ModalScript script;
    // The script is set before the menu entry is triggered, because the trigger hands control to
    // the dialog and the checks have to run while it is open.
    script.Then("dz::TImportDbfF", [&](QWidget *widget) {
      auto *d = static_cast<TImportDbfF *>(widget);
      EXPECT_EQ(d->windowTitle(), u("Import danych w formacie .DBF"));
      EXPECT_FALSE(d->LkBox->isVisible()) << "contractors have no check digits";
      // The path is given in quotation marks, and the field list must still fill from it. Setting
      // the text is enough to have the file read; no button is pressed.
      d->FilenameEdit->setText(u("\"") + path + u("\""));
      // The file holds SKROT before NAZWA, so the list is not in the order of the file's fields.
      EXPECT_EQ(Items(d->SourceList), (QStringList{u("NAZWA"), u("SKROT")}));
      d->PolishStandard->button(kSourceLatin2)->click();
      Choose(d->SourceList, u("NAZWA"));
      EXPECT_EQ(d->SourceType->text(), u("String (54)"));
      Join(*d, u("NAZWA"), u("Nazwa 1"));
      Join(*d, u("NAZWA"), u("Nazwa 2"));
      Join(*d, u("SKROT"), u("Skrot"));
      // NAZWA feeds two targets and SKROT one, hence the counts 2 and 1. The joined target is gone
      // from the other list.
      EXPECT_EQ(Items(d->SourceList), (QStringList{u("NAZWA <2>"), u("SKROT <1>")}));
      EXPECT_TRUE(d->DestList->findItems(u("Skrot"), Qt::MatchExactly).isEmpty());
      // Both answers are queued before the click, in the order the questions come: the one about
      // the archive, then the one about starting.
      user.Answer(IdYes, u("ARCHIWUM")).Answer(IdYes, u("Rozpoczynasz"));
      d->StartBtn->click();
    });
    w.FormatDBF1->trigger();
  }
  EXPECT_EQ(Column(u("SELECT \"Skrot\" || '|' || \"Nazwa 1\" || '|' || \"Nazwa 2\" FROM \"KONTRAH.DB\"")),
            QStringList{u("Żuk|Spółka Łąka|Spółka Łąka")});
  EXPECT_EQ(user.texts().last(), u("OK. Import zakończony pomyślnie"));
  {
    ModalScript script;
    script.Then("dz::TImportDbfF", [&](QWidget *widget) {
      auto *d = static_cast<TImportDbfF *>(widget);
      // This is a new dialog with nothing entered in it by the test: the joins, their counts and
      // the chosen code page come from the import done before.
      EXPECT_EQ(Items(d->SourceList), (QStringList{u("NAZWA <2>"), u("SKROT <1>")}));
      EXPECT_EQ(Items(d->JoinedList),
                (QStringList{u("NAZWA -> Nazwa 1"), u("NAZWA -> Nazwa 2"), u("SKROT -> Skrot")}));
      EXPECT_TRUE(d->PolishStandard->button(kSourceLatin2)->isChecked());
      d->UnjoinAllBtn->click();
      EXPECT_EQ(Items(d->SourceList), (QStringList{u("NAZWA"), u("SKROT")}));
      d->CloseBtn->click();
    });
    w.FormatDBF1->trigger();
  }
  w.close();
}

TEST_F(ImportDialogsTest, TheTextImportStartsVariableWithLengthsZeroAndKeepsItsFormats) {
  const QString path = File("kontr.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The lines have no separator, so only fixed lengths can cut them. With 3 for the first field
  // and 20 for the second, "ŻukSpółka" gives "Żuk" and "Spółka"; the second field simply ends with
  // the line.
  f.write(Cp1250ToCp852(ToCp1250(u("ŻukSpółka\r\nGęśKura\r\n"))));
  f.close();
  {
    TImportTxtF d(Kontr(), nullptr);
    // The dialog has to be shown, because isVisible() is false for the child of a hidden window
    // and the checks on the two boxes would mean nothing.
    d.show();
    EXPECT_TRUE(d.KindVariable->isChecked());
    EXPECT_EQ(d.SourceList->count(), 256);
    d.FilenameEdit->setText(path);
    d.PolishStandard->button(kSourceLatin2)->click();
    d.KindFixed->click();
    EXPECT_TRUE(d.ConstBox->isVisible());
    EXPECT_FALSE(d.VarBox->isVisible());
    // LengthEdit writes to the row that is current in LengthsList, so the row is chosen before the
    // value is set. Row 0 belongs to source "1", row 1 to source "2".
    d.LengthsList->setCurrentRow(0);
    d.LengthEdit->setValue(3);
    d.LengthsList->setCurrentRow(1);
    d.LengthEdit->setValue(20);
    d.DateFormatEdit->setText(u("RRRR.MM.DD"));
    Join(d, u("1"), u("Skrot"));
    Join(d, u("2"), u("Nazwa 1"));
    Choose(d.SourceList, u("2 <1>"));
    EXPECT_EQ(d.SourceType->text(), u("(20)"));
    user.Answer(IdYes, u("ARCHIWUM")).Answer(IdYes, u("Rozpoczynasz"));
    d.StartBtn->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  EXPECT_EQ(Column(u("SELECT \"Skrot\" || '|' || \"Nazwa 1\" FROM \"KONTRAH.DB\" ORDER BY \"@I\"")),
            (QStringList{u("Żuk|Spółka"), u("Gęś|Kura")}));
  // A second dialog shows what outlives the first: the date format and the joins do, while the
  // kind is variable again and the length of source "2" is back from 20 to 0.
  TImportTxtF again(Kontr(), nullptr);
  again.show();
  EXPECT_TRUE(again.KindVariable->isChecked());
  EXPECT_EQ(again.DateFormatEdit->text(), u("RRRR.MM.DD"));
  Choose(again.SourceList, u("2 <1>"));
  again.KindFixed->click();
  EXPECT_EQ(again.SourceType->text(), u("(0)"));
  again.CloseBtn->click();
}

TEST_F(ImportDialogsTest, TheFirmsRegisterOpensTheFirmsVariantAndOtherWindowsThePlainOne) {
  ListHooks().groupRight = [](const QString &) { return true; };
  T_FirmF firms(Dm());
  firms.ShowModeless();
  TKontrF contractors(Kdm());
  contractors.ShowModeless();
  ASSERT_EQ(firms.Table(), &Dm().FirmT);
  std::vector<bool> firmVariant;
  // The casts give both windows one type, without which the braced list could not be deduced.
  for (TLForm *w : {static_cast<TLForm *>(&firms), static_cast<TLForm *>(&contractors)}) {
    ModalScript script;
    script.Then("dz::TImportDbfF", [&](QWidget *widget) {
      // The script waits for the base class yet also catches the firms' dialog derived from it, so
      // the class is asked for here by its full name in Qt's meta-object.
      firmVariant.push_back(widget->inherits("dz::TFImportDbfF"));
      static_cast<TImportDbfF *>(widget)->CloseBtn->click();
    });
    PrintHooks().importDbf(*w);
  }
  EXPECT_EQ(firmVariant, (std::vector<bool>{true, false}));
  contractors.close();
  firms.close();
}

TEST_F(ImportDialogsTest, TheFirmsVariantWritesTheMainAccounts) {
  const QString path = File("firmy.dbf");
  Python(QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1], 'NAZWA C(50); KONTO C(40)', dbf_type='db3', codepage='cp1250')
t.open(dbf.READ_WRITE)
t.append(('Nowa Firma', '94 1090 1522 0000 0000 5225 5177'))
t.close()
)"),
         {path});
  TFImportDbfF d(Dm(), nullptr);
  d.show();
  d.FilenameEdit->setText(path);
  Join(d, u("NAZWA"), u("Nazwa"));
  // The account column is picked in its own combo box and not joined to a target, since it goes
  // into BANKACC.DB and not into the firm's row.
  d.AccountCombo->setCurrentText(u("KONTO"));
  // No deletion offered: the firm there only asks whether to go on.
  user.Answer(IdYes, u("ARCHIWUM"))
      .Answer(IdYes, u("W oknie FIRMY jest już 1 pozycji. Kontynuować?"))
      .Answer(IdYes, u("Rozpoczynasz"));
  d.StartBtn->click();
  EXPECT_EQ(user.texts().last(), u("OK. Import zakończony pomyślnie"));
  Database &bin = Db(QStringLiteral("BIN"));
  const QVariant id = bin.scalar(u("SELECT \"@I\" FROM \"FIRM.DB\" WHERE \"Nazwa\" = 'Nowa Firma'"));
  // Without the new firm's id the next query would have nothing to look for, so the test stops
  // here.
  ASSERT_TRUE(id.isValid());
  EXPECT_EQ(bin.scalar(u("SELECT \"Konto\" FROM \"BANKACC.DB\" WHERE \"@IFirma\" = ? AND \"Nazwa\" = ?"),
                       {id, u("Główny")})
                .toString(),
            u("94 1090 1522 0000 0000 5225 5177"));
}

TEST_F(ImportDialogsTest, ThePreviewsWriteTheirChangesBack) {
  const QString dbf = File("P.DBF");
  DbfTable::Write(dbf, {{u("NAZWA"), 'C', 20, 0, 0}, {u("KOD"), 'N', 4, 0, 0}}, {{"Ala", "1"}, {"Ola", "2"}});
  {
    TDbfPreviewF p(dbf, kSourceCp1250, nullptr);
    EXPECT_EQ(p.windowTitle(), u("PLIK: ") + dbf);
    // The answer decides the edit: on No setData returns false and "Ala" stays, on Yes "Ola"
    // becomes "Łucja". Row 0 is deleted after that, which leaves a single record.
    user.Answer(IdNo, u("Wprowadzić zmiany?"));
    EXPECT_FALSE(p.Grid->model()->setData(p.Grid->model()->index(0, 0), u("Nie ta")));
    user.Answer(IdYes, u("Wprowadzić zmiany?"));
    EXPECT_TRUE(p.Grid->model()->setData(p.Grid->model()->index(1, 0), u("Łucja")));
    p.Grid->setCurrentIndex(p.Grid->model()->index(0, 0));
    user.Answer(IdYes, u("Usunąć rekord?"));
    p.DeleteCurrent();
  }
  // Read after the preview is gone, by a library that is not the program's. dbfread passes over
  // records marked as deleted, so the check holds whether the deletion marks the record or removes
  // it.
  EXPECT_EQ(Python(QStringLiteral(R"(
import dbfread, sys
print([r['NAZWA'] for r in dbfread.DBF(sys.argv[1], encoding='cp1250')])
)"),
                   {dbf}),
            u("['Łucja']"));

  const QString txt = File("t.txt");
  const QByteArray bytes = Cp1250ToCp852(ToCp1250(u("Żółw;1\r\nGęś;2\r\n")));
  QFile f(txt);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  {
    TTxtPreviewF p(txt, kSourceLatin2, nullptr);
    // The memo shows plain line feeds and drops the break at the end of the file, so saving has to
    // put both back.
    EXPECT_EQ(p.Memo->toPlainText(), u("Żółw;1\nGęś;2"));
    p.Memo->setPlainText(u("Żółw;1\nŁoś;3"));
    user.Answer(IdYes, u("Zawartość pliku uległa zmianie. Zapamiętać zmiany?"));
    p.reject();
  }
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The first line must be unchanged to the byte: "Żółw;1" with CR and LF takes 8 bytes, its line
  // feed stands at index 7, and left(8) keeps it whole. The edited line comes back in code page
  // 852 and ends with CR LF, though the memo's text had no break there.
  EXPECT_EQ(f.readAll(), bytes.left(bytes.indexOf('\n') + 1) + Cp1250ToCp852(ToCp1250(u("Łoś;3\r\n"))));
}

} // namespace
} // namespace dz::test
