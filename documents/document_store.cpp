/*
 * Keeps a working table of the registry's documents, one row each, together with the template
 * files that belong to them. LoadDocumentsTable must fill the table after construction; the hooks
 * then tie a row's state to its files. Starting an edit copies the document's templates from the
 * common folder (BIN) to WorkDir, posting brings them back, and cancelling leaves BIN's templates
 * of an existing document alone. LoadTemplateList rebuilds the template list of the current row,
 * and the template operations address that list by index. SaveDocumentIni finally stores the rows
 * in the ini file, while Import brings in a template from elsewhere and creates its document if
 * needed.
 */
#include "documents/document_store.h"

#include "documents/page_settings.h"
#include "documents/zml_editing.h"
#include "documents/zml_registry.h"
#include "documents/zml_user_defined.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "lists/own_documents.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <filesystem>

namespace dz {

namespace {

const QString kTableName = QStringLiteral("dokument.db");
const QString kActiveTemplates = QStringLiteral("AktywneMakiety");
const QString kNames = QStringLiteral("NazwyDokumentów");
const QString kWindows = QStringLiteral("WJakichOknach");
const QString kStandard = QStringLiteral("Standard");

// Pads with zeros: 42 becomes "0042". These are the keys of the ini sections, so the width must
// stay the same for reading and writing.
QString FourDigits(int number) {
  return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

// The document's template files in a folder, in name order.
QStringList TemplateFiles(const QString &folder, int number) {
  QStringList out;
  for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
    if (IsDocumentTemplateName(number, name.toLower()))
      out << name;
  return out;
}

QString ReplaceQuestion(const QString &path) {
  return QStringLiteral("Plik o nazwie ") + UpperCasePL(path) +
         QStringLiteral(" już istnieje.\r\nCzy chcesz go zamienić?");
}

// A copy that replaces the target whole or not at all: written beside it, then renamed over it.
bool CopyReplacing(const QString &source, const QString &target) {
  // Staged in the target's own folder, so that the rename stays within one file system. For
  // "0900a.zml" the staged name is "~0900a.zml.tmp".
  const QString staged = QFileInfo(target).absolutePath() + QStringLiteral("/~") +
                         QFileInfo(target).fileName() + QStringLiteral(".tmp");
  // QFile::copy does not overwrite, so a leftover staged file would make the copy below fail.
  QFile::remove(staged);
  if (QFileInfo(target).exists() && !QFileInfo(target).isFile())
    return false;
  if (!QFile::copy(source, staged))
    return false;
  std::error_code ec;
  // std::filesystem::rename replaces an existing file, which QFile::rename refuses to do.
  std::filesystem::rename(staged.toStdString(), target.toStdString(), ec);
  if (ec) {
    QFile::remove(staged);
    return false;
  }
  return true;
}

} // namespace

// Takes the number from the first four characters: "0950ab.zml" gives 950. A shorter name or a
// non-digit among the four gives -1.
int TemplateDocumentNumber(const QString &fileName) {
  if (fileName.size() < 4)
    return -1;
  // QChar::isDigit also accepts digits of other scripts, hence the additional limit to ASCII.
  for (int i = 0; i < 4; ++i)
    if (!fileName[i].isDigit() || fileName[i].unicode() > 127)
      return -1;
  return fileName.left(4).toInt();
}

// Puts a semicolon before, between and after the prefixes: for prefixes A and B the result is
// ";A;B;". TickedKinds searches for ";A;", so one prefix cannot match inside a longer one. With
// nothing ticked the text is empty, without a lone semicolon.
QString WindowsText(const QList<int> &tickedKinds) {
  QString out;
  for (int kind : TemplateKindMenuOrder())
    if (kind >= 0 && tickedKinds.contains(kind))
      out += QLatin1Char(';') + KindPrefix(kind);
  return out.isEmpty() ? out : out + QLatin1Char(';');
}

// Canonical paths make links and differently written paths to the same folder compare equal. The
// canonical path of a missing folder is empty, so the empty check keeps two missing folders from
// counting as the same.
bool IsBinFolder(const QString &folder) {
  const QString bin = QFileInfo(CommonFolder()).canonicalFilePath();
  const QString other = QFileInfo(folder).canonicalFilePath();
  return !bin.isEmpty() && bin == other;
}

// The hooks are set on the table object that CreateTable makes, so the order matters. No rows are
// loaded here.
DocumentStore::DocumentStore(TZMLObjF &registry) : registry_(registry) {
  CreateTable();
  HookTable();
}

// The table holds a plain pointer to the database, so it is closed and released first.
DocumentStore::~DocumentStore() {
  if (table_)
    table_->close();
  table_.reset();
  db_.reset();
}

// Starts from a new table every time: one left in WorkDir is dropped, so no rows carry over. The
// unique index on "Dokument" means that two rows cannot share a document name.
void DocumentStore::CreateTable() {
  db_ = std::make_unique<Database>(Vars().WorkDir, true);
  if (db_->tableExists(kTableName))
    db_->dropTable(kTableName);
  TableDef def;
  def.name = kTableName;
  def.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, true},
                {QStringLiteral("Dokument"), FieldType::Alpha, 50, true},
                {QStringLiteral("Makieta"), FieldType::Alpha, 12, true},
                {QStringLiteral("Opis"), FieldType::Alpha, 50, false},
                {QStringLiteral("@NrDokumentu"), FieldType::Long, 0, true},
                {QStringLiteral("Systemowy"), FieldType::Logical, 0, true},
                {QStringLiteral("@P"), FieldType::Long, 0, false},
                {QStringLiteral("@Okna"), FieldType::Alpha, 200, false},
                {QStringLiteral("@Index"), FieldType::Long, 0, false}};
  IndexDef primary;
  primary.fields = {QStringLiteral("@I")};
  primary.primary = true;
  primary.unique = true;
  IndexDef byName;
  byName.name = QStringLiteral("WgDokumentu");
  byName.fields = {QStringLiteral("Dokument")};
  byName.unique = true;
  def.indexes = {primary, byName};
  db_->createTable(def);
  table_ = std::make_unique<ZTable>(db_.get());
  table_->setTableName(kTableName);
  table_->SetOutTableName(QStringLiteral("DOKUMENTY"));
  table_->BeforeDeleteConfirmation = true;
  table_->BeforePostConfirmation = true;
  table_->BeforeEditConfirmation = false;
  table_->BeforeCancelConfirmation = false;
}

// The hooks share three members: insertNumber_ holds the number picked for a new document,
// insertedObject_ points to its registry object until post or cancel, and wasInsert_ tells
// afterCancel what is being undone. Two flags alter them: importing_ leaves filling a new record
// to Import, and walking_ stops the list from being reloaded for each row of a loop.
void DocumentStore::HookTable() {
  ZTable &t = *table_;
  // The number is picked before the record is made and kept, since both onNewRecord and
  // afterCancel need it.
  t.beforeInsert = [this](Dataset &) {
    if (!importing_)
      insertNumber_ = NextOwnDocumentNumber();
  };
  t.onNewRecord = [this](Dataset &ds) {
    wasInsert_ = true;
    // Import fills the fields and registers the object itself; insertedObject_ therefore stays
    // null.
    if (importing_)
      return;
    const int number = insertNumber_;
    const QString name = QStringLiteral("Nowy dokument");
    ds.fieldByName(QStringLiteral("Dokument")).setString(name);
    ds.fieldByName(QStringLiteral("Opis")).setString(QStringLiteral("makieta standardowa"));
    ds.fieldByName(QStringLiteral("@NrDokumentu")).setInteger(number);
    ds.fieldByName(QStringLiteral("Makieta")).setString(StandardTemplateName(number));
    ds.fieldByName(QStringLiteral("Systemowy")).setValue(false);
    auto object = std::make_unique<ZMLUserDefined>(registry_, number, registry_.DataKindSetOf(), name);
    // The registry takes over ownership in the next step. The plain pointer is kept so that a
    // cancel can find the object and remove it.
    insertedObject_ = object.get();
    registry_.AddTemplate(std::move(object));
    // The object just added is taken to be the last in the registry: with 12 objects its index is
    // 11.
    ds.fieldByName(QStringLiteral("@Index")).setInteger(qint64(registry_.Templates().size()) - 1);
    // Leftovers of an earlier cancelled document of that number go first.
    for (const QString &f : TemplateFiles(Vars().WorkDir, number))
      QFile::remove(JoinPath(Vars().WorkDir, f));
    insertedObject_->WriteStandardTemplate(Vars().WorkDir);
  };
  // From here on changes go to the copies in WorkDir, so a cancel has nothing to undo in BIN.
  t.beforeEdit = [this](Dataset &) { CopyToWork(CurrentNumber()); };
  // An own document, 900 and up, carries its name and windows inside its templates. They are
  // written into the working copies before CommitFiles, or BIN would get the old values.
  t.beforePost = [this](Dataset &) {
    const int number = CurrentNumber();
    if (number > 899)
      RewriteOwnConfig(number);
    CommitFiles(number);
  };
  t.afterPost = [this](Dataset &ds) {
    // Passes a changed name on to the registry object, which CheckImportName and the messages
    // read.
    if (TZML *object = CurrentObject())
      object->SetDocumentName(ds.fieldByName(QStringLiteral("Dokument")).asString());
    wasInsert_ = false;
    insertedObject_ = nullptr;
    if (!walking_)
      LoadTemplateList();
  };
  // The state has to be noted before the cancel, because afterwards the dataset is no longer in
  // Insert.
  t.beforeCancel = [this](Dataset &ds) { wasInsert_ = ds.state() == DatasetState::Insert; };
  t.afterCancel = [this](Dataset &) {
    // Only a cancelled new document is taken apart: its files in both folders and its registry
    // object go. After a cancelled edit just the list is reloaded, now from BIN again. A record
    // appended by Import does not enter here, as insertedObject_ is null; Import cleans up after
    // itself.
    if (wasInsert_ && insertedObject_ != nullptr) {
      for (const QString &f : TemplateFiles(Vars().WorkDir, insertNumber_))
        QFile::remove(JoinPath(Vars().WorkDir, f));
      DeleteBinFiles(insertNumber_);
      registry_.RemoveTemplate(insertedObject_);
    }
    wasInsert_ = false;
    insertedObject_ = nullptr;
    LoadTemplateList();
  };
  // Throwing from the hook is what refuses the deletion of a document numbered below 900.
  t.beforeDelete = [this](Dataset &) {
    if (CurrentIsSystem())
      throw Error(QStringLiteral("Dokumentów systemowych nie można usunąć"));
  };
  t.afterScroll = [this](Dataset &) {
    if (!walking_)
      LoadTemplateList();
  };
}

// ---------------------------------------------------------------- documents

void DocumentStore::LoadDocumentsTable() {
  // The table is closed while it is emptied and filled in registry order, so "@Index" is the
  // object's position there.
  ZTable &t = *table_;
  t.close();
  db_->emptyTable(kTableName);
  t.open();
  {
    ZTable::SilentGuard silent(t);
    const auto &objects = registry_.Templates();
    for (size_t i = 0; i < objects.size(); ++i) {
      TZML &object = *objects[i];
      object.WriteStandardTemplate();
      const QString active = object.ActiveTemplateFile();
      t.append();
      t.fieldByName(QStringLiteral("Dokument")).setString(object.DocumentName());
      t.fieldByName(QStringLiteral("Makieta")).setString(active);
      t.fieldByName(QStringLiteral("@NrDokumentu")).setInteger(object.DocumentNumber());
      // The description comes from the active template's file in BIN, not from the registry
      // object.
      t.fieldByName(QStringLiteral("Opis"))
          .setString(TZMLObjF::ReadTemplateDescription(TZML::BinPath(active)));
      // 899 is still a system document, 900 is the first own one. The same limit is used
      // throughout the class.
      t.fieldByName(QStringLiteral("Systemowy")).setValue(object.DocumentNumber() < 900);
      t.fieldByName(QStringLiteral("@Okna")).setString(object.DocumentWindows());
      t.fieldByName(QStringLiteral("@Index")).setInteger(qint64(i));
      t.post();
    }
    t.first();
  }
  LoadTemplateList();
}

// Returns the lowest free number: with 900 and 902 taken it gives 901, so the number of a removed
// object is used again. The registry is searched, not the table. With all hundred numbers taken it
// throws.
int DocumentStore::NextOwnDocumentNumber() const {
  QList<int> used;
  for (const auto &object : registry_.Templates())
    used << object->DocumentNumber();
  for (int number = 900; number <= 999; ++number)
    if (!used.contains(number))
      return number;
  throw Error(QStringLiteral("Brak wolnego numeru dokumentu (900-999)."));
}

int DocumentStore::CurrentNumber() const {
  // An empty table has no row to read while browsing, but during an insert the new record is
  // already there. The callers treat -1 as "no document".
  if (!table_->isOpen() || (table_->isEmpty() && table_->state() == DatasetState::Browse))
    return -1;
  return table_->fieldByName(QStringLiteral("@NrDokumentu")).asInteger();
}

bool DocumentStore::CurrentIsSystem() const {
  const int n = CurrentNumber();
  // Without a current row the number is -1, and the answer is false rather than "system".
  return n >= 0 && n < 900;
}

TZML *DocumentStore::CurrentObject() const {
  const int n = CurrentNumber();
  return n < 0 ? nullptr : registry_.FirstTemplate(n);
}

bool DocumentStore::Editing() const {
  const DatasetState s = table_->state();
  return s == DatasetState::Edit || s == DatasetState::Insert;
}

// The folder depends on the row's state, so a path obtained before EnsureEditing points to BIN and
// one obtained after it to WorkDir. Code that changes a file must start the edit first and build
// the path afterwards.
QString DocumentStore::TemplateFolder() const {
  return Editing() ? Vars().WorkDir : CommonFolder();
}

void DocumentStore::EnsureEditing() {
  // Starting the edit runs beforeEdit, which fills WorkDir. When the row is already being edited
  // nothing is copied, so earlier changes in WorkDir survive.
  if (!Editing())
    table_->edit();
}

// ---------------------------------------------------------------- files

void DocumentStore::CopyToWork(int number) {
  if (number < 0)
    return;
  const QString work = Vars().WorkDir;
  // The old working files have to go first: QFile::copy does not overwrite, and a file no longer
  // in BIN would be brought back there by the next CommitFiles.
  for (const QString &f : TemplateFiles(work, number))
    QFile::remove(JoinPath(work, f));
  const QString bin = CommonFolder();
  for (const QString &f : TemplateFiles(bin, number))
    if (!QFile::copy(JoinPath(bin, f), JoinPath(work, f)))
      throw Error(QStringLiteral("Nie można skopiować makiety ") + f +
                  QStringLiteral(" do katalogu roboczego."));
}

// Makes BIN's set of templates for this number equal to the set in WorkDir: stage all, rename all,
// then delete what WorkDir lacks. WorkDir must therefore have been filled before, by CopyToWork or
// by onNewRecord; with an empty working set the last step would delete every template of the
// document.
void DocumentStore::CommitFiles(int number) {
  const QString work = Vars().WorkDir;
  const QString bin = CommonFolder();
  const QStringList fresh = TemplateFiles(work, number);
  // Every new file is staged beside its target first: a failure before the renames leaves BIN as
  // it was.
  QStringList staged;
  auto dropStaged = [&] {
    for (const QString &s : staged)
      QFile::remove(s);
  };
  QStringList targets;
  for (const QString &f : fresh) {
    // An existing file is found whatever its letter case, so "0900A.ZML" is replaced instead of
    // getting a second file "0900a.zml" beside it.
    const QString target = FindPathNoCase(bin, f).value_or(JoinPath(bin, f));
    const QString stage = JoinPath(bin, QStringLiteral("~") + f + QStringLiteral(".tmp"));
    QFile::remove(stage);
    const QFileInfo info(target);
    // A folder bearing the target's name is refused at this stage, before anything in BIN has been
    // replaced.
    if ((info.exists() && !info.isFile()) || !QFile::copy(JoinPath(work, f), stage)) {
      dropStaged();
      throw Error(QStringLiteral("Nie można zapisać makiety ") + UpperCasePL(f) +
                  QStringLiteral(" w katalogu BIN. Makiety dokumentu pozostały bez zmian."));
    }
    staged << stage;
    targets << target;
  }
  // A failure here may come after some files have been replaced already, which is why this
  // message, unlike the one above, does not say that the templates are unchanged. dropStaged then
  // removes the staged files still waiting; those already renamed no longer exist under their
  // staged names.
  for (int i = 0; i < staged.size(); ++i) {
    std::error_code ec;
    std::filesystem::rename(staged[i].toStdString(), targets[i].toStdString(), ec);
    if (ec) {
      dropStaged();
      throw Error(QStringLiteral("Nie można zapisać makiety ") +
                  UpperCasePL(QFileInfo(targets[i]).fileName()) + QStringLiteral(" w katalogu BIN."));
    }
  }
  // Removed templates go only once the others are in place.
  QStringList kept;
  // Compared in lower case, because a target kept BIN's spelling of the name and may differ from
  // WorkDir's in case.
  for (const QString &f : fresh)
    kept << f.toLower();
  for (const QString &f : TemplateFiles(bin, number))
    if (!kept.contains(f.toLower()))
      QFile::remove(JoinPath(bin, f));
}

void DocumentStore::DeleteBinFiles(int number) {
  const QString bin = CommonFolder();
  for (const QString &f : TemplateFiles(bin, number))
    QFile::remove(JoinPath(bin, f));
}

// Writes the row's name and windows into every working template of the document, so that all of
// them agree whichever one is imported elsewhere later.
void DocumentStore::RewriteOwnConfig(int number) {
  const QString work = Vars().WorkDir;
  const QString name = table_->fieldByName(QStringLiteral("Dokument")).asString();
  const QString windows = table_->fieldByName(QStringLiteral("@Okna")).asString();
  for (const QString &f : TemplateFiles(work, number)) {
    const QString path = JoinPath(work, f);
    QStringList lines = ReadTemplateLines(path);
    // A short configuration is padded so that the two fixed positions exist. Index 15 needs
    // kConfigLines to be at least 16.
    while (lines.size() < kConfigLines)
      lines << QStringLiteral("  -");
    lines[1] = QStringLiteral("  nazwa dokumentu #") + name;
    lines[15] = QStringLiteral("  w jakich oknach #") + windows;
    WriteTemplateLines(path, lines);
  }
}

// ---------------------------------------------------------------- windows

QList<int> DocumentStore::WindowKindList() const {
  QList<int> out;
  // The menu order can hold negative entries, which are not kinds; cast to size_t they would
  // become huge positions for test.
  for (int kind : TemplateKindMenuOrder())
    if (kind >= 0 && registry_.WindowKinds().test(size_t(kind)))
      out << kind;
  return out;
}

QList<int> DocumentStore::TickedKinds() const {
  QList<int> out;
  // Covers system documents and also -1, when there is no current row.
  if (CurrentNumber() < 900)
    return out;
  const QString windows = table_->fieldByName(QStringLiteral("@Okna")).asString();
  // Only kinds the registry offers are looked for, so the result follows the menu order and not
  // the order in the stored text.
  for (int kind : WindowKindList())
    if (windows.contains(QLatin1Char(';') + KindPrefix(kind) + QLatin1Char(';')))
      out << kind;
  return out;
}

void DocumentStore::SetWindows(const QList<int> &tickedKinds) {
  if (CurrentNumber() < 900)
    return;
  // Only the field changes here. The templates receive the new windows at post, through
  // RewriteOwnConfig.
  EnsureEditing();
  table_->fieldByName(QStringLiteral("@Okna")).setString(WindowsText(tickedKinds));
}

// ---------------------------------------------------------------- templates

void DocumentStore::Changed() {
  if (TemplatesChanged)
    TemplatesChanged();
}

// Rebuilds templates_ from the files of the current document, in WorkDir during an edit and in BIN
// otherwise. Indexes held by a caller are not valid after this call.
void DocumentStore::LoadTemplateList() {
  templates_.clear();
  CurrentTemplate = -1;
  TZML *object = CurrentObject();
  if (object == nullptr) {
    // Listeners are told about the empty list as well, or they would go on showing the previous
    // document's templates.
    Changed();
    return;
  }
  const int number = object->DocumentNumber();
  const QString folder = TemplateFolder();
  const QString active = table_->fieldByName(QStringLiteral("Makieta")).asString().toLower();
  QStringList files = TemplateFiles(folder, number);
  // A document is not left without a template: the standard one is created in the same folder, and
  // the row is pointed at it if it named another file.
  if (files.isEmpty()) {
    WarningMsg(QStringLiteral("Nie znaleziono żadnej makiety dokumentu ") +
               UpperCasePL(object->DocumentName()) +
               QStringLiteral(".\r\nZostanie utworzona makieta standardowa."));
    object->WriteStandardTemplate(folder);
    files = TemplateFiles(folder, number);
    const QString standard = object->StandardFile();
    if (active != standard) {
      ZTable::SilentGuard silent(*table_);
      // The row must be in edit for its fields to be set. An edit begun here is also posted here,
      // while one already in progress is left for the user to post or cancel.
      const bool editing = Editing();
      if (!editing)
        table_->edit();
      table_->fieldByName(QStringLiteral("Makieta")).setString(standard);
      table_->fieldByName(QStringLiteral("Opis")).setString(kStandard);
      if (!editing)
        table_->post();
    }
  }
  // Read again, since the block above may have changed the field after it was first read.
  const QString current = table_->fieldByName(QStringLiteral("Makieta")).asString().toLower();
  for (const QString &f : files) {
    const QString path = JoinPath(folder, f);
    TemplateRow row;
    row.file = f;
    row.description = TZMLObjF::ReadTemplateDescription(path);
    row.standard = f.toLower() == object->StandardFile();
    row.active = f.toLower() == current;
    row.menu = TZMLObjF::ReadTemplateMenuFlag(path);
    if (row.active)
      CurrentTemplate = int(templates_.size());
    templates_ << row;
  }
  // The active file may be missing from the folder. The first row is then selected, but it is not
  // marked as active.
  if (CurrentTemplate < 0 && !templates_.isEmpty())
    CurrentTemplate = 0;
  Changed();
}

QString DocumentStore::TemplatePath(int index) const {
  // An index out of range gives an empty path, which is also what CurrentTemplate = -1 leads to.
  if (index < 0 || index >= templates_.size())
    return {};
  return JoinPath(TemplateFolder(), templates_[index].file);
}

bool DocumentStore::SetActive(int index) {
  // Choosing the template that is already active does nothing and asks nothing.
  if (index < 0 || index >= templates_.size() || templates_[index].active)
    return false;
  const TemplateRow chosen = templates_[index];
  if (ConfirmMsg(QStringLiteral("Ustawić makietę ") + chosen.file + QStringLiteral(" (") +
                     chosen.description + QStringLiteral(") jako aktywną makietę tego dokumentu?"),
                 MbYesNo) != IdYes)
    return false;
  EnsureEditing();
  table_->fieldByName(QStringLiteral("Makieta")).setString(chosen.file.toLower());
  table_->fieldByName(QStringLiteral("Opis")).setString(chosen.description);
  TZML *object = CurrentObject();
  // Every listed template's configuration is saved, not just the chosen one's. The active template
  // is always put in the print menu; the others keep their flag. EnsureEditing has run by now, so
  // the files are those in WorkDir.
  for (int i = 0; i < templates_.size(); ++i) {
    TemplateRow &row = templates_[i];
    row.active = i == index;
    if (row.active)
      row.menu = true;
    const QString path = JoinPath(Vars().WorkDir, row.file);
    TZMLCfg cfg = object->LoadConfigFromFile(path);
    cfg.InMenu = row.menu;
    object->SaveConfigToFile(path, cfg);
  }
  CurrentTemplate = index;
  Changed();
  return true;
}

bool DocumentStore::ToggleMenu(int index) {
  if (index < 0 || index >= templates_.size())
    return false;
  TemplateRow &row = templates_[index];
  const QString what = row.file + QStringLiteral(" (") + row.description + QStringLiteral(")");
  const QString question =
      row.menu ? QStringLiteral("Usunąć makietę ") + what + QStringLiteral(" z menu drukowania?")
               : QStringLiteral("Dodać makietę ") + what + QStringLiteral(" do menu drukowania?");
  if (ConfirmMsg(question, MbYesNo) != IdYes)
    return false;
  // The flag is changed in the working copy only and reaches BIN when the row is posted.
  EnsureEditing();
  row.menu = !row.menu;
  TZML *object = CurrentObject();
  const QString path = JoinPath(Vars().WorkDir, row.file);
  TZMLCfg cfg = object->LoadConfigFromFile(path);
  cfg.InMenu = row.menu;
  object->SaveConfigToFile(path, cfg);
  Changed();
  return true;
}

// Copies the base template to the path that askName fills in, then changes the copy's description
// and takes it out of the print menu. Unlike the other changes it does not start an edit: the base
// comes from the folder in use and the copy goes where the given path says. Returns the index
// selected at the end, or -1 if the user gives up.
int DocumentStore::NewTemplate(
    int base,
    const std::function<bool(const QString &basePath, QString &path, QString &description)> &askName) {
  if (base < 0 || base >= templates_.size())
    return -1;
  const TemplateRow from = templates_[base];
  if (ConfirmMsg(QStringLiteral("Utworzyć nową makietę na bazie makiety ") + from.file +
                     QStringLiteral(" (") + from.description + QStringLiteral(")?"),
                 MbYesNo) != IdYes)
    return -1;
  const QString basePath = TemplatePath(base);
  QString path, description;
  if (!askName(basePath, path, description))
    return -1;
  if (QFileInfo::exists(path) &&
      ConfirmMsg(ReplaceQuestion(QFileInfo(path).fileName()), MbYesNo | MbDefButton2) != IdYes)
    return -1;
  if (!CopyReplacing(basePath, path))
    throw Error(QStringLiteral("Błąd kopiowania makiety"));
  TZML *object = CurrentObject();
  TZMLCfg cfg = object->LoadConfigFromFile(path);
  cfg.Description = description;
  cfg.InMenu = false;
  object->SaveConfigToFile(path, cfg);
  // The reload selects the active template, so the new one is searched for by name afterwards. Its
  // index cannot be computed, because the files are listed in name order.
  LoadTemplateList();
  const QString name = QFileInfo(path).fileName().toLower();
  for (int i = 0; i < templates_.size(); ++i)
    if (templates_[i].file.toLower() == name)
      CurrentTemplate = i;
  // LoadTemplateList has already notified once, but before the selection moved to the new
  // template.
  Changed();
  return CurrentTemplate;
}

QString DocumentStore::BeginEditTemplate(int index) {
  if (index < 0 || index >= templates_.size())
    return {};
  // The question concerns system documents only; the standard template of an own document opens
  // without it. A refusal gives an empty path.
  if (templates_[index].standard && CurrentIsSystem() &&
      ConfirmMsg(QStringLiteral("Makiety standardowe można tylko przeglądać. Kontynuować?"), MbYesNo) !=
          IdYes)
    return {};
  const QString file = templates_[index].file;
  // After this the file exists in WorkDir, and that copy's path is returned, so an editor does not
  // touch BIN directly.
  EnsureEditing();
  return JoinPath(Vars().WorkDir, file);
}

bool DocumentStore::DeleteTemplate(int index) {
  if (index < 0 || index >= templates_.size())
    return false;
  const TemplateRow row = templates_[index];
  if (row.standard)
    throw Error(QStringLiteral("Makiet standardowych nie można usunąć"));
  if (ConfirmMsg(QStringLiteral("Na pewno usunąć makietę?"), MbYesNo | MbDefButton2) != IdYes)
    return false;
  if (row.active &&
      ConfirmMsg(QStringLiteral("Usuwasz aktywną makietę tego dokumentu. Kontynuować?"), MbYesNo) != IdYes)
    return false;
  // Only the working copy is deleted below. CommitFiles removes the file from BIN at post, and a
  // cancel keeps it.
  EnsureEditing();
  QFile::remove(JoinPath(Vars().WorkDir, row.file));
  // A document needs an active template, so the standard one takes over, is created if it is
  // missing, and is put in the print menu.
  if (row.active) {
    TZML *object = CurrentObject();
    const QString standard = object->StandardFile();
    table_->fieldByName(QStringLiteral("Makieta")).setString(standard);
    table_->fieldByName(QStringLiteral("Opis")).setString(kStandard);
    const QString path = JoinPath(Vars().WorkDir, standard);
    if (!QFileInfo::exists(path))
      object->WriteStandardTemplate(Vars().WorkDir);
    TZMLCfg cfg = object->LoadConfigFromFile(path);
    cfg.InMenu = true;
    object->SaveConfigToFile(path, cfg);
  }
  LoadTemplateList();
  return true;
}

bool DocumentStore::SetAllStandard() {
  if (ConfirmMsg(QStringLiteral("Ustawić standardowe makiety jako aktywne makiety wszystkich dokumentów?"),
                 MbYesNo) != IdYes)
    return false;
  ZTable &t = *table_;
  {
    // One question has been asked for all documents, so the separate one at each post is switched
    // off. Both settings are restored at the end of the block, even if a post throws.
    const QScopedValueRollback noQuestion(t.BeforePostConfirmation, false);
    const QScopedValueRollback walking(walking_, true);
    t.first();
    while (!t.eof()) {
      const int number = CurrentNumber();
      // Each edit and post also runs the file hooks, so every document's templates go to WorkDir
      // and back.
      t.edit();
      t.fieldByName(QStringLiteral("Makieta")).setString(StandardTemplateName(number));
      t.fieldByName(QStringLiteral("Opis")).setString(kStandard);
      t.post();
      t.next();
    }
  }
  // walking_ is false again here, so the list skipped during the loop can be loaded for the first
  // row.
  t.first();
  LoadTemplateList();
  InfoMsg(QStringLiteral("OK. Standardowe makiety ustawione jako aktywne."));
  return true;
}

bool DocumentStore::Export(int index, const QString &target) {
  if (index < 0 || index >= templates_.size())
    return false;
  // Exporting into BIN would put files among the program's own templates without going through an
  // edit.
  if (IsBinFolder(QFileInfo(target).absolutePath()))
    throw Error(QStringLiteral("Nie można wyeksportować makiet do tego katalogu"));
  if (QFileInfo::exists(target) && ConfirmMsg(ReplaceQuestion(target), MbYesNo) != IdYes)
    return false;
  // Always taken from BIN, even during an edit, so changes not yet posted are not exported.
  const QString source = FindPathNoCase(CommonFolder(), templates_[index].file).value_or(QString());
  if (source.isEmpty() || !CopyReplacing(source, target))
    throw Error(QStringLiteral("Błąd kopiowania makiety"));
  InfoMsg(QStringLiteral("OK. Makieta została wyeksportowana"));
  return true;
}

// ---------------------------------------------------------------- closing

void DocumentStore::SaveDocumentIni(const std::function<void()> &rebuildMenu) {
  struct Row {
    int number;
    QString active, name, windows;
  };
  std::vector<Row> rows;
  {
    // The rows are gathered first, so the update of the ini file does not depend on the table's
    // position. walking_ keeps the scrolling from reloading the template list.
    const QScopedValueRollback walking(walking_, true);
    ZTable &t = *table_;
    ZTable::SilentGuard silent(t);
    t.first();
    while (!t.eof()) {
      rows.push_back({t.fieldByName(QStringLiteral("@NrDokumentu")).asInteger(),
                      t.fieldByName(QStringLiteral("Makieta")).asString(),
                      t.fieldByName(QStringLiteral("Dokument")).asString(),
                      t.fieldByName(QStringLiteral("@Okna")).asString()});
      t.next();
    }
  }
  QList<int> changed;
  // The three sections replace the old ones in one write of the file.
  IniFile(DocumentIniPath()).Update([&](IniDocument &doc) {
    // Cleared inside the callback, so that running it again would not list a number twice.
    changed.clear();
    for (const Row &row : rows) {
      // Must come before the sections are erased, as the old values are gone afterwards. A
      // document without an entry counts as using its standard template, so a first save with that
      // template active is not a change.
      const QString before =
          doc.Value(kActiveTemplates, FourDigits(row.number)).value_or(StandardTemplateName(row.number));
      if (before.toLower() != row.active.toLower())
        changed << row.number;
    }
    doc.EraseSection(kActiveTemplates);
    doc.EraseSection(kNames);
    doc.EraseSection(kWindows);
    for (const Row &row : rows) {
      const QString key = FourDigits(row.number);
      doc.SetValue(kActiveTemplates, key, row.active);
      doc.SetValue(kNames, key, row.name);
      doc.SetValue(kWindows, key, row.windows);
    }
  });
  for (int number : changed)
    PreviewPageSetup().ErasePageSettings(number);
  if (rebuildMenu)
    rebuildMenu();
}

// ---------------------------------------------------------------- import

DocumentStore::ImportChoice DocumentStore::ChooseImportFile(const QString &chosen) const {
  // Accepts a path pasted with spaces or quotation marks around it: "C:\x\0950a.zml" in quotes
  // loses them. A single quotation mark alone is left as it is.
  QString path = chosen.trimmed();
  if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
    path = path.mid(1, path.size() - 2);
  const QFileInfo info(path);
  if (IsBinFolder(info.absolutePath()))
    throw Error(QStringLiteral("Nie można importować własnych makiet"));
  const QString file = info.fileName();
  const int number = TemplateDocumentNumber(file);
  if (number < 0)
    throw Error(QStringLiteral("Niedozwolona nazwa makiety.\r\nNazwa makiety musi się zaczynać od 4 cyfr "
                               "identyfikujących rodzaj dokumentu."));
  if (!IsDocumentTemplateName(number, file.toLower()))
    throw Error(
        QStringLiteral("Niedozwolona nazwa makiety.\r\nPo numerze dokumentu nazwa może mieć najwyżej 4 "
                       "litery lub cyfry i rozszerzenie .zml."));
  // An own document's standard template may be imported, while a system document's may not.
  if (number < 900 && file.toLower() == StandardTemplateName(number))
    throw Error(QStringLiteral("Nie można importować standardowych makiet dokumentów systemowych"));
  ImportChoice choice;
  choice.file = info.absoluteFilePath();
  choice.number = number;
  choice.description = TZMLObjF::ReadTemplateDescription(path);
  const QString stored = TZMLObjF::ReadTemplateName(path);
  // For a known number a different name in the template only brings a warning; the document keeps
  // its present name and the stored one is not used.
  if (TZML *object = registry_.FirstTemplate(number)) {
    if (UpperCasePL(object->DocumentName()) != UpperCasePL(stored))
      WarningMsg(QStringLiteral("Niezgodność nazw dokumentów.\r\nBieżąca nazwa dokumentu: ") +
                 UpperCasePL(object->DocumentName()) + QStringLiteral("\r\nNazwa zapamiętana w makiecie: ") +
                 UpperCasePL(stored));
    choice.name = object->DocumentName();
    choice.existing = true;
    return choice;
  }
  // An unknown number can only become a new own document, so 0950 passes while an unknown 0123 or
  // 1000 is refused.
  if (number < 900 || number > 999)
    throw Error(
        QStringLiteral("Nie ma dokumentu o numerze %1. Nowy dokument własny może mieć numer od 900 do 999.")
            .arg(FourDigits(number)));
  // Only a suggestion taken from the template; CheckImportName judges the name finally chosen.
  choice.name = stored;
  return choice;
}

void DocumentStore::CheckImportName(const ImportChoice &choice, const QString &name) const {
  if (choice.existing)
    return;
  if (name.trimmed().isEmpty())
    throw Error(QStringLiteral("Wpisz nazwę dokumentu."));
  // Names are compared without regard to letter case or outer spaces, so " Umowa" clashes with
  // "UMOWA".
  for (const auto &object : registry_.Templates())
    if (object->DocumentNumber() != choice.number &&
        UpperCasePL(object->DocumentName().trimmed()) == UpperCasePL(name.trimmed()))
      throw Error(QStringLiteral("Dokument o nazwie \"") + name.trimmed() +
                  QStringLiteral("\" już istnieje.\r\nPodaj inną nazwę dokumentu."));
}

bool DocumentStore::Import(const ImportChoice &choice, const QString &name, const QString &description,
                           bool setActive) {
  // Checked before any file is copied, so a refused name leaves BIN untouched.
  CheckImportName(choice, name);
  const QString file = QFileInfo(choice.file).fileName();
  const QString bin = CommonFolder();
  // What a refused new document must not leave behind: the files of its number BIN lacked before.
  const QStringList binBefore = TemplateFiles(bin, choice.number);
  const QString target = FindPathNoCase(bin, file).value_or(JoinPath(bin, file));
  if (QFileInfo::exists(target) && ConfirmMsg(ReplaceQuestion(target), MbYesNo | MbDefButton2) != IdYes)
    return false;
  if (!CopyReplacing(choice.file, target))
    throw Error(QStringLiteral("Błąd kopiowania makiety"));
  // A new document has no other active template to keep, so the imported one becomes active
  // whatever the caller asked.
  if (!choice.existing)
    setActive = true;
  if (!setActive) {
    LoadTemplateList();
    InfoMsg(QStringLiteral("OK. Makieta została zaimportowana."));
    return true;
  }
  ZTable &t = *table_;
  const QScopedValueRollback importing(importing_, true);
  const QScopedValueRollback noQuestion(t.BeforePostConfirmation, false);
  // An edit in progress is given up and its changes are lost. If it was a new document,
  // afterCancel removes that one too.
  if (Editing())
    t.cancel();
  if (t.locate(QStringLiteral("@NrDokumentu"), choice.number)) {
    // The import is already in BIN, so beforeEdit copies it to WorkDir with the others. Had the
    // edit begun before the copy, CommitFiles would not find the file in WorkDir and would delete
    // it from BIN.
    t.edit();
    t.fieldByName(QStringLiteral("Makieta")).setString(file.toLower());
    t.fieldByName(QStringLiteral("Opis")).setString(description);
    t.post();
    InfoMsg(QStringLiteral("OK. Makieta została zaimportowana i ustawiona jako aktywna."));
    return true;
  }
  auto object = std::make_unique<ZMLUserDefined>(registry_, choice.number, registry_.DataKindSetOf(), name);
  TZML *made = object.get();
  // Undoes a failed new document. Files that BIN had under this number before the import stay,
  // though one replaced by the import keeps its new content.
  auto dropFiles = [&] {
    for (const QString &f : TemplateFiles(bin, choice.number))
      if (!binBefore.contains(f))
        QFile::remove(JoinPath(bin, f));
    for (const QString &f : TemplateFiles(Vars().WorkDir, choice.number))
      QFile::remove(JoinPath(Vars().WorkDir, f));
  };
  try {
    // Appending does not run beforeEdit, so WorkDir is filled by hand. Otherwise the post would
    // find no working files and delete the template just imported from BIN.
    if (!FindPathNoCase(bin, made->StandardFile()))
      made->WriteStandardTemplate();
    CopyToWork(choice.number);
  } catch (...) {
    dropFiles();
    throw;
  }
  // Registered before the post, because afterPost looks the object up by its number and "@Index"
  // is taken from the registry's size. The pointer "made" stays usable, as the registry now owns
  // the same object.
  registry_.AddTemplate(std::move(object));
  try {
    t.append();
    t.fieldByName(QStringLiteral("Dokument")).setString(name);
    t.fieldByName(QStringLiteral("Opis")).setString(description);
    t.fieldByName(QStringLiteral("@NrDokumentu")).setInteger(choice.number);
    t.fieldByName(QStringLiteral("Makieta")).setString(file.toLower());
    // Has to be set before the post, when RewriteOwnConfig writes this field into the templates
    // and would replace their windows with an empty text.
    t.fieldByName(QStringLiteral("@Okna")).setString(TZMLObjF::ReadTemplateWindows(choice.file));
    t.fieldByName(QStringLiteral("Systemowy")).setValue(false);
    t.fieldByName(QStringLiteral("@Index")).setInteger(qint64(registry_.Templates().size()) - 1);
    t.post();
  } catch (...) {
    // The record is cancelled first, then the object and the files are removed. insertedObject_ is
    // null during an import, so afterCancel does not remove the object a second time.
    if (Editing())
      t.cancel();
    registry_.RemoveTemplate(made);
    dropFiles();
    throw;
  }
  InfoMsg(QStringLiteral("OK. Został utworzony nowy rodzaj dokumentu z zaimportowaną makietą ustawioną jako "
                         "aktywną."));
  return true;
}

} // namespace dz
