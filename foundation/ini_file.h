// Settings files in the ini format the earlier versions wrote: "[section]" lines and key=value
// lines, code page 1250 with CR LF on disk. Sections and keys are found without regard to letter
// case, the first "=" of a line splits key from value, and values are taken without the blanks
// around them. Lines this class does not understand are kept as they stand when it writes.
//
// Several program copies may share one file (the database's BIN folder over the network), so an
// IniFile keeps no descriptor open: every read looks at the file as it is now, and every write
// reads the file afresh under an advisory lock, changes it and replaces it whole (temporary file,
// then rename). The lock sits on a separate lock file that is never renamed, so it outlives the
// replacement of the settings file and serialises writers of different keys.
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace dz {

namespace ini {

// The stand-in for a CR LF pair in one-line values of multi-line texts.
inline constexpr const char *kLineBreakMarker = "@$%";

// Value forms of the settings files.
// Decimal (optional sign) or "0x"/"0X" hexadecimal; anything else, or a value beyond 32 bits, is
// no number.
std::optional<int> ParseInteger(const QString &text);
// "dd-mm-yyyy" (one or two digits for day and month); anything else, or no such day, is no date.
std::optional<QDate> ParseDate(const QString &text);
// The same, raising dz::Error ("… nie jest poprawną datą") on a text that is not such a date.
QDate ToDate(const QString &text);
QString DateText(const QDate &date);
// Floating point: the locale's decimal separator on writing; a comma or a dot is accepted on reading.
std::optional<double> ParseFloat(const QString &text);
QString FloatText(double value);
// Every CR LF (and a lone CR or LF) becomes "@$%"; and back, every "@$%" becomes CR LF.
QString JoinLines(const QString &text);
QString SplitLines(const QString &text);

} // namespace ini

// The parsed content of one ini file, kept line by line so a rewrite changes only what was changed.
class IniDocument {
public:
  IniDocument() = default;
  static IniDocument Parse(const QString &text);
  // The file's bytes (code page 1250); lines end at CR LF, LF or a lone CR.
  static IniDocument ParseBytes(const QByteArray &bytes);
  // CR LF after every line.
  QString Text() const;
  // The bytes to write: a line read by ParseBytes and not changed since keeps its bytes exactly
  // (also bytes the code page has no letter for); every line read keeps its line end, new lines
  // end in CR LF.
  QByteArray Bytes() const;

  std::optional<QString> Value(const QString &section, const QString &key) const;
  bool SectionExists(const QString &section) const;
  bool ValueExists(const QString &section, const QString &key) const {
    return Value(section, key).has_value();
  }
  // Section names in file order, each once.
  QStringList Sections() const;
  // Key names of the section in file order, each once.
  QStringList Keys(const QString &section) const;
  // Key and value of every key line of the section (the first value of a repeated key).
  QList<QPair<QString, QString>> Values(const QString &section) const;

  // Line breaks inside the value are stored as "@$%" so that the file keeps its lines.
  // A section name holding "]" or a line break, or a key that is empty or holds "=" or a line
  // break, raises dz::Error: such a name could not be read back.
  void SetValue(const QString &section, const QString &key, const QString &value);
  void DeleteKey(const QString &section, const QString &key);
  void EraseSection(const QString &section);
  void Clear() { lines_.clear(); }

  bool operator==(const IniDocument &other) const { return Text() == other.Text(); }

private:
  enum class Kind { Other, Section, Key };
  struct Line {
    Kind kind = Kind::Other;
    QString raw;            // as read, written back unchanged unless the line is changed
    QString name;           // section name or key
    QString value;          // key lines
    bool keepBytes = false; // read by ParseBytes and not changed since
    QByteArray bytes;       // as read, without the line end
    QByteArray end;         // the line end as read (empty on a last line without one)
  };
  static void Classify(Line &line, bool &inSection);
  // [first line after the header, end) of the first section of that name, or nullopt.
  std::optional<std::pair<int, int>> SectionRange(const QString &section) const;
  int SectionEnd(int headerIndex) const;

  QList<Line> lines_;
};

// One settings file on disk. Copies share nothing but the path.
class IniFile {
public:
  // The path is looked up without regard to letter case at each access, so a file copied from a
  // system that ignores case ("PROGRAM.INI") is found; a new file gets the spelling given here.
  explicit IniFile(QString path);

  // Only the owner may read the file and its lock: for files that hold secrets.
  void SetPrivate(bool ownerOnly) { private_ = ownerOnly; }

  const QString &FileName() const { return path_; }
  bool Exists() const;

  // Readers never fail: a missing or unreadable file reads as an empty one.
  QString ReadString(const QString &section, const QString &key, const QString &def) const;
  int ReadInteger(const QString &section, const QString &key, int def) const;
  bool ReadBool(const QString &section, const QString &key, bool def) const;
  // The default is used as the text "dd-mm-yyyy"; a stored text that is no such date raises dz::Error.
  QDate ReadDate(const QString &section, const QString &key, const QDate &def) const;
  double ReadFloat(const QString &section, const QString &key, double def) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString &section) const;
  QList<QPair<QString, QString>> ReadSectionValues(const QString &section) const;
  bool SectionExists(const QString &section) const;
  bool ValueExists(const QString &section, const QString &key) const;
  // The whole content as it is on disk now: read once for many keys at a time.
  IniDocument Read() const;

  // Writers raise dz::Error when the file cannot be read whole or written (missing folder,
  // read-only file or folder, full disk); the file on disk is then unchanged.
  void WriteString(const QString &section, const QString &key, const QString &value);
  void WriteInteger(const QString &section, const QString &key, int value);
  void WriteBool(const QString &section, const QString &key, bool value); // "1" / "0"
  void WriteDate(const QString &section, const QString &key, const QDate &value);
  void WriteFloat(const QString &section, const QString &key, double value);
  void DeleteKey(const QString &section, const QString &key);
  void EraseSection(const QString &section);
  // Leaves an empty file.
  void Clear();
  // Several changes as one: read afresh under the lock, edited, written once. A writer that
  // finds nothing changed leaves the file alone.
  void Update(const std::function<void(IniDocument &)> &edit);
  // The same for a change of the file's lines as they stand: edit gets the bytes on disk now and
  // gives the new content, or nothing to leave the file alone.
  void UpdateBytes(const std::function<std::optional<QByteArray>(const QByteArray &)> &edit);

private:
  QString path_;
  bool private_ = false;
};

} // namespace dz
