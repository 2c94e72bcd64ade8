#include "reports/list_export.h"

#include "reports/export_files.h"

#include "foundation/codepage.h"
#include "foundation/money.h"
#include "foundation/polish_text.h"
#include "foundation/settings.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "platform/write_errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace dz {

namespace {

using namespace export_files;

bool IsMemo(FieldType t) {
  return t == FieldType::Memo || t == FieldType::FmtMemo;
}

QString FileNameOf(const QString &tableFile) {
  return QFileInfo(tableFile).fileName();
}

} // namespace

QString ExportBreakText() {
  return QStringLiteral("Export przerwany przez użytkownika");
}

// ---------------------------------------------------------------- names and settings

QString DefaultExportFileName(const QString &mainDir, const QString &tableFile, const QString &extension) {
  QString name = FileNameOf(tableFile);
  if (name.isEmpty())
    name = QStringLiteral("Zestaw");
  else if (name.endsWith(QStringLiteral(".DB"), Qt::CaseInsensitive))
    name.chop(3);
  return QDir(mainDir).filePath(UpperCasePL(name + extension));
}

QString TextExportSection(const QString &tableFile) {
  return FileNameOf(tableFile) + QStringLiteral("_ExportTXT");
}

TextExportSettings ReadTextExportSettings(const Settings &settings, const QString &tableFile,
                                          const std::vector<ListColumn> &columns) {
  TextExportSettings s;
  TextExportOptions &o = s.options;
  for (const ListColumn &c : columns)
    o.lengths.append(c.displayWidth);
  const IniFile *ini = settings.UserIni();
  if (ini == nullptr)
    return s;
  const QString section = TextExportSection(tableFile);
  s.fileName = ini->ReadString(section, QStringLiteral("Filename"), QString());
  o.fixed = ini->ReadInteger(section, QStringLiteral("Kind"), 1) == 0;
  o.separator = ini->ReadString(section, QStringLiteral("Separator"), o.separator);
  o.delimiter = ini->ReadString(section, QStringLiteral("Delimiter"), o.delimiter);
  o.tab = ini->ReadBool(section, QStringLiteral("Tab"), false);
  o.headers = ini->ReadBool(section, QStringLiteral("Headers"), true);
  for (size_t i = 0; i < columns.size(); ++i)
    o.lengths[qsizetype(i)] =
        std::max(0, ini->ReadInteger(section, QStringLiteral("Pole_") + columns[i].fieldName,
                                     o.lengths[qsizetype(i)]));
  return s;
}

void WriteTextExportSettings(Settings &settings, const QString &tableFile,
                             const std::vector<ListColumn> &columns, const TextExportSettings &s) {
  const QString section = TextExportSection(tableFile);
  const TextExportOptions &o = s.options;
  settings.WriteUserString(section, QStringLiteral("Filename"), 1, s.fileName);
  settings.WriteUserInteger(section, QStringLiteral("Kind"), 1, o.fixed ? 0 : 1);
  settings.WriteUserString(section, QStringLiteral("Separator"), 1, o.separator);
  settings.WriteUserString(section, QStringLiteral("Delimiter"), 1, o.delimiter);
  settings.WriteUserBool(section, QStringLiteral("Tab"), 1, o.tab);
  settings.WriteUserBool(section, QStringLiteral("Headers"), 1, o.headers);
  if (o.fixed)
    for (size_t i = 0; i < columns.size() && qsizetype(i) < o.lengths.size(); ++i)
      settings.WriteUserInteger(section, QStringLiteral("Pole_") + columns[i].fieldName, 1,
                                o.lengths[qsizetype(i)]);
}

// ---------------------------------------------------------------- the text file

QString TextExportValue(const Field &field) {
  if (IsMemo(field.type()))
    return MemoFieldToString(field.asString(), true, QStringLiteral(" "));
  if (field.type() == FieldType::Money)
    return Money::FromUnits(field.isNull() ? 0 : field.asMoneyUnits()).Format(2, QLatin1Char(','));
  return field.displayText();
}

QString TextExportLine(const QStringList &values, const TextExportOptions &o) {
  QString line;
  if (o.fixed) {
    for (qsizetype i = 0; i < values.size(); ++i) {
      const int length = i < o.lengths.size() ? std::max(0, o.lengths[i]) : 0;
      line += values[i].left(length).leftJustified(length, QLatin1Char(' '));
    }
    return line;
  }
  const QString separator = o.tab ? QStringLiteral("\t") : o.separator;
  const QString doubled = o.delimiter + o.delimiter;
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i > 0)
      line += separator;
    line += o.delimiter;
    // A delimiter inside the value is written doubled, so the value reads back whole.
    if (o.delimiter.isEmpty() || !values[i].contains(o.delimiter))
      line += values[i];
    else
      line += QString(values[i]).replace(o.delimiter, doubled);
    line += o.delimiter;
  }
  return line;
}

int MultiCashKind(int mode, const QString &tableFile) {
  const QString name = UpperCasePL(FileNameOf(tableFile));
  if (mode == 2 && name == QStringLiteral("BANK.DB"))
    return 2;
  if (mode == 3 && name == QStringLiteral("KONTRAH.DB"))
    return 3;
  return 0;
}

QString MultiCashLine(int kind, const Dataset &row) {
  auto text = [&row](const char *name) {
    const Field *f = row.findField(QString::fromUtf8(name));
    return f ? f->asString() : QString();
  };
  const QChar q = QLatin1Char('"');
  if (kind == 2)
    return text("Nr banku").left(8) + QLatin1Char('\t') + text("Nazwa") + QStringLiteral("\tNie");
  QString line = q + text("Skrot") + q;
  const QString dane = text("Dane");
  for (int n = 1; n <= 4; ++n)
    line += QStringLiteral(",\"") + MemoFieldLine(dane, n) + q;
  line += QLatin1Char(',') + text("BankNr").left(8);
  line += QStringLiteral(",\"") + text("BankKonto").mid(9) + q;
  line += QStringLiteral(",\"") + text("BankNazwa") + q;
  return line;
}

void ExportTextFile(Dataset &dataset, const std::vector<ListColumn> &columns,
                    const TextExportOptions &options, const QString &path, const ExportProgress &progress) {
  TargetFile out(path);
  const std::vector<Field *> fields = ColumnFields(dataset, columns);
  if (options.multiCash == 0 && options.headers) {
    QStringList titles;
    for (const ListColumn &c : columns)
      titles.append(c.caption);
    out.Line(TextExportLine(titles, options));
  }
  QStringList values;
  WalkRows(dataset, progress, [&] {
    if (options.multiCash != 0) {
      out.Line(MultiCashLine(options.multiCash, dataset));
      return;
    }
    values.clear();
    for (Field *f : fields)
      values.append(f ? TextExportValue(*f) : QString());
    out.Line(TextExportLine(values, options));
  });
  out.Commit();
}

// ---------------------------------------------------------------- the dBASE table

QStringList DbfFieldNames(const QStringList &names) {
  QStringList out;
  QSet<QString> taken;
  for (const QString &name : names) {
    QString base;
    for (const QChar c : StripPolishLetters(name)) {
      const char16_t u = c.unicode();
      const bool plain = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
      base += plain ? c.toUpper() : QLatin1Char('_');
    }
    if (base.isEmpty())
      base = QStringLiteral("POLE");
    base = base.left(10);
    QString candidate = base;
    for (int n = 2; taken.contains(candidate); ++n) {
      const QString suffix = QString::number(n);
      candidate = base.left(10 - int(suffix.size())) + suffix;
    }
    taken.insert(candidate);
    out.append(candidate);
  }
  return out;
}

DbfFieldDef DbfFieldFor(FieldType type, int size) {
  DbfFieldDef d;
  switch (type) {
  case FieldType::Alpha:
    d.type = 'C';
    d.length = std::clamp(size, 1, 254);
    break;
  case FieldType::Logical:
    d.type = 'L';
    d.length = 1;
    break;
  case FieldType::Date:
    d.type = 'D';
    d.length = 8;
    break;
  case FieldType::Short:
    d.type = 'N';
    d.length = 6;
    break;
  case FieldType::Long:
  case FieldType::AutoInc:
    d.type = 'N';
    d.length = 11;
    break;
  case FieldType::Money:
    d.type = 'N';
    d.length = 20;
    d.decimals = 4;
    break;
  case FieldType::Number:
    d.type = 'N';
    d.length = 20;
    d.decimals = 6;
    break;
  case FieldType::Time:
    d.type = 'C';
    d.length = 8;
    break;
  case FieldType::Timestamp:
    d.type = 'C';
    d.length = 19;
    break;
  default: // memos and the rest: text of at most 254 characters
    d.type = 'C';
    d.length = 254;
    break;
  }
  return d;
}

QByteArray DbfFieldValue(const Field &field, const DbfFieldDef &def) {
  if (field.isNull())
    return {};
  QByteArray bytes;
  switch (field.type()) {
  case FieldType::Logical:
    return field.asBoolean() ? QByteArray("T") : QByteArray("F");
  case FieldType::Date:
    return field.asDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc:
    bytes = QByteArray::number(field.asInt64());
    break;
  case FieldType::Money:
    bytes = Money::FromUnits(field.asMoneyUnits()).Format(4, QLatin1Char('.')).toLatin1();
    break;
  case FieldType::Number:
    bytes = QByteArray::number(field.asFloat(), 'f', def.decimals);
    break;
  default:
    return ToCp1250(field.asString()).left(def.length);
  }
  // A number that does not fit its field would be cut into another number.
  if (bytes.size() > def.length)
    throw Error(QStringLiteral("Wartość %1 pola %2 nie mieści się w polu tabeli DBF")
                    .arg(QString::fromLatin1(bytes), field.displayLabel()));
  return bytes;
}

void ExportDbfFile(Dataset &dataset, const std::vector<ListColumn> &columns, const QString &path,
                   const ExportProgress &progress) {
  if (path.trimmed().isEmpty())
    throw Error(QStringLiteral("Nie podano nazwy pliku docelowego"));
  if (columns.empty())
    throw Error(QStringLiteral("Brak kolumn do eksportu"));
  const std::vector<Field *> fields = ColumnFields(dataset, columns);
  QStringList names;
  for (const ListColumn &c : columns)
    names.append(c.fieldName);
  const QStringList dbfNames = DbfFieldNames(names);
  QList<DbfFieldDef> defs;
  for (size_t i = 0; i < columns.size(); ++i) {
    DbfFieldDef d =
        fields[i] ? DbfFieldFor(fields[i]->type(), fields[i]->size()) : DbfFieldFor(FieldType::Alpha, 1);
    d.name = dbfNames[qsizetype(i)];
    defs.append(d);
  }

  RowWalk walk(dataset, progress);
  DbfTable::Write(
      path, defs,
      [&](QList<QByteArray> &record) {
        if (!walk.Next())
          return false;
        for (size_t i = 0; i < fields.size(); ++i)
          record.append(fields[i] ? DbfFieldValue(*fields[i], defs[qsizetype(i)]) : QByteArray());
        return true;
      },
      DbfTable::kLanguageDriverCp1250);
}

} // namespace dz
