// TfrmFilters "Pozycje w oknie": how many rows of a list window's table each restriction hides –
// all rows, after the rights, after the window's property filter or dates, after the highlighted-only
// view, shown and hidden – with a legend of the status bar's two indicators.
#pragma once

#include <QDialog>

class QLabel;

namespace dz {

class TfrmFilters : public QDialog {
  Q_OBJECT
public:
  // The property line's caption follows the owner's period kind.
  TfrmFilters(QWidget *owner, int periodKind);

  QLabel *PropertyCaption = nullptr;
  // The values, in the order of the lines.
  QLabel *AllValue = nullptr, *RightsValue = nullptr, *PropertyValue = nullptr, *HighlightValue = nullptr,
         *ShownValue = nullptr, *HiddenValue = nullptr;

  void SetCounts(int all, int afterRights, int afterProperties, int now);
};

// The status bar's indicator images: 0 the rights ("P"), 1 the property filter ("F").
QIcon StatusIndicatorImage(int panel);

} // namespace dz
