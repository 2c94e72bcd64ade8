// TfrmZestSQL "ZESTAWIENIA SQL": loads a definition (one SELECT in a text file), runs it over the
// firm's data and shows its rows in the query window's grid; its prompt TfrmZestSQLDlg
// "Wykonywanie kwerendy" and the editor TfrmZestSQLQryBld "Edytor kwerend SQL" for administrators.
// The statement runs read-only whatever the mode (see reports/zest_sql.h).
#pragma once

#include "reports/ui/query_form.h"
#include "reports/zest_sql.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace dz {

// "Wykonywanie kwerendy": Wykonaj, Edytuj, Anuluj.
class TfrmZestSQLDlg : public QDialog {
  Q_OBJECT
public:
  explicit TfrmZestSQLDlg(QWidget *owner);
  // 0 closed otherwise, 1 run, 2 edit, 3 cancel. `mayEdit` raises the refusal of "Edytuj"; the
  // prompt then stays open.
  int Ask(const QString &caption, const std::function<void()> &mayEdit);
  QPushButton *btnExecute = nullptr, *btnEdit = nullptr, *btnCancel = nullptr;

private:
  int choice_ = 0;
};

// "Edytor kwerend SQL": the program's tables, their fields and indexes beside the statement.
class TfrmZestSQLQryBld : public QDialog {
  Q_OBJECT
public:
  TfrmZestSQLQryBld(QWidget *owner, QStringList &lines, bool saveBeforeExecute);
  // Before each showing: the definition into the memo, the caption with the file.
  void Prepare(const QString &fileName);
  bool SaveBeforeExecute() const;
  // Inserts a text at the caret, replacing the selection (not in a read-only memo).
  void InsertText(const QString &text);
  void TableClick(int row);

  QListWidget *lstBoxTables = nullptr, *lstBoxFields = nullptr, *lstBoxIndexes = nullptr;
  QPlainTextEdit *memSql = nullptr;
  QCheckBox *chkSaveBeforeExecute = nullptr;
  QPushButton *bBtnClear = nullptr, *btnExecute = nullptr, *btnCancel = nullptr;

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  QStringList &lines_;
  std::vector<SqlEditorTable> tables_;
};

class TfrmZestSQL : public T_frmQueryForm {
  Q_OBJECT
public:
  explicit TfrmZestSQL(QWidget *parent = nullptr);
  ~TfrmZestSQL() override;

  // The user's rights filter of a table by its out-name (set by the program).
  std::function<QString(const QString &outName)> RightsFilterOf;
  // The file dialogs (replaced in tests): the chosen file, empty when cancelled.
  std::function<QString(QWidget *parent, const QString &folder, const QString &file)> chooseOpenFile;
  std::function<QString(QWidget *parent, const QString &folder, const QString &file)> chooseSaveFile;
  // The marker file whose presence leaves "Zapisz przed wykonaniem" unticked.
  QString saveBeforeExecMarker;

  // ---- overrides
  bool CanEditRecord() const override { return true; }
  void EditRecord(int kind) override;
  void RunQuery() override;
  // An administrator writes a new definition or corrects the current one whatever the last run
  // left; saving needs a definition.
  void UpdateEditActions() override;

  // ---- commands
  void actLoadExecute();
  // False when the save dialog was cancelled.
  bool actSaveExecute();
  bool SaveDefinition();
  void AskAndRun(int givenChoice);
  void RunDefinition();
  // Loads a file as "Wczytaj" does, without the dialog (and asks as it does).
  void LoadDefinition(const QString &path);

  QStringList &Lines() { return lines_; }
  const QString &FileName() const { return fileName_; }
  TfrmZestSQLQryBld *Editor() const { return editor_; }

  QAction *actLoad = nullptr, *actSave = nullptr, *actSQLEdit = nullptr;
  QToolButton *btnLoadSQL = nullptr, *btnSaveSQL = nullptr;
  QWidget *Splitter = nullptr;
  QLabel *lblRecNo = nullptr, *lblSqlTimer = nullptr;
  // Set before the prompt shows (tests answer it).
  std::function<int(TfrmZestSQLDlg &)> askHook;

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  void SetCaption();
  void CheckMayEdit() const;
  bool DefinitionEmpty() const;
  // The statement run or executed, with the break of the progress window and the timer label.
  void RunStatement(const QString &statement, bool change);
  QString DefinitionFolder() const;
  // The rest of the result, a slice at a time while the program is idle, and the row count.
  void ContinueCopy();
  void ShowRowCount();
  // Before the rows are read to their end (an export, a printout, a search): the rest copied at
  // once, with the break of the progress window.
  void CompleteResult();
  // The grid without rows, the result closed.
  void DropResult();
  QTimer *copyTimer_ = nullptr;
  bool copyShown_ = true;
  bool copying_ = false;
  QElapsedTimer runClock_;
  QStringList lines_;
  QString fileName_;
  std::unique_ptr<ZestSqlQuery> sql_;
  TfrmZestSQLQryBld *editor_ = nullptr;
};

} // namespace dz
