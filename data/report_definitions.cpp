// The central data module's rules of the report definitions (ZESTAW.DB). The report window edits and
// runs the definitions; what holds whatever window is open lives here: the defaults, the checks
// before a post, the unique name, the messages to the window, the index and the one-time
// conversion of the column lists that older versions wrote with field names.
//
// The unique-name query and the conversion's owner filter take the user's texts as values (bound
// parameters, a quoted filter literal), never as part of the statement.
#include "data/report_definitions.h"

#include "data/database_folder.h"
#include "data/exclusive_table.h"
#include "data/kdm.h"
#include "data/przdm.h"
#include "data/report_fields.h"
#include "data/tdm.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "platform/db_errors.h"
#include "platform/db_sql_translate.h"
#include "platform/polish_collation.h"

#include <algorithm>

namespace dz {

namespace {

// The literals are UTF-8 and hold Polish letters, so they must be decoded as such before they are
// compared with column names or shown.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

QString Numbered(const char *prefix, int n) {
  return U(prefix) + QString::number(n);
}

// Index of older tables, dropped by EnsureReportIndex once the index named by ReportIndexName is
// in place.
const QString kOldIndexName = QStringLiteral("Tabela");

// The fields whose change the report window hears of (UM_REPORTDEFCHANGED).
QStringList DefinitionFieldNames() {
  QStringList names;
  for (int k = 1; k <= 9; ++k)
    names << rf::Row(k);
  for (int k = 1; k <= 3; ++k)
    names << rf::BreakOn(k) << rf::OrderBy(k) << rf::Condition(k);
  names << QStringLiteral("Grupowanie");
  for (int k = 1; k <= 6; ++k)
    names << rf::Desc(k);
  for (int k = 1; k <= 9; ++k)
    names << Numbered("@IKonto", k);
  for (const char *mask : {"Maska1N", "Maska2N", "Maska3N"})
    for (int k = 1; k <= 8; ++k)
      names << Numbered(mask, k);
  names << QStringLiteral("PomijanieKont");
  return names;
}

// The columns of the book-keeping programs that share the table, shown as "@" + name.
QStringList HiddenLabelFieldNames() {
  QStringList names;
  for (const char *mask : {"Maska2N", "Maska3N", "Maska1N"})
    for (int k = 1; k <= 8; ++k)
      names << Numbered(mask, k);
  names << QStringLiteral("ZapytajODaty") << QStringLiteral("PomijanieKont");
  for (int k = 1; k <= 3; ++k)
    names << QStringLiteral("ZPodzialemNa%1FN").arg(k);
  return names;
}

// The break, ordering and row fields in the order the conversion takes them.
QStringList ConvertedDefinitionFields() {
  // Breaks must come before rows. Converting a break also rewrites the filled row of the same
  // number, so when that row's turn comes it already holds the label, and it passes because the
  // definition counts as converted by then.
  QStringList names;
  for (int k = 1; k <= 3; ++k)
    names << rf::BreakOn(k);
  for (int k = 1; k <= 3; ++k)
    names << rf::OrderBy(k);
  for (int k = 1; k <= 9; ++k)
    names << rf::Row(k);
  return names;
}

int IndexOfName(const QStringList &names, const QString &name) {
  for (qsizetype i = 0; i < names.size(); ++i)
    if (SameNamePolish(names[i], name))
      return static_cast<int>(i);
  return -1;
}

QString FilterLiteral(const QString &value) {
  QString doubled = value;
  doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// A column list with each field name made its label and each aggregate of a field named by the
// column form of its label; any other name is dropped.
QString ConvertColumnList(const QString &text, const QStringList &names, const QStringList &labels) {
  // With the field "Kwota" labelled "Kwota zł", the list "Kwota","Suma_Kwota","X" becomes "Kwota
  // zł","Suma_Kwota_zl". A label that is not also a field name is dropped like "X", so a second
  // pass over a converted list would lose its columns.
  QStringList out;
  for (const QString &item : ReadQuotedList(text)) {
    const int i = IndexOfName(names, item);
    if (i >= 0) {
      out << labels[i];
      continue;
    }
    const QString aggregate = TDM::ConvertAggregateColumn(item, names, labels);
    if (!aggregate.isEmpty())
      out << aggregate;
  }
  return WriteQuotedList(out);
}

// Only the part before the first dot counts, in upper case and compared whole: "faktury.db"
// matches FAKTURY, "FAKTURY2.DB" does not.
bool IsVatOwner(const QString &ownerTableName) {
  static const char *const kVatOwners[] = {"FAKTURY", "FAKTPOZ", "ASORT",  "PZ",      "PZPOZ",
                                           "MM",      "MMPOZ",   "KSIEGA", "KSIEGPOZ"};
  const QString base = UpperCasePL(ownerTableName.section(QLatin1Char('.'), 0, 0));
  return std::any_of(std::begin(kVatOwners), std::end(kVatOwners),
                     [&](const char *owner) { return base == QLatin1String(owner); });
}

} // namespace

// Must equal the name that Reports() in the schema catalogue gives the index. If the two differed,
// a freshly created table would get a second index over the same columns on its first open.
QString ReportIndexName() {
  return QStringLiteral("Nazwa") + QChar(0x00A0);
}

QString ReportBreakOrderWarning() {
  return U("Niepoprawna definicja zestawienia.\rJeśli określono pola w części Z PODZIAŁEM NA i WIERSZ, to w "
           "części WIERSZ muszą najpierw występować pola z części Z PODZIAŁEM NA (w tej samej kolejności) a "
           "dopiero po nich dodatkowe pola.");
}

// Skips what precedes the first quote. The text "A","B""C", gives the items A and B"C: the doubled
// quote adds one quote, and the last comma ends the list as no quote follows it. Text without a
// quote gives no items, while "" gives one empty item.
QStringList ReadQuotedList(const QString &text) {
  const QChar quote = QLatin1Char('"');
  QStringList items;
  qsizetype i = text.indexOf(quote);
  while (i >= 0) {
    QString item;
    qsizetype j = i + 1;
    for (; j < text.size(); ++j) {
      if (text[j] != quote) {
        item += text[j];
        continue;
      }
      if (j + 1 < text.size() && text[j + 1] == quote) {
        item += quote;
        ++j;
        continue;
      }
      break;
    }
    if (j >= text.size())
      break; // an item without its closing quote is none
    items << item;
    // The next item follows a comma directly; anything else ends the list.
    if (j + 2 < text.size() && text[j + 1] == QLatin1Char(',') && text[j + 2] == quote)
      i = j + 2;
    else
      break;
  }
  return items;
}

// Inverse of ReadQuotedList: B"C is written as "B""C". An empty list gives an empty text, which
// ZestawTBeforePost refuses for the active columns.
QString WriteQuotedList(const QStringList &items) {
  QStringList quoted;
  for (const QString &item : items) {
    QString doubled = item;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    quoted << QLatin1Char('"') + doubled + QLatin1Char('"');
  }
  return quoted.join(QLatin1Char(','));
}

// ------------------------------------------------------------------------ handlers

void TDM::InstallReportDefinitionHandlers() {
  AppendHandler(ZestawT.beforeOpen, [this](Dataset &) { ZestawTBeforeOpen(); });
  AppendHandler(ZestawT.onNewRecord, [this](Dataset &) { ZestawTNewRecord(); });
  AppendHandler(ZestawT.beforePost, [this](Dataset &) { ZestawTBeforePost(); });
  AppendHandler(ZestawT.afterScroll, [this](Dataset &) { ZestawTAfterScroll(); });
  AppendHandler(ZestawT.afterEdit, [this](Dataset &) { ZestawTAfterEdit(); });
  for (int k = 1; k <= 9; ++k)
    ZestawT.addCalculatedField(Numbered("Konto", k), FieldType::Alpha, 64)
        .setDisplayLabel(Numbered("@Konto", k));
}

// The folder is set before the table is looked up, and the fields are declared before the open
// that uses them. Without a main folder nothing is declared, and EnsureReportIndexes returns at
// once as well.
void TDM::ZestawTBeforeOpen() {
  // The column upgrades ran just before, with the other tables' (UpgradeOnOpen).
  if (!Vars().MainDir.isEmpty()) {
    ZestawT.SetTableFolder();
    if (Database *db = ZestawT.database(); db && db->tableExists(ZestawT.tableName())) {
      const TableDef def = db->tableDef(ZestawT.tableName());
      // Only columns the file has: a declared field that is missing would stop the open.
      for (const QString &name : HiddenLabelFieldNames())
        if (def.findField(name))
          ZestawT.declareField(name).setDisplayLabel(QLatin1Char('@') + name);
      for (const QString &name : DefinitionFieldNames())
        if (def.findField(name))
          ZestawT.declareField(name).onChange = [this](Field &field) { ZestawTWarunek1Change(field); };
    }
  }
  EnsureReportIndexes();
}

void TDM::ZestawTNewRecord() {
  // Silent, so that the defaults do not reach the report window as changes of the definition.
  ZTable::SilentGuard silent(ZestawT);
  // Skips a default whose column the table lacks, instead of failing the new record.
  auto set = [this](const QString &name, const QVariant &value) {
    if (Field *f = ZestawT.findField(name))
      f->setValue(value);
  };
  for (int k = 1; k <= 6; ++k)
    set(rf::Desc(k), false);
  for (const char *name : {"GF1Summary", "GF2Summary", "GF3Summary", "TotalSummary", "Ramka"})
    set(U(name), true);
  set(QStringLiteral("Grupowanie"), QStringLiteral("S"));
  set(QStringLiteral("Dane firmy"), false);
  set(QStringLiteral("OrientacjaPapieru"), QStringLiteral("pionowa"));
  for (const char *name : {"ForceNewPage", "@ReadOnly", "PomijanieKont", "ZapytajODaty"})
    set(U(name), false);
}

// The order matters: the field checks and the size limits come first, then the window may complete
// or veto the record, and the unique-name query runs last so that it sees the name as the window
// left it. Abort is thrown where the message has already been shown.
void TDM::ZestawTBeforePost() {
  ZTable &t = ZestawT;
  bool ordered = true;
  // Fields of the same number are compared exactly. Break 1 "Miasto" with row 1 "Kod" refuses the
  // post; break 1 "Miasto" with an empty row 1 passes, since a pair with an empty side is not
  // compared.
  for (int k = 1; k <= 3; ++k) {
    const QString breakField = t.fieldByName(rf::BreakOn(k)).asString();
    const QString rowField = t.fieldByName(rf::Row(k)).asString();
    if (!breakField.isEmpty() && !rowField.isEmpty() && breakField != rowField)
      ordered = false;
  }
  if (!ordered) {
    WarningMsg(ReportBreakOrderWarning());
    throw Abort();
  }
  // The stored text is compared with its quotes, so a list holding nothing but the item "Lp."
  // counts as empty.
  const QString active = t.fieldByName(rf::ActiveColumns).asString();
  if (active.isEmpty() || active == QLatin1String("\"Lp.\""))
    throw Error(U("Nieokreślone aktywne kolumny"));
  // The size is limited, not refused: -3 is stored as 0 and 250 as 100, while a null stays null.
  Field &size = t.fieldByName(QStringLiteral("Rozmiar"));
  if (!size.isNull()) {
    const int value = size.asInteger();
    if (value < 0)
      size.setInteger(0);
    else if (value > 100)
      size.setInteger(100);
  }
  NotifyTableWindow(t, t.OwnerWindow, UM_REPORTDEFBEFOREPOST);
  // The conversion does not touch the name, so its many posts go without the query.
  if (!ConvertingReports)
    CheckReportNameUnique();
}

void TDM::ZestawTAfterScroll() {
  ZestawT.Notify(UM_REPORTDEFSCROLLED);
}

void TDM::ZestawTAfterEdit() {
  ZestawT.Notify(UM_REPORTDEFEDITSTARTED);
}

// Attached to each field of DefinitionFieldNames that the table has, not only to the conditions.
// The message says that the definition changed, not which field did.
void TDM::ZestawTWarunek1Change(Field &field) {
  (void)field;
  if (!ZestawT.Silent())
    ZestawT.Notify(UM_REPORTDEFCHANGED);
}

// ------------------------------------------------------------------------ unique name

void TDM::CheckReportNameUnique() {
  // Names clash within one owner table. With the firm's EnableVat filled in, true or false, a
  // definition for the other VAT value may share the name, while one with a null PlatnikVAT still
  // clashes. With EnableVat empty the VAT column is not looked at.
  ZTable &t = ZestawT;
  QVariant enableVat;
  ReadFirmField(QStringLiteral("EnableVat"), enableVat);
  const bool byVat = !enableVat.isNull() && !enableVat.toString().isEmpty();
  // An edited definition leaves itself out by its id, otherwise each repost would find its own
  // stored row. A new one whose id is still null has no stored row to leave out.
  const Field &id = t.fieldByName(QStringLiteral("@I"));
  QString sql =
      QStringLiteral("SELECT Count(*) AS ILE\nFROM \"%1\" A\nWHERE (A.'Nazwa'=:Nazwa)\n").arg(t.tableName());
  if (byVat)
    sql += QStringLiteral("AND ((A.'PlatnikVAT'=:PlatnikVAT)\nOR (A.'PlatnikVAT' IS NULL))\n");
  sql += QStringLiteral("AND (A.'OwnerTableName'=:OwnerTableName)\n");
  if (!id.isNull())
    sql += QStringLiteral("AND (A.'@I'<>:I)\n");
  Query q(FolderDatabase(CommonFolder()));
  q.setSql(sql);
  q.bind(QStringLiteral("Nazwa"), t.fieldByName(QStringLiteral("Nazwa")).asString());
  if (byVat)
    q.bind(QStringLiteral("PlatnikVAT"), enableVat.toBool());
  q.bind(QStringLiteral("OwnerTableName"), t.fieldByName(QStringLiteral("OwnerTableName")).asString());
  if (!id.isNull())
    q.bind(QStringLiteral("I"), id.asInteger());
  q.open();
  const int count = q.next() ? q.value(QStringLiteral("ILE")).toInt() : 0;
  q.close();
  if (count > 0)
    throw Error(U("Zestawienie o takiej nazwie już istnieje."));
}

// ------------------------------------------------------------------------ index

void TDM::EnsureReportIndexes() {
  const QString mainDir = Vars().MainDir;
  if (mainDir.isEmpty())
    return;
  HourglassCursor hourglass;
  EnsureReportIndex(&FolderDatabase(CommonFolder()), CommonFolder());
  const QString templates = TemplateBinFolder(mainDir);
  EnsureReportIndex(UpgradeDatabase(templates, false), templates);
}

void TDM::EnsureReportIndex(Database *db, const QString &folder) {
  const QString table = ZestawT.tableName();
  const auto ref = db ? db->resolveTable(table) : std::nullopt;
  // The index calls below pass the table name without a schema, so a table found outside the main
  // schema is treated as missing. A null database ends here too.
  if (!ref || ref->schema != QLatin1String("main"))
    throw TableMissingError(JoinPath(folder, table));
  const TableDef def = db->tableDef(ref->name);
  auto has = [&def](const QString &name) {
    return std::any_of(def.indexes.begin(), def.indexes.end(), [&](const IndexDef &ix) {
      return !ix.primary && ix.name.compare(name, Qt::CaseInsensitive) == 0;
    });
  };
  // With the new index alone nothing is locked. With only the old one, the new index is added and
  // then the old dropped; with both, only the drop remains.
  const bool missing = !has(ReportIndexName());
  const bool old = has(kOldIndexName);
  if (!missing && !old)
    return;
  // ZestawT is not opened again here; a caller that had it open must do so.
  if (ZestawT.isOpen())
    ZestawT.close();
  // No other copy may have the table open while its indexes change; a copy that has it stops this
  // open with the holder's name.
  ExclusiveTable exclusive(*db, ref->name);
  // Added before the old index is dropped, so a failed addition leaves the old one in place. The
  // definition has to match the one in Reports().
  if (missing) {
    IndexDef ix;
    ix.name = ReportIndexName();
    ix.fields = QStringList{QStringLiteral("OwnerTableName"), QStringLiteral("Nazwa")};
    ix.caseInsensitive = true;
    db->addIndex(ref->name, ix);
  }
  if (old)
    db->dropIndex(ref->name, kOldIndexName);
}

// ------------------------------------------------------------------------ conversion

ZTable *TDM::TableOfReportOwner(const QString &ownerTableName) {
  // The match is exact, unlike that of IsVatOwner: "KONTRAH.DB" gives a table, "kontrah.db" gives
  // null. Null also comes when the data module does not exist, and the conversion then skips the
  // owner.
  const QString base = ownerTableName.section(QLatin1Char('.'), 0, 0);
  if (base == QLatin1String("KONTRAH"))
    return KDM ? &KDM->KontrT : nullptr;
  if (base == QLatin1String("NPrzelew"))
    return PrzDM ? &PrzDM->NPrzelewT : nullptr;
  return nullptr;
}

QString TDM::ColumnNameFromLabel(const QString &label) {
  // The two strings are read by the same position, so they must keep equal length and order: ł is
  // at 6 in the first, and position 6 of the second is l.
  static const QString kPolish = U("ąĄćĆęĘłŁńŃóÓśŚżŻźŹ");
  static const QString kPlain = QStringLiteral("aAcCeElLnNoOsSzZzZ");
  QString out;
  out.reserve(label.size());
  for (const QChar c : label) {
    if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('@')) {
      out += QLatin1Char('_');
    } else if (c == QLatin1Char('%')) {
      out += QStringLiteral("Procent");
    } else if (const qsizetype i = kPolish.indexOf(c); i >= 0) {
      out += kPlain[i];
    } else {
      out += c;
    }
  }
  return out;
}

// The prefix is kept and only the field part is looked up: "Max_Data" with the label "Data wpłaty"
// gives "Max_Data_wplaty". An empty result means no aggregate of a known field, and
// ConvertColumnList drops the column.
QString TDM::ConvertAggregateColumn(const QString &column, const QStringList &names,
                                    const QStringList &labels) {
  for (const char *prefix : {"Min_", "Max_", "Suma_", "Średnia_"}) {
    const QString p = U(prefix);
    if (!column.startsWith(p))
      continue;
    const int i = IndexOfName(names, column.mid(p.size()));
    return i >= 0 ? p + ColumnNameFromLabel(labels[i]) : QString();
  }
  return QString();
}

// rowConverted is shared by the calls for one definition. A filled value that is no field name
// ends the owner's pass if nothing in the definition was converted yet; after a first conversion
// such a value is left alone and the work goes on.
bool TDM::ConvertDefinitionField(const QString &fieldName, const QStringList &names,
                                 const QStringList &labels, bool &rowConverted) {
  ZTable &t = ZestawT;
  // Tables of an older structure lack the last row fields.
  Field *field = t.findField(fieldName);
  if (!field)
    return true;
  const QString value = field->asString();
  if (value.isEmpty())
    return true;
  const int i = IndexOfName(names, value);
  if (i < 0)
    return rowConverted;
  EditWithRetry(t);
  field->setString(labels[i]);
  const QString breakPrefix = U("Z podziałem na ");
  // Break and row change in one edit. Posting the break alone would leave "Wiersz 2" with the
  // field name beside "Z podziałem na 2" with the label, and ZestawTBeforePost would refuse it.
  if (fieldName.startsWith(breakPrefix)) {
    Field *row = t.findField(QStringLiteral("Wiersz ") + fieldName.mid(breakPrefix.size()));
    if (row && !row->asString().isEmpty())
      row->setString(labels[i]);
  }
  PostChecked(t);
  rowConverted = true;
  return true;
}

// The caller must have put the definition into edit state. A null makes the definition count for
// either VAT value in CheckReportNameUnique.
void TDM::SetReportVatVariant(const QString &ownerTableName) {
  Field &vat = ZestawT.fieldByName(QStringLiteral("PlatnikVat"));
  if (!IsVatOwner(ownerTableName)) {
    vat.clear();
    return;
  }
  QVariant enableVat;
  ReadFirmField(QStringLiteral("EnableVat"), enableVat);
  vat.setValue(enableVat);
}

void TDM::ConvertReportColumns() {
  HourglassCursor hourglass;
  ZTable &t = ZestawT;
  t.EnsureOpen();

  QStringList owners;
  {
    Database &db = *t.database();
    const auto ref = db.resolveTable(t.tableName());
    if (!ref)
      throw TableMissingError(t.tableName());
    // The owners are read to the end before any definition is edited, and the enclosing block
    // destroys the statement before the posts begin.
    Statement st = db.prepare(QStringLiteral("SELECT DISTINCT \"OwnerTableName\" FROM %1.%2")
                                  .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name)));
    while (st.step()) {
      const QString owner = st.column(0).toString();
      if (!owner.isEmpty() && IndexOfName(owners, owner) < 0)
        owners << owner;
    }
  }
  std::sort(owners.begin(), owners.end(),
            [](const QString &a, const QString &b) { return UpperCasePL(a) < UpperCasePL(b); });

  // Clears the mark on each way out, exceptions included; left set, it would switch off the
  // unique-name check for later posts.
  struct Converting {
    bool &mark;
    explicit Converting(bool &m) : mark(m) { mark = true; }
    ~Converting() { mark = false; }
  } converting(ConvertingReports);

  const QStringList definitionFields = ConvertedDefinitionFields();
  for (const QString &owner : owners) {
    t.SetFilter(QStringLiteral("[OwnerTableName] = ") + FilterLiteral(owner));
    // Restores the filter on "continue" and after an exception as well. The destructor swallows
    // errors because an exception leaving a destructor ends the program.
    struct FilterBack {
      ZTable &t;
      ~FilterBack() {
        try {
          t.RestoreFilter();
        } catch (const std::exception &) {
        }
      }
    } filterBack{t};
    ZTable *source = TableOfReportOwner(owner);
    if (!source)
      continue;
    try {
      source->EnsureOpen();
      QStringList names, labels;
      for (int i = 0; i < source->fieldCount(); ++i) {
        names << source->field(i).name();
        labels << source->field(i).displayLabel();
      }
      for (t.first(); !t.eof(); t.next()) {
        bool rowConverted = false;
        bool stop = false;
        for (const QString &name : definitionFields)
          if (!ConvertDefinitionField(name, names, labels, rowConverted)) {
            stop = true;
            break;
          }
        if (stop)
          break;
        // ConvertDefinitionField posts its own changes, so the lists need a new edit. If no active
        // column survives the conversion, the post throws and the owner's pass ends in the catch
        // below.
        EditWithRetry(t);
        for (const QString &list : {rf::ActiveColumns, rf::AvailableColumns}) {
          Field &f = t.fieldByName(list);
          f.setString(ConvertColumnList(f.asString(), names, labels));
        }
        SetReportVatVariant(owner);
        PostChecked(t);
      }
    } catch (const std::exception &) {
      // The owner's definitions posted so far stay converted; the rest stay as they were.
      if (t.state() == DatasetState::Edit || t.state() == DatasetState::Insert) {
        try {
          t.cancel();
        } catch (const std::exception &) {
        }
      }
    }
  }
  // Written when the loop has ended, also if some owners were skipped or broke off. An exception
  // outside the owners' try block, such as a missing table, leaves it unwritten.
  settings_.WriteProgramBool(QStringLiteral("Zestaw"), QStringLiteral("NPRZELEW.DB"), true);
}

} // namespace dz
