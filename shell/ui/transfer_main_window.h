// TPMainF: this program's main window over the framework TMainF. It adds the buttons and menu items
// that open the program's registers (transfers, contractors, tax offices, banks), the choice of the
// book-keeping program that receives bookings, the menu of the user's own documents, and it fills
// the framework's virtual operations: reference relations, the windows reopened at start, the rights
// that enable its buttons.
//
// The register windows are made by factories the program installs once each register exists; a
// button or item of a register without a factory has no handler and so stays disabled.
#pragma once

#include "lists/own_documents.h"
#include "lists/ui/list_window.h"
#include "shell/ui/main_window.h"

#include <QPointer>

#include <array>
#include <functional>

class QActionGroup;
class QEventLoop;

namespace dz {

// The registers the main window opens.
enum class RegisterKind { Przelewy, Kontrahenci, Urzedy, Banki, Tresci };

class TPMainF : public TMainF {
  Q_OBJECT
public:
  explicit TPMainF(QWidget *parent = nullptr);
  ~TPMainF() override;

  // ---- registers
  using RegisterFactory = std::function<ListWindow *()>;
  // Installs the maker of a register's window; from then on its buttons and items have a handler.
  void SetRegisterFactory(RegisterKind kind, RegisterFactory factory);
  bool HasRegisterFactory(RegisterKind kind) const;
  // The register's window while it exists.
  ListWindow *RegisterWindow(RegisterKind kind) const;
  // The table a register shows, as the recorded windows name it.
  static QString RegisterTableName(RegisterKind kind);

  void PrzelewyClick();
  void KontrahenciClick();
  void UrzedyBtnClick();
  void UrzSkarbClick() { UrzedyBtnClick(); }
  void BankiClick();
  void TresciClick();
  // "&Ustawienia" → "Przelewy": the transfer configuration window, modal.
  void miUstPrzelewyClick();
  // "&Import danych" → "&Przelewy z programu glimorPłace": what it runs is installed by the program
  // (it opens NPrzelew.DB and shows the import dialog); until then the item has no handler.
  void SetPayrollImport(std::function<void()> run);
  // "&Ustawienia" -> "Makiety dokumentów": the template manager the program installs, shown modally
  // while the program holds sole use of the database; until then the item has no handler.
  void SetTemplateManager(std::function<void()> show);
  void miMakietyDokumentowClick();
  void PrzelewyzprogramuGlimorPaceKadry1Click();

  // ---- book-keeping program
  void GKSClick();
  void GKSEwClick();
  void GLFKClick();
  void YumaFKClick();
  void PikFKClick();

  // ---- document templates (transfer_main_window_templates.cpp)
  // What the program installs: making and freeing the template registry, printing a document by
  // its number, and preparing a document's menu item (its template variants, or the print as its
  // click). Without them the templates are not loaded and the own documents' items do nothing.
  std::function<void()> TemplatesLoader, TemplatesFreer;
  std::function<void(int number)> DocumentPrinter;
  std::function<void(QAction *item, int number, std::function<void()> print)> DocumentItemPreparer;
  // Once until freed: the registry of the current database.
  void LoadTemplates() override;
  void FreeTemplates() override;
  bool TemplatesLoaded() const { return templatesLoaded_; }
  // An own document of the main menu printed ("Błąd wydruku dokumentu." before a failure's text).
  void PrintOwnDocument(int number);
  // The "ZML" font keys of the user who became current, read with their defaults and written back.
  void ReadTemplateFontKeys();

  // ---- own documents and start-time housekeeping
  void BuildDocumentsMenu();
  void MoveFormPictures();
  void miStronaWInternecieClick();
  // The program's own web page (program.ini, section "Ogólne", key "StronaProgramu"); the maker's
  // is the framework's MakerWebPage.
  QString ProgramWebPage() const;

  // The closing date of the user who logs on: his own, moved up to today less his group's lag when
  // the group may not manage it.
  void SetCurrentUser(int userNo) override;
  QComboBox *UserComboBox() override { return UserComboBis; }
  // The recorded transfer, contractor, tax-office and bank registers, at their rows.
  void ReopenSavedWindows() override;
  // After a conversion (and a restore of converted data): the print advice back on, the banks and
  // tax offices from their dictionaries, the default window layouts and toolbars, and the report
  // columns of data up to version 3.30 (transfer_main_window_conversion.cpp).
  void AfterConversion() override;
  void AfterRestore() override;

  // Toolbar buttons.
  QAction *PrzelewyBtn = nullptr;
  QAction *KontrahenciBtn = nullptr;
  QAction *BankiBtn = nullptr;
  QAction *UrzedyBtn = nullptr;
  // Menu items of this program.
  QAction *miWeryfikacjaSpojnosci = nullptr;
  QMenu *mnuImport = nullptr;
  QAction *miImport = nullptr; // "&Import danych"
  QAction *PrzelewyzprogramuGlimorPaceKadry1 = nullptr;
  QAction *miOknaPrzelewy = nullptr;
  QAction *miOknaKontrahenci = nullptr;
  QAction *miOknaUrzedy = nullptr;
  QAction *miOknaBanki = nullptr;
  QAction *miDokumentySeparator = nullptr;
  QMenu *mnuDokumenty = nullptr;
  QAction *miDokumenty = nullptr; // "&Dokumenty własne"
  QAction *miUstPrzelewy = nullptr;
  QAction *miMakietyDokumentow = nullptr;
  QMenu *mnuKsiegowanie = nullptr;
  QAction *miKsiegowanie = nullptr;
  QAction *GKS = nullptr;
  QAction *GKSEw = nullptr;
  QAction *GLFK = nullptr;
  QAction *YumaFK = nullptr;
  QAction *PikFK = nullptr;

protected:
  // The templates are loaded after the first logon with a firm and freed when the database closes.
  void AfterLogin() override;
  void OpenDatabase(int mode, int logonKind) override;
  void RegisterReferences() override;
  // A database without its program.ini gets the default one.
  void BeforeSessionOpen() override;
  void ReadBookkeepingChoice(bool iniOpen) override;
  void SaveBookkeepingChoice() override;
  void UpdateMenus(bool broken) override;
  void UpdateSettingsMenus() override;
  void FirmChanged() override;
  void WorkingDateChanged() override;
  void DefaultToolbars() override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct RegisterSlot {
    RegisterFactory factory;
    QPointer<QWidget> window;
    ListWindow *list = nullptr; // the window's interface while window lives
    QAction *button = nullptr;  // its toolbar button, down while the window is shown
    QList<QAction *> items;     // everything that opens it
    bool modal = false;
    QEventLoop *modalLoop = nullptr; // while a modal register is shown
  };

  void CreateProgramToolbar();
  void CreateProgramMenus();
  RegisterSlot &Slot(RegisterKind kind) { return registers_[size_t(kind)]; }
  const RegisterSlot &Slot(RegisterKind kind) const { return registers_[size_t(kind)]; }
  // Opens, focuses or closes a register (see OpenRegister in the source); atOpen runs on a window
  // just shown, before a modal one takes over.
  void OpenRegister(RegisterKind kind, const std::function<void(ListWindow &)> &atOpen = {});
  // Creates the register's window once; nullptr when there is no factory or it made none.
  ListWindow *EnsureRegisterWindow(RegisterKind kind);
  void FreeRegisterWindow(RegisterKind kind);
  void SyncRegisterButton(RegisterKind kind);
  void UpdateRegisterItems(bool broken);
  bool RightsReadable() const;
  void UpdateImportMenu(bool broken);
  std::function<void()> payrollImport_;
  std::function<void()> templateManager_;
  void CheckBookkeepingItem(QAction *item);
  void AfterDataReplaced(bool restore, const QString &dataVersion);
  void NoteActiveWindow();

  std::array<RegisterSlot, 5> registers_;
  QActionGroup *bookkeepingGroup_ = nullptr;
  // The window that was active before the main window took the focus.
  QPointer<QWidget> lastActive_;
  bool programShown_ = false;
  bool templatesLoaded_ = false;
  void PrepareDocumentItems();
};

// The program's main window.
extern TPMainF *PMainF;

} // namespace dz
