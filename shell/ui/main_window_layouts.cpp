// The main window's default window layouts: the file of each settings kind chosen by the screen,
// open only between a list window's OpenDefaultLayouts and CloseDefaultLayouts, and the hooks
// through which the list windows reach these files and the user's own; the defaults applied to the
// user's files from the menu, the main window's default position (Ctrl+Alt+F12) and the one-time
// conversion of older keys.
#include "shell/ui/main_window.h"

#include "foundation/exception_handler.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "lists/layout_storage.h"
#include "platform/error.h"
#include "shell/default_layouts.h"
#include "shell/ui/default_layouts_dialog.h"
#include "shell/window_settings.h"

#include <QDir>
#include <QShortcut>

namespace dz {

// Holds the default layout files open as owned objects, two in an array indexed by kind and one
// for the query windows, and hands out plain pointers that last until the matching close. List
// windows come in through the hooks in the order open, read, close, while single values are read
// and written through a short-lived IniFile that needs no opening. ApplyDefaultLayouts is the long
// path: it converts old keys, reads the defaults, closes the list windows, merges into the user's
// files and brings the workspace back.
void TMainF::OpenDefaultLayouts(int kind) {
  // Kinds count from 1 and slots from 0, so kind 2 lives in slot 1. A second open keeps the object
  // already there, so pointers handed out stay valid; opens are not counted, and one close ends
  // them all.
  if ((kind != 1 && kind != 2) || defaultLayouts_[kind - 1] || Vars().MainDir.isEmpty())
    return;
  // The screen is looked at here only: after a change of resolution the old file stays in use
  // until it is closed and opened again.
  const QString name = DefaultLayoutFileName(kind, CurrentScreenMetrics());
  defaultLayouts_[kind - 1] =
      std::make_unique<IniFile>(QDir(Vars().MainDir).filePath(QStringLiteral("BIN/") + name));
}

IniFile *TMainF::DefaultLayouts(int kind) const {
  // Null for an unknown kind and for a file that is not open; the array keeps ownership.
  return kind == 1 || kind == 2 ? defaultLayouts_[kind - 1].get() : nullptr;
}

void TMainF::CloseDefaultLayouts(int kind) {
  // Pointers obtained from DefaultLayouts dangle after this. Closing a slot that is already empty
  // does nothing.
  if (kind == 1 || kind == 2)
    defaultLayouts_[kind - 1].reset();
}

// The lambdas keep a bare pointer to this window in a table that outlives the call, so
// RemoveLayoutHooks has to run before the window is destroyed.
void TMainF::InstallLayoutHooks() {
  LayoutFileHooks &h = LayoutFiles();
  h.userFile = [this](int kind) -> IniFile * {
    // The file is asked for at each call because a change of user closes the user files and opens
    // others; a kept pointer would go stale.
    return kind == 1 ? settings().UserIni() : kind == 2 ? settings().UserIni2() : nullptr;
  };
  h.openDefaultLayouts = [this](int kind) { OpenDefaultLayouts(kind); };
  h.defaultLayouts = [this](int kind) { return DefaultLayouts(kind); };
  h.closeDefaultLayouts = [this](int kind) { CloseDefaultLayouts(kind); };
  h.userQueryFile = [this] { return settings().UserQueryIni(); };
  h.openDefaultQueryLayouts = [this] { OpenDefaultQueryLayouts(); };
  h.defaultQueryLayouts = [this] { return DefaultQueryLayouts(); };
  h.closeDefaultQueryLayouts = [this] { CloseDefaultQueryLayouts(); };
  h.clearQueryWindowSettings = [this](const QString &section, int userNo) {
    ClearQueryWindowSettings(section, userNo);
  };
}

void TMainF::RemoveLayoutHooks() {
  // Assigning an empty table drops the hooks together, so a hook added to the installing method
  // needs no line here.
  LayoutFiles() = {};
}

namespace {

// Any kind but 2 falls to the first set, so kind 5 would read the kind 1 file, whereas
// DefaultLayouts answers null for it.
LayoutSet SetOfKind(int kind) {
  return kind == 2 ? LayoutSet::Kind2 : LayoutSet::Kind1;
}

// Both callers test MainDir for empty first, since BIN is looked up beneath it.
QString BinDir() {
  return ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN"));
}

} // namespace

void TMainF::OpenDefaultQueryLayouts() {
  // Follows the same contract as the numbered kinds: a repeated open changes nothing, and without
  // a database folder nothing is opened.
  if (defaultQueryLayouts_ || Vars().MainDir.isEmpty())
    return;
  defaultQueryLayouts_ = std::make_unique<IniFile>(
      DefaultLayoutSetPath(Vars().MainDir, LayoutSet::Query, CurrentScreenMetrics()));
}

IniFile *TMainF::DefaultQueryLayouts() const {
  return defaultQueryLayouts_.get();
}

void TMainF::CloseDefaultQueryLayouts() {
  defaultQueryLayouts_.reset();
}

int TMainF::ReadDefaultInteger(int kind, const QString &section, const QString &key, int def) {
  if (Vars().MainDir.isEmpty())
    return def;
  // Uses its own temporary IniFile, so it works whether or not OpenDefaultLayouts has run.
  return IniFile(DefaultLayoutSetPath(Vars().MainDir, SetOfKind(kind), CurrentScreenMetrics()))
      .ReadInteger(section, key, def);
}

void TMainF::WriteDefaultInteger(int kind, const QString &section, const QString &key, int value) {
  if (Vars().MainDir.isEmpty())
    return;
  // The value goes only into the file picked for the current screen; defaults for other screens
  // keep theirs.
  IniFile(DefaultLayoutSetPath(Vars().MainDir, SetOfKind(kind), CurrentScreenMetrics()))
      .WriteInteger(section, key, value);
}

QPoint TMainF::GetDefaultPosition(const QString &section) {
  if (Vars().MainDir.isEmpty())
    return {};
  // One read serves both keys, so Left and Top come from the same state of the file.
  const IniDocument doc =
      IniFile(DefaultLayoutSetPath(Vars().MainDir, LayoutSet::Kind1, CurrentScreenMetrics())).Read();
  auto number = [&](const char *key) {
    const auto v = doc.Value(section, QString::fromLatin1(key));
    // A missing or unreadable number counts as 0: a section with Left=120 and no Top gives (120,
    // 0), and an absent section gives (0, 0).
    return v ? ini::ParseInteger(*v).value_or(0) : 0;
  };
  return {number("Left"), number("Top")};
}

void TMainF::SaveDefaultPosition(const QString &section, int left, int top) {
  if (Vars().MainDir.isEmpty())
    return;
  const ScreenMetrics screen = CurrentScreenMetrics();
  // Both coordinates are set within one Update, so the pair goes into the document together.
  IniFile(DefaultLayoutSetPath(Vars().MainDir, LayoutSet::Kind1, screen)).Update([&](IniDocument &doc) {
    doc.SetValue(section, QStringLiteral("Left"), QString::number(left));
    doc.SetValue(section, QStringLiteral("Top"), QString::number(top));
  });
  InfoMsg(QStringLiteral("Udało się zapisać domyślną konfigurację okna dla rozdzielczości ") +
          QString::number(screen.width) + QStringLiteral("x") + QString::number(screen.height) +
          (screen.at96Dpi ? QString() : QStringLiteral(" (duże czcionki)")));
}

void TMainF::ClearQueryWindowSettings(const QString &section, int userNo) {
  // The dz:: prefix is needed: inside the class the method's own name hides the free function, and
  // the call would not find it.
  dz::ClearQueryWindowSettings(settings(), section, userNo);
}

void TMainF::ConvertLayoutFileKeys(const QString &name) {
  if (!Vars().MainDir.isEmpty())
    dz::ConvertLayoutFileKeys(BinDir(), name);
}

// Works for the user number current at the call, so SetCurrentUser sets the number first and opens
// the user's files only after this.
void TMainF::ConvertUserLayoutKeys() {
  if (!Vars().MainDir.isEmpty())
    dz::ConvertUserLayoutKeys(BinDir(), Vars().UserNo);
}

void TMainF::miDomyslneKonfiguracjeOkienClick() {
  TfrmDefaults dialog(this);
  // When RunDefaultsDialog is set it answers in place of the modal exec.
  const int result = RunDefaultsDialog ? RunDefaultsDialog(dialog) : dialog.exec();
  if (result != QDialog::Accepted)
    return;
  const int item = dialog.ItemIndex();
  // Item 0 means layouts, 1 parameters and 2 both, so item 2 gives (true, true).
  ApplyDefaultLayouts(item == 0 || item == 2, item == 1 || item == 2);
}

void TMainF::ApplyDefaultLayouts(bool layouts, bool parameters) {
  if (Vars().MainDir.isEmpty())
    return;
  // Old keys are converted before the file is read below, so the merge sees only the converted
  // form.
  for (const QString &name : DefaultLayoutBaseNames(LayoutSet::Kind1))
    ConvertLayoutFileKeys(name);
  DockUserFirmToolbars();
  // Read into memory while the list windows are still open: if the reading fails, nothing has been
  // closed and nothing needs restoring.
  const IniDocument defaults =
      IniFile(DefaultLayoutSetPath(Vars().MainDir, LayoutSet::Kind1, CurrentScreenMetrics())).Read();
  // The windows write what they show as they close: before the defaults, not over them.
  SaveAndCloseListWindows();
  try {
    HourglassCursor hourglass;
    DefaultsApplication how;
    how.layouts = layouts;
    how.parameters = parameters;
    how.keepKey = IsWindowLayoutKey;
    how.copyMessage = QStringLiteral("Ustawianie domyślnych konfiguracji okien");
    how.clearMessage = QStringLiteral("Ustawianie domyślnych parametrów okien");
    // The main window's section carries its objectName, the same name under which its default
    // position is looked up below.
    how.keepSection = objectName();
    const QString empty = QString::fromUtf8(kNoDefaultsText);
    // With no user file open there is nothing to write into; what remains is to report defaults
    // that hold no window sections.
    if (IniFile *user = settings().UserIni())
      ApplyDefaultLayoutFile(defaults, *user, how, empty);
    else if (DefaultWindowSections(defaults).isEmpty())
      throw Error(empty);
    if (layouts)
      PlaceWindow(this, GetDefaultPosition(objectName()));
    // Kept inside the try so that a failure in the second set also brings the workspace back.
    ApplyDefaultLayoutsKind2(layouts, parameters);
  } catch (...) {
    // The list windows were closed above, so they have to return on failure too; the error then
    // goes on to the caller.
    RestoreWorkspace();
    throw;
  }
  RestoreWorkspace();
  // Runs after the workspace is back, so an error here leaves the first two sets applied and needs
  // no restoring.
  ApplyDefaultQueryLayouts(layouts, parameters);
}

// Relies on its caller for the check of MainDir, for the hourglass and for restoring the
// workspace.
void TMainF::ApplyDefaultLayoutsKind2(bool layouts, bool parameters) {
  for (const QString &name : DefaultLayoutBaseNames(LayoutSet::Kind2))
    ConvertLayoutFileKeys(name);
  const IniDocument defaults =
      IniFile(DefaultLayoutSetPath(Vars().MainDir, LayoutSet::Kind2, CurrentScreenMetrics())).Read();
  DefaultsApplication how;
  how.layouts = layouts;
  how.parameters = parameters;
  how.copyMessage = QStringLiteral("Ustawianie domyślnych konfiguracji okien (2)");
  const QString empty = QString::fromUtf8(kNoDefaultsText) + QStringLiteral(" (2)");
  if (IniFile *user = settings().UserIni2())
    ApplyDefaultLayoutFile(defaults, *user, how, empty);
  else if (DefaultWindowSections(defaults).isEmpty())
    throw Error(empty);
}

void TMainF::ApplyDefaultQueryLayouts(bool layouts, bool parameters) {
  for (const QString &name : DefaultLayoutBaseNames(LayoutSet::Query))
    ConvertLayoutFileKeys(name);
  const IniDocument defaults =
      IniFile(DefaultLayoutSetPath(Vars().MainDir, LayoutSet::Query, CurrentScreenMetrics())).Read();
  // The caller's hourglass ended with its try block, so this step sets its own.
  HourglassCursor hourglass;
  DefaultsApplication how;
  how.layouts = layouts;
  how.parameters = parameters;
  how.copySearchField = true;
  how.keepKey = IsQueryWindowLayoutKey;
  how.copyMessage = QStringLiteral("Ustawianie domyślnych konfiguracji okien c.d.");
  how.clearMessage = QStringLiteral("Ustawianie domyślnych parametrów okien c.d.");
  const QString empty = QString::fromUtf8(kNoDefaultsText);
  if (IniFile *user = settings().UserQueryIni())
    ApplyDefaultLayoutFile(defaults, *user, how, empty);
  else if (DefaultWindowSections(defaults).isEmpty())
    throw Error(empty);
  // Places the window again because RestoreWorkspace has run since the first placing; the position
  // still comes from the kind 1 file.
  if (layouts)
    PlaceWindow(this, GetDefaultPosition(objectName()));
}

void TMainF::CreateDefaultLayoutCommands() {
  ConnectItem(miDomyslneKonfiguracje, [this] { miDomyslneKonfiguracjeOkienClick(); });
  // Has to follow ConnectItem: SetItemEnabled leaves an item without a handler disabled.
  SetItemEnabled(miDomyslneKonfiguracje, true);
  auto *shortcut = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_F12), this);
  shortcut->setObjectName(QStringLiteral("CtrlAltF12DefaultPosition"));
  connect(shortcut, &QShortcut::activated, this, [this] {
    // ConnectItem guards menu items only, so the shortcut wraps its own command; an exception must
    // not escape into Qt's event loop.
    Guarded(this,
            [this] { SaveDefaultPosition(objectName(), WindowPlace(this).x(), WindowPlace(this).y()); });
  });
}

} // namespace dz
