// The query window's filter panel (the period box and "Selekcja"), its filter settings in the
// user's user<N>.ini and its layouts in userQ<N>.ini and the default files of the screen.
#include "reports/ui/query_form.h"

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/date_edits.h"
#include "lists/ui/grid_model.h"
#include "lists/ui/list_grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <functional>

namespace dz {

namespace {

// Qt keeps override cursors on a stack, so nested instances work, and the destructor restores the
// cursor on early returns and exceptions too. Copying is off because a copy would pop the stack a
// second time.
struct HourglassCursor {
  HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
  HourglassCursor(const HourglassCursor &) = delete;
  HourglassCursor &operator=(const HourglassCursor &) = delete;
};

// Coordinates are unscaled design units. The label is a child of the given parent, which deletes
// it.
QLabel *PanelLabel(QWidget *parent, const QString &text, int x, int y) {
  auto *l = new QLabel(text, parent);
  l->move(ScaleToScreen(x), ScaleToScreen(y));
  return l;
}

// The controls of the panel stored by name: containers are entered, the date edits of tblU are not
// controls of their own.
void ForEachStoredControl(QWidget *panel, const std::function<void(QWidget *)> &each) {
  // children() gives direct children only, so the recursion below is what reaches controls inside
  // group boxes such as OkresBox.
  for (QObject *o : panel->children()) {
    auto *w = qobject_cast<QWidget *>(o);
    // The two period dates are stored from tblU as DataOd and DataDo, so storing the edits as well
    // would keep each date twice.
    if (!w || qobject_cast<ZDateEditBase *>(w))
      continue;
    if (qobject_cast<QSpinBox *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w) ||
        qobject_cast<QRadioButton *>(w) || qobject_cast<QDateEdit *>(w)) {
      // The object name is the ini key, so a control without one cannot be stored. The continue
      // after it also keeps the walk out of the inner widgets of a spin box or combo.
      if (!w->objectName().isEmpty())
        each(w);
      continue;
    }
    ForEachStoredControl(w, each);
  }
}

// An invalid date, which stands for an open end of the period, becomes an empty string.
QString DateValue(const QDate &d) {
  return d.isValid() ? FormatDateDMY(d) : QString();
}

} // namespace

// ---------------------------------------------------------------- the filter panel

void T_frmQueryForm::BuildFilterPanel() {
  // The object names given in this method are also the ini keys of SaveSettings and LoadSettings,
  // so renaming a control loses its stored value.
  OkresBox = new QGroupBox(QStringLiteral(" Data wystawienia "), UPanel);
  OkresBox->setObjectName(QStringLiteral("OkresBox"));
  OkresBox->setGeometry(ScaleToScreen(4), ScaleToScreen(4), ScaleToScreen(290), ScaleToScreen(76));
  PanelLabel(OkresBox, QStringLiteral("Rok"), 8, 20);
  YearSpinEdit = new QSpinBox(OkresBox);
  YearSpinEdit->setObjectName(QStringLiteral("YearSpinEdit"));
  // Zero is the year that goes with the "all" period. It has to stay in range, or setValue(0)
  // would be clamped to another year.
  YearSpinEdit->setRange(0, 9999);
  YearSpinEdit->setGeometry(ScaleToScreen(8), ScaleToScreen(36), ScaleToScreen(60), ScaleToScreen(21));
  YearSpinEdit->setEnabled(false);
  PanelLabel(OkresBox, QStringLiteral("Mies"), 76, 20);
  OkresCombo = new QComboBox(OkresBox);
  OkresCombo->setObjectName(QStringLiteral("OkresCombo"));
  // The item index is compared with the kPeriod constants and written to the ini file, so the
  // order of the items must not change.
  OkresCombo->addItems(PeriodItems());
  OkresCombo->setGeometry(ScaleToScreen(76), ScaleToScreen(36), ScaleToScreen(96), ScaleToScreen(21));
  PanelLabel(OkresBox, QStringLiteral("Od"), 180, 8);
  BeginDate = new ZDateEdit(OkresBox);
  BeginDate->setObjectName(QStringLiteral("BeginDate"));
  BeginDate->setGeometry(ScaleToScreen(180), ScaleToScreen(22), ScaleToScreen(100), ScaleToScreen(21));
  PanelLabel(OkresBox, QStringLiteral("Do"), 180, 44);
  EndDate = new ZDateEdit(OkresBox);
  EndDate->setObjectName(QStringLiteral("EndDate"));
  EndDate->setGeometry(ScaleToScreen(180), ScaleToScreen(50), ScaleToScreen(100), ScaleToScreen(21));
  lblSelect = PanelLabel(UPanel, QStringLiteral("Selekcja"), 8, 90);
  lblSelect->setObjectName(QStringLiteral("lblSelect"));
  SelectGroup = new QComboBox(UPanel);
  SelectGroup->setObjectName(QStringLiteral("SelectGroup"));
  SelectGroup->addItems({QStringLiteral("Wszystkie"), QStringLiteral("Podświetlone")});
  SelectGroup->setToolTip(QStringLiteral("Podświetlone: Ctrl+\r\nWszystkie: Ctrl-"));
  SelectGroup->setGeometry(ScaleToScreen(76), ScaleToScreen(86), ScaleToScreen(120), ScaleToScreen(21));
  UPanel->resize(ScaleToScreen(300), ScaleToScreen(112));

  // activated fires only when the user picks an item, so code that sets the combo has to call
  // OkresComboChange itself. valueChanged of the year fires for changes made by code as well,
  // hence the signal blockers around those.
  connect(OkresCombo, &QComboBox::activated, this, [this] { OkresComboChange(); });
  connect(YearSpinEdit, &QSpinBox::valueChanged, this, [this] { YearSpinEditChange(); });
  // Typed dates reach tblU when editing ends (Enter or loss of focus), not with each keystroke.
  connect(BeginDate, &QLineEdit::editingFinished, this, [this] { tblU.DataOd = BeginDate->date(); });
  connect(EndDate, &QLineEdit::editingFinished, this, [this] { tblU.DataDo = EndDate->date(); });
}

// Brings the year, the date edits and tblU in line with the chosen period. The "all" period clears
// both dates and the year, and the typed range alone unlocks the date edits.
void T_frmQueryForm::OkresComboChange() {
  const int item = OkresCombo->currentIndex();
  const int defaultYear =
      Vars().mainCurDate.isValid() ? Vars().mainCurDate.year() : QDate::currentDate().year();
  {
    // Without the blocker, setValue would run YearSpinEditChange in the middle of the switch. The
    // dates are computed once, at the end.
    const QSignalBlocker quiet(YearSpinEdit);
    if (item == kPeriodAll) {
      YearSpinEdit->setEnabled(false);
      YearSpinEdit->setValue(0);
      tblU.DataOd = QDate();
      tblU.DataDo = QDate();
    } else {
      YearSpinEdit->setEnabled(true);
      // A year already chosen is kept. With a program date in 2024, going from "all" to a month
      // turns 0 into 2024, while a year of 2021 stays 2021.
      if (YearSpinEdit->value() == 0)
        YearSpinEdit->setValue(defaultYear);
    }
  }
  const bool range = item == kPeriodRange;
  BeginDate->setEnabled(range);
  EndDate->setEnabled(range);
  ComputePeriodDates();
}

void T_frmQueryForm::YearSpinEditChange() {
  ComputePeriodDates();
}

void T_frmQueryForm::ComputePeriodDates() {
  // The dz:: is needed: the member of the same name hides the free function that does the
  // arithmetic.
  dz::ComputePeriodDates(OkresCombo->currentIndex(), YearSpinEdit->value(), tblU.DataOd, tblU.DataDo);
  ShowPeriodDates();
}

// tblU holds the period and the edits only display it, so this runs after each computed change of
// the dates.
void T_frmQueryForm::ShowPeriodDates() {
  BeginDate->setDate(tblU.DataOd);
  EndDate->setDate(tblU.DataDo);
}

// Index 1 stores 1. Everything else, including -1 for no item, stores 0.
void T_frmQueryForm::StoreSelection() {
  tblU.Selekcja = SelectGroup->currentIndex() == 1 ? 1 : 0;
}

void T_frmQueryForm::ShowSelection() {
  SelectGroup->setCurrentIndex(tblU.Selekcja == 1 ? 1 : 0);
}

// Resets the ordering and the selection only. The period stays as the user left it.
void T_frmQueryForm::RestoreDefaultProperties() {
  tblU.Uporzadkowanie = 0;
  SortField.clear();
  SelectGroup->setCurrentIndex(0);
  tblU.Selekcja = 0;
}

// ---------------------------------------------------------------- filter settings (user<N>.ini)

void T_frmQueryForm::SaveSettings() {
  IniFile *file = LayoutFiles().userFile ? LayoutFiles().userFile(1) : nullptr;
  if (!file || SettingsSection.isEmpty())
    return;
  // Prefixed keys hold the values of tblU, bare object names hold the state of the controls, and
  // both go into the same section.
  const QString prefix = GetSettingsKeyPrefix();
  try {
    file->Update([&](IniDocument &doc) {
      auto set = [&](const QString &key, const QString &value) { doc.SetValue(SettingsSection, key, value); };
      set(prefix + QStringLiteral("DataOd"), DateValue(tblU.DataOd));
      set(prefix + QStringLiteral("DataDo"), DateValue(tblU.DataDo));
      set(prefix + QStringLiteral("Uporzadkowanie"), QString::number(tblU.Uporzadkowanie));
      set(prefix + QStringLiteral("Selekcja"), QString::number(tblU.Selekcja));
      ForEachStoredControl(UPanel, [&](QWidget *w) {
        QString value;
        // The casts run from specific to general: check boxes and radio buttons are both caught as
        // QAbstractButton and stored as 1 or 0.
        if (auto *spin = qobject_cast<QSpinBox *>(w))
          value = QString::number(spin->value());
        else if (auto *combo = qobject_cast<QComboBox *>(w))
          value = QString::number(combo->currentIndex());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
          value = button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else if (auto *date = qobject_cast<QDateEdit *>(w))
          value = DateValue(date->date());
        set(w->objectName(), value);
      });
    });
  } catch (const std::exception &) {
    // A failed write costs only the remembered filters, so it ends in a warning and the caller
    // goes on.
    WarningMsg(QStringLiteral("Wystąpił błąd podczas zapisu ustawień filtrów do pliku."));
  }
}

void T_frmQueryForm::LoadSettings() {
  IniFile *file = LayoutFiles().userFile ? LayoutFiles().userFile(1) : nullptr;
  // With no file or no section name the document is empty and each lookup takes its default. The
  // method still runs to the end, because the controls must be left in a consistent state.
  const IniDocument doc = file && !SettingsSection.isEmpty() ? file->Read() : IniDocument();
  const QString prefix = GetSettingsKeyPrefix();
  auto text = [&](const QString &key) { return doc.Value(SettingsSection, key); };
  auto integer = [&](const QString &key, int def) {
    // The default serves both a missing key and text that is not a number.
    const auto v = text(key);
    return v ? ini::ParseInteger(*v).value_or(def) : def;
  };
  auto date = [&](const QString &key, const QDate &def) {
    // The default is used only when the key is absent. A key that is present replaces the date,
    // whatever its text parses to.
    const auto v = text(key);
    return v ? ParseDateDMY(*v) : def;
  };
  tblU.DataOd = date(prefix + QStringLiteral("DataOd"), tblU.DataOd);
  tblU.DataDo = date(prefix + QStringLiteral("DataDo"), tblU.DataDo);
  // A null ordering (-1) reads as the first choice: these values are never null.
  tblU.Uporzadkowanie = std::max(0, integer(prefix + QStringLiteral("Uporzadkowanie"), tblU.Uporzadkowanie));
  tblU.Selekcja = std::max(0, integer(prefix + QStringLiteral("Selekcja"), tblU.Selekcja));
  ForEachStoredControl(UPanel, [&](QWidget *w) {
    // Year and period item are restored one after the other. Signals let through here would
    // compute dates from a new year and an old item.
    const QSignalBlocker quiet(w);
    if (auto *spin = qobject_cast<QSpinBox *>(w))
      spin->setValue(integer(w->objectName(), 0));
    else if (auto *combo = qobject_cast<QComboBox *>(w))
      combo->setCurrentIndex(integer(w->objectName(), -1));
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
      button->setChecked(integer(w->objectName(), 0) != 0);
    else if (auto *edit = qobject_cast<QDateEdit *>(w)) {
      const QDate d = date(w->objectName(), QDate());
      // An invalid stored date leaves the edit showing what it had.
      if (d.isValid())
        edit->setDate(d);
    }
  });
  // The period comes again from the year and the item: "Od - Do" as the whole stored year.
  const int year = YearSpinEdit->value();
  const int item = OkresCombo->currentIndex();
  // Only matching pairs are accepted: a nonzero year with a period, or year 0 with "all". Year
  // 2024 with a month passes; year 0 with a month, or 2024 with "all", goes to the other branch,
  // as does a first run where the combo is read as -1.
  if ((year != 0 && item != kPeriodAll) || (year == 0 && item == kPeriodAll)) {
    // This computes the dates anew and so replaces those read from the file above.
    OkresComboChange();
  } else {
    const QSignalBlocker quiet(YearSpinEdit);
    YearSpinEdit->setValue(0);
    YearSpinEdit->setEnabled(false);
    OkresCombo->setCurrentIndex(kPeriodAll);
    BeginDate->setEnabled(false);
    EndDate->setEnabled(false);
    // The panel falls back to "all", yet the dates in tblU stay as they were read and are shown.
    ShowPeriodDates();
  }
}

// ---------------------------------------------------------------- layouts (userQ<N>.ini)

namespace {

// Null when no provider is installed. The callers check for it.
IniFile *UserQueryFile() {
  return LayoutFiles().userQueryFile ? LayoutFiles().userQueryFile() : nullptr;
}

// The default file of the screen, opened for one use and freed (its reference cleared) whatever
// happens.
class DefaultQueryFile {
public:
  DefaultQueryFile() {
    if (LayoutFiles().openDefaultQueryLayouts)
      LayoutFiles().openDefaultQueryLayouts();
    // The file is asked for only after the opening call, and the pointer must not be used once
    // this object is gone, since the destructor closes the file.
    file_ = LayoutFiles().defaultQueryLayouts ? LayoutFiles().defaultQueryLayouts() : nullptr;
  }
  ~DefaultQueryFile() {
    if (LayoutFiles().closeDefaultQueryLayouts)
      LayoutFiles().closeDefaultQueryLayouts();
  }
  // A copy would close the file twice.
  DefaultQueryFile(const DefaultQueryFile &) = delete;
  DefaultQueryFile &operator=(const DefaultQueryFile &) = delete;
  IniFile *file() const { return file_; }

private:
  IniFile *file_ = nullptr;
};

} // namespace

// Without a user file the write is silently dropped, here and in the two methods below.
void T_frmQueryForm::WriteLayoutString(const QString &key, const QString &value) {
  if (IniFile *f = UserQueryFile())
    f->WriteString(SettingsSection, key, value);
}

void T_frmQueryForm::WriteLayoutInteger(const QString &key, int value) {
  if (IniFile *f = UserQueryFile())
    f->WriteInteger(SettingsSection, key, value);
}

void T_frmQueryForm::WriteLayoutBool(const QString &key, bool value) {
  if (IniFile *f = UserQueryFile())
    f->WriteBool(SettingsSection, key, value);
}

// The default applies to a missing key in an existing file. With no file at all the result is
// empty, and 0 or false in the two readers below.
QString T_frmQueryForm::ReadLayoutString(const QString &key, const QString &def) const {
  IniFile *f = UserQueryFile();
  return f ? f->ReadString(SettingsSection, key, def) : QString();
}

int T_frmQueryForm::ReadLayoutInteger(const QString &key, int def) const {
  IniFile *f = UserQueryFile();
  return f ? f->ReadInteger(SettingsSection, key, def) : 0;
}

bool T_frmQueryForm::ReadLayoutBool(const QString &key, bool def) const {
  IniFile *f = UserQueryFile();
  return f ? f->ReadBool(SettingsSection, key, def) : false;
}

// Takes a snapshot of the window and grid as they are on screen, for saving and as input to
// ReadQueryLayout.
QueryLayout T_frmQueryForm::CurrentLayout() const {
  QueryLayout l;
  const QPoint at = WindowPlace(this);
  l.left = at.x();
  l.top = at.y();
  l.width = width();
  l.height = height();
  l.showSystemColumns = showSystemColumns_;
  const TGridModel *m = FGrid->gridModel();
  for (int c = 0; c < m->columnCount(); ++c) {
    StoredColumn column;
    column.fieldName = m->columnField(c);
    // The grid can show columns that have no definition, as when the definition list is empty and
    // all fields of the query appear. Those are stored with field name and width only.
    const GridColumn *g = c < int(m->columns().size()) ? &m->columns()[size_t(c)] : nullptr;
    if (g) {
      column.title = g->title;
      if (g->look)
        column.look = *g->look;
      column.look.readOnly = column.look.readOnly || g->readOnly;
    }
    // The width comes from the grid, because the user may have dragged it. It is set after the
    // look is copied, which would overwrite it.
    column.look.width = FGrid->columnWidth(c);
    l.columns.push_back(column);
  }
  return l;
}

void T_frmQueryForm::ApplyLayout(const QueryLayout &layout, bool columnsRead) {
  resize(layout.width, layout.height);
  PlaceKeptOrBelowMain(this, QPoint(layout.left, layout.top));
  showSystemColumns_ = layout.showSystemColumns;
  // Size and place are applied even when no columns were read; the grid then keeps the columns it
  // has.
  if (!columnsRead)
    return;
  std::vector<GridColumn> grid;
  // Without a kept column layout the grid shows every field of the query.
  if (KeepColumnLayout)
    for (const StoredColumn &c : layout.columns)
      grid.push_back({c.fieldName, c.title, 0, c.look, c.look.readOnly});
  FGrid->gridModel()->setColumns(grid);
  // Widths go in after setColumns, when the indexes of grid and of the columns on screen agree.
  for (size_t i = 0; i < grid.size(); ++i)
    FGrid->setColumnWidth(int(i), grid[i].look->width);
}

// Tries the user's own layout first, unless the default is asked for, and then the default file.
// If neither has a section for this window, it keeps its present size, place and columns.
void T_frmQueryForm::LoadLayout(bool useDefault) {
  HourglassCursor hourglass;
  const ScreenMetrics screen = CurrentScreenMetrics();
  bool columnsRead = false;
  bool read = false;
  if (!useDefault) {
    if (IniFile *user = UserQueryFile()) {
      const IniDocument doc = user->Read();
      if (doc.SectionExists(SettingsSection)) {
        ApplyLayout(ReadQueryLayout(doc, SettingsSection, false, CurrentLayout(), screen, columnsRead),
                    columnsRead);
        read = true;
      }
    }
  }
  if (!read) {
    DefaultQueryFile defaults;
    if (defaults.file()) {
      const IniDocument doc = defaults.file()->Read();
      if (doc.SectionExists(SettingsSection))
        ApplyLayout(ReadQueryLayout(doc, SettingsSection, true, CurrentLayout(), screen, columnsRead),
                    columnsRead);
    }
  }
  // Taken last, so that it reflects any resize made by ApplyLayout.
  ListClientHeight = height();
}

// Mode 0 writes the user's layout. Other modes only seed the default file.
void T_frmQueryForm::SaveLayout(int mode) {
  if (SettingsSection.isEmpty())
    return;
  const QueryLayout l = CurrentLayout();
  if (mode == 0) {
    WriteLayoutInteger(QStringLiteral("CCount"), int(l.columns.size()));
    WriteLayoutInteger(QStringLiteral("Left"), l.left);
    WriteLayoutInteger(QStringLiteral("Top"), l.top);
    WriteLayoutInteger(QStringLiteral("Width"), l.width);
    WriteLayoutInteger(QStringLiteral("Height"), l.height);
    WriteLayoutBool(QStringLiteral("ShowSysC"), l.showSystemColumns);
    // CCount above is written in either case, but the columns themselves only for windows that
    // keep a column layout.
    if (KeepColumnLayout && UserQueryFile())
      UserQueryFile()->Update([&](IniDocument &doc) { WriteLayoutColumns(doc, SettingsSection, l.columns); });
    return;
  }
  DefaultQueryFile defaults;
  if (!defaults.file())
    return;
  defaults.file()->Update([&](IniDocument &doc) {
    // An existing default is left alone; replacing one is the work of SaveDefaultLayout.
    if (!doc.SectionExists(SettingsSection))
      WriteQueryLayout(doc, SettingsSection, l, KeepColumnLayout);
  });
}

// Replaces a default layout that is already in the file and never creates one. The columns are
// written whatever KeepColumnLayout says.
void T_frmQueryForm::SaveDefaultLayout() {
  if (SettingsSection.isEmpty())
    return;
  // The flag outlives the block so that the default file is closed before the message box is
  // shown.
  bool written = false;
  {
    DefaultQueryFile defaults;
    if (!defaults.file())
      return;
    const QueryLayout l = CurrentLayout();
    defaults.file()->Update([&](IniDocument &doc) {
      if (!doc.SectionExists(SettingsSection))
        return;
      WriteQueryLayout(doc, SettingsSection, l, true);
      written = true;
    });
  }
  if (written)
    InfoMsg(DefaultLayoutSavedText(SettingsSection, CurrentScreenMetrics()));
}

} // namespace dz
