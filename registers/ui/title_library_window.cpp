/*
 * Lets the user pick a text from the library table TrescT and puts it into a field of the caller's
 * dataset. ChooseFromLibrary serves ordinary fields and copies "Nazwa"; ChooseNoteFromLibrary
 * serves memos and copies "Opis"; each hands over to the other when the field is of the other
 * kind. A lookup makes its window, passes the options through Setup, runs the choice, finds the
 * chosen row again and takes its value. Both windows work on the same table, narrowed to the group
 * of one owner code, and stamp that code on the rows they post.
 */
#include "registers/ui/title_library_window.h"

#include "data/przdm.h"
#include "foundation/files.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_memo.h"
#include "registers/title_library.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace dz {

namespace {

const QString kNazwa = QStringLiteral("Nazwa");
const QString kCaption = QStringLiteral("BIBLIOTEKA");

// The windows of one lookup each, freed after it.
TLForm *TrescF = nullptr;
// Both pointers have the base type because they are handed to ChooseAndFree; the lookups cast them
// back to reach Setup.
TLForm *MTrescF = nullptr;

// The grid column of "Nazwa" with its width (pixels, at least its title's) and title; returns the
// width given.
int SetNameColumn(TLForm &w, int width, const QString &title) {
  std::vector<StoredColumn> columns = w.StoredColumns();
  for (StoredColumn &c : columns)
    if (c.fieldName.compare(kNazwa, Qt::CaseInsensitive) == 0)
      c.title = title;
  // The new title has to be in the grid before the width is measured, since the header's size hint
  // depends on it. That is why the columns are stored twice.
  w.SetStoredColumns(columns);
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].fieldName.compare(kNazwa, Qt::CaseInsensitive) == 0) {
      // The index in the stored columns is used as the header section, so the two must be in the
      // same order. A width of 50 under a title that needs 80 gives 80, which the caller then uses
      // for the window.
      columns[i].look.width = std::max(width, w.LGrid->horizontalHeader()->sectionSizeHint(int(i)));
      width = columns[i].look.width;
    }
  w.SetStoredColumns(columns);
  return width;
}

// The group is applied before the row is looked for, so the start row is sought among the rows
// shown. A start of 0 or less leaves the position alone.
void ShowLibrary(ZTable &t, int ownerCode, int startId) {
  ApplyLibraryGroup(t, ownerCode);
  if (startId > 0)
    t.RefreshAndLocate(QStringLiteral("@I"), {startId});
}

bool IsMemo(const Field &f) {
  return f.type() == FieldType::Memo || f.type() == FieldType::FmtMemo;
}

} // namespace

// ---------------------------------------------------------------- TTrescF

TTrescF::TTrescF(T_PrzDM &przdm, QWidget *parent) : TLForm(parent), przdm_(przdm) {
  setObjectName(QStringLiteral("TrescF"));
  setWindowTitle(kCaption);
  IniSection = QStringLiteral("Tresc");
  FixedOrder = true;
  DefaultSearchField = kNazwa;
  SearchField = DefaultSearchField;
  SettingsKind = 2;
  Tools.toolShown[ChgColsBtn] = false;
  CellEditing = true;
  SetGridColumns({{kNazwa, kNazwa, 0, ColumnLook{.width = ScaleToScreen(330)}}});
  StatusPanel->hide();
  // NameSize is read at each call, so a size given to Setup after construction still counts.
  LGrid->cellLengthLimit = [this](const QString &field) {
    return field.compare(kNazwa, Qt::CaseInsensitive) == 0 ? NameSize : 0;
  };
}

// A width or size of 0 or less keeps the value already held. Nothing is laid out yet: the column
// and the window take these values in FormShow.
void TTrescF::Setup(const QString &caption, int libraryStartId, int nameSize, int columnWidth,
                    int ownerCode) {
  OwnerCode = ownerCode;
  LibraryStartId = libraryStartId;
  if (columnWidth > 0)
    ColumnWidth = columnWidth;
  if (nameSize > 0)
    NameSize = nameSize;
  ColumnTitle = caption;
}

void TTrescF::BeforeShow() {
  SetTable(&przdm_.TrescT);
  // The main window shows the library application-modal for browsing: it gets the browse's tools.
  if (!ChooseMode() && windowModality() == Qt::ApplicationModal && !modal_) {
    // The flag keeps the tools from being added again when the same window is shown a second time.
    modal_ = true;
    ShowListTools();
  }
  ApplyLayout(false);
}

void TTrescF::FormShow() {
  TLForm::FormShow();
  // Runs after the base class has shown the list, so that the group and the start row are what
  // remains in place.
  ShowLibrary(przdm_.TrescT, OwnerCode, LibraryStartId);
  ApplyLayout(true);
}

void TTrescF::ApplyLayout(bool afterShow) {
  // Before the show the original narrowed the shared field itself; here the size limits only this
  // window's grid editor (cellLengthLimit), and the table keeps its definition.
  if (!afterShow)
    return;
  if (ColumnWidth > 0) {
    const int shown = SetNameColumn(*this, ColumnWidth, ColumnTitle);
    // Uses the width really given to the column, which may exceed ColumnWidth when the title is
    // longer. A column of 330 makes an unscaled window of 372 plus the frame.
    resize(ScaleToScreen(42) + shown + HorizontalFrame, height());
  }
  setWindowTitle(kCaption);
}

void TTrescF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  // The owner code is set before the post, so it is written with the row itself. The check on the
  // table leaves messages from other tables alone.
  if (message == UM_BEFOREPOST && &table == &przdm_.TrescT)
    StampLibraryOwner(table, OwnerCode);
  TLForm::OnTableMessage(table, message, wParam, lParam);
}

// ---------------------------------------------------------------- TMTrescF

TMTrescF::TMTrescF(T_PrzDM &przdm, QWidget *parent) : TLPRForm(parent), przdm_(przdm) {
  setObjectName(QStringLiteral("MTrescF"));
  setWindowTitle(QStringLiteral("UWAGI"));
  IniSection = QStringLiteral("Tresc");
  FixedOrder = true;
  DefaultSearchField = kNazwa;
  SearchField = DefaultSearchField;
  SetGridColumns({{kNazwa, kNazwa, 0}});

  QGroupBox *box = PGroupBox;
  box->resize(ScaleToScreen(360), ScaleToScreen(260));
  QFont plain = font();
  plain.setBold(false);
  const int x = ScaleToScreen(10);
  auto *nazwaLabel = new QLabel(QStringLiteral("&Skrót"), box);
  nazwaLabel->setFont(plain);
  nazwaLabel->move(x, ScaleToScreen(20));
  NazwaEdit = new ZDBEdit(box);
  NazwaEdit->setObjectName(QStringLiteral("NazwaEdit"));
  NazwaEdit->setFont(plain);
  NazwaEdit->setGeometry(x, ScaleToScreen(36), ScaleToScreen(340), ScaleToScreen(21));
  nazwaLabel->setBuddy(NazwaEdit);
  OpisLabel = new QLabel(QStringLiteral("O&pis"), box);
  OpisLabel->setFont(plain);
  OpisLabel->move(x, ScaleToScreen(64));
  OpisMemo = new ZDBMemo(box);
  OpisMemo->setObjectName(QStringLiteral("OpisMemo"));
  OpisMemo->setFont(plain);
  OpisMemo->setGeometry(x, ScaleToScreen(80), ScaleToScreen(340), ScaleToScreen(130));
  OpisMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  OpisMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Without wrapping, the lines of a note appear as they were typed, and long ones are reached
  // with the scroll bar.
  OpisMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  OpisLabel->setBuddy(OpisMemo);
  FocusControl = NazwaEdit;
}

// Unlike in TTrescF, the width is scaled here, so callers give it unscaled. The height goes
// straight to the memo, while the width waits for ApplyLayout; values of 0 or less change nothing.
void TMTrescF::Setup(const QString &caption, int libraryStartId, int noteHeight, int noteWidth,
                     int ownerCode) {
  OwnerCode = ownerCode;
  LibraryStartId = libraryStartId;
  if (noteWidth > 0)
    NoteWidth = ScaleToScreen(noteWidth);
  if (noteHeight > 0)
    OpisMemo->resize(OpisMemo->width(), ScaleToScreen(noteHeight));
  ColumnTitle = caption;
}

void TMTrescF::BeforeShow() {
  ZTable &t = przdm_.TrescT;
  SetTable(&t);
  NazwaEdit->setDataSource(&t, kNazwa);
  OpisMemo->setDataSource(&t, QStringLiteral("Opis"));
  ApplyLayout(false);
}

void TMTrescF::FormShow() {
  TLPRForm::FormShow();
  ShowLibrary(przdm_.TrescT, OwnerCode, LibraryStartId);
  ApplyLayout(true);
}

void TMTrescF::ApplyLayout(bool afterShow) {
  // The original gave the shared field its full size back before the show; the table's field here
  // never changes size.
  if (!afterShow)
    return;
  if (NoteWidth > 0) {
    // The edits start 10 from the left edge, so the extra 18 leaves 8 on the right: a note of 340
    // gives a box of 358, unscaled.
    GroupBoxWidth = NoteWidth + ScaleToScreen(18);
    NazwaEdit->resize(NoteWidth, NazwaEdit->height());
    OpisMemo->resize(NoteWidth, OpisMemo->height());
    // The memo's label takes over the title the window has had so far, so this must come before
    // the title is replaced below.
    OpisLabel->setText(windowTitle());
    OpisLabel->adjustSize();
    const int shown = SetNameColumn(*this, NoteWidth, ColumnTitle);
    resize(ScaleToScreen(34) + shown + HorizontalFrame, height());
  }
  // Taken from the memo's real height, after Setup may have changed it: at the default size,
  // unscaled, 80 + 130 + 39 = 249.
  GroupBoxHeight = OpisMemo->y() + OpisMemo->height() + ScaleToScreen(39);
  setWindowTitle(kCaption);
  // Both calls come after the box's width and height are set, so that the page is arranged with
  // the new sizes.
  ArrangeRecordPage();
  ResizeForPage(Lista);
}

void TMTrescF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  // Marks a new or changed note with the owner code before it is written, as the list window does.
  if (message == UM_BEFOREPOST && &table == &przdm_.TrescT)
    StampLibraryOwner(table, OwnerCode);
  TLPRForm::OnTableMessage(table, message, wParam, lParam);
}

// ---------------------------------------------------------------- the lookups

void ChooseFromLibrary(Dataset &dataset, int ownerCode, const QString &caption, int noteHeight,
                       bool locateCurrent, const QString &fieldName, int nameSize, int columnWidth) {
  if (PrzDM == nullptr)
    return;
  ZTable &library = PrzDM->TrescT;
  library.EnsureOpen();
  // An empty field name means that the caption is also the name of the field.
  const QString name = fieldName.isEmpty() ? caption : fieldName;
  Field &field = dataset.fieldByName(name);
  // The two lookups cannot pass a call back and forth, because both test the same field with
  // IsMemo.
  if (IsMemo(field)) {
    ChooseNoteFromLibrary(dataset, ownerCode, caption, noteHeight, locateCurrent, fieldName, nameSize,
                          columnWidth);
    return;
  }
  int startId = 0;
  if (locateCurrent && !field.asString().isEmpty()) {
    // The search runs within the owner's group, so a row found for the current text is one the
    // window will show.
    ApplyLibraryGroup(library, ownerCode);
    startId = FindLibraryText(library, field.asString());
  }
  if (TrescF == nullptr)
    TrescF = new TTrescF(*PrzDM);
  // Without a name size the target field's display width is the limit: 0 with a field 40 wide
  // allows 40 characters.
  static_cast<TTrescF *>(TrescF)->Setup(caption, startId, nameSize < 1 ? field.displayWidth() : nameSize,
                                        columnWidth, ownerCode);
  const int chosen = TLForm::ChooseAndFree(TrescF, 0, startId, caption, 0, 0);
  // Zero or less means nothing was chosen, and the start row means the field already holds that
  // text. The row is located again because the table may stand elsewhere once the window is gone.
  if (chosen <= 0 || chosen == startId || !library.locate(QStringLiteral("@I"), chosen))
    return;
  TakeLibraryValue(dataset, name, library.fieldByName(kNazwa).value());
}

// The window opens without a start row; locateCurrent and nameSize matter only when the call is
// handed on to ChooseFromLibrary.
void ChooseNoteFromLibrary(Dataset &dataset, int ownerCode, const QString &caption, int noteHeight,
                           bool locateCurrent, const QString &fieldName, int nameSize, int columnWidth) {
  if (PrzDM == nullptr)
    return;
  const QString name = fieldName.isEmpty() ? caption : fieldName;
  if (!IsMemo(dataset.fieldByName(name))) {
    ChooseFromLibrary(dataset, ownerCode, caption, noteHeight, locateCurrent, fieldName, nameSize,
                      columnWidth);
    return;
  }
  ZTable &library = PrzDM->TrescT;
  library.EnsureOpen();
  if (MTrescF == nullptr)
    MTrescF = new TMTrescF(*PrzDM);
  static_cast<TMTrescF *>(MTrescF)->Setup(caption, 0, noteHeight, columnWidth, ownerCode);
  const int chosen = TLForm::ChooseAndFree(MTrescF, 0, 0, caption, 0, 0);
  // There is no start row to compare with, so choosing the note the field already holds copies it
  // again.
  if (chosen <= 0 || !library.locate(QStringLiteral("@I"), chosen))
    return;
  TakeLibraryValue(dataset, name, library.fieldByName(QStringLiteral("Opis")).value());
}

} // namespace dz
