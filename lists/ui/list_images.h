// The image lists of the list windows: imlLForm (the navigator's buttons, the tool buttons, the
// grid menu's items, Wybierz and Zamknij) and the record page's (OK and Anuluj). Drawn from the
// platform style's standard pictures, so that they follow the desktop's theme.
#pragma once

#include <QIcon>
#include <QList>

namespace dz {

// Indexes of imlLForm beside the navigator's 0-13 (in the navigator's button order).
enum LFormImage : int {
  imgPrint = 14,
  imgSearch = 15,
  imgProperties = 16,
  imgFilter = 17,
  imgSum = 18,
  imgColumns = 19,
  imgCopy = 20,
  imgPaste = 21,
  imgHighlights = 22,
  imgImport = 23,
  imgExport = 24,
  imgChoose = 25,
  imgClose = 26,
};

const QList<QIcon> &ImlLForm();
// 0 OK, 1 Anuluj.
const QList<QIcon> &ImlRecordPage();

} // namespace dz
