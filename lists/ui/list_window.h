// What the main window needs of the list windows (the registers) and of the query windows: the
// main window records, closes and reopens them without knowing their classes. The list-window
// framework and the query windows implement these next to QWidget; the main window finds them
// among the application's top-level widgets.
#pragma once

#include <QList>

class QWidget;

namespace dz {

class ZTable;

class ListWindow {
public:
  virtual ~ListWindow() = default;
  // The window itself.
  virtual QWidget *Widget() = 0;
  // Its main table (nullptr before its first showing).
  virtual ZTable *Table() = 0;
  // The window runs as a chooser; such a window is not closed by "Zamknij wszystkie okna".
  virtual bool ChooseMode() const = 0;
  // The window is shown modally.
  virtual bool Modal() const = 0;
  // 1: the window follows the program's working period; 2: no period.
  virtual int PeriodKind() const { return 2; }
  // Makes the window read its settings again at its next showing (set before the main window closes it).
  virtual void ReloadSettingsOnShow() = 0;
  // Its opening failed: the main window frees it and releases its toolbar button.
  virtual bool OpeningFailed() const { return false; }
  // Re-applies the program's working period (after the working date changed).
  virtual void RefreshPeriod() {}
  // ENTER moves to the next field (true) or confirms the window (false).
  virtual void SetEnterMode(bool /*on*/) {}
};

// A query window (the SQL reports): closed with the list windows.
class QueryWindow {
public:
  virtual ~QueryWindow() = default;
  virtual QWidget *Widget() = 0;
};

// The list and query windows among the application's top-level widgets, in the application's order.
QList<ListWindow *> ListWindows();
QList<QueryWindow *> QueryWindows();

} // namespace dz
