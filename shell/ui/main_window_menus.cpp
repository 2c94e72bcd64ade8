// The main window's menu tree. Each item carries its handler; the enabling by rights and by the
// database's state lives with the handlers.
#include "shell/ui/main_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace dz {

namespace {

const char *const kHandlerProperty = "dzHandler";

QAction *Item(QMenu *menu, const char *name, const QString &caption) {
  QAction *a = menu->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  a->setEnabled(false);
  return a;
}

QMenu *SubMenu(QMenu *parent, const char *name, const QString &caption, QAction *&item) {
  QMenu *m = parent->addMenu(caption);
  m->setObjectName(QString::fromLatin1(name));
  item = m->menuAction();
  item->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
  return m;
}

QMenu *TopMenu(QMenuBar *bar, const char *name, const QString &caption, QAction *&item) {
  QMenu *m = bar->addMenu(caption);
  m->setObjectName(QString::fromLatin1(name));
  item = m->menuAction();
  return m;
}

} // namespace

void TMainF::ConnectItem(QAction *item, std::function<void()> handler) {
  item->setProperty(kHandlerProperty, true);
  connect(item, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
}

bool TMainF::ItemHasHandler(const QAction *item) {
  return item->property(kHandlerProperty).toBool();
}

void TMainF::SetItemEnabled(QAction *item, bool enabled) {
  item->setEnabled(enabled && ItemHasHandler(item));
}

void TMainF::CreateMenus() {
  QMenuBar *bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));
  QAction *zbioryItem = nullptr;
  mnuZbiory = TopMenu(bar, "mnuZbiory", QStringLiteral("&Zbiory"), zbioryItem);
  miWyborFirmy = Item(mnuZbiory, "miWyborFirmy", QStringLiteral("Wybór &firmy"));
  miUzytkownicy = Item(mnuZbiory, "miUzytkownicy", QStringLiteral("Wybór &użytkownika"));
  mnuZbiory->addSeparator();
  miStaraArchiwizacja = Item(mnuZbiory, "miStaraArchiwizacja", QStringLiteral("Stara &archiwizacja"));
  miStaraArchiwizacja->setVisible(false);
  miNowaArchiwizacja = Item(mnuZbiory, "miNowaArchiwizacja", QStringLiteral("&Archiwizacja"));
  mnuNarzedzia = SubMenu(mnuZbiory, "mnuNarzedzia", QStringLiteral("&Narzędzia"), miNarzedzia);
  miNowaBaza = Item(mnuNarzedzia, "miNowaBaza", QStringLiteral("&Nowa baza danych"));
  BazaDanychMenuItem = Item(mnuNarzedzia, "BazaDanychMenuItem", QStringLiteral("Zmiana &bazy danych"));
  mnuNarzedzia->addSeparator();
  mnuOdtwarzanie =
      SubMenu(mnuNarzedzia, "mnuOdtwarzanie", QStringLiteral("&Odtwarzanie z archiwum"), miOdtwarzanieZArchiwum);
  miOdtwarzanie = Item(mnuOdtwarzanie, "miOdtwarzanie", QStringLiteral("Odtwarzanie"));
  miOdtwarzanieStare = Item(mnuOdtwarzanie, "miOdtwarzanieStare", QStringLiteral("Stary format (pliki ZPK i SPK)"));
  miWeryfikacja = Item(mnuNarzedzia, "miWeryfikacja", QStringLiteral("&Weryfikacja bazy danych"));
  miGrupyUzytkownikow = Item(mnuNarzedzia, "miGrupyUzytkownikow", QStringLiteral("Grupy użytkowników"));
  mnuNarzedzia->addSeparator();
  miKonwersja = Item(mnuNarzedzia, "miKonwersja", QStringLiteral("&Konwersja danych z wcześniejszej wersji"));
  miKonwersjaDos =
      Item(mnuNarzedzia, "miKonwersjaDos", QStringLiteral("Konwersja danych z programów GLIMOR... dla &DOS"));
  miSynchronizacja = Item(mnuNarzedzia, "miSynchronizacja", QStringLiteral("Synchronizacja bazy danych"));
  miSynchronizacja->setVisible(false);
  mnuNarzedzia->addSeparator();
  mnuSerwis = SubMenu(mnuNarzedzia, "mnuSerwis", QStringLiteral("&Serwisowanie danych"), miSerwisowanie);
  miWysylanie = Item(mnuSerwis, "miWysylanie", QStringLiteral("&Wysyłanie danych do serwisu"));
  miPobieranie = Item(mnuSerwis, "miPobieranie", QStringLiteral("&Pobieranie danych z serwisu"));
  mnuSerwis->addSeparator();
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
  miMonitorBazy = Item(mnuNarzedzia, "miMonitorBazy", QStringLiteral("Monitor bazy danych"));
  miMonitorPamieci = Item(mnuNarzedzia, "miMonitorPamieci", QStringLiteral("&Monitor pamięci"));
  mnuNarzedzia->addSeparator();
  miAktualizacja = Item(mnuNarzedzia, "miAktualizacja", QStringLiteral("&Aktualizacja programu"));
  mnuZbiory->addSeparator();
  miZamknij = Item(mnuZbiory, "miZamknij", QStringLiteral("&Zamknij"));

  mnuOkna = TopMenu(bar, "mnuOkna", QStringLiteral("&Okna"), miOkna);

  mnuRaporty = TopMenu(bar, "mnuRaporty", QStringLiteral("Raporty"), miRaporty);
  miZestawieniaSQL = Item(mnuRaporty, "miZestawieniaSQL", QStringLiteral("Zestawienia SQL"));

  mnuUstawienia = TopMenu(bar, "mnuUstawienia", QStringLiteral("&Ustawienia"), miUstawienia);
  miDaty = Item(mnuUstawienia, "miDaty", QStringLiteral("&Daty"));
  miDaty->setVisible(false);
  miHaslo = Item(mnuUstawienia, "miHaslo", QStringLiteral("Hasło użytkownika"));
  miParametry = Item(mnuUstawienia, "miParametry", QStringLiteral("&Parametry systemu"));
  miDomyslneKonfiguracje =
      Item(mnuUstawienia, "miDomyslneKonfiguracje", QStringLiteral("&Domyślne konfiguracje okien"));
  miZamknijOkna = Item(mnuUstawienia, "miZamknijOkna", QStringLiteral("Zamknij wszystkie okna"));

  mnuPomoc = TopMenu(bar, "mnuPomoc", QStringLiteral("Po&moc"), miPomoc);
  miOProgramie = Item(mnuPomoc, "miOProgramie", QStringLiteral("&O programie ..."));
  miSzybkiStart = Item(mnuPomoc, "miSzybkiStart", QStringLiteral("Szybki start"));
  miInstrukcjaDoWydruku =
      Item(mnuPomoc, "miInstrukcjaDoWydruku", QStringLiteral("Instrukcja obsługi do wydrukowania"));
  miStronaWInternecie = Item(mnuPomoc, "miStronaWInternecie", QStringLiteral("Strona w internecie"));
  miInstrukcja = Item(mnuPomoc, "miInstrukcja", QStringLiteral("Instrukcja obsługi"));
  (void)zbioryItem;
}

} // namespace dz
