// TPrintOpsF "Parametry wydruku": edits the print parameters of one transfer kind (a
// TPrintPrzelCfg the caller owns) and saves them on OK. It owns the narrow part's options dialog
// and, during EditConfig, the three coordinate editors. One instance serves the run (PrintOpsF),
// made by its first user; every call loads its controls from the given configuration.
#pragma once

#include "printing/print_ops.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace dz {

class Settings;
class TCoordsF;
class TNarrowOpsF;
class TPrintPrzelCfg;

// A group of radio buttons read and set by item index.
struct ItemGroup {
  QGroupBox *box = nullptr;
  QButtonGroup *buttons = nullptr;
  int ItemIndex() const;
  void SetItemIndex(int index);
};

class TPrintOpsF : public QDialog {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 180600;

  // The flag "ShowPrintConfigMessage" goes to the logged-on user's file of `settings`.
  explicit TPrintOpsF(Settings &settings, QWidget *parent = nullptr);
  ~TPrintOpsF() override;

  // The program's one instance, made at its first use.
  static TPrintOpsF *Instance(Settings &settings);

  // Whether the current firm keeps full books (the "Konto" groups); by default the central data
  // module's answer.
  std::function<bool()> FirmKeepsFullBooks;

  // Shows the dialog modally for the configuration: OK changes and saves it, anything else leaves
  // it as it was (but "Do&myślne parametry" has deleted the stored keys at once).
  int EditConfig(int kind, TPrintPrzelCfg &cfg);
  void LoadControls();
  void StoreControls();
  // What the controls hold now, and back.
  PrintOpsValues Values() const;
  void SetValues(const PrintOpsValues &values);

  // The coordinate editor of an overprint layout while EditConfig runs (else nullptr).
  TCoordsF *CoordsEditor(int layout) const;
  TNarrowOpsF *NarrowOps() const { return narrow_; }

  QComboBox *TypWydruku = nullptr;
  QRadioButton *RecznyRadioButton = nullptr;
  QRadioButton *MaszynowyRadioButton = nullptr;
  QTabWidget *PageControl = nullptr;
  QWidget *PelnyWydruk = nullptr;
  QWidget *Nadruk = nullptr;
  QWidget *Common = nullptr;
  ItemGroup KolorFormGroup;
  ItemGroup rgOdcien;
  QSpinBox *spinMargines = nullptr;
  QCheckBox *ABCDBox = nullptr;
  ItemGroup WPAlwaysBox;
  QCheckBox *NWPAlwaysBox = nullptr;
  QCheckBox *NPrintPLNBox = nullptr;
  ItemGroup PUklad;
  ItemGroup Uklad;
  ItemGroup RachunekZUS;
  QGroupBox *LiteryBox = nullptr;
  // Full-print parts in the order BO, O, Z, BZ.
  std::array<QComboBox *, 4> Litery{};
  std::array<QCheckBox *, 4> PrintParts{}; // PrintBO, PrintO, PrintZ, PrintBZ
  std::array<QCheckBox *, 4> DateParts{};  // DateBo, DateO, DateZ, DateBZ
  std::array<QCheckBox *, 4> KontoParts{}; // KontoBo, KontoO, KontoZ, KontoBZ
  QGroupBox *WydrukKontoBox = nullptr;
  // Overprint parts 1 … 4.
  std::array<QCheckBox *, 4> Print{};
  std::array<QCheckBox *, 4> Date{};
  std::array<QCheckBox *, 4> Konto{};
  QGroupBox *NadrukKontoBox = nullptr;
  std::array<QWidget *, 3> Panels{}; // Panel_4, Panel_2_2, Panel_4_2
  QCheckBox *IBANPrintSpaceRecznyOdb = nullptr;
  QCheckBox *IBANPrintSpaceRecznyZlec = nullptr;
  QLineEdit *FormatReczny = nullptr;
  QLineEdit *FormatMaszynowy = nullptr;
  ItemGroup SlownieBox;
  QPushButton *CoordsBtn = nullptr; // "&Współrzędne formularza"
  QPushButton *NarrowBtn = nullptr; // "Opcje wąskiego odcinka"
  QPushButton *DefaultBtn = nullptr;
  QPushButton *CancelBtn = nullptr;
  QPushButton *OkBtn = nullptr;

  void CoordsBtnClick();
  void NarrowBtnClick();
  void DefaultBtnClick();
  void OkBtnClick();

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  void ApplyShowRules();
  QWidget *BuildFullTab();
  QWidget *BuildOverprintTab();
  QWidget *BuildCommonTab();

  Settings &settings_;
  TPrintPrzelCfg *cfg_ = nullptr;
  TNarrowOpsF *narrow_ = nullptr;
  std::array<TCoordsF *, 3> coords_{};
  // The coordinates while no editor exists.
  std::array<CoordsValues, 3> coordsKept_{};
  bool fullBooks_ = false;
  bool loading_ = false;
  int shownType_ = -1; // the print type whose tab was brought forward last
};

// The program's parameter dialog (nullptr before its first use).
TPrintOpsF *PrintOpsF();

} // namespace dz
