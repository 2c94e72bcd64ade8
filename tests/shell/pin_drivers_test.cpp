// The printer-driver register through the program: "Sterowniki drukarek" of the dot-matrix settings
// opens it; a driver is added, a duplicate name, a line height of 0 and a code that is no number are
// refused at the post; an emptied table gets "EPSON" and "IBM" again at the next opening; a table
// of an older version without "Wysokosc" gets the column, in the template folder too.
#include "main_window_fixture.h"

#include "documents/ui/pin_drivers_window.h"
#include "platform/db_database.h"
#include "shell/ui/pin_print_settings_window.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include "support/patience.h"

namespace {

using namespace dz;
using namespace dz::test;

QString Sql(const QString &file, const QString &statement) {
  QProcess p;
  p.start(QStringLiteral("sqlite3"), {file, statement});
  p.waitForFinished(dz::test::kPatienceMs);
  const QByteArray error = p.readAllStandardError();
  if (!error.isEmpty())
    ADD_FAILURE() << error.constData();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class PinDrivers : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  QString Live() const { return db + "/BIN/dane.sqlite"; }
  QString Template() const { return db + "/DB/BIN/dane.sqlite"; }
};

QStringList Names(ZTable &t) {
  QStringList names;
  for (t.first(); !t.eof(); t.next())
    names << t.fieldByName("Nazwa").asString();
  return names;
}

// The text of the refusal of a post, empty when the row was stored.
QString TryPost(ZTable &t, const QString &name, const QVariant &height, const QString &init) {
  t.append();
  t.fieldByName("Nazwa").setString(name);
  if (height.isValid())
    t.fieldByName("Wysokosc").setInteger(height.toInt());
  t.fieldByName("Inicjalizacja").setString(init);
  try {
    t.post();
    return {};
  } catch (const Error &e) {
    t.cancel();
    return e.text();
  } catch (const std::exception &e) {
    t.cancel();
    return QString::fromUtf8(e.what());
  }
}

TEST_F(PinDrivers, TheRegisterChecksItsRowsAndRefillsAnEmptyTable) {
  ScriptedUser user;
  QString caption, section;
  int help = 0;
  QStringList first, second;
  QString added, duplicate, zeroHeight, badCode;
  int newHeight = 0;
  modalAnswers.push_back([&](QWidget *w) {
    auto *f = qobject_cast<TfrmPinDrivers *>(w);
    if (f == nullptr) {
      ADD_FAILURE() << "the driver register was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    caption = f->windowTitle();
    section = f->IniSection;
    help = f->HelpContext;
    ZTable &t = f->tblPinDrivers;
    first = Names(t);
    t.append();
    newHeight = t.fieldByName("Wysokosc").asInteger();
    t.cancel();
    added = TryPost(t, "OKI", QVariant(), "27,64");
    duplicate = TryPost(t, "EPSON", 36, "");
    zeroHeight = TryPost(t, "ZERO", 0, "");
    badCode = TryPost(t, "KOD", 36, "27,x");
    // The cancel question names the register as its window does.
    t.first();
    t.edit();
    t.fieldByName("Inicjalizacja").setString("27");
    user.Answer(IdNo, QStringLiteral("Zrezygnować ze zmian w oknie STEROWNIKI DRUKAREK - TRYB ZNAKOWY?"));
    f->AnulujBtnClick();
    t.cancel();
    t.BeforeDeleteConfirmation = false;
    while (!t.isEmpty()) {
      t.first();
      t.remove();
    }
    f->close();
  });
  modalAnswers.push_back([&](QWidget *w) {
    if (auto *f = qobject_cast<TfrmPinDrivers *>(w))
      second = Names(f->tblPinDrivers);
    w->close();
  });
  QStringList offered;
  Run({}, [&] {
    TfrmIglowo settings(PMainF->settings());
    ASSERT_TRUE(settings.btnPinDrivers->isEnabled());
    settings.btnPinDrivers->click();
    settings.btnPinDrivers->click();
    for (int i = 0; i < settings.cmbStandard->count(); ++i)
      offered << settings.cmbStandard->itemText(i);
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(caption, QStringLiteral("STEROWNIKI DRUKAREK - TRYB ZNAKOWY"));
  EXPECT_EQ(section, QStringLiteral("Kody sterujące drukarki igłowej"));
  EXPECT_EQ(help, 105);
  EXPECT_EQ(first, (QStringList{"EPSON", "IBM"}));
  EXPECT_EQ(newHeight, 36);
  EXPECT_EQ(added, QString());
  EXPECT_FALSE(duplicate.isEmpty());
  EXPECT_EQ(zeroHeight, QStringLiteral("Wysokość wiersza musi być liczbą od 1 do 255."));
  EXPECT_TRUE(badCode.contains(QStringLiteral("od 0 do 255"))) << badCode.toStdString();
  EXPECT_EQ(second, (QStringList{"EPSON", "IBM"}));
  EXPECT_EQ(offered, (QStringList{"EPSON", "IBM"}));
}

TEST_F(PinDrivers, AnOlderTableGetsTheLineHeightColumn) {
  // The first run makes the table as this version has it.
  modalAnswers.push_back([](QWidget *w) { w->close(); });
  Run({}, [&] {
    TfrmIglowo settings(PMainF->settings());
    settings.btnPinDrivers->click();
  });
  ASSERT_TRUE(firstIdle);
  const QString table =
      Sql(Live(), "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'PINDRIV%'");
  ASSERT_FALSE(table.isEmpty());
  EXPECT_FALSE(Sql(Template(), "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'PINDRIV%'")
                   .isEmpty());
  // Through our own connection: the schema's collations must be known to change it.
  for (const QString &folder : {db + "/BIN", db + "/DB/BIN"}) {
    Database base(folder, false);
    base.exec(QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"Wysokosc\"").arg(table));
  }
  ASSERT_FALSE(Sql(Live(), QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)).contains("Wysokosc"));

  firstIdle = false;
  bool hasColumn = false;
  modalAnswers.push_back([&](QWidget *w) {
    if (auto *f = qobject_cast<TfrmPinDrivers *>(w))
      hasColumn = f->tblPinDrivers.findField("Wysokosc") != nullptr;
    w->close();
  });
  Run({}, [&] {
    TfrmIglowo settings(PMainF->settings());
    settings.btnPinDrivers->click();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(hasColumn);
  EXPECT_TRUE(Sql(Live(), QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)).contains("Wysokosc"));
  EXPECT_TRUE(Sql(Template(), QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)).contains("Wysokosc"));
}

} // namespace
