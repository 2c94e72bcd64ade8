/*
 * Supplies the icons of the list windows and of the record page as two lists, each built once, on
 * the first call, and returned by reference from then on. The position in a list is the contract:
 * callers pick an icon by its number, so the order of the insertions must match the navigator's
 * buttons (0-13) and then LFormImage. Both lists read the application's style, so the first call
 * needs a living QApplication.
 */
#include "lists/ui/list_images.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace dz {

namespace {

QIcon Std(QStyle::StandardPixmap p) {
  return QApplication::style()->standardIcon(p);
}

// A printer with a sheet in it, for "Wydruki": the style offers no printer, and the floppy disk it
// offers instead reads as "save" beside a record being edited.
QIcon PrinterPicture() {
  QIcon icon;
  for (int size : {16, 24, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are given on a 16-unit square and scaled to each size: at 24 pixels the factor is
    // 1.5, so the 13-unit body comes out 19.5 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(QColor(60, 60, 60), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5)); // the sheet going in
    p.setBrush(QColor(150, 155, 165));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.2, 1.2); // the body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4)); // the printed sheet
    p.setPen(QPen(QColor(90, 90, 90), 0.6));
    p.drawLine(QPointF(5.5, 12), QPointF(10.5, 12));
    p.drawLine(QPointF(5.5, 13.3), QPointF(9, 13.3));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 160, 60));
    p.drawEllipse(QPointF(12.5, 8.5), 0.8, 0.8); // the lamp
    // Painting ends before the pixmap goes into the icon: a pixmap should not be shared while a
    // painter is still active on it.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

} // namespace

const QList<QIcon> &ImlLForm() {
  static const QList<QIcon> images = [] {
    QList<QIcon> l;
    l << Std(QStyle::SP_MediaSkipBackward) << Std(QStyle::SP_MediaSeekBackward) << Std(QStyle::SP_ArrowUp)
      << Std(QStyle::SP_ArrowDown) << Std(QStyle::SP_MediaSeekForward) << Std(QStyle::SP_MediaSkipForward)
      << Std(QStyle::SP_FileIcon) << Std(QStyle::SP_TrashIcon) << Std(QStyle::SP_FileDialogDetailedView)
      << Std(QStyle::SP_DialogApplyButton) << Std(QStyle::SP_DialogCancelButton)
      << Std(QStyle::SP_BrowserReload) << Std(QStyle::SP_DialogYesButton) << Std(QStyle::SP_ArrowForward);
    // Index 14, imgPrint, starts here. The drawn printer is used when the icon theme has no
    // "document-print".
    l << QIcon::fromTheme(QStringLiteral("document-print"), PrinterPicture())
      << Std(QStyle::SP_FileDialogContentsView) << Std(QStyle::SP_FileDialogInfoView)
      << Std(QStyle::SP_FileDialogListView) << Std(QStyle::SP_FileDialogEnd)
      << Std(QStyle::SP_TitleBarUnshadeButton) << Std(QStyle::SP_DialogSaveButton)
      << Std(QStyle::SP_DialogOpenButton) << Std(QStyle::SP_DialogYesToAllButton) << Std(QStyle::SP_ArrowLeft)
      << Std(QStyle::SP_ArrowRight) << Std(QStyle::SP_DialogOkButton) << Std(QStyle::SP_DialogCloseButton);
    return l;
  }();
  return images;
}

const QList<QIcon> &ImlRecordPage() {
  static const QList<QIcon> images = {Std(QStyle::SP_DialogOkButton), Std(QStyle::SP_DialogCancelButton)};
  return images;
}

} // namespace dz
