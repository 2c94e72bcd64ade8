/*
 * Builds the record page of a driver list, with edits tied to table fields by name through
 * fields_. BeforeShow opens the table and only then gives it to the list form and the edits. The
 * destructor takes those links apart again, because the table is a member and is destroyed before
 * the base class and its child widgets. frmPinDrivers holds the window made last, and only that
 * window clears it.
 */
#include "documents/ui/pin_drivers_window.h"

#include "data/pin_drivers.h"
#include "foundation/files.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/dbx_navigator.h"
#include "lists/ui/grid_model.h"
#include "lists/ui/list_grid.h"

#include <QGroupBox>
#include <QLabel>

namespace dz {

TfrmPinDrivers *frmPinDrivers = nullptr;

TfrmPinDrivers::TfrmPinDrivers(TDM *dm, QWidget *parent) : TLPRForm(parent), dm_(dm) {
  frmPinDrivers = this;
  setObjectName(QStringLiteral("frmPinDrivers"));
  setWindowTitle(QStringLiteral("STEROWNIKI DRUKAREK - TRYB ZNAKOWY"));
  HelpContext = kHelpContext;
  IniSection = QStringLiteral("Kody sterujące drukarki igłowej");
  SettingsKind = 2;
  NeedsFirm = false;
  DefaultSearchField = QStringLiteral("Nazwa");
  SearchField = DefaultSearchField;
  // The table is only set up here; it is opened in BeforeShow.
  SetUpPinDriversTable(tblPinDrivers);
  SetGridColumns({{QStringLiteral("Nazwa"), QStringLiteral("Nazwa"), 30}});

  QGroupBox *box = PGroupBox;
  box->resize(ScaleToScreen(430), ScaleToScreen(330));
  const RecordPageBuilder page(box, font(), &fields_);
  const int labelX = ScaleToScreen(10), editX = ScaleToScreen(250), row = ScaleToScreen(26);
  int y = ScaleToScreen(24);
  // Places one row: the edit at x, its caption at the left, then moves the shared y down for the
  // next call.
  auto edit = [&](const RecordPageBuilder &on, const char *name, const QString &field, const QString &caption,
                  const QString &hint, int x, int width) {
    ZDBEdit *e = on.Edit(QString::fromLatin1(name), x, y, width, field);
    e->setToolTip(hint);
    on.Label(caption, labelX, y, e);
    y += row;
    return e;
  };
  NazwaEdit = edit(page, "NazwaEdit", QStringLiteral("Nazwa"), QStringLiteral("Nazwa"), {}, editX, 160);
  InicjalizacjaEdit =
      edit(page, "InicjalizacjaEdit", QStringLiteral("Inicjalizacja"), QStringLiteral("Sekwencja początkowa"),
           QStringLiteral("Sekwencja sterująca umieszczana na początku każdego wydruku"), editX, 160);
  WysokoscEdit = edit(page, "WysokoscEdit", QStringLiteral("Wysokosc"),
                      QStringLiteral("Wysokość wiersza (w punktach na cal/216)"),
                      QStringLiteral("tzw. Line-Spacing"), editX, 50);

  FontCodes = new QGroupBox(QStringLiteral("Kody sterujące czcionek"), box);
  FontCodes->setObjectName(QStringLiteral("FontCodes"));
  FontCodes->setFont(page.Font());
  // Stands below the three edits: before screen scaling y is 24 + 3 * 26 = 102.
  FontCodes->setGeometry(labelX, y, ScaleToScreen(410), ScaleToScreen(200));
  const RecordPageBuilder codes = page.On(FontCodes);
  const int onX = ScaleToScreen(200), offX = ScaleToScreen(310);
  // Positions now count from the top of FontCodes, so y starts again.
  y = ScaleToScreen(22);
  PicaEdit = edit(codes, "PicaEdit", QStringLiteral("Pica"), QStringLiteral("PICA"),
                  QStringLiteral("Tryb 10 CPI (znaków/cal)"), onX, 100);
  EliteEdit = edit(codes, "EliteEdit", QStringLiteral("Elite"), QStringLiteral("ELITE"),
                   QStringLiteral("Tryb 12 CPI (znaków/cal)"), onX, 100);
  // Before scaling, two rows have brought y to 22 + 2 * 26 = 74; the headings stand at 70 and the
  // first pair at 88.
  codes.Label(QStringLiteral("Włącz"), onX, y - ScaleToScreen(4));
  codes.Label(QStringLiteral("Wyłącz"), offX, y - ScaleToScreen(4));
  y += ScaleToScreen(14);
  // The "off" edit is placed first, because edit() moves y on after placing the "on" one; in the
  // other order the two would not share a row.
  auto pair = [&](const char *onName, const char *onField, const char *offName, const char *offField,
                  const QString &caption, const QString &onHint, const QString &offHint, ZDBEdit **on,
                  ZDBEdit **off) {
    *off = codes.Edit(QString::fromLatin1(offName), offX, y, 90, QString::fromLatin1(offField));
    (*off)->setToolTip(offHint);
    *on = edit(codes, onName, QString::fromLatin1(onField), caption, onHint, onX, 90);
  };
  pair("CondenseONEdit", "CondenseON", "CondenseOFFEdit", "CondenseOFF", QStringLiteral("Wąska (condensed)"),
       QStringLiteral("Włączenie zagęszczonej czcionki"), QStringLiteral("Wyłączenie zagęszczonej czcionki"),
       &CondenseONEdit, &CondenseOFFEdit);
  pair("BoldONEdit", "BoldON", "BoldOFFEdit", "BoldOFF", QStringLiteral("Pogrubiona (bold)"),
       QStringLiteral("Włączenie pogrubionej czcionki"), QStringLiteral("Wyłączenie pogrubionej czcionki"),
       &BoldONEdit, &BoldOFFEdit);
  pair("SzerokiONEdit", "SzerokiON", "SzerokiOFFEdit", "SzerokiOFF", QStringLiteral("Podwójna szerokość"),
       QStringLiteral("Włączenie czcionki o podwójnej szerokości"),
       QStringLiteral("Wyłączenie czcionki o podwójnej szerokości"), &SzerokiONEdit, &SzerokiOFFEdit);
  FocusControl = NazwaEdit;
  resize(ScaleToScreen(220) + ScaleToScreen(460), ScaleToScreen(420));
}

TfrmPinDrivers::~TfrmPinDrivers() {
  // A window made later may have taken the pointer over, and then it must stay.
  if (frmPinDrivers == this)
    frmPinDrivers = nullptr;
  // The base lets go of the table, which is gone before it.
  if (tblPinDrivers.OwnerWindow == this)
    tblPinDrivers.OwnerWindow = nullptr;
  // The grid, the navigator and the edits are still alive here and would be left pointing at a
  // destroyed table.
  LGrid->gridModel()->setDataset(nullptr);
  Navigator->setDataSource(nullptr);
  fields_.Bind(nullptr);
  // As a child it would otherwise live until the base destructor, after the table is gone. If
  // there is none, findChild gives null and delete does nothing.
  delete findChild<QObject *>(QStringLiteral("dzSumsWatch"), Qt::FindDirectChildrenOnly);
  SetTable(nullptr);
}

// Opening comes first, so that the list and the edits are bound to a table that has already been
// opened.
void TfrmPinDrivers::BeforeShow() {
  OpenPinDrivers(tblPinDrivers, dm_);
  SetTable(&tblPinDrivers);
  fields_.Bind(&tblPinDrivers);
}

} // namespace dz
