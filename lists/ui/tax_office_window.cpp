/*
 * Builds and runs the list window of tax offices, with a box of edits spread over four tabs. The
 * constructor creates the controls, BeforeShow ties the list and most edits to the data module's
 * table, and FormShow ties the memos and prepares the pages. The order of kAccounts links edits,
 * field names and the default account's buttons. The menu action and the first extra button share
 * one handler, which ends in OdczytUrzedowExecute; a download watch keeps both disabled while a
 * download runs.
 */
#include "lists/ui/tax_office_window.h"

#include "data/tdm.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/db_edits.h"
#include "lists/tax_office_library_update.h"
#include "lists/ui/db_memo.h"
#include "lists/ui/db_radio_group.h"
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

// To be called inside a catch block, as it works on the exception in flight. An Abort coming out
// of the handler ends here, so that it does not pass into Qt's signal delivery.
void Report(QObject *sender) {
  try {
    HandleCurrentException(sender);
  } catch (const Abort &) {
  }
}

// Each entry is at once a label, a field name and, after "Lk", the name of the matching check
// digit field. The order must match the radio buttons' texts below.
const char *const kAccounts[4] = {"CIT", "VAT", "PIT", "INNE"};

} // namespace

// Keeps a reference to dm, which must therefore outlive the window. The edits get no data source
// here; that waits for BeforeShow and FormShow.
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
  QFont plain = font();
  plain.setBold(false);
  const int labelX = ScaleToScreen(10), row = ScaleToScreen(26), h = ScaleToScreen(21);
  // x and y arrive already scaled, while width is in design units and scaled here; mixing them up
  // would scale twice or not at all.
  auto edit = [&](QWidget *on, const char *name, int x, int y, int width) {
    auto *e = new ZDBEdit(on);
    e->setObjectName(QString::fromLatin1(name));
    e->setFont(plain);
    e->setGeometry(x, y, ScaleToScreen(width), h);
    return e;
  };
  auto label = [&](QWidget *on, const QString &text, int x, int y, QWidget *buddy = nullptr) {
    auto *l = new QLabel(text, on);
    l->setFont(plain);
    l->move(x, y + 3);
    if (buddy != nullptr)
      l->setBuddy(buddy);
  };

  NazwaEdit = edit(box, "NazwaEdit", ScaleToScreen(60), ScaleToScreen(24), 250);
  NazwaEdit->setToolTip(U("Nazwa pod jakim urząd będzie figurował w bibliotece np. W-w Stare Miasto"));
  label(box, QStringLiteral("Nazwa"), labelX, ScaleToScreen(24), NazwaEdit);

  PageControl = new QTabWidget(box);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setFont(plain);
  PageControl->setGeometry(labelX, ScaleToScreen(54), ScaleToScreen(420), ScaleToScreen(236));
  auto page = [&](const char *name, const QString &caption) {
    auto *w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    PageControl->addTab(w, caption);
    return w;
  };
  tsAdres = page("tsAdres", QStringLiteral("A&dres"));
  tsTelefony = page("tsTelefony", QStringLiteral("&Telefony"));
  tsRachunki = page("tsRachunki", QStringLiteral("&Rachunki bankowe"));
  tsFK = page("tsFK", QStringLiteral("&FK"));

  // "&Adres"
  int y = ScaleToScreen(8);
  label(tsAdres, U("Pełna nazwa i adres"), labelX, y);
  y += row;
  PrzNazwa1 = edit(tsAdres, "PrzNazwa1", labelX, y, 385);
  y += row;
  PrzNazwa2 = edit(tsAdres, "PrzNazwa2", labelX, y, 385);
  y += row;
  KodEdit = edit(tsAdres, "KodEdit", ScaleToScreen(90), y, 50);
  KodEdit->setToolTip(QStringLiteral("Kod urzędu, wykorzystywany w e-deklaracjach"));
  label(tsAdres, U("Kod urzędu"), labelX, y, KodEdit);

  // "&Telefony"
  y = ScaleToScreen(8);
  KierunkowyEdit = edit(tsTelefony, "KierunkowyEdit", ScaleToScreen(90), y, 50);
  label(tsTelefony, QStringLiteral("Kierunkowy"), labelX, y, KierunkowyEdit);
  y += row;
  // `top` is already scaled. The caption sits at about `top` and the memo covers 16 to 76 units
  // below it: from 34 the first pair ends at 110, and after the step of 84 the next starts at 118.
  auto memo = [&](const char *name, const QString &caption, int x, int top) {
    auto *m = new ZDBMemo(tsTelefony);
    m->setObjectName(QString::fromLatin1(name));
    m->setFont(plain);
    m->setGeometry(x, top + ScaleToScreen(16), ScaleToScreen(190), ScaleToScreen(60));
    label(tsTelefony, caption, x, top - ScaleToScreen(3), m);
    return m;
  };
  CentralaMemo = memo("CentralaMemo", QStringLiteral("Centrala"), labelX, y);
  BezposredniMemo = memo("BezposredniMemo", U("Bezpośredni"), ScaleToScreen(210), y);
  y += ScaleToScreen(84);
  WewMemo = memo("WewMemo", QStringLiteral("wew."), labelX, y);
  FaxMemo = memo("FaxMemo", QStringLiteral("Fax"), ScaleToScreen(210), y);

  // "&Rachunki bankowe"
  y = ScaleToScreen(8);
  for (int i = 0; i < 4; ++i) {
    const QString kind = QString::fromLatin1(kAccounts[i]);
    CheckDigitEdits[i] = edit(tsRachunki, "", ScaleToScreen(50), y, 24);
    CheckDigitEdits[i]->setObjectName(QStringLiteral("Lk") + kind + QStringLiteral("Edit"));
    // The check digits are shown but not edited, so they also stay out of the Tab order.
    SetDBEditReadOnly(CheckDigitEdits[i], true, QColor(Qt::lightGray));
    CheckDigitEdits[i]->setFocusPolicy(Qt::NoFocus);
    AccountEdits[i] = edit(tsRachunki, "", ScaleToScreen(78), y, 300);
    AccountEdits[i]->setObjectName(kind + QStringLiteral("Edit"));
    label(tsRachunki, kind, labelX, y, AccountEdits[i]);
    y += row;
  }
  label(tsRachunki, QStringLiteral("Bank prowadzący rachunki:"), labelX, y);
  BankEdit = edit(tsRachunki, "BankEdit", ScaleToScreen(190), y, 188);
  SetDBEditReadOnly(BankEdit, true, QColor(Qt::lightGray));
  y += row;
  DomyslnyGroup = new ZDBRadioGroup(
      U("Domyślny rachunek"),
      {QStringLiteral("CIT"), QStringLiteral("VAT"), QStringLiteral("PIT"), QStringLiteral("INNE")},
      tsRachunki);
  DomyslnyGroup->setObjectName(QStringLiteral("DomyslnyGroup"));
  DomyslnyGroup->setFont(plain);
  DomyslnyGroup->setGeometry(labelX, y, ScaleToScreen(368), ScaleToScreen(70));
  // Two columns: CIT and VAT, then PIT and INNE.
  delete DomyslnyGroup->layout();
  // A widget holds one layout, hence the old one had to go first. With i % 2 as the row and i / 2
  // as the column, VAT (1) lands in row 1, column 0 and PIT (2) in row 0, column 1; the buttons'
  // indexes stay unchanged.
  auto *columns = new QGridLayout(DomyslnyGroup);
  for (int i = 0; i < 4; ++i)
    columns->addWidget(DomyslnyGroup->button(i), i % 2, i / 2);

  // "&FK"
  KontoFKEdit = edit(tsFK, "KontoFKEdit", ScaleToScreen(120), ScaleToScreen(8), 120);
  label(tsFK, QStringLiteral("Konto brutto Wn"), labelX, ScaleToScreen(8), KontoFKEdit);

  // Connected after the pages are added: the first addTab already changes the current page and
  // would call PageControlChange on a half-built window.
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
  FocusControl = PrzNazwa1;

  // The update: the first extra button, enabled on an empty list and while a row is edited too.
  const QString text = U("Pobierz aktualną listę urzędów z internetu");
  OdczytUrzedow = new QAction(style()->standardIcon(QStyle::SP_BrowserReload), text, this);
  OdczytUrzedow->setObjectName(QStringLiteral("OdczytUrzedow"));
  OdczytUrzedow->setToolTip(text);
  // Shared by the menu action and the button. Exceptions are caught here because a Qt slot must
  // not let them out.
  auto run = [this] {
    try {
      OdczytUrzedowExecute();
    } catch (...) {
      Report(this);
    }
  };
  connect(OdczytUrzedow, &QAction::triggered, this, run);
  Tools.extraUsed[0] = true;
  Tools.extraAlwaysEnabled[0] = true;
  QToolButton *add1 = ExtraButtons[0];
  add1->setIcon(OdczytUrzedow->icon());
  add1->setToolTip(text);
  connect(add1, &QToolButton::clicked, this, run);
  // The button may already be disabled when a download starts, so its state is stored and put back
  // at the end; the action is simply enabled again.
  downloadWatch_ = std::make_unique<DownloadWatch>([this, add1](bool running) {
    OdczytUrzedow->setEnabled(!running);
    if (running) {
      buttonWasEnabled_ = add1->isEnabled();
      add1->setEnabled(false);
    } else {
      add1->setEnabled(buttonWasEnabled_);
    }
  });
  // value(0) is null for an empty menu, and Qt then appends. Otherwise the update comes first,
  // then the separator, then the former first item.
  QAction *first = GridPopupMenu->actions().value(0);
  GridPopupMenu->insertAction(first, OdczytUrzedow);
  GridPopupMenu->insertSeparator(first);
  miEksport->setVisible(false);
  resize(ScaleToScreen(196) + ScaleToScreen(470), ScaleToScreen(400));
}

// The edits are bound by field name, so a renamed column must be changed here too. The memos get
// their source in FormShow.
void TUrzSkarbF::BeforeShow() {
  ZTable &t = dm_.UrzSkarbT;
  SetTable(&t);
  NazwaEdit->setDataSource(&t, QStringLiteral("Nazwa"));
  PrzNazwa1->setDataSource(&t, QStringLiteral("Nazwa 1"));
  PrzNazwa2->setDataSource(&t, QStringLiteral("Nazwa 2"));
  KodEdit->setDataSource(&t, QStringLiteral("Kod"));
  KierunkowyEdit->setDataSource(&t, QStringLiteral("Kierunkowy"));
  for (int i = 0; i < 4; ++i) {
    const QString kind = QString::fromLatin1(kAccounts[i]);
    AccountEdits[i]->setDataSource(&t, kind);
    CheckDigitEdits[i]->setDataSource(&t, QStringLiteral("Lk") + kind);
  }
  BankEdit->setDataSource(&t, QStringLiteral("Bank"));
  DomyslnyGroup->setDataSource(&t, U("Domyślny"));
  KontoFKEdit->setDataSource(&t, QStringLiteral("Konto brutto Wn"));
}

// The base's FormShow runs first, so the page, sizes and visibility set here are applied after its
// own. The FK page is built and bound but kept hidden.
void TUrzSkarbF::FormShow() {
  TLPRForm::FormShow();
  PageControl->setTabVisible(PageControl->indexOf(tsFK), false);
  for (ZDBEdit *e : {PrzNazwa1, PrzNazwa2}) {
    e->resize(ScaleToScreen(385), e->height());
    e->setMaxLength(54);
  }
  for (QWidget *w : {tsAdres, tsTelefony, tsRachunki})
    PageControl->setTabVisible(PageControl->indexOf(w), true);
  PageControl->setCurrentWidget(tsAdres);
  ZTable &t = dm_.UrzSkarbT;
  CentralaMemo->setDataSource(&t, QStringLiteral("Centrala"));
  BezposredniMemo->setDataSource(&t, U("Bezpośredni"));
  FaxMemo->setDataSource(&t, QStringLiteral("Fax"));
  WewMemo->setDataSource(&t, QStringLiteral("Wew."));
}

// A new row starts on the address page, chosen before the base class gets the message. While the
// window is hidden the page is left alone.
void TUrzSkarbF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  if (message == UM_BEFOREINSERT && isVisible())
    PageControl->setCurrentWidget(tsAdres);
  TLPRForm::OnTableMessage(table, message, wParam, lParam);
}

void TUrzSkarbF::PageControlChange() {
  FocusFirstControl(true, PageControl->currentWidget());
}

void TUrzSkarbF::OdczytUrzedowExecute() {
  // Reached through a key while a download runs: that one ends first.
  if (RunningDownloads() > 0)
    return;
  TaxOfficeLibraryUpdate update(dm_);
  // An unset Downloader leaves the updater with its own.
  if (Downloader)
    update.Downloader = Downloader;
  update.Run();
}

} // namespace dz
