/*
 * Names, copies, converts and applies the ini files of default window layouts. One builder makes a
 * file name from the screen class, the dpi mark and the set, and the lookup for a screen, the
 * copying from the seed and the key conversion all take their names from it, so a changed name
 * changes all three. The conversion works on raw bytes and puts a mark line first; read as an ini
 * file that line is a section, so it is dropped from the window sections. Applying defaults has a
 * fixed order: old sections removed, default values copied, refused parameters deleted.
 */
#include "shell/default_layouts.h"

#include "foundation/paths.h"
#include "foundation/progress.h"
#include "platform/error.h"
#include "platform/private_files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace dz {

namespace {

// The section name inside kConvertedKeysMark. The two must change together, or the mark of a
// converted file would be taken for a window.
const QString kMarkSection = QStringLiteral("2.2x");
const QString kSearchFieldKey = QStringLiteral("SField");

// The long prefixes of the earlier versions and their short forms, in the order they are replaced.
const std::pair<QByteArray, QByteArray> kKeyPrefixes[] = {
    {"FName", "FN"},    {"TCaption", "TC"}, {"CWidth", "CW"},    {"CAlignment", "CA"},
    {"CColor", "CC"},   {"CFName", "CFN"},  {"CFSize", "CFS"},   {"CFStyle", "CFT"},
    {"CFColor", "CFC"}, {"CBStyle", "CBS"}, {"CReadOnly", "CR"},
};

// The line without its end (CR LF, LF or a lone CR) and the end itself.
struct SplitLine {
  QByteArray text;
  // Empty only for a last line that has no line end.
  QByteArray end;
};

// No byte is lost: the texts and ends joined in order give the content again, which lets the
// conversion keep mixed line ends. "a", CR LF, "b" gives two lines, the second with an empty end.
// A final line end adds no empty line after it, and empty content gives an empty list.
QList<SplitLine> SplitLines(const QByteArray &content) {
  QList<SplitLine> lines;
  qsizetype start = 0;
  const qsizetype n = content.size();
  while (start < n) {
    qsizetype i = start;
    while (i < n && content[i] != '\r' && content[i] != '\n')
      ++i;
    SplitLine line{content.mid(start, i - start), {}};
    if (i < n) {
      // CR LF is one end of two bytes. The bound is tested before the next byte is read, since a
      // CR may be the last byte of the content.
      const qsizetype endLength = content[i] == '\r' && i + 1 < n && content[i + 1] == '\n' ? 2 : 1;
      line.end = content.mid(i, endLength);
      i += endLength;
    }
    lines << line;
    start = i;
  }
  return lines;
}

// The number depends on the screen class as well as on the set; query windows have "Q" on both
// classes.
QString SetText(LayoutSet set, bool large) {
  switch (set) {
  case LayoutSet::Kind1:
    return large ? QStringLiteral("768") : QStringLiteral("600");
  case LayoutSet::Kind2:
    return large ? QStringLiteral("762") : QStringLiteral("602");
  case LayoutSet::Query:
    break;
  }
  return QStringLiteral("Q");
}

// Kind2 on a small screen at another dpi gives "800" + "B" + "602".
QString BaseName(LayoutSet set, bool large, bool at96Dpi) {
  return (large ? QStringLiteral("1024") : QStringLiteral("800")) +
         (at96Dpi ? QStringLiteral("x") : QStringLiteral("B")) + SetText(set, large);
}

} // namespace

// A width of exactly 800 still takes the "800" files; 801 takes the "1024" ones.
QString DefaultLayoutSetFile(LayoutSet set, const ScreenMetrics &screen) {
  return BaseName(set, screen.width > 800, screen.at96Dpi) + QStringLiteral(".ini");
}

QString DefaultLayoutSetPath(const QString &mainDir, LayoutSet set, const ScreenMetrics &screen) {
  return ResolvePathNoCase(mainDir, QStringLiteral("BIN/") + DefaultLayoutSetFile(set, screen));
}

QStringList DefaultLayoutBaseNames(LayoutSet set) {
  return {BaseName(set, false, true), BaseName(set, false, false), BaseName(set, true, true),
          BaseName(set, true, false)};
}

QStringList AddMissingDefaultLayouts(const QString &seedDir, const QString &binDir) {
  QStringList failures;
  const std::optional<QString> seedBin =
      seedDir.isEmpty() ? std::nullopt : FindPathNoCase(seedDir, QStringLiteral("BIN"));
  // A seed without BIN or a missing target folder is no failure: the list comes back empty, as
  // when nothing had to be copied.
  if (!seedBin || !QFileInfo(binDir).isDir())
    return failures;
  for (const LayoutSet set : {LayoutSet::Kind1, LayoutSet::Kind2, LayoutSet::Query})
    for (const QString &base : DefaultLayoutBaseNames(set)) {
      const QString name = base + QStringLiteral(".ini");
      const std::optional<QString> source = FindPathNoCase(*seedBin, name);
      if (!source || FindPathNoCase(binDir, name))
        continue;
      // A failed copy is only noted, so the rest of the twelve files are still tried.
      if (!QFile::copy(*source, JoinPath(binDir, name)))
        failures << QStringLiteral("Błąd kopiowania zbioru ") + NativePath(*source);
      else
        ClosePathToOthers(JoinPath(binDir, name));
    }
  return failures;
}

// ---------------------------------------------------------------- key conversion

bool LayoutKeysConverted(const QByteArray &content) {
  const QList<SplitLine> lines = SplitLines(content);
  // The line end is not compared, but a blank after the mark makes the content count as not
  // converted, and so does empty content.
  return !lines.isEmpty() && lines.first().text == kConvertedKeysMark;
}

// Does not look for the mark itself, so the caller must: a second pass would put a second mark
// line on top. A prefix counts only at the start of a line and in exact case; "CWidth3=120"
// becomes "CW3=120".
QByteArray ConvertLayoutKeyLines(const QByteArray &content) {
  QByteArray out = QByteArray(kConvertedKeysMark) + "\r\n";
  for (SplitLine line : SplitLines(content)) {
    for (const auto &[longPrefix, shortPrefix] : kKeyPrefixes)
      if (line.text.startsWith(longPrefix))
        line.text = shortPrefix + line.text.mid(longPrefix.size());
    out += line.text + line.end;
  }
  return out;
}

bool ConvertLayoutFileKeys(const QString &binDir, const QString &baseName) {
  const std::optional<QString> found = FindPathNoCase(binDir, baseName + QStringLiteral(".ini"));
  if (!found || !QFileInfo(*found).isFile())
    return false;
  bool converted = false;
  // The mark is looked for inside the update, on the very bytes that would be replaced, not on an
  // earlier reading of the file.
  IniFile(*found).UpdateBytes([&](const QByteArray &bytes) -> std::optional<QByteArray> {
    if (LayoutKeysConverted(bytes))
      return std::nullopt;
    converted = true;
    return ConvertLayoutKeyLines(bytes);
  });
  return converted;
}

// A user number of 0 or below converts the shared default files only.
void ConvertUserLayoutKeys(const QString &binDir, int userNo) {
  for (const QString &name : DefaultLayoutBaseNames(LayoutSet::Kind1))
    ConvertLayoutFileKeys(binDir, name);
  if (userNo > 0)
    ConvertLayoutFileKeys(binDir, QStringLiteral("user%1").arg(userNo));
}

// ---------------------------------------------------------------- applying defaults

QStringList DefaultWindowSections(const IniDocument &defaults) {
  QStringList sections = defaults.Sections();
  sections.removeIf([](const QString &s) { return s == kMarkSection; });
  return sections;
}

bool HoldsWindowPlacement(const IniDocument &doc, const QString &section) {
  for (const char *key : {"Left", "Top", "Width", "Height"})
    if (doc.ValueExists(section, QString::fromLatin1(key)))
      return true;
  return false;
}

void ApplyDefaultLayoutFile(const IniDocument &defaults, IniFile &user, const DefaultsApplication &how,
                            const QString &emptyText) {
  const QStringList sections = DefaultWindowSections(defaults);
  if (sections.isEmpty())
    throw Error(emptyText);
  const QString caption = QStringLiteral("Ustawianie");
  auto sameSection = [](const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
  };
  // An empty keepSection keeps nothing. Removal and clearing ask this, the copy does not: a
  // default section of that name is still written.
  auto kept = [&](const QString &section) {
    return !how.keepSection.isEmpty() && sameSection(section, how.keepSection);
  };

  // Each section is one change of the file: the lock of the file is never held while the
  // progress window lets other work run.
  if (how.layouts && how.parameters)
    user.Update([&](IniDocument &doc) {
      for (const QString &section : doc.Sections()) {
        if (kept(section))
          continue;
        const bool named = std::any_of(sections.begin(), sections.end(),
                                       [&](const QString &s) { return sameSection(s, section); });
        if (named || HoldsWindowPlacement(doc, section))
          doc.EraseSection(section);
      }
    });
  if (how.layouts) {
    ProgressRun run(0, sections.size(), caption, true, how.copyMessage);
    for (const QString &section : sections) {
      const QList<QPair<QString, QString>> values = defaults.Values(section);
      user.Update([&](IniDocument &doc) {
        // Values are written key by key, so without the removal above the user's keys that the
        // defaults lack stay in the section. A value of 130 characters is stored as its first 100.
        for (const auto &[key, value] : values)
          if (how.copySearchField || key.compare(kSearchFieldKey, Qt::CaseInsensitive) != 0)
            doc.SetValue(section, key, value.left(kDefaultValueLength));
      });
      ProgressStep();
    }
  }
  // Runs after the copy, so a key just written from the defaults is deleted again when keepKey
  // refuses it.
  if (how.parameters && how.keepKey) {
    ProgressRun run(0, sections.size(), caption, true, how.clearMessage);
    for (const QString &section : sections) {
      if (!kept(section))
        user.Update([&](IniDocument &doc) {
          for (const QString &key : doc.Keys(section))
            if (!how.keepKey(key))
              doc.DeleteKey(section, key);
        });
      // Counted for the kept section too, so that the steps add up to the run's total.
      ProgressStep();
    }
  }
}

} // namespace dz
