// The template manager's document store over the program's registry and templates in a test BIN.
#include "data/firm_wiring.h"
#include "data/przdm_fixture.h"
#include "documents/document_store.h"
#include "documents/program_template_data.h"
#include "documents/ui/zml_import_dialog.h"
#include "documents/zml_registry.h"
#include "documents/zml_user_defined.h"
#include "foundation/codepage.h"
#include "foundation/ini_file.h"
#include "lists/own_documents.h"
#include "support/file_helpers.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "support/patience.h"

namespace dz::test {
namespace {

// Runs a document store over a template registry and real template files in a test BIN, and checks
// the table, the files, the registry and the ini after each step. A test opens the store, moves to
// a document by number, changes it through the table or the store's own calls, and posts. Changes
// to templates wait in the work folder until the post carries them to BIN, and SaveDocumentIni
// then writes the outcome to the ini. Answers to the program's questions are queued before the
// call that asks them. The store is built on the registry, so the registry has to be filled first
// and outlive it.
class DocumentStoreTest : public PrzdmTest {
protected:
  // The base fixture comes first because the work folder, the firm rules and the tables all use
  // what it sets up. The global ZMLObjF is set last, when the registry is already filled.
  void SetUp() override {
    PrzdmTest::SetUp();
    QDir(root.path()).mkpath(QStringLiteral("work"));
    Vars().WorkDir = Path("work");
    firmRules = MakeFirmRules(Dm());
    registry = std::make_unique<TZMLObjF>();
    registry->RegisterDataKind(1, 1);
    registry->RegisterDataKind(2, 3);
    registry->RegisterDataKind(8, 3);
    registry->RegisterDataKind(37, 3);
    // Held in a field, so the table pointers stay around after this method, along with the
    // registry they are passed to.
    tables = {&Dm().FirmT, &Przdm().NPrzelewT, &Kdm().KontrT};
    RegisterTemplateData(*registry, tables);
    // Both callbacks are stubs: the first returns 1 whatever the arguments, the second does
    // nothing, so neither one waits for a user.
    registry->SetCondMessages({[](int, const QString &) { return 1; }, [](int) {}});
    ZMLObjF = registry.get();
  }
  // Takes things down in reverse order of use: the store goes before the registry it was built on,
  // the global pointer is cleared before its target dies, and the base fixture, whose tables the
  // registry was given, goes last.
  void TearDown() override {
    store.reset();
    ZMLObjF = nullptr;
    registry.reset();
    firmRules.reset();
    PrzdmTest::TearDown();
  }
  // Puts the document straight into the registry, past the store's table, so no row is appended
  // and no question is asked.
  void AddOwn(int number, const QString &name) {
    registry->AddTemplate(
        std::make_unique<ZMLUserDefined>(*registry, number, registry->DataKindSetOf(), name));
  }
  // Each call replaces the previous store, so a reference from an earlier call is dead afterwards.
  // The table is loaded here because Go and Field need rows to work on.
  DocumentStore &Open() {
    store = std::make_unique<DocumentStore>(*registry);
    store->LoadDocumentsTable();
    return *store;
  }
  // A failed ASSERT leaves just this helper, not the test that called it: the failure is recorded,
  // but the test runs on with the table not on the wanted row.
  void Go(int number) { ASSERT_TRUE(store->Table().locate(QStringLiteral("@NrDokumentu"), number)); }
  // Reads the row the table stands on, so call Go or append first.
  QString Field(const char *name) { return store->Table().fieldByName(QString::fromUtf8(name)).asString(); }
  // Every file of BIN with its bytes.
  QMap<QString, QByteArray> BinFiles() {
    QMap<QString, QByteArray> out;
    // QDir::Files leaves out folders, even one whose name ends in .zml; the failed post test
    // relies on that. Ini files are left out by the suffix, so saving settings doesn't disturb a
    // comparison of templates.
    for (const QString &f : QDir(Path("BIN")).entryList(QDir::Files))
      if (f.endsWith(QStringLiteral(".zml")))
        out[f] = Get(Path("BIN/" + f));
    return out;
  }
  QString Ini(const QString &section, const QString &key) {
    return IniFile(DocumentIniPath()).ReadString(section, key, QStringLiteral("<none>"));
  }

  std::unique_ptr<FirmRules> firmRules;
  std::unique_ptr<TZMLObjF> registry;
  // Null until a test calls Open; Go and Field use it without a check.
  std::unique_ptr<DocumentStore> store;
  TemplateTables tables;
};

} // namespace

TEST_F(DocumentStoreTest, OwnDocumentsNumbersWindowsAndDokumentIni) {
  ScriptedUser answers;
  DocumentStore &s = Open();
  Go(800);
  EXPECT_EQ(Field("Dokument"), QStringLiteral("Pełne dane kontrahenta"));
  EXPECT_EQ(Field("Makieta"), QStringLiteral("0800.zml"));
  ASSERT_EQ(s.Templates().size(), 1);
  EXPECT_TRUE(s.Templates()[0].standard && s.Templates()[0].active);

  // A new own document: 900; the windows in list order, whatever the order of the ticks.
  s.Table().append();
  // The number is given and the object registered at the append, before any post. With no own
  // documents yet, it is the first of the range 900-999.
  EXPECT_EQ(Field("@NrDokumentu"), QStringLiteral("900"));
  EXPECT_EQ(Field("Dokument"), QStringLiteral("Nowy dokument"));
  EXPECT_NE(registry->FirstTemplate(900), nullptr);
  s.Table().fieldByName(QStringLiteral("Dokument")).setString(QStringLiteral("Mój raport"));
  s.SetWindows({8});
  // 8 is passed again together with 1, and the field ends with two entries, not three.
  s.SetWindows({8, 1});
  EXPECT_EQ(Field("@Okna"), QStringLiteral(";MEN;PRZ;"));
  // Queued before the post, because the question comes up inside it.
  answers.Answer(IdYes, QStringLiteral("Zatwierdzić nową pozycję"));
  s.Table().post();
  // The registry object was made at the append, under the default name; the post has to pass the
  // new name on to it.
  EXPECT_EQ(registry->FirstTemplate(900)->DocumentName(), QStringLiteral("Mój raport"));
  // Printed at once under its name, not the new row's.
  const QString page = FromCp1250(Get(registry->RenderDocument(900, {}, false)));
  // The heading shows the name in capitals, so the check for the old name below is in capitals
  // too.
  EXPECT_TRUE(page.contains(QStringLiteral("<B>MÓJ RAPORT</B>"))) << page.toStdString();
  EXPECT_FALSE(page.contains(QStringLiteral("NOWY DOKUMENT")));
  const QStringList lines = ReadTemplateLines(Path("BIN/0900.zml"));
  EXPECT_EQ(lines[1], QStringLiteral("  nazwa dokumentu #Mój raport"));
  EXPECT_EQ(lines[15], QStringLiteral("  w jakich oknach #;MEN;PRZ;"));

  // Cancelling a new document leaves no file and no object.
  s.Table().append();
  // 900 is taken by the document just posted, so the next append gets 901.
  EXPECT_EQ(Field("@NrDokumentu"), QStringLiteral("901"));
  ASSERT_NE(registry->FirstTemplate(901), nullptr);
  s.Table().cancel();
  EXPECT_EQ(registry->FirstTemplate(901), nullptr);
  EXPECT_FALSE(QFileInfo::exists(Path("BIN/0901.zml")));
  EXPECT_FALSE(QFileInfo::exists(Path("work/0901.zml")));

  bool rebuilt = false;
  s.SaveDocumentIni([&] { rebuilt = true; });
  EXPECT_TRUE(rebuilt);
  // Keys are document numbers padded to four digits, and the value is the file name of the active
  // template.
  EXPECT_EQ(Ini(QStringLiteral("AktywneMakiety"), QStringLiteral("0900")), QStringLiteral("0900.zml"));
  EXPECT_EQ(Ini(QStringLiteral("NazwyDokumentów"), QStringLiteral("0900")), QStringLiteral("Mój raport"));
  EXPECT_EQ(Ini(QStringLiteral("WJakichOknach"), QStringLiteral("0900")), QStringLiteral(";MEN;PRZ;"));
  EXPECT_EQ(Ini(QStringLiteral("AktywneMakiety"), QStringLiteral("0800")), QStringLiteral("0800.zml"));
  EXPECT_EQ(MainWindowDocuments(IniFile(DocumentIniPath()).Read()).size(), 1);
}

TEST_F(DocumentStoreTest, NextNumberSkipsUsedOnesAndRunsOut) {
  for (int n : {900, 901, 903})
    AddOwn(n, QStringLiteral("D%1").arg(n));
  DocumentStore &s = Open();
  // 900 and 901 are used and 903 is too, so the gap at 902 is found before anything above 903.
  EXPECT_EQ(s.NextOwnDocumentNumber(), 902);
  // Fills the rest of the range, skipping 903, which was added above. These go into the registry
  // after the table was loaded, so the append below can fail only if the registry itself is
  // consulted.
  for (int n = 902; n <= 999; ++n)
    if (n != 903)
      AddOwn(n, QStringLiteral("D%1").arg(n));
  EXPECT_EQ(ErrorText([&] { s.Table().append(); }),
            QStringLiteral("Brak wolnego numeru dokumentu (900-999)."));
  // The refusal must not leave a half-made row open for editing.
  EXPECT_NE(s.Table().state(), DatasetState::Insert);
}

TEST_F(DocumentStoreTest, VariantMadeActiveDeletedAndStandardsBack) {
  ScriptedUser answers;
  DocumentStore &s = Open();
  Go(800);
  answers.Answer(IdYes, QStringLiteral("Utworzyć nową makietę na bazie makiety 0800.zml"));
  // The callback stands in for the dialog: it gets the full path of the base template, fills in
  // the path and description of the new one, and returns true to go ahead. The result is an index
  // into Templates().
  const int made = s.NewTemplate(0, [&](const QString &base, QString &path, QString &description) {
    EXPECT_EQ(base, Path("BIN/0800.zml"));
    path = Path("BIN/0800a.zml");
    description = QStringLiteral("moja");
    return true;
  });
  ASSERT_GE(made, 0);
  EXPECT_EQ(s.Templates()[made].file, QStringLiteral("0800a.zml"));
  QStringList lines = ReadTemplateLines(Path("BIN/0800a.zml"));
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral("#moja")));
  // A new variant starts inactive, so the standard template stays in use until SetActive and a
  // post.
  EXPECT_TRUE(lines[16].endsWith(QStringLiteral("#Nie")));

  // Active: the file changes in the work folder and reaches BIN with the post.
  answers.Answer(IdYes, QStringLiteral("Ustawić makietę 0800a.zml (moja) jako aktywną"));
  ASSERT_TRUE(s.SetActive(made));
  EXPECT_TRUE(s.Editing());
  EXPECT_TRUE(ReadTemplateLines(Path("BIN/0800a.zml"))[16].endsWith(QStringLiteral("#Nie")));
  answers.Answer(IdYes, QStringLiteral("Wprowadzić zmiany"));
  s.Table().post();
  EXPECT_TRUE(ReadTemplateLines(Path("BIN/0800a.zml"))[16].endsWith(QStringLiteral("#Tak")));
  s.SaveDocumentIni();
  EXPECT_EQ(Ini(QStringLiteral("AktywneMakiety"), QStringLiteral("0800")), QStringLiteral("0800a.zml"));
  // The registry has to follow as well as the ini, since it is what renders the documents.
  EXPECT_EQ(registry->FirstTemplate(800)->ActiveTemplateFile(), QStringLiteral("0800a.zml"));

  // Deleted while active: the standard one is active and offered again.
  Go(800);
  // Found by file name, so the test doesn't depend on the order of the list after it was loaded
  // again.
  int variant = -1;
  for (int i = 0; i < s.Templates().size(); ++i)
    if (s.Templates()[i].file == QStringLiteral("0800a.zml"))
      variant = i;
  ASSERT_GE(variant, 0);
  // There are two templates, so the other index is the standard one: 1 when the variant is at 0,
  // otherwise 0.
  EXPECT_EQ(ErrorText([&] { s.DeleteTemplate(variant == 0 ? 1 : 0); }),
            QStringLiteral("Makiet standardowych nie można usunąć"));
  answers.Answer(IdYes, QStringLiteral("Na pewno usunąć makietę?"));
  // A second question, asked because the variant being deleted is the active one.
  answers.Answer(IdYes, QStringLiteral("Usuwasz aktywną makietę"));
  ASSERT_TRUE(s.DeleteTemplate(variant));
  ASSERT_EQ(s.Templates().size(), 1);
  EXPECT_TRUE(s.Templates()[0].active && s.Templates()[0].menu);
  EXPECT_EQ(Field("Makieta"), QStringLiteral("0800.zml"));
  EXPECT_TRUE(QFileInfo::exists(Path("BIN/0800a.zml"))); // until the post
  answers.Answer(IdYes, QStringLiteral("Wprowadzić zmiany"));
  s.Table().post();
  EXPECT_FALSE(QFileInfo::exists(Path("BIN/0800a.zml")));

  answers.Answer(IdYes, QStringLiteral("Ustawić standardowe makiety"));
  EXPECT_TRUE(s.SetAllStandard());
  EXPECT_EQ(answers.texts().last(), QStringLiteral("OK. Standardowe makiety ustawione jako aktywne."));
  // No edit is left open, so nothing more has to be posted by hand.
  EXPECT_EQ(s.Table().state(), DatasetState::Browse);
}

TEST_F(DocumentStoreTest, FailedPostLeavesBinAsItWasAndPageSettingsGoOnlyForChangedDocuments) {
  ScriptedUser answers;
  DocumentStore &s = Open();
  // Put into BIN before Go, because the list of templates is read when the table moves to the
  // document.
  Put(Path("BIN/0800b.zml"), Get(Path("BIN/0800.zml")));
  Go(800);
  ASSERT_EQ(s.Templates().size(), 2);
  answers.Answer(IdYes, QStringLiteral("Ustawić makietę 0800b.zml"));
  ASSERT_TRUE(s.SetActive(1));
  // A new variant in the work folder whose place in BIN a folder holds.
  Put(Path("work/0800c.zml"), Get(Path("work/0800b.zml")));
  QDir().mkpath(Path("BIN/0800c.zml"));
  // Taken after the folder is made; BinFiles skips folders, so 0800c.zml isn't in the map.
  const auto before = BinFiles();
  answers.Answer(IdYes, QStringLiteral("Wprowadzić zmiany"));
  EXPECT_TRUE(ErrorText([&] { s.Table().post(); }).contains(QStringLiteral("0800C.ZML")));
  // All or nothing: 0800b.zml was also waiting in the work folder, and it must not reach BIN when
  // 0800c.zml can't.
  EXPECT_EQ(BinFiles(), before);
  // Still in Edit, so the same changes can be posted again once the obstacle is gone.
  EXPECT_EQ(s.Table().state(), DatasetState::Edit);
  QDir().rmdir(Path("BIN/0800c.zml"));
  // The stray work file goes as well as the folder, or the second post would add 0800c.zml to BIN.
  QFile::remove(Path("work/0800c.zml"));
  answers.Answer(IdYes, QStringLiteral("Wprowadzić zmiany"));
  s.Table().post();
  EXPECT_TRUE(ReadTemplateLines(Path("BIN/0800b.zml"))[16].endsWith(QStringLiteral("#Tak")));

  // Print.ini: only the document whose active template changed loses its section.
  const QString printIni = Path("BIN/Print.ini");
  IniFile print(printIni);
  // Sections of Print.ini are named after the document, not its number or file.
  const QString card = QStringLiteral("Pełne dane kontrahenta");
  print.WriteString(card, QStringLiteral("font"), QStringLiteral("Arial"));
  print.WriteString(QStringLiteral("Inny"), QStringLiteral("font"), QStringLiteral("Arial"));
  s.SaveDocumentIni();
  EXPECT_FALSE(IniFile(printIni).SectionExists(card));
  EXPECT_TRUE(IniFile(printIni).SectionExists(QStringLiteral("Inny")));
}

TEST_F(DocumentStoreTest, ImportChecksTheFileAndMakesOwnDocuments) {
  ScriptedUser answers;
  DocumentStore &s = Open();
  const QString outside = Path("elsewhere");
  QDir().mkpath(outside);
  const QByteArray card = Get(Path("BIN/0800.zml"));
  // The same valid bytes go under each name, so a refusal can come only from the name or the
  // place.
  Put(outside + "/abcd.zml", card);
  Put(outside + "/0800.zml", card);
  Put(outside + "/0800x.zml", card);
  Put(outside + "/0123a.zml", card);
  // A second way into BIN: a plain comparison of path texts would take binlink for a foreign
  // folder.
  QFile::link(Path("BIN"), Path("binlink"));
  const struct {
    QString file;
    QString refusal;
  } refused[] = {
      {outside + "/abcd.zml",
       QStringLiteral("Niedozwolona nazwa makiety.\r\nNazwa makiety musi się zaczynać od 4 "
                      "cyfr identyfikujących rodzaj dokumentu.")},
      {outside + "/0800.zml",
       QStringLiteral("Nie można importować standardowych makiet dokumentów systemowych")},
      {Path("BIN/0800.zml"), QStringLiteral("Nie można importować własnych makiet")},
      {Path("binlink/0800.zml"), QStringLiteral("Nie można importować własnych makiet")},
      {Path("BIN/../BIN/0800.zml"), QStringLiteral("Nie można importować własnych makiet")},
      {outside + "/0123a.zml",
       QStringLiteral("Nie ma dokumentu o numerze 0123. Nowy dokument własny może mieć numer "
                      "od 900 do 999.")},
  };
  for (const auto &c : refused)
    EXPECT_EQ(ErrorText([&] { s.ChooseImportFile(c.file); }), c.refusal) << c.file.toStdString();

  // A variant of a registered document, not made active.
  const DocumentStore::ImportChoice x = s.ChooseImportFile("\"" + outside + "/0800x.zml\"");
  EXPECT_TRUE(x.existing);
  EXPECT_EQ(x.name, QStringLiteral("Pełne dane kontrahenta"));
  ASSERT_TRUE(s.Import(x, x.name, x.description, false));
  EXPECT_EQ(Get(Path("BIN/0800x.zml")), card);
  EXPECT_EQ(answers.texts().last(), QStringLiteral("OK. Makieta została zaimportowana."));

  // A file of a new own document: its name and windows from lines 1 and 15.
  QStringList lines = ReadTemplateLines(Path("BIN/0800.zml"));
  lines[1] = QStringLiteral("  nazwa dokumentu #Zestawienie własne");
  lines[2] = QStringLiteral("  opis            #wersja A");
  lines[15] = QStringLiteral("  w jakich oknach #;PRZ;");
  WriteTemplateLines(outside + "/0950a.zml", lines);
  const DocumentStore::ImportChoice own = s.ChooseImportFile(outside + "/0950a.zml");
  EXPECT_FALSE(own.existing);
  EXPECT_EQ(own.name, QStringLiteral("Zestawienie własne"));
  EXPECT_EQ(own.description, QStringLiteral("wersja A"));
  // Counted so that the import can be shown to add exactly one object, though it leaves two files
  // in BIN: 0950.zml and the active 0950a.zml.
  const size_t objects = registry->Templates().size();
  ASSERT_TRUE(s.Import(own, own.name, own.description, true));
  EXPECT_EQ(registry->Templates().size(), objects + 1);
  ASSERT_NE(registry->FirstTemplate(950), nullptr);
  EXPECT_EQ(
      answers.texts().last(),
      QStringLiteral(
          "OK. Został utworzony nowy rodzaj dokumentu z zaimportowaną makietą ustawioną jako aktywną."));
  Go(950);
  EXPECT_EQ(Field("Dokument"), QStringLiteral("Zestawienie własne"));
  EXPECT_EQ(Field("@Okna"), QStringLiteral(";PRZ;"));
  EXPECT_EQ(Field("Makieta"), QStringLiteral("0950a.zml"));
  EXPECT_TRUE(QFileInfo::exists(Path("BIN/0950a.zml")));
  EXPECT_TRUE(QFileInfo::exists(Path("BIN/0950.zml")));
  // The import must leave the confirmation switched on, so that later posts by the user still ask.
  EXPECT_TRUE(s.Table().BeforePostConfirmation);

  // Export: never into BIN, elsewhere the file unchanged.
  Go(800);
  EXPECT_EQ(ErrorText([&] { s.Export(0, Path("binlink/kopia.zml")); }),
            QStringLiteral("Nie można wyeksportować makiet do tego katalogu"));
  ASSERT_TRUE(s.Export(0, outside + "/kopia.zml"));
  EXPECT_EQ(Get(outside + "/kopia.zml"), Get(Path("BIN/" + s.Templates()[0].file)));
}

// A refused import of a new own document leaves BIN as it was and names the taken name.
TEST_F(DocumentStoreTest, ARefusedImportLeavesNothingAndNamesTheTakenName) {
  ScriptedUser answers;
  DocumentStore &s = Open();
  const QString outside = Path("elsewhere");
  QDir().mkpath(outside);
  QStringList lines = ReadTemplateLines(Path("BIN/0800.zml"));
  lines[1] = QStringLiteral("  nazwa dokumentu #Pełne dane kontrahenta");
  WriteTemplateLines(outside + "/0950a.zml", lines);
  const QMap<QString, QByteArray> before = BinFiles();
  const size_t objects = registry->Templates().size();
  const DocumentStore::ImportChoice own = s.ChooseImportFile(outside + "/0950a.zml");
  // The second spelling differs in case and has a trailing space: both still count as taken, and
  // the message quotes the name trimmed.
  for (const QString &name :
       {QStringLiteral("Pełne dane kontrahenta"), QStringLiteral("PEŁNE DANE KONTRAHENTA ")})
    EXPECT_EQ(ErrorText([&] { s.Import(own, name, own.description, true); }),
              QStringLiteral("Dokument o nazwie \"") + name.trimmed() +
                  QStringLiteral("\" już istnieje.\r\nPodaj inną nazwę dokumentu."));
  EXPECT_EQ(BinFiles(), before);
  EXPECT_EQ(registry->Templates().size(), objects);
  EXPECT_FALSE(s.Table().locate(QStringLiteral("@NrDokumentu"), 950));

  // Another name goes through.
  ASSERT_TRUE(s.Import(own, QStringLiteral("Karta firmowa"), own.description, true));
  EXPECT_TRUE(QFileInfo::exists(Path("BIN/0950a.zml")));
  Go(950);
  EXPECT_EQ(Field("Dokument"), QStringLiteral("Karta firmowa"));
}

// "Importuj makietę" with the path typed: nothing is refused half way, the file is checked when the
// field is left, a taken name keeps the dialog open for another.
TEST_F(DocumentStoreTest, ATypedTemplatePathIsCheckedWhenComplete) {
  ScriptedUser answers;
  DocumentStore &s = Open();
  const QString outside = Path("elsewhere");
  QDir().mkpath(outside);
  QStringList lines = ReadTemplateLines(Path("BIN/0800.zml"));
  lines[1] = QStringLiteral("  nazwa dokumentu #Pełne dane kontrahenta");
  lines[2] = QStringLiteral("  opis            #wersja B");
  // 951 is a free own number, so the file itself is accepted; the name in it belongs to document
  // 800, which matters only at OK.
  WriteTemplateLines(outside + "/0951.zml", lines);
  const QMap<QString, QByteArray> before = BinFiles();

  TZMLImpF d(s);
  d.show();
  d.activateWindow();
  // Simulated keys and focus changes need an active window, so the test waits for it before
  // typing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d, dz::test::kPatienceMs));
  d.FilenameEdit->setFocus();
  QTest::keyClicks(d.FilenameEdit, outside + "/0951.zml");
  // While typing, the field holds unfinished paths that would not pass the check, so a check on
  // each key would have shown a message by now.
  EXPECT_TRUE(answers.shown().empty()) << answers.texts().join("|").toStdString();
  EXPECT_EQ(d.FilenameEdit->text(), outside + "/0951.zml");
  // Return here completes the path: the file is checked and its name and description fill the
  // fields, but the dialog must not close as if OK were pressed.
  QTest::keyClick(d.FilenameEdit, Qt::Key_Return);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.NazwaEdit->text(), QStringLiteral("Pełne dane kontrahenta"));
  EXPECT_EQ(d.OpisEdit->text(), QStringLiteral("wersja B"));
  EXPECT_TRUE(d.OkBtn->isEnabled());

  d.OkBtn->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(answers.texts().value(0),
            QStringLiteral("Dokument o nazwie \"Pełne dane kontrahenta\" już istnieje.\r\nPodaj inną nazwę "
                           "dokumentu."));
  EXPECT_EQ(BinFiles(), before);

  // Enter in the corrected name is OK, even after the browse button had the focus.
  d.BrowseBtn->setFocus();
  d.NazwaEdit->setFocus();
  d.NazwaEdit->setText(QStringLiteral("Karta do teczki"));
  // A guard against hanging: if Enter opened another modal dialog, keyClick would not return, but
  // the timer would still fire in that dialog's event loop, record the failure and close it. It
  // leaves the import dialog itself alone.
  QTimer stray;
  stray.setSingleShot(true);
  QObject::connect(&stray, &QTimer::timeout, [&] {
    if (QWidget *opened = QApplication::activeModalWidget(); opened != nullptr && opened != &d) {
      ADD_FAILURE() << "Enter opened " << opened->metaObject()->className();
      opened->close();
    }
  });
  stray.start(1000);
  QTest::keyClick(d.NazwaEdit, Qt::Key_Return);
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(QFileInfo::exists(Path("BIN/0951.zml")));
  Go(951);
  EXPECT_EQ(Field("Dokument"), QStringLiteral("Karta do teczki"));

  // A wrong name typed and left: refused once, and OK waits for a corrected one.
  d.show();
  d.FilenameEdit->setFocus();
  QTest::keyClicks(d.FilenameEdit, outside + "/karta.zml");
  // OK is enabled because the path hasn't been checked yet. The click leaves the field, which runs
  // the check; "kart" isn't four digits, so the file is refused and OK goes off.
  EXPECT_TRUE(d.OkBtn->isEnabled());
  d.OkBtn->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(answers.texts().last().startsWith(QStringLiteral("Niedozwolona nazwa makiety.")));
  EXPECT_FALSE(d.OkBtn->isEnabled());
  d.close();
}

} // namespace dz::test
