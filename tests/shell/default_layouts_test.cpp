// The main window's default-layout files: the file of each kind chosen by the screen, opened once
// until closed, and the hooks through which the list windows reach these and the user's files; the
// defaults applied from the menu, the main window's default position, and the one-time conversion of
// older keys.
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "lists/layout_storage.h"
#include "platform/error.h"
#include "shell/default_layouts.h"
#include "shell/ui/default_layouts_dialog.h"
#include "shell/ui/main_window.h"
#include "shell/window_settings.h"
#include "support/scripted_user.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>

namespace {

using namespace dz;

class LayoutsWindow : public TMainF {
public:
  void RegisterReferences() override {}
  void ReopenSavedWindows() override { ++reopened; }
  int reopened = 0;
};

TEST(DefaultLayouts, OpenedByScreenAndKindUntilClosed) {
  ResetProgramVars();
  QTemporaryDir root;
  ASSERT_TRUE(QDir().mkpath(root.filePath("BIN")));
  ScreenMetrics screen{1280, 1024, false};
  ScreenMetricsProvider() = [&screen] { return screen; };
  {
    LayoutsWindow w;
    Vars().MainDir = root.path(); // the window's creation clears it
    EXPECT_EQ(w.DefaultLayouts(1), nullptr);
    w.OpenDefaultLayouts(1);
    w.OpenDefaultLayouts(2);
    w.OpenDefaultLayouts(3);
    ASSERT_NE(w.DefaultLayouts(1), nullptr);
    ASSERT_NE(w.DefaultLayouts(2), nullptr);
    EXPECT_EQ(w.DefaultLayouts(3), nullptr);
    EXPECT_EQ(QFileInfo(w.DefaultLayouts(1)->FileName()).fileName(), QStringLiteral("1024B768.ini"));
    EXPECT_EQ(QFileInfo(w.DefaultLayouts(2)->FileName()).fileName(), QStringLiteral("1024B762.ini"));
    EXPECT_EQ(QFileInfo(w.DefaultLayouts(1)->FileName()).absolutePath(),
              QDir(root.filePath("BIN")).absolutePath());
    // Open stays open on the file it had, whatever the screen does meanwhile.
    IniFile *first = w.DefaultLayouts(1);
    screen = {800, 600, true};
    w.OpenDefaultLayouts(1);
    EXPECT_EQ(w.DefaultLayouts(1), first);
    w.CloseDefaultLayouts(1);
    EXPECT_EQ(w.DefaultLayouts(1), nullptr);
    w.OpenDefaultLayouts(1);
    EXPECT_EQ(QFileInfo(w.DefaultLayouts(1)->FileName()).fileName(), QStringLiteral("800x600.ini"));

    // The list windows' hooks: the same files, and the user's files of each kind.
    ASSERT_TRUE(LayoutFiles().defaultLayouts);
    EXPECT_EQ(LayoutFiles().defaultLayouts(1), w.DefaultLayouts(1));
    LayoutFiles().closeDefaultLayouts(2);
    EXPECT_EQ(w.DefaultLayouts(2), nullptr);
    EXPECT_EQ(LayoutFiles().userFile(1), nullptr) << "no user logged on";
    w.settings().OpenUserFiles(3);
    EXPECT_EQ(LayoutFiles().userFile(1), w.settings().UserIni());
    EXPECT_EQ(LayoutFiles().userFile(2), w.settings().UserIni2());
    EXPECT_EQ(LayoutFiles().userFile(3), nullptr);
  }
  EXPECT_FALSE(LayoutFiles().userFile) << "the hooks go with the window";
  ScreenMetricsProvider() = nullptr;
  ResetProgramVars();
}

// ---------------------------------------------------------------- files

QByteArray ReadBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// A user's file written through the settings class, so that its letters are in the files' code page.
void WriteUserFile(const QString &path, const QList<std::array<const char *, 3>> &lines) {
  IniFile(path).Update([&](IniDocument &doc) {
    for (const auto &l : lines)
      doc.SetValue(QString::fromUtf8(l[0]), QString::fromUtf8(l[1]), QString::fromUtf8(l[2]));
  });
}

// ---------------------------------------------------------------- key conversion

TEST(LayoutKeyConversion, LongPrefixesBecomeShort) {
  struct Case {
    const char *line, *converted;
  } const cases[] = {
      {"CFName3=Arial", "CFN3=Arial"},  {"CColor2=255", "CC2=255"},
      {"FName1=Nazwa", "FN1=Nazwa"},    {"TCaption1=Nazwa banku", "TC1=Nazwa banku"},
      {"CWidth4=80", "CW4=80"},         {"CAlignment1=1", "CA1=1"},
      {"CFSize2=8", "CFS2=8"},          {"CFStyle2=1", "CFT2=1"},
      {"CFColor2=0", "CFC2=0"},         {"CBStyle1=1", "CBS1=1"},
      {"CReadOnly1=0", "CR1=0"},        {"CFN3=Arial", "CFN3=Arial"},
      {"Left=10", "Left=10"},           {"[TBankF]", "[TBankF]"},
      {"Filtr=FName1", "Filtr=FName1"}, {" FName1=x", " FName1=x"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ConvertLayoutKeyLines(QByteArray(c.line) + "\r\n"),
              QByteArray("[2.2x]\r\n") + c.converted + "\r\n")
        << c.line;
}

TEST(LayoutKeyConversion, AFileIsConvertedOnceInPlaceAndKeepsItsBytes) {
  QTemporaryDir root;
  const QString bin = root.path();
  // Mixed line ends, a letter of the code page and a last line without an end stay as they are.
  const QByteArray old = "[TBankF]\r\nFName1=Nazwa\nTCaption1=Nazwa \xb9\r\nCWidth1=80";
  WriteBytes(bin + "/user3.ini", old);
  WriteBytes(bin + "/1024B768.ini", "[TBankF]\r\nCColor2=255\r\n");
  WriteBytes(bin + "/1024x762.ini", "[TBankF]\r\nCColor2=255\r\n");
  WriteBytes(bin + "/user3_2.ini", "[TBankF]\r\nCColor2=255\r\n");

  ConvertUserLayoutKeys(bin, 3);
  EXPECT_EQ(ReadBytes(bin + "/user3.ini"),
            QByteArray("[2.2x]\r\n[TBankF]\r\nFN1=Nazwa\nTC1=Nazwa \xb9\r\nCW1=80"));
  EXPECT_EQ(ReadBytes(bin + "/1024B768.ini"), QByteArray("[2.2x]\r\n[TBankF]\r\nCC2=255\r\n"));
  // Kind 2 is converted when its defaults are applied, not at logon.
  EXPECT_EQ(ReadBytes(bin + "/1024x762.ini"), QByteArray("[TBankF]\r\nCColor2=255\r\n"));
  EXPECT_EQ(ReadBytes(bin + "/user3_2.ini"), QByteArray("[TBankF]\r\nCColor2=255\r\n"));
  // The missing files stay missing; nothing is left beside the converted ones.
  EXPECT_EQ(QDir(bin).entryList(QDir::Files, QDir::Name),
            QStringList({"1024B768.ini", "1024x762.ini", "user3.ini", "user3_2.ini"}));

  // A second run changes nothing, also when the file has long keys again.
  WriteBytes(bin + "/user3.ini", "[2.2x]\r\nFName1=x\r\n");
  EXPECT_FALSE(ConvertLayoutFileKeys(bin, "user3"));
  EXPECT_EQ(ReadBytes(bin + "/user3.ini"), QByteArray("[2.2x]\r\nFName1=x\r\n"));
  EXPECT_FALSE(ConvertLayoutFileKeys(bin, "800x600"));

  // A file that cannot be written raises and stays as it was.
  QFile::setPermissions(bin + "/user3_2.ini", QFile::ReadOwner);
  EXPECT_THROW(ConvertLayoutFileKeys(bin, "USER3_2"), Error);
  QFile::setPermissions(bin + "/user3_2.ini", QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(ReadBytes(bin + "/user3_2.ini"), QByteArray("[TBankF]\r\nCColor2=255\r\n"));
}

// ---------------------------------------------------------------- parameters

TEST(WindowParameters, ListAndQueryWindowsKeepTheirOwnLayoutKeys) {
  struct Case {
    const char *key;
    bool list, query;
  } const cases[] = {
      {"CW5", true, true},      {"CFS5", true, true},     {"Left", true, true},    {"CCount", true, true},
      {"ShowSysC", true, true}, {"FN1", true, true},      {"CR2", true, true},     {"ShowH", true, false},
      {"TWidth", true, false},  {"SField", false, false}, {"Filtr", false, false}, {"cw5", false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsWindowLayoutKey(c.key), c.list) << c.key;
    EXPECT_EQ(IsQueryWindowLayoutKey(c.key), c.query) << c.key;
  }

  ResetProgramVars();
  QTemporaryDir root;
  ASSERT_TRUE(QDir().mkpath(root.filePath("BIN")));
  Vars().MainDir = root.path();
  Vars().UserNo = 3;
  Settings settings;
  settings.OpenUserFiles(3);
  for (const char *name : {"userQ3.ini", "userQ4.ini"})
    WriteUserFile(root.filePath(QStringLiteral("BIN/") + name),
                  {{"TZ", "Left", "1"}, {"TZ", "ShowH", "1"}, {"TZ", "Opcja", "2"}, {"Inne", "Opcja", "2"}});
  // The current user's open file, and another user's own file.
  ClearQueryWindowSettings(settings, "TZ", 3);
  ClearQueryWindowSettings(settings, "TZ", 4);
  for (const char *name : {"userQ3.ini", "userQ4.ini"}) {
    const IniDocument doc = IniFile(root.filePath(QStringLiteral("BIN/") + name)).Read();
    EXPECT_EQ(doc.Keys("TZ"), QStringList({"Left"})) << name;
    EXPECT_TRUE(doc.ValueExists("Inne", "Opcja")) << name;
  }
  ResetProgramVars();
}

// ---------------------------------------------------------------- the menu

class DefaultsFromMenu : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(QDir().mkpath(root.filePath("BIN")));
    ScreenMetricsProvider() = [this] { return screen; };
  }
  void TearDown() override {
    ScreenMetricsProvider() = nullptr;
    ResetProgramVars();
  }
  QString Bin(const QString &name) const { return root.filePath(QStringLiteral("BIN/") + name); }

  // The window logged on as user 3 of the test's database.
  void LogOn(LayoutsWindow &w) {
    Vars().MainDir = root.path();
    Vars().UserNo = 3;
    w.settings().OpenUserFiles(3);
  }
  // Answers the dialog with an item; returns the dialog's result.
  static void Choose(LayoutsWindow &w, int item) {
    w.RunDefaultsDialog = [item](TfrmDefaults &dialog) {
      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Domyślne konfiguracje okien"));
      EXPECT_EQ(dialog.ItemIndex(), 0);
      dialog.SetItemIndex(item);
      return int(QDialog::Accepted);
    };
    w.miDomyslneKonfiguracje->trigger();
  }

  // The default files of both dpi classes of a 1024 screen; their windows' "Left" tells them apart.
  void WriteDefaultFiles() {
    for (const auto &[mark, left] : {std::pair<const char *, int>{"x", 10}, {"B", 11}}) {
      const QByteArray l = QByteArray::number(left);
      WriteBytes(Bin(QStringLiteral("1024") + mark + QStringLiteral("768.ini")),
                 "[TBankF]\r\nLeft=" + l +
                     "\r\nTop=20\r\nWidth=500\r\nCCount=2\r\nFName1=Nazwa\r\nCW1=100\r\n"
                     "SField=Nazwa\r\nFiltr=abc\r\nTC2=" +
                     QByteArray(120, 'X') + "\r\n[MainF]\r\nLeft=33\r\nTop=44\r\n");
      WriteBytes(Bin(QStringLiteral("1024") + mark + QStringLiteral("762.ini")),
                 "[TDwaF]\r\nLeft=" + l + "\r\nOpcja=1\r\nSField=X\r\n");
      WriteBytes(Bin(QStringLiteral("1024") + mark + QStringLiteral("Q.ini")),
                 "[TZapytanieF]\r\nLeft=" + l + "\r\nSField=Kolumna\r\nTWidth=50\r\nShowH=1\r\nOpcja=1\r\n");
    }
  }
  void WriteUserFiles() {
    WriteUserFile(Bin("user3.ini"), {{"TBankF", "Left", "1"},
                                     {"TBankF", "Top", "2"},
                                     {"TBankF", "Filtr", "stary"},
                                     {"TBankF", "ShowH", "1"},
                                     {"TBankF", "CW5", "77"},
                                     {"TStaryF", "Left", "5"},
                                     {"TStaryF", "Opcja", "1"},
                                     {"Daty", "mainCloseDate", "31-12-2010"},
                                     {"Dźwięki", "Error", "1"},
                                     {"SMTP", "Host", "poczta.example"},
                                     {"ToolMainF", "State", "AAAA"},
                                     {"MainF", "Tlo", "1"}});
    WriteUserFile(Bin("user3_2.ini"), {{"TDwaF", "Opcja", "2"}, {"TDwaF", "Top", "9"}});
    WriteUserFile(
        Bin("userQ3.ini"),
        {{"TZapytanieF", "Opcja", "2"}, {"TZapytanieF", "ShowH", "0"}, {"TZapytanieF", "Top", "9"}});
  }
  IniDocument User(const char *name) const { return IniFile(Bin(QString::fromLatin1(name))).Read(); }

  QTemporaryDir root;
  ScreenMetrics screen{1024, 768, true};
};

struct MenuCase {
  bool at96;
  int item; // 0 layouts, 1 parameters, 2 both
};

class DefaultsFromMenuCases : public DefaultsFromMenu, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(DefaultsFromMenuCases, CopiesAndClearsAsChosen) {
  const MenuCase c = GetParam();
  screen.at96Dpi = c.at96;
  WriteDefaultFiles();
  WriteUserFiles();
  ScriptedUser user;
  LayoutsWindow w;
  LogOn(w);
  Choose(w, c.item);
  EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join("\n").toStdString();
  EXPECT_EQ(w.reopened, 1) << "the workspace comes back";
  const bool layouts = c.item != 1, parameters = c.item != 0;
  const QString left = c.at96 ? "10" : "11";
  const IniDocument u1 = User("user3.ini"), u2 = User("user3_2.ini"), uq = User("userQ3.ini");
  auto value = [](const IniDocument &doc, const char *section, const char *key) {
    return doc.Value(section, key).value_or(QStringLiteral("-"));
  };

  // The screen's kind-1 file was converted first, so its long key arrives short.
  EXPECT_TRUE(
      ReadBytes(Bin(QStringLiteral("1024") + (c.at96 ? "x" : "B") + QStringLiteral("768.ini"))).startsWith("[2.2x]\r\n"));
  EXPECT_EQ(value(u1, "TBankF", "Left"), layouts ? left : "1");
  EXPECT_EQ(value(u1, "TBankF", "Width"), layouts ? "500" : "-");
  EXPECT_EQ(value(u1, "TBankF", "FN1"), layouts ? "Nazwa" : "-");
  EXPECT_EQ(value(u1, "TBankF", "TC2"), layouts ? QString(100, 'X') : "-");
  EXPECT_EQ(value(u1, "TBankF", "SField"), "-");
  EXPECT_EQ(value(u1, "TBankF", "Filtr"), parameters ? "-" : "abc");
  // What the defaults do not name stays unless everything is asked for.
  EXPECT_EQ(value(u1, "TBankF", "ShowH"), c.item == 2 ? "-" : "1");
  EXPECT_EQ(value(u1, "TBankF", "CW5"), c.item == 2 ? "-" : "77");
  EXPECT_EQ(value(u1, "TStaryF", "Opcja"), c.item == 2 ? "-" : "1");
  // Settings that are no window's stay in every case.
  EXPECT_EQ(value(u1, "Daty", "mainCloseDate"), "31-12-2010");
  EXPECT_EQ(value(u1, "Dźwięki", "Error"), "1");
  EXPECT_EQ(value(u1, "SMTP", "Host"), "poczta.example");
  EXPECT_EQ(value(u1, "ToolMainF", "State"), "AAAA");
  EXPECT_EQ(value(u1, "MainF", "Tlo"), "1");
  EXPECT_EQ(w.pos(), layouts ? QPoint(33, 44) : QPoint(0, 0));

  // Kind 2: copied, never cleared.
  EXPECT_EQ(value(u2, "TDwaF", "Left"), layouts ? left : "-");
  EXPECT_EQ(value(u2, "TDwaF", "Opcja"), layouts ? "1" : "2");
  EXPECT_EQ(value(u2, "TDwaF", "SField"), "-");
  EXPECT_EQ(value(u2, "TDwaF", "Top"), c.item == 2 ? "-" : "9");

  // Query windows copy the search field; clearing their parameters takes it, "TWidth" and "ShowH".
  EXPECT_EQ(value(uq, "TZapytanieF", "Left"), layouts ? left : "-");
  EXPECT_EQ(value(uq, "TZapytanieF", "SField"), c.item == 0 ? "Kolumna" : "-");
  EXPECT_EQ(value(uq, "TZapytanieF", "TWidth"), parameters ? "-" : "50");
  EXPECT_EQ(value(uq, "TZapytanieF", "ShowH"), parameters ? "-" : "1");
  EXPECT_EQ(value(uq, "TZapytanieF", "Opcja"), parameters ? "-" : "1");
  EXPECT_EQ(value(uq, "TZapytanieF", "Top"), c.item == 2 ? "-" : "9");
}

INSTANTIATE_TEST_SUITE_P(ScreensAndOptions, DefaultsFromMenuCases,
                         ::testing::Values(MenuCase{true, 0}, MenuCase{true, 1}, MenuCase{true, 2},
                                           MenuCase{false, 0}, MenuCase{false, 1}, MenuCase{false, 2}));

TEST_F(DefaultsFromMenu, DefaultsWithoutSectionsAreToldAndTheWorkspaceComesBack) {
  WriteUserFiles();
  const IniDocument before = User("user3.ini");
  // What the user's file holds besides the record of the open windows the menu always makes.
  auto windowsAndSettings = [this] {
    IniDocument doc = User("user3.ini");
    doc.EraseSection("ActiveForms");
    return doc.Text();
  };
  LayoutsWindow w;
  LogOn(w);
  {
    // No default files at all: an empty one.
    ScriptedUser user;
    Choose(w, 2);
    EXPECT_EQ(user.texts(), QStringList({"Brak plików domyślnych konfiguracji"}));
  }
  EXPECT_EQ(w.reopened, 1);
  EXPECT_EQ(windowsAndSettings(), before.Text());
  {
    // A converted file that holds nothing else has no sections either.
    WriteBytes(Bin("1024x768.ini"), "[2.2x]\r\n");
    ScriptedUser user;
    Choose(w, 0);
    EXPECT_EQ(user.texts(), QStringList({"Brak plików domyślnych konfiguracji"}));
  }
  EXPECT_EQ(w.reopened, 2);
  {
    // Kind 1 applied, kind 2 missing: told with its mark, the query windows are not reached.
    WriteBytes(Bin("1024x768.ini"), "[TBankF]\r\nLeft=10\r\n");
    WriteBytes(Bin("1024xQ.ini"), "[TZapytanieF]\r\nLeft=10\r\n");
    ScriptedUser user;
    Choose(w, 0);
    EXPECT_EQ(user.texts(), QStringList({"Brak plików domyślnych konfiguracji (2)"}));
  }
  EXPECT_EQ(w.reopened, 3);
  EXPECT_EQ(User("user3.ini").Value("TBankF", "Left"), QStringLiteral("10"));
  EXPECT_FALSE(User("userQ3.ini").ValueExists("TZapytanieF", "Left"));
  // A cancelled dialog does nothing.
  w.RunDefaultsDialog = [](TfrmDefaults &) { return int(QDialog::Rejected); };
  w.miDomyslneKonfiguracje->trigger();
  EXPECT_EQ(w.reopened, 3);
}

TEST_F(DefaultsFromMenu, CtrlAltF12SavesTheMainWindowsPlaceForTheScreen) {
  LayoutsWindow w;
  LogOn(w);
  auto *key = w.findChild<QShortcut *>("CtrlAltF12DefaultPosition");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->key(), QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_F12));
  for (const bool at96 : {true, false}) {
    screen = {1280, 1024, at96};
    w.move(at96 ? 123 : 124, 45);
    ScriptedUser user;
    emit key->activated();
    EXPECT_EQ(user.texts(),
              QStringList({QStringLiteral(
                               "Udało się zapisać domyślną konfigurację okna dla rozdzielczości 1280x1024") +
                           (at96 ? "" : " (duże czcionki)")}));
  }
  EXPECT_EQ(w.GetDefaultPosition("MainF"), QPoint(124, 45)) << "the large-fonts file";
  const IniFile normal(Bin("1024x768.ini"));
  EXPECT_EQ(normal.ReadInteger("MainF", "Left", 0), 123);
  EXPECT_EQ(normal.ReadInteger("MainF", "Top", 0), 45);
  // The integers of a kind's file, through a file object of the call's own.
  w.WriteDefaultInteger(2, "TDwaF", "Width", 640);
  EXPECT_EQ(w.ReadDefaultInteger(2, "TDwaF", "Width", 0), 640);
  EXPECT_EQ(IniFile(Bin("1024B762.ini")).ReadInteger("TDwaF", "Width", 0), 640);
  EXPECT_EQ(w.ReadDefaultInteger(1, "TDwaF", "Width", 7), 7);
}

TEST_F(DefaultsFromMenu, TheMainWindowWithoutAPlaceOfItsOwnTakesTheDefaultAtLogon) {
  WriteBytes(Bin("1024x768.ini"), "[MainF]\r\nLeft=120\r\nTop=80\r\n");
  LayoutsWindow w;
  LogOn(w);
  w.LoadStartupSettings(1);
  EXPECT_EQ(w.pos(), QPoint(120, 80));
  IniFile(Bin(Vars().IniName)).WriteString(QStringLiteral("Użytkownik_3"), "Left", "200");
  w.LoadStartupSettings(1);
  EXPECT_EQ(w.pos(), QPoint(200, 0));
}

TEST_F(DefaultsFromMenu, QueryDefaultsOpenUntilClosed) {
  LayoutsWindow w;
  LogOn(w);
  screen = {800, 600, false};
  w.OpenDefaultQueryLayouts();
  ASSERT_NE(w.DefaultQueryLayouts(), nullptr);
  IniFile *first = w.DefaultQueryLayouts();
  EXPECT_EQ(QFileInfo(first->FileName()).fileName(), QStringLiteral("800BQ.ini"));
  screen = {1024, 768, true};
  w.OpenDefaultQueryLayouts();
  EXPECT_EQ(w.DefaultQueryLayouts(), first);
  w.CloseDefaultQueryLayouts();
  EXPECT_EQ(w.DefaultQueryLayouts(), nullptr);
  w.OpenDefaultQueryLayouts();
  EXPECT_EQ(QFileInfo(w.DefaultQueryLayouts()->FileName()).fileName(), QStringLiteral("1024xQ.ini"));
}

} // namespace
