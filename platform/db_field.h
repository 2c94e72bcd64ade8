// Field types of the stored tables, their storage in SQLite, and the dataset's field objects
// with the display metadata that windows, reports and imports read.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>

struct sqlite3_stmt;

namespace dz {

class Dataset;

enum class FieldType {
  Alpha,     // text of at most size characters
  Short,     // 16-bit integer
  Long,      // 32-bit integer
  Number,    // floating point
  Money,     // exact amount: int64 units of 1/10000
  Logical,   // true/false
  Date,      // stored "YYYY-MM-DD"
  Time,      // stored "HH:MM:SS.zzz"
  Timestamp, // stored "YYYY-MM-DD HH:MM:SS.zzz"
  Memo,      // long text
  FmtMemo,   // formatted long text
  Graphic,   // picture bytes
  Blob,      // any bytes
  Bytes,     // fixed small byte string
  AutoInc,   // 32-bit integer drawn by the table on insert
};

inline constexpr qint64 kMoneyScale = 10000;

// A field as the table's catalogue holds it.
struct FieldDef {
  QString name;
  FieldType type = FieldType::Alpha;
  int size = 0;
  bool required = false;
};

bool IsTextType(FieldType t);
bool IsIntegerType(FieldType t); // short, long, auto-increment
bool IsBinaryType(FieldType t);
QString FieldTypeName(FieldType t); // Polish name for messages ("tekst", "kwota" …)

// Storage form of a value: null, qint64, double, QString or QByteArray. Raises BadValue for a
// value that does not fit (a text for an integer field, a date that does not parse …).
// An empty text stores as null, as the original engine did with blank fields.
QVariant ToStorage(const FieldDef &def, const QVariant &value);
QVariant FromStorage(FieldType type, const QVariant &stored);
void BindStorage(sqlite3_stmt *stmt, int index, const QVariant &stored);
QVariant ColumnStorage(sqlite3_stmt *stmt, int column);

enum class FieldKind { Data, Calculated, Lookup };
enum class Alignment { Left, Right, Center };

// Lookup of a value in another dataset: keyFields of this dataset ("A;B") matched with
// lookupKeyFields of the lookup dataset, resultField of the found row shown.
struct LookupSpec {
  Dataset *dataset = nullptr;
  QString keyFields;
  QString lookupKeyFields;
  QString resultField;
};

// One field of an open dataset (or one declared before opening). Values are read from and
// written to the dataset's current record.
class Field {
public:
  const QString &name() const { return def_.name; }
  FieldType type() const { return def_.type; }
  int size() const { return def_.size; }
  const FieldDef &def() const { return def_; }
  FieldKind kind() const { return kind_; }
  bool isCalculated() const { return kind_ == FieldKind::Calculated; }
  bool isLookup() const { return kind_ == FieldKind::Lookup; }
  int index() const { return index_; }
  Dataset &dataset() const { return *ds_; }

  // Metadata declared by the data modules.
  QString displayLabel() const { return label_.isEmpty() ? def_.name : label_; }
  Field &setDisplayLabel(const QString &l) {
    label_ = l;
    return *this;
  }
  int displayWidth() const;
  Field &setDisplayWidth(int w) {
    width_ = w;
    return *this;
  }
  Alignment alignment() const;
  Field &setAlignment(Alignment a) {
    align_ = a;
    alignSet_ = true;
    return *this;
  }
  const QString &displayFormat() const { return format_; }
  Field &setDisplayFormat(const QString &f) {
    format_ = f;
    return *this;
  }
  const QString &editMask() const { return mask_; }
  Field &setEditMask(const QString &m) {
    mask_ = m;
    return *this;
  }
  bool required() const { return def_.required || required_; }
  Field &setRequired(bool r) {
    required_ = r;
    return *this;
  }
  bool readOnly() const { return readOnly_ || def_.type == FieldType::AutoInc; }
  Field &setReadOnly(bool r) {
    readOnly_ = r;
    return *this;
  }
  bool visible() const { return visible_; }
  Field &setVisible(bool v) {
    visible_ = v;
    return *this;
  }
  const LookupSpec &lookup() const { return lookup_; }
  // A number a module may give a field for its own use (0 unless set); the HTML printouts leave a
  // field of tag 1 out of their sums.
  int tag() const { return tag_; }
  Field &setTag(int t) {
    tag_ = t;
    return *this;
  }

  // Coded small integers shown as texts: code i shows texts[i].
  Field &setCodeTexts(const QStringList &texts) {
    codeTexts_ = texts;
    return *this;
  }
  const QStringList &codeTexts() const { return codeTexts_; }
  std::function<QString(const Field &)> onGetText;
  std::function<void(Field &, const QString &)> onSetText;
  std::function<void(Field &)> onChange;
  std::function<void(Field &, const QVariant &)> onValidate; // throw to refuse a value

  // Values of the current record.
  QVariant value() const; // typed: QString, int, qint64 (money units), double, bool, QDate …
  bool isNull() const { return value().isNull(); }
  QString asString() const;
  int asInteger() const;
  qint64 asInt64() const;
  qint64 asMoneyUnits() const { return asInt64(); }
  double asFloat() const;
  bool asBoolean() const;
  QDate asDate() const;
  QTime asTime() const;
  QDateTime asDateTime() const;
  QByteArray asBytes() const;
  QString displayText() const; // through onGetText or the code texts

  void setValue(const QVariant &v);
  void setString(const QString &s) { setValue(s); }
  void setInteger(qint64 v) { setValue(v); }
  void setMoneyUnits(qint64 units) { setValue(units); }
  void setFloat(double v) { setValue(v); }
  void setBoolean(bool v) { setValue(v); }
  void setDate(const QDate &d) { setValue(d); }
  void setDateTime(const QDateTime &d) { setValue(d); }
  void setText(const QString &text); // through onSetText or the code texts
  void clear() { setValue(QVariant()); }

private:
  friend class Dataset;
  Field(Dataset *ds, FieldDef def, FieldKind kind) : ds_(ds), def_(std::move(def)), kind_(kind) {}

  Dataset *ds_;
  FieldDef def_;
  FieldKind kind_;
  int index_ = -1;
  int column_ = -1;       // column in the stored rows, data fields only
  bool declared_ = false; // declared by code, kept across close and open
  QString label_;
  int width_ = 0;
  Alignment align_ = Alignment::Left;
  bool alignSet_ = false;
  QString format_;
  QString mask_;
  bool required_ = false;
  bool readOnly_ = false;
  bool visible_ = true;
  int tag_ = 0;
  LookupSpec lookup_;
  QStringList codeTexts_;
};

} // namespace dz
