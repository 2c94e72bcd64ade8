// The main window's menu tree. Each item carries its handler; the enabling by rights and by the
// database's state lives with the handlers. Every menu that opens, and every choice box that closes
// its list, first checks whether an administrator has ended this session.
#include "shell/ui/main_window.h"

#include "foundation/exception_handler.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "platform/error.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace dz {

namespace {

// Builds the menu bar once and afterwards keeps its items in step with the user's rights and the
// state of the database. Items start disabled; ConnectItem wires a handler and sets the property
// named here as a mark, and SetItemEnabled switches on only marked items, so CreateMenus comes
// before the update methods. UpdateMenus covers the general state, UpdateRightsMenus the database
// tools and UpdateSettingsMenus the system parameters. Commands run through RunGuarded, so their
// exceptions do not escape into Qt's event loop.
const char *const kHandlerProperty = "dzHandler";

QAction *Item(QMenu *menu, const char *name, const QString &caption) {
  QAction *a = menu->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  // Disabled from birth: an item that nobody connects and enables can be seen but not chosen.
  a->setEnabled(false);
  return a;
}

// Returns the menu for adding items and hands back through item the entry that opens it, which is
// what gets enabled or disabled. The two need different object names: "mnuSerwis" for the menu
// gives "mnuSerwisItem" for its entry.
QMenu *SubMenu(QMenu *parent, const char *name, const QString &caption, QAction *&item) {
  QMenu *m = parent->addMenu(caption);
  m->setObjectName(QString::fromLatin1(name));
  item = m->menuAction();
  item->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
  return m;
}

// Like SubMenu, but on the bar, and the entry action gets no object name.
QMenu *TopMenu(QMenuBar *bar, const char *name, const QString &caption, QAction *&item) {
  QMenu *m = bar->addMenu(caption);
  m->setObjectName(QString::fromLatin1(name));
  item = m->menuAction();
  return m;
}

// Runs a command of the user; what it raises goes to the program's exception handler, as every
// failure of an event does.
void RunGuarded(QObject *sender, const std::function<void()> &handler) {
  Guarded(sender, handler);
}

// The double click on the firm's logo.
class LogoDoubleClick : public QObject {
public:
  // The parent owns the filter; given the watched label as parent, it lives exactly as long as the
  // label.
  LogoDoubleClick(QObject *parent, std::function<void()> onDoubleClick)
      : QObject(parent), onDoubleClick_(std::move(onDoubleClick)) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonDblClick) {
      // Nothing is caught here, so the callback passed in has to guard itself.
      onDoubleClick_();
      // True ends the event here, and the label does not see the double click; other events go on
      // unchanged.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> onDoubleClick_;
};

} // namespace

// Meant to be called once for an item: a second call would add a connection, not replace it, and
// one choice would run both handlers.
void TMainF::ConnectItem(QAction *item, std::function<void()> handler) {
  item->setProperty(kHandlerProperty, true);
  // With this window as the context object, Qt drops the connection when the window is destroyed.
  connect(item, &QAction::triggered, this,
          [this, handler = std::move(handler)] { RunGuarded(this, handler); });
}

bool TMainF::ItemHasHandler(const QAction *item) {
  // An item never marked has no such property; the invalid variant reads as false.
  return item->property(kHandlerProperty).toBool();
}

void TMainF::SetItemEnabled(QAction *item, bool enabled) {
  // The right alone is not enough: without a handler the item stays off even when the rights allow
  // the command.
  item->setEnabled(enabled && ItemHasHandler(item));
}

// The tool buttons, the logo label and the four choice boxes must exist before this runs, since
// its last part connects them without testing for null.
void TMainF::CreateMenus() {
  QMenuBar *bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));
  // Only fills the out parameter of TopMenu; this entry is not kept, because the update methods do
  // not switch the first menu as a whole.
  QAction *zbioryItem = nullptr;
  mnuZbiory = TopMenu(bar, "mnuZbiory", QStringLiteral("&Zbiory"), zbioryItem);
  // In a caption & marks the access key: "Wybór &firmy" answers to F while its menu is open.
  miWyborFirmy = Item(mnuZbiory, "miWyborFirmy", QStringLiteral("Wybór &firmy"));
  miUzytkownicy = Item(mnuZbiory, "miUzytkownicy", QStringLiteral("Wybór &użytkownika"));
  mnuZbiory->addSeparator();
  miStaraArchiwizacja = Item(mnuZbiory, "miStaraArchiwizacja", QStringLiteral("Stara &archiwizacja"));
  // Hidden, not left out: the pointer stays valid, so UpdateMenus can set its state without a
  // special case. The other hidden items below follow the same pattern.
  miStaraArchiwizacja->setVisible(false);
  miNowaArchiwizacja = Item(mnuZbiory, "miNowaArchiwizacja", QStringLiteral("&Archiwizacja"));
  // The last argument receives the entry of the submenu. Its state and that of the items inside
  // are set separately, so an open submenu may hold disabled commands.
  mnuNarzedzia = SubMenu(mnuZbiory, "mnuNarzedzia", QStringLiteral("&Narzędzia"), miNarzedzia);
  miNowaBaza = Item(mnuNarzedzia, "miNowaBaza", QStringLiteral("&Nowa baza danych"));
  BazaDanychMenuItem = Item(mnuNarzedzia, "BazaDanychMenuItem", QStringLiteral("Zmiana &bazy danych"));
  mnuNarzedzia->addSeparator();
  mnuOdtwarzanie = SubMenu(mnuNarzedzia, "mnuOdtwarzanie", QStringLiteral("&Odtwarzanie z archiwum"),
                           miOdtwarzanieZArchiwum);
  miOdtwarzanie = Item(mnuOdtwarzanie, "miOdtwarzanie", QStringLiteral("&Odtwarzanie"));
  miOdtwarzanieStare =
      Item(mnuOdtwarzanie, "miOdtwarzanieStare", QStringLiteral("&Stary format (pliki ZPK i SPK)"));
  miWeryfikacja = Item(mnuNarzedzia, "miWeryfikacja", QStringLiteral("&Weryfikacja bazy danych"));
  miGrupyUzytkownikow = Item(mnuNarzedzia, "miGrupyUzytkownikow", QStringLiteral("&Grupy użytkowników"));
  mnuNarzedzia->addSeparator();
  miKonwersja = Item(mnuNarzedzia, "miKonwersja", QStringLiteral("&Konwersja danych z wcześniejszej wersji"));
  miKonwersjaDos =
      Item(mnuNarzedzia, "miKonwersjaDos", QStringLiteral("Konwersja danych z programów GLIMOR... dla &DOS"));
  miSynchronizacja = Item(mnuNarzedzia, "miSynchronizacja", QStringLiteral("S&ynchronizacja bazy danych"));
  miSynchronizacja->setVisible(false);
  mnuNarzedzia->addSeparator();
  mnuSerwis = SubMenu(mnuNarzedzia, "mnuSerwis", QStringLiteral("&Serwisowanie danych"), miSerwisowanie);
  miWysylanie = Item(mnuSerwis, "miWysylanie", QStringLiteral("&Wysyłanie danych do serwisu"));
  miPobieranie = Item(mnuSerwis, "miPobieranie", QStringLiteral("&Pobieranie danych z serwisu"));
  mnuSerwis->addSeparator();
  // Receives the entries of the three submenus below in turn and is overwritten each time; they
  // are not kept because no update method switches them.
  QAction *sub = nullptr;
  mnuKodowanie = SubMenu(mnuSerwis, "mnuKodowanie", QStringLiteral("&Kodowanie danych"), sub);
  miKodowanieOgolne = Item(mnuKodowanie, "miKodowanieOgolne", QStringLiteral("&Dane ogólne"));
  miKodowanieFirma = Item(mnuKodowanie, "miKodowanieFirma", QStringLiteral("&Aktualna firma"));
  mnuDekodowanie = SubMenu(mnuSerwis, "mnuDekodowanie", QStringLiteral("&Dekodowanie danych"), sub);
  miDekodowanieOgolne = Item(mnuDekodowanie, "miDekodowanieOgolne", QStringLiteral("&Dane ogólne"));
  miDekodowanieFirma = Item(mnuDekodowanie, "miDekodowanieFirma", QStringLiteral("&Aktualna firma"));
  mnuBezDekodowania = SubMenu(mnuSerwis, "mnuBezDekodowania",
                              QStringLiteral("&Odtworzenie zakodowanych danych BEZ DEKODOWANIA"), sub);
  miBezDekodowaniaOgolne = Item(mnuBezDekodowania, "miBezDekodowaniaOgolne", QStringLiteral("&Dane ogólne"));
  miBezDekodowaniaFirma = Item(mnuBezDekodowania, "miBezDekodowaniaFirma", QStringLiteral("&Aktualna firma"));
  mnuNarzedzia->addSeparator();
  miMonitorBazy = Item(mnuNarzedzia, "miMonitorBazy", QStringLiteral("Monitor ba&zy danych"));
  miMonitorPamieci = Item(mnuNarzedzia, "miMonitorPamieci", QStringLiteral("&Monitor pamięci"));
  mnuNarzedzia->addSeparator();
  miAktualizacja = Item(mnuNarzedzia, "miAktualizacja", QStringLiteral("&Aktualizacja programu"));
  mnuZbiory->addSeparator();
  miZamknij = Item(mnuZbiory, "miZamknij", QStringLiteral("&Zamknij"));

  // Created without items here; only its entry is kept, for UpdateMenus to enable.
  mnuOkna = TopMenu(bar, "mnuOkna", QStringLiteral("&Okna"), miOkna);

  mnuRaporty = TopMenu(bar, "mnuRaporty", QStringLiteral("&Raporty"), miRaporty);
  miZestawieniaSQL = Item(mnuRaporty, "miZestawieniaSQL", QStringLiteral("&Zestawienia SQL"));

  mnuUstawienia = TopMenu(bar, "mnuUstawienia", QStringLiteral("&Ustawienia"), miUstawienia);
  miDaty = Item(mnuUstawienia, "miDaty", QStringLiteral("&Daty"));
  miDaty->setVisible(false);
  miHaslo = Item(mnuUstawienia, "miHaslo", QStringLiteral("&Hasło użytkownika"));
  miParametry = Item(mnuUstawienia, "miParametry", QStringLiteral("&Parametry systemu"));
  miDomyslneKonfiguracje =
      Item(mnuUstawienia, "miDomyslneKonfiguracje", QStringLiteral("Domyślne konfiguracje &okien"));
  miZamknijOkna = Item(mnuUstawienia, "miZamknijOkna", QStringLiteral("&Zamknij wszystkie okna"));

  mnuPomoc = TopMenu(bar, "mnuPomoc", QStringLiteral("Po&moc"), miPomoc);
  miOProgramie = Item(mnuPomoc, "miOProgramie", QStringLiteral("&O programie ..."));
  miSzybkiStart = Item(mnuPomoc, "miSzybkiStart", QStringLiteral("S&zybki start"));
  miInstrukcjaDoWydruku =
      Item(mnuPomoc, "miInstrukcjaDoWydruku", QStringLiteral("Instrukcja obsługi do &wydrukowania"));
  miStronaWInternecie = Item(mnuPomoc, "miStronaWInternecie", QStringLiteral("&Strona w internecie"));
  miInstrukcja = Item(mnuPomoc, "miInstrukcja", QStringLiteral("&Instrukcja obsługi"));
  (void)zbioryItem;

  // The commands that work in this program; the items of windows it does not have stay disabled.
  ConnectItem(miWyborFirmy, [this] { miWyborFirmyClick(nullptr); });
  ConnectItem(miUzytkownicy, [this] { UserBoxDblClick(nullptr); });
  // Tool buttons are not menu actions, so ConnectItem cannot take them and the guard is added by
  // hand. Each button and its Bis twin run the same command.
  for (QToolButton *button : {tlbUser, tlbUserBis})
    connect(button, &QToolButton::clicked, this, [this] { RunGuarded(this, [this] { tlbUserClick(); }); });
  for (QToolButton *button : {tlbFirma, tlbFirmaBis})
    connect(button, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { FirmaBoxDblClick(); }); });
  LogoImage->installEventFilter(new LogoDoubleClick(LogoImage, [this] {
    RunGuarded(this, [this] {
      // A label carries no right of its own, so the double click follows the firms button, which
      // UpdateMenus enables by the right GO_FI and the presence of the window's factory.
      if (tlbFirma->isEnabled())
        FirmaBoxDblClick();
    });
  }));
  ConnectItem(miNowaBaza, [this] { miNowaBazaDanychClick(); });
  ConnectItem(BazaDanychMenuItem, [this] { BazaDanychMenuItemClick(); });
  ConnectItem(miGrupyUzytkownikow, [this] { miGrupyUzytkownikowClick(); });
  ConnectItem(miHaslo, [this] { miHasloClick(); });
  ConnectItem(miZamknij, [this] { miZamknijClick(); });
  ConnectItem(miZamknijOkna, [this] { CloseAllWindows(); });
  // Enabled once and left alone by the update methods, so the program and its windows can be
  // closed even when the database is broken.
  miZamknij->setEnabled(true);
  miZamknijOkna->setEnabled(true);

  for (QMenu *menu : {mnuZbiory, mnuOkna, mnuUstawienia, mnuPomoc})
    connect(menu, &QMenu::aboutToShow, this, [this] { RunGuarded(this, [this] { CheckForcedLogout(); }); });

  // A choice box reacts once its list is closed on a choice.
  for (QComboBox *box : {FirmCombo, FirmComboBis})
    connect(box, &QComboBox::activated, this, [this, box] {
      // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so
      // refilling a box cannot start a change of firm. The logout check comes first: when it
      // answers true, the chosen firm is not opened.
      RunGuarded(this, [this, box] {
        if (!CheckForcedLogout())
          miWyborFirmyClick(box);
      });
    });
  for (QComboBox *box : {UserCombo, UserComboBis})
    connect(box, &QComboBox::activated, this, [this, box] {
      RunGuarded(this, [this, box] {
        // Passes the box itself because each choice has two boxes, and the handler has to know
        // which one the user used.
        if (!CheckForcedLogout())
          UserBoxDblClick(box);
      });
    });
}

bool TMainF::GroupRight(const QString &column) {
  // Nothing is granted before a logon (UserNo 0) or while the database is broken; the rights table
  // is not touched in these states.
  if (data_ == nullptr || DatabaseBroken || Vars().UserNo <= 0)
    return false;
  try {
    return data_->GroupRight(column);
  } catch (const std::exception &) {
    // A rights table that cannot be read grants nothing.
    return false;
  }
}

bool TMainF::CheckForcedLogout() {
  // The order of the tests matters: the session data are asked only when they exist and the
  // database works. Otherwise the answer is false and the user's command goes on.
  return data_ != nullptr && !DatabaseBroken && data_->CheckForcedLogout();
}

// broken says that the database cannot be used; WrongDatabaseFolder restricts most commands in the
// same way. Each call works out the states afresh, so it can be repeated after any change of user,
// rights or database.
void TMainF::UpdateMenus(bool broken) {
  const ProgramVars &v = Vars();
  const bool restricted = broken || WrongDatabaseFolder;
  const bool user1 = v.UserNo == 1;
  const bool admin = v.UserIsAdmin;
  // Testing broken first keeps the rights table untouched, whatever DatabaseBroken holds at that
  // moment.
  auto right = [&](const char *column) { return !broken && GroupRight(QString::fromLatin1(column)); };

  SetItemEnabled(miStaraArchiwizacja, !restricted && right("NA_AR"));
  SetItemEnabled(miNowaArchiwizacja, !restricted && right("NA_AR"));
  // Entries of whole menus are set directly: they carry no handler mark, and SetItemEnabled would
  // keep them off.
  miRaporty->setEnabled(!broken);
  for (QComboBox *box : {FirmCombo, FirmComboBis, UserCombo, UserComboBis})
    box->setEnabled(!restricted);
  miOkna->setEnabled(!restricted);
  miUstawienia->setEnabled(!restricted);
  SetItemEnabled(miUzytkownicy, !restricted);
  SetItemEnabled(miWyborFirmy, !restricted && right("GO_FI"));
  // The firms register's buttons by the same right; the owners button has no command in this
  // program and stays off. The users window is for user 1 and the administrators.
  for (QToolButton *button : {tlbFirma, tlbFirmaBis})
    if (button != nullptr)
      button->setEnabled(!restricted && right("GO_FI") && bool(FirmsWindowFactory));
  if (tlbOwners != nullptr)
    tlbOwners->setEnabled(false);
  // A button with no factory behind it stays off, since its click would do nothing. For instance,
  // user 5 who is no administrator gets it disabled even with the factory set.
  for (QToolButton *button : {tlbUser, tlbUserBis})
    if (button != nullptr)
      button->setEnabled(!restricted && (user1 || admin) && bool(UsersWindowFactory));
  SetItemEnabled(miGrupyUzytkownikow, !restricted && right("NA_GU"));
  // Changing a password needs somebody logged on, hence the test of the user number besides the
  // dialog's factory.
  SetItemEnabled(miHaslo, !restricted && v.UserNo > 0 && bool(PasswordDialogFactory));
  // Stays open in a broken or wrong folder, because the change of database folder lies beneath it.
  miNarzedzia->setEnabled(user1 || admin || broken || right("NA_NA") || WrongDatabaseFolder);
  // Only user 1 may start a new database, and not when the command line already names one.
  SetItemEnabled(miNowaBaza, !restricted && user1 && v.CmdLineDatabase.isEmpty());
  if (restricted)
    // Without a logged-on user the rights menus were never set: the database tools stay reachable.
    UpdateRightsMenus();

  // The caption is rebuilt before a suffix is added below; otherwise repeated calls would append
  // the suffix again and again.
  UpdateCaption();
  // NoDatabase means that the user declined to create a database, so the title speaks of a missing
  // one and not of an error. In both broken cases the boxes are emptied, as their names belong to
  // no open database.
  if (broken && NoDatabase) {
    // The folder change is the way to a database, unless the command line fixed the folder.
    setWindowTitle(
        windowTitle() +
        (v.CmdLineDatabase.isEmpty()
             ? QStringLiteral(" - brak bazy danych (wskaż ją: Zbiory - Narzędzia - Zmiana bazy danych)")
             : QStringLiteral(" - brak bazy danych")));
    for (QComboBox *box : {FirmCombo, FirmComboBis, UserCombo, UserComboBis})
      box->clear();
  } else if (broken) {
    setWindowTitle(windowTitle() + QStringLiteral(" - BŁĄD BAZY DANYCH!"));
    for (QComboBox *box : {FirmCombo, FirmComboBis, UserCombo, UserComboBis})
      box->clear();
  }
}

// Called from UpdateMenus in the restricted states and from SetCurrentUser after the group is
// loaded, since tools depends on the administrator flag.
void TMainF::UpdateRightsMenus() {
  const ProgramVars &v = Vars();
  const bool user1 = v.UserNo == 1;
  // A database that could not be opened has nobody logged on; changing the folder is the way out.
  const bool noUserInBroken = (DatabaseBroken || WrongDatabaseFolder) && v.UserNo <= 0;
  // With a broken database and UserNo 0 the item is on; with UserNo 5 it stays off. A database
  // given on the command line switches it off for everyone, user 1 included.
  SetItemEnabled(BazaDanychMenuItem, (user1 || noUserInBroken) && v.CmdLineDatabase.isEmpty());
  // GroupRight answers false while the database is broken, so then only user 1 and administrators
  // keep the tools.
  const bool tools = user1 || v.UserIsAdmin || GroupRight(QStringLiteral("NAD"));
  // The verification, the conversion pages and the service desk's windows belong to the data
  // maintenance: their items wait for its slots.
  SetItemEnabled(miWeryfikacja, tools && bool(VerifyDbWindow));
  // These two are submenu entries without a handler of their own, so they are set directly.
  miOdtwarzanieZArchiwum->setEnabled(tools);
  miSerwisowanie->setEnabled(tools);
  SetItemEnabled(miWysylanie, tools && bool(SendDataWindow));
  SetItemEnabled(miPobieranie, tools && bool(RecvDataWindow));
  SetItemEnabled(miAktualizacja, tools);
  // Stricter than tools: an administrator other than user 1 does not get the conversions.
  SetItemEnabled(miKonwersja, user1 && bool(MigratWizard));
  SetItemEnabled(miKonwersjaDos, user1);
}

void TMainF::UpdateSettingsMenus() {
  const ProgramVars &v = Vars();
  // GroupRight is asked last, so user 1 and administrators pass without a look at the rights
  // table.
  SetItemEnabled(miParametry, v.UserNo == 1 || v.UserIsAdmin || GroupRight(QStringLiteral("NA_PS")));
}

} // namespace dz
