/*
 * Edits the tax offices in the central module's UrzSkarbT and starts the update of that list from
 * the online library. The constructor lays out the tabs through a RecordPageBuilder, which gathers
 * control and field pairs in fields_; BeforeShow binds them in one go, and FormShow binds the four
 * phone memos and resets the tabs. Changing the tab moves the focus into it, and an insert brings
 * the address tab forward. The update runs through a command object held by the window, which
 * calls OdczytUrzedowExecute.
 */
#include "registers/ui/tax_office_window.h"

#include "data/tdm.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_memo.h"
#include "foundation/ui/db_radio_group.h"
#include "imports/tax_office_library_update.h"
#include "platform/error.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The order matters: the index selects the slot in both edit arrays, and the names also serve as
// field names. The options of DomyslnyGroup are listed in the same order.
const char *const kAccounts[4] = {"CIT", "VAT", "PIT", "INNE"};

} // namespace

TUrzSkarbF::TUrzSkarbF(TDM &dm, QWidget *parent) : TLPRForm(parent), dm_(dm) {
  setObjectName(QStringLiteral("UrzSkarbF"));
  setWindowTitle(U("URZĘDY SKARBOWE"));
  HelpContext = 40300;
  DefaultSearchField = QStringLiteral("Nazwa");
  SearchField = DefaultSearchField;
  NeedsFirm = false;
  IniSection = QStringLiteral("UrzSkarb");
  SettingsKind = 2;
  ListGridWidth = ScaleToScreen(196);
  SetGridColumns({{QStringLiteral("Nazwa"), QStringLiteral("Nazwa"), 0}});

  QGroupBox *box = PGroupBox;
  box->resize(ScaleToScreen(440), ScaleToScreen(340));
  // The builder gets fields_ so that a control made with a field name is noted there for the later
  // Bind. No table is needed while the page is being built.
  const RecordPageBuilder page(box, font(), &fields_);
  const int labelX = ScaleToScreen(10), row = ScaleToScreen(26);

  NazwaEdit = page.Edit(QStringLiteral("NazwaEdit"), ScaleToScreen(60), ScaleToScreen(24), 250,
                        QStringLiteral("Nazwa"));
  NazwaEdit->setToolTip(U("Nazwa pod jakim urząd będzie figurował w bibliotece np. W-w Stare Miasto"));
  page.Label(QStringLiteral("Nazwa"), labelX, ScaleToScreen(24), NazwaEdit);

  PageControl = new QTabWidget(box);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setFont(page.Font());
  PageControl->setGeometry(labelX, ScaleToScreen(54), ScaleToScreen(420), ScaleToScreen(236));
  tsAdres = page.Tab(PageControl, QStringLiteral("tsAdres"), QStringLiteral("A&dres"));
  tsTelefony = page.Tab(PageControl, QStringLiteral("tsTelefony"), QStringLiteral("&Telefony"));
  tsRachunki = page.Tab(PageControl, QStringLiteral("tsRachunki"), QStringLiteral("&Rachunki bankowe"));
  tsFK = page.Tab(PageControl, QStringLiteral("tsFK"), QStringLiteral("&FK"));

  // "&Adres"
  const RecordPageBuilder adres = page.On(tsAdres);
  int y = ScaleToScreen(8);
  adres.Label(U("Pełna nazwa i adres"), labelX, y);
  y += row;
  PrzNazwa1 = adres.Edit(QStringLiteral("PrzNazwa1"), labelX, y, 385, QStringLiteral("Nazwa 1"));
  y += row;
  PrzNazwa2 = adres.Edit(QStringLiteral("PrzNazwa2"), labelX, y, 385, QStringLiteral("Nazwa 2"));
  y += row;
  KodEdit = adres.Edit(QStringLiteral("KodEdit"), ScaleToScreen(90), y, 50, QStringLiteral("Kod"));
  KodEdit->setToolTip(QStringLiteral("Kod urzędu, wykorzystywany w e-deklaracjach"));
  adres.Label(U("Kod urzędu"), labelX, y, KodEdit);

  // "&Telefony": the memos are bound when the page is shown.
  const RecordPageBuilder telefony = page.On(tsTelefony);
  y = ScaleToScreen(8);
  KierunkowyEdit =
      telefony.Edit(QStringLiteral("KierunkowyEdit"), ScaleToScreen(90), y, 50, QStringLiteral("Kierunkowy"));
  telefony.Label(QStringLiteral("Kierunkowy"), labelX, y, KierunkowyEdit);
  y += row;
  // Makes a memo with its caption above it; no field name is given, so Bind does not cover it.
  // Unscaled, the first row has top 34: the caption sits at 31 and the memo runs from 50 to 110.
  // The next row starts at 118, with its caption at 115, just clear of the memo.
  auto memo = [&](const char *name, const QString &caption, int x, int top) {
    auto *m = telefony.Memo(QString::fromLatin1(name), x, top + ScaleToScreen(16), 190, 60);
    telefony.Label(caption, x, top - ScaleToScreen(3), m);
    return m;
  };
  CentralaMemo = memo("CentralaMemo", QStringLiteral("Centrala"), labelX, y);
  BezposredniMemo = memo("BezposredniMemo", U("Bezpośredni"), ScaleToScreen(210), y);
  y += ScaleToScreen(84);
  WewMemo = memo("WewMemo", QStringLiteral("wew."), labelX, y);
  FaxMemo = memo("FaxMemo", QStringLiteral("Fax"), ScaleToScreen(210), y);

  // "&Rachunki bankowe"
  const RecordPageBuilder rachunki = page.On(tsRachunki);
  y = ScaleToScreen(8);
  for (int i = 0; i < 4; ++i) {
    const QString kind = QString::fromLatin1(kAccounts[i]);
    // For i = 1 this makes "LkVATEdit" on the field "LkVAT", and below it "VATEdit" on the field
    // "VAT".
    CheckDigitEdits[i] = rachunki.Edit(QStringLiteral("Lk") + kind + QStringLiteral("Edit"),
                                       ScaleToScreen(50), y, 24, QStringLiteral("Lk") + kind);
    SetDBEditReadOnly(CheckDigitEdits[i], true, QColor(Qt::lightGray));
    // Without focus the read-only check digits are skipped, so Tab goes from one account number to
    // the next.
    CheckDigitEdits[i]->setFocusPolicy(Qt::NoFocus);
    AccountEdits[i] = rachunki.Edit(kind + QStringLiteral("Edit"), ScaleToScreen(78), y, 300, kind);
    rachunki.Label(kind, labelX, y, AccountEdits[i]);
    y += row;
  }
  rachunki.Label(QStringLiteral("Bank prowadzący rachunki:"), labelX, y);
  BankEdit = rachunki.Edit(QStringLiteral("BankEdit"), ScaleToScreen(190), y, 188, QStringLiteral("Bank"));
  SetDBEditReadOnly(BankEdit, true, QColor(Qt::lightGray));
  y += row;
  DomyslnyGroup = new ZDBRadioGroup(
      U("Domyślny rachunek"),
      {QStringLiteral("CIT"), QStringLiteral("VAT"), QStringLiteral("PIT"), QStringLiteral("INNE")},
      tsRachunki);
  DomyslnyGroup->setObjectName(QStringLiteral("DomyslnyGroup"));
  DomyslnyGroup->setFont(page.Font());
  // The group is made by hand and not by the builder, so its field has to be added here or Bind
  // would miss it.
  fields_.Add(DomyslnyGroup, U("Domyślny"));
  DomyslnyGroup->setGeometry(labelX, y, ScaleToScreen(368), ScaleToScreen(70));
  // Two columns: CIT and VAT, then PIT and INNE.
  delete DomyslnyGroup->layout();
  // A widget can have one layout, so the group's own had to be deleted before this one could be
  // installed. Deleting a layout leaves its buttons alive, and they are placed again below.
  auto *columns = new QGridLayout(DomyslnyGroup);
  // The remainder gives the row and the quotient the column: PIT, i = 2, lands in row 0 of column
  // 1.
  for (int i = 0; i < 4; ++i)
    columns->addWidget(DomyslnyGroup->button(i), i % 2, i / 2);

  // "&FK"
  const RecordPageBuilder fk = page.On(tsFK);
  KontoFKEdit = fk.Edit(QStringLiteral("KontoFKEdit"), ScaleToScreen(120), ScaleToScreen(8), 120,
                        QStringLiteral("Konto brutto Wn"));
  fk.Label(QStringLiteral("Konto brutto Wn"), labelX, ScaleToScreen(8), KontoFKEdit);

  // Connected after the tabs exist, because adding the first tab already emits currentChanged and
  // would move the focus while the page is half built.
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
  FocusControl = PrzNazwa1;

  // The update: the first extra button, enabled on an empty list and while a row is edited too.
  update_ = std::make_unique<LibraryUpdateCommand>(*this, QStringLiteral("OdczytUrzedow"),
                                                   U("Pobierz aktualną listę urzędów z internetu"), true,
                                                   [this] { OdczytUrzedowExecute(); });
  OdczytUrzedow = update_->Action();
  miEksport->setVisible(false);
  resize(ScaleToScreen(196) + ScaleToScreen(470), ScaleToScreen(400));
}

// The table is set first, then the noted fields are bound to it. The phone memos follow in
// FormShow.
void TUrzSkarbF::BeforeShow() {
  ZTable &t = dm_.UrzSkarbT;
  SetTable(&t);
  fields_.Bind(&t);
}

void TUrzSkarbF::FormShow() {
  TLPRForm::FormShow();
  // Tabs are found through indexOf, so this does not depend on their order. A hidden tab keeps its
  // place and its controls.
  PageControl->setTabVisible(PageControl->indexOf(tsFK), false);
  // Both lines of the full name take at most 54 characters; the limit and the width are set again
  // at each show.
  for (ZDBEdit *e : {PrzNazwa1, PrzNazwa2}) {
    e->resize(ScaleToScreen(385), e->height());
    e->setMaxLength(54);
  }
  for (QWidget *w : {tsAdres, tsTelefony, tsRachunki})
    PageControl->setTabVisible(PageControl->indexOf(w), true);
  // If another tab was left open, this also fires PageControlChange. If the address tab is already
  // current, no signal comes and the focus is not moved from here.
  PageControl->setCurrentWidget(tsAdres);
  ZTable &t = dm_.UrzSkarbT;
  CentralaMemo->setDataSource(&t, QStringLiteral("Centrala"));
  BezposredniMemo->setDataSource(&t, U("Bezpośredni"));
  FaxMemo->setDataSource(&t, QStringLiteral("Fax"));
  WewMemo->setDataSource(&t, QStringLiteral("Wew."));
}

void TUrzSkarbF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  // A new row starts on the address tab, where FocusControl lies, and the switch is made before
  // the base class handles the insert. While the window is hidden, rows inserted into the shared
  // table leave the tab alone.
  if (message == UM_BEFOREINSERT && isVisible())
    PageControl->setCurrentWidget(tsAdres);
  TLPRForm::OnTableMessage(table, message, wParam, lParam);
}

// Puts the focus inside the tab just opened, so that typing can start without a click.
void TUrzSkarbF::PageControlChange() {
  FocusFirstControl(true, PageControl->currentWidget());
}

// Does nothing, and gives no message, while a download is running, so a second update cannot start
// on top of the first.
void TUrzSkarbF::OdczytUrzedowExecute() {
  // Reached through a key while a download runs: that one ends first.
  if (RunningDownloads() > 0)
    return;
  TaxOfficeLibraryUpdate update(dm_);
  // An unset function must not replace the update's own downloader, since calling an empty
  // std::function throws.
  if (Downloader)
    update.Downloader = Downloader;
  update.Run();
}

} // namespace dz
