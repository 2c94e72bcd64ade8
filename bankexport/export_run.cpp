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
#include <cerrno>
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

// The columns of a transfer row in the order TransferRow is filled.
const char *const kColumns[] = {"@I",
                                "WP",
                                "Wyeksportowany",
                                "Rodzaj",
                                "Data",
                                "Kwota",
                                "Waluta",
                                "Tytułem 1",
                                "Tytułem 2",
                                "Nazwa zleceniodawcy 1",
                                "Nazwa zleceniodawcy 2",
                                "Nr rachunku zleceniodawcy",
                                "ZLk",
                                "Nazwa odbiorcy 1",
                                "Nazwa odbiorcy 2",
                                "Nr banku",
                                "Nr rachunku odbiorcy",
                                "Lk",
                                "Zus",
                                "Nr rachunku ZUS",
                                "NIP płatnika",
                                "Typ ident.uzupełn.",
                                "Identyfikator uzupełn.",
                                "Typ wpłaty",
                                "Deklaracja",
                                "Numer deklaracji",
                                "Typ identyfikatora",
                                "Rok",
                                "Typ okresu",
                                "Nr okresu"};
constexpr int kColumnCount = int(sizeof kColumns / sizeof kColumns[0]);

// Column numbers of kColumns that every row needs before it is known to be written.
enum : int { ColId = 0, ColWp = 1, ColExported = 2, ColKind = 3, ColZus = 18 };

// A row's values as a source gives them: text(i) and integer(i) of column i of kColumns. The head
// decides whether the row is written at all; the rest is read only for rows that are.
template <typename Text, typename Integer> void FillHead(TransferRow &r, Text text, Integer integer) {
  r.id = integer(ColId);
  r.wp = text(ColWp);
  r.exported = integer(ColExported) != 0;
  r.kind = int(integer(ColKind));
  r.zus = integer(ColZus) != 0;
}

template <typename Text, typename Integer, typename Day>
void FillRest(TransferRow &r, Text text, Integer integer, Day day) {
  r.date = day(4);
  r.amount = Money::FromUnits(integer(5));
  r.currency = text(6);
  r.title1 = text(7);
  r.title2 = text(8);
  r.payerName1 = text(9);
  r.payerName2 = text(10);
  r.payerAccount = text(11);
  r.zlk = text(12);
  r.payeeName1 = text(13);
  r.payeeName2 = text(14);
  r.bankNo = text(15);
  r.payeeAccount = text(16);
  r.lk = text(17);
  r.zusAccount = text(19);
  r.payerNip = text(20);
  r.supplementaryIdType = text(21);
  r.supplementaryId = text(22);
  r.paymentType = text(23);
  r.declaration = text(24);
  r.declarationNo = text(25);
  r.identifierType = text(26);
  r.year = int(integer(27));
  r.periodType = text(28);
  r.periodNo = text(29);
}

auto StatementText(sqlite3_stmt *s) {
  return [s](int i) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
  };
}
auto StatementInteger(sqlite3_stmt *s) {
  return [s](int i) { return qint64(sqlite3_column_int64(s, i)); };
}
auto FieldText(const std::vector<Field *> &fields) {
  return [&fields](int i) { return fields[i] ? fields[i]->asString() : QString(); };
}
auto FieldInteger(const std::vector<Field *> &fields) {
  return [&fields](int i) { return fields[i] && !fields[i]->isNull() ? fields[i]->asInt64() : qint64(0); };
}

// The rows of the dataset's view, in its order, without moving its cursor.
class RowSource {
public:
  virtual ~RowSource() = default;
  virtual int Count() = 0;
  // The next row's head; false past the last row.
  virtual bool Next(TransferRow &row) = 0;
  // The rest of the row Next gave.
  virtual void Complete(TransferRow &row) = 0;
};

class SqlRows : public RowSource {
public:
  SqlRows(Database &db, const QString &table, const SqlFragment &where, const QString &orderBy,
          const TableDef &def)
      : db_(db) {
    QStringList select;
    for (const char *c : kColumns) {
      const QString name = QString::fromUtf8(c);
      select << (def.fieldIndex(name) >= 0 ? QuoteIdentifier(name) : QStringLiteral("NULL"));
    }
    const QString cond = where.empty() ? QString() : QStringLiteral(" WHERE ") + where.sql;
    countSql_ = QStringLiteral("SELECT COUNT(*) FROM ") + table + cond;
    params_ = where.params;
    st_.emplace(db.prepare(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                           QStringLiteral(" FROM ") + table + cond + QStringLiteral(" ORDER BY ") + orderBy));
    st_->bindAll(params_);
  }
  int Count() override { return int(db_.scalar(countSql_, params_).toLongLong()); }
  bool Next(TransferRow &row) override {
    if (!st_->step())
      return false;
    FillHead(row, StatementText(st_->get()), StatementInteger(st_->get()));
    return true;
  }
  void Complete(TransferRow &row) override {
    FillRest(row, StatementText(st_->get()), StatementInteger(st_->get()),
             [text = StatementText(st_->get())](int i) { return QDate::fromString(text(i), Qt::ISODate); });
  }

private:
  Database &db_;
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
        Field *p = d.findField(QStringLiteral("@P"));
        return p && (p->asInt64() & highlightBit) != 0 && (!inner || inner(d));
      };
    } else {
      cursor_.onFilterRecord = inner;
    }
    cursor_.open();
    for (const char *c : kColumns)
      fields_.push_back(cursor_.findField(QString::fromUtf8(c)));
  }
  int Count() override { return cursor_.recordCount(); }
  bool Next(TransferRow &row) override {
    if (started_)
      cursor_.next();
    else
      cursor_.first();
    started_ = true;
    if (cursor_.eof())
      return false;
    FillHead(row, FieldText(fields_), FieldInteger(fields_));
    return true;
  }
  void Complete(TransferRow &row) override {
    FillRest(row, FieldText(fields_), FieldInteger(fields_),
             [this](int i) { return fields_[i] ? fields_[i]->asDate() : QDate(); });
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
  auto *z = dynamic_cast<ZTable *>(&dataset);
  // The highlighted-only view is a record filter that SQL can say itself.
  if (!usable && z && z->filtered() && z->HighlightedOnly && !z->onFilterRecord && z->HasP() &&
      highlightBit != 0) {
    const SqlFragment bit{QStringLiteral("(") + QuoteIdentifier(QStringLiteral("@P")) +
                              QStringLiteral(" & ?) <> 0"),
                          {qint64(highlightBit)}};
    where = where.empty() ? bit
                          : SqlFragment{QStringLiteral("(") + where.sql + QStringLiteral(") AND ") + bit.sql,
                                        where.params + bit.params};
    usable = true;
  }
  if (!usable)
    return std::make_unique<CursorRows>(dataset, highlightBit);
  QStringList order;
  const TableDef &def = dataset.tableDef();
  if (const IndexDef *ix = dataset.currentIndex()) {
    for (const QString &name : ix->fields) {
      const int col = def.fieldIndex(name);
      if (col >= 0)
        order << IndexTerm(def.fields[col], ix->caseInsensitive) +
                     (ix->descending ? QStringLiteral(" DESC") : QString());
    }
  }
  order << QStringLiteral("rowid");
  return std::make_unique<SqlRows>(*dataset.database(), view.table, where, order.join(QStringLiteral(", ")),
                                   def);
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
  explicit StagedFile(QString path) : path_(std::move(path)) {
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
    buffer_.clear();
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
  void Route(const QString &bankKey, const QByteArray &line) {
    const QString key = DigitsOnly(bankKey);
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
  void Add(const QByteArray &line) {
    if (perPart_ <= 0)
      return;
    if (!current_) {
      parts_.push_back(std::make_unique<StagedFile>(
          name_.Beside(name_.base + QString::number(parts_.size() + 1) + name_.extension)));
      current_ = parts_.back().get();
      if (!header_.isEmpty())
        current_->Buffer() += header_ + "\r\n";
      inCurrent_ = 0;
    }
    current_->Buffer() += line;
    current_->Buffer() += "\r\n";
    current_->Flush();
    if (++inCurrent_ == perPart_) {
      current_->Finish();
      current_ = nullptr;
      ++full_;
    }
  }
  // Whether the target gives way to its parts: at least one part holds N lines.
  bool Saved() const { return full_ > 0; }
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
  const TargetName &name_;
  int perPart_;
  QByteArray header_;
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
    TransferRow row;
    ExportRecord record;
    bool headerDone = false;
    bool skipExported = false;
    auto header = [&](const ExportRecord *first) {
      headerDone = true;
      const QByteArray h = builder->Header(first, LineContext{0, &firm, &banks});
      if (!h.isEmpty())
        buffer += h + "\r\n";
      if (perPart >= 0)
        parts.emplace(targetName, perPart, h);
    };
    while (rows->Next(row)) {
      ++result.visited;
      // The header is made from the dataset's first row, whatever its "WP".
      if (!headerDone) {
        rows->Complete(row);
        FillExportRecord(row, request.system, recordOptions, &banks, record);
        header(&record);
      }
      if (row.wp == QLatin1String("P")) {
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
          if (row.zus && ExportZusAccount(row.zusAccount).isEmpty())
            throw Error(RowRefusal(kZusAccountRefusal, row));
          if (builder->AmountAsGrosze() && row.amount.IsNegative())
            throw Error(RowRefusal(kNegativeAmountRefusal, row));
          FillExportRecord(row, request.system, recordOptions, &banks, record);
          const qsizetype start = buffer.size();
          try {
            builder->AppendLine(record, LineContext{result.visited, &firm, &banks}, buffer);
          } catch (const RowRefused &refused) {
            throw Error(RowRefusal(refused.reason(), row));
          }
          if (perBank || parts) {
            const QByteArray line = buffer.mid(start);
            if (perBank)
              bankFiles.Route(builder->PayerBankKey(record), line);
            if (parts)
              parts->Add(line);
          }
          buffer += "\r\n";
          out.Flush();
          if (!row.exported)
            ids.push_back(row.id);
          ++result.written;
        }
      }
      Reach("row");
      const int percent = count > 0 ? int(std::lround(result.visited * 100.0 / count)) : 100;
      if (hooks.step && !hooks.step(percent))
        throw Error(kExportBreakText);
    }
    if (!headerDone)
      header(nullptr);
    rows.reset();

    // The payees of every row of the dataset, whatever its "WP" or mark, read without marking.
    std::optional<StagedFile> contractors;
    if (!contractorsPath.isEmpty()) {
      if (hooks.label)
        hooks.label(QString::fromUtf8("Export kontrahentów (") + contractorsPath + QLatin1Char(')'));
      contractors.emplace(contractorsPath);
      QByteArray &cb = contractors->Buffer();
      cb += builder->ContractorsHeader() + "\r\n";
      std::unique_ptr<RowSource> payees = OpenRows(dataset, request.highlightBit);
      int visited = 0;
      while (payees->Next(row)) {
        ++visited;
        payees->Complete(row);
        FillExportRecord(row, request.system, recordOptions, &banks, record);
        builder->AppendContractorLine(record, LineContext{visited, &firm, &banks}, cb);
        cb += "\r\n";
        contractors->Flush();
        const int percent = count > 0 ? int(std::lround(visited * 100.0 / count)) : 100;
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
    if (!ids.empty()) {
      QByteArray list = "[";
      for (size_t i = 0; i < ids.size(); ++i)
        list += (i ? "," : "") + QByteArray::number(ids[i]);
      list += ']';
      db.exec(QStringLiteral("UPDATE ") + dataset.viewSql().table +
                  QStringLiteral(" SET \"Wyeksportowany\" = 1 WHERE \"@I\" IN "
                                 "(SELECT value FROM json_each(?)) AND \"Wyeksportowany\" = 0"),
              {QString::fromLatin1(list)});
      if (sqlite3_changes(db.handle()) != int(ids.size()))
        throw Error(kExportedMeanwhileText);
    }
    ExportPlacement placement(db, dataset.tableDef().name, ids);
    if (parts && parts->Saved()) {
      parts->PutInto(placement);
      placement.Drop(request.target);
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
