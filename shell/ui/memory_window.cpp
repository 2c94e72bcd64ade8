/*
 * Shows a memory record as nine labelled figures and a bar in a small window that stays on top.
 * The constructor only builds captions and empty value labels; the numbers arrive through
 * ShowMemory, which showEvent calls so that the window never opens blank. Showing also starts the
 * given timer and hiding stops it. Record and timer are held, not owned, so both must outlive the
 * window.
 */
#include "shell/ui/memory_window.h"

#include "shell/memory_status.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace dz {

TfrmMemory::TfrmMemory(const MemoryStatus &status, QTimer *timer, QWidget *parent)
    : QDialog(parent), status_(status), timer_(timer) {
  setObjectName(QStringLiteral("frmMemory"));
  setWindowTitle(QStringLiteral("Monitor pamięci"));
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  auto *grid = new QGridLayout;
  // An empty record will do here, because only the captions of the rows are used.
  const auto rows = MemoryRows(MemoryStatus{});
  for (int i = 0; i < 9; ++i) {
    grid->addWidget(new QLabel(rows[size_t(i)].label, this), i, 0);
    Values[size_t(i)] = new QLabel(this);
    Values[size_t(i)]->setObjectName(QStringLiteral("Value%1").arg(i + 1));
    Values[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(Values[size_t(i)], i, 1);
  }
  FreeBar = new QProgressBar(this);
  FreeBar->setObjectName(QStringLiteral("FreeBar"));
  FreeBar->setRange(0, 100);
  grid->addWidget(FreeBar, 9, 0, 1, 2);
  OKBtn = new QPushButton(QStringLiteral("&Zamknij"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::close);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmMemory::ShowMemory() {
  const auto rows = MemoryRows(status_);
  // MemoryRows must give no more rows than the nine labels in Values.
  for (size_t i = 0; i < rows.size(); ++i)
    Values[i]->setText(QString::number(rows[i].value));
  // Index 8 is the ninth row, shown both as a number and on the bar; QProgressBar ignores values
  // outside its 0 to 100.
  FreeBar->setValue(int(rows[8].value));
}

void TfrmMemory::showEvent(QShowEvent *event) {
  if (timer_ != nullptr)
    timer_->start();
  ShowMemory();
  QDialog::showEvent(event);
}

void TfrmMemory::hideEvent(QHideEvent *event) {
  if (timer_ != nullptr)
    timer_->stop();
  QDialog::hideEvent(event);
}

} // namespace dz
