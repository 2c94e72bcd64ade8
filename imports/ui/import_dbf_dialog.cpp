/*
 * Feeds the shared import dialog from a dBASE file: field names and types come from the file's
 * header, and records are read when the import asks for its rows. The preview wraps the table in a
 * Qt model that saves each accepted change at once, which is how edits reach an import that opens
 * the file afresh. The firms' variant hangs a per-row callback on the import request to store the
 * main bank account beside the firm. List windows reach these dialogs through two hooks, one of
 * which keeps a reference to the data module.
 */
#include "imports/ui/import_dbf_dialog.h"

#include "data/tdm.h"
#include "foundation/exception_handler.h"
#include "foundation/messages.h"
#include "foundation/table_helpers.h"
#include "foundation/ztable.h"
#include "imports/ui/import_text_dialog.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_images.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/error.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz {

// ---------------------------------------------------------------- TImportDbfF

TImportDbfF::TImportDbfF(ZTable &table, QWidget *owner, ImportKind kind) : TImportBaseF(table, kind, owner) {
  setWindowTitle(QStringLiteral("Import danych w formacie .DBF"));
  setObjectName(QStringLiteral("ImportDbfF"));
  // The icon index is tested first because the image list may be shorter; the window then keeps
  // its default icon.
  if (ImlLForm().size() > imgImport)
    setWindowIcon(ImlLForm()[imgImport]);
  connect(BrowseBtn, &QToolButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Wybierz plik"), SourcePath(),
                                                   QStringLiteral("Pliki .DBF (*.DBF *.dbf)"));
    // A cancelled file dialog returns an empty string, so the path already entered stays. Setting
    // a new text fires textChanged, which makes the base class reread the field names.
    if (!f.isEmpty())
      FilenameEdit->setText(f);
  });
}

QStringList TImportDbfF::ReadSourceNames() {
  if (SourcePath().isEmpty())
    throw Error(QStringLiteral("Nieokreślony plik źródłowy"));
  // The header alone: the records and memos are read once, for the preview or the import.
  const QList<DbfFieldDef> fields = DbfTable::ReadFields(SourcePath());
  // The old lists are cleared after the header has been read, so an unreadable file raises with
  // names_ and types_ still intact. The two lists run in parallel: types_[i] belongs to names_[i].
  names_.clear();
  types_.clear();
  for (const DbfFieldDef &f : fields) {
    names_ << f.name;
    types_ << DbfTypeName(f);
  }
  return names_;
}

// The lookup needs the bare field name, so the caller strips the join count shown in the list. A
// name that is not in the header gives an empty text.
QString TImportDbfF::SourceTypeText(const QString &name) {
  const qsizetype i = names_.indexOf(name);
  return i < 0 ? QString() : types_[i];
}

// checkedId() is -1 when no radio button is chosen; the max turns that into 0, the first code
// page.
std::unique_ptr<ImportRows> TImportDbfF::OpenRows() {
  // Read from the files as the import goes (the preview saved what it changed into them), so that a
  // table of any size is imported in a little memory.
  return std::make_unique<DbfImportRows>(SourcePath(), std::max(0, PolishStandard->checkedId()));
}

void TImportDbfF::Preview() {
  if (SourcePath().isEmpty())
    throw Error(QStringLiteral("Nieokreślony plik źródłowy"));
  // What the preview changes it writes into the files, where the import reads it.
  TDbfPreviewF::Execute(DbfTable::Open(SourcePath()), std::max(0, PolishStandard->checkedId()), this);
}

// ---------------------------------------------------------------- TFImportDbfF

TFImportDbfF::TFImportDbfF(TDM &dm, QWidget *owner)
    : TImportDbfF(dm.FirmT, owner, ImportKind::FirmDbf), dm_(dm) {
  // StartBtnClick copies both flags into the request, so setting them once here is enough.
  offerDelete_ = false;
  runBeforePost_ = true;
  auto *row = new QHBoxLayout;
  AccountCombo = new QComboBox;
  AccountCombo->setObjectName(QStringLiteral("AccountCombo"));
  // An editable combo accepts a text that is not among its items, so a saved field name can be
  // shown before the file's fields have been read.
  AccountCombo->setEditable(true);
  row->addWidget(AccountCombo, 1);
  row->addWidget(new QLabel(QStringLiteral(" -> Rachunek bank.")));
  ExtraArea->addLayout(row);
  // The base class has its own handler on this button, which empties JoinedList. The account field
  // is kept outside that list and has to be cleared separately.
  connect(UnjoinAllBtn, &QPushButton::clicked, this, [this] { AccountCombo->setCurrentText(QString()); });
}

QStringList TFImportDbfF::ReadSourceNames() {
  const QStringList names = TImportDbfF::ReadSourceNames();
  // clear() also wipes the edit text, so the choice is put aside and restored after refilling. If
  // the base call above raises, the combo is left untouched.
  const QString chosen = AccountCombo->currentText();
  AccountCombo->clear();
  AccountCombo->addItems(names);
  AccountCombo->setCurrentText(chosen);
  return names;
}

void TFImportDbfF::LoadExtra(const ImportSettings &s) {
  AccountCombo->setCurrentText(s.bankAccountField);
}

void TFImportDbfF::SaveExtra(ImportSettings &s) {
  s.bankAccountField = AccountCombo->currentText();
}

// The field name is taken once, at the start, and captured by value for the rows that follow. With
// no field chosen the request stays as it was and no accounts are written.
void TFImportDbfF::Complete(ImportRequest &request) {
  const QString field = StripJoinCount(AccountCombo->currentText()).trimmed();
  if (field.isEmpty())
    return;
  request.extraFields = [this, field](ImportRows &rows, int row, ZTable &firms) {
    auto *dbf = dynamic_cast<DbfImportRows *>(&rows);
    if (!dbf)
      return;
    const QString account = dbf->text(row, field);
    // The firm's key comes from the current record of firms, so the import must call this while
    // that record is the one belonging to the row.
    const int firm = firms.fieldByName(QStringLiteral("@I")).asInteger();
    ZTable &bank = dm_.BankAccT;
    bank.EnsureOpen();
    ZTable::DisableGuard detached(bank, 0);
    // The firm's key and the name "Główny" together identify the main account. If firm 7 has none,
    // a record is inserted; importing firm 7 again finds that record and overwrites its Konto
    // instead of adding a second one.
    if (bank.locate(QStringLiteral("@IFirma;Nazwa"), QVariantList{firm, QStringLiteral("Główny")})) {
      EditWithRetry(bank);
    } else {
      bank.insert();
      bank.fieldByName(QStringLiteral("@IFirma")).setInteger(firm);
    }
    bank.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Główny"));
    bank.fieldByName(QStringLiteral("Konto")).setString(account);
    try {
      PostChecked(bank);
    } catch (...) {
      // After a failed post the table may still be in edit or insert state, which would get in the
      // way of later use of this shared table. The change is dropped before the error goes on to
      // the import.
      if (bank.state() != DatasetState::Browse)
        bank.cancel();
      throw;
    }
  };
}

// ---------------------------------------------------------------- TDbfPreviewF

class DbfPreviewModel : public QAbstractTableModel {
public:
  DbfPreviewModel(DbfTable table, int codePage) : table_(std::move(table)), codePage_(codePage) {}
  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : table_.recordCount();
  }
  int columnCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(table_.fields().size());
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole)
      return {};
    if (o == Qt::Horizontal)
      return table_.fields().value(section).name;
    // A deleted record keeps its row and shows "*" in place of its number. Other rows count from
    // 1, so section 0 is headed "1".
    return table_.isDeleted(section) ? QStringLiteral("*") : QString::number(section + 1);
  }
  // Display and edit roles give the same text, so what the user sees is what the editor starts
  // from. Dates use the dd-MM-yyyy form that write() parses back, and numbers are shown as the
  // file's own characters, without conversion.
  QVariant data(const QModelIndex &index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole)
      return {};
    try {
      const DbfValue v = table_.value(index.row(), index.column());
      switch (v.kind) {
      case DbfValue::Kind::Null:
        return QString();
      case DbfValue::Kind::Date:
        return v.date.toString(QStringLiteral("dd-MM-yyyy"));
      case DbfValue::Kind::Logical:
        return v.logical ? QStringLiteral("T") : QStringLiteral("F");
      case DbfValue::Kind::Number:
        return QString::fromLatin1(v.text);
      case DbfValue::Kind::Text:
        return SourceBytesToText(v.text, codePage_);
      }
    } catch (const Error &e) {
      // A value that cannot be read shows its error text in its own cell, so one bad value does
      // not stop the grid from being painted.
      return e.text();
    }
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex &index) const override {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
  }
  bool setData(const QModelIndex &index, const QVariant &value, int role) override {
    // Comparing with the shown text means that opening a cell and leaving it unchanged neither
    // asks a question nor touches the file.
    if (role != Qt::EditRole || value.toString() == data(index, Qt::EditRole).toString())
      return false;
    if (ConfirmMsg(QStringLiteral("Wprowadzić zmiany?"), MbYesNo | MbDefButton2) != IdYes)
      return false;
    try {
      write(index, value);
    } catch (...) {
      // The error is reported here because an exception must not pass through Qt's view code.
      // Returning false tells the view that the edit was not taken.
      HandleCurrentException();
      return false;
    }
    emit dataChanged(index, index);
    return true;
  }
  void write(const QModelIndex &index, const QVariant &value) {
    const DbfFieldDef &f = table_.fields()[index.column()];
    QByteArray bytes;
    if (f.type == 'D') {
      // The typed date is turned into the file's form: "05-03-2024" becomes "20240305". A blank
      // text gives empty bytes, while an impossible date such as "31-02-2024" raises before the
      // table is changed.
      const QDate d = QDate::fromString(value.toString().trimmed(), QStringLiteral("dd-MM-yyyy"));
      if (!d.isValid() && !value.toString().trimmed().isEmpty())
        throw Error(QStringLiteral("'%1' nie jest poprawną datą").arg(value.toString()));
      bytes = d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray();
    } else {
      bytes = TextToSourceBytes(value.toString(), codePage_);
    }
    table_.setRawValue(index.row(), index.column(), bytes);
    table_.save();
  }
  // The record is marked, not taken out, so the row count stays the same and it is enough to have
  // the row's header redrawn.
  void removeRecord(int row) {
    table_.setDeleted(row, true);
    table_.save();
    emit headerDataChanged(Qt::Vertical, row, row);
  }

  const DbfTable &table() const { return table_; }

private:
  DbfTable table_;
  int codePage_;
};

TDbfPreviewF::TDbfPreviewF(const QString &path, int codePage, QWidget *owner)
    : TDbfPreviewF(DbfTable::Open(path), codePage, owner) {}

TDbfPreviewF::TDbfPreviewF(DbfTable table, int codePage, QWidget *owner)
    : QDialog(owner), model_(std::make_unique<DbfPreviewModel>(std::move(table), codePage)) {
  // The table argument has already been moved into the model, so the path is asked of the model's
  // table.
  const QString path = model_->table().path();
  setWindowTitle(QStringLiteral("PLIK: ") + path);
  setObjectName(QStringLiteral("DbfPreviewF"));
  auto *top = new QVBoxLayout(this);
  auto *nav = new QHBoxLayout;
  Grid = new QTableView;
  // The view does not own its model; model_ does, for the life of the dialog.
  Grid->setModel(model_.get());
  const QStringList hints{QStringLiteral("Pierwszy"), QStringLiteral("Poprzedni"), QStringLiteral("Następny"),
                          QStringLiteral("Ostatni"), QStringLiteral("Usuń")};
  const int images[] = {0, 1, 2, 3, 5}; // the navigator's buttons in imlLForm
  for (int i = 0; i < hints.size(); ++i) {
    auto *b = new QToolButton;
    b->setToolTip(hints[i]);
    if (ImlLForm().size() > images[i])
      b->setIcon(ImlLForm()[images[i]]);
    nav->addWidget(b);
    Navigator << b;
  }
  nav->addStretch();
  // The target row is clamped to the table. With 10 rows, "previous" on row 0 asks for -1 and
  // stays at 0. With no current cell row() and column() are -1, so "next" goes to row 0, column 0.
  auto move = [this](int to) {
    const int rows = model_->rowCount();
    if (rows == 0)
      return;
    const int col = std::max(0, Grid->currentIndex().column());
    Grid->setCurrentIndex(model_->index(std::clamp(to, 0, rows - 1), col));
  };
  connect(Navigator[0], &QToolButton::clicked, this, [move] { move(0); });
  connect(Navigator[1], &QToolButton::clicked, this, [this, move] { move(Grid->currentIndex().row() - 1); });
  connect(Navigator[2], &QToolButton::clicked, this, [this, move] { move(Grid->currentIndex().row() + 1); });
  connect(Navigator[3], &QToolButton::clicked, this, [this, move] { move(model_->rowCount() - 1); });
  connect(Navigator[4], &QToolButton::clicked, this, [this] { DeleteCurrent(); });
  top->addLayout(nav);
  top->addWidget(Grid, 1);
  resize(720, 480);
}

// Defined here because destroying the unique_ptr needs the complete DbfPreviewModel, which the
// header only declares.
TDbfPreviewF::~TDbfPreviewF() = default;

void TDbfPreviewF::DeleteCurrent() {
  const int row = Grid->currentIndex().row();
  if (row < 0)
    return;
  if (ConfirmMsg(QStringLiteral("Usunąć rekord?"), MbYesNo | MbDefButton2) != IdYes)
    return;
  try {
    model_->removeRecord(row);
  } catch (...) {
    HandleCurrentException(this);
  }
}

void TDbfPreviewF::Execute(const QString &path, int codePage, QWidget *owner) {
  TDbfPreviewF f(path, codePage, owner);
  f.exec();
}

DbfTable TDbfPreviewF::Execute(DbfTable table, int codePage, QWidget *owner) {
  TDbfPreviewF f(std::move(table), codePage, owner);
  f.exec();
  // table() returns a reference into the model, which dies with f; returning by value copies the
  // table out first.
  return f.model_->table();
}

// ---------------------------------------------------------------- the grid menu's items

void InstallImportHooks(TDM &dm) {
  // dm is captured by reference, so it must outlive the hook. The dialogs live on the stack and
  // exec() blocks until they are closed.
  PrintHooks().importDbf = [&dm](TLForm &window) {
    // Only the firms' register shows the firms table; its import also writes the main accounts.
    if (window.Table() == &dm.FirmT) {
      TFImportDbfF f(dm, &window);
      f.exec();
    } else if (ZTable *t = window.Table()) {
      TImportDbfF f(*t, &window);
      f.exec();
    }
  };
  PrintHooks().importText = [](TLForm &window) {
    if (ZTable *t = window.Table()) {
      TImportTxtF f(*t, &window);
      f.exec();
    }
  };
}

// To be called before the TDM given to InstallImportHooks is destroyed, since the DBF hook still
// refers to it.
void RemoveImportHooks() {
  PrintHooks().importDbf = nullptr;
  PrintHooks().importText = nullptr;
}

} // namespace dz
