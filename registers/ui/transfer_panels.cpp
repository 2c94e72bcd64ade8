// The four panels of the transfer record page, placed at the design positions (96 dpi, scaled).
#include "foundation/files.h"
#include "foundation/ui/db_edits.h"
#include "registers/ui/transfer_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>

namespace dz {

namespace {

// Decodes the literal's bytes as UTF-8, so captions with Polish letters come out the same whatever
// the system's 8-bit code page is. That holds while the source itself is kept in UTF-8.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The design lengths of the names and titles, the payee's and the payer's accounts.
constexpr int kNameLineLength = 54;
// A starting limit. FormShow of the window replaces it on the ordinary panel with the length from
// the program variables; the tax panel's account keeps these 42 characters.
constexpr int kRecipientAccountLength = 42;
constexpr int kOrdererAccountLength = 50;
// In design units, before scaling. FormShow resizes the ordinary panel's name and title lines with
// its own literal 387, so a new width has to be entered there too.
constexpr int kNameEditWidth = 387;

// Places the controls of one panel.
struct Builder {
  // Parent of the controls made here: it owns and deletes them, and the coordinates below count
  // from its top left corner.
  QWidget *on;
  QFont plain;

  int S(int v) const { return ScaleToScreen(v); }
  // Places a caption whose size comes from its text. No layout manages the panels, so the label
  // must be sized here, after the font is set; whoever changes its text or font later has to call
  // adjustSize again.
  QLabel *label(const QString &text, int x, int y, QWidget *buddy = nullptr) {
    auto *l = new QLabel(text, on);
    l->setFont(plain);
    l->move(S(x), S(y));
    l->adjustSize();
    if (buddy != nullptr)
      l->setBuddy(buddy);
    return l;
  }
  // The edit knows no table field yet; BindControls connects it when the window is first shown. A
  // maxLength of 0 leaves the control's own limit alone, as for the read-only account of the new
  // ZUS panel.
  ZDBEdit *edit(const char *name, int x, int y, int width, int maxLength = 0) {
    auto *e = new ZDBEdit(on);
    e->setObjectName(QString::fromLatin1(name));
    e->setFont(plain);
    e->setGeometry(S(x), S(y), S(width), S(21));
    if (maxLength > 0)
      e->setMaxLength(maxLength);
    return e;
  }
  // An empty item list is allowed: the account kind on the tax panel starts that way and is filled
  // in FormShow.
  ZDBComboBox *combo(const char *name, int x, int y, int width, const QStringList &items) {
    auto *c = new ZDBComboBox(on);
    c->setObjectName(QString::fromLatin1(name));
    c->setFont(plain);
    c->setGeometry(S(x), S(y), S(width), S(21));
    c->SetItemList(items);
    return c;
  }
  // Without focus, a click on the button leaves the cursor in the edit the user came from, and Tab
  // passes the button by.
  QToolButton *button(const char *name, int x, int y, const QString &hint = {}) {
    auto *b = new QToolButton(on);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setGeometry(S(x), S(y), S(21), S(21));
    b->setFocusPolicy(Qt::NoFocus);
    if (!hint.isEmpty())
      b->setToolTip(hint);
    return b;
  }
  // A framed text of an edit's height, for values the user cannot change here, such as the
  // currency PLN. It is not tied to a field.
  QLabel *fixed(const QString &text, int x, int y, int width) {
    auto *l = new QLabel(text, on);
    l->setFont(plain);
    l->setFrameShape(QFrame::StyledPanel);
    l->setGeometry(S(x), S(y), S(width), S(21));
    return l;
  }
  // "W" and "P", the amount and its label, at row y.
  void formButtons(TransferPanelControls &c, int y) {
    auto make = [&](const char *name, const QString &text, const QString &hint, int x) {
      auto *b = new QToolButton(on);
      b->setObjectName(QString::fromLatin1(name));
      b->setText(text);
      b->setToolTip(hint);
      b->setCheckable(true);
      // Qt does not keep the two apart. A click toggles the clicked button alone, and
      // SourceDataChange then sets both from the row's field.
      b->setAutoExclusive(false);
      b->setFocusPolicy(Qt::NoFocus);
      b->setGeometry(S(x), S(y), S(22), S(21));
      return b;
    };
    // The object names repeat on each panel, so a search by name from the window would be
    // ambiguous; the panel's own TransferPanelControls entry is the way to reach its buttons.
    c.WBtn = make("WBtn", QStringLiteral("W"), U("Dowód wpłaty"), 8);
    c.PBtn = make("PBtn", QStringLiteral("P"), QStringLiteral("Polecenie przelewu"), 32);
  }
  // The payer's account row: "l.k.", the long label above, the check digits, the account, its
  // own-account button and the amount in words in their place.
  void payerAccount(TransferPanelControls &c, const QString &longLabel, int y, bool ownButton) {
    c.ZLkLabel = label(QStringLiteral("l.k."), 8, y);
    c.PayerLabel = label(longLabel, 40, y);
    c.ZLkEdit = edit("ZLkEdit", 8, y + 16, 28, 2);
    // The account is narrower when the button follows: 40 + 355 ends at 395 and the button starts
    // at 400. Without it 40 + 382 ends at 422, about the button's right edge of 421.
    c.OrdererEdit = edit("OrdererEdit", 40, y + 16, ownButton ? 355 : 382, kOrdererAccountLength);
    if (ownButton)
      c.OrdererOwnBtn = button("OrdererOwnBtn", 400, y + 16, U("Rachunek zleceniodawcy z rachunków firmy"));
    // A plain QLineEdit, because the amount in words is computed and has no field. It covers 40 to
    // 422, the place of the account and its button together, so the two must not be visible at
    // once.
    c.SlownieEdit = new QLineEdit(on);
    c.SlownieEdit->setObjectName(QStringLiteral("SlownieEdit"));
    c.SlownieEdit->setFont(plain);
    c.SlownieEdit->setReadOnly(true);
    c.SlownieEdit->setFocusPolicy(Qt::NoFocus);
    c.SlownieEdit->setGeometry(S(40), S(y + 16), S(382), S(21));
    c.SlownieEdit->hide();
  }
  // The lookup button goes back through a reference, because each panel keeps it in a member of
  // its own, while the two name edits land in the shared structure.
  void payerNames(TransferPanelControls &c, const QString &caption, int y, const char *buttonName,
                  QToolButton *&lookup) {
    label(caption, 8, y);
    c.Nazwa1Zlec = edit("Nazwa1ZlecEdit", 8, y + 16, kNameEditWidth, kNameLineLength);
    c.Nazwa2Zlec = edit("Nazwa2ZlecEdit", 8, y + 40, kNameEditWidth, kNameLineLength);
    lookup = button(buttonName, 400, y + 16, QStringLiteral("Wybierz zleceniodawcę z kartoteki"));
  }
};

// Made without a parent. Adding the panel to PanelStack at the end of BuildPanels gives it its
// owner.
QWidget *NewPanel(const char *name) {
  auto *w = new QWidget;
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

} // namespace

// Needs PanelStack to exist. ArrangeForKind takes Panels[size_t(panel)], so each entry must stand
// at the index equal to its TransferPanel value; reordering one without the other would show the
// wrong panel.
void TNPrzelewF::BuildPanels() {
  Panels[0].kind = TransferPanel::Ordinary;
  Panels[1].kind = TransferPanel::Tax;
  Panels[2].kind = TransferPanel::OldZus;
  Panels[3].kind = TransferPanel::NewZus;
  ZwyklyPanel = Panels[0].panel = NewPanel("ZwyklyPanel");
  PodatkiPanel = Panels[1].panel = NewPanel("PodatkiPanel");
  ZusPanel = Panels[2].panel = NewPanel("ZusPanel");
  Zus1Panel = Panels[3].panel = NewPanel("Zus1Panel");
  BuildOrdinaryPanel(Panels[0]);
  BuildTaxPanel(Panels[1]);
  BuildOldZusPanel(Panels[2]);
  BuildNewZusPanel(Panels[3]);
  for (TransferPanelControls &c : Panels)
    PanelStack->addWidget(c.panel);
}

// The payee's bank number, account and currency are all free to edit here; the other three panels
// have a fixed PLN label instead of the currency edit.
void TNPrzelewF::BuildOrdinaryPanel(TransferPanelControls &c) {
  QFont plain = font();
  plain.setBold(false);
  Builder b{c.panel, plain};
  b.label(QStringLiteral("nazwa odbiorcy"), 8, 0);
  ZwNazwaOdb1 = b.edit("ZwNazwaOdb1", 8, 16, kNameEditWidth, kNameLineLength);
  ZwNazwaOdb2 = b.edit("ZwNazwaOdb2", 8, 40, kNameEditWidth, kNameLineLength);
  ZwOdbiorcaBtn = b.button("ZwOdbiorcaBtn", 400, 16, U("Wybierz odbiorcę z kartoteki"));
  b.label(QStringLiteral("l.k."), 8, 66);
  b.label(QStringLiteral("nr banku"), 40, 66);
  b.label(QStringLiteral("nr rachunku"), 140, 66);
  ZwLkEdit = b.edit("ZwLkEdit", 8, 82, 28, 2);
  ZwNrBankuEdit = b.edit("ZwNrBankuEdit", 40, 82, 70, 8);
  ZwOdbOwnBtn = b.button("ZwOdbOwnBtn", 113, 82, U("Rachunek odbiorcy z rachunków firmy"));
  ZwNrRachOdbEdit = b.edit("ZwNrRachOdbEdit", 140, 82, 255, kRecipientAccountLength);
  b.label(QStringLiteral("waluta"), 60, 108);
  b.label(QStringLiteral("kwota"), 110, 108);
  b.formButtons(c, 124);
  ZwWalutaEdit = b.edit("ZwWalutaEdit", 60, 124, 42, 3);
  c.KwotaEdit = b.edit("ZwKwotaEdit", 110, 124, 120, 12);
  // The shared rows take 150 as their top: account at 166 to 187, the names' caption at 192, the
  // name lines at 208 and 232, the last one ending at 253. The title's caption can follow at 258.
  b.payerAccount(c, U("nr rachunku zleceniodawcy (przelew) / kwota słownie (wpłata)"), 150, true);
  b.payerNames(c, QStringLiteral("nazwa zleceniodawcy"), 192, "ZwZleceniodawcaBtn", ZwZleceniodawcaBtn);
  b.label(U("tytułem"), 8, 258);
  ZwTytul1 = b.edit("ZwTytul1", 8, 274, kNameEditWidth, kNameLineLength);
  ZwTytul2 = b.edit("ZwTytul2", 8, 298, kNameEditWidth, kNameLineLength);
  ZwTytulBtn = b.button("ZwTytulBtn", 400, 274, U("Wybierz tytuł z biblioteki"));
  // ArrangeForKind hands this control to FocusControl when the panel comes up.
  c.focusControl = ZwNazwaOdb1;
}

void TNPrzelewF::BuildTaxPanel(TransferPanelControls &c) {
  QFont plain = font();
  plain.setBold(false);
  Builder b{c.panel, plain};
  b.label(QStringLiteral("nazwa i adres organu podatkowego"), 8, 0);
  PoNazwaOdb1 = b.edit("PoNazwaOdb1", 8, 16, kNameEditWidth, kNameLineLength);
  PoNazwaOdb2 = b.edit("PoNazwaOdb2", 8, 40, kNameEditWidth, kNameLineLength);
  PoUrzadBtn = b.button("PoUrzadBtn", 400, 16, U("Wybierz urząd skarbowy z kartoteki"));
  b.label(QStringLiteral("l.k."), 8, 66);
  b.label(QStringLiteral("nr banku"), 40, 66);
  b.label(QStringLiteral("nr rachunku"), 140, 66);
  PoLkEdit = b.edit("PoLkEdit", 8, 82, 28, 2);
  PoNrBankuEdit = b.edit("PoNrBankuEdit", 40, 82, 70, 8);
  PoNrRachOdbEdit = b.edit("PoNrRachOdbEdit", 140, 82, 255, kRecipientAccountLength);
  PoRodzajRachLabel = b.label(QStringLiteral("Rodzaj rachunku"), 250, 108);
  b.label(QStringLiteral("waluta"), 60, 108);
  b.label(QStringLiteral("kwota"), 110, 108);
  b.formButtons(c, 124);
  b.fixed(QStringLiteral("PLN"), 60, 124, 42);
  c.KwotaEdit = b.edit("PoKwotaEdit", 110, 124, 120, 12);
  // No items yet: FormShow adds the four account kinds while the list is empty, and
  // SourceDataChange enables the combo once the row refers to a tax office.
  PoRodzajRachCombo = b.combo("PoRodzajRachCombo", 250, 124, 80, {});
  b.payerAccount(c, U("nr rachunku bankowego zobowiązanego (przelew) / kwota słownie (wpłata)"), 150, true);
  b.payerNames(c, QStringLiteral("nazwa i adres zobowiązanego"), 192, "PoZleceniodawcaBtn",
               PoZleceniodawcaBtn);
  b.label(U("NIP lub identyfikator uzupełniający zobowiązanego"), 8, 258);
  b.label(QStringLiteral("Typ ident."), 150, 274);
  b.label(QStringLiteral("Rok"), 220, 274);
  b.label(QStringLiteral("Typ okresu"), 260, 274);
  b.label(QStringLiteral("Nr okresu"), 330, 274);
  PoNipEdit = b.edit("PoNipEdit", 8, 290, 135, 14);
  PoTypIdentCombo = b.combo("PoTypIdentCombo", 150, 290, 60, {"N", "R", "P", "1", "2", "3"});
  PoTypIdentCombo->setToolTip(U("Typ identyfikatora:\nN - NIP \nR - Regon\nP - Pesel\n1 - dowód osobisty\n"
                                "2 - paszport\n3 - inny dokument potwierdzający tożsamość"));
  PoRokEdit = b.edit("PoRokEdit", 220, 290, 32, 2);
  PoTypOkresuCombo = b.combo("PoTypOkresuCombo", 260, 290, 60, {"R", "P", "K", "M", "D", "J"});
  PoTypOkresuCombo->setToolTip(U("Typ okresu, którego dotyczy dokonywana wpłata:\nR - rok\nP - półrocze\n"
                                 "K - kwartał\nM - miesiąc\nD - dekada\nJ  - dzień"));
  PoNrOkresuEdit = b.edit("PoNrOkresuEdit", 330, 290, 65, 4);
  b.label(QStringLiteral("Symbol formularza lub płatności"), 8, 316);
  b.label(U("Identyfikacja zobowiązania (rodzaj dokumentu)"), 240, 316);
  // Bound to the same two title fields as the ordinary panel's title lines, here holding the
  // form's symbol and the identification of the liability.
  PoTytul1 = b.edit("PoTytul1", 8, 332, 200, kNameLineLength);
  PoSymbolBtn = b.button("PoSymbolBtn", 211, 332, QStringLiteral("Wybierz symbol z listy"));
  PoTytul2 = b.edit("PoTytul2", 240, 332, 285, kNameLineLength);
  PoIdentyfikacjaBtn = b.button("PoIdentyfikacjaBtn", 528, 332, QStringLiteral("Wybierz identyfikację z listy"));
  c.focusControl = PoNazwaOdb1;
}

void TNPrzelewF::BuildOldZusPanel(TransferPanelControls &c) {
  QFont plain = font();
  plain.setBold(false);
  QFont small = plain;
  small.setPointSizeF(plain.pointSizeF() * 0.8);
  Builder b{c.panel, plain};
  b.label(U("Zakład Ubezpieczeń Społecznych"), 8, 0);
  b.label(U("Należności z tytułu składek"), 8, 16);
  QLabel *legend = b.label(U("Ubezpieczenia społeczne  - 51\nUbezpieczenia zdrowotne - 52\nFP i FGŚP - 53"), 250, 0);
  legend->setFont(small);
  // label() measured the text in the plain font, so the smaller one needs a second measuring.
  legend->adjustSize();
  b.label(QStringLiteral("l.k."), 8, 50);
  b.label(QStringLiteral("nr rachunku ZUS"), 40, 50);
  ZuLkEdit = b.edit("ZuLkEdit", 8, 66, 28, 2);
  // Empty until FormShow fills in the text of OldZusAccountPrefix. The width is given in advance,
  // so the code's combo at 175 stays clear of it: 40 + 130 ends at 170.
  ZuPrefixLabel = b.fixed(QString(), 40, 66, 130);
  ZuPrefixLabel->setObjectName(QStringLiteral("ZuPrefixLabel"));
  ZuNrRachCombo = b.combo("ZuNrRachCombo", 175, 66, 55, {"51", "52", "53"});
  ZuNrRachCombo->setToolTip(U("51 - ubezpieczenie społeczne\n52 - ubezpieczenie zdrowotne\n53 - FP i FGŚP"));
  b.label(QStringLiteral("waluta"), 60, 92);
  b.label(QStringLiteral("kwota"), 110, 92);
  b.formButtons(c, 108);
  b.fixed(QStringLiteral("PLN"), 60, 108, 42);
  c.KwotaEdit = b.edit("ZuKwotaEdit", 110, 108, 120, 12);
  b.payerAccount(c, U("nr rachunku zleceniodawcy (przelew) / kwota słownie (wpłata)"), 134, true);
  b.payerNames(c, U("nazwa skrócona płatnika lub nazwisko i imię płatnika"), 176, "ZuZleceniodawcaBtn",
               ZuZleceniodawcaBtn);
  b.label(U("NIP płatnika"), 8, 242);
  b.label(QStringLiteral("Typ id.uzup."), 110, 242);
  b.label(U("Identyfikator uzupełniający płatnika"), 180, 242);
  ZuNipEdit = b.edit("ZuNipEdit", 8, 258, 95, 10);
  ZuTypIdUzupCombo = b.combo("ZuTypIdUzupCombo", 110, 258, 60, {"R", "P", "1", "2"});
  ZuIdUzupEdit = b.edit("ZuIdUzupEdit", 180, 258, 140, 14);
  QLabel *idLegend = b.label(U("Typ identyfikatora\nuzupełniającego\nR - REGON\nP - PESEL\n1 - Dowód osobisty\n"
                               "2 - Paszport"),
                             440, 196);
  idLegend->setFont(small);
  idLegend->adjustSize();
  b.label(U("typ wpł."), 8, 290);
  b.label(QStringLiteral("deklaracja"), 80, 290);
  b.label(QStringLiteral("nr dekl."), 160, 290);
  ZuTypWplatyCombo = b.combo("ZuTypWplatyCombo", 8, 306, 60, {"S", "M", "U", "T", "D", "E", "K"});
  ZuTypWplatyCombo->setToolTip(U("Typ wpłaty:\nS - składka za 1 miesiąc\nM - składka dłuższa niż 1 miesiąc\n"
                                 "U - układ ratalny\nT - odroczenie terminu\nD - opłata dodatkowa\nE - egzekucja\n"
                                 "K - przypisy pokontrolne"));
  ZuDeklaracjaEdit = b.edit("ZuDeklaracjaEdit", 80, 306, 70, 6);
  ZuNrDeklEdit = b.edit("ZuNrDeklEdit", 160, 306, 32, 2);
  QLabel *payLegend = b.label(U("Typ wpł.:\nS - składka za 1 m-c\nM - składka dłuższa niż 1 m-c\nU - układ ratalny\n"
                                "T - odroczenie terminu\nD - opłata dodatkowa\nE - egzekucja\nK - przypisy pokontrolne"),
                              440, 272);
  payLegend->setFont(small);
  payLegend->adjustSize();
  c.focusControl = ZuNrRachCombo;
}

void TNPrzelewF::BuildNewZusPanel(TransferPanelControls &c) {
  QFont plain = font();
  plain.setBold(false);
  Builder b{c.panel, plain};
  b.label(U("Zakład Ubezpieczeń Społecznych"), 8, 0);
  b.label(U("Należności z tytułu składek"), 8, 16);
  b.label(QStringLiteral("Rodzaj składki"), 250, 0);
  // An ordinary combo, not a ZDBComboBox: it lists names while the row holds a code.
  // SyncZusKindCombo turns the code into a position and ZusKindChosen the position into a code.
  // The constructor adds the items.
  Zu1RodzajSkladkiCombo = new QComboBox(c.panel);
  Zu1RodzajSkladkiCombo->setObjectName(QStringLiteral("Zu1RodzajSkladkiCombo"));
  Zu1RodzajSkladkiCombo->setFont(plain);
  Zu1RodzajSkladkiCombo->setGeometry(b.S(250), b.S(16), b.S(170), b.S(21));
  b.label(QStringLiteral("Nr rachunku bankowego ZUS"), 8, 50);
  // Shows the ZUS account held in the row. It is read-only, so it needs no length limit, and Tab
  // skips it.
  Zu1NrRachBankowyEdit = b.edit("Zu1NrRachBankowyEdit", 8, 66, 255);
  Zu1NrRachBankowyEdit->setReadOnly(true);
  Zu1NrRachBankowyEdit->setFocusPolicy(Qt::NoFocus);
  b.label(QStringLiteral("waluta"), 60, 92);
  b.label(QStringLiteral("Kwota"), 110, 92);
  b.formButtons(c, 108);
  b.fixed(QStringLiteral("PLN"), 60, 108, 42);
  c.KwotaEdit = b.edit("Zu1KwotaEdit", 110, 108, 120, 12);
  b.payerAccount(c, U("Nr rachunku bankowego płatnika / kwota słownie"), 134, true);
  b.payerNames(c, QStringLiteral("Nazwa skrócona płatnika lub nazwisko i imie płatnika"), 176,
               "Zu1ZleceniodawcaBtn", Zu1ZleceniodawcaBtn);
  b.label(U("NIP płatnika"), 8, 242);
  b.label(QStringLiteral("Typ 2 ident."), 110, 242);
  b.label(QStringLiteral("Drugi identyfikator płatnika"), 180, 242);
  Zu1NipEdit = b.edit("Zu1NipEdit", 8, 258, 95, 10);
  Zu1TypIdUzupCombo = b.combo("Zu1TypIdUzupCombo", 110, 258, 60, {"R", "P", "1", "2"});
  Zu1TypIdUzupCombo->setToolTip(
      U("Typ drugiego identyfikatora:\nR - REGON\nP - PESEL\n1 - Dowód osobisty\n2 - Paszport"));
  Zu1IdUzupEdit = b.edit("Zu1IdUzupEdit", 180, 258, 140, 14);
  b.label(U("Typ wpł."), 8, 290);
  b.label(QStringLiteral("Nr dekl."), 80, 290);
  b.label(QStringLiteral("Deklaracja"), 120, 290);
  b.label(QStringLiteral("Nr decyzji / umowy / tytułu wykonawczego"), 200, 290);
  // Not the same list as on the old panel: A stands here where K stood there, though both combos
  // write the same payment type field.
  Zu1TypWplatyCombo = b.combo("Zu1TypWplatyCombo", 8, 306, 60, {"S", "M", "U", "T", "D", "E", "A"});
  Zu1TypWplatyCombo->setToolTip(U("Typ wpłaty:\nS - składka za 1 m-c\nM - składka dłuższa niż m-c\n"
                                  "U - układ ratalny\nT - odroczenie terminu\nD - dodatkowa opłata\n"
                                  "E - koszty egzekucyjne\nA - dodatkowa opłata za błędy płatnika"));
  Zu1NrDeklEdit = b.edit("Zu1NrDeklEdit", 80, 306, 32, 2);
  Zu1DeklaracjaEdit = b.edit("Zu1DeklaracjaEdit", 120, 306, 70, 6);
  // The number of the decision or contract is stored in the second title line, the Title2 field.
  Zu1Tytul2 = b.edit("Zu1Tytul2", 200, 306, 220, kNameLineLength);
  c.focusControl = Zu1RodzajSkladkiCombo;
}

} // namespace dz
