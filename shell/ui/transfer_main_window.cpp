#include "shell/ui/transfer_main_window.h"

#include "data/data_module.h"
#include "data/kdm.h"
#include "data/przdm.h"
#include "data/rdm.h"
#include "data/seed_set.h"
#include "data/table_references.h"
#include "data/tdm.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "platform/error.h"
#include "printing/set_przel.h"
#include "printing/ui/set_przel_window.h"
#include "shell/database_root.h"
#include "shell/form_picture_folder.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

namespace dz {

TPMainF *PMainF = nullptr;

namespace {

const QString kBookkeepingSection = QStringLiteral("Ksiegowanie");
const QString kBookkeepingKey = QStringLiteral("Wspolpraca z");
const QString kDefaultProgramPage = QStringLiteral("https://www.glimor.pl/dezozore/");

QAction *NewItem(QObject *parent, const char *name, const QString &caption) {
  auto *a = new QAction(caption, parent);
  a->setObjectName(QString::fromLatin1(name));
  a->setEnabled(false);
  return a;
}

// The item after `item` in the menu (nullptr at its end).
QAction *ItemAfter(QMenu *menu, QAction *item) {
  const QList<QAction *> items = menu->actions();
  const qsizetype i = items.indexOf(item);
  return i >= 0 && i + 1 < items.size() ? items[i + 1] : nullptr;
}

// The top-level widget of the application with that object name that is on screen.
QWidget *VisibleWindowNamed(const QString &name) {
  if (name.isEmpty())
    return nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName().compare(name, Qt::CaseInsensitive) == 0)
      return w;
  return nullptr;
}

// Only web addresses go to the desktop's opener: the shared settings file must not make it start
// programs or open local files.
bool IsWebPage(const QString &address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

} // namespace

TPMainF::TPMainF(QWidget *parent) : TMainF(parent) {
  setObjectName(QStringLiteral("PMainF"));
  Vars().ClosingDate = QDate();
  SetStyleOption(true);
  HelpContextNo = 30300;
  Slot(RegisterKind::Banki).modal = true;
  Slot(RegisterKind::Tresci).modal = true;
  CreateProgramToolbar();
  CreateProgramMenus();
  // The framework laid its toolbars before this window existed; a user without a layout of his
  // own starts with this program's.
  DefaultToolbars();
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { NoteActiveWindow(); });
}

TPMainF::~TPMainF() {
  // The registers belong to the run, not to any window: they end with the program's window.
  for (RegisterSlot &s : registers_)
    delete s.window.data();
  if (PMainF == this)
    PMainF = nullptr;
}

// ---------------------------------------------------------------- toolbar and menus

void TPMainF::CreateProgramToolbar() {
  auto button = [this](const char *name, const QString &caption, const QString &hint) {
    QAction *a = NewItem(tlbMain, name, caption);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setCheckable(true);
    tlbMain->addAction(a);
    return a;
  };
  PrzelewyBtn = button("PrzelewyBtn", QStringLiteral("&Przelewy"),
                       QStringLiteral("Polecenia przelewów i dowody wpłaty"));
  KontrahenciBtn = button("KontrahenciBtn", QStringLiteral("&Kontrahenci"), QStringLiteral("Kontrahenci"));
  BankiBtn = button("BankiBtn", QStringLiteral("&Banki"), QStringLiteral("Banki"));
  UrzedyBtn = button("UrzedyBtn", QStringLiteral("Urzęd&y"),
                     QStringLiteral("Urzędy skarbowe i inne organy podatkowe"));
  Slot(RegisterKind::Przelewy).button = PrzelewyBtn;
  Slot(RegisterKind::Kontrahenci).button = KontrahenciBtn;
  Slot(RegisterKind::Banki).button = BankiBtn;
  Slot(RegisterKind::Urzedy).button = UrzedyBtn;
}

void TPMainF::CreateProgramMenus() {
  // "&Zbiory"
  miWeryfikacjaSpojnosci =
      NewItem(mnuNarzedzia, "miWeryfikacjaSpojnosci", QStringLiteral("Weryfikacja &spójności danych"));
  miWeryfikacjaSpojnosci->setVisible(false);
  mnuNarzedzia->insertAction(ItemAfter(mnuNarzedzia, miWeryfikacja), miWeryfikacjaSpojnosci);

  mnuImport = new QMenu(QStringLiteral("&Import danych"), mnuZbiory);
  mnuImport->setObjectName(QStringLiteral("mnuImport"));
  miImport = mnuImport->menuAction();
  miImport->setObjectName(QStringLiteral("miImport"));
  PrzelewyzprogramuGlimorPaceKadry1 = NewItem(mnuImport, "PrzelewyzprogramuGlimorPaceKadry1",
                                              QStringLiteral("&Przelewy z programu glimorPłace"));
  mnuImport->addAction(PrzelewyzprogramuGlimorPaceKadry1);
  // Above the separator that closes the menu's data part ("&Zamknij" follows it).
  const QList<QAction *> zbiory = mnuZbiory->actions();
  const qsizetype closeAt = zbiory.indexOf(miZamknij);
  QAction *before = closeAt > 0 && zbiory[closeAt - 1]->isSeparator() ? zbiory[closeAt - 1] : miZamknij;
  mnuZbiory->insertMenu(before, mnuImport);
  miImport->setEnabled(false);

  // "&Okna"
  auto window = [this](const char *name, const QString &caption) {
    QAction *a = NewItem(mnuOkna, name, caption);
    mnuOkna->addAction(a);
    return a;
  };
  miOknaPrzelewy = window("miOknaPrzelewy", QStringLiteral("&Przelewy"));
  miOknaKontrahenci = window("miOknaKontrahenci", QStringLiteral("&Kontrahenci"));
  miOknaUrzedy = window("miOknaUrzedy", QStringLiteral("&Urzędy skarbowe"));
  miOknaBanki = window("miOknaBanki", QStringLiteral("&Banki"));
  Slot(RegisterKind::Przelewy).items = {PrzelewyBtn, miOknaPrzelewy};
  Slot(RegisterKind::Kontrahenci).items = {KontrahenciBtn, miOknaKontrahenci};
  Slot(RegisterKind::Urzedy).items = {UrzedyBtn, miOknaUrzedy};
  Slot(RegisterKind::Banki).items = {BankiBtn, miOknaBanki};

  // "Raporty"
  miDokumentySeparator = mnuRaporty->addSeparator();
  mnuDokumenty = mnuRaporty->addMenu(QStringLiteral("&Dokumenty własne"));
  mnuDokumenty->setObjectName(QStringLiteral("mnuDokumenty"));
  miDokumenty = mnuDokumenty->menuAction();
  // The items follow the template variants offered in menus, which the manager may have changed.
  connect(mnuDokumenty, &QMenu::aboutToShow, this, [this] { PrepareDocumentItems(); });
  miDokumenty->setObjectName(QStringLiteral("miDokumenty"));
  miDokumentySeparator->setVisible(false);
  miDokumenty->setVisible(false);

  // "&Ustawienia"
  miDaty->setVisible(true);
  mnuUstawienia->insertSeparator(ItemAfter(mnuUstawienia, miDaty));
  miParametry->setText(QStringLiteral("&Środowisko"));
  QAction *afterParametry = ItemAfter(mnuUstawienia, miParametry);
  miUstPrzelewy = NewItem(mnuUstawienia, "miUstPrzelewy", QStringLiteral("&Przelewy"));
  miMakietyDokumentow = NewItem(mnuUstawienia, "miMakietyDokumentow", QStringLiteral("&Makiety dokumentów"));
  mnuUstawienia->insertAction(afterParametry, miUstPrzelewy);
  ConnectItem(miUstPrzelewy, [this] { miUstPrzelewyClick(); });
  mnuUstawienia->insertAction(afterParametry, miMakietyDokumentow);
  mnuKsiegowanie = new QMenu(QStringLiteral("&Księgowanie"), mnuUstawienia);
  mnuKsiegowanie->setObjectName(QStringLiteral("mnuKsiegowanie"));
  miKsiegowanie = mnuKsiegowanie->menuAction();
  miKsiegowanie->setObjectName(QStringLiteral("miKsiegowanie"));
  mnuUstawienia->insertMenu(afterParametry, mnuKsiegowanie);
  bookkeepingGroup_ = new QActionGroup(this);
  // None of the four is checked while the stored code names none of them.
  bookkeepingGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  auto radio = [this](const char *name, const QString &caption, void (TPMainF::*click)()) {
    QAction *a = NewItem(mnuKsiegowanie, name, caption);
    a->setCheckable(true);
    bookkeepingGroup_->addAction(a);
    mnuKsiegowanie->addAction(a);
    ConnectItem(a, [this, click] { (this->*click)(); });
    // Reached only through "&Księgowanie", which the rights enable.
    a->setEnabled(true);
    return a;
  };
  GKS = radio("GKS", QStringLiteral("ZENTOR / Glimor &Księga (Księga Przychodów i Rozchodów)"),
              &TPMainF::GKSClick);
  GKSEw = radio("GKSEw", QStringLiteral("ZENTOR / Glimor Księga (Ewidencja Przychodów - &Ryczałt)"),
                &TPMainF::GKSEwClick);
  GLFK =
      radio("GLFK", QStringLiteral("ZENTOR / Glimor &FK (System Finansowo-Księgowy)"), &TPMainF::GLFKClick);
  YumaFK = radio("YumaFK", QStringLiteral("&Yuma / FK"), &TPMainF::YumaFKClick);
  // The default choice until a database's own is read: a database stamped before that (a new one)
  // gets it, not an empty choice.
  GKS->setChecked(true);
  // Checkable on its own, outside the radio group.
  PikFK = NewItem(mnuKsiegowanie, "PikFK", QStringLiteral("&PIK / FK"));
  PikFK->setCheckable(true);
  mnuKsiegowanie->addAction(PikFK);
  ConnectItem(PikFK, [this] { PikFKClick(); });
  PikFK->setEnabled(true);

  // "Po&moc"
  miSzybkiStart->setVisible(false);
  ConnectItem(miStronaWInternecie, [this] { miStronaWInternecieClick(); });
  SetItemEnabled(miStronaWInternecie, true);
}

void TPMainF::DefaultToolbars() {
  // The framework lays the toolbars in one row with the combined one right after the main buttons;
  // this program shows it there.
  TMainF::DefaultToolbars();
  tlbFirmsUsers->show();
  miFirmsUsers->setChecked(true);
  FormResize();
}

void TPMainF::showEvent(QShowEvent *event) {
  TMainF::showEvent(event);
  if (programShown_)
    return;
  programShown_ = true;
  if (StartFailed)
    return;
  MoveFormPictures();
  BuildDocumentsMenu();
  // The combined toolbar takes the place of these two.
  for (QToolBar *bar : {tlbUsers, tlbFirms}) {
    bar->hide();
    bar->toggleViewAction()->setVisible(false);
  }
  for (QAction *item : {miUsers, miFirms})
    if (item != nullptr)
      item->setVisible(false);
}

// ---------------------------------------------------------------- registers

QString TPMainF::RegisterTableName(RegisterKind kind) {
  switch (kind) {
  case RegisterKind::Przelewy:
    return QStringLiteral("NPrzelew.DB");
  case RegisterKind::Kontrahenci:
    return QStringLiteral("KONTRAH.DB");
  case RegisterKind::Urzedy:
    return QStringLiteral("URZSKARB.DB");
  case RegisterKind::Banki:
    return QStringLiteral("BANK.DB");
  case RegisterKind::Tresci:
    return QStringLiteral("Tresc.DB");
  }
  return {};
}

void TPMainF::SetRegisterFactory(RegisterKind kind, RegisterFactory factory) {
  RegisterSlot &s = Slot(kind);
  const bool connected = bool(s.factory);
  s.factory = std::move(factory);
  if (connected || !s.factory)
    return;
  for (QAction *item : s.items)
    ConnectItem(item, [this, kind] { OpenRegister(kind); });
}

bool TPMainF::HasRegisterFactory(RegisterKind kind) const {
  return bool(Slot(kind).factory);
}

ListWindow *TPMainF::RegisterWindow(RegisterKind kind) const {
  const RegisterSlot &s = Slot(kind);
  return s.window ? s.list : nullptr;
}

void TPMainF::PrzelewyClick() {
  OpenRegister(RegisterKind::Przelewy);
}

void TPMainF::SetPayrollImport(std::function<void()> run) {
  payrollImport_ = std::move(run);
  if (payrollImport_ && !ItemHasHandler(PrzelewyzprogramuGlimorPaceKadry1)) {
    ConnectItem(PrzelewyzprogramuGlimorPaceKadry1, [this] { PrzelewyzprogramuGlimorPaceKadry1Click(); });
    // Reached only through "&Import danych", which the rights enable.
    PrzelewyzprogramuGlimorPaceKadry1->setEnabled(true);
  }
  UpdateImportMenu(DatabaseBroken);
}

void TPMainF::SetTemplateManager(std::function<void()> show) {
  templateManager_ = std::move(show);
  if (templateManager_ && !ItemHasHandler(miMakietyDokumentow))
    ConnectItem(miMakietyDokumentow, [this] { miMakietyDokumentowClick(); });
  UpdateSettingsMenus();
}

void TPMainF::miMakietyDokumentowClick() {
  if (!templateManager_)
    return;
  // The manager rewrites the templates every copy of the program reads.
  RunUnderExclusiveUse(templateManager_);
}

void TPMainF::UpdateImportMenu(bool broken) {
  miImport->setEnabled(bool(payrollImport_) && !broken && GroupRight(QStringLiteral("NA_EI")) &&
                       ItemHasHandler(PrzelewyzprogramuGlimorPaceKadry1));
}

void TPMainF::PrzelewyzprogramuGlimorPaceKadry1Click() {
  if (payrollImport_)
    payrollImport_();
}

void TPMainF::KontrahenciClick() {
  OpenRegister(RegisterKind::Kontrahenci);
}

void TPMainF::UrzedyBtnClick() {
  OpenRegister(RegisterKind::Urzedy);
}

void TPMainF::BankiClick() {
  OpenRegister(RegisterKind::Banki);
}

void TPMainF::TresciClick() {
  // The titles belong to a firm: without a current one there is nothing to show.
  if (Vars().FirmNo < 1)
    throw Abort();
  OpenRegister(RegisterKind::Tresci);
}

ListWindow *TPMainF::EnsureRegisterWindow(RegisterKind kind) {
  RegisterSlot &s = Slot(kind);
  if (s.window)
    return s.list;
  s.list = nullptr;
  if (!s.factory)
    return nullptr;
  ListWindow *list = s.factory();
  if (list == nullptr || list->Widget() == nullptr)
    return nullptr;
  s.list = list;
  s.window = list->Widget();
  s.window->installEventFilter(this);
  return list;
}

void TPMainF::FreeRegisterWindow(RegisterKind kind) {
  RegisterSlot &s = Slot(kind);
  QWidget *w = s.window.data();
  s.window.clear();
  s.list = nullptr;
  if (s.modalLoop != nullptr)
    s.modalLoop->quit();
  delete w;
  if (s.button != nullptr)
    s.button->setChecked(false);
}

void TPMainF::SyncRegisterButton(RegisterKind kind) {
  RegisterSlot &s = Slot(kind);
  if (s.button != nullptr)
    s.button->setChecked(s.window && s.window->isVisible());
}

// Modeless registers toggle: a hidden one is shown, one behind another window comes forward, and
// the one that was active before the click is closed. The modal ones are shown for browsing and
// return when closed. A window whose opening failed is freed, so the next click makes it afresh.
void TPMainF::OpenRegister(RegisterKind kind, const std::function<void(ListWindow &)> &atOpen) {
  if (CheckForcedLogout())
    return;
  RegisterSlot &s = Slot(kind);
  if (s.button != nullptr)
    s.button->setChecked(false);
  ListWindow *list = EnsureRegisterWindow(kind);
  if (list == nullptr)
    return;
  QWidget *w = s.window.data();
  if (w->isVisible()) {
    if (!s.modal && (w == lastActive_ || QApplication::activeWindow() == w)) {
      w->close();
    } else {
      w->raise();
      w->activateWindow();
    }
    SyncRegisterButton(kind);
    return;
  }
  if (s.modal)
    w->setWindowModality(Qt::ApplicationModal);
  w->show();
  if (list->OpeningFailed()) {
    FreeRegisterWindow(kind);
    return;
  }
  w->raise();
  w->activateWindow();
  SyncRegisterButton(kind);
  if (atOpen)
    atOpen(*list);
  if (!s.modal)
    return;
  QEventLoop loop;
  s.modalLoop = &loop;
  if (s.window && s.window->isVisible())
    loop.exec(QEventLoop::DialogExec);
  s.modalLoop = nullptr;
  SyncRegisterButton(kind);
}

bool TPMainF::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Show || type == QEvent::Hide) {
    for (RegisterSlot &s : registers_) {
      if (s.window.data() != watched)
        continue;
      if (s.button != nullptr)
        s.button->setChecked(type == QEvent::Show);
      if (type == QEvent::Hide && s.modalLoop != nullptr)
        s.modalLoop->quit();
    }
  }
  return TMainF::eventFilter(watched, event);
}

void TPMainF::NoteActiveWindow() {
  QWidget *w = QApplication::activeWindow();
  if (w == nullptr || w == this || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
    return;
  lastActive_ = w;
}

void TPMainF::ReopenSavedWindows() {
  IniFile *ini = settings().UserIni();
  if (ini == nullptr)
    return;
  const IniDocument doc = ini->Read();
  const QStringList keys = doc.Keys(QStringLiteral("ActiveForms"));
  for (RegisterKind kind :
       {RegisterKind::Przelewy, RegisterKind::Kontrahenci, RegisterKind::Urzedy, RegisterKind::Banki}) {
    const QString table = RegisterTableName(kind);
    if (!keys.contains(table, Qt::CaseInsensitive))
      continue;
    const int id =
        ini::ParseInteger(doc.Value(QStringLiteral("ActiveFormsIde"), table).value_or(QString())).value_or(0);
    // One window that does not come back must not keep the others away.
    try {
      OpenRegister(kind, [id](ListWindow &list) {
        if (ZTable *t = list.Table(); t != nullptr && t->isOpen())
          t->locate(QStringLiteral("@I"), id);
      });
    } catch (...) {
    }
  }
  if (QWidget *focus = VisibleWindowNamed(
          doc.Value(QStringLiteral("ActiveForms"), QStringLiteral("HasFocus")).value_or(QString()))) {
    focus->raise();
    focus->activateWindow();
  }
}

// ---------------------------------------------------------------- book-keeping program

void TPMainF::CheckBookkeepingItem(QAction *item) {
  item->setChecked(true);
}

void TPMainF::GKSClick() {
  CheckBookkeepingItem(GKS);
}

void TPMainF::GKSEwClick() {
  CheckBookkeepingItem(GKSEw);
}

void TPMainF::GLFKClick() {
  CheckBookkeepingItem(GLFK);
}

void TPMainF::YumaFKClick() {
  CheckBookkeepingItem(YumaFK);
}

void TPMainF::PikFKClick() {
  CheckBookkeepingItem(PikFK);
}

void TPMainF::ReadBookkeepingChoice(bool /*iniOpen*/) {
  // program.ini is read afresh at every call, open or not.
  const QString code =
      settings().ReadProgramString(kBookkeepingSection, kBookkeepingKey, QStringLiteral("GKS"));
  for (QAction *item : {GKS, GKSEw, GLFK, YumaFK})
    item->setChecked(item->objectName() == code);
}

void TPMainF::SaveBookkeepingChoice() {
  QString code;
  for (QAction *item : {GKS, GKSEw, GLFK, YumaFK})
    if (item->isChecked()) {
      code = item->objectName();
      break;
    }
  settings().WriteProgramString(kBookkeepingSection, kBookkeepingKey, code);
}

// ---------------------------------------------------------------- transfer configuration

void TPMainF::miUstPrzelewyClick() {
  // The item's enabled state is no check of the right: the window checks it again.
  if (RightsReadable() && !GroupRight(QStringLiteral("NA_PS"))) {
    ErrorMsg(QStringLiteral("Nie masz praw do zmiany ustawień przelewów"));
    return;
  }
  SetPrzelHooks hooks;
  hooks.reloadProgramChoices = [this] { ReloadProgramChoices(false); };
  hooks.clearWindowSettings = [this](const QString &section, int userNo) {
    ClearWindowSettings(section, userNo);
  };
  hooks.transferChoicesChanged = [this] {
    if (ListWindow *transfers = RegisterWindow(RegisterKind::Przelewy))
      if (ZTable *t = transfers->Table(); t != nullptr && t->OwnerWindow != nullptr)
        t->Notify(UM_PRINTSETTINGSCHANGED);
  };
  hooks.users = DM ? &DM->UserT : nullptr;
  TSetPrzelF window(settings(), std::move(hooks), this);
  window.exec();
}

// ---------------------------------------------------------------- own documents, pictures, web

void TPMainF::BuildDocumentsMenu() {
  mnuDokumenty->clear();
  const QList<OwnDocument> documents = Vars().MainDir.isEmpty()
                                           ? QList<OwnDocument>()
                                           : MainWindowDocuments(IniFile(DocumentIniPath()).Read());
  for (const OwnDocument &d : documents) {
    QAction *item = NewItem(mnuDokumenty, "", d.name);
    item->setObjectName(QStringLiteral("Dokument%1").arg(d.number));
    item->setData(d.number);
    mnuDokumenty->addAction(item);
  }
  PrepareDocumentItems();
  miDokumenty->setVisible(!documents.isEmpty());
  miDokumentySeparator->setVisible(!documents.isEmpty());
}

void TPMainF::MoveFormPictures() {
  const QString root = Vars().MainDir;
  // A folder that is no database (a new one refused at the start) is left exactly as it was, so
  // that the next start offers the database again.
  if (root.isEmpty() || !HasDatabaseStructure(root))
    return;
  // Pictures left where they are are found again at the next start; nothing else depends on it.
  dz::MoveFormPictures(JoinPath(root, QStringLiteral("BIN")), JoinPath(root, QStringLiteral("IMAGES")));
  // Pictures of the forms the database lacks come from the program's seed; a copy that failed is
  // tried again at the next start.
  dz::AddMissingFormPictures(SeedDirectory(), ResolvePathNoCase(root, QStringLiteral("IMAGES")));
}

QString TPMainF::ProgramWebPage() const {
  const QString page = const_cast<TPMainF *>(this)->settings().ReadProgramString(
      Vars().GeneralSection, QStringLiteral("StronaProgramu"), kDefaultProgramPage);
  return IsWebPage(page) ? QUrl(page.trimmed()).toString() : kDefaultProgramPage;
}

void TPMainF::miStronaWInternecieClick() {
  for (const QString &page : {MakerWebPage(), ProgramWebPage()})
    if (!QDesktopServices::openUrl(QUrl(page))) {
      ErrorMsg(QStringLiteral("Nie można otworzyć strony ") + page +
               QStringLiteral(" – nie znaleziono przeglądarki internetowej."));
      return;
    }
}

// ---------------------------------------------------------------- framework operations

void TPMainF::RegisterReferences() {
  if (DatabaseBroken || DM == nullptr || RDM == nullptr)
    return;
  ZTable *const tables[] = {&DM->FirmT, &DM->UrzSkarbT, &DM->BankAccT, &DM->BankT, &DM->UserT, &RDM->RightsT};
  const auto table = [&](const QString &name) -> ZTable * {
    for (ZTable *t : tables)
      if (t->tableName().compare(name, Qt::CaseInsensitive) == 0)
        return t;
    return nullptr;
  };
  // The same list orders the conversion of an earlier version's tables.
  for (const TableReference &ref : ProgramTableReferences()) {
    ZTable *detail = table(ref.detailTable), *master = table(ref.masterTable);
    if (detail == nullptr || master == nullptr)
      continue;
    bool bound = false;
    for (const TRIItem &r : detail->References())
      bound = bound || (r.master == master && r.detailField == ref.detailField);
    if (!bound)
      detail->AddReference(ref.detailField, ref.masterField, *master);
  }
}

bool TPMainF::RightsReadable() const {
  return !DatabaseBroken && Vars().UserNo > 0;
}

// The main buttons, and the windows menu with them: never with a broken database; by the group's
// rights once a user's rights can be read.
void TPMainF::UpdateRegisterItems(bool broken) {
  const bool rights = RightsReadable();
  const std::pair<QAction *, const char *> buttons[] = {
      {PrzelewyBtn, "GO_PZ"}, {KontrahenciBtn, "GO_KO"}, {UrzedyBtn, "GO_US"}, {BankiBtn, "GO_BA"}};
  for (const auto &[button, column] : buttons)
    SetItemEnabled(button, !broken && (!rights || GroupRight(QString::fromLatin1(column))));
  for (RegisterSlot &s : registers_)
    if (s.button != nullptr)
      for (QAction *item : s.items)
        if (item != s.button)
          SetItemEnabled(item, s.button->isEnabled());
}

void TPMainF::UpdateMenus(bool broken) {
  // A submenu is only as usable as its items: the payroll import once the program installed it.
  UpdateImportMenu(broken);
  UpdateRegisterItems(broken);
  TMainF::UpdateMenus(broken);
}

void TPMainF::UpdateSettingsMenus() {
  TMainF::UpdateSettingsMenus();
  if (!RightsReadable())
    return;
  auto right = [this](const char *column) { return GroupRight(QString::fromLatin1(column)); };
  UpdateRegisterItems(DatabaseBroken);
  if (tlbFirmaBis != nullptr)
    tlbFirmaBis->setEnabled(right("GO_FI") && bool(FirmsWindowFactory));
  const bool settingsRight = right("NA_PS");
  for (QAction *item : {miParametry, miUstPrzelewy, miMakietyDokumentow})
    SetItemEnabled(item, settingsRight);
  miKsiegowanie->setEnabled(settingsRight);
  SetItemEnabled(miStaraArchiwizacja, right("NA_AR"));
  miNarzedzia->setEnabled(right("NA_NA") || WrongDatabaseFolder);
}

void TPMainF::FirmChanged() {
  TMainF::FirmChanged();
  if (KDM)
    KDM->CloseTables();
  if (PrzDM)
    PrzDM->CloseTables();
  // The firm tables of every data module reopen in the new firm's folder.
  const QString common = ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN"));
  for (DataModule *module : DataModules())
    for (Dataset *ds : module->Components())
      if (ds->isOpen() && ds->database() != nullptr && !SamePath(ds->database()->folder(), common))
        ds->close();
  // A start without a firm loads the templates with the first firm chosen.
  if (Vars().FirmNo > 0)
    LoadTemplates();
}

void TPMainF::WorkingDateChanged() {
  TMainF::WorkingDateChanged();
  if (ListWindow *transfers = RegisterWindow(RegisterKind::Przelewy))
    transfers->RefreshPeriod();
}

void TPMainF::SetCurrentUser(int userNo) {
  TMainF::SetCurrentUser(userNo);
  ReadTemplateFontKeys();
  ProgramVars &v = Vars();
  // Without a stored date (or with one that is no date) the closing date stays as it is.
  const QString stored =
      settings().ReadUserString(QStringLiteral("Daty"), QStringLiteral("mainCloseDate"), 1, {});
  if (!stored.isEmpty()) {
    try {
      v.ClosingDate = StrToDateDMY(stored);
    } catch (const Error &) {
    }
  }
  const UserGroupInfo group = Data().GroupOf(v.UserNo);
  const QDate today = QDate::currentDate();
  // The lag only ever moves the closing date forward: a period once closed stays closed.
  if (!group.mayClose && v.CloseDateLag > 0 && (v.ClosingDate.isNull() || today > v.ClosingDate)) {
    const QDate lagged = today.addDays(-v.CloseDateLag);
    if (v.ClosingDate.isNull() || lagged > v.ClosingDate)
      v.ClosingDate = lagged;
  }
}

void TPMainF::BeforeSessionOpen() {
  const QString seed = SeedDirectory();
  const QString bin = ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN"));
  if (!seed.isEmpty() && QFileInfo(bin).isDir())
    InstallDefaultProgramIni(seed, bin);
}

} // namespace dz
