// TChangeColsDlg: "Kolumny okna …", the choice of the fields a list shows as grid columns, their
// order and look (caption, width, alignment, font, background), and the owner window's bounds.
// The dialog edits in-memory copies: the owner fills the available fields and the active columns,
// runs it, and takes the active columns back after OK or "Do&myślne". It knows nothing of the
// owner beyond its caption, its bounds (moved live by the four edits) and the three callbacks below,
// so the list windows, the query window and the report windows (mode 1) share it.
#pragma once

#include "lists/layout_storage.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace dz {

// A field the list may show.
struct AvailableField {
  QString label; // the item's text (the field's display label)
  QString fieldName;
  int alignment = ColumnLeft;
  int displayWidth = 10; // characters
  QString displayName;   // the new column's title
};

// A column of the active list, in display order.
struct ActiveColumn {
  QString text;
  StoredColumn column;
};

// The look of a column added to a grid: the grid's font and colours.
ColumnLook GridColumnLook(const QWidget &grid);

class TChangeColsDlg : public QDialog {
  Q_OBJECT
public:
  // The results of Execute.
  enum : int { ResultOk = 1, ResultCancel = 2, ResultRetry = 4 };

  explicit TChangeColsDlg(QWidget *owner);
  ~TChangeColsDlg() override;

  // ---- filled by the owner before Execute
  void ClearAvailable();
  void AddAvailable(const AvailableField &field);
  // Drops the available items whose text begins with "@".
  void RemoveSystemAvailable();
  QStringList AvailableLabels() const; // in the list's (sorted) order
  void ClearActive();
  void AddActive(const QString &text, const StoredColumn &column);
  const std::vector<ActiveColumn> &Active() const { return active_; }
  // The look of a column added from the available list (its font name and colours).
  ColumnLook NewColumnLook;
  // The owner's show-system-columns setting: read at show, written on OK.
  std::function<bool()> ownerSystemColumns;
  std::function<void(bool)> setOwnerSystemColumns;
  // The owner's refill of the available list when "&Kolumny i pola systemowe" changes.
  std::function<void(TChangeColsDlg &, bool checked)> fillAllColumns;
  // The font and colour dialogs (standard ones unless replaced); nullopt: cancelled.
  std::function<std::optional<QFont>(const QFont &)> fontPicker;
  std::function<std::optional<QColor>(const QColor &)> colorPicker;
  int HelpContext = 0;
  // The owner window's place and size into the edits, remembered for PlaceOwner.
  void ShowOwnerPlace(QWidget &window);
  // After Execute: on OK the window takes the place and size of the edits; cancelled, it goes back
  // to where it was; after Retry it is left to the owner's reload of its layout.
  void PlaceOwner(QWidget &window, int result) const;

  // Mode 0 full, 1 reduced (the report windows): only the look of the columns, and neither the
  // font name nor a size other than the given ones. Returns ResultOk, ResultRetry or ResultCancel.
  int Execute(int mode, const QString &fontName = {}, int fontSize = 0);
  // What Execute does before the dialog runs (tests drive the dialog without running it).
  void PrepareMode(int mode, const QString &fontName = {}, int fontSize = 0);
  void FormShow();
  int Mode() const { return mode_; }

  // ---- the handlers
  void AddBtnClick();
  void AddAllBtnClick();
  void DelBtnClick();
  void MoveUpBtnClick();
  void MoveDownBtnClick();
  void ActiveListClick();
  void FontBtnClick();
  void ClButtonClick();
  void SysColsClick();
  void DefaultBtnClick();
  void OKBtnClick();
  // Chooses an active row and shows its properties.
  void ChooseActive(int row);
  int ChosenActive() const;

  QLabel *AllLabel = nullptr, *ActiveLabel = nullptr;
  QListWidget *AllList = nullptr;
  QListWidget *ActiveList = nullptr;
  QPushButton *AddBtn = nullptr, *AddAllBtn = nullptr, *DelBtn = nullptr;
  QToolButton *MoveUpBtn = nullptr, *MoveDownBtn = nullptr;
  QGroupBox *PropertiesGroup = nullptr;
  QLineEdit *NazwaKolumny = nullptr;
  QSpinBox *WidthSpinEdit = nullptr;
  QGroupBox *JustifyGroup = nullptr;
  QRadioButton *JustifyLeft = nullptr, *JustifyRight = nullptr, *JustifyCenter = nullptr;
  QPushButton *FontBtn = nullptr;
  QFrame *ClPanel = nullptr;
  QPushButton *ClButton = nullptr;
  QGroupBox *BoundsGroup = nullptr;
  QSpinBox *EditLeft = nullptr, *EditTop = nullptr, *EditWidth = nullptr, *EditHeight = nullptr;
  QCheckBox *SysCols = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *DefaultBtn = nullptr;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void AppendField(int availableIndex, bool scaled);
  void ShowProperties();
  void EnableProperties(bool on);
  void SwapActive(int row, int other);
  void ApplyBounds();
  void RunSafely(const std::function<void()> &action);

  QWidget *owner_;
  QPoint ownerPlace_;
  QSize ownerSize_;
  std::vector<AvailableField> available_;
  std::vector<ActiveColumn> active_;
  int mode_ = 0;
  QString requiredFontName_;
  int requiredFontSize_ = 0;
  bool showing_ = false; // the property controls are being filled: their changes are not edits
  bool boundsLive_ = false;
};

} // namespace dz
