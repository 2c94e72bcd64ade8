/*
 * Builds the firms' list window with its tabbed record page, and keeps the parts of the page that
 * depend on the record in step with it. Data changes arrive through a Watcher on dm_.FirmT, which
 * calls SourceDataChange to refresh the decision fields, the owners button and the logo.
 * BeforeShow attaches the watcher; FormClose and the destructor detach it, because the table does
 * not belong to the window. The logo is kept in its field as the bytes of the chosen file and
 * decoded only for display. TFirmF adds keyboard steps and opens on the tab with the transfer
 * data.
 */
#include "registers/ui/firm_window.h"

#include "data/firm_rules.h"
#include "data/tdm.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/date_edits.h"
#include "foundation/ui/db_check_box.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ui/db_memo.h"
#include "foundation/ui/image_fit.h"
#include "lists/list_hooks.h"
#include "platform/error.h"
#include "registers/ui/bank_accounts_window.h"
#include "registers/ui/owner_window.h"
#include "registers/ui/tax_office_window.h"

#include <QAction>
#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QToolButton>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kLogoFilter = U("Pliki graficzne (*.bmp;*png)|*.bmp;*.png");

// The filter of the open-picture dialog in the dialog's own notation.
QString QtFilter(const QString &filter) {
  // The text before the first bar is the caption and the part after it holds the patterns. Qt
  // separates patterns with spaces, so the logo filter becomes "Pliki graficzne (*.bmp *.png)". A
  // filter without a bar is returned unchanged.
  const QStringList parts = filter.split(QLatin1Char('|'));
  if (parts.size() < 2)
    return filter;
  QString patterns = parts[1];
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  return parts[0].section(QLatin1Char('('), 0, 0).trimmed() + QStringLiteral(" (") + patterns +
         QLatin1Char(')');
}

// The fixed list of a firm's coded field (none for a free field).
QStringList FirmCodeTexts(const QString &field) {
  const FirmCodeList *list = FindFirmCodeList(field);
  return list != nullptr ? list->texts : QStringList();
}

} // namespace

// The window's view of every data change of the firms table.
class T_FirmF::Watcher : public DatasetObserver {
public:
  explicit Watcher(T_FirmF &w) : w_(w) {}
  void datasetEvent(Dataset &, DatasetEvent event, Field *field) override {
    // A closed table has no record from which the page could be refreshed.
    if (event == DatasetEvent::Closed)
      return;
    try {
      // Only a field change passes its field on. Other events, such as a move to another row, pass
      // nullptr, which SourceDataChange takes as a call to refresh everything.
      w_.SourceDataChange(event == DatasetEvent::FieldChanged ? field : nullptr);
    } catch (const std::exception &) {
      // A look that cannot be shown leaves the data alone.
    }
  }

private:
  // Not owned: the window owns the watcher through watcher_, so the reference holds as long as the
  // watcher lives.
  T_FirmF &w_;
};

T_FirmF::T_FirmF(TDM &dm, QWidget *parent)
    : TLPRForm(parent), dm_(dm), watcher_(std::make_unique<Watcher>(*this)) {
  setObjectName(QStringLiteral("FirmF"));
  setWindowTitle(QStringLiteral("FIRMY"));
  HelpContext = 30200;
  DefaultSearchField = QStringLiteral("Nazwa");
  SearchField = DefaultSearchField;
  IniSection = QStringLiteral("Firmy");
  DataKind = 2;
  NeedsFirm = false;
  SetGridColumns({{QStringLiteral("Nazwa"), QString(), 0, ColumnLook{.width = ScaleToScreen(120)}},
                  {QStringLiteral("NazwaPelna"), QString(), 0, ColumnLook{.width = ScaleToScreen(256)}}});

  QGroupBox *box = PGroupBox;
  box->resize(ScaleToScreen(520), ScaleToScreen(505));
  // Controls made through page and the builders derived from it are recorded in fields_.
  // BeforeShow binds that list, and CommitTyping and the loop at the end of this constructor walk
  // it.
  const RecordPageBuilder page(box, font(), &fields_);
  const QFont &plain = page.Font();
  const int h = page.Height(), row = ScaleToScreen(25);
  // Above the tabs.
  const int x0 = ScaleToScreen(10);
  NazwaEdit =
      page.Edit(QStringLiteral("Nazwa"), ScaleToScreen(150), ScaleToScreen(22), 200, QStringLiteral("Nazwa"));
  NazwaEdit->setToolTip(U("Skrócona nazwa firmy"));
  page.Label(U("&Skrócona nazwa firmy"), x0, ScaleToScreen(22), NazwaEdit);
  GrupaEdit = page.Edit(QStringLiteral("Grupa"), ScaleToScreen(150), ScaleToScreen(22) + row, 140,
                        QStringLiteral("Grupa"));
  GrupaEdit->setToolTip(U("Grupa jest wykorzystywana w prawach dostępu. Możesz łatwo ograniczyć dostęp do "
                          "wszystkich firm należących do tej samej grupy."));
  page.Label(QStringLiteral("Grupa"), x0, ScaleToScreen(22) + row, GrupaEdit);
  LogoLabel = page.Label(QStringLiteral("Logo"), ScaleToScreen(340), ScaleToScreen(22));
  LogoImage = new QLabel(box);
  LogoImage->setObjectName(QStringLiteral("LogoImage"));
  LogoImage->setToolTip(QStringLiteral("Logo firmy"));
  // The picture is stretched to the label, so the label's own size decides how the logo looks; a
  // size with other proportions would distort it.
  LogoImage->setScaledContents(true);
  LogoImage->setFrameShape(QFrame::NoFrame);
  LogoImage->setGeometry(ScaleToScreen(380), ScaleToScreen(16), ScaleToScreen(130), ScaleToScreen(55));
  // QLabel has no signal for a double click, so eventFilter catches it and calls LogoImageClick.
  LogoImage->installEventFilter(this);
  // With this policy a right click emits customContextMenuRequested. Its position is relative to
  // the label, which is why the handler below maps it to the screen before opening the menu.
  LogoImage->setContextMenuPolicy(Qt::CustomContextMenu);
  LogoMenu = new QMenu(this);
  LogoMenu->setObjectName(QStringLiteral("LogoMenu"));
  Zmie1 = LogoMenu->addAction(QStringLiteral("Wczytaj"));
  Zmie1->setObjectName(QStringLiteral("Zmie1"));
  Usu1 = LogoMenu->addAction(U("Usuń"));
  Usu1->setObjectName(QStringLiteral("Usu1"));
  miSave = LogoMenu->addAction(QStringLiteral("Zapisz"));
  miSave->setObjectName(QStringLiteral("miSave"));
  connect(Zmie1, &QAction::triggered, this, [this] { Guarded(this, [this] { LoadLogo(); }); });
  connect(Usu1, &QAction::triggered, this, [this] { Guarded(this, [this] { Usu1Click(); }); });
  connect(miSave, &QAction::triggered, this, [this] { Guarded(this, [this] { SaveLogo(); }); });
  connect(LogoImage, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { LogoMenu->popup(LogoImage->mapToGlobal(at)); });

  PageControl1 = new QTabWidget(box);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setFont(plain);
  PageControl1->setGeometry(x0, ScaleToScreen(78), ScaleToScreen(500), ScaleToScreen(380));
  tsDane = page.Tab(PageControl1, QStringLiteral("tsDane"), QStringLiteral("&Dane"));
  tsPrzelewy = page.Tab(PageControl1, QStringLiteral("tsPrzelewy"), U("Dane do przele&wów"));
  tsAdres = page.Tab(PageControl1, QStringLiteral("tsAdres"), QStringLiteral("Adr&es"));
  tsInne = page.Tab(PageControl1, QStringLiteral("tsInne"), QStringLiteral("&Inne"));
  tsNotatki = page.Tab(PageControl1, QStringLiteral("tsNotatki"), QStringLiteral("No&tatki"));
  const RecordPageBuilder dane = page.On(tsDane), przelewy = page.On(tsPrzelewy), adres = page.On(tsAdres),
                          inne = page.On(tsInne);

  // "&Dane"
  const int lx = ScaleToScreen(8), ex = ScaleToScreen(150);
  int y = ScaleToScreen(6);
  QLabel *longNameLabel = dane.Label(U("&Nagłówek dokumentów (pełna nazwa)"), lx, y);
  y += ScaleToScreen(18);
  LongName = dane.Memo(QStringLiteral("NazwaPelna"), lx, y, 480, 60, QStringLiteral("NazwaPelna"));
  LongName->setToolTip(U("Pełna nazwa i adres (ewentualnie telefony)"));
  // Set here by hand, because the loop at the end of the constructor covers only the ZDBEdit
  // controls.
  LongName->WriteOnExit = true;
  // The label was made before its memo, so the buddy is set afterwards; without it the caption's
  // Alt+N would not lead to the memo.
  longNameLabel->setBuddy(LongName);
  y += ScaleToScreen(66);
  dane.Label(QStringLiteral("&NIP"), lx, y,
             dane.Edit(QStringLiteral("NIP"), ex, y, 120, QStringLiteral("NIP")));
  dane.Label(QStringLiteral("&REGON"), ScaleToScreen(290), y,
             dane.Edit(QStringLiteral("Regon"), ScaleToScreen(350), y, 130, QStringLiteral("Regon")));
  y += row;
  ZDBEdit *miejscowosc = dane.Edit(QStringLiteral("Miejscowosc"), ex, y, 180, QStringLiteral("Miejscowosc"));
  miejscowosc->setToolTip(U("Miejscowość jest drukowana w nagłówku dokumentów "));
  dane.Label(U("&Miejscowość"), lx, y, miejscowosc);
  y += row;
  dane.Label(U("&Data rozp.działaln."), lx, y,
             dane.Date(U("Data rozp. działalności"), ex, y, U("Data rozp. działalności")));
  y += row;
  RodzajPodatnikaCombo =
      dane.Combo(QStringLiteral("RodzajPodatnika"), ex, y, 180,
                 FirmCodeTexts(QStringLiteral("RodzajPodatnika")), QStringLiteral("RodzajPodatnika"));
  dane.Label(QStringLiteral("&Rodzaj podatnika"), lx, y, RodzajPodatnikaCombo);
  // The owners button depends on this choice, and eventFilter updates it when the combo loses the
  // focus.
  RodzajPodatnikaCombo->installEventFilter(this);
  OwnerBtn = new QPushButton(U("Właściciele firmy"), tsDane);
  OwnerBtn->setObjectName(QStringLiteral("OwnerBtn"));
  OwnerBtn->setFont(plain);
  OwnerBtn->setGeometry(ScaleToScreen(340), y, ScaleToScreen(140), ScaleToScreen(23));
  connect(OwnerBtn, &QPushButton::clicked, this, [this] { Guarded(this, [this] { OwnerBtnClick(); }); });
  y += row;
  KsiegowoscCombo = dane.Combo(QStringLiteral("Ksiegowosc"), ex, y, 220,
                               FirmCodeTexts(QStringLiteral("Ksiegowosc")), QStringLiteral("Ksiegowosc"));
  dane.Label(QStringLiteral("Rozliczenia"), lx, y, KsiegowoscCombo);
  KsiegowoscCombo->installEventFilter(this);
  EnableVatCheck = dane.Check(U("Płatnik &Vat"), QStringLiteral("EnableVat"), ScaleToScreen(390), y,
                              QStringLiteral("EnableVat"));
  EnableVatCheck->setToolTip(U("Zaznacz jeśli firma jest płatnikiem podatku VAT"));
  y += row;
  dane.Check(U("Uprawnienie do wypłaty zasiłków ZUS"), QStringLiteral("UprWypZas"), lx, y,
             QStringLiteral("UprWypZas"));
  y += ScaleToScreen(22);
  ZpchrCheck =
      dane.Check(U("Zakład pracy chronionej"), QStringLiteral("ZPCHR"), lx, y, QStringLiteral("ZPCHR"));
  connect(ZpchrCheck, &QCheckBox::clicked, this, [this] { ZPCHRChanged(); });
  y += ScaleToScreen(22);
  NrDecyzjiEdit =
      dane.Edit(QStringLiteral("NrDecyzji"), ScaleToScreen(90), y, 150, QStringLiteral("NrDecyzji"));
  NrDecyzjiLabel = dane.Label(QStringLiteral("Nr decyzji"), ScaleToScreen(24), y, NrDecyzjiEdit);
  DataDecyzjiEdit =
      dane.Date(QStringLiteral("DataDecyzji"), ScaleToScreen(350), y, QStringLiteral("DataDecyzji"));
  DataDecyzjiLabel = dane.Label(QStringLiteral("Data decyzji"), ScaleToScreen(270), y, DataDecyzjiEdit);
  y += row;
  dane.Check(U("Zatrudnienie poniżej 25 etatów"), QStringLiteral("Ponizej25Etatow"), lx, y,
             QStringLiteral("Ponizej25Etatow"));
  y += ScaleToScreen(22);
  dane.Label(QStringLiteral("Rodzaj &jednostki"), lx, y,
             dane.Combo(QStringLiteral("Rodzaj jednostki"), ex, y, 180,
                        FirmCodeTexts(QStringLiteral("Rodzaj jednostki")),
                        QStringLiteral("Rodzaj jednostki")));

  // "&Dane do przelewów"
  y = ScaleToScreen(8);
  auto *bankBar = new QToolButton(tsPrzelewy);
  PrzBankAccountsBtn = bankBar;
  PrzBankAccountsBtn->setObjectName(QStringLiteral("PrzBankAccountsBtn"));
  PrzBankAccountsBtn->setText(QStringLiteral("&Rachunki bankowe"));
  // The pressed look tells that the accounts window is open. A click flips the state by itself, so
  // PrzBankAccountsBtnClick sets it again from what really happened.
  PrzBankAccountsBtn->setCheckable(true);
  PrzBankAccountsBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
  PrzBankAccountsBtn->setFont(plain);
  PrzBankAccountsBtn->setGeometry(lx, y, ScaleToScreen(140), ScaleToScreen(25));
  connect(PrzBankAccountsBtn, &QToolButton::clicked, this,
          [this] { Guarded(this, [this] { PrzBankAccountsBtnClick(); }); });
  y += ScaleToScreen(34);
  auto *nameLabel = przelewy.Label(QStringLiteral("&Nazwa i adres"), lx, y);
  y += ScaleToScreen(18);
  Nazwa1 = przelewy.Edit(QStringLiteral("Nazwa 1"), lx, y, 385, QStringLiteral("Nazwa 1"));
  nameLabel->setBuddy(Nazwa1);
  y += row;
  Nazwa2 = przelewy.Edit(QStringLiteral("Nazwa 2"), lx, y, 385, QStringLiteral("Nazwa 2"));
  y += row + ScaleToScreen(6);
  PrzMiejscowosc =
      przelewy.Edit(QStringLiteral("Miejscowosc"), ScaleToScreen(100), y, 180, QStringLiteral("Miejscowosc"));
  // The builder was given the field name as the object name, which the town edit on the first tab
  // has too; another name keeps the two apart. Both edits show the same field.
  PrzMiejscowosc->setObjectName(QStringLiteral("PrzMiejscowosc"));
  PrzMiejscowoscLabel = przelewy.Label(U("&Miejscowość"), lx, y, PrzMiejscowosc);
  // The town and its caption stay hidden until FormShow has the open table and shows them.
  PrzMiejscowosc->hide();
  PrzMiejscowoscLabel->hide();
  y += row;
  przelewy.Label(QStringLiteral("NI&P"), lx, y,
                 przelewy.Edit(QStringLiteral("NIP"), ScaleToScreen(100), y, 120, QStringLiteral("NIP")));
  y += row;
  przelewy.Label(QStringLiteral("RE&GON"), lx, y,
                 przelewy.Edit(QStringLiteral("Regon"), ScaleToScreen(100), y, 130, QStringLiteral("Regon")));

  // "Ad&res"
  y = ScaleToScreen(8);
  const int ax = ScaleToScreen(100);
  KrajCombo = adres.Lookup(QStringLiteral("KrajCombo"), ax, y, 180);
  KrajCombo->Kartoteka = false;
  adres.Label(QStringLiteral("Kraj"), lx, y, KrajCombo);
  y += row;
  adres.Label(U("Województwo"), lx, y,
              adres.Combo(U("Województwo"), ax, y, 180, FirmCodeTexts(U("Województwo")), U("Województwo")));
  y += row;
  // Caption and field are paired because they can differ: "Miejscowość" is stored in Miejscowosc,
  // without the accent. Both go through U, so a field name with Polish letters would work too.
  const std::pair<const char *, const char *> lines[] = {
      {"Powiat", "Powiat"}, {"Gmina", "Gmina"}, {"Miejscowość", "Miejscowosc"}, {"Ulica", "Ulica"}};
  for (const auto &[caption, field] : lines) {
    adres.Label(U(caption), lx, y, adres.Edit(U(field), ax, y, 240, U(field)));
    y += row;
  }
  adres.Label(QStringLiteral("Nr domu"), lx, y,
              adres.Edit(QStringLiteral("Nr domu"), ax, y, 50, QStringLiteral("Nr domu")));
  adres.Label(
      QStringLiteral("lokalu"), ScaleToScreen(160), y,
      adres.Edit(QStringLiteral("Nr lokalu"), ScaleToScreen(200), y, 50, QStringLiteral("Nr lokalu")));
  y += row;
  adres.Label(QStringLiteral("Kod pocztowy"), lx, y,
              adres.Edit(QStringLiteral("Kod pocztowy"), ax, y, 60, QStringLiteral("Kod pocztowy")));
  adres.Label(QStringLiteral("Poczta"), ScaleToScreen(170), y,
              adres.Edit(QStringLiteral("Poczta"), ScaleToScreen(215), y, 170, QStringLiteral("Poczta")));
  y += row;
  adres.Label(QStringLiteral("Telefon"), lx, y,
              adres.Edit(QStringLiteral("Telefon"), ax, y, 150, QStringLiteral("Telefon")));
  y += row;
  adres.Label(QStringLiteral("Fax"), lx, y,
              adres.Edit(QStringLiteral("Fax"), ax, y, 150, QStringLiteral("Fax")));
  y += row;
  adres.Label(QStringLiteral("E-mail"), lx, y,
              adres.Edit(QStringLiteral("Email"), ax, y, 220, QStringLiteral("Email")));
  y += row;
  // The address button: shown as the description has it; it has no action.
  auto *more = new QPushButton(QStringLiteral("..."), tsAdres);
  more->setObjectName(QStringLiteral("AdresBtn"));
  more->setGeometry(ScaleToScreen(350), ScaleToScreen(8) + row, ScaleToScreen(25), h);
  y += ScaleToScreen(6);
  UrzadCombo = adres.Lookup(QStringLiteral("UrzadCombo"), ax, y, 280);
  adres.Label(U("Urząd skarbowy"), lx, y, UrzadCombo);
  UrzadCombo->OnKartotekaClick = [this](ZDBLookupComboBox *, int key, int i, int &chooseResult) {
    ZDBLookupComboBox1KartotekaClick(key, chooseResult, i);
  };
  UrzadCombo->installEventFilter(this);

  // "&Inne"
  y = ScaleToScreen(8);
  const int ix = ScaleToScreen(130);
  inne.Label(QStringLiteral("Data REGON"), lx, y,
             inne.Date(QStringLiteral("Data REGON"), ix, y, QStringLiteral("Data REGON")));
  inne.Label(QStringLiteral("Data NIP"), ScaleToScreen(260), y,
             inne.Date(QStringLiteral("Data NIP"), ScaleToScreen(330), y, QStringLiteral("Data NIP")));
  y += row;
  const std::pair<const char *, const char *> other[] = {{"Nazwa org.rejestr.", "OrganRejestrowy"},
                                                         {"Nazwa rejestru", "NazwaRejestru"}};
  for (const auto &[caption, field] : other) {
    inne.Label(U(caption), lx, y, inne.Edit(U(field), ix, y, 300, U(field)));
    y += row;
  }
  inne.Label(QStringLiteral("Data rejestracji"), lx, y,
             inne.Date(QStringLiteral("DataRejestracji"), ix, y, QStringLiteral("DataRejestracji")));
  inne.Label(QStringLiteral("Numer w rejestrze"), ScaleToScreen(250), y,
             inne.Edit(QStringLiteral("NumerWRejestrze"), ScaleToScreen(360), y, 110,
                       QStringLiteral("NumerWRejestrze")));
  y += row;
  const std::pair<const char *, const char *> more2[] = {{"Rodzaj działaln.", "RodzajDzialalnosci"},
                                                         {"Miejsce działaln.", "MiejsceDzialalnosci"},
                                                         {"Kod PKD", "EKD"},
                                                         {"Siedz.Sądu Pracy", "Siedz. Sądu Pracy"},
                                                         {"Siedz.Kom.Pojedn.", "Siedz. Kom. Pojedn."}};
  for (const auto &[caption, field] : more2) {
    inne.Label(U(caption), lx, y, inne.Edit(U(field), ix, y, 340, U(field)));
    y += row;
  }
  ZDBEdit *pit = inne.Edit(QStringLiteral("NazwaPelnaPIT"), ix, y, 340, QStringLiteral("NazwaPelnaPIT"));
  pit->setToolTip(U("Pełna nazwa podstawiana na PIT-ach"));
  inne.Label(U("Pełna nazwa"), lx, y, pit);
  y += row + ScaleToScreen(4);
  // y is captured by reference and not advanced here, so the two groups stand side by side:
  // unscaled, the first covers 8 to 238 and the second starts at 250. The positions inside a group
  // are relative to the group, as the builder is moved onto it.
  auto person = [&](const QString &caption, const char *first, const char *last, int x) {
    auto *group = new QGroupBox(caption, tsInne);
    group->setFont(plain);
    group->setGeometry(x, y, ScaleToScreen(230), ScaleToScreen(80));
    const RecordPageBuilder in = page.On(group);
    in.Label(U("Imię"), ScaleToScreen(8), ScaleToScreen(20),
             in.Edit(U(first), ScaleToScreen(70), ScaleToScreen(20), 150, U(first)));
    in.Label(QStringLiteral("Nazwisko"), ScaleToScreen(8), ScaleToScreen(46),
             in.Edit(U(last), ScaleToScreen(70), ScaleToScreen(46), 150, U(last)));
  };
  person(U("Osoba wypełniająca PITy"), "Imię os. (PIT)", "Nazwisko os. (PIT)", lx);
  person(U("Osoba reprezentująca"), "Imię os. reprez.", "Nazwisko os. reprez.", ScaleToScreen(250));

  // "&Notatki"
  ZDBMemo *notes = page.On(tsNotatki).Memo(QStringLiteral("Notatki"), lx, ScaleToScreen(8), 475, 330,
                                           QStringLiteral("Notatki"));
  notes->setToolTip(U("Notatki (dla naszej wygody - nigdzie nie drukowane)"));

  // The file dialogs are reached through replaceable functions, so LoadLogo and SaveLogo depend
  // only on the returned path. An empty path means that the user gave up.
  OpenPictureFile = [this](const QString &filter) {
    return QFileDialog::getOpenFileName(this, QString(), QString(), QtFilter(filter));
  };
  SavePictureFile = [this] { return QFileDialog::getSaveFileName(this); };

  // The firm's rules follow whole values (the short name into the full name, the full name into
  // the name lines, the town into the post office): an edit gives its text when it is left, and OK
  // takes what is still being typed before the post.
  for (const auto &[w, field] : fields_.Items())
    if (auto *e = qobject_cast<ZDBEdit *>(w))
      e->WriteOnExit = true;
  // pressed is emitted before clicked, so the waiting texts are in their fields by the time a
  // click handler of OK runs.
  connect(OKBtn, &QPushButton::pressed, this, [this] { CommitTyping(); });

  FocusControl = NazwaEdit;
  StatusPanel->hide();
  resize(ScaleToScreen(390) + ScaleToScreen(540), ScaleToScreen(560));
}

// Only edits with waiting text are asked, and the first refusal ends the walk with the rest still
// waiting. LongName goes last, so a name line the user typed is already in its field when the full
// name changes, and OnTableMessage then does not fill the lines from the full name.
void T_FirmF::CommitTyping() {
  for (const auto &[w, field] : fields_.Items())
    if (auto *e = qobject_cast<ZDBEdit *>(w); e != nullptr && e->hasPending() && !e->commitPending())
      return;
  LongName->commitPending();
}

T_FirmF::~T_FirmF() {
  // FormClose has normally detached the watcher already; this covers a window destroyed without
  // being closed. The table must not keep the pointer, since watcher_ is freed right after this
  // body.
  dm_.FirmT.removeObserver(watcher_.get());
}

void T_FirmF::BeforeShow() {
  ZTable &t = dm_.FirmT;
  SetTable(&t);
  fields_.Bind(&t);
  // Removing first keeps a single registration when the window is shown again without a close in
  // between; a second one would double every refresh.
  t.removeObserver(watcher_.get());
  t.addObserver(watcher_.get());
}

void T_FirmF::FormShow() {
  TLPRForm::FormShow();
  ZTable &t = dm_.FirmT;
  // Everything below reads the firms table or links controls to it, so a closed table ends the
  // preparation here.
  if (!t.isOpen())
    return;
  // The tables the lookups read; one that cannot open leaves its lookup empty.
  for (ZTable *lookup : {&dm_.tblKraj, &dm_.UrzSkarbT}) {
    try {
      lookup->EnsureOpen();
    } catch (const std::exception &) {
    }
  }
  // The firm holds the country's "@I" in its "@IKraj", and the combo shows the "Nazwa" that
  // belongs to it.
  KrajCombo->setLookup(&t, QStringLiteral("@IKraj"), &dm_.tblKraj, QStringLiteral("@I"),
                       QStringLiteral("Nazwa"));
  if (t.findField(QStringLiteral("UrzadSkarbowy")))
    UrzadCombo->setLookupField(&t, QStringLiteral("UrzadSkarbowy"));
  const int firmNo = Vars().FirmNo;
  // The list starts on the current firm. It does not move when the window is used for a choice,
  // nor while a record is being edited or inserted, since a search would leave that record.
  if (firmNo > 0 && !ChooseMode() && t.state() == DatasetState::Browse)
    t.locate(QStringLiteral("@I"), firmNo);
  // With no firms there is nothing to pick in the grid, so the window goes straight to the record
  // page.
  if (t.isEmpty())
    SetActivePage(Pozycja);
  PrzMiejscowoscLabel->show();
  PrzMiejscowosc->show();
  for (ZDBEdit *e : {Nazwa1, Nazwa2}) {
    e->resize(ScaleToScreen(385), e->height());
    // The same limit to which OnTableMessage cuts the lines it takes from the full name.
    e->setMaxLength(54);
  }
  UpdateOwnerButton();
  // Opening the window need not cause a data event, so the dependent parts are brought up to date
  // once by hand; nullptr refreshes them together.
  SourceDataChange(nullptr);
  StatusPanel->hide();
}

void T_FirmF::FormClose() {
  ZTable &t = dm_.FirmT;
  // The transfer register and the accounts window read the current firm's row.
  try {
    // Only from browse state, so an open edit is not left by the move. A failed search must not
    // keep the window from closing, so its exception ends here.
    if (t.isOpen() && Vars().FirmNo > 0 && t.state() == DatasetState::Browse)
      t.locate(QStringLiteral("@I"), Vars().FirmNo);
  } catch (const std::exception &) {
  }
  TLPRForm::FormClose();
  // Detached after the base class has closed the form, so changes it makes to the data on the way
  // still reach the page.
  t.removeObserver(watcher_.get());
  // The accounts window runs modeless beside this one, so it has to be closed along with it.
  if (bankAccounts_ && bankAccounts_->isVisible())
    bankAccounts_->close();
}

void T_FirmF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  if (message == UM_FIRMFULLNAMECHANGED) {
    // The name lines are filled from the first two lines of the full name only while "Nazwa 1" is
    // empty, so lines already given are not overwritten. A full name of "ABC" and "ul. Polna 1"
    // gives just these two values, each cut to 54 characters; with one line, value(1) is empty and
    // so is "Nazwa 2". Outside insert and edit the fields cannot be written, hence the state
    // check.
    const DatasetState s = table.state();
    if ((s == DatasetState::Insert || s == DatasetState::Edit) &&
        table.fieldByName(QStringLiteral("Nazwa 1")).asString().isEmpty()) {
      const QStringList lines = LongName->toPlainText().split(QLatin1Char('\n'));
      table.fieldByName(QStringLiteral("Nazwa 1")).setString(lines.value(0).left(54));
      table.fieldByName(QStringLiteral("Nazwa 2")).setString(lines.value(1).left(54));
    }
  }
  TLPRForm::OnTableMessage(table, message, wParam, lParam);
  // The memo writes its text only when it is left. Copying the lines here takes in a full name
  // still being typed when the post starts.
  if (message == UM_BEFOREPOST) {
    QStringList lines = LongName->toPlainText().split(QLatin1Char('\n'));
    SaveLinesToBlob(lines, table.fieldByName(QStringLiteral("NazwaPelna")));
  }
}

// A null field means that the whole record may have changed, so each part is refreshed; a named
// field touches only the part that depends on it. A new taxpayer kind is not handled here as a
// single field: eventFilter updates the owners button when that combo is left.
void T_FirmF::SourceDataChange(Field *field) {
  ZTable &t = dm_.FirmT;
  if (!t.isOpen())
    return;
  if (field == nullptr || field->name() == QLatin1String("ZPCHR"))
    ZPCHRChanged();
  if (field == nullptr)
    UpdateOwnerButton();
  if (field == nullptr || field->name() == QLatin1String("Logo"))
    UpdateLogoBox();
}

// The field decides when there is a row; with a closed or empty table the state of the check box
// is used. The decision number and date are only enabled or disabled, so switching the box off
// does not erase them.
void T_FirmF::ZPCHRChanged() {
  ZTable &t = dm_.FirmT;
  const bool on = t.isOpen() && !t.isEmpty() ? t.fieldByName(QStringLiteral("ZPCHR")).asBoolean()
                                             : ZpchrCheck->isChecked();
  for (QWidget *w :
       std::initializer_list<QWidget *>{NrDecyzjiEdit, DataDecyzjiEdit, NrDecyzjiLabel, DataDecyzjiLabel})
    w->setEnabled(on);
}

// Hides the button for the kinds 2 and 3 and shows it for the others, such as 1 or 4. An empty
// field or no record counts as 0, so the button is visible then.
void T_FirmF::UpdateOwnerButton() {
  ZTable &t = dm_.FirmT;
  int kind = 0;
  // The insert state is tested as well, because the first record of an empty table can be read
  // while it is being entered.
  if (t.isOpen() && (!t.isEmpty() || t.state() == DatasetState::Insert)) {
    const Field &f = t.fieldByName(QStringLiteral("RodzajPodatnika"));
    kind = f.isNull() ? 0 : f.asInteger();
  }
  OwnerBtn->setVisible(kind < 2 || kind > 3);
}

// Shows the logo of the current record and places it with its caption. It runs at each move to
// another row and at each change of the logo field, so it has to cope with an empty, closed or
// unreadable source.
void T_FirmF::UpdateLogoBox() {
  ZTable &t = dm_.FirmT;
  QByteArray stored;
  if (t.isOpen() && (!t.isEmpty() || t.state() == DatasetState::Insert))
    stored = t.fieldByName(QStringLiteral("Logo")).value().toByteArray();
  QPixmap picture;
  // Bytes that cannot be decoded leave the picture null and are treated like an absent logo.
  if (!stored.isEmpty())
    picture.loadFromData(stored);
  const int boxWidth = ScaleToScreen(130), boxHeight = ScaleToScreen(55);
  if (picture.isNull()) {
    LogoImage->clear();
    // Back to the full box, as an earlier logo may have left the label smaller; an empty label
    // must still be large enough to double-click.
    LogoImage->resize(boxWidth, boxHeight);
  } else {
    FitImageInBox(LogoImage, picture, boxWidth, boxHeight);
  }
  // At the tabs' right edge, but never over the short name and its caption.
  const int clear =
      NazwaEdit->geometry().right() + 1 + ScaleToScreen(6) + LogoLabel->width() + ScaleToScreen(3);
  // Unscaled, the tabs end at 510, so a logo 130 wide starts at 380 and one 60 wide at 450. The
  // lower bound is 359 plus the caption's width: the short name ends at 350, then come a gap of 6,
  // the caption and a gap of 3.
  LogoImage->move(std::max(PageControl1->x() + PageControl1->width() - LogoImage->width(), clear),
                  LogoImage->y());
  // Placed last, because the caption follows the final position of the logo.
  LogoLabel->move(LogoImage->x() - LogoLabel->width() - ScaleToScreen(3), LogoLabel->y());
  const int firmNo = Vars().FirmNo;
  // The rest of the program hears of the logo only when the row shown is the current firm, so
  // looking through other firms does not change it. Empty bytes are passed on as well, which is
  // how a removed logo gets there.
  if (firmNo > 0 && t.isOpen() && !t.isEmpty() && t.fieldByName(QStringLiteral("@I")).asInteger() == firmNo &&
      ListHooks().showFirmLogo)
    ListHooks().showFirmLogo(stored);
}

bool T_FirmF::eventFilter(QObject *watched, QEvent *event) {
  // Only the double click is consumed; the other cases below do their work and let the event go on
  // to the base class.
  if (watched == LogoImage && event->type() == QEvent::MouseButtonDblClick) {
    Guarded(this, [this] { LogoImageClick(); });
    return true;
  }
  if (event->type() == QEvent::FocusOut) {
    // Leaving "&Rodzaj podatnika" and "Rozliczenia".
    if (watched == RodzajPodatnikaCombo)
      UpdateOwnerButton();
    else if (watched == KsiegowoscCombo) {
      ZTable &t = dm_.FirmT;
      const Field *f = t.isOpen() ? t.findField(QStringLiteral("Ksiegowosc")) : nullptr;
      // The VAT box is disabled for the value 2 alone. An empty field or a closed table leaves it
      // enabled.
      EnableVatCheck->setEnabled(f == nullptr || f->isNull() || f->asInteger() != 2);
    }
  }
  if (watched == UrzadCombo && event->type() == QEvent::FocusIn)
    TaxOfficesByName(dm_);
  // The button follows the accounts window also when that window is closed by its own means and
  // not by the button.
  if (bankAccounts_ && watched == bankAccounts_.data()) {
    if (event->type() == QEvent::WindowActivate)
      PrzBankAccountsBtn->setChecked(true);
    else if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
      PrzBankAccountsBtn->setChecked(false);
  }
  return TLPRForm::eventFilter(watched, event);
}

void T_FirmF::OwnerBtnClick() {
  auto *owners = new TOwnerF(dm_);
  owners->ShowModalOnce();
}

// Works as a switch with three outcomes: an accounts window that was in front is closed, one that
// is open behind is raised, and otherwise it is made if needed and shown. The click itself has
// already taken the activation away from it, so the form deactivated last tells whether it was in
// front.
void T_FirmF::PrzBankAccountsBtnClick() {
  // The click has just flipped the button. It is cleared first, so the early returns leave it up,
  // and it is set at the end only if the window is really visible.
  PrzBankAccountsBtn->setChecked(false);
  const QString last = ListHooks().lastDeactivatedForm ? ListHooks().lastDeactivatedForm() : QString();
  if (bankAccounts_ && bankAccounts_->isVisible() && last == bankAccounts_->objectName()) {
    bankAccounts_->close();
    return;
  }
  if (!bankAccounts_) {
    TBankAccountsF *w = NewBankAccountsWindow();
    if (w == nullptr)
      return;
    // A window of its own that this one's modal run does not block; it goes with this window.
    w->setParent(this, Qt::Window);
    // Through this filter eventFilter sees the window being activated, hidden or closed and sets
    // the button accordingly.
    w->installEventFilter(this);
    bankAccounts_ = w;
  }
  if (bankAccounts_->isVisible()) {
    bankAccounts_->raise();
    bankAccounts_->activateWindow();
  } else {
    bankAccounts_->ShowModeless();
  }
  PrzBankAccountsBtn->setChecked(bankAccounts_ && bankAccounts_->isVisible());
}

void T_FirmF::ZDBLookupComboBox1KartotekaClick(int key, int &chooseResult, int currentId) {
  // Made for this one choice and handed over to ChooseAndFree, so the pointer must not be used
  // after the call.
  TLForm *window = new TUrzSkarbF(dm_);
  chooseResult = TLForm::ChooseAndFree(window, key, currentId);
}

// Without a logo the double click goes straight to choosing a file; with one it opens the menu at
// the label's top left corner, so an existing logo is not replaced by accident.
void T_FirmF::LogoImageClick() {
  ZTable &t = dm_.FirmT;
  const bool empty = !t.isOpen() || t.isEmpty() || t.fieldByName(QStringLiteral("Logo")).isNull() ||
                     t.fieldByName(QStringLiteral("Logo")).value().toByteArray().isEmpty();
  if (empty)
    LoadLogo();
  else
    LogoMenu->popup(LogoImage->mapToGlobal(QPoint(0, 0)));
}

void T_FirmF::LoadLogo() {
  const QString file = OpenPictureFile ? OpenPictureFile(kLogoFilter) : QString();
  if (file.isEmpty())
    return;
  QFile in(file);
  // The system's own reason goes into the error as its details.
  if (!in.open(QIODevice::ReadOnly))
    throw Error(U("Nie można odczytać pliku ") + NativePath(file), in.errorString());
  const QByteArray bytes = in.readAll();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  // The reader gets a buffer without a file name, so the format is recognised from the content: a
  // JPEG renamed to .png is refused.
  QImageReader reader(&buffer);
  const QByteArray format = reader.format().toLower();
  // read() decodes the whole picture, so a file with a proper header but damaged content is
  // refused too. Both tests come before the table is touched, which keeps the old logo on failure.
  if ((format != "bmp" && format != "png") || reader.read().isNull())
    throw Error(U("Plik ") + NativePath(file) +
                U(" nie zawiera obrazu BMP ani PNG. Logo pozostaje bez zmian."));
  ZTable &t = dm_.FirmT;
  if (!t.isOpen())
    return;
  // A record already being edited or inserted takes the logo into that edit; from browse state an
  // edit is started first.
  if (t.state() == DatasetState::Browse)
    EditWithRetry(t);
  // The bytes of the file are stored, not the decoded picture. Nothing is posted here, so the logo
  // stays part of the open edit, and the watcher redraws the box at once.
  t.fieldByName(QStringLiteral("Logo")).setValue(bytes);
}

void T_FirmF::SaveLogo() {
  ZTable &t = dm_.FirmT;
  if (!t.isOpen() || t.isEmpty())
    return;
  const QString file = SavePictureFile ? SavePictureFile() : QString();
  if (file.isEmpty())
    return;
  // QSaveFile writes to a temporary file and puts it in place only in commit(), so a failed write
  // leaves an existing file as it was. The stored bytes go out unchanged, in the format in which
  // the logo was loaded.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(t.fieldByName(QStringLiteral("Logo")).value().toByteArray()) < 0 || !out.commit())
    throw Error(U("Nie można zapisać pliku ") + NativePath(file), out.errorString());
}

void T_FirmF::Usu1Click() {
  ZTable &t = dm_.FirmT;
  if (!t.isOpen() || t.isEmpty())
    return;
  // The removal belongs to the record's edit like any other change; the watcher empties the box
  // when the field is cleared.
  if (t.state() == DatasetState::Browse)
    EditWithRetry(t);
  t.fieldByName(QStringLiteral("Logo")).clear();
}

// ---------------------------------------------------------------- TFirmF

TFirmF::TFirmF(TDM &dm, QWidget *parent) : T_FirmF(dm, parent) {
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  // The base class handles other events of the page in its own filter; the keys of these three
  // edits are handled in TFirmF::eventFilter, which passes the rest on.
  PrzMiejscowosc->installEventFilter(this);
  Nazwa1->installEventFilter(this);
  Nazwa2->installEventFilter(this);
}

void TFirmF::FormShow() {
  T_FirmF::FormShow();
  // Set after the base class at each showing, so the window does not come back on the tab where it
  // was left.
  PageControl1->setCurrentWidget(tsPrzelewy);
}

void TFirmF::PageControl1Change() {
  // The tab also changes while the window is not yet visible, and no focus is moved then.
  if (isVisible())
    FocusFirstControl(true, PageControl1->currentWidget());
}

bool TFirmF::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on the keypad carries KeypadModifier; with it masked out, both Enter keys meet the
    // comparisons below.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (enter && watched == PrzMiejscowosc && mods == Qt::NoModifier && EnterMoves) {
      // The tab changes only when the town was accepted, but the key is consumed either way. From
      // the transfer tab, index 1 of 5, it goes to 2, the address; the remainder would bring the
      // last tab back to 0.
      if (PrzMiejscowosc->commitPending())
        PageControl1->setCurrentIndex((PageControl1->currentIndex() + 1) % PageControl1->count());
      return true;
    }
    if (enter && (watched == Nazwa1 || watched == Nazwa2) && mods == Qt::ControlModifier) {
      // click() takes the same way as the mouse, including the flip of the button that
      // PrzBankAccountsBtnClick expects.
      PrzBankAccountsBtn->click();
      return true;
    }
  }
  return T_FirmF::eventFilter(watched, event);
}

// Gives null while the data module does not exist, so callers have to test the result. The window
// has no parent, so it is up to the caller to see that it is freed.
TFirmF *NewFirmWindow() {
  return DM != nullptr ? new TFirmF(*DM) : nullptr;
}

} // namespace dz
