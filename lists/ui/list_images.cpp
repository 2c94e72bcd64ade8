#include "lists/ui/list_images.h"

#include <QApplication>
#include <QStyle>

namespace dz {

namespace {

QIcon Std(QStyle::StandardPixmap p) {
  return QApplication::style()->standardIcon(p);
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
    l << Std(QStyle::SP_DriveFDIcon) << Std(QStyle::SP_FileDialogContentsView)
      << Std(QStyle::SP_FileDialogInfoView) << Std(QStyle::SP_FileDialogListView)
      << Std(QStyle::SP_FileDialogEnd) << Std(QStyle::SP_TitleBarUnshadeButton)
      << Std(QStyle::SP_DialogSaveButton) << Std(QStyle::SP_DialogOpenButton)
      << Std(QStyle::SP_DialogYesToAllButton) << Std(QStyle::SP_ArrowLeft) << Std(QStyle::SP_ArrowRight)
      << Std(QStyle::SP_DialogOkButton) << Std(QStyle::SP_DialogCloseButton);
    return l;
  }();
  return images;
}

const QList<QIcon> &ImlRecordPage() {
  static const QList<QIcon> images = {Std(QStyle::SP_DialogOkButton), Std(QStyle::SP_DialogCancelButton)};
  return images;
}

} // namespace dz
