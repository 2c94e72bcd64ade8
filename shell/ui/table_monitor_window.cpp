/*
 * Shows the monitor's tables as a sortable list with a status bar, in a window that stays on top.
 * Showing the window measures the folder and processor speeds, fills the list and starts a
 * five-second timer; hiding it stops the timer. Menu commands act on Monitor, then copy its rows
 * back into the list. Sorting moves lines, so each line carries its row's index in Qt::UserRole,
 * and that index, not the line's position, links the two.
 */
#include "shell/ui/table_monitor_window.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "platform/error.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dz {

TfrmTblMon::TfrmTblMon(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmTblMon"));
  setWindowTitle(QStringLiteral("Monitor bazy danych"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  resize(800, 367);

  TblList = new QTreeWidget(this);
  TblList->setObjectName(QStringLiteral("TblList"));
  TblList->setHeaderLabels(MonitorColumnTitles());
  TblList->setRootIsDecorated(false);
  TblList->setUniformRowHeights(true);
  TblList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TblList->setSelectionBehavior(QAbstractItemView::SelectRows);
  TblList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TblList->setSortingEnabled(true);
  TblList->sortByColumn(0, Qt::AscendingOrder);
  TblList->setContextMenuPolicy(Qt::CustomContextMenu);

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  Zamknijtabel1 = PopupMenu->addAction(QStringLiteral("Zamknij tabelę"));
  OpenTable = PopupMenu->addAction(QStringLiteral("Otwórz tabelę"));
  Odwie1 = PopupMenu->addAction(QStringLiteral("Odśwież"));
  PopupMenu->addSeparator();
  Drukuj1 = PopupMenu->addAction(QStringLiteral("Drukuj"));
  connect(Zamknijtabel1, &QAction::triggered, this, [this] { Guarded([this] { Zamknijtabel1Click(); }); });
  connect(OpenTable, &QAction::triggered, this, [this] { Guarded([this] { OpenTableClick(); }); });
  connect(Odwie1, &QAction::triggered, this, [this] { Guarded([this] { Odwie1Click(); }); });
  connect(Drukuj1, &QAction::triggered, this, [this] { Guarded([this] { Drukuj1Click(); }); });
  // The signal gives the point in viewport coordinates, so the viewport maps it; mapping through
  // TblList would be off by the height of the header.
  connect(TblList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { PopupMenu->popup(TblList->viewport()->mapToGlobal(at)); });

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  for (size_t i = 0; i < Panels.size(); ++i) {
    Panels[i] = new QLabel(StatusBar);
    Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
    StatusBar->addWidget(Panels[i]);
  }

  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(5000);
  connect(Timer, &QTimer::timeout, this, [this] { Guarded([this] { TimerTimer(); }); });

  // The static clock starts at the first call and is shared by all windows, so only differences
  // between two readings mean anything.
  ClockMs = [] {
    static QElapsedTimer clock = [] {
      QElapsedTimer t;
      t.start();
      return t;
    }();
    return clock.elapsed();
  };

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TblList);
  layout->addWidget(StatusBar);
}

TfrmTblMon::~TfrmTblMon() = default;

// Slots and event handlers run their work through here because an exception must not escape into
// Qt's event loop; it is reported and the window stays usable.
void TfrmTblMon::Guarded(const std::function<void()> &command) {
  try {
    command();
  } catch (...) {
    ReportException(this);
  }
}

// n counts from 0 and is not checked, while object names count from 1: panel 4 is "Panel5". The
// width is fixed anew for each text.
void TfrmTblMon::SetPanel(int n, const QString &text) {
  QLabel *panel = Panels[size_t(n)];
  panel->setText(text);
  panel->setFixedWidth(panel->fontMetrics().horizontalAdvance(text) + ScaleToScreen(15));
}

void TfrmTblMon::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  Guarded([this] { FormShow(); });
}

// The timer starts last, so if an earlier step throws, Guarded reports it and no periodic refresh
// begins.
void TfrmTblMon::FormShow() {
  HourglassCursor hourglass;
  MeasureLanSpeed();
  ShowCpuSpeed();
  RefreshTables();
  Timer->start();
}

void TfrmTblMon::hideEvent(QHideEvent *event) {
  Timer->stop();
  QDialog::hideEvent(event);
}

void TfrmTblMon::RefreshTables() {
  Monitor.RefreshTables();
  const std::vector<MonitorRow> &rows = Monitor.Rows();
  // Rows are never removed: each line keeps the index of its row.
  TblList->setSortingEnabled(false);
  // Maps row index to its line, null where a row has no line yet. With 3 lines and 5 rows,
  // items[3] and items[4] stay null and get new lines below.
  std::vector<QTreeWidgetItem *> items(rows.size(), nullptr);
  for (int i = 0; i < TblList->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = TblList->topLevelItem(i);
    const int row = item->data(0, Qt::UserRole).toInt();
    if (row >= 0 && row < int(items.size()))
      items[size_t(row)] = item;
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    QTreeWidgetItem *item = items[r];
    if (item == nullptr) {
      item = new QTreeWidgetItem(TblList);
      item->setData(0, Qt::UserRole, int(r));
    }
    for (int c = 0; c < ColumnCount; ++c)
      if (item->text(c) != rows[r][c])
        item->setText(c, rows[r][c]);
  }
  // Switching sorting back on re-sorts at once by the column and direction chosen before, so the
  // user's order survives the refresh.
  TblList->setSortingEnabled(true);
  // Text i goes to panel i. Panels 4 and 5 hold the two speeds, so more than four texts would
  // overwrite them.
  const QStringList texts = Monitor.StatusTexts();
  for (int i = 0; i < texts.size(); ++i)
    SetPanel(i, texts[i]);
}

void TfrmTblMon::MeasureLanSpeed() {
  const QString folder = SpeedTestFolder.isEmpty() ? Vars().MainDir : SpeedTestFolder;
  // The dz:: is needed: inside the class the bare name finds this method, which takes no
  // arguments.
  SetPanel(4, dz::MeasureLanSpeed(folder, ClockMs));
}

void TfrmTblMon::ShowCpuSpeed() {
  SetPanel(5, CpuSpeedText(CpuInfoFile, CpuFreqFile));
}

// Returns an index into Monitor.Rows(), not a line position: if row 7 is sorted to the top and
// selected, the result is 7. With several lines selected the topmost counts; -1 means none.
int TfrmTblMon::SelectedRow() const {
  // The first selected line as the list shows them.
  for (int i = 0; i < TblList->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = TblList->topLevelItem(i);
    if (item->isSelected())
      return item->data(0, Qt::UserRole).toInt();
  }
  return -1;
}

void TfrmTblMon::Zamknijtabel1Click() {
  const int row = SelectedRow();
  if (row < 0)
    return;
  Monitor.CloseTables(Monitor.Rows()[size_t(row)][ColCaption]);
  RefreshTables();
}

void TfrmTblMon::OpenTableClick() {
  const int row = SelectedRow();
  if (row < 0)
    return;
  Monitor.OpenTables(Monitor.Rows()[size_t(row)][ColCaption]);
  RefreshTables();
}

void TfrmTblMon::Odwie1Click() {
  const int row = SelectedRow();
  if (row < 0)
    return;
  // Recounts one row and updates one cell, without a full refresh. When the list is sorted by this
  // column, setText may move the line during the loop; meeting it again just writes the same text.
  Monitor.RecountRow(row);
  for (int i = 0; i < TblList->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = TblList->topLevelItem(i);
    if (item->data(0, Qt::UserRole).toInt() == row)
      item->setText(ColTotalRecs, Monitor.Rows()[size_t(row)][ColTotalRecs]);
  }
}

void TfrmTblMon::Drukuj1Click() {
  if (ConfirmMsg(QStringLiteral("Zostanie wydrukowane aktualne okno na domyślnej drukarce. Kontynuować?"),
                 MbYesNo) != IdYes)
    return;
  // Stays false on a null or invalid printer, or when begin or end fails, so all these end in the
  // same error.
  bool printed = false;
  {
    HourglassCursor hourglass;
    const QPixmap picture = grab();
    std::unique_ptr<QPrinter> printer =
        MakePrinter ? MakePrinter() : std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (printer && printer->isValid()) {
      QPainter painter;
      if (painter.begin(printer.get())) {
        const QRect page = painter.viewport();
        // Fits the picture to the page without distortion: 800x367 on a 4800x6800 page becomes
        // 4800x2202. The window set below then lets the drawing use picture pixels.
        const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
        painter.setViewport(page.x(), page.y(), size.width(), size.height());
        painter.setWindow(picture.rect());
        painter.drawPixmap(0, 0, picture);
        printed = painter.end();
      }
    }
  }
  // Thrown after the block closes, so the hourglass is already gone when Guarded reports the
  // error.
  if (!printed)
    throw Error(QStringLiteral("Błąd drukowania"));
}

} // namespace dz
