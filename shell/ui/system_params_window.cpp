/*
 * Edits the program's parameters on seven tabs. A show reads one SystemParams record and spreads
 * it over the controls; OK gathers a new record from them, checks it, writes it, and only then
 * applies the parts that act at once. A failed check or write leaves the window open with the
 * user's values. The shades of grey have a small model of their own: colours_ holds what will be
 * saved, shadeBase_ the colour a bar starts from, and showingLevels_ silences the bar handlers
 * while code moves the bars.
 */
#include "shell/ui/system_params_window.h"

#include "foundation/exception_handler.h"
#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/print_shades.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/help_key.h"
#include "foundation/user_log.h"
#include "platform/error.h"
#include "shell/ui/pin_print_settings_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace dz {

namespace {

QLabel *Text(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

QLineEdit *Edit(const char *name, QWidget *parent) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

QCheckBox *Check(const char *name, const QString &caption, QWidget *parent) {
  auto *c = new QCheckBox(caption, parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

const QColor kReadOnlyColour(223, 223, 223);

} // namespace

// ------------------------------------------------------------------------ radio group

ParamRadioGroup::ParamRadioGroup(const QString &title, const QStringList &items, QWidget *parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
  auto *layout = new QVBoxLayout(this);
  for (int i = 0; i < items.size(); ++i) {
    auto *b = new QRadioButton(items[i], this);
    // The button's id is its position in the list, which lets ItemIndex return the checked id
    // without a search.
    group_->addButton(b, i);
    layout->addWidget(b);
    Items.append(b);
  }
}

int ParamRadioGroup::ItemIndex() const {
  // QButtonGroup gives -1 when no button is checked, and that -1 goes on into the record that
  // Values builds.
  return group_->checkedId();
}

// An index outside the list clears the choice. With three items, -1 or 3 leaves no button checked
// and ItemIndex then returns -1, while 0 to 2 check one button and the exclusive group releases
// the former one.
void ParamRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < Items.size()) {
    Items[index]->setChecked(true);
    return;
  }
  // No item: the exclusive group would keep the checked one.
  group_->setExclusive(false);
  for (QRadioButton *b : Items)
    b->setChecked(false);
  group_->setExclusive(true);
}

// ------------------------------------------------------------------------ the window

TParamSysF::TParamSysF(Settings &settings, ParamSysHost host, QWidget *parent)
    : QDialog(parent), settings_(settings), host_(std::move(host)) {
  setObjectName(QStringLiteral("ParamSysF"));
  setWindowTitle(QStringLiteral("Środowisko"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));

  // "&Nawigacja"
  auto *nav = new QWidget(PageControl);
  auto *navLayout = new QVBoxLayout(nav);
  navLayout->addWidget(
      Text(QStringLiteral("Klawisz ENTER w okienkach służących do wprowadzania danych może zatwierdzać "
                          "całe okienko albo przechodzić do następnego pola. Klawisz TAB zawsze "
                          "przechodzi do następnego pola."),
           nav));
  grpEnter = new ParamRadioGroup(QStringLiteral("Klawisz ENTER"),
                                 {QStringLiteral("zatwierdza całe okienko"),
                                  QStringLiteral("przechodzi do następnego pola (tak jak klawisz TAB)")},
                                 nav);
  grpEnter->setObjectName(QStringLiteral("grpEnter"));
  navLayout->addWidget(grpEnter);
  navLayout->addWidget(Text(QStringLiteral("Ustawienia te dotyczą tylko okienek służących do wprowadzania "
                                           "danych. Nie dotyczą okienek konfiguracyjnych."),
                            nav));
  navLayout->addStretch();
  PageControl->addTab(nav, QStringLiteral("&Nawigacja"));

  // "&Dźwięki"
  auto *snd = new QWidget(PageControl);
  auto *sndLayout = new QVBoxLayout(snd);
  sndLayout->addWidget(Text(QStringLiteral("Zaznacz rodzaje komunikatów, przed których wyświetleniem "
                                           "program ma wydawać sygnał dźwiękowy."),
                            snd));
  Error = Check("Error", QStringLiteral("&Błąd"), snd);
  Warning = Check("Warning", QStringLiteral("&Ostrzeżenie"), snd);
  Information = Check("Information", QStringLiteral("&Informacja"), snd);
  Confirmation = Check("Confirmation", QStringLiteral("&Potwierdzenie"), snd);
  for (QCheckBox *box : {Error, Warning, Information, Confirmation}) {
    sndLayout->addWidget(box);
    // The common shade bar uses the same filter further down, so eventFilter first has to tell the
    // bar from the boxes.
    box->installEventFilter(this);
  }
  sndLayout->addStretch();
  PageControl->addTab(snd, QStringLiteral("&Dźwięki"));

  // "&Wydruki"
  auto *prn = new QWidget(PageControl);
  auto *prnLayout = new QVBoxLayout(prn);
  grpShades = new QGroupBox(QStringLiteral("Odcienie szarości"), prn);
  grpShades->setObjectName(QStringLiteral("grpShades"));
  auto *grid = new QGridLayout(grpShades);
  const QStringList rows = {QStringLiteral("Biały"), QStringLiteral("Jasny"), QStringLiteral("Pośredni"),
                            QStringLiteral("Ciemny"), QStringLiteral("Czarny")};
  // The index i means the same shade in the panels, buttons, bars, colours_ and the saved texts,
  // from white at 0 to black at 4. The order of the row captions must therefore match the order of
  // the stored shades.
  for (int i = 0; i < 5; ++i) {
    grid->addWidget(new QLabel(rows[i], grpShades), i, 0);
    Panels[i] = new QFrame(grpShades);
    Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
    Panels[i]->setFrameShape(QFrame::Box);
    // The panel shows its shade through the Window colour of its palette, which is painted only
    // when the background is filled automatically.
    Panels[i]->setAutoFillBackground(true);
    Panels[i]->setFixedSize(40, 20);
    grid->addWidget(Panels[i], i, 1);
    SetButtons[i] = new QPushButton(QStringLiteral("Ustaw"), grpShades);
    SetButtons[i]->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    connect(SetButtons[i], &QPushButton::clicked, this, [this, i] { SetButtonClick(i); });
    grid->addWidget(SetButtons[i], i, 2);
    ScrollBars[i] = new QScrollBar(Qt::Horizontal, grpShades);
    ScrollBars[i]->setObjectName(QStringLiteral("ScrollBar%1").arg(i + 1));
    ScrollBars[i]->setRange(0, 255);
    ScrollBars[i]->setMinimumWidth(160);
    // valueChanged also comes when code calls setValue. The flag lets only the user's own moves
    // recompute the colour.
    connect(ScrollBars[i], &QScrollBar::valueChanged, this, [this, i] {
      if (!showingLevels_)
        ApplyShadeLevel(i);
    });
    grid->addWidget(ScrollBars[i], i, 3);
  }
  Button6 = new QPushButton(QStringLiteral("Domyślne"), grpShades);
  Button6->setObjectName(QStringLiteral("Button6"));
  connect(Button6, &QPushButton::clicked, this, &TParamSysF::Button6Click);
  grid->addWidget(Button6, 5, 2);
  ScrollBar6 = new QScrollBar(Qt::Horizontal, grpShades);
  ScrollBar6->setObjectName(QStringLiteral("ScrollBar6"));
  ScrollBar6->setRange(-100, 100);
  ScrollBar6->installEventFilter(this);
  // A drag can begin without the focus moving to the bar, so the starting levels are remembered on
  // the press as well as on the focus event caught by the filter.
  connect(ScrollBar6, &QScrollBar::sliderPressed, this, &TParamSysF::ScrollBar6Enter);
  connect(ScrollBar6, &QScrollBar::valueChanged, this, [this] {
    if (!showingLevels_)
      ScrollBar6Change();
  });
  grid->addWidget(ScrollBar6, 5, 3);
  prnLayout->addWidget(grpShades);
  RadioGroup1 = new ParamRadioGroup(QStringLiteral("Odcienie na wydrukach"),
                                    {QStringLiteral("Indywidualne dla każdego wydruku"),
                                     QStringLiteral("Wszystkie wydruki domyślne"),
                                     QStringLiteral("Wszystkie wydruki bez odcieni szarości")},
                                    prn);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  prnLayout->addWidget(RadioGroup1);
  DataICzasWStopce = Check("DataICzasWStopce", QStringLiteral("Data i czas w stopce wydruków"), prn);
  prnLayout->addWidget(DataICzasWStopce);
  DontUseImages = Check("DontUseImages", QStringLiteral("Nie używaj obrazków"), prn);
  DontUseImages->setVisible(false);
  btnIglowo = new QPushButton(QStringLiteral("Wydruki igłowe - tryb znakowy"), prn);
  btnIglowo->setObjectName(QStringLiteral("btnIglowo"));
  connect(btnIglowo, &QPushButton::clicked, this, &TParamSysF::btnIglowoClick);
  prnLayout->addWidget(btnIglowo);
  prnLayout->addStretch();
  PageControl->addTab(prn, QStringLiteral("&Wydruki"));

  // "&Eksport"
  auto *exportPage = new QWidget(PageControl);
  auto *exportLayout = new QVBoxLayout(exportPage);
  auto *programs = new QGroupBox(QStringLiteral("Programy zewnętrzne"), exportPage);
  auto *programsForm = new QFormLayout(programs);
  PPFileName = Edit("PPFileName", programs);
  EdFileName = Edit("EdFileName", programs);
  programsForm->addRow(QStringLiteral("Program Płatnika:"), PPFileName);
  programsForm->addRow(QStringLiteral("Edytor wydruków:"), EdFileName);
  exportLayout->addWidget(programs);
  auto *folders = new QGroupBox(QStringLiteral("Katalogi eksportowe"), exportPage);
  auto *foldersForm = new QFormLayout(folders);
  PPDirectory = Edit("PPDirectory", folders);
  foldersForm->addRow(QStringLiteral("Program Płatnika:"), PPDirectory);
  exportLayout->addWidget(folders);
  auto *other = new QFormLayout;
  PodpisDLL = Edit("PodpisDLL", exportPage);
  other->addRow(QStringLiteral("DLL podpisu elektronicznego"), PodpisDLL);
  EFakturyDir = Edit("EFakturyDir", exportPage);
  EFakturyDir->setToolTip(QStringLiteral("Folder do przechowywania kopii e-faktur"));
  lblEFakturyDir = new QLabel(QStringLiteral("Kopie e-faktur"), exportPage);
  other->addRow(lblEFakturyDir, EFakturyDir);
  exportLayout->addLayout(other);
  exportLayout->addStretch();
  PageControl->addTab(exportPage, QStringLiteral("&Eksport"));

  // "&Internet"
  auto *net = new QWidget(PageControl);
  auto *netLayout = new QGridLayout(net);
  auto *smtp = new QGroupBox(QStringLiteral("SMTP"), net);
  auto *smtpForm = new QFormLayout(smtp);
  SMTPHost = Edit("SMTPHost", smtp);
  SMTPPort = Edit("SMTPPort", smtp);
  SMTPName = Edit("SMTPName", smtp);
  SMTPEmail = Edit("SMTPEmail", smtp);
  SMTPUser = Edit("SMTPUser", smtp);
  SMTPPassword = Edit("SMTPPassword", smtp);
  SMTPPassword->setEchoMode(QLineEdit::Password);
  smtpForm->addRow(QStringLiteral("Host:"), SMTPHost);
  smtpForm->addRow(QStringLiteral("Port:"), SMTPPort);
  smtpForm->addRow(QStringLiteral("Nazwa użytkownika:"), SMTPName);
  smtpForm->addRow(QStringLiteral("E-mail użytkownika:"), SMTPEmail);
  smtpForm->addRow(QStringLiteral("Nazwa konta:"), SMTPUser);
  smtpForm->addRow(QStringLiteral("Hasło:"), SMTPPassword);
  Authentication = Check("Authentication", QStringLiteral("Serwer wymaga uwierzytelniania"), smtp);
  smtpForm->addRow(Authentication);
  chkZENTOR = Check("chkZENTOR", QStringLiteral("Serwer ZENTOR"), smtp);
  chkZENTOR->setToolTip(QStringLiteral("Serwer pocztowy firmy ZENTOR"));
  // clicked comes from the user's click and not from setChecked. This holds for the proxy and
  // archive boxes too, which is why ShowValues has to bring the dependent fields into line itself.
  connect(chkZENTOR, &QCheckBox::clicked, this, &TParamSysF::chkZENTORClick);
  smtpForm->addRow(chkZENTOR);
  netLayout->addWidget(smtp, 0, 0, 2, 1);
  grpFtp = new QGroupBox(QStringLiteral("FTP"), net);
  auto *ftpForm = new QFormLayout(grpFtp);
  FTPPassive = Check("FTPPassive", QStringLiteral("Pasywny FTP"), grpFtp);
  UseProxy = Check("UseProxy", QStringLiteral("Użyj proxy"), grpFtp);
  connect(UseProxy, &QCheckBox::clicked, this, &TParamSysF::UseProxyClick);
  ProxyHost = Edit("ProxyHost", grpFtp);
  ProxyPort = Edit("ProxyPort", grpFtp);
  ftpForm->addRow(FTPPassive);
  ftpForm->addRow(UseProxy);
  ftpForm->addRow(QStringLiteral("Nazwa hosta:"), ProxyHost);
  ftpForm->addRow(QStringLiteral("Port:"), ProxyPort);
  netLayout->addWidget(grpFtp, 0, 1);
  grpHttp = new QGroupBox(QStringLiteral("HTTP"), net);
  grpHttp->setToolTip(QStringLiteral("Ustawienia proxy dla HTTP mają znaczenie przy odczycie tabeli kursów "
                                     "NBP i  listy banków"));
  auto *httpForm = new QFormLayout(grpHttp);
  HUseProxy = Check("HUseProxy", QStringLiteral("Użyj proxy"), grpHttp);
  connect(HUseProxy, &QCheckBox::clicked, this, &TParamSysF::HUseProxyClick);
  HProxyHost = Edit("HProxyHost", grpHttp);
  HProxyPort = Edit("HProxyPort", grpHttp);
  HProxyAccount = Edit("HProxyAccount", grpHttp);
  HProxyPassword = Edit("HProxyPassword", grpHttp);
  HProxyPassword->setEchoMode(QLineEdit::Password);
  httpForm->addRow(HUseProxy);
  httpForm->addRow(QStringLiteral("Nazwa hosta:"), HProxyHost);
  httpForm->addRow(QStringLiteral("Port:"), HProxyPort);
  httpForm->addRow(QStringLiteral("Konto:"), HProxyAccount);
  httpForm->addRow(QStringLiteral("Hasło:"), HProxyPassword);
  netLayout->addWidget(grpHttp, 1, 1);
  CheckForNew =
      Check("CheckForNew", QStringLiteral("Sprawdzaj automatycznie czy jest dostępna nowa wersja"), net);
  netLayout->addWidget(CheckForNew, 2, 0, 1, 2);
  PageControl->addTab(net, QStringLiteral("&Internet"));

  // "&Klient/Serwer"
  auto *cs = new QWidget(PageControl);
  auto *csLayout = new QVBoxLayout(cs);
  RadioGroup2 =
      new ParamRadioGroup(QString(), {QStringLiteral("Lokalnie"), QStringLiteral("Klient ZTP")}, cs);
  RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
  csLayout->addWidget(RadioGroup2);
  CheckBox1 = Check("CheckBox1", QStringLiteral("Włącz powiadamianie stacji roboczej"), cs);
  csLayout->addWidget(CheckBox1);
  csLayout->addStretch();
  PageControl->addTab(cs, QStringLiteral("&Klient/Serwer"));

  // "&Zaawansowane"
  auto *adv = new QWidget(PageControl);
  auto *advLayout = new QVBoxLayout(adv);
  auto *systemBox = new QGroupBox(QStringLiteral("System"), adv);
  auto *systemBoxLayout = new QVBoxLayout(systemBox);
  chkDiagnostics = Check("chkDiagnostics", QStringLiteral("Tryb diagnostyczny"), systemBox);
  systemBoxLayout->addWidget(chkDiagnostics);
  auto *archRow = new QHBoxLayout;
  chkArchRemain = Check("chkArchRemain", QStringLiteral("Przypominaj o archiwizacji"), systemBox);
  connect(chkArchRemain, &QCheckBox::clicked, this, &TParamSysF::UpdateArchiveDaysVisibility);
  lblArchEvery = new QLabel(QStringLiteral("co"), systemBox);
  edtArchiveDays = new QSpinBox(systemBox);
  edtArchiveDays->setObjectName(QStringLiteral("edtArchiveDays"));
  // The spin box keeps any value inside this range: a stored 12000 would be shown as 9999, and OK
  // would then save 9999.
  edtArchiveDays->setRange(0, 9999);
  edtArchiveDays->setToolTip(QStringLiteral("Co ile dni program będzie przypominał o wykonaniu archiwizacji "
                                            "danych.\r\nLiczba 0 oznacza, że przypomnienie będzie się "
                                            "pojawiało przy każdym zamknięciu programu."));
  lblArchDays = new QLabel(QStringLiteral("dni"), systemBox);
  archRow->addWidget(chkArchRemain);
  archRow->addWidget(lblArchEvery);
  archRow->addWidget(edtArchiveDays);
  archRow->addWidget(lblArchDays);
  archRow->addStretch();
  systemBoxLayout->addLayout(archRow);
  chkDatabase = Check("chkDatabase", QStringLiteral("Pokaż nazwę bazy danych"), systemBox);
  chkDatabase->setToolTip(
      QStringLiteral("Pokazuje nazwę katalogu bazy danych na tytułowym pasku głównego okna programu"));
  systemBoxLayout->addWidget(chkDatabase);
  chkLocalShare = Check("chkLocalShare", QStringLiteral("(BDE) LocalShare=True"), systemBox);
  chkLocalShare->setVisible(false);
  chkRaport = Check("chkRaport", QStringLiteral("Włącz raportowanie błędów"), systemBox);
  systemBoxLayout->addWidget(chkRaport);
  Button7 = new QPushButton(QStringLiteral("Przywróć warunkowe komunikaty"), systemBox);
  Button7->setObjectName(QStringLiteral("Button7"));
  connect(Button7, &QPushButton::clicked, this, &TParamSysF::Button7Click);
  systemBoxLayout->addWidget(Button7);
  advLayout->addWidget(systemBox);
  auto *perf = new QGroupBox(QStringLiteral("Wydajność"), adv);
  auto *perfForm = new QFormLayout(perf);
  Edit1 = Edit("Edit1", perf);
  perfForm->addRow(QStringLiteral("Timeout próby otwarcia tabeli"), Edit1);
  advLayout->addWidget(perf);
  advLayout->addStretch();
  PageControl->addTab(adv, QStringLiteral("&Zaawansowane"));

  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setToolTip(QStringLiteral("Zatwierdź wprowadzone zmiany"));
  OKBtn->setDefault(true);
  AnulujBtn = new QPushButton(QStringLiteral("&Anuluj"), this);
  AnulujBtn->setObjectName(QStringLiteral("AnulujBtn"));
  AnulujBtn->setToolTip(QStringLiteral("Anuluj wprowadzone zmiany"));
  connect(OKBtn, &QPushButton::clicked, this, &TParamSysF::OKBtnClick);
  connect(AnulujBtn, &QPushButton::clicked, this, &QDialog::reject);

  // Every tab shown whole: the window is as wide as the tabs need.
  PageControl->setUsesScrollButtons(false);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PageControl);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(AnulujBtn);
  layout->addLayout(buttons);
}

void TParamSysF::showEvent(QShowEvent *event) {
  // The controls are filled before the base class handles the event, and again at each later show,
  // so values left behind by a cancel are replaced from the settings.
  FormShow();
  QDialog::showEvent(event);
}

void TParamSysF::FormShow() {
  PageControl->setCurrentIndex(0);
  ShowValues(ReadSystemParams(settings_));
}

// Copies the record into the controls and then settles what depends on them. The order matters at
// the end: the read-only, enabled and visible states are derived from boxes that must already hold
// their values. Values is the way back, so a new parameter needs a line in both.
void TParamSysF::ShowValues(const SystemParams &p) {
  grpEnter->SetItemIndex(p.enterMoves ? 1 : 0);
  Error->setChecked(p.sounds.error);
  Warning->setChecked(p.sounds.warning);
  Information->setChecked(p.sounds.info);
  Confirmation->setChecked(p.sounds.confirm);
  for (int i = 0; i < 5; ++i) {
    Rgb c;
    // A shade text that cannot be read is replaced by the default of the same position. The
    // replacement also lands in colours_, so a later OK saves the default in place of the
    // unreadable text.
    if (!ParseShade(p.shades[size_t(i)], c))
      ParseShade(DefaultShadePalette()[size_t(i)], c);
    // The colour comes first, because ShowShadeLevel reads it from colours_ to set both the base
    // and the bar.
    SetPanelColour(i, c);
    ShowShadeLevel(i);
  }
  RadioGroup1->SetItemIndex(p.printShading);
  DataICzasWStopce->setChecked(p.dateInFooter);
  PPFileName->setText(p.payerProgram);
  EdFileName->setText(p.editorProgram);
  PPDirectory->setText(p.payerFolder);
  PodpisDLL->setText(p.signingModule);
  EFakturyDir->setText(p.eInvoiceFolder);
  // Without e-invoices the field is only hidden. It still holds the stored folder, so OK writes
  // the same text back and does not lose it.
  EFakturyDir->setVisible(host_.eInvoices);
  lblEFakturyDir->setVisible(host_.eInvoices);
  SMTPHost->setText(p.smtpHost);
  SMTPPort->setText(p.smtpPort);
  SMTPName->setText(p.smtpName);
  SMTPEmail->setText(p.smtpEmail);
  SMTPUser->setText(p.smtpUser);
  SMTPPassword->setText(p.smtpPassword);
  Authentication->setChecked(p.smtpAuth);
  chkZENTOR->setChecked(p.smtpMakerServer);
  FTPPassive->setChecked(p.ftpPassive);
  UseProxy->setChecked(p.proxyUse);
  ProxyHost->setText(p.proxyHost);
  ProxyPort->setText(p.proxyPort);
  HUseProxy->setChecked(p.httpProxyUse);
  HProxyHost->setText(p.httpProxyHost);
  HProxyPort->setText(p.httpProxyPort);
  HProxyAccount->setText(p.httpProxyAccount);
  HProxyPassword->setText(p.httpProxyPassword);
  CheckForNew->setChecked(p.checkForNewVersion);
  RadioGroup2->SetItemIndex(p.ztpClient);
  CheckBox1->setChecked(p.ztpMessage);
  chkDiagnostics->setChecked(p.diagnostics);
  diagnosticsShown_ = p.diagnostics;
  chkArchRemain->setChecked(p.archiveReminder);
  edtArchiveDays->setValue(p.archiveDays);
  chkDatabase->setChecked(p.showDatabase);
  chkRaport->setChecked(p.errorReports);
  Edit1->setText(p.openTimeOut);
  // The calls below do what a click would have done, since setChecked does not emit clicked.
  SetSmtpReadOnly(p.smtpMakerServer);
  UseProxyClick();
  HUseProxyClick();
  UpdateArchiveDaysVisibility();
}

// Reads every field it covers whatever its state, so disabled, read-only and hidden ones take part
// as well. Switching a proxy off therefore keeps its host and port in the settings, and their
// texts still go through the check in OKBtnClick.
SystemParams TParamSysF::Values() const {
  SystemParams p;
  p.enterMoves = grpEnter->ItemIndex() == 1;
  p.sounds = SoundSwitches{Error->isChecked(), Warning->isChecked(), Information->isChecked(),
                           Confirmation->isChecked()};
  // The shades come from colours_ and not from the bars, because a bar holds just a level while
  // the colour may have been picked freely.
  for (size_t i = 0; i < 5; ++i)
    p.shades[i] = ShadeText(colours_[i]);
  p.printShading = RadioGroup1->ItemIndex();
  p.dateInFooter = DataICzasWStopce->isChecked();
  p.payerProgram = PPFileName->text();
  p.editorProgram = EdFileName->text();
  p.payerFolder = PPDirectory->text();
  p.signingModule = PodpisDLL->text();
  p.eInvoiceFolder = EFakturyDir->text();
  p.smtpHost = SMTPHost->text();
  p.smtpPort = SMTPPort->text();
  p.smtpName = SMTPName->text();
  p.smtpEmail = SMTPEmail->text();
  p.smtpUser = SMTPUser->text();
  p.smtpPassword = SMTPPassword->text();
  p.smtpAuth = Authentication->isChecked();
  p.smtpMakerServer = chkZENTOR->isChecked();
  p.ftpPassive = FTPPassive->isChecked();
  p.proxyUse = UseProxy->isChecked();
  p.proxyHost = ProxyHost->text();
  p.proxyPort = ProxyPort->text();
  p.httpProxyUse = HUseProxy->isChecked();
  p.httpProxyHost = HProxyHost->text();
  p.httpProxyPort = HProxyPort->text();
  p.httpProxyAccount = HProxyAccount->text();
  p.httpProxyPassword = HProxyPassword->text();
  p.checkForNewVersion = CheckForNew->isChecked();
  p.ztpClient = RadioGroup2->ItemIndex();
  p.ztpMessage = CheckBox1->isChecked();
  p.diagnostics = chkDiagnostics->isChecked();
  p.archiveReminder = chkArchRemain->isChecked();
  p.archiveDays = edtArchiveDays->value();
  p.showDatabase = chkDatabase->isChecked();
  p.errorReports = chkRaport->isChecked();
  p.openTimeOut = Edit1->text();
  return p;
}

// Maps a failed check to the control that can correct it. OKBtnClick uses the result directly, so
// a new checked field needs its own case here; the null at the end is for values outside the list.
QWidget *TParamSysF::FieldWidget(ParamField field) const {
  switch (field) {
  case ParamField::SmtpPort:
    return SMTPPort;
  case ParamField::ProxyPort:
    return ProxyPort;
  case ParamField::HttpProxyPort:
    return HProxyPort;
  case ParamField::OpenTimeOut:
    return Edit1;
  case ParamField::ArchiveDays:
    return edtArchiveDays;
  }
  return nullptr;
}

void TParamSysF::OKBtnClick() {
  // The record is taken once, so what is checked, written and applied is the same set of values
  // even if a handler runs in between.
  const SystemParams p = Values();
  if (const auto bad = CheckSystemParams(p)) {
    QWidget *field = FieldWidget(bad->field);
    // The page of the field first, so that the focus can reach it.
    for (int i = 0; i < PageControl->count(); ++i)
      if (PageControl->widget(i)->isAncestorOf(field))
        PageControl->setCurrentIndex(i);
    ErrorMsg(bad->message);
    // A field of an unused proxy, or of the maker's mail server, is made correctable where it is.
    field->setEnabled(true);
    // The archive days sit in a spin box, for which this cast gives null; it is enabled and
    // focused but has no text selected here.
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
      if (edit->isReadOnly())
        SetEditReadOnly(edit, false, kReadOnlyColour);
      edit->selectAll();
    }
    field->setFocus();
    // Nothing has been written or applied at this point, and the window stays open on the faulty
    // field.
    return;
  }
  try {
    // Written before anything is applied, so that a failed write leaves the running program on its
    // former values.
    WriteSystemParams(settings_, p);
  } catch (...) {
    // The window stays open with the user's values; the handler has shown why.
    ReportException(this);
    return;
  }
  // What acts at once, in the order of the writing.
  if (host_.applyEnterKey)
    host_.applyEnterKey(p.enterMoves);
  ApplySoundSwitches(p.sounds);
  SetHtmlPalette(p.shades);
  ProgramVars &v = Vars();
  // Compared with the running value and not with the one first shown, so the log is closed and
  // opened again only on a real change. If opening fails, the error is reported but the saved
  // values stand and the window still closes with OK.
  if (p.diagnostics != v.DiagnosticsOn) {
    v.DiagnosticsOn = p.diagnostics;
    CloseDiagLog();
    try {
      OpenDiagLog();
    } catch (...) {
      ReportException(this);
    }
  }
  // The time-out is kept as text in the record; the check above has passed by the time it is
  // turned into milliseconds.
  v.OpenRetryPauseMs = OpenTimeOutMs(p);
  if (host_.updateCaption)
    host_.updateCaption();
  accept();
}

// ------------------------------------------------------------------------ shades

void TParamSysF::SetPanelColour(int n, const Rgb &c) {
  // Keeps the stored colour and the painted one together. Changes of a shade go through here, as
  // Values reads colours_ and the user sees only the panel.
  colours_[size_t(n)] = c;
  QPalette pal = Panels[size_t(n)]->palette();
  pal.setColor(QPalette::Window, QColor(c.r, c.g, c.b));
  Panels[size_t(n)]->setPalette(pal);
}

void TParamSysF::ShowShadeLevel(int n) {
  // The panel's colour is the shade the bar works from from now on.
  shadeBase_[size_t(n)] = colours_[size_t(n)];
  // Without the flag, setValue would trigger ApplyShadeLevel, and the colour just set would be
  // replaced by one computed from the bar's level.
  showingLevels_ = true;
  ScrollBars[size_t(n)]->setValue(ShadeLevel(colours_[size_t(n)]));
  showingLevels_ = false;
}

void TParamSysF::ApplyShadeLevel(int n) {
  // The new colour is computed from the base and not from the colour now shown, so the steps of a
  // drag do not add up: moving a bar from 100 to 0 and back to 100 computes from the same base
  // each time. The dz:: prefix is needed because this method hides the free function of the same
  // name.
  SetPanelColour(n, dz::ApplyShadeLevel(shadeBase_[size_t(n)], ScrollBars[size_t(n)]->value()));
}

void TParamSysF::SetButtonClick(int n) {
  const Rgb c = colours_[size_t(n)];
  QColor chosen(c.r, c.g, c.b);
  bool ok = false;
  // A ChooseColour function, when set, stands in for the colour dialog: it gets the present
  // colour, changes it in place and returns whether it was accepted. The dialog reports a cancel
  // through an invalid colour, and then the shade stays as it was.
  if (ChooseColour) {
    ok = ChooseColour(chosen);
  } else {
    const QColor picked = QColorDialog::getColor(chosen, this);
    ok = picked.isValid();
    chosen = picked;
  }
  if (!ok)
    return;
  SetPanelColour(n, Rgb{chosen.red(), chosen.green(), chosen.blue()});
  // Makes the picked colour the new base of the bar, so that later moves start from it.
  ShowShadeLevel(n);
}

void TParamSysF::Button6Click() {
  for (int i = 0; i < 5; ++i) {
    SetPanelColour(i, DefaultShadeColours()[size_t(i)]);
    ShowShadeLevel(i);
  }
  // The common bar returns to its middle silently; otherwise ScrollBar6Change would run and
  // rescale the defaults just set from the remembered levels.
  showingLevels_ = true;
  ScrollBar6->setValue(0);
  showingLevels_ = false;
}

// Takes a snapshot of the five levels when the user starts on the common bar. ScrollBar6Change
// scales from this snapshot, so it has to be taken before the first move.
void TParamSysF::ScrollBar6Enter() {
  for (size_t i = 0; i < 5; ++i)
    rememberedLevels_[i] = ScrollBars[i]->value();
}

// Each move scales the remembered levels and not the last result: going to 10 and then to 20 gives
// the same as going to 20 at once. The bars are first moved silently, then all five colours are
// computed, which also covers a bar whose level did not change and so sent no signal.
void TParamSysF::ScrollBar6Change() {
  showingLevels_ = true;
  for (size_t i = 0; i < 5; ++i)
    ScrollBars[i]->setValue(ScaleShadeLevel(rememberedLevels_[i], ScrollBar6->value()));
  showingLevels_ = false;
  for (int i = 0; i < 5; ++i)
    ApplyShadeLevel(i);
}

// ------------------------------------------------------------------------ other handlers

void TParamSysF::UseProxyClick() {
  ProxyHost->setEnabled(UseProxy->isChecked());
  ProxyPort->setEnabled(UseProxy->isChecked());
}

// Disabling keeps the texts, so switching the proxy off and on again brings back the same entries.
void TParamSysF::HUseProxyClick() {
  for (QLineEdit *e : {HProxyHost, HProxyPort, HProxyAccount, HProxyPassword})
    e->setEnabled(HUseProxy->isChecked());
}

void TParamSysF::chkZENTORClick() {
  SetSmtpReadOnly(chkZENTOR->isChecked());
}

// The edits become read-only and not disabled, so their text can still be selected. A check box
// has no read-only state, so Authentication is disabled instead.
void TParamSysF::SetSmtpReadOnly(bool readOnly) {
  for (QLineEdit *e : {SMTPHost, SMTPPort, SMTPName, SMTPEmail, SMTPUser, SMTPPassword})
    SetEditReadOnly(e, readOnly, kReadOnlyColour);
  Authentication->setEnabled(!readOnly);
}

// Only the visibility changes: the number of days stays in the hidden spin box and is saved with
// the rest.
void TParamSysF::UpdateArchiveDaysVisibility() {
  const bool on = chkArchRemain->isChecked();
  for (QWidget *w : std::initializer_list<QWidget *>{lblArchEvery, edtArchiveDays, lblArchDays})
    w->setVisible(on);
}

// Acts at once and does not wait for OK, so closing the window with Anuluj does not take it back.
void TParamSysF::Button7Click() {
  try {
    if (host_.reenableMessages)
      host_.reenableMessages();
  } catch (...) {
    ReportException(this);
  }
}

void TParamSysF::btnIglowoClick() {
  try {
    // A ShowPinPrintSettings function, when set, replaces the window below. Both ways lie inside
    // the try, so an exception from either is reported here and this window stays open.
    if (ShowPinPrintSettings) {
      ShowPinPrintSettings(this);
      return;
    }
    TfrmIglowo w(settings_, this);
    w.exec();
  } catch (...) {
    ReportException(this);
  }
}

void TParamSysF::keyPressEvent(QKeyEvent *event) {
  // The help key is tried first; a true result means the key is used up and the dialog must not
  // see it.
  if (HelpKey(event, this, kHelpContext))
    return;
  QDialog::keyPressEvent(event);
}

// ErrorKeyDown of the four sound boxes, and the common bar's entry.
bool TParamSysF::eventFilter(QObject *watched, QEvent *event) {
  // The common bar is only watched for the focus and its events go on unchanged. Returning here
  // keeps the key rules below for the sound boxes, so Page Down on the bar does not save.
  if (watched == ScrollBar6) {
    if (event->type() == QEvent::FocusIn)
      ScrollBar6Enter();
    return QDialog::eventFilter(watched, event);
  }
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Escape) {
      reject();
      return true;
    }
    if (key == Qt::Key_PageDown) {
      // Runs the whole OK path with its check, so an error in a field on another tab moves the
      // user to that tab. Returning true keeps the key from the box.
      OKBtnClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

} // namespace dz
