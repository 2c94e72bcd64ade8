#include "bankexport/export_run.h"

#include "bankexport/export_placement.h"
#include "bankexport/export_record.h"
#include "bankexport/line_builders.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/ztable.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/db_filter.h"
#include "platform/error.h"
#include "platform/held_file.h"
#include "platform/write_errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace dz {
namespace {

std::function<void(const char *)> &Probe() {
  static std::function<void(const char *)> probe;
  return probe;
}

void Reach(const char *point) {
  if (Probe())
    Probe()(point);
}

// The columns a row is read by: the typed ones first, then the text columns of the record
// (TransferTextColumns), each spelled once in the data module's vocabulary.
enum TypedColumn : int { ColId, ColExported, ColKind, ColZus, ColDate, ColAmount, ColYear, kTypedColumns };
const QString *const kTypedNames[kTypedColumns] = {&tf::Id,   &tf::Exported, &tf::Kind, &tf::Zus,
                                                   &tf::Date, &tf::Amount,   &tf::Year};

// Every column of a row in select order: its name.
QList<const QString *> RowColumns() {
  QList<const QString *> names(std::begin(kTypedNames), std::end(kTypedNames));
  for (const TextColumn &c : TransferTextColumns())
    names << c.name;
  return names;
}

// The select position of "WP", which decides whether a row is written at all.
int WpColumn() {
  const auto &texts = TransferTextColumns();
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i].name == &tf::WP)
      return kTypedColumns + int(i);
  return -1;
}

// A row's values as a source gives them: text(i), integer(i) and day(i) of select position i.
template <typename Text, typename Integer, typename Day>
void FillTransferRow(TransferRow &r, Text text, Integer integer, Day day) {
  r.id = integer(ColId);
  r.exported = integer(ColExported) != 0;
  r.kind = int(integer(ColKind));
  r.zus = integer(ColZus) != 0;
  r.date = day(ColDate);
  r.amount = Money::FromUnits(integer(ColAmount));
  r.year = int(integer(ColYear));
  int i = kTypedColumns;
  for (const TextColumn &c : TransferTextColumns())
    r.*c.text = text(i++);
}

// "YYYY-MM-DD" as stored, without a text in between; anything else as the date parser reads it.
QDate IsoDay(const char *p, int n) {
  if (!p)
    return {};
  auto digit = [p](int i) { return p[i] >= '0' && p[i] <= '9'; };
  if (n == 10 && digit(0) && digit(1) && digit(2) && digit(3) && p[4] == '-' && digit(5) && digit(6) &&
      p[7] == '-' && digit(8) && digit(9)) {
    auto num = [p](int at, int len) {
      int v = 0;
      for (int i = at; i < at + len; ++i)
        v = v * 10 + (p[i] - '0');
      return v;
    };
    return QDate(num(0, 4), num(5, 2), num(8, 2));
  }
  return QDate::fromString(QString::fromUtf8(p, n), Qt::ISODate);
}

// The rows of the dataset's view, in its order, without moving its cursor.
class RowSource {
public:
  virtual ~RowSource() = default;
  virtual int Count() = 0;
  // The next row's head (id, "WP", the mark, kind and "Zus"); false past the last row.
  virtual bool Next(RowBytes &row) = 0;
  // The rest of the row Next gave.
  virtual void Complete(RowBytes &row) = 0;
  // The row Next gave as texts, for a message that names it.
  virtual TransferRow Texts() = 0;
};

class SqlRows : public RowSource {
public:
  // `view`: the dataset whose view this is, when it is the dataset's own (it may know its count).
  SqlRows(Database &db, const QString &table, const SqlFragment &where, const QString &orderBy,
          const TableDef &def, Dataset *view)
      : db_(db), view_(view), wp_(WpColumn()) {
    QStringList select;
    for (const QString *name : RowColumns())
      select << (def.fieldIndex(*name) >= 0 ? QuoteIdentifier(*name) : QStringLiteral("NULL"));
    const QString cond = where.empty() ? QString() : QStringLiteral(" WHERE ") + where.sql;
    countSql_ = QStringLiteral("SELECT COUNT(*) FROM ") + table + cond;
    params_ = where.params;
    st_.emplace(db.prepare(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                           QStringLiteral(" FROM ") + table + cond + QStringLiteral(" ORDER BY ") + orderBy));
    st_->bindAll(params_);
  }
  int Count() override {
    return view_ ? view_->recordCount() : int(db_.scalar(countSql_, params_).toLongLong());
  }
  bool Next(RowBytes &row) override {
    if (!st_->step())
      return false;
    sqlite3_stmt *s = st_->get();
    row.id = sqlite3_column_int64(s, ColId);
    row.exported = sqlite3_column_int64(s, ColExported) != 0;
    row.kind = int(sqlite3_column_int64(s, ColKind));
    row.zus = sqlite3_column_int64(s, ColZus) != 0;
    Bytes(wp_, row.wp);
    return true;
  }
  void Complete(RowBytes &row) override {
    sqlite3_stmt *s = st_->get();
    row.date = IsoDay(reinterpret_cast<const char *>(sqlite3_column_text(s, ColDate)),
                      sqlite3_column_bytes(s, ColDate));
    row.amount = Money::FromUnits(sqlite3_column_int64(s, ColAmount));
    row.year = int(sqlite3_column_int64(s, ColYear));
    int i = kTypedColumns;
    for (const TextColumn &c : TransferTextColumns())
      Bytes(i++, row.*c.bytes);
  }
  TransferRow Texts() override {
    sqlite3_stmt *s = st_->get();
    auto text = [s](int i) {
      const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
      return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
    };
    TransferRow row;
    FillTransferRow(
        row, text, [s](int i) { return qint64(sqlite3_column_int64(s, i)); },
        [text](int i) { return QDate::fromString(text(i), Qt::ISODate); });
    return row;
  }

private:
  void Bytes(int column, QByteArray &out) {
    sqlite3_stmt *s = st_->get();
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    if (p)
      SetRecordBytesFromUtf8(out, p, sqlite3_column_bytes(s, column));
    else if (!out.isEmpty()) // many columns are empty on every row
      out.resize(0);
  }

  Database &db_;
  Dataset *view_;
  int wp_;
  QString countSql_;
  QVariantList params_;
  std::optional<Statement> st_;
};

// A view that SQL cannot say (a record filter of the window): a second cursor over the same view.
class CursorRows : public RowSource {
public:
  CursorRows(Dataset &source, int64_t highlightBit) : cursor_(source.database()) {
    cursor_.copySettingsFrom(source);
    auto *z = dynamic_cast<ZTable *>(&source);
    auto inner = source.onFilterRecord;
    if (z && z->HighlightedOnly && z->filtered()) {
      cursor_.onFilterRecord = [inner, highlightBit](Dataset &d) {
        Field *p = d.findField(tf::Owner);
        return p && (p->asInt64() & highlightBit) != 0 && (!inner || inner(d));
      };
    } else {
      cursor_.onFilterRecord = inner;
    }
    cursor_.open();
    for (const QString *name : RowColumns())
      fields_.push_back(cursor_.findField(*name));
  }
  int Count() override { return cursor_.recordCount(); }
  bool Next(RowBytes &row) override {
    if (started_)
      cursor_.next();
    else
      cursor_.first();
    started_ = true;
    if (cursor_.eof())
      return false;
    ToRowBytes(Texts(), row);
    return true;
  }
  void Complete(RowBytes &) override {}
  TransferRow Texts() override {
    TransferRow row;
    FillTransferRow(
        row, [this](int i) { return fields_[i] ? fields_[i]->asString() : QString(); },
        [this](int i) { return fields_[i] && !fields_[i]->isNull() ? fields_[i]->asInt64() : qint64(0); },
        [this](int i) { return fields_[i] ? fields_[i]->asDate() : QDate(); });
    return row;
  }

private:
  Dataset cursor_;
  std::vector<Field *> fields_;
  bool started_ = false;
};

std::unique_ptr<RowSource> OpenRows(Dataset &dataset, int64_t highlightBit) {
  const Dataset::ViewSql view = dataset.viewSql();
  SqlFragment where = view.where;
  bool usable = view.complete;
  bool ownView = usable;
  auto *z = dynamic_cast<ZTable *>(&dataset);
  // The highlighted-only view is a record filter that SQL can say itself.
  if (!usable && z && z->filtered() && z->HighlightedOnly && !z->onFilterRecord && z->HasP() &&
      highlightBit != 0) {
    const SqlFragment bit{QStringLiteral("(") + QuoteIdentifier(tf::Owner) + QStringLiteral(" & ?) <> 0"),
                          {qint64(highlightBit)}};
    where = where.empty() ? bit
                          : SqlFragment{QStringLiteral("(") + where.sql + QStringLiteral(") AND ") + bit.sql,
                                        where.params + bit.params};
    usable = true;
    ownView = false;
  }
  if (!usable)
    return std::make_unique<CursorRows>(dataset, highlightBit);
  QStringList order;
  const TableDef &def = dataset.tableDef();
  if (const IndexDef *ix = dataset.currentIndex()) {
    for (const QString &name : ix->fields) {
      const int col = def.fieldIndex(name);
      // Not through the index: it would fetch the rows one by one all over the table, where one
      // pass over the table and a sort of what it read cost less the more rows there are.
      if (col >= 0)
        order << QLatin1Char('+') + IndexTerm(def.fields[col], ix->caseInsensitive) +
                     (ix->descending ? QStringLiteral(" DESC") : QString());
    }
  }
  order << QStringLiteral("rowid");
  return std::make_unique<SqlRows>(*dataset.database(), view.table, where, order.join(QStringLiteral(", ")),
                                   def, ownView ? &dataset : nullptr);
}

// The banks register in its name order, read once.
BankNames ReadBankNames(Database &db) {
  BankNames names;
  const auto ref = db.resolveTable(QStringLiteral("BANK.DB"));
  if (!ref)
    return names;
  Statement st = db.prepare(QStringLiteral("SELECT \"Nr banku\", \"Nazwa\" FROM ") +
                            QuoteIdentifier(ref->schema) + QLatin1Char('.') + QuoteIdentifier(ref->name) +
                            QStringLiteral(" ORDER BY \"Nazwa\" COLLATE PL_NOCASE, rowid"));
  while (st.step())
    names.Add(st.column(0).toString(), st.column(1).toString());
  return names;
}

// The current firm's names and accounts, read once.
ExportFirm ReadExportFirm(Database &db, int firmNo) {
  ExportFirm firm;
  if (firmNo <= 0)
    return firm;
  if (const auto ref = db.resolveTable(QStringLiteral("FIRM.DB"))) {
    Statement st =
        db.prepare(QStringLiteral("SELECT \"Nazwa 1\", \"Nazwa 2\" FROM ") + QuoteIdentifier(ref->schema) +
                   QLatin1Char('.') + QuoteIdentifier(ref->name) + QStringLiteral(" WHERE \"@I\" = ?"));
    st.bindAll({qint64(firmNo)});
    if (st.step()) {
      firm.name1 = st.column(0).toString();
      firm.name2 = st.column(1).toString();
    }
  }
  if (const auto ref = db.resolveTable(QStringLiteral("BANKACC.DB"))) {
    Statement st = db.prepare(QStringLiteral("SELECT \"Konto\", \"Nr klienta\" FROM ") +
                              QuoteIdentifier(ref->schema) + QLatin1Char('.') + QuoteIdentifier(ref->name) +
                              QStringLiteral(" WHERE \"@IFirma\" = ? ORDER BY \"@I\""));
    st.bindAll({qint64(firmNo)});
    while (st.step()) {
      firm.accounts << st.column(0).toString();
      firm.clientNumbers << st.column(1).toString();
    }
  }
  return firm;
}

QString RowRefusal(const QString &reason, const TransferRow &row) {
  QString payee = (row.payeeName1.trimmed() + QLatin1Char(' ') + row.payeeName2.trimmed()).trimmed();
  return reason + QStringLiteral("\r\nOdbiorca: ") + payee + QStringLiteral(", data: ") +
         row.date.toString(QStringLiteral("dd-MM-yyyy"));
}

// A file written under a temporary name beside its own and put in place (ExportPlacement) only when
// the whole run has succeeded; lines go through one buffer. A temporary file left over is removed.
class StagedFile {
public:
  // `room`: an empty buffer of a file finished before, whose room this one takes over.
  explicit StagedFile(QString path, QByteArray room = {}) : path_(std::move(path)), buffer_(std::move(room)) {
    // Never over another file; the transfers in it are the owner's and his group's, not for others.
    for (int attempt = 0;; ++attempt) {
      file_.setFileName(path_ + QStringLiteral(".%1.tmp").arg(RandomLetters()));
      if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::WriteGroup))
        break;
      if (attempt == 20 || file_.error() != QFileDevice::OpenError || !QFileInfo(path_).dir().exists()) {
        const int err = errno;
        if (IsNoSpaceError(err))
          throw DiskFullError(path_, SystemErrorText(err));
        throw Error(QStringLiteral("Nie można utworzyć pliku ") + path_ + QStringLiteral(": ") +
                    SystemErrorText(err));
      }
    }
    buffer_.resize(0);
    buffer_.reserve(kChunk + 4096);
  }
  ~StagedFile() {
    file_.close();
    QFile::remove(file_.fileName());
  }
  const QString &Path() const { return path_; }
  QString TempPath() const { return file_.fileName(); }
  QByteArray &Buffer() { return buffer_; }
  void Flush(bool force = false) {
    if (buffer_.size() < kChunk && !force)
      return;
    if (!buffer_.isEmpty() && file_.write(buffer_) != buffer_.size())
      Fail(errno);
    buffer_.resize(0); // the buffer keeps its room for the next chunk
  }
  // Everything written and made durable; the file is closed.
  void Finish() {
    if (!file_.isOpen())
      return;
    Flush(true);
    if (!file_.flush() || ::fsync(file_.handle()) != 0)
      Fail(errno);
    file_.close();
    if (file_.error() != QFileDevice::NoError)
      Fail(errno);
  }
  // The buffer's room, once the file is finished, for the next file of a run.
  QByteArray TakeRoom() { return std::move(buffer_); }

private:
  // The system's reason in Polish: Qt's own is English, and "Unknown error" for a failed fsync.
  [[noreturn]] void Fail(int err) {
    if (IsNoSpaceError(err) || ((err == 0 || err == EIO) && DiskHasNoRoom(path_)))
      throw DiskFullError(path_, SystemErrorText(err ? err : ENOSPC));
    throw Error(QStringLiteral("Błąd zapisu pliku ") + path_ + QStringLiteral(": ") + SystemErrorText(err));
  }
  static constexpr qsizetype kChunk = 1 << 20;
  QString path_;
  QFile file_;
  QByteArray buffer_;
};

bool SameFile(const QString &a, const QString &b) {
  return QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

// The target's folder, name without extension and extension (with its dot), as the extra files
// beside it are named.
struct TargetName {
  explicit TargetName(const QString &target) {
    const QFileInfo info(target);
    folder = info.path();
    base = info.completeBaseName();
    extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  }
  // The file beside the target, in the spelling of an existing one that differs only in case.
  QString Beside(const QString &name) const { return ResolvePathNoCase(folder, name); }
  QString folder, base, extension;
};

// The lines of each payer bank in a file of its own, beside the target.
class BankFiles {
public:
  BankFiles(const TargetName &name, const QString &target) : name_(name), target_(target) {}
  void Route(const QByteArray &bankKey, QByteArrayView line) {
    const QString key = QString::fromLatin1(DigitsOf(bankKey));
    if (key.size() < 8)
      return;
    StagedFile *&file = byKey_[key];
    if (!file) {
      if (files_.size() == kMaxBankFiles)
        throw Error(kTooManyBanksText);
      const QString path = name_.Beside(key + name_.extension);
      if (SameFile(path, target_))
        throw Error(kTargetIsBankFileText + key);
      files_.push_back(std::make_unique<StagedFile>(path));
      file = files_.back().get();
    }
    file->Buffer() += line;
    file->Buffer() += "\r\n";
    file->Flush();
  }
  void Finish() {
    for (auto &f : files_)
      f->Finish();
  }
  void PutInto(ExportPlacement &placement) const {
    for (const auto &f : files_)
      placement.Put(f->TempPath(), f->Path());
  }

private:
  static constexpr size_t kMaxBankFiles = 100;
  const TargetName &name_;
  QString target_;
  QHash<QString, StagedFile *> byKey_;
  std::vector<std::unique_ptr<StagedFile>> files_;
};

// The target cut into numbered parts of N transfer lines, each beginning with the header.
class FileParts {
public:
  FileParts(const TargetName &name, int perPart, QByteArray header)
      : name_(name), perPart_(perPart), header_(std::move(header)) {}
  // Whether lines go to parts at all (a part size of 0 only clears the parts of an earlier run).
  bool Cuts() const { return perPart_ > 0; }
  // The buffer the next line is appended to (the part it falls in, begun with the header).
  QByteArray &LineBuffer() {
    if (!current_) {
      parts_.push_back(std::make_unique<StagedFile>(
          PartPath(name_.base + QString::number(parts_.size() + 1) + name_.extension), std::move(room_)));
      current_ = parts_.back().get();
      if (!header_.isEmpty())
        current_->Buffer() += header_ + "\r\n";
      inCurrent_ = 0;
    }
    return current_->Buffer();
  }
  // The line appended to LineBuffer() is complete.
  void EndLine() {
    current_->Buffer() += "\r\n";
    current_->Flush();
    if (++inCurrent_ == perPart_) {
      current_->Finish();
      room_ = current_->TakeRoom();
      current_ = nullptr;
      ++full_;
    }
  }
  // Whether the target gives way to its parts: at least one part holds N lines.
  bool Saved() const { return full_ > 0; }
  // Fewer lines than a part holds: the one part begun is, byte for byte, the target itself.
  StagedFile *Single() const { return !Saved() && parts_.size() == 1 ? parts_.front().get() : nullptr; }
  void Finish() {
    for (auto &p : parts_)
      p->Finish();
  }
  void PutInto(ExportPlacement &placement) const {
    for (const auto &p : parts_)
      placement.Put(p->TempPath(), p->Path());
  }
  // The parts of an earlier run: the name, digits and the extension, other than those just saved.
  QStringList Earlier() const {
    QStringList out;
    const QDir dir(name_.folder);
    const QString pattern = QStringLiteral("^") + QRegularExpression::escape(name_.base) +
                            QStringLiteral("[0-9]+") + QRegularExpression::escape(name_.extension) +
                            QStringLiteral("$");
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
      if (!re.match(f.fileName()).hasMatch())
        continue;
      bool kept = false;
      if (Saved())
        for (const auto &p : parts_)
          kept = kept || f.absoluteFilePath() == QFileInfo(p->Path()).absoluteFilePath();
      if (!kept)
        out << f.absoluteFilePath();
    }
    return out;
  }

private:
  // The part beside the target in the spelling of an existing file that differs only in case, as
  // TargetName::Beside gives it, from one listing of the folder: a listing per part would read a
  // folder that the parts' own temporary files keep growing once for every part.
  QString PartPath(const QString &name) {
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')) ||
        name.contains(QLatin1Char(':')))
      return name_.Beside(name);
    const QString folder = NativePath(name_.folder);
    if (!listed_) {
      listed_ = true;
      folderExists_ = QFileInfo(folder).isDir();
      if (folderExists_)
        for (const QString &e : QDir(folder).entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
          const QString key = e.toCaseFolded();
          if (!byFold_.contains(key)) // the first in the listing's order wins
            byFold_.insert(key, e);
        }
    }
    const QString exact = JoinPath(folder, name);
    if (!folderExists_ || QFileInfo::exists(exact))
      return exact;
    const auto it = byFold_.constFind(name.toCaseFolded());
    return it == byFold_.constEnd() ? exact : JoinPath(folder, *it);
  }

  const TargetName &name_;
  bool listed_ = false, folderExists_ = false;
  QHash<QString, QString> byFold_;
  int perPart_;
  QByteArray header_;
  QByteArray room_; // the room of the last part finished, for the next one
  std::vector<std::unique_ptr<StagedFile>> parts_;
  StagedFile *current_ = nullptr;
  int inCurrent_ = 0;
  int full_ = 0;
};

} // namespace

void SetBankExportProbe(std::function<void(const char *point)> probe) {
  Probe() = std::move(probe);
}

void ReachBankExportProbe(const char *point) {
  Reach(point);
}

BankExportResult RunBankExport(Dataset &dataset, const BankExportRequest &request,
                               const BankExportHooks &hooks) {
  std::unique_ptr<LineBuilder> builder = MakeLineBuilder(request.system, request.options);
  if (!builder)
    throw Error(kNotImplementedText);
  if (const QString refusal = builder->OptionsRefusal(); !refusal.isEmpty())
    throw Error(refusal);
  const TargetName targetName(request.target);
  const bool perBank =
      (request.system == SysMulticash || request.system == SysVeririvKB || request.system == SysVideoTEL) &&
      !request.options.Bool(QStringLiteral("CommonFile"));
  const int perPart = builder->LinesPerPart();
  QString contractorsPath;
  if (!builder->ContractorsFileName().isEmpty()) {
    contractorsPath = targetName.Beside(builder->ContractorsFileName());
    if (SameFile(contractorsPath, request.target))
      throw Error(kTargetIsContractorsFileText);
  }
  if (hooks.reenableExportedBefore)
    hooks.reenableExportedBefore();
  // What runs that died left beside the target goes first; the folder stays held for this run.
  FolderHold folderHold;
  ClearStaleExportFiles(request.target, builder->ContractorsFileName(), &folderHold);

  Database &db = *dataset.database();
  dataset.checkBrowseMode();
  const BankNames banks = ReadBankNames(db);
  const ExportFirm firm = ReadExportFirm(db, request.firmNo);
  const RecordOptions recordOptions{request.options.Bool(QStringLiteral("PayeeRepeatBankNo")),
                                    request.options.Bool(QStringLiteral("PayerRepeatBankNo"))};

  BankExportResult result;
  std::vector<qint64> ids; // the rows this run marks: written, and not marked when read
  {
    std::unique_ptr<RowSource> rows = OpenRows(dataset, request.highlightBit);
    const int count = rows->Count();
    StagedFile out(request.target);
    QByteArray &buffer = out.Buffer();
    BankFiles bankFiles(targetName, request.target);
    std::optional<FileParts> parts;
    RowBytes row;
    ExportRecord record;
    RecordFiller filler(request.system, recordOptions, &banks);
    bool headerDone = false;
    bool skipExported = false;
    // The payees' lines are made in the same pass over the rows and written after the transfers.
    const bool payees = !contractorsPath.isEmpty();
    QByteArray payeeLines;
    std::vector<qsizetype> payeeEnds;
    auto header = [&](const ExportRecord *first) {
      headerDone = true;
      const QByteArray h = builder->Header(first, LineContext{0, &firm, &banks});
      if (!h.isEmpty())
        buffer += h + "\r\n";
      if (perPart >= 0)
        parts.emplace(targetName, perPart, h);
    };
    auto refusal = [&](const QString &reason) { return Error(RowRefusal(reason, rows->Texts())); };
    while (rows->Next(row)) {
      ++result.visited;
      bool filled = false;
      auto fill = [&] {
        if (!filled) {
          rows->Complete(row);
          filler.Fill(row, record);
          filled = true;
        }
      };
      // The header is made from the dataset's first row, whatever its "WP".
      if (!headerDone) {
        fill();
        header(&record);
      }
      if (row.wp == "P") {
        if (request.transfersTable && row.exported) {
          if (!skipExported) {
            const int answer =
                hooks.askExportedBefore ? hooks.askExportedBefore(kExportedBeforeQuestion) : IdYes;
            if (answer != IdYes)
              throw Error(kExportedBeforeText);
            skipExported = true;
          }
          ++result.skippedExported;
        } else if (!builder->Takes(row.kind)) {
          ++result.skippedKind;
        } else {
          rows->Complete(row);
          if (row.zus && ExportZusAccountBytes(row.zusAccount).isEmpty())
            throw refusal(kZusAccountRefusal);
          if (builder->AmountAsGrosze() && row.amount.IsNegative())
            throw refusal(kNegativeAmountRefusal);
          filler.Fill(row, record);
          filled = true;
          // A cut target gets its lines in the parts only; an uncut one in its own buffer.
          const bool toParts = parts && parts->Cuts();
          QByteArray &lines = toParts ? parts->LineBuffer() : buffer;
          const qsizetype start = lines.size();
          try {
            builder->AppendLine(record, LineContext{result.visited, &firm, &banks}, lines);
          } catch (const RowRefused &refused) {
            throw refusal(refused.reason());
          }
          if (perBank)
            bankFiles.Route(builder->PayerBankKey(record), QByteArrayView(lines).sliced(start));
          if (toParts) {
            parts->EndLine();
          } else {
            buffer += "\r\n";
            out.Flush();
          }
          if (!row.exported)
            ids.push_back(row.id);
          ++result.written;
        }
      }
      if (payees) {
        // Every row of the dataset, whatever its "WP" or mark, read without marking.
        fill();
        builder->AppendContractorLine(record, LineContext{result.visited, &firm, &banks}, payeeLines);
        payeeLines += "\r\n";
        payeeEnds.push_back(payeeLines.size());
      }
      Reach("row");
      // A count the dataset kept may be behind the rows read: the bar stops at its end.
      const int percent = count > 0 ? std::min(100, int(std::lround(result.visited * 100.0 / count))) : 100;
      if (hooks.step && !hooks.step(percent))
        throw Error(kExportBreakText);
    }
    if (!headerDone)
      header(nullptr);
    rows.reset();

    // The payees file after the transfers, with its own step of the progress.
    std::optional<StagedFile> contractors;
    if (payees) {
      if (hooks.label)
        hooks.label(QString::fromUtf8("Export kontrahentów (") + contractorsPath + QLatin1Char(')'));
      contractors.emplace(contractorsPath);
      QByteArray &cb = contractors->Buffer();
      cb += builder->ContractorsHeader() + "\r\n";
      qsizetype from = 0;
      for (size_t i = 0; i < payeeEnds.size(); ++i) {
        cb += QByteArrayView(payeeLines).sliced(from, payeeEnds[i] - from);
        from = payeeEnds[i];
        contractors->Flush();
        const int percent = count > 0 ? std::min(100, int(std::lround((i + 1) * 100.0 / count))) : 100;
        if (hooks.step && !hooks.step(percent))
          throw Error(kExportBreakText);
      }
      if (hooks.label)
        hooks.label(QStringLiteral("Export:"));
    }

    // Every file complete before any is put in place.
    out.Finish();
    if (parts)
      parts->Finish();
    bankFiles.Finish();
    if (contractors)
      contractors->Finish();
    Reach("written");

    // The write lock before any file moves: a busy database or rows another run has marked
    // meanwhile leave every file as it was. Within it the rows are marked by one statement, the
    // files put in place by the journal, and the commit of the marks is the point of no return.
    Database::Transaction tr(db);
    RecoverBankExports(db);
    // The statement puts the ids into a b-tree of its own: in ascending order they go in at its
    // end, where in the view's order they went all over it. One list serves the journal too.
    std::sort(ids.begin(), ids.end());
    QByteArray list = "[";
    list.reserve(qsizetype(ids.size()) * 8 + 2);
    for (size_t i = 0; i < ids.size(); ++i) {
      char digits[24];
      char *end = std::to_chars(digits, digits + sizeof digits, ids[i]).ptr;
      if (i)
        list += ',';
      list.append(digits, end - digits);
    }
    list += ']';
    if (!ids.empty()) {
      const QString exported = QuoteIdentifier(tf::Exported);
      db.exec(QStringLiteral("UPDATE ") + dataset.viewSql().table + QStringLiteral(" SET ") + exported +
                  QStringLiteral(" = 1 WHERE ") + QuoteIdentifier(tf::Id) +
                  QStringLiteral(" IN (SELECT value FROM json_each(?)) AND ") + exported +
                  QStringLiteral(" = 0"),
              {QString::fromLatin1(list)});
      if (sqlite3_changes(db.handle()) != int(ids.size()))
        throw Error(kExportedMeanwhileText);
    }
    ExportPlacement placement(db, dataset.tableDef().name, std::move(list));
    if (parts && parts->Saved()) {
      parts->PutInto(placement);
      placement.Drop(request.target);
    } else if (StagedFile *single = parts ? parts->Single() : nullptr) {
      placement.Put(single->TempPath(), request.target);
    } else {
      placement.Put(out.TempPath(), request.target);
    }
    if (parts)
      for (const QString &earlier : parts->Earlier())
        placement.Drop(earlier);
    bankFiles.PutInto(placement);
    if (contractors)
      placement.Put(contractors->TempPath(), contractors->Path());
    placement.Apply();
    Reach("renamed");
    if (ids.empty()) {
      // Nothing in the database tells this run's end: its journal goes while the lock is held.
      placement.Finish();
      tr.commit();
    } else {
      tr.commit();
      Reach("marked");
      placement.Finish();
    }
  }
  if (!ids.empty())
    dataset.refresh();
  return result;
}

void ClearAfterBankExportsOfUser(const Settings &settings, const QString &mainDir, Database &firmDb) {
  try {
    QStringList targets, extras;
    for (int system = 0; system <= SysZorbaPKOBP; ++system) {
      targets << StripOuterQuotes(LoadTargetName(settings, system, mainDir));
      const std::unique_ptr<LineBuilder> builder =
          MakeLineBuilder(system, LoadExportOptions(settings, system));
      extras << (builder ? builder->ContractorsFileName() : QString());
    }
    ClearAfterBankExports(firmDb, targets, extras);
  } catch (const std::exception &) {
  }
}

QString BankExportSuccessText(const BankExportResult &result) {
  QString text = kExportOkText;
  if (result.skippedKind > 0)
    text += QStringLiteral("\r\n\r\nPominięte przelewy (system nie przyjmuje przelewów tego rodzaju): ") +
            QString::number(result.skippedKind);
  return text;
}

} // namespace dz
