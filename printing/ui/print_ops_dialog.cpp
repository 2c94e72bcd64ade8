/*
 * Builds the print parameter dialog and carries one configuration through it. EditConfig creates
 * the coordinate editors, points cfg_ at the caller's object, loads the controls and runs the
 * modal loop; OK checks the amount patterns, copies the controls back and saves. Values and
 * SetValues are the bridge between the widgets and a plain PrintOpsValues, so loading, storing and
 * the visibility rules work on the same snapshot. Changes that affect visibility end in
 * ApplyShowRules, which loading_ holds back while a whole set is being loaded. Outside EditConfig
 * cfg_ is null, and loading, storing and restoring defaults do nothing.
 */
#include "printing/ui/print_ops_dialog.h"

#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/exception_handler.h"
#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/help_key.h"
#include "platform/error.h"
#include "printing/print_config.h"
#include "printing/ui/coords_dialogs.h"
#include "printing/ui/narrow_ops_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace dz {

namespace {

// The guarded pointer turns null by itself when the dialog is destroyed, so PrintOpsF then reports
// nullptr and Instance would build a new one instead of returning a dangling address.
QPointer<TPrintOpsF> &TheDialog() {
  static QPointer<TPrintOpsF> dialog;
  return dialog;
}

// The box owns both the button group and the buttons, so the returned ItemGroup is just a pair of
// plain pointers that can be copied freely. The order of items is part of the contract, because an
// item's position becomes its stored index.
ItemGroup MakeGroup(QWidget *parent, const char *name, const QString &caption, const QStringList &items,
                    bool horizontal = false) {
  ItemGroup g;
  g.box = new QGroupBox(caption, parent);
  g.box->setObjectName(QString::fromLatin1(name));
  g.buttons = new QButtonGroup(g.box);
  QBoxLayout *layout = horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout(g.box))
                                  : static_cast<QBoxLayout *>(new QVBoxLayout(g.box));
  for (int i = 0; i < items.size(); ++i) {
    auto *b = new QRadioButton(items[i], g.box);
    // The explicit id makes checkedId() equal to the item's position. Without it Qt hands out
    // negative ids of its own, and ItemIndex would no longer match the stored values.
    g.buttons->addButton(b, i);
    layout->addWidget(b);
  }
  // An exclusive group starts with nothing checked. Checking the first item gives ItemIndex a
  // valid answer before any configuration is loaded.
  g.SetItemIndex(0);
  return g;
}

// The caption may be left out: the date and account columns use bare boxes whose meaning comes
// from the column title and the row.
QCheckBox *Check(QWidget *parent, const QString &name, const QString &caption = {}) {
  auto *c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  // Hidden boxes keep their place, so the columns of a part stay in line.
  QSizePolicy p = c->sizePolicy();
  p.setRetainSizeWhenHidden(true);
  // sizePolicy() returned a copy, so the change takes effect only when it is set back.
  c->setSizePolicy(p);
  return c;
}

// A column of four boxes (or combos) under a caption.
QGroupBox *Column(QWidget *parent, const char *name, const QString &caption, const QList<QWidget *> &items) {
  auto *box = new QGroupBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  auto *layout = new QVBoxLayout(box);
  for (QWidget *w : items) {
    // The widgets were created on the tab; from here on the column box owns them, so hiding the
    // box hides its whole column.
    w->setParent(box);
    layout->addWidget(w);
  }
  // The stretch takes up spare height below the items, which keeps row i of one column level with
  // row i of its neighbours.
  layout->addStretch();
  return box;
}

// The small diagram of an overprint layout: the sheet with its parts numbered.
class LayoutDiagram : public QWidget {
public:
  LayoutDiagram(int layout, QWidget *parent) : QWidget(parent), layout_(layout) {
    // Layout 1 is the upright sheet, 60 by 84 pixels; the other two lie on their side.
    setFixedSize(layout == 1 ? QSize(60, 84) : QSize(84, 60));
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    // drawRect with a thin pen paints one pixel beyond the given width and height, so the sheet is
    // made one smaller to keep its right and bottom edges inside the widget.
    const QRect sheet = rect().adjusted(0, 0, -1, -1);
    p.fillRect(sheet, Qt::white);
    p.drawRect(sheet);
    const int w = sheet.width(), h = sheet.height();
    struct Cell {
      QRect r;
      const char *label;
    };
    std::vector<Cell> cells;
    if (layout_ == 1) {
      // Narrow parts take two sevenths of the width: the 60 pixel widget gives w = 59, so small is
      // 118 / 7 = 16 and the wide parts get the remaining 43.
      const int small = w * 2 / 7;
      cells = {{{0, 0, small, h / 2}, "1"},
               {{small, 0, w - small, h / 2}, "2"},
               {{0, h / 2, small, h - h / 2}, "3"},
               {{small, h / 2, w - small, h - h / 2}, "4"}};
    } else if (layout_ == 2) {
      // Two narrow columns of two ninths each: w = 83 gives 166 / 9 = 18, so the third column
      // starts at 36 and is 47 wide. Its cells have empty labels because the dialog has options
      // for parts 1 to 4 only.
      const int small = w * 2 / 9;
      cells = {{{0, 0, small, h / 2}, "1"},
               {{small, 0, small, h / 2}, "2"},
               {{2 * small, 0, w - 2 * small, h / 2}, ""},
               {{0, h / 2, small, h - h / 2}, "3"},
               {{small, h / 2, small, h - h / 2}, "4"},
               {{2 * small, h / 2, w - 2 * small, h - h / 2}, ""}};
    } else {
      // Four equal parts, for layout 0. The second column takes w - w / 2 rather than w / 2, so an
      // odd width leaves no gap: 83 splits into 41 and 42.
      cells = {{{0, 0, w / 2, h / 2}, "1"},
               {{w / 2, 0, w - w / 2, h / 2}, "2"},
               {{0, h / 2, w / 2, h - h / 2}, "3"},
               {{w / 2, h / 2, w - w / 2, h - h / 2}, "4"}};
    }
    for (const Cell &c : cells) {
      // Each part shrinks by two pixels on every side, which leaves a visible white gap between
      // neighbours.
      const QRect inner = c.r.adjusted(2, 2, -2, -2);
      p.fillRect(inner, QColor(255, 236, 236));
      p.drawRect(inner);
      p.drawText(inner, Qt::AlignCenter, QString::fromLatin1(c.label));
    }
  }

private:
  int layout_;
};

} // namespace

int ItemGroup::ItemIndex() const {
  // Gives -1 when no button is checked, which callers that index an array have to allow for.
  return buttons->checkedId();
}

void ItemGroup::SetItemIndex(int index) {
  // An index without a button, such as 5 in a group of three, leaves the selection as it was
  // instead of clearing it.
  if (QAbstractButton *b = buttons->button(index))
    b->setChecked(true);
}

// Only looks the dialog up and never creates it, so callers must be ready for nullptr.
TPrintOpsF *PrintOpsF() {
  return TheDialog();
}

// The settings matter on the first call only; while the dialog exists, later calls return it with
// the settings it was made with. They are held by reference and so must outlive it.
TPrintOpsF *TPrintOpsF::Instance(Settings &settings) {
  if (!TheDialog()) {
    TheDialog() = new TPrintOpsF(settings, nullptr);
    // No parent owns the dialog, so its deletion is scheduled when the application is about to
    // quit.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, TheDialog(), &QObject::deleteLater);
  }
  return TheDialog();
}

// Widgets are created first and the visibility signals connected last, so the initial states set
// while building do not run the rules on a half-built dialog.
TPrintOpsF::TPrintOpsF(Settings &settings, QWidget *parent) : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("PrintOpsF"));
  setWindowTitle(QStringLiteral("Parametry wydruku"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  // Without a data module the answer is simply no. The function is a public member, so a caller
  // can put another source in its place before the dialog is shown.
  FirmKeepsFullBooks = [] { return DM != nullptr && DM->FirmKeepsFullBooks(); };

  TypWydruku = new QComboBox(this);
  TypWydruku->setObjectName(QStringLiteral("TypWydruku"));
  // The index is the stored print type: 0 is the full printout, 1 the overprint.
  TypWydruku->addItems({QStringLiteral("pełny wydruk (na czystej kartce papieru)"),
                        QStringLiteral("nadruk (na kartce z gotowym formularzem)")});
  auto *typLabel = new QLabel(QStringLiteral("&Typ wydruku"), this);
  typLabel->setBuddy(TypWydruku);
  auto *tryb = new QGroupBox(QStringLiteral("Tryb"), this);
  tryb->setObjectName(QStringLiteral("TrybBox"));
  RecznyRadioButton = new QRadioButton(QStringLiteral("Ręczny (każda litera w osobnej kratce)"), tryb);
  RecznyRadioButton->setObjectName(QStringLiteral("RecznyRadioButton"));
  MaszynowyRadioButton = new QRadioButton(QStringLiteral("maszynowy"), tryb);
  MaszynowyRadioButton->setObjectName(QStringLiteral("MaszynowyRadioButton"));
  auto *trybLayout = new QHBoxLayout(tryb);
  trybLayout->addWidget(RecznyRadioButton);
  trybLayout->addWidget(MaszynowyRadioButton);
  // The two buttons share a parent and so exclude each other; checking one here means that exactly
  // one mode is set from the start.
  MaszynowyRadioButton->setChecked(true);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PelnyWydruk = BuildFullTab();
  Nadruk = BuildOverprintTab();
  Common = BuildCommonTab();
  PageControl->addTab(PelnyWydruk, QStringLiteral("Pełny wydruk"));
  PageControl->addTab(Nadruk, QStringLiteral("Nadruk"));
  PageControl->addTab(Common, QStringLiteral("Ogólne"));

  DefaultBtn = new QPushButton(QStringLiteral("Do&myślne parametry"), this);
  DefaultBtn->setObjectName(QStringLiteral("DefaultBtn"));
  DefaultBtn->setToolTip(QStringLiteral("Przywróć domyślne parametry wydruku"));
  CancelBtn = new QPushButton(QStringLiteral("&Anuluj"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  OkBtn = new QPushButton(QStringLiteral("&OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  connect(DefaultBtn, &QPushButton::clicked, this, &TPrintOpsF::DefaultBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(OkBtn, &QPushButton::clicked, this, &TPrintOpsF::OkBtnClick);

  auto *top = new QHBoxLayout;
  top->addWidget(typLabel);
  top->addWidget(TypWydruku, 1);
  top->addWidget(tryb);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(DefaultBtn);
  buttons->addStretch();
  buttons->addWidget(CancelBtn);
  buttons->addWidget(OkBtn);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);
  // The dialog follows its size hint and the user cannot resize it, so it adapts when the rules
  // show or hide parts.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // This one lives as long as the dialog, unlike the coordinate editors. Values reads it
  // unconditionally, so it must exist before any rule can run.
  narrow_ = new TNarrowOpsF(this);

  // One handler serves every control connected below; it ignores the signal's arguments because
  // ApplyShowRules reads the whole state afresh.
  const auto rules = [this] { ApplyShowRules(); };
  connect(TypWydruku, &QComboBox::currentIndexChanged, this, rules);
  connect(ABCDBox, &QCheckBox::toggled, this, rules);
  for (QCheckBox *c : PrintParts)
    connect(c, &QCheckBox::toggled, this, rules);
  for (QCheckBox *c : Print)
    connect(c, &QCheckBox::toggled, this, rules);
  connect(PUklad.buttons, &QButtonGroup::idToggled, this, rules);
  connect(Uklad.buttons, &QButtonGroup::idToggled, this, rules);
  // The defaults of each layout stand in until SetValues brings real coordinates, so Values has
  // something to return even before the first configuration.
  for (int l = 0; l < 3; ++l)
    coordsKept_[l] = CoordsSpec(l).defaults;
}

TPrintOpsF::~TPrintOpsF() {
  // Outside a running EditConfig these slots are already null, and deleting null does nothing.
  for (TCoordsF *&c : coords_) {
    delete c;
    c = nullptr;
  }
}

// The tab has no parent yet; addTab in the constructor takes it over. The members filled here are
// used by Values, SetValues and the rules, so they must all be set before any of those runs.
QWidget *TPrintOpsF::BuildFullTab() {
  auto *tab = new QWidget;
  tab->setObjectName(QStringLiteral("PelnyWydruk"));
  KolorFormGroup = MakeGroup(tab, "KolorFormGroup", QStringLiteral("Kolor formularza"),
                             {QStringLiteral("&szary"), QStringLiteral("c&zerwony")});
  PUklad = MakeGroup(tab, "PUklad", QStringLiteral("Układ"),
                     {QStringLiteral("&2 odcinki"), QStringLiteral("&4 odcinki")});
  rgOdcien =
      MakeGroup(tab, "rgOdcien", QStringLiteral("Odcień"),
                {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}, true);
  spinMargines = new QSpinBox(tab);
  spinMargines->setObjectName(QStringLiteral("spinMargines"));
  // The spin box clamps what SetValues gives it: a margin of 150 would be shown, and on OK stored,
  // as 99.
  spinMargines->setRange(-99, 99);
  auto *marginLabel = new QLabel(QStringLiteral("Margines [mm]"), tab);
  marginLabel->setBuddy(spinMargines);

  const char *partNames[] = {"BO", "O", "Z", "BZ"};
  const QString partCaptions[] = {QStringLiteral("dla banku odbiorcy"), QStringLiteral("dla odbiorcy"),
                                  QStringLiteral("dla zleceniodawcy"),
                                  QStringLiteral("dla banku zleceniodawcy")};
  // The Date and Konto boxes of the payee's bank keep their lower-case "o".
  const char *dateNames[] = {"DateBo", "DateO", "DateZ", "DateBZ"};
  const char *kontoNames[] = {"KontoBo", "KontoO", "KontoZ", "KontoBZ"};
  QList<QWidget *> prints, letters, dates, kontos;
  // One index ties together the four widgets of a part and the array elements in PrintOpsValues,
  // so a change in the order of the name tables shifts stored settings to another part.
  for (int i = 0; i < 4; ++i) {
    PrintParts[i] = Check(tab, QStringLiteral("Print") + QLatin1String(partNames[i]), partCaptions[i]);
    Litery[i] = new QComboBox(tab);
    Litery[i]->setObjectName(QLatin1String(partNames[i]));
    Litery[i]->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    QSizePolicy p = Litery[i]->sizePolicy();
    // A hidden combo keeps its row as the check boxes do, so each letter stays level with its
    // part.
    p.setRetainSizeWhenHidden(true);
    Litery[i]->setSizePolicy(p);
    DateParts[i] = Check(tab, QLatin1String(dateNames[i]));
    KontoParts[i] = Check(tab, QLatin1String(kontoNames[i]));
    prints << PrintParts[i];
    letters << Litery[i];
    dates << DateParts[i];
    kontos << KontoParts[i];
  }
  auto *odcinki = new QGroupBox(QStringLiteral("Odcinki"), tab);
  odcinki->setObjectName(QStringLiteral("OdcinkiBox"));
  auto *columns = new QHBoxLayout;
  columns->addWidget(Column(odcinki, "PrintBox", QStringLiteral("Drukować odcinek"), prints));
  // This box is kept as a member because the rules hide the whole column, besides hiding single
  // letters in it.
  LiteryBox = Column(odcinki, "LiteryBox", QStringLiteral("Litery"), letters);
  columns->addWidget(LiteryBox);
  columns->addWidget(Column(odcinki, "DataBox", QStringLiteral("Data"), dates));
  WydrukKontoBox = Column(odcinki, "WydrukKontoBox", QStringLiteral("Konto"), kontos);
  columns->addWidget(WydrukKontoBox);
  ABCDBox = new QCheckBox(QStringLiteral("&Drukować litery odcinków (A,B,C,D)"), odcinki);
  ABCDBox->setObjectName(QStringLiteral("ABCDBox"));
  auto *odcinkiLayout = new QVBoxLayout(odcinki);
  odcinkiLayout->addLayout(columns);
  odcinkiLayout->addWidget(ABCDBox);

  WPAlwaysBox =
      MakeGroup(tab, "WPAlwaysBox", QStringLiteral("W / P"),
                {QStringLiteral("zawsz&e W i P"), QStringLiteral("&W lub P"), QStringLiteral("s&kreślone")});

  auto *margin = new QHBoxLayout;
  margin->addWidget(marginLabel);
  margin->addWidget(spinMargines);
  margin->addStretch();
  auto *left = new QVBoxLayout;
  left->addWidget(KolorFormGroup.box);
  left->addWidget(PUklad.box);
  left->addWidget(rgOdcien.box);
  left->addLayout(margin);
  left->addStretch();
  auto *right = new QVBoxLayout;
  right->addWidget(odcinki);
  right->addWidget(WPAlwaysBox.box);
  right->addStretch();
  auto *layout = new QHBoxLayout(tab);
  layout->addLayout(left);
  layout->addLayout(right);
  return tab;
}

// As with the full tab, the widget gets its owner from addTab, and its members must be ready
// before the signals are connected.
QWidget *TPrintOpsF::BuildOverprintTab() {
  auto *tab = new QWidget;
  tab->setObjectName(QStringLiteral("Nadruk"));
  // The item's position is the layout number throughout the class: it selects the diagram in
  // Panels, the editor in coords_ and the kept values in coordsKept_.
  Uklad = MakeGroup(tab, "Uklad", QStringLiteral("Układ"),
                    {QStringLiteral("&4 duże odcinki (poziomo)"),
                     QStringLiteral("&2 małe + 2 duże odcinki (pionowo)"),
                     QStringLiteral("4 &małe + 2 duże odcinki (poziomo)")});
  const char *panelNames[] = {"Panel_4", "Panel_2_2", "Panel_4_2"};
  auto *diagrams = new QHBoxLayout;
  // All three diagrams are created at once; ApplyShowRules then shows the one whose index matches
  // the chosen layout.
  for (int l = 0; l < 3; ++l) {
    Panels[l] = new LayoutDiagram(l, tab);
    Panels[l]->setObjectName(QLatin1String(panelNames[l]));
    diagrams->addWidget(Panels[l]);
  }
  diagrams->addStretch();
  QList<QWidget *> prints, dates, kontos;
  for (int i = 0; i < 4; ++i) {
    // Object names and captions count from 1 while the arrays count from 0, so Print[0] is the
    // widget named "Print1".
    const QString n = QString::number(i + 1);
    Print[i] = Check(tab, QStringLiteral("Print") + n, n + QStringLiteral(" odcinek"));
    Date[i] = Check(tab, QStringLiteral("Date") + n);
    Konto[i] = Check(tab, QStringLiteral("Konto") + n);
    prints << Print[i];
    dates << Date[i];
    kontos << Konto[i];
  }
  auto *columns = new QHBoxLayout;
  columns->addWidget(Column(tab, "NadrukPrintBox", QStringLiteral("Drukować odcinek"), prints));
  columns->addWidget(Column(tab, "NadrukDataBox", QStringLiteral("Data"), dates));
  NadrukKontoBox = Column(tab, "NadrukKontoBox", QStringLiteral("Konto"), kontos);
  columns->addWidget(NadrukKontoBox);
  RachunekZUS = MakeGroup(tab, "RachunekZUS", QStringLiteral("Nr rachunku ZUS"),
                          {QStringLiteral("pełny numer"), QStringLiteral("tylko L.k. i końcówka")});
  NWPAlwaysBox = new QCheckBox(QStringLiteral("Nie &skreślać WP"), tab);
  NWPAlwaysBox->setObjectName(QStringLiteral("NWPAlwaysBox"));
  NPrintPLNBox = new QCheckBox(QStringLiteral("Drukować symbol waluty"), tab);
  NPrintPLNBox->setObjectName(QStringLiteral("NPrintPLNBox"));
  CoordsBtn = new QPushButton(QStringLiteral("&Współrzędne formularza"), tab);
  CoordsBtn->setObjectName(QStringLiteral("CoordsBtn"));
  NarrowBtn = new QPushButton(QStringLiteral("Opcje wąskiego odcinka"), tab);
  NarrowBtn->setObjectName(QStringLiteral("NarrowBtn"));
  connect(CoordsBtn, &QPushButton::clicked, this, &TPrintOpsF::CoordsBtnClick);
  connect(NarrowBtn, &QPushButton::clicked, this, &TPrintOpsF::NarrowBtnClick);

  auto *left = new QVBoxLayout;
  left->addWidget(Uklad.box);
  left->addLayout(diagrams);
  left->addWidget(RachunekZUS.box);
  left->addStretch();
  auto *right = new QVBoxLayout;
  right->addLayout(columns);
  right->addWidget(NWPAlwaysBox);
  right->addWidget(NPrintPLNBox);
  right->addWidget(CoordsBtn);
  right->addWidget(NarrowBtn);
  right->addStretch();
  auto *layout = new QHBoxLayout(tab);
  layout->addLayout(left);
  layout->addLayout(right);
  return tab;
}

QWidget *TPrintOpsF::BuildCommonTab() {
  auto *tab = new QWidget;
  tab->setObjectName(QStringLiteral("Common"));
  // The items show both spellings of the sample 1123,34: item 0 writes the number out in words,
  // item 1 abbreviates each digit in turn, so 1, 1, 2, 3 become jed, jed, dwa, trz.
  SlownieBox = MakeGroup(tab, "SlownieBox", QStringLiteral("Słownie (np. 1123,34)"),
                         {QStringLiteral("&jeden tysiąc sto dwadzieścia trzy 34/100"),
                          QStringLiteral("*j&ed*jed*dwa*trz*34/100")});
  auto *format = new QGroupBox(QStringLiteral("Format kwoty"), tab);
  format->setObjectName(QStringLiteral("FormatBox"));
  FormatReczny = new QLineEdit(format);
  FormatReczny->setObjectName(QStringLiteral("FormatReczny"));
  FormatMaszynowy = new QLineEdit(format);
  FormatMaszynowy->setObjectName(QStringLiteral("FormatMaszynowy"));
  FormatMaszynowy->setMinimumWidth(360);
  auto *formatLayout = new QGridLayout(format);
  formatLayout->addWidget(new QLabel(QStringLiteral("tryb ręczny"), format), 0, 0);
  formatLayout->addWidget(FormatReczny, 0, 1);
  formatLayout->addWidget(new QLabel(QStringLiteral("tryb maszynowy"), format), 1, 0);
  formatLayout->addWidget(FormatMaszynowy, 1, 1);
  // Kept for the values it carries; the printouts have no use for it on screen.
  auto *iban = new QGroupBox(QStringLiteral("Drukować odstępy między grupami w trybie ręcznym"), tab);
  iban->setObjectName(QStringLiteral("IBANBox"));
  IBANPrintSpaceRecznyOdb = new QCheckBox(QStringLiteral("dla rach. odbiorcy"), iban);
  IBANPrintSpaceRecznyOdb->setObjectName(QStringLiteral("IBANPrintSpaceRecznyOdb"));
  IBANPrintSpaceRecznyZlec = new QCheckBox(QStringLiteral("dla rach. zleceniodawcy"), iban);
  IBANPrintSpaceRecznyZlec->setObjectName(QStringLiteral("IBANPrintSpaceRecznyZlec"));
  auto *ibanLayout = new QVBoxLayout(iban);
  ibanLayout->addWidget(IBANPrintSpaceRecznyOdb);
  ibanLayout->addWidget(IBANPrintSpaceRecznyZlec);
  // Hidden and left out of the layout, the two boxes still pass through SetValues and Values, so
  // what was loaded into them is handed back unchanged.
  iban->hide();
  auto *layout = new QVBoxLayout(tab);
  layout->addWidget(SlownieBox.box);
  layout->addWidget(format);
  layout->addStretch();
  return tab;
}

TCoordsF *TPrintOpsF::CoordsEditor(int layout) const {
  // An index outside 0 to 2 and an editor that has not been built give the same nullptr, so
  // callers need one test only.
  return layout >= 0 && layout < 3 ? coords_[layout] : nullptr;
}

// Reads every control, hidden ones included, so options of the print type not in use are kept. It
// changes nothing and needs no configuration, which lets the rules and the OK check call it at any
// time.
PrintOpsValues TPrintOpsF::Values() const {
  PrintOpsValues v;
  v.typWydruku = TypWydruku->currentIndex();
  v.reczny = RecznyRadioButton->isChecked();
  v.kolorForm = KolorFormGroup.ItemIndex();
  v.odcien = rgOdcien.ItemIndex();
  v.margines = spinMargines->value();
  v.abcd = ABCDBox->isChecked();
  v.wpAlways = WPAlwaysBox.ItemIndex();
  v.nwpAlways = NWPAlwaysBox->isChecked();
  v.nPrintPLN = NPrintPLNBox->isChecked();
  v.pUklad = PUklad.ItemIndex();
  v.uklad = Uklad.ItemIndex();
  v.rachunekZus = RachunekZUS.ItemIndex();
  for (int i = 0; i < 4; ++i) {
    v.letter[i] = Litery[i]->currentIndex();
    v.printPart[i] = PrintParts[i]->isChecked();
    v.datePart[i] = DateParts[i]->isChecked();
    v.kontoPart[i] = KontoParts[i]->isChecked();
    v.print[i] = Print[i]->isChecked();
    v.date[i] = Date[i]->isChecked();
    v.konto[i] = Konto[i]->isChecked();
  }
  v.ibanOdb = IBANPrintSpaceRecznyOdb->isChecked();
  v.ibanZlec = IBANPrintSpaceRecznyZlec->isChecked();
  v.formatReczny = FormatReczny->text();
  v.formatMaszynowy = FormatMaszynowy->text();
  v.slownie = SlownieBox.ItemIndex();
  v.narrow = narrow_->Values();
  // A live editor holds the newest coordinates and wins over the kept copy, which counts only
  // while that editor does not exist.
  for (int l = 0; l < 3; ++l)
    v.coords[l] = coords_[l] ? coords_[l]->Values() : coordsKept_[l];
  return v;
}

void TPrintOpsF::SetValues(const PrintOpsValues &v) {
  // Each setter below can emit a change signal. The flag keeps ApplyShowRules from acting on a
  // mixture of old and new values.
  loading_ = true;
  TypWydruku->setCurrentIndex(v.typWydruku);
  (v.reczny ? RecznyRadioButton : MaszynowyRadioButton)->setChecked(true);
  KolorFormGroup.SetItemIndex(v.kolorForm);
  rgOdcien.SetItemIndex(v.odcien);
  spinMargines->setValue(v.margines);
  ABCDBox->setChecked(v.abcd);
  WPAlwaysBox.SetItemIndex(v.wpAlways);
  NWPAlwaysBox->setChecked(v.nwpAlways);
  NPrintPLNBox->setChecked(v.nPrintPLN);
  PUklad.SetItemIndex(v.pUklad);
  Uklad.SetItemIndex(v.uklad);
  RachunekZUS.SetItemIndex(v.rachunekZus);
  for (int i = 0; i < 4; ++i) {
    Litery[i]->setCurrentIndex(v.letter[i]);
    PrintParts[i]->setChecked(v.printPart[i]);
    DateParts[i]->setChecked(v.datePart[i]);
    KontoParts[i]->setChecked(v.kontoPart[i]);
    Print[i]->setChecked(v.print[i]);
    Date[i]->setChecked(v.date[i]);
    Konto[i]->setChecked(v.konto[i]);
  }
  IBANPrintSpaceRecznyOdb->setChecked(v.ibanOdb);
  IBANPrintSpaceRecznyZlec->setChecked(v.ibanZlec);
  FormatReczny->setText(v.formatReczny);
  FormatMaszynowy->setText(v.formatMaszynowy);
  SlownieBox.SetItemIndex(v.slownie);
  narrow_->SetValues(v.narrow);
  // The kept copy is refreshed even when editors exist, so both sources that Values may choose
  // from agree after a load.
  coordsKept_ = v.coords;
  for (int l = 0; l < 3; ++l)
    if (coords_[l])
      coords_[l]->SetValues(v.coords[l]);
  loading_ = false;
  // The rules run once here, on the complete set, to make up for the signals ignored during
  // loading.
  ApplyShowRules();
}

void TPrintOpsF::LoadControls() {
  if (cfg_ == nullptr)
    return;
  // Starting from the present control values means that a field the conversion does not touch
  // keeps what is on screen instead of falling to a default.
  PrintOpsValues v = Values();
  // The namespace has to be spelled out, because the member function of the same name hides the
  // free one that does the conversion.
  dz::LoadControls(*cfg_, v);
  SetValues(v);
}

// Changes the caller's object only; OkBtnClick calls Save as a separate step.
void TPrintOpsF::StoreControls() {
  if (cfg_ != nullptr)
    dz::StoreControls(Values(), *cfg_);
}

// The editors must exist before the controls are loaded, since SetValues fills only those it
// finds. Their cleanup is tied to a local object, so it happens on every way out of the function.
int TPrintOpsF::EditConfig(int kind, TPrintPrzelCfg &cfg) {
  {
    HourglassCursor hourglass;
    // The class numbers do not follow the layout numbers: layout 0 uses TCoords2F and layout 1
    // uses TCoords1F. The slot index is what must match the item order of Uklad.
    if (!coords_[0])
      coords_[0] = new TCoords2F(this);
    if (!coords_[1])
      coords_[1] = new TCoords1F(this);
    if (!coords_[2])
      coords_[2] = new TCoords3F(this);
  }
  struct FreeEditors {
    TPrintOpsF *dialog;
    ~FreeEditors() {
      HourglassCursor hourglass;
      // The coordinates have to be fetched before the loop, while Values can still read them from
      // the editors. Afterwards Values returns this copy.
      dialog->coordsKept_ = dialog->Values().coords;
      for (TCoordsF *&c : dialog->coords_) {
        delete c;
        c = nullptr;
      }
    }
  } freeEditors{this};
  // Must come before LoadControls, which returns at once when there is no configuration.
  cfg_ = &cfg;
  LoadControls();
  setWindowTitle(PrintOpsCaption(kind));
  // The choice of account number form applies to one transfer kind only; for other kinds it is
  // hidden, but its value is still loaded and stored.
  RachunekZUS.box->setVisible(kind == KindZus);
  const int result = exec();
  // The object belongs to the caller and may be gone after the return, so the pointer is dropped.
  cfg_ = nullptr;
  return result;
}

void TPrintOpsF::showEvent(QShowEvent *event) {
  // Asked at each showing, because one dialog serves the whole run and the current firm can differ
  // between calls. An empty function counts as no; calling it would throw.
  fullBooks_ = FirmKeepsFullBooks && FirmKeepsFullBooks();
  // No print type has index -1, so the rules below treat the current type as new and bring its tab
  // forward, whichever tab was open last time.
  shownType_ = -1;
  ApplyShowRules();
  QDialog::showEvent(event);
}

void TPrintOpsF::ApplyShowRules() {
  if (loading_)
    return;
  // ShowRules decides and the rest of the method only carries the answer out, so a new visibility
  // condition belongs there and not among the widgets.
  const PrintOpsShow s = ShowRules(Values(), fullBooks_);
  PageControl->setTabVisible(PageControl->indexOf(PelnyWydruk), s.fullTab);
  PageControl->setTabVisible(PageControl->indexOf(Nadruk), s.overprintTab);
  // The tab of a newly chosen print type comes forward.
  const int type = TypWydruku->currentIndex();
  // Other changes leave the open tab alone. Without this test, ticking any connected box would
  // throw the user back to the first tab of the type.
  if (type != shownType_) {
    shownType_ = type;
    PageControl->setCurrentWidget(s.fullTab ? PelnyWydruk : Nadruk);
  }
  LiteryBox->setVisible(s.letters);
  for (int i = 0; i < 4; ++i) {
    Litery[i]->setVisible(s.fullPart[i]);
    DateParts[i]->setVisible(s.fullPart[i]);
    KontoParts[i]->setVisible(s.fullPart[i]);
    Date[i]->setVisible(s.overprintPart[i]);
    Konto[i]->setVisible(s.overprintPart[i]);
  }
  // This switch works on top of the part rules: an account box is seen only when its part is shown
  // and the account groups are shown too.
  WydrukKontoBox->setVisible(s.kontoGroups);
  NadrukKontoBox->setVisible(s.kontoGroups);
  spinMargines->setEnabled(s.marginEnabled);
  // At most one diagram matches; a value outside 0 to 2 hides them all.
  for (int l = 0; l < 3; ++l)
    Panels[l]->setVisible(s.diagram == l);
  NarrowBtn->setVisible(s.narrowButton);
}

void TPrintOpsF::CoordsBtnClick() {
  // The clamp turns the -1 of an unchecked group into layout 0, so the array access stays in
  // range.
  const int layout = std::clamp(Uklad.ItemIndex(), 0, 2);
  // There is no editor outside EditConfig, and the button then does nothing. What the editor holds
  // reaches the configuration only through Values when OK is pressed.
  if (coords_[layout])
    coords_[layout]->exec();
}

void TPrintOpsF::NarrowBtnClick() {
  // The result is not needed, since Values asks the narrow dialog for its current values when they
  // are wanted.
  narrow_->exec();
}

void TPrintOpsF::DefaultBtnClick() {
  if (cfg_ == nullptr)
    return;
  if (ConfirmMsg(QStringLiteral("Na pewno przywrócić domyślne ustawienia wszystkich parametrów wydruku?"),
                 MbYesNo) != IdYes)
    return;
  try {
    // The stored keys go first, so that Reload finds none of them. This happens at once, and
    // cancelling the dialog afterwards does not bring them back.
    cfg_->ClearStored();
    cfg_->Reload();
  } catch (...) {
    ReportException(this);
  }
  // Runs after a failure as well, so the controls show whatever the configuration holds now and
  // unsaved edits are replaced.
  LoadControls();
}

void TPrintOpsF::OkBtnClick() {
  // Nothing is stored while a pattern would print no amount.
  if (!AmountPatternsValid(Values())) {
    ErrorMsg(kAmountPatternError, true, QStringLiteral("Błąd"));
    // The pattern fields are on this tab, so the user lands where the mistake can be corrected.
    PageControl->setCurrentWidget(Common);
    return;
  }
  if (cfg_ != nullptr) {
    // A failed save keeps the dialog open with the user's values; the configuration goes back to
    // what the files hold.
    try {
      StoreControls();
      cfg_->Save();
      // The notice flag is written only once Save has gone through. A failure here takes the same
      // path as a failed save, so the dialog stays open.
      settings_.WriteUserBool(TPrintPrzelCfg::kBaseSection, QStringLiteral("ShowPrintConfigMessage"), 1,
                              false);
    } catch (...) {
      ReportException(this);
      // The first failure has been reported already; one from Reload is dropped so that it cannot
      // leave the click handler.
      try {
        cfg_->Reload();
      } catch (...) {
      }
      // Skipping accept() is what keeps the dialog open.
      return;
    }
  }
  accept();
}

void TPrintOpsF::keyPressEvent(QKeyEvent *event) {
  // A key taken as a help request stops here; the rest go to QDialog, which handles Esc and Enter.
  if (HelpKey(event, this, kHelpContext))
    return;
  QDialog::keyPressEvent(event);
}

} // namespace dz
