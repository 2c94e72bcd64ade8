// TfrmPinDrivers "STEROWNIKI DRUKAREK - TRYB ZNAKOWY": the register of dot-matrix printer drivers
// (PINDRIV.DB, data/pin_drivers.h) with its record page: the driver's name, its initialisation, its
// line height and the font codes, each code as decimal bytes joined by ",". Opened from the
// dot-matrix settings; adding, editing and deleting are the list window's own.
#pragma once

#include "foundation/ztable.h"
#include "lists/ui/lprform.h"
#include "lists/ui/record_page_builder.h"

class QGroupBox;

namespace dz {

class TDM;
class ZDBEdit;

class TfrmPinDrivers : public TLPRForm {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 105;

  // dm: the table is made where it is missing and older tables get their new columns; may be null.
  explicit TfrmPinDrivers(TDM *dm, QWidget *parent = nullptr);
  ~TfrmPinDrivers() override;

  ZTable tblPinDrivers;
  ZDBEdit *NazwaEdit = nullptr, *InicjalizacjaEdit = nullptr, *WysokoscEdit = nullptr, *PicaEdit = nullptr,
          *EliteEdit = nullptr, *CondenseONEdit = nullptr, *CondenseOFFEdit = nullptr, *BoldONEdit = nullptr,
          *BoldOFFEdit = nullptr, *SzerokiONEdit = nullptr, *SzerokiOFFEdit = nullptr;
  QGroupBox *FontCodes = nullptr;

  // The table's own name is the key of its rights; the user knows it by the window's title.
  QString QuestionTableName() const override { return windowTitle(); }

protected:
  void BeforeShow() override;

private:
  TDM *dm_;
  FieldBindings fields_;
};

// The one window while it exists; cleared when it is destroyed.
extern TfrmPinDrivers *frmPinDrivers;

} // namespace dz
