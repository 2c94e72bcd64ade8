/*
 * Works on datasets through their general interface and uses the extras of ZTable where a dataset
 * turns out to be one. Errors from editing and posting are caught here and become a question to
 * the user or a message naming the field. OpenTableCopy and the OpenClose functions work through a
 * second cursor, so the caller's own row stays where it is. The field functions near the end read
 * or write a Field and leave the conversion itself to overloads that take plain values. Nothing is
 * remembered between calls.
 */
#include "foundation/table_helpers.h"

#include "foundation/account_numbers.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "platform/db_errors.h"

namespace dz {

namespace {

// A ZTable's output name is used as it stands; otherwise the fallback, or the dataset's table name
// when that is empty, is put in upper case.
QString TableCaption(const Dataset &dataset, const QString &fallback) {
  if (const auto *t = dynamic_cast<const ZTable *>(&dataset))
    if (!t->OutTableName().isEmpty())
      return t->OutTableName();
  return UpperCasePL(fallback.isEmpty() ? dataset.tableName() : fallback);
}

void OpenPlaced(Dataset &dataset) {
  if (auto *t = dynamic_cast<ZTable *>(&dataset))
    t->open();
  else
    dataset.open();
}

} // namespace

void EditWithRetry(Dataset &dataset, const QString &operation) {
  // The loop ends only when edit() succeeds or an exception leaves it. Just the lock error is
  // caught, and the bare throw passes on the same exception, so callers can still catch it by its
  // type.
  for (;;) {
    try {
      dataset.edit();
      return;
    } catch (const RecordLockedError &e) {
      const QString lead =
          operation.isEmpty()
              ? QStringLiteral("Nie można wykonać żądanej operacji ze względu na wystąpienie błędu:")
              : QStringLiteral("Nie można wykonać operacji \"") + operation +
                    QStringLiteral("\" ze względu na wystąpienie błędu:");
      const QString lock = QStringLiteral("Pozycja zablokowana przez innego użytkownika\rTabela: ") +
                           TableCaption(dataset, e.table()) + QStringLiteral("\rUżytkownik: ") + e.user() +
                           QStringLiteral("\r");
      if (ConfirmMsg(lead + QStringLiteral("\r\r") + lock + QStringLiteral("\rPonowić próbę?"), MbYesNo) !=
          IdYes)
        throw;
    }
  }
}

// For "Field 'Kod' must have a value" the result is "Nieokreślone pole KOD". Without two
// apostrophes, the whole message is cut to 49 characters and used as the name.
QString RequiredFieldText(const Dataset &dataset, const QString &message) {
  const int first = message.indexOf(QLatin1Char('\''));
  const int last = message.lastIndexOf(QLatin1Char('\''));
  QString name = first >= 0 && last > first ? message.mid(first + 1, last - first - 1) : message;
  name = name.left(49);
  for (int i = 0; i < dataset.fieldCount(); ++i) {
    const Field &f = dataset.field(i);
    // A lookup field stands for its key field, so the message names the lookup field in place of
    // the key. Only a single key matches, since keyFields is compared as a whole.
    if (f.isLookup() && f.lookup().keyFields == name) {
      name = f.name();
      break;
    }
  }
  return QStringLiteral("Nieokreślone pole ") + UpperCasePL(name);
}

void PostChecked(Dataset &dataset) {
  try {
    dataset.post();
  } catch (const RequiredFieldError &e) {
    // The apostrophes added here make RequiredFieldText take exactly the field's name out of the
    // text.
    throw Error(RequiredFieldText(dataset, QLatin1Char('\'') + e.field() + QLatin1Char('\'')), e.detail());
  } catch (const Error &e) {
    // The phrase may stand in the text or only in the detail, so both are searched. An error with
    // it in neither is raised again unchanged.
    if (!e.text().contains(QLatin1String("must have a value")) &&
        !e.detail().contains(QLatin1String("must have a value")))
      throw;
    // The part that holds the phrase is chosen, as that is where the quoted field name is looked
    // for.
    const QString &m = e.text().contains(QLatin1String("must have a value")) ? e.text() : e.detail();
    throw Error(RequiredFieldText(dataset, m), e.detail());
  }
}

Dataset &OpenTableCopy(Dataset &dataset, Dataset &table, bool locate, bool tolerateMissing) {
  // The table is closed before its database, name and master link are changed, and opened only
  // when all are set, so any cursor it had before is lost.
  table.close();
  table.setDatabase(dataset.database());
  table.setTableName(dataset.tableName());
  table.setMasterSource(dataset.masterSource(), dataset.masterFields(), dataset.detailFields());
  if (table.indexName() != dataset.indexName())
    table.setIndexName(dataset.indexName());
  table.open();
  // A closed or empty dataset has no current row to look for, so the copy is returned as opened,
  // without an error.
  if (locate && dataset.isOpen() && !dataset.isEmpty()) {
    bool found = false;
    try {
      const QVariant id = dataset.fieldByName(QStringLiteral("@I")).value();
      // An error raised while reading or locating "@I", like a null identifier, counts as a row
      // not found, so tolerateMissing covers these cases too.
      found = !id.isNull() && table.locate(QStringLiteral("@I"), id);
    } catch (const Error &) {
      found = false;
    }
    if (!found && !tolerateMissing) {
      const QString name = dataset.tableName();
      // An insert not yet posted is the likely reason for a missing row, so it gets its own
      // message telling the user to post or cancel it.
      if (dataset.state() == DatasetState::Insert)
        throw Error(QStringLiteral("W zbiorze danych ") + name +
                    QStringLiteral(" jest wstawiony rekord, który musi być zatwierdzony lub anulowany."));
      throw Error(QStringLiteral("Błąd w trakcie ustawiania pozycji w zbiorze danych: ") + name);
    }
  }
  return table;
}

QString ExtractHashSuffix(const QString &text) {
  const int at = text.indexOf(QLatin1Char('#'));
  return at < 0 ? QString() : text.mid(at);
}

bool LocateAndScroll(Dataset &dataset, const QString &keyFields, const QVariantList &values,
                     LocateOptions options) {
  return dataset.locate(keyFields, values, options);
}

void OpenCloseTable(const QString &tableName, bool inBin) {
  try {
    // FolderDatabase is called inside the try block, so a folder whose database cannot be had is
    // ignored like a table that does not open.
    Dataset copy(&FolderDatabase(inBin ? CommonFolder() : Vars().FirmDir));
    copy.setTableName(tableName);
    copy.open();
    copy.close();
  } catch (const std::exception &) {
  }
}

void OpenCloseDataSetTable(Dataset &dataset) {
  try {
    if (!dataset.database())
      return;
    Dataset copy(dataset.database());
    copy.setTableName(dataset.tableName());
    copy.open();
    copy.close();
  } catch (const std::exception &) {
  }
}

void OpenCloseZTable(ZTable &table) {
  try {
    // A ZTable with a fixed folder is reached through the database it already has. With no
    // database at all, OpenCloseDataSetTable returns without doing anything. Otherwise Bin picks
    // the common or the firm folder, whatever database the table is set to now.
    if (!table.database() || table.FolderFixed) {
      OpenCloseDataSetTable(table);
      return;
    }
    OpenCloseTable(table.tableName(), table.Bin);
  } catch (const std::exception &) {
  }
}

QString FieldNameByDisplayLabel(const Dataset &dataset, const QString &label) {
  if (label.isEmpty())
    return {};
  const QString wanted = UpperCasePL(label);
  QString found;
  for (int i = 0; i < dataset.fieldCount(); ++i) {
    const Field &f = dataset.field(i);
    if (UpperCasePL(f.displayLabel()) != wanted)
      continue;
    // The search goes on after a match so that a second field with the same label is noticed;
    // returning at the first would hide it.
    if (!found.isEmpty())
      throw Error(QStringLiteral("Zdublowany DisplayLabel (") + label + QStringLiteral(")"));
    found = f.name();
  }
  if (found.isEmpty())
    throw Error(QStringLiteral("Brak pola o DisplayLabel=") + label);
  return found;
}

// The open state is noted before the close, as it cannot be read afterwards. SetTableFolder runs
// before the database test, so the test and the counter change see the database in force after it.
// An error on the way leaves the table closed.
void SetTableAutoInc(Dataset &table, qint64 value) {
  const bool wasOpen = table.isOpen();
  table.close();
  if (auto *t = dynamic_cast<ZTable *>(&table))
    t->SetTableFolder();
  if (!table.database())
    throw Error(QStringLiteral("Brak bazy danych zbioru ") + UpperCasePL(table.tableName()));
  table.database()->setAutoIncCounter(table.tableName(), value);
  if (wasOpen)
    OpenPlaced(table);
}

// With street "Długa", house text "5", code "00-950" and town "Wola", an empty or equal post
// office gives "ul.Długa 5, 00-950 Wola". With the post office "Lipie" it is "ul.Długa 5, Wola,
// 00-950 Lipie", and without a street "Wola 5, 00-950 Lipie".
QString FormatAddress(const Dataset &dataset, const QString &prefix) {
  auto text = [&](const QString &name) { return dataset.fieldByName(prefix + name).asString(); };
  QString flatName = QStringLiteral("Nr lokalu");
  // "Nr lokalu_5" is preferred whenever the dataset has it under this prefix, even if its value is
  // empty.
  for (int i = 0; i < dataset.fieldCount(); ++i)
    if (dataset.field(i).name() == prefix + QStringLiteral("Nr lokalu_5"))
      flatName = QStringLiteral("Nr lokalu_5");
  const QString street = text(QStringLiteral("Ulica"));
  const QString house = JoinWithSlash(text(QStringLiteral("Nr domu")), text(flatName).trimmed());
  const QString code = text(QStringLiteral("Kod pocztowy")).trimmed();
  const QString town = text(QStringLiteral("Miejscowość")).trimmed();
  const QString post = text(QStringLiteral("Poczta")).trimmed();
  const QString streetPart = QStringLiteral("ul.") + street + QLatin1Char(' ') + house;
  const QString townPart = town + QLatin1Char(' ') + house;
  const QString lead = street.isEmpty() ? townPart : streetPart;
  if (post.isEmpty())
    return lead + QStringLiteral(", ") + code + QLatin1Char(' ') + town;
  if (post != town && !street.isEmpty())
    return streetPart + QStringLiteral(", ") + town + QStringLiteral(", ") + code + QLatin1Char(' ') + post;
  return lead + QStringLiteral(", ") + code + QLatin1Char(' ') + post;
}

QString CheckAccountNumberField(const QString &accountField, const QString &checkDigitsField,
                                const Dataset &dataset, int mode) {
  return CheckAccountNumber(dataset.fieldByName(accountField).asString(),
                            dataset.fieldByName(checkDigitsField).asString(), mode);
}

QString FieldToEnumText(const Field &field, const QStringList &texts, int highest) {
  return FieldToEnumText(field.value(), texts, highest);
}

void EnumTextToField(Field &field, const QString &text, const QStringList &texts, int highest) {
  // A text that yields no code leaves the field as it was; it is not cleared.
  if (const auto code = EnumTextToField(text, texts, highest))
    field.setInteger(*code);
}

void SaveLinesToBlob(QStringList &lines, Field &field) {
  // The field is written only when the conversion returns a text; without one it keeps its value.
  if (const auto text = SaveLinesToBlob(lines))
    field.setString(*text);
}

void SaveTextToBlob(const QString &text, Field &field) {
  // An empty text clears the field instead of storing an empty string in it.
  if (text.isEmpty())
    field.clear();
  else
    field.setString(text);
}

QString MemoFieldToString(const Field &field, bool replaceBreaks, const QString &replacement) {
  // Fields of other types give an empty text, even when they hold a value.
  if (field.type() != FieldType::Memo && field.type() != FieldType::FmtMemo)
    return {};
  return MemoFieldToString(field.asString(), replaceBreaks, replacement);
}

QString MemoFieldLine(const Field &field, int n) {
  return MemoFieldLine(field.asString(), n);
}

QString DateFieldMask() {
  return QStringLiteral("99/99/9999;1;_");
}

QString TimeFieldMask() {
  return QStringLiteral("!90:00;1;_");
}

namespace {
void SetMasks(const std::vector<Dataset *> &datasets, FieldType type, const QString &mask) {
  for (Dataset *ds : datasets)
    for (int i = 0; ds && i < ds->fieldCount(); ++i)
      if (ds->field(i).type() == type)
        ds->field(i).setEditMask(mask);
}
} // namespace

void SetDateFieldMasks(const std::vector<Dataset *> &datasets) {
  SetMasks(datasets, FieldType::Date, DateFieldMask());
}

void SetTimeFieldMasks(const std::vector<Dataset *> &datasets) {
  SetMasks(datasets, FieldType::Time, TimeFieldMask());
}

} // namespace dz
