// The library of transfer titles and notes "BIBLIOTEKA" over Tresc.DB of the transfers data module:
// TTrescF, the one-line texts edited in the grid, and TMTrescF, the notes on a record page. A lookup
// shows the texts of its own group and every text saved there gets that group. ChooseFromLibrary
// (text fields) and ChooseNoteFromLibrary (memo fields) choose a text for a field of any dataset,
// each handing over to the other when the field is of the other kind.
//
// The name size a lookup gives limits only what its grid editor takes: the table's field keeps its
// size, so a later text typed anywhere is stored whole.
#pragma once

#include "lists/ui/lform.h"
#include "lists/ui/lprform.h"

namespace dz {

class T_PrzDM;
class Dataset;
class ZDBEdit;
class ZDBMemo;
class TGridCellEdit;

class TTrescF : public TLForm {
  Q_OBJECT
public:
  explicit TTrescF(T_PrzDM &przdm, QWidget *parent = nullptr);

  int OwnerCode = 0;
  int LibraryStartId = 0;
  int ColumnWidth = 0; // 0: keep
  int NameSize = 0;    // 0: keep
  QString ColumnTitle;

  void Setup(const QString &caption, int libraryStartId, int nameSize, int columnWidth, int ownerCode);
  using TLForm::ApplyLayout;
  // Before show (false) and after show (true).
  virtual void ApplyLayout(bool afterShow);
  void DefaultLayoutRestored() override { ApplyLayout(true); }
  void FormShow() override;

protected:
  void BeforeShow() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
  T_PrzDM &przdm_;
};

class TMTrescF : public TLPRForm {
  Q_OBJECT
public:
  explicit TMTrescF(T_PrzDM &przdm, QWidget *parent = nullptr);

  ZDBEdit *NazwaEdit = nullptr;
  ZDBMemo *OpisMemo = nullptr;
  QLabel *OpisLabel = nullptr;

  int OwnerCode = 0;
  int LibraryStartId = 0;
  int NoteWidth = 0; // 0: keep
  QString ColumnTitle;

  void Setup(const QString &caption, int libraryStartId, int noteHeight, int noteWidth, int ownerCode);
  using TLForm::ApplyLayout;
  virtual void ApplyLayout(bool afterShow);
  void DefaultLayoutRestored() override { ApplyLayout(true); }
  void FormShow() override;

protected:
  void BeforeShow() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
  T_PrzDM &przdm_;
};

// Chooses a text of the library for a text field of the dataset (an empty field name: the field
// named like the caption); a memo field goes to ChooseNoteFromLibrary. With locateCurrent the
// library starts on the text the field holds. A name size below 1 takes the field's display width.
void ChooseFromLibrary(Dataset &dataset, int ownerCode, const QString &caption, int noteHeight,
                       bool locateCurrent, const QString &fieldName, int nameSize, int columnWidth);
// The same for a memo field: the note's "Opis" goes into it; a text field goes to ChooseFromLibrary.
void ChooseNoteFromLibrary(Dataset &dataset, int ownerCode, const QString &caption, int noteHeight,
                           bool locateCurrent, const QString &fieldName, int nameSize, int columnWidth);

} // namespace dz
