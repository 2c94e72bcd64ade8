/*
 * Builds the owners' window over dm_.OwnerT and keeps its address pages in step with the chosen
 * address options. The constructor lays out the pages through RecordPageBuilder, which is given
 * fields_; BeforeShow binds fields_ to the table, and FormShow connects the lookups once the table
 * is open. A choice in one of the two radio groups becomes an option number from 0 to 4, which
 * locks or frees an address page and, while the row is being edited, goes to
 * TDM::CopyOwnerAddress. The tax office lookup sorts its table on focus and can open the tax
 * offices' window.
 */
#include "registers/ui/owner_window.h"

#include "data/firm_rules.h"
#include "data/owners.h"
#include "data/tdm.h"
#include "foundation/files.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/date_edits.h"
#include "foundation/ui/db_check_box.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ui/db_radio_group.h"
#include "registers/ui/tax_office_window.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace dz {

namespace {

// Serves texts with Polish letters and those that come from tables of const char *, where
// QStringLiteral cannot be used because it takes literals alone.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The grey of a locked address: red, green and blue 223.
const QColor kLockedGrey(223, 223, 223);

// A closed combo box shows the button colour: it takes the grey of a locked page too.
void PaintButton(QWidget *combo, bool lock) {
  QPalette p = combo->palette();
  // Setting the role without a colour group changes it for the active, inactive and disabled
  // states together. Unlocking takes the colour from the application's palette for this kind of
  // widget, not from what the combo box had before.
  p.setColor(QPalette::Button, lock ? kLockedGrey : QApplication::palette(combo).color(QPalette::Button));
  combo->setPalette(p);
}

} // namespace

// Sets the order of the shared tax office table. A row of it being edited or inserted is left
// undisturbed, and the order then stays as it was. The earlier index is not restored afterwards,
// so other users of UrzSkarbT find this one.
void TaxOfficesByName(TDM &dm) {
  ZTable &offices = dm.UrzSkarbT;
  if (!offices.isOpen() || offices.state() == DatasetState::Browse)
    offices.setIndexName(U("Nazwa urzędu skarbowego"));
}

TOwnerF::TOwnerF(TDM &dm, QWidget *parent) : TLPRForm(parent), dm_(dm) {
  setObjectName(QStringLiteral("OwnerF"));
  setWindowTitle(U("WŁAŚCICIELE"));
  HelpContext = 30500;
  DefaultSearchField = QStringLiteral("Nazwisko");
  SearchField = DefaultSearchField;
  IniSection = QStringLiteral("Owner");
  DataKind = 39;
  NeedsFirm = false;
  SetGridColumns(
      {{QStringLiteral("Nazwisko"), QStringLiteral("Nazwisko"), 0, ColumnLook{.width = ScaleToScreen(127)}},
       {U("Imię"), U("Imię"), 0, ColumnLook{.width = ScaleToScreen(85)}}});

  QGroupBox *box = PGroupBox;
  box->resize(ScaleToScreen(470), ScaleToScreen(500));
  // The builder gets fields_, through which BeforeShow later binds the controls made here to the
  // owner's row.
  const RecordPageBuilder page(box, font(), &fields_);
  const QFont &plain = page.Font();
  const int row = ScaleToScreen(25);
  // Above the tabs.
  const int x0 = ScaleToScreen(10), x1 = ScaleToScreen(130);
  int y = ScaleToScreen(22);
  // The builder calls take x and y already scaled but the width unscaled. The edit is made before
  // its label, because the label is given the control it belongs to.
  NazwiskoEdit = page.Edit(QStringLiteral("Nazwisko"), ScaleToScreen(80), y, 200, QStringLiteral("Nazwisko"));
  page.Label(QStringLiteral("Nazwisko"), x0, y, NazwiskoEdit);
  ImieEdit = page.Edit(U("Imię"), ScaleToScreen(330), y, 120, U("Imię"));
  page.Label(U("Imię"), ScaleToScreen(295), y, ImieEdit);
  y += row;
  RodzajCombo = page.Combo(QStringLiteral("Rodzaj"), ScaleToScreen(80), y, 200, OwnerKindNames(),
                           QStringLiteral("Rodzaj"));
  page.Label(QStringLiteral("Rodzaj"), x0, y, RodzajCombo);
  // Unscaled, y is now 22 + 25 + 25 + 4 = 76, the top of the tabs; with their height of 380 they
  // end at 456, inside the record box of 500.
  y += row + ScaleToScreen(4);

  PageControl = new QTabWidget(box);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setFont(plain);
  PageControl->setGeometry(x0, y, ScaleToScreen(450), ScaleToScreen(380));
  tsDanePersonalne =
      page.Tab(PageControl, QStringLiteral("tsDanePersonalne"), QStringLiteral("Dane personalne"));
  tsAdresy = page.Tab(PageControl, QStringLiteral("tsAdresy"), QStringLiteral("Adresy"));
  tsUbezpieczenia = page.Tab(PageControl, QStringLiteral("tsUbezpieczenia"), QStringLiteral("Ubezpieczenia"));
  tsPodatki = page.Tab(PageControl, QStringLiteral("tsPodatki"), QStringLiteral("Podatki"));
  const RecordPageBuilder personalTab = page.On(tsDanePersonalne), insuranceTab = page.On(tsUbezpieczenia);

  // "Dane personalne"
  y = ScaleToScreen(8);
  // The four texts serve as caption, object name and field name, so a caption cannot be reworded
  // without splitting it from the field. Caption and field are kept apart in the table for that
  // case.
  const struct {
    const char *caption, *field;
    int width;
  } personal[] = {{"Drugie imię", "Drugie imię", 150},
                  {"Nazwisko rodowe", "Nazwisko rodowe", 250},
                  {"Imię ojca", "Imię ojca", 150},
                  {"Imię matki", "Imię matki", 150}};
  for (const auto &p : personal) {
    personalTab.Label(U(p.caption), x0, y, personalTab.Edit(U(p.field), x1, y, p.width, U(p.field)));
    y += row;
  }
  personalTab.Label(
      QStringLiteral("Data urodzenia"), x0, y,
      personalTab.Date(QStringLiteral("Data urodzenia"), x1, y, QStringLiteral("Data urodzenia")));
  y += row;
  personalTab.Label(
      QStringLiteral("Miejsce urodzenia"), x0, y,
      personalTab.Edit(QStringLiteral("Miejsce urodzenia"), x1, y, 200, QStringLiteral("Miejsce urodzenia")));
  y += row;
  personalTab.Label(
      QStringLiteral("Obywatelstwo"), x0, y,
      personalTab.Edit(QStringLiteral("Obywatelstwo"), x1, y, 150, QStringLiteral("Obywatelstwo")));
  y += row;
  // The caption has Polish letters, the field name has none; the second must stay as the table
  // spells it.
  personalTab.Label(
      U("Płeć"), x0, y,
      personalTab.Combo(QStringLiteral("Plec"), x1, y, 120, SexNames(), QStringLiteral("Plec")));
  y += row;
  personalTab.Label(QStringLiteral("Pesel"), x0, y,
                    personalTab.Edit(QStringLiteral("PESEL"), x1, y, 120, QStringLiteral("PESEL")));
  y += row;
  personalTab.Label(QStringLiteral("NIP"), x0, y,
                    personalTab.Edit(QStringLiteral("NIP"), x1, y, 120, QStringLiteral("NIP")));
  y += row;
  personalTab.Label(QStringLiteral("Rodzaj dokumentu"), x0, y,
                    personalTab.Combo(QStringLiteral("Rodzaj dokumentu"), x1, y, 150, DocumentKindNames(),
                                      QStringLiteral("Rodzaj dokumentu")));
  y += row;
  personalTab.Label(QStringLiteral("Seria i nr"), x0, y,
                    personalTab.Edit(QStringLiteral("Seria i nr"), x1, y, 100, QStringLiteral("Seria i nr")));
  y += row;
  // The thirteenth and last row of the page: unscaled it stands at 8 + 12 * 25 = 308, so a further
  // row would come at 333 within tabs 380 high, header included.
  personalTab.Label(U("Organ wydający"), x0, y,
                    personalTab.Edit(U("Organ wydający"), x1, y, 280, U("Organ wydający")));

  // "Adresy": three tabs of one layout.
  AdresyControl = new QTabWidget(tsAdresy);
  AdresyControl->setObjectName(QStringLiteral("AdresyControl"));
  AdresyControl->setFont(plain);
  AdresyControl->setGeometry(ScaleToScreen(4), ScaleToScreen(4), ScaleToScreen(436), ScaleToScreen(346));
  // The prefix picks the set of address fields: none for the first page, "Z " and "K " for the
  // others, the blank being part of the name. AddressTab returns a page without a parent, and
  // addTab makes the tab widget its owner.
  tsZameldowania = AddressTab(QString());
  tsZameldowania->setObjectName(QStringLiteral("tsZameldowania"));
  AdresyControl->addTab(tsZameldowania, QStringLiteral("Zameldowania"));
  tsZamieszkania = AddressTab(QStringLiteral("Z "));
  tsZamieszkania->setObjectName(QStringLiteral("tsZamieszkania"));
  AdresyControl->addTab(tsZamieszkania, QStringLiteral("Zamieszkania"));
  tsKorespondencji = AddressTab(QStringLiteral("K "));
  tsKorespondencji->setObjectName(QStringLiteral("tsKorespondencji"));
  AdresyControl->addTab(tsKorespondencji, QStringLiteral("Korespondencji"));
  // One place for both radio groups, since their pages share a layout. The first page has no
  // group: it is the address the others can refer to.
  const QRect groupPlace(ScaleToScreen(290), ScaleToScreen(4), ScaleToScreen(138), ScaleToScreen(80));
  DBRadioGroup4 = new ZDBRadioGroup(
      QString(), {QStringLiteral("jak zameldowania"), QStringLiteral("inny adres")}, tsZamieszkania);
  DBRadioGroup4->setObjectName(QStringLiteral("DBRadioGroup4"));
  // The values match the captions by position and equal the item index. The group is not added to
  // fields_; BeforeShow binds it to "@ZOps".
  DBRadioGroup4->Values = {QStringLiteral("0"), QStringLiteral("1")};
  DBRadioGroup4->setFont(plain);
  DBRadioGroup4->setGeometry(groupPlace);
  DBRadioGroup5 = new ZDBRadioGroup(
      QString(),
      {QStringLiteral("jak zameldowania"), QStringLiteral("jak zamieszkania"), QStringLiteral("inny adres")},
      tsKorespondencji);
  DBRadioGroup5->setObjectName(QStringLiteral("DBRadioGroup5"));
  // "jak zamieszkania" comes in the middle here, so "inny adres" is item 2 in this group but item
  // 1 in DBRadioGroup4. The click handlers have to allow for that.
  DBRadioGroup5->Values = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
  DBRadioGroup5->setFont(plain);
  DBRadioGroup5->setGeometry(groupPlace);
  connect(DBRadioGroup4, &ZDBRadioGroup::chosen, this, [this] { DBRadioGroup4Click(); });
  connect(DBRadioGroup5, &ZDBRadioGroup::chosen, this, [this] { DBRadioGroup5Click(); });

  // "Ubezpieczenia"
  y = ScaleToScreen(8);
  const int x2 = ScaleToScreen(170);
  insuranceTab.Label(U("Stopień niepełnospr."), x0, y,
                     insuranceTab.Combo(QStringLiteral("Grupa inwalidzka"), x2, y, 200,
                                        DisabilityGroupNames(), QStringLiteral("Grupa inwalidzka")));
  y += row;
  insuranceTab.Label(QStringLiteral("Prawo do em./renty"), x0, y,
                     insuranceTab.Combo(QStringLiteral("Prawo do emer-renty"), x2, y, 200,
                                        PensionRightNames(), QStringLiteral("Prawo do emer-renty")));
  y += row;
  ZDBEdit *kod = insuranceTab.Edit(QStringLiteral("Kod tytulu ubezpieczenia"), x2, y, 60,
                                   QStringLiteral("Kod tytulu ubezpieczenia"));
  kod->setToolTip(U("Wypełnij jeśli różny od 0510 lub 0511"));
  insuranceTab.Label(U("Kod tytułu ubezpieczenia"), x0, y, kod);
  y += row + ScaleToScreen(2);
  auto *podstawy = new QGroupBox(QStringLiteral("Podstawy"), tsUbezpieczenia);
  podstawy->setObjectName(QStringLiteral("Podstawy"));
  podstawy->setFont(plain);
  podstawy->setGeometry(x0, y, ScaleToScreen(260), ScaleToScreen(130));
  {
    // Inside the group box the coordinates start anew, so py is counted apart from y. Unscaled,
    // the rows stand at 18, 43, 68, 93 and 118, the last one just fitting the height of 130.
    const RecordPageBuilder basesBox = page.On(podstawy);
    int py = ScaleToScreen(18);
    basesBox.Check(QStringLiteral("Indywidualne"), QStringLiteral("PStInd"), x0, py,
                   QStringLiteral("PStInd"));
    py += row;
    const std::pair<const char *, const char *> bases[] = {{"emerytalno-rentowa:", "Podstawa E-R"},
                                                           {"chorobowo-wypadkowa:", "Podstawa C-W"},
                                                           {"zdrowotna:", "Podstawa Zdr"}};
    for (const auto &[caption, field] : bases) {
      basesBox.Label(U(caption), x0, py, basesBox.Edit(U(field), ScaleToScreen(150), py, 90, U(field)));
      py += row;
    }
    basesBox.Check(U("Przekroczenie podst. emer.-rentowej"), QStringLiteral("Przekr. E-R"), x0, py,
                   QStringLiteral("Przekr. E-R"));
  }
  auto *raporty = new ZDBRadioGroup(QStringLiteral("Raporty ZUS"),
                                    {QStringLiteral("Razem z pracown."), QStringLiteral("Indywidualnie")},
                                    tsUbezpieczenia);
  raporty->setObjectName(QStringLiteral("RapInd"));
  raporty->Values = {QStringLiteral("1"), QStringLiteral("0")};
  raporty->setFont(plain);
  raporty->setGeometry(ScaleToScreen(280), y, ScaleToScreen(155), ScaleToScreen(60));
  // Made without the builder, so it has to be added to fields_ by hand; otherwise BeforeShow would
  // not bind it.
  fields_.Add(raporty, QStringLiteral("RapInd"));
  // The group box is 130 high, which leaves 6 below it: unscaled it starts at 85 and the check
  // boxes at 221.
  y += ScaleToScreen(136);
  // The & in a caption marks the letter that works with Alt in Qt; the field names go without it.
  const std::pair<const char *, const char *> insurances[] = {{"Ubezp. &wypadkowe", "Ubezp. W."},
                                                              {"Ubezp. &chorobowe", "Ubezp. C."},
                                                              {"Ubezp. &emerytalne", "Ubezp. E."},
                                                              {"Ubezp. &rentowe", "Ubezp. R."},
                                                              {"Ubezp. &zdrowotne", "Ubezp. Z."}};
  int iy = y;
  for (int i = 0; i < 5; ++i) {
    // Two columns: items 0 to 2 on the left, 3 and 4 on the right. The test i < 3 and the return
    // to the top after i == 2 belong together; with y at 221 unscaled the rows are 221, 241, 261
    // and then 221, 241.
    insuranceTab.Check(U(insurances[i].first), U(insurances[i].second), i < 3 ? x0 : ScaleToScreen(150), iy,
                       U(insurances[i].second));
    iy = i == 2 ? y : iy + ScaleToScreen(20);
  }
  insuranceTab.Check(U("Nazwa skrócona i REGON na DRA"), QStringLiteral("Nazwa skr.na DRA"), x0,
                     y + ScaleToScreen(64), QStringLiteral("Nazwa skr.na DRA"));
  // Shown as the description has it; it has no action here.
  KartaZasilkowaBtn = new QPushButton(U("Karta zasiłkowa"), tsUbezpieczenia);
  KartaZasilkowaBtn->setObjectName(QStringLiteral("KartaZasilkowaBtn"));
  KartaZasilkowaBtn->setFont(plain);
  KartaZasilkowaBtn->setGeometry(ScaleToScreen(300), y + ScaleToScreen(20), ScaleToScreen(120),
                                 ScaleToScreen(25));

  // "Podatki"
  const RecordPageBuilder taxes = page.On(tsPodatki);
  // The lookup gets no field here; FormShow names it once the table is open.
  UrzadCombo = taxes.Lookup(QStringLiteral("UrzadCombo"), x1, ScaleToScreen(8), 280);
  taxes.Label(U("Urząd skarbowy"), x0, ScaleToScreen(8), UrzadCombo);
  // The callback passes the current id before the result, the method takes it last, so the
  // arguments change places here.
  UrzadCombo->OnKartotekaClick = [this](ZDBLookupComboBox *, int key, int i, int &chooseResult) {
    ZDBLookupComboBox1KartotekaClick(key, chooseResult, i);
  };
  // Lets eventFilter see the focus reaching the lookup before the lookup itself handles it.
  UrzadCombo->installEventFilter(this);

  FocusControl = NazwiskoEdit;
  StatusPanel->hide();
  resize(ScaleToScreen(240) + ScaleToScreen(490), ScaleToScreen(520));
}

// Builds one address page and returns it without a parent, for the caller to put into a tab
// widget. The prefix goes in front of field names and object names alike, so with "Z " the street
// edit is "Z Ulica", while the captions stay the same on the three pages.
QWidget *TOwnerF::AddressTab(const QString &prefix) {
  auto *tab = new QWidget;
  const RecordPageBuilder page(tab, font(), &fields_);
  const int h = page.Height(), row = ScaleToScreen(23);
  const int lx = ScaleToScreen(8), ex = ScaleToScreen(100);
  int y = ScaleToScreen(8);
  // The three addresses' fields differ by their prefix only.
  auto edit = [&](const char *field, int x, int top, int width) {
    return page.Edit(prefix + U(field), x, top, width, prefix + U(field));
  };
  // FormShow finds this lookup again by its object name, prefix plus "Kraj", so the name must not
  // change in one place alone.
  ZDBLookupComboBox *kraj = page.Lookup(prefix + QStringLiteral("Kraj"), ex, y, 180);
  kraj->Kartoteka = false;
  page.Label(QStringLiteral("Kraj"), lx, y, kraj);
  y += row;
  const QString woj = prefix + U("Województwo");
  page.Label(U("Województwo"), lx, y, page.Combo(woj, ex, y, 180, VoivodeshipNames(), woj));
  y += row;
  const std::pair<const char *, const char *> lines[] = {
      {"Powiat", "Powiat"}, {"Gmina", "Gmina"}, {"Miejscowość", "Miejscowość"}, {"Ulica", "Ulica"}};
  for (const auto &[caption, field] : lines) {
    page.Label(U(caption), lx, y, edit(field, ex, y, 220));
    y += row;
  }
  page.Label(QStringLiteral("Nr domu"), lx, y, edit("Nr domu", ex, y, 50));
  page.Label(QStringLiteral("lokalu"), ScaleToScreen(160), y, edit("Nr lokalu_5", ScaleToScreen(200), y, 50));
  y += row;
  page.Label(QStringLiteral("Kod pocztowy"), lx, y, edit("Kod pocztowy", ex, y, 60));
  page.Label(QStringLiteral("Poczta"), ScaleToScreen(170), y, edit("Poczta", ScaleToScreen(215), y, 150));
  y += row;
  page.Label(QStringLiteral("Telefon"), lx, y, edit("Telefon", ex, y, 150));
  y += row;
  page.Label(QStringLiteral("Fax"), lx, y, edit("Fax", ex, y, 150));
  y += row;
  page.Label(QStringLiteral("E-mail"), lx, y, edit("E-mail", ex, y, 180));
  y += row;
  ZDBDate *since = page.Date(prefix + QStringLiteral("Data"), ex, y, prefix + QStringLiteral("Data"));
  since->setToolTip(U("Adres ważny od tej daty"));
  page.Label(QStringLiteral("Data"), lx, y, since);
  // The address button: shown as the description has it; it has no action.
  auto *more = new QPushButton(QStringLiteral("..."), tab);
  more->setObjectName(prefix + QStringLiteral("AdresBtn"));
  // Unscaled, 100 is the row of "Miejscowość", 8 + 4 * 23, and 330 lies just right of its edit,
  // which runs from 100 for a width of 220. A row added above would need this number moved too.
  more->setGeometry(ScaleToScreen(330), ScaleToScreen(100), ScaleToScreen(25), h);
  return tab;
}

void TOwnerF::BeforeShow() {
  ZTable &t = dm_.OwnerT;
  SetTable(&t);
  fields_.Bind(&t);
  // The two radio groups are not in fields_, so they get their fields one by one.
  DBRadioGroup4->setDataSource(&t, QStringLiteral("@ZOps"));
  DBRadioGroup5->setDataSource(&t, QStringLiteral("@KOps"));
}

void TOwnerF::FormShow() {
  TLPRForm::FormShow();
  ZTable &t = dm_.OwnerT;
  // The lookups are connected on an open table alone; with a closed one the window still shows,
  // but they stay unconnected.
  if (t.isOpen()) {
    for (const auto &[tab, prefix] :
         {std::pair{tsZameldowania, QString()}, std::pair{tsZamieszkania, QStringLiteral("Z ")},
          std::pair{tsKorespondencji, QStringLiteral("K ")}})
      if (auto *kraj = tab->findChild<ZDBLookupComboBox *>(prefix + QStringLiteral("Kraj")))
        kraj->setLookup(&t, prefix + QStringLiteral("@IKraj"), &dm_.tblKraj, QStringLiteral("@I"),
                        QStringLiteral("Nazwa"));
    UrzadCombo->setLookupField(&t, U("Urząd Skarbowy"));
  }
  // Hidden again after the base FormShow, so that it stays hidden whatever that call does with it.
  StatusPanel->hide();
  SourceDataChange();
}

void TOwnerF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  TLPRForm::OnTableMessage(table, message, wParam, lParam);
  if (message == UM_AFTERINSERT) {
    // A new owner starts on the first page. The inner tabs are reset too, or opening "Adresy"
    // later would show the address page used for the previous owner.
    AdresyControl->setCurrentWidget(tsZameldowania);
    PageControl->setCurrentWidget(tsDanePersonalne);
  }
  // These messages follow changes of row or state. Post and cancel matter because they end an
  // insert, after which the button has to be enabled again.
  if (message == UM_AFTERINSERT || message == UM_AFTERSCROLL || message == UM_AFTERPOST ||
      message == UM_AFTERCANCEL || message == UM_AFTEREDIT)
    SourceDataChange();
}

void TOwnerF::SourceDataChange() {
  ZTable *t = Table();
  // Disabled during an insert alone; without a table it stays enabled, and the null test also
  // guards the call to state().
  KartaZasilkowaBtn->setEnabled(t == nullptr || t->state() != DatasetState::Insert);
}

// The option numbers cover both radio groups: 0 and 1 belong to the "Z " page, 2 to 4 to the "K "
// page. Options 0, 2 and 3 refer to another address and lock the page, while 1 and 4 mean an
// address of its own and free it. Other numbers change nothing.
void TOwnerF::ApplyAddressOption(int option) {
  switch (option) {
  case 0:
    LockAddressPage(tsZamieszkania, true);
    break;
  case 1:
    LockAddressPage(tsZamieszkania, false);
    break;
  case 2:
  case 3:
    LockAddressPage(tsKorespondencji, true);
    break;
  case 4:
    LockAddressPage(tsKorespondencji, false);
    break;
  default:
    break;
  }
}

void TOwnerF::LockAddressPage(QWidget *tab, bool lock) {
  // children() gives direct children alone, so a control put inside a nested box would escape the
  // lock. The radio groups match none of the branches and stay usable, which is how a locked page
  // can be freed again.
  for (QObject *child : tab->children()) {
    if (auto *e = qobject_cast<ZDBEdit *>(child))
      SetDBEditReadOnly(e, lock, kLockedGrey);
    else if (auto *d = qobject_cast<ZDBDate *>(child))
      SetDBDateEditReadOnly(d, lock, kLockedGrey);
    else if (auto *c = qobject_cast<ZDBComboBox *>(child)) {
      SetDBComboBoxReadOnly(c, lock, kLockedGrey);
      PaintButton(c, lock);
    } else if (auto *l = qobject_cast<ZDBLookupComboBox *>(child)) {
      SetDBLookupReadOnly(l, lock, kLockedGrey);
      PaintButton(l, lock);
      // Set after SetDBLookupReadOnly, so that the country lookup stays without its Kartoteka
      // whether the page is locked or freed.
      l->Kartoteka = false;
    } else if (auto *b = qobject_cast<QPushButton *>(child))
      b->setEnabled(!lock);
  }
}

void TOwnerF::DBRadioGroup4Click() {
  const int index = DBRadioGroup4->itemIndex();
  // A negative index means that no item is chosen; the page then stays as it is.
  if (index < 0)
    return;
  ApplyAddressOption(index);
  // Locking concerns the display and happens in any state, but the copy changes fields of the row
  // and so needs one being edited or inserted. In Browse the choice alters the page's look and no
  // data.
  if (ZTable *t = Table(); t != nullptr && t->isOpen() && t->state() != DatasetState::Browse)
    TDM::CopyOwnerAddress(*t, index);
}

void TOwnerF::DBRadioGroup5Click() {
  const int index = DBRadioGroup5->itemIndex();
  if (index < 0)
    return;
  // The shift by 2 leads into the "K " options: "jak zamieszkania" is item 1 and gives 3, which
  // locks the page, and "inny adres" is item 2 and gives 4, which frees it. CopyOwnerAddress gets
  // the same shifted number, so the two calls must keep agreeing.
  ApplyAddressOption(index + 2);
  if (ZTable *t = Table(); t != nullptr && t->isOpen() && t->state() != DatasetState::Browse)
    TDM::CopyOwnerAddress(*t, index + 2);
}

bool TOwnerF::eventFilter(QObject *watched, QEvent *event) {
  // Ad14Enter: the lookup lists the tax offices by name.
  if (watched == UrzadCombo && event->type() == QEvent::FocusIn)
    TaxOfficesByName(dm_);
  // The focus event is passed on rather than consumed, so the lookup still receives it, by then
  // with the table in its new order.
  return TLPRForm::eventFilter(watched, event);
}

void TOwnerF::ZDBLookupComboBox1KartotekaClick(int key, int &chooseResult, int currentId) {
  // The window works on the same TDM, and so on the same tax office table, as the lookup. The
  // result of the choice goes back to the lookup through the reference chooseResult.
  TLForm *window = new TUrzSkarbF(dm_);
  chooseResult = TLForm::ChooseAndFree(window, key, currentId);
}

} // namespace dz
