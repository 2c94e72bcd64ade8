#include "lists/ui/row_counts_dialog.h"

#include "foundation/files.h"
#include "lists/ui/list_images.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace dz {

QIcon StatusIndicatorImage(int panel) {
  return panel == 0 ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)
                    : ImlLForm().value(imgFilter);
}

TfrmFilters::TfrmFilters(QWidget *owner, int periodKind) : QDialog(owner) {
  setObjectName(QStringLiteral("frmFilters"));
  setWindowTitle(QStringLiteral("Pozycje w oknie"));
  auto *outer = new QVBoxLayout(this);
  auto *grid = new QGridLayout;
  outer->addLayout(grid);
  auto line = [&](int row, const QString &caption, QLabel *&value, const char *name, const QString &style) {
    auto *c = new QLabel(caption, this);
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value = new QLabel(this);
    value->setObjectName(QString::fromLatin1(name));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(ScaleToScreen(60));
    if (!style.isEmpty())
      value->setStyleSheet(style);
    grid->addWidget(c, row, 0);
    grid->addWidget(value, row, 1);
    return c;
  };
  line(0, QStringLiteral("Wszystkie:"), AllValue, "AllValue", QStringLiteral("font-weight: bold"));
  line(1, QStringLiteral("Po ograniczeniu przez prawa dostępu:"), RightsValue, "RightsValue", {});
  PropertyCaption = line(2,
                         periodKind == 2 ? QStringLiteral("Po ograniczeniu przez filtr właściwości:")
                                         : QStringLiteral("Po ogr.przez filtr właściwości lub daty:"),
                         PropertyValue, "PropertyValue", {});
  line(3, QStringLiteral("Po ograniczeniu przez podświetlenia:"), HighlightValue, "HighlightValue", {});
  line(4, QStringLiteral("Pokazane w oknie:"), ShownValue, "ShownValue",
       QStringLiteral("font-weight: bold; color: green"));
  line(5, QStringLiteral("Ukryte:"), HiddenValue, "HiddenValue",
       QStringLiteral("font-weight: bold; color: red"));

  auto legend = [&](int panel, const QString &text) {
    auto *row = new QHBoxLayout;
    auto *image = new QLabel(this);
    image->setPixmap(StatusIndicatorImage(panel).pixmap(ScaleToScreen(16), ScaleToScreen(16)));
    row->addWidget(image);
    row->addWidget(new QLabel(text, this), 1);
    outer->addLayout(row);
  };
  legend(0, QStringLiteral("Prawa dostępu"));
  legend(1, QStringLiteral("Filtr właściwości, daty lub podświetlenia"));

  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  outer->addWidget(ok, 0, Qt::AlignHCenter);
}

void TfrmFilters::SetCounts(int all, int afterRights, int afterProperties, int now) {
  AllValue->setText(QString::number(all));
  RightsValue->setText(QString::number(afterRights));
  PropertyValue->setText(QString::number(afterProperties));
  HighlightValue->setText(QString::number(now));
  ShownValue->setText(QString::number(now));
  HiddenValue->setText(QString::number(all - now));
}

} // namespace dz
